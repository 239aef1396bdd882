/*
 * Models the classic ICE behind two host paths, adaptor packets in TakePacket and kernel driver
 * requests in DriverRequest, which work on the same state under mu_. Both check a request, then
 * reach the code, data or configuration, trace and system spaces through shared helpers, which use
 * the simulator core where a chip covers the address and plain arrays elsewhere. SysRead,
 * DataRead, CodeRead and TraceRead mask worn bits on the way out, and SyncCode copies changed
 * program words into the core. Some system bytes act as run, trace and break controls when
 * written. ChipRunner runs the core on its own thread in slices under the same mutex, so a request
 * gets in between slices. The end of the file builds an ICE from environment variables and
 * attaches it.
 */
#include "virtual/classicice.h"

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "simcore/core.h"
#include "devicelinks.h"
#include "evboards/boards.h"
#include "pccounter.h"
#include "platform/le.h"

namespace virt {

namespace {

constexpr uint8_t kLcdComs = 8;  // the COM lines of the LCD block

using Clock = std::chrono::steady_clock;

// Request codes step by 4 from this base, so 0x90062418 is request 0x06 in DriverRequest.
constexpr uint32_t kNtBase = 0x90062400;
// Start of each slot's window in the configuration space. Bytes 0 and 1 of a window read as the
// board's type and version, and writing 1 to byte 0x0F counts as a board reset.
constexpr uint16_t kBoardBase[4] = {0x1C80, 0x1D80, 0x1E80, 0x1F80};
// The child board's configuration registers, on I/O board 3.
constexpr uint16_t kChildData = 0x1F81, kChildCommand = 0x1F82, kChildStatus = 0x1F83;
// The three bytes from kVoicePointer up to the port hold the voice address, low byte first. Each
// access to the port moves that address on by one.
constexpr uint16_t kVoicePointer = 0x1DF0, kVoicePort = 0x1DF3;
constexpr uint32_t kTraceRecords = 8192;
constexpr uint8_t kFlashMaker = 0xBF, kFlashDevice = 0x07;  // what the flash chips answer in identifier mode
constexpr auto kLongCommandPause = std::chrono::milliseconds(100);

// One adaptor transaction: the first Write hands the packet to the ICE and buffers the whole
// reply, and Read then deals that buffer out in pieces.
class AdaptorLink : public plat::ByteLink {
public:
    explicit AdaptorLink(ClassicIce* ice) : ice_(ice) {}
    bool Write(const uint8_t* data, size_t size) override {
        // A busy fault refuses the packet before the ICE sees it, so it is neither recorded nor
        // carried out.
        if (ice_->TransactionFaulted(Fault::Busy)) return false;
        if (written_) {
            // One packet per transaction: the reply of the first would be lost.
            std::vector<uint8_t> ignored;
            bool expected = false;
            // Null data tells TakePacket that this is a second packet. It notes the violation and
            // clears only the throwaway vector, so the first reply can still be read.
            ice_->TakePacket(nullptr, 0, &ignored, &expected);
            return true;
        }
        written_ = true;
        bool expected = false;
        ice_->TakePacket(data, size, &reply_, &expected);
        // The command has been carried out by now; a time-out fault loses only its answer.
        if (ice_->TransactionFaulted(Fault::Timeout)) reply_.clear();
        // Byte 2 is the reply's marker, behind the two length bytes. The length stays right and
        // the marker turns wrong, for instance 0x84 becomes 0xDE.
        if (ice_->TransactionFaulted(Fault::BadChecksum) && reply_.size() > 2) reply_[2] ^= 0x5A;
        return true;
    }
    // Gives what is left of the reply, which may be less than asked. With a 4-byte reply, two
    // reads of 3 return 3 at once and then 1 after the full time-out.
    int Read(uint8_t* data, size_t size, int timeoutMs) override {
        size_t n = std::min(size, reply_.size() - at_);
        if (n) std::memcpy(data, reply_.data() + at_, n);
        at_ += n;
        // What is not there does not come: the caller's time-out passes first.
        if (n < size && timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return static_cast<int>(n);
    }

private:
    // Not owned: the ICE must outlive its links.
    ClassicIce* ice_;
    bool written_ = false;
    std::vector<uint8_t> reply_;
    size_t at_ = 0;
};

} // namespace

// Unknown text gives nullopt, and so does the empty text that BeginTransaction passes when the
// variable is not set.
std::optional<Fault> ParseFault(const std::string& text) {
    if (text == "disconnect") return Fault::Disconnect;
    if (text == "timeout") return Fault::Timeout;
    if (text == "checksum") return Fault::BadChecksum;
    if (text == "busy") return Fault::Busy;
    return std::nullopt;
}

// Reads comma-separated space:address:mask items. Base 0 lets each number be decimal, 0x
// hexadecimal or octal with a leading 0, so "1:0x80:1" is space 1, address 128, mask 1. Empty text
// gives an empty list and a trailing comma is accepted, but one bad item refuses the whole list
// and is handed back in *bad.
std::optional<std::vector<WornCell>> ParseWornCells(const std::string& text, std::string* bad) {
    std::vector<WornCell> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        // Without a further comma, end is npos and the huge count makes substr take the rest of
        // the text.
        const std::string item = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        unsigned long v[3] = {};
        const char* p = item.c_str();
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            char* next = nullptr;
            // strtoul sets errno on overflow but does not clear it, so an older error would make a
            // good number look bad.
            errno = 0;
            v[i] = std::strtoul(p, &next, 0);
            // Requires at least one digit taken, no overflow, and the right character behind the
            // number: a colon after the first two, the end of the item after the third.
            ok = next != p && errno == 0 && *next == (i < 2 ? ':' : '\0');
            p = next + (i < 2 ? 1 : 0);
        }
        if (!ok || v[0] > 5 || v[1] > 0xFFFFFF || v[2] > 0xFF) {
            if (bad) *bad = item;
            return std::nullopt;
        }
        out.push_back({int(v[0]), uint32_t(v[1]), uint8_t(v[2])});
    }
    return out;
}

// Reuses the worn-cell parser: its space, address and mask fields carry slot, type and version
// here. The slot and type limits are tighter than the parser's, so they are checked again below.
std::optional<std::vector<PluggedBoard>> ParsePluggedBoards(const std::string& text, std::string* bad) {
    std::vector<PluggedBoard> out;
    // The same three-number items as worn cells.
    const auto items = ParseWornCells(text, bad);
    if (!items) return std::nullopt;
    // Walks the text in step with the parsed items, one comma-separated piece each, so that an
    // item out of range can be quoted as it was written.
    size_t at = 0;
    for (const WornCell& c : *items) {
        const size_t end = text.find(',', at);
        if (c.space > 3 || c.address > 0xFF) {
            if (bad) *bad = text.substr(at, end - at);
            return std::nullopt;
        }
        at = end == std::string::npos ? text.size() : end + 1;
        out.push_back({c.space, uint8_t(c.address), c.mask});
    }
    return out;
}

ClassicIce::ClassicIce(std::optional<simcore::ChipModel> chip)
    : code_(0x10000, 0), data_(0x10000, 0), config_(0x10000, 0), trace_(kTraceRecords * 5, 0) {
    // The boards the chip's emulator carries; the others read as a missing board's.
    for (auto& id : boardId_) id[0] = id[1] = 0xFF;
    if (chip) {
        // Sockets are numbered from 1, slots from 0. This loop has to come before the chip is
        // moved into the core below.
        for (const simcore::EvChip& ev : chip->evChips)
            if (ev.socket >= 1 && ev.socket <= 4) {
                boardId_[ev.socket - 1][0] = ev.id;
                boardId_[ev.socket - 1][1] = ev.version;
            }
        core_ = std::make_unique<simcore::Core>(std::move(*chip));
        core_->PowerOnReset();
    }
    std::memset(sys_ + 0xA1C, 3, 1);
}

ClassicIce::~ClassicIce() {
    // The run thread works on core_ and mu_, so it must end before the members are destroyed.
    runner_.Stop();
}

// Puts a voice board in slot 3 with its memory erased to FF: 1 MiB for type 0x86, 2 MiB for 0x87
// and 0x8A. Another type leaves the memory empty, which turns the voice pointer and port back into
// plain configuration bytes.
void ClassicIce::SetVoiceMemory(uint8_t type) {
    std::lock_guard<std::mutex> g(mu_);
    boardId_[3][0] = type;
    boardId_[3][1] = 1;
    voice_.assign(type == 0x86 ? 0x100000 : type == 0x87 || type == 0x8A ? 0x200000 : 0, 0xFF);
    voicePointer_ = 0;
}

