#include "cocds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "adapter.h"
#include "links.h"
#include "ocd.h"
#include "platform/le.h"

namespace iceport {

namespace {

constexpr size_t kBlock = 64;
constexpr int kRunAttempts = 3;
// Option-area layouts that are spread over pages of the option area.
constexpr uint8_t kLayoutTwoPages = 19, kLayoutTwoPagesToo = 32, kLayoutFourPages = 30;
constexpr int32_t kLayoutPageBytes = 32;

bool IsPagedLayout(uint8_t layout) {
    return layout == kLayoutTwoPages || layout == kLayoutTwoPagesToo || layout == kLayoutFourPages;
}

// A run of blocks that need writing: byte offset and length.
struct Run {
    size_t at, size;
};

bool AllEqual(const uint8_t* p, size_t n, uint8_t v) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

// Cuts the data into 64-byte blocks (and a remainder) and joins the neighbouring blocks that are
// not blank into runs.
std::vector<Run> SplitRuns(const uint8_t* data, size_t size, uint8_t blank) {
    std::vector<Run> runs;
    bool open = false;
    for (size_t at = 0; at < size; at += kBlock) {
        size_t n = std::min(kBlock, size - at);
        if (AllEqual(data + at, n, blank)) {
            open = false;
            continue;
        }
        if (open)
            runs.back().size += n;
        else
            runs.push_back({at, n});
        open = true;
    }
    return runs;
}

} // namespace

COCDSEmulator::~COCDSEmulator() { delete[] cachedImage_; }

int32_t COCDSEmulator::Connect(int32_t) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    return IdentifyAdapter() ? 1 : ConnectOnChipDebug(false);
}

int32_t COCDSEmulator::ReadIdVersion(hw::IceIdVersion* out) {
    AdapterLock lock;
    if (!lock.held() || !out) return 0;
    uint8_t* rec = reinterpret_cast<uint8_t*>(out);
    uint8_t r[8];
    if (!SendAdapterCommand({0x8F}) || !ReadAdapterReply(r, 8)) return 0;
    rec[0] = r[0];
    rec[1] = r[1];
    if (!SendAdapterCommand({0x83}) || !AckWhenFlagged() || !ReadAdapterReply(r, 8)) return 0;
    std::memcpy(rec + 2, r, 8);
    return 1;
}

int32_t COCDSEmulator::SoftwareReset() {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand({0x02, 0x00, 0x00}) ? 1 : 0;
}

bool COCDSEmulator::WaitHalted() {
    for (int i = 0; i < 10; ++i) {
        if (ReadDebugRegister(kRegStatus, 11, nullptr) & kStatusHalted) return true;
        OcdSleep(10);
    }
    return false;
}

int32_t COCDSEmulator::PowerOnReset() {
    AdapterLock lock;
    if (!lock.held() || !SendAdapterCommand({0x02, 0x01, 0x00}) || !WaitAdapterAck()) return 0;
    WaitHalted();
    return 1;
}

int32_t COCDSEmulator::StartEmulation() {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand({0x02, 0x02, 0x01}) ? 1 : 0;
}

int32_t COCDSEmulator::StopEmulation() {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand({0x02, 0x02, 0x00}) ? 1 : 0;
}

int32_t COCDSEmulator::Step() {
    AdapterLock lock;
    if (!lock.held() || !SendAdapterCommand({0x02, 0x03}) || !WaitAdapterAck()) return 0;
    return ReadPc();
}

int32_t COCDSEmulator::ReadRam(int32_t address) {
    uint8_t v = 0;
    return ReadMemory(&v, kOcdData, uint16_t(address), 1, 0) ? v : 0;
}

int32_t COCDSEmulator::WriteRam(int32_t address, int32_t value) {
    uint8_t v = uint8_t(value);
    return WriteMemory(&v, kOcdData, uint16_t(address), 1, 0);
}

void COCDSEmulator::UploadRam(int32_t address, int32_t count, char* buffer) {
    ReadMemory(buffer, kOcdData, uint16_t(address), count, 0);
}

int32_t COCDSEmulator::DownloadRam(int32_t address, int32_t count, const char* data) {
    return WriteMemory(data, kOcdData, uint16_t(address), count, 0);
}

int32_t COCDSEmulator::ReadCode(int32_t address) {
    uint8_t w[8] = {};
    uint32_t base = uint32_t(address) & ~3u;
    if (!ReadMemory(w, kOcdProgram, base, 8, 1)) return 0;
    return plat::GetU16LE(w + 2 * (address & 3));
}

