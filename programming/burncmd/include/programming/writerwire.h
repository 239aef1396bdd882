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

} // namespace writerwire
