// The USB ICE exports (UIF_): one small operation each on the USB ICE's command channel. The open
// handle is shared by every process; none of them takes a lock.
#include <cstring>

#include "frame.h"
#include "lcd.h"
#include "platform/export.h"
#include "uif.h"

using namespace iceport;

namespace {

int32_t Bit(int32_t reg, int bit) { return uif::SystemStatus(reg) >> bit & 1; }

int32_t ReadOptionInto(uint32_t offset, uint8_t* out) {
    uint8_t b = 0;
    if (!uif::OptionByte(offset, &b)) return 0;
    if (out) *out = b;
    return 1;
}

} // namespace

#define UIF_READY(failed) \
    if (!BlModuleReady()) return failed

// --- connection ---
BL_EXPORT int32_t UIF_ConnectToUSBICE() { UIF_READY(0); return uif::Connect(); }
BL_EXPORT int32_t UIF_ConnectToUSBICEI() { UIF_READY(0); return uif::Connected(); }
BL_EXPORT int32_t UIF_GetUSBICEHandle() { UIF_READY(0); return uif::Handle(); }
BL_EXPORT int32_t UIF_DisconnectUSBICE() { UIF_READY(0); return uif::Disconnect(); }
BL_EXPORT int32_t UIF_ForceDisconnectUSBICE() { UIF_READY(0); return uif::Close(); }
BL_EXPORT int32_t UIF_CloseUSBICE() { UIF_READY(0); return uif::Close(); }

// --- run control ---
BL_EXPORT int32_t UIF_EMU_START() { UIF_READY(0); return uif::Control(0, 1); }
BL_EXPORT int32_t UIF_EMU_STOP() { UIF_READY(0); return uif::Control(0, 0); }
BL_EXPORT int32_t UIF_Reset() { UIF_READY(0); return uif::Control(2, 0); }
BL_EXPORT int32_t UIF_PowerOnReset() { UIF_READY(0); return uif::Control(3, 0); }
BL_EXPORT int32_t UIF_ClrStatusFlag() { UIF_READY(0); return uif::Control(4, 0); }
BL_EXPORT int32_t UIF_SystemReset() { UIF_READY(0); return uif::Control(5, 0); }
BL_EXPORT int32_t UIF_SingleStep() { UIF_READY(0); return uif::SingleStep(); }

// --- status ---
BL_EXPORT int32_t UIF_GetSystemStatus(int32_t reg) { UIF_READY(0); return uif::SystemStatus(reg); }
BL_EXPORT int32_t UIF_HaltStatus() { UIF_READY(0); return Bit(0, 7); }
BL_EXPORT int32_t UIF_EmuStatus() { UIF_READY(0); return Bit(0, 5); }
BL_EXPORT int32_t UIF_ProgramOverflowStatus() { UIF_READY(0); return Bit(0, 4); }
BL_EXPORT int32_t UIF_StackOverflowStatus() { UIF_READY(0); return Bit(0, 3); }
BL_EXPORT int32_t UIF_LvrResetStatus() { UIF_READY(0); return Bit(0, 2); }
BL_EXPORT int32_t UIF_RealChipEVResetStatus() { UIF_READY(0); return Bit(0, 1); }
BL_EXPORT int32_t UIF_SystemResetStatus() { UIF_READY(0); return Bit(0, 0); }
BL_EXPORT int32_t UIF_CoreStatus() { UIF_READY(0); return uif::CoreStatus(); }
BL_EXPORT int32_t UIF_Read_control_port() { UIF_READY(0); return uif::ReadControlPort(); }
BL_EXPORT int32_t UIF_Read_CS_CP(uint8_t* cs, uint8_t* cp) { UIF_READY(0); return uif::ReadCsCp(cs, cp); }

// --- constants ---
BL_EXPORT int32_t UIF_Read_trace_type(uint8_t* type) {
    if (type) *type = 0xA0;
    return 1;
}
BL_EXPORT int32_t UIF_Read_trace_ver(uint8_t* version) {
    if (version) *version = 1;
    return 1;
}
BL_EXPORT int32_t UIF_Read_trace_count() { return uif::kTraceEntries; }

