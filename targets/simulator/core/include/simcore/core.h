// The simulator core: program memory decoded once per word into an operation of the semantics
// table, data memory with its banks and special registers, the hardware stack, timer, time base,
// watchdog, interrupts, cycle count, code and data breaks and the trace buffer. It runs on the
// caller's thread; the engine gives it a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simcore/chip.h"
#include "simcore/semantics.h"

namespace simcore {

// One program word decoded as the first word of an instruction.
struct Decoded {
    Op op = Op::Undefined;
    uint8_t words = 1;
    uint8_t cycles = 1;  // without a skip or a write to PCL
    uint8_t bit = 0;
    uint16_t arg = 0;    // data address, immediate or program address
    uint8_t brk = 0;     // a code break stands here
    uint8_t entry = 0;   // where the run loop enters the operation: op, or op + kEntries for two words
};
inline constexpr uint8_t kEntries = static_cast<uint8_t>(Op::Count) + 1;
static_assert(sizeof(Decoded) == 8);

enum class StopReason {
    None,
    CodeBreak,      // before the instruction at a break address
    DataBreak,      // after an access that a data break matches
    StopRequest,
    CycleLimit,
    BadInstruction, // the word at PC decodes to no instruction form
    Idle,           // halted with nothing that could wake the chip
};
const char* StopReasonText(StopReason r);

// A break register as the debugger arms it: address and mask (code or data address), data value
// and mask, and the access kind (0 code, 1 data read, 2 data write, 3 either).
struct BreakSpec {
    bool enabled = false;
    uint8_t kind = 0;
    uint16_t address = 0, addressMask = 0;
    uint8_t value = 0, valueMask = 0;
};

// A trace record: PC low, PC high, data byte, 0, status.
inline constexpr int kTraceRecord = 5;

class Core {
public:
    explicit Core(ChipModel chip);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    const ChipModel& chip() const { return chip_; }

    // --- program memory ---
    // Words from address 0; the rest of the memory keeps its content. False when it does not fit.
    bool LoadProgram(const std::vector<uint16_t>& words);
    uint16_t ReadCode(uint32_t address) const;
    bool WriteCode(uint32_t address, uint16_t word);
    const Decoded& DecodedAt(uint32_t address) const { return code_[address & romMask_]; }

    // --- data memory, by bank * 256 + offset, as the program sees it (registers included) ---
    uint8_t ReadData(uint32_t address);
    // False when nothing is at that address (the write is ignored).
    bool WriteData(uint32_t address, uint8_t value);
    bool IsDataAddress(uint32_t address) const;

    // --- state ---
    void PowerOnReset();
    // The reset pin: registers and PC as at power-on, general data memory kept.
    void SoftwareReset();
    uint32_t pc() const { return pc_; }
    void SetPc(uint32_t pc) { pc_ = pc & romMask_; halted_ = false; }
    uint8_t acc() const { return a_; }
    void SetAcc(uint8_t v) { a_ = v; }
    uint8_t status() const { return st_; }
    bool halted() const { return halted_; }
    uint64_t cycles() const { return cycles_; }
    void SetCycles(uint64_t c);
    uint64_t instructions() const { return instructions_; }
    // Interrupt entries taken since the core was made.
    uint64_t interrupts() const { return interrupts_; }

    uint32_t stackDepth() const { return chip_.stackDepth; }
    uint32_t stackCount() const { return stackCount_; }
    // A call or interrupt pushed onto a full stack since the last reset (its oldest entry is lost).
    bool stackOverflowed() const { return stackOverflowed_; }
    // Entry `level` counted from the oldest return address in use.
    uint16_t StackEntry(uint32_t level) const;
    void SetStackEntry(uint32_t level, uint16_t value);
    void SetStackCount(uint32_t count);

    // --- options and clocks ---
    void SetWatchdogEnabled(bool on);
    bool watchdogEnabled() const { return wdtOn_; }

    // --- ports: p = 0 for A; the level an outside device drives on the input pins ---
    int portCount() const { return portCount_; }
    uint8_t PortBits(int p) const { return portMask_[p]; }
    // What the pins show: output latches on output pins, the driven level on input pins.
    uint8_t PortPins(int p) const;
    void DrivePins(int p, uint8_t level);

    // --- LCD memory ---
    bool lcdOn();
    // The LCD memory (bank * 256 + offset of its first byte, size); size 0 when the chip has none.
    uint32_t lcdStart() const { return lcdStart_; }
    uint32_t lcdSize() const { return lcdSize_; }
    // Set by any write to the LCD memory or LCDC; cleared by the caller.
    bool lcdChanged = false;