std::vector<uint8_t> ClassicIce::VoiceMemory() {
    std::lock_guard<std::mutex> g(mu_);
    return voice_;
}

void ClassicIce::AttachEeprom(const EepromLayout& layout) {
    std::lock_guard<std::mutex> g(mu_);
    // The EEPROM hangs on the core, so without a chip the layout is ignored.
    if (!core_) return;
    dataEeprom_ = std::make_unique<DataEeprom>(layout);
    // A serial EEPROM's lines are wired to the port; an internal one answers while its board
    // emulates it.
    if (layout.serial) {
        dataEeprom_->Attach(*core_);
        return;
    }
    // Address of the option byte that switches the internal EEPROM on. Board 1 with option offset
    // 5 gives 0x1D85, and bit number 2 the mask 0x04; a board outside 1 to 3 falls back to slot
    // 0's window.
    const uint16_t enable = static_cast<uint16_t>(kBoardBase[layout.board >= 1 && layout.board <= 3 ? layout.board : 0] +
                                                  layout.optionOffset);
    const uint8_t bit = static_cast<uint8_t>(1u << (layout.bitNumber & 7));
    // The condition looks at config_ each time it is asked, so an option byte the host writes
    // later takes effect without attaching again. It takes no lock because the core is worked with
    // mu_ held.
    dataEeprom_->Attach(*core_, [this, enable, bit] { return (config_[enable] & bit) != 0; });
}

std::vector<uint8_t> ClassicIce::EepromCells() {
    std::lock_guard<std::mutex> g(mu_);
    return dataEeprom_ ? dataEeprom_->cells() : std::vector<uint8_t>{};
}

void ClassicIce::SetEepromCells(const std::vector<uint8_t>& cells) {
    std::lock_guard<std::mutex> g(mu_);
    if (dataEeprom_) dataEeprom_->cells() = cells;
}

// Opening the adaptor begins a transaction: it draws the fault that the link then applies to its
// write and reply. A disconnect fault shows as an adaptor that will not open.
std::unique_ptr<plat::ByteLink> ClassicIce::OpenAdaptor() {
    if (BeginTransaction() == Fault::Disconnect) return nullptr;
    return std::make_unique<AdaptorLink>(this);
}

std::unique_ptr<plat::DriverLink> ClassicIce::OpenDriver() { return std::make_unique<FaultingDriverLink<ClassicIce>>(this); }

void ClassicIce::InjectFault(Fault fault, int count) {
    std::lock_guard<std::mutex> g(mu_);
    faults_.Inject(fault, count);
}

// Draws the fault for one transaction. An injected fault wins; the environment variable is looked
// at only when there is none, and afresh each time, so it can be set and cleared during a run.
Fault ClassicIce::BeginTransaction() {
    std::lock_guard<std::mutex> g(mu_);
    transactionFault_ = faults_.Take();
    if (transactionFault_ == Fault::None && followEnvironment_) {
        const char* env = std::getenv("QXVICE_FAULT");
        if (auto f = ParseFault(env ? env : "")) transactionFault_ = *f;
    }
    return transactionFault_;
}

std::vector<Packet> ClassicIce::Packets() {
    std::lock_guard<std::mutex> g(mu_);
    return packets_;
}
std::vector<DriverCall> ClassicIce::DriverCalls() {
    std::lock_guard<std::mutex> g(mu_);
    return calls_;
}
void ClassicIce::ClearRecords() {
    std::lock_guard<std::mutex> g(mu_);
    packets_.clear();
    calls_.clear();
    violations_.clear();
}
std::vector<std::string> ClassicIce::Violations() {
    std::lock_guard<std::mutex> g(mu_);
    return violations_;
}

// Changes the identity bytes only. Unlike PlugBoard it brings no window mask, board RAM or EEPROM.
void ClassicIce::SetBoard(int board, uint8_t type, uint8_t version) {
    std::lock_guard<std::mutex> g(mu_);
    boardId_[board & 3][0] = type;
    boardId_[board & 3][1] = version;
}

// Fits a board with its identity, the mask of the bits its window really has, and its RAM or
// EEPROM. A type 0x42 board in slot 0 also takes slot 2. Both refusals come before the first
// change, so a refused board leaves everything as it was.
bool ClassicIce::PlugBoard(int slot, uint8_t type, uint8_t version) {
    std::lock_guard<std::mutex> g(mu_);
    slot &= 3;
    constexpr uint8_t kWide = 0x42;
    if (secondHalf_[slot]) return false;
    if (slot == 0 && type == kWide) {
        // An empty mask marks a slot with no plugged board.
        if (!implemented_[2].empty()) return false;
        boardId_[2][0] = type;
        boardId_[2][1] = version;
        implemented_[2] = evboards::SlotTwoBits();
        secondHalf_[2] = true;
    }
    boardId_[slot][0] = type;
    boardId_[slot][1] = version;
    implemented_[slot] = evboards::ImplementedBits(type, version);
    // This board carries a 256-byte serial EEPROM. It is driven by DataWrite on the EEPROM port,
    // and DataCell returns the line state it left there.
    if (type == 0x4F) {
        EepromLayout l;
        l.size = 256;
        l.serial = l.c56 = true;
        l.port = evboards::kEepromPort;
        boardEeprom_ = std::make_unique<DataEeprom>(l);
    }
    // A key in boardRam_ is what sends a data address to the board instead of the chip. The 32-bit
    // counter lets a RAM that reaches 0xFFFF end the loop, where a 16-bit one would wrap to 0.
    if (const evboards::Board* b = evboards::FindBoard(type, version))
        for (uint32_t a = b->ram.start; a < uint32_t(b->ram.start) + b->ram.length; ++a) boardRam_[uint16_t(a)] = 0;
    return true;
}

// The loop-back connector of a plugged board in port mode (window byte 3's mode field 10): a port
// routed out (control bits 7..6 10) drives the wire and shows on the external-data register; a port
// routed in (01) reads the wire.
std::optional<uint8_t> ClassicIce::LoopBack(uint16_t address, uint8_t* value, bool write) {
    for (int b = 0; b < 3; ++b) {
        // The second half of a wide board is skipped, as its ports are found through slot 0.
        if (implemented_[b].empty() || secondHalf_[b]) continue;
        const evboards::Board* board = evboards::FindBoard(boardId_[b][0], boardId_[b][1]);
        // The board's own bytes as it reads them: a worn routing bit routes nothing.
        auto window = [&](int offset) {
            const uint16_t a = static_cast<uint16_t>(kBoardBase[b] + offset);
            return Stuck(kSpaceData, a, config_[a] & implemented_[b][size_t(offset)]);
        };
        if (!board || (window(3) & 3) != 2) continue;
        for (const evboards::Port& p : board->ports) {
            if (p.address != address) continue;
            // The routing sits in the top two bits of the byte after the port's control offset:
            // 0x80 gives route 2 (out), 0x40 gives route 1 (in).
            const uint8_t route = window(p.control + 1) >> 6;
            if (write && route == 2) {
                wire_[b] = *value;
                // The driven value also lands in the low external-data byte, which the host reads
                // at system address 6.
                extData_ = static_cast<uint16_t>((extData_ & 0xFF00) | *value);
                return *value;
            }
            if (!write && route == 1) return wire_[b];
        }
    }
    // Not a looped port: the caller goes on to its other sources.
    return std::nullopt;
}

uint16_t ClassicIce::CodeWord(uint32_t address) {
    std::lock_guard<std::mutex> g(mu_);
    return code_[address & 0xFFFF];
}
// A test's view of the cell itself: worn bits, board RAM and the configuration switch have no
// effect here.
uint8_t ClassicIce::DataByte(uint32_t address) {
    std::lock_guard<std::mutex> g(mu_);
    address &= 0xFFFF;
    return core_ && core_->IsDataAddress(address) ? core_->ReadData(address) : data_[address];
}
uint8_t ClassicIce::ConfigByte(uint32_t address) {
    std::lock_guard<std::mutex> g(mu_);
    return config_[address & 0xFFFF];
}
// From here on a child board load succeeds only with exactly these bytes; until this is called any
// non-empty image will do.
void ClassicIce::ExpectChildImage(std::vector<uint8_t> image) {
    std::lock_guard<std::mutex> g(mu_);
    childExpected_ = std::move(image);
}
std::vector<uint8_t> ClassicIce::ChildImage() {
    std::lock_guard<std::mutex> g(mu_);
    return childImage_;
}

