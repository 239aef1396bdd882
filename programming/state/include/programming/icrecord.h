// The IC record the programmer application's windows read for the current IC: its kind, the sizes
// of its areas, how it is locked and its lock sections. The programmer builds it from the chip's
// body in the writer driver files; the smart-programming settings read it through the
// programming context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace programming {

// One lockable section of the program memory: the option word and bit that lock it and its first
// and last page (pages of 256 words).
struct LockSection {
    uint8_t wordIndex = 0;
    uint16_t bitNumber = 0;
    uint32_t firstPage = 0, lastPage = 0;
};

struct IcInfoRecord {
    std::string name;  // the voice pseudo-IC is "Voice"
    uint32_t kind = 0;  // 1 OTP, 2 and 3 flash, 4 and 5 memory, 6 RFID
    // Sizes; an area exists when its size is not 0. Code and option in words, data and voice in
    // bytes, as the ranges of the areas count their addresses.
    uint32_t codeSize = 0, optionSize = 0, dataSize = 0, voiceSize = 0;
    bool alternateData = false;  // the fourth area holds the data
    uint32_t dataKind = 0;       // 0x40000000: the data area is emulated
    uint32_t emulationSize = 0;
    uint8_t idBits = 0;  // bits 0 and 1: the two identification bits
    uint16_t codeLockWord = 0, codeLockMask = 0, dataLockWord = 0, dataLockMask = 0;
    uint8_t lockFamily = 0;
    uint8_t lockStep = 0;
    bool lockedByProgramming = false;
    // The ROM type code (its largest page) and the two sector-size values the range setting reads.
    uint8_t romTypeCode = 0;
    uint32_t sectorSize1 = 0, sectorSize2 = 0;
    std::vector<LockSection> lockSections;
    bool hideCode = false;  // the code content is not shown (the body's code-edit lock)

    bool emulatedData() const { return dataKind == 0x40000000u; }
};

}  // namespace programming
