// The classic ICE's operations: its registers, memories (program, data, trace, system), program
// memory in flash or SRAM, run control, configuration mode with the I/O boards and the resource
// options. Each one picks its transport by the connection kind: kind 2 the FTDI adaptor, any
// other the kernel driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/icerecords.h"
#include "machine/iceport.h"
#include "machine/machine.h"

namespace iceport::classic {

enum Space : int { kCode = 0, kData = 1, kTrace = 2, kSystem = 3 };

// Where the operations learn the connection kind, the settings file ([Download] auto and level)
// and the board power-on-reset hook; the frame binds them at load.
struct Bindings {
    int32_t (*kind)() = nullptr;
    std::function<std::string()> settingsFile;
    // The board reset hook (evboot): 0 keeps a board of that type from being reset.
    int (*resetHook)(int key) = nullptr;
    // Called before a driver SRAM download with [Download] auto set.
    void (*closeLcdSimulator)() = nullptr;
};
Bindings& Bound();
int32_t Kind();

// --- primitives: a unit of n bytes is n accesses with index 0..n-1 on the driver ---
int32_t ReadByte(int space, uint16_t address, int index);  // the byte, 0 when nothing answered
int32_t WriteByte(int space, uint16_t address, uint8_t value, int index);
int32_t ReadUnit(int space, uint16_t address, uint8_t* buffer, int n);
int32_t WriteUnit(int space, uint16_t address, const uint8_t* data, int n);
int32_t ReadArray(int space, uint16_t address, uint8_t* buffer, int32_t count, int unit);
int32_t WriteArray(int space, uint16_t address, const uint8_t* data, int32_t count, int unit);
int32_t LongCommand(uint16_t number);
int32_t SetConnectionSpeed(int32_t speed);
// The driver's image transfers (parallel port only): 1 when every block went, or when the driver
// ended the transfer with nothing left; 0 on a failed request or on the adaptor.
int32_t FlashImageDownload(const uint8_t* data, int32_t length, uint32_t address, uint32_t value, int32_t variant);
int32_t VromImageDownload(const uint8_t* data, int32_t length, uint32_t address, uint32_t value);
int32_t ImageUpload(uint8_t* buffer, int32_t length, uint32_t address, uint32_t value);

enum LongCommandNumber : uint16_t { kSoftwareReset = 96, kStopEmulation = 98, kOneStep = 99, kPowerOnReset = 102 };

// --- registers ---
int32_t ReadSys8(uint16_t address);
int32_t WriteSys8(uint16_t address, int32_t value);
int32_t ReadSys16(uint16_t address);
int32_t WriteSys16(uint16_t address, int32_t value);

int32_t ReadPc();
int32_t Jump(int32_t pc);
int32_t WritePrefetchedPc(int32_t pc);
int32_t EmuStart();
int32_t EmuStop();
int32_t Step();
int32_t SwReset();
int32_t PowerOnReset();
int32_t BeginConfig();
int32_t EndConfig();
int32_t ReadIoType(int32_t board);
int32_t ReadIoVersion(int32_t board);
int32_t ReadIoOption(int32_t board, int32_t length, uint8_t* buffer);
int32_t WriteIoOption(int32_t board, int32_t length, const uint8_t* record);
int32_t ReadRscOption(int32_t length, uint8_t* buffer);
int32_t WriteRscOption(int32_t length, const uint8_t* block);
int32_t ReadIdVersion(hw::IceIdVersion* out);
int32_t ReadConnectStatus(hw::IceConnectStatus* out);
// The live-ICE test: core type 0x80 and trace type 0xA0.
bool Alive();

int32_t ReadRam(int32_t address);
int32_t ModifyRam(int32_t address, int32_t value);
int32_t ReadStack(int32_t level);
int32_t WriteStack(int32_t level, int32_t word);
int32_t ReadTraceBuffer(int32_t index, int32_t count, uint8_t* buffer);
int32_t WriteTraceBuffer(int32_t index, int32_t count, const uint8_t* data);
int32_t ReadRegister10(uint16_t address, char* reg);
int32_t WriteRegister10(uint16_t address, const char* reg);
int32_t SetBreakpointCommand(int32_t n, int32_t condition, int32_t enabled, const char* reg);

// --- program memory ---
int32_t GetRomType();
int32_t ReadCode(int32_t address);
int32_t WriteCode(int32_t address, int32_t word);
void UpLoad(int32_t words, uint8_t* buffer);
int32_t DownLoad(int32_t words, const uint8_t* image);
int32_t StandAlone(const uint8_t* image);
int32_t EraseFlashRom();
int32_t DownloadFlashRom(int32_t address, int32_t words, const uint8_t* data);
int32_t DownloadSramRom(int32_t address, int32_t words, const uint8_t* data);
int32_t TestRom();

int32_t WriteSerialData(int32_t address, int32_t length, const uint8_t* data);
int32_t ReadSerialData(int32_t address, int32_t length, uint8_t* buffer);
int32_t ReadCableVersion(char* version);

// The EEPROM transfers the adaptor carries out itself (cable version 2 on).
int32_t EepromInit(const uint8_t* block, int32_t length);
int32_t EepromWrite(int32_t address, int32_t kind, const uint8_t* data, int32_t length, uint8_t* status);
int32_t EepromRead(int32_t address, int32_t kind, uint8_t* buffer, int32_t length, uint8_t* status);
inline constexpr int kEepromReplyTimeoutMs = 20000;

// The set-up before a self test: the resource options of a test run; flag 0 leaves configuration
// mode entered.
int32_t ConfigBeforeTest(int32_t flag);

// The hardware diagnostics' self tests: 0 passed, else the code of what failed.
int32_t ResetIoOption();
// Writes a counting pattern over count units and then its complement, reading each back after a
// power-on reset: 0, or 1 + the byte of the unit that differed first.
int32_t MemoryTest(int space, int32_t address, int32_t count, int32_t unit);
int32_t TestTraceSpace();
int32_t TestCodeSpace();
int32_t TestLargeCodeSpace(int32_t words);
int32_t TestDataSpace();
int32_t TestSystemSpace();
// On a failure configuration mode stays entered.
int32_t TestUcResourceOption();
// These answer 1 when the bytes read back match.
int32_t RangeTest(int space, int32_t address, int32_t length, int32_t pattern);
int32_t MaskCompare(int32_t value, const uint8_t* buffer, int32_t length, int32_t mask);
int32_t MaskTest(int space, int32_t address, int32_t count, int32_t pattern, int32_t unit);
// The flash chips' own checks: a lane's identifier, the programming of test bytes, the low bytes
// of the first 128 words, and an erase of a lane (1 once its first bytes read blank).
int32_t FlashReadId(int32_t lane);
int32_t FlashTestWrite();
int32_t FlashTestRead(uint8_t* buffer);
int32_t FlashTestErase(int32_t lane);

// The process's progress callback.
hw::ProgressCallback RegisterProgress(int32_t id, hw::ProgressCallback callback);
int32_t UnregisterProgress();

// System-space addresses.
inline constexpr uint16_t kSysCoreType = 0, kSysCoreVersion = 1, kSysUcStatus = 2, kSysCoreControl = 3,
                          kSysPcHigh = 4, kSysStackPointer = 5, kSysExtData = 6, kSysExecInst = 8,
                          kSysCycleCount = 11, kSysCycleStatus = 13, kSysAutoIncrement = 16, kSysStack = 32,
                          kSysEmuStart = 97, kSysTraceStart = 100, kSysTraceStop = 101, kSysClearRecordPoint = 103,
                          kSysClearTraceCounter = 104, kSysPrefetchedPc = 105, kSysBreakControl = 0x160,
                          kSysBreakStatus = 0x161, kSysTraceType = 0xA00, kSysTraceVersion = 0xA01,
                          kSysControlPort = 0xA02, kSysTraceMode = 0xA10, kSysTraceControl = 0xA11, kSysTraceQualify = 0xA12,
                          kSysTraceQSetFlag = 0xA13, kSysTraceStatus = 0xA15, kSysTracePointer = 0xA16,
                          kSysTraceLoop = 0xA18, kSysTraceException = 0xA1A, kSysTraceDepth = 0xA1C,
                          kSysTraceCount = 0xA1E;
inline constexpr uint16_t BreakRegisterAddress(int32_t n) { return static_cast<uint16_t>((n | 0x10) * 16); }
inline constexpr uint16_t TraceBreakRegisterAddress(int32_t n) { return static_cast<uint16_t>((n + 163) * 16); }
inline constexpr uint16_t TraceQualifyRegisterAddress(int32_t n) { return static_cast<uint16_t>((n | 0xB0) * 16); }
inline constexpr uint16_t BoardBase(int32_t board) {
    return static_cast<uint16_t>(0x1C80 + 0x100 * (board >= 1 && board <= 3 ? board : 0));
}
inline constexpr uint16_t kResourceOptions = 0x1F60;

} // namespace iceport::classic