// Takes no lock, so mu_ must be held by the caller.
void ClassicIce::Violation(const std::string& text) {
    violations_.push_back(text);
    std::fprintf(stderr, "virtual ICE: %s\n", text.c_str());
}

// --- program counter ---

uint16_t ClassicIce::RawPc() {
    if (!core_) return 0;
    // A counter the host wrote reads back as written until a run, a step, a reset or a prefetch
    // load drops it; after that it is derived from the core.
    return held_.pc ? *held_.pc : CounterOf(core_->pc());
}

// The ICE's counter runs one ahead of the core's pc and wraps inside its 8K page. Raw 0x1234
// becomes pc 0x1233. Raw 0x2000 becomes the last word of its page: 0x3FFF with 0x4000 words of
// ROM, but 0x2FFF with 0x3000 words, where that page is only partly filled.
void ClassicIce::SetRawPc(uint16_t raw) {
    if (!core_) return;
    uint32_t rom = core_->chip().romWords;
    uint32_t pc;
    if (raw == 0 && rom <= 0x2000)
        pc = rom - 1;
    else if (raw % 0x2000)
        pc = raw - 1u;
    else if ((raw >> 13) == (rom >> 13))
        pc = raw + (rom & 0x1FFF) - 1;
    else
        pc = raw + 0x1FFFu;
    core_->SetPc(pc);
}

// code_ is the 64K store the host sees and the core keeps its own copy. Each change to code_ has
// to be followed by this call, or the chip would go on running the old word; addresses past the
// chip's ROM stay in code_ alone.
void ClassicIce::SyncCode(uint16_t address) {
    if (core_ && address < core_->chip().romWords) core_->WriteCode(address, code_[address]);
}

// --- the spaces ---

uint8_t ClassicIce::SysRead(uint16_t address, int index) {
    // Worn system cells are looked up by address plus index, even in the stack area, where the
    // value itself comes from level and byte.
    return Stuck(kSpaceSystem, (address + index) & 0xFFFu, SysCell(address, index));
}

uint16_t ClassicIce::StackWord(uint16_t level) {
    // Levels the chip's stack does not have, or all of them without a chip, live in bareStack_.
    return core_ && level < core_->stackDepth() ? core_->StackEntry(level) : bareStack_[level % kStackEntries];
}

uint8_t ClassicIce::SysCell(uint16_t address, int index) {
    // In the stack area each address is a whole 16-bit entry and index picks its byte: address 33
    // with index 1 is the high byte of level 1. Elsewhere index is simply added, so 0xA00 with
    // index 2 is 0xA02.
    if (address >= 32 && address < 32 + kStackEntries) {
        uint16_t v = StackWord(static_cast<uint16_t>(address - 32));
        return static_cast<uint8_t>(index ? v >> 8 : v & 0xFF);
    }
    uint16_t a = static_cast<uint16_t>((address + index) & 0xFFF);
    // The counter is the distance from cycleBase_, so it can be set without touching the core's
    // own count. A distance of 0x12345 reads as 0x45, 0x23 and an overflow flag of 1 at addresses
    // 11 to 13.
    uint64_t cycles = core_ ? core_->cycles() - cycleBase_ : 0;
    switch (a) {
    case 0: return 0x80;
    case 1: return 1;
    case 2: return core_ && core_->stackOverflowed() ? 0x40 : 0;
    case 3: return sys_[3] & 7;
    // High byte of the counter; the low byte is read in the data space at address 6.
    case 4: return core_ ? static_cast<uint8_t>(RawPc() >> 8) : sys_[4];
    case 5: return core_ && !held_.stackPointer ? static_cast<uint8_t>(core_->stackCount()) : sys_[5];
    case 6: return static_cast<uint8_t>(extData_);
    case 7: return static_cast<uint8_t>(extData_ >> 8);
    case 8: case 9: {
        // An instruction word the host wrote is shown until held_ is cleared; otherwise it is the
        // word at the core's pc.
        uint16_t w = core_ && !held_.instruction ? core_->ReadCode(core_->pc()) : execInst_;
        return static_cast<uint8_t>(a == 8 ? w : w >> 8);
    }
    case 11: return static_cast<uint8_t>(cycles);
    case 12: return static_cast<uint8_t>(cycles >> 8);
    case 13: return cycles > 0xFFFF ? 1 : 0;
    case 0xA00: return 0xA0;
    case 0xA01: return 1;
    // Bit 2 says the chip is running, bit 3 that trace is on.
    case 0xA02: return static_cast<uint8_t>((runner_.running() ? 0x04 : 0) | (core_ && core_->traceOn() ? 0x08 : 0));
    case 0xA15: return core_ && core_->traceWrapped() ? 1 : 0;
    case 0xA16: return core_ ? static_cast<uint8_t>(core_->tracePointer()) : sys_[a];
    case 0xA17: return core_ ? static_cast<uint8_t>(core_->tracePointer() >> 8) : sys_[a];
    case 0xA1E: return core_ ? static_cast<uint8_t>(core_->traceCount()) : sys_[a];
    case 0xA1F: return core_ ? static_cast<uint8_t>(core_->traceCount() >> 8) : sys_[a];
    default: return sys_[a];
    }
}

void ClassicIce::SysWrite(uint16_t address, uint8_t value, int index) {
    if (address >= 32 && address < 32 + kStackEntries) {
        const uint16_t level = static_cast<uint16_t>(address - 32);
        // A write brings one byte, so the entry is read first and its other half kept.
        uint16_t v = StackWord(level);
        v = index ? static_cast<uint16_t>((v & 0xFF) | (value << 8)) : static_cast<uint16_t>((v & 0xFF00) | value);
        if (core_ && level < core_->stackDepth())
            core_->SetStackEntry(level, v);
        else
            bareStack_[level] = v;
        return;
    }
    uint16_t a = static_cast<uint16_t>((address + index) & 0xFFF);
    // Stored before the switch because ApplyBreaks and the trace pointer cases read their values
    // back from sys_.
    sys_[a] = value;
    switch (a) {
    case 4:
        // The high byte completes the counter, so the low byte must have been latched first
        // through data address 6. Low 0x34 then high 0x12 gives raw 0x1234.
        SetRawPc(static_cast<uint16_t>((value << 8) | pcLowLatch_));
        held_.pc = static_cast<uint16_t>((value << 8) | pcLowLatch_);
        break;
    case 5:
        // The core takes the new count, but the host keeps reading the byte it wrote until held_
        // is cleared.
        if (core_) core_->SetStackCount(value);
        held_.stackPointer = true;
        break;
    case 6: extData_ = static_cast<uint16_t>((extData_ & 0xFF00) | value); break;
    case 7: extData_ = static_cast<uint16_t>((extData_ & 0xFF) | (value << 8)); break;
    case 8: execInst_ = static_cast<uint16_t>((execInst_ & 0xFF00) | value); held_.instruction = true; break;
    case 9: execInst_ = static_cast<uint16_t>((execInst_ & 0xFF) | (value << 8)); held_.instruction = true; break;
    case 11: case 12: {
        if (!core_) break;
        // Replaces one byte of the 16-bit count by moving the base. With the core at 1000 cycles
        // (0x3E8) and base 0, writing 0 to address 11 makes the count 0x300 and the base 232.
        // Cutting to 16 bits also clears the overflow flag.
        uint64_t now = (core_->cycles() - cycleBase_) & 0xFFFF;
        now = a == 11 ? (now & 0xFF00) | value : (now & 0xFF) | (static_cast<uint64_t>(value) << 8);
        cycleBase_ = core_->cycles() - now;
        break;
    }
    // The strobe addresses act on the value 0xFF; other values are merely stored.
    case 97: if (value == 0xFF) Start(); break;
    case 100: if (core_ && value == 0xFF) core_->SetTraceOn(true); break;
    case 101: if (core_ && value == 0xFF) core_->SetTraceOn(false); break;
    case 103:
        if (core_ && value == 0xFF) {
            core_->SetTracePointer(0);
            core_->SetTraceWrapped(false);
        }
        break;
    case 104: if (core_ && value == 0xFF) core_->SetTraceCount(0); break;
    case 105: prefetched_ = static_cast<uint16_t>((prefetched_ & 0xFF00) | value); break;
    case 106:
        prefetched_ = static_cast<uint16_t>((prefetched_ & 0xFF) | (value << 8));
        // The prefetch address goes to the core as it is, without SetRawPc's conversion. Dropping
        // the held counter lets RawPc show where the core now stands.
        if (core_) core_->SetPc(prefetched_);
        held_.pc.reset();
        break;
    case 0xA16: case 0xA17:
        if (core_) core_->SetTracePointer(sys_[0xA16] | (sys_[0xA17] << 8));
        break;
    default:
        // 0x100 to 0x13F hold the four break register sets, 0x160 the kinds and 0x161 the enable
        // bits. A write in the range reloads all four breaks.
        if (a >= 0x100 && a <= 0x161) ApplyBreaks();
        break;
    }
}

