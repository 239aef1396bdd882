#include "writerobjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace writerio {

namespace {

constexpr int kSystemSpace = 3, kDataSpace = 1;
constexpr uint16_t kCoreControl = 3, kTraceType = 0xA00, kResourceOptions = 0x1F60;
constexpr uint16_t kSoftwareReset = 96, kPowerOnReset = 102;

// Boards 1-3 have their blocks above board 0's; any other number is board 0.
uint16_t BoardBase(int32_t board) { return static_cast<uint16_t>(0x1C80 + 0x100 * (board >= 1 && board <= 3 ? board : 0)); }

uint8_t Lo(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(uint32_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

std::vector<uint8_t> WordBytes(const uint16_t* words, int32_t count) {
    std::vector<uint8_t> b;
    for (int32_t i = 0; i < count; ++i) {
        b.push_back(Lo(words[i]));
        b.push_back(Hi(words[i]));
    }
    return b;
}

void BytesToWords(const uint8_t* b, int32_t count, uint16_t* words) {
    for (int32_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

int32_t ReadWordReply(uint16_t code, const std::vector<uint8_t>& packet, uint8_t marker, int32_t count,
                      uint16_t* words, int timeoutMs) {
    if (count <= 0) return 0;
    std::vector<uint8_t> b(2 * static_cast<size_t>(count));
    if (!Exchange(code, packet, marker, b.data(), b.size(), timeoutMs)) return 0;
    BytesToWords(b.data(), count, words);
    return 1;
}

// lptwriter's block packets carry a 2-byte address.
std::vector<uint8_t> ShortBlock(uint16_t code, uint32_t address, const uint8_t* data, size_t size) {
    std::vector<uint8_t> body = {Lo(address), Hi(address)};
    if (size) body.insert(body.end(), data, data + size);
    return WriterBare(code, body.data(), body.size());
}

// A record's first three bytes are the address, the rest its data.
std::vector<uint8_t> RecordPacket(uint16_t code, const uint8_t* record, size_t size) {
    const uint32_t address = record[0] | (record[1] << 8) | (static_cast<uint32_t>(record[2]) << 16);
    return WriterBlock(code, address, record + 3, size - 3);
}

int64_t StatusOrByte(uint16_t code, const std::vector<uint8_t>& packet, int timeoutMs) {
    uint8_t status = 0;
    if (StatusCommand(code, packet, timeoutMs, &status)) return 1;
    return static_cast<int64_t>(status) << 32;
}

} // namespace

// --- shared commands ---

int32_t ReadConnected() {
    uint8_t b = 0;
    return Exchange(0x1008, WriterList(0x1008, 0x10000, {}), 0x88, &b, 1, 500) && b == 0x80 ? 1 : 0;
}

int32_t ReadVersionCommand(uint8_t* first, uint8_t* second) {
    uint8_t b[2] = {};
    std::vector<uint8_t> p = {3, 0, 0x50};
    if (!Exchange(0x1050, p, 0xD0, b, 2, 1000)) return 0;
    if (first) *first = b[0];
    if (second) *second = b[1];
    return 1;
}

int32_t ReadWordsCommand(uint32_t address, uint16_t* words, int32_t count) {
    if (count == 1) return ReadWordReply(0x1051, WriterList(0x1051, address, {}), 0xD1, 1, words, 1000);
    return ReadWordReply(0x1052, WriterList(0x1052, address, {Lo(static_cast<uint32_t>(count)), Hi(static_cast<uint32_t>(count))}),
                         0xD2, count, words, 5000);
}

int32_t ReadStateCommand(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) {
    uint8_t r[9] = {};
    std::vector<uint8_t> p = {3, 0, 0x58};
    if (!Exchange(0x1058, p, 0xD8, r, sizeof r, 1000)) return 0;
    if (a) *a = r[0];
    if (b) *b = static_cast<uint16_t>(r[1] | (r[2] << 8));
    if (c) *c = static_cast<uint16_t>(r[3] | (r[4] << 8));
    if (d) *d = r[5] | (r[6] << 8) | (r[7] << 16) | (static_cast<uint32_t>(r[8]) << 24);
    return 1;
}

namespace {
std::vector<uint8_t> Short(uint16_t code) { return {3, 0, Lo(code)}; }
} // namespace

// --- lptwriter, parallel port ---

int32_t LptPort::Reset() { return driver_.LongCommand(kSoftwareReset); }
int32_t LptPort::SetSignals(uint8_t a, uint8_t b, uint8_t c) { return driver_.Request(kDrvSetSignals, {a, b, c}) ? 1 : 0; }
uint8_t LptPort::ReadAnalog(uint8_t a, uint8_t b) {
    uint8_t answer = 0;
    return driver_.Request(kDrvReadAnalog, {a, b}, &answer) ? answer : 0;
}
int32_t LptPort::SetAnalog(uint8_t a, uint8_t b, uint8_t c) { return driver_.Request(kDrvSetAnalog, {a, b, c}) ? 1 : 0; }
int32_t LptPort::IsWriterPresent(uint8_t a, uint8_t b) {
    uint8_t out[4] = {};
    if (!driver_.Request(kDrvWriterPresent, {a, b}, nullptr, out, sizeof out)) return 0;
    return static_cast<int32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24));
}
int32_t LptPort::Connect(int32_t kind) {
    driver_.Connect(kind);
    return Probe();
}
int32_t LptPort::Probe() { return driver_.SpeedSearch(&best_); }
int32_t LptPort::SetSpeed(int32_t speed) { return driver_.SetSpeed(speed); }
int32_t LptPort::BeginConfig() {
    return driver_.WriteByte(kSystemSpace, kCoreControl,
                             static_cast<uint8_t>((driver_.ReadByte(kSystemSpace, kCoreControl) & 7) | 4));
}
int32_t LptPort::EndConfig() {
    return driver_.WriteByte(kSystemSpace, kCoreControl,
                             static_cast<uint8_t>((driver_.ReadByte(kSystemSpace, kCoreControl) & 7) & 0xFB));
}
int32_t LptPort::WriteData(uint16_t address, uint8_t value) { return driver_.WriteByte(kDataSpace, address, value); }
uint8_t LptPort::ReadData(uint16_t address) { return static_cast<uint8_t>(driver_.ReadByte(kDataSpace, address)); }

// --- lptwriter, FTDI adaptor ---

int32_t UsbPort::Idle() { return 1; }
int32_t UsbPort::IsConnected() { return ReadConnected(); }
int32_t UsbPort::ReadVersion(uint8_t* first, uint8_t* second) { return ReadVersionCommand(first, second); }
uint8_t UsbPort::ReadConfigByte() {
    Exchange(0x31, Short(0x31));
    uint8_t b = 0xFF;
    if (!Exchange(0x1004, WriterList(0x1004, 0x11F90, {}), 0x84, &b, 1, 500)) b = 0xFF;
    Exchange(0x32, Short(0x32));
    return b;
}
int32_t UsbPort::Command1055(const uint8_t* record7) { return StatusCommand(0x1055, RecordPacket(0x1055, record7, 7), 2000); }
int32_t UsbPort::Command1056() { return StatusCommand(0x1056, Short(0x1056), 1000); }
int32_t UsbPort::Command1057() { return StatusCommand(0x1057, Short(0x1057), 1000); }
int32_t UsbPort::WriteWords(uint32_t address, const uint8_t* data, int32_t bytes) {
    if (bytes == 2) return StatusCommand(0x1053, WriterList(0x1053, address, {data[0], data[1]}), 5000);
    return StatusCommand(0x1054, ShortBlock(0x1054, address, data, static_cast<size_t>(std::max(bytes, 0))), 5000);
}
int32_t UsbPort::ReadWords(uint32_t address, uint16_t* words, int32_t count) {
    return ReadWordsCommand(address, words, count);
}
int32_t UsbPort::ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) { return ReadStateCommand(a, b, c, d); }
int64_t UsbPort::Command1061(const uint8_t* record9) { return StatusOrByte(0x1061, RecordPacket(0x1061, record9, 9), 2000); }
int32_t UsbPort::Command1059() { return StatusCommand(0x1059, Short(0x1059), 1000); }
int32_t UsbPort::Command105A() { return StatusCommand(0x105A, Short(0x105A), 1000); }
uint8_t UsbPort::Command105B(uint8_t first, uint8_t second, int32_t timeoutMs) {
    uint8_t b = 0;
    return Exchange(0x105B, WriterList(0x105B, first | (second << 8), {}), 0xD7, &b, 1, timeoutMs) ? b : 255;
}
int32_t UsbPort::Command105C(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) {
    return StatusCommand(0x105C, ShortBlock(0x105C, address, data, static_cast<size_t>(std::max(bytes, 0))), timeoutMs);
}
int32_t UsbPort::Command105D(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) {
    return StatusCommand(0x105D, ShortBlock(0x105D, address, data, static_cast<size_t>(std::max(bytes, 0))), timeoutMs);
}
int32_t UsbPort::Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) {
    return ReadWordReply(0x105E, WriterList(0x105E, address, {Lo(static_cast<uint32_t>(count)), Hi(static_cast<uint32_t>(count))}),
                         0xD4, count, words, timeoutMs);
}
int32_t UsbPort::Command105F(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) {
    return StatusCommand(0x105F, ShortBlock(0x105F, address, data, static_cast<size_t>(std::max(bytes, 0))), timeoutMs);
}
int32_t UsbPort::Command1060(uint32_t address, int32_t count, uint8_t* buffer, int32_t timeoutMs) {
    if (count <= 0 || count > 255) return 0;
    return Exchange(0x1060, WriterList(0x1060, (static_cast<uint32_t>(count) << 16) | (address & 0xFFFF), {}), 0xD6,
                    buffer, static_cast<size_t>(count), timeoutMs);
}
int32_t UsbPort::Command1094(uint8_t value) { return StatusCommand(0x1094, WriterBare(0x1094, &value, 1), 2000); }
int32_t UsbPort::Command1090() {
    Exchange(0x31, Short(0x31));
    return StatusCommand(0x1090, Short(0x1090), 1000);
}
int32_t UsbPort::Command1091() { return StatusCommand(0x1091, Short(0x1091), 1000); }
int64_t UsbPort::Command1092(uint16_t address, const uint8_t* data, uint16_t length) {
    std::vector<uint8_t> body = {Lo(address), Hi(address), 6, Lo(length), Hi(length)};
    body.insert(body.end(), data, data + length);
    return StatusOrByte(0x1092, WriterBare(0x1092, body.data(), body.size()), 1000);
}
int32_t UsbPort::Command1093(uint16_t address, uint16_t length, uint8_t* buffer) {
    const uint8_t body[4] = {Lo(address), Hi(address), Lo(length), Hi(length)};
    return Exchange(0x1093, WriterBare(0x1093, body, 4), 0xD9, buffer, length, 5000);
}

