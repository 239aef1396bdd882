// The core's machine: timer and interrupts, halt and wake-up, the circular stack, indirect
// addressing through the banks, breaks and the stop request, and words or addresses outside the
// chip.
#include <gtest/gtest.h>

#include <thread>

#include "simcore/core.h"
#include "testing/toolrun.h"

namespace {

using simcore::Core;
using simcore::StopReason;

std::unique_ptr<Core> MakeCore(const char* chip, std::vector<uint16_t> program) {
    std::string error;
    auto model = simcore::LoadChip(chip, bltest::ChipsDir(), &error);
    EXPECT_TRUE(model) << error;
    if (!model) return nullptr;
    auto core = std::make_unique<Core>(std::move(*model));
    EXPECT_TRUE(core->LoadProgram(program));
    return core;
}

// QX48C10 words.
constexpr uint16_t Jmp(uint16_t a) { return 0x2800 | a; }
constexpr uint16_t MovAX(uint8_t x) { return 0x0F00 | x; }
constexpr uint16_t MovMA(uint8_t m) { return 0x0080 | m; }
constexpr uint16_t Inc(uint8_t m) { return 0x1480 | m; }
constexpr uint16_t Call(uint16_t a) { return 0x2000 | a; }
constexpr uint16_t kReti = 0x0004, kHalt = 0x0002, kNop = 0;

// A device on a register offset (an emulator board's EEPROM control register): it sees the
// program's and the debugger's writes, bit operations included, and what it stores is read back.
TEST(Core, ADeviceOnARegisterSeesEveryWriteAndIsReadAsItStored) {
    constexpr uint16_t kMovAM = 0x0700;
    auto set = [](uint8_t m, int b) { return static_cast<uint16_t>(0x3000 | (b << 7) | m); };
    std::vector<uint16_t> p = {MovAX(0x55), MovMA(0x1E), set(0x1E, 0), kMovAM | 0x1E, MovMA(0x40), Jmp(5)};
    auto core = MakeCore("QX48C10", p);
    ASSERT_TRUE(core);
    EXPECT_FALSE(core->WriteData(0x1E, 1));
    std::vector<uint8_t> seen;
    Core* c = core.get();
    // Bit 0 is a strobe the device clears at once, setting bit 7.
    core->AttachRegisters({0x1E, 0x70}, [&seen, c](uint32_t offset, uint8_t v) {
        seen.push_back(v);
        if (v & 1) c->SetRegisterValue(offset, static_cast<uint8_t>((v & ~1) | 0x80));
    });
    ASSERT_EQ(core->Run(8), StopReason::CycleLimit);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x55, 0xD5}));
    EXPECT_EQ(core->ReadData(0x40), 0xD4);
    EXPECT_TRUE(core->WriteData(0x1E, 3));
    EXPECT_EQ(core->ReadData(0x1E), 0x82);
    // General memory is no register: it stays memory.
    EXPECT_TRUE(core->WriteData(0x70, 9));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(core->ReadData(0x70), 9);
}

TEST(Core, TimerOverflowRaisesItsInterruptAtTheVector) {
    // Timer: preload F0H, rate 1 per cycle; ETI and EMI on; the main loop counts 40H, the
    // interrupt routine counts 41H.
    std::vector<uint16_t> p(0x20, kNop);
    p[0] = MovAX(0xF0); p[1] = MovMA(0x0C);   // TMR
    p[2] = MovAX(0x10); p[3] = MovMA(0x0D);   // TMRC: TON, PSC 0
    p[4] = Jmp(0x10);
    p[8] = Inc(0x41); p[9] = kReti;
    p[0x10] = MovAX(0x05); p[0x11] = MovMA(0x0B);  // INTC0: EMI, ETI
    p[0x12] = Inc(0x40); p[0x13] = Jmp(0x12);
    auto core = MakeCore("QX48C10", p);
    ASSERT_TRUE(core);
    ASSERT_EQ(core->Run(1000), StopReason::CycleLimit);
    // 16 counts per overflow, 1000 cycles: about 62 interrupts.
    int n = core->ReadData(0x41);
    EXPECT_GE(n, 55);
    EXPECT_LE(n, 63);
    EXPECT_GT(core->ReadData(0x40), 100);
    EXPECT_EQ(core->stackCount(), core->pc() >= 8 && core->pc() <= 9 ? 1u : 0u);
}