int32_t COCDSEmulator::WriteCode(int32_t address, int32_t word) {
    uint8_t w[8] = {};
    w[2 * (address & 3)] = uint8_t(word);
    w[2 * (address & 3) + 1] = uint8_t(word >> 8);
    return WriteMemory(w, kOcdProgram, uint32_t(address) & ~3u, 8, 1);
}

void COCDSEmulator::UploadCode(int32_t words, char* buffer) {
    if (words <= 0 || !buffer) return;
    AdapterLock lock;
    if (!lock.held()) return;
    if (words <= 0xFFFF) {
        ReadMemory(buffer, kOcdProgram, 0, 2 * words, 1);
        return;
    }
    int32_t half = words / 2;
    ReadMemory(buffer, kOcdProgram, 0, 2 * half, 1);
    ReadMemory(buffer + 2 * half, kOcdProgram, uint32_t(half), 2 * (words - half), 1);
}

int32_t COCDSEmulator::DownloadCode(int32_t words, const char* image) {
    AdapterLock lock;
    if (!lock.held() || words < 0 || (!image && words)) return 0;
    const PartialLockRange& p = Adapter().partialLock;
    if (p.on && p.step)
        for (uint32_t a = p.start; a <= p.end; a += p.step) EraseBlock(kOcdProgram, 2, a);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(image);
    size_t size = size_t(words) * 2;
    if (size <= kBlock && AllEqual(data, size, 0)) return 1;
    std::vector<Run> runs = SplitRuns(data, size, 0);
    delete[] cachedImage_;
    cachedImage_ = new uint16_t[size_t(words)]();
    cachedWords_ = words;
    std::vector<uint8_t> scratch;
    for (const Run& r : runs) {
        scratch.assign(r.size, 0);
        bool good = false;
        for (int attempt = 0; attempt < kRunAttempts && !good; ++attempt)
            good = WriteMemory(data + r.at, kOcdProgram, uint32_t(r.at / 2), int32_t(r.size), 1) &&
                   ReadMemory(scratch.data(), kOcdProgram, uint32_t(r.at / 2), int32_t(r.size), 1) &&
                   std::memcmp(scratch.data(), data + r.at, r.size) == 0;
        if (!good) return 0;
        std::memcpy(reinterpret_cast<uint8_t*>(cachedImage_) + r.at, scratch.data(), r.size);
    }
    return 1;
}

int32_t COCDSEmulator::ReadConnectStatus(hw::IceConnectStatus* out) {
    AdapterLock lock;
    if (!lock.held() || !out || !IdentifyAdapter()) return 0;
    int32_t ok1 = 0, ok2 = 0;
    uint32_t f = ReadDebugRegister(kRegFlags, 12, &ok1);
    uint32_t s = ok1 ? ReadDebugRegister(kRegStatus, 11, &ok2) : 0;
    if (!ok1 || !ok2) return 0;
    uint8_t cp = (f & 2) ? 2 : 0;
    if (!(s & kStatusHalted)) cp |= 4;
    out->controlPort = cp;
    if (f & 0x60) out->ucStatus |= 0x40;
    if (f & 0x10) out->ucStatus |= 0x10;
    if (f & 0x400) out->ucStatus |= 0x08;
    if (f & 0x0C) out->ucStatus |= 0x20;
    return 1;
}

int32_t COCDSEmulator::ReadUcStatus() {
    AdapterLock lock;
    uint8_t status = 0;
    plat::HidLink* l = Adapter().link.get();
    if (!lock.held() || !l || !l->Status(&status)) return 0;
    return status;
}

int32_t COCDSEmulator::ReadStack(int32_t level) {
    uint8_t w[2] = {};
    return ReadMemory(w, kOcdStack, uint32_t(level), 2, 1) ? plat::GetU16LE(w) : 0;
}

int32_t COCDSEmulator::ReadAllStack(int32_t count, char* buffer) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    if (count > 0) ReadMemory(buffer, kOcdStack, 0, 2 * count, 1);
    return ReadStackPointer();
}

int32_t COCDSEmulator::WriteStack(int32_t level, int32_t word) {
    uint8_t w[2] = {uint8_t(word), uint8_t(word >> 8)};
    return WriteMemory(w, kOcdStack, uint32_t(level), 2, 1);
}

int32_t COCDSEmulator::ReadStackPointer() { return int32_t(ReadDebugRegister(kRegStackPtr, 5, nullptr)); }

