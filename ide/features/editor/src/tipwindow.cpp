/*
 * Shows the value of the variable under the mouse in a small window over a source view. An event
 * filter on the view's viewport turns a mouse move into a word or a one-line selection, asks a
 * callback for its value and shows the answer until a timer, a click, a key or a scroll takes it
 * down. The two callbacks are shared by all views, and no value appears until both are set. Other
 * code can fetch a view's tip window and show its own text there.
 */
#include "editorfeature/tipwindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "editorfeature/sourceview.h"
#include "editor/textbuffer.h"
#include "editor/textview.h"
#include "project/syntaxcolour.h"

namespace shellapp {

// ---------------------------------------------------------------- the tip window

CToolTip::CToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner), font_(QStringLiteral("Arial")) {
    setObjectName(QStringLiteral("ValueTip"));
    font_.setPixelSize(15);
    // The tip must not take the focus from the editor while the user types.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

// The marks count characters after each tab has become three spaces: in "a\tb" the b is at 4, not
// 2.
void CToolTip::SetText(const QString& text, int markStart, int markEnd) {
    text_ = text;
    text_.replace(QLatin1Char('\t'), QStringLiteral("   "));
    markStart_ = markStart;
    markEnd_ = markEnd;
    Layout();
}

void CToolTip::MoveTo(const QPoint& ownerPoint) {
    // The tip is a top-level window, so it is placed in screen coordinates; without an owner the
    // point is taken as such already.
    position_ = owner_ ? owner_->mapToGlobal(ownerPoint) : ownerPoint;
    Layout();
}

void CToolTip::Layout() {
    const QFontMetrics m(font_);
    int width = 0, height = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        width = std::max(width, m.horizontalAdvance(line));
        height += m.height();
    }
    // As wide as the widest line and as high as all lines together, plus room for the frame: two
    // lines of 17 pixels give a height of 36.
    setGeometry(position_.x(), position_.y() + 10, width + 10, height + 2);
    update();
}

void CToolTip::ShowIfText() {
    if (text_.isEmpty()) return;
    shown_ = true;
    show();
    raise();
}

// Keeps the text; only ForgetText() clears it, and OnMove() tests for text left over.
void CToolTip::Hide() {
    shown_ = false;
    hide();
}

void CToolTip::ForgetText() {
    text_.clear();
    markStart_ = markEnd_ = 0;
}

void CToolTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 224));
    p.setFont(font_);
    const QRect area = rect().adjusted(2, 0, -2, 0);
    const QFontMetrics m(font_);
    // Equal marks mean no mark, and only this branch handles text of several lines.
    if (markStart_ == markEnd_) {
        p.setPen(Qt::black);
        p.drawText(area, 0, text_);
    } else {
        // Three pieces on one line: before the mark, the mark in red, the rest.
        int x = area.left();
        // With marks 2 and 7, "f(int a,int b)" splits into "f(", "int a" and ",int b)".
        const QString pieces[] = {text_.left(markStart_), text_.mid(markStart_, markEnd_ - markStart_),
                                  text_.mid(markEnd_)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(i == 1 ? Qt::red : Qt::black);
            p.drawText(QRect(x, area.top(), area.right() - x + 1, area.height()), 0, pieces[i]);
            x += m.horizontalAdvance(pieces[i]);
        }
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // One pixel smaller, as the outline is drawn a pixel beyond the right and bottom of its
    // rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CToolTip::mouseMoveEvent(QMouseEvent*) { Hide(); }

void CToolTip::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) Hide();
}

// ---------------------------------------------------------------- the source view's value tip