uint8_t ClassicIce::DataRead(uint16_t address) { return Stuck(kSpaceData, address, DataCell(address)); }

uint8_t ClassicIce::DataCell(uint16_t address) {
    // Bit 2 of system byte 3, set by command 31 and cleared by 32, chooses between the boards'
    // configuration bytes and the data memory. The order of the tests below decides which source
    // wins where they overlap.
    if (sys_[3] & 4) {
        // A board's type and version are its own: the option bytes written over them do not change them.
        for (int b = 0; b < 4; ++b)
            if (address == kBoardBase[b] || address == kBoardBase[b] + 1) return boardId_[b][address - kBoardBase[b]];
        // The host polls this byte during a load: 0 after the clear or a failure, 1 while a load
        // is under way, 3 when the image was taken. Before a first load it is a plain
        // configuration byte.
        if (address == kChildStatus && childLoad_ != ChildLoad::Idle) {
            switch (childLoad_) {
            case ChildLoad::Cleared: case ChildLoad::Failed: return 0;
            case ChildLoad::Done: return 3;
            default: return 1;
            }
        }
        if (!voice_.empty() && address >= kVoicePointer && address < kVoicePort)
            return static_cast<uint8_t>(voicePointer_ >> (8 * (address - kVoicePointer)));
        // Reading the port has a side effect: the pointer moves on, and the memory repeats past
        // its end. A repeated read of this one address therefore streams the voice data.
        if (!voice_.empty() && address == kVoicePort) return voice_[voicePointer_++ % voice_.size()];
        // A plugged board's window keeps only the bits the board has.
        for (int b = 0; b < 3; ++b)
            if (!implemented_[b].empty() && address >= kBoardBase[b] && address < kBoardBase[b] + 0x80)
                return config_[address] & implemented_[b][address - kBoardBase[b]];
        return config_[address];
    }
    // Low byte of the ICE's counter; this hides the chip's own data address 6.
    if (address == 6) return static_cast<uint8_t>(RawPc() & 0xFF);
    if (uint8_t v = 0; auto wire = LoopBack(address, &v, false)) return *wire;
    if (boardEeprom_ && address == evboards::kEepromPort) return boardEepromPort_;
    if (auto ram = boardRam_.find(address); ram != boardRam_.end()) return ram->second;
    return core_ && core_->IsDataAddress(address) ? core_->ReadData(address) : data_[address];
}

// A configuration load in progress takes the port's writes; outside one they are the board's
// option bytes.
bool ClassicIce::ChildBoardWrite(uint16_t address, uint8_t value) {
    // A load writes 6, 7, 5 and 1 to the command port, the image to the data port, then 7 to
    // finish. The state goes Cleared, Ready, Armed, Loading, Done. Returning false hands the byte
    // back to DataWrite as an ordinary option byte.
    if (boardId_[3][0] == 0xFF || (address != kChildData && address != kChildCommand)) return false;
    // Returns true so that DataWrite does not also store the refused byte as an option byte.
    auto fail = [&](const std::string& what) {
        Violation("child board: " + what);
        childLoad_ = ChildLoad::Failed;
        childIncoming_.clear();
        return true;
    };
    const bool active = childLoad_ == ChildLoad::Cleared || childLoad_ == ChildLoad::Ready ||
                        childLoad_ == ChildLoad::Armed || childLoad_ == ChildLoad::Loading;
    if (address == kChildData) {
        if (childLoad_ == ChildLoad::Loading) {
            childIncoming_.push_back(value);
            return true;
        }
        return active ? fail("an image byte before the load started") : false;
    }
    // Clearing is accepted in any state, so a new load can follow a finished, failed or half-done
    // one.
    if (value == 6) {
        childLoad_ = ChildLoad::Cleared;
        childIncoming_.clear();
        return true;
    }
    if (!active) return false;
    // The two arrays are read as pairs: in state expected[i] the one command accepted is next[i].
    const ChildLoad expected[] = {ChildLoad::Cleared, ChildLoad::Ready, ChildLoad::Armed, ChildLoad::Loading};
    const uint8_t next[] = {7, 5, 1, 7};
    for (size_t i = 0; i < 4; ++i) {
        if (childLoad_ != expected[i]) continue;
        if (value != next[i])
            return fail("command " + std::to_string(value) + " where " + std::to_string(next[i]) + " belongs");
        if (i < 3) {
            // Steps to the next enumerator, so Cleared, Ready, Armed and Loading must stay
            // consecutive in ChildLoad.
            childLoad_ = static_cast<ChildLoad>(static_cast<int>(childLoad_) + 1);
            return true;
        }
        if (childIncoming_.empty()) return fail("a load that sent no image");
        if (childExpected_ && childIncoming_ != *childExpected_)
            return fail("an image of " + std::to_string(childIncoming_.size()) + " bytes that is not the board's");
        childImage_ = std::move(childIncoming_);
        // A moved-from vector has unspecified contents; clearing makes it surely empty for the
        // next load.
        childIncoming_.clear();
        childLoad_ = ChildLoad::Done;
        ++childLoads_;
        return true;
    }
    return true;
}

void ClassicIce::DataWrite(uint16_t address, uint8_t value) {
    if (sys_[3] & 4) {
        if (ChildBoardWrite(address, value)) return;
        if (!voice_.empty() && address >= kVoicePointer && address < kVoicePort) {
            // Each address replaces one byte of the pointer: 0x12 written at 0x1DF1 sets bits 8 to
            // 15 and leaves the others.
            const int shift = 8 * (address - kVoicePointer);
            voicePointer_ = (voicePointer_ & ~(0xFFu << shift)) | (uint32_t(value) << shift);
            return;
        }
        if (!voice_.empty() && address == kVoicePort) {
            voice_[voicePointer_++ % voice_.size()] = value;
            return;
        }
        config_[address] = value;
        for (int b = 0; b < 4; ++b)
            if (address == kBoardBase[b] + 0x0F && value == 1) ++boardResets_[b];
        return;
    }
    if (address == 6) {
        // Held back until the high byte is written to system address 4; on its own it changes no
        // counter.
        pcLowLatch_ = value;
        return;
    }
    // A worn port pin drives the loop-back wire as it reads.
    uint8_t driven = Stuck(kSpaceData, address, value);
    // The result is ignored on purpose of the flow below: the write still reaches the port's own
    // cell, with the unworn value, after the wire has taken the driven one.
    LoopBack(address, &driven, true);
    if (boardEeprom_ && address == evboards::kEepromPort) {
        boardEepromPort_ = boardEeprom_->Lines(value);
        return;
    }
    if (auto ram = boardRam_.find(address); ram != boardRam_.end()) {
        ram->second = value;
        return;
    }
    if (core_ && core_->IsDataAddress(address))
        core_->WriteData(address, value);
    else
        data_[address] = value;
}

uint8_t ClassicIce::CodeRead(uint16_t address, int lane) {
    // In identifier mode a lane's first two addresses give the maker and device codes; the rest of
    // the chip still reads as memory.
    if (flash_ && lanes_[lane & 1].identify && address < 2) return address ? kFlashDevice : kFlashMaker;
    uint8_t b = static_cast<uint8_t>(lane ? code_[address] >> 8 : code_[address] & 0xFF);
    // Worn code cells are numbered by byte: word 0x10 on the high lane is cell 0x21.
    return Stuck(kSpaceCode, 2u * address + static_cast<uint32_t>(lane & 1), b);
}

void ClassicIce::CodeWrite(uint16_t address, int lane, uint8_t value) {
    // With flash fitted a write is a bus cycle that the chip interprets, so it may change no
    // memory at all.
    if (flash_) {
        LaneCycle(lane, address, value);
        return;
    }
    uint16_t& w = code_[address];
    w = lane ? static_cast<uint16_t>((w & 0xFF) | (value << 8)) : static_cast<uint16_t>((w & 0xFF00) | value);
    SyncCode(address);
}

