// The state that the main frame's commands are enabled and checked by, the enable rules as
// functions of it, and the texts of the status bar's indicators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/framestate.h"

namespace shellapp {

using idecore::CommandUi;
using idecore::FrameState;
using idecore::IsTargetBusy;
using idecore::MonitorState;

// The rule the features registered for a command; nullopt when there is none (the command keeps
// its state).
std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s);

// The text of an indicator of the status bar; nullopt for the indicators the frame leaves alone.
std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s);

} // namespace shellapp
