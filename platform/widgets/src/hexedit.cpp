/*
 * Puts a scrollable hex grid on screen and turns keys, mouse and clipboard into calls on model_,
 * which holds the bytes, caret, selection and scroll position. After the model has moved,
 * UpdateScrollBars copies its position to the bars and the viewport is repainted; a user's
 * scrolling goes the other way through scrollContentsBy. Painting and hit testing use the model's
 * last layout, so a change of data, caption, size or cell format has to pass through Relayout
 * first. A derived grid adds a context menu for radix, cell size and sign, and a separate line
 * edit accepts hexadecimal identifiers.
 */
#include "controls/hexedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace controls {

namespace {

const QColor kAddressText(255, 0, 0);
const QColor kDataText(0, 0, 255);

// The lowest byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue, the reverse of the usual
// RGB order.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

CHexEdit::CHexEdit(QWidget* parent, bool fullEditor) : QAbstractScrollArea(parent), fullEditor_(fullEditor) {
    // The model needs the flag before Relayout, since it decides margins, scrolling and cells per
    // row.
    model_.fullEditor = fullEditor;
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    if (!fullEditor) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    Relayout();
}

// Takes the width of "0" for every character, which holds because the font has a fixed pitch.
// Layout also pulls the scroll position back into range, so the bars are updated after it.
void CHexEdit::Relayout() {
    QFontMetrics fm(font());
    model_.Layout(viewport()->width(), viewport()->height(), fm.horizontalAdvance(QLatin1Char('0')), fm.height());
    UpdateScrollBars();
}

void CHexEdit::UpdateScrollBars() {
    if (!fullEditor_) return;
    const HexLayout& l = model_.Current();
    // Setting a range or value calls scrollContentsBy at once. Without the flag, moving the
    // vertical bar would copy the horizontal bar's old value into the model: with hOffset 40 and
    // the bar still at 0, the 40 would be lost before it reached the bar.
    syncing_ = true;
    verticalScrollBar()->setRange(0, l.vMax);
    verticalScrollBar()->setPageStep(std::max(l.fullRows, 1));
    verticalScrollBar()->setValue(model_.firstRow);
    horizontalScrollBar()->setRange(0, l.hMax);
    horizontalScrollBar()->setPageStep(std::max(l.textWidth, 1));
    horizontalScrollBar()->setSingleStep(std::max(model_.charW, 1));
    horizontalScrollBar()->setValue(model_.hOffset);
    syncing_ = false;
}

// Runs for the user's scrolling and copies both bars into the model. The whole viewport is
// repainted rather than shifted, because the caption and headings must not move along with the
// rows.
void CHexEdit::scrollContentsBy(int, int) {
    if (syncing_) return;
    if (model_.Data()) {
        model_.firstRow = verticalScrollBar()->value();
        model_.hOffset = horizontalScrollBar()->value();
    }
    viewport()->update();
}

// The model keeps the pointer and not a copy: the buffer must stay valid until it is replaced
// here, and edits are written straight into it.
void CHexEdit::SetData(int addressBase, int byteLength, uint8_t* buffer, bool repaint) {
    model_.SetData(addressBase, byteLength, buffer);
    Relayout();
    if (repaint) viewport()->update();
}

// A nonzero headerMargin takes space from the rows and a zero one hides the heading, so the rows
// have to be laid out again.
void CHexEdit::SetCaption(const QString& text, bool repaint, int headerMargin) {
    model_.caption = text.toStdString();
    model_.headerMargin = headerMargin;
    Relayout();
    if (repaint) viewport()->update();
}

// The moving end comes first and the fixed anchor second. If the model reports no change, there is
// neither scrolling nor repainting.
void CHexEdit::SetSelection(int end, int anchor, bool scrollIntoView) {
    if (!model_.SetSelection(end, anchor)) return;
    if (scrollIntoView && model_.HasSelection()) EnsureVisible(model_.anchor, model_.selEnd, false);
    viewport()->update();
}

void CHexEdit::SetReadOnly(bool readOnly, bool repaint) {
    model_.readOnly = readOnly;
    if (repaint) viewport()->update();
}

// The bars are touched only if the model had to scroll; the repaint depends on the caller alone.
void CHexEdit::EnsureVisible(int first, int last, bool repaint) {
    if (model_.EnsureVisible(first, last)) UpdateScrollBars();
    if (repaint) viewport()->update();
}

// An empty rectangle means that there is no caret to draw: the grid lacks the focus, or the
// caret's row is scrolled out of view.
QRect CHexEdit::CaretRect() const {
    int x, y, w, h;
    if (!hasFocus() || !model_.CaretRect(x, y, w, h)) return {};
    return {x, y, w, h};
}

// Clipboard.

void CHexEdit::Copy() {
    if (!model_.HasSelection()) return;
    auto* mime = new QMimeData;
    // Either the formatted digits go out as text or the raw bytes go out under the grid's own
    // format, not both. The clipboard takes ownership of the mime object.
    if (model_.copyAsText) {
        mime->setText(QString::fromStdString(model_.CopyText()));
    } else {
        std::vector<uint8_t> bytes = model_.SelectedBytes();
        mime->setData(kBinaryDataFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size())));
    }
    QApplication::clipboard()->setMimeData(mime);
}

