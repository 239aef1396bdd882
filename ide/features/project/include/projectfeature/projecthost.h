// The IDE's project host: what the project library asks of the IDE (the document windows, the
// bookmark list's element of the project file, the unbonded-pin services of the build driver, the
// program location manager and the unbonded-pin wizard).
#pragma once

#include "core/services.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

// Puts the host in place once the frame is made; it works through the frame's services (null
// without a window: no document windows, no dialogs).
void RegisterProjectHost(idecore::CommandRegistry& r, const idecore::FrameServices* services);

} // namespace shellapp