// --- otpport ---

int32_t OtpMachine::ReadSystem(uint16_t address) {
    if (!OnAdaptor()) return driver_.ReadByte(kSystemSpace, address);
    uint8_t b = 0;
    return Exchange(0x1008, WriterList(0x1008, 0x10000u | address, {}), 0x88, &b, 1, 500) ? b : 0;
}
int32_t OtpMachine::WriteSystem(uint16_t address, uint8_t value) {
    if (!OnAdaptor()) return driver_.WriteByte(kSystemSpace, address, value);
    return Exchange(0x1C, WriterList(0x1C, 0x10000u | address, {value}));
}
int32_t OtpMachine::BeginConfigMode() {
    return WriteSystem(kCoreControl, static_cast<uint8_t>((ReadSystem(kCoreControl) & 7) | 4));
}
int32_t OtpMachine::EndConfigMode() {
    return WriteSystem(kCoreControl, static_cast<uint8_t>((ReadSystem(kCoreControl) & 7) & 0xFB));
}
int32_t OtpMachine::Probe() {
    if (OnAdaptor()) return ReadConnected();
    return driver_.SpeedSearch(best_);
}
int32_t OtpMachine::Connect(int32_t kind) {
    *kind_ = kind;
    driver_.Connect(kind);
    return Probe();
}
int32_t OtpMachine::ReadIoType(int32_t board) {
    BeginConfigMode();
    int32_t t = ReadData(BoardBase(board));
    EndConfigMode();
    return t;
}
int32_t OtpMachine::ReadIoVersion(int32_t board) {
    BeginConfigMode();
    int32_t v = ReadData(static_cast<uint16_t>(BoardBase(board) + 1));
    EndConfigMode();
    return v;
}
int32_t OtpMachine::ReadCoreType() { return ReadSystem(0); }
int32_t OtpMachine::ReadTraceType() { return ReadSystem(kTraceType); }
int32_t OtpMachine::WriteResourceOption(int32_t length, const uint8_t* data) {
    BeginConfigMode();
    int32_t ok = 1;
    for (int32_t i = 0; i < std::clamp(length, 0, 32); ++i)
        ok &= WriteData(static_cast<uint16_t>(kResourceOptions + i), data[i]);
    EndConfigMode();
    return ok;
}
int32_t OtpMachine::WriteData(uint16_t address, uint8_t value) {
    if (!OnAdaptor()) return driver_.WriteByte(kDataSpace, address, value);
    const uint8_t body[3] = {Lo(address), Hi(address), value};
    return Exchange(0x18, WriterBare(0x18, body, 3));
}
uint8_t OtpMachine::ReadData(uint16_t address) {
    if (!OnAdaptor()) return static_cast<uint8_t>(driver_.ReadByte(kDataSpace, address));
    uint8_t b = 0;
    return Exchange(0x1004, WriterList(0x1004, 0x10000u | address, {}), 0x84, &b, 1, 500) ? b : 0;
}
int32_t OtpMachine::WriteIoOption(int32_t board, int32_t length, const uint8_t* data) {
    const int32_t type = ReadIoType(board);
    const uint16_t base = BoardBase(board);
    BeginConfigMode();
    WriteData(static_cast<uint16_t>(base + 2), 0);
    for (int32_t i = length - 1; i >= 0; --i)
        if (i != 5 && i != 15) WriteData(static_cast<uint16_t>(base + i), data[i]);
    WriteData(static_cast<uint16_t>(base + 5), board == 2 && type == 'B' && length > 5 ? data[5] : 0);
    return EndConfigMode();
}
int32_t OtpMachine::PowerOnReset() {
    if (OnAdaptor()) return Exchange(0x1D, WriterList(0x1D, 0x10000u | kPowerOnReset, {}));
    return driver_.LongCommand(kPowerOnReset);
}
int32_t OtpMachine::SoftwareReset() {
    if (OnAdaptor()) return Exchange(0x1D, WriterList(0x1D, 0x10000u | kSoftwareReset, {}));
    return driver_.LongCommand(kSoftwareReset);
}
int32_t OtpMachine::Command1056() { return StatusCommand(0x1056, Short(0x1056), 10000); }
int32_t OtpMachine::Command1057() { return StatusCommand(0x1057, Short(0x1057), 1000); }
int32_t OtpMachine::WriteWords(uint32_t address, const uint16_t* words, int32_t count) {
    if (count == 1) return StatusCommand(0x1053, WriterList(0x1053, address, {Lo(words[0]), Hi(words[0])}), 5000);
    std::vector<uint8_t> b = WordBytes(words, std::max(count, 0));
    return StatusCommand(0x1054, WriterBlock(0x1054, address, b.data(), b.size()), 5000);
}
int32_t OtpMachine::Command1055(const uint8_t* record7) {
    return StatusCommand(0x1055, RecordPacket(0x1055, record7, 7), 2000);
}
int32_t OtpMachine::ReadVersion(uint8_t* first, uint8_t* second) { return ReadVersionCommand(first, second); }
int32_t OtpMachine::ReadWords(uint32_t address, uint16_t* words, int32_t count) {
    return ReadWordsCommand(address, words, count);
}
int32_t OtpMachine::ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) { return ReadStateCommand(a, b, c, d); }
int32_t OtpMachine::Command1059() { return StatusCommand(0x1059, Short(0x1059), 10000); }
int32_t OtpMachine::Command105A() { return StatusCommand(0x105A, Short(0x105A), 1000); }
int32_t OtpMachine::Command1061(const uint8_t* record9) {
    return StatusCommand(0x1061, RecordPacket(0x1061, record9, 9), 2000);
}
uint8_t OtpMachine::Command105B(uint8_t first, uint8_t second) {
    uint8_t b = 0;
    return Exchange(0x105B, WriterList(0x105B, first | (second << 8), {}), 0xD7, &b, 1, 2000) ? b : 255;
}
int32_t OtpMachine::Command105C(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) {
    std::vector<uint8_t> b = WordBytes(words, std::max(count, 0));
    return StatusCommand(0x105C, WriterBlock(0x105C, address, b.data(), b.size()), timeoutMs);
}
int32_t OtpMachine::Command105D(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) {
    std::vector<uint8_t> b = WordBytes(words, std::max(count, 0));
    return StatusCommand(0x105D, WriterBlock(0x105D, address, b.data(), b.size()), timeoutMs);
}
int32_t OtpMachine::Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) {
    return ReadWordReply(0x105E, WriterList(0x105E, address, {Lo(static_cast<uint32_t>(count)), Hi(static_cast<uint32_t>(count))}),
                         0xD4, count, words, timeoutMs);
}
int32_t OtpMachine::Command105F(uint8_t bank, uint16_t address, const uint16_t* words, int32_t count,
                                int32_t timeoutMs) {
    std::vector<uint8_t> b = WordBytes(words, std::max(count, 0));
    return StatusCommand(0x105F, WriterBlock(0x105F, (static_cast<uint32_t>(bank) << 16) | address, b.data(), b.size()),
                         timeoutMs);
}
int32_t OtpMachine::Command1060(uint16_t address, uint8_t count, uint8_t* buffer, int32_t timeoutMs) {
    if (count == 0) return 0;
    return Exchange(0x1060, WriterList(0x1060, (static_cast<uint32_t>(count) << 16) | address, {}), 0xD6, buffer, count,
                    timeoutMs);
}

} // namespace writerio
