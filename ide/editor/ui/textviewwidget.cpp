/*
 * Puts an editor view object on screen as a Qt scroll area: the view holds text position,
 * selection and scroll state, while the widget turns Qt events into calls on it and paints what it
 * reports. Keys go through a table to command ids, mouse and drop events go on in viewport pixels,
 * and after most of them the viewport is repainted and the cursor callback runs. Scrolling travels
 * both ways between view and scroll bars, with one flag stopping the echo. Painting builds one row
 * at a time in a shared image that is then copied out. Printing lays the same lines out again in
 * printer units, with its own font and page breaks.
 */
#include "editorui/textviewwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "controls/treelist.h"
#include "editor/colors.h"
#include "editor/printlayout.h"
#include "editorui/dialogs.h"

namespace editorui {

using namespace editor;

namespace {

// The system clipboard as the views see it.
class QtClipboard : public CClipboard {
public:
    // The clipboard may offer no data object at all, so the pointer is tested before it is asked
    // for text.
    bool HasText() const override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m && m->hasText();
    }
    // QClipboard::setText returns nothing, so true here means only that the text was handed over.
    bool SetText(const std::u16string& text) override {
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
        return true;
    }
    // An empty optional means that the clipboard holds no text, which differs from holding an
    // empty string.
    std::optional<std::u16string> GetText() const override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        if (!m || !m->hasText()) return std::nullopt;
        return m->text().toStdU16String();
    }
};

// The mask drops the top byte, so only the three colour bytes reach the conversion.
QColor Colour(uint32_t colorRef) { return QColor::fromRgb(ColorRefToRgb(colorRef & 0xFFFFFF)); }

// One accelerator: the modifiers must match exactly, not merely be included, so Shift+Left and
// Left need entries of their own.
struct KeyCommand {
    int key;
    Qt::KeyboardModifiers mods;
    uint32_t id;
};

// The view's accelerators.
const KeyCommand kKeys[] = {
    {Qt::Key_Left, Qt::NoModifier, 37100},
    {Qt::Key_Left, Qt::ShiftModifier, 37101},
    {Qt::Key_Right, Qt::NoModifier, 37102},
    {Qt::Key_Right, Qt::ShiftModifier, 37103},
    {Qt::Key_Left, Qt::ControlModifier, 37104},
    {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, 37105},
    {Qt::Key_Right, Qt::ControlModifier, 37106},
    {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 37107},
    {Qt::Key_Up, Qt::NoModifier, 37108},
    {Qt::Key_Up, Qt::ShiftModifier, 37109},
    {Qt::Key_Down, Qt::NoModifier, 37110},
    {Qt::Key_Down, Qt::ShiftModifier, 37111},
    {Qt::Key_Up, Qt::ControlModifier, 37112},
    {Qt::Key_Down, Qt::ControlModifier, 37113},
    {Qt::Key_PageUp, Qt::NoModifier, 37114},
    {Qt::Key_PageUp, Qt::ShiftModifier, 37115},
    {Qt::Key_PageDown, Qt::NoModifier, 37116},
    {Qt::Key_PageDown, Qt::ShiftModifier, 37117},
    {Qt::Key_End, Qt::NoModifier, 37118},
    {Qt::Key_End, Qt::ShiftModifier, 37119},
    {Qt::Key_Home, Qt::NoModifier, 37120},
    {Qt::Key_Home, Qt::ShiftModifier, 37121},
    {Qt::Key_Home, Qt::ControlModifier, 37122},
    {Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, 37123},
    {Qt::Key_End, Qt::ControlModifier, 37124},
    {Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, 37125},
    {Qt::Key_Delete, Qt::NoModifier, cmd::kEditDelete},
    {Qt::Key_Backspace, Qt::NoModifier, cmd::kEditDeleteBack},
    {Qt::Key_Backspace, Qt::ShiftModifier, cmd::kEditDeleteBack},
    {Qt::Key_Backspace, Qt::ControlModifier, cmd::kEditDeleteWordBack},
    {Qt::Key_Tab, Qt::NoModifier, cmd::kEditTab},
    {Qt::Key_Backtab, Qt::ShiftModifier, cmd::kEditUntab},
    {Qt::Key_Backtab, Qt::NoModifier, cmd::kEditUntab},
    {Qt::Key_Insert, Qt::NoModifier, cmd::kEditSwitchOvrmode},
    {Qt::Key_A, Qt::ControlModifier, cmd::kEditSelectAll},
    {Qt::Key_C, Qt::ControlModifier, cmd::kEditCopy},
    {Qt::Key_Insert, Qt::ControlModifier, cmd::kEditCopy},
    {Qt::Key_X, Qt::ControlModifier, cmd::kEditCut},
    {Qt::Key_V, Qt::ControlModifier, cmd::kEditPaste},
    {Qt::Key_Z, Qt::ControlModifier, cmd::kEditUndo},
    {Qt::Key_Y, Qt::ControlModifier, cmd::kEditRedo},
    {Qt::Key_H, Qt::ControlModifier, cmd::kEditReplace},
    {Qt::Key_F, Qt::ControlModifier, cmd::kEditFind},
    {Qt::Key_F3, Qt::NoModifier, cmd::kEditRepeat},
    {Qt::Key_F3, Qt::ShiftModifier, cmd::kEditFindPrevious},
};

} // namespace

