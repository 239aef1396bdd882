/*
 * Emulates a USB debug and programming adapter with its target chip, which is a simulated core if
 * a chip model is given and plain memory arrays otherwise. Command checks a request and either
 * acts, queues a reply or arms a data phase, which Reply, ReadData and WriteData then complete. A
 * status query switches Command to the in-circuit programming set, and feature reports drive a
 * separate bootloader with its own firmware image. HID and bulk handles share one Tapbridge, whose
 * mutex guards its state; private steps expect it held. Faults are drawn once per transport call,
 * and protocol breaches are recorded as violations.
 */
#include "virtual/tapbridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "machine/iceport.h"
#include "pccounter.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "simcore/core.h"

namespace virt {

namespace {

// Forwards to the device and shares its ownership, so an open link keeps the device alive even
// though AttachTapbridge holds it weakly.
class TapbridgeHandle : public plat::HidLink {
public:
    explicit TapbridgeHandle(std::shared_ptr<Tapbridge> device) : device_(std::move(device)) {}
    bool Command(const uint8_t* data, size_t size) override { return device_->Command(data, size); }
    bool Reply(uint8_t* data, size_t size) override { return device_->Reply(data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return device_->ReadData(data, size); }
    bool WriteData(const uint8_t* data, size_t size) override { return device_->WriteData(data, size); }
    bool Status(uint8_t* status) override { return device_->Status(status); }
    bool SetFeature(const uint8_t* data, size_t size) override { return device_->SetFeature(data, size); }
    bool GetFeature(uint8_t* data, size_t size) override { return device_->GetFeature(data, size); }
    bool ReportLengths(uint16_t* input, uint16_t* output) override { return device_->ReportLengths(input, output); }

private:
    std::shared_ptr<Tapbridge> device_;
};

// The bulk counterpart of the HID handle, on the same device and state. The last argument of its
// calls is unused: a timeout comes from an injected fault, not from waiting.
class TapbridgeBulk : public plat::BulkLink {
public:
    explicit TapbridgeBulk(std::shared_ptr<Tapbridge> device) : device_(std::move(device)) {}
    bool Write(const uint8_t* data, size_t size, int) override { return device_->BulkWrite(data, size); }
    bool Read(uint8_t* data, size_t size, int) override { return device_->BulkRead(data, size); }
    bool Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, size_t size,
                 int) override {
        return device_->BulkControl(requestType, request, value, index, data, size);
    }

private:
    std::shared_ptr<Tapbridge> device_;
};

// The programming set's answers to the polls: command done, data done (with the sum).
constexpr uint8_t kPollDone = 0x40, kPollData = 0x41, kPollBusy = 0xFF;
// The largest block or voice store it keeps.
constexpr size_t kBlockArea = 0x10000, kVoiceBytes = 0x1000000;

constexpr uint8_t kSupply = 0x04;
constexpr uint8_t kDataRead = 0xBC;
constexpr uint8_t kDataWrite = 0x3D;
constexpr uint8_t kAckReady = 0xAA;
constexpr uint8_t kAckBusy = 0x55;
// Memory writes, programming transfers and firmware data all move in blocks of at most this many
// bytes.
constexpr size_t kBlock = 64;
constexpr uint32_t kCodeWords = 0x10000;
constexpr size_t kOptionWords = 256, kEepromWords = 4096, kStackWords = 16;
// Programming files put the option words at this word address; the programming set's option area
// (85) takes them there, and from 0 as well.
constexpr uint32_t kOptionBase = 0x8000;
// The option area is banked: command 11 02 80 selects which of its pages space 2 reaches.
constexpr size_t kOptionPages = 8;
// What the chip's erase steps cover: program and flash pages of 64 words, option pages of 16
// words, EEPROM pages of 8 words.
constexpr uint32_t kProgramPage = 64, kOptionPage = 16, kEepromPage = 8;

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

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

const Tapbridge::FirmwareLayout& Tapbridge::LayoutOf(int32_t kind) {
    // Columns are start, end, page size, signature page and wide addressing. In the second row
    // page 119 is the last one inside the area (0x1DC00 to 0x1DFFF), while in the last two rows
    // page 252 begins at the end itself, 0x3F000, so erasing it touches no image byte. A kind
    // outside 1 to 4 takes the first row.
    static const FirmwareLayout kLayouts[] = {
        {kFirmwareStart, kFirmwareEnd, kPageSize, kFirmwareEnd / kPageSize, false},
        {0x2800, 0x1E000, 1024, 119, true},
        {0x2800, 0x1DE00, 512, 238, true},
        {0x2800, 0x3F000, 1024, 252, true},
        {0x2800, 0x3F000, 1024, 252, true},
    };
    return kLayouts[kind >= 1 && kind <= 4 ? kind : 0];
}

Tapbridge::Tapbridge(std::optional<simcore::ChipModel> chip)
    : code_(kCodeWords, 0), option_(kOptionPages * kOptionWords, 0), eeprom_(kEepromWords, 0xFFFF), stack_(kStackWords, 0),
      data_(0x10000, 0), firmware_(kFirmwareEnd - kFirmwareStart, 0xFF) {
    static const char kName[] = "QX Tapbridge";
    // The name is copied without its terminating zero.
    std::memcpy(area_.data(), kName, sizeof kName - 1);
    if (chip) {
        core_ = std::make_unique<simcore::Core>(std::move(*chip));
        // The reset puts the core in its power-on state before a link can reach it.
        core_->PowerOnReset();
    }
}

Tapbridge::~Tapbridge() {
    // The runner works on core_ and m_, so it has to stop before the members are destroyed.
    runner_.Stop();
}

std::unique_ptr<plat::HidLink> Tapbridge::Open() {
    {
        std::lock_guard<std::mutex> g(m_);
        // A disconnect fault makes the open itself fail, and such an attempt is not counted in
        // opens_.
        if (TakeFault() == Fault::Disconnect) return nullptr;
        ++opens_;
    }
    // The handle takes shared ownership through shared_from_this, so the device itself must be
    // owned by a shared_ptr.
    return std::make_unique<TapbridgeHandle>(shared_from_this());
}

std::unique_ptr<plat::BulkLink> Tapbridge::OpenBulk() {
    {
        std::lock_guard<std::mutex> g(m_);
        if (TakeFault() == Fault::Disconnect) return nullptr;
    }
    return std::make_unique<TapbridgeBulk>(shared_from_this());
}

Fault Tapbridge::TakeFault() {
    // Injected faults go before the environment's. The result stays in callFault_ because steps
    // deeper in the same call, such as the acknowledge and the polls, consult it again.
    callFault_ = faults_.Take();
    if (callFault_ == Fault::None && followEnvironment_) {
        // "<fault>@program" holds only once the adapter is in programming mode: a host's own
        // connection gets through, its programming run meets the fault.
        std::string text = std::getenv("QXVTAP_FAULT") ? std::getenv("QXVTAP_FAULT") : "";
        const size_t at = text.find("@program");
        // The suffix is eight characters long and counts only at the very end of the text; it is
        // cut off before the fault's name is parsed. The variable is read again on each call, so a
        // change takes effect at once.
        const bool programOnly = at != std::string::npos && at + 8 == text.size();
        if (programOnly) text.resize(at);
        if (auto f = ParseFault(text); f && (!programOnly || programming_)) callFault_ = *f;
    }
    return callFault_;
}

void Tapbridge::Violation(const std::string& text) {
    violations_.push_back(text);
    std::fprintf(stderr, "virtual adapter: %s\n", text.c_str());
}

bool Tapbridge::Refuse(const std::string& text) {
    Violation(text);
    return false;
}

void Tapbridge::QueueReply(std::vector<uint8_t> reply) { replies_.push_back(std::move(reply)); }

// Either supply will do, from 1.5 V upwards.
bool Tapbridge::Powered() const { return supplyVolts_ >= 1.5 || outsideVolts_ >= 1.5; }

// Without a target, power, debug mode and the configuring command 0A together, the identification
// leaves the chip's bytes at zero and register reads return 0.
bool Tapbridge::TargetAnswers() const { return targetPresent_ && Powered() && debugOn_ && configured_; }

double Tapbridge::VoltsOf(const uint8_t* c) const {
    // The level is in bytes 4 and 5, low byte first. Kinds 3 and 4 take 513.6 counts per volt, so
    // 2568 means 5.0 V; kind 0 takes about 169.49, so 847 means just under 5.0 V.
    uint16_t level = plat::GetU16LE(c + 4);
    if (kind_ == 3 || kind_ == 4) return level / 513.6;
    if (kind_ == 0) return level / (0.4137931034482759 * 409.6);
    return level / (0.4137931034482759 * 1241.2121212121212);
}

// --- commands ---

namespace {

// The first bytes of the programming set's commands in any of its dialects.
bool ProgrammingCode(uint8_t code) {
    static constexpr uint8_t kCodes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                         0x19, 0x1A, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
    // This tests the code byte alone. It decides whether a command keeps the programming mode, not
    // whether the current dialect knows it.
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

} // namespace

bool Tapbridge::Command(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect) return false;
    if (!data || size < 1 || size > 8) return Refuse("a command of " + std::to_string(size) + " bytes");
    // Recording comes before the checks below, so refused commands appear in the record too, while
    // those of a bad length or lost to a disconnect do not.
    commands_.emplace_back(data, data + size);
    // A data phase that was due and did not come is dropped by the next command, as by the device;
    // so is a reply not read, except across the acknowledge requests that come between.
    phase_ = Phase::Idle;
    memRead_ = false;
    // The acknowledge request 8E leaves a memory write and queued replies alone, so a host can
    // poll between blocks. A memory read is dropped even by 8E.
    if (data[0] != 0x8E) {
        memWrite_ = false;
        replies_.clear();
    }
    ackRepeats_ = data[0] == 0x8E;
    // The programming set begins with its status query; a command of another length than its 8
    // bytes is the debug set's again.
    const bool query0 = size == 8 && data[0] == 0x11 && AllZero(data + 1, 7);
    // Code 18 has two meanings. In dialect 0 with temperature data loaded it is the command that
    // ends that data; otherwise it is the status query that enters or selects the later dialect.
    const bool query1 = size == 8 && data[0] == 0x18 && !(programming_ && dialect_ == 0 && temperatureData_);
    if (query0 || query1) {
        // Entering the mode or changing dialect forgets the temperature data, so that a later 18
        // is read as the query again.
        if (!programming_ || dialect_ != (query0 ? 0 : 1)) temperatureData_ = false;
        programming_ = true;
        dialect_ = query0 ? 0 : 1;
    } else if (programming_ && (size != 8 || !ProgrammingCode(data[0]))) {
        // The debug set's commands after a programming run (a host that goes on debugging).
        programming_ = false;
    }
    if (programming_) return ProgramCommand(data, size);
    switch (data[0]) {
    case kSupply:
        // The single byte, "off" (04 01), and the full form: 04 00 00 02 for 0 V, 04 02 for a voltage.
        if (size == 1 || (size == 2 && data[1] == 0x01) ||
            (size == 8 && data[1] == 0x00 && data[2] == 0 && data[3] == 0x02 && AllZero(data + 4, 4))) {
            supply_.assign(data, data + size);
            // The single byte withdraws the request but leaves the voltage as it was; the two
            // longer forms also set it to 0.
            if (size != 1) supplyVolts_ = 0;
            supplyRequested_ = false;
            return true;
        }
        if (size == 8 && data[1] == 0x02 && (data[6] == 0 || data[6] == 0xAA) && data[7] == 0) {
            supply_.assign(data, data + size);
            // An outside supply keeps the adapter from driving the target; the reading says so
            // until the request is withdrawn.
            supplyRequested_ = true;
            supplyVolts_ = outsideVolts_ > 0 ? 0 : VoltsOf(data);
            return true;
        }
        return Refuse("supply command " + HexOf(data, size));
    case kDataRead:
    case kDataWrite: {
        if (size != 8 || !AllZero(data + 5, 3)) return Refuse("data-area command " + HexOf(data, size));
        // Offset and length are 16-bit values, low byte first: BC 10 00 20 00 and three zeros ask
        // for 32 bytes from offset 16.
        size_t offset = data[1] | data[2] << 8, length = data[3] | data[4] << 8;
        if (length == 0 || offset + length > kDataSize) return Refuse("data-area range " + HexOf(data, size));
        offset_ = offset;
        length_ = length;
        // This only arms the phase; the bytes move in the ReadData or WriteData that follows,
        // which must have exactly this length.
        phase_ = data[0] == kDataRead ? Phase::ReadPending : Phase::WritePending;
        return true;
    }
    default:
        return DebugCommand(data, size);
    }
}

bool Tapbridge::DebugCommand(const uint8_t* d, size_t n) {
    auto zeros = [&](size_t from) { return AllZero(d + from, n - from); };
    // A refusal quotes the whole command, so the violation shows the bytes that were sent.
    auto bad = [&] { return Refuse("command " + HexOf(d, n)); };
    switch (d[0]) {
    case 0x01:
        if (n != 2 || d[1] > 1) return bad();
        debugOn_ = d[1] == 1;
        // Leaving debug mode also forgets the configuration, so the target does not answer after
        // re-entry until command 0A comes again.
        if (!debugOn_) configured_ = false;
        return true;
    case 0x02:
        if (n == 3 && d[1] == 0 && d[2] == 0) {
            // The target is halted before a reset, since the runner drives the same core.
            Halt();
            if (core_) core_->SoftwareReset();
        } else if (n == 3 && d[1] == 1 && d[2] == 0) {
            Halt();
            if (core_) core_->PowerOnReset();
            // Register 37 counts from this base, so it reads 0 right after this reset.
            cycleBase_ = core_ ? core_->cycles() : 0;
        } else if (n == 3 && d[1] == 2 && d[2] <= 1) {
            if (d[2])
                Start();
            else
                Halt();
        } else if (n == 2 && d[1] == 3) {
            // A step would advance the core while the runner is advancing it too.
            if (runner_.running()) return Refuse("single step while the target runs");
            if (core_) core_->Step();
        } else if (n == 8 && d[1] == 4 && zeros(2)) {
            Halt();
            if (core_) core_->PowerOnReset();
        } else {
            return bad();
        }
        return true;
    case 0x06: {
        if (n != 8 || d[1] > 7 || d[7] != 0) return bad();
        // These codes are accepted, but SetBreak turns just four of them into an active break; the
        // others leave that break disabled.
        static const uint8_t kCodes[] = {0, 4, 0x12, 0x11, 0x13, 2, 1, 3};
        if (std::find(std::begin(kCodes), std::end(kCodes), d[2]) == std::end(kCodes)) return bad();
        SetBreak(d[1], d[2], plat::GetU16LE(d + 3), plat::GetU16LE(d + 5));
        return true;
    }
    case 0x08:
    case 0x87: {
        if (n != 8) return bad();
        uint8_t space = d[1];
        size_t unit = UnitOf(space);
        if (!unit) return bad();
        // The count is in units of the space: 32 words of space 0 are 64 bytes, 32 bytes of space
        // 1 are 32.
        size_t bytes = size_t(plat::GetU16LE(d + 6)) * unit;
        memSpace_ = space;
        memAddress_ = plat::GetU32LE(d + 2);
        memLeft_ = bytes;
        if (d[0] == 0x87)
            memRead_ = true;
        else
            memWrite_ = bytes != 0;
        return true;
    }
    case 0x09:
        if (n != 8 || !UnitOf(d[1]) || d[2] < 1 || d[2] > 2) return bad();
        // The runner may be fetching from the memory that would be erased.
        if (runner_.running()) return Refuse("erase while the target runs");
        Erase(d[1], d[2], plat::GetU32LE(d + 3));
        return true;
    case 0x0A:
        if (n != 7 && n != 3) return bad();
        configured_ = true;
        return true;
    case 0x0B:
        // A RAM monitor area: number, first RAM address, length, offset in the mirror.
        if (n != 8 || d[1] >= kMonitorAreas || !zeros(6) || d[5] + size_t(d[4]) > kMirrorSize) return bad();
        // The command 0B 00 20 00 10 00 00 00 makes area 0 show RAM 0x20 to 0x2F at mirror offsets
        // 0 to 0x0F.
        monitor_[d[1]] = {plat::GetU16LE(d + 2), d[4], d[5]};
        return true;
    case 0x11:
    case 0x14:
        if (n != 8) return bad();
        if (d[0] == 0x14) {
            uint32_t index = plat::GetU32LE(d + 2);
            if (index >= kOptionWords) return bad();
            // The word goes to the page selected before: after 11 02 80 00 00 00 03 00 a 14 writes
            // to page 3.
            option_[optionPage_ * kOptionWords + index] = plat::GetU16LE(d + 6);
        } else if (d[1] == 2 && plat::GetU32LE(d + 2) == 0x80) {
            if (plat::GetU16LE(d + 6) >= kOptionPages) return bad();
            optionPage_ = plat::GetU16LE(d + 6);
        }
        return true;
    case 0x0C:
        // The width in the third byte must be 1 to 32 bits; it is checked but does not mask the
        // value.
        if (n != 8 || d[2] == 0 || d[2] > 32 || d[7] > 1) return bad();
        WriteRegister(d[1], plat::GetU32LE(d + 3), d[7]);
        return true;
    case 0x10:
        if (n != 8 || !zeros(1)) return bad();
        replies_.clear();
        return true;
    case 0x12:
        if (n != 8 || !zeros(4)) return bad();
        return true;
    case 0x83:
    case 0x8E:
    case 0x8F:
        if (!(n == 1 || (n == 8 && zeros(1)))) return bad();
        if (d[0] == 0x83) {
            // The reply has the same length with or without a target; the three chip bytes just
            // stay zero when none answers.
            std::vector<uint8_t> r = {0x10, 0x02, 0x00, 0x00, 0, 0, 0, 0x01};
            if (TargetAnswers()) std::memcpy(r.data() + 4, "8XQ", 3);
            QueueReply(r);
        } else if (d[0] == 0x8F) {
            QueueReply({uint8_t(firmwareVersion_), uint8_t(firmwareVersion_ >> 8), 0, 0, 0, 0, 0, 0});
        } else {
            // The acknowledge goes before a reply still to be read.
            replies_.push_front({callFault_ == Fault::Busy ? kAckBusy : kAckReady, 0, 0, 0, 0, 0, 0, 0});
        }
        return true;
    case 0x85: {
        if (n != 8 || !zeros(1)) return bad();
        // The outside flag is set only while the host asks for a voltage itself; the reading shows
        // the outside supply either way.
        bool outside = outsideVolts_ > 0 && supplyRequested_;
        double v = outsideVolts_ > 0 ? outsideVolts_ : supplyVolts_;
        // Half a count is added to round: 5.0 V reads 848 on kind 0 and 2568 on the others.
        uint16_t raw = uint16_t(v * (kind_ == 0 ? 169.5 : 513.6) + 0.5);
        QueueReply({uint8_t(raw), uint8_t(raw >> 8), uint8_t(outside ? 1 : 0), 0, 0, 0, 0, 0});
        return true;
    }
    case 0x89:
        if (n != 1) return bad();
        QueueReply({uint8_t(regs_[36]), uint8_t(regs_[36] >> 8)});
        return true;
    case 0x8D: {
        if (n != 3 || d[2] == 0 || d[2] > 32) return bad();
        uint32_t v = TargetAnswers() ? ReadRegister(d[1]) : 0;
        // A width of 13 keeps the low 13 bits, mask 0x1FFF. Width 32 skips the step, because
        // shifting a 32-bit value by 32 is undefined.
        if (d[2] < 32) v &= (1u << d[2]) - 1;
        QueueReply({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        return true;
    }
    case 0x93:
        if (n != 8 || !zeros(1)) return bad();
        QueueReply({hardwareId_, 0, 0, 0, 0, 0, 0, 0});
        return true;
    default:
        return bad();
    }
}

bool Tapbridge::Reply(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    // A timeout returns before the queue is touched, so the reply is still there when the host
    // tries again.
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    // The acknowledge state can be read again and again after one request (resynchronisation).
    if (replies_.empty() && ackRepeats_ && size == 8) replies_.push_back({kAckReady, 0, 0, 0, 0, 0, 0, 0});
    if (replies_.empty()) return Refuse("a reply read after a command that has none");
    std::vector<uint8_t> r = std::move(replies_.front());
    // The reply is taken off the queue before its size is compared, so a read of the wrong size
    // uses it up.
    replies_.pop_front();
    if (!data || size != r.size()) return Refuse("a reply of " + std::to_string(size) + " bytes read, " +
                                                  std::to_string(r.size()) + " due");
    // Flipping bits of the first byte stands for a reply garbled on the way; the device's state is
    // not affected.
    if (f == Fault::BadChecksum) r[0] ^= 0x5A;
    if (f == Fault::Busy && ackRepeats_) r[0] = kAckBusy;
    std::memcpy(data, r.data(), size);
    return true;
}

bool Tapbridge::ReadData(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    // One data call serves four users, tried in this order: programming transfer, firmware read,
    // memory read, data area.
    if (programming_) return MoveData(false, data, nullptr, size, false);
    if (boot_ == Boot::ReadData) return BootRead(data, size);
    if (memRead_) {
        // The phase ends here whatever follows, so after a read of the wrong size the host must
        // send its command again. A memory read comes in a single piece, unlike a write.
        memRead_ = false;
        if (!data && size) return false;
        if (size != memLeft_) return Refuse("memory read of " + std::to_string(size) + " bytes, " +
                                            std::to_string(memLeft_) + " due");
        if (!ReadSpace(memSpace_, memAddress_, data, size)) return Refuse("memory read out of range");
        if (f == Fault::BadChecksum && size) data[0] ^= 0x5A;
        return true;
    }
    bool ok = phase_ == Phase::ReadPending && size == length_ && data;
    phase_ = Phase::Idle;
    if (!ok) return Refuse("a data read that no command asked for");
    std::memcpy(data, area_.data() + offset_, size);
    return true;
}

bool Tapbridge::WriteData(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    if (programming_) return MoveData(true, nullptr, data, size, false);
    if (boot_ == Boot::WriteData) return BootWrite(data, size);
    if (memWrite_) {
        // A write comes in blocks of 64 bytes and a remainder: 150 bytes are due as 64, 64 and 22.
        size_t expected = std::min(kBlock, memLeft_);
        if (!data || size != expected) return Refuse("memory write block of " + std::to_string(size) + " bytes");
        size_t unit = UnitOf(memSpace_);
        if (!WriteSpace(memSpace_, memAddress_, data, size)) return Refuse("memory write out of range");
        // The address counts units, so a 64-byte block moves it by 32 in a word space and by 64 in
        // a byte space.
        memAddress_ += uint32_t(size / unit);
        memLeft_ -= size;
        if (memLeft_ == 0) memWrite_ = false;
        return true;
    }
    bool ok = phase_ == Phase::WritePending && size == length_ && data;
    // The phase is used up even if the size is wrong.
    phase_ = Phase::Idle;
    if (!ok) return Refuse("a data write that no command asked for");
    std::memcpy(area_.data() + offset_, data, size);
    return true;
}

bool Tapbridge::Status(uint8_t* status) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout || !status) return false;
    *status = uint8_t((debugOn_ ? 1 : 0) | (runner_.running() ? 2 : 0));
    return true;
}

// --- the in-circuit programming set ---

bool Tapbridge::ProgramCommand(const uint8_t* d, size_t n) {
    auto bad = [&] { return Refuse("programming command " + HexOf(d, n)); };
    const bool busy = callFault_ == Fault::Busy;
    // Polls may come between the blocks of a transfer; another command abandons it, and a download
    // cut short this way leaves the memories unchanged.
    if (d[0] != 0x00) transfer_.active = false;
    const bool later = dialect_ != 0;
    // The arguments are the code in dialect 0 and the two codes that stand for the same command in
    // the later one: erase is 03 there, and 17 or 26 here.
    auto is = [&](uint8_t first, uint8_t second, uint8_t third) {
        return later ? d[0] == second || d[0] == third : d[0] == first;
    };
    if (d[0] == 0x00) {
        if (d[1] == 1 && AllZero(d + 2, 6)) {
            QueueReply({busy ? kPollBusy : kPollDone, 0, 0, 0, 0, 0, 0, 0});
        } else if (d[1] == 2 && AllZero(d + 2, 6)) {
            // The sum covers the bytes moved so far and is sent as 16 bits, low byte first, for
            // the host to compare with its own.
            QueueReply({busy ? kPollBusy : kPollData, uint8_t(transferSum_), uint8_t(transferSum_ >> 8), 0, 0, 0, 0, 0});
        } else {
            return bad();
        }
        return true;
    }
    if (is(0x11, 0x18, 0x18)) {
        QueueReply({uint8_t(busy ? 255 : 0), 0, 0, 0, 0, 0, 0, 0});
        return true;
    }
    if (is(0x01, 0x15, 0x24) || is(0x02, 0x16, 0x25)) {
        const bool download = is(0x01, 0x15, 0x24);
        // The second byte is the area, followed by a 16-bit length in bytes and a 32-bit address.
        if (!StartTransfer(download, d[1], plat::GetU16LE(d + 2), plat::GetU32LE(d + 4))) return bad();
        return true;
    }
    if (is(0x03, 0x17, 0x26)) {
        if (!AllZero(d + 2, 6)) return bad();
        EraseArea(d[1]);
        return true;
    }
    if (is(0x04, 0x19, 0x28)) {
        // The lock: the option word's low byte takes the value.
        if (d[1] >= kOptionWords || !AllZero(d + 3, 5)) return bad();
        // The index is not offset by the selected page, so the lock acts on page 0. A word 0x3FFF
        // given the value 0x00 becomes 0x3F00.
        option_[d[1]] = uint16_t((option_[d[1]] & 0xFF00) | d[2]);
        return true;
    }
    if (is(0x18, 0x1A, 0x1A)) {
        if (!AllZero(d + 1, 7)) return bad();
        // With the flag cleared, code 18 selects the later dialect again.
        temperatureData_ = false;
        return true;
    }
    if (later && (d[0] == 0x22 || d[0] == 0x27)) {
        // The voice flash's identification: maker BFH, memory type 25H, capacity 26H.
        if (!AllZero(d + 3, 5)) return bad();
        // The first byte is the command's complement: 22 is answered with DD, 27 with D8.
        QueueReply({uint8_t(~d[0]), 0xBF, 0x25, 0x26, 0, 0, 0, 0});
        return true;
    }
    // Codes whose meaning depends on the dialect were dealt with above. That is why 04 can only
    // mean the supply here: in dialect 0 it was already taken as the lock.
    switch (d[0]) {
    case 0x04:  // the target on the adapter's supply (the later dialects)
        if (!AllZero(d + 1, 7)) return bad();
        supplyVolts_ = 5.0;
        return true;
    case 0x12:
        if (!AllZero(d + 3, 5)) return bad();
        powerLevel_ = plat::GetU16LE(d + 1);
        return true;
    case 0x13:
        if (d[2] > 1 || !AllZero(d + 3, 5)) return bad();
        return true;
    case 0x14:
        if (!AllZero(d + 4, 4)) return bad();
        return true;
    case 0x20:
        if (!AllZero(d + 4, 4)) return bad();
        return true;
    case 0x21: {
        // The voice store's pages first to second, of 4096 bytes.
        if (!AllZero(d + 6, 2)) return bad();
        std::vector<uint8_t>& voice = areas_[87];
        // Both pages are included, so 1 to 2 covers bytes 4096 to 12287. The loop may stop at the
        // store's present size, because bytes beyond it read 0xFF anyway.
        for (size_t a = size_t(plat::GetU16LE(d + 2)) * 4096; a < (size_t(plat::GetU16LE(d + 4)) + 1) * 4096 && a < voice.size(); ++a)
            voice[a] = 0xFF;
        return true;
    }
    case 0x23:
        if (!AllZero(d + 1, 7)) return bad();
        return true;
    default:
        return bad();
    }
}

bool Tapbridge::StartTransfer(bool download, uint8_t area, uint32_t length, uint32_t address) {
    static const uint8_t kAreas[] = {80, 81, 82, 83, 84, 85, 86, 87, 91, 92, 93, 96};
    // An unknown area or an empty transfer is refused, so that a started transfer has at least one
    // block due.
    if (std::find(std::begin(kAreas), std::end(kAreas), area) == std::end(kAreas) || length == 0) return false;
    // Address 0x8007 and address 7 therefore name the same option word.
    if (area == 85 && address >= kOptionBase) address -= kOptionBase;
    // Area 87 counts its address in bytes, the others in words.
    const uint64_t first = area == 87 ? address : uint64_t(address) * 2, end = first + length;
    // Limits are in bytes: in area 86 two bytes at word 4095 end at 8192 and just fit. The 64-bit
    // sums keep a high address from wrapping back into range.
    const uint64_t limit = area == 84   ? 2 * kCodeWords
                           : area == 85 ? 2 * kOptionWords
                           : area == 86 ? 2 * kEepromWords
                           : area == 87 ? kVoiceBytes
                                        : kBlockArea;
    if (end > limit) return false;
    transfer_ = {};
    // A new transfer drops the temperature data, and CommitTransfer sets the flag again if the
    // transfer was a completed download to area 96.
    temperatureData_ = false;
    transfer_.active = true;
    transfer_.download = download;
    transfer_.area = area;
    transfer_.address = address;
    transfer_.bytes.assign(length, 0);
    transferSum_ = 0;
    // An upload is copied in full at the start, so its blocks come from one state of the memory
    // even if the target changes it meanwhile.
    if (!download) {
        switch (area) {
        case 84: ReadSpace(0, address, transfer_.bytes.data(), length); break;
        case 85:
            for (size_t i = 0; i < length; ++i) {
                // Option transfers use page 0 whatever page is selected, with the low byte of a
                // word at the even position.
                uint16_t w = option_[address + i / 2];
                transfer_.bytes[i] = uint8_t(i & 1 ? w >> 8 : w);
            }
            break;
        case 86: ReadSpace(7, address, transfer_.bytes.data(), length); break;
        default: {
            const std::vector<uint8_t>& kept = areas_[area];
            // Positions that no download has filled read 0xFF in the voice store and 0 in the
            // other areas.
            for (size_t i = 0; i < length; ++i)
                transfer_.bytes[i] = first + i < kept.size() ? kept[first + i] : (area == 87 ? 0xFF : 0);
        }
        }
    }
    return true;
}

// One block of the transfer under way, in order and of the size due: 64 bytes, or what is left.
bool Tapbridge::MoveData(bool download, uint8_t* in, const uint8_t* out, size_t size, bool bulk) {
    AreaTransfer& t = transfer_;
    // The last block is the remainder: a transfer of 100 bytes takes blocks of 64 and 36. Once
    // everything is done the transfer is inactive and a further block is refused.
    const size_t due = std::min<size_t>(kBlock, t.bytes.size() - t.done);
    if (!t.active || t.download != download || size != due || (download ? !out : !in))
        return Refuse(std::string("a programming data block of ") + std::to_string(size) + " bytes" +
                      (bulk ? " on the bulk pipes" : ""));
    if (download)
        std::memcpy(t.bytes.data() + t.done, out, size);
    else
        std::memcpy(in, t.bytes.data() + t.done, size);
    // The sum is taken from the transfer's own bytes before the fault garbles the host's copy, so
    // a host that checks the sum can tell the difference.
    for (size_t i = 0; i < size; ++i) transferSum_ += t.bytes[t.done + i];
    if (!download && callFault_ == Fault::BadChecksum) in[0] ^= 0x5A;
    t.done += size;
    if (t.done == t.bytes.size()) {
        t.active = false;
        // A download reaches the memories here, in one go after its last block.
        if (download) CommitTransfer();
    }
    return true;
}

void Tapbridge::CommitTransfer() {
    const AreaTransfer& t = transfer_;
    const size_t length = t.bytes.size();
    switch (t.area) {
    case 84:
        WriteSpace(0, t.address, t.bytes.data(), length);
        // This is one past the highest word programmed: 5 bytes at word 0x10 give 0x13. Dump uses
        // it as the size when there is no chip.
        programTop_ = std::max<uint32_t>(programTop_, t.address + uint32_t((length + 1) / 2));
        break;
    case 85:
        for (size_t i = 0; i < length; ++i) {
            uint16_t& w = option_[t.address + i / 2];
            // An odd length changes just the low half of the last word and keeps its high half.
            w = i & 1 ? uint16_t((w & 0x00FF) | t.bytes[i] << 8) : uint16_t((w & 0xFF00) | t.bytes[i]);
        }
        break;
    case 86: WriteSpace(7, t.address, t.bytes.data(), length); break;
    default: {
        if (t.area == 96) temperatureData_ = true;
        const size_t first = t.area == 87 ? t.address : size_t(t.address) * 2;
        std::vector<uint8_t>& kept = areas_[t.area];
        // A store grows to the end of the download, and the gap takes the value that unwritten
        // bytes read as.
        if (kept.size() < first + length) kept.resize(first + length, t.area == 87 ? 0xFF : 0);
        std::copy(t.bytes.begin(), t.bytes.end(), kept.begin() + std::ptrdiff_t(first));
    }
    }
}

void Tapbridge::EraseArea(uint8_t area) {
    auto program = [&] {
        std::vector<uint8_t> blank(2 * kCodeWords, 0);
        // Erased program words are zeros here, while the debug set's Erase leaves 0xFFFF. Going
        // through WriteSpace clears the core's memory along with the array.
        WriteSpace(0, 0, blank.data(), blank.size());
    };
    auto eeprom = [&] { std::fill(eeprom_.begin(), eeprom_.end(), 0xFFFF); };
    switch (area) {
    // Erasing area 85 clears the program words and leaves the option words as they are; 0 and 95
    // clear program and EEPROM together.
    case 85: program(); break;
    case 86: eeprom(); break;
    case 87: areas_.erase(87); break;  // the voice store reads 0xFF where nothing is written
    case 0:
    case 95:
        program();
        eeprom();
        break;
    // An unknown area is recorded, but the command itself still succeeds for the host.
    default: Violation("erase of area " + std::to_string(area)); break;
    }
}

bool Tapbridge::BulkWrite(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    // Firmware data applies outside programming mode; the rest goes to MoveData, which refuses it
    // unless a transfer is under way.
    if (!programming_ && boot_ == Boot::WriteData) return BootWrite(data, size);
    return MoveData(true, nullptr, data, size, true);
}

bool Tapbridge::BulkRead(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    if (!programming_ && boot_ == Boot::ReadData) return BootRead(data, size);
    return MoveData(false, data, nullptr, size, true);
}

bool Tapbridge::BulkControl(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                            size_t size) {
    // The bootloader's commands and replies over the bulk interface: vendor requests 1 (out) and
    // 2 (in) with value and index 0, in place of the feature reports.
    if (value == 0 && index == 0 && requestType == 0x40 && request == 0x01) return SetFeature(data, size);
    if (value == 0 && index == 0 && requestType == 0xC0 && request == 0x02) return GetFeature(data, size);
    std::lock_guard<std::mutex> g(m_);
    return Refuse("control request " + HexOf(&requestType, 1) + " " + HexOf(&request, 1));
}

bool Tapbridge::BootWrite(const uint8_t* data, size_t size) {
    // Blocks may be shorter than 64 bytes, but together they must not exceed the length that
    // command 33 announced.
    if (!data || size == 0 || size > kBlock || size > bootLeft_) return Refuse("a firmware block out of order");
    for (size_t i = 0; i < size; ++i) {
        uint32_t a = bootAddress_ + uint32_t(i);
        // Flash takes bits from 1 to 0 only: an area not erased keeps what it had.
        if (a >= layout_.start && a < layout_.end) firmware_[a - layout_.start] &= data[i];
    }
    bootAddress_ += uint32_t(size);
    bootLeft_ -= size;
    if (bootLeft_ == 0) boot_ = Boot::Idle;
    return true;
}

bool Tapbridge::BootRead(uint8_t* data, size_t size) {
    if (!data || size == 0 || size > kBlock || size > bootLeft_) return Refuse("a firmware read out of order");
    for (size_t i = 0; i < size; ++i) {
        uint32_t a = bootAddress_ + uint32_t(i);
        uint8_t v = a >= layout_.start && a < layout_.end ? firmware_[a - layout_.start] : 0xFF;
        // The flips apply on the way out, so the stored image stays intact and a host's
        // verification meets the difference.
        for (const auto& [at, mask] : flipped_)
            if (at == a) v ^= mask;
        data[i] = v;
    }
    bootAddress_ += uint32_t(size);
    bootLeft_ -= size;
    // The data phase is over, so a further firmware read is refused; the next feature report
    // returns the state to idle.
    if (bootLeft_ == 0) boot_ = Boot::ReadTail;
    return true;
}

void Tapbridge::SetReportLengths(uint16_t input, uint16_t output) {
    std::lock_guard<std::mutex> g(m_);
    reportLengths_ = {input, output};
}

bool Tapbridge::ReportLengths(uint16_t* input, uint16_t* output) const {
    std::lock_guard<std::mutex> g(m_);
    // Either pointer may be null. No fault is drawn here, so asking for the lengths does not use
    // up an injected one.
    if (input) *input = reportLengths_.first;
    if (output) *output = reportLengths_.second;
    return true;
}

bool Tapbridge::Dump(const std::string& path) const {
    std::lock_guard<std::mutex> g(m_);
    // With a chip its whole program memory is written, otherwise the words up to the highest one
    // programmed.
    const uint32_t words = core_ ? core_->chip().romWords : programTop_;
    std::string program, option, data;
    for (uint32_t w = 0; w < words && w < kCodeWords; ++w) {
        // Words the core has are read from it, so the file shows changes made by the running
        // program too.
        const uint16_t v = core_ && w < core_->chip().romWords ? core_->ReadCode(w) : code_[w];
        program += char(v & 0xFF);
        program += char(v >> 8);
    }
    for (size_t i = 0; i < kOptionWords; ++i) {
        // Just the first option page is saved, 256 words as 512 bytes with the low byte first.
        option += char(option_[i] & 0xFF);
        option += char(option_[i] >> 8);
    }
    for (uint16_t v : eeprom_) {
        data += char(v & 0xFF);
        data += char(v >> 8);
    }
    // The files are written one after another, and the first failure keeps the later ones from
    // being tried.
    return plat::WriteFileAtomic(path, program) && plat::WriteFileAtomic(path + ".option", option) &&
           plat::WriteFileAtomic(path + ".data", data);
}

bool Tapbridge::Programming() const {
    std::lock_guard<std::mutex> g(m_);
    return programming_;
}

std::vector<uint8_t> Tapbridge::AreaBytes(uint8_t area) const {
    std::lock_guard<std::mutex> g(m_);
    auto it = areas_.find(area);
    return it == areas_.end() ? std::vector<uint8_t>{} : it->second;
}

// --- the bootloader's feature reports ---

bool Tapbridge::SetFeature(const uint8_t* d, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect) return false;
    if (!d || size != 8) return Refuse("a feature report of " + std::to_string(size) + " bytes");
    features_.emplace_back(d, d + size);
    // A new report abandons a firmware data phase that is still open, so its remaining blocks
    // would be refused.
    if (boot_ != Boot::Idle) boot_ = Boot::Idle;
    bootReply_.assign(8, 0);
    switch (d[0]) {
    case 0x31: {
        // The version goes high byte first here, unlike in the reply to 8F. A missing signature
        // shows as two bytes of 0xFF.
        bootReply_ = {0x31, 0x01, 0x02, uint8_t(firmwareVersion_ >> 8), uint8_t(firmwareVersion_),
                      uint8_t(signature_ ? kSignature & 0xFF : 0xFF), uint8_t(signature_ ? kSignature >> 8 : 0xFF),
                      hardwareId_};
        return true;
    }
    case 0x32: {
        uint32_t page = d[1];
        if (!AllZero(d + 2, 6) || !ErasePages(page, page)) return Refuse("erase of page " + std::to_string(page));
        // Acceptance is the command's complement, 32 giving CD, and the codes for 33 to 36 follow
        // the same rule.
        bootReply_[0] = 0xCD;
        return true;
    }
    case 0x36: {
        if (!AllZero(d + 3, 5) || !ErasePages(d[1], d[2])) return Refuse("erase of pages " + HexOf(d, 8));
        bootReply_[0] = 0xC9;
        return true;
    }
    case 0x33:
    case 0x34: {
        // The 8-bit adapter takes 16-bit address and length, the others 24-bit ones.
        const bool wide = layout_.wide;
        // The wide form 33 00 28 00 40 00 00 00 and the narrow form 33 00 28 40 00 00 00 00 both
        // mean 0x40 bytes at 0x2800. The bytes after the length must be zero.
        uint32_t address = wide ? plat::GetU24LE(d + 1) : plat::GetU16LE(d + 1);
        size_t length = wide ? plat::GetU24LE(d + 4) : plat::GetU16LE(d + 3);
        if (!AllZero(d + (wide ? 7 : 5), wide ? 1 : 3) || address < layout_.start || address + length > layout_.end)
            return Refuse("firmware range " + HexOf(d, 8));
        bootAddress_ = address;
        bootLeft_ = length;
        // A length of 0 is accepted but opens no data phase.
        boot_ = length ? (d[0] == 0x33 ? Boot::WriteData : Boot::ReadData) : Boot::Idle;
        bootReply_[0] = d[0] == 0x33 ? 0xCC : 0xCB;
        return true;
    }
    case 0x35:
        if (d[1] != 0x3D || d[2] != 0xC2 || !AllZero(d + 3, 5)) return Refuse("signature " + HexOf(d, 8));
        // The signature is kept apart from the image, as a flag that ErasePages clears with the
        // signature page.
        signature_ = true;
        bootReply_[0] = 0xCA;
        return true;
    case 0x93:
        if (!AllZero(d + 1, 7)) return Refuse("hardware id " + HexOf(d, 8));
        bootReply_[0] = hardwareId_;
        return true;
    default:
        return Refuse("feature command " + HexOf(d, 8));
    }
}

bool Tapbridge::GetFeature(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    Fault f = TakeFault();
    if (f == Fault::Disconnect || f == Fault::Timeout) return false;
    if (!data || size != 8) return Refuse("a feature reply of " + std::to_string(size) + " bytes");
    if (bootReply_.empty()) bootReply_.assign(8, 0);
    std::memcpy(data, bootReply_.data(), 8);
    // Busy replaces the first byte of this reply, which is used up all the same; a timeout
    // returned earlier and left it to be read.
    if (f == Fault::Busy) data[0] = 0xEE;
    // After the acceptance the bootloader answers ready (0) to the polls.
    bootReply_.assign(8, 0);
    return true;
}

// --- the target's spaces ---

size_t Tapbridge::UnitOf(uint8_t space) const {
    switch (space) {
    case 0: case 2: case 4: case 7: return 2;
    case 1: case 3: case 5: return 1;
    // Zero marks an unknown space. DebugCommand refuses on it, which matters because the read and
    // write loops divide by the unit.
    default: return 0;
    }
}

bool Tapbridge::ReadSpace(uint8_t space, uint32_t address, uint8_t* out, size_t bytes) {
    size_t unit = UnitOf(space);
    // A range that runs out of the space fails at the first bad address, with the bytes before it
    // already copied.
    for (size_t i = 0; i < bytes; i += unit) {
        uint32_t a = address + uint32_t(i / unit);
        uint16_t v = 0;
        switch (space) {
        case 0:
            if (a >= kCodeWords) return false;
            // Program words beyond the chip's ROM come from the plain array, so the whole 64K
            // range can be written and read back.
            v = core_ && a < core_->chip().romWords ? core_->ReadCode(a) : code_[a];
            break;
        case 1:
            if (a > 0xFFFF) return false;
            v = core_ ? core_->ReadData(a) : data_[a];
            break;
        case 2:
            if (a >= kOptionWords) return false;
            v = option_[optionPage_ * kOptionWords + a];
            break;
        case 3: {
            // In-circuit download writes the program words byte by byte, low byte first.
            if (a >= 2 * kCodeWords) return false;
            uint32_t w = a / 2;
            uint16_t word = core_ && w < core_->chip().romWords ? core_->ReadCode(w) : code_[w];
            // Byte address 5 is the high half of word 2.
            v = uint8_t(a & 1 ? word >> 8 : word);
            break;
        }
        case 4:
            if (a >= kStackWords) return false;
            v = core_ && a < core_->stackDepth() ? core_->StackEntry(a) : stack_[a];
            break;
        case 7:
            if (a >= kEepromWords) return false;
            v = eeprom_[a];
            break;
        case 5: {
            // The RAM monitor's mirror: what the areas cover, read as the program runs.
            if (a >= kMirrorSize) return false;
            v = 0;
            for (const MonitorArea& m : monitor_)
                if (m.length && a >= m.offset && a < uint32_t(m.offset) + m.length) {
                    // With first address 0x20, offset 0x10 and length 8, mirror byte 0x13 shows
                    // RAM 0x23. Where areas overlap, the one with the highest number wins.
                    uint32_t ram = m.first + (a - m.offset);
                    v = core_ ? core_->ReadData(ram) : data_[ram & 0xFFFF];
                }
            break;
        }
        }
        out[i] = uint8_t(v);
        // With an odd byte count the last word gives its low byte alone.
        if (unit == 2 && i + 1 < bytes) out[i + 1] = uint8_t(v >> 8);
    }
    return true;
}

bool Tapbridge::WriteSpace(uint8_t space, uint32_t address, const uint8_t* in, size_t bytes) {
    size_t unit = UnitOf(space);
    for (size_t i = 0; i < bytes; i += unit) {
        uint32_t a = address + uint32_t(i / unit);
        // An odd last byte in a word space is written as a whole word with a high byte of zero.
        uint16_t v = unit == 2 && i + 1 < bytes ? plat::GetU16LE(in + i) : in[i];
        switch (space) {
        case 0:
            if (a >= kCodeWords) return false;
            code_[a] = v;
            // Array and core are written together, because the byte writes of space 3 and the
            // words above the ROM rely on the array.
            if (core_ && a < core_->chip().romWords) core_->WriteCode(a, v);
            break;
        case 1:
            if (a > 0xFFFF) return false;
            if (core_)
                core_->WriteData(a, uint8_t(v));
            else
                data_[a] = uint8_t(v);
            break;
        case 2:
            if (a >= kOptionWords) return false;
            option_[optionPage_ * kOptionWords + a] = v;
            break;
        case 3: {
            if (a >= 2 * kCodeWords) return false;
            uint32_t w = a / 2;
            uint16_t word = code_[w];
            // The other half of the word is kept, so the two bytes of an instruction can come in
            // separate blocks.
            word = a & 1 ? uint16_t((word & 0x00FF) | v << 8) : uint16_t((word & 0xFF00) | v);
            code_[w] = word;
            if (core_ && w < core_->chip().romWords) core_->WriteCode(w, word);
            break;
        }
        case 4:
            if (a >= kStackWords) return false;
            stack_[a] = v;
            if (core_ && a < core_->stackDepth()) core_->SetStackEntry(a, v);
            break;
        case 7:
            if (a >= kEepromWords) return false;
            eeprom_[a] = v;
            break;
        }
    }
    return true;
}

void Tapbridge::Erase(uint8_t space, uint8_t kind, uint32_t address) {
    auto eraseCode = [&](uint32_t from, uint32_t words) {
        for (uint32_t w = from; w < from + words && w < kCodeWords; ++w) {
            code_[w] = 0xFFFF;
            if (core_ && w < core_->chip().romWords) core_->WriteCode(w, 0xFFFF);
        }
    };
    if (kind == 1) {
        // The whole chip (program and option area), or the flash from an address.
        if (space == 3) {
            // Space 3 counts bytes, so its address is halved, and the erase runs from there to the
            // end of the program memory.
            eraseCode(address / 2, kCodeWords);
        } else {
            eraseCode(0, kCodeWords);
            // This covers the option words of all pages, not just the selected one.
            std::fill(option_.begin(), option_.end(), 0xFFFF);
        }
        return;
    }
    switch (space) {
    // The page starts at the address as given, without rounding down: byte address 0x100 in space
    // 3 clears words 0x80 to 0xBF.
    case 0: case 3: eraseCode(space == 3 ? address / 2 : address, kProgramPage); break;
    case 2:
        // The loop ends with the selected option page, so an erase near its end does not spill
        // into the next one.
        for (uint32_t a = address; a < address + kOptionPage && a < kOptionWords; ++a)
            option_[optionPage_ * kOptionWords + a] = 0xFFFF;
        break;
    case 7:
        for (uint32_t a = address; a < address + kEepromPage && a < kEepromWords; ++a) eeprom_[a] = 0xFFFF;
        break;
    // The command has been accepted by now, so the host sees success and the violation records the
    // odd space.
    default: Violation("erase of space " + std::to_string(space)); break;
    }
}

// --- debug registers and run control ---

uint32_t Tapbridge::ReadRegister(uint8_t reg) {
    switch (reg) {
    case 35: return core_ && core_->stackOverflowed() ? 0x20 : 0;
    // The difference to the base gives the cycles since the last power-on reset by 02 01, or since
    // the host set the counter.
    case 37: return core_ ? uint32_t(core_->cycles() - cycleBase_) : regs_[37];
    case 38: return core_ ? core_->stackCount() : regs_[38];
    case 64: return runner_.running() ? 0 : 0x0C;
    // A program counter of 5 shows as 6, and 0x1FFF shows as 0.
    case 66: return CounterOf(core_ ? core_->pc() : pc_);
    case 67: return core_ ? core_->ReadCode(core_->pc()) : code_[pc_];
    // Other registers below 128 return what was last written; the numbers above read 0.
    default: return reg < 128 ? regs_[reg] : 0;
    }
}

void Tapbridge::WriteRegister(uint8_t reg, uint32_t value, uint8_t flag) {
    if (reg == 67 && flag == 1) {
        // The target executes the instruction; iceport sets the program counter with a jump.
        uint16_t w = uint16_t(value);
        // Bits 13 to 11 must be 101, the jump's operation code; another instruction is recorded
        // and not carried out.
        if ((w & 0x3800) != 0x2800) {
            Violation("executed instruction " + std::to_string(w) + " is not a jump");
            return;
        }
        // The jump holds 11 address bits, and bits 15 and 14 of the value supply the two above
        // them: 0x6923 sets the counter to 0x923.
        uint16_t pc = uint16_t((w & 0x7FF) | ((w >> 3) & 0x1800));
        if (core_)
            core_->SetPc(pc);
        else
            pc_ = pc;
        return;
    }
    if (reg == 37 && core_) {
        // Moving the base makes the next read return the written value: at cycle 1000 a write of 0
        // sets the base to 1000.
        cycleBase_ = core_->cycles() - value;
        return;
    }
    if (reg < 128) regs_[reg] = value;
}

void Tapbridge::SetBreak(uint8_t n, uint8_t code, uint16_t w0, uint16_t w1) {
    if (!core_) return;
    simcore::BreakSpec s;
    // Program address breaks (condition code 4) and the three data-access kinds the core knows.
    static const uint8_t kKinds[][2] = {{4, 0}, {0x12, 1}, {0x11, 2}, {0x13, 3}};
    // The break stays disabled unless the code is in the table, so sending another code also
    // switches off a break set earlier.
    s.enabled = false;
    for (const auto& k : kKinds)
        if (k[0] == code) {
            s.enabled = true;
            s.kind = k[1];
        }
    s.address = w0;
    s.addressMask = w1;
    // Value and mask are copied now from registers 70 + 5n and 71 + 5n, so the host has to write
    // them first; break 2 uses 80 and 81.
    s.value = uint8_t(regs_[70 + 5 * n]);
    s.valueMask = uint8_t(regs_[71 + 5 * n]);
    core_->SetBreak(n, s);
}

// Start and Halt are called with m_ held, and hand that same mutex to the runner.
void Tapbridge::Start() { runner_.Start(core_.get(), m_); }

void Tapbridge::Halt() { runner_.Halt(m_); }

// --- for tests ---

void Tapbridge::InjectFault(Fault fault, int count) {
    std::lock_guard<std::mutex> g(m_);
    faults_.Inject(fault, count);
}
void Tapbridge::SetKind(int32_t kind) {
    std::lock_guard<std::mutex> g(m_);
    kind_ = kind;
    layout_ = LayoutOf(kind);
    // A change of kind also changes the size of the area, so the image starts blank again and
    // firmware written before is lost.
    firmware_.assign(layout_.end - layout_.start, 0xFF);
}

// Pages first to last of the firmware area, the signature page the highest; false outside it.
bool Tapbridge::ErasePages(uint32_t first, uint32_t last) {
    // With pages of 1024 bytes and a start of 0x2800 the lowest page allowed is 10.
    if (first > last || first * layout_.pageSize < layout_.start || last > layout_.signaturePage) return false;
    for (uint32_t a = first * layout_.pageSize; a < (last + 1) * layout_.pageSize; ++a)
        if (a >= layout_.start && a < layout_.end) firmware_[a - layout_.start] = 0xFF;
    if (last == layout_.signaturePage) signature_ = false;
    return true;
}
void Tapbridge::SetFirmwareVersion(uint16_t version) {
    std::lock_guard<std::mutex> g(m_);
    firmwareVersion_ = version;
}
void Tapbridge::SetHardwareId(uint8_t id) {
    std::lock_guard<std::mutex> g(m_);
    hardwareId_ = id;
}
void Tapbridge::SetTargetPresent(bool present) {
    std::lock_guard<std::mutex> g(m_);
    targetPresent_ = present;
}
void Tapbridge::SetOutsideSupply(double volts) {
    std::lock_guard<std::mutex> g(m_);
    outsideVolts_ = volts;
}
double Tapbridge::SupplyVolts() const {
    std::lock_guard<std::mutex> g(m_);
    return supplyVolts_;
}
bool Tapbridge::DebugConnected() const {
    std::lock_guard<std::mutex> g(m_);
    return TargetAnswers();
}
// The runner is asked directly, without taking m_.
bool Tapbridge::Halted() { return !runner_.running(); }
uint16_t Tapbridge::CodeWord(uint32_t address) {
    std::lock_guard<std::mutex> g(m_);
    // The buffer starts as zeros, so an address out of range reads 0.
    uint8_t b[2] = {};
    ReadSpace(0, address, b, 2);
    return plat::GetU16LE(b);
}
uint8_t Tapbridge::DataByte(uint32_t address) {
    std::lock_guard<std::mutex> g(m_);
    uint8_t b = 0;
    ReadSpace(1, address, &b, 1);
    return b;
}
uint16_t Tapbridge::OptionWord(uint32_t index, uint32_t page) {
    std::lock_guard<std::mutex> g(m_);
    return index < kOptionWords && page < kOptionPages ? option_[page * kOptionWords + index] : 0;
}
uint32_t Tapbridge::OptionPage() const {
    std::lock_guard<std::mutex> g(m_);
    return optionPage_;
}
uint16_t Tapbridge::EepromWord(uint32_t index) {
    std::lock_guard<std::mutex> g(m_);
    return index < kEepromWords ? eeprom_[index] : 0;
}
uint32_t Tapbridge::RegisterValue(uint8_t reg) {
    std::lock_guard<std::mutex> g(m_);
    return ReadRegister(reg);
}
std::vector<uint8_t> Tapbridge::Firmware() const {
    std::lock_guard<std::mutex> g(m_);
    return firmware_;
}
bool Tapbridge::SignaturePresent() const {
    std::lock_guard<std::mutex> g(m_);
    return signature_;
}
void Tapbridge::FlipFirmwareBits(uint32_t address, uint8_t mask) {
    std::lock_guard<std::mutex> g(m_);
    // An earlier mask for the address is replaced, not combined, and a mask of 0 just removes it.
    flipped_.erase(std::remove_if(flipped_.begin(), flipped_.end(), [&](auto& p) { return p.first == address; }),
                   flipped_.end());
    if (mask) flipped_.push_back({address, mask});
}
std::vector<std::vector<uint8_t>> Tapbridge::Commands() const {
    std::lock_guard<std::mutex> g(m_);
    return commands_;
}
std::vector<std::vector<uint8_t>> Tapbridge::Features() const {
    std::lock_guard<std::mutex> g(m_);
    return features_;
}
void Tapbridge::ClearRecords() {
    std::lock_guard<std::mutex> g(m_);
    // The records go, while the memories, the modes and the opens count stay.
    commands_.clear();
    features_.clear();
    violations_.clear();
}
std::vector<std::string> Tapbridge::Violations() const {
    std::lock_guard<std::mutex> g(m_);
    return violations_;
}
std::array<uint8_t, Tapbridge::kDataSize> Tapbridge::DataArea() const {
    std::lock_guard<std::mutex> g(m_);
    return area_;
}
void Tapbridge::SetDataArea(size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(m_);
    // Bytes that would pass the end of the area are left out without a violation.
    for (size_t i = 0; i < bytes.size() && offset + i < kDataSize; ++i) area_[offset + i] = bytes[i];
}
std::vector<uint8_t> Tapbridge::LastSupply() const {
    std::lock_guard<std::mutex> g(m_);
    return supply_;
}
int Tapbridge::Opens() const {
    std::lock_guard<std::mutex> g(m_);
    return opens_;
}

void AttachTapbridge(uint16_t vendorId, uint16_t productId, const std::shared_ptr<Tapbridge>& device) {
    // A null device detaches both the HID and the bulk side of these ids.
    if (!device) {
        plat::AttachVirtualHid(vendorId, productId, nullptr);
        plat::AttachVirtualBulk(vendorId, productId, nullptr);
        return;
    }
    // The links hold the device only weakly: it is gone when its owner lets go of it.
    std::weak_ptr<Tapbridge> weak = device;
    plat::AttachVirtualHid(vendorId, productId, [weak]() -> std::unique_ptr<plat::HidLink> {
        auto d = weak.lock();
        // Once the device is gone an open returns null, as if nothing were plugged in.
        return d ? d->Open() : nullptr;
    });
    plat::AttachVirtualBulk(vendorId, productId, [weak]() -> std::unique_ptr<plat::BulkLink> {
        auto d = weak.lock();
        return d ? d->OpenBulk() : nullptr;
    });
}

namespace {
std::shared_ptr<Tapbridge>& EnvironmentAdapter() {
    static std::shared_ptr<Tapbridge> device;
    return device;
}
void DumpAtExit() {
    const char* path = std::getenv("QXVTAP_DUMP");
    // The path is read when the process ends, so it may be set at any time before that.
    if (!path || !*path || !EnvironmentAdapter()) return;
    if (!EnvironmentAdapter()->Dump(path)) std::fprintf(stderr, "virtual adapter: cannot write %s\n", path);
}
} // namespace

bool AttachTapbridgeFromEnvironment(const std::string& chipDir) {
    // What the adapter attached last was made of: the same variable finds it as it was (its
    // memories kept); another one or none lets it go first.
    static std::mutex lock;
    static std::string tried;
    static bool attached = false;
    static uint16_t attachedVendor = 0, attachedProduct = 0;
    const std::lock_guard<std::mutex> hold(lock);
    const char* text = std::getenv("QXVTAP");
    const std::string key = text && *text ? std::string(text) + '\n' + chipDir : std::string();
    // The earlier result is repeated even if it was a failure, so an unchanged bad setting is not
    // tried, or reported, again.
    if (key == tried) return attached;
    if (attached) {
        // The old ids are detached first, so that no new link can be opened on the adapter being
        // released. A link already open keeps it alive.
        AttachTapbridge(attachedVendor, attachedProduct, nullptr);
        EnvironmentAdapter().reset();
        attached = false;
    }
    tried = key;
    if (key.empty()) return false;
    unsigned vendor = 0, product = 0;
    char end = 0;
    std::optional<simcore::ChipModel> chip;
    // The extra %c catches trailing text: 1234:5678 converts two fields and counts as ids, while
    // 1234:5678x converts three and is tried as a chip name.
    if (std::sscanf(text, "%x:%x%c", &vendor, &product, &end) == 2) {
        if (vendor > 0xFFFF || product > 0xFFFF || (vendor == 0 && product == 0)) {
            std::fprintf(stderr, "virtual adapter: QXVTAP=%s is not VVVV:PPPP (hexadecimal ids)\n", text);
            return false;
        }
    } else {
        std::string error;
        chip = simcore::LoadChip(text, chipDir, &error);
        if (!chip) {
            std::fprintf(stderr, "virtual adapter: QXVTAP=%s: %s\n", text, error.c_str());
            return false;
        }
        vendor = hw::kMakerVendorId;
        product = hw::kAdapterProductId;
    }
    std::shared_ptr<Tapbridge>& device = EnvironmentAdapter();
    // Given ids alone, chip is empty and the adapter works on its plain memory arrays.
    device = std::make_shared<Tapbridge>(std::move(chip));
    // This lets the fault variable act on this adapter; it has to be on before a host can open it.
    device->FollowEnvironment(true);
    AttachTapbridge(uint16_t(vendor), uint16_t(product), device);
    attached = true;
    attachedVendor = uint16_t(vendor);
    attachedProduct = uint16_t(product);
    // The static registers the handler once, however often adapters change. The adapter's holder
    // was constructed before this, so at exit the handler runs while the holder still exists.
    static const bool registered = std::atexit(DumpAtExit) == 0;
    (void)registered;
    return true;
}

} // namespace virt
