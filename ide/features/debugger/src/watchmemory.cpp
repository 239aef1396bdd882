/*
 * Prepares the context in which watch expressions are evaluated. The memory images are made again
 * only when the target object or the chip name changes; the other settings are filled in at every
 * call, so a caller asks again before evaluating.
 */
#include "debuggerfeature/watchmemory.h"

#include <algorithm>

#include "builddriver/chipservices.h"
#include "chipinfo/chipinfo.h"
#include "debuggerfeature/sessioncontext.h"
#include "project/project.h"

namespace shellapp {

debugger::WatchContext& WatchMemory::Watch() {
    hw::CMachine* target = session_.Target();
    const chipinfo::CChipInfo& chip = session_.BuildChip();
    const debugger::RunChipFacts facts = session_.Chip();
    // Another project's chip may bind the same target object: its images are sized anew.
    if (!memoryMade_ || target != memoryTarget_ || chip.m_sMcuName != memoryChip_) {
        // This is the highest bank number, not a count: banks 0, 1 and 4 give 4.
        int banks = 0;
        for (const auto& [bank, ranges] : chip.m_RamMap) banks = std::max<int>(banks, bank);
        memory_.Create(target, banks, static_cast<int>(facts.romEnd + 1), facts.stackDepth);
        // A chip whose code is stored encoded: the ROM cache holds the decoded words.
        memory_.SetDecoder(build::ProgramCodeDecoder(chip.m_sMcuName));
        memory_.SetReadRepeat(chip.m_nRegisterLayout);
        memoryTarget_ = target;
        memoryChip_ = chip.m_sMcuName;
        memoryMade_ = true;
    }
    const debugger::CRunControl& run = session_.Run();
    watch_.info = &session_.Info();
    watch_.memory = &memory_;
    watch_.pcSourcePath = run.m_strPcSourcePath;
    watch_.stoppedPc = run.m_wStoppedPc;
    // Without a project the two settings keep their values from the last call.
    if (project::CQXIdeProject* p = session_.CurrentProject()) {
        watch_.crossToolVendor = p->m_nCrossToolVendor;
        watch_.displayHexValue = p->m_bDisplayHexValue;
    }
    // Both lambdas refer to the chip without copying it, so the context must not be used after
    // that chip is gone.
    watch_.isRamCell = [&chip](uint16_t bank, uint8_t offset) { return chip.IsInRamBank(bank, offset); };
    watch_.isRegister = [&chip](uint16_t address) { return !chip.GetRegNameByAddr(address).empty(); };
    watch_.romFirst = facts.romStart;
    watch_.romLast = facts.romEnd;
    return watch_;
}

} // namespace shellapp
