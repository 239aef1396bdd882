/*
 * Converts text to 32-bit integers in several notations, each with its own way to choose the base.
 * The C-style conversions share ScanC, while the others find the base from a prefix, a suffix or a
 * marker letter; all of them end up in ReadDigits, which works in 64 bits against a limit. Results
 * report where reading stopped as well as the value, so a caller can go on from there.
 */
#include "platform/numparse.h"

#include <string>

#include "platform/text.h"

namespace plat {

namespace {

constexpr uint64_t kU32Max = 0xFFFFFFFFu;

// The value of a digit or letter as a digit in bases up to 36; 99 for anything else.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Reads digits of `base` from text[i]. The magnitude saturates just above `limit`, so that
// overflow is seen however many digits follow.
struct Digits {
    uint64_t magnitude = 0;
    size_t end = 0;
    bool any = false;
    bool overflow = false;
};

Digits ReadDigits(std::string_view text, size_t i, int base, uint64_t limit) {
    Digits d;
    while (i < text.size()) {
        int v = DigitValue(text[i]);
        // Also ends the run at characters that are no digit at all, since 99 is above any base in
        // use.
        if (v >= base) break;
        d.any = true;
        // After an overflow the digits are still consumed but no longer added, so the end lies
        // past the whole run.
        if (!d.overflow) {
            // Cannot wrap: the old magnitude is at most the limit, and a 32-bit limit times 36
            // fits easily in 64 bits.
            d.magnitude = d.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(v);
            if (d.magnitude > limit) d.overflow = true;
        }
        ++i;
    }
    d.end = i;
    return d;
}

// The shared front of the C conversions: white space, sign, base prefix, digits.
struct CScan {
    Digits digits;
    bool negative = false;
    bool valid = false;  // some digit was read
};

CScan ScanC(std::string_view text, int base, uint64_t limit) {
    CScan s;
    if (base != 0 && (base < 2 || base > 36)) return s;
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        s.negative = text[i] == '-';
        ++i;
    }
    // The prefix counts only with a hexadecimal digit after it. In "0xg" the number is the "0" and
    // reading stops at the "x".
    bool hexPrefix = i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                     DigitValue(text[i + 2]) < 16;
    // Base 0 picks the base from the text: "0x1F" is 31, "017" is 15 and "42" is 42. The leading
    // octal zero is left in place as a digit, so a plain "0" still counts as a number.
    if (base == 0) base = hexPrefix ? 16 : (i < text.size() && text[i] == '0') ? 8 : 10;
    if (base == 16 && hexPrefix) i += 2;
    s.digits = ReadDigits(text, i, base, limit);
    s.valid = s.digits.any;
    return s;
}

U32Result UnsignedDigits(std::string_view text, size_t i, int base) {
    Digits d = ReadDigits(text, i, base, kU32Max);
    U32Result r;
    if (!d.any) return r;
    r.end = d.end;
    r.overflow = d.overflow;
    r.ok = !d.overflow;
    r.value = d.overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(d.magnitude);
    return r;
}

bool IsHexDigit(char c) { return DigitValue(c) < 16; }

} // namespace

U32Result StrToU32(std::string_view text, int base) {
    CScan s = ScanC(text, base, kU32Max);
    U32Result r;
    if (!s.valid) return r;
    r.end = s.digits.end;
    if (s.digits.overflow) {
        r.value = 0xFFFFFFFFu;
        r.overflow = true;
        return r;
    }
    auto v = static_cast<uint32_t>(s.digits.magnitude);
    // A minus sign negates modulo 2^32, so "-1" gives 0xFFFFFFFF. On overflow the sign is ignored
    // and the maximum is returned.
    r.value = s.negative ? static_cast<uint32_t>(0u - v) : v;
    r.ok = true;
    return r;
}

I32Result StrToI32(std::string_view text, int base) {
    // One past INT32_MAX is still representable for a negative number.
    CScan s = ScanC(text, base, 0x80000000u);
    I32Result r;
    if (!s.valid) return r;
    r.end = s.digits.end;
    uint64_t m = s.digits.magnitude;
    // ScanC lets 2147483648 through for the sake of the negative case; without a minus sign it is
    // too large and becomes INT32_MAX.
    if (s.digits.overflow || (!s.negative && m > 0x7FFFFFFFu)) {
        r.value = s.negative ? INT32_MIN : INT32_MAX;
        r.overflow = true;
        return r;
    }
    // Negated in 64 bits because 2147483648 has no positive int32_t form to negate.
    r.value = s.negative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
    r.ok = true;
    return r;
}

