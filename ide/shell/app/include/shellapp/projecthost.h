// The IDE's project host: what the project library asks of the IDE (the document windows, the
// bookmark list's element of the project file, the unbonded-pin services of the build driver, the
// program location manager and the unbonded-pin wizard).
#pragma once

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class CMainFrame;

// Puts the host in place once the frame is made.
void RegisterProjectHost(idecore::CommandRegistry& r, CMainFrame* f);

} // namespace shellapp