void CHexEdit::Cut() {
    // The model hands back the old bytes and has zeroed them in the buffer by then. An empty
    // result, from a read-only grid or no selection, leaves the clipboard as it was.
    std::vector<uint8_t> bytes = model_.Cut();
    if (bytes.empty()) return;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(mime);
    viewport()->update();
}

void CHexEdit::Paste() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return;
    // Text goes in as the bytes it is made of, as Cut put them there; the string's closing zero
    // is not written, as that would change a byte past what was pasted.
    QByteArray block = mime->data(kBinaryDataFormat);
    // The fallbacks run from exact to converted: the grid's own format, then the raw bytes of
    // plain text, then whatever text Qt can make of the contents, as UTF-8.
    if (block.isEmpty()) block = mime->data(QStringLiteral("text/plain"));
    if (block.isEmpty()) block = mime->text().toUtf8();
    if (model_.Paste(std::vector<uint8_t>(block.begin(), block.end()))) viewport()->update();
}

void CHexEdit::SelectAll() {
    // With no cells the end is -1 and the model lowers the anchor to -1 too, which stands for no
    // selection. The view stays where it is.
    SetSelection(model_.CellCount() - 1, 0, false);
}

// Input.

bool CHexEdit::OnCharInput(char32_t ch) {
    // An empty result means the character was refused and no byte changed, so no signal goes out.
    // Otherwise the byte is already in the buffer and the caret has moved on, perhaps scrolling
    // the view.
    std::optional<HexByteChange> change = model_.OnCharInput(ch);
    if (!change) return false;
    UpdateScrollBars();
    emit charTyped();
    viewport()->update();
    const uint8_t* data = model_.Data();
    // One signal per byte, then a single one for the whole run with its address: a decimal digit
    // typed in a 4-byte cell gives four byteChanged and one changed. The data pointer was taken
    // beforehand, so the buffer has to outlive all connected slots.
    for (int i = 0; i < change->count; ++i) emit byteChanged(change->byteIndex + i, data[change->byteIndex + i]);
    emit changed(model_.addressBase + change->byteIndex,
                 QByteArray(reinterpret_cast<const char*>(data + change->byteIndex), change->count));
    return true;
}