// Stops at the first character that is no digit, so "12abc" gives 12; values out of range
// saturate.
int32_t AtoI32(std::string_view text) { return StrToI32(text, 10).value; }

// Takes the longest run of hexadecimal digits first and then lets the suffix decide the base:
// "0FFH" is 255, "17O" is 15, "1010B" is 10, and no suffix means decimal.
U32Result ParseAsmNumber(std::string_view text, size_t pos) {
    U32Result r;
    size_t i = pos < text.size() ? pos : text.size();
    while (i < text.size() && IsBlankOrTab(text[i])) ++i;
    const size_t start = i;
    size_t runEnd = i;
    while (runEnd < text.size() && IsHexDigit(text[runEnd])) ++runEnd;

    size_t digitsEnd = runEnd;  // the digits proper, without a binary 'B' taken from the run
    size_t end = runEnd;        // past the suffix
    int base = 10;
    char next = runEnd < text.size() ? AsciiUpper(text[runEnd]) : '\0';
    // Tested before the binary suffix, so that the "B" in "1BH" stays a digit and the result is
    // 27.
    if (next == 'H') {
        base = 16;
        end = runEnd + 1;
    } else if (next == 'O') {
        base = 8;
        end = runEnd + 1;
    } else if (runEnd > start && AsciiUpper(text[runEnd - 1]) == 'B') {
        // 'B' is itself a hexadecimal digit, so the binary suffix sits inside the run.
        base = 2;
        digitsEnd = runEnd - 1;
    }
    // The count includes leading zeros but not the suffix.
    if (digitsEnd - start > 20) {
        r.end = start;
        return r;
    }
    Digits d = ReadDigits(text, start, base, kU32Max);
    // The digits must fill the run exactly. "1F" without "H" stops at the "F", and "12B" stops at
    // the "2", so both are refused with the end set back to the start.
    if (d.overflow || (d.any ? d.end : start) != digitsEnd) {
        r.end = start;
        return r;
    }
    r.value = static_cast<uint32_t>(d.magnitude);
    r.end = end;
    r.ok = true;
    return r;
}

U32Result ParseHexPrefixOrDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        U32Result r = UnsignedDigits(text, i + 2, 16);
        // An end of 0 can only mean that no digit was read, since real digits here end past the
        // prefix. An overflow therefore returns from here too.
        if (r.end != 0) return r;
        // "0x" without hexadecimal digits: the "0" is the number.
        r.ok = true;
        r.end = i + 1;
        return r;
    }
    return UnsignedDigits(text, i, 10);
}

U32Result ParseSettingsNumber(std::string_view text, uint32_t defaultValue) {
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && isTrim(text[b])) ++b;
    while (e > b && isTrim(text[e - 1])) --e;
    // Blank text yields the default but does not set ok, so a caller can tell it from a number
    // that was read.
    if (b == e) {
        U32Result r;
        r.value = defaultValue;
        return r;
    }
    std::string_view t = text.substr(0, e);  // digits never run past the trimmed end
    char last = AsciiLower(text[e - 1]);
    bool prefix0 = e - b >= 2 && text[b] == '0';
    char second = prefix0 ? AsciiLower(text[b + 1]) : '\0';
    // The order of these tests settles letters with two meanings: "0x1b" is hexadecimal 27 and not
    // binary, and "0b1h" is hexadecimal 177 because the "h" is tested before the "0b".
    if (second == 'x') return UnsignedDigits(t, b + 2, 16);
    if (last == 'h') return UnsignedDigits(t, b, 16);
    if (second == 'b') return UnsignedDigits(t, b + 2, 2);
    if (last == 'b') return UnsignedDigits(t, b, 2);
    return UnsignedDigits(t, b, 10);
}

U32Result ParseHexIfMarked(std::string_view text, unsigned flags) {
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && isTrim(text[b])) ++b;
    while (e > b && isTrim(text[e - 1])) --e;
    std::string upper = ToUpperAscii(text.substr(b, e - b));
    // The marker may stand anywhere in the text; StrToU32 then skips a leading "0X" and stops at
    // an "H".
    bool hex = upper.find("0X") != std::string::npos ||
               ((flags & kHexOnH) != 0 && upper.find('H') != std::string::npos);
    U32Result r = StrToU32(upper, hex ? 16 : 10);
    // The end was counted in the trimmed copy, so the blanks cut from the front are added back.
    // Zero is kept, as it means nothing was read.
    if (r.end != 0) r.end += b;
    // The "K" must be the last character: "4K" gives 4096, with the end still before the "K".
    if ((flags & kKiloOnK) != 0 && !upper.empty() && upper.back() == 'K') r.value *= 1024u;
    return r;
}

} // namespace plat
