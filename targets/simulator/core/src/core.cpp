// The core: decoding, the data space, execution and the timed events.
//
// Time is counted in instruction cycles. Everything that happens at a later cycle (a timer
// overflow, a time-base period, a watchdog time-out, a peripheral tick, a poll of the stop
// request, the cycle limit) is folded into one cycle number, eventAt_: the run loop compares the
// cycle count with it once per instruction and does all the rest in Events(). Anything that may
// change what is due (a write to INTC0, TMR, TMRC, TBC, RETI, a data break) sets eventAt_ to the
// current cycle.
#include "simcore/core.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace simcore {

// What a register offset is.
enum : uint8_t {
    kRolePlain = 0, kRoleAbsent, kRoleIar0, kRoleIar1, kRoleIar2, kRoleAcc, kRolePcl, kRoleTblh, kRoleStatus,
    kRoleIntc, kRoleTmr, kRoleTmrc, kRoleTbc, kRolePort, kRolePortControl, kRoleLcdc, kRoleDevice,
};

// INTC0 bits.
constexpr uint8_t kEmi = 0x01, kEei = 0x02, kEti = 0x04, kEtbi = 0x08, kEif = 0x10, kTf = 0x20, kTbf = 0x40;
// STATUS bits.
constexpr uint8_t kC = 0x01, kAc = 0x02, kZ = 0x04, kOv = 0x08, kPdf = 0x10, kTo = 0x20;

constexpr uint64_t kWatchdogCycles = 65536;
constexpr uint64_t kNever = UINT64_MAX;

const char* StopReasonText(StopReason r) {
    switch (r) {
    case StopReason::None: return "running";
    case StopReason::CodeBreak: return "stopped at a breakpoint";
    case StopReason::DataBreak: return "stopped by a data breakpoint";
    case StopReason::StopRequest: return "stopped on request";
    case StopReason::CycleLimit: return "stopped at the cycle limit";
    case StopReason::BadInstruction: return "stopped at a word that is no instruction of the chip";
    case StopReason::Idle: return "halted with nothing to wake it";
    }
    return "";
}

Core::Core(ChipModel chip) : chip_(std::move(chip)) {
    uint32_t words = 1;
    while (words < chip_.romWords) words <<= 1;
    romMask_ = words - 1;
    rom_.assign(words, 0);
    code_.assign(words, Decoded{});
    stack_.assign(std::max<uint32_t>(chip_.stackDepth, 1), 0);

    std::memset(baseKind_, kNone, sizeof baseKind_);
    for (const DataRange& r : chip_.ram)
        for (uint32_t a = r.start; a <= r.end; ++a) baseKind_[a] = r.lcd ? kLcd : kRam;
    for (const DataRange& r : chip_.ram)
        if (r.lcd) {
            lcdStart_ = r.start;
            lcdSize_ = r.end - r.start + 1u;
        }
    std::memset(role_, kRoleAbsent, sizeof role_);
    for (uint32_t b = 0; b < chip_.dataBanks; ++b)
        for (uint32_t o = 0; o < chip_.firstGeneral; ++o) baseKind_[b * 256 + o] = kReg;

    auto reg = [&](const char* name, uint8_t role) -> int32_t {
        const SpecialRegister* r = chip_.Register(name);
        if (!r || r->address >= chip_.firstGeneral) return -1;
        role_[r->address] = role;
        return r->address;
    };
    for (const SpecialRegister& r : chip_.registers)
        if (r.address < chip_.firstGeneral) {
            role_[r.address] = kRolePlain;
            regMask_[r.address] = r.bits;
        }
    reg("IAR0", kRoleIar0);
    reg("IAR1", kRoleIar1);
    reg("IAR2", kRoleIar2);
    reg("ACC", kRoleAcc);
    reg("PCL", kRolePcl);
    aTblh_ = reg("TBLH", kRoleTblh);
    aStatus_ = reg("STATUS", kRoleStatus);
    aIntc_ = reg("INTC0", kRoleIntc);
    reg("TMR", kRoleTmr);
    aTmrc_ = reg("TMRC", kRoleTmrc);
    aTbc_ = reg("TBC", kRoleTbc);
    aLcdc_ = reg("LCDC", kRoleLcdc);
    aBp_ = chip_.Address("BP");
    aPbp_ = chip_.Address("PBP");
    aTblp_ = chip_.Address("TBLP");
    aTbhp_ = chip_.Address("TBHP");
    aMp0_ = chip_.Address("MP0");
    aMp1_ = chip_.extended ? chip_.Address("MP1L") : chip_.Address("MP1");
    aMp1h_ = chip_.Address("MP1H");
    aMp2_ = chip_.Address("MP2L");
    aMp2h_ = chip_.Address("MP2H");
    hasTimeBase_ = aTbc_ >= 0;
    banked_ = romMask_ >= 8192;
    // IAR0 reaches bank 0 through MP0; IAR1 the bank BP bits 0-4 select through MP1 (standard
    // core) or MP1H:MP1L (extended); IAR2 MP2H:MP2L.
    auto byte = [&](int32_t a) -> const RamByte* { return a < 0 ? &none_ : &ram_[a]; };
    const int32_t lo[3] = {aMp0_, aMp1_, aMp2_};
    const int32_t hi[3] = {-1, chip_.extended ? aMp1h_ : aBp_, aMp2h_};
    for (int i = 0; i < 3; ++i) {
        iarLo_[i] = byte(lo[i]);
        iarHi_[i] = byte(hi[i]);
        iarHiMask_[i] = hi[i] < 0 ? 0 : (i == 1 && !chip_.extended ? 0x1F : 0xFF);
    }
    const char* ports[3] = {"PA", "PB", "PC"};
    const char* controls[3] = {"PAC", "PBC", "PCC"};
    for (int p = 0; p < 3; ++p) {
        int32_t d = reg(ports[p], kRolePort);
        int32_t c = reg(controls[p], kRolePortControl);
        if (d < 0 || c < 0) break;
        aPort_[p] = d;
        portMask_[p] = regMask_[d];
        portCount_ = p + 1;
    }
    for (uint32_t a = 0; a < 0x10000; ++a) kind_[a] = PlainKind(a);
    go_.assign(words, nullptr);
    static const void* const* const bodies = [this] {
        const void* const* t = nullptr;
        Threaded(&t);
        return t;
    }();
    bodies_ = bodies;
    // Each form's operation, found once: the words of the whole program space are decoded below.
    formSemantics_.reserve(chip_.forms.size());
    for (const InstructionForm& f : chip_.forms) formSemantics_.push_back(FindSemantics(f.mnemonic, f.shape, f.words));
    DecodeAll();
    SetTraceDepth(4 * 2048);
    PowerOnReset();
}

