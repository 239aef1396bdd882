/*
 * Emulates a USB in-circuit emulator behind a HID link. A command either does its work at once,
 * leaves a reply for Reply to fetch, or opens a data phase that the next ReadData or WriteData has
 * to match in direction and size. The bytes come from numbered memory spaces, backed by a
 * simulated core where one is loaded and by plain arrays otherwise, and one mutex guards the
 * device state across handles. The rest registers the device with the virtual HID layer and, on
 * request, lets one process serve it to others over a Unix socket, with the same handle interface
 * on both sides.
 */
#include "virtual/usbice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "devicelinks.h"
#include "machine/iceport.h"
#include "pccounter.h"
#include "simcore/core.h"
#include "platform/le.h"
#include "platform/sync.h"
#include "platform/tempfile.h"

namespace virt {

namespace {

// The ICE's program counter runs one ahead of the instruction it executes (a jump to a makes it
// a + 1) and counts in its low 13 bits, so the word before it is the executing instruction.

class UsbIceHandle : public plat::HidLink {
public:
    // Holds a share of the device, so the device lives at least as long as an open handle on it.
    explicit UsbIceHandle(std::shared_ptr<UsbIce> ice) : ice_(std::move(ice)) {}
    bool Command(const uint8_t* data, size_t size) override { return ice_->Command(data, size); }
    bool Reply(uint8_t* data, size_t size) override { return ice_->Reply(data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return ice_->ReadData(data, size); }
    bool WriteData(const uint8_t* data, size_t size) override { return ice_->WriteData(data, size); }
    bool Attributes(uint16_t* v, uint16_t* p, uint16_t* n) override { return ice_->Attributes(v, p, n); }

private:
    std::shared_ptr<UsbIce> ice_;
};

// The trace memory as the self-test sees it: 0x4000 words.
constexpr size_t kCodeBytes = 0x20000, kTraceBytes = 0x4000 * 2, kRamBytes = 0x10000, kOptionBytes = 256,
                 kBreakBytes = 8192, kAreaBytes = 0x200, kInfoBytes = 0x10000;

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Gives upper-case pairs parted by spaces, so the bytes 5 and 0 become "05 00". The buffer of four
// holds the space, two digits and the terminator.
std::string HexOf(const uint8_t* d, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", d[i]);
        s += b;
    }
    return s;
}

} // namespace

// Without a chip core_ stays null and the byte arrays alone answer. The info space starts as 0xFF,
// the others as zero.
UsbIce::UsbIce(std::optional<simcore::ChipModel> chip)
    : code_(kCodeBytes, 0), trace_(kTraceBytes, 0), ram_(kRamBytes, 0), option_(kOptionBytes, 0),
      break_(kBreakBytes, 0), area_(kAreaBytes, 0), info_(kInfoBytes, 0xFF) {
    option_[0] = hw::kLiveCoreType;
    option_[1] = 0x02;
    option_[64] = 0x10;
    option_[65] = 0x20;
    option_[66] = 0x01;
    option_[7] = 1;  // option word 0, kept as value + 1
    if (chip) {
        core_ = std::make_unique<simcore::Core>(std::move(*chip));
        core_->PowerOnReset();
        // Kept as the depth plus one, so a core with 8 stack levels reads as 9, the same value
        // that is given when there is no core.
        option_[9] = uint8_t(core_->stackDepth() + 1);
    } else {
        option_[9] = 9;
    }
}

UsbIce::~UsbIce() {
    // The runner was handed core_ and m_ in Start, so it has to stop before the members are
    // destroyed.
    runner_.Stop();
}

// Opening takes one entry from the fault queue, as a transfer does; only Disconnect makes it fail,
// and another fault taken here is used up. The device must be owned by a shared_ptr, since the
// handle is made from shared_from_this.
std::unique_ptr<plat::HidLink> UsbIce::Open() {
    {
        std::lock_guard<std::mutex> g(m_);
        if (TakeFault() == Fault::Disconnect) return nullptr;
    }
    return std::make_unique<UsbIceHandle>(shared_from_this());
}

// Picks the fault for the current call; the caller holds m_. An injected fault comes first, and
// the environment is asked only when none is queued and following it is on. The variable is read
// anew each time, so a change takes effect at the next call.
Fault UsbIce::TakeFault() {
    callFault_ = faults_.Take();
    if (callFault_ == Fault::None && followEnvironment_) {
        const char* env = std::getenv("QXVUICE_FAULT");
        if (auto f = ParseFault(env ? env : "")) callFault_ = *f;
    }
    return callFault_;
}

// Does nothing without a core, as the EEPROM is attached to the core itself.
void UsbIce::AttachEeprom(const EepromLayout& layout) {
    std::lock_guard<std::mutex> g(m_);
    if (!core_) return;
    dataEeprom_ = std::make_unique<DataEeprom>(layout);
    dataEeprom_->Attach(*core_);
}

std::vector<uint8_t> UsbIce::EepromCells() {
    std::lock_guard<std::mutex> g(m_);
    return dataEeprom_ ? dataEeprom_->cells() : std::vector<uint8_t>{};
}

// Records and prints the text, then returns false so that a caller can refuse a transfer in a
// single return statement.
bool UsbIce::Refuse(const std::string& text) {
    violations_.push_back(text);
    std::fprintf(stderr, "virtual USB ICE: %s\n", text.c_str());
    return false;
}

// A size of 0 marks an unknown space, which Command refuses before any phase opens.
size_t UsbIce::SpaceSize(uint8_t space) const {
    switch (space) {
    case 0: return kCodeBytes;
    case 1: return kTraceBytes;
    case 2: return kRamBytes;
    case 3: return kOptionBytes;
    case 4: return kBreakBytes;
    case 5: return kAreaBytes;
    default: return 0;
    }
}

// Keyed by space and byte address. A mask of 0 takes the entry out, after which the cell reads as
// stored again.
void UsbIce::StickBits(int space, uint32_t address, uint8_t mask) {
    std::lock_guard<std::mutex> g(m_);
    if (mask)
        worn_[{space, address}] = mask;
    else
        worn_.erase({space, address});
}

// Worn bits read as 0 while the cell keeps its value: 0xFF under a mask of 0x81 reads as 0x7E.
// Going through here instead of Cell is what makes the wear visible.
uint8_t UsbIce::Read(uint8_t space, uint32_t a) {
    const uint8_t v = Cell(space, a);
    if (worn_.empty()) return v;
    auto it = worn_.find({space, a});
    return it == worn_.end() ? v : uint8_t(v & ~it->second);
}

// Gives the value before wear. The address must already lie inside the space, as nothing here
// checks it.
uint8_t UsbIce::Cell(uint8_t space, uint32_t a) {
    switch (space) {
    case 0:
        // Code is addressed in bytes but the core stores words: byte 5 is the high half of word 2.
        // Addresses past the chip's ROM fall back to the array.
        if (core_ && a / 2 < core_->chip().romWords) {
            uint16_t w = core_->ReadCode(a / 2);
            return uint8_t(a & 1 ? w >> 8 : w);
        }
        return code_[a];
    case 1: return trace_[a];
    case 2: return core_ ? core_->ReadData(a) : ram_[a];
    case 3:
        if (core_) {
            // With a core, these option bytes are computed from its present state instead of the
            // stored array: stack count, program counter (at two places), the low 32 bits of the
            // cycle count, and the stack.
            uint32_t pc = CounterOf(core_->pc());
            uint64_t cycles = core_->cycles();
            if (a == 10) return uint8_t(core_->stackCount());
            if (a == 11 || a == 75) return uint8_t(pc);
            if (a == 12 || a == 76) return uint8_t(pc >> 8);
            if (a >= 16 && a < 20) return uint8_t(cycles >> (8 * (a - 16)));
            if (a >= 32 && a < 64) {
                // Two bytes for an entry, low half first, so offset 35 is the high half of entry
                // 1. Entries beyond the core's depth read as 0.
                uint16_t e = (a - 32) / 2 < core_->stackDepth() ? core_->StackEntry((a - 32) / 2) : 0;
                return uint8_t(a & 1 ? e >> 8 : e);
            }
        } else if (a == 11 || a == 75 || a == 12 || a == 76) {
            return uint8_t(a == 11 || a == 75 ? pc_ : pc_ >> 8);
        }
        return option_[a];
    case 4: return break_[a];
    default: return area_[a];
    }
}

// The counterpart of Cell, with the same need for an address inside the space. Wear is not applied
// on the way in, only when reading.
void UsbIce::Write(uint8_t space, uint32_t a, uint8_t v) {
    switch (space) {
    case 0:
        code_[a] = v;
        // The core takes whole words, so the byte goes into the array first and the word is then
        // built from both halves there. Writing byte 5 sends bytes 4 and 5 as word 2.
        if (core_ && a / 2 < core_->chip().romWords) core_->WriteCode(a / 2, plat::GetU16LE(&code_[a & ~1u]));
        break;
    case 1: trace_[a] = v; break;
    case 2:
        if (core_)
            core_->WriteData(a, v);
        else
            ram_[a] = v;
        break;
    case 3: {
        // The bits of option byte 6 that go from 0 to 1, worked out before the old value is
        // overwritten. Changing 0x01 to 0x05 gives 0x04, so only window 2 gets a fresh snapshot
        // and window 0 keeps the one it has.
        const uint8_t opened = uint8_t(a == 6 ? v & ~option_[6] : 0);
        option_[a] = v;
        for (int area = 0; area < 4; ++area)
            if (opened >> area & 1) WatchWindow(area);
        if (core_ && a == 10) core_->SetStackCount(v);
        if (core_ && a >= 16 && a < 20) {
            const unsigned shift = 8 * (a - 16);
            // Replaces one byte of the count and keeps the rest, including the upper 32 bits that
            // these four offsets do not reach. Offset 17 changes bits 8 to 15.
            core_->SetCycles((core_->cycles() & ~(uint64_t(0xFF) << shift)) | uint64_t(v) << shift);
        }
        if (core_ && a >= 32 && a < 64 && (a - 32) / 2 < core_->stackDepth())
            core_->SetStackEntry((a - 32) / 2, plat::GetU16LE(&option_[a & ~1u]));
        break;
    }
    case 4: break_[a] = v; break;
    default:
        area_[a] = v;
        // The first 16 bytes describe four windows of four bytes each. A changed description makes
        // the old snapshot meaningless, so it is taken again.
        if (a < 16) WatchWindow(int(a / 4));
        break;
    }
}

// Rebuilds the core's whole break list from the map, so cleared bits drop out as well; an empty
// map passes a count of 0.
void UsbIce::ApplyBreaks() {
    if (!core_) return;
    // The break map marks addresses; the core takes the first eight as address breaks.
    simcore::BreakSpec specs[simcore::Core::kBreakSlots];
    int n = 0;
    for (uint32_t i = 0; i < kBreakBytes && n < simcore::Core::kBreakSlots; ++i)
        for (int bit = 0; bit < 8 && n < simcore::Core::kBreakSlots; ++bit)
            if (break_[i] >> bit & 1) {
                specs[n].enabled = true;
                specs[n].kind = 0;
                // One bit stands for one address: bit 3 of byte 2 is address 19. The map's 8192
                // bytes cover exactly the 16-bit range, so the cast loses nothing.
                specs[n].address = uint16_t(i * 8 + uint32_t(bit));
                specs[n].addressMask = 0xFFFF;
                ++n;
            }
    core_->SetBreaks(specs, n);
}

// Checks and runs one command of 1 to 8 bytes, whose first byte selects it. A command that is
// malformed is still recorded in commands_ and also noted as a violation.
bool UsbIce::Command(const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    // These faults return before anything is recorded or reset, so a reply or data phase left by
    // an earlier command stays pending.
    if (f == Fault::Disconnect || f == Fault::Busy) return false;
    if (!d || n < 1 || n > 8) return Refuse("a command of " + std::to_string(n) + " bytes");
    commands_.emplace_back(d, d + n);
    // A new command cancels whatever the previous one left open, so stale replies and data phases
    // cannot be picked up later.
    phase_ = Phase::Idle;
    replyDue_ = false;
    auto bad = [&] { return Refuse("command " + HexOf(d, n)); };
    switch (d[0]) {
    case 0x05:
        // With a second byte of 0 the third one starts (1) or halts (0); the values 2 to 5 need a
        // third byte of 0.
        if (n != 3 || (d[1] == 0 ? d[2] > 1 : (d[1] < 2 || d[1] > 5 || d[2] != 0))) return bad();
        if (d[1] == 0 && d[2] == 1) {
            Start();
        } else {
            // Every form but the start halts first, and the resets follow on the halted core. The
            // value 4 only clears status0_ after that.
            Halt();
            if (core_ && d[1] == 2) core_->SoftwareReset();
            if (core_ && (d[1] == 3 || d[1] == 5)) core_->PowerOnReset();
            if (d[1] == 4) status0_ = 0;
        }
        return true;
    case 0x09:
        // The ranges are those of a month, day, hour and minute. The values are checked but not
        // kept.
        if (n != 8 || (d[1] & 0x0F) < 1 || (d[1] & 0x0F) > 12 || d[2] < 1 || d[2] > 31 || d[3] > 23 || d[4] > 59 ||
            !AllZero(d + 5, 3))
            return bad();
        return true;
    case 0x0A: {
        if (n != 8 || !AllZero(d + 3, 5) || (d[2] & 0x38) != 0x28) return bad();
        uint16_t w = plat::GetU16LE(d + 1);
        // The target comes packed in a word: its low 11 bits stay in place, and bits 14 and 15
        // move down to 11 and 12. The word 0x6834 passes the check above, since 0x68 & 0x38 is
        // 0x28, and gives 0x0034 | 0x0800 = 0x0834.
        uint16_t pc = uint16_t((w & 0x7FF) | ((w >> 3) & 0x1800));
        if (core_)
            core_->SetPc(pc);
        else
            pc_ = pc;
        return true;
    }
    case 0x43:
    case 0x82: {
        if (n != 8) return bad();
        uint32_t address = plat::GetU32LE(d + 2);
        size_t length = plat::GetU16LE(d + 6), size = SpaceSize(d[1]);
        // The range is checked once here, so the byte loops of ReadData and WriteData need no
        // checks of their own. In the option space, address 0xF0 with length 0x10 just fits and
        // 0x11 is refused.
        if (!size || address + length > size) return bad();
        space_ = d[1];
        address_ = address;
        length_ = length;
        info_phase_ = false;
        // Nothing is transferred yet; the phase only tells which data call may follow.
        phase_ = d[0] == 0x82 ? Phase::Read : Phase::Write;
        return true;
    }
    case 0x48:
    case 0x87: {
        if (n != 8 || !AllZero(d + 5, 3)) return bad();
        uint32_t address = plat::GetU16LE(d + 1);
        size_t length = plat::GetU16LE(d + 3);
        if (address + length > kInfoBytes) return bad();
        address_ = address;
        length_ = length;
        // Makes the data call use info_ directly, which bypasses the spaces and with them the worn
        // bits.
        info_phase_ = true;
        phase_ = d[0] == 0x87 ? Phase::Read : Phase::Write;
        return true;
    }
    case 0x84: {
        if (n != 2 || d[1] > 1) return bad();
        bool halted = !runner_.running();
        // Bit 7 says halted and bit 5 running, so one of the two is set. Selector 0 adds status0_,
        // selector 1 adds bit 3 after a stack overflow.
        uint8_t r = d[1] == 0 ? uint8_t((halted ? 0x80 : 0) | (runner_.running() ? 0x20 : 0) | status0_)
                              : uint8_t((halted ? 0x80 : 0) | (runner_.running() ? 0x20 : 0) |
                                        (core_ && core_->stackOverflowed() ? 0x08 : 0));
        reply_ = {r};
        replyDue_ = true;
        return true;
    }
    case 0x86:
        if (n != 8 || !AllZero(d + 2, 6)) return bad();
        // Changes are gathered only when asked for, so this has to come before the queue is looked
        // at.
        if (d[1] <= 3) CollectWrites(d[1]);
        if (d[1] > 3) {
            // The first reply byte tells the outcome: 1 for an area above 3, 0 for nothing
            // captured, 2 for a capture followed by its value and index. Each command hands out
            // one capture, oldest first.
            reply_ = {1, 0, 0};
        } else if (captures_[d[1]].empty()) {
            reply_ = {0, 0, 0};
        } else {
            reply_ = captures_[d[1]].front();
            captures_[d[1]].pop_front();
        }
        replyDue_ = true;
        return true;
    case 0x8B:
        if (n != 1) return bad();
        if (runner_.running()) return Refuse("single step while emulation runs");
        if (core_) core_->Step();
        {
            // The reply carries the counter after the step, low byte first. CounterOf puts it in
            // the same form as option bytes 11 and 12.
            uint16_t pc = core_ ? CounterOf(core_->pc()) : pc_;
            reply_ = {uint8_t(pc), uint8_t(pc >> 8)};
        }
        replyDue_ = true;
        return true;
    case 0x8C:
        if (n != 8 || d[1] > 3 || !AllZero(d + 2, 6)) return bad();
        // Opens the same phase as a 0x82 read of the first 64 bytes of space 5, whichever area
        // number was sent.
        space_ = 5;
        address_ = 0;
        length_ = 64;
        info_phase_ = false;
        phase_ = Phase::Read;
        return true;
    default:
        return bad();
    }
}

// Hands over the reply that the last command left; it can be fetched once.
bool UsbIce::Reply(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    // A fault here leaves replyDue_ set, so the same reply can still be read by a later call.
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    if (!replyDue_) return Refuse("a reply read after a command that has none");
    // Cleared before the size check, so a read of the wrong size uses the reply up as well.
    replyDue_ = false;
    if (!data || size != reply_.size()) return Refuse("a reply of " + std::to_string(size) + " bytes read");
    std::memcpy(data, reply_.data(), size);
    // The fault damages only the first byte of the copy: 0x80 arrives as 0xDA. The call still
    // succeeds, so the caller has to notice by the content.
    if (f == Fault::BadChecksum && size) data[0] ^= 0x5A;
    return true;
}

bool UsbIce::ReadData(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    // As in Reply, a fault returns with the phase still open, and the transfer can be tried again
    // without a new command.
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    // The size must equal the length announced by the command; a block cannot be fetched in parts.
    // A mismatch closes the phase, so a new command is needed.
    if (phase_ != Phase::Read || size != length_ || (!data && size)) {
        phase_ = Phase::Idle;
        return Refuse("a data read of " + std::to_string(size) + " bytes that no command asked for");
    }
    phase_ = Phase::Idle;
    for (size_t i = 0; i < size; ++i)
        data[i] = info_phase_ ? info_[address_ + i] : Read(space_, address_ + uint32_t(i));
    if (f == Fault::BadChecksum && size) data[0] ^= 0x5A;
    return true;
}

bool UsbIce::WriteData(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    if (phase_ != Phase::Write || size != length_ || (!data && size)) {
        phase_ = Phase::Idle;
        return Refuse("a data write of " + std::to_string(size) + " bytes that no command asked for");
    }
    phase_ = Phase::Idle;
    for (size_t i = 0; i < size; ++i) {
        if (info_phase_)
            info_[address_ + i] = data[i];
        else
            Write(space_, address_ + uint32_t(i), data[i]);
    }
    // Done once after the whole block, so the core does not get break lists built from a
    // half-written map.
    if (!info_phase_ && space_ == 4) ApplyBreaks();
    return true;
}

// Gives constants, so it takes neither the lock nor a fault. Each pointer may be null.
bool UsbIce::Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version) {
    if (vendorId) *vendorId = hw::kMakerVendorId;
    if (productId) *productId = hw::kUsbIceProductId;
    if (version) *version = 0x0102;
    return true;
}

