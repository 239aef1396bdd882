// Readers of 32-bit numbers in text, one per rule that the suite's stored files and tools use.
// None throws; each reports its value, whether a number was read, and where reading stopped.
// Offsets (`end`) count bytes from the start of the text passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct U32Result {
    uint32_t value = 0;
    size_t end = 0;         // just past the last character used
    bool ok = false;        // a number was read and it fit
    bool overflow = false;  // the digits did not fit; value holds the rule's overflow value
};

struct I32Result {
    int32_t value = 0;
    size_t end = 0;
    bool ok = false;
    bool overflow = false;
};

// The standard unsigned conversion (as strtoul with a 32-bit unsigned long): white space
// (blank, tab, LF, VT, FF, CR) skipped, an optional '+' or '-', then digits of the base.
// base 16 allows a "0x"/"0X" prefix; base 0 picks 16 after "0x", 8 after a leading "0", else 10.
// No digit: value 0, end 0 (nothing used). Too many digits: 4294967295 and overflow, whatever the
// sign. A '-' negates modulo 2^32, so "-1" gives 4294967295. A base outside 0 and 2..36 reads
// nothing. A "0x" not followed by a hexadecimal digit reads as the number 0, ending at the 'x'.
U32Result StrToU32(std::string_view text, int base = 10);

// The signed form (strtol with a 32-bit long): same grammar; out of range gives INT32_MAX or
// INT32_MIN with overflow set.
I32Result StrToI32(std::string_view text, int base = 10);

// The run-time's text-to-integer conversion: StrToI32 in base 10, value only (0 when no digit;
// clamped to INT32_MIN..INT32_MAX, as the 32-bit run-time does).
int32_t AtoI32(std::string_view text);

// A number in the assembler notation of the chip data files, read from `pos`: blanks and tabs
// skipped, then a run of hexadecimal digits and a radix letter in either case: H base 16, O base 8,
// B base 2, none base 10. A run ending in B that is not followed by H is binary with that B as its
// suffix ("101B" is 5, "1BH" is 27). The run (without its suffix) may hold at most 20 characters;
// it must convert completely in its base and fit in 32 bits. On success end is past the suffix.
// A position without any hexadecimal digit reads as 0 and succeeds (an empty field is 0); a radix
// letter standing there is consumed as the suffix of that empty number. On failure ok is false,
// value 0 and end the start of the run (after the blanks).
U32Result ParseAsmNumber(std::string_view text, size_t pos = 0);

// The programming-format files' rule: blanks and tabs skipped; hexadecimal digits after a "0x" or
// "0X" prefix, else decimal digits (no sign); stops at the first character that is not a digit of
// that base. No digit: value 0, ok false, end 0 (an empty field is 0). Overflow: 4294967295.
U32Result ParseHexPrefixOrDecimal(std::string_view text);

// The number syntax of the settings and debug-information readers: the text is trimmed of blanks,
// tabs, CR and LF; empty gives `defaultValue` (ok false). Otherwise, cases ignored, a "0x" prefix
// or a final "h" means hexadecimal, else a "0b" prefix or a final "b" binary, else decimal, each
// read as unsigned digits (no sign) up to the first character outside the base; overflow gives
// 4294967295. ("0x1F", "1Fh", "0b101", "101b" give 31, 31, 5, 5.) A reader whose default applies
// only to a text that is empty before trimming checks that itself and passes 0 as the default.
U32Result ParseSettingsNumber(std::string_view text, uint32_t defaultValue = 0);

// The driver and INI readers' rule: the text is trimmed (blanks, tabs, CR, LF) and upper-cased,
// then read with StrToU32 in base 16 when it contains "0X" anywhere (with kHexOnH, also when it
// contains "H" anywhere), else in base 10. With kKiloOnK a last character 'K' (either case)
// multiplies the value by 1024 (modulo 2^32). An empty text gives 0.
enum HexMarkFlags : unsigned {
    kHexOn0X = 0,
    kHexOnH = 1,
    kKiloOnK = 2,
};
U32Result ParseHexIfMarked(std::string_view text, unsigned flags = kHexOn0X);

} // namespace plat
