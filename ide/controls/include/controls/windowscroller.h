// CWindowScroller: middle-button auto-scrolling. A press shows a round marker at the pointer;
// moving away from it scrolls the target that way, faster the farther; any click, key or wheel
// turn ends it. One scroller lives at a time; it deletes itself when it ends.
#pragma once

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "controls/smallcontrols.h"

namespace controls {

// Posted to the target when its scroller has ended.
inline constexpr const char* kScrollerDoneName =
    "RWM_OnDestroyWindowScroller{3B89C798-5382-4b00-8668-5EB1649C6294}";

class CWindowScroller : public QWidget {
    Q_OBJECT
public:
    // Starts scrolling target from a press at point (the target's coordinates); null when the
    // target cannot scroll at all.
    static CWindowScroller* Start(QAbstractScrollArea* target, const QPoint& point);
    static CWindowScroller* Live();
    // The event type posted to the target at the end.
    static QEvent::Type DoneEventType();

    int Directions() const { return dirs_; }
    const ScrollStep& Step() const { return step_; }
    bool Moved() const { return moved_; }
    // The pointer is at this screen position now.
    void UpdateDirection(const QPoint& global);
    // One 30 ms step.
    void Tick();
    void End();

    ~CWindowScroller() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    CWindowScroller(QAbstractScrollArea* target, const QPoint& origin, int dirs);
    QPointer<QAbstractScrollArea> target_;
    QPoint origin_;
    int dirs_;
    ScrollStep step_;
    bool moved_ = false;
    bool ending_ = false;
    QTimer timer_;
};

}  // namespace controls
