// The hardware feature of mcubench: the Tools menu's data editors, chip commands (on-chip-debug
// mode, smart programming) and voice tools.
#pragma once

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace shellapp {

// Every command of the feature, handed the frame's services (null: the enable rules and the
// layout only).
void RegisterHardwareFeature(idecore::CommandRegistry& registry, const idecore::FrameServices* services);

} // namespace shellapp
