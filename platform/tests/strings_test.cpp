#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "testing/env.h"

using namespace plat;

namespace {

using bltest::ScopedEnv;

// Restores the process-wide UI language after a test that sets it.
class UiLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = GetUiLanguage(); }
    void TearDown() override { SetUiLanguage(saved_); }
    LangId saved_ = kLangEnglish;
};

constexpr StringRow kRows[] = {
    {1, "Open '%s' error", "打開'%s'文檔時發生錯誤", "打开'%s'文档时发生错误"},
    {12, "Cann't find %2!s! in [ISPData] section in %1!s!", "%1!s!的[ISPData]段中無法找到%2!s!",
     "%1!s!的[ISPData]段中无法找到%2!s!"},
    {20, "English only"},                        // no translations at all
    {21, "Empty Chinese", "", "简体"},           // an empty translation is missing too
    {22, "Duplicate first", "重複一", "重复一"},
    {22, "Duplicate second", "重複二", "重复二"},
    {0xE000, "Benchline", nullptr, "Benchline 简"},
};
constexpr StringTable kStrings(kRows);

} // namespace

TEST(StringTable, LanguageColumnsAndFallback) {
    struct Case {
        uint32_t id;
        LangId lang;
        const char* want;
        bool found;
    } cases[] = {
        {1, kLangEnglish, "Open '%s' error", true},
        {1, kLangTraditionalChinese, "打開'%s'文檔時發生錯誤", true},
        {1, kLangSimplifiedChinese, "打开'%s'文档时发生错误", true},
        {1, 0x7C04, "打開'%s'文檔時發生錯誤", true},  // neutral Traditional Chinese
        {1, 0x0C04, "打開'%s'文檔時發生錯誤", true},  // Hong Kong
        {1, 0x1004, "打开'%s'文档时发生错误", true},  // Singapore
        {1, 1041, "Open '%s' error", true},           // a language without a column
        {1, 0, "Open '%s' error", true},
        {20, kLangTraditionalChinese, "English only", true},
        {20, kLangSimplifiedChinese, "English only", true},
        {21, kLangTraditionalChinese, "Empty Chinese", true},
        {21, kLangSimplifiedChinese, "简体", true},
        {22, kLangEnglish, "Duplicate first", true},
        {22, kLangSimplifiedChinese, "重复一", true},
        {0xE000, kLangTraditionalChinese, "Benchline", true},
        {0xE000, kLangSimplifiedChinese, "Benchline 简", true},
        {2, kLangEnglish, "", false},
        {2, kLangSimplifiedChinese, "", false},
        {0xFFFFFFFF, kLangEnglish, "", false},
    };
    for (const Case& c : cases) {
        StringLookup r = kStrings.Find(c.id, c.lang);
        EXPECT_EQ(r.text, c.want) << "id " << c.id << " lang " << c.lang;
        EXPECT_EQ(r.found, c.found) << "id " << c.id << " lang " << c.lang;
        EXPECT_EQ(kStrings.Load(c.id, c.lang), c.want);
    }
    EXPECT_TRUE(kStrings.Contains(21));
    EXPECT_FALSE(kStrings.Contains(2));
}

TEST(StringTable, EmptyTableFindsNothing) {
    constexpr StringTable empty{std::span<const StringRow>()};
    EXPECT_FALSE(empty.Find(1, kLangEnglish).found);
    EXPECT_EQ(empty.Format(1, {"x"}), "");
}

TEST_F(UiLanguageTest, CurrentLanguageDrivesLookups) {
    SetUiLanguage(kLangSimplifiedChinese);
    EXPECT_EQ(GetUiLanguage(), kLangSimplifiedChinese);
    EXPECT_EQ(kStrings.Load(1), "打开'%s'文档时发生错误");
    EXPECT_EQ(kStrings.Format(12, {"a.CFG", "Key"}), "a.CFG的[ISPData]段中无法找到Key");

    SetUiLanguage(kLangTraditionalChinese);
    EXPECT_EQ(kStrings.Find(20).text, "English only");
    EXPECT_EQ(kStrings.Format(12, {"a.CFG", "Key"}), "a.CFG的[ISPData]段中無法找到Key");

    SetUiLanguage(kLangEnglish);
    EXPECT_EQ(kStrings.Format(12, {"a.CFG", "Key"}), "Cann't find Key in [ISPData] section in a.CFG");
    // An explicit language wins over the current one.
    EXPECT_EQ(kStrings.Format(12, kLangSimplifiedChinese, {"f", "k"}), "f的[ISPData]段中无法找到k");
    EXPECT_EQ(kStrings.Format(99, {"x"}), "");

    SetUiLanguage(31748);  // kept as given
    EXPECT_EQ(GetUiLanguage(), 31748);
    EXPECT_EQ(kStrings.Load(1), "打開'%s'文檔時發生錯誤");
}