Core::~Core() = default;

uint8_t Core::PlainKind(uint32_t a) const {
    if (baseKind_[a] == kReg) {
        if (role_[a & 0xFF] == kRoleStatus) return kStatusReg;
        if (role_[a & 0xFF] == kRoleAcc) return kAccReg;
        if (role_[a & 0xFF] == kRolePlain) return kPlainReg;
        if (role_[a & 0xFF] >= kRoleIar0 && role_[a & 0xFF] <= kRoleIar2)
            return static_cast<uint8_t>(kIarReg + (role_[a & 0xFF] - kRoleIar0));
    }
    return baseKind_[a];
}

// --- program memory ---

Decoded Core::DecodeWords(uint16_t first, uint16_t second) const {
    Decoded d;
    const uint16_t w[2] = {first, second};
    for (size_t i = 0; i < chip_.forms.size(); ++i) {
        const InstructionForm& f = chip_.forms[i];
        if ((w[0] & f.fixed[0]) != f.templ[0]) continue;
        if (f.words == 2 && (w[1] & f.fixed[1]) != f.templ[1]) continue;
        const Semantics* s = formSemantics_[i];
        if (!s) continue;
        d.op = s->op;
        d.words = f.words;
        d.cycles = static_cast<uint8_t>(s->cycles + (f.words - 1));
        for (const OperandSpec& o : f.operands) {
            uint32_t v = 0;
            for (const OperandField& b : o.fields)
                v |= ((static_cast<uint32_t>(w[b.word]) >> b.dest) & b.mask) << b.source;
            switch (o.cls) {
            case OperandClass::Bit:
                d.arg = static_cast<uint16_t>(v >> 3);
                d.bit = static_cast<uint8_t>(v & 7);
                break;
            case OperandClass::Immediate:
                d.arg = static_cast<uint16_t>(v & 0xFF);
                break;
            default:
                d.arg = static_cast<uint16_t>(v);
            }
        }
        break;
    }
    d.entry = static_cast<uint8_t>(static_cast<uint8_t>(d.op) + (d.words == 2 ? kEntries : 0));
    return d;
}

void Core::Place(uint32_t address, Decoded d) {
    // Bit 0: a code break (kept); bit 1: no instruction, which stops a run as a break does.
    d.brk = static_cast<uint8_t>((code_[address].brk & 1) | (d.op == Op::Undefined ? 2 : 0));
    code_[address] = d;
    Bind(address);
}

void Core::Decode(uint32_t address) {
    address &= romMask_;
    Place(address, DecodeWords(rom_[address], rom_[(address + 1) & romMask_]));
}

void Core::DecodeAll() {
    // A run of equal words (the blank rest of a program, the whole space of a new core) is
    // decoded once: a word's form depends on it and the word after it alone.
    uint32_t pair = 0;
    Decoded d;
    for (uint32_t a = 0; a <= romMask_; ++a) {
        const uint32_t next = rom_[a] | static_cast<uint32_t>(rom_[(a + 1) & romMask_]) << 16;
        if (a == 0 || next != pair) d = DecodeWords(rom_[a], rom_[(a + 1) & romMask_]);
        pair = next;
        Place(a, d);
    }
}

// The run loop's body for a word, from its decoded form, its break mark and what its data operand
// reaches now (a data break changes that).
void Core::Bind(uint32_t address) {
    address &= romMask_;
    const Decoded& d = code_[address];
    if (d.brk) {
        go_[address] = bodies_[kBoundCount * 2 * kEntries];
        return;
    }
    const uint8_t k = kind_[d.arg];
    const uint8_t bound = k == kRam                                 ? kBoundRam
                          : k == kStatusReg                         ? kBoundStatus
                          : k == kPlainReg                          ? kBoundPlain
                          : static_cast<uint8_t>(k - kIarReg) < 3 ? kBoundIar
                                                                    : kBoundAny;
    go_[address] = bodies_[(bound * 2 + (d.words == 2 ? 1 : 0)) * kEntries + static_cast<uint8_t>(d.op)];
}

bool Core::LoadProgram(const std::vector<uint16_t>& words) {
    if (words.size() > chip_.romWords) return false;
    std::copy(words.begin(), words.end(), rom_.begin());
    DecodeAll();
    return true;
}

uint16_t Core::ReadCode(uint32_t address) const { return address < chip_.romWords ? rom_[address] : 0; }

bool Core::WriteCode(uint32_t address, uint16_t word) {
    if (address >= chip_.romWords) return false;
    rom_[address] = word;
    Decode(address);
    Decode(address - 1);  // a two-word instruction before it carries this word
    return true;
}

// --- data memory ---

bool Core::IsDataAddress(uint32_t a) const {
    if (a > 0xFFFF) return false;
    if (baseKind_[a] == kReg) return role_[a & 0xFF] != kRoleAbsent;
    return baseKind_[a] != kNone;
}

