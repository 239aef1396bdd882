#include "shellapp/valuetip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "debugger/watchexpr.h"
#include "debugger/watchrows.h"
#include "project/project.h"
#include "shellapp/debugsession.h"
#include "shellapp/mainframe.h"
#include "shellapp/sourceview.h"

namespace shellapp {

// ---------------------------------------------------------------- the tip window

CToolTip::CToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner), font_(QStringLiteral("Arial")) {
    setObjectName(QStringLiteral("ValueTip"));
    font_.setPixelSize(15);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void CToolTip::SetText(const QString& text, int markStart, int markEnd) {
    text_ = text;
    text_.replace(QLatin1Char('\t'), QStringLiteral("   "));
    markStart_ = markStart;
    markEnd_ = markEnd;
    Layout();
}

void CToolTip::MoveTo(const QPoint& ownerPoint) {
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
    setGeometry(position_.x(), position_.y() + 10, width + 10, height + 2);
    update();
}

void CToolTip::ShowIfText() {
    if (text_.isEmpty()) return;
    shown_ = true;
    show();
    raise();
}

void CToolTip::Hide() {
    shown_ = false;
    hide();
}

void CToolTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 224));
    p.setFont(font_);
    const QRect area = rect().adjusted(2, 0, -2, 0);
    const QFontMetrics m(font_);
    if (markStart_ == markEnd_) {
        p.setPen(Qt::black);
        p.drawText(area, 0, text_);
    } else {
        // Three pieces on one line: before the mark, the mark in red, the rest.
        int x = area.left();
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
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CToolTip::mouseMoveEvent(QMouseEvent*) { Hide(); }

void CToolTip::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) Hide();
}

// ---------------------------------------------------------------- the source view's value tip

namespace {

bool IsNameChar(char16_t c) { return c == u'_' || (c < 128 && std::isalnum(static_cast<int>(c))); }

CMainFrame* FrameOf(QWidget* view) { return dynamic_cast<CMainFrame*>(view->window()); }

// Follows the mouse over a view: after a pause the tip shows the value under it.
class ValueTipFilter : public QObject {
public:
    ValueTipFilter(SourceView* view) : QObject(view), view_(view), tip_(new CToolTip(view)) {
        setObjectName(QStringLiteral("ValueTipFilter"));
        timer_.setSingleShot(true);
        timer_.setInterval(500);
        connect(&timer_, &QTimer::timeout, this, [this] { ShowAt(last_); });
    }
    CToolTip* Tip() const { return tip_; }

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseMove:
            last_ = static_cast<QMouseEvent*>(e)->position().toPoint();
            if (tip_->Shown()) tip_->Hide();
            timer_.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            timer_.stop();
            tip_->Hide();
            break;
        default: break;
        }
        return false;
    }

private:
    void ShowAt(const QPoint& point) {
        const editor::CPoint at = view_->View().ClientToText(point.x(), point.y());
        const std::string text = ValueTipText(view_, at.y, at.x);
        if (text.empty()) return;
        tip_->SetText(QString::fromStdString(text));
        tip_->MoveTo(view_->viewport()->mapTo(view_, point));
        tip_->ShowIfText();
    }

    SourceView* view_;
    CToolTip* tip_;
    QTimer timer_;
    QPoint last_;
};

} // namespace

std::string ValueTipText(SourceView* view, int line, int character) {
    CMainFrame* frame = FrameOf(view);
    DebugSession* session = DebugSession::Of(frame);
    project::CQXIdeProject* p = frame ? frame->GetCurrentProject() : nullptr;
    if (!session || !p || !p->m_bDisplayVariableValue) return {};
    const debugger::CRunControl& run = session->Run();
    if (!run.m_bInDebugMode || !run.monitor.connected || run.monitor.running) return {};
    editor::CCrystalTextBuffer& buffer = view->Buffer();
    if (line < 0 || line >= buffer.GetLineCount()) return {};
    const std::u16string& chars = buffer.GetLineChars(line);
    if (character < 0 || character >= static_cast<int>(chars.size()) || !IsNameChar(chars[static_cast<size_t>(character)]))
        return {};
    size_t first = static_cast<size_t>(character), last = first;
    while (first > 0 && IsNameChar(chars[first - 1])) --first;
    while (last < chars.size() && IsNameChar(chars[last])) ++last;
    std::string name;
    for (size_t i = first; i < last; ++i) name += static_cast<char>(chars[i]);
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return {};
    // A member after "." or "->" is shown with the expression it belongs to.
    while (first >= 1) {
        size_t op = first;
        if (chars[op - 1] == u'.')
            op -= 1;
        else if (op >= 2 && chars[op - 1] == u'>' && chars[op - 2] == u'-')
            op -= 2;
        else
            break;
        size_t start = op;
        while (start > 0 && IsNameChar(chars[start - 1])) --start;
        if (start == op) break;
        std::string owner;
        for (size_t i = start; i < op; ++i) owner += static_cast<char>(chars[i]);
        name = owner + (op + 1 == first ? "." : "->") + name;
        first = start;
    }
    debugger::WatchContext context = session->Watch();
    controls::TreeListModel model;
    struct Host : debugger::WatchListHost {
        bool InDebugMode() override { return true; }
        bool Connected() override { return true; }
        bool Running() override { return false; }
        bool RegisterAddress(std::string_view, uint16_t&) override { return false; }
        bool AskYesNo(uint32_t) override { return false; }
        void PostRefresh(uint32_t) override {}
        void MarkProjectModified() override {}
    } host;
    debugger::CWatchCtrlList rows(model, context, host);
    rows.InitColumns();
    if (!rows.EvaluateRow(0, name)) return {};
    return name + " = " + model.Root().children[0]->cells[1].text;
}

void AttachValueTip(SourceView* view) {
    auto* filter = new ValueTipFilter(view);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(filter);
}

CToolTip* ValueTipOf(SourceView* view) {
    auto* filter = view->findChild<QObject*>(QStringLiteral("ValueTipFilter"), Qt::FindDirectChildrenOnly);
    auto* tip = dynamic_cast<ValueTipFilter*>(filter);
    return tip ? tip->Tip() : nullptr;
}

} // namespace shellapp