// Command calls this and Halt with m_ already held, and the runner gets that mutex passed in. The
// core pointer is null when no chip was loaded.
void UsbIce::Start() { runner_.Start(core_.get(), m_); }

void UsbIce::Halt() { runner_.Halt(m_); }

void UsbIce::InjectFault(Fault fault, int count) {
    std::lock_guard<std::mutex> g(m_);
    faults_.Inject(fault, count);
}
// Returns a copy made under the lock, so the caller can go through it while the device keeps
// recording.
std::vector<std::vector<uint8_t>> UsbIce::Commands() const {
    std::lock_guard<std::mutex> g(m_);
    return commands_;
}
void UsbIce::ClearRecords() {
    std::lock_guard<std::mutex> g(m_);
    commands_.clear();
    violations_.clear();
}
std::vector<std::string> UsbIce::Violations() const {
    std::lock_guard<std::mutex> g(m_);
    return violations_;
}
// Goes through Read, so live core values and worn bits show as they would over the link. An offset
// past the end gives 0.
uint8_t UsbIce::OptionByte(uint32_t offset) {
    std::lock_guard<std::mutex> g(m_);
    return offset < kOptionBytes ? Read(3, offset) : 0;
}
void UsbIce::SetOptionByte(uint32_t offset, uint8_t value) {
    std::lock_guard<std::mutex> g(m_);
    if (offset < kOptionBytes) Write(3, offset, value);
}
// Takes a word address, below 0x10000, and joins its two bytes, low half first, with worn bits
// applied.
uint16_t UsbIce::CodeWord(uint32_t address) {
    std::lock_guard<std::mutex> g(m_);
    return uint16_t(Read(0, 2 * address) | Read(0, 2 * address + 1) << 8);
}
// Reads the stored map directly, so worn bits do not show here; an index past the end gives 0.
uint16_t UsbIce::BreakWord(uint32_t index) {
    std::lock_guard<std::mutex> g(m_);
    return index < kBreakBytes / 2 ? plat::GetU16LE(&break_[2 * index]) : 0;
}
void UsbIce::SetBreakWord(uint32_t index, uint16_t word) {
    std::lock_guard<std::mutex> g(m_);
    if (index >= kBreakBytes / 2) return;
    break_[2 * index] = uint8_t(word);
    break_[2 * index + 1] = uint8_t(word >> 8);
}
// The window's bytes as they are now, so that only later writes are captured.
void UsbIce::WatchWindow(int area) {
    watched_[area].clear();
    if (!core_ || area < 0 || area > 3) return;
    // Both ends belong to the window: first 0x20, last 0x22 and bank 1 watch addresses 0x120 to
    // 0x122, and a first above last gives an empty window.
    const uint8_t first = area_[4 * area], last = area_[4 * area + 1], bank = area_[4 * area + 2];
    // The offset is wider than a byte, since with a last of 0xFF an 8-bit counter would wrap and
    // the loop would not end.
    for (uint32_t offset = first; offset <= last; ++offset) watched_[area].push_back(core_->ReadData(bank * 256u + offset));
}

