// The writer command library: finds up to eight writers on USB, keeps one of them current, puts
// them in the order WriterSetting.ini asks for and offers one call per command of the writers'
// protocol. Results: 0 success, 53 the data check failed, 254 no answer (a report not sent or
// read, a wait that ran out), else the status byte the writer reported.
//
// One lock of the library is held around every writer transaction (command, data phase, status
// polls) and every change of the writer slots, so that a poll from one thread never interleaves
// with an operation of another on a writer. GetTransProgress alone takes no lock: it is read
// while a transfer runs on another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace burncmd {

constexpr int kOk = 0;
constexpr int kDataCheckFailed = 53;
constexpr int kNoAnswer = 254;
constexpr int kNoWriter = 111;
constexpr int kMaxWriters = 8;

// Product ids of the writers, searched in this order, and ConnectToWriter's result for each.
struct WriterProduct {
    uint16_t productId;
    int result;
};
inline constexpr WriterProduct kWriterProducts[] = {
    {0x8009, 98}, {0x8007, 97}, {0x8023, 99}, {0x8043, 100}, {0x8044, 100}, {0x806D, 101}};

// Settings of the library: the maker's USB vendor id, the folder of WriterSetting.ini (empty:
// the running program's folder) and the deadline of a status poll while the writer is busy.
void SetVendorId(uint16_t vendorId);
uint16_t VendorId();
void SetSettingsDir(const std::string& dir);
void SetPollDeadlineMs(uint32_t ms);

// Connection and selection.
int ConnectToWriter();
int DisConnectWriter();
int SelectWriter(int number);
int GetNumberOfWriter();
int GetCurrentWriter();
// Whether the current writer's device is still there (a writer that stopped answering may have
// been unplugged).
bool CurrentWriterPresent();
int AdjustWriter();
void ResetWriter();

// Identity string of a writer from its writer-information block (312 bytes): bytes 308..311 as
// decimal numbers without separators.
std::string WriterIdentity(const uint8_t* info, size_t size);

// Transfers.
int DownloadToFlash(uint8_t dataType, uint32_t length, const uint8_t* data, uint8_t subType);
int UploadToPC(uint8_t dataType, uint32_t length, uint8_t* data, uint8_t subType);
int GetTransProgress();

// Area and whole-chip commands.
int Write(uint8_t dataType, uint32_t offset, uint32_t size);
int Verify(uint8_t dataType, uint32_t offset, uint32_t size);
int Read(uint8_t dataType, uint32_t offset, uint32_t size);
int BlankCheck(uint8_t dataType, uint32_t offset, uint32_t size);
int Erase(uint8_t dataType, uint32_t offset, uint32_t size);
int WriteAll();
int VerifyAll();
int ReadAll();
int BlankCheckAll();
int EraseAll();
int Auto();
int LockAll();
int RubAway();
int RC_Calibration();
int Temp_Calibration();
int LDO_Calibration();

// Queries.
int GetWriterVersion(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra);
int GetWriterVersionEX(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra, uint8_t* minimum);
int GetRomFlag(uint8_t* flags);
int GetWriterStatus(uint8_t status[8]);
int CheckDevice(uint16_t* deviceType);

// Commands with small operands; a writer number (1..8) names the slot the command goes to.
int ZezeVeduReset(uint8_t a, uint8_t b, uint8_t c);
int TestMachine(uint8_t writer, uint8_t start);
int WriteIC(uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64);
int SetPower(uint8_t writer, uint8_t powerType, uint8_t value);
int SetIO(uint8_t writer, uint8_t value);
int SetI2C(uint8_t writer, uint8_t value);
// count 1..4 (the command has room for four data bytes); others are refused with 254.
int SetRAM(uint8_t writer, uint16_t address, uint8_t count, const uint8_t* data);
int GetPower(uint8_t writer, uint8_t powerType, uint8_t* buffer64);
int GetRAM(uint8_t writer, uint16_t address, uint8_t count, uint8_t* buffer64);
int GetIO(uint8_t writer, uint8_t* value);
int GetCheckIC(uint8_t writer, uint8_t* buffer64);
int GetI2C(uint8_t writer, uint8_t* buffer64);
int GetSpi(uint8_t writer, uint8_t* buffer64);
int GetFlashID(uint8_t writer, uint8_t* buffer64);

// The writer's own firmware.
uint32_t GetDeviceInfo(uint8_t info[8]);
uint32_t EraseFWPage(uint32_t page);
uint32_t WriteFW(uint32_t address, uint32_t length, const uint8_t* data);
uint32_t ReadFW(uint32_t address, uint32_t length, uint8_t* data);
uint32_t WriteSignature(uint32_t first, uint32_t second);

} // namespace burncmd
