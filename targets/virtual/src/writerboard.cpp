/*
 * Simulates a writer board in memory, reached either by byte packets over an adaptor link or by
 * numbered driver requests. Both ways end in the same system registers and data memory, so what
 * one writes the other reads back. On the adaptor side a link takes one request packet, TakePacket
 * builds the whole reply at once, and Read then hands it out piece by piece. A request that breaks
 * the protocol is noted as a violation, which a test reads later, instead of stopping the run. One
 * mutex guards the memories, the queued faults and the records, because links and tests may use
 * the board from different threads.
 */
#include "virtual/writerboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include "devicelinks.h"
#include "platform/le.h"

namespace virt {

namespace {

// Little-endian: the bytes 34 12 01 give 0x011234.
uint32_t U24(const uint8_t* p) { return plat::GetU16LE(p) | (static_cast<uint32_t>(p[2]) << 16); }

// Lives for one transaction. OpenAdaptor sets fault_ before handing the link out, so the fault is
// fixed before the first Write.
class WriterAdaptorLink : public plat::ByteLink {
public:
    explicit WriterAdaptorLink(WriterBoard* board) : board_(board) {}
    bool Write(const uint8_t* data, size_t size) override {
        // Refused before the board sees it: no packet is recorded and written_ stays false.
        if (fault_ == Fault::Busy) return false;
        if (written_) {
            // Null data is how TakePacket is told of a second packet. The bytes themselves are not
            // recorded, just the violation.
            board_->TakePacket(nullptr, 0, &reply_);
            return true;
        }
        written_ = true;
        board_->TakePacket(data, size, &reply_);
        // The command has already been carried out here, so a write under this fault changes the
        // memory although its answer is lost.
        if (fault_ == Fault::Timeout) reply_.clear();
        // Byte 2 is the reply's marker: 0xF0 becomes 0xAA while the length field stays right. The
        // size test keeps an empty reply from being indexed.
        if (fault_ == Fault::BadChecksum && reply_.size() > 2) reply_[2] ^= 0x5A;
        return true;
    }
    int Read(uint8_t* data, size_t size, int timeoutMs) override {
        // The first Read alone notes its time-out, so a reply fetched in several pieces still
        // leaves one entry in ReplyTimeouts.
        if (!noted_) board_->NoteTimeout(timeoutMs);
        noted_ = true;
        size_t n = std::min(size, reply_.size() - at_);
        if (n) std::memcpy(data, reply_.data() + at_, n);
        at_ += n;
        // A short read sleeps for the time-out but no longer than 50 ms: a call with 1000 ms
        // returns after about 50 with what there was. A zero time-out does not sleep.
        if (n < size && timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 50)));
        return static_cast<int>(n);
    }
    Fault fault_ = Fault::None;

private:
    WriterBoard* board_;
    bool written_ = false, noted_ = false;
    std::vector<uint8_t> reply_;
    size_t at_ = 0;
};

} // namespace

// Words and bytes start with all bits set, data and configuration bytes at zero. The 0x10000 sizes
// let any 16-bit address index the last three without a range check.
WriterBoard::WriterBoard() : words_(0x40000, 0xFFFF), bytes_(0x10000, 0xFF), data_(0x10000, 0), config_(0x10000, 0) {}

std::unique_ptr<plat::ByteLink> WriterBoard::OpenAdaptor() {
    Fault f = BeginTransaction();
    // The queued fault is used up even though no link comes back, so the next open is not affected
    // by it.
    if (f == Fault::Disconnect) return nullptr;
    auto link = std::make_unique<WriterAdaptorLink>(this);
    link->fault_ = f;
    return link;
}

std::unique_ptr<plat::DriverLink> WriterBoard::OpenDriver() { return std::make_unique<FaultingDriverLink<WriterBoard>>(this); }

void WriterBoard::InjectFault(Fault fault, int count) {
    std::lock_guard<std::mutex> g(mu_);
    faults_.Inject(fault, count);
}

Fault WriterBoard::BeginTransaction() {
    std::lock_guard<std::mutex> g(mu_);
    transactionFault_ = faults_.Take();
    return transactionFault_;
}

void WriterBoard::NoteTimeout(int ms) {
    std::lock_guard<std::mutex> g(mu_);
    timeouts_.push_back(ms);
}

