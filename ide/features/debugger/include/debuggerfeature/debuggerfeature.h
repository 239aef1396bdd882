// The debugger's part of the main window: the Debug menu, the program, register, stack,
// disassembly, memory, watch, variable and trace panes with their View commands, the Debug
// toolbar, the RAM monitor and the target's fields of the status bar.
#pragma once

#include <functional>
#include <memory>

#include "core/commandregistry.h"
#include "core/services.h"

namespace shellapp {

class DebugCommands;
class DebugHost;

// Registers the debugger's commands, panes and status fields. Without commands only the rules and
// the layout are of use; with them the window's debug session is made at set-up over a host made
// then.
void RegisterDebuggerFeature(idecore::CommandRegistry& registry, DebugCommands* commands,
                             std::function<std::unique_ptr<DebugHost>()> makeHost);

} // namespace shellapp
