#include "platform/numparse.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace plat;

namespace {

struct UCase {
    const char* text;
    uint32_t value;
    size_t end;
    bool ok;
};

void ExpectU(const U32Result& r, const UCase& c, const char* what) {
    EXPECT_EQ(r.value, c.value) << what << " [" << c.text << "]";
    EXPECT_EQ(r.end, c.end) << what << " [" << c.text << "]";
    EXPECT_EQ(r.ok, c.ok) << what << " [" << c.text << "]";
}

} // namespace

TEST(NumParse, UnsignedBase10) {
    const UCase cases[] = {
        {"", 0, 0, false},
        {"   ", 0, 0, false},
        {"abc", 0, 0, false},
        {"-", 0, 0, false},
        {"+ 5", 0, 0, false},
        {"0", 0, 1, true},
        {"  \t\n\r\v\f42x", 42, 9, true},
        {"+7", 7, 2, true},
        {"12abc", 12, 2, true},
        {"4294967295", 4294967295u, 10, true},
        {"4294967296", 4294967295u, 10, false},
        {"99999999999999999999999", 4294967295u, 23, false},
        {"-1", 4294967295u, 2, true},
        {"-4294967295", 1, 11, true},
        {"-4294967296", 4294967295u, 11, false},
        {"-0", 0, 2, true},
        {"00000000000000000000042", 42, 23, true},
        {"0x10", 0, 1, true},  // no prefix in base 10
    };
    for (const auto& c : cases) ExpectU(StrToU32(c.text), c, "base 10");
    EXPECT_TRUE(StrToU32("4294967296").overflow);
    EXPECT_FALSE(StrToU32("4294967295").overflow);
}

TEST(NumParse, UnsignedOtherBases) {
    struct Case {
        const char* text;
        int base;
        uint32_t value;
        size_t end;
        bool ok;
    } cases[] = {
        {"ff", 16, 255, 2, true},
        {"0xFFffFFff", 16, 0xFFFFFFFFu, 10, true},
        {"0X100000000", 16, 0xFFFFFFFFu, 11, false},
        {" -0x1", 16, 0xFFFFFFFFu, 5, true},
        {"0xg", 16, 0, 1, true},  // "0" read, the x is left
        {"0x", 16, 0, 1, true},
        {"0x1A", 0, 26, 4, true},
        {"017", 0, 15, 3, true},
        {"08", 0, 0, 1, true},  // octal stops at 8
        {"0", 0, 0, 1, true},
        {"19", 0, 19, 2, true},
        {"0x", 0, 0, 1, true},
        {"1011", 2, 11, 4, true},
        {"zz", 36, 1295, 2, true},
        {"12", 1, 0, 0, false},  // no such base
        {"12", 37, 0, 0, false},
    };
    for (const auto& c : cases) {
        U32Result r = StrToU32(c.text, c.base);
        EXPECT_EQ(r.value, c.value) << c.text << " base " << c.base;
        EXPECT_EQ(r.end, c.end) << c.text << " base " << c.base;
        EXPECT_EQ(r.ok, c.ok) << c.text << " base " << c.base;
    }
}

TEST(NumParse, SignedAndAtoi) {
    struct Case {
        const char* text;
        int base;
        int32_t value;
        size_t end;
        bool ok;
    } cases[] = {
        {"2147483647", 10, INT32_MAX, 10, true},
        {"2147483648", 10, INT32_MAX, 10, false},
        {"-2147483648", 10, INT32_MIN, 11, true},
        {"-2147483649", 10, INT32_MIN, 11, false},
        {"-99999999999999999999", 10, INT32_MIN, 21, false},
        {" -12x", 10, -12, 4, true},
        {"", 10, 0, 0, false},
        {"x", 10, 0, 0, false},
        {"7fffffff", 16, INT32_MAX, 8, true},
        {"0x80000000", 16, INT32_MAX, 10, false},
        {"-0x80000000", 0, INT32_MIN, 11, true},
        {"-010", 0, -8, 4, true},
    };
    for (const auto& c : cases) {
        I32Result r = StrToI32(c.text, c.base);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.end, c.end) << c.text;
        EXPECT_EQ(r.ok, c.ok) << c.text;
    }
    EXPECT_EQ(AtoI32("  -42abc"), -42);
    EXPECT_EQ(AtoI32("12345678901"), INT32_MAX);
    EXPECT_EQ(AtoI32("-12345678901"), INT32_MIN);
    EXPECT_EQ(AtoI32("0x10"), 0);
    EXPECT_EQ(AtoI32(""), 0);
}

