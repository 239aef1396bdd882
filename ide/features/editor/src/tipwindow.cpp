#include "editorfeature/tipwindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "editorfeature/sourceview.h"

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

ValueTipTextFn g_text = nullptr;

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
        const std::string text = g_text ? g_text(view_, at.y, at.x) : std::string();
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

void SetValueTipText(ValueTipTextFn text) { g_text = text; }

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
