// The IDE's main frame: the window assembled from its parts (menus and bars, status bar, panes, the
// MDI area, the window channel, the state behind the enable rules) and the features' objects of its
// feature set, whose commands, menus and panes it is built from.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/commandregistry.h"
#include "core/services.h"
#include "shellapp/framecommands.h"

namespace shellapp {

class FeatureSet;
class FrameChannel;
class FrameLayout;
class FrameMenus;
class FramePanes;
class FrameScreen;
class FrameStateKeeper;
class FrameStatusBar;
class IdeSession;

class CMainFrame : public QMainWindow {
public:
    // The frame reads and writes the session the application made.
    explicit CMainFrame(IdeSession& session, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The creation steps: splash, title, look, bars, status bar, panes; false when one failed.
    // deferHiddenPanes: the panes that wait for their first show are made then (FramePanes).
    bool Create(bool deferHiddenPanes = false);
    // Registers the window's channel under the class name (the class that a second instance and
    // the companion programs look for).
    bool RegisterChannel(const std::string& className, const std::string& desktop = {});

    // What the features are handed in place of the frame, and the features' objects.
    const idecore::FrameServices& Services() const { return services_; }
    IdeSession& Session() const { return session_; }
    FeatureSet& Features() const { return *features_; }
    // What the features registered, the frame's menus, bars and panes are built from.
    const idecore::CommandRegistry& Registry() const { return registry_; }

    // The window's parts.
    FrameStateKeeper& States() const { return *states_; }
    FrameStatusBar& Status() const { return *status_; }
    FramePanes& Panes() const { return *panes_; }
    FrameMenus& Menus() const { return *menus_; }
    FrameScreen& Screen() const { return *screen_; }
    FrameLayout& Layout() const { return *layout_; }
    FrameChannel& Channel() const { return *channel_; }

    // A command run as its menu item runs it.
    void OnCommand(uint32_t id);
    // The texts of the UI language: pane titles, bar titles, indicator widths.
    void ReloadUiTexts();

    // Called each time the window becomes the active one; and once its close was accepted (the
    // session ends with it).
    std::function<void()> onActivated;
    std::function<void()> onClosed;
    // True once the close was accepted: the window is gone for good, though the object stays.
    bool Closed() const { return closed_; }

    // The pane menu of a right click on the bars: each bar and pane, then Customize.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The close's question about the session's other windows: false when one of them stayed.
    bool CloseOtherWindows();

    IdeSession& session_;
    idecore::CommandRegistry registry_;
    std::unique_ptr<FrameStateKeeper> states_;
    std::unique_ptr<FrameStatusBar> status_;
    std::unique_ptr<FramePanes> panes_;
    std::unique_ptr<FrameMenus> menus_;
    std::unique_ptr<FrameScreen> screen_;
    std::unique_ptr<FrameLayout> layout_;
    FrameParts parts_;
    idecore::FrameServices services_;
    std::unique_ptr<FeatureSet> features_;
    // Last: it goes first, while every part it reaches is still there.
    std::unique_ptr<FrameChannel> channel_;
    bool closed_ = false;
};

} // namespace shellapp
