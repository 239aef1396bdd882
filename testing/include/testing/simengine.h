// The simulator engine module as a debug target in tests: loaded by name from the build's
// program folder and bound to a bundled chip through the settings iceport writes.
#pragma once

#include <string>

namespace hw {
class CMachine;
}

namespace bltest {

class TempDir;

// Points the user settings at `settings` (a test folder), writes the chip as the simulated
// body there and loads simulator.so. nullptr with `error` telling why.
hw::CMachine* OpenSimulatorEngine(const TempDir& settings, const std::string& chip, void** handle,
                                  std::string* error);

} // namespace bltest
