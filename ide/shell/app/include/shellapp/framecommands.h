// The main window's own commands: File > Exit, the View menu's bars, status bar, Customize, Full
// Screen, Application Look and Language, and the Window menu; with the menus, bars and indicators
// every feature's commands go into.
#pragma once

#include <cstdint>

#include "core/commandregistry.h"

class QMainWindow;
class QWidget;

namespace shellapp {

class FrameLayout;
class FrameMenus;
class FrameScreen;
class IdeSession;

// What the commands act on.
struct FrameParts {
    QMainWindow* window = nullptr;
    IdeSession* session = nullptr;
    FrameMenus* menus = nullptr;
    FrameScreen* screen = nullptr;
    FrameLayout* layout = nullptr;
};

// Null parts: only the rules and the layout are of use (the handlers are never called).
void RegisterFrameCommands(idecore::CommandRegistry& registry, const FrameParts* parts);

// The look's style applied to the application and stored as the one of the next start.
void ApplyApplicationLook(QWidget& window, IdeSession& session, uint32_t id);

} // namespace shellapp