int32_t COCDSEmulator::ReadCycleCount() { return int32_t(ReadDebugRegister(kRegCycles, 32, nullptr)); }

int32_t COCDSEmulator::WriteCycleCount(int32_t word) { return WriteDebugRegister(kRegCycles, 32, uint32_t(word), 0); }

int32_t COCDSEmulator::WriteBreakStatus(int32_t) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    const char zero[hw::kBreakRegisterSize] = {};
    for (int n = 0; n < 8; ++n) SetBreakpoint(n, 0, 0, zero);
    return 1;
}

void COCDSEmulator::ReadTracePointers(uint16_t* count, uint16_t* pointer) {
    if (count) *count = 0;
    if (pointer) *pointer = 0;
}

int32_t COCDSEmulator::ReadResourceOption(int32_t length, char* buffer) {
    if (IsPagedLayout(optionLayout_)) {
        AdapterLock lock;
        if (!lock.held() || length < 0 || (!buffer && length)) return 0;
        return ReadPagedOption(length, buffer);
    }
    return ReadMemory(buffer, kOcdOption, 0, uint16_t(length), 1);
}

int32_t COCDSEmulator::ReadPagedOption(int32_t length, char* buffer) {
    if (optionLayout_ == kLayoutFourPages) {
        // Blocks from pages 6, 4, 2 and 0; a shorter buffer gets what fits.
        char all[4 * kLayoutPageBytes] = {};
        for (int i = 0; i < 4; ++i)
            if (!ReadOptionPage(6 - 2 * i, kLayoutPageBytes, all + i * kLayoutPageBytes)) return 0;
        std::memcpy(buffer, all, std::min<size_t>(size_t(length), sizeof all));
        return 1;
    }
    // Page 0 last, so that the plain option reads find it selected again.
    uint16_t half = uint16_t(length / 2);
    return ReadOptionPage(2, half, buffer) && ReadOptionPage(0, half, buffer + half) ? 1 : 0;
}

int32_t COCDSEmulator::WriteResourceOption(int32_t length, const char* buffer) {
    AdapterLock lock;
    if (!lock.held() || length < 0 || (!buffer && length)) return 0;
    if (Adapter().partialLock.on) return 0;
    if (IsPagedLayout(optionLayout_)) return WritePagedOption(length, buffer);
    int32_t erased = Adapter().erase.usePageErase ? EraseAll(length / 2) : EraseBlock(kOcdProgram, 1, 0);
    std::vector<uint8_t> zero(size_t(length), 0);
    WriteMemory(zero.data(), kOcdOption, 0, length, 1);
    ReadMemory(zero.data(), kOcdOption, 0, length, 1);
    if (!erased) return 0;
    return WriteMemory(buffer, kOcdOption, 0, length, 1);
}

int32_t COCDSEmulator::WritePagedOption(int32_t length, const char* buffer) {
    bool four = optionLayout_ == kLayoutFourPages;
    if (four && length < 4 * kLayoutPageBytes) return 0;
    // What the chip holds now decides the erase: its protection needs the whole chip erased,
    // its flash bit the program flash. The bytes lie at 96-99 of the area as read, which is
    // where page 0 begins in the four-page layout.
    uint8_t d[4] = {};
    if (four) {
        if (!ReadOptionPage(0, sizeof d, reinterpret_cast<char*>(d))) return 0;
    } else {
        std::vector<char> now(std::max<size_t>(size_t(length), 100), 0);
        if (!ReadPagedOption(length, now.data())) return 0;
        std::memcpy(d, now.data() + 96, sizeof d);
    }
    if ((d[0] & 1) || d[2] || d[3]) {
        if (!EraseBlock(kOcdProgram, 1, 0)) return 0;
    } else if ((d[0] & 2) && !EraseFlashRom()) {
        return 0;
    }
    struct Piece {
        int page;
        int32_t at, bytes;
    };
    int32_t half = length / 2;
    // Page 4 of the four-page layout is neither erased nor written: it keeps what it holds.
    std::vector<Piece> pieces = four ? std::vector<Piece>{{6, 0, kLayoutPageBytes},
                                                          {2, 2 * kLayoutPageBytes, kLayoutPageBytes},
                                                          {0, 3 * kLayoutPageBytes, kLayoutPageBytes}}
                                     : std::vector<Piece>{{2, 0, half}, {0, half, half}};
    for (const Piece& p : pieces)
        if (!SelectOptionPage(uint16_t(p.page)) || !EraseBlock(kOcdOption, 2, 0)) return 0;
    for (const Piece& p : pieces)
        if (!SelectOptionPage(uint16_t(p.page)) || !WriteMemory(buffer + p.at, kOcdOption, 0, p.bytes, 1))
            return 0;
    return 1;
}

