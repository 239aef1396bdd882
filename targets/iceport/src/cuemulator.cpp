#include "cuemulator.h"

#include <vector>

#include "uif.h"

namespace iceport {

namespace {

int32_t OptionByteOr0(uint32_t offset) {
    uint8_t b = 0;
    return uif::OptionByte(offset, &b) ? b : 0;
}

} // namespace

CUEmulator::~CUEmulator() { uif::Disconnect(); }

int32_t CUEmulator::ReadIdVersion(hw::IceIdVersion* out) { return uif::ReadIdVersion(out); }
int32_t CUEmulator::ReadCoreType() { return OptionByteOr0(0); }
int32_t CUEmulator::ReadCoreVersion() { return OptionByteOr0(1); }
int32_t CUEmulator::ReadIoType(int32_t) { return OptionByteOr0(64); }
int32_t CUEmulator::ReadIoVersion(int32_t) { return OptionByteOr0(1); }
int32_t CUEmulator::SoftwareReset() { return uif::Control(2, 0); }
int32_t CUEmulator::PowerOnReset() {
    int32_t r = uif::Control(3, 0);
    uif::Control(4, 0);
    return r;
}
int32_t CUEmulator::StartEmulation() { return uif::Control(0, 1); }
int32_t CUEmulator::StopEmulation() { return uif::Control(0, 0); }
int32_t CUEmulator::Step() { return uif::SingleStep(); }

int32_t CUEmulator::ReadRam(int32_t address) {
    uint8_t b = 0;
    return uif::ReadXSpace(uif::kRam, address, 1, &b) ? b : 0;
}
int32_t CUEmulator::WriteRam(int32_t address, int32_t value) {
    uint8_t b = uint8_t(value);
    return uif::WriteXSpace(uif::kRam, address, 1, &b);
}
void CUEmulator::UploadRam(int32_t address, int32_t count, char* buffer) {
    uif::ReadXSpace(uif::kRam, address, count, buffer);
}
int32_t CUEmulator::DownloadRam(int32_t address, int32_t count, const char* data) {
    return uif::WriteXSpace(uif::kRam, address, count, data);
}
int32_t CUEmulator::ReadCode(int32_t address) { return uif::ReadCode(address); }
int32_t CUEmulator::WriteCode(int32_t address, int32_t word) { return uif::WriteCode(address, word); }
void CUEmulator::UploadCode(int32_t words, char* buffer) { uif::ReadXSpace(uif::kCode, 0, words * 2, buffer); }
int32_t CUEmulator::DownloadCode(int32_t words, const char* image) {
    return uif::WriteXSpace(uif::kCode, 0, words * 2, image);
}
void CUEmulator::ReadTraceRecord(int32_t index, char* record) {
    uif::ReadXSpace(uif::kTrace, index * 2, 2, record);
}
int32_t CUEmulator::ReadTraceRecords(int32_t index, int32_t count, char* buffer) {
    return uif::ReadXSpace(uif::kTrace, index * 2, count * 2, buffer);
}
void CUEmulator::WriteTraceRecord(int32_t index, const char* record) {
    uif::WriteXSpace(uif::kTrace, index * 2, 2, record);
}
int32_t CUEmulator::ReadConnectStatus(hw::IceConnectStatus* out) { return uif::ReadConnectStatus(out); }
int32_t CUEmulator::ReadUcStatus() { return uif::CoreStatus(); }
int32_t CUEmulator::ReadStack(int32_t level) { return uif::ReadStack(level); }
int32_t CUEmulator::ReadAllStack(int32_t count, char* buffer) {
    if (count > 0) uif::ReadXSpace(uif::kOption, 32, count * 2, buffer);
    return ReadStackPointer();
}
int32_t CUEmulator::ReadStackPointer() { return OptionByteOr0(10); }
int32_t CUEmulator::WriteStackPointer(int32_t value) { return uif::WriteOptionByte(10, uint8_t(value)); }
int32_t CUEmulator::ReadControlPort() { return uif::ReadControlPort(); }
int32_t CUEmulator::ReadCycleCount() {
    uint8_t b[4] = {};
    return uif::ReadXSpace(uif::kOption, 16, 4, b) ? int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) : 0;
}
int32_t CUEmulator::ReadCycleCountStatus() { return OptionByteOr0(20) & 1; }
int32_t CUEmulator::WriteBreakStatus(int32_t) {
    std::vector<uint8_t> zero(8192, 0);
    return uif::WriteXSpace(uif::kBreak, 0, int32_t(zero.size()), zero.data());
}
void CUEmulator::ReadTracePointers(uint16_t* count, uint16_t* pointer) {
    if (count) *count = 0;
    uint16_t p = 0;
    uif::OptionWord(4, &p);
    if (pointer) *pointer = p;
}
int32_t CUEmulator::ReadTraceStatus() { return OptionByteOr0(5) >> 6 & 1; }
int32_t CUEmulator::ReadTracePointer() {
    uint16_t p = 0;
    return uif::OptionWord(4, &p) ? p : 0;
}
int32_t CUEmulator::ReadResourceOption(int32_t length, char* buffer) {
    return uif::ReadXSpace(uif::kOption, 0, length, buffer);
}
int32_t CUEmulator::WriteResourceOption(int32_t length, const char* buffer) {
    return uif::WriteXSpace(uif::kOption, 0, length, buffer);
}
int32_t CUEmulator::ReadPc() { return uif::ReadPc(); }
int32_t CUEmulator::WritePc(int32_t pc) { return uif::WritePc(pc); }
int32_t CUEmulator::ReadExecutingInstruction() { return uif::ReadExecutingInstruction(); }
int32_t CUEmulator::DownloadFlashRom(int32_t address, int32_t words, const char* data) {
    return uif::WriteXSpace(uif::kCode, (address & 0xFFFF) * 2, words * 2, data);
}
int32_t CUEmulator::DownloadSramRom(int32_t address, int32_t words, const char* data) {
    return uif::WriteXSpace(uif::kCode, (address & 0xFFFF) * 2, words * 2, data);
}
void CUEmulator::SetBreakpoint(int32_t, int32_t enabled, int32_t, const char* reg) {
    if (!reg) return;
    const uint8_t* r = reinterpret_cast<const uint8_t*>(reg);
    uint16_t address = uint16_t(r[0] | r[2] << 8);
    int32_t index = address >> 4, bit = address & 15;
    int32_t word = uif::ReadBreak(index);
    word = enabled ? word | 1 << bit : word & ~(1 << bit);
    uif::WriteBreak(index, word);
}
int32_t CUEmulator::GetOptionWord() {
    uint16_t w = 0;
    return uif::OptionWord(7, &w) ? uint16_t(w - 1) : 0;
}
int32_t CUEmulator::GetStackLevels() { return OptionByteOr0(9) - 1; }
void CUEmulator::SetStackLevels(int32_t levels) { uif::WriteOptionByte(9, uint8_t((levels + 1) % 256)); }

} // namespace iceport
