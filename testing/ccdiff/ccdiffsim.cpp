// ccdiffsim CHIP TASK RESULTS COUNT DONE [MARK] [MAXCYCLES]: runs a linked program in the
// simulator core until the data byte DONE holds MARK (A5H unless given) and prints the COUNT bytes
// from RESULTS in hexadecimal on one line. Exits 2 when the program does not finish within the
// cycle limit or stops on a bad instruction, 1 when the chip or the task file cannot be loaded.
// The runner of the C compilers' differential (ccdiff) reads its line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/usage.h"
#include "simcore/chip.h"
#include "simcore/core.h"
#include "simcore/taskfile.h"

constexpr char kUsage[] =
    "usage: ccdiffsim CHIP TASK RESULTS COUNT DONE [MARK] [MAXCYCLES]\n"
    "Runs TASK on CHIP until data byte DONE holds MARK (A5H) and prints COUNT bytes from RESULTS.\n"
    "Exit status: 0 when it finished, 2 when it did not, 1 when the chip or task cannot be loaded.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc < 6) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const auto number = [](const char* s) { return static_cast<uint32_t>(std::strtoul(s, nullptr, 0)); };
    const uint32_t results = number(argv[3]), count = number(argv[4]), done = number(argv[5]);
    const uint8_t mark = static_cast<uint8_t>(argc > 6 ? number(argv[6]) : 0xA5);
    const uint64_t maxCycles = argc > 7 ? std::strtoull(argv[7], nullptr, 0) : 20'000'000ull;
    std::string error;
    auto chip = simcore::LoadChip(argv[1], plat::JoinPath(plat::SelfExeDir(), "chips"), &error);
    if (!chip) {
        std::fprintf(stderr, "ccdiffsim: %s\n", error.c_str());
        return 1;
    }
    simcore::Core core(std::move(*chip));
    auto task = simcore::ReadTaskFile(argv[2], &core.chip(), &error);
    if (!task) {
        std::fprintf(stderr, "ccdiffsim: %s\n", error.c_str());
        return 1;
    }
    core.LoadProgram(task->words);
    core.PowerOnReset();
    constexpr uint64_t kSlice = 5000;
    bool finished = false;
    for (uint64_t ran = 0; ran < maxCycles; ran += kSlice) {
        if (core.ReadData(done) == mark) {
            finished = true;
            break;
        }
        if (core.Run(core.cycles() + kSlice) == simcore::StopReason::BadInstruction) break;
    }
    if (!finished && core.ReadData(done) != mark) {
        std::fprintf(stderr, "ccdiffsim: the program did not finish (pc %XH, %llu cycles)\n", core.pc(),
                     static_cast<unsigned long long>(core.cycles()));
        return 2;
    }
    for (uint32_t i = 0; i < count; ++i) std::printf("%s%02X", i ? " " : "", core.ReadData(results + i));
    std::printf("\n");
    return 0;
}
