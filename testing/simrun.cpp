/*
 * Runs a task file on a simulated chip and can check the simulator against itself. A second core,
 * loaded from the same files, follows the first by single steps; after each run it is brought to
 * the same cycle count and the whole visible state is compared. Whatever changes one core from
 * outside must change the other too, or the comparison reports a difference that the simulator did
 * not cause.
 */
#include "testing/simrun.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "simcore/taskfile.h"
#include "testing/toolrun.h"

namespace bltest {

namespace {

// What a program shows at one moment: counts, registers, stack and every data byte.
struct State {
    uint32_t pc = 0;
    uint8_t acc = 0, status = 0;
    bool halted = false;
    uint64_t cycles = 0, instructions = 0, interrupts = 0;
    std::vector<uint16_t> stack;
    std::vector<uint8_t> data;
    bool operator==(const State&) const = default;
};

// The data bytes follow the order of the address list, so two states can be compared only if both
// were taken with the same list.
State Take(simcore::Core& core, const std::vector<uint32_t>& data) {
    State s{core.pc(), core.acc(), core.status(), core.halted(), core.cycles(), core.instructions(), core.interrupts(), {}, {}};
    for (uint32_t i = 0; i < core.stackCount(); ++i) s.stack.push_back(core.StackEntry(i));
    for (uint32_t a : data) s.data.push_back(core.ReadData(a));
    return s;
}

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llXH", static_cast<unsigned long long>(v));
    return buf;
}

// The first thing in which `steps` differs from `run`; empty when they agree.
std::string Difference(const State& run, const State& steps, const std::vector<uint32_t>& data) {
    auto pair = [](const char* what, uint64_t a, uint64_t b) {
        return std::string(what) + " " + Hex(a) + " by run, " + Hex(b) + " by steps";
    };
    if (run.cycles != steps.cycles) return pair("cycles", run.cycles, steps.cycles);
    if (run.instructions != steps.instructions) return pair("instructions", run.instructions, steps.instructions);
    if (run.interrupts != steps.interrupts) return pair("interrupt entries", run.interrupts, steps.interrupts);
    if (run.pc != steps.pc) return pair("pc", run.pc, steps.pc);
    if (run.acc != steps.acc) return pair("acc", run.acc, steps.acc);
    if (run.status != steps.status) return pair("status", run.status, steps.status);
    if (run.halted != steps.halted) return pair("halted", run.halted, steps.halted);
    // Only the depths are printed, and they may be equal while the entries differ.
    if (run.stack != steps.stack) return pair("stack entries", run.stack.size(), steps.stack.size()) + " (or their values)";
    for (size_t i = 0; i < data.size(); ++i)
        if (run.data[i] != steps.data[i]) return pair(("data byte " + Hex(data[i])).c_str(), run.data[i], steps.data[i]);
    return {};
}

} // namespace

// A failure leaves its reason in the error text and ends the loading early. The chip has to be
// loaded first, since the task file is read against it.
SimRun::SimRun(const std::string& chip, const std::string& taskFile) : chip_(chip), taskFile_(taskFile) {
    auto model = simcore::LoadChip(chip, ChipsDir(), &error_);
    if (!model) return;
    core_ = std::make_unique<simcore::Core>(std::move(*model));
    auto image = simcore::ReadTaskFile(taskFile, &core_->chip(), &error_);
    if (!image) return;
    core_->LoadProgram(image->words);
    core_->PowerOnReset();
}

// True only if the run stopped on a code break at this very address; running out of cycles gives
// false.
bool SimRun::RunTo(uint32_t address, uint64_t maxCycles) {
    core_->SetRunToAddress(static_cast<int32_t>(address));
    // The core takes an absolute cycle count as its limit: 500 more from cycle 1200 is 1700.
    simcore::StopReason r = core_->Run(core_->cycles() + maxCycles);
    // Left set, the address would also stop later runs.
    core_->SetRunToAddress(-1);
    CompareSteps();
    return r == simcore::StopReason::CodeBreak && core_->pc() == address;
}

simcore::StopReason SimRun::RunFor(uint64_t cycles) {
    simcore::StopReason r = core_->Run(core_->cycles() + cycles);
    CompareSteps();
    return r;
}

// To be called before the first run, since the second core starts from reset and nothing done
// earlier would be repeated on it.
void SimRun::StepAlongside() {
    if (!ok()) return;
    if (core_->cycles() != 0 || core_->instructions() != 0) {
        ADD_FAILURE() << "a program that has run already cannot be stepped alongside from its start";
        return;
    }
    steps_ = std::make_unique<SimRun>(chip_, taskFile_);
    if (!steps_->ok()) {
        ADD_FAILURE() << "the program cannot be loaded again to run by steps: " << steps_->error();
        steps_.reset();
        return;
    }
    // The list is made once, as each comparison needs it and making it walks the whole 64K address
    // range.
    data_ = DataAddresses(*core_);
}

// Changes made here reach both cores; one made directly on the core reaches only the first.
void SimRun::SetPc(uint32_t pc) {
    core_->SetPc(pc);
    if (steps_) steps_->core().SetPc(pc);
}

bool SimRun::WriteData(uint32_t address, uint8_t value) {
    if (steps_) steps_->core().WriteData(address, value);
    return core_->WriteData(address, value);
}

// After the first difference the two no longer say anything about each other.
void SimRun::CompareSteps() {
    if (steps_ && !StepAlong(steps_->core(), *core_, data_)) steps_.reset();
}

std::vector<uint32_t> DataAddresses(simcore::Core& core) {
    std::vector<uint32_t> data;
    for (uint32_t a = 0; a < 0x10000; ++a)
        if (core.IsDataAddress(a)) data.push_back(a);
    return data;
}

// Brings the stepped core up to the cycle count of the other and compares them there. It only
// moves forward, so a stepped core that is already ahead shows up as a difference in cycles.
bool StepAlong(simcore::Core& steps, simcore::Core& run, const std::vector<uint32_t>& data) {
    while (steps.cycles() < run.cycles()) {
        const uint64_t n0 = steps.instructions(), i0 = steps.interrupts();
        // A stop before the target cycle is no failure by itself; the comparison below tells
        // whether the run stopped in the same state.
        if (steps.Step() != simcore::StopReason::None) break;
        // Entering an interrupt must be a step of its own: the interrupt count may go up, or the
        // instruction count, but not both.
        if (steps.interrupts() != i0 && steps.instructions() != n0) {
            ADD_FAILURE() << "the step that entered an interrupt at cycle " << steps.cycles() << " also executed an instruction";
            return false;
        }
    }
    const std::string diff = Difference(Take(run, data), Take(steps, data), data);
    if (!diff.empty()) ADD_FAILURE() << "run and single steps differ at cycle " << run.cycles() << ": " << diff;
    return diff.empty();
}


} // namespace bltest