std::vector<Packet> WriterBoard::Packets() {
    std::lock_guard<std::mutex> g(mu_);
    return packets_;
}
std::vector<DriverCall> WriterBoard::DriverCalls() {
    std::lock_guard<std::mutex> g(mu_);
    return calls_;
}
std::vector<int> WriterBoard::ReplyTimeouts() {
    std::lock_guard<std::mutex> g(mu_);
    return timeouts_;
}
void WriterBoard::ClearRecords() {
    std::lock_guard<std::mutex> g(mu_);
    packets_.clear();
    calls_.clear();
    timeouts_.clear();
    violations_.clear();
}
std::vector<std::string> WriterBoard::Violations() {
    std::lock_guard<std::mutex> g(mu_);
    return violations_;
}
// Takes no lock: its callers here already hold mu_, and locking a std::mutex twice on one thread
// is undefined behaviour. The same holds for SysRead, SysWrite, DataRead and DataWrite.
void WriterBoard::Violation(const std::string& text) { violations_.push_back(text); }

uint16_t WriterBoard::Word(uint32_t address) {
    std::lock_guard<std::mutex> g(mu_);
    return WordAt(address);
}
void WriterBoard::SetWord(uint32_t address, uint16_t word) {
    std::lock_guard<std::mutex> g(mu_);
    WordAt(address) = word;
}
uint8_t WriterBoard::Byte(uint32_t address) {
    std::lock_guard<std::mutex> g(mu_);
    return bytes_[address & 0xFFFF];
}
void WriterBoard::SetByte(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> g(mu_);
    bytes_[address & 0xFFFF] = value;
}

// Addresses repeat every 0x1000, so 0x1003 reads register 3. Registers 0 and 0xA00 answer fixed
// values whatever was written to them, and register 3 shows its low three bits.
uint8_t WriterBoard::SysRead(uint16_t address) {
    address &= 0xFFF;
    switch (address) {
    case 0: return 0x80;
    case 3: return sys_[3] & 7;
    case 0xA00: return 0xA0;
    default: return sys_[address];
    }
}
void WriterBoard::SysWrite(uint16_t address, uint8_t value) { sys_[address & 0xFFF] = value; }
// Bit 2 of system register 3 swaps the data memory for the configuration bytes at the same
// addresses. Commands 31 and 32 set and clear it, and so does a plain write to that register.
uint8_t WriterBoard::DataRead(uint16_t address) { return sys_[3] & 4 ? config_[address] : data_[address]; }
void WriterBoard::DataWrite(uint16_t address, uint8_t value) { (sys_[3] & 4 ? config_ : data_)[address] = value; }

