// Running a linked program in the simulator core: load a task file for a bundled chip, run it to
// an address or a cycle limit, and read data memory. Compiler and linker tests end with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // Runs the same program alongside on a second core by single steps: after every RunTo and
    // RunFor the second core steps up to the same cycle count, and every count, interrupt entry,
    // register, stack entry and data byte must agree (the first difference fails the test). Call
    // it before the first run. SetPc and WriteData change both cores; a change made on core()
    // directly shows as a difference.
    void StepAlongside();
    void SetPc(uint32_t pc);
    bool WriteData(uint32_t address, uint8_t value);

private:
    void CompareSteps();

    std::string chip_, taskFile_;
    std::unique_ptr<simcore::Core> core_;
    std::string error_;
    std::unique_ptr<SimRun> steps_;
    std::vector<uint32_t> data_;
};

// Every data address of the core's chip, registers included.
std::vector<uint32_t> DataAddresses(simcore::Core& core);

// Single steps `steps` up to the cycle count of `run` and compares them over the data addresses
// `data`; false (with a test failure added) when they differ. An interrupt entry is a step of its
// own that executes nothing.
bool StepAlong(simcore::Core& steps, simcore::Core& run, const std::vector<uint32_t>& data);

} // namespace bltest