// The USB ICE has no core control, no writable cycle counter or stack and no instruction
// register: these answer at once and send nothing.
BL_EXPORT int32_t UIF_Read_core_control() { return 0; }
BL_EXPORT int32_t UIF_Write_Stacks(int32_t) { return 0; }
BL_EXPORT int32_t UIF_Write_core_control(int32_t) { return 0; }
BL_EXPORT int32_t UIF_Write_cycle_count(int32_t) { return 0; }
BL_EXPORT int32_t UIF_Write_stack(int32_t) { return 0; }
BL_EXPORT int32_t UIF_Write_exec_inst(int32_t) { return 1; }

// --- any space ---
BL_EXPORT int32_t UIF_ReadXSpace(int32_t space, int32_t address, int32_t length, void* buffer) {
    UIF_READY(0);
    return uif::ReadXSpace(space, address, length, buffer);
}
BL_EXPORT int32_t UIF_WriteXSpace(int32_t space, int32_t address, int32_t length, const void* buffer) {
    UIF_READY(0);
    return uif::WriteXSpace(space, address, length, buffer);
}
BL_EXPORT int32_t UIF_ReadXSpaceByte(int32_t space, int32_t address, void* buffer) {
    UIF_READY(0);
    return uif::ReadXSpace(space, address, 1, buffer);
}
BL_EXPORT int32_t UIF_WriteXSpaceByte(int32_t space, int32_t address, const void* buffer) {
    UIF_READY(0);
    return uif::WriteXSpace(space, address, 1, buffer);
}
BL_EXPORT int32_t UIF_ReadXSpaceWord(int32_t space, int32_t address, void* buffer) {
    UIF_READY(0);
    return uif::ReadXSpace(space, address, 2, buffer);
}
BL_EXPORT int32_t UIF_WriteXSpaceWord(int32_t space, int32_t address, const void* buffer) {
    UIF_READY(0);
    return uif::WriteXSpace(space, address, 2, buffer);
}

// --- RAM ---
BL_EXPORT int32_t UIF_UploadRAM(int32_t address, void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kRam, address, length, buffer);
}
BL_EXPORT int32_t UIF_DownloadRAM(int32_t address, const void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kRam, address, length, buffer);
}
BL_EXPORT int32_t UIF_ReadRAM(int32_t address) {
    UIF_READY(0);
    uint8_t b = 0;
    return uif::ReadXSpace(uif::kRam, address, 1, &b) ? b : 0;
}
BL_EXPORT int32_t UIF_WriteRAM(int32_t address, int32_t value) {
    UIF_READY(0);
    uint8_t b = uint8_t(value);
    return uif::WriteXSpace(uif::kRam, address, 1, &b);
}

// --- code ---
BL_EXPORT int32_t UIF_UploadCode(int32_t address, void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kCode, address, length, buffer);
}
BL_EXPORT int32_t UIF_DownloadCode(int32_t address, const void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kCode, address, length, buffer);
}
BL_EXPORT int32_t UIF_ReadCode(int32_t address) { UIF_READY(0); return uif::ReadCode(address); }
BL_EXPORT int32_t UIF_WriteCode(int32_t address, int32_t word) { UIF_READY(0); return uif::WriteCode(address, word); }

// --- option map ---
BL_EXPORT int32_t UIF_ReadOption(int32_t offset, uint8_t* value) { UIF_READY(0); return ReadOptionInto(uint32_t(offset), value); }
BL_EXPORT int32_t UIF_WriteOption(int32_t offset, int32_t value) {
    UIF_READY(0);
    return uif::WriteOptionByte(uint32_t(offset), uint8_t(value));
}
BL_EXPORT int32_t UIF_UploadOption(int32_t offset, void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kOption, offset, length, buffer);
}
BL_EXPORT int32_t UIF_DownloadOption(int32_t offset, const void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kOption, offset, length, buffer);
}
BL_EXPORT int32_t UIF_Read_BodyOption(int32_t length, void* buffer) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kOption, 96, length, buffer);
}
BL_EXPORT int32_t UIF_Write_BodyOption(int32_t length, const void* buffer) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kOption, 96, length, buffer);
}
BL_EXPORT int32_t UIF_UploadMEVOption(void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kOption, 0, length, buffer);
}
BL_EXPORT int32_t UIF_DownloadMEVOption(const void* buffer, int32_t length) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kOption, 0, length, buffer);
}