// A packet is a 2-byte length that counts itself, a command byte and the arguments, which start at
// d. A packet of the wrong size leaves the reply empty, so its sender sees a board that does not
// answer.
void WriterBoard::TakePacket(const uint8_t* data, size_t size, std::vector<uint8_t>* reply) {
    std::lock_guard<std::mutex> g(mu_);
    reply->clear();
    if (!data) {
        Violation("a second packet in one transaction");
        return;
    }
    packets_.push_back({std::vector<uint8_t>(data, data + size), std::chrono::steady_clock::now()});
    // The size test comes first so that the length field and the command byte exist before they
    // are read.
    if (size < 3 || plat::GetU16LE(data) != size) {
        Violation("a packet of " + std::to_string(size) + " bytes with length field " +
                  std::to_string(size >= 2 ? plat::GetU16LE(data) : 0));
        return;
    }
    const uint8_t cmd = data[2];
    const uint8_t* d = data + 3;
    const size_t n = size - 3;
    // Counts the whole packet with its three header bytes, so need(6) leaves three argument bytes
    // in d.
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
    // The length field counts the three header bytes too: command 50 with its two data bytes is
    // answered 05 00 D0 01 23.
    auto answer = [&](uint8_t marker, size_t count, auto byteAt) {
        reply->assign(count + 3, 0);
        (*reply)[0] = static_cast<uint8_t>((count + 3) & 0xFF);
        (*reply)[1] = static_cast<uint8_t>(((count + 3) >> 8) & 0xFF);
        (*reply)[2] = marker;
        for (size_t i = 0; i < count; ++i) (*reply)[3 + i] = byteAt(i);
    };
    auto status = [&] { answer(0xF0, 1, [&](size_t) { return status_; }); };
    // A block command's address and data, in the firmware's address width.
    auto block = [&](uint32_t* address, const uint8_t** bytes, size_t* count) {
        // With 3-byte addresses a 10-byte packet has n = 7, which leaves 4 data bytes, or two
        // words.
        const size_t w = static_cast<size_t>(blockAddressBytes_);
        if (!atLeast(3 + w)) return false;
        *address = w == 3 ? U24(d) : plat::GetU16LE(d);
        *bytes = d + w;
        *count = n - w;
        if (*count % 2) {
            Violation("command " + std::to_string(cmd) + " with an odd block");
            return false;
        }
        return true;
    };
    const bool config = (sys_[3] & 4) != 0;
    switch (cmd) {
    case 0x08:
        if (need(6)) answer(0x88, d[2], [&](size_t i) { return SysRead(static_cast<uint16_t>(plat::GetU16LE(d) + i)); });
        return;
    case 0x04:
        if (need(6)) answer(0x84, d[2], [&](size_t i) { return DataRead(static_cast<uint16_t>(plat::GetU16LE(d) + i)); });
        return;
    case 0x18:
        if (atLeast(6))
            for (size_t i = 2; i < n; ++i) DataWrite(static_cast<uint16_t>(plat::GetU16LE(d) + i - 2), d[i]);
        return;
    case 0x1C:
        // atLeast runs first because the exact size depends on the count byte d[2]: three header
        // bytes, two of address, the count, then that many values.
        if (atLeast(6) && need(6u + d[2]))
            for (size_t i = 0; i < d[2]; ++i) SysWrite(static_cast<uint16_t>(plat::GetU16LE(d) + i), d[3 + i]);
        return;
    case 0x1D:
        if (need(6) && d[2] != 1) Violation("long command with data byte " + std::to_string(d[2]));
        return;
    case 0x31: case 0x32:
        if (need(3)) sys_[3] = static_cast<uint8_t>(cmd == 0x31 ? sys_[3] | 4 : sys_[3] & 0xFB);
        return;
    case 0x50:
        if (need(3)) answer(0xD0, 2, [](size_t i) { return static_cast<uint8_t>(i ? 0x23 : 0x01); });
        return;
    case 0x51:
        if (need(6)) answer(0xD1, 2, [&](size_t i) { return static_cast<uint8_t>(WordAt(U24(d)) >> (8 * i)); });
        return;
    case 0x52: case 0x5E:
        // The count at d + 3 is in words, so the reply has twice as many bytes. i / 2 picks the
        // word and i & 1 its half, low byte first.
        if (need(8))
            answer(cmd == 0x52 ? 0xD2 : 0xD4, 2u * plat::GetU16LE(d + 3),
                   [&](size_t i) { return static_cast<uint8_t>(WordAt(U24(d) + static_cast<uint32_t>(i / 2)) >> (8 * (i & 1))); });
        return;
    case 0x53:
        if (!need(8)) return;
        // A status other than 0 blocks the write, yet the command is still answered, with that
        // status.
        if (status_ == 0) WordAt(U24(d)) = plat::GetU16LE(d + 3);
        status();
        return;
    case 0x54: case 0x5C: case 0x5D: case 0x5F: {
        uint32_t address = 0;
        const uint8_t* bytes = nullptr;
        size_t count = 0;
        if (!block(&address, &bytes, &count)) return;
        if (status_ == 0)
            for (size_t i = 0; i < count / 2; ++i) WordAt(address + static_cast<uint32_t>(i)) = plat::GetU16LE(bytes + 2 * i);
        status();
        return;
    }
    case 0x55:
        if (!need(10)) return;
        record55_.assign(d, d + 7);
        status();
        return;
    case 0x61:
        if (!need(12)) return;
        record61_.assign(d, d + 9);
        status();
        return;
    case 0x56: case 0x57: case 0x59: case 0x5A: case 0x91:
        if (need(3)) status();
        return;
    case 0x90:
        if (!need(3)) return;
        if (!config) Violation("command 90 outside configuration mode");
        status();
        return;
    case 0x58: {
        if (!need(3)) return;
        // Nine bytes: the status, four taken from the last command 55 and four from the last
        // command 61. Until such a command has come, its four bytes stay zero.
        uint8_t s[9] = {status_};
        if (record55_.size() == 7) std::memcpy(s + 1, record55_.data() + 3, 4);
        if (record61_.size() == 9) std::memcpy(s + 5, record61_.data() + 5, 4);
        answer(0xD8, 9, [&](size_t i) { return s[i]; });
        return;
    }
    case 0x5B:
        if (need(6)) answer(0xD7, 1, [&](size_t) { return bytes_[plat::GetU16LE(d)]; });
        return;
    case 0x60:
        if (need(6)) answer(0xD6, d[2], [&](size_t i) { return bytes_[(plat::GetU16LE(d) + i) & 0xFFFF]; });
        return;
    case 0x92: {
        // The length field must be there before it can set the exact size. A wrong d[2] is noted,
        // but the bytes are still written.
        if (!atLeast(8)) return;
        const uint16_t length = plat::GetU16LE(d + 3);
        if (d[2] != 6) Violation("command 92 with " + std::to_string(d[2]) + " where 6 belongs");
        if (!need(8u + length)) return;
        if (status_ == 0)
            for (size_t i = 0; i < length; ++i) bytes_[(plat::GetU16LE(d) + i) & 0xFFFF] = d[5 + i];
        status();
        return;
    }
    case 0x93:
        if (need(7)) answer(0xD9, plat::GetU16LE(d + 2), [&](size_t i) { return bytes_[(plat::GetU16LE(d) + i) & 0xFFFF]; });
        return;
    case 0x94:
        if (need(4)) status();
        return;
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "unknown command %02X", cmd);
        Violation(text);
        return;
    }
    }
}

