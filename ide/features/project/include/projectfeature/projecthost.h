// The IDE's project host: what the project library asks of the IDE (the document windows, the
// bookmark list's element of the project file, the unbonded-pin services of the build driver, the
// program location manager and the unbonded-pin wizard).
#pragma once

#include "core/services.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

// Hands the workspace of the frame's services its host once the frame is made; the workspace keeps
// it, and it works through those services (a registration for the rules alone, with none, sets no
// host).
void RegisterProjectHost(idecore::CommandRegistry& r, const idecore::FrameServices* services);

} // namespace shellapp
