// A project's debug options as the Debug Option page of its settings edits them, with what the
// page shows of the chip, the target and the IDE.
#pragma once

#include <array>
#include <cstdint>

namespace chipinfo {
class CChipInfo;
}

namespace project {

class CQXIdeProject;

struct DebugOptionValues {
    // What the page edits.
    int32_t steppingCmd = 0;  // 0 Step Into, 1 Step Over
    int32_t detectStackOverflow = 1, displayVariableValue = 1, displayHexValue = 0;
    int32_t downloadEeprom = 0, downloadVoice = 0, runToMainAfterBuild = 1, ignoreChangeWhenDebugging = 0;
    std::array<uint16_t, 10> traceFields{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    int32_t execMode = 1;  // 1 emulation, 0 simulation
    int32_t enterDebugModeAfterBuild = 1;  // carried through: the page has no control for it
    // What it shows of the chip, the target and the IDE.
    bool hasEeprom = false, eepromEmulated = false, hasVoice = false, simulationAvailable = false;
    bool ownBrand = true;
    int32_t traceType = 0;
    int32_t connection = 3;  // 0 LPT1, 1 LPT2, 2 USB2LPT, 3 None, 4 Tracewell ICE, 5 Tapbridge
    int32_t cableVersion = 0;  // the FTDI adaptor's cable version on connection 2; 0 unknown

    // The project's options and the chip's memories; the IDE's mode, connection and target are
    // the defaults (the debugger fills them in).
    static DebugOptionValues From(const CQXIdeProject& p, const chipinfo::CChipInfo& chip);
    void StoreInto(CQXIdeProject& p) const;
};

} // namespace project