// Returns false for a request the board does not accept. The call is recorded before any check, so
// refused requests show up in DriverCalls as well.
bool WriterBoard::DriverRequest(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                                uint32_t* returned) {
    std::lock_guard<std::mutex> g(mu_);
    calls_.push_back({code, std::vector<uint8_t>(in, in + inSize)});
    if (returned) *returned = 0;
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
    // Below the slowest speed the board's answers are lost on the cable.
    const bool hears = speed_ >= slowest_;
    switch (code) {
    case 0x90162400: return need(4);
    case 0x90162468:
        if (!need(1)) return false;
        speed_ = in[0];
        return true;
    case 0x9016241C: return need(4);
    case 0x90162414: {
        if (!need(6)) return false;
        // Base and offset are added in 16 bits, so 0xFFFF plus 2 reads address 1.
        const uint16_t space = plat::GetU16LE(in), address = static_cast<uint16_t>(plat::GetU16LE(in + 2) + plat::GetU16LE(in + 4));
        // The read still succeeds and gives 0, so the return value does not show a speed set too
        // low. Writes do not look at the speed and take effect.
        if (!hears) return give(0);
        if (space == 3) return give(SysRead(address));
        if (space == 1) return give(DataRead(address));
        Violation("driver read of space " + std::to_string(space));
        return false;
    }
    case 0x90162410: {
        if (!need(8)) return false;
        const uint16_t space = plat::GetU16LE(in), address = static_cast<uint16_t>(plat::GetU16LE(in + 2) + plat::GetU16LE(in + 6));
        if (space == 3) SysWrite(address, in[4]);
        else if (space == 1) DataWrite(address, in[4]);
        else Violation("driver write of space " + std::to_string(space));
        return true;
    }
    case 0x90162000:
        if (!need(3)) return false;
        analog_[in[0] & 7] = in[2];
        return true;
    case 0x90162004:
        if (!need(2)) return false;
        return give(analog_[in[0] & 7]);
    case 0x90162008:
        if (!need(3)) return false;
        std::memcpy(signals_, in, 3);
        return true;
    case 0x9016200C:
        if (!need(2)) return false;
        if (!out || outSize < 4) {
            Violation("writer-present request without a 4-byte answer");
            return false;
        }
        out[0] = 1, out[1] = out[2] = out[3] = 0;
        if (returned) *returned = 4;
        return true;
    case 0x90162010:
        if (!need(2)) return false;
        // Counts up from the first input byte and wraps: 0xFE into three bytes gives FE FF 00.
        for (size_t i = 0; out && i < outSize; ++i) out[i] = static_cast<uint8_t>(in[0] + i);
        if (returned) *returned = static_cast<uint32_t>(outSize);
        return true;
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "unknown driver request %08X", code);
        Violation(text);
        return false;
    }
    }
}

void AttachWriterBoard(const std::shared_ptr<WriterBoard>& board) { AttachDeviceLinks(board, "Varnel USB ICE Adaptor", "HWKernex6"); }

} // namespace virt