// Turns wheel movement into whole lines and keeps what is left for the next call. With 3 lines per
// notch a unit is 120 / 3 = 40: a delta of 50 gives 1 line and keeps 10, and a following 30 makes
// 40 and gives another line. A delta of -50 from zero gives -1 and keeps -10.
std::optional<int> WheelAccumulator::Lines(int delta, int wheelScrollLines) {
    int unit = wheelScrollLines > 0 ? 120 / wheelScrollLines : 0;
    // The unit is zero when the setting is not positive, and also when it exceeds 120, because the
    // division is in integers. Returning here avoids dividing by zero and leaves the accumulated
    // movement as it was.
    if (unit == 0) return std::nullopt;
    accumulated_ += delta;
    int lines = accumulated_ / unit;  // whole units in either direction
    accumulated_ -= lines * unit;     // the remainder keeps its sign
    return lines;
}

int ScrolledFirstLine(int firstLine, int lines, int documentLines, int visibleLines) {
    if (lines > 0) return std::max(0, firstLine - lines);
    if (lines < 0 && documentLines >= visibleLines) return std::min(std::max(documentLines - 1, 0), firstLine - lines);
    return firstLine;
}

CTextViewWidget::CTextViewWidget(QWidget* parent) : CTextViewWidget(std::make_unique<CCrystalEditView>(), parent) {}

// The view must exist before the body runs, since nearly every step here, the final SetViewFont
// included, calls into it.
CTextViewWidget::CTextViewWidget(std::unique_ptr<CCrystalEditView> view, QWidget* parent)
    : QAbstractScrollArea(parent), view_(std::move(view)) {
    // One clipboard object serves all widgets; being static, it outlives each widget whose view
    // may still use the pointer.
    static QtClipboard clipboard;
    SetViewClipboard(&clipboard);
    ReadSystemColours();
    view_->SetWindow(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt does not erase the background before a paint, so paintEvent has to cover every pixel of
    // the area it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The cursor shape follows the mouse also while no button is held.
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    selectionTimer_.setInterval(100);
    // While the timer runs, the last known mouse position and modifiers are replayed every 100 ms,
    // so a selection can go on growing although the mouse rests and sends no events.
    connect(&selectionTimer_, &QTimer::timeout, this, [this] {
        view_->OnSelectionTimer(Mouse(lastMouse_, lastMods_));
        Moved();
    });
    SetViewFont(QString(), 10);
}

// The window is cleared before the buffer is detached, so that detaching has no widget to call
// back into while this one is being destroyed.
CTextViewWidget::~CTextViewWidget() {
    view_->SetWindow(nullptr);
    view_->DetachBuffer();
}

// Writes into the one colour set that SysColors hands out by reference, so the palette read last
// applies to whoever reads that set. The mask removes the alpha byte that QColor::rgb puts on top.
void CTextViewWidget::ReadSystemColours() {
    const QPalette& p = palette();
    SystemColors& s = SysColors();
    s.window = RgbToColorRef(p.color(QPalette::Base).rgb() & 0xFFFFFF);
    s.windowText = RgbToColorRef(p.color(QPalette::Text).rgb() & 0xFFFFFF);
    s.scrollBar = RgbToColorRef(p.color(QPalette::Button).rgb() & 0xFFFFFF);
}

// The buffer is set before it is attached. The focus state is passed on again because the widget
// may have held the focus before this buffer came, and no focus event will follow.
void CTextViewWidget::SetBuffer(CCrystalTextBuffer* buffer) {
    view_->SetTextBuffer(buffer);
    view_->AttachBuffer();
    view_->SetFocus(hasFocus());
    ScrollBarsChanged();
    viewport()->update();
    Moved();
}

// Static, so that lists outside the view can use the same choice of font; see ApplyEditorFont.
QFont CTextViewWidget::EditorFont(const QString& face, int points) {
    // A face this desktop lacks, or one that is not fixed-pitch, gives way to the system's
    // fixed-width font rather than to whatever the font matcher would put in its place.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        QFont wanted(face);
        wanted.setStyleHint(QFont::TypeWriter);
        wanted.setFixedPitch(true);
        // QFontInfo describes the font that was really matched, not the one requested, so setting
        // fixed pitch above does not make this test pass by itself.
        if (QFontInfo(wanted).fixedPitch()) f = wanted;
    }
    // Qt rejects point sizes of zero or less, hence the lower bound of 1. Kerning is switched off
    // because it would shift letter pairs off the column grid.
    f.setPointSize(std::max(1, points));
    f.setKerning(false);
    return f;
}

void CTextViewWidget::SetViewFont(const QString& face, int points) {
    QFont f = EditorFont(face, points);
    // The columns are whole pixels; a font whose advance is a fraction of one is spaced out to the
    // column width, so that a run of text ends where the next one starts.
    int cw = std::max(1, QFontMetrics(f).horizontalAdvance(QLatin1Char('X')));
    // The difference between the whole-pixel column and the exact advance is added after each
    // character: an advance of 7.6 measured as 8 gives a spacing of 0.4.
    f.setLetterSpacing(QFont::AbsoluteSpacing, cw - QFontMetricsF(f).horizontalAdvance(QLatin1Char('X')));
    font_ = f;
    view_->SetFontMetrics(std::max(1, QFontMetrics(font_).height()), cw);
    // The row image has the old row height; dropping it makes the next paint allocate a new one.
    row_ = QImage();
    ScrollBarsChanged();
    viewport()->update();
}

// ---------------------------------------------------------------- view window

