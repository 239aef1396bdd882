// The USB ICE (connection kind 4): one eight-byte command channel on the ICE's HID device with
// optional reply and bulk data phases, and the ICE's state as six numbered address spaces. Each
// function is one UIF_ export of iceport; the handle and its opener count live in the shared
// block, and each process reaches the device through a link of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/icerecords.h"

namespace iceport::uif {

enum Space : int32_t { kCode = 0, kTrace = 1, kRam = 2, kOption = 3, kBreak = 4, kArea = 5 };
inline constexpr size_t kPiece = 65534;
inline constexpr int32_t kTraceEntries = 8192;

// --- connection ---
int32_t Connect();
int32_t Connected();
int32_t Handle();
int32_t Disconnect();
int32_t Close();
// Drops this process's link without touching the shared handle (tests; process exit).
void ForgetLink();

// --- the channel ---
bool Send(const uint8_t* bytes, size_t n);
bool SendReply(const uint8_t* bytes, size_t n, uint8_t* reply, size_t replySize);

// --- run control and status ---
int32_t Control(uint8_t function, uint8_t argument);
int32_t SingleStep();
int32_t SystemStatus(int32_t reg);
int32_t CoreStatus();
int32_t ReadControlPort();
int32_t ReadCsCp(uint8_t* cs, uint8_t* cp);

// --- spaces ---
int32_t ReadXSpace(int32_t space, int32_t address, int32_t length, void* buffer);
int32_t WriteXSpace(int32_t space, int32_t address, int32_t length, const void* buffer);
// One option byte or word; false when the read failed.
bool OptionByte(uint32_t offset, uint8_t* value);
bool OptionWord(uint32_t offset, uint16_t* value);
int32_t WriteOptionByte(uint32_t offset, uint8_t value);
// The call stack: level l is option word 32 + 2 x l.
int32_t ReadStack(int32_t level);
int32_t ReadCode(int32_t wordAddress);
int32_t WriteCode(int32_t wordAddress, int32_t word);
int32_t ReadBreak(int32_t index);
int32_t WriteBreak(int32_t index, int32_t word);

// --- program counter, identity, supply, areas ---
int32_t ReadPc();
int32_t WritePc(int32_t pc);
void SetProgramSize(int32_t words);
int32_t ProgramSize();
int32_t ReadExecutingInstruction();
int32_t ReadIdVersion(hw::IceIdVersion* out);
int32_t ReadConnectStatus(hw::IceConnectStatus* out);
int32_t ReadRealChipIdVer(uint16_t* id, uint8_t* version);
int32_t SetSysVolt(double volts, int32_t on);
double GetSysVolt();
int32_t SetArea(int32_t area, bool on);
int32_t SetAreaAddress(int32_t area, uint8_t first, uint8_t last, uint8_t bank);
int32_t ReadAreaBuffer(int32_t area, uint8_t* kind, uint8_t* value, uint8_t* index);
int32_t ReadAreaBlock(int32_t area, uint8_t* buffer);
int32_t WriteSystemTime();
// The information flash: the 8-byte command, then the data phase.
int32_t ReadInformation(const uint8_t command[8], void* buffer, uint16_t length);
int32_t WriteInformation(const uint8_t command[8], const void* buffer, uint16_t length);

// The HID attributes of the device this process reaches; false without one.
bool Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version);

} // namespace iceport::uif