    // --- devices beside the chip ---
    // A device wired to register offsets (an emulator board's data EEPROM): a write there, by the
    // program or the debugger, is stored and then told to `written`; a read gives what is stored.
    // Offsets at or above the first general address are not registers and are left alone.
    void AttachRegisters(const std::vector<uint32_t>& offsets, std::function<void(uint32_t, uint8_t)> written);
    uint8_t RegisterValue(uint32_t offset) const { return static_cast<uint8_t>(ram_[offset & 0xFF]); }
    // Stores without telling the device (the device's own changes).
    void SetRegisterValue(uint32_t offset, uint8_t value) { ram_[offset & 0xFF] = static_cast<RamByte>(value); }

    // --- breaks ---
    static constexpr int kBreakSlots = 8;
    void SetBreak(int slot, const BreakSpec& spec);
    // All slots at once (the rest cleared).
    void SetBreaks(const BreakSpec* specs, int count);
    const BreakSpec& Break(int slot) const { return breaks_[slot]; }
    // A break at one code address, outside the debugger's slots (the test runner's end address).
    void SetRunToAddress(int32_t address);

    // --- trace ---
    void SetTraceOn(bool on) { traceOn_ = on; }
    bool traceOn() const { return traceOn_; }
    void SetTraceDepth(uint32_t frames);
    uint32_t traceCapacity() const { return static_cast<uint32_t>(trace_.size() / kTraceRecord); }
    uint32_t tracePointer() const { return tracePos_; }
    void SetTracePointer(uint32_t p) { tracePos_ = traceCapacity() ? p % traceCapacity() : 0; }
    uint32_t traceCount() const { return traceCount_; }
    void SetTraceCount(uint32_t c) { traceCount_ = c; }
    bool traceWrapped() const { return traceWrapped_; }
    void SetTraceWrapped(bool w) { traceWrapped_ = w; }
    uint8_t* TraceRecord(uint32_t index);

    // --- running ---
    // Executes one instruction (or takes an interrupt, or lets a halted chip wait for its next
    // event). CodeBreak is never reported for the instruction at the current PC.
    StopReason Step();
    // Runs until a break, a stop request, the absolute cycle limit or a bad instruction.
    StopReason Run(uint64_t cycleLimit = UINT64_MAX);
    // Checked at least every kPollCycles cycles while running.
    void SetStopFlag(const std::atomic<bool>* flag) { stopFlag_ = flag; }
    static constexpr uint64_t kPollCycles = 16384;
    // Called every `cycles` instruction cycles while running (0: never).
    void SetTick(uint64_t cycles, std::function<void()> tick);
    // The break slot that stopped the last run, -1 for none.
    int lastBreakSlot() const { return lastBreak_; }

private:
    // kPlainReg: a register that only stores its implemented bits (a memory pointer, BP, TBLP, ...);
    // kIarReg + n: the indirect register IARn.
    enum Kind : uint8_t {
        kNone = 0, kRam = 1, kReg = 2, kLcd = 3, kStatusReg = 4, kAccReg = 5, kPlainReg = 6, kIarReg = 7,
        kWatched = 0x80
    };
    enum class RamByte : uint8_t {};
    // What a data operand reaches, as far as the run loop's bodies are specialized for it.
    enum Bound : uint8_t { kBoundAny, kBoundRam, kBoundStatus, kBoundPlain, kBoundIar, kBoundCount };

    // The instruction form of a word and the word after it, without the break mark.
    Decoded DecodeWords(uint16_t first, uint16_t second) const;
    void Decode(uint32_t address);
    // Every address of the program space.
    void DecodeAll();
    // The decoded form placed at the address with the address's own break mark, and bound.
    void Place(uint32_t address, Decoded d);
    void Bind(uint32_t address);
    void RebuildCodeBreaks();
    void RebuildWatch();
    void ResetRegisters(bool watchdog);

    // The access of an indirect register to its target: memory, STATUS, ACC and the plain
    // registers here, the rest by role.
    uint8_t Rd(uint32_t a) {
        a &= 0xFFFF;
        uint8_t k = kind_[a];
        if (k == kRam || k == kLcd) return static_cast<uint8_t>(ram_[a]);
        if (k == kStatusReg) return st_;
        if (k == kAccReg) return a_;
        if (k == kPlainReg) return static_cast<uint8_t>(ram_[a & 0xFF]);
        return SlowRead(a);
    }
    void Wr(uint32_t a, uint8_t v) {
        a &= 0xFFFF;
        uint8_t k = kind_[a];
        if (k == kRam) {
            ram_[a] = static_cast<RamByte>(v);
        } else if (k == kLcd) {
            ram_[a] = static_cast<RamByte>(v);
            lcdChanged = true;
        } else if (k == kAccReg) {
            a_ = v;
        } else if (k == kPlainReg) {
            ram_[a & 0xFF] = static_cast<RamByte>(v & regMask_[a & 0xFF]);
        } else {
            SlowWrite(a, v);
        }
    }
    // What kind_ holds for an address that no data break watches.
    uint8_t PlainKind(uint32_t a) const;
    uint8_t SlowRead(uint32_t a);
    void SlowWrite(uint32_t a, uint8_t v);
    uint8_t ReadReg(uint32_t offset);
    void WriteReg(uint32_t offset, uint8_t v);
    // The target of IARn: its pointer's high byte (masked) and low byte.
    uint32_t Indirect(int which) const {
        return (static_cast<uint8_t>(*iarHi_[which]) & iarHiMask_[which]) * 256u + static_cast<uint8_t>(*iarLo_[which]);
    }
    void CheckDataBreak(uint32_t a, uint8_t v, bool write);