TEST(NumParse, AsmNotation) {
    const UCase cases[] = {
        {"0FFH", 255, 4, true},
        {"0ffh", 255, 4, true},
        {"377O", 255, 4, true},
        {"377o", 255, 4, true},
        {"11111111B", 255, 9, true},
        {"11111111b", 255, 9, true},
        {"255", 255, 3, true},
        {" \t255,1", 255, 5, true},
        {"1BH", 27, 3, true},
        {"101B", 5, 4, true},
        {"1B", 1, 2, true},
        {"BH", 11, 2, true},
        {"B", 0, 1, true},
        {"1B0", 0, 0, false},  // decimal run with a hex digit
        {"12B", 0, 0, false},  // 2 is no binary digit
        {"1F", 0, 0, false},
        {"12D", 0, 0, false},
        {"8O", 0, 0, false},
        {"1BO", 0, 0, false},
        {"FFFFFFFFH", 0xFFFFFFFFu, 9, true},
        {"100000000H", 0, 0, false},
        {"4294967295", 4294967295u, 10, true},
        {"4294967296", 0, 0, false},
        {"  4294967296", 0, 2, false},
        {"00000000000000000255", 255, 20, true},   // 20 characters
        {"000000000000000000255", 0, 0, false},    // 21 characters
        {"00000000000000000001B", 1, 21, true},    // 20 binary digits and the suffix
        {"0000000000000000000FFH", 0, 0, false},
        {"0x10", 0, 1, true},  // no prefix: "0" then stop at x
        {"", 0, 0, true},       // empty field reads as 0
        {" ,5", 0, 1, true},
        {"12 H", 12, 2, true},  // the suffix must follow the digits at once
    };
    for (const auto& c : cases) ExpectU(ParseAsmNumber(c.text), c, "asm");
    U32Result r = ParseAsmNumber("KEY, 3FH , 10", 4);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 0x3Fu);
    EXPECT_EQ(r.end, 8u);
    r = ParseAsmNumber("abc", 10);  // start past the end
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.end, 3u);
}

TEST(NumParse, HexPrefixOrDecimal) {
    const UCase cases[] = {
        {"0x1F", 31, 4, true},
        {" \t0X1fz", 31, 6, true},
        {"31", 31, 2, true},
        {"031", 31, 3, true},  // a leading 0 is still decimal
        {"1F", 1, 1, true},
        {"-1", 0, 0, false},
        {"", 0, 0, false},
        {"0x", 0, 1, true},
        {"4294967296", 4294967295u, 10, false},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 10, true},
        {"0x100000000", 4294967295u, 11, false},
    };
    for (const auto& c : cases) ExpectU(ParseHexPrefixOrDecimal(c.text), c, "0x");
}

TEST(NumParse, SettingsNumber) {
    struct Case {
        const char* text;
        uint32_t def;
        uint32_t value;
    } cases[] = {
        {"0x1F", 7, 31},       {"1Fh", 7, 31},     {"1FH", 7, 31},     {"0X1f", 7, 31},
        {"0b101", 7, 5},       {"101b", 7, 5},     {"0B101", 7, 5},    {"101B", 7, 5},
        {" \t42\r\n", 7, 42},  {"", 7, 7},         {" \t\r\n", 7, 7},  {"12abc", 7, 12},
        {"1Bh", 7, 27},        {"0x1b", 7, 27},    {"0b1h", 7, 0xB1},  {"-5", 7, 0},
        {"3FF h", 7, 0x3FF},   {"0x", 7, 0},       {"4294967296", 7, 4294967295u},
        {"12b", 7, 1},         // binary, stops at the 2
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingsNumber(c.text, c.def).value, c.value) << c.text;
    EXPECT_FALSE(ParseSettingsNumber("", 3).ok);
    U32Result r = ParseSettingsNumber("  0x10  ");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.end, 6u);
}

TEST(NumParse, HexIfMarked) {
    struct Case {
        const char* text;
        unsigned flags;
        uint32_t value;
    } cases[] = {
        {"0x1f", kHexOn0X, 31},      {" 12 ", kHexOn0X, 12},         {"1AH", kHexOn0X, 1},
        {"1AH", kHexOnH, 26},        {"1a h", kHexOnH, 26},          {"0x1a", kHexOnH, 26},
        {"3fh", kHexOnH, 0x3F},      {"0001.drv", kHexOnH, 1},       {"", kHexOnH, 0},
        {"64K", kHexOn0X, 64},       {"64K", kKiloOnK, 65536},       {"64k", kKiloOnK, 65536},
        {"0x10K", kKiloOnK, 16384},  {"-1", kHexOn0X, 4294967295u},  {"4294967296", kHexOn0X, 4294967295u},
        {"10X5", kHexOn0X, 16},      // "0X" anywhere picks base 16
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHexIfMarked(c.text, c.flags).value, c.value) << c.text;
    U32Result r = ParseHexIfMarked("  1AH", kHexOnH);
    EXPECT_EQ(r.end, 4u);
}