// --- break map ---
BL_EXPORT int32_t UIF_ReadBreak(int32_t index) { UIF_READY(0); return uif::ReadBreak(index); }
BL_EXPORT int32_t UIF_WriteBreak(int32_t index, int32_t word) { UIF_READY(0); return uif::WriteBreak(index, word); }
BL_EXPORT int32_t UIF_UploadBreak(int32_t address, void* buffer, int32_t words) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kBreak, address, words * 2, buffer);
}
BL_EXPORT int32_t UIF_DownloadBreak(int32_t address, const void* buffer, int32_t words) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kBreak, address, words * 2, buffer);
}

// --- trace ---
BL_EXPORT int32_t UIF_ReadTrace(int32_t index) {
    UIF_READY(0);
    uint8_t b[2] = {};
    return uif::ReadXSpace(uif::kTrace, index * 2, 2, b) ? b[0] | b[1] << 8 : 0;
}
BL_EXPORT int32_t UIF_WriteTrace(int32_t index, int32_t word) {
    UIF_READY(0);
    const uint8_t b[2] = {uint8_t(word), uint8_t(word >> 8)};
    return uif::WriteXSpace(uif::kTrace, index * 2, 2, b);
}
BL_EXPORT int32_t UIF_UploadTrace(int32_t index, void* buffer, int32_t count) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kTrace, index * 2, count * 2, buffer);
}
BL_EXPORT int32_t UIF_DownloadTrace(int32_t index, const void* buffer, int32_t count) {
    UIF_READY(0);
    return uif::WriteXSpace(uif::kTrace, index * 2, count * 2, buffer);
}
BL_EXPORT int32_t UIF_Read_trace_pt() {
    UIF_READY(0);
    uint16_t w = 0;
    return uif::OptionWord(4, &w) ? w : 0;
}
BL_EXPORT int32_t UIF_Read_trace_status(uint8_t* status) {
    UIF_READY(0);
    uint8_t b = 0;
    if (!uif::OptionByte(5, &b)) return 0;
    if (status) *status = b >> 6 & 1;
    return 1;
}

// --- program counter ---
BL_EXPORT int32_t UIF_Read_PC() { UIF_READY(0); return uif::ReadPc(); }
BL_EXPORT int32_t UIF_Write_PC(int32_t pc) { UIF_READY(0); return uif::WritePc(pc); }
BL_EXPORT void UIF_SetPROMSize(const int32_t* words) {
    if (words) uif::SetProgramSize(*words);
}
BL_EXPORT int32_t UIF_Read_exec_inst() { UIF_READY(0); return uif::ReadExecutingInstruction(); }

// --- stack ---
BL_EXPORT int32_t UIF_Read_stack_pt() {
    UIF_READY(0);
    uint8_t b = 0;
    return uif::OptionByte(10, &b) ? b : 0;
}
BL_EXPORT int32_t UIF_Write_stack_pt(int32_t value) { UIF_READY(0); return uif::WriteOptionByte(10, uint8_t(value)); }
BL_EXPORT int32_t UIF_Read_stack(int32_t level) { UIF_READY(0); return uif::ReadStack(level); }
BL_EXPORT int32_t UIF_Read_Stacks(void* buffer, int32_t count) {
    UIF_READY(0);
    return uif::ReadXSpace(uif::kOption, 32, count * 2, buffer);
}

