// The exchanges of the writer protocol that the writer library and the adapter library share: the
// 8-byte command with its send attempts, the acknowledge, the status poll that follows nearly every
// command, and the firmware-service start and completion. Results are the protocol's: 0 success,
// 53 the data check failed, 254 no answer, else the status byte the device reported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programming/hidlink.h"

namespace writerwire {

using hidlink::HidHandle;

constexpr int kOk = 0;
constexpr int kDataCheckFailed = 53;
constexpr int kNoAnswer = 254;

// The 16-bit byte sum of a buffer.
uint32_t Sum16(const uint8_t* data, size_t size);
void Put24(uint8_t* at, uint32_t value);
void Sleep(int ms);

bool Send(HidHandle handle, const uint8_t command[8], int attempts);
bool ReadAck(HidHandle handle, uint8_t ack[8], int attempts);
// Kind 1 command status, kind 2 data status checked against the PC's sum; a busy device is asked
// again until deadlineMs have passed.
int PollStatus(HidHandle handle, uint8_t kind, uint32_t expectedSum, uint32_t deadlineMs);
// Sends the command, then polls its status.
int SendCommand(HidHandle handle, const uint8_t command[8], int attempts, uint32_t deadlineMs);
// The firmware-service exchange: one send, an acknowledge that echoes the complement of the code;
// then the completion wait of at most 2 s.
int FwStart(HidHandle handle, const uint8_t command[8]);
int FwComplete(HidHandle handle);

// The commands both libraries send alike, on the handle given.
// A query (code 0, sub-code): one send, one acknowledge.
int Query(HidHandle handle, uint8_t sub, uint8_t ack[8]);
// One command and its acknowledge, each with that many attempts (no status poll).
int Exchange(HidHandle handle, const uint8_t command[8], int attempts, uint8_t ack[8]);
// 0x96 with a sub-code: the 64-byte report it returns, checked by its sum.
int Get(HidHandle handle, uint8_t sub, uint8_t b2, uint8_t b3, uint8_t* buffer64, uint32_t deadlineMs);
int CheckDevice(HidHandle handle, uint16_t* deviceType, uint32_t deadlineMs);
int WriteIC(HidHandle handle, uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64,
            uint32_t deadlineMs);
// The RAM set command (0x15 sub-code 2) for 1 to 4 bytes at a 9-bit address; false for others.
bool RamCommand(uint16_t address, uint8_t count, const uint8_t* data, uint8_t command[8]);
// The RAM get operands (0x96 sub-code 2): the address's low byte, then its count with address bit 8.
uint8_t RamCountByte(uint16_t address, uint8_t count);
// The firmware-service commands on a device's own firmware.
uint32_t GetDeviceInfo(HidHandle handle, uint8_t info[8]);
uint32_t WriteFW(HidHandle handle, uint32_t address, uint32_t length, const uint8_t* data);
uint32_t ReadFW(HidHandle handle, uint32_t address, uint32_t length, uint8_t* data);
uint32_t WriteSignature(HidHandle handle, uint32_t first, uint32_t second);
// Closes every handle of the slots once, should one stand in two, and empties them.
void CloseSlots(HidHandle* slots, int count);

} // namespace writerwire
