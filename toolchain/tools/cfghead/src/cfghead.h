// cfghead: turns the register lines of an encoded chip configuration file into a C header for the
// GCC-based compilers; cfgheadall runs it on every chip configuration file of the current folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cfghead {

inline constexpr size_t kMaxName = 31;

struct Bit {
    uint8_t number = 0;
    std::string name;
};

struct Register {
    std::string name;
    uint32_t address = 0;
    std::vector<Bit> bits;
};

struct ChipRegisters {
    std::string versionLine; // the [VERSION] line as it stands, "" when there is none
    std::vector<Register> registers;
};

// Reads the plain configuration text: the version line and the "reg" lines of [PROGRAM].
ChipRegisters ParseConfiguration(std::string_view plain);

// The header text; `headerName` is the header's file name (the chip name is it up to its last '.').
std::string BuildHeader(const ChipRegisters& chip, std::string_view headerName);

// The text printed for a decoding result (1 to 7); "" for any result without a text of its own.
std::string DecodeFailureText(int result);

// The header's path: the configuration path with its extension replaced by ".h".
std::string HeaderPathFor(std::string_view cfgPath);

// One conversion: decode, read, write. Returns the exit code and prints its messages to `out`.
int Convert(const std::string& cfgPath, std::string* out);

} // namespace cfghead
