// The benchmark driver of bench/sim: runs a linked program in the simulator core as the engine's
// run thread does (stop request polled, a peripheral tick every simulated millisecond, break
// checks on) until it reaches its end address, and reports what it executed and how long it took
// (wall time and the thread's processor time).
//
//   simbench CHIP TASKFILE ENDADDR [DATAADDR...]      (addresses in hexadecimal)
//   simbench --corpus CHIP SEED PROGRAMS
//   simbench --stop CHIP TASKFILE
//
// The second form runs PROGRAMS random programs (the words of the chip's instruction forms, the
// timer and interrupts switched on, a code and a data break set) by runs to cycle limits and by
// single steps, and prints one line per program with a digest of the state at every stop: two
// builds of the core that print the same lines agree on every program. It uses only what every
// build of the core has, so that bench/sim can build it against an earlier one. The third form
// runs the program on a thread of its own, raises the stop request after 20 ms and reports how
// long the run took to end after it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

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

// The processor time of this thread: on a machine that other work keeps busy it counts only the
// time the run had the processor, as the wall time does not.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A small generator with a fixed sequence for a seed (the standard ones may differ between
// library builds).
struct Random {
    uint64_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

void Put(const simcore::InstructionForm& f, size_t operand, uint32_t value, uint16_t* w) {
    for (const simcore::OperandField& b : f.operands[operand].fields)
        w[b.word] = static_cast<uint16_t>(w[b.word] | (((value >> b.source) & b.mask) << b.dest));
}

// The words of form f with operands drawn from the chip's interesting places.
void Encode(const simcore::InstructionForm& f, Random& rnd, uint32_t span,
            const std::vector<uint32_t>& near, const std::vector<uint32_t>& far, uint16_t* w) {
    w[0] = f.templ[0];
    w[1] = f.templ[1];
    for (size_t i = 0; i < f.operands.size(); ++i) {
        const std::vector<uint32_t>& places = f.words == 2 ? far : near;
        uint32_t data = places[rnd.Below(static_cast<uint32_t>(places.size()))];
        switch (f.operands[i].cls) {
        case simcore::OperandClass::Data: Put(f, i, data, w); break;
        case simcore::OperandClass::Bit: Put(f, i, data * 8 + rnd.Below(8), w); break;
        case simcore::OperandClass::Immediate: Put(f, i, rnd.Below(256), w); break;
        case simcore::OperandClass::Address: Put(f, i, rnd.Below(span), w); break;
        }
    }
}

const simcore::InstructionForm* Form(const simcore::ChipModel& chip, const char* mnemonic, const char* shape) {
    for (const simcore::InstructionForm& f : chip.forms)
        if (f.mnemonic == mnemonic && f.shape == shape && f.words == 1) return &f;
    return nullptr;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

uint64_t Digest(simcore::Core& core, uint64_t h) {
    const simcore::ChipModel& chip = core.chip();
    h = Mix(h, core.pc());
    h = Mix(h, core.acc());
    h = Mix(h, core.status());
    h = Mix(h, core.halted());
    h = Mix(h, core.cycles());
    h = Mix(h, core.instructions());
    h = Mix(h, core.stackCount());
    for (uint32_t i = 0; i < core.stackCount(); ++i) h = Mix(h, core.StackEntry(i));
    for (uint32_t b = 0; b < chip.dataBanks; ++b)
        for (uint32_t o = 0; o < chip.firstGeneral; ++o) h = Mix(h, core.ReadData(b * 256 + o));
    for (const simcore::DataRange& r : chip.ram)
        for (uint32_t a = r.start; a <= r.end; ++a) h = Mix(h, core.ReadData(a));
    return h;
}

int Corpus(const char* chipName, uint64_t seed, int programs) {
    std::string error;
    auto chip = simcore::LoadChip(chipName, plat::JoinPath(plat::SelfExeDir(), "../bin/chips"), &error);
    if (!chip) {
        std::fprintf(stderr, "simbench: %s\n", error.c_str());
        return 1;
    }
    // Data places: every special register, the first general bytes of each range.
    std::vector<uint32_t> near, far;
    for (const simcore::SpecialRegister& r : chip->registers)
        if (r.address < chip->firstGeneral) near.push_back(r.address);
    for (const simcore::DataRange& r : chip->ram)
        for (uint32_t a = r.start; a < r.start + 8u && a <= r.end; ++a) (a < 0x100 ? near : far).push_back(a);
    far.insert(far.end(), near.begin(), near.end());
    const simcore::InstructionForm* movAX = Form(*chip, "MOV", "A,x");
    const simcore::InstructionForm* movMA = Form(*chip, "MOV", "m,A");
    const int32_t tmrc = chip->Address("TMRC"), intc = chip->Address("INTC0"), tbc = chip->Address("TBC");
    if (!movAX || !movMA || tmrc < 0 || intc < 0) {
        std::fprintf(stderr, "simbench: %s has no timer or interrupt control to set up\n", chipName);
        return 1;
    }
    constexpr uint32_t kSpan = 256;
    Random rnd{seed * 0x9E3779B97F4A7C15ull + 1};
    simcore::Core core(*chip);
    for (int n = 0; n < programs; ++n) {
        std::vector<uint16_t> words(kSpan, 0);
        uint32_t at = 0;
        auto set = [&](int32_t reg, uint32_t value) {
            uint16_t w[2] = {movAX->templ[0], 0};
            Put(*movAX, 0, value, w);
            words[at++] = w[0];
            w[0] = movMA->templ[0];
            Put(*movMA, 0, static_cast<uint32_t>(reg), w);
            words[at++] = w[0];
        };
        set(tmrc, 0x10 | rnd.Below(4));
        if (tbc >= 0) set(tbc, 0x10 | rnd.Below(2));
        set(intc, 0x01 | (rnd.Below(8) << 1));
        while (at + 1 < kSpan) {
            const simcore::InstructionForm& f = chip->forms[rnd.Below(static_cast<uint32_t>(chip->forms.size()))];
            uint16_t w[2];
            Encode(f, rnd, kSpan, near, far, w);
            words[at++] = w[0];
            if (f.words == 2) words[at++] = w[1];
        }
        core.LoadProgram(std::vector<uint16_t>(chip->romWords, 0));
        core.LoadProgram(words);
        core.PowerOnReset();
        core.SetCycles(0);
        std::atomic<bool> stop{false};
        core.SetStopFlag(&stop);
        uint64_t ticks = 0;
        core.SetTick(1000, [&] { ++ticks; });
        simcore::BreakSpec code{true, 0, static_cast<uint16_t>(8 + rnd.Below(kSpan - 8)), 0xFFFF, 0, 0};
        const uint32_t watched = far[rnd.Below(static_cast<uint32_t>(far.size()))];
        simcore::BreakSpec data{true, static_cast<uint8_t>(1 + rnd.Below(3)), static_cast<uint16_t>(watched), 0xFFFF, 0, 0};
        core.SetBreak(0, code);
        core.SetBreak(1, data);
        uint64_t h = 0xCBF29CE484222325ull;
        int stops[8] = {};
        // Runs to cycle limits (a stop at a break goes on from there), then single steps.
        for (int chunk = 0; chunk < 40; ++chunk) {
            uint64_t limit = core.cycles() + 997;
            for (int k = 0; k < 64 && core.cycles() < limit; ++k) {
                simcore::StopReason r = core.Run(limit);
                ++stops[static_cast<int>(r) & 7];
                h = Digest(core, Mix(h, static_cast<uint64_t>(r)));
                if (r == simcore::StopReason::BadInstruction || r == simcore::StopReason::Idle) break;
            }
        }
        for (int i = 0; i < 3000; ++i) {
            simcore::StopReason r = core.Step();
            h = Mix(h, static_cast<uint64_t>(r));
            h = Mix(h, core.pc());
            h = Mix(h, core.cycles());
            if (i % 100 == 99) h = Digest(core, h);
        }
        core.SetTick(0, nullptr);
        core.SetStopFlag(nullptr);
        std::printf("%s %d digest=%016llx instructions=%llu cycles=%llu ticks=%llu stops=", chipName, n,
                    static_cast<unsigned long long>(h), static_cast<unsigned long long>(core.instructions()),
                    static_cast<unsigned long long>(core.cycles()), static_cast<unsigned long long>(ticks));
        for (int i = 0; i < 7; ++i) std::printf("%s%d", i ? "," : "", stops[i]);
        std::printf("\n");
    }
    return 0;
}

int StopLatency(const char* chipName, const char* taskFile) {
    std::string error;
    auto chip = simcore::LoadChip(chipName, plat::JoinPath(plat::SelfExeDir(), "../bin/chips"), &error);
    if (!chip) {
        std::fprintf(stderr, "simbench: %s\n", error.c_str());
        return 1;
    }
    simcore::Core core(std::move(*chip));
    auto task = simcore::ReadTaskFile(taskFile, &core.chip(), &error);
    if (!task) {
        std::fprintf(stderr, "simbench: %s\n", error.c_str());
        return 1;
    }
    core.LoadProgram(task->words);
    core.PowerOnReset();
    std::atomic<bool> stop{false};
    core.SetStopFlag(&stop);
    core.SetTick(1000, [] {});
    simcore::StopReason r = simcore::StopReason::None;
    std::chrono::steady_clock::time_point ended;
    std::thread run([&] {
        r = core.Run();
        ended = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto raised = std::chrono::steady_clock::now();
    stop = true;
    run.join();
    if (r != simcore::StopReason::StopRequest) {
        std::fprintf(stderr, "simbench: the program %s before the stop request\n", simcore::StopReasonText(r));
        return 1;
    }
    std::printf("stop=%.6f\n", std::chrono::duration<double>(ended - raised).count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--corpus") == 0)
        return Corpus(argv[2], std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "--stop") == 0) return StopLatency(argv[2], argv[3]);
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
    double c0 = ThreadSeconds();
    simcore::StopReason r = core.Run();
    double c1 = ThreadSeconds();
    auto t1 = std::chrono::steady_clock::now();
    if (r != simcore::StopReason::CodeBreak || core.pc() != end) {
        std::fprintf(stderr, "simbench: the program %s at %04X\n", simcore::StopReasonText(r), core.pc());
        return 1;
    }
    double s = std::chrono::duration<double>(t1 - t0).count();
    std::printf("instructions=%llu cycles=%llu ticks=%llu seconds=%.6f cpu=%.6f",
                static_cast<unsigned long long>(core.instructions()), static_cast<unsigned long long>(core.cycles()),
                static_cast<unsigned long long>(ticks), s, c1 - c0);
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