uint8_t Core::ReadData(uint32_t address) {
    if (address > 0xFFFF) return 0;
    if (baseKind_[address] == kReg) {
        uint32_t o = address & 0xFF;
        // The debugger sees where the program stands: the instruction that runs next.
        if (role_[o] == kRolePcl) return static_cast<uint8_t>(pc_ & 0xFF);
        return ReadReg(o);
    }
    return baseKind_[address] == kNone ? 0 : static_cast<uint8_t>(ram_[address]);
}

bool Core::WriteData(uint32_t address, uint8_t value) {
    if (!IsDataAddress(address)) return false;
    if (baseKind_[address] == kReg) {
        uint32_t o = address & 0xFF;
        if (role_[o] == kRolePcl || role_[o] == kRoleTblh) return false;
        WriteReg(o, value);
        return true;
    }
    if (baseKind_[address] == kLcd) lcdChanged = true;
    ram_[address] = static_cast<RamByte>(value);
    return true;
}

// The program bank that JMP and CALL take.
[[gnu::always_inline]] inline uint32_t Core::Bank() const {
    if (chip_.extended) return aPbp_ >= 0 ? (static_cast<uint8_t>(ram_[aPbp_]) & 7) : 0;
    return aBp_ >= 0 ? (static_cast<uint8_t>(ram_[aBp_]) >> 5) & 7 : 0;
}

uint8_t Core::SlowRead(uint32_t a) {
    uint8_t k = kind_[a];
    uint8_t v;
    switch (k & ~kWatched) {
    case kRam:
    case kLcd: v = static_cast<uint8_t>(ram_[a]); break;
    case kReg:
    case kStatusReg:
    case kAccReg:
    case kPlainReg:
    case kIarReg:
    case kIarReg + 1:
    case kIarReg + 2: v = ReadReg(a & 0xFF); break;
    default: v = 0;
    }
    if (k & kWatched) CheckDataBreak(a, v, false);
    return v;
}

void Core::SlowWrite(uint32_t a, uint8_t v) {
    uint8_t k = kind_[a];
    switch (k & ~kWatched) {
    case kRam: ram_[a] = static_cast<RamByte>(v); break;
    case kLcd:
        ram_[a] = static_cast<RamByte>(v);
        lcdChanged = true;
        break;
    case kReg:
    case kStatusReg:  // the fast path leaves a write to STATUS, and a watched register, to this one
    case kAccReg:
    case kPlainReg:
    case kIarReg:
    case kIarReg + 1:
    case kIarReg + 2: WriteReg(a & 0xFF, v); break;
    default: break;
    }
    if (k & kWatched) CheckDataBreak(a, v, true);
}

uint8_t Core::ReadReg(uint32_t o) {
    switch (role_[o]) {
    case kRolePlain:
    case kRolePortControl:
    case kRoleTblh:
    case kRoleTbc:
    case kRoleTmrc:
    case kRoleLcdc:
    case kRoleDevice: return static_cast<uint8_t>(ram_[o]);
    case kRoleIar0:
    case kRoleIar1:
    case kRoleIar2: {
        uint32_t t = Indirect(role_[o] - kRoleIar0);
        if (t > 0xFFFF) return 0;
        uint8_t tk = baseKind_[t];
        if (tk == kReg) {
            uint8_t r = role_[t & 0xFF];
            if (r == kRoleIar0 || r == kRoleIar1 || r == kRoleIar2) return 0;
        }
        return Rd(t);
    }
    case kRoleAcc: return a_;
    case kRolePcl: return static_cast<uint8_t>(npc_ & 0xFF);
    case kRoleStatus: return st_ & 0x3F;
    case kRoleIntc:
        SyncTimers();
        return static_cast<uint8_t>(ram_[o]);
    case kRoleTmr:
        SyncTimers();
        return tmr_;
    case kRolePort: {
        for (int p = 0; p < portCount_; ++p)
            if (static_cast<uint32_t>(aPort_[p]) == o) return PortPins(p);
        return 0;
    }
    default: return 0;
    }
}

void Core::WriteReg(uint32_t o, uint8_t v) {
    uint8_t mask = regMask_[o];
    switch (role_[o]) {
    case kRolePlain: ram_[o] = static_cast<RamByte>(v & mask); break;
    case kRoleIar0:
    case kRoleIar1:
    case kRoleIar2: {
        uint32_t t = Indirect(role_[o] - kRoleIar0);
        if (t > 0xFFFF) return;
        if (baseKind_[t] == kReg) {
            uint8_t r = role_[t & 0xFF];
            if (r == kRoleIar0 || r == kRoleIar1 || r == kRoleIar2) return;
        }
        Wr(t, v);
        break;
    }
    case kRoleAcc: a_ = v; break;
    case kRolePcl:
        npc_ = ((npc_ & ~0xFFu) | v) & romMask_;
        cycles_ += pclCost_;
        pclAt_ = cycles_;
        break;
    case kRoleTblh: break;  // read-only
    case kRoleStatus: st_ = static_cast<uint8_t>((st_ & (kPdf | kTo)) | (v & 0x0F)); break;
    case kRoleIntc:
        SyncTimers();
        ram_[o] = static_cast<RamByte>(v & mask);
        eventAt_ = cycles_;
        break;
    case kRoleTmr:
        SyncTimers();
        tmr_ = tmrPreload_ = v;
        eventAt_ = cycles_;
        break;
    case kRoleTmrc:
    case kRoleTbc:
        SyncTimers();
        ram_[o] = static_cast<RamByte>(v & mask);
        if (role_[o] == kRoleTbc) tbNext_ = kNever;
        eventAt_ = cycles_;
        break;
    case kRolePort: ram_[o] = static_cast<RamByte>(v & mask); break;
    case kRolePortControl: {
        // A pin that turns into an input may show a falling edge on PA0.
        bool pa0Before = aPort_[0] >= 0 && (PortPins(0) & 1);
        ram_[o] = static_cast<RamByte>(v & mask);
        if (aPort_[0] >= 0 && static_cast<uint32_t>(aPort_[0] + 1) == o && pa0Before && !(PortPins(0) & 1) &&
            (v & 1) && aIntc_ >= 0) {
            ram_[aIntc_] = static_cast<RamByte>(static_cast<uint8_t>(ram_[aIntc_]) | kEif);
            eventAt_ = cycles_;
        }
        break;
    }
    case kRoleLcdc:
        ram_[o] = static_cast<RamByte>(v & mask);
        lcdChanged = true;
        break;
    case kRoleDevice:
        ram_[o] = static_cast<RamByte>(v);
        for (const auto& [offset, written] : devices_)
            if (offset == o) written(o, v);
        break;
    default: break;
    }
}

