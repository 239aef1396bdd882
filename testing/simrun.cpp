#include "testing/simrun.h"

#include "simcore/taskfile.h"
#include "testing/toolrun.h"

namespace bltest {

SimRun::SimRun(const std::string& chip, const std::string& taskFile) : chip_(chip), taskFile_(taskFile) {
    auto model = simcore::LoadChip(chip, ChipsDir(), &error_);
    if (!model) return;
    core_ = std::make_unique<simcore::Core>(std::move(*model));
    auto image = simcore::ReadTaskFile(taskFile, &core_->chip(), &error_);
    if (!image) return;
    core_->LoadProgram(image->words);
    core_->PowerOnReset();
}

bool SimRun::RunTo(uint32_t address, uint64_t maxCycles) {
    core_->SetRunToAddress(static_cast<int32_t>(address));
    simcore::StopReason r = core_->Run(core_->cycles() + maxCycles);
    core_->SetRunToAddress(-1);
    return r == simcore::StopReason::CodeBreak && core_->pc() == address;
}

simcore::StopReason SimRun::RunFor(uint64_t cycles) { return core_->Run(core_->cycles() + cycles); }

} // namespace bltest
