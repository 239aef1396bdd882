// The on-chip debug command protocol of the adapter's debug firmware: command framing on this
// process's adapter handle, the acknowledge poll and resynchronisation, the voltage reading and
// the target supply, and the connect sequences that find a working supply. Every operation that
// talks to the adapter expects the caller to hold the adapter lock (they take it again, which the
// lock allows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace iceport {

// The three characters at bytes 4-6 of the identify reply of a connected debug firmware.
inline constexpr char kOcdSignature[] = "8XQ";
// The outside-supply warning of the voltage reading.
inline constexpr char kOutsideSupplyText[] =
    "Cannot set power,because the user target is still on power.\nPlease remove the power first!";

// Memory spaces of the memory commands.
enum OcdSpace : uint8_t {
    kOcdProgram = 0,
    kOcdData = 1,
    kOcdOption = 2,
    kOcdFlash = 3,
    kOcdStack = 4,
    kOcdEeprom = 7,
};

// Debug registers (number) and their widths.
enum OcdRegister : uint8_t {
    kRegFlags = 35,      // 12 bits: break and status flags
    kRegControl = 36,    // 12 bits
    kRegCycles = 37,     // 32 bits
    kRegStackPtr = 38,   // 5 bits
    kRegStatus = 64,     // 11 bits; bit 3 halted
    kRegPc = 66,         // 16 bits
    kRegExecInst = 67,   // 16 bits
    kRegBreakWords = 70, // 70 + 5n and 71 + 5n: breakpoint n's comparator words
};
inline constexpr uint32_t kStatusHalted = 1u << 3;

// One command of exactly that many bytes (1 to 8); false without a handle or when not delivered.
bool SendAdapterCommand(const uint8_t* bytes, size_t n);
bool SendAdapterCommand(std::initializer_list<uint8_t> bytes);
// An eight-byte command: the given bytes, the rest 0.
bool SendAdapterCommand8(std::initializer_list<uint8_t> bytes);
bool ReadAdapterReply(uint8_t* buffer, size_t n);
bool ReadAdapterData(uint8_t* buffer, size_t n);
bool WriteAdapterData(const uint8_t* data, size_t n);

int32_t WaitAdapterAck();
int32_t ResyncAdapter();
// The acknowledge poll of a command that has a reply: only while WaitAckFlag is set.
bool AckWhenFlagged();

int32_t SendDebugConfig(const uint8_t b[6]);
// Whether the debug firmware answers identify with the signature.
int32_t IdentifyAdapter();
// The identify reply itself (for the identity record); false when it could not be read.
bool ReadIdentify(uint8_t reply[8]);

// The target voltage; -1 for a target powered from outside (with the warning when `warn`).
double ReadTargetVolts(bool warn);
// Whether the last ReadTargetVolts found the target powered from outside.
bool LastReadingWasOutside();
// The raw reading converted without looking at the outside-supply byte; -1 when unreadable.
double ReadTargetVoltsPlain();
int32_t SetTargetSupply(double volts, bool icp);
// 0 off or failed, 1 the reading is within 10 %, 2 it is not.
int32_t SetTargetSupplyChecked(double volts, bool warn, bool resync, bool icp);

int32_t OcdConnect(bool on);
int32_t ConnectWithSupplyCheck(bool on);
int32_t ConnectOnChipDebug(bool openOnly);

bool ReadFirmwareVersion(uint16_t* version);
int32_t HasExternalVdd();
int32_t IcpHasExternalVdd();

// Memory transfers: bytes on the wire, the count field halved when inWords.
bool OcdReadMemory(void* buffer, uint8_t space, uint32_t address, int32_t bytes, bool inWords);
bool OcdWriteMemory(const void* data, uint8_t space, uint32_t address, int32_t bytes, bool inWords);
bool OcdWriteRegister(uint8_t reg, uint8_t bits, uint32_t value, uint8_t flag);
uint32_t OcdReadRegister(uint8_t reg, uint8_t bits, int32_t* ok);

// The waits of the protocol, replaceable so that tests of long retry chains run quickly.
using SleepFn = void (*)(int ms);
void SetOcdSleep(SleepFn fn);
void OcdSleep(int ms);

} // namespace iceport