void Core::AttachRegisters(const std::vector<uint32_t>& offsets, std::function<void(uint32_t, uint8_t)> written) {
    for (uint32_t o : offsets) {
        if (o >= chip_.firstGeneral) continue;
        role_[o] = kRoleDevice;
        devices_.emplace_back(o, written);
        for (uint32_t b = 0; b < chip_.dataBanks; ++b) {
            const uint32_t a = b * 256 + o;
            kind_[a] = static_cast<uint8_t>(PlainKind(a) | (kind_[a] & kWatched));
        }
    }
    for (uint32_t a = 0; a <= romMask_; ++a) Bind(a);
}

// --- ports, LCD ---

uint8_t Core::PortPins(int p) const {
    if (p < 0 || p >= portCount_) return 0;
    uint8_t latch = static_cast<uint8_t>(ram_[aPort_[p]]);
    uint8_t ctrl = static_cast<uint8_t>(ram_[aPort_[p] + 1]);
    return static_cast<uint8_t>(((latch & ~ctrl) | (pinLevel_[p] & ctrl)) & portMask_[p]);
}

void Core::DrivePins(int p, uint8_t level) {
    if (p < 0 || p >= portCount_) return;
    bool before = PortPins(p) & 1;
    pinLevel_[p] = level;
    uint8_t ctrl = static_cast<uint8_t>(ram_[aPort_[p] + 1]);
    if (p == 0 && before && !(PortPins(0) & 1) && (ctrl & 1) && aIntc_ >= 0) {
        ram_[aIntc_] = static_cast<RamByte>(static_cast<uint8_t>(ram_[aIntc_]) | kEif);
        eventAt_ = cycles_;
    }
}

bool Core::lcdOn() { return aLcdc_ >= 0 && (static_cast<uint8_t>(ram_[aLcdc_]) & 1); }

// --- reset ---

void Core::ResetRegisters(bool watchdog) {
    for (uint32_t o = 0; o < chip_.firstGeneral; ++o) ram_[o] = RamByte{0};
    for (int p = 0; p < portCount_; ++p) {
        ram_[aPort_[p]] = static_cast<RamByte>(portMask_[p]);
        ram_[aPort_[p] + 1] = static_cast<RamByte>(portMask_[p]);
    }
    a_ = 0;
    st_ = watchdog ? kTo : 0;
    pc_ = npc_ = 0;
    halted_ = false;
    stackTop_ = stackDepth() - 1;
    stackCount_ = 0;
    stackOverflowed_ = false;
    tmr_ = tmrPreload_ = 0;
    tmrSync_ = cycles_;
    tbNext_ = kNever;
    wdtStart_ = cycles_;
    eventAt_ = cycles_;
}

void Core::PowerOnReset() {
    for (uint32_t a = 0; a < 0x10000; ++a)
        if (baseKind_[a] != kReg) ram_[a] = RamByte{0};
    std::fill(stack_.begin(), stack_.end(), 0);
    ResetRegisters(false);
}

void Core::SoftwareReset() { ResetRegisters(false); }

void Core::SetCycles(uint64_t c) {
    cycles_ = c;
    pclAt_ = kNever;
    tmrSync_ = c;
    tbNext_ = kNever;
    wdtStart_ = c;
    nextTick_ = tickPeriod_ ? c + tickPeriod_ : kNever;
    eventAt_ = c;
}

void Core::SetWatchdogEnabled(bool on) {
    wdtOn_ = on;
    wdtStart_ = cycles_;
    eventAt_ = cycles_;
}

// --- stack: a ring of full PC values; a push onto a full stack overwrites the oldest entry ---

void Core::Push(uint32_t v) {
    uint32_t depth = stackDepth();
    stackTop_ = stackTop_ + 1 == depth ? 0 : stackTop_ + 1;  // no division on every call
    stack_[stackTop_] = static_cast<uint16_t>(v);
    if (stackCount_ < depth)
        ++stackCount_;
    else
        stackOverflowed_ = true;
}

uint32_t Core::Pop() {
    uint32_t depth = stackDepth();
    uint32_t v = stack_[stackTop_];
    stackTop_ = stackTop_ == 0 ? depth - 1 : stackTop_ - 1;
    if (stackCount_ > 0) --stackCount_;
    return v & romMask_;
}

uint16_t Core::StackEntry(uint32_t level) const {
    uint32_t depth = stackDepth();
    uint32_t bottom = (stackTop_ + depth + 1 - stackCount_) % depth;
    return stack_[(bottom + level) % depth];
}

void Core::SetStackEntry(uint32_t level, uint16_t value) {
    uint32_t depth = stackDepth();
    uint32_t bottom = (stackTop_ + depth + 1 - stackCount_) % depth;
    stack_[(bottom + level) % depth] = value;
}

void Core::SetStackCount(uint32_t count) {
    uint32_t depth = stackDepth();
    uint32_t bottom = (stackTop_ + depth + 1 - stackCount_) % depth;
    stackCount_ = std::min(count, depth);
    stackTop_ = (bottom + depth + stackCount_ - 1) % depth;
}

