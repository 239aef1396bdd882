/*
 * Sends message 1634, or 1635 with the execution mode, to the "panelsim" channel window, and does
 * nothing when no such window is found.
 */
#include "shellapp/lcdsimulator.h"

#include "platform/window.h"

namespace shellapp {

void StopLcdSimulator() {
    if (plat::Hwnd lcd = plat::FindChannelWindow("panelsim", ""))
        plat::SendChannelMessage(lcd, 1634, 0, 0, nullptr, 2000);
}

void TellLcdSimulatorExecMode(int32_t execMode) {
    if (plat::Hwnd lcd = plat::FindChannelWindow("panelsim", ""))
        plat::SendChannelMessage(lcd, 1635, static_cast<uint32_t>(execMode), 0, nullptr, 2000);
}

} // namespace shellapp