// The flash chips' command cycles: unlock (5555 AA, 2AAA 55), then the command.
void ClassicIce::LaneCycle(int lane, uint16_t address, uint8_t value) {
    // Each lane is a flash chip of its own, holding one byte of each word, with its own place in
    // the command sequence.
    Lane& l = lanes_[lane & 1];
    // A write cycle ends the identifier mode.
    l.identify = false;
    // The write after an A0 command is the data, at whatever address it comes. Programming can
    // clear bits but not set them: 0xF0 over 0x3C leaves 0x30. The other lane's half of the mask
    // is FF, so its byte stays.
    if (l.program) {
        l.program = false;
        uint16_t& w = code_[address];
        uint16_t mask = lane ? static_cast<uint16_t>((value << 8) | 0xFF) : static_cast<uint16_t>(0xFF00 | value);
        w &= mask;
        SyncCode(address);
        return;
    }
    auto is = [&](uint16_t a, uint8_t v) { return address == a && value == v; };
    // A cut-short sequence is dropped; its first unlock cycle may start the next.
    const int before = l.step;
    switch (l.step) {
    case 0: l.step = is(0x5555, 0xAA) ? 1 : 0; break;
    case 1: l.step = is(0x2AAA, 0x55) ? 2 : 0; break;
    // The command after the two unlock cycles: 80 waits for a second unlock and the erase, A0 arms
    // one program cycle, 90 enters identifier mode. Another value ends the sequence.
    case 2:
        l.step = 0;
        if (is(0x5555, 0x80)) l.step = 3;
        if (is(0x5555, 0xA0)) l.program = true;
        if (is(0x5555, 0x90)) l.identify = true;
        break;
    case 3: l.step = is(0x5555, 0xAA) ? 4 : 0; break;
    case 4: l.step = is(0x2AAA, 0x55) ? 5 : 0; break;
    case 5:
        l.step = 0;
        // Erases this lane's chip: its byte of all 64K words becomes FF while the other lane's
        // bytes stay.
        if (is(0x5555, 0x10)) {
            for (uint32_t a = 0; a < 0x10000; ++a) {
                code_[a] = lane ? static_cast<uint16_t>(code_[a] | 0xFF00) : static_cast<uint16_t>(code_[a] | 0x00FF);
                SyncCode(static_cast<uint16_t>(a));
            }
        }
        break;
    }
    // For example, 5555 AA sent twice breaks the first sequence but leaves step at 1, ready for
    // 2AAA 55.
    if (l.step == 0 && before != 0 && !l.program && !l.identify && is(0x5555, 0xAA)) l.step = 1;
}

// Programs a whole word without the unlock cycles. On flash it can only clear bits, so the word
// needs an erase before a fresh value fits.
void ClassicIce::FlashProgramWord(uint16_t address, uint16_t word) {
    if (flash_)
        code_[address] &= word;
    else
        code_[address] = word;
    SyncCode(address);
}

// Points at byte i, 0 to 4, of a trace record, in the core's buffer when the chip has one and in
// trace_ otherwise, where indexes wrap at 8192.
uint8_t* ClassicIce::TraceByte(uint16_t index, int i) {
    if (core_ && core_->traceCapacity()) return core_->TraceRecord(index) + i;
    return &trace_[(index % kTraceRecords) * 5 + i];
}

uint8_t ClassicIce::TraceRead(uint16_t index, int i) {
    // Worn trace cells are numbered five to a record, so byte 3 of record 2 is cell 13.
    return Stuck(kSpaceTrace, (index % kTraceRecords) * 5u + static_cast<uint32_t>(i), *TraceByte(index, i));
}

// Masks a value on its way out: 0xFF with mask 0x81 reads 0x7E. The stored cell is left alone, so
// its bits show again once the mask is removed.
uint8_t ClassicIce::Stuck(int space, uint32_t address, uint8_t value) const {
    if (stuck_.empty()) return value;
    auto it = stuck_.find({space, address});
    return it == stuck_.end() ? value : static_cast<uint8_t>(value & ~it->second);
}

void ClassicIce::StickBits(int space, uint32_t address, uint8_t mask) {
    std::lock_guard<std::mutex> g(mu_);
    if (mask)
        stuck_[{space, address}] = mask;
    else
        stuck_.erase({space, address});
}

// --- run control ---

