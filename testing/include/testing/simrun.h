// Running a linked program in the simulator core: load a task file for a bundled chip, run it to
// an address or a cycle limit, and read data memory. Compiler and linker tests end with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simcore/core.h"

namespace bltest {

class SimRun {
public:
    // Loads the bundled chip and the task file; ok() is false with error() telling why.
    SimRun(const std::string& chip, const std::string& taskFile);
    bool ok() const { return core_ != nullptr && error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& chipName() const { return chip_; }
    const std::string& taskFile() const { return taskFile_; }

    // Runs until the instruction at `address` is next, or `maxCycles` more cycles have gone.
    // True when the address was reached.
    bool RunTo(uint32_t address, uint64_t maxCycles = 10'000'000);
    // Runs for `cycles` cycles (or until a bad instruction); the reason it stopped.
    simcore::StopReason RunFor(uint64_t cycles);

    uint8_t Ram(uint32_t address) { return core_->ReadData(address); }
    simcore::Core& core() { return *core_; }

private:
    std::string chip_, taskFile_;
    std::unique_ptr<simcore::Core> core_;
    std::string error_;
};

} // namespace bltest
