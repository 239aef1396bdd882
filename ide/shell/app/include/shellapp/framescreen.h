// The main window's work area: the MDI area of the source windows with its tabs, and full screen.
#pragma once

#include <QByteArray>
#include <QRect>

class QMainWindow;
class QMdiArea;
class QToolBar;

namespace shellapp {

class FrameMenus;

class FrameScreen {
public:
    // fullScreen is the state's flag that the enable rules read.
    FrameScreen(QMainWindow& window, const FrameMenus& menus, bool& fullScreen);

    // The MDI area made as the window's centre.
    QMdiArea* CreateArea();
    QMdiArea* MdiArea() const { return mdi_; }

    // The active child closed; every child closed until one refuses.
    void CloseActive();
    void CloseAll();
    // The children as windows of their own or as tabs; the MDI Tabs command is checked while
    // they are windows.
    void ToggleTabs();
    bool TabFlag() const { return tabFlag_; }
    // Full screen on (the panes hidden, a bar with the one button to leave it) or off (the layout
    // and place as they were).
    void ToggleFullScreen();

private:
    void EnterFullScreen();
    void LeaveFullScreen();

    QMainWindow& window_;
    const FrameMenus& menus_;
    bool& fullScreen_;
    QMdiArea* mdi_ = nullptr;
    bool tabFlag_ = false;
    QToolBar* fullScreenBar_ = nullptr;
    QByteArray normalState_;
    QRect normalGeometry_;
};

} // namespace shellapp