int32_t COCDSEmulator::ReadPc() { return int32_t(ReadDebugRegister(kRegPc, 16, nullptr)); }

int32_t COCDSEmulator::WritePc(int32_t pc) { return WriteDebugRegister(kRegExecInst, 16, JumpWord(pc), 1); }

int32_t COCDSEmulator::ReadExecutingInstruction() { return int32_t(ReadDebugRegister(kRegExecInst, 16, nullptr)); }

int32_t COCDSEmulator::WriteExecutingInstruction(int32_t word) {
    return WriteDebugRegister(kRegExecInst, 16, uint16_t(word), 1);
}

int32_t COCDSEmulator::EraseFlashRom() { return EraseBlock(kOcdFlash, 1, 0); }

int32_t COCDSEmulator::DownloadFlashRom(int32_t kind, int32_t length, const char* data) {
    if (length < 0 || length > 0xFFFF || !data) return kind == 4 || kind == 5 ? 5 : 0;
    uint16_t n = uint16_t(length);
    switch (kind) {
    case 0: return ProgramFlash(data, n, nullptr) == 0 ? 1 : 0;
    case 1: return ReadFlash(const_cast<char*>(data), n) == 0 ? 1 : 0;
    case 3: return ProgramFlash(data, n, reinterpret_cast<const uint8_t*>(data) + n) == 0 ? 1 : 0;
    case 4: return EraseAndWriteEeprom(data, n);
    case 5: return ReadEeprom(const_cast<char*>(data), n);
    default: return 0;
    }
}

int32_t COCDSEmulator::DownloadSramRom(int32_t address, int32_t bytes, const char* data) {
    return WriteMemory(data, kOcdProgram, uint16_t(address), bytes, 1);
}

int32_t COCDSEmulator::SetVoltage(int32_t channel, const double* volts) {
    AdapterLock lock;
    if (!lock.held() || !volts) return 0;
    return SetTargetSupplyChecked(*volts, true, channel != 0, false);
}

int32_t COCDSEmulator::Control(int32_t code, void* record) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    if (!r && code != 16) return 0;
    switch (code) {
    case 2: return WriteDebugRegister(kRegControl, 12, plat::GetU32LE(r) | 1, 0);
    case 4: {
        double v;
        std::memcpy(&v, r, sizeof v);
        if (v < 0) {
            SendAdapterCommand({0x04, 0x01});
        } else {
            SetTargetSupply(v, false);
        }
        return 0;
    }
    case 8:
    case 135: {
        // pointer data, u8 space, u32 address, u16 bytes, u32 inWords
        void* data;
        std::memcpy(&data, r, sizeof data);
        const uint8_t* q = r + sizeof data;
        uint8_t space = q[0];
        uint32_t address = plat::GetU32LE(q + 1);
        uint16_t bytes = plat::GetU16LE(q + 5);
        uint32_t inWords = plat::GetU32LE(q + 7);
        return code == 8 ? WriteMemory(data, space, address, bytes, inWords != 0)
                         : ReadMemory(data, space, address, bytes, inWords != 0);
    }
    case 9: return EraseBlock(r[0], r[1], plat::GetU32LE(r + 2));
    case 10: return SendDebugConfig(r);
    case 11: return SendCommand0x0B(r[0], plat::GetU16LE(r + 1), r[3], r[4]);
    case 16: return ResyncAdapter();
    case 17: return SendCommand0x11(plat::GetU16LE(r + 1), r[0], plat::GetU32LE(r + 3));
    case 141: return int32_t(ReadDebugRegister(r[0], r[1], nullptr));
    case 146: return ReadOptionWord(static_cast<uint8_t*>(record) + 1, 0, plat::GetU32LE(r + 3));
    default: return 0;
    }
}

void COCDSEmulator::SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) {
    if (n < 0 || n > 7 || !reg) return;
    AdapterLock lock;
    if (!lock.held()) return;
    const uint8_t* g = reinterpret_cast<const uint8_t*>(reg);
    WriteDebugRegister(uint8_t(5 * n + kRegBreakWords), 16, uint32_t(g[6] | g[8] << 8), 0);
    WriteDebugRegister(uint8_t(5 * n + kRegBreakWords + 1), 16, uint32_t(g[7] | g[9] << 8), 0);
    static const uint8_t kCodes[7] = {4, 0x12, 0x11, 0x13, 2, 1, 3};
    uint8_t code = enabled && condition >= 0 && condition <= 6 ? kCodes[condition] : 0;
    if (SendAdapterCommand8({0x06, uint8_t(n), code, g[0], g[2], g[1], g[3]})) WaitAdapterAck();
}