void CHexEdit::MoveCaret(int cellDelta, int nibbleDelta) {
    // No key event is at hand here, so Shift, which keeps the selection from being dropped, is
    // read from the application.
    model_.MoveCaret(cellDelta, nibbleDelta, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    UpdateScrollBars();
    viewport()->update();
}

int CHexEdit::HitTest(const QPoint& pt, int& cell, int& nibble) { return model_.HitTest(pt.x(), pt.y(), cell, nibble); }

bool CHexEdit::focusNextPrevChild(bool next) { return QAbstractScrollArea::focusNextPrevChild(next); }

bool CHexEdit::event(QEvent* e) {
    // The grid's own clipboard keys come before a window's shortcuts for the same keys.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Paste) ||
            k->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt send the key on as a normal key press, and
            // keyPressEvent then does the work.
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CHexEdit::keyPressEvent(QKeyEvent* e) {
    // These four come before the check for data, and before the character loop at the end.
    if (e->matches(QKeySequence::SelectAll)) return SelectAll();
    if (e->matches(QKeySequence::Copy)) return Copy();
    if (e->matches(QKeySequence::Cut)) return Cut();
    if (e->matches(QKeySequence::Paste)) return Paste();
    if (!model_.Data() || model_.CellCount() <= 0) return;
    bool shift = e->modifiers() & Qt::ShiftModifier;
    using K = HexEditModel::Key;
    // The model may scroll to keep the caret in view, so the bars follow after each key.
    auto key = [&](K k) {
        model_.OnKey(k, shift);
        UpdateScrollBars();
        viewport()->update();
    };
    switch (e->key()) {
    case Qt::Key_Tab: focusNextPrevChild(true); return;
    case Qt::Key_Backtab: focusNextPrevChild(false); return;
    case Qt::Key_PageUp: return key(K::PageUp);
    case Qt::Key_PageDown: return key(K::PageDown);
    case Qt::Key_End: return key(K::End);
    case Qt::Key_Home: return key(K::Home);
    case Qt::Key_Left: return key(K::Left);
    case Qt::Key_Right: return key(K::Right);
    case Qt::Key_Up: return key(K::Up);
    case Qt::Key_Down: return key(K::Down);
    case Qt::Key_Backspace: return;
    default: break;
    }
    // One key event can carry several characters, and each is typed in turn. Control characters
    // such as the 0x0D of Enter are dropped.
    for (char32_t ch : e->text().toUcs4())
        if (ch >= 0x20) OnCharInput(ch);
}

void CHexEdit::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() != Qt::LeftButton || !model_.Data()) return;
    int cell, nibble;
    model_.area = HitTest(e->position().toPoint(), cell, nibble);
    model_.caret = cell;
    model_.nibble = nibble;
    model_.anchor = cell;
    // An anchor with an end of -1 is a drag that has not moved yet. Moving sets the end, and
    // releasing either keeps the pair or clears it.
    model_.selEnd = -1;
    viewport()->update();
}

void CHexEdit::mouseMoveEvent(QMouseEvent* e) {
    // A negative anchor means that no press in the grid started this drag.
    if (!(e->buttons() & Qt::LeftButton) || model_.anchor < 0) return;
    int cell, nibble;
    model_.area = HitTest(e->position().toPoint(), cell, nibble);
    model_.caret = cell;
    model_.nibble = nibble;
    model_.selEnd = cell;
    viewport()->update();
}

void CHexEdit::mouseReleaseEvent(QMouseEvent*) {
    // A click without movement, or a drag that ends in the cell where it began, leaves no
    // selection.
    if (model_.anchor == model_.selEnd || model_.selEnd < 0) model_.anchor = model_.selEnd = -1;
    viewport()->update();
}

void CHexEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    setFocus();
    if (!model_.Data()) return;
    int cell, nibble;
    model_.area = HitTest(e->position().toPoint(), cell, nibble);
    model_.caret = cell;
    // A double-clicked value is typed over from its first digit, wherever in it the click fell.
    model_.nibble = 0;
    viewport()->update();
}

void CHexEdit::wheelEvent(QWheelEvent* e) {
    // One notch of a common wheel is 120 units and moves one row; turning away from the user is
    // positive and goes up. The model is changed directly, so the value is clamped here.
    model_.firstRow = std::clamp(model_.firstRow - e->angleDelta().y() / 120, 0, model_.Current().vMax);
    UpdateScrollBars();
    viewport()->update();
}

