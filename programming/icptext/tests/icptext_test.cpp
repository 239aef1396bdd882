// The in-circuit engine's reports reach the caller's window translated (or as written), the phase
// markers carry no text, and its settings files read and write as the engine and dialog need.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "icptext/icptext.h"
#include "platform/ini.h"
#include "testing/tempdir.h"

namespace {

using namespace icptext;

// A null text and an empty one both leave text as "", so hasText is what tells a marker sent
// without text from a report whose text is empty.
struct Sent {
    uint32_t wParam;
    bool hasText;
    std::string text;
};

class IcpTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages() is state shared by all tests in the process, so each test starts from
        // defaults; a code page or message type left by another test would change which text
        // arrives.
        Messages() = IcpMessages{};
        // The callback copies the text at once and holds this, so it must not outlive the fixture;
        // TearDown drops it before sent_ is destroyed.
        Messages().window = [this](uint32_t w, const std::string* t) { sent_.push_back({w, t != nullptr, t ? *t : ""}); };
        Messages().languageFile = dir_.Write("languages/icpengineDLL.lang",
                                             "[ChineseSim]\nPower on failed=SIM power\n"
                                             "[ChineseTra]\nPower on failed=TRA power\n"
                                             "[English]\nPower on failed=Power on failed\n");
    }
    void TearDown() override { Messages() = IcpMessages{}; }
    bltest::TempDir dir_;
    std::vector<Sent> sent_;
};

TEST_F(IcpTextTest, SectionsFollowTheCodePageThenTheLocale) {
    struct Case {
        // A nonzero code page decides alone: 936 gives ChineseSim even with locale 1033, and 1252
        // gives English even with 2052. Only code page 0 lets the locale choose.
        int32_t codePage;
        uint16_t locale;
        const char* section;
    } cases[] = {{936, 1033, "ChineseSim"}, {950, 2052, "ChineseTra"}, {1252, 2052, "English"},
                 {0, 2052, "ChineseSim"},   {0, 1028, "ChineseTra"},   {437, 1033, "English"}};
    for (const Case& c : cases) EXPECT_STREQ(LanguageSection(c.codePage, c.locale), c.section) << c.codePage;
}

TEST_F(IcpTextTest, ReportsAreTranslatedUnlessAskedForAsWritten) {
    Messages().codePage = 936;
    IcpReportError("Power on failed");
    IcpReportStatus("Not in the file");
    // A null report still arrives as an empty text, unlike the phase markers, which pass a null
    // pointer.
    IcpReportStatus(nullptr);
    IcpSendOptionPhase();
    IcpSendVoiceErasePhase();
    // From here texts go out as written, although code page 936 still selects ChineseSim.
    SetErrMsgType(1);
    IcpReportError("Power on failed");
    ASSERT_EQ(sent_.size(), 6u);
    EXPECT_EQ(sent_[0].wParam, 257u);
    EXPECT_EQ(sent_[0].text, "SIM power");
    EXPECT_EQ(sent_[1].text, "Not in the file");
    EXPECT_TRUE(sent_[2].hasText);
    EXPECT_EQ(sent_[2].text, "");
    EXPECT_EQ(sent_[3].wParam, 258u);
    EXPECT_FALSE(sent_[3].hasText);
    EXPECT_EQ(sent_[4].wParam, 262u);
    EXPECT_EQ(sent_[5].text, "Power on failed");
    Messages().window = nullptr;
    IcpReportError("nobody listens");  // no window: nothing happens
}

// The language file in the tool folder: the same texts in every section, English as written, and
// a translation reaching the window for each Chinese code page.
TEST_F(IcpTextTest, TheShippedLanguageFile) {
    std::string file = bltest::BinDir() + "/languages/icpengineDLL.lang";
    plat::IniFile lang;
    ASSERT_TRUE(lang.Load(file));
    std::vector<std::string> keys = lang.KeyNames("English");
    // These fixed keys must exist, since the loop below would pass without checking anything if
    // the key list were empty.
    for (const char* text : {"Download all OK!", "Command Timeout", "Failed to get MCU information from drv file"})
        EXPECT_TRUE(lang.Find("English", text).has_value()) << text;
    for (const std::string& key : keys) {
        EXPECT_EQ(lang.GetString("English", key, ""), key);
        for (const char* section : {"ChineseSim", "ChineseTra"}) {
            // The "" default turns a key missing from the section into a failure of the check that
            // follows.
            std::string text = lang.GetString(section, key, "");
            EXPECT_FALSE(text.empty()) << section << ": " << key;
            EXPECT_NE(text, key) << section << ": " << key;
        }
    }
    // The loop proved that every English key exists in both sections; equal counts now rule out
    // extra keys there.
    EXPECT_EQ(lang.KeyNames("ChineseSim").size(), keys.size());
    EXPECT_EQ(lang.KeyNames("ChineseTra").size(), keys.size());
    Messages().languageFile = file;
    for (int32_t page : {936, 950, 1252}) {
        Messages().codePage = page;
        IcpReportError("Power on failed");
    }
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[0].text, "上电失败");
    EXPECT_EQ(sent_[1].text, "上電失敗");
    EXPECT_EQ(sent_[2].text, "Power on failed");
}

TEST_F(IcpTextTest, SettingsFiles) {
    std::string ini = dir_.Write("icpengine.ini", "[TimingIndex]\nQX66X50=12\n[WinUSBGUID]\nA1B={0-1-2}\n");
    EXPECT_EQ(MakeIcpIniPath(dir_.path()), ini);
    EXPECT_EQ(ReadTimingIndex(ini, "qx66x50", 0), 12);
    EXPECT_EQ(ReadTimingIndex(ini, "QX48C10", 3), 3);
    std::string guid;
    // The id is looked up in hexadecimal without leading zeros, so 0x0A1B finds the key A1B.
    EXPECT_TRUE(ReadWinUsbGuid(ini, 0x0A1B, &guid));
    EXPECT_EQ(guid, "{0-1-2}");
    EXPECT_FALSE(ReadWinUsbGuid(ini, 0x0A1C, &guid));
    EXPECT_FALSE(ReadWinUsbGuid(dir_ / "missing.ini", 0x0A1B, &guid));

    std::string setting = dir_.Write("Benchline/setting.ini", "[Other]\nx=1\n");
    // The file exists but lacks both settings, which must read as no value rather than as false.
    DialogChecks none = ReadDialogChecks(setting);
    EXPECT_FALSE(none.program.has_value());
    EXPECT_FALSE(none.power.has_value());
    // Neither folder of this path has been made yet, so the write has to create them.
    std::string fresh = dir_ / "new/Benchline/setting.ini";
    ASSERT_TRUE(WriteDialogChecks(fresh, true, false));
    DialogChecks back = ReadDialogChecks(fresh);
    EXPECT_EQ(back.program, std::optional<bool>(true));
    EXPECT_EQ(back.power, std::optional<bool>(false));
    ASSERT_TRUE(WriteDialogChecks(setting, false, true));
    // Position 0 means the earlier section still opens the file unchanged, with the new settings
    // after it.
    EXPECT_EQ(dir_.Read("Benchline/setting.ini").find("[Other]\nx=1\n"), 0u);
}

} // namespace
