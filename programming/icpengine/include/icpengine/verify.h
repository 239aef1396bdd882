// The engine's verification of what it downloaded: the program, option, data, initial block and
// voice read back from the chip compared with the image, the first difference giving the error
// text the run reports.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "icpbody/icpbody.h"

namespace icpengine {

// What the option comparison needs to know of the chip and the run.
struct OptionRules {
    uint16_t classCode = 0;
    uint8_t familyCode = 0;
    bool checkWord15 = true;  // bit 0 of byte 78 of the area-data block
    const icpbody::IcpBody* body = nullptr;  // its word-mask, RC-trim and pair lists, its timing word
};

// The part of option word i that is compared (0: the word is not compared at all).
uint16_t OptionWordMask(const OptionRules& rules, size_t i, uint16_t value);

// The option as the adapter of firmware kind 0 reads it back, with the bytes and high bytes it does
// not return cleared.
void AdjustOptionReadBack(uint16_t classCode, uint8_t familyCode, std::vector<uint8_t>* bytes);

// Each gives nullopt when the two agree, else the text of the first difference.
std::optional<std::string> CompareProgram(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read);
std::optional<std::string> CompareOption(const OptionRules& rules, const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& read);
// `skip` (may be empty) answers true for the bytes the data verification leaves out.
std::optional<std::string> CompareData(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read,
                                       const std::function<bool(int)>& skip);
std::optional<std::string> CompareInitialBlock(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read);
std::optional<std::string> CompareVoice(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read);

} // namespace icpengine
