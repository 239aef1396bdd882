#include "chipinfo/unicodeini.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/tempdir.h"

using chipinfo::IniBuild;
using chipinfo::UnicodeIni;

namespace {

// UTF-16LE with its mark, from ASCII/UTF-8 text.
std::string Utf16Le(std::string_view text) {
    std::string out = "\xFF\xFE";
    for (unsigned char c : text) {
        out.push_back(static_cast<char>(c));
        out.push_back('\0');
    }
    return out;
}

constexpr const char kText[] = R"(orphan=before any section
[lower]
Key = value ; stays
  ; a comment
a=b=c
NoEquals
dup=first
dup=second
hex=0x10
digits=12ab
neg=-1x
[Head
[]
empty=
[LOWER]
later=1
)";

} // namespace

TEST(UnicodeIni, IdeBuildRules) {
    UnicodeIni ini;
    chipinfo::ParseUnicodeIni(ini, kText);
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // nullptr: missing
    } cases[] = {
        {"LOWER", "key", "value ; stays"},
        {"Lower", "KEY", "value ; stays"},
        {"lower", "a", "b"},          // the value ends at the second '='
        {"lower", "noequals", ""},    // a line without '=' is an entry with an empty value
        {"lower", "dup", "first"},
        {"lower", "later", "1"},      // a section written twice is one section
        {"lower", "orphan", nullptr}, // lines before the first header are dropped
        {"HEA", "x", nullptr},
        {"", "empty", ""},            // "[]" names a section with an empty name
        {"missing", "key", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(chipinfo::IniGetString(ini, c.section, c.key, "<none>"), c.value ? c.value : "<none>");
    }
    EXPECT_NE(ini.Find("HEA"), nullptr);  // a header without ']' loses its last character
    EXPECT_EQ(ini.Find("HEAD"), nullptr);
    auto dups = chipinfo::IniFindValue(ini, "lower", "DUP");
    ASSERT_EQ(dups.size(), 2u);
    EXPECT_EQ(dups[1]->value, "second");
    EXPECT_TRUE(chipinfo::IniFindValue(ini, "lower", "none").empty());

    EXPECT_EQ(chipinfo::IniGetInt(ini, "lower", "hex", 5), 0);
    EXPECT_EQ(chipinfo::IniGetInt(ini, "lower", "digits", 5), 12);
    EXPECT_EQ(chipinfo::IniGetInt(ini, "lower", "missing", -1), -1);

    char buf[4];
    EXPECT_EQ(chipinfo::IniGetStringToBuffer(ini, "lower", "key", buf, sizeof buf, {}, ""), 3u);
    EXPECT_STREQ(buf, "val");
    EXPECT_EQ(chipinfo::IniGetStringToBuffer(ini, "lower", "none", buf, sizeof buf, {}, "d"), 1u);
    EXPECT_STREQ(buf, "d");
}

TEST(UnicodeIni, DigestBuildRules) {
    UnicodeIni ini;
    chipinfo::ParseUnicodeIni(ini, kText, IniBuild::Digest);
    EXPECT_EQ(chipinfo::IniGetString(ini, "lower", "key", "<none>"), "value");  // ";" ends the line
    EXPECT_EQ(chipinfo::IniGetString(ini, "lower", "a", "<none>"), "b=c");
    EXPECT_EQ(chipinfo::IniGetString(ini, "lower", "noequals", "<none>"), "<none>");
    // A UTF-8 mark is not recognised: it stays in front of the first line.
    chipinfo::ParseUnicodeIni(ini, "\xEF\xBB\xBF[S]\nk=v\n", IniBuild::Digest);
    EXPECT_EQ(ini.Find("S"), nullptr);
}

TEST(UnicodeIni, EncodingsLoadAlike) {
    bltest::TempDir t;
    std::string text = "[Body]\r\ncount=2\r\nName=caf\xC3\xA9\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[Body]\r\ncount=2\r\nName=caf\u00E9\r\n")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    for (const auto& [name, bytes] : {std::pair{"plain.ini", text}, std::pair{"utf8.ini", "\xEF\xBB\xBF" + text},
                                      std::pair{"utf16.ini", utf16}}) {
        SCOPED_TRACE(name);
        UnicodeIni ini;
        ASSERT_TRUE(chipinfo::LoadUnicodeIniFile(ini, t.Write(name, bytes)));
        EXPECT_EQ(chipinfo::IniGetInt(ini, "body", "count", 0), 2);
        EXPECT_EQ(chipinfo::IniGetString(ini, "body", "name", ""), "caf\xC3\xA9");
    }
    UnicodeIni ini;
    ASSERT_TRUE(chipinfo::LoadUnicodeIniFile(ini, t.Write("a.ini", Utf16Le("[A]\nk=v\n"))));
    EXPECT_FALSE(chipinfo::LoadUnicodeIniFile(ini, t.Write("be.ini", "\xFE\xFF\0[\0A\0]")));
    EXPECT_TRUE(ini.sections().empty());
    ASSERT_TRUE(chipinfo::LoadUnicodeIniFile(ini, t / "a.ini"));
    EXPECT_FALSE(chipinfo::LoadUnicodeIniFile(ini, t / "missing.ini"));  // empties the list too
    EXPECT_TRUE(ini.sections().empty());
}