// --- breaks ---

void Core::SetBreak(int slot, const BreakSpec& spec) {
    if (slot < 0 || slot >= kBreakSlots) return;
    breaks_[slot] = spec;
    RebuildCodeBreaks();
    RebuildWatch();
}

void Core::SetBreaks(const BreakSpec* specs, int count) {
    for (int i = 0; i < kBreakSlots; ++i) breaks_[i] = i < count ? specs[i] : BreakSpec{};
    RebuildCodeBreaks();
    RebuildWatch();
}

void Core::SetRunToAddress(int32_t address) {
    runTo_ = address;
    RebuildCodeBreaks();
}

// The addresses below `limit` that a break's address and mask stand for.
template <typename F>
static void ForMatches(const BreakSpec& b, uint32_t limit, F f) {
    // limit is a power of two: a mask that holds every address bit names one address.
    uint32_t low = limit - 1;
    if ((b.addressMask & low) == low) {
        if ((b.address & b.addressMask & ~low) == 0) f(b.address & low);
        return;
    }
    for (uint32_t a = 0; a < limit; ++a)
        if (((a ^ b.address) & b.addressMask) == 0) f(a);
}

void Core::RebuildCodeBreaks() {
    for (uint32_t a : marked_) {
        code_[a].brk &= static_cast<uint8_t>(~1);
        Bind(a);
    }
    marked_.clear();
    auto mark = [&](uint32_t a) {
        if (!(code_[a].brk & 1)) marked_.push_back(a);
        code_[a].brk |= 1;
    };
    for (const BreakSpec& b : breaks_)
        if (b.enabled && b.kind == 0) ForMatches(b, romMask_ + 1, mark);
    if (runTo_ >= 0) mark(static_cast<uint32_t>(runTo_) & romMask_);
    for (uint32_t a : marked_) Bind(a);
}

void Core::RebuildWatch() {
    for (uint32_t a : watched_) kind_[a] = PlainKind(a);
    watched_.clear();
    for (const BreakSpec& b : breaks_) {
        if (!b.enabled || b.kind == 0) continue;
        ForMatches(b, 0x10000, [&](uint32_t a) {
            if (baseKind_[a] == kNone || (kind_[a] & kWatched)) return;
            kind_[a] = static_cast<uint8_t>(baseKind_[a] | kWatched);  // the slow path, registers by role
            watched_.push_back(a);
        });
    }
    for (uint32_t a = 0; a <= romMask_; ++a) Bind(a);
}

void Core::CheckDataBreak(uint32_t a, uint8_t v, bool write) {
    for (int i = 0; i < kBreakSlots; ++i) {
        const BreakSpec& b = breaks_[i];
        if (!b.enabled || b.kind == 0) continue;
        if (!(b.kind & (write ? 2 : 1))) continue;
        if (((a ^ b.address) & b.addressMask) != 0) continue;
        if (((v ^ b.value) & b.valueMask) != 0) continue;
        dataBreakHit_ = true;
        lastBreak_ = i;
        eventAt_ = cycles_;
        return;
    }
}

// --- trace ---

void Core::SetTraceDepth(uint32_t frames) {
    trace_.assign(static_cast<size_t>(std::max<uint32_t>(frames, 1)) * kTraceRecord, 0);
    tracePos_ = traceCount_ = 0;
    traceWrapped_ = false;
}

uint8_t* Core::TraceRecord(uint32_t index) {
    uint32_t cap = traceCapacity();
    return trace_.data() + static_cast<size_t>(index % cap) * kTraceRecord;
}

void Core::Record(uint32_t pc) {
    uint8_t* r = trace_.data() + static_cast<size_t>(tracePos_) * kTraceRecord;
    r[0] = static_cast<uint8_t>(pc & 0xFF);
    r[1] = static_cast<uint8_t>(pc >> 8);
    r[2] = a_;
    r[3] = 0;
    r[4] = st_;
    if (++tracePos_ == traceCapacity()) {
        tracePos_ = 0;
        traceWrapped_ = true;
    }
    traceCount_ = (traceCount_ + 1) & 0xFFFF;
}

// --- timers and events ---

void Core::SyncTimers() {
    uint64_t now = cycles_;
    if (aTmrc_ >= 0) {
        uint8_t c = static_cast<uint8_t>(ram_[aTmrc_]);
        if (c & 0x10) {
            unsigned psc = c & 7;
            uint64_t ticks = (now >> psc) - (tmrSync_ >> psc);
            if (ticks) {
                uint64_t room = 256u - tmr_;
                if (ticks < room) {
                    tmr_ = static_cast<uint8_t>(tmr_ + ticks);
                } else {
                    ticks -= room;
                    uint64_t period = 256u - tmrPreload_;
                    tmr_ = static_cast<uint8_t>(tmrPreload_ + ticks % period);
                    if (aIntc_ >= 0) ram_[aIntc_] = static_cast<RamByte>(static_cast<uint8_t>(ram_[aIntc_]) | kTf);
                }
            }
        }
    }
    tmrSync_ = now;
    if (hasTimeBase_) {
        uint8_t c = static_cast<uint8_t>(ram_[aTbc_]);
        if (c & 0x10) {
            unsigned shift = 8 + (c & 7);
            if (tbNext_ == kNever) tbNext_ = ((now >> shift) + 1) << shift;
            if (now >= tbNext_) {
                if (aIntc_ >= 0) ram_[aIntc_] = static_cast<RamByte>(static_cast<uint8_t>(ram_[aIntc_]) | kTbf);
                tbNext_ = ((now >> shift) + 1) << shift;
            }
        } else {
            tbNext_ = kNever;
        }
    }
}

