// The base operations of CMachine over a target whose registers are plain fields and which logs
// each register access in order.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The register operations the tests look at keep their values in the fields below and append to
// the log; the other overrides only return a constant or do nothing, which is enough to make the
// class concrete.
class RegisterTarget : public hw::CMachine {
public:
    // One short name per access, each followed by a space, so a test can compare the whole
    // sequence as a single string. Tests clear it between steps.
    std::string log;
    // The defaults are the pair that IsIceAlive accepts, so a fresh target counts as alive.
    int32_t coreType = 0x80, traceType = 0xA0;
    int32_t breakControl = 0, breakStatus = 0, traceControl = 0, qflags = 0, traceMode = 0;
    char breakReg[8][10] = {};
    char qualReg[8][10] = {};
    char trigReg[2][10] = {};
    char option[32] = {};

    int32_t Connect(int32_t) override { return 1; }
    int32_t Query1() override { return 1; }
    int32_t Query2() override { return 1; }
    int32_t Query3() override { return 1; }
    int32_t Query4() override { return 1; }
    int32_t ReadIdVersion(hw::IceIdVersion*) override { return 0; }
    int32_t ReadCoreType() override { log += "core "; return coreType; }
    int32_t ReadCoreVersion() override { return 0; }
    int32_t ReadTraceType() override { log += "trace "; return traceType; }
    int32_t ReadTraceVersion() override { return 0; }
    int32_t ReadIoType(int32_t) override { return 0; }
    int32_t ReadIoVersion(int32_t) override { return 0; }
    int32_t SoftwareReset() override { return 1; }
    int32_t PowerOnReset() override { return 1; }
    int32_t StartEmulation() override { return 1; }
    int32_t StopEmulation() override { return 1; }
    int32_t Step() override { return 0; }
    int32_t StartTrace() override { return 1; }
    int32_t StopTrace() override { return 1; }
    int32_t ClearTraceCounter() override { return 1; }
    int32_t ClearTraceRecordPoint() override { return 1; }
    int32_t ReadRam(int32_t) override { return 0; }
    int32_t WriteRam(int32_t, int32_t) override { return 1; }
    void UploadRam(int32_t, int32_t, char*) override {}
    int32_t DownloadRam(int32_t, int32_t, const char*) override { return 1; }
    int32_t ReadCode(int32_t) override { return 0; }
    int32_t WriteCode(int32_t, int32_t) override { return 1; }
    void UploadCode(int32_t, char*) override {}
    int32_t DownloadCode(int32_t, const char*) override { return 1; }
    void ReadTraceRecord(int32_t, char*) override {}
    int32_t ReadTraceRecords(int32_t, int32_t, char*) override { return 1; }
    void WriteTraceRecord(int32_t, const char*) override {}
    int32_t ReadConnectStatus(hw::IceConnectStatus*) override { return 1; }
    int32_t ReadUcStatus() override { return 0; }
    int32_t ReadExtData() override { return 0; }
    int32_t WriteExtData(int32_t) override { return 1; }
    int32_t ReadStack(int32_t) override { return 0; }
    int32_t ReadAllStack(int32_t, char*) override { return 0; }
    int32_t WriteStack(int32_t, int32_t) override { return 1; }
    void WriteAllStack(int32_t, const char*) override {}
    int32_t ReadStackPointer() override { return 0; }
    int32_t WriteStackPointer(int32_t) override { return 1; }
    int32_t ReadControlPort() override { return 0; }
    int32_t ReadCoreControl() override { return 0; }
    int32_t WriteCoreControl(int32_t) override { return 1; }
    int32_t ReadCycleCount() override { return 0; }
    int32_t WriteCycleCount(int32_t) override { return 1; }
    int32_t ReadCycleCountStatus() override { return 0; }
    // The log gets the number as it was passed, while the storage index is masked to 0 to 7, so a
    // break number without control fields can still be read.
    int32_t ReadBreakRegister(int32_t n, char* r) override {
        log += "breg" + std::to_string(n) + " ";
        // Ten bytes are copied in either direction, so the buffers that tests hand in must hold at
        // least ten.
        std::memcpy(r, breakReg[n & 7], 10);
        return 1;
    }
    int32_t WriteBreakRegister(int32_t n, const char* r) override {
        log += "wbreg" + std::to_string(n) + " ";
        std::memcpy(breakReg[n & 7], r, 10);
        return 1;
    }
    int32_t ReadBreakControl() override { log += "brc "; return breakControl; }
    int32_t WriteBreakControl(int32_t v) override { log += "wbrc "; breakControl = v; return 1; }
    int32_t ReadBreakStatus() override { log += "brs "; return breakStatus; }
    int32_t WriteBreakStatus(int32_t v) override { log += "wbrs "; breakStatus = v; return 1; }
    void ReadTracePointers(uint16_t*, uint16_t*) override {}
    int32_t ReadTraceMode() override { log += "tm "; return traceMode; }
    int32_t WriteTraceMode(int32_t v) override { log += "wtm "; traceMode = v; return 1; }
    int32_t ReadTraceControl() override { log += "tc "; return traceControl; }
    int32_t WriteTraceControl(int32_t v) override { log += "wtc "; traceControl = v; return 1; }
    int32_t ReadTraceQSetFlag() override { log += "qf "; return qflags; }
    int32_t WriteTraceQSetFlag(int32_t v) override { log += "wqf "; qflags = v; return 1; }
    int32_t ReadTraceStatus() override { return 0; }
    int32_t WriteTraceStatus(int32_t) override { return 1; }
    int32_t ReadTracePointer() override { return 0; }
    int32_t WriteTracePointer(int32_t) override { return 1; }
    int32_t ReadTraceLoop() override { return 0; }
    int32_t WriteTraceLoop(int32_t) override { return 1; }
    int32_t ReadTraceException() override { return 0; }
    int32_t ReadTraceDepth() override { return 0; }
    int32_t WriteTraceDepth(int32_t) override { return 1; }
    int32_t ReadTraceCount() override { return 0; }
    int32_t WriteTraceCount(int32_t) override { return 1; }
    // Reading a trigger register answers 7 and writing one answers 9, so a test can tell that the
    // base operation passes on this result and not that of the control access. The mask maps
    // trigger 2 onto register 0.
    int32_t ReadTraceBreakRegister(int32_t n, char* r) override {
        log += "treg ";
        std::memcpy(r, trigReg[n & 1], 10);
        return 7;
    }
    int32_t WriteTraceBreakRegister(int32_t n, const char* r) override {
        log += "wtreg ";
        std::memcpy(trigReg[n & 1], r, 10);
        return 9;
    }
    int32_t ReadTraceQualifyRegister(int32_t n, char* r) override {
        log += "qreg ";
        std::memcpy(r, qualReg[n & 7], 10);
        return 1;
    }
    int32_t WriteTraceQualifyRegister(int32_t n, const char* r) override {
        log += "wqreg ";
        std::memcpy(qualReg[n & 7], r, 10);
        return 1;
    }
    // The length goes into the log, which shows how much of the block an operation asks for. It is
    // not checked here, so it must not exceed the 32 bytes of option.
    int32_t ReadResourceOption(int32_t length, char* b) override {
        log += "ro" + std::to_string(length) + " ";
        std::memcpy(b, option, length);
        return 1;
    }
    int32_t WriteResourceOption(int32_t length, const char* b) override {
        log += "wro" + std::to_string(length) + " ";
        std::memcpy(option, b, length);
        return 1;
    }
    int32_t ReadIoOption(int32_t, int32_t, char*) override { return 1; }
    int32_t WriteIoOption(int32_t, int32_t, const char*) override { return 1; }
    int32_t ReadPc() override { return 0; }
    int32_t WritePc(int32_t) override { return 1; }
    int32_t ReadExecutingInstruction() override { return 0; }
    int32_t WriteExecutingInstruction(int32_t) override { return 1; }
    int32_t WritePrefetchedPc(int32_t) override { return 1; }
    int32_t GetConnectionKind() override { return 0; }
    int32_t RegisterProgressCallback(int32_t, hw::ProgressCallback) override { return 1; }
    int32_t UnregisterProgressCallback() override { return 0; }
    int32_t StandAlone(const char*) override { return 1; }
    int32_t GetRomType() override { return 0; }
    int32_t EraseFlashRom() override { return 1; }
    int32_t DownloadFlashRom(int32_t, int32_t, const char*) override { return 1; }
    int32_t DownloadSramRom(int32_t, int32_t, const char*) override { return 1; }
    int32_t Reserved1(int32_t) override { return 0; }
    int32_t SetVoltage(int32_t, const double*) override { return 0; }
    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4(int32_t) override { return 0; }
    // The answer 0 never has the ready bit set, so SetAddressPointer run on this target would go
    // through all ten of its status readings.
    int32_t Control(int32_t, void*) override { return 0; }
    int32_t Reserved5(int32_t, int32_t, int32_t) override { return 0; }
    int32_t Reserved6(int32_t, int32_t) override { return 0; }
    // The classic ICE's sequence without the adaptor command.
    void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* r) override {
        // Both shared registers are read before anything is written, then control, status and the
        // break register are written in that order.
        int32_t c = ReadBreakControl();
        int32_t s = ReadBreakStatus();
        if (n >= 0 && n <= 3) {
            // Multiplication binds tighter than the shift, so the field lies at bit 2 * n: break 1
            // with condition 2 sets the value 8.
            c = (c & ~(3 << 2 * n)) | ((condition & 3) << 2 * n);
            s = enabled ? s | (1 << n) : s & ~(1 << n);
        }
        // These writes also run when n is out of range; control and status then go back with the
        // values just read.
        WriteBreakControl(c);
        WriteBreakStatus(s);
        WriteBreakRegister(n, r);
    }
};

