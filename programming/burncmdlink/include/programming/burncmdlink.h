// The adapter command library: the writer protocol spoken to the debug and programming adapter in
// one of its three firmware dialects, over the adapter handle its caller lends (or one it finds
// itself), with transfers that carry a 16-bit length and a 32-bit device address, count progress
// in bytes, and move their data either in HID reports or over the adapter's USB bulk pipes.
// Results: 0 success, 53 the data check failed, 254 no answer, else the adapter's status byte.
//
// The library keeps one state per process and no lock: its caller drives it from one thread at a
// time, and only GetTransProgress is read from another while a transfer runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "programming/hidlink.h"

namespace burncmdlink {

constexpr int kOk = 0;
constexpr int kDataCheckFailed = 53;
constexpr int kNoAnswer = 254;
constexpr int kMaxWriters = 8;
// A transfer's length travels in 16 bits.
constexpr uint32_t kMaxTransfer = 0xFFFF;

// Settings: the maker's USB vendor id and the deadline of a status poll while the adapter is busy.
void SetVendorId(uint16_t vendorId);
void SetPollDeadlineMs(uint32_t ms);

// 0 and 2 select themselves, any other value selects 1.
void SetFWType(uint8_t type);
uint8_t FWType();
// The adapter's command codes in the current dialect.
enum class Op { Download, Upload, Erase, Status, Lock, Temperature, VoiceId };
uint8_t CodeOf(Op op);

// A handle the caller opened: it becomes the current handle and is never closed here.
void SetWriterHandle(hidlink::HidHandle handle);
int ConnectToWriter();
int DisConnectWriter();
int SelectWriter(int number);
int GetNumberOfWriter();
int GetCurrentWriter();
// Whether the current adapter's device is still there: no answer from one that has gone is a
// disconnect, not a time-out.
bool CurrentWriterPresent();
int GetTransProgress();

// Transfers of at most kMaxTransfer bytes to or from the device address. With `report` not 0,
// progress is `progressBase` plus the bytes moved so far, so that a caller splitting its data
// over several calls sees one count.
int DownloadToFlash(uint8_t dataType, uint32_t length, const uint8_t* data, uint32_t address,
                    uint32_t progressBase, uint32_t report);
int UploadToPC(uint8_t dataType, uint32_t length, uint8_t* data, uint32_t address, uint32_t progressBase,
               uint32_t report);
// The same with the data over the bulk pipes EnumWinUSBDev opened; command and polls stay on HID.
int DownloadToFlashWinUSB(uint8_t dataType, uint32_t length, const uint8_t* data, uint32_t address,
                          uint32_t progressBase, uint32_t report);
int UploadToPCWinUSB(uint8_t dataType, uint32_t length, uint8_t* data, uint32_t address,
                     uint32_t progressBase, uint32_t report);

// Area commands carry only the data type.
int Write(uint8_t dataType, uint32_t, uint32_t);
int Verify(uint8_t dataType, uint32_t, uint32_t);
int Read(uint8_t dataType, uint32_t, uint32_t);
int BlankCheck(uint8_t dataType, uint32_t, uint32_t);
int Erase(uint8_t dataType, uint32_t, uint32_t);
int PageEraseVoice(uint8_t dataType, uint16_t first, uint16_t second);
int WriteAll();
int VerifyAll();
int ReadAll();
int BlankCheckAll();
int Auto();
int LockAll();
int EraseAll();
int RC_Calibration();

int GetWriterVersion(uint16_t* version);
int GetRomFlag(uint8_t* flags);
int GetWriterStatus(uint8_t status[8]);
int CheckDevice(uint16_t* deviceType);
int ZezeVeduReset(uint8_t a, uint8_t b, uint8_t c);
int TestMachine(uint8_t unused, uint8_t start);
int WriteIC(uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64);
int SetPower(uint8_t unused1, uint8_t unused2, uint16_t value);
int SetTagerPower();
int LockChip(uint8_t a, uint8_t b);
int SetIO(uint8_t writer, uint8_t value);
int SetI2C(uint8_t writer, uint8_t value);
// count 1..4; others are refused with 254.
int SetRAM(uint8_t writer, uint16_t address, uint8_t count, const uint8_t* data);
int GetPower(uint8_t writer, uint8_t powerType, uint8_t* buffer64);
int GetRAM(uint8_t writer, uint16_t address, uint8_t count, uint8_t* buffer64);
int GetIO(uint8_t writer, uint8_t* value);
int GetCheckIC(uint8_t writer, uint8_t* buffer64);
int GetI2C(uint8_t writer, uint8_t* buffer64);
int GetSpi(uint8_t writer, uint8_t* buffer64);
int GetFlashID(uint8_t writer, uint8_t* buffer64);
uint32_t Temperature_Calibration();
int PowerOnOff_Voice(int kind, int unused);
uint32_t SetVoiceVolume();
int GetVoiceID(uint8_t buffer[8]);
int VerifyBLOK();
uint32_t GetHwId(uint8_t* id);
uint32_t GetDeviceInfo(uint8_t info[8]);
uint32_t EraseFWPage(uint32_t page);
uint32_t WriteFW(uint32_t address, uint32_t length, const uint8_t* data);
uint32_t ReadFW(uint32_t address, uint32_t length, uint8_t* data);
uint32_t WriteSignature(uint32_t first, uint32_t second);

// The interface identifier text "d1-d2-d3-b1-...-b8": eleven hexadecimal fields (blanks around
// them ignored, "0X" before or "H" after accepted), each within its width. False otherwise.
struct InterfaceId {
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint8_t data4[8] = {};
};
bool ParseInterfaceId(const std::string& text, InterfaceId* out);
// Opens the bulk pipes of the adapter with those ids once its interface identifier reads; 1 when
// they are open, 0 otherwise (also while another search runs).
int EnumWinUSBDev(uint16_t vendorId, uint16_t productId, const char* interfaceId);
void FreeWinUSBDev();

} // namespace burncmdlink
