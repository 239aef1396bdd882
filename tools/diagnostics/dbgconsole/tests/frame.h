// The console's window as the IDE starts it, for the window tests: on the stand-in IDE's window,
// for the project "demo" in a folder, its placement in that folder's settings file.
#pragma once

#include <memory>
#include <string>

#include "consolewindow.h"
#include "peer.h"

namespace dbgtest {

inline std::unique_ptr<dbgconsole::CMainFrame> OpenFrame(const IdePeer& peer, const std::string& folder) {
    dbgconsole::StartLine start;
    start.ok = true;
    start.ide = peer.window();
    start.project = folder + "/demo";
    return std::make_unique<dbgconsole::CMainFrame>(start, folder + "/dbgconsole.ini");
}

} // namespace dbgtest