void CHexEdit::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The caret, and the selection's colours or presence, depend on the focus.
    viewport()->update();
}

void CHexEdit::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void CHexEdit::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Relayout();
}

// Painting.

void CHexEdit::paintEvent(QPaintEvent*) {
    // The order matters: the heading is drawn unclipped, the columns are clipped to the rows'
    // area, and the caret comes last because it inverts what is already there.
    QPainter p(viewport());
    p.setFont(font());
    p.fillRect(viewport()->rect(), Qt::white);
    if (!model_.Data() || model_.CellCount() <= 0) return;
    const HexLayout& l = model_.Current();
    int W = model_.charW, H = model_.charH;
    // Columns and their headings shift left by the horizontal offset; the caption does not.
    int x0 = l.textLeft - model_.hOffset;
    int cpr = l.cellsPerRow;
    int bpc = model_.bytesPerCell;
    if (model_.headerMargin) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(l.captionX, 0, viewport()->width(), H, Qt::TextSingleLine,
                   QString::fromStdString(model_.caption));
        int bandY = l.textTop - H;
        DrawAddressHeading(p, x0, bandY);
        p.setPen(kAddressText);
        int pitch = model_.CellPitch() * W;
        for (int i = 0; i < model_.requestedCellsPerRow; ++i) {
            // Centres a one-digit label over a hexadecimal cell. With characters 8 wide, a 1-byte
            // cell is 16 wide and its label starts at 4; a 4-byte cell is 64 wide and its label
            // starts at 28. From column 16 on, half a character is taken off for a second digit.
            int x = x0 + l.hexX + (2 * bpc - 1) * W / 2 + i * pitch - (i >= 16 ? W / 2 : 0);
            p.drawText(x, bandY, 2 * W, H, Qt::TextSingleLine, QString::fromStdString(model_.HeaderLabel(i)));
        }
    }
    // Keeps a partly visible last row and sideways scrolled columns out of the margins and the
    // heading.
    p.setClipRect(QRect(l.textLeft - 2, l.textTop, l.textWidth + 4, l.textHeight));
    if (model_.showAddress) {
        p.fillRect(x0 + l.addressX, l.textTop, l.addressWidth - 2, l.textHeight, Qt::white);
        p.setPen(kAddressText);
        for (int r = 0; r < l.rows; ++r) {
            int row = model_.firstRow + r;
            if (row * cpr >= model_.CellCount()) break;
            p.drawText(x0 + l.addressX, l.textTop + r * H, l.addressWidth, H, Qt::TextSingleLine,
                       QString::fromStdString(model_.AddressText(row)));
        }
    }
    DrawHex(p);
    if (model_.showChars) DrawAscii(p);
    QRect caret = CaretRect();
    if (!caret.isEmpty()) {
        // XOR with white inverts the pixels, so the character under the caret stays readable on
        // plain and selected cells alike.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caret, Qt::white);
    }
}

// "ADDR" heads the address column and stays over it, as each cell's label stays over its cell: a
// column of few digits, narrower than the word, gets the word condensed to the column's width, so
// that it never runs into the first cell's label.
void CHexEdit::DrawAddressHeading(QPainter& p, int x0, int y) {
    const HexLayout& l = model_.Current();
    const QString text = QStringLiteral("ADDR");
    const int W = model_.charW, H = model_.charH;
    // The column's last two pixels are spacing. With two address digits and characters 8 wide the
    // room is 24, so a word 32 wide is drawn at a scale of 0.75.
    const int room = model_.showAddress ? l.addressWidth - 2 : 4 * W;
    if (room <= 0) return;
    const int width = p.fontMetrics().horizontalAdvance(text);
    if (width <= room) {
        p.drawText(x0 + l.addressX, y, room, H, Qt::TextSingleLine, text);
        return;
    }
    p.save();
    // Moving before scaling keeps the heading's left edge in place; the other way round, the
    // offset would shrink too.
    p.translate(x0 + l.addressX, y);
    p.scale(double(room) / width, 1.0);
    p.drawText(0, 0, width, H, Qt::TextSingleLine, text);
    p.restore();
}

