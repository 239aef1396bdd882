// A private X server (Xvfb) for tests that need a real display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace bltest {

// Starts Xvfb with one screen of `screen` ("1280x800x24") on the first free display of `base`,
// base + step, ... (ten tries: tests that run at the same time ask for displays of their own, and
// one that is taken makes the server say so). The display's name (":N"), or empty when no server
// started; `server` holds the process.
std::string StartXvfb(std::unique_ptr<plat::Process>& server, int base, int step, const std::string& screen);

// Runs xdotool with `args` on the display (real key and pointer events); its output, and a test
// failure when it does not end well within ten seconds.
std::string Xdotool(const std::string& display, const std::vector<std::string>& args);

} // namespace bltest