TEST(Core, HaltWaitsForTheTimerFlagAndGoesOnAfterIt) {
    std::vector<uint16_t> p(0x10, kNop);
    p[0] = MovAX(0x00); p[1] = MovMA(0x0C);
    p[2] = MovAX(0x04); p[3] = MovMA(0x0B);  // ETI only: the wake-up needs no EMI
    p[4] = MovAX(0x12); p[5] = MovMA(0x0D);  // TON, PSC 2: 1024 cycles to overflow
    p[6] = kHalt;
    p[7] = Inc(0x40);
    p[8] = Jmp(8);
    auto core = MakeCore("QX48C10", p);
    ASSERT_TRUE(core);
    core->Run(2000);
    EXPECT_EQ(core->ReadData(0x40), 1);
    EXPECT_GE(core->cycles(), 1024u);
    EXPECT_EQ(core->ReadData(0x0A) & 0x10, 0x10);  // PDF
}

// The peripheral tick comes after the instruction that reaches its cycle, and the next one keeps
// to the period from there on: after a thousand ticks none is more than an instruction late.
TEST(Core, PeripheralTicksKeepToTheirPeriodAcrossLongInstructions) {
    struct Case {
        uint64_t period;
        std::vector<uint16_t> loop;  // at address 0
        uint64_t longest;            // cycles of its longest instruction
    };
    const Case cases[] = {
        {1000, {Jmp(0)}, 2},
        {1001, {Jmp(0)}, 2},
        {999, {kNop, Jmp(0)}, 2},
        {1000, {kNop, kNop, Jmp(0)}, 2},
        {7, {Inc(0x40), Jmp(0)}, 2},
        {250, {kHalt}, 1},  // halted: time goes straight to each tick
    };
    for (const Case& c : cases) {
        auto core = MakeCore("QX48C10", c.loop);
        ASSERT_TRUE(core);
        std::vector<uint64_t> at;
        core->SetTick(c.period, [&] { at.push_back(core->cycles()); });
        core->Run(c.period * 1000 + c.period / 2);
        ASSERT_EQ(at.size(), 1000u) << c.period;
        for (size_t k = 0; k < at.size(); ++k) {
            const uint64_t due = c.period * (k + 1);
            ASSERT_GE(at[k], due) << c.period << ", tick " << k;
            ASSERT_LT(at[k], due + c.longest) << c.period << ", tick " << k;
        }
    }
}

TEST(Core, HaltWithNothingToWakeItIsIdle) {
    auto core = MakeCore("QX48C10", {kHalt});
    ASSERT_TRUE(core);
    EXPECT_EQ(core->Run(), StopReason::Idle);
}

TEST(Core, TheStackIsCircular) {
    // Five calls on a four-level stack: the oldest return address is overwritten.
    std::vector<uint16_t> p(0x20, kNop);
    for (int i = 0; i < 5; ++i) p[i * 2] = Call(static_cast<uint16_t>(i * 2 + 2));
    auto core = MakeCore("QX48C10", p);
    ASSERT_TRUE(core);
    // Four calls fill the stack; that is no overflow yet. The fifth overflows it.
    for (int i = 0; i < 4; ++i) core->Step();
    EXPECT_EQ(core->stackCount(), 4u);
    EXPECT_FALSE(core->stackOverflowed());
    core->Step();
    EXPECT_EQ(core->stackCount(), 4u);
    EXPECT_TRUE(core->stackOverflowed());
    EXPECT_EQ(core->StackEntry(0), 3);
    EXPECT_EQ(core->StackEntry(3), 9);
    // The overflow is remembered until a reset.
    core->Step();
    EXPECT_TRUE(core->stackOverflowed());
    core->PowerOnReset();
    EXPECT_FALSE(core->stackOverflowed());
}

// An interrupt entry is a step of its own, also when it changes neither the program counter nor
// the number of stack entries: nested calls, the last to 03H, where SET [0BH].4 requests the
// external interrupt (EMI and EEI on), so that the entry pushes 04H and goes to 04H.
TEST(Core, AStepThatEntersAnInterruptEndsAtTheVector) {
    constexpr uint16_t kSetEif = 0x3000 | (4 << 7) | 0x0B;
    for (int calls : {4, 2}) {  // the stack (4 levels) full, and with room
        SCOPED_TRACE(std::to_string(calls) + " calls");
        std::vector<uint16_t> p(0x20, kNop);
        p[0] = Jmp(0x10);
        p[3] = kSetEif;
        p[4] = Inc(0x40);
        p[5] = kReti;
        p[0x10] = MovAX(0x03);
        p[0x11] = MovMA(0x0B);
        for (int i = 0; i < calls; ++i)
            p[0x12 + i] = Call(static_cast<uint16_t>(i + 1 < calls ? 0x13 + i : 0x03));
        auto core = MakeCore("QX48C10", p);
        ASSERT_TRUE(core);
        while (core->pc() != 3 && core->instructions() < 20) core->Step();
        ASSERT_EQ(core->pc(), 3u);
        ASSERT_EQ(core->Step(), StopReason::None);  // SET [0BH].4
        ASSERT_EQ(core->pc(), 4u);
        const uint64_t c0 = core->cycles(), n0 = core->instructions();
        const uint32_t depth = core->stackCount();
        ASSERT_EQ(core->Step(), StopReason::None);  // the entry alone
        EXPECT_EQ(core->pc(), 4u);
        EXPECT_EQ(core->interrupts(), 1u);
        EXPECT_EQ(core->instructions(), n0);
        EXPECT_EQ(core->cycles(), c0 + 2);
        EXPECT_EQ(core->ReadData(0x40), 0);
        EXPECT_EQ(core->ReadData(0x0B), 0x02);  // EMI and EIF cleared
        EXPECT_EQ(core->stackCount(), std::min(depth + 1, 4u));
        EXPECT_EQ(core->StackEntry(core->stackCount() - 1), 4);
        ASSERT_EQ(core->Step(), StopReason::None);  // the handler's first instruction
        EXPECT_EQ(core->ReadData(0x40), 1);
        EXPECT_EQ(core->pc(), 5u);
    }
}