void ChipRunner::Start(simcore::Core* core, std::mutex& lock) {
    // Called with the lock held; does nothing without a core or while a run is on.
    if (!core || running_) return;
    // A run that ended by itself, at a break for instance, leaves a finished thread that is still
    // joinable. Assigning over it without the join would terminate the process.
    if (runner_.joinable()) runner_.join();
    stop_ = false;
    // Set before the thread exists, so a status read straight after the start already shows a
    // running chip.
    running_ = true;
    runner_ = std::thread([this, core, &lock] {
        // Cycles a slice runs before a request gets in.
        constexpr uint64_t kRunSlice = 20000;
        for (;;) {
            // The lock is held for one slice and freed at the end of each pass, so requests see
            // the core between slices and not in the middle of one.
            std::unique_lock<std::mutex> lk(lock);
            if (stop_) break;
            simcore::StopReason r = core->Run(core->cycles() + kRunSlice);
            // An idle chip still counts as running. The lock is given up before the sleep so that
            // requests need not wait for it.
            if (r == simcore::StopReason::Idle) {
                lk.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // A stop reason other than the slice's end or a stop request, such as a break,
            // finishes the run and clears running_.
            if (r != simcore::StopReason::CycleLimit && r != simcore::StopReason::StopRequest) break;
        }
        running_ = false;
    });
}

// Needs the lock held and returns with it held. It is released for the join because the thread
// must take it once more to see stop_; keeping it would deadlock. Other calls can get in
// meanwhile, so state read before a halt may be out of date after it.
void ChipRunner::Halt(std::mutex& lock) {
    stop_ = true;
    if (runner_.joinable()) {
        lock.unlock();
        runner_.join();
        lock.lock();
    }
    running_ = false;
    stop_ = false;
}

// Clears the values held for the host first, so that the counter, stack pointer and instruction
// are read from the core again.
void ClassicIce::Start() {
    held_ = {};
    runner_.Start(core_.get(), mu_);
}

void ClassicIce::Halt() { runner_.Halt(mu_); }

// Runs one instruction on the calling thread; the callers halt a run first.
void ClassicIce::StepOne() {
    held_ = {};
    if (core_) core_->Step();
}

void ClassicIce::Long(uint16_t number) {
    switch (number) {
    // Both resets halt first and put the base and the core's count to 0 together. The difference
    // is unsigned, so a base left above the count would read as a huge number of cycles.
    case 96: Halt(); held_ = {}; if (core_) core_->SoftwareReset(); cycleBase_ = 0; if (core_) core_->SetCycles(0); break;
    case 98: Halt(); break;
    case 99: Halt(); StepOne(); break;
    case 102: Halt(); held_ = {}; if (core_) core_->PowerOnReset(); cycleBase_ = 0; if (core_) core_->SetCycles(0); break;
    default: Violation("long command " + std::to_string(number) + " is not one of the ICE's"); break;
    }
}

// Rebuilds all four breaks from the system bytes. Break n has its registers at 0x100 + 16 * n,
// with address and mask bytes alternating. Two bits of 0x160 give its kind: 0x24 means kind 0 for
// break 0, 1 for break 1 and 2 for break 2.
void ClassicIce::ApplyBreaks() {
    if (!core_) return;
    simcore::BreakSpec specs[4];
    for (int n = 0; n < 4; ++n) {
        const uint8_t* r = sys_ + ((n | 0x10) * 16);
        simcore::BreakSpec& s = specs[n];
        s.enabled = (sys_[0x161] >> n) & 1;
        s.kind = static_cast<uint8_t>((sys_[0x160] >> (2 * n)) & 3);
        s.address = static_cast<uint16_t>(r[0] | (r[2] << 8));
        s.addressMask = static_cast<uint16_t>(r[1] | (r[3] << 8));
        s.value = r[4];
        s.valueMask = r[5];
    }
    core_->SetBreaks(specs, 4);
}

// --- the adaptor's packets ---

bool ClassicIce::TakePacket(const uint8_t* data, size_t size, std::vector<uint8_t>* reply, bool* replyExpected) {
    std::unique_lock<std::mutex> lk(mu_);
    *replyExpected = false;
    reply->clear();
    auto now = Clock::now();
    if (!data) {
        Violation("a second packet in one transaction");
        return false;
    }
    // Recorded before the checks, so refused packets appear in the records too.
    packets_.push_back({std::vector<uint8_t>(data, data + size), now});
    // Noted, but the packet is still carried out.
    if (now < quietUntil_) Violation("a packet less than 100 ms after a long command");
    if (size < 3) {
        Violation("a packet of " + std::to_string(size) + " bytes");
        return false;
    }
    // The length field counts the whole packet, itself included: a data read of one byte starts
    // with 05 00 04.
    if (plat::GetU16LE(data) != size) {
        Violation("length field " + std::to_string(plat::GetU16LE(data)) + " on a packet of " + std::to_string(size) + " bytes");
        return false;
    }
    uint8_t cmd = data[2];
    // Packets of 3 or 4 bytes have no address, so it counts as 0 and n as 0. In that case d points
    // past the packet, and a size check has to pass before it is read.
    uint16_t address = size >= 5 ? plat::GetU16LE(data + 3) : 0;
    const uint8_t* d = data + 5;
    size_t n = size >= 5 ? size - 5 : 0;
    auto need = [&](size_t want) {
        if (size == want) return true;
        char text[96];
        std::snprintf(text, sizeof text, "command %02X needs %zu bytes, got %zu", cmd, want, size);
        Violation(text);
        return false;
    };
    auto atLeast = [&](size_t want) {
        if (size >= want) return true;
        char text[96];
        std::snprintf(text, sizeof text, "command %02X needs at least %zu bytes, got %zu", cmd, want, size);
        Violation(text);
        return false;
    };
    // Builds a reply: its total length in two bytes, the marker, then count bytes. byteAt is
    // called once per byte in rising order, which matters where a read moves a pointer, as on the
    // voice port.
    auto answer = [&](uint8_t marker, size_t count, auto byteAt) {
        *replyExpected = true;
        reply->resize(count + 3);
        (*reply)[0] = static_cast<uint8_t>((count + 3) & 0xFF);
        (*reply)[1] = static_cast<uint8_t>(((count + 3) >> 8) & 0xFF);
        (*reply)[2] = marker;
        for (size_t i = 0; i < count; ++i) (*reply)[3 + i] = byteAt(i);
        return true;
    };
    auto limit = [&](uint32_t count, uint32_t largest) {
        if (count <= largest) return true;
        char text[96];
        std::snprintf(text, sizeof text, "command %02X asks for %u units, more than %u", cmd, count, largest);
        Violation(text);
        return false;
    };
    const size_t kStream = 16;  // "as many bytes as asked": the host reads what it needs
    switch (cmd) {
    case 0x00:
        return need(5) && answer(0x80, kStream, [&](size_t i) {
                   return CodeRead(static_cast<uint16_t>(address + i / 2), static_cast<int>(i & 1));
               });
    case 0x01: case 0x02:
        return need(5) && answer(static_cast<uint8_t>(0x80 + cmd), 1, [&](size_t) { return CodeRead(address, cmd - 1); });
    case 0x03:
        // The limits keep the total inside the 16-bit length field: 32766 words make 65532 bytes,
        // and the 3 header bytes bring it to 65535.
        if (!need(7) || !limit(plat::GetU16LE(d), 32766)) return false;
        return answer(0x83, plat::GetU16LE(d) * 2u, [&](size_t i) {
            return CodeRead(static_cast<uint16_t>(address + i / 2), static_cast<int>(i & 1));
        });
    case 0x04:
        return need(5) && answer(0x84, 1, [&](size_t) { return DataRead(address); });
    case 0x05:
        return need(7) && answer(0x85, plat::GetU16LE(d), [&](size_t i) { return DataRead(static_cast<uint16_t>(address + i)); });
    case 0x06:
        return need(5) && answer(0x86, kStream, [&](size_t i) {
                   return TraceRead(static_cast<uint16_t>(address + i / 5), static_cast<int>(i % 5));
               });
    case 0x07:
        // 13106 records are 65530 bytes, 65533 with the header; one more record would overflow the
        // length field.
        if (!need(7) || !limit(plat::GetU16LE(d), 13106)) return false;
        return answer(0x87, plat::GetU16LE(d) * 5u, [&](size_t i) {
            return TraceRead(static_cast<uint16_t>(address + i / 5), static_cast<int>(i % 5));
        });
    case 0x08:
        return need(6) && answer(0x88, d[0], [&](size_t i) { return SysRead(address, static_cast<int>(i)); });
    case 0x09: {
        if (!need(8)) return false;
        // unit is the number of bytes taken at each address before moving on. Address 32, unit 2
        // and count 3 give stack levels 0 to 2, each low byte first.
        uint8_t unit = d[0];
        uint16_t count = plat::GetU16LE(d + 1);
        if (unit == 0) {
            Violation("command 09 with unit 0");
            return false;
        }
        return answer(0x89, static_cast<size_t>(count) * unit, [&](size_t i) {
            return SysRead(static_cast<uint16_t>(address + i / unit), static_cast<int>(i % unit));
        });
    }
    case 0x20: {
        if (!need(3)) return false;
        uint8_t s[7] = {SysRead(0, 0), SysRead(1, 0), SysRead(2, 0), SysRead(0xA00, 0), SysRead(0xA01, 0),
                        SysRead(0xA02, 0), SysRead(0xA15, 0)};
        return answer(0xC0, 7, [&](size_t i) { return s[i]; });
    }
    case 0x21: {
        if (!need(3)) return false;
        uint16_t pc = RawPc();
        return answer(0xC1, 2, [&](size_t i) { return static_cast<uint8_t>(i ? pc >> 8 : pc & 0xFF); });
    }
    case 0x22: {
        if (!need(3)) return false;
        // A running chip is halted first, so that the step does not mix with the run thread's
        // work.
        Halt();
        StepOne();
        uint16_t pc = RawPc();
        return answer(0xC2, 2, [&](size_t i) { return static_cast<uint8_t>(i ? pc >> 8 : pc & 0xFF); });
    }
    case 0x23:
        // This command has no address: the field carries the byte count.
        if (!need(5) || !limit(address, 32)) return false;
        return answer(0xC3, address, [&](size_t i) { return config_[0x1F60 + i]; });
    case 0x24: {
        if (!need(3)) return false;
        uint8_t id[12] = {0x80, 1, 0xA0, 1};
        for (int b = 0; b < 4; ++b) {
            uint8_t t = boardId_[b][0], v = boardId_[b][1];
            // The host sees type 0 for a missing board. Only the type treats FF this way, so an
            // empty slot answers 0 and FF.
            id[4 + 2 * b] = t == 0x1F || t == 0x9F || t == 0xFF ? 0 : t;
            id[5 + 2 * b] = v == 0x1F || v == 0x9F ? 0 : v;
        }
        return answer(0xC4, 12, [&](size_t i) { return id[i]; });
    }
    case 0x25:
        if (!need(7) || !limit(plat::GetU16LE(d), 0xFFFC)) return false;
        // Reads the same address again and again, which streams a port such as the voice memory's.
        return answer(0xC5, plat::GetU16LE(d), [&](size_t) { return DataRead(address); });
    case 0x44:
        if (!atLeast(5)) return false;
        eepromInit_.assign(data + 3, data + size);
        return true;
    case 0x45:
        if (!atLeast(6)) return false;
        // The data starts behind d[0], and addresses wrap within the 256 bytes.
        for (size_t i = 1; i < n; ++i) eeprom_[(address + i - 1) & 0xFF] = d[i];
        return answer(0xC5, 1, [](size_t) { return uint8_t{0}; });
    case 0x46: {
        if (!need(8)) return false;
        uint16_t count = plat::GetU16LE(d);
        // One byte more than asked is sent, a closing 0: a count of 4 answers 5 bytes.
        return answer(0xC6, count + 1u, [&](size_t i) { return i < count ? eeprom_[(address + i) & 0xFF] : uint8_t{0}; });
    }
    case 0x50:
        return need(3) && answer(0xD0, 2, [&](size_t i) { return static_cast<uint8_t>(i ? 1 : 0); });
    // The LCD block: 55 AA, the COM lines, the segments (a byte of LCD memory each, COM 0-7 in its
    // bits) and layout kind 1, then the chip's LCD memory.
    case 0x40:
        return need(3) && answer(0xA0, 1, [](size_t) { return kLcdComs; });
    case 0x41: {
        if (!need(6) || !limit(address, 264)) return false;
        // Without a chip there are no segments, so the answer below is the header and zeros and
        // core_ is not touched.
        const uint32_t segments = core_ ? std::min<uint32_t>(core_->lcdSize(), 64) : 0;
        return answer(0xA1, address, [&](size_t i) -> uint8_t {
            const uint8_t header[8] = {0x55, 0xAA, kLcdComs, static_cast<uint8_t>(segments), 1, 0, 0, 0};
            if (i < 8) return header[i];
            return i - 8 < segments ? core_->ReadData(core_->lcdStart() + uint32_t(i - 8)) : 0;
        });
    }
    case 0x42:
        return need(5) && answer(0xB2, 1, [](size_t) { return kLcdComs; });
    case 0x10:
        // A packet too short for an address has n 0, so the loop writes nothing before the size
        // check refuses it.
        for (size_t i = 0; i < n; ++i) CodeWrite(static_cast<uint16_t>(address + i / 2), static_cast<int>(i & 1), d[i]);
        return atLeast(5);
    case 0x11: case 0x12:
        if (!need(6)) return false;
        CodeWrite(address, cmd - 0x11, d[0]);
        return true;
    case 0x13:
        // Stores words straight into code_, past the flash command cycles, so it also sets bits
        // that programming could not.
        if (!atLeast(5) || n % 2 || !limit(static_cast<uint32_t>(n / 2), 32765)) return false;
        for (size_t i = 0; i < n / 2; ++i) {
            code_[static_cast<uint16_t>(address + i)] = plat::GetU16LE(d + 2 * i);
            SyncCode(static_cast<uint16_t>(address + i));
        }
        return true;
    case 0x14:
        if (!need(7)) return false;
        FlashProgramWord(address, plat::GetU16LE(d));
        return true;
    case 0x17:
        if (!atLeast(5) || n % 2 || !limit(static_cast<uint32_t>(n / 2), 2048)) return false;
        for (size_t i = 0; i < n / 2; ++i) FlashProgramWord(static_cast<uint16_t>(address + i), plat::GetU16LE(d + 2 * i));
        return true;
    case 0x18: case 0x19:
        if (!atLeast(6)) return false;
        for (size_t i = 0; i < n; ++i) DataWrite(static_cast<uint16_t>(address + i), d[i]);
        return true;
    case 0x1A: case 0x1B:
        if (!atLeast(5) || (cmd == 0x1B && n % 5)) return false;
        for (size_t i = 0; i < n; ++i) *TraceByte(static_cast<uint16_t>(address + i / 5), static_cast<int>(i % 5)) = d[i];
        return true;
    case 0x1C:
        // The first check makes sure that d[0] exists before the second uses it as the byte count.
        if (!atLeast(6) || !need(6u + d[0])) return false;
        for (size_t i = 0; i < d[0]; ++i) SysWrite(address, d[1 + i], static_cast<int>(i));
        return true;
    case 0x1D:
        if (!need(6)) return false;
        if (d[0] != 1) Violation("long command with data byte " + std::to_string(d[0]));
        // The pause counts from the packet's arrival, not from the end of the command. Driver
        // requests set no such pause.
        quietUntil_ = now + kLongCommandPause;
        Long(address);
        return true;
    case 0x1E: {
        if (!atLeast(6)) return false;
        uint8_t unit = d[0];
        if (unit == 0 || (n - 1) % unit) {
            Violation("command 1E with unit " + std::to_string(unit) + " and " + std::to_string(n - 1) + " bytes");
            return false;
        }
        for (size_t i = 0; i < n - 1; ++i)
            SysWrite(static_cast<uint16_t>(address + i / unit), d[1 + i], static_cast<int>(i % unit));
        return true;
    }
    case 0x30: {
        if (!need(16)) return false;
        int bp = address & 0xFF, condition = address >> 8;
        if (bp > 3) {
            Violation("break register " + std::to_string(bp) + " on a classic ICE");
            return false;
        }
        // Conditions 4 to 6 become kinds 1 to 3; conditions 0 to 3 are the kind itself.
        int kind = condition > 3 ? condition - 3 : condition & 3;
        // The ten bytes are laid out as ApplyBreaks reads them. They bypass SysWrite, so the
        // breaks have to be applied explicitly below.
        std::memcpy(sys_ + ((bp | 0x10) * 16), d + 1, 10);
        // Replaces the two bits of this break and keeps the others: break 2 with kind 1 clears
        // mask 0x30 and sets 0x10.
        sys_[0x160] = static_cast<uint8_t>((sys_[0x160] & ~(3 << (2 * bp))) | (kind << (2 * bp)));
        sys_[0x161] = static_cast<uint8_t>(d[0] ? sys_[0x161] | (1 << bp) : sys_[0x161] & ~(1 << bp));
        ApplyBreaks();
        return true;
    }
    case 0x31: case 0x32:
        if (!need(3)) return false;
        sys_[3] = static_cast<uint8_t>(cmd == 0x31 ? sys_[3] | 4 : sys_[3] & 0xFB);
        return true;
    case 0x33:
        if (!atLeast(5) || !limit(static_cast<uint32_t>(n + 2), 32)) return false;
        // The address field holds the first two data bytes here, which is why the limit above
        // counts n + 2.
        config_[0x1F60] = static_cast<uint8_t>(address & 0xFF);
        config_[0x1F61] = static_cast<uint8_t>(address >> 8);
        for (size_t i = 0; i < n; ++i) config_[0x1F62 + i] = d[i];
        return true;
    case 0x34:
        if (!atLeast(5) || !limit(static_cast<uint32_t>(n), 65530)) return false;
        // All bytes go to one address, the way a child board image or voice data is fed to its
        // port.
        for (size_t i = 0; i < n; ++i) DataWrite(address, d[i]);
        return true;
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "unknown command %02X", cmd);
        Violation(text);
        return false;
    }
    }
}

