// burncmd.so: the writer command library as a host program binds it by name, one entry per writer
// command. A host that names virtual writers in the environment (QXVWRITER) finds them at its
// next ConnectToWriter.
#include "platform/export.h"
#include "programming/burncmd.h"
#include "virtual/usbwriter.h"

BL_EXPORT int ConnectToWriter() {
    virt::AttachUsbWritersFromEnvironment();
    return burncmd::ConnectToWriter();
}
BL_EXPORT int DisConnectWriter() { return burncmd::DisConnectWriter(); }
BL_EXPORT int SelectWriter(int number) { return burncmd::SelectWriter(number); }
BL_EXPORT int GetNumberOfWriter() { return burncmd::GetNumberOfWriter(); }
BL_EXPORT int GetCurrentWriter() { return burncmd::GetCurrentWriter(); }
BL_EXPORT int AdjustWriter() { return burncmd::AdjustWriter(); }
BL_EXPORT void ResetWriter() { burncmd::ResetWriter(); }

BL_EXPORT int DownloadToFlash(uint8_t type, uint32_t length, const uint8_t* data, uint8_t subType) {
    return burncmd::DownloadToFlash(type, length, data, subType);
}
BL_EXPORT int UploadToPC(uint8_t type, uint32_t length, uint8_t* data, uint8_t subType) {
    return burncmd::UploadToPC(type, length, data, subType);
}
BL_EXPORT int GetTransProgress() { return burncmd::GetTransProgress(); }

BL_EXPORT int Write(uint8_t type, uint32_t offset, uint32_t size) { return burncmd::Write(type, offset, size); }
BL_EXPORT int Verify(uint8_t type, uint32_t offset, uint32_t size) { return burncmd::Verify(type, offset, size); }
BL_EXPORT int Read(uint8_t type, uint32_t offset, uint32_t size) { return burncmd::Read(type, offset, size); }
BL_EXPORT int BlankCheck(uint8_t type, uint32_t offset, uint32_t size) { return burncmd::BlankCheck(type, offset, size); }
BL_EXPORT int Erase(uint8_t type, uint32_t offset, uint32_t size) { return burncmd::Erase(type, offset, size); }
BL_EXPORT int WriteAll() { return burncmd::WriteAll(); }
BL_EXPORT int VerifyAll() { return burncmd::VerifyAll(); }
BL_EXPORT int ReadAll() { return burncmd::ReadAll(); }
BL_EXPORT int BlankCheckAll() { return burncmd::BlankCheckAll(); }
BL_EXPORT int EraseAll() { return burncmd::EraseAll(); }
BL_EXPORT int Auto() { return burncmd::Auto(); }
BL_EXPORT int LockAll() { return burncmd::LockAll(); }
BL_EXPORT int RubAway() { return burncmd::RubAway(); }
BL_EXPORT int RC_Calibration() { return burncmd::RC_Calibration(); }
BL_EXPORT int Temp_Calibration() { return burncmd::Temp_Calibration(); }
BL_EXPORT int LDO_Calibration() { return burncmd::LDO_Calibration(); }

BL_EXPORT int GetWriterVersion(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra) {
    return burncmd::GetWriterVersion(version, purpose, type, extra);
}
BL_EXPORT int GetWriterVersionEX(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra,
                                 uint8_t* minimum) {
    return burncmd::GetWriterVersionEX(version, purpose, type, extra, minimum);
}
BL_EXPORT int GetRomFlag(uint8_t* flags) { return burncmd::GetRomFlag(flags); }
BL_EXPORT int GetWriterStatus(uint8_t status[8]) { return burncmd::GetWriterStatus(status); }
BL_EXPORT int CheckDevice(uint16_t* deviceType) { return burncmd::CheckDevice(deviceType); }

BL_EXPORT int ZezeVeduReset(uint8_t a, uint8_t b, uint8_t c) { return burncmd::ZezeVeduReset(a, b, c); }
BL_EXPORT int TestMachine(uint8_t writer, uint8_t start) { return burncmd::TestMachine(writer, start); }
BL_EXPORT int WriteIC(uint8_t type, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64) {
    return burncmd::WriteIC(type, offset, size, icData, block64);
}
BL_EXPORT int SetPower(uint8_t writer, uint8_t powerType, uint8_t value) {
    return burncmd::SetPower(writer, powerType, value);
}
BL_EXPORT int SetIO(uint8_t writer, uint8_t value) { return burncmd::SetIO(writer, value); }
BL_EXPORT int SetI2C(uint8_t writer, uint8_t value) { return burncmd::SetI2C(writer, value); }
BL_EXPORT int SetRAM(uint8_t writer, uint16_t address, uint8_t count, const uint8_t* data) {
    return burncmd::SetRAM(writer, address, count, data);
}
BL_EXPORT int GetPower(uint8_t writer, uint8_t powerType, uint8_t* buffer64) {
    return burncmd::GetPower(writer, powerType, buffer64);
}
BL_EXPORT int GetRAM(uint8_t writer, uint16_t address, uint8_t count, uint8_t* buffer64) {
    return burncmd::GetRAM(writer, address, count, buffer64);
}
BL_EXPORT int GetIO(uint8_t writer, uint8_t* value) { return burncmd::GetIO(writer, value); }
BL_EXPORT int GetCheckIC(uint8_t writer, uint8_t* buffer64) { return burncmd::GetCheckIC(writer, buffer64); }
BL_EXPORT int GetI2C(uint8_t writer, uint8_t* buffer64) { return burncmd::GetI2C(writer, buffer64); }
BL_EXPORT int GetSpi(uint8_t writer, uint8_t* buffer64) { return burncmd::GetSpi(writer, buffer64); }
BL_EXPORT int GetFlashID(uint8_t writer, uint8_t* buffer64) { return burncmd::GetFlashID(writer, buffer64); }

BL_EXPORT uint32_t GetDeviceInfo(uint8_t info[8]) { return burncmd::GetDeviceInfo(info); }
BL_EXPORT uint32_t EraseFWPage(uint32_t page) { return burncmd::EraseFWPage(page); }
BL_EXPORT uint32_t WriteFW(uint32_t address, uint32_t length, const uint8_t* data) {
    return burncmd::WriteFW(address, length, data);
}
BL_EXPORT uint32_t ReadFW(uint32_t address, uint32_t length, uint8_t* data) {
    return burncmd::ReadFW(address, length, data);
}
BL_EXPORT uint32_t WriteSignature(uint32_t first, uint32_t second) { return burncmd::WriteSignature(first, second); }
