// The benchmark driver of bench/sim: runs a linked program in the simulator core as the engine's
// run thread does (stop request polled, a peripheral tick every simulated millisecond, break
// checks on) until it reaches its end address, and reports what it executed and how fast.
//
//   simbench CHIP TASKFILE ENDADDR [DATAADDR...]      (addresses in hexadecimal)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "simcore/core.h"
#include "simcore/taskfile.h"

namespace {

bool Hex(const char* s, uint32_t* out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(s, &end, 16);
    if (!*s || *end || v > 0xFFFF) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    uint32_t end = 0;
    if (argc < 4 || !Hex(argv[3], &end)) {
        std::fprintf(stderr, "usage: simbench CHIP TASKFILE ENDADDR [DATAADDR...] (addresses in hexadecimal)\n");
        return 2;
    }
    std::string error;
    auto chip = simcore::LoadChip(argv[1], plat::JoinPath(plat::SelfExeDir(), "../bin/chips"), &error);
    if (!chip) {
        std::fprintf(stderr, "simbench: %s\n", error.c_str());
        return 1;
    }
    simcore::Core core(std::move(*chip));
    auto task = simcore::ReadTaskFile(argv[2], &core.chip(), &error);
    if (!task) {
        std::fprintf(stderr, "simbench: %s\n", error.c_str());
        return 1;
    }
    core.LoadProgram(task->words);
    core.PowerOnReset();
    std::atomic<bool> stop{false};
    core.SetStopFlag(&stop);
    uint64_t ticks = 0;
    core.SetTick(1000, [&] { ++ticks; });  // 4 MHz: 1,000 instruction cycles a millisecond
    core.SetRunToAddress(static_cast<int32_t>(end));

    auto t0 = std::chrono::steady_clock::now();
    simcore::StopReason r = core.Run();
    auto t1 = std::chrono::steady_clock::now();
    if (r != simcore::StopReason::CodeBreak || core.pc() != end) {
        std::fprintf(stderr, "simbench: the program %s at %04X\n", simcore::StopReasonText(r), core.pc());
        return 1;
    }
    double s = std::chrono::duration<double>(t1 - t0).count();
    std::printf("instructions=%llu cycles=%llu ticks=%llu seconds=%.6f", static_cast<unsigned long long>(core.instructions()),
                static_cast<unsigned long long>(core.cycles()), static_cast<unsigned long long>(ticks), s);
    for (int i = 4; i < argc; ++i) {
        uint32_t a = 0;
        if (!Hex(argv[i], &a)) {
            std::fprintf(stderr, "\nsimbench: '%s' is no hexadecimal data address\n", argv[i]);
            return 2;
        }
        std::printf(" ram%X=%u", a, core.ReadData(a));
    }
    std::printf("\n");
    return 0;
}