// --- the kernel driver's requests ---

bool ClassicIce::DriverRequest(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                               uint32_t* returned) {
    std::unique_lock<std::mutex> lk(mu_);
    calls_.push_back({code, std::vector<uint8_t>(in, in + inSize)});
    if (returned) *returned = 0;
    // Accepts codes in the base's 4K page with the two low bits clear. A code in that page but
    // below the base wraps to a huge request number and ends in the default case.
    if ((code & 0xFFFFF000) != (kNtBase & 0xFFFFF000) || (code & 3)) {
        char text[48];
        std::snprintf(text, sizeof text, "unknown driver request %08X", code);
        Violation(text);
        return false;
    }
    uint32_t fn = (code - kNtBase) / 4;
    auto need = [&](size_t want) {
        if (inSize == want) return true;
        char text[96];
        std::snprintf(text, sizeof text, "driver request %08X needs %zu bytes, got %zu", code, want, inSize);
        Violation(text);
        return false;
    };
    auto give = [&](uint8_t v) {
        if (out && outSize) out[0] = v;
        if (returned) *returned = 1;
        return true;
    };
    switch (fn) {
    case 0x00: return need(4);                      // connect
    case 0x1A: return need(1);                      // link speed: every speed answers
    // Requests 01 and 02 set a cursor (address, space, lane, nibble) that requests 03 and 06 then
    // work at.
    case 0x01: if (!need(4)) return false; drvAddress = plat::GetU16LE(in); return true;
    case 0x02:
        if (!need(3)) return false;
        drvSpace = in[0];
        drvLane = in[1] & 1;
        drvNibble = in[2] & 1;
        return true;
    case 0x03:
        if (!need(4)) return false;
        if (drvSpace == 0) {
            CodeWrite(drvAddress, drvLane, in[0]);
            // With system byte 16 at 2, writing the high lane moves the cursor to the next word.
            // The lane does not flip by itself; request 02 sets it.
            if (sys_[16] == 2 && drvLane == 1) ++drvAddress;
        }
        return true;
    case 0x06: {
        if (!need(4)) return false;
        uint8_t b = CodeRead(drvAddress, drvLane);
        // One nibble per request: of a byte 0xA7, nibble 1 gives 0x0A and nibble 0 gives 0x07.
        return give(drvNibble ? b >> 4 : b & 0x0F);
    }
    case 0x05: {
        if (!need(6)) return false;
        uint16_t space = plat::GetU16LE(in), address = plat::GetU16LE(in + 2), index = plat::GetU16LE(in + 4);
        // The index means something different in each space: a lane for code, an offset for data,
        // a byte of the record for trace, and a byte of the entry or an offset for system bytes.
        switch (space) {
        case 0: return give(CodeRead(address, index & 1));
        case 1: return give(DataRead(static_cast<uint16_t>(address + index)));
        case 2: return give(TraceRead(address, index % 5));
        case 3: return give(SysRead(address, index));
        default: Violation("driver read of space " + std::to_string(space)); return false;
        }
    }
    case 0x04: {
        if (!need(8)) return false;
        uint16_t space = plat::GetU16LE(in), address = plat::GetU16LE(in + 2), index = plat::GetU16LE(in + 6);
        uint8_t value = in[4];
        switch (space) {
        case 0: CodeWrite(address, index & 1, value); return true;
        case 1: DataWrite(static_cast<uint16_t>(address + index), value); return true;
        case 2: *TraceByte(address, index % 5) = value; return true;
        case 3: SysWrite(address, value, index); return true;
        default: Violation("driver write of space " + std::to_string(space)); return false;
        }
    }
    case 0x07: if (!need(4)) return false; Long(static_cast<uint16_t>(plat::GetU32LE(in))); return true;
    case 0x08: {
        // The fixed part must be there before the word count inside it can be read.
        if (inSize < 10) return need(10);
        uint32_t words = plat::GetU32LE(in + 6);
        // The 64-bit product matters: in 32 bits, 0x80000000 words would double to 0 and pass as
        // an empty block.
        if (!need(10 + 2ull * words)) return false;
        uint16_t address = plat::GetU16LE(in + 4);
        for (uint32_t i = 0; i < words; ++i) {
            code_[static_cast<uint16_t>(address + i)] = plat::GetU16LE(in + 10 + 2 * i);
            SyncCode(static_cast<uint16_t>(address + i));
        }
        return true;
    }
    case 0x13: if (!need(4)) return false; FlashProgramWord(plat::GetU16LE(in), plat::GetU16LE(in + 2)); return true;
    case 0x15: {
        if (inSize < 6) return need(6);
        uint32_t words = plat::GetU32LE(in + 2);
        if (!need(6 + 2ull * words)) return false;
        for (uint32_t i = 0; i < words; ++i) FlashProgramWord(static_cast<uint16_t>(plat::GetU16LE(in) + i), plat::GetU16LE(in + 6 + 2 * i));
        return true;
    }
    // The image blocks: address, length and value (32-bit each), then the bytes, which land in the
    // program memory a byte at a time (even addresses the low bytes); an upload gives them back.
    case 0x21: case 0x22: case 0x24: {
        if (inSize < 12) return need(12);
        const uint32_t at = plat::GetU32LE(in), n = plat::GetU32LE(in + 4);
        if (!need(12 + size_t(n))) return false;
        // A block over the limit is noted and still written.
        if (fn == 0x24 && n > 256) Violation("flash image block of " + std::to_string(n) + " bytes, more than 256");
        if (fn != 0x24 && n > 2048) Violation("image block of " + std::to_string(n) + " bytes, more than 2048");
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t b = at + i;
            // Byte 0x101 of an image is the high byte of word 0x80. The word is written directly,
            // without flash cycles.
            uint16_t& w = code_[static_cast<uint16_t>(b / 2)];
            w = b & 1 ? static_cast<uint16_t>((w & 0x00FF) | in[12 + i] << 8) : static_cast<uint16_t>((w & 0xFF00) | in[12 + i]);
            SyncCode(static_cast<uint16_t>(b / 2));
        }
        return true;
    }
    case 0x23: {
        if (inSize < 12) return need(12);
        const uint32_t at = plat::GetU32LE(in), n = plat::GetU32LE(in + 4);
        // An upload request is as long as a download of the same size, though its data bytes are
        // not read.
        if (!need(12 + size_t(n))) return false;
        if (n > 2048) Violation("upload block of " + std::to_string(n) + " bytes, more than 2048");
        if (!out || outSize < n) {
            Violation("upload block without room for its bytes");
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t b = at + i;
            const uint16_t w = code_[static_cast<uint16_t>(b / 2)];
            out[i] = static_cast<uint8_t>(b & 1 ? w >> 8 : w);
        }
        if (returned) *returned = n;
        return true;
    }
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "driver request %08X is not modelled", code);
        Violation(text);
        return false;
    }
    }
}

