// The classic ICE's two transports, chosen by the connection kind: the kernel driver "Kernex6"
// on a parallel port (kinds 0, 1, 3) and the FTDI USB adaptor (kind 2), with the access
// primitives every classic operation is built from. The USB ICE and the on-chip debug adapter
// have their own, on their HID devices (uif.h, ocd.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "machine/icerecords.h"
#include "platform/sync.h"

namespace plat {
class DriverLink;
}

namespace iceport {

inline constexpr char kAdaptorDescription[] = "Varnel USB ICE Adaptor";
inline constexpr char kDriverName[] = "Kernex6";
inline constexpr int kDeviceWaitMs = 10000;
inline constexpr int kReplyTimeoutMs = 1000;
inline constexpr int kLongCommandPauseMs = 100;
// Adaptor command codes with this bit expect a reply; only the low byte travels.
inline constexpr uint16_t kReplyBit = 0x1000;

// --- the adaptor's packets: total length (2 bytes), command byte, address (2 bytes), data ---
std::vector<uint8_t> ShortPacket(uint16_t code);
std::vector<uint8_t> ListPacket(uint16_t code, uint16_t address, std::initializer_list<uint8_t> bytes);
// A block copied from memory; `extra` >= 0 puts one byte (a count or a unit size) before it.
std::vector<uint8_t> BlockPacket(uint16_t code, uint16_t address, const uint8_t* data, size_t size, int extra = -1);

// "MutexToOpenDevice": one adaptor transaction at a time across every process.
plat::NamedMutex& AdaptorMutex();

// One adaptor transaction: the packet; for a code with kReplyBit, the reply of `marker` and n data
// bytes into dest. 1 done, 0 failed (dest may then be partly filled).
// A packet the adaptor does not take is said in a message box of that caption.
int32_t AdaptorExchange(uint16_t code, const std::vector<uint8_t>& packet, uint8_t marker = 0, uint8_t* dest = nullptr,
                        size_t n = 0, int timeoutMs = kReplyTimeoutMs, const char* caption = "ICEPORT");

// --- the kernel driver ---
// Opened once per process; nullptr when there is none (always, unless a virtual one is attached).
void SetDriver(std::unique_ptr<plat::DriverLink> driver);
bool HaveDriver();
// The NT request of a driver function (0x90062400 + 4 × function): false when it failed or there
// is no driver. *answer gets the first byte of the 4-byte output.
bool DriverRequest(uint32_t function, const std::vector<uint8_t>& in, uint8_t* answer = nullptr,
                   uint32_t* returned = nullptr, uint8_t* out = nullptr, size_t outSize = 0);

// Driver functions (offsets from 0x90062400 in fours).
enum DriverFunction : uint32_t {
    kDrvConnect = 0x00,
    kDrvSetAddress = 0x01,
    kDrvSetControl = 0x02,
    kDrvSetData = 0x03,
    kDrvWriteByte = 0x04,
    kDrvReadByte = 0x05,
    kDrvReadNibble = 0x06,
    kDrvLongCommand = 0x07,
    kDrvWriteSramBlock = 0x08,
    kDrvWriteProgramWord = 0x13,
    kDrvProgramFlashBlock = 0x15,
    kDrvSetLinkSpeed = 0x1A,
    kDrvFlashImageBlock = 0x21,
    kDrvVromImageBlock = 0x22,
    kDrvUploadBlock = 0x23,
    kDrvFlashImageBlockNt = 0x24,
};
inline constexpr uint32_t DriverCode(uint32_t function) { return 0x90062400u + 4u * function; }

// --- what the frame asks of the transports ---
// The kernel driver's "connect" request for the parallel-port kinds (0, 1, 3).
bool DriverConnect(int32_t kind);
// isconnect's probe of the target of a connection kind: true when it answers as a live ICE.
bool ProbeTarget(int32_t kind);

} // namespace iceport