void CTextViewWidget::InvalidateLines(int first, int last) {
    // Repaints the rows from first to last, both included and in either order. A negative last
    // means from first down to the bottom of the viewport, which is why the swap is skipped for
    // it.
    int rh = view_->GetRowHeight();
    if (rh <= 0) return;
    if (last >= 0 && last < first) std::swap(first, last);
    int x = 0, top = 0, bottom = viewport()->height();
    view_->TextToClient({0, first}, &x, &top);
    if (last >= 0) {
        view_->TextToClient({0, last}, &x, &bottom);
        // TextToClient gives the top edge of the last line, so one row height is added to include
        // that line itself.
        bottom += rh;
    }
    if (bottom < 0 || top > viewport()->height()) return;
    // A top above the viewport is cut to 0 and the height shrinks with it: top -30 and bottom 50
    // repaint 50 pixels from 0, not 80.
    viewport()->update(0, std::max(0, top), viewport()->width(), bottom - std::max(0, top));
}

void CTextViewWidget::InvalidateAll() { viewport()->update(); }

// Only the row where the caret now stands is repainted, over its whole width.
void CTextViewWidget::CaretChanged() {
    int x = 0, y = 0;
    view_->TextToClient(view_->GetCursorPos(), &x, &y);
    viewport()->update(0, y, viewport()->width(), view_->GetRowHeight());
}

// Copies the view's scroll state to the bars. Setting a range or value makes Qt call
// scrollContentsBy, which would write half-updated values back into the view; the flag makes it
// return at once.
void CTextViewWidget::ScrollBarsChanged() {
    if (syncingBars_) return;
    syncingBars_ = true;
    QScrollBar* v = verticalScrollBar();
    int lines = view_->RowCount(), rows = std::max(1, view_->GetVisibleLineCount());
    // The maximum is the last row, not the last full page: 100 rows give 0 to 99, in step with the
    // limit in ScrolledFirstLine. The bar is disabled further down when all rows fit.
    v->setRange(0, std::max(0, lines - 1));
    v->setPageStep(rows);
    v->setSingleStep(1);
    v->setValue(view_->TopRow());
    v->setEnabled(rows < lines);
    QScrollBar* h = horizontalScrollBar();
    int longest = view_->GetLongestLineColumns(), cols = std::max(1, view_->GetVisibleColumnCount());
    h->setRange(0, std::max(0, longest - 1));
    h->setPageStep(cols);
    h->setValue(view_->FirstVisibleColumn());
    h->setEnabled(cols < longest);
    syncingBars_ = false;
    // Called after the flag is cleared, so a handler that changes the bars again is not ignored.
    if (onScrollBarsChanged) onScrollBarsChanged();
}

// The pixel deltas are ignored: the bars hold absolute row and column numbers, and the view is
// moved to those. The flag is set meanwhile so that a ScrollBarsChanged coming from the view does
// not touch the bars being read.
void CTextViewWidget::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    syncingBars_ = true;
    view_->ScrollToRow(verticalScrollBar()->value());
    view_->OnHScrollTo(horizontalScrollBar()->value());
    view_->SyncSiblingPanes(true);
    syncingBars_ = false;
    viewport()->update();
}

void CTextViewWidget::SelectionTimer(bool on) {
    if (on)
        selectionTimer_.start();
    else
        selectionTimer_.stop();
}

void CTextViewWidget::Moved() {
    if (onCursorMoved) onCursorMoved();
}

// ---------------------------------------------------------------- painting

void CTextViewWidget::paintEvent(QPaintEvent* event) {
    CCrystalEditView& v = *view_;
    // Done before any row is painted, so that all rows of this pass see the same selection.
    v.NormalizeSelection();
    int rh = v.GetRowHeight();
    int width = viewport()->width();
    // Resizing drops the image to null and a font change does too, so this test also covers the
    // first paint after either.
    if (row_.width() != width || row_.height() != rh)
        row_ = QImage(std::max(1, width), std::max(1, rh), QImage::Format_RGB32);
    QPainter out(viewport());
    QRect dirty = event->rect();
    // Starts at the row that holds the top of the dirty area, even when that lies inside the row:
    // with rows of 16 pixels, a top of 50 gives row 3 at y = 48.
    for (int row = dirty.top() / rh, y = row * rh; y <= dirty.bottom(); ++row, y += rh) {
        int line = v.LineAtRow(row);
        QPainter p(&row_);
        p.setFont(font_);
        PaintRow(p, row, line);
        // The painter has to let go of the image before the image is drawn elsewhere. As the same
        // image serves the next row, PaintRow must fill its full width or remains of this row
        // would show.
        p.end();
        out.drawImage(0, y, row_);
    }
    // Runs after the rows are copied and before the carets, so the carets stay on top of whatever
    // it draws.
    PaintOverRows(out);
    // The caret, the drop caret and a column selection being dragged out.
    if (v.CaretVisible() && !dropIndicator_) {
        int x = 0, y = 0;
        v.TextToClient(v.GetCursorPos(), &x, &y);
        out.fillRect(x, y, 2, rh, Colour(v.GetColorForCategory(2)));
    }
    if (dropIndicator_) {
        int x = 0, y = 0;
        v.TextToClient(dropPos_, &x, &y);
        // A drop position scrolled away to the left would fall into the margin and is not drawn
        // there.
        if (x >= v.GetSelectionMarginWidth()) out.fillRect(x, y, 2, rh, Qt::gray);
    }
    int x1, y1, x2, y2;
    if (v.ColumnDragRect(&x1, &y1, &x2, &y2)) {
        // Combining white by exclusive or inverts what lies below, so the frame shows on both
        // light and dark backgrounds. The corners follow the drag and can come in any order, hence
        // the normalizing.
        out.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        out.setPen(Qt::white);
        out.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
    }
}

