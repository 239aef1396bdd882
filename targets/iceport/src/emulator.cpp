#include "emulator.h"

#include <cstring>

#include "classic.h"

namespace iceport {

namespace c = classic;

namespace {
uint8_t* U(char* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
} // namespace

CEmulator::~CEmulator() = default;

// The kind asked for becomes the machine's, as the export sets it (a downloader's port choice).
// The export lives in the module; a program that links the core alone has no port to choose.
extern "C" int32_t xconnect(int32_t kind) __attribute__((weak));
int32_t CEmulator::Connect(int32_t kind) { return xconnect ? xconnect(kind) : 0; }
int32_t CEmulator::ReadIdVersion(hw::IceIdVersion* out) { return c::ReadIdVersion(out) & 0xFF; }
int32_t CEmulator::ReadCoreType() { return c::ReadSys8(c::kSysCoreType); }
int32_t CEmulator::ReadCoreVersion() { return c::ReadSys8(c::kSysCoreVersion); }
int32_t CEmulator::ReadTraceType() { return c::ReadSys8(c::kSysTraceType); }
int32_t CEmulator::ReadTraceVersion() { return c::ReadSys8(c::kSysTraceVersion); }
int32_t CEmulator::ReadIoType(int32_t board) { return c::ReadIoType(board); }
int32_t CEmulator::ReadIoVersion(int32_t board) { return c::ReadIoVersion(board); }
int32_t CEmulator::SoftwareReset() { return c::SwReset(); }
int32_t CEmulator::PowerOnReset() { return c::PowerOnReset(); }
int32_t CEmulator::StartEmulation() { return c::EmuStart(); }
int32_t CEmulator::StopEmulation() { return c::EmuStop(); }
int32_t CEmulator::Step() { return c::Step(); }
int32_t CEmulator::StartTrace() { return c::WriteSys8(c::kSysTraceStart, 0xFF); }
int32_t CEmulator::StopTrace() { return c::WriteSys8(c::kSysTraceStop, 0xFF); }
int32_t CEmulator::ClearTraceCounter() { return c::WriteSys8(c::kSysClearTraceCounter, 0xFF); }
int32_t CEmulator::ClearTraceRecordPoint() { return c::WriteSys8(c::kSysClearRecordPoint, 0xFF); }

// The ICE latches the register pairs 12-13 and 15-16 on the read of their first byte.
int32_t CEmulator::ReadRam(int32_t address) {
    uint16_t a = static_cast<uint16_t>(address);
    if (a == 0x0D) c::ReadRam(0x0C);
    if (a == 0x10) c::ReadRam(0x0F);
    return c::ReadRam(a);
}
int32_t CEmulator::WriteRam(int32_t address, int32_t value) { return c::ModifyRam(address, value); }
void CEmulator::UploadRam(int32_t address, int32_t count, char* buffer) {
    c::ReadArray(c::kData, static_cast<uint16_t>(address), U(buffer), count, 1);
}
int32_t CEmulator::DownloadRam(int32_t address, int32_t count, const char* data) {
    c::WriteArray(c::kData, static_cast<uint16_t>(address), U(data), count, 1);
    return 1;
}
int32_t CEmulator::ReadCode(int32_t address) { return c::ReadCode(address); }
int32_t CEmulator::WriteCode(int32_t address, int32_t word) { return c::WriteCode(address, word); }
void CEmulator::UploadCode(int32_t words, char* buffer) { c::UpLoad(words, U(buffer)); }
int32_t CEmulator::DownloadCode(int32_t words, const char* image) { return c::DownLoad(words, U(image)); }
void CEmulator::ReadTraceRecord(int32_t index, char* record) { c::ReadTraceBuffer(index, 1, U(record)); }
int32_t CEmulator::ReadTraceRecords(int32_t index, int32_t count, char* buffer) {
    return c::ReadTraceBuffer(index, count, U(buffer));
}
void CEmulator::WriteTraceRecord(int32_t index, const char* record) { c::WriteTraceBuffer(index, 1, U(record)); }
int32_t CEmulator::ReadConnectStatus(hw::IceConnectStatus* out) { return c::ReadConnectStatus(out); }
int32_t CEmulator::ReadUcStatus() { return c::ReadSys8(c::kSysUcStatus); }
int32_t CEmulator::ReadExtData() { return c::ReadSys16(c::kSysExtData); }
int32_t CEmulator::WriteExtData(int32_t word) { return c::WriteSys16(c::kSysExtData, word); }
int32_t CEmulator::ReadStack(int32_t level) { return c::ReadStack(level); }
int32_t CEmulator::ReadAllStack(int32_t count, char* buffer) {
    c::ReadArray(c::kSystem, c::kSysStack, U(buffer), count, 2);
    return ReadStackPointer();
}
int32_t CEmulator::WriteStack(int32_t level, int32_t word) { return c::WriteStack(level, word); }
void CEmulator::WriteAllStack(int32_t count, const char* data) {
    c::WriteArray(c::kSystem, c::kSysStack, U(data), count, 2);
}
int32_t CEmulator::ReadStackPointer() { return c::ReadSys8(c::kSysStackPointer); }
int32_t CEmulator::WriteStackPointer(int32_t value) { return c::WriteSys8(c::kSysStackPointer, value); }
int32_t CEmulator::ReadControlPort() { return c::ReadSys8(c::kSysControlPort); }
int32_t CEmulator::ReadCoreControl() { return c::ReadSys8(c::kSysCoreControl) & 7; }
int32_t CEmulator::WriteCoreControl(int32_t value) { return c::WriteSys8(c::kSysCoreControl, value); }
int32_t CEmulator::ReadCycleCount() { return c::ReadSys16(c::kSysCycleCount); }
int32_t CEmulator::WriteCycleCount(int32_t word) { return c::WriteSys16(c::kSysCycleCount, word); }
int32_t CEmulator::ReadCycleCountStatus() { return c::ReadSys8(c::kSysCycleStatus); }
int32_t CEmulator::ReadBreakRegister(int32_t n, char* reg) { return c::ReadRegister10(c::BreakRegisterAddress(n), reg); }
int32_t CEmulator::WriteBreakRegister(int32_t n, const char* reg) {
    return c::WriteRegister10(c::BreakRegisterAddress(n), reg);
}
int32_t CEmulator::ReadBreakControl() { return c::ReadSys8(c::kSysBreakControl); }
int32_t CEmulator::WriteBreakControl(int32_t value) { return c::WriteSys8(c::kSysBreakControl, value); }
int32_t CEmulator::ReadBreakStatus() { return c::ReadSys8(c::kSysBreakStatus); }
int32_t CEmulator::WriteBreakStatus(int32_t value) { return c::WriteSys8(c::kSysBreakStatus, value); }
void CEmulator::ReadTracePointers(uint16_t* count, uint16_t* pointer) {
    uint8_t b[10] = {};
    c::ReadArray(c::kSystem, c::kSysTracePointer, b, 10, 1);
    *pointer = static_cast<uint16_t>(b[0] | (b[1] << 8));
    *count = static_cast<uint16_t>(b[8] | (b[9] << 8));
}
int32_t CEmulator::ReadTraceMode() { return c::ReadSys8(c::kSysTraceMode) & 0x37; }
int32_t CEmulator::WriteTraceMode(int32_t value) { return c::WriteSys8(c::kSysTraceMode, value); }
int32_t CEmulator::ReadTraceControl() { return c::ReadSys16(c::kSysTraceControl); }
int32_t CEmulator::WriteTraceControl(int32_t value) { return c::WriteSys16(c::kSysTraceControl, value); }
int32_t CEmulator::ReadTraceQSetFlag() { return c::ReadSys8(c::kSysTraceQSetFlag) & 0x3F; }
int32_t CEmulator::WriteTraceQSetFlag(int32_t value) { return c::WriteSys8(c::kSysTraceQSetFlag, value); }
int32_t CEmulator::ReadTraceStatus() { return c::ReadSys8(c::kSysTraceStatus); }
int32_t CEmulator::WriteTraceStatus(int32_t value) { return c::WriteSys8(c::kSysTraceStatus, value); }
int32_t CEmulator::ReadTracePointer() { return c::ReadSys16(c::kSysTracePointer); }
int32_t CEmulator::WriteTracePointer(int32_t value) { return c::WriteSys16(c::kSysTracePointer, value); }
int32_t CEmulator::ReadTraceLoop() { return c::ReadSys16(c::kSysTraceLoop); }
int32_t CEmulator::WriteTraceLoop(int32_t value) { return c::WriteSys16(c::kSysTraceLoop, value); }
int32_t CEmulator::ReadTraceException() { return c::ReadSys16(c::kSysTraceException); }
int32_t CEmulator::ReadTraceDepth() { return c::ReadSys8(c::kSysTraceDepth); }
int32_t CEmulator::WriteTraceDepth(int32_t value) { return c::WriteSys8(c::kSysTraceDepth, value); }
int32_t CEmulator::ReadTraceCount() { return c::ReadSys16(c::kSysTraceCount); }
int32_t CEmulator::WriteTraceCount(int32_t value) { return c::WriteSys16(c::kSysTraceCount, value); }
int32_t CEmulator::ReadTraceBreakRegister(int32_t n, char* reg) {
    return c::ReadRegister10(c::TraceBreakRegisterAddress(n), reg);
}
int32_t CEmulator::WriteTraceBreakRegister(int32_t n, const char* reg) {
    return c::WriteRegister10(c::TraceBreakRegisterAddress(n), reg);
}
int32_t CEmulator::ReadTraceQualifyRegister(int32_t n, char* reg) {
    return c::ReadRegister10(c::TraceQualifyRegisterAddress(n), reg);
}
int32_t CEmulator::WriteTraceQualifyRegister(int32_t n, const char* reg) {
    return c::WriteRegister10(c::TraceQualifyRegisterAddress(n), reg);
}
int32_t CEmulator::ReadResourceOption(int32_t length, char* buffer) { return c::ReadRscOption(length, U(buffer)); }
int32_t CEmulator::WriteResourceOption(int32_t length, const char* buffer) {
    return c::WriteRscOption(length, U(buffer));
}
int32_t CEmulator::ReadIoOption(int32_t board, int32_t length, char* buffer) {
    return c::ReadIoOption(board, length, U(buffer));
}
int32_t CEmulator::WriteIoOption(int32_t board, int32_t length, const char* buffer) {
    return c::WriteIoOption(board, length, U(buffer));
}
int32_t CEmulator::ReadPc() { return c::ReadPc(); }
int32_t CEmulator::WritePc(int32_t pc) { return c::Jump(pc); }
int32_t CEmulator::ReadExecutingInstruction() { return c::ReadSys16(c::kSysExecInst); }
int32_t CEmulator::WriteExecutingInstruction(int32_t word) { return c::WriteSys16(c::kSysExecInst, word); }
int32_t CEmulator::WritePrefetchedPc(int32_t pc) { return c::WritePrefetchedPc(pc); }
int32_t CEmulator::GetConnectionKind() { return c::Kind(); }
int32_t CEmulator::RegisterProgressCallback(int32_t id, hw::ProgressCallback callback) {
    return c::RegisterProgress(id, callback) ? 1 : 0;
}
int32_t CEmulator::UnregisterProgressCallback() { return c::UnregisterProgress(); }
int32_t CEmulator::StandAlone(const char* image) { return c::StandAlone(U(image)); }
int32_t CEmulator::GetRomType() { return c::GetRomType(); }
int32_t CEmulator::EraseFlashRom() { return c::EraseFlashRom(); }
int32_t CEmulator::DownloadFlashRom(int32_t address, int32_t words, const char* data) {
    return c::DownloadFlashRom(address, words, U(data));
}
int32_t CEmulator::DownloadSramRom(int32_t address, int32_t words, const char* data) {
    return c::DownloadSramRom(address, words, U(data));
}

void CEmulator::SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) {
    if (c::Kind() == hw::kKindFtdi) {
        c::SetBreakpointCommand(n, condition, enabled, reg);
        return;
    }
    int32_t control = ReadBreakControl();
    if (n >= 0 && n <= 3) control = (control & ~(3 << (2 * n))) | ((condition & 3) << (2 * n));
    WriteBreakControl(control);
    int32_t status = ReadBreakStatus();
    if (n >= 0 && n <= 3) status = enabled ? status | (1 << n) : status & ~(1 << n);
    WriteBreakStatus(status);
    WriteBreakRegister(n, reg);
}

void CEmulator::DoNothing() {}

} // namespace iceport