// The capture buffer takes the window's bytes that the program changed since they were last seen.
void UsbIce::CollectWrites(int area) {
    // Only windows whose bit in option byte 6 is set are gathered.
    if (!core_ || !(option_[6] >> area & 1)) return;
    const uint8_t first = area_[4 * area], bank = area_[4 * area + 2];
    for (size_t i = 0; i < watched_[area].size(); ++i) {
        const uint8_t now = core_->ReadData(bank * 256u + first + uint32_t(i));
        // Writes are found by comparing values, so several between two calls show as the last
        // value alone, and one that leaves the value as it was does not show.
        if (now == watched_[area][i]) continue;
        watched_[area][i] = now;
        // The index is the offset inside the bank, not inside the window: the second byte of a
        // window starting at 0x20 is reported as 0x21.
        captures_[area].push_back({2, now, uint8_t(first + i)});
    }
}

// Queues a capture by hand, in the form CollectWrites uses. Only the low two bits of the area
// count, so 5 means 1.
void UsbIce::Capture(int area, uint8_t value, uint8_t index) {
    std::lock_guard<std::mutex> g(m_);
    captures_[area & 3].push_back({2, value, index});
}

// Registers the device for opening; a null pointer takes the registration away.
void AttachUsbIce(const std::shared_ptr<UsbIce>& ice) {
    if (!ice) {
        plat::AttachVirtualHid(hw::kMakerVendorId, hw::kUsbIceProductId, nullptr);
        return;
    }
    // The registration holds only a weak reference, so it does not keep the device alive. Once the
    // last owner is gone, opening gives null.
    std::weak_ptr<UsbIce> weak = ice;
    plat::AttachVirtualHid(hw::kMakerVendorId, hw::kUsbIceProductId, [weak]() -> std::unique_ptr<plat::HidLink> {
        auto p = weak.lock();
        return p ? p->Open() : nullptr;
    });
}

