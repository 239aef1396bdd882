// CToolTipDS: the balloon tip of the wizard sheet. It shows a text of the tip mark-up in a
// framed, rounded balloon whose pointer touches a spot of its owner, keeps itself on the screen
// and hides itself after its delay.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

#include "startwiz/tipmarkup.h"

namespace startwiz {

class CToolTipDS : public QWidget {
public:
    explicit CToolTipDS(QWidget* owner);

    // Shows the text at a point of the owner's client area (no icon in the wizard).
    void ShowHelpTip(QPoint clientPoint, const std::string& text);
    void HideTip();
    bool TipShown() const { return isVisible(); }
    const std::string& TipText() const { return text_; }
    int direction() const { return direction_; }
    void SetTipDelay(int kind, int ms);
    void SetDirection(int direction);
    void SetTipColor(int index, uint32_t color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSize Measure() const;
    QPainterPath BodyPath(const QRect& r) const;

    QWidget* owner_;
    QTimer hideTimer_;
    TipColorTable colors_;
    std::string text_;
    std::vector<TipItem> items_;
    QPoint spot_;
    int direction_ = 1;
    int autoHide_ = 5000;
    // The balloon form of the geometry.
    int corner_ = 16, margin_ = 12, pointerWidth_ = 12, pointerHeight_ = 16, pointerOffset_ = 16;
};

} // namespace startwiz