// --- identity ---
BL_EXPORT int32_t UIF_Read_CoreIDVer(uint8_t* id, uint8_t* version) {
    UIF_READY(0);
    uint8_t b[2];
    if (!uif::ReadXSpace(uif::kOption, 0, 2, b)) return 0;
    if (id) *id = b[0];
    if (version) *version = b[1];
    return 1;
}
BL_EXPORT int32_t UIF_Read_core_type(uint8_t* type) { UIF_READY(0); return ReadOptionInto(0, type); }
BL_EXPORT int32_t UIF_Read_core_ver(uint8_t* version) { UIF_READY(0); return ReadOptionInto(1, version); }
BL_EXPORT int32_t UIF_Read_io_type(int32_t, uint8_t* type, uint8_t* second) {
    UIF_READY(0);
    uint8_t b[2];
    if (!uif::ReadXSpace(uif::kOption, 64, 2, b)) return 0;
    if (type) *type = b[0];
    if (second) *second = b[1];
    return 1;
}
BL_EXPORT int32_t UIF_Read_io_ver(int32_t, uint8_t* version) { UIF_READY(0); return ReadOptionInto(1, version); }
BL_EXPORT int32_t UIF_ReadRealChipIdVer(uint16_t* id, uint8_t* version) {
    UIF_READY(0);
    return uif::ReadRealChipIdVer(id, version);
}
BL_EXPORT int32_t UIF_Read_id_ver(hw::IceIdVersion* out) { UIF_READY(0); return uif::ReadIdVersion(out); }
BL_EXPORT int32_t UIF_Read_connect_status(hw::IceConnectStatus* out) {
    UIF_READY(0);
    return uif::ReadConnectStatus(out);
}

// --- cycles ---
BL_EXPORT int32_t UIF_Read_cycle_count() {
    UIF_READY(0);
    uint8_t b[4] = {};
    return uif::ReadXSpace(uif::kOption, 16, 4, b) ? int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) : 0;
}
BL_EXPORT int32_t UIF_Read_cycle_count_status() {
    UIF_READY(0);
    uint8_t b = 0;
    return uif::OptionByte(20, &b) ? b & 1 : 0;
}

// --- capture areas ---
BL_EXPORT int32_t UIF_SetAreaXOn(int32_t area) { UIF_READY(0); return uif::SetArea(area, true); }
BL_EXPORT int32_t UIF_SetAreaXOff(int32_t area) { UIF_READY(0); return uif::SetArea(area, false); }
BL_EXPORT int32_t UIF_SetAreaxAddr(int32_t area, uint8_t first, uint8_t last, uint8_t bank) {
    UIF_READY(0);
    return uif::SetAreaAddress(area, first, last, bank);
}
BL_EXPORT int32_t UIF_ReadAreaBuffer(int32_t area, uint8_t* kind, uint8_t* value, uint8_t* index) {
    UIF_READY(0);
    return uif::ReadAreaBuffer(area, kind, value, index);
}
BL_EXPORT int32_t UIF_ReadAreaBlock(int32_t area, uint8_t* buffer) { UIF_READY(0); return uif::ReadAreaBlock(area, buffer); }

// --- the LCD RAM through a capture area (the IDE sets it up, the LCD simulator reads it) ---
BL_EXPORT int32_t InitLCD(uint8_t area, uint8_t bank, uint8_t first, uint8_t last) {
    UIF_READY(0);
    return lcd::InitUsbIceCapture(area, bank, first, last);
}
BL_EXPORT int32_t DeInitLCD() { UIF_READY(0); return lcd::DeInitUsbIceCapture(); }
BL_EXPORT int32_t ReadLCDRAMBank(uint32_t length, char* buffer, int32_t n) {
    UIF_READY(0);
    return lcd::ReadCapturedLcdRam(length, reinterpret_cast<uint8_t*>(buffer), n);
}

// --- information flash ---
BL_EXPORT int32_t UIF_ReadInformationFromFlash(uint16_t address, uint16_t length, void* buffer) {
    UIF_READY(0);
    const uint8_t c[8] = {0x87, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    return uif::ReadInformation(c, buffer, length);
}
BL_EXPORT int32_t UIF_WriteInformationToFlash(uint16_t address, uint16_t length, const void* buffer) {
    UIF_READY(0);
    const uint8_t c[8] = {0x48, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    return uif::WriteInformation(c, buffer, length);
}
BL_EXPORT int32_t UIF_WriteSystemTimeToFlash() { UIF_READY(0); return uif::WriteSystemTime(); }

// --- system supply ---
BL_EXPORT int32_t UIF_SetSysVolt(double volts, int32_t on) { UIF_READY(0); return uif::SetSysVolt(volts, on); }
BL_EXPORT double UIF_GetSysVolt() {
    if (!BlModuleReady()) return -1.0;
    return uif::GetSysVolt();
}