bool Core::InterruptPending(bool needEmi) const {
    if (aIntc_ < 0) return false;
    uint8_t i = static_cast<uint8_t>(ram_[aIntc_]);
    if (needEmi && !(i & kEmi)) return false;
    return ((i & kEei) && (i & kEif)) || ((i & kEti) && (i & kTf)) || ((i & kEtbi) && (i & kTbf));
}

void Core::TakeInterrupt() {
    uint8_t i = static_cast<uint8_t>(ram_[aIntc_]);
    uint32_t vector;
    uint8_t flag;
    if ((i & kEei) && (i & kEif)) {
        vector = 0x04;
        flag = kEif;
    } else if ((i & kEti) && (i & kTf)) {
        vector = 0x08;
        flag = kTf;
    } else {
        vector = 0x0C;
        flag = kTbf;
    }
    Push(pc_);
    ram_[aIntc_] = static_cast<RamByte>(i & ~(kEmi | flag));
    pc_ = vector;
    cycles_ += 2;
    ++interrupts_;
    entered_ = true;
}

void Core::Schedule() {
    uint64_t next = limit_;
    if (stopFlag_) next = std::min(next, cycles_ + kPollCycles);
    next = std::min(next, nextTick_);
    if (aTmrc_ >= 0) {
        uint8_t c = static_cast<uint8_t>(ram_[aTmrc_]);
        if (c & 0x10) {
            unsigned psc = c & 7;
            uint64_t due = ((tmrSync_ >> psc) + (256u - tmr_)) << psc;
            next = std::min(next, due);
        }
    }
    if (tbNext_ != kNever) next = std::min(next, tbNext_);
    if (wdtOn_) next = std::min(next, wdtStart_ + kWatchdogCycles);
    if (InterruptPending(true)) next = cycles_;
    eventAt_ = next;
}

void Core::SetTick(uint64_t cycles, std::function<void()> tick) {
    tickPeriod_ = cycles;
    tick_ = std::move(tick);
    nextTick_ = cycles ? cycles_ + cycles : kNever;
    eventAt_ = cycles_;
}

// Everything due at the current cycle. Returns the reason to stop, or None to go on.
StopReason Core::Events() {
    for (;;) {
        if (dataBreakHit_) {
            dataBreakHit_ = false;
            eventAt_ = cycles_;
            return StopReason::DataBreak;
        }
        if (stopFlag_ && stopFlag_->load(std::memory_order_relaxed)) {
            eventAt_ = cycles_;
            return StopReason::StopRequest;
        }
        if (cycles_ >= limit_) {
            eventAt_ = cycles_;
            return StopReason::CycleLimit;
        }
        SyncTimers();
        if (cycles_ >= nextTick_) {
            // Ticks keep to their period: one that comes after a two-cycle instruction does not
            // put off the next, so that a simulated millisecond stays as long as the clock makes it.
            nextTick_ += tickPeriod_;
            if (nextTick_ <= cycles_) nextTick_ = cycles_ + tickPeriod_;
            if (tick_) tick_();
        }
        if (wdtOn_ && cycles_ >= wdtStart_ + kWatchdogCycles) {
            wdtStart_ = cycles_;
            if (halted_) {
                halted_ = false;
                st_ |= kTo;
            } else {
                ResetRegisters(true);
                entered_ = true;
            }
        }
        if (halted_ && InterruptPending(false)) halted_ = false;
        if (!halted_) {
            if (InterruptPending(true)) TakeInterrupt();
            Schedule();
            return StopReason::None;
        }
        // Halted: time passes up to the next event.
        Schedule();
        uint64_t next = eventAt_;
        if (next == kNever) return StopReason::Idle;
        if (next > cycles_) cycles_ = next;
    }
}

inline void Core::Execute(Decoded d) {
    const uint16_t m = d.arg;
    pclCost_ = d.cycles == d.words ? 1 : 0;
#define NPC npc_
#define CYC cycles_
#define ACC a_
#define ST st_
#define DUE eventAt_
#define SYNC_OUT()
#define SYNC_IN()
#define KIND kBoundAny
#define BIT d.bit
#define OP_IS(o) (d.op == Op::o)
#include "core_helpers.inc"
#define CASE(op) case Op::op:
#define NEXT break
#define FALLTHROUGH [[fallthrough]]
    switch (d.op) {
#include "core_ops.inc"
    }
#undef CASE
#undef NEXT
#undef FALLTHROUGH
#undef NPC
#undef CYC
#undef ACC
#undef ST
#undef DUE
#undef SYNC_OUT
#undef SYNC_IN
#undef KIND
#undef BIT
#undef OP_IS
#undef RD
#undef WR
}

uint16_t Core::TableWord(bool lastPage) {
    uint32_t lo = aTblp_ >= 0 ? static_cast<uint8_t>(ram_[aTblp_]) : 0;
    uint32_t page = lastPage ? (chip_.romWords - 1) >> 8 : (aTbhp_ >= 0 ? static_cast<uint8_t>(ram_[aTbhp_]) : 0);
    uint32_t a = page * 256 + lo;
    return a < chip_.romWords ? rom_[a] : 0;
}

// --- running ---

StopReason Core::Step() {
    lastBreak_ = -1;
    // A halted chip waits for its next wake-up, but a step never waits for ever.
    uint64_t savedLimit = limit_;
    limit_ = cycles_ + 64 * kWatchdogCycles;
    entered_ = false;
    StopReason r = Events();
    limit_ = savedLimit;
    if (r == StopReason::Idle || r == StopReason::StopRequest || r == StopReason::CycleLimit) return StopReason::None;
    if (r != StopReason::None) return r;
    // An interrupt entry (or a watchdog reset) is a step of its own: it ends at the vector.
    if (halted_ || entered_) return StopReason::None;
    const Decoded& d = code_[pc_];
    if (d.op == Op::Undefined) return StopReason::BadInstruction;
    npc_ = (pc_ + d.words) & romMask_;
    cycles_ += d.cycles;
    Execute(d);
    ++instructions_;
    if (traceOn_) Record(pc_);
    pc_ = npc_;
    if (dataBreakHit_) {
        dataBreakHit_ = false;
        return StopReason::DataBreak;
    }
    return StopReason::None;
}