// Draws the icon by shape rather than from an image: 0 and 15 are arrows, 1 a bar, 2 a disc with a
// bar across, and the rest circles. The painter's state is saved and restored because the caller
// goes on to use it for text.
void PaintMarginIcon(QPainter& p, const QRectF& box, int icon, const QFont& font) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = box.adjusted(2, 2, -2, -2);
    if (icon == 0 || icon == 15) {
        QPolygonF arrow{{r.left(), r.top() + 3}, {r.center().x(), r.top() + 3}, {r.center().x(), r.top()},
                        {r.right(), r.center().y()}, {r.center().x(), r.bottom()},
                        {r.center().x(), r.bottom() - 3}, {r.left(), r.bottom() - 3}};
        p.setBrush(icon == 0 ? QColor(255, 255, 0) : QColor(0, 160, 0));
        p.setPen(Qt::black);
        p.drawPolygon(arrow);
    } else if (icon == 1) {
        p.fillRect(r.adjusted(0, 3, 0, -3), QColor(0, 0, 139));
    } else if (icon == 2) {
        p.setBrush(QColor(200, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
        p.fillRect(QRectF(r.left() + 2, r.center().y() - 1.5, r.width() - 4, 3), QColor(255, 255, 0));
    } else {
        p.setBrush(icon == 14 ? QColor(Qt::white) : QColor(0, 190, 190));
        p.setPen(QPen(QColor(0, 190, 190), icon == 14 ? 2 : 1));
        p.drawEllipse(r);
        if (icon >= 3 && icon <= 12) {
            QFont small = font;
            small.setPixelSize(9);
            p.setFont(small);
            p.setPen(Qt::black);
            // Icons 3 to 12 carry one digit each: 3 gives 1, 11 gives 9, and 12 gives 10 % 10 = 0.
            p.drawText(r, Qt::AlignCenter, QString::number((icon - 2) % 10));
        }
    }
    p.restore();
}

// The position in the result equals the icon number PaintMarginIcon takes, so the order must be
// kept.
std::vector<QPixmap> MarginIconStrip() {
    std::vector<QPixmap> strip;
    for (int icon = 0; icon < 16; ++icon) {
        QPixmap image(16, 16);
        image.fill(Qt::transparent);
        QPainter p(&image);
        PaintMarginIcon(p, QRectF(0, 0, 16, 16), icon, QApplication::font());
        // The painter is ended before the pixmap is copied into the vector, since a pixmap should
        // not be copied while it is being painted on.
        p.end();
        strip.push_back(image);
    }
    return strip;
}

// The property marks the list as a follower, so that a later ApplyEditorFontToLists finds it;
// lists that never came through here keep their own font.
void ApplyEditorFont(controls::CTreeList& list, const std::string& face, int points) {
    list.setProperty(kFollowsEditorFont, true);
    list.SetListFont(CTextViewWidget::EditorFont(QString::fromStdString(face), points));
}

void ApplyEditorFontToLists(QWidget* window, const std::string& face, int points) {
    if (!window) return;
    // findChildren searches the whole tree below the window, not just its direct children.
    for (controls::CTreeList* list : window->findChildren<controls::CTreeList*>())
        if (list->property(kFollowsEditorFont).toBool()) ApplyEditorFont(*list, face, points);
}

void CTextViewWidget::PaintRow(QPainter& p, int, int line) {
    CCrystalEditView& v = *view_;
    int rh = v.GetRowHeight(), margin = v.GetSelectionMarginWidth(), width = row_.width();
    // The margin and its icon.
    if (margin <= 1) {
        // A margin of at most one pixel is painted in colour 1 like ordinary text background and
        // gets no icon.
        p.fillRect(0, 0, margin, rh, Colour(v.GetColorForCategory(1)));
    } else {
        p.fillRect(0, 0, margin, rh, Colour(v.GetColorForCategory(3)));
        int icon = line >= 0 ? CCrystalTextView::MarginIconIndex(v.GetLineFlags(line)) : -1;
        // The 16-pixel icon is centred in the row: a row of 20 pixels puts it at y = 2.
        if (icon >= 0) PaintMarginIcon(p, QRectF(2, (rh - 16) / 2.0, 16, 16), icon, font_);
    }
    // A negative line marks a row without text; it still has to be filled, because the row image
    // keeps its former content.
    if (line < 0) {
        p.fillRect(margin, 0, width - margin, rh, Colour(v.GetColorForCategory(0)));
        return;
    }
    // When scrolled sideways, text starts left of the margin, and the clip keeps it from covering
    // the margin and icon just painted.
    p.setClipRect(margin, 0, width - margin, rh);
    PaintLineText(p, line, width);
    p.setClipping(false);
}

// Draws count characters from first on with one text and one back colour, and moves x past them.
// The advance happens even when nothing is visible, because the next run starts from it.
void CTextViewWidget::DrawRun(QPainter& p, int* x, int line, int first, int count, QColor text, QColor back) {
    if (count <= 0) return;
    CCrystalEditView& v = *view_;
    int cw = v.GetColumnWidth(), rh = v.GetRowHeight();
    // Tabs are expanded with the line and starting character at hand, as their width depends on
    // where they stand; the cells are then counted on the expanded text.
    std::u16string expanded = v.ExpandTabs(line, first, count);
    int columns = 0;
    for (char16_t c : expanded) columns += c > 255 ? 2 : 1;
    int right = row_.width();
    // Runs wholly beyond the right edge or wholly under the margin are not drawn.
    if (*x < right && *x + columns * cw > v.GetSelectionMarginWidth()) {
        p.fillRect(*x, 0, columns * cw, rh, back);
        p.setPen(text);
        // Runs of characters that take one cell each are drawn at once; a wide one in its two
        // cells, so that the columns stay on the grid.
        int cx = *x;
        size_t i = 0;
        // The number of cells that reach the right edge, with one more for a cell cut by it: from
        // x = 20 to 800 with 8-pixel columns this is 780 / 8 + 1 = 98. It keeps very long lines
        // from being drawn far outside the image.
        int limit = (right - *x) / cw + 1;
        int drawn = 0;
        QFontMetrics fm(font_);
        while (i < expanded.size() && drawn < limit) {
            size_t j = i;
            while (j < expanded.size() && expanded[j] < 128 && drawn + static_cast<int>(j - i) < limit) ++j;
            if (j > i) {
                QString piece = QString::fromUtf16(expanded.data() + i, static_cast<qsizetype>(j - i));
                p.drawText(cx, fm.ascent(), piece);
                cx += static_cast<int>(j - i) * cw;
                drawn += static_cast<int>(j - i);
                i = j;
            } else {
                // Any other character in its own cell (two for a wide one): its glyph may come from
                // another font with an advance of its own.
                int cells = expanded[i] > 255 ? 2 : 1;
                p.drawText(QRect(cx, 0, cells * cw, rh), Qt::AlignCenter, QString(QChar(expanded[i])));
                cx += cells * cw;
                drawn += cells;
                ++i;
            }
        }
    }
    *x += columns * cw;
}

// Paints one line from left to right: colour runs, each split at the selection, then the selected
// line end, then the rest of the row. x carries the pixel position through all of them.
void CTextViewWidget::PaintLineText(QPainter& p, int line, int width) {
    CCrystalEditView& v = *view_;
    int rh = v.GetRowHeight(), cw = v.GetColumnWidth(), margin = v.GetSelectionMarginWidth();
    CCrystalTextView::MarkColors marks = v.GetLineMarkColors(line);
    QColor rowBack = Colour(marks.background == kNoColor ? v.GetColorForCategory(1) : marks.background);
    QColor rest = marks.fillWholeRow ? rowBack : Colour(v.GetColorForCategory(0));
    // Without focus the selection is hidden unless the view was told to show it, as ShowFindDialog
    // does while its dialog is open.
    bool showSel = v.HasFocus() || v.ShowInactiveSelection();
    QColor selBack = Colour(v.GetColorForCategory(4)), selText = Colour(v.GetColorForCategory(5));
    int len = v.GetLineLength(line);
    // The selected characters of this line: [a, b).
    int a = 0, b = 0;
    if (showSel && v.HasSelection()) {
        CPoint s, e;
        v.GetSelection(s, e);
        if (line >= s.y && line <= e.y) {
            if (v.ColumnMode()) {
                v.ColumnRangeOnLine(line, s.x, e.x, &a, &b);
            } else {
                a = line == s.y ? s.x : 0;
                // On lines before the last selected one the range has no end; INT_MAX is cut to
                // each run's end by the clamps below.
                b = line == e.y ? e.x : INT_MAX;
            }
        }
    }
    // Scrolled columns shift the start to the left: margin 20, columns of 8 pixels and first
    // visible column 5 give x = -20.
    int x = margin - v.FirstVisibleColumn() * cw;
    if (len == 0) {
        x = margin;
        // An empty line has no character to highlight, so one cell stands for its selected line
        // end.
        if (showSel && v.IsPosSelected({0, line})) {
            p.fillRect(x, 0, cw, rh, selBack);
            x += cw;
        }
        p.fillRect(x, 0, width - x, rh, rest);
        return;
    }
    std::vector<CCrystalTextView::TextBlock> runs;
    v.ParseLineColors(v.GetLineParseState(line - 1), line, &runs);
    QColor markText = marks.text == kNoColor ? QColor() : Colour(marks.text);
    // Colour runs: [start, colour index], the characters before the first in colour 2.
    std::vector<std::pair<int, int>> pieces;
    if (runs.empty() || runs.front().charPos > 0) pieces.push_back({0, 2});
    for (const auto& r : runs) pieces.push_back({std::clamp(r.charPos, 0, len), r.colorIndex});
    for (size_t k = 0; k < pieces.size(); ++k) {
        int from = pieces[k].first, to = k + 1 < pieces.size() ? pieces[k + 1].first : len;
        // Runs that start at the same character, or that were clamped to the line's end, come out
        // empty and are skipped; of several at one position the last one wins.
        if (to <= from) continue;
        QColor text = markText.isValid() ? markText : Colour(v.GetColorForCategory(pieces[k].second));
        // Clamping splits the run into before, selected and after. A run [0, 10) with selection
        // [4, 7) gives 4, 3 and 3 characters; with selection [20, 30) both ends become 10, so the
        // first part takes all and the others are empty.
        int sa = std::clamp(a, from, to), sb = std::clamp(b, from, to);
        if (sb < sa) std::swap(sa, sb);
        DrawRun(p, &x, line, from, sa - from, text, rowBack);
        DrawRun(p, &x, line, sa, sb - sa, selText, selBack);
        DrawRun(p, &x, line, sb, to - sb, text, rowBack);
    }
    // A line scrolled out entirely to the left ends before the margin; the rest is then filled
    // from the margin on.
    x = std::max(x, margin);
    // One extra cell shows that the line break is selected too. A column selection covers no line
    // breaks, so it gets none.
    if (showSel && v.IsPosSelected({len, line}) && !v.ColumnMode()) {
        p.fillRect(x, 0, cw, rh, selBack);
        x += cw;
    }
    p.fillRect(x, 0, width - x, rh, rest);
}

// The view learns its new size before the bars are set, since their page steps and enabled state
// come from its visible rows and columns.
void CTextViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    row_ = QImage();
    view_->SetClientSize(viewport()->width(), viewport()->height());
    ScrollBarsChanged();
}

void CTextViewWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        ReadSystemColours();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// ---------------------------------------------------------------- keyboard

uint32_t CTextViewWidget::CommandOfKey(const QKeyEvent* e) const {
    // Other modifiers, such as the keypad flag, are masked out, so arrows on the numeric keypad
    // find the same entries.
    Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    for (const KeyCommand& k : kKeys)
        if (k.key == e->key() && k.mods == mods) return k.id;
    // Zero stands for no command, so no table entry may use it as its id.
    return 0;
}

// Accepting a ShortcutOverride makes Qt send the key here as an ordinary key press instead of
// triggering a shortcut. Keys outside the table are left alone, so the frame's other shortcuts
// still work.
bool CTextViewWidget::event(QEvent* event) {
    // The view's own keys come before the frame's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (CommandOfKey(k) != 0) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Tries the command table first, then Enter, then printable text. Enter needs its own branch
// because its text is a control character, which the filter below leaves out.
void CTextViewWidget::keyPressEvent(QKeyEvent* e) {
    if (uint32_t id = CommandOfKey(e)) {
        RunCommand(id);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        view_->OnChar(u'\r', QApplication::mouseButtons() != Qt::NoButton);
        Moved();
        return;
    }
    QString text = e->text();
    // Ctrl and Meta combinations that are not in the table are not typed; they go to the base
    // class.
    if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        bool typed = false;
        for (QChar c : text)
            if (c.unicode() >= 32 && c.unicode() != 127) {
                view_->OnChar(c.unicode(), QApplication::mouseButtons() != Qt::NoButton);
                typed = true;
            }
        if (typed) {
            Moved();
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// Only committed text is entered; text still being composed is not passed to the view.
void CTextViewWidget::inputMethodEvent(QInputMethodEvent* e) {
    for (QChar c : e->commitString()) view_->OnChar(c.unicode());
    Moved();
    e->accept();
}

// The view gets the first chance, and only what it declines is checked against the printing
// commands. False tells the caller that nobody here took the command.
bool CTextViewWidget::RunCommand(uint32_t id) {
    bool handled = view_->OnCommand(id);
    if (!handled) {
        switch (id) {
        case cmd::kFilePrint:
            OnFilePrint();
            handled = true;
            break;
        case cmd::kFilePrintDirect:
            OnFilePrintDirect();
            handled = true;
            break;
        case cmd::kFilePrintPreview:
            OnFilePrintPreview();
            handled = true;
            break;
        case cmd::kFilePageSetup:
            OnFilePageSetup();
            handled = true;
            break;
        default: break;
        }
    }
    if (handled) {
        viewport()->update();
        Moved();
    }
    return handled;
}

// The four printing commands are answered here because RunCommand carries them out in the widget;
// for them checked is left untouched.
bool CTextViewWidget::IsCommandEnabled(uint32_t id, bool* checked) const {
    if (id == cmd::kFilePrint || id == cmd::kFilePrintDirect || id == cmd::kFilePrintPreview || id == cmd::kFilePageSetup)
        return true;
    return view_->IsCommandEnabled(id, checked);
}

void CTextViewWidget::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    view_->SetFocus(true);
    viewport()->update();
}

void CTextViewWidget::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    view_->SetFocus(false);
    // Without the focus no replayed mouse position should keep extending the selection.
    selectionTimer_.stop();
    viewport()->update();
}

// ---------------------------------------------------------------- mouse

MouseState CTextViewWidget::Mouse(const QPointF& pos, Qt::KeyboardModifiers mods) const {
    // Positions are in viewport pixels; the fraction is cut off, so 10.7 becomes 10.
    MouseState m;
    m.x = static_cast<int>(pos.x());
    m.y = static_cast<int>(pos.y());
    m.shift = mods & Qt::ShiftModifier;
    m.ctrl = mods & Qt::ControlModifier;
    m.alt = mods & Qt::AltModifier;
    return m;
}

void CTextViewWidget::mousePressEvent(QMouseEvent* e) {
    // The focus is taken before the click reaches the view, so the view already counts as focused
    // when it handles it.
    setFocus(Qt::MouseFocusReason);
    lastMouse_ = e->position().toPoint();
    lastMods_ = e->modifiers();
    if (e->button() == Qt::LeftButton)
        view_->OnLButtonDown(Mouse(e->position(), e->modifiers()));
    else if (e->button() == Qt::RightButton)
        view_->OnRButtonDown(Mouse(e->position(), e->modifiers()));
    viewport()->update();
    Moved();
}

void CTextViewWidget::UpdateMouseCursor(const QPoint& at, Qt::MouseButtons buttons) {
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (buttons != Qt::NoButton) {
        // The shape stays while a button is held, but a line selection dragged out of the
        // margin goes on as a plain one, under the I-beam.
        if (!view_->MouseSelecting() || at.x() < view_->GetSelectionMarginWidth()) return;
    } else {
        switch (view_->CursorShapeAt(at.x(), at.y())) {
        case CCrystalTextView::CursorShape::Unchanged: return;
        case CCrystalTextView::CursorShape::Margin:
        case CCrystalTextView::CursorShape::Arrow: shape = Qt::ArrowCursor; break;
        case CCrystalTextView::CursorShape::IBeam: break;
        }
    }
    // The cursor is set only on a real change, as this runs on each mouse move.
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void CTextViewWidget::mouseMoveEvent(QMouseEvent* e) {
    lastMouse_ = e->position().toPoint();
    lastMods_ = e->modifiers();
    UpdateMouseCursor(lastMouse_, e->buttons());
    // Moves without the left button arrive because of mouse tracking; they update only the cursor
    // shape and the remembered position.
    if (!(e->buttons() & Qt::LeftButton)) return;
    view_->OnMouseMove(Mouse(e->position(), e->modifiers()));
    Moved();
}

void CTextViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    view_->OnLButtonUp(Mouse(e->position(), e->modifiers()));
    viewport()->update();
    Moved();
}

void CTextViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    view_->OnLButtonDblClk(Mouse(e->position(), e->modifiers()));
    viewport()->update();
    Moved();
}

