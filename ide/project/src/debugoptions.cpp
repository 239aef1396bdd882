/*
 * Carries a project's debug settings to and from a plain set of values. From takes the settings
 * and adds what the chip and the installation offer; StoreInto writes the settings back and leaves
 * those derived answers out. A new setting therefore needs a line in both.
 */
#include "project/debugoptions.h"

#include "chipinfo/chipinfo.h"
#include "project/buildhelpers.h"
#include "project/project.h"

namespace project {

DebugOptionValues DebugOptionValues::From(const CQXIdeProject& p, const chipinfo::CChipInfo& chip) {
    DebugOptionValues v;
    v.steppingCmd = p.m_nSteppingCmd;
    v.detectStackOverflow = p.m_bDetectStackOverflow;
    v.displayVariableValue = p.m_bDisplayVariableValue;
    v.displayHexValue = p.m_bDisplayHexValue;
    v.downloadEeprom = p.m_bDownLoadEEPROM;
    v.downloadVoice = p.m_bDownLoadVoice;
    v.runToMainAfterBuild = p.m_bRunToMainAfterBuild;
    v.ignoreChangeWhenDebugging = p.m_bIgnoreChangeWhenDebugging;
    v.enterDebugModeAfterBuild = p.m_bEnterDebugModeAfterBuild;
    v.traceFields = p.m_bTraceFields;
    // Real EEPROM takes precedence over emulated. Size 0 with 512 emulated sets both flags; size
    // 64 with 512 emulated sets only hasEeprom.
    v.hasEeprom = chip.m_nEepromSize != 0 || chip.m_nEmulatedEeprom != 0;
    v.eepromEmulated = chip.m_nEepromSize == 0 && chip.m_nEmulatedEeprom != 0;
    v.hasVoice = chip.m_bHasVoice != 0;
    // Where the binding of the execution mode finds the simulator.
    v.simulationAvailable = !p.m_sTargetChip.empty() && build::SimulatorDllExists();
    return v;
}

// Leaves the project's m_bModified as it is, so marking the project changed is up to the caller.
void DebugOptionValues::StoreInto(CQXIdeProject& p) const {
    p.m_nSteppingCmd = static_cast<uint16_t>(steppingCmd);
    p.m_bDetectStackOverflow = detectStackOverflow;
    p.m_bDisplayVariableValue = displayVariableValue;
    p.m_bDisplayHexValue = displayHexValue;
    p.m_bDownLoadEEPROM = downloadEeprom;
    p.m_bDownLoadVoice = downloadVoice;
    p.m_bRunToMainAfterBuild = runToMainAfterBuild;
    p.m_bIgnoreChangeWhenDebugging = ignoreChangeWhenDebugging;
    p.m_bEnterDebugModeAfterBuild = enterDebugModeAfterBuild;
    p.m_bTraceFields = traceFields;
}

} // namespace project