// Repaints the selected cells of one column, digits or characters, over what was drawn before.
// Without the focus a full editor shows the selection in button colours, and a plain one hides it.
void CHexEdit::DrawBand(QPainter& p, int x0, int pitch, int charsPerCell, bool hex) {
    if (!model_.HasSelection() || (!hasFocus() && !fullEditor_)) return;
    const HexLayout& l = model_.Current();
    int W = model_.charW, H = model_.charH, cpr = l.cellsPerRow;
    int lo = std::min(model_.anchor, model_.selEnd), hi = std::max(model_.anchor, model_.selEnd);
    // A switch to larger cells leaves the selection's numbers alone while the cell count drops: 16
    // bytes in 4-byte cells end at cell 3, even if cells 0 to 7 were selected.
    hi = std::min(hi, model_.CellCount() - 1);
    bool focused = hasFocus();
    QColor back = palette().color(focused ? QPalette::Highlight : QPalette::Button);
    QColor fore = palette().color(focused ? QPalette::HighlightedText : QPalette::WindowText);
    for (int r = 0; r < l.rows; ++r) {
        int row = model_.firstRow + r;
        // Cuts the selection to this row. Cells 5 to 20 at 16 per row give 5 to 15, then 16 to 20;
        // in the third row the start, 32, lies past the end and the row is skipped.
        int a = std::max(lo, row * cpr), b = std::min(hi, row * cpr + cpr - 1);
        if (a > b) continue;
        int left = x0 + (a % cpr) * pitch;
        int right = x0 + (b % cpr) * pitch + charsPerCell * W;
        int y = l.textTop + r * H;
        p.fillRect(left, y + 1, right - left, H - 1, back);
        p.setPen(fore);
        for (int c = a; c <= b; ++c) {
            // CharText holds one character per byte of the row, so a cell's part starts at its
            // column times the cell size.
            QString text = hex ? QString::fromStdString(model_.CellDigits(c))
                               : QString::fromStdString(model_.CharText(row)).mid((c % cpr) * model_.bytesPerCell,
                                                                                   model_.bytesPerCell);
            p.drawText(x0 + (c % cpr) * pitch, y, charsPerCell * W, H, Qt::TextSingleLine, text);
        }
    }
}

void CHexEdit::DrawHex(QPainter& p) {
    const HexLayout& l = model_.Current();
    int W = model_.charW, H = model_.charH, cpr = l.cellsPerRow;
    int digits = model_.Digits();
    int x0 = l.textLeft - model_.hOffset + l.hexX;
    int pitch = model_.CellPitch() * W;
    p.fillRect(x0, l.textTop, l.hexTextWidth, l.textHeight, Qt::white);
    for (int r = 0; r < l.rows; ++r) {
        int row = model_.firstRow + r;
        for (int c = row * cpr; c < row * cpr + cpr && c < model_.CellCount(); ++c) {
            const HexSpecial* s = model_.FindSpecialRange(c);
            // A cell touched by a special range takes that range's colour.
            p.setPen(s ? FromColorRef(s->color) : kDataText);
            p.drawText(x0 + (c % cpr) * pitch, l.textTop + r * H, digits * W, H, Qt::TextSingleLine,
                       QString::fromStdString(model_.CellDigits(c)));
        }
    }
    DrawBand(p, x0, pitch, digits, true);
}

void CHexEdit::DrawAscii(QPainter& p) {
    const HexLayout& l = model_.Current();
    int W = model_.charW, H = model_.charH;
    int x0 = l.textLeft - model_.hOffset + l.charX;
    p.fillRect(x0, l.textTop, l.charWidth, l.textHeight, Qt::white);
    p.setPen(kDataText);
    for (int r = 0; r < l.rows; ++r) {
        int row = model_.firstRow + r;
        if (row * l.cellsPerRow >= model_.CellCount()) break;
        p.drawText(x0, l.textTop + r * H, l.charWidth, H, Qt::TextSingleLine,
                   QString::fromStdString(model_.CharText(row)));
    }
    // Character cells have no blank between them, so the pitch equals the cell's own width.
    DrawBand(p, x0, model_.bytesPerCell * W, model_.bytesPerCell, false);
}

