// The start-up splash window: a borderless picture with one progress line, closed by the first
// key press or mouse click, or by the start-up once the main window shows.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace shellapp {

class CSplashWnd : public QWidget {
public:
    // Nothing when the splash is disabled or one exists.
    static void ShowSplashScreen(QWidget* parent);
    static void ShowText(const QString& text);
    static void HideSplashScreen();
    static CSplashWnd* Current();
    static void SetEnabled(bool on);
    static bool Enabled();

    QString text() const { return text_; }
    QPoint textPosition() const { return textPos_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent, bool ownBrand);
    QPixmap bitmap_;
    QString text_;
    QPoint textPos_;
};

// Sees every event of the application before its receiver: a key or button press closes the
// splash; the event goes on to its window.
class SplashEventFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace shellapp