TEST(Language, SystemLanguageFromLocale) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        LangId want;
    } cases[] = {
        {nullptr, nullptr, "zh_TW.UTF-8", kLangTraditionalChinese},
        {nullptr, nullptr, "zh_HK.Big5HKSCS", kLangTraditionalChinese},
        {nullptr, nullptr, "zh_MO", kLangTraditionalChinese},
        {nullptr, nullptr, "zh_Hant_SG", kLangTraditionalChinese},
        {nullptr, nullptr, "zh-tw", kLangTraditionalChinese},
        {nullptr, nullptr, "zh_CN.UTF-8", kLangSimplifiedChinese},
        {nullptr, nullptr, "zh_SG.GBK", kLangSimplifiedChinese},
        {nullptr, nullptr, "zh", kLangSimplifiedChinese},
        {nullptr, nullptr, "zh_CN.UTF-8@TW", kLangSimplifiedChinese},  // a modifier is no region
        {nullptr, nullptr, "en_US.UTF-8", kLangEnglish},
        {nullptr, nullptr, "zhx_TW", kLangEnglish},
        {nullptr, nullptr, "C", kLangEnglish},
        {nullptr, nullptr, nullptr, kLangEnglish},
        {"zh_TW.UTF-8", "en_US", "zh_CN", kLangTraditionalChinese},  // LC_ALL first
        {"", "zh_CN", "en_US", kLangSimplifiedChinese},              // empty counts as unset
        {nullptr, "", "zh_TW", kLangTraditionalChinese},
    };
    for (const Case& c : cases) {
        ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
        EXPECT_EQ(SystemLanguage(), c.want) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(Language, FromSettingAndCodePage) {
    ScopedEnv a("LC_ALL", "zh_CN.UTF-8");
    struct Case {
        int32_t setting;
        LangId want;
    } settings[] = {{1, 1028}, {2, 1033}, {3, 2052}, {0, 2052}, {4, 2052}, {-1, 2052}};
    for (const Case& c : settings) EXPECT_EQ(LanguageFromSetting(c.setting), c.want) << c.setting;

    Case pages[] = {{950, 1028}, {936, 2052}, {1252, 1033}, {0, 1033}, {65001, 1033}};
    for (const Case& c : pages) EXPECT_EQ(LanguageFromCodePage(c.setting), c.want) << c.setting;
}

TEST(FormatMessageText, EveryInsertForm) {
    struct Case {
        const char* pattern;
        std::vector<MsgArg> args;
        const char* want;
    } cases[] = {
        {"Cannot find '%1!s!'", {"a.pdf"}, "Cannot find 'a.pdf'"},
        {"Cann't find %2!s! in [ISPData] section in %1!s!", {"f.ini", "K"}, "Cann't find K in [ISPData] section in f.ini"},
        {"%1!d! : Only %2!d! breakpoint(s)!%n", {5, 2}, "5 : Only 2 breakpoint(s)!\n"},
        {"Address(%1!x!H~%2!x!H) and (%3!x!H~%4!x!H)", {0x40, 0x7f, 0xA0, 0xFF}, "Address(40H~7fH) and (a0H~ffH)"},
        {"ID=%2!X!h", {"fw.bin", 0xA0}, "ID=A0h"},
        {"overflow.(%1!04X!h)%nCheck", {0x1F}, "overflow.(001Fh)\nCheck"},
        {"%2!04X!-%1!04X!", {0xABCDE, 7}, "0007-ABCDE"},
        {"%1!d!", {-5}, "-5"},
        {"%1!d!", {0xFFFFFFFFu}, "-1"},         // 32-bit signed
        {"%1!u!", {-1}, "4294967295"},           // 32-bit unsigned
        {"%1!x!", {-1}, "ffffffff"},
        {"%1!i!|%1!+d!|%1!5d!|%1!-5d!|", {42}, "42|+42|   42|42   |"},
        {"%1!#x!|%1!#d!", {255}, "0xff|255"},
        {"%1!.3d!", {7}, "007"},
        {"[%1!6s!][%1!-6s!][%1!.2s!]", {"abc"}, "[   abc][abc   ][ab]"},
        {"[%1!4s!][%1!.1s!]", {"简体"}, "[  简体][简]"},  // characters, not bytes
        {"Connected to %1!s!.", {42}, "Connected to 42."},  // a number shown as text
        {"plain %1 and %2", {"one", 2}, "plain one and 2"},
        {"%1%2", {"a", "b"}, "ab"},
        {"%10|%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
        {"100%% sure", {}, "100% sure"},
        {"%%1", {"x"}, "%1"},
        {"line%nnext", {}, "line\nnext"},
        {"%1!s!", {""}, ""},
        {"%1!s!", {static_cast<const char*>(nullptr)}, ""},
        {"%1!s!", {"%2!s! stays"}, "%2!s! stays"},  // inserted text is not scanned again
        {"", {}, ""},
        {"no inserts", {"unused"}, "no inserts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageText(c.pattern, c.args), c.want) << c.pattern;
}

TEST(FormatMessageText, MalformedInsertsStayAsTheyStand) {
    struct Case {
        const char* pattern;
        std::vector<MsgArg> args;
        const char* want;
    } cases[] = {
        {"missing %3!s! here", {"a", "b"}, "missing %3!s! here"},
        {"missing %1", {}, "missing %1"},
        {"%2!d! of %1!d!", {1}, "%2!d! of 1"},
        {"%1!d!", {"text"}, "%1!d!"},          // a number conversion given a text
        {"%1!q!", {"x"}, "%1!q!"},             // unknown conversion
        {"%1!!", {"x"}, "%1!!"},
        {"%1!ld!", {1}, "%1!ld!"},
        {"%1!*d!", {1}, "%1!*d!"},
        {"%1!s", {"x"}, "%1!s"},               // no closing "!"
        {"%1!s! %2!d", {"x", 2}, "x %2!d"},
        {"%1!99999d!", {1}, "%1!99999d!"},     // width too large
        {"%1!.5000s!", {"x"}, "%1!.5000s!"},
        {"%1!%2!s!", {"a", "b"}, "%1!b"},      // the bad "!...!" is copied, the next insert filled
        {"trailing %", {}, "trailing %"},
        {"%0 and %a and % x", {"y"}, "%0 and %a and % x"},
        {"%", {}, "%"},
        {"%1!s!%", {"v"}, "v%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageText(c.pattern, c.args), c.want) << c.pattern;
}

TEST(FormatMessageText, LargestFieldsFit) {
    std::string s = FormatMessageText("%1!4096d!|%2!-4096s!|", {1, "z"});
    ASSERT_EQ(s.size(), 4096u + 1 + 4096 + 1);
    EXPECT_EQ(s.substr(4090, 7), "     1|");
    EXPECT_EQ(s.substr(4097, 2), "z ");
    EXPECT_EQ(FormatMessageText("%1!.4096d!", {-1}).size(), 4097u);
}

TEST(StrPrintf, FormatsIntoExactSize) {
    EXPECT_EQ(StrPrintf("Open '%s' error", "x.cfg"), "Open 'x.cfg' error");
    EXPECT_EQ(StrPrintf("Error(C%04d) : %s", 12, "bad"), "Error(C0012) : bad");
    EXPECT_EQ(StrPrintf("%04X %02x %s(%d)", 0xBEEFu, 10u, "a", -3), "BEEF 0a a(-3)");
    EXPECT_EQ(StrPrintf("%s", ""), "");
    EXPECT_EQ(StrPrintf(nullptr), "");

    std::string big(5000, 'q');
    std::string r = StrPrintf("<%s>", big.c_str());
    EXPECT_EQ(r.size(), 5002u);
    EXPECT_EQ(r.front(), '<');
    EXPECT_EQ(r.back(), '>');

    // A format taken from a table, as the callers do.
    std::string fmt = kStrings.Load(1, kLangSimplifiedChinese);
    EXPECT_EQ(StrPrintf(fmt.c_str(), "a.cfg"), "打开'a.cfg'文档时发生错误");
}