// A watchdog reset is a step of its own as well: the step that resets executes nothing. The loop
// takes four cycles, so the time-out falls due with the program at 0000H, where the reset leaves it.
TEST(Core, AStepThatResetsOnTheWatchdogExecutesNothing) {
    auto core = MakeCore("QX48C10", {Inc(0x40), kNop, Jmp(0)});
    ASSERT_TRUE(core);
    core->SetWatchdogEnabled(true);
    for (int i = 0; i < 70000 && !(core->status() & 0x20); ++i) {
        uint64_t n0 = core->instructions();
        uint8_t count = core->ReadData(0x40);
        core->Step();
        if (core->status() & 0x20) {
            EXPECT_EQ(core->instructions(), n0);
            EXPECT_EQ(core->ReadData(0x40), count);
            EXPECT_EQ(core->pc(), 0u);
        }
    }
    EXPECT_EQ(core->status() & 0x20, 0x20);
}

TEST(Core, IndirectAccessReachesTheBankThatBpSelects) {
    auto core = MakeCore("QX48R30", {});
    ASSERT_TRUE(core);
    core->WriteData(0x04, 0x01);  // BP: data bank 1
    core->WriteData(0x03, 0x60);  // MP1
    core->WriteData(0x02, 0x5A);  // IAR1
    EXPECT_EQ(core->ReadData(0x160), 0x5A);
    EXPECT_EQ(core->ReadData(0x60), 0x00);
    // Through a pointer that holds an IAR address: 00H, writes ignored.
    core->WriteData(0x03, 0x02);
    EXPECT_EQ(core->ReadData(0x02), 0x00);
    // Offsets below the general memory of any bank are the registers: bank 1 offset 05H is ACC.
    core->SetAcc(0x77);
    EXPECT_EQ(core->ReadData(0x105), 0x77);
}

TEST(Core, AddressesOutsideMemoryReadZeroAndTakeNoWrites) {
    auto core = MakeCore("QX48C10", {});
    ASSERT_TRUE(core);
    for (uint32_t a : {0x04u, 0x80u, 0x1FFu, 0xFFFFu, 0x10000u}) {
        EXPECT_FALSE(core->WriteData(a, 0x55)) << a;
        EXPECT_EQ(core->ReadData(a), 0) << a;
    }
    EXPECT_FALSE(core->WriteCode(0x400, 1));
    EXPECT_FALSE(core->LoadProgram(std::vector<uint16_t>(0x401, 0)));
}

// Instructions that write STATUS as a data byte (a bit cleared or set, a move) change the flags
// the next instruction sees: stepped, run, and with a data break watching STATUS.
TEST(Core, InstructionsThatWriteStatusChangeTheFlags) {
    constexpr uint16_t kClrC = 0x340A, kSetC = 0x300A, kRrc40 = 0x1BC0, kMovStatusA = 0x008A;
    struct Case {
        const char* what;
        std::vector<uint16_t> program;  // ends in a jump to itself at `end`
        uint16_t end;
        uint8_t carryIn, mem40;
    };
    const Case cases[] = {
        {"bit cleared", {kClrC, kRrc40, Jmp(2)}, 2, 1, 0x00},
        {"bit set", {kSetC, kRrc40, Jmp(2)}, 2, 0, 0x80},
        {"moved from A", {MovAX(0x01), kMovStatusA, kRrc40, Jmp(3)}, 3, 0, 0x80},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", stepped" : mode == 1 ? ", run" : ", watched"));
            auto core = MakeCore("QX48C10", c.program);
            ASSERT_TRUE(core);
            core->WriteData(0x40, 0x00);
            core->WriteData(0x0A, c.carryIn);
            EXPECT_EQ(core->status() & 1, c.carryIn);
            if (mode == 2) core->SetBreak(3, {true, 2, 0x0A, 0xFFFF, 0x5A, 0xFF});  // a write never made
            if (mode == 0)
                while (core->pc() != c.end) core->Step();
            else {
                core->SetRunToAddress(c.end);
                core->Run(1000);
            }
            EXPECT_EQ(core->pc(), c.end);
            EXPECT_EQ(core->ReadData(0x40), c.mem40);
        }
    }
}