namespace {

// --- one device for every process of the runtime folder (QXVUICE_SHARED) ---
// The process that attaches it first keeps the device and serves the others over a socket there;
// each handle is one connection. A request is an operation byte and a 32-bit length (with the
// bytes of a command or a data write); the answer a result byte (with the bytes read).

enum Op : uint8_t { kOpCommand = 1, kOpReply, kOpReadData, kOpWriteData, kOpAttributes };
// Both ends check this limit, and the serving side does so before it allocates a buffer from a
// received length.
constexpr uint32_t kMostBytes = 1u << 20;

// Repeats until all is sent, as a stream socket may take only part. MSG_NOSIGNAL turns a vanished
// peer into a false result in place of a SIGPIPE.
bool SendAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool RecvAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        // Zero means that the peer closed the connection, which fails even if part of the bytes
        // has arrived.
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool SocketAddress(sockaddr_un* a) {
    const std::string dir = plat::RuntimeDirectory();
    const std::string path = dir + "/virtual-usbice.sock";
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    // The path has to leave room for its terminator, so one exactly as long as sun_path is refused
    // too.
    if (dir.empty() || path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection to the process that keeps the device; -1 when none listens.
int ConnectToKeeper() {
    sockaddr_un a;
    if (!SocketAddress(&a)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A handle on the device another process keeps; its calls fail once that process is gone.
class RemoteUsbIceHandle : public plat::HidLink {
public:
    // Takes over the descriptor. Closing it in the destructor ends the serving loop at the other
    // end, whose next receive then fails.
    explicit RemoteUsbIceHandle(int fd) : fd_(fd) {}
    ~RemoteUsbIceHandle() override { ::close(fd_); }
    bool Command(const uint8_t* d, size_t n) override { return Call(kOpCommand, d, n, nullptr, 0); }
    // Sends only the wanted length; the bytes themselves come back with the answer.
    bool Reply(uint8_t* d, size_t n) override { return Call(kOpReply, nullptr, n, d, n); }
    bool ReadData(uint8_t* d, size_t n) override { return Call(kOpReadData, nullptr, n, d, n); }
    bool WriteData(const uint8_t* d, size_t n) override { return Call(kOpWriteData, d, n, nullptr, 0); }
    bool Attributes(uint16_t* v, uint16_t* p, uint16_t* r) override {
        uint8_t b[6];
        if (!Call(kOpAttributes, nullptr, 0, b, sizeof b)) return false;
        if (v) *v = plat::GetU16LE(b);
        if (p) *p = plat::GetU16LE(b + 2);
        if (r) *r = plat::GetU16LE(b + 4);
        return true;
    }

private:
    // One request and its answer, in strict turn. A two-byte command goes out as 01 02 00 00 00
    // and then its two bytes. A length without a buffer is refused before anything is sent.
    bool Call(uint8_t op, const uint8_t* out, size_t n, uint8_t* in, size_t inSize) {
        if (n > kMostBytes || (n && !out && !in)) return false;
        uint8_t head[5] = {op};
        plat::PutU32LE(head + 1, uint32_t(n));
        uint8_t ok = 0;
        // The order matters: bytes are awaited only after a nonzero result, because the serving
        // side sends none when the call failed.
        return SendAll(fd_, head, sizeof head) && (!out || SendAll(fd_, out, n)) && RecvAll(fd_, &ok, 1) && ok &&
               (!inSize || RecvAll(fd_, in, inSize));
    }
    int fd_;
};

} // namespace

// Serves one connection until the peer leaves or a transfer fails, and closes the descriptor
// itself. A null link is answered with a greeting of 0 and no requests are read.
void ServeUsbIceConnection(int fd, std::unique_ptr<plat::HidLink> link) {
    const uint8_t greeting = link ? 1 : 0;
    std::vector<uint8_t> bytes;
    uint8_t head[5];
    const bool greeted = SendAll(fd, &greeting, 1);
    while (link && greeted && RecvAll(fd, head, sizeof head)) {
        const size_t n = plat::GetU32LE(head + 1);
        const bool sends = head[0] == kOpCommand || head[0] == kOpWriteData;
        if (n > kMostBytes) break;
        // An attributes answer is always three 16-bit values, whatever length was sent. For the
        // other operations the buffer holds the bytes coming in or going out.
        bytes.assign(head[0] == kOpAttributes ? 6 : n, 0);
        if (sends && !RecvAll(fd, bytes.data(), n)) break;
        bool ok = false;
        uint16_t ids[3] = {};
        switch (head[0]) {
        case kOpCommand: ok = link->Command(bytes.data(), n); break;
        case kOpWriteData: ok = link->WriteData(bytes.data(), n); break;
        case kOpReply: ok = link->Reply(bytes.data(), n); break;
        case kOpReadData: ok = link->ReadData(bytes.data(), n); break;
        case kOpAttributes:
            ok = link->Attributes(&ids[0], &ids[1], &ids[2]);
            for (int k = 0; k < 3; ++k) plat::PutU16LE(bytes.data() + 2 * k, ids[k]);
            break;
        // An unknown operation is answered with a result of 0, and the connection stays open.
        default: break;
        }
        const uint8_t result = ok ? 1 : 0;
        if (!SendAll(fd, &result, 1) || (ok && !sends && !SendAll(fd, bytes.data(), bytes.size()))) break;
    }
    ::close(fd);
}

namespace {

// The device kept here, served to the other processes of the runtime folder; false when another
// process already listens there.
bool KeepForOthers(const std::shared_ptr<UsbIce>& ice) {
    sockaddr_un a;
    if (!SocketAddress(&a)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // What is left there is a dead keeper's: nobody answered on it.
    ::unlink(a.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    // The accepting thread holds a share of the device, so the device outlives the release of
    // other owners for as long as the thread accepts.
    std::thread([fd, ice] {
        for (;;) {
            const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // Each connection gets its own thread, so an idle peer does not hold up the others. A
            // refused Open passes null, which the greeting reports.
            std::thread(ServeUsbIceConnection, peer, ice->Open()).detach();
        }
    }).detach();
    return true;
}

// A device another process keeps, reached through it.
std::unique_ptr<plat::HidLink> OpenKept() {
    const int fd = ConnectToKeeper();
    if (fd < 0) return nullptr;
    uint8_t greeting = 0;
    // The greeting is awaited here so that a device refusing to open gives null at once, and not a
    // handle that fails later.
    if (!RecvAll(fd, &greeting, 1) || !greeting) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<RemoteUsbIceHandle>(fd);
}

bool SharedAcrossProcesses() {
    const char* v = std::getenv("QXVUICE_SHARED");
    // Unset, empty and exactly "0" mean no; other text means yes.
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

// Returns whether an ICE is attached after the call. The state is static, so calls from several
// threads take turns on one lock.
bool AttachUsbIceFromEnvironment(const std::string& chipDir) {
    // As the classic ICE: the same variables keep the ICE attached as it is, others let it go. One
    // that the runtime folder's other processes share stays: they may be using it.
    static std::mutex lock;
    static std::string tried;
    static bool attached = false, sharedHere = false;
    static std::shared_ptr<UsbIce> ice;
    const std::lock_guard<std::mutex> hold(lock);
    const std::string key = EnvironmentKey({"QXVUICE", "QXCFG", "QXVUICE_WORN", "QXVUICE_SHARED"}, chipDir);
    // The same settings return the earlier outcome, a failure included, so a chip that would not
    // load is not tried again until the key changes.
    if (key == tried || sharedHere) return attached;
    tried = key;
    if (attached) {
        // The registration goes before the device is released, so no new handle is made from the
        // old one.
        AttachUsbIce(nullptr);
        ice.reset();
        attached = false;
    }
    const char* name = std::getenv("QXVUICE");
    if (!name || !*name) return false;
    std::string error;
    auto chip = simcore::LoadChip(name, chipDir, &error);
    if (!chip) {
        std::fprintf(stderr, "virtual USB ICE: %s\n", error.c_str());
        return false;
    }
    // The lock is held until this process listens, so that two starting at once keep one device.
    const bool shared = SharedAcrossProcesses();
    plat::NamedMutex keeper;
    // Declared after the mutex, so it is destroyed first and lets go of the lock while the mutex
    // still exists.
    std::unique_ptr<plat::NamedLock> turn;
    if (shared) {
        keeper.Open("virtual-usbice");
        turn = std::make_unique<plat::NamedLock>(keeper, 10000);
        // The connection is only a probe and is closed at once. OpenKept makes a new one for each
        // handle, and no device is created in this process.
        if (const int fd = ConnectToKeeper(); fd >= 0) {
            ::close(fd);
            plat::AttachVirtualHid(hw::kMakerVendorId, hw::kUsbIceProductId, OpenKept);
            return attached = sharedHere = true;
        }
    }
    ice = std::make_shared<UsbIce>(std::move(*chip));
    if (auto eeprom = ChipEeprom(name, chipDir)) ice->AttachEeprom(*eeprom);
    if (const char* worn = std::getenv("QXVUICE_WORN"); worn && *worn) {
        std::string bad;
        const auto cells = ParseWornCells(worn, &bad);
        // A parse error only prints a message: no cell is marked as worn and the ICE is attached
        // all the same.
        if (!cells) std::fprintf(stderr, "virtual USB ICE: QXVUICE_WORN: '%s' is not space:address:mask\n", bad.c_str());
        for (const WornCell& c : cells.value_or(std::vector<WornCell>{})) ice->StickBits(c.space, c.address, c.mask);
    }
    ice->FollowEnvironment(true);
    AttachUsbIce(ice);
    // When sharing fails, the device remains attached for this process.
    if (shared && !KeepForOthers(ice)) std::fprintf(stderr, "virtual USB ICE: it cannot be shared from here\n");
    sharedHere = shared;
    return attached = true;
}

} // namespace virt