TEST(MachineBase, IceIsAliveOnlyWithBothLiveTypes) {
    // The last case differs from the live core type by one bit and must fail, which shows that the
    // types are compared for equality and not by a mask.
    struct Case { int32_t core, trace, alive; } cases[] = {
        {0x80, 0xA0, 1}, {0x80, 0x00, 0}, {0x00, 0xA0, 0}, {0x81, 0xA0, 0}};
    for (const Case& c : cases) {
        RegisterTarget t;
        t.coreType = c.core;
        t.traceType = c.trace;
        EXPECT_EQ(t.IsIceAlive(), c.alive) << c.core << "/" << c.trace;
        // The trace type is read even when the core type has already ruled the target out.
        EXPECT_EQ(t.log, "core trace ");
    }
}

TEST(MachineBase, BreakpointConditionAndEnableComeFromTheirRegisterFields) {
    RegisterTarget t;
    // The lowest pair of bits belongs to break 0, so the literal reads from right to left; break 2
    // has bits 4 and 5, here 3.
    t.breakControl = 0b10'11'01'00;  // conditions 0, 1, 3, 2 for breaks 0-3
    // Only bit 2 is set, so break 2 is the enabled one.
    t.breakStatus = 0b0100;
    t.breakReg[2][0] = 0x12;
    char reg[10];
    // Neither field can yield -1, so a value still at -1 shows that the call did not write it.
    int32_t enabled = -1, condition = -1;
    t.GetBreakpoint(2, &enabled, &condition, reg);
    EXPECT_EQ(condition, 3);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(reg[0], 0x12);
    // The break register comes first, then the control and the status; the reads happen once each
    // and nothing is written.
    EXPECT_EQ(t.log, "breg2 brc brs ");

    // Above 3 only the register is read.
    t.log.clear();
    enabled = condition = -1;
    // Five is within the target's eight stored registers but beyond the four breaks that have
    // condition and enable fields.
    t.GetBreakpoint(5, &enabled, &condition, reg);
    EXPECT_EQ(t.log, "breg5 ");
    EXPECT_EQ(enabled, -1);
    EXPECT_EQ(condition, -1);
}