// Every operation, in the order of Op.
#define OP_LIST(X)                                                                                    \
X(Undefined)                                                                                         \
X(AddM) X(AddMM) X(AddX) X(AdcM) X(AdcMM) X(SubM) X(SubMM) X(SubX) X(SbcM) X(SbcMM) X(SbcX) X(Daa)     \
X(AndM) X(AndMM) X(AndX) X(OrM) X(OrMM) X(OrX) X(XorM) X(XorMM) X(XorX)                                \
X(Cpl) X(Cpla) X(Inc) X(Inca) X(Dec) X(Deca) X(Rr) X(Rra) X(Rl) X(Rla) X(Rrc) X(Rrca) X(Rlc) X(Rlca)    \
X(Swap) X(Swapa)                                                                                     \
X(MovAM) X(MovMA) X(MovAX) X(Clr) X(Set) X(ClrBit) X(SetBit)                                         \
X(Sz) X(Sza) X(Snz) X(SzBit) X(SnzBit) X(Siz) X(Siza) X(Sdz) X(Sdza)                                 \
X(Jmp) X(Call) X(Ret) X(RetA) X(Reti) X(Tabrdc) X(Tabrdl) X(Itabrdc) X(Itabrdl)                      \
X(Halt) X(ClrWdt) X(Nop)                                                                             \
X(Count)

// The stop at a code break or at a word that is no instruction, with the state stored.
StopReason Core::CodeStop(Op op) {
    if (op == Op::Undefined) return StopReason::BadInstruction;
    lastBreak_ = -1;
    for (int i = 0; i < kBreakSlots; ++i)
        if (breaks_[i].enabled && breaks_[i].kind == 0 && ((pc_ ^ breaks_[i].address) & breaks_[i].addressMask) == 0) {
            lastBreak_ = i;
            break;
        }
    return StopReason::CodeBreak;
}

// The traced run: every operation ends with its own fetch of the next one and its own indirect
// jump, which the processor predicts far better than one shared jump. The next address is the
// word after this one: a two-word form enters its body through an entry of its own that adds the
// second word, so that no fetch waits for the decoded word before it to say its length.
template <bool kTrace>
StopReason Core::Loop() {
    static constexpr void* kLabels[] = {
#define OP_LABEL(op) &&L_##op,
#define OP_LABEL2(op) &&L2_##op,
        OP_LIST(OP_LABEL) OP_LIST(OP_LABEL2)
#undef OP_LABEL
#undef OP_LABEL2
    };
    static_assert(std::size(kLabels) == 2 * kEntries);
    const Decoded* const code = code_.data();
    const uint32_t mask = romMask_;
    // The program counter, next address, cycle count, accumulator, STATUS and the cycle of the
    // next event live in registers while the loop runs: through memory they would make long
    // chains of stores and loads from one instruction to the next.
    uint32_t pc = pc_, npc = npc_;
    uint64_t cyc = cycles_, due = eventAt_;
    uint8_t acc = a_, st = st_;
    uint64_t executed = 0;
    Decoded d;
    uint16_t m = 0;
#define NPC npc
#define CYC cyc
#define ACC acc
#define ST st
#define DUE due
#define SYNC_OUT() (npc_ = npc, cycles_ = cyc, a_ = acc, st_ = st, eventAt_ = due, pclCost_ = d.cycles == d.words ? 1 : 0)
#define SYNC_IN() (npc = npc_, cyc = cycles_, acc = a_, st = st_, due = eventAt_)
#define KIND kBoundAny
#define BIT d.bit
#define OP_IS(o) (d.op == Op::o)
#include "core_helpers.inc"

#define FETCH()                                                   \
    do {                                                          \
        if (cyc >= due) [[unlikely]] goto events;                 \
        d = code[pc];                                             \
        if (d.brk) [[unlikely]] goto stop;                        \
        m = d.arg;                                                \
        npc = (pc + 1) & mask;                                    \
        cyc += d.cycles;                                          \
        goto *kLabels[d.entry];                                   \
    } while (0)
#define CASE(op) L_##op:
#define NEXT                                                      \
    do {                                                          \
        ++executed;                                               \
        if constexpr (kTrace) {                                   \
            a_ = acc;                                             \
            st_ = st;                                             \
            Record(pc);                                           \
        }                                                         \
        pc = npc;                                                 \
        FETCH();                                                  \
    } while (0)
#define FALLTHROUGH

    FETCH();
#define OP_ENTRY2(op)              \
    L2_##op:                       \
    npc = (npc + 1) & mask;        \
    goto L_##op;
    OP_LIST(OP_ENTRY2)
#undef OP_ENTRY2
#include "core_ops.inc"

events: {
    pc_ = pc;
    npc_ = npc;
    cycles_ = cyc;
    a_ = acc;
    st_ = st;
    instructions_ += executed;
    executed = 0;
    StopReason r = Events();
    if (r != StopReason::None) return r;
    pc = pc_;
    cyc = cycles_;
    acc = a_;
    st = st_;
    due = eventAt_;
    FETCH();
}
stop:
    pc_ = pc;
    cycles_ = cyc;
    a_ = acc;
    st_ = st;
    eventAt_ = due;
    instructions_ += executed;
    return CodeStop(d.op);
#undef FETCH
#undef CASE
#undef NEXT
#undef FALLTHROUGH
#undef NPC
#undef CYC
#undef ACC
#undef ST
#undef DUE
#undef SYNC_OUT
#undef SYNC_IN
#undef KIND
#undef BIT
#undef OP_IS
#undef RD
#undef WR
}

