#include "shellapp/splash.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "shellapp/oem.h"

namespace shellapp {
namespace {
CSplashWnd* gSplash = nullptr;
bool gSplashEnabled = true;

// The picture: drawn here, so that the program needs no image files.
QPixmap SplashBitmap(bool ownBrand) {
    QPixmap pm(420, 240);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, ownBrand ? QColor(232, 240, 250) : QColor(240, 240, 240));
    g.setColorAt(1, ownBrand ? QColor(178, 200, 228) : QColor(200, 200, 200));
    p.fillRect(pm.rect(), g);
    QFont f = p.font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 60, 100));
    QString title = ownBrand ? QStringLiteral("Benchline") : QString::fromStdString(Brand().m_strPrefix + "-IDE");
    p.drawText(QRect(0, 40, pm.width(), 80), Qt::AlignCenter, title);
    return pm;
}

} // namespace

CSplashWnd::CSplashWnd(QWidget* parent, bool ownBrand)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), bitmap_(SplashBitmap(ownBrand)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(bitmap_.size());
    textPos_ = QPoint(10, bitmap_.height() - 43);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void CSplashWnd::SetEnabled(bool on) { gSplashEnabled = on; }
bool CSplashWnd::Enabled() { return gSplashEnabled; }
CSplashWnd* CSplashWnd::Current() { return gSplash; }

void CSplashWnd::ShowSplashScreen(QWidget* parent) {
    if (!gSplashEnabled || gSplash) return;
    gSplash = new CSplashWnd(parent, OwnBrand());
    QObject::connect(gSplash, &QObject::destroyed, [] { gSplash = nullptr; });
    gSplash->show();
    gSplash->repaint();
}

void CSplashWnd::ShowText(const QString& text) {
    if (!gSplash) return;
    gSplash->text_ = text;
    gSplash->repaint();
}

void CSplashWnd::HideSplashScreen() {
    if (!gSplash) return;
    CSplashWnd* s = gSplash;
    QWidget* owner = s->parentWidget();
    s->close();
    if (owner) owner->update();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, bitmap_);
    if (!text_.isEmpty()) {
        p.setPen(QColor(0, 0, 255));
        QFontMetrics fm(p.font());
        p.drawText(textPos_.x(), textPos_.y() + fm.ascent(), text_);
    }
}

bool SplashEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (gSplash) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            CSplashWnd::HideSplashScreen();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shellapp
