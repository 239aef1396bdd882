// What the per-chip option modules share: the report block that OTPToMask fills, the report text
// built from a module's item table, the embedded database text that CreateINIFile writes, and small
// helpers for the rule tables.
//
// Each module compiles in its own copy of this code, so each has its own report block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace optpack {

inline constexpr size_t kReportBlockSize = 1024;
inline constexpr size_t kIniFileBytes = 2048;
// OTP option images: option byte k at offset 2k (optpack01 to optpack10), or packed (11 and 12).
inline constexpr size_t kWideImage = 32;
inline constexpr size_t kPackedImage = 4;

// One report item: a label and the value text read from the OTP image ("" for a code without text).
using ValueFn = std::string (*)(const uint8_t* otp);
struct Item {
    const char* label;
    ValueFn value; // null: the label alone
    bool blankLineBefore = false;
};

enum class Breaks {
    AfterEach,     // every item ends with CR LF
    BetweenAndEnd, // CR LF before every label after the first, and one at the end
};

// The report text of a module for an OTP image.
std::string ReportText(std::span<const Item> items, Breaks breaks, const uint8_t* otp);

// The module's start: allocates the report block. False when it cannot be had (the load fails).
bool StartModule();
// Puts the text into the report block and returns the block; null when it cannot be locked. The
// text is cut to the block (it never comes near it).
plat::HGLOBAL FillReport(const std::string& text);

// Writes the first 2048 bytes of the database text to the file, each line feed as CR LF (the text
// file form). 1, or -1 when there is no path or the file cannot be written.
int WriteIniFile(const char* path, std::string_view databaseText);

// ---- rule helpers ----

inline int Bit(const uint8_t* b, int byte, int bit) {
    return (b[byte] >> bit) & 1;
}
inline int Bits(const uint8_t* b, int byte, int shift, int width) {
    return (b[byte] >> shift) & ((1 << width) - 1);
}
inline uint8_t Flag(bool on, int bit) {
    return on ? static_cast<uint8_t>(1u << bit) : 0;
}

// The text of a one-bit item.
std::string OnOff(const uint8_t* otp, int byte, int bit, const char* set, const char* clear);
// The text of a multi-bit field by its value; a value past the list, or a null text, gives "".
std::string Choice(const uint8_t* otp, int byte, int shift, int width,
                   std::initializer_list<const char*> texts);
// One character per pin, most significant first: runs of (byte, high bit, low bit).
struct PinRun {
    int byte, high, low;
};
std::string Pins(const uint8_t* otp, std::initializer_list<PinRun> runs, const char* set, const char* clear);
// "<base>/2**<exponent>".
std::string Power(const char* base, int exponent);

// The carrier-frequency field that optpack07 and optpack12 share: code (mask byte AND 0x7E) to
// field value, and field value to text ("" below 5 or past 15).
int CarrierField(uint8_t maskByte);
const char* CarrierText(int field);

} // namespace optpack

// The comment lines that open every module's database text: they document the layout.
#define OPTPACK_DB_HEAD                                                                                      \
    "; Chip database fragment of the per-chip option module " OPTPACK_CHIP ".\n"                             \
    ";\n"                                                                                                    \
    "; [BodyOtp]  <body>=<NumOfID> <ID> ...\n"                                                               \
    ";            an ID is an OID (C number), optionally '-' and a decimal variant (never 0)\n"              \
    "; [IdInfo]   <0x%04x OID>[-<variant>]=<Body> <BinStart> <BinSize> <OptStart> <OptSize>\n"               \
    ";            <UserStart> <UserSize> <TransProc> <DescProc> <NumOfOtp> <OTP chip> ...\n"                 \
    "; [0x%04X]   InfoStructID=1 or 2; keys 1, 2, ... are the variants:\n"                                   \
    ";            layout 1: <count> then count triples <offset> <mask> <value>\n"                            \
    ";            layout 2: <count> <b0> <b1> ...\n"                                                         \
    "; Values are words separated by blanks or tabs; lines that begin with ';' are comments.\n"