// --- appended operations ---

uint16_t COCDSEmulator::ReadDebugWord() {
    AdapterLock lock;
    uint8_t r[2];
    if (!lock.held() || !SendAdapterCommand({0x89}) || !ReadAdapterReply(r, 2)) return 0;
    return plat::GetU16LE(r);
}

int32_t COCDSEmulator::WriteDebugConfig(uint16_t word) {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand({0x0A, uint8_t(word), uint8_t(word >> 8)}) ? 1 : 0;
}

int32_t COCDSEmulator::SendCommand0x0B(uint8_t a, uint16_t word, uint8_t c, uint8_t d) {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand8({0x0B, a, uint8_t(word), uint8_t(word >> 8), c, d}) ? 1 : 0;
}

int32_t COCDSEmulator::WriteDebugRegister(uint8_t reg, uint8_t bits, uint32_t value, uint8_t flag) {
    AdapterLock lock;
    return lock.held() && OcdWriteRegister(reg, bits, value, flag) ? 1 : 0;
}

uint32_t COCDSEmulator::ReadDebugRegister(uint8_t reg, uint8_t bits, int32_t* ok) {
    AdapterLock lock;
    if (!lock.held()) {
        if (ok) *ok = 0;
        return 0;
    }
    return OcdReadRegister(reg, bits, ok);
}

int32_t COCDSEmulator::ReadMemory(void* buffer, uint8_t space, uint32_t address, int32_t bytes, int32_t inWords) {
    AdapterLock lock;
    return lock.held() && OcdReadMemory(buffer, space, address, bytes, inWords != 0) ? 1 : 0;
}

int32_t COCDSEmulator::WriteMemory(const void* data, uint8_t space, uint32_t address, int32_t bytes,
                                   int32_t inWords) {
    AdapterLock lock;
    return lock.held() && OcdWriteMemory(data, space, address, bytes, inWords != 0) ? 1 : 0;
}

int32_t COCDSEmulator::ReadOptionWord(void* buffer, int32_t, uint32_t address) {
    return ReadMemory(buffer, kOcdOption, address, 2, 1);
}

int32_t COCDSEmulator::SendCommand0x11(uint16_t word, uint8_t sub, uint32_t value) {
    AdapterLock lock;
    return lock.held() &&
                   SendAdapterCommand8({0x11, sub, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                        uint8_t(value >> 24), uint8_t(word), uint8_t(word >> 8)}) &&
                   WaitAdapterAck()
               ? 1
               : 0;
}

bool COCDSEmulator::HaltCheck() {
    for (int i = 0; i < 3; ++i) {
        if (ReadDebugRegister(kRegStatus, 11, nullptr) & kStatusHalted) return true;
        ResyncAdapter();
    }
    return false;
}

int32_t COCDSEmulator::EraseBlock(uint8_t space, uint8_t kind, uint32_t address) {
    AdapterLock lock;
    if (!lock.held() || !HaltCheck()) return 0;
    return SendAdapterCommand8({0x09, space, kind, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                                uint8_t(address >> 24)}) &&
                   WaitAdapterAck()
               ? 1
               : 0;
}

int32_t COCDSEmulator::ProgramFlash(const char* data, uint16_t bytes, const uint8_t* eraseRecord) {
    AdapterLock lock;
    if (!lock.held() || (!data && bytes)) return 5;
    if (!(eraseRecord ? EraseRange(eraseRecord) : EraseFlashRom())) return 2;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
    std::vector<Run> runs = bytes <= kBlock ? std::vector<Run>{{0, bytes}} : SplitRuns(p, bytes, fillByte_);
    std::vector<uint8_t> back;
    for (const Run& r : runs) {
        if (r.size == 0) continue;
        if (!WriteMemory(p + r.at, kOcdFlash, uint32_t(r.at), int32_t(r.size), 0)) return 5;
        back.assign(r.size, 0);
        if (!ReadMemory(back.data(), kOcdFlash, uint32_t(r.at), int32_t(r.size), 0)) return 4;
        if (std::memcmp(back.data(), p + r.at, r.size) != 0) return 3;
    }
    return 0;
}