TEST(Core, AWordThatIsNoInstructionStopsTheRun) {
    // 0x3800 with bit 15 set is no form of the standard core.
    auto core = MakeCore("QX48C10", {kNop, 0xC000});
    ASSERT_TRUE(core);
    EXPECT_EQ(core->Run(), StopReason::BadInstruction);
    EXPECT_EQ(core->pc(), 1u);
    EXPECT_EQ(core->Step(), StopReason::BadInstruction);
}

// A program loaded whole decodes every word as writing the words one by one does: runs of equal
// words (the blank rest), two-word instructions, words that are no instruction, a code break's
// mark, on each chip.
TEST(Core, AProgramLoadedWholeDecodesAsItsWordsWrittenOneByOne) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        auto loaded = MakeCore(chip, {});
        auto written = MakeCore(chip, {});
        ASSERT_TRUE(loaded && written);
        std::vector<uint16_t> p;
        uint32_t x = 2026;
        while (p.size() < 0x300) {
            x = x * 1103515245u + 12345u;
            const uint16_t w = static_cast<uint16_t>(x >> 12);
            for (uint32_t run = (x & 3) == 0 ? 1 + (x >> 4) % 6 : 1; run > 0; --run) p.push_back(w);
        }
        const simcore::BreakSpec codeBreak{true, 0, 0x123, 0xFFFF, 0, 0};
        loaded->SetBreak(0, codeBreak);
        written->SetBreak(0, codeBreak);
        ASSERT_TRUE(loaded->LoadProgram(p));
        uint32_t words = 0;
        while (written->WriteCode(words, loaded->ReadCode(words))) ++words;
        ASSERT_GE(words, 0x400u);
        for (uint32_t a = 0; a < words; ++a) {
            const simcore::Decoded& l = loaded->DecodedAt(a);
            const simcore::Decoded& w = written->DecodedAt(a);
            ASSERT_TRUE(l.op == w.op && l.words == w.words && l.cycles == w.cycles && l.bit == w.bit && l.arg == w.arg &&
                        l.brk == w.brk && l.entry == w.entry)
                << "address " << a << ", word " << loaded->ReadCode(a);
        }
    }
}

TEST(Core, BreaksStopBeforeTheCodeAddressAndAfterTheDataAccess) {
    std::vector<uint16_t> p = {Inc(0x40), Inc(0x41), Inc(0x42), Jmp(0)};
    auto core = MakeCore("QX48C10", p);
    ASSERT_TRUE(core);
    core->SetBreak(1, {true, 0, 2, 0xFFFF, 0, 0});
    EXPECT_EQ(core->Run(), StopReason::CodeBreak);
    EXPECT_EQ(core->pc(), 2u);
    EXPECT_EQ(core->lastBreakSlot(), 1);
    // Going on from the break address executes it.
    core->SetBreak(1, {});
    core->SetBreak(2, {true, 2, 0x40, 0xFFFF, 3, 0xFF});  // write of 3 to 40H
    EXPECT_EQ(core->Run(), StopReason::DataBreak);
    EXPECT_EQ(core->ReadData(0x40), 3);
    EXPECT_EQ(core->pc(), 1u);
}

TEST(Core, AStopRequestEndsARunFromAnotherThread) {
    auto core = MakeCore("QX48C10", {Inc(0x40), Jmp(0)});
    ASSERT_TRUE(core);
    std::atomic<bool> stop{false};
    core->SetStopFlag(&stop);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
    });
    EXPECT_EQ(core->Run(), StopReason::StopRequest);
    t.join();
    // Only that it ran: on a loaded machine the 20 ms may hold very few instructions.
    EXPECT_GT(core->instructions(), 0u);
}

TEST(Core, TheWatchdogResetsARunawayProgramWithTimeOutSet) {
    auto core = MakeCore("QX48C10", {Inc(0x40), Jmp(0)});
    ASSERT_TRUE(core);
    core->SetWatchdogEnabled(true);
    core->Run(65536 + 10);
    EXPECT_EQ(core->ReadData(0x0A) & 0x20, 0x20);
    EXPECT_LT(core->instructions() - 0, 65536u);
}

} // namespace