// The run without trace, by direct threading: go_ holds the address of each word's body, and that
// body is the one for what the data operand reaches (ordinary RAM, STATUS, a plain register, an
// indirect register, or anything through the general access), so that the common accesses test nothing. A two-word
// form has an entry of its own that adds the second word, as in Loop; a code break or a word
// that is no instruction has the stop body. The bodies and the decoded words are two arrays of
// 8-byte entries, which the pc indexes without an address computation of its own.
StopReason Core::Threaded(const void* const** bodies) {
#define CAT_(a, b) a##b
#define CAT(a, b) CAT_(a, b)
#define BODY(op) &&CAT(PREFIX, op),
#define BODY2(op) &&CAT(PREFIX, CAT(W2_, op)),
    // By kind of operand (in the order of Bound), one-word and two-word entries, then the stop.
    static constexpr const void* kBodies[] = {
#define PREFIX TAny_
        OP_LIST(BODY) OP_LIST(BODY2)
#undef PREFIX
#define PREFIX TRam_
        OP_LIST(BODY) OP_LIST(BODY2)
#undef PREFIX
#define PREFIX TStatus_
        OP_LIST(BODY) OP_LIST(BODY2)
#undef PREFIX
#define PREFIX TPlain_
        OP_LIST(BODY) OP_LIST(BODY2)
#undef PREFIX
#define PREFIX TIar_
        OP_LIST(BODY) OP_LIST(BODY2)
#undef PREFIX
        &&stop,
    };
#undef BODY
#undef BODY2
    static_assert(std::size(kBodies) == kBoundCount * 2 * kEntries + 1);
    if (bodies) {
        *bodies = kBodies;
        return StopReason::None;
    }
    const Decoded* const code = code_.data();
    const void* const* const go = go_.data();
    const uint32_t mask = romMask_;
    uint32_t pc = pc_, npc = npc_;
    uint64_t cyc = cycles_, due = eventAt_;
    uint8_t acc = a_, st = st_;
    uint64_t executed = 0;
    uint16_t m = 0;
#define NPC npc
#define CYC cyc
#define ACC acc
#define ST st
#define DUE due
#define SYNC_OUT() (npc_ = npc, cycles_ = cyc, a_ = acc, st_ = st, eventAt_ = due, pclCost_ = code[pc].cycles == code[pc].words ? 1 : 0)
#define SYNC_IN() (npc = npc_, cyc = cycles_, acc = a_, st = st_, due = eventAt_)
#define BIT code[pc].bit
#define OP_IS(o) (code[pc].op == Op::o)
#include "core_helpers.inc"

#define FETCH()                                   \
    do {                                          \
        if (cyc >= due) [[unlikely]] goto events; \
        m = code[pc].arg;                         \
        npc = (pc + 1) & mask;                    \
        cyc += code[pc].cycles;                   \
        goto *go[pc];                             \
    } while (0)
#define CASE(op) CAT(PREFIX, op):
#define NEXT          \
    do {              \
        ++executed;   \
        pc = npc;     \
        FETCH();      \
    } while (0)
#define FALLTHROUGH
#define ENTRY2(op)                  \
    CAT(PREFIX, CAT(W2_, op)):      \
    npc = (npc + 1) & mask;         \
    goto CAT(PREFIX, op);

    FETCH();
#define PREFIX TAny_
#define KIND kBoundAny
    OP_LIST(ENTRY2)
#include "core_ops.inc"
#undef PREFIX
#undef KIND
#define PREFIX TRam_
#define KIND kBoundRam
    OP_LIST(ENTRY2)
#include "core_ops.inc"
#undef PREFIX
#undef KIND
#define PREFIX TStatus_
#define KIND kBoundStatus
    OP_LIST(ENTRY2)
#include "core_ops.inc"
#undef PREFIX
#undef KIND
#define PREFIX TPlain_
#define KIND kBoundPlain
    OP_LIST(ENTRY2)
#include "core_ops.inc"
#undef PREFIX
#undef KIND
#define PREFIX TIar_
#define KIND kBoundIar
    OP_LIST(ENTRY2)
#include "core_ops.inc"
#undef PREFIX
#undef KIND

events: {
    pc_ = pc;
    npc_ = npc;
    cycles_ = cyc;
    a_ = acc;
    st_ = st;
    instructions_ += executed;
    executed = 0;
    StopReason r = Events();
    if (r != StopReason::None) return r;
    pc = pc_;
    cyc = cycles_;
    acc = a_;
    st = st_;
    due = eventAt_;
    FETCH();
}
stop:
    pc_ = pc;
    cycles_ = cyc - code[pc].cycles;  // counted by the fetch, not executed
    a_ = acc;
    st_ = st;
    eventAt_ = due;
    instructions_ += executed;
    return CodeStop(code[pc].op);
#undef FETCH
#undef CASE
#undef NEXT
#undef FALLTHROUGH
#undef ENTRY2
#undef NPC
#undef CYC
#undef ACC
#undef ST
#undef DUE
#undef SYNC_OUT
#undef SYNC_IN
#undef BIT
#undef OP_IS
#undef RD
#undef WR
#undef CAT
#undef CAT_
}
#undef OP_LIST

StopReason Core::Run(uint64_t cycleLimit) {
    lastBreak_ = -1;
    limit_ = cycleLimit;
    // The instruction at a break address where the run starts is executed, not stopped at.
    StopReason r = StopReason::None;
    if ((code_[pc_].brk & 1) && !halted_) {
        r = Step();
        if (r == StopReason::None && cycles_ >= limit_) r = StopReason::CycleLimit;
    }
    if (r == StopReason::None) {
        eventAt_ = cycles_;
        r = traceOn_ ? Loop<true>() : Threaded(nullptr);
    }
    limit_ = kNever;
    return r;
}

} // namespace simcore