// The grid with a choice of radix, cell size and sign on its context menu.

CHexDecEdit::CHexDecEdit(QWidget* parent) : CHexEdit(parent, true) { Model().byteOffsets = true; }

void CHexDecEdit::SetRadix(int radix) {
    if (radix == Model().radix) return;
    Model().SetRadix(radix);
    // Radix, size and sign each change the digits per cell, and so the columns, the cells per row
    // and the scroll ranges.
    Relayout();
    viewport()->update();
}

void CHexDecEdit::SetCellSize(int bytes) {
    if (bytes == Model().bytesPerCell) return;
    Model().SetCellSize(bytes);
    Relayout();
    viewport()->update();
}

void CHexDecEdit::SetSigned(bool on) {
    // The sign can be changed in decimal display only; in hexadecimal the call does nothing.
    if (Model().radix != 10 || on == Model().signedDisplay) return;
    Model().SetSigned(on);
    Relayout();
    viewport()->update();
}

void CHexDecEdit::contextMenuEvent(QContextMenuEvent* e) {
    HexEditModel& m = Model();
    const bool decimal = m.radix == 10;
    QMenu menu(this);
    auto add = [&menu](const QString& text, bool checked, bool enabled, auto slot) {
        QAction* a = menu.addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        a->setEnabled(enabled);
        // Choosing the entry that is already checked calls its setter too, which returns early on
        // an equal value.
        QObject::connect(a, &QAction::triggered, slot);
    };
    add(tr("Decimal Display"), decimal, true, [this] { SetRadix(10); });
    add(tr("Hexadecimal Display"), !decimal, true, [this] { SetRadix(16); });
    menu.addSeparator();
    add(tr("1-byte Integer"), m.bytesPerCell == 1, true, [this] { SetCellSize(1); });
    add(tr("2-byte Integer"), m.bytesPerCell == 2, true, [this] { SetCellSize(2); });
    add(tr("4-byte Integer"), m.bytesPerCell == 4, true, [this] { SetCellSize(4); });
    menu.addSeparator();
    add(tr("Signed Display"), decimal && m.signedDisplay, decimal, [this] { SetSigned(true); });
    add(tr("Unsigned Display"), decimal && !m.signedDisplay, decimal, [this] { SetSigned(false); });
    menu.exec(e->globalPos());
}

// The hexadecimal identifier box.

CHexIDEdit::CHexIDEdit(QWidget* parent, int maxDigits) : QLineEdit(parent), maxDigits_(maxDigits) {
    // textEdited reports the user's edits only, so the setText calls in OnEdited do not start it
    // again.
    connect(this, &QLineEdit::textEdited, this, &CHexIDEdit::OnEdited);
}

void CHexIDEdit::OnEdited(const QString& typed) {
    int caret = cursorPosition();
    const QString text = typed.toUpper();
    if (text != typed) {
        setText(text);
        // setText moves the cursor to the end, which would disturb typing in the middle.
        setCursorPosition(caret);
    }
    auto hex = [](QChar c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    bool bad = text.size() > maxDigits_;
    // Checks just the characters before the cursor, where typed and pasted text ends up.
    for (int i = 0; i < caret && i < text.size() && !bad; ++i) bad = !hex(text[i]);
    if (caret > 0 && bad) {
        setText(accepted_);
        // Puts back the last accepted text with the cursor one place before the refused character:
        // a G typed after "12" leaves "12" with the cursor at 2.
        setCursorPosition(std::min(caret - 1, int(accepted_.size())));
        return;
    }
    accepted_ = text;
}

}  // namespace controls