    void Push(uint32_t v);
    uint32_t Pop();
    uint32_t Bank() const;
    uint16_t TableWord(bool lastPage);

    template <bool kTrace>
    StopReason Loop();
    // The run without trace; with `bodies` set, only hands out its table of bodies.
    StopReason Threaded(const void* const** bodies);
    StopReason CodeStop(Op op);
    [[gnu::always_inline]] inline void Execute(Decoded d);
    StopReason Events();
    void SyncTimers();
    void Schedule();
    bool InterruptPending(bool needEmi) const;
    void TakeInterrupt();
    void Record(uint32_t pc);

    ChipModel chip_;
    std::vector<const Semantics*> formSemantics_;  // by chip_.forms' order; null: none
    uint32_t romMask_ = 0;
    std::vector<uint16_t> rom_;
    std::vector<Decoded> code_;
    // The body the run loop executes for each word: its operation's for what its data operand
    // reaches, or the stop at a code break or a word that is no instruction.
    std::vector<const void*> go_;
    const void* const* bodies_ = nullptr;

    RamByte ram_[0x10000];
    uint8_t kind_[0x10000];
    uint8_t baseKind_[0x10000];
    uint8_t role_[256] = {};  // what each register offset is (Role in core.cpp)
    const RamByte* iarLo_[3] = {};
    const RamByte* iarHi_[3] = {};
    uint8_t iarHiMask_[3] = {};
    RamByte none_ = RamByte{0};  // the byte an absent pointer register reads
    uint8_t regMask_[256] = {};

    uint32_t pc_ = 0, npc_ = 0;
    uint8_t a_ = 0, st_ = 0;
    bool halted_ = false;
    uint64_t cycles_ = 0, instructions_ = 0, interrupts_ = 0;
    // What a store into PCL adds to the instruction's cycles (0 when its count holds the extra
    // cycle already, as a table read's does), and the cycle count just after the last such store.
    uint8_t pclCost_ = 1;
    uint64_t pclAt_ = UINT64_MAX;
    bool entered_ = false;  // Events() took an interrupt or reset the chip
    uint64_t eventAt_ = 0, limit_ = UINT64_MAX;

    std::vector<uint16_t> stack_;
    uint32_t stackTop_ = 0, stackCount_ = 0;
    bool stackOverflowed_ = false;

    // Register addresses (-1: absent) and what the core keeps of them.
    int32_t aStatus_ = -1, aIntc_ = -1, aBp_ = -1, aPbp_ = -1, aTblp_ = -1, aTblh_ = -1, aTbhp_ = -1;
    int32_t aMp0_ = -1, aMp1_ = -1, aMp1h_ = -1, aMp2_ = -1, aMp2h_ = -1, aLcdc_ = -1;
    int32_t aTmrc_ = -1, aTbc_ = -1;
    int portCount_ = 0;
    int32_t aPort_[3] = {-1, -1, -1};
    uint8_t portMask_[3] = {0, 0, 0};
    uint8_t pinLevel_[3] = {0xFF, 0xFF, 0xFF};
    bool hasTimeBase_ = false;
    bool banked_ = false;  // more than one program bank

    // Timer: counter and preload, synced up to tmrSync_.
    uint8_t tmr_ = 0, tmrPreload_ = 0;
    uint64_t tmrSync_ = 0;
    uint64_t tbNext_ = UINT64_MAX;
    bool wdtOn_ = false;
    uint64_t wdtStart_ = 0;

    uint32_t lcdStart_ = 0, lcdSize_ = 0;

    BreakSpec breaks_[kBreakSlots];
    int32_t runTo_ = -1;
    bool dataBreakHit_ = false;
    int lastBreak_ = -1;
    std::vector<uint32_t> marked_, watched_;  // code addresses with a break, watched data addresses

    bool traceOn_ = false, traceWrapped_ = false;
    std::vector<uint8_t> trace_;
    uint32_t tracePos_ = 0, traceCount_ = 0;

    const std::atomic<bool>* stopFlag_ = nullptr;
    uint64_t tickPeriod_ = 0, nextTick_ = UINT64_MAX;
    std::function<void()> tick_;
    std::vector<std::pair<uint32_t, std::function<void(uint32_t, uint8_t)>>> devices_;
};

} // namespace simcore
