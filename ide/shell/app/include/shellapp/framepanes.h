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
class QWidget;

namespace shellapp {

class FramePanes {
public:
    // shown is called from the event loop after panes were shown or hidden, once for all that one
    // pass of the event loop changed.
    FramePanes(QMainWindow& window, const idecore::CommandRegistry& registry, std::function<void()> shown);

    // Every pane docked where it was registered, the first of each group on top. With deferHidden
    // the panes registered as made when shown get their content when they first come on screen,
    // when they are asked for (Pane, PaneByControlId) or from MakeWaitingLater, whichever is first.
    bool Create(bool deferHidden = false);
    // The panes still waiting for their content get it from the event loop, one a pass: called
    // once the window is shown.
    void MakeWaitingLater();
    // The panes' titles in the UI language.
    void Retitle();
    // Their reports stop (the window goes while they hide).
    void Disconnect();

    // A pane with its content made.
    QDockWidget* Pane(uint32_t command) const;
    QDockWidget* PaneByControlId(int controlId) const;
    // The pane of a View command shown or hidden; false when the command is no pane's.
    bool Toggle(uint32_t command);
    // Each pane's command checked while the pane is visible, and enabled unless a rule of its own
    // says; action finds a command's action.
    void CheckCommands(const std::function<QAction*(uint32_t)>& action) const;

private:
    void ReportShown();
    // The keyboard focus to the pane's first field that takes it.
    static void FocusPane(QDockWidget* d);
    QDockWidget* Dock(uint32_t command) const;  // as it is, its content made or not
    static QWidget* MadeContent(const idecore::Pane& pane, QDockWidget* dock);
    // The content of a waiting pane made and put in place of its stand-in; const, as asking for a
    // pane makes it.
    void MakeContent(QDockWidget* dock) const;

    QMainWindow& window_;
    const idecore::CommandRegistry& registry_;
    std::function<void()> shown_;
    std::map<uint32_t, QDockWidget*> panesByCommand_;
    std::map<int, QDockWidget*> panesById_;
    mutable std::map<QDockWidget*, const idecore::Pane*> waiting_;  // panes whose content waits
    bool shownPending_ = false;
    bool disconnected_ = false;
};

} // namespace shellapp
