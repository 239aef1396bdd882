// The entries of the loadable ddfmaker module ("ddfmaker.dll", found as ddfmaker.so), as callers
// bind them by name with plat::Module. All of them act on the one model inside the module, from
// one thread, in the order: InitialAreaInfo, then queries and changes, then GetAreaData with
// ReleaseAreaData and GetTrimData with ReleaseTrimData. The module allocates every block it hands
// out and frees it in its release functions; texts are 8-bit strings.
#pragma once

#include <cstdint>

namespace ddfmaker::exports {

inline constexpr char kModuleName[] = "ddfmaker.dll";

// Pin shift used when package pins are converted to DIP numbering; returns it.
using ConfigShiftFn = int (*)(int shift);
// Reads the chip's description into the model (area flags: bit 0 program, 1 trim/option, 2 data,
// 3 third area left out); 1 on success.
using InitialAreaInfoFn = int (*)(const char* chip, int areaFlags, int showMessages, int multiIcProgram,
                                  const char* deviceName);
// Finishes the images for the options and hands out the ignore map, the RC data area and the ASIC
// and socket block; 1 on success, else 0 with all three pointers null.
using GetAreaDataFn = int (*)(uint8_t** ignoreMap, int* ignoreMapLength, uint8_t** rcData, int* rcDataLength,
                              uint8_t** asicBlock, int* asicBlockLength, int package, const uint16_t* optionWords,
                              int optionBytes, int funcMapSwitch, int trimArgument, int showMessages,
                              int flashLimit, int convertToDip);
using ReleaseAreaDataFn = int (*)(uint8_t** ignoreMap, uint8_t** rcData, uint8_t** asicBlock);
using NeedtoTrimFn = int (*)(uint8_t kind, const uint16_t* optionWords, int lengthBytes, int* flag);
using GetTrimDataFn = int (*)(const uint16_t* optionWords, int lengthBytes, uint8_t** block, int* length);
using ReleaseTrimDataFn = int (*)(uint8_t** block);
// Mode not 0: the next parameter after *index (-1 starts); mode 0: a calibration keyword.
using GetParamInfoFn = int (*)(char* name, int nameSize, int* value, int* index, int mode);
// "name=value": a parameter field (kind not 0), an RC entry or calibration keyword (kind 0).
using ModifyInfoFn = int (*)(const char* text, int kind);
using MakeROMRangedFormatFn = int (*)(uint8_t romType, int nonZero, uint8_t* buffer, uint16_t size);
using ParseROMRangedFormatFn = int (*)(uint8_t count, uint8_t* romType, uint8_t* buffer, uint16_t size);
using DebugProgspecINIFn = int (*)();
using GetROMIndexFn = int (*)(uint8_t romType);
using GetROMTypeFn = int (*)(uint8_t area);
// Message byte, frequency (MHz when *state is 1, else kHz) and state; the result tells whether the
// trim is there (HIRC and LIRC: the HIRC-trim-needed flag; MIRC: the MIRC-trim-pending flag).
using GetIRCMessageFn = int (*)(uint8_t* message, float* frequency, int* state);
using GetLIRCMessageFn = GetIRCMessageFn;
using GetMIRCMessageFn = GetIRCMessageFn;
// Bit 0 HIRC, bit 1 LIRC, bit 2 MIRC.
using GetTrimTypeFn = int (*)(uint8_t* trimType);
using ModifyINIValueFn = int (*)(int selector, int value, int image);
// Query 0 frequency, 1 trim-VDD bit, 2 trim area offset with the trim voltage, 3 trim voltage.
using GetDdfRCDataFn = int (*)(int query, void* out, int size);
using GetEEADDClkFn = int (*)(const char* field, uint8_t* destination, int unused);

}  // namespace ddfmaker::exports
