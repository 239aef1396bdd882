// The structured values of the programming-format file: pin patterns, OTP timing, match patterns,
// ignore lists, partial-lock, conditional-check and RC-trim tables. No grammar reports errors:
// malformed numbers read as 0 or as their leading digits, missing tokens are empty. Every fixed
// table is bounded: input beyond its room is not stored.
#pragma once

#include "drvbody/trimrc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chipinfo/unicodeini.h"

namespace chipinfo {

// --- shared tokenizers and the number rule ---

// Trims the text; the part before the first `delim` (trimmed) is the token and the rest (trimmed)
// stays in `text`. Without the delimiter the whole text is the token and nothing stays.
std::string TokenizeByString(std::string& text, std::string_view delim);
// From the cursor: skips blanks and tabs, takes characters up to the first of `delims` (consumed)
// and drops blanks and tabs before it. At the end of the text the token is what is left.
std::string TokenizeByChars(std::string_view& cursor, std::string_view delims);
// Blanks and tabs skipped; hexadecimal after "0x"/"0X", else decimal; stops at the first other
// character; an empty text is 0.
uint32_t ParseBodyNumber(std::string_view text);

// --- records ---

enum PinCode : uint32_t { PIN_VPP = 1, PIN_VDD = 2, PIN_CSB = 3, PIN_RWB = 4, PIN_CLK = 5, PIN_MP = 6, PIN_DUMMYCLK = 7 };

struct PINPATTERN {
    static constexpr size_t kMaxSteps = 16;
    uint32_t count = 0;                  // steps, including unknown pins (whose word stays 0)
    std::array<uint32_t, kMaxSteps> steps{};  // level in bits 0-1, pin in bits 4-6, value << 8
};

struct MATCHPATTERN {
    static constexpr uint32_t kMaxBits = 128;
    uint32_t bits = 0;  // 0-128
    std::array<uint8_t, kMaxBits / 8> pattern{};
};

// Three bytes per pair: the option word index, then the 16-bit mask low byte first.
struct IGNORELIST {
    std::vector<uint8_t> bytes;
};

struct PARTIALLOCKENTRY {
    static constexpr size_t kMaxPages = 32;
    uint32_t optionWord = 0;
    uint32_t bit = 0;
    uint32_t pageCount = 0;
    std::array<uint8_t, kMaxPages> pages{};  // a page is 256 program words
};
struct PARTIALLOCKTABLE {
    static constexpr size_t kMaxEntries = 256;
    std::vector<PARTIALLOCKENTRY> entries;
};

struct CONDCHECKENTRY {
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<uint16_t> values;
    std::vector<uint8_t> pairs;  // three bytes per pair: 8-bit number, 16-bit number low byte first
};
struct CONDCHECKTABLE {
    static constexpr size_t kMaxEntries = 30;
    std::vector<CONDCHECKENTRY> entries;
};

// The [Trim_RC] record (drvbody/trimrc.h), read with the IDE's number rule.
using TRIMRCENTRY = drvbody::TrimRcEntry;
using TRIMRCTABLE = drvbody::TrimRc;

// --- grammars ---

// "name,level,value, ..." steps; names compared exactly ("VPP", "VDD", "CSB", "RWB", "CLK", "MP",
// "DUMMYCLK"). The list ends at the first empty name or when the pattern is full.
PINPATTERN ParsePinPattern(std::string_view text);

struct OTPTIMING {
    std::string beforePattern, afterPattern, vpp5, reset;
};
// [OTPTiming] BeforePattern, AfterPattern, Vpp5 (default "200000") and Reset (default "2000"),
// each read into 100 characters.
OTPTIMING GetOtpTiming(const UnicodeIni& ini);

// The object's fixed patterns, built from the timing and the [Programming] overrides.
struct BODYPATTERNS {
    PINPATTERN powerOn, reset, nonReset, dummyClock1024, dummyClock512;
};
BODYPATTERNS BuildBodyPatterns(const UnicodeIni& ini);

// "count,b,b,..." ; false (nothing) for an empty text.
bool ParseMatchPattern(std::string_view text, MATCHPATTERN* out);
// The number after the first comma; 0 without one.
uint32_t ParseEeDataValue(std::string_view text);
// The eighth comma field.
uint32_t ParseTimeTableValue(std::string_view text);
IGNORELIST ParseIgnoreList(std::string_view text);
// "word.bit{pages},word.bit{pages}"; pages "n" or "first-last". False when no group was read.
bool ParsePartialLock(std::string_view text, PARTIALLOCKTABLE* out);
// Groups "first,second,{x,x,...},p,q,p,q,...+"; the value list is not read when first is 255.
bool ParseConditionalCheck(std::string_view text, CONDCHECKTABLE* out);
// "A.B{C,D},E.F{a,b,c,d,e.f,g.h,...},t1,t2,t3,t4,t5,t6,t7".
bool ParseTrimRc(std::string_view text, TRIMRCTABLE* out);

} // namespace chipinfo