// --- attaching ---

void AttachClassicIce(const std::shared_ptr<ClassicIce>& ice) { AttachDeviceLinks(ice, "Varnel USB ICE Adaptor", "Kernex6"); }

// Returns whether an ICE is attached afterwards. beforeChange runs before the old ICE is let go
// and again before a new one is built; it is not called when the variables are unchanged.
bool AttachClassicIceFromEnvironment(const std::string& chipDir, const std::function<void()>& beforeChange) {
    // What the ICE attached last was made of: the same variables find it as it was (its memories
    // kept); others, or none, let it go first.
    static std::mutex lock;
    static std::string tried;
    // Kept here until the variables change: the links hold it only weakly.
    static std::shared_ptr<ClassicIce> ice;
    const std::lock_guard<std::mutex> hold(lock);
    // QXVICE_FAULT is left out of the key, so changing it does not replace the ICE and its
    // memories.
    const std::string key = EnvironmentKey(
        {"QXVICE", "QXCFG", "QXVICE_WORN", "QXVICE_BOARDS", "QXVICE_CHILD_IMAGE", "QXVICE_VOICE"}, chipDir);
    if (key == tried) return ice != nullptr;
    // Noted before the attempt, so a chip that could not be loaded is not tried again until a
    // variable changes.
    tried = key;
    if (ice) {
        if (beforeChange) beforeChange();
        AttachClassicIce(nullptr);
        ice.reset();
    }
    const char* name = std::getenv("QXVICE");
    if (!name || !*name) return false;
    std::string error;
    auto chip = simcore::LoadChip(name, chipDir, &error);
    if (!chip) {
        std::fprintf(stderr, "virtual ICE: %s\n", error.c_str());
        return false;
    }
    if (beforeChange) beforeChange();
    ice = std::make_shared<ClassicIce>(std::move(*chip));
    if (auto eeprom = ChipEeprom(name, chipDir)) ice->AttachEeprom(*eeprom);
    if (const char* worn = std::getenv("QXVICE_WORN"); worn && *worn) {
        std::string bad;
        const auto cells = ParseWornCells(worn, &bad);
        // A malformed list is reported and dropped as a whole, and the ICE is still attached
        // without worn cells.
        if (!cells) std::fprintf(stderr, "virtual ICE: QXVICE_WORN: '%s' is not space:address:mask\n", bad.c_str());
        for (const WornCell& c : cells.value_or(std::vector<WornCell>{})) ice->StickBits(c.space, c.address, c.mask);
    }
    if (const char* boards = std::getenv("QXVICE_BOARDS"); boards && *boards) {
        std::string bad;
        const auto plugged = ParsePluggedBoards(boards, &bad);
        if (!plugged) std::fprintf(stderr, "virtual ICE: QXVICE_BOARDS: '%s' is not slot:type:version\n", bad.c_str());
        for (const PluggedBoard& b : plugged.value_or(std::vector<PluggedBoard>{}))
            if (!ice->PlugBoard(b.slot, b.type, b.version))
                std::fprintf(stderr,
                             "virtual ICE: QXVICE_BOARDS: the 42H board in slot 0 fills slots 0 and 2: board %02XH is "
                             "not plugged into slot %d\n",
                             b.type, b.slot);
    }
    if (const char* image = std::getenv("QXVICE_CHILD_IMAGE"); image && *image) {
        // An image that cannot be read matches no load.
        std::vector<uint8_t> bytes;
        if (std::FILE* f = std::fopen(image, "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        } else {
            std::fprintf(stderr, "virtual ICE: cannot read the child board's image '%s'\n", image);
        }
        // Even an empty image counts as an expectation. A load without bytes is refused before the
        // comparison, so none can match it.
        ice->ExpectChildImage(std::move(bytes));
    }
    // Done after the boards, so the voice type replaces whatever the chip or QXVICE_BOARDS put in
    // slot 3.
    if (const char* voice = std::getenv("QXVICE_VOICE"); voice && *voice) {
        char* end = nullptr;
        const unsigned long type = std::strtoul(voice, &end, 0);
        if (*end || type > 0xFF) std::fprintf(stderr, "virtual ICE: QXVICE_VOICE: '%s' is not an emulator type\n", voice);
        else ice->SetVoiceMemory(static_cast<uint8_t>(type));
    }
    ice->FollowEnvironment(true);
    // Attached last, so the host finds the ICE fully set up.
    AttachClassicIce(ice);
    return true;
}

} // namespace virt