void CTextViewWidget::wheelEvent(QWheelEvent* e) {
    // Finer wheels and touchpads send less than a notch at a time: the turning adds up.
    const std::optional<int> steps = wheel_.Lines(e->angleDelta().y(), QApplication::wheelScrollLines());
    // No value means that the wheel setting gives no line unit, and the base class decides. A
    // value of 0 is different: the movement was stored, and the event is accepted without
    // scrolling.
    if (!steps) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    const int top = view_->TopRow();
    const int row = ScrolledFirstLine(top, *steps, view_->RowCount(), view_->GetVisibleLineCount());
    if (row != top) {
        view_->ScrollToRow(row);
        view_->SyncSiblingPanes(true);
        ScrollBarsChanged();
    }
    e->accept();
}

// ---------------------------------------------------------------- drag and drop

int CTextViewWidget::RunDrag(const std::u16string& text, int effects) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromStdU16String(text));
    drag->setMimeData(data);
    Qt::DropActions actions = Qt::CopyAction;
    if (effects & 2) actions |= Qt::MoveAction;
    // exec returns after the drop, so a drop onto this same widget runs dropEvent inside this
    // call.
    Qt::DropAction result = drag->exec(actions, Qt::MoveAction);
    viewport()->update();
    return result == Qt::MoveAction ? 2 : result == Qt::CopyAction ? 1 : 0;
}

void CTextViewWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText() && view_->CanDrop()) {
        dropIndicator_ = true;
        dropPos_ = view_->ClientToText(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
        // Ctrl asks for a copy, otherwise a move is requested; the same rule is repeated on move
        // and drop, so that the key can change during the drag.
        e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    } else {
        dropIndicator_ = false;
        e->ignore();
    }
    viewport()->update();
}

void CTextViewWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (!(e->mimeData()->hasText() && view_->CanDrop())) {
        dropIndicator_ = false;
        e->ignore();
        viewport()->update();
        return;
    }
    // Each move event scrolls by one step at most, and the vertical edges win over the horizontal
    // ones in a corner.
    QPoint pt = e->position().toPoint();
    // Near an edge the text scrolls under the mouse.
    if (pt.y() < 5)
        view_->ScrollLineUp();
    else if (pt.y() > viewport()->height() - 5)
        view_->ScrollLineDown();
    else if (pt.x() < view_->GetSelectionMarginWidth() + 5)
        view_->ScrollColumnLeft();
    else if (pt.x() > viewport()->width() - 5)
        view_->ScrollColumnRight();
    dropIndicator_ = true;
    // Worked out after the scrolling, because the same pixel may now lie over other text.
    dropPos_ = view_->ClientToText(pt.x(), pt.y());
    e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
    ScrollBarsChanged();
    viewport()->update();
}

void CTextViewWidget::dragLeaveEvent(QDragLeaveEvent*) {
    dropIndicator_ = false;
    viewport()->update();
}

// The view decides whether the text goes in. If it refuses, the event is ignored, so the source of
// the drag is not told of a copy or move.
void CTextViewWidget::dropEvent(QDropEvent* e) {
    dropIndicator_ = false;
    QPoint pt = e->position().toPoint();
    if (e->mimeData()->hasText() &&
        view_->DropText(pt.x(), pt.y(), e->mimeData()->text().toStdU16String())) {
        e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    } else {
        e->ignore();
    }
    viewport()->update();
    Moved();
}

// ---------------------------------------------------------------- dialogs

void CTextViewWidget::ShowFindDialog(const std::u16string& initial) {
    CFindTextDlg dlg(*view_, initial, this);
    dlg.onFound = onTextFound;
    // Each step of the open dialog moves the cursor: the view and its status follow at once.
    auto followStep = [this] {
        viewport()->update();
        Moved();
    };
    connect(dlg.FindNextButton(), &QPushButton::clicked, this, followStep);
    // The dialog takes the focus from the view, which would hide the match just found; this keeps
    // it visible until the dialog closes.
    view_->SetShowInactiveSelection(true);
    dlg.exec();
    view_->SetShowInactiveSelection(false);
    // Done however the dialog was closed, since the result of exec is not looked at.
    dlg.StoreLastSearch();
    setFocus();
    viewport()->update();
    Moved();
}

void CTextViewWidget::ShowReplaceDialog() {
    CEditReplaceDlg dlg(*view_, this);
    // If preparing fails, no dialog opens and the focus stays where it is.
    if (!dlg.Prepare()) return;
    auto followStep = [this] {
        viewport()->update();
        Moved();
    };
    for (QPushButton* b : {dlg.FindNextButton(), dlg.ReplaceButton(), dlg.ReplaceAllButton()})
        connect(b, &QPushButton::clicked, this, followStep);
    dlg.exec();
    dlg.Finish();
    setFocus();
    viewport()->update();
    Moved();
}