namespace {

ValueTipTextFn g_text = nullptr;
ValueTipsShownFn g_shown = nullptr;

// Left of this the mouse is over the margin.
constexpr int kMarginWidth = 16;
// A value tip goes this long after it came.
constexpr int kValueTipMs = 1000;

// Whether the line's colouring puts the text position in a comment: the line ends inside one, or
// its first comment starts at or before the position.
bool InComment(editor::CCrystalTextView& v, int line, int character) {
    std::vector<editor::CCrystalTextView::TextBlock> runs;
    const int end = v.ParseLineColors(v.GetLineParseState(line - 1), line, &runs);
    if (end == project::cookie::kLineComment || end == project::cookie::kBlockComment) return true;
    // Only the first comment run counts: if it starts at 2, position 0 is outside, but code after
    // the comment's end is taken as inside.
    for (const auto& b : runs)
        if (b.colorIndex == project::colour::kComment) return b.charPos <= character;
    return false;
}

// Follows the mouse over a view: the tip shows the value of the variable the mouse moves onto.
class ValueTipFilter : public QObject {
public:
    // The view owns both the filter and the tip. ValueTipOf() finds the filter by its object name.
    ValueTipFilter(SourceView* view) : QObject(view), view_(view), tip_(new CToolTip(view)) {
        setObjectName(QStringLiteral("ValueTipFilter"));
        hide_.setSingleShot(true);
        hide_.setInterval(kValueTipMs);
        connect(&hide_, &QTimer::timeout, this, [this] { tip_->Hide(); });
    }
    CToolTip* Tip() const { return tip_; }
    void Scrolled() {
        hide_.stop();
        tip_->Hide();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseMove: OnMove(static_cast<QMouseEvent*>(e)->position().toPoint()); break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            // The timer runs only for a value tip, so a tip that other code put up stays.
            if (hide_.isActive()) {
                hide_.stop();
                tip_->Hide();
            }
            break;
        default: break;
        }
        // The filter only watches; the view still gets every event.
        return false;
    }

private:
    void OnMove(const QPoint& point) {
        if (!g_text || !ValueTipsShownIn(view_) || point.x() < kMarginWidth) return;
        editor::CCrystalTextView& v = view_->View();
        const editor::CPoint at = v.ClientToText(point.x(), point.y());
        if (at.y < 0 || at.y >= view_->Buffer().GetLineCount()) return;
        editor::CPoint first = v.WordStartFrom(at), last = v.WordEndFrom(at);
        std::u16string selected;
        if (v.HasSelection()) {
            // Selected text on one line is the expression as it stands; over lines it is none.
            v.GetSelection(first, last);
            if (first.y != last.y) return;
            selected = v.GetText(first, last);
        }
        // An empty range means there is no word here.
        if (first.x >= last.x) return;
        if (InComment(v, first.y, first.x)) return;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        v.TextToClient(first, &x0, &y0);
        v.TextToClient(last, &x1, &y1);
        // The mouse must be on the drawn text itself, whatever position it mapped to: for x from
        // 40 to 80 and a row of 16 at y 100, x 40 to 79 and y 100 to 115 pass.
        if (point.x() < x0 || point.x() >= x1 || point.y() < y0 || point.y() >= y0 + v.GetRowHeight()) return;
        const std::string text = g_text(view_, first.y, at.x, selected);
        // Text left from the last tip is dropped and this move shows nothing new; a later move
        // over a word can show a value again.
        if (text.empty() || !tip_->Text().isEmpty()) {
            tip_->ForgetText();
            return;
        }
        tip_->SetText(QString::fromStdString(text));
        // The point is relative to the viewport, but MoveTo() expects the tip's owner, the view.
        tip_->MoveTo(view_->viewport()->mapTo(view_, point));
        // Starting a running timer begins its time again.
        hide_.start();
        tip_->ShowIfText();
    }

    SourceView* view_;
    CToolTip* tip_;
    QTimer hide_;
};

} // namespace

void SetValueTipText(ValueTipTextFn text) { g_text = text; }
void SetValueTipsShown(ValueTipsShownFn shown) { g_shown = shown; }
bool ValueTipsShownIn(SourceView* view) { return g_shown && g_shown(view); }

// Call this once for each view: a second call would add another filter with its own tip.
void AttachValueTip(SourceView* view) {
    auto* filter = new ValueTipFilter(view);
    // Without tracking, Qt reports moves only while a button is down.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(filter);
    // Scrolling, by the scroll bar too, takes the tip away: the text under it moved.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, filter, [filter] { filter->Scrolled(); });
}

CToolTip* ValueTipOf(SourceView* view) {
    auto* filter = view->findChild<QObject*>(QStringLiteral("ValueTipFilter"), Qt::FindDirectChildrenOnly);
    // The filter class has no Q_OBJECT, so it is found as a QObject and cast here. The result is
    // null for a view that was never attached.
    auto* tip = dynamic_cast<ValueTipFilter*>(filter);
    return tip ? tip->Tip() : nullptr;
}

} // namespace shellapp
