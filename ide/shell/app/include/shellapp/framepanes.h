// The main window's docking panes, made from what the features registered, found by their View
// command or their control id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "core/commandregistry.h"

class QAction;
class QDockWidget;
class QMainWindow;

namespace shellapp {

class FramePanes {
public:
    // shown is called from the event loop after panes were shown or hidden, once for all that one
    // pass of the event loop changed.
    FramePanes(QMainWindow& window, const idecore::CommandRegistry& registry, std::function<void()> shown);

    // Every pane docked where it was registered, the first of each group on top.
    bool Create();
    // The panes' titles in the UI language.
    void Retitle();
    // Their reports stop (the window goes while they hide).
    void Disconnect();

    QDockWidget* Pane(uint32_t command) const;
    QDockWidget* PaneByControlId(int controlId) const;
    // The pane of a View command shown or hidden; false when the command is no pane's.
    bool Toggle(uint32_t command);
    // Each pane's command checked while the pane is visible, and enabled unless a rule of its own
    // says; action finds a command's action.
    void CheckCommands(const std::function<QAction*(uint32_t)>& action) const;

private:
    void ReportShown();

    QMainWindow& window_;
    const idecore::CommandRegistry& registry_;
    std::function<void()> shown_;
    std::map<uint32_t, QDockWidget*> panesByCommand_;
    std::map<int, QDockWidget*> panesById_;
    bool shownPending_ = false;
    bool disconnected_ = false;
};

} // namespace shellapp
