// The main window's own commands: File > Exit, the View menu's bars, status bar, Customize, Full
// Screen, Application Look and Language, and the Window menu; with the menus, bars and indicators
// every feature's commands go into.
#pragma once

#include <cstdint>
#include <functional>

#include "core/commandregistry.h"

class QMainWindow;
class QWidget;

namespace shellapp {

class FrameMenus;
class FrameScreen;
class IdeSession;

// What the commands act on.
struct FrameParts {
    QMainWindow* window = nullptr;
    IdeSession* session = nullptr;
    FrameMenus* menus = nullptr;
    FrameScreen* screen = nullptr;
    // The language menu's choice (index 0 the program's own texts); empty: nothing happens.
    const std::function<void(int index)>* language = nullptr;
    // Forgets the stored layout of panes and bars and closes, to start anew with the default one.
    std::function<void()> restoreDefaultLayout;
};

// Null parts: only the rules and the layout are of use (the handlers are never called).
void RegisterFrameCommands(idecore::CommandRegistry& registry, const FrameParts* parts);

// The look's style applied to the application and stored as the one of the next start.
void ApplyApplicationLook(QWidget& window, IdeSession& session, uint32_t id);

} // namespace shellapp
