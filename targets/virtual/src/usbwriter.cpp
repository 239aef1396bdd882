/*
 * Plays a USB chip writer in software: command, acknowledge and data reports arrive through the
 * HID link interface, and the writer's memory, its firmware and the chip in its socket are plain
 * byte vectors. A link forwards its reports to a shared UsbWriter, whose phase_ says which report
 * may come next; one out of turn is refused and recorded. A download or upload runs as command,
 * command-status poll, data reports, data-status poll, while an area command starts an operation
 * whose progress is asked for with status queries. Private helpers such as Refuse and
 * StartOperation take no lock and rely on the caller holding m_. The last part attaches writers to
 * the platform's virtual HID devices, from objects or from environment variables, and carries
 * their memory from run to run in a dump folder.
 */
#include "virtual/usbwriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"

namespace virt {

namespace {

constexpr size_t kInfoSize = 312;
// 64 KiB, so the 512-byte pages that SetFeature erases are numbered 0 to 127.
constexpr size_t kFirmwareSize = 0x10000;
// LCD data (data kind 33) is kept by its sub-data type: 0 the Plus model's flash data, 1 the Pro
// model's header, 2 its code, 3 its option, 4 its security block.
constexpr uint8_t kLcdKind = 33;

// One open link to a writer. It shares ownership, so the writer lives at least as long as the
// link, and it holds no protocol state: two links to one writer share the same transaction.
class UsbWriterHandle : public plat::HidLink {
public:
    UsbWriterHandle(std::shared_ptr<UsbWriter> w, std::shared_ptr<std::atomic<int>> open)
        : w_(std::move(w)), open_(std::move(open)) {
        // The destructor takes this back, so the shared counter follows the number of live links.
        ++*open_;
    }
    ~UsbWriterHandle() override { --*open_; }
    // The comma runs Slow first and then returns the writer's answer, so the wait is over before
    // the writer takes its lock. Feature reports below are passed on without a wait.
    bool Command(const uint8_t* d, size_t n) override { return Slow(), w_->Command(d, n); }
    bool Reply(uint8_t* d, size_t n) override { return Slow(), w_->Reply(d, n); }
    bool ReadData(uint8_t* d, size_t n) override { return Slow(), w_->ReadData(d, n); }
    bool WriteData(const uint8_t* d, size_t n) override { return Slow(), w_->WriteData(d, n); }
    bool SetFeature(const uint8_t* d, size_t n) override { return w_->SetFeature(d, n); }
    bool GetFeature(uint8_t* d, size_t n) override { return w_->GetFeature(d, n); }

private:
    // A slowed writer takes its time over every report, outside its lock as a real link would.
    void Slow() const {
        if (const int ms = w_->ReportMs()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::shared_ptr<UsbWriter> w_;
    std::shared_ptr<std::atomic<int>> open_;
};

// Adds the bytes modulo 65536. Wrapping of s at 32 bits would do no harm, as the low 16 bits stay
// right. Example: 258 bytes of FFH add up to 65790 and give 254.
uint32_t Sum(const uint8_t* d, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += d[i];
    return s & 0xFFFF;
}

// The operation code a writer reports in its status (byte 1) while an area command runs.
uint8_t StatusCode(uint8_t command) {
    switch (command) {
    case 0x04: return 4;
    case 0x05: return 5;
    case 0x06: return 6;
    case 0x07: return 7;
    case 0x08: return 8;
    case 0x09: return 9;
    case 0x0A: return 10;
    case 0x0B: return 11;
    case 0x0C: return 12;
    case 0x0D: return 13;
    case 0x0E: return 14;
    case 0x0F: return 15;
    case 0x10: return 16;
    case 0x14: return 20;
    case 0x16: return 22;
    case 0x17: return 23;
    case 0x18: return 24;
    // 0 also means that the command starts no operation: AfterPoll1 tests for it.
    default: return 0;
    }
}

} // namespace

UsbWriter::UsbWriter(uint16_t productId, std::array<uint8_t, 4> identity)
    : productId_(productId), firmware_(kFirmwareSize, 0xFF) {
    std::vector<uint8_t> info(kInfoSize, 0);
    // The identity fills the last four bytes, 308 to 311 of 312.
    std::copy(identity.begin(), identity.end(), info.begin() + 308);
    // Kind 15 is held from the start, so it can be uploaded before anything was sent to the
    // writer.
    stores_[15] = std::move(info);
}

// Gives a new link, or null under a Disconnect fault. The fault is only looked at here, not taken,
// so a failed open leaves it in place.
std::unique_ptr<plat::HidLink> UsbWriter::Open() {
    {
        std::lock_guard<std::mutex> g(m_);
        Fault f = faults_.fault;
        // An injected fault goes before the one named in the environment, and text that ParseFault
        // does not know changes nothing.
        if (f == Fault::None && followEnvironment_) {
            const char* env = std::getenv("QXVWRITER_FAULT");
            if (auto p = ParseFault(env ? env : "")) f = *p;
        }
        if (f == Fault::Disconnect) return nullptr;
    }
    // shared_from_this needs a writer that a shared_ptr already owns; one on the stack could not
    // be opened.
    return std::make_unique<UsbWriterHandle>(shared_from_this(), openHandles_);
}

void UsbWriter::InjectFault(Fault fault, int count) {
    std::lock_guard<std::mutex> g(m_);
    faults_.Inject(fault, count);
}

// While on, a firmware read with command 34H returns one flipped bit; the firmware memory itself
// stays unchanged.
void UsbWriter::SetFirmwareReadBackFault(bool on) {
    std::lock_guard<std::mutex> g(m_);
    readBackFault_ = on;
}

// Sets how many status queries find an operation still running before one gets its result. With 0,
// the first query already has the result.
void UsbWriter::SetBusyPolls(int polls) {
    std::lock_guard<std::mutex> g(m_);
    busyPolls_ = std::max(0, polls);
}

// Returns an empty string for a block the writer would take, else the reason. A block is a 96-byte
// header, 11-byte records with the erase group before the program group, and a 2-byte sum.
// Example: one erase and two program records put the program group at 107 and make 96 + 33 + 2 =
// 131 bytes.
std::string CheckOperationBlock(const std::vector<uint8_t>& b) {
    constexpr size_t kHeader = 96, kRecord = 11;
    // Zeros say there is no setting (the PC's stand-in).
    if (std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; })) return {};
    // Must come before the checks below, which read header bytes and subtract 2 from the size
    // without looking again.
    if (b.size() < kHeader + 2) return "shorter than its header and sum";
    if (plat::GetU16LE(b.data()) != b.size()) return "its size field is not its length";
    // The stored sum is the complement that brings the total to 0 modulo 65536: bytes adding up to
    // 1234H need EDCCH.
    if ((Sum(b.data(), b.size() - 2) + plat::GetU16LE(&b[b.size() - 2])) & 0xFFFF) return "its sum does not check";
    const uint8_t ops = b[2], options = b[3];
    if (ops & 0xC0) return "operation bits 6-7 set";
    if (options & 0x04) return "option bit 2 set";
    if ((b[4] | b[8]) & 0x0F) return "area bits 0-3 set";
    for (size_t i = 17; i < 32; ++i)
        if (b[i]) return "reserved byte " + std::to_string(i) + " not zero";
    // Bit 0 asks for the erase group; any of bits 1 to 3 asks for the program group.
    const bool erase = ops & 0x01, group = ops & 0x0E;
    const size_t eraseAt = plat::GetU16LE(&b[5]), eraseCount = b[7];
    const size_t groupAt = plat::GetU16LE(&b[9]), groupCount = b[11];
    // Without the erase bit its offset, count and area byte must all be 0, so eraseCount can be
    // used in the sums below in either case.
    if (erase ? eraseAt != kHeader : (eraseAt || eraseCount || b[4])) return "the erase group is misplaced";
    if (group ? groupAt != kHeader + kRecord * eraseCount : (groupAt || groupCount || b[8]))
        return "the program group is misplaced";
    if (b.size() != kHeader + kRecord * (eraseCount + groupCount) + 2) return "its records do not fill it";
    // In byte 12, bits 0-1 belong to the erase group and bits 2-4 to the program group; bits 5-7
    // must be 0 in any case.
    if ((!erase && (b[12] & 0x03)) || (!group && (b[12] & 0x1C)) || (b[12] & 0xE0))
        return "whole-area flags of a group that is not there";
    // Each chosen area has its records; a record covers at least one byte.
    auto areas = [](uint8_t bits) { return size_t(__builtin_popcount(bits & 0xF0u)); };
    if ((erase && eraseCount < areas(b[4])) || (group && groupCount < areas(b[8])))
        return "fewer records than chosen areas";
    // Bytes 1 to 3 of a record are its length. The size check above has shown that all the records
    // lie inside the block.
    for (size_t r = 0; r < eraseCount + groupCount; ++r)
        if (plat::GetU24LE(&b[kHeader + kRecord * r + 1]) == 0) return "record " + std::to_string(r) + " is empty";
    // Header bytes 32 to 95 may be filled only when operation bit 5 is set.
    if (!(ops & 0x20))
        for (size_t i = 32; i < kHeader; ++i)
            if (b[i]) return "a lock map without Lock";
    return {};
}

// Records a breach of the protocol and drops the transaction with its unread acknowledges, so the
// next command can start from Idle. It returns false in all cases, which lets callers write
// "return Refuse(...)". The stores and the chip are not touched.
bool UsbWriter::Refuse(const std::string& text) {
    violations_.push_back(text);
    std::fprintf(stderr, "virtual USB writer %04X: %s\n", productId_, text.c_str());
    phase_ = Phase::Idle;
    acks_.clear();
    return false;
}

// The bytes of a command from `firstZero` on are not operands and must be 0.
bool UsbWriter::Operands(const uint8_t* c, int firstZero) {
    for (int i = firstZero; i < 8; ++i)
        if (c[i]) return Refuse("command " + std::to_string(c[0]) + ": byte " + std::to_string(i) + " is not 0");
    return true;
}

// Queues an answer for Reply. Bytes a caller leaves out of the braces are 0, so Ack({42}) is 42
// and seven zeros.
void UsbWriter::Ack(std::array<uint8_t, 8> a) { acks_.push_back(a); }

// Looks through kinds 0, 1 and 25 in that order and copies the first that is not empty. An empty
// result means there is nothing to program.
std::vector<uint8_t> UsbWriter::ProgramData() const {
    for (uint8_t k : {uint8_t(0), uint8_t(1), uint8_t(25)})
        if (auto it = stores_.find(k); it != stores_.end() && !it->second.empty()) return it->second;
    return {};
}

bool UsbWriter::Held(uint8_t kind) const {
    auto it = stores_.find(kind);
    return it != stores_.end() && !it->second.empty();
}

// One bit for each sort of data held. Example: kinds 0 and 5 give 1 + 4 = 5.
uint8_t UsbWriter::RomFlag() const {
    uint8_t f = 0;
    if (!ProgramData().empty()) f |= 1;
    if (Held(4) || Held(26)) f |= 2;
    if (Held(5) || Held(29)) f |= 4;
    if (Held(6)) f |= 8;
    if (Held(8)) f |= 16;
    return f;
}

// What an area operation does to the chip, as far as the PC can see it: its result status.
uint8_t UsbWriter::RunOperation(uint8_t code) {
    const std::vector<uint8_t> program = ProgramData();
    // A check that fails names the first byte it failed at.
    auto blank = [&] {
        // An erased chip is an empty vector, so nothing is found in it and it counts as blank.
        auto it = std::find_if(chip_.begin(), chip_.end(), [](uint8_t b) { return b != 0xFF; });
        failAt_ = uint32_t(it - chip_.begin());
        return it == chip_.end();
    };
    switch (code) {
    case 0x04: case 0x05: case 0x14:
        if (program.empty()) return 38;
        if (locked_) return 50;
        chip_ = program;
        return 0;
    case 0x06: case 0x07:
        if (program.empty()) return 38;
        // The four-iterator mismatch stops at the shorter of the two, so against an erased chip it
        // fails at 0. The result compares the lengths too: a chip that only begins like the
        // program gives 35.
        failAt_ = uint32_t(std::mismatch(chip_.begin(), chip_.end(), program.begin(), program.end()).first - chip_.begin());
        return chip_ == program ? 0 : 35;
    case 0x0A: case 0x0B: return blank() ? 0 : 33;
    case 0x0C: case 0x0D:
        // Erasing is also what takes the lock off again.
        chip_.clear();
        locked_ = false;
        return 0;
    case 0x0E: {
        auto it = stores_.find(5);
        // A kind 5 block of nothing but zeros stands for no setting, as in CheckOperationBlock,
        // and gives 39 like a missing one.
        if (it == stores_.end() || std::all_of(it->second.begin(), it->second.end(), [](uint8_t b) { return b == 0; }))
            return 39;
        if (program.empty()) return 38;
        if (locked_) return 50;
        chip_ = program;
        return 0;
    }
    case 0x0F: locked_ = true; return 0;
    default: return 0;
    }
}

// Settles the result now and keeps it back until opPolls_ status queries have passed. A new
// operation replaces the one before it, told or not.
void UsbWriter::StartOperation(uint8_t code, uint8_t area) {
    opCode_ = code;
    opArea_ = area;
    opPolls_ = busyPolls_;
    opResult_ = RunOperation(code);
    opDone_ = false;
}

// A command-status poll has come when one was due: what follows it.
void UsbWriter::AfterPoll1() {
    const uint8_t code = command_[0];
    switch (code) {
    case 0x01:
        data_.clear();
        done_ = 0;
        // With length 0 no data report will come, so the transaction goes straight to its
        // data-status poll.
        phase_ = length_ ? Phase::DataOut : Phase::Poll2;
        sum_ = 0;
        break;
    case 0x82:
        done_ = 0;
        // Command has already put the whole upload into data_, so its sum is known before the
        // first report leaves.
        sum_ = Sum(data_.data(), data_.size());
        phase_ = length_ ? Phase::DataIn : Phase::Poll2;
        break;
    case 0x96:
        phase_ = Phase::ReportIn;
        // ReadData takes a report read of exactly length_ bytes; for 96H that is the 64 bytes
        // Command filled in.
        length_ = 64;
        break;
    case 0x14:
        // 14H is polled twice. The first poll opens the way for a 64-byte report; WriteData then
        // clears this flag and goes back to Poll1, and the second poll starts the operation.
        if (pollAfterReport_) {
            phase_ = Phase::ReportOut;
        } else {
            phase_ = Phase::Idle;
            StartOperation(code, command_[1] == 3 ? 3 : 0);
        }
        break;
    default:
        phase_ = Phase::Idle;
        // Commands without a status code, such as 11H, 13H and 15H, end here with nothing left
        // running. Area 3 is kept as it is, and any other value counts as 0.
        if (StatusCode(code)) StartOperation(code, command_[1] == 3 ? 3 : 0);
        break;
    }
}

// Takes one 8-byte command report. True means only that it was taken; the outcome is read with
// Reply. Each command moves phase_ or queues acknowledges, and which of these it does is what the
// PC's next report must fit.
bool UsbWriter::Command(const uint8_t* c, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    // A fault hits a whole transaction: it is taken when one starts, not at its polls.
    const bool poll = c && size == 8 && c[0] == 0x00 && (c[1] == 1 || c[1] == 2);
    // After a timeout the transaction is gone, so even a poll counts as a new start and asks for
    // the fault again.
    if (!poll || callFault_ == Fault::Timeout) {
        callFault_ = faults_.Take();
        if (callFault_ == Fault::None && followEnvironment_) {
            const char* env = std::getenv("QXVWRITER_FAULT");
            if (auto f = ParseFault(env ? env : "")) callFault_ = *f;
        }
    }
    // Comes before the recording below, so a command lost to a disconnect does not show up in
    // Commands.
    if (callFault_ == Fault::Disconnect) return false;
    if (!c || size != 8) return Refuse("a command report of " + std::to_string(size) + " bytes, not 8");
    commands_.emplace_back(c, c + 8);
    if (callFault_ == Fault::Timeout) {
        // Taken, never answered: the PC gives up and starts again from the beginning.
        phase_ = Phase::Idle;
        acks_.clear();
        return true;
    }
    if (!acks_.empty()) return Refuse("a command while an acknowledge was still to be read");
    const uint8_t code = c[0];
    // Polls belong to the transaction in progress; every other command starts a new one.
    if (code == 0x00 && (c[1] == 1 || c[1] == 2)) {
        if (!Operands(c, 2)) return false;
        if (c[1] == 1) {
            if (phase_ != Phase::Poll1) return Refuse("a command-status poll with no command to answer");
            // The refusal was noted when the upload command came, but it is told only here, and no
            // data phase follows.
            if (uploadRefused_) {
                uploadRefused_ = false;
                Ack({42});
                phase_ = Phase::Idle;
            } else {
                Ack({0x00});
                AfterPoll1();
            }
        } else {
            if (phase_ != Phase::Poll2) return Refuse("a data-status poll before the data phase ended");
            uint32_t s = sum_;
            // Only the sum told to the PC is wrong; the data is stored as it came.
            if (callFault_ == Fault::BadChecksum) s = (s + 1) & 0xFFFF;
            // An operation block is taken only when it is one as the writer reads it.
            if (command_[0] == 0x01 && command_[1] == 5 && callFault_ != Fault::BadChecksum) {
                if (std::string why = CheckOperationBlock(data_); !why.empty()) {
                    violations_.push_back("operation block: " + why);
                    std::fprintf(stderr, "virtual USB writer %04X: operation block: %s\n", productId_, why.c_str());
                    Ack({kBadBlockStatus});
                    phase_ = Phase::Idle;
                    return true;
                }
            }
            // The sum goes low byte first: 1234H is answered as 41H 34H 12H.
            Ack({0x41, uint8_t(s), uint8_t(s >> 8)});
            // A download reaches its store only at this poll. One broken off earlier leaves the
            // former contents in place.
            if (command_[0] == 0x01 && command_[1] == kLcdKind) lcd_[command_[5]] = data_;
            else if (command_[0] == 0x01) stores_[command_[1]] = data_;
            phase_ = Phase::Idle;
        }
        return true;
    }
    if (phase_ != Phase::Idle)
        return Refuse("command " + std::to_string(code) + " in the middle of another transaction");
    command_ = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    pollAfterReport_ = false;
    uploadRefused_ = false;
    switch (code) {
    case 0x00:
        if (!Operands(c, 2)) return false;
        switch (c[1]) {
        case 3: {
            std::array<uint8_t, 8> s{};
            // This answer leaves opPolls_ alone, so a running operation does not move on while the
            // fault lasts.
            if (callFault_ == Fault::Busy) {
                s[0] = 0xFF;
            } else if (opCode_ && !opDone_) {
                const uint32_t size = opArea_ == 3 ? 0 : uint32_t(ProgramData().size());
                const int total = std::max(1, busyPolls_);
                const int step = busyPolls_ - opPolls_;
                // The address grows with each query. Example: size 8000H and 4 busy polls give 0,
                // 2000H, 4000H and 6000H, then 8000H with the result; for area 0, 10000H is added.
                // A failed operation shows failAt_ in its last answer instead.
                const uint32_t at = opPolls_ == 0 && opResult_ ? failAt_ : size * uint32_t(step) / uint32_t(total);
                const uint32_t address = (opArea_ == 0 ? 0x10000 : 0) + at;
                s = {opPolls_ > 0 ? uint8_t(0xFF) : opResult_, StatusCode(opCode_), opArea_, uint8_t(address),
                     uint8_t(address >> 8), uint8_t(address >> 16)};
                if (opPolls_ > 0) {
                    --opPolls_;
                } else {
                    // The result is given once. Later queries get zeros until another operation
                    // starts.
                    opDone_ = true;
                }
            }
            Ack(s);
            return true;
        }
        case 4: Ack({0x05, 0x01, 0x00, 0x00, 0x01, 0x00, 0x03}); return true;
        case 5: Ack({RomFlag()}); return true;
        // Forgets the operation and queues no acknowledge, so a Reply after it would be refused.
        case 6:
            opCode_ = 0;
            return true;
        default: return Refuse("query " + std::to_string(c[1]) + " is not one of the writer's");
        }
    case 0x01:
    case 0x82:
        if (!Operands(c, 6)) return false;
        // Bytes 2 to 4 are the length, low byte first; byte 5 is the sub-data type under which LCD
        // data is stored.
        length_ = plat::GetU24LE(c + 2);
        if (code == 0x82 && c[1] == kLcdKind) {
            // The LCD data a writer reports: the Plus model its whole flash data, the Pro model the
            // header of its LCD program.
            auto it = lcd_.find(productId_ == 0x8007 ? 0 : 1);
            if (it == lcd_.end()) {
                uploadRefused_ = true;
            } else {
                data_ = it->second;
                // The PC chooses the length: shorter data is filled up with FFH, longer data is
                // cut.
                data_.resize(length_, 0xFF);
            }
            phase_ = Phase::Poll1;
            return true;
        }
        if (code == 0x82) {
            // Being present is enough here, even when empty: such a kind uploads as all FFH, while
            // Held and RomFlag count it as missing.
            if (!stores_.count(c[1])) {
                // Data the writer does not hold: its command-status poll answers "Upload to PC Error".
                uploadRefused_ = true;
                phase_ = Phase::Poll1;
                return true;
            }
            data_ = stores_[c[1]];
            data_.resize(length_, 0xFF);
        }
        phase_ = Phase::Poll1;
        return true;
    // The operand bytes of these commands are taken as they come, without a check.
    case 0x04: case 0x06: case 0x08: case 0x0A:
        phase_ = Phase::Poll1;
        return true;
    case 0x0C:
        if (!Operands(c, 6)) return false;
        phase_ = Phase::Poll1;
        return true;
    case 0x05: case 0x07: case 0x09: case 0x0B: case 0x0D: case 0x0E: case 0x0F: case 0x10:
    case 0x16: case 0x17: case 0x18:
        if (!Operands(c, 1)) return false;
        phase_ = Phase::Poll1;
        return true;
    case 0x11:
        if (!Operands(c, 4)) return false;
        phase_ = Phase::Poll1;
        return true;
    case 0x13:
        if (!Operands(c, 2)) return false;
        phase_ = Phase::Poll1;
        return true;
    case 0x14:
        pollAfterReport_ = true;
        phase_ = Phase::Poll1;
        return true;
    case 0x15:
        if (c[1] > 3) return Refuse("set sub-code " + std::to_string(c[1]));
        // The low 7 bits of byte 3 count the bytes written, which start at byte 4. With a count of
        // 3, only byte 7 is left that must be 0; with 4, none is.
        if (c[1] == 2 && ((c[3] & 0x7F) < 1 || (c[3] & 0x7F) > 4))
            return Refuse("a RAM write of " + std::to_string(c[3] & 0x7F) + " bytes");
        if (c[1] == 2 && !Operands(c, 4 + (c[3] & 0x7F))) return false;
        if (c[1] != 2 && !Operands(c, c[1] == 0 ? 4 : 3)) return false;
        phase_ = Phase::Poll1;
        return true;
    case 0x96:
        if (c[1] > 6) return Refuse("get sub-code " + std::to_string(c[1]));
        if (!Operands(c, c[1] == 2 ? 4 : c[1] == 0 ? 3 : 2)) return false;
        // The report is 64 bytes, all zero but for the sub-code in front.
        data_.assign(64, 0);
        data_[0] = c[1];
        phase_ = Phase::Poll1;
        return true;
    case 0x83: {
        if (!Operands(c, 1)) return false;
        // The chip in the socket is the one of the file information the writer was given (its
        // second identity word, with bit 10 that marks a chip present); before any, the writer's
        // own product id's low byte.
        uint16_t id = uint8_t(productId_);
        // Size 18 is the least that holds bytes 16 and 17. Example: 34H 12H there make 1234H, and
        // with bit 10 the id is 1634H.
        if (auto it = stores_.find(8); it != stores_.end() && it->second.size() >= 18)
            id = uint16_t((it->second[16] | it->second[17] << 8) | 0x400);
        data_ = {uint8_t(id), uint8_t(id >> 8)};
        sum_ = uint32_t(data_[0]) + data_[1];
        length_ = 2;
        // This command has no command-status poll: its two bytes are read at once, and the
        // data-status poll follows.
        phase_ = Phase::ReportIn;
        return true;
    }
    case 0x31:
        if (!Operands(c, 1)) return false;
        // The information a writer's firmware gives: its firmware code 0136H with the '=' C2H mark
        // of a valid block and version byte 0.
        Ack({0xCE, 0x01, 0x02, 0x36, 0x01, 0x3D, 0xC2, 0x00});
        return true;
    case 0x33:
    case 0x34: {
        if (!Operands(c, 5)) return false;
        const uint32_t address = uint32_t(c[1] | c[2] << 8), length = uint32_t(c[3] | c[4] << 8);
        // Both values have 16 bits, so their 32-bit sum cannot wrap. FF00H with length 100H ends
        // at 10000H and just fits.
        if (address + length > kFirmwareSize) return Refuse("firmware range beyond the writer's memory");
        // A firmware transfer has two acknowledges: this one for the command, and 00H after the
        // last data report. No status polls are used.
        Ack({uint8_t(~code)});
        length_ = length;
        done_ = 0;
        // No data report will come to bring out the second acknowledge, so it is queued now and
        // the phase stays Idle.
        if (length == 0) {
            Ack({0x00});
            return true;
        }
        if (code == 0x34) {
            data_.assign(firmware_.begin() + address, firmware_.begin() + address + length);
            bool fault = readBackFault_;
            if (!fault && followEnvironment_) {
                const char* env = std::getenv("QXVWRITER_FAULT");
                fault = env && std::string(env) == "readback";
            }
            // Changes the copy in data_ only. length is not 0 here, so the index lies inside it
            // even for a single byte.
            if (fault) data_[length / 2] ^= 0x01;
        }
        phase_ = code == 0x33 ? Phase::FwOut : Phase::FwIn;
        return true;
    }
    case 0x35:
        if (!Operands(c, 3)) return false;
        signature_ = {c[1], c[2]};
        Ack({0xCA});
        Ack({0x00});
        return true;
    default: return Refuse("unknown command " + std::to_string(code));
    }
}

// Hands out the oldest acknowledge, one a call. Under a timeout or disconnect it fails without
// recording a violation, since the PC did nothing wrong.
bool UsbWriter::Reply(uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (callFault_ == Fault::Timeout || callFault_ == Fault::Disconnect) return false;
    if (!d || size != 8) return Refuse("an acknowledge read of " + std::to_string(size) + " bytes, not 8");
    if (acks_.empty()) return Refuse("an acknowledge read with none due");
    std::array<uint8_t, 8> a = acks_.front();
    acks_.erase(acks_.begin());
    std::memcpy(d, a.data(), 8);
    return true;
}

bool UsbWriter::WriteData(const uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (callFault_ == Fault::Timeout || callFault_ == Fault::Disconnect) return false;
    if (!d || size == 0 || size > 64) return Refuse("a data report of " + std::to_string(size) + " bytes");
    // The record tells direction by sign: writes are positive here, reads negative in ReadData.
    reports_.push_back(int(size));
    switch (phase_) {
    case Phase::DataOut: {
        // Reports are full until the last, which has just the rest: 100 bytes come as 64 and 36,
        // and any other size is refused.
        const size_t want = std::min<size_t>(64, length_ - done_);
        if (size != want)
            return Refuse("a data report of " + std::to_string(size) + " bytes where " + std::to_string(want) +
                          " were due");
        data_.insert(data_.end(), d, d + size);
        sum_ = Sum(data_.data(), data_.size());
        done_ += size;
        if (done_ == length_) phase_ = Phase::Poll2;
        return true;
    }
    case Phase::ReportOut:
        if (size != 64) return Refuse("a WriteIC block of " + std::to_string(size) + " bytes, not 64");
        // The contents of the block are not looked at; its arrival alone leads to the second poll
        // of 14H.
        pollAfterReport_ = false;
        phase_ = Phase::Poll1;
        return true;
    case Phase::FwOut: {
        if (size != 64) return Refuse("a firmware report of " + std::to_string(size) + " bytes, not 64");
        const uint32_t address = uint32_t(command_[1] | command_[2] << 8);
        // Firmware reports are always 64 bytes long, so after 100 bytes only the first 36 of the
        // second count. The address range was checked when the command came.
        const size_t n = std::min<size_t>(64, length_ - done_);
        std::copy(d, d + n, firmware_.begin() + address + done_);
        done_ += n;
        if (done_ == length_) {
            phase_ = Phase::Idle;
            Ack({0x00});
        }
        return true;
    }
    default: return Refuse("a data report with no data phase open");
    }
}

// The reading side of WriteData: it moves done_ through data_, which Command has filled, and opens
// the data-status poll or queues the closing acknowledge after the last byte.
bool UsbWriter::ReadData(uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (callFault_ == Fault::Timeout || callFault_ == Fault::Disconnect) return false;
    if (!d || size == 0 || size > 64) return Refuse("a data report read of " + std::to_string(size) + " bytes");
    reports_.push_back(-int(size));
    switch (phase_) {
    case Phase::DataIn: {
        const size_t want = std::min<size_t>(64, length_ - done_);
        if (size != want)
            return Refuse("a data report read of " + std::to_string(size) + " bytes where " + std::to_string(want) +
                          " were due");
        std::copy(data_.begin() + long(done_), data_.begin() + long(done_ + size), d);
        done_ += size;
        if (done_ == length_) phase_ = Phase::Poll2;
        return true;
    }
    case Phase::ReportIn:
        // Sent in a single read of the exact size: 2 bytes for 83H, 64 for 96H.
        if (size != length_)
            return Refuse("a report read of " + std::to_string(size) + " bytes, not " + std::to_string(length_));
        std::copy(data_.begin(), data_.begin() + long(size), d);
        sum_ = Sum(d, size);
        phase_ = Phase::Poll2;
        return true;
    case Phase::FwIn: {
        if (size != 64) return Refuse("a firmware report read of " + std::to_string(size) + " bytes, not 64");
        // Bytes behind the end of the data read as 0 in the last report.
        std::memset(d, 0, 64);
        const size_t n = std::min<size_t>(64, length_ - done_);
        std::copy(data_.begin() + long(done_), data_.begin() + long(done_ + n), d);
        done_ += n;
        if (done_ == length_) {
            phase_ = Phase::Idle;
            Ack({0x00});
        }
        return true;
    }
    default: return Refuse("a data report read with no data phase open");
    }
}

// Erases one 512-byte firmware page to FFH. Feature reports stand outside the transactions: they
// neither look at phase_ nor take a fault, though a refused one does end the transaction in
// progress.
bool UsbWriter::SetFeature(const uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (!d || size != 8) return Refuse("a feature report of " + std::to_string(size) + " bytes");
    if (d[0] != 0x32) return Refuse("feature command " + std::to_string(d[0]));
    const size_t page = d[1];
    // Page 127 ends at 128 * 512 = 65536 and is the last one taken.
    if ((page + 1) * 512 > kFirmwareSize) return Refuse("firmware page " + std::to_string(page));
    std::fill(firmware_.begin() + long(page * 512), firmware_.begin() + long((page + 1) * 512), 0xFF);
    feature_ = {0x32, d[1]};
    // The next GetFeature answers FFH for busy, and the one after it 00H.
    featureBusy_ = 1;
    return true;
}

bool UsbWriter::GetFeature(uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (!d || size != 8) return Refuse("a feature read of " + std::to_string(size) + " bytes");
    // Works on a copy, so feature_ keeps the command and page while byte 0 carries the status.
    std::array<uint8_t, 8> r = feature_;
    r[0] = featureBusy_ > 0 ? 0xFF : 0x00;
    if (featureBusy_ > 0) --featureBusy_;
    std::memcpy(d, r.data(), 8);
    return true;
}

// Gives a copy made under the lock. A kind that is missing and one stored empty look the same
// here.
std::vector<uint8_t> UsbWriter::Stored(uint8_t kind) const {
    std::lock_guard<std::mutex> g(m_);
    auto it = stores_.find(kind);
    return it == stores_.end() ? std::vector<uint8_t>{} : it->second;
}
// Puts data in place without a transaction; not even an operation block is checked.
void UsbWriter::Store(uint8_t kind, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> g(m_);
    stores_[kind] = std::move(bytes);
}
std::vector<uint8_t> UsbWriter::Lcd(uint8_t sub) const {
    std::lock_guard<std::mutex> g(m_);
    auto it = lcd_.find(sub);
    return it == lcd_.end() ? std::vector<uint8_t>{} : it->second;
}

// After this an upload of the kind is refused with status 42 until it is stored again.
void UsbWriter::Forget(uint8_t kind) {
    std::lock_guard<std::mutex> g(m_);
    stores_.erase(kind);
}
std::vector<uint8_t> UsbWriter::Chip() const {
    std::lock_guard<std::mutex> g(m_);
    return chip_;
}
bool UsbWriter::Locked() const {
    std::lock_guard<std::mutex> g(m_);
    return locked_;
}
std::vector<uint8_t> UsbWriter::Firmware() const {
    std::lock_guard<std::mutex> g(m_);
    return firmware_;
}
std::array<uint8_t, 2> UsbWriter::Signature() const {
    std::lock_guard<std::mutex> g(m_);
    return signature_;
}
std::vector<std::vector<uint8_t>> UsbWriter::Commands() const {
    std::lock_guard<std::mutex> g(m_);
    return commands_;
}
std::vector<int> UsbWriter::DataReports() const {
    std::lock_guard<std::mutex> g(m_);
    return reports_;
}
std::vector<std::string> UsbWriter::Violations() const {
    std::lock_guard<std::mutex> g(m_);
    return violations_;
}
// Empties the records only. The stores, the chip and a transaction in progress stay as they are.
void UsbWriter::ClearRecords() {
    std::lock_guard<std::mutex> g(m_);
    commands_.clear();
    reports_.clear();
    violations_.clear();
}

// Writes each store to its own file, such as writer1-kind5.bin. The lock on the chip is not among
// them.
bool UsbWriter::Dump(const std::string& folder, int number) const {
    std::lock_guard<std::mutex> g(m_);
    auto save = [&](const std::string& what, const std::vector<uint8_t>& bytes) {
        std::ofstream out(plat::JoinPath(folder, "writer" + std::to_string(number) + "-" + what + ".bin"),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    };
    bool ok = true;
    // save stands before "&& ok", so one failed file does not keep the others from being written.
    for (const auto& [kind, bytes] : stores_) ok = save("kind" + std::to_string(kind), bytes) && ok;
    for (const auto& [sub, bytes] : lcd_) ok = save("lcd" + std::to_string(sub), bytes) && ok;
    ok = save("chip", chip_) && ok;
    return save("firmware", firmware_) && ok;
}

// Reads back what Dump wrote and returns true when at least one file was loaded. A missing or
// empty file leaves the present contents alone.
bool UsbWriter::Restore(const std::string& folder, int number) {
    std::lock_guard<std::mutex> g(m_);
    auto load = [&](const std::string& what, std::vector<uint8_t>* into) {
        std::ifstream in(plat::JoinPath(folder, "writer" + std::to_string(number) + "-" + what + ".bin"),
                         std::ios::binary);
        if (!in) return false;
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return false;
        *into = std::move(bytes);
        return true;
    };
    bool any = false;
    // An int counter, because a uint8_t could never reach 256 and the loop would not end.
    for (int kind = 0; kind < 256; ++kind) {
        std::vector<uint8_t> bytes;
        if (load("kind" + std::to_string(kind), &bytes)) stores_[uint8_t(kind)] = std::move(bytes), any = true;
    }
    for (int sub = 0; sub < 5; ++sub) {
        std::vector<uint8_t> bytes;
        if (load("lcd" + std::to_string(sub), &bytes)) lcd_[uint8_t(sub)] = std::move(bytes), any = true;
    }
    // load stands on the left so that it runs even when something was found before.
    any = load("chip", &chip_) || any;
    return load("firmware", &firmware_) || any;
}

namespace {
// Remembers which product ids were attached last, so the next attaching can withdraw them first.
std::vector<uint16_t>& AttachedIds() {
    static std::vector<uint16_t> ids;
    return ids;
}
} // namespace

// Replaces the whole set of attached writers; an empty list just withdraws the old ones.
void AttachUsbWriters(const std::vector<std::shared_ptr<UsbWriter>>& writers) {
    for (uint16_t id : AttachedIds()) plat::AttachVirtualHid(hw::kMakerVendorId, id, nullptr);
    AttachedIds().clear();
    for (const auto& w : writers) {
        // The attached opener does not keep the writer alive. Someone else must own it, and once
        // it is gone opening gives null.
        std::weak_ptr<UsbWriter> weak = w;
        plat::AddVirtualHid(hw::kMakerVendorId, w->productId(), [weak]() -> std::unique_ptr<plat::HidLink> {
            auto p = weak.lock();
            return p ? p->Open() : nullptr;
        });
        AttachedIds().push_back(w->productId());
    }
}

namespace {
// The owner of the writers made from the environment, which the weak pointers in AttachUsbWriters
// rely on.
std::vector<std::shared_ptr<UsbWriter>>& EnvironmentWriters() {
    static std::vector<std::shared_ptr<UsbWriter>> writers;
    return writers;
}
void DumpAtExit() {
    const char* folder = std::getenv("QXVWRITER_DUMP");
    if (!folder || !*folder) return;
    int n = 0;
    // Made at attaching; made again should the run have taken it away.
    plat::MakeDirectories(folder, 0700);
    // Numbers start at 1 in list order, the same numbers Restore is given, so each writer finds
    // its own files again.
    for (const auto& w : EnvironmentWriters())
        if (!w->Dump(folder, ++n)) std::fprintf(stderr, "virtual USB writer: cannot write into %s\n", folder);
}
} // namespace

// Returns true when writers from QXVWRITER are attached, including those of an earlier call.
// changed is set only when this call attached or withdrew some.
bool AttachUsbWritersFromEnvironment(bool* changed) {
    // What the writers attached last were made of: the same list finds them as they were.
    static std::mutex lock;
    static std::string attached;
    const std::lock_guard<std::mutex> hold(lock);
    if (changed) *changed = false;
    const char* text = std::getenv("QXVWRITER");
    const char* dump = std::getenv("QXVWRITER_DUMP");
    const auto detach = [&] {
        if (attached.empty()) return;
        AttachUsbWriters({});
        EnvironmentWriters().clear();
        attached.clear();
        if (changed) *changed = true;
    };
    if (!text || !*text) {
        detach();
        return false;
    }
    // Writers slowed otherwise or restored from another dump folder are other writers.
    const char* slow = std::getenv("QXVWRITER_SLOW");
    // The line breaks keep the three values apart: "8007" with slowness "5" and no folder gives
    // "8007", "5" and an empty last line.
    const std::string key = std::string(text) + '\n' + (slow ? slow : "") + '\n' + (dump ? dump : "");
    // The same writer objects stay, with their memory and records, so calling again is harmless.
    if (attached == key) return true;
    // A folder the writers could not keep their memory in would lose what a run sent them while the
    // run reported it done: it is made now, or no writer is attached and the run fails.
    if (dump && *dump) {
        const bool made = plat::MakeDirectories(dump, 0700);
        // Making files in a folder needs both the write and the search permission.
        if (!made || ::access(dump, W_OK | X_OK) != 0) {
            struct stat st {};
            const int why = !made && ::stat(dump, &st) == 0 ? ENOTDIR : errno;
            std::fprintf(stderr, "virtual USB writer: cannot keep its memory in the folder %s (QXVWRITER_DUMP): %s\n", dump,
                         std::strerror(why ? why : ENOTDIR));
            detach();
            return false;
        }
    }
    std::vector<std::shared_ptr<UsbWriter>> writers;
    std::string list = text;
    // The "<=" lets a comma at the end yield one more, empty item, which is then refused.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(at, comma - at);
        char* end = nullptr;
        unsigned long id = std::strtoul(item.c_str(), &end, 16);
        // *end is not 0 when text follows the hex digits. Nothing is attached before the whole
        // list is read, so a bad item leaves the earlier writers as they were.
        if (item.empty() || *end || id == 0 || id > 0xFFFF) {
            std::fprintf(stderr, "virtual USB writer: \"%s\" in QXVWRITER is not a product id\n", item.c_str());
            return false;
        }
        // The last identity byte is the place in the list, which tells two writers with the same
        // product id apart.
        auto w = std::make_shared<UsbWriter>(uint16_t(id), std::array<uint8_t, 4>{0, 0, 0, uint8_t(writers.size() + 1)});
        w->FollowEnvironment(true);
        if (slow && *slow) {
            // atoi gives 0 for text that is no number, which means no slowing. The wait is held to
            // at most one second a report.
            const int ms = std::atoi(slow);
            if (ms > 0) {
                w->SetReportMs(std::min(ms, 1000));
                w->SetBusyPolls(kSlowBusyPolls);
            }
        }
        // Like a writer's own memory, what the last run left in the dump folder is there again.
        if (dump && *dump) w->Restore(dump, int(writers.size() + 1));
        writers.push_back(std::move(w));
        at = comma + 1;
    }
    // The owning list is filled before attaching. A former writer lives on only while a link or
    // another owner still holds it.
    EnvironmentWriters() = writers;
    AttachUsbWriters(writers);
    attached = key;
    if (changed) *changed = true;
    // Registered once in a run, and after the writer list was first used: exit handlers run in
    // reverse order, so the dump comes before that static list is destroyed.
    static const bool registered = std::atexit(DumpAtExit) == 0;
    (void)registered;
    return true;
}

} // namespace virt