TEST(MachineBase, AccessGoesToSetOrGetByTheWriteFlag) {
    RegisterTarget t;
    char reg[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int32_t enabled = 1, condition = 2;
    t.AccessBreakpoint(1, &enabled, &condition, reg, 1);
    // Condition 2 for break 1 lands in bits 2 and 3, which makes 8, and its enable flag is bit 1,
    // which makes 2.
    EXPECT_EQ(t.breakControl, 2 << 2);
    EXPECT_EQ(t.breakStatus, 2);
    EXPECT_EQ(t.breakReg[1][9], 10);
    // The outputs are zeroed and a second buffer is used, so the values checked below can only
    // come from the read path.
    enabled = condition = 0;
    char back[10] = {};
    t.AccessBreakpoint(1, &enabled, &condition, back, 0);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(condition, 2);
    // The comparison covers the full ten bytes, so a register that was only partly copied on the
    // way in or out would show.
    EXPECT_EQ(std::memcmp(back, reg, 10), 0);
}

TEST(MachineBase, TraceTriggerSetsItsConditionFieldAndReturnsTheRegisterWrite) {
    RegisterTarget t;
    // All qualifier condition bits start out set and both trigger fields clear, so a trigger write
    // that spilled upwards or rebuilt the word from nothing would show.
    t.traceControl = 0xFFF0;
    char reg[10] = {};
    // The 9 is the answer of the register write, which SetTraceTrigger returns in place of that of
    // the control write.
    EXPECT_EQ(t.SetTraceTrigger(1, 2, reg), 9);
    EXPECT_EQ(t.traceControl, 0xFFF0 | (2 << 2));
    EXPECT_EQ(t.log, "tc wtc wtreg ");
    int32_t condition = -1;
    t.log.clear();
    // The 7 comes from the register read, which runs before the control read that supplies the
    // condition.
    EXPECT_EQ(t.GetTraceTrigger(1, &condition, reg), 7);
    EXPECT_EQ(condition, 2);
    EXPECT_EQ(t.log, "treg tc ");
    // Trigger 2 has no condition field: it is left as it was.
    condition = -1;
    // Condition 3 has nowhere to go for this number, so the control word must stay at 0xFFF8
    // although it is written again.
    t.SetTraceTrigger(2, 3, reg);
    EXPECT_EQ(t.traceControl, 0xFFF0 | (2 << 2));
    t.GetTraceTrigger(2, &condition, reg);
    EXPECT_EQ(condition, -1);
}

TEST(MachineBase, TraceQualifyUsesFlagBitAndConditionAboveTheTriggers) {
    RegisterTarget t;
    char reg[10] = {};
    // Qualifier 5 is the last one with fields: its condition lies at bit 4 + 2 * 5 = 14 and fills
    // the word's two top bits.
    t.SetTraceQualify(5, 1, 3, reg);
    EXPECT_EQ(t.qflags, 1 << 5);
    EXPECT_EQ(t.traceControl, 3 << 14);
    // The flag update is complete before the control word is read, and the qualifier register is
    // written last.
    EXPECT_EQ(t.log, "qf wqf tc wtc wqreg ");
    int32_t enabled = 0, condition = 0;
    t.log.clear();
    t.GetTraceQualify(5, &enabled, &condition, reg);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(condition, 3);
    // Reading takes the register first, then the condition's word, then the flags.
    EXPECT_EQ(t.log, "qreg tc qf ");
    // Going from condition 3 to 1 shows that the old field is cleared first, since merging the
    // bits would leave 3. Disabling a qualifier still stores the condition given with it.
    t.SetTraceQualify(5, 0, 1, reg);
    EXPECT_EQ(t.qflags, 0);
    EXPECT_EQ(t.traceControl, 1 << 14);
}

TEST(MachineBase, TraceModeHalvesKeepTheOtherBits) {
    RegisterTarget t;
    // Bits 3, 6 and 7 are set, all of them outside the two fields, so they must survive both
    // writes.
    t.traceMode = 0xC8;
    t.SetTraceModeHigh(2);
    t.SetTraceModeLow(5);
    // The second write starts from the result of the first: 0xC8 becomes 0xE8, then 0xED.
    EXPECT_EQ(t.traceMode, 0xC8 | 0x20 | 5);
    int32_t hi = 0, lo = 0;
    // A write flag of 0 sends these calls to the getters, which shift the high field down, so 0x20
    // is reported as 2.
    t.AccessTraceModeHigh(&hi, 0);
    t.AccessTraceModeLow(&lo, 0);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(lo, 5);
}

TEST(MachineBase, OptionWordAndStackLevelsLiveInTheResourceOptionBlock) {
    RegisterTarget t;
    t.option[7] = 0x34;
    t.option[8] = 0x12;
    // The low bits hold 3, one less than the four levels expected below; the upper three bits are
    // set to show whether a later write keeps them.
    t.option[9] = static_cast<char>(0xE3);
    EXPECT_EQ(t.GetOptionWord(), 0x1234);
    EXPECT_EQ(t.GetStackLevels(), 4);
    t.log.clear();
    t.SetStackLevels(8);
    // The block is read and written back at the same length of ten, so the level byte at index 9
    // is its last byte.
    EXPECT_EQ(t.log, "ro10 wro10 ");
    // Eight levels are stored as 7, and the upper bits 0xE0 of the old byte stay, which gives
    // 0xE7.
    EXPECT_EQ(static_cast<uint8_t>(t.option[9]), 0xE7);
    EXPECT_EQ(t.GetStackLevels(), 8);
}

} // namespace
