// The main window's work area: the MDI area of the source windows with its tabs, full screen, and
// the layout of panes and bars kept from one start to the next.
#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QPointer>
#include <QRect>

#include <vector>

class QMainWindow;
class QMdiArea;
class QToolBar;

namespace shellapp {

class FrameMenus;
class IdeSession;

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
    // they are tabs.
    void ToggleTabs();
    bool TabsShown() const { return !tabFlag_; }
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

// The layout of panes and bars (the window's saveState) in the session's profile.
class FrameLayout {
public:
    FrameLayout(QMainWindow& window, IdeSession& session) : window_(window), session_(session) {}

    // The stored layout laid out in a window of the screen's size, where it was saved (the window
    // is shown maximized), so that the panes keep their sizes.
    void Restore(const QByteArray& layout);
    // The layout the profile keeps, when it keeps one.
    void RestoreStored();
    // The floating panes of a layout restored before the window was shown, shown once it is: they
    // then stand above it.
    void ShowFloatingPanes();
    // Forgets the stored layout and closes the window, to start anew with the default one.
    void RestoreDefault();
    // A close begins: it is the restart's when RestoreDefault asked for it.
    void BeginClose();
    bool RestartAsked() const { return restartOnClose_; }
    // The close step: the layout kept for the next start, or forgotten for the restart, which the
    // session then waits for. Nothing is kept by a silent command-line run.
    void StoreOnClose();

private:
    QMainWindow& window_;
    IdeSession& session_;
    bool restartOnClose_ = false;
    bool closingToRestart_ = false;
    std::vector<QPointer<QDockWidget>> floatingWaiting_;
};

} // namespace shellapp
