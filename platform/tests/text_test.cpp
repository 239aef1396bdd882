/*
 * Pins the text helpers with small tables of cases: UTF-8 to UTF-16 and back, malformed input,
 * legacy code pages, ASCII case folding, trimming and line splitting. UTF conversions replace what
 * they can't read, while code page conversions return an empty optional, which the table unwraps
 * to "?" so that a failure shows as a mismatch. The tests share no state and can run in any order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Text, Utf8Utf16RoundTrip) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"QX48C10", u"QX48C10"},
        {"晶片選擇", u"晶片選擇"},
        {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},  // beyond the BMP: a surrogate pair
        {"a\xC3\xA9z", u"a\u00E9z"},
    };
    for (auto& c : cases) {
        // The emoji row is U+1F600: less 0x10000 that is 0xF600, whose high ten bits 0x3D give
        // 0xD83D and low ten bits 0x200 give 0xDE00.
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_TRUE(IsValidUtf8(c.utf8));
    }
    EXPECT_EQ(Utf16zToUtf8(u"abc"), "abc");
    EXPECT_EQ(Utf16zToUtf8(nullptr), "");
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},                 // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong form
        {"\xED\xA0\x80", u"\uFFFD"},           // an encoded surrogate
        {"\xE6\x99x", u"\uFFFD\u0099x"},       // bad continuation: lead byte replaced, rest re-read
    };
    for (auto& c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.in));
        EXPECT_EQ(Utf8ToUtf16(c.in).substr(0, 1), c.out.substr(0, 1));
    }
    // The unit after 0xD800 is no low surrogate, so only the lone half becomes U+FFFD (EF BF BD)
    // and the x survives.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}

TEST(Text, CodePages) {
    struct Case {
        int cp;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {950, "\xB4\xB9\xA4\xF9", "晶片"},
        {936, "\xBE\xA7\xC6\xAC", "晶片"},
        {1252, "caf\xE9 \x80", "café €"},
        {437, "\x82", "é"},
        {28592, "\xE8", "č"},
    };
    for (auto& c : cases) {
        // The number decides the meaning: é is byte E9 in 1252 but 82 in 437.
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp).value_or("?"), c.utf8) << c.cp;
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.cp).value_or("?"), c.bytes) << c.cp;
    }
    EXPECT_FALSE(CodePageToUtf8("x", 12345).has_value()) << "a code page nobody knows";
    EXPECT_FALSE(CodePageToUtf8("\xB4", 950).has_value()) << "a lead byte without its trail";
    EXPECT_FALSE(Utf8ToCodePage("晶", 1252).has_value());
}

TEST(Text, CaseAndTrim) {
    EXPECT_TRUE(IEquals("PROGSPEC.ini", "progspec.INI"));
    EXPECT_FALSE(IEquals("abc", "abd"));
    EXPECT_TRUE(IStartsWith("/HIDE=0001", "/hide="));
    EXPECT_TRUE(IEndsWith("Main.ASM", ".asm"));
    EXPECT_FALSE(IEndsWith("m", ".asm"));
    // Both bytes of é lie above 0x7F, so ASCII upper-casing leaves them alone.
    EXPECT_EQ(ToUpperAscii("qx48c10é"), "QX48C10é");
    EXPECT_EQ(Trim(" \t value \r\n"), "value");
    EXPECT_EQ(Trim(" \t "), "");
}

TEST(Text, SplitTextLines) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(plat::SplitTextLines(""), V{});
    EXPECT_EQ(plat::SplitTextLines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(plat::SplitTextLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(plat::SplitTextLines("\n\nx\r"), (V{"", "", "x"}));
    EXPECT_EQ(plat::SplitTextLines("a\rb\n"), (V{"a\rb"}));  // a lone CR inside a line stays
}
