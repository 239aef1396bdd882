#include "uif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>

#include "adapter.h"
#include "machine/iceport.h"
#include "links.h"
#include "ocd.h"

namespace iceport::uif {

namespace {

// This process's link to the USB ICE; the shared handle says whether any process holds it.
struct UsbIceProcess {
    std::unique_ptr<plat::HidLink> link;
    // The shared openers' count that this process added: a process that only used the handle
    // another one opened (the self-test beside the IDE) gives back none at its end.
    int32_t opened = 0;
    int32_t programSize = 0;
    int32_t nextHandle = 0x208;
};

// Never destroyed: the frame's target object drops its share of the ICE at process exit, after
// the function statics made later than the frame are gone.
UsbIceProcess& Process() {
    static UsbIceProcess* p = new UsbIceProcess;
    return *p;
}

hw::IceportShared* Shared() { return Adapter().shared; }

// This process's shares, never more than the shared block counts (one laid out afresh has none).
int32_t& OwnShares() {
    UsbIceProcess& p = Process();
    const hw::IceportShared* s = Shared();
    p.opened = std::clamp(p.opened, 0, s ? s->usbIceOpeners : 0);
    return p.opened;
}
bool HandleHeld() {
    hw::IceportShared* s = Shared();
    return s && s->usbIceHandle != 0 && s->usbIceHandle != -1;
}

// The link of this process to the device another process (or this one) opened.
plat::HidLink* Link() {
    if (!HandleHeld()) return nullptr;
    UsbIceProcess& p = Process();
    if (!p.link) p.link = plat::OpenHid(hw::kMakerVendorId, hw::kUsbIceProductId);
    return p.link.get();
}

bool SendOnce(plat::HidLink* l, const uint8_t* bytes, size_t n) { return l->Command(bytes, n); }

std::array<uint8_t, 8> SpaceCommand(uint8_t code, int32_t space, uint32_t address, uint16_t length) {
    return {code,
            uint8_t(space),
            uint8_t(address),
            uint8_t(address >> 8),
            uint8_t(address >> 16),
            uint8_t(address >> 24),
            uint8_t(length),
            uint8_t(length >> 8)};
}

} // namespace

// --- connection ---

int32_t Connect() {
    hw::IceportShared* s = Shared();
    if (!s) return 0;
    if (HandleHeld()) Disconnect();
    UsbIceProcess& p = Process();
    p.link = plat::OpenHid(hw::kMakerVendorId, hw::kUsbIceProductId);
    if (!p.link) {
        s->usbIceHandle = 0;
        return 0;
    }
    s->usbIceHandle = p.nextHandle;
    p.nextHandle = p.nextHandle >= 0x7FFFFFF0 ? 0x208 : p.nextHandle + 4;
    ++OwnShares();
    ++s->usbIceOpeners;
    return 1;
}

int32_t Connected() { return HandleHeld() ? 1 : 0; }

int32_t Handle() { return Shared() ? Shared()->usbIceHandle : 0; }

int32_t Close() {
    hw::IceportShared* s = Shared();
    if (!HandleHeld()) return 0;
    Process().link.reset();
    s->usbIceHandle = 0;
    return 1;
}

int32_t Disconnect() {
    hw::IceportShared* s = Shared();
    int32_t& own = OwnShares();
    if (own <= 0) {
        Process().link.reset();
        return 1;
    }
    --own;
    if (!s || s->usbIceOpeners <= 0) return 1;
    if (--s->usbIceOpeners > 0) return 1;
    return Close();
}

void ForgetLink() { Process().link.reset(); }

// --- the channel ---

namespace {

// The command of an exchange, on the link its reply or data phase then uses as well: another
// process may close the shared handle in between (the self-test beside the IDE), and this
// process's link stays good for the exchange it has begun.
bool SendOn(plat::HidLink* l, const uint8_t* bytes, size_t n) {
    if (!l) return false;
    if (SendOnce(l, bytes, n)) return true;
    OcdSleep(100);
    return SendOnce(l, bytes, n);
}

} // namespace

bool Send(const uint8_t* bytes, size_t n) { return SendOn(Link(), bytes, n); }

bool SendReply(const uint8_t* bytes, size_t n, uint8_t* reply, size_t replySize) {
    plat::HidLink* l = Link();
    return SendOn(l, bytes, n) && l->Reply(reply, replySize);
}

// --- run control and status ---

int32_t Control(uint8_t function, uint8_t argument) {
    const uint8_t c[3] = {0x05, function, argument};
    return Send(c, 3) ? 1 : 0;
}

int32_t SingleStep() {
    const uint8_t c[1] = {0x8B};
    uint8_t r[2] = {};
    return SendReply(c, 1, r, 2) ? r[0] | r[1] << 8 : 0;
}

int32_t SystemStatus(int32_t reg) {
    const uint8_t c[2] = {0x84, uint8_t(reg)};
    uint8_t r = 0;
    return SendReply(c, 2, &r, 1) ? r : 0;
}

int32_t CoreStatus() {
    int32_t r = SystemStatus(1);
    return (r & 0x08 ? 0x40 : 0) | (r & 0x10 ? 0x20 : 0);
}

int32_t ReadControlPort() {
    int32_t r = SystemStatus(0);
    return (r & 0x80 ? 0x01 : 0) | (r & 0x20 ? 0x04 : 0);
}

int32_t ReadCsCp(uint8_t* cs, uint8_t* cp) {
    int32_t r = SystemStatus(1);
    if (cs) *cs = uint8_t((r & 0x80) | (r & 0x08 ? 0x40 : 0) | (r & 0x10 ? 0x20 : 0));
    if (cp) *cp = uint8_t((r & 0x80 ? 0x01 : 0) | (r & 0x01 ? 0x02 : 0) | (r & 0x20 ? 0x04 : 0));
    return 1;
}

// --- spaces ---

int32_t ReadXSpace(int32_t space, int32_t address, int32_t length, void* buffer) {
    if (length < 0 || (!buffer && length)) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t remaining = size_t(length), covered = 0, at = 0;
    uint32_t a = uint32_t(address);
    while (covered <= size_t(length)) {
        uint16_t piece = uint16_t(std::min(remaining, kPiece));
        auto c = SpaceCommand(0x82, space, a, piece);
        plat::HidLink* l = Link();
        if (!SendOn(l, c.data(), c.size()) || !l->ReadData(out + at, piece)) return 0;
        remaining -= piece;
        a += piece;
        at += piece;
        covered += kPiece;
    }
    return 1;
}

int32_t WriteXSpace(int32_t space, int32_t address, int32_t length, const void* buffer) {
    if (length < 0 || (!buffer && length)) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t remaining = size_t(length), covered = 0, at = 0;
    uint32_t a = uint32_t(address);
    while (covered <= size_t(length)) {
        uint16_t piece = uint16_t(std::min(remaining, kPiece));
        auto c = SpaceCommand(0x43, space, a, piece);
        plat::HidLink* l = Link();
        if (!SendOn(l, c.data(), c.size()) || !l->WriteData(in + at, piece)) return 0;
        remaining -= piece;
        a += piece;
        at += piece;
        covered += kPiece;
    }
    return 1;
}

bool OptionByte(uint32_t offset, uint8_t* value) { return ReadXSpace(kOption, int32_t(offset), 1, value) != 0; }

bool OptionWord(uint32_t offset, uint16_t* value) {
    uint8_t b[2] = {};
    if (!ReadXSpace(kOption, int32_t(offset), 2, b)) return false;
    *value = uint16_t(b[0] | b[1] << 8);
    return true;
}

int32_t WriteOptionByte(uint32_t offset, uint8_t value) { return WriteXSpace(kOption, int32_t(offset), 1, &value); }

constexpr int32_t kStackOffset = 32;

int32_t ReadStack(int32_t level) {
    uint16_t w = 0;
    return OptionWord(uint32_t(kStackOffset + 2 * level), &w) ? w : 0;
}

int32_t ReadCode(int32_t wordAddress) {
    uint8_t b[2] = {};
    return ReadXSpace(kCode, wordAddress * 2, 2, b) ? b[0] | b[1] << 8 : 0;
}

int32_t WriteCode(int32_t wordAddress, int32_t word) {
    const uint8_t b[2] = {uint8_t(word), uint8_t(word >> 8)};
    return WriteXSpace(kCode, wordAddress * 2, 2, b);
}

int32_t ReadBreak(int32_t index) {
    uint8_t b[2] = {};
    return ReadXSpace(kBreak, index * 2, 2, b) ? b[0] | b[1] << 8 : 0;
}

int32_t WriteBreak(int32_t index, int32_t word) {
    const uint8_t b[2] = {uint8_t(word), uint8_t(word >> 8)};
    return WriteXSpace(kBreak, index * 2, 2, b);
}

// --- program counter, identity, supply, areas ---

int32_t ReadPc() {
    uint16_t pc = 0;
    if (OptionWord(75, &pc) && pc != 0) return pc;
    return OptionWord(11, &pc) ? pc : 0;
}

int32_t WritePc(int32_t pc) {
    uint16_t w = uint16_t((pc & 0x7FF) | 0x2800 | ((pc & 0x1800) << 3));
    const uint8_t c[8] = {0x0A, uint8_t(w), uint8_t(w >> 8)};
    return Send(c, 8) ? 1 : 0;
}

void SetProgramSize(int32_t words) { Process().programSize = words; }
int32_t ProgramSize() { return Process().programSize; }

namespace {

// The word address before the program counter.
int32_t ExecutingAddress() {
    int32_t size = Process().programSize;
    uint16_t pc = uint16_t(ReadPc());
    // Before the program size is known the memory is taken as the whole 16-bit range.
    uint32_t wrap = size > 0 ? uint32_t(size) : 0x10000;
    uint32_t address = pc % wrap != 0 ? pc - 1u : pc + wrap - 1;
    return int32_t(address & 0xFFFF);
}

} // namespace

int32_t ReadExecutingInstruction() { return ReadCode(ExecutingAddress()); }

int32_t ReadIdVersion(hw::IceIdVersion* out) {
    if (!out) return 0;
    uint8_t* r = reinterpret_cast<uint8_t*>(out);
    std::memset(r + 4, 0, 8);
    uint8_t b[2];
    if (ReadXSpace(kOption, 0, 2, b)) r[0] = b[0], r[1] = b[1];
    r[2] = hw::kLiveTraceType;
    r[3] = 1;
    if (ReadXSpace(kOption, 64, 2, b)) r[4] = b[0], r[6] = b[1];
    if (OptionByte(1, &b[0])) r[5] = b[0];
    r[7] = r[5];
    return 1;
}

int32_t ReadConnectStatus(hw::IceConnectStatus* out) {
    if (!out) return 0;
    uint8_t b[2];
    if (!ReadXSpace(kOption, 0, 2, b)) return 0;
    out->coreType = b[0];
    out->coreVersion = b[1];
    // A live ICE names its core type in the first byte of its option map: a reply that names
    // another was changed on its way, and the ICE is not taken as connected on its word.
    if (b[0] != hw::kLiveCoreType) return 0;
    if (!HandleHeld()) return 0;
    ReadCsCp(&out->ucStatus, &out->controlPort);
    out->traceType = hw::kLiveTraceType;
    out->traceVersion = 1;
    uint8_t t = 0;
    if (!OptionByte(5, &t)) return 0;
    out->traceStatus = uint8_t(t >> 6 & 1);
    return 1;
}

int32_t ReadRealChipIdVer(uint16_t* id, uint8_t* version) {
    uint8_t b[3];
    if (!ReadXSpace(kOption, 64, 3, b)) return 0;
    if (id) *id = uint16_t(b[0] | b[1] << 8);
    if (version) *version = b[2];
    return 1;
}

int32_t SetSysVolt(double volts, int32_t on) {
    double v = std::clamp(volts, 1.4, 5.8);
    int32_t code = int32_t((v - 1.4) / 4.4 * 112);
    if (!WriteOptionByte(2, uint8_t((code << 1) | (on ? 1 : 0)))) return 0;
    WriteOptionByte(67, 4);
    return 1;
}

double GetSysVolt() {
    uint8_t b = 0;
    if (!OptionByte(2, &b)) return -1.0;
    return (b >> 1) / 112.0 * 4.4 + 1.4;
}

int32_t SetArea(int32_t area, bool on) {
    if (area < 0 || area > 3) return 0;
    uint8_t b = 0;
    if (!OptionByte(6, &b)) return 0;
    b = on ? uint8_t(b | 1 << area) : uint8_t(b & ~(1 << area));
    return WriteOptionByte(6, b);
}

int32_t SetAreaAddress(int32_t area, uint8_t first, uint8_t last, uint8_t bank) {
    const uint8_t b[3] = {first, last, bank};
    int32_t window = area >= 0 && area <= 3 ? 4 * area : 255;
    return WriteXSpace(kArea, window, 3, b);
}

int32_t ReadAreaBuffer(int32_t area, uint8_t* kind, uint8_t* value, uint8_t* index) {
    const uint8_t c[8] = {0x86, uint8_t(area)};
    uint8_t r[3] = {};
    if (!SendReply(c, 8, r, 3)) return 0;
    if (kind) *kind = r[0];
    if (value) *value = r[1];
    if (index) *index = r[2];
    return 1;
}

int32_t ReadAreaBlock(int32_t area, uint8_t* buffer) {
    const uint8_t c[8] = {0x8C, uint8_t(area)};
    plat::HidLink* l = Link();
    return buffer && SendOn(l, c, 8) && l->ReadData(buffer, 64) ? 1 : 0;
}

int32_t WriteSystemTime() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    int year = t.tm_year + 1900;
    const uint8_t c[8] = {0x09, uint8_t(((year % 16) << 4) | (t.tm_mon + 1)), uint8_t(t.tm_mday), uint8_t(t.tm_hour),
                          uint8_t(t.tm_min)};
    return Send(c, 8) ? 1 : 0;
}

int32_t ReadInformation(const uint8_t command[8], void* buffer, uint16_t length) {
    plat::HidLink* l = Link();
    return (buffer || !length) && SendOn(l, command, 8) && l->ReadData(static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

int32_t WriteInformation(const uint8_t command[8], const void* buffer, uint16_t length) {
    plat::HidLink* l = Link();
    return (buffer || !length) && SendOn(l, command, 8) && l->WriteData(static_cast<const uint8_t*>(buffer), length)
               ? 1
               : 0;
}

bool Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version) {
    plat::HidLink* l = Link();
    if (!l) return false;
    if (l->Attributes(vendorId, productId, version)) return true;
    return false;
}

} // namespace iceport::uif