int32_t COCDSEmulator::ReadFlash(char* buffer, uint16_t bytes) {
    return ReadMemory(buffer, kOcdFlash, 0, bytes, 0) ? 0 : 4;
}

int32_t COCDSEmulator::EraseRange(const uint8_t* record) {
    if (!record) return 0;
    AdapterLock lock;
    if (!lock.held() || !HaltCheck()) return 0;
    return SendAdapterCommand8({0x09, 0x03, 0x01, record[0], record[1], record[2], record[3], record[4]}) &&
                   WaitAdapterAck()
               ? 1
               : 0;
}

int32_t COCDSEmulator::EraseAndWriteEeprom(const char* data, uint16_t bytes) {
    AdapterLock lock;
    if (!lock.held()) return 5;
    int32_t step = Adapter().eepromPageSize;
    // A zero page step is an invalid setting: it would never get past the first page.
    if (step <= 0 && bytes / 2 > 0) return 2;
    for (int32_t a = 0; a < bytes / 2; a += step)
        if (!EraseBlock(kOcdEeprom, 2, uint32_t(a))) return 2;
    return WriteVerifyEeprom(data, bytes);
}

int32_t COCDSEmulator::ReadEeprom(char* buffer, uint16_t bytes) {
    return ReadMemory(buffer, kOcdEeprom, 0, bytes, 1) ? 0 : 4;
}

int32_t COCDSEmulator::EraseAll(int32_t optionWords) {
    AdapterLock lock;
    if (!lock.held() || optionWords < 0) return 0;
    std::vector<uint8_t> words(size_t(optionWords) * 2 + 2, 0);
    if (!ReadMemory(words.data(), kOcdOption, 0, 2 * optionWords, 1)) return 0;
    const EraseGeometry& g = Adapter().erase;
    uint16_t lockWord = g.lockWordIndex >= 0 && g.lockWordIndex < optionWords ? plat::GetU16LE(&words[2 * size_t(g.lockWordIndex)]) : 0;
    if (lockWord & g.lockMask) return EraseBlock(kOcdProgram, 1, 0);
    if (g.optionPageBytes <= 0 || g.romPageBytes <= 0) return 0;
    for (int32_t p = 0; p < optionWords / g.optionPageBytes; ++p)
        if (!EraseBlock(kOcdOption, 2, uint32_t(p * g.optionPageBytes))) return 0;
    for (int32_t p = 0; p < g.romBytes / g.romPageBytes; ++p)
        if (!EraseBlock(kOcdProgram, 2, uint32_t(p * g.romPageBytes))) return 0;
    return 1;
}

int32_t COCDSEmulator::WriteVerifyEeprom(const char* data, uint16_t bytes) {
    AdapterLock lock;
    if (!lock.held() || (!data && bytes)) return 5;
    if (!WriteMemory(data, kOcdEeprom, 0, bytes, 1)) return 5;
    std::vector<char> back(bytes, 0);
    if (!ReadMemory(back.data(), kOcdEeprom, 0, bytes, 1)) return 4;
    return std::memcmp(back.data(), data, bytes) == 0 ? 0 : 3;
}

int32_t COCDSEmulator::ReadOptionPage(int32_t page, uint16_t bytes, char* buffer) {
    AdapterLock lock;
    if (!lock.held() || !SelectOptionPage(uint16_t(page))) return 0;
    return ReadMemory(buffer, kOcdOption, 0, bytes, 1);
}

int32_t COCDSEmulator::SelectOptionPage(uint16_t page) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    int32_t r = SendCommand0x11(page, 2, 0x80);
    WaitHalted();
    return r;
}

int32_t COCDSEmulator::EnsureHalted() {
    AdapterLock lock;
    if (!lock.held()) return 0;
    for (int i = 0; i < 3 && IdentifyAdapter(); ++i) {
        uint32_t s = ReadDebugRegister(kRegStatus, 11, nullptr);
        if ((s & 0x0C) == 0x0C) return 1;
        ResyncAdapter();
        SendAdapterCommand({0x02, 0x02, 0x00});
    }
    return 0;
}

int32_t COCDSEmulator::CopyCachedCode(int32_t words, char* buffer) {
    if (!cachedImage_ || words < 0 || words > cachedWords_ || (!buffer && words)) return 0;
    std::memcpy(buffer, cachedImage_, size_t(words) * 2);
    return 1;
}

} // namespace iceport
