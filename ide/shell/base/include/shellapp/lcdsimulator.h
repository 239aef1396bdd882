// The running LCD simulator (window class "panelsim"), when there is one: asked to stop its
// refresh (message 1634) before the build takes the target, or told the execution mode the
// debugger now binds (message 1635). Tools > LCD Simulator starts it.
#pragma once

#include <cstdint>

namespace shellapp {

void StopLcdSimulator();
void TellLcdSimulatorExecMode(int32_t execMode);

} // namespace shellapp