// ---------------------------------------------------------------- printing

int CTextViewWidget::PrintTo(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) return 0;
    // The view font at half its size on the printer.
    QFont printFont = font_;
    // SetViewFont put a spacing in screen pixels into the font, which has no meaning at printer
    // resolution, so it is reset to normal.
    printFont.setLetterSpacing(QFont::PercentageSpacing, 100);
    int screenDpi = std::max(1, logicalDpiY());
    int screenPixels = QFontInfo(font_).pixelSize();
    int scaled = ScaleToPrinter(screenPixels, printer.resolution(), screenDpi);
    if (scaled > 0) printFont.setPixelSize(scaled);
    p.setFont(printFont);
    QFontMetrics fm(printFont, &printer);
    int lineHeight = std::max(1, fm.height());
    QRect page(0, 0, printer.width(), printer.height());
    // Read anew on each print, so changed margins apply without restarting anything.
    PageMargins m = LoadPageMargins();
    // Converts hundredths of a millimetre to printer dots, 2540 of them being an inch: 1000 at 600
    // dpi gives 236.
    auto units = [&](int hundredthsMm) { return MulDiv(hundredthsMm, printer.resolution(), 2540); };
    // QRect::right and bottom name the last pixel inside, so 1 is added to get edges that lie just
    // outside the page.
    PrintRect area = PrintArea({page.left(), page.top(), page.right() + 1, page.bottom() + 1},
                               {units(m.left), units(m.top), units(m.right), units(m.bottom)}, lineHeight, false, true);
    int areaWidth = std::max(1, area.right - area.left);
    CCrystalEditView& v = *view_;
    auto text = [&](int line) { return DrawnPrintLine(line); };
    // Measures a line with the width and flags used for drawing it below; if the two differed,
    // page breaks would no longer match what is drawn. The huge height leaves wrapping unlimited
    // without risking overflow.
    auto height = [&](int line) {
        if (text(line).isEmpty()) return lineHeight;
        QRect r = fm.boundingRect(QRect(0, 0, areaWidth, INT_MAX / 4), Qt::TextWordWrap | Qt::TextExpandTabs, text(line));
        return std::max(lineHeight, r.height());
    };
    int lines = v.GetLineCount();
    std::vector<int> pages = Paginate(lines, height, area);
    int count = static_cast<int>(pages.size());
    // QPrinter reports 0 when no range was chosen, which then means from the first page to the
    // last. A start beyond the last page prints nothing.
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? std::min(printer.toPage(), count) : count;
    int printed = 0;
    for (int page_ = from; page_ <= to; ++page_) {
        // The painter already starts on a fresh page, so a new one is requested only from the
        // second printed page on.
        if (printed++ > 0) printer.newPage();
        int first = pages[static_cast<size_t>(page_ - 1)];
        int last = page_ < count ? pages[static_cast<size_t>(page_)] : lines;
        int band = lineHeight + lineHeight / 2;
        // The footer sits in a band of one and a half line heights below the text area, and its
        // total counts the whole document even when only a range is printed.
        p.drawText(QRect(area.left, area.bottom, areaWidth, band), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                   QString::fromStdString(PageFooterText(page_, count)));
        int y = area.top;
        for (int line = first; line < last; ++line) {
            if (text(line).isEmpty()) {
                y += lineHeight;
                continue;
            }
            QRect drawn;
            p.drawText(QRect(area.left, y, areaWidth, std::max(1, area.bottom - y)), Qt::TextWordWrap | Qt::TextExpandTabs,
                       text(line), &drawn);
            // Wrapped lines advance by the height they really took, but by no less than one line.
            y += std::max(lineHeight, drawn.height());
        }
    }
    p.end();
    return printed;
}

QString CTextViewWidget::DrawnPrintLine(int line) const {
    // Tabs left in the printed text (the one after a line number) go to the view's tab stops in
    // characters, as on the screen, never to the painter's stops in printer pixels.
    std::u16string t = PrintedLineText(line).toStdU16String();
    if (t.find(u'\t') == std::u16string::npos) return QString::fromStdU16String(t);
    return QString::fromStdU16String(editor::ExpandTabsIn(t, 0, static_cast<int>(t.size()), view_->GetTabWidth()));
}

QString CTextViewWidget::PrintedLineText(int line) const {
    return QString::fromStdU16String(view_->ExpandTabs(line, 0, view_->GetLineLength(line)));
}

// One printer object serves printing, direct printing and the preview, so what is set in one
// carries over to the others.
QPrinter& SharedPrinter() {
    // Never destroyed: the print system may be gone with the application before static objects go.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void CTextViewWidget::OnFilePrint() {
    QPrinter& printer = SharedPrinter();
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

void CTextViewWidget::OnFilePrintDirect() {
    // No dialog: the printer and settings that Print Setup or the last print left.
    PrintTo(SharedPrinter());
}

void CTextViewWidget::OnFilePrintPreview() {
    QPrinter& printer = SharedPrinter();
    QPrintPreviewDialog dlg(&printer, this);
    // The preview asks for its pages through this signal, possibly more than once, and gets them
    // from the same routine as a real print, so both break pages alike.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* pr) { PrintTo(*pr); });
    dlg.exec();
}

void CTextViewWidget::OnFilePageSetup() {
    CPageSetupDlg dlg(this);
    dlg.exec();
}

} // namespace editorui
