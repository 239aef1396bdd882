// The main window's model without a screen: the menu Config.ini trims, the start-up and its
// failures, the binding of the programming libraries, a chip's load into the image, the area
// tabs and the hex view's setup, the writer poll against a virtual writer, the exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <tuple>

#include "burnstation/about.h"
#include "burnstation/firmware.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/mainwnd.h"
#include "burnstation/uiservices.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

std::string Identity(const std::string& t) { return t; }

// The text starts like the shape: 9 a decimal digit, X a hexadecimal one, anything else itself;
// a driver label ends with a blank.
bool Shaped(const std::string& text, const std::string& shape) {
    if (text.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (shape[i] == '9' ? !std::isdigit(c) : shape[i] == 'X' ? !std::isxdigit(c) : c != shape[i]) return false;
    }
    return shape[0] != 'D' || text.back() == ' ';
}

struct MenuCase {
    const char* name;
    const char* config;
    std::vector<const char*> gone;  // popups (by caption) or items ("#id") that Config.ini removed
    std::vector<const char*> kept;
    bool vdd;
};

TEST(MainMenu, ConfigIniKeysRemoveOrKeepTheirEntries) {
    const std::string base = "[Main_Menu]\n&File=1\n";
    const MenuCase cases[] = {
        {"defaults", "", {}, {"&Language", "&Setting", "LCM", "VDD Detection", "Security Mode", "#32773", "#32779"}, true},
        {"LCM off", "[Setting]\nLCM=0\n", {"LCM"}, {"Security Mode", "Buzzer"}, true},
        {"VDD off", "[Setting]\nVDD Detection=off\n", {}, {"VDD Detection"}, false},
        {"VDD empty", "[Setting]\nVDD Detection=\n", {"VDD Detection"}, {"LCM"}, false},
        {"File items", "[File]\nOpen=0\nSave as=0\n", {"#32773", "#32778"}, {"#32788", "#57603", "#32779"}, true},
        {"Tool off", "[Main_Menu]\n&File=1\n&Tool=0\n", {"&Tool", "#32814"}, {"&Help"}, true},
        {"guides", "[Help]\nInkpress User's Guide=0\n", {"#32828", "#32871"}, {"#32781"}, true},
        {"Setting off", "[Main_Menu]\n&File=1\n&Setting=0\n", {"&Setting", "LCM", "#32857"}, {"&Tool"}, true},
    };
    bltest::TempDir dir;
    for (const MenuCase& c : cases) {
        const std::string config = c.config;
        const std::string path =
            dir.Write(std::string(c.name) + ".ini", config.find("[Main_Menu]") == std::string::npos ? config + base : config);
        MenuNode menu;
        MenuSettings settings;
        ASSERT_TRUE(BuildMainMenu(path, Identity, {}, -1, &menu, &settings)) << c.name;
        auto present = [&](const char* what) {
            return what[0] == '#' ? menu.Find(std::atoi(what + 1)) != nullptr : menu.FindPopup(what) != nullptr;
        };
        for (const char* g : c.gone) EXPECT_FALSE(present(g)) << c.name << ": " << g;
        for (const char* k : c.kept) EXPECT_TRUE(present(k)) << c.name << ": " << k;
        EXPECT_EQ(settings.vddDetection, c.vdd) << c.name;
        EXPECT_EQ(settings.buzzer, 2) << c.name;
    }
    // Without "&File" (or with 0) there is no menu.
    for (const char* config : {"[Main_Menu]\n&Tool=1\n", "[Main_Menu]\n&File=0\n"}) {
        MenuNode menu;
        EXPECT_FALSE(BuildMainMenu(dir.Write("nofile.ini", config), Identity, {}, -1, &menu, nullptr)) << config;
    }
}

TEST(MainMenu, SpeedNamesFillTheProgrammingSpeedPopup) {
    bltest::TempDir dir;
    const std::string path = dir.Write("c.ini", "[Main_Menu]\n&File=1\n[Setting]\nBuzzer_Sound=7\n");
    MenuNode menu;
    MenuSettings settings;
    ASSERT_TRUE(BuildMainMenu(path, [](const std::string& t) { return "<" + t + ">"; }, {"slow", "mid", "fast"}, 1,
                              &menu, &settings));
    EXPECT_EQ(settings.buzzer, -1);  // out of 0-3: the window keeps its own
    ASSERT_NE(menu.Find(32855), nullptr);
    EXPECT_EQ(menu.Find(32853)->text, "slow");
    EXPECT_EQ(menu.Find(32856), nullptr);
    EXPECT_TRUE(menu.Find(32854)->checked);
    EXPECT_FALSE(menu.Find(32853)->checked);
    EXPECT_EQ(menu.Find(kCmdOpen)->text, "<Open>");
    EXPECT_EQ(menu.FindPopup("&File")->text, "<&File>");
    ASSERT_TRUE(BuildMainMenu(path, Identity, {"slow"}, -1, &menu, &settings));
    EXPECT_EQ(menu.FindPopup("Programming Speed"), nullptr);
}

// The user's own buzzer, VDD detection and security mode come from his settings file; while it
// holds none, Config.ini's are taken (the product's, or what an earlier version kept there). Which
// of those menus exist stays the product's choice.
TEST(MainMenu, TheUsersSettingsComeBeforeConfigIni) {
    bltest::TempDir dir;
    const std::string config = dir.Write(
        "Config.ini", "[Main_Menu]\n&File=1\n[Setting]\nBuzzer_Sound=1\nVDD Detection=\nSecurity Mode=On\n");
    const std::string user = dir / "user/burnstation.ini";
    MenuNode menu;
    MenuSettings settings;
    ASSERT_TRUE(BuildMainMenu(config, Identity, {}, -1, &menu, &settings, user));
    EXPECT_EQ(settings.buzzer, 1);
    EXPECT_TRUE(settings.securityMode);
    EXPECT_EQ(menu.FindPopup("VDD Detection"), nullptr);
    dir.Write("user/burnstation.ini", "[Setting]\nBuzzer_Sound=0\nVDD Detection=On\nSecurity Mode=Off\n");
    MenuNode mine;
    ASSERT_TRUE(BuildMainMenu(config, Identity, {}, -1, &mine, &settings, user));
    EXPECT_EQ(settings.buzzer, 0);
    EXPECT_FALSE(settings.securityMode);
    EXPECT_TRUE(settings.vddDetection);
    EXPECT_EQ(mine.FindPopup("VDD Detection"), nullptr) << "the product has none";
}

TEST(ChipBody, OptionSizeSipAndRcTrimFollowTheBody) {
    struct Case {
        uint32_t optionWords;
        uint8_t bodyClass;
        uint32_t size;
    } sizes[] = {{16, 0, 64}, {16, 16, 32}, {17, 0, 34}, {17, 16, 34}, {4, 0, 64}, {0, 0, 0}};
    for (const Case& c : sizes) {
        drvtable::DriverBody b;
        b.optionWords = c.optionWords;
        b.bodyClass = c.bodyClass;
        EXPECT_EQ(OptionBufferSize(b), c.size) << c.optionWords << "/" << int(c.bodyClass);
    }
    for (auto [word, sip] : {std::pair{0xC000u, true}, {0x4000u, false}, {0x8000u, false}, {0xFFFFu, true}}) {
        drvtable::DriverBody b;
        b.idWord2 = word;
        EXPECT_EQ(IsSipChip(b), sip) << std::hex << word;
    }
    for (auto [version, state] : {std::pair{uint16_t(879), 1}, {uint16_t(880), 2}, {uint16_t(0), 1}}) {
        drvtable::DriverBody b;
        b.timeTableVersion = version;
        EXPECT_EQ(RcTrimStateOf(b), state) << version;
    }
}

TEST(ChipBody, BuilderValuesOfBuzzerAndVoltage) {
    EXPECT_EQ(BodyPropertyFlagValue(0x35, 1), 0x25);
    EXPECT_EQ(BodyPropertyFlagValue(0x05, 0), 0x35);
    EXPECT_EQ(BodyPropertyFlagValue(0xFF, 3), 0xCF);
    for (auto [code, value] : {std::pair{1u, 0x300}, {5u, 0x304}, {11u, 0x400}, {15u, 0x404}, {0u, 0x1C05}})
        EXPECT_EQ(VoltageCodeValue(code), value) << code;
}

TEST(ChipBody, TheIdentificationCodeLiesInTheOptionWordsOfTheBodysGroup) {
    auto word = [](const std::vector<uint8_t>& o, int n) { return unsigned(o[2 * n] | o[2 * n + 1] << 8); };
    {
        std::vector<uint8_t> o(128, 0);
        SetOptionBits(o.data(), uint32_t(o.size()), 12, 0, 8, 0x1234, 8);
        EXPECT_EQ(word(o, 12), 0x12u);
        SetOptionBits(o.data(), uint32_t(o.size()), 64, 0, 8, 0xFF, 0);  // beyond the image: nothing
        SetOptionBits(nullptr, 0, 0, 0, 8, 0xFF, 0);
    }
    // General places: a bit stream of 6 bits in each of words 26-29, the other bits kept.
    drvtable::DriverBody general;
    {
        std::vector<uint8_t> o(128, 0xFF);
        WriteIdentificationCode(o.data(), uint32_t(o.size()), general, "AB");  // 0x41 0x42
        EXPECT_EQ(word(o, 26), 0xC0FFu | (0x10u << 8));  // 010000
        EXPECT_EQ(word(o, 27), 0xC0FFu | (0x14u << 8));  // 010100
        EXPECT_EQ(word(o, 28), 0xC0FFu | (0x08u << 8));  // 0010 then 00
        EXPECT_EQ(word(o, 29), 0xC0FFu);
        EXPECT_EQ(word(o, 25), 0xFFFFu);
        std::vector<uint8_t> shorter(126, 0);  // 63 words: too short
        WriteIdentificationCode(shorter.data(), uint32_t(shorter.size()), general, "AB");
        EXPECT_EQ(std::count(shorter.begin(), shorter.end(), 0), 126);
    }
    // Group B: one character a word in words 9-11, bits 4-5 of word 8 cleared.
    drvtable::DriverBody groupB;
    groupB.bodyClass = 23;
    {
        std::vector<uint8_t> o(256, 0xFF);
        WriteIdentificationCode(o.data(), uint32_t(o.size()), groupB, "AB");
        EXPECT_EQ(word(o, 9), 0xFF41u);
        EXPECT_EQ(word(o, 10), 0xFF42u);
        EXPECT_EQ(word(o, 11), 0xFF00u);
        EXPECT_EQ(word(o, 8), 0xFFCFu);
    }
    // Group A: words 59 and 60, the second character split unless the ROM word is 16 bits wide.
    for (auto [width, w59, w60] : {std::tuple{uint8_t(14), 0x0041u | (0x02u << 8), 0x0043u | (0x1u << 12)},
                                   std::tuple{uint8_t(16), 0x4241u, 0x0043u}}) {
        drvtable::DriverBody groupA;
        groupA.bodyClass = 19;
        groupA.romWidth = width;
        std::vector<uint8_t> o(256, 0);
        WriteIdentificationCode(o.data(), uint32_t(o.size()), groupA, "ABC");
        EXPECT_EQ(word(o, 59), w59) << int(width);
        EXPECT_EQ(word(o, 60), w60) << int(width);
    }
    // Class 21 and group C carry none; a writer's default code is its firmware's three digits.
    for (uint8_t c : {uint8_t(21), uint8_t(16)}) {
        drvtable::DriverBody none;
        none.bodyClass = c;
        std::vector<uint8_t> o(256, 0);
        WriteIdentificationCode(o.data(), uint32_t(o.size()), none, "ABC");
        EXPECT_EQ(std::count(o.begin(), o.end(), 0), 256) << int(c);
    }
    EXPECT_EQ(FirmwareIdentificationCode(0x9136), std::string("\x01\x03\x06"));
}

TEST(ChipBody, ScopeVerifyAndSecondCodesLieInTheWordsOfTheBodysGroup) {
    auto word = [](const std::vector<uint8_t>& o, int n) { return unsigned(o[2 * n] | o[2 * n + 1] << 8); };
    struct Case {
        uint8_t bodyClass, width;
        int scope;
        std::vector<std::pair<int, unsigned>> words;  // every other word stays 0
    } cases[] = {
        // V = 0xC3A5: bits 14-15 = 3, 8-13 = 0x03, 2-7 = 0x29, 0-1 = 1; S = 0x9E37: 12-15 = 9,
        // 6-11 = 0x38, 0-5 = 0x37.
        {0, 14, 3, {{20, 0x0C00u | 0x0300u}, {21, 0x0300u}, {22, 0x2900u}, {23, 0x1000u | 0x0900u}, {24, 0x3800u},
                    {25, 0x3700u}}},
        {23, 14, 2, {{8, 0x0008u}, {12, 0x00A5u}, {13, 0x00C3u}, {14, 0x0037u}, {15, 0x009Eu}}},
        {21, 14, 1, {{27, 0x00A5u}, {28, 0x00C3u}}},
        {19, 16, 1, {{56, 0x0004u}, {57, 0xC3A5u}, {58, 0x9E37u}}},
        {19, 14, 2, {{56, 0x0008u}, {57, 0x03A5u}, {59, 0xC000u}, {58, 0x9E37u}}},
        {16, 14, 3, {}},  // group C has no places
    };
    for (const Case& c : cases) {
        drvtable::DriverBody b;
        b.bodyClass = c.bodyClass;
        b.romWidth = c.width;
        std::vector<uint8_t> o(256, 0), expected(256, 0);
        WriteVerifyCode(o.data(), uint32_t(o.size()), b, c.scope, 0xC3A5, 0x9E37);
        for (auto [n, v] : c.words) {
            expected[size_t(2 * n)] = uint8_t(v);
            expected[size_t(2 * n + 1)] = uint8_t(v >> 8);
        }
        for (int n = 0; n < 128; ++n) EXPECT_EQ(word(o, n), word(expected, n)) << int(c.bodyClass) << " word " << n;
    }
}

TEST(ChipBody, AProtectedSetUpWritesItsCodesOrRefusesALongCode) {
    auto word = [](const std::vector<uint8_t>& o, int n) { return unsigned(o[2 * n] | o[2 * n + 1] << 8); };
    drvtable::DriverBody general;
    struct Case {
        bool enabled;
        const char* code;
        bool result;
        const char* codeAfter;
        unsigned w20, w26, w27, w28;
    } cases[] = {
        // Two characters fill 16 bits of the stream: words 26 and 27 whole, word 28 bits 13-10.
        {true, "AB", true, "AB", 0x2000u | 0x0C00u, 0x1000u, 0x1400u, 0x0800u},
        {true, "ABCD", false, "", 0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu},  // nothing written
        {false, "AB", true, "AB", 0xCFFFu, 0xC0FFu, 0xC0FFu, 0xC0FFu},   // disabled: fields cleared
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> o(128, 0xFF);
        ProtectionCodes codes;
        codes.idEnabled = c.enabled;
        codes.idCode = c.code;
        codes.scope = 3;
        codes.applyId = true;
        EXPECT_EQ(WriteProtectionCodes(o.data(), uint32_t(o.size()), general, codes), c.result) << c.code;
        EXPECT_EQ(codes.idCode, c.codeAfter);
        const unsigned keep = c.result ? 0xC0FFu : 0u;
        EXPECT_EQ(word(o, 20), c.result && c.enabled ? (0xC3FFu | c.w20) : c.w20) << c.code;
        EXPECT_EQ(word(o, 26), c.enabled && c.result ? keep | c.w26 : c.w26) << c.code;
        EXPECT_EQ(word(o, 27), c.enabled && c.result ? keep | c.w27 : c.w27) << c.code;
        EXPECT_EQ(word(o, 28), c.enabled && c.result ? keep | c.w28 : c.w28) << c.code;
        EXPECT_EQ(word(o, 29), c.result ? 0xC0FFu : 0xFFFFu) << c.code;
    }
}

TEST(ChipBody, PackageNameOfAFile) {
    for (auto [name, package] : {std::pair{"demo_package SOP8 .otp", "SOP8"}, {"a.Package.DIP16.b.mtp", ".DIP16.B"},
                                 {"noname.otp", ""}, {"PACKAGE", ""}, {"x.y.PACKAGEDIP", ""}, {"PACKAGE.otp", ""}})
        EXPECT_EQ(PackageFromFileName(name), package) << name;
}

TEST(HexValueEdit, TakesHexDigitsUpToItsLimit) {
    struct Case {
        int length, max;
        bool hexOnly;
        char32_t ch;
        bool accepted;
    } cases[] = {
        {0, 4, true, 'a', true},  {0, 4, true, 'F', true},  {0, 4, true, '9', true}, {0, 4, true, 'g', false},
        {0, 4, true, ' ', false}, {0, 4, true, 22, true},   {4, 4, true, 'a', false}, {4, 4, true, 8, true},
        {4, 4, false, 'x', false}, {3, 4, false, 'x', true}, {99, -1, true, 'c', true}, {0, 0, true, 8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexValueAccepts(c.length, c.max, c.hexOnly, c.ch), c.accepted)
            << c.length << "/" << c.max << "/" << c.hexOnly << "/" << uint32_t(c.ch);
}

class MainDlgTest : public ::testing::Test {
protected:
    void SetUp() override { config_ = std::make_unique<bltest::ScopedEnv>("XDG_CONFIG_HOME", dir_.path().c_str()); }
    CProgrammerApp& App(const std::string& config = bstest::kFullConfig, const std::set<std::string>& without = {},
                        const std::string& ddf = "ddfstub") {
        app_ = std::make_unique<CProgrammerApp>(bstest::MakeProgramFolder(dir_, config, without, ddf),
                                                plat::Settings(dir_ / "registry.ini"));
        EXPECT_TRUE(app_->InitInstance());
        return *app_;
    }
    bltest::TempDir dir_;
    std::unique_ptr<bltest::ScopedEnv> config_;
    std::unique_ptr<CProgrammerApp> app_;
    programming::ProgrammerStateBlock block_;
};

TEST_F(MainDlgTest, StartUpBuildsThePanelAndAConfigWithoutFileMenuFailsIt) {
    {
        plat::MessageRecorder box;
        CWriterMainDlg dlg(App(), &block_);
        EXPECT_EQ(block_.showStatus, 1);
        ASSERT_TRUE(dlg.OnInitDialog()) << testing::PrintToString(box.texts());
        EXPECT_EQ(box.count(), 0u);
        EXPECT_EQ(dlg.title, "Corvane");
        EXPECT_EQ(dlg.texts[kCtlVerifyCodeHidden], "N/A");
        EXPECT_EQ(dlg.texts[kCtlBlankCheck], "Blank Check");
        // The operations' tips say what each does; a control without a tip text names itself.
        EXPECT_EQ(dlg.tips[kCtlBlankCheck], "Check if IC is blank");
        EXPECT_EQ(dlg.tips[kCtlProgram], "Write data in writer to IC");
        EXPECT_EQ(dlg.tips[kCtlVerify], "Check if data in writer and IC is the same");
        EXPECT_EQ(dlg.tips[kCtlLock], "Lock IC");
        EXPECT_EQ(dlg.tips[kCtlRead], "Read data in IC to writer");
        EXPECT_EQ(dlg.tips[kCtlCheckId], "Check ID");
        EXPECT_TRUE(Shaped(dlg.texts[kCtlDriverVersion], "DRV: 99999999-9999"))
            << dlg.texts[kCtlDriverVersion];
        EXPECT_FALSE(dlg.shown[kCtlSecurityMode]);
        ASSERT_NE(dlg.menu.FindPopup("&Language"), nullptr);
        EXPECT_EQ(dlg.menu.Find(kFirstLanguageCommand)->text, "English");
        EXPECT_NE(dlg.link.funOperate, nullptr);
        // The title's suffix.
        dlg.SetTitleSuffix("a.otp");
        EXPECT_EQ(dlg.title, "Corvane  -  a.otp");
    }
    // The mended fault: the start-up fails with the message and the process goes on.
    plat::MessageRecorder box;
    CWriterMainDlg dlg(App("[BasicSetting]\nSW_NAME=Corvane\n[Main_Menu]\n&Tool=1\n"), &block_);
    int ended = 0;
    dlg.endDialog = [&](int) { ++ended; };
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Config.ini Error!"});
    EXPECT_EQ(box.messages()[0].caption, "Error");
    EXPECT_FALSE(dlg.started);
}

// A language chosen from the menu translates the panel's captions and its tips again.
TEST_F(MainDlgTest, AChosenLanguageTranslatesTheCaptionsAndTips) {
    CProgrammerApp& app = App();
    const std::string langs = dir_ / "prog/languages";
    ASSERT_EQ(unlink(langs.c_str()), 0);
    plat::MakeDirectories(langs);
    const auto english = plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/languages/English.lang");
    ASSERT_TRUE(english);
    dir_.Write("prog/languages/English.lang", *english);
    dir_.Write("prog/languages/Test.lang",
               "[descriptor]\nACP=99999\nlangname=Test\n[Test.lang]\nCheck if IC is blank=Leer?\n"
               "Blank Check=Leerprobe\n");
    plat::MessageRecorder box;
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog()) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg.tips[kCtlBlankCheck], "Check if IC is blank");
    const int test = app.FindLanguageFile("Test.lang");
    ASSERT_GE(test, 0);
    dlg.OnLanguage(kFirstLanguageCommand + test);
    EXPECT_EQ(dlg.texts[kCtlBlankCheck], "Leerprobe");
    EXPECT_EQ(dlg.tips[kCtlBlankCheck], "Leer?");
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

TEST_F(MainDlgTest, BindingNamesTheLibraryThatFailed) {
    struct Case {
        std::set<std::string> without;
        const char* ddf;
        int withWriter;
        const char* message;  // null: bound
    } cases[] = {
        {{"sealpack.so"}, "ddfstub", 1, "ERR_0013: Load sealpack.dll failed !"},
        {{"ddfmaker.so"}, "ddfstub", 1, "ERR_0006: Find no ddfmaker.DLL !"},
        {{}, "ddfstub_nogetarea", 1, "ERR_0007: Load ddfmaker.DLL failed !"},
        {{}, "ddfstub_nomodify", 1, nullptr},
        {{"hidlink.so"}, "ddfstub", 1, "ERR_0009: Load BURNSEQ.DLL failed !"},
        {{"burncmd.so"}, "ddfstub", 1, "ERR_0009: Load BURNSEQ.DLL failed !"},
        {{"burnseq.so"}, "ddfstub", 1, "ERR_0008: Find no BURNSEQ.DLL !"},
        {{"hidlink.so", "burnseq.so"}, "ddfstub", 0, nullptr},
    };
    for (const Case& c : cases) {
        bltest::TempDir dir;
        CProgrammerApp app(bstest::MakeProgramFolder(dir, bstest::kFullConfig, c.without, c.ddf),
                           plat::Settings(dir / "registry.ini"));
        plat::MessageRecorder box;
        CWriterMainDlg dlg(app, &block_);
        int ended = 0;
        dlg.endDialog = [&](int answer) { ended = answer; };
        const int bound = dlg.BindProgrammingLibraries(c.withWriter);
        const std::string label = c.message ? c.message : "bound";
        if (!c.message) {
            EXPECT_EQ(bound, 1) << label;
            EXPECT_EQ(box.count(), 0u) << label;
            continue;
        }
        EXPECT_EQ(bound, 0) << label;
        EXPECT_EQ(box.texts(), std::vector<std::string>{c.message});
        // The exit routine ends the window and keeps its settings for the user; Config.ini stays.
        EXPECT_EQ(ended, kDialogCancel) << label;
        EXPECT_EQ(plat::ini::GetString(app.settingsPath(), "Setting", "VDD Detection"), "On") << label;
        EXPECT_EQ(plat::ini::GetInt(app.configPath(), "Main_Menu", "&File", 0), 1) << label;
    }
    // Without a Config.ini the exit routine makes none (one without its File menu would stop the
    // next start).
    bltest::TempDir dir;
    CProgrammerApp app(bstest::MakeProgramFolder(dir, "", {"sealpack.so"}), plat::Settings(dir / "registry.ini"));
    plat::MessageRecorder box;
    CWriterMainDlg dlg(app, &block_);
    EXPECT_EQ(dlg.BindProgrammingLibraries(1), 0);
    EXPECT_FALSE(plat::FileExists(app.configPath()));
}

TEST_F(MainDlgTest, AChosenChipFillsTheImageTabsAndHexView) {
    plat::MessageRecorder box;
    // The device image builder the suite ships.
    auto dlg = std::make_unique<CWriterMainDlg>(App(bstest::kFullConfig, {}, ""), &block_);
    ASSERT_TRUE(dlg->OnInitDialog());
    const std::vector<std::string> chips = dlg->ChipNames();
    ASSERT_FALSE(chips.empty());
    for (const std::string& chip : chips) {
        ASSERT_EQ(dlg->LoadIc(chip, false), 1) << chip << testing::PrintToString(box.texts());
        const drvtable::DriverBody* b = dlg->body();
        ASSERT_NE(b, nullptr) << chip;
        EXPECT_EQ(block_.codeSize, int32_t(2 * b->romWords)) << chip;
        EXPECT_EQ(block_.optionSize, int32_t(OptionBufferSize(*b))) << chip;
        EXPECT_EQ(block_.dataSize, int32_t(b->eepromSize)) << chip;
        ASSERT_NE(block_.icRecord, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block_.icRecord)), b->name);
        ASSERT_FALSE(dlg->tabs.empty()) << chip;
        EXPECT_EQ(dlg->tabs[0], "Code");
        EXPECT_EQ(dlg->icList.at(0), b->name);
        // The code tab: words with an address of 8 digits over the whole code buffer.
        EXPECT_EQ(dlg->hex.data, block_.codeBuffer);
        EXPECT_EQ(dlg->hex.length, block_.codeSize);
        EXPECT_EQ(dlg->hex.addressDigits, 8);
        EXPECT_EQ(dlg->hex.unitSize, 2);
        EXPECT_TRUE(Shaped(dlg->texts[kCtlChecksum], "XXXXH") && dlg->texts[kCtlChecksum].size() == 5) << chip;
        if (block_.optionSize == 64) {
            dlg->OnAreaTabChanged(1);
            EXPECT_EQ(dlg->hex.length, 32) << chip;
            dlg->fullRangeOption = true;
            dlg->OnAreaTabChanged(1);
            EXPECT_EQ(dlg->hex.length, 64) << chip;
            dlg->fullRangeOption = false;
        }
        EXPECT_EQ(app_->currentFile.substr(0, b->name.size()), b->name);
        // The builder made the chip's device image for the writer.
        EXPECT_TRUE(block_.deviceDescription.present()) << chip;
    }
    EXPECT_EQ(box.count(), 0u);
    // A chip the driver does not list: the Part's message and no chip.
    EXPECT_EQ(dlg->LoadIc("QX00NONE", false), 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0028: The specfied IC is invalid !"});
    EXPECT_EQ(dlg->body(), nullptr);
    EXPECT_EQ(block_.codeBuffer, nullptr);
    EXPECT_TRUE(dlg->tabs.empty());
    // Destroying the window frees the buffers and clears the whole block, run mode included.
    ASSERT_EQ(dlg->LoadIc(chips[0], false), 1);
    block_.runMode = 1;
    dlg.reset();
    EXPECT_EQ(block_.codeBuffer, nullptr);
    EXPECT_EQ(block_.icRecord, nullptr);
    EXPECT_EQ(block_.runMode, 0);
    EXPECT_EQ(block_.showStatus, 0);
}

// The software mode, IC detection, power-on reset and IC protection follow the chip the profile
// names last: a reload keeps what the user changed since, a restart on that chip brings it back,
// another chip keeps the settings and becomes the one named.
TEST_F(MainDlgTest, TheChipsSettingsComeBackWithTheChipTheProfileNamesLast) {
    CProgrammerApp& app = App();
    plat::AppProfile& profile = app.profile();
    auto settings = [](const CWriterMainDlg& d) {
        return std::vector<int32_t>{d.softwareDebug, d.icDetect, d.powerDownBetweenOps, d.icProtection};
    };
    auto stored = [&] {
        std::vector<std::string> v;
        for (const char* key : {"SWMode", "DetectIC", "PowerOnReset", "ICProtection"})
            v.push_back(profile.GetString("Parameter", key));
        return v;
    };
    {
        CWriterMainDlg dlg(app, &block_);
        ASSERT_TRUE(dlg.OnInitDialog());
        ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
        CInternalFunctionsDlg page(app);
        dlg.FillInternalFunctions(page);
        page.values[CInternalFunctionsDlg::kSoftwareMode] = 1;
        page.values[CInternalFunctionsDlg::kPowerDown] = 1;
        dlg.ApplyInternalFunctions(page);
        EXPECT_EQ(stored(), (std::vector<std::string>{"1", "0", "1", "0"})) << "written as the user changes them";
        ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
        EXPECT_EQ(settings(dlg), (std::vector<int32_t>{1, 0, 1, 0})) << "a reload undoes nothing";
        EXPECT_EQ(block_.stepTexts, 1);
    }
    const struct {
        const char* lastIc;
        const char* chip;
        bool takenBack;
    } cases[] = {
        {"QX48C10", "QX48C10", true},   // the same chip after a restart
        {"qx48c10", "QX48C10", true},   // letter case does not count
        {"QX48R30", "QX48C10", false},  // another chip
        {"", "QX48C10", false},         // none named yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastIc);
        profile.WriteString("Parameter", "LastIC", c.lastIc);
        for (const char* key : {"SWMode", "DetectIC", "PowerOnReset", "ICProtection"})
            profile.WriteString("Parameter", key, "1");
        profile.WriteString("Parameter", "PowerOnReset", "7");  // not a switch's value: left alone
        CWriterMainDlg dlg(app, &block_);
        ASSERT_TRUE(dlg.OnInitDialog());
        ASSERT_EQ(dlg.LoadIc(c.chip, false), 1);
        EXPECT_EQ(settings(dlg), c.takenBack ? (std::vector<int32_t>{1, 1, 0, 1}) : (std::vector<int32_t>{0, 0, 0, 0}));
        EXPECT_EQ(stored(), c.takenBack ? (std::vector<std::string>{"1", "1", "0", "1"})
                                        : (std::vector<std::string>{"0", "0", "0", "0"}));
        EXPECT_EQ(profile.GetString("Parameter", "LastIC"), c.chip);
    }
}

// The buzzer volume: refused on the Plus writer (kind 1), which has none; taken by every other
// kind, the Pro's SC variant too.
TEST_F(MainDlgTest, TheBuzzerIsRefusedOnThePlusWriterOnly) {
    CWriterMainDlg dlg(App(), &block_);
    plat::MessageRecorder box;
    const struct {
        uint8_t model, type;
        bool taken;
    } cases[] = {{1, 0, false}, {3, 1, true}, {3, 0, true}, {0, 0, true}, {5, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.model) * 10 + c.type);
        box.Clear();
        block_.writerModel = c.model;
        block_.writerType = c.type;
        dlg.buzzer = 3;
        dlg.OnBuzzer(kCmdBuzzerMute);
        EXPECT_EQ(dlg.buzzer, c.taken ? 1 : 3);
        EXPECT_EQ(box.texts(), c.taken ? std::vector<std::string>{}
                                       : std::vector<std::string>{
                                             "Buzzer functions are only for InkpressPro Firmware V010D or later version!"});
    }
}

TEST_F(MainDlgTest, AProtectedSetUpIsRecordedForTheWriterOnLineInTheChosenFolder) {
    CWriterMainDlg dlg(App(), &block_);
    dlg.app.currentFile = "C:\\work\\a.OTP";
    dlg.packageName = "SOP8";
    const std::string folder = dir_.path();
    std::string title;
    dlg.browseForFolder = [&](const std::string& t) -> std::optional<std::string> {
        title = t;
        return std::nullopt;
    };
    dlg.writerSerial[0] = 1;
    dlg.writerSerial[1] = 2;
    dlg.writerSerial[2] = 10;
    dlg.writerSerial[3] = 3;
    EXPECT_EQ(dlg.runner.WriteSnInformation("Lot 4", "Smart", 1, "AB7"), SnWrite::kFailed);  // no folder picked
    EXPECT_EQ(title, "Select InformationForSN.dat path way.");
    EXPECT_TRUE(dir_.Read(kSnInformationFile).empty());
    dlg.browseForFolder = [&](const std::string&) -> std::optional<std::string> { return folder; };
    ASSERT_EQ(dlg.runner.WriteSnInformation("Lot 4", "Smart", 1, "AB7"), SnWrite::kWritten);
    EXPECT_EQ(plat::ini::GetString(dir_ / kSnInformationFile, "SN_INFO", "12103", ""), "Lot 4, Smart, a.OTP, SOP8, 1, AB7");
    dlg.writerSerial = {};
    EXPECT_EQ(dlg.runner.WriteSnInformation("Lot 5", "Smart", 1, "AB7"), SnWrite::kNoSerial);
}

// With the identification code on, a click on a checksum scope puts that scope and the checksum
// and verify code then shown into the option words (general places: V over words 20-23, S over
// words 23-25, bits 8-13), so that a locked chip's checksum reads against them; with it off the
// option words stay as they are.
TEST_F(MainDlgTest, TheShownCodesAndScopeGoIntoTheOptionWordsWhileTheIdentificationCodeIsOn) {
    CWriterMainDlg dlg(App(), &block_);
    auto body = std::make_unique<drvtable::DriverBody>();
    body->optionWords = 64;
    body->romWords = 0x100;
    app_->driverTable().SetCurrentBody(std::move(body));
    dlg.image.SetArea(Area::Program, 0x200, 0);
    for (uint32_t i = 0; i < 0x200; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 13 + 7);
    dlg.image.SetArea(Area::Option, 128, 0);
    dlg.image.ToStateBlock(block_);
    const uint8_t* o = dlg.image.area(Area::Option);
    auto word = [&](int n) { return unsigned(o[2 * n] | o[2 * n + 1] << 8); };
    auto bits = [&](int n, int first, int width) { return word(n) >> first & ((1u << width) - 1); };

    dlg.OnChecksumScopeClicked(kScopeProgram);
    EXPECT_EQ(std::vector<uint8_t>(o, o + 128), std::vector<uint8_t>(128, 0)) << "the code is off";

    dlg.idCodeEnabled = 1;
    for (const auto& [radio, field] : {std::pair{kScopeProgram, 1u}, {kScopeProgramOption, 2u}, {kScopeAll, 3u}}) {
        SCOPED_TRACE(radio);
        dlg.OnChecksumScopeClicked(radio);
        const unsigned shownSum = unsigned(std::stoul(dlg.texts[kCtlChecksum], nullptr, 16));
        const unsigned shownCrc = unsigned(std::stoul(dlg.texts[kCtlVerifyCode], nullptr, 16));
        EXPECT_EQ(bits(20, 10, 2), field);
        EXPECT_EQ(bits(20, 8, 2) << 14 | bits(21, 8, 6) << 8 | bits(22, 8, 6) << 2 | bits(23, 12, 2), shownSum);
        EXPECT_EQ(bits(23, 8, 4) << 12 | bits(24, 8, 6) << 6 | bits(25, 8, 6), shownCrc);
        EXPECT_NE(shownCrc, 0u);
    }
    // A short option image keeps words 20-29 for the chip's own options.
    dlg.image.SetArea(Area::Option, 64, 0);
    dlg.image.ToStateBlock(block_);
    dlg.OnChecksumScopeClicked(kScopeAll);
    EXPECT_EQ(std::vector<uint8_t>(dlg.image.area(Area::Option), dlg.image.area(Area::Option) + 64),
              std::vector<uint8_t>(64, 0));
}

TEST_F(MainDlgTest, ConfirmedCodesGoIntoTheOptionWordsAndStartThePasswordPeriod) {
    CWriterMainDlg dlg(App(), &block_);
    auto body = std::make_unique<drvtable::DriverBody>();
    body->optionWords = 64;  // words 20-29 are the codes' (general group)
    app_->driverTable().SetCurrentBody(std::move(body));
    const drvtable::DriverBody general = *dlg.body();
    dlg.image.SetArea(Area::Option, 128, 0);
    // The verify and second codes are those the checksum display shows.
    dlg.texts[kCtlChecksum] = "C3A5H";
    dlg.texts[kCtlVerifyCode] = "9E37H";
    ASSERT_TRUE(dlg.runner.ApplyProtectionCodes(false, true, true));
    std::vector<uint8_t> want(128, 0);
    ProtectionCodes codes;
    codes.scope = 3;
    codes.verify = 0xC3A5;
    codes.second = 0x9E37;
    codes.applyVerify = codes.applySecond = true;
    ASSERT_TRUE(WriteProtectionCodes(want.data(), 128, general, codes));
    EXPECT_EQ(std::vector<uint8_t>(dlg.image.area(Area::Option), dlg.image.area(Area::Option) + 128), want);
    EXPECT_NE(want, std::vector<uint8_t>(128, 0));
    // Word 20 bits 10-11 take the checksum scope the radio buttons give.
    for (const auto& [radio, field] : {std::pair{kScopeProgram, 1}, {kScopeProgramOption, 2}, {kScopeAll, 3}}) {
        dlg.choices.scope = radio;
        ASSERT_TRUE(dlg.runner.ApplyProtectionCodes(false, false, false));
        const uint8_t* word20 = dlg.image.area(Area::Option) + 40;
        EXPECT_EQ((word20[0] | word20[1] << 8) >> 10 & 3, field) << radio;
    }
    dlg.choices.scope = 0;
    // The confirmed code ends at its first blank; a password mode starts 20 seconds afresh, which
    // timer 2 counts down to its end.
    dlg.countdown = 3;
    ASSERT_TRUE(dlg.runner.ConfirmIdentificationCode(true, 1, "AB C"));
    EXPECT_EQ(dlg.idCode, "AB");
    EXPECT_EQ(dlg.idCodeLength, 2);
    EXPECT_EQ(dlg.passwordMode, 1);
    EXPECT_EQ(dlg.countdown, 20);
    EXPECT_TRUE(dlg.countdownRunning);
    int ticks = 0;
    while (dlg.OnCountdownTick()) ++ticks;
    EXPECT_EQ(ticks, 20);
    EXPECT_FALSE(dlg.countdownRunning);
    // Without a password mode the period is left alone.
    ASSERT_TRUE(dlg.runner.ConfirmIdentificationCode(true, 0, "XYZ"));
    EXPECT_FALSE(dlg.countdownRunning);
    EXPECT_EQ(dlg.passwordMode, 0);
    // A code too long is refused and cleared.
    plat::MessageRecorder box;
    EXPECT_FALSE(dlg.runner.ConfirmIdentificationCode(true, 0, "ABCD"));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Error Identification Code!"});
    EXPECT_TRUE(dlg.idCode.empty());
}

TEST_F(MainDlgTest, LockRangesComeFromSetOptionBits) {
    CWriterMainDlg dlg(App(), &block_);
    auto body = std::make_unique<drvtable::DriverBody>();
    body->optionWords = 16;
    // Word 1 bit 3 and word 2 bit 0 (set), word 1 bit 4 (clear), word 40 (past the option area).
    body->partialLock = {{1, 3, 0, 1}, {1, 4, 2, 2}, {2, 32, 5, 6}, {40, 0, 7, 7}};
    app_->driverTable().SetCurrentBody(std::move(body));
    dlg.image.SetArea(Area::Option, 64, 0);
    dlg.image.area(Area::Option)[2] = 0x08;
    dlg.image.area(Area::Option)[4] = 0x01;
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(dlg.GetLockRanges(), (R{{0, 0x1FF}, {0x500, 0x6FF}}));
}

TEST_F(MainDlgTest, EmulatedEepromNamesTheDataTabAndScope) {
    CWriterMainDlg dlg(App(), &block_);
    auto b = std::make_unique<drvtable::DriverBody>();
    b->romWords = 16;
    b->optionWords = 4;
    b->eepromSize = 64;
    b->extraSize = 32;
    app_->driverTable().SetCurrentBody(std::move(b));
    dlg.image.SetArea(Area::Program, 32);
    dlg.image.SetArea(Area::Option, 64);
    dlg.image.SetArea(Area::Data, 64);
    dlg.image.SetArea(Area::Voice, 32);
    dlg.emulatedEeprom = 1;
    dlg.RebuildAreaTabs();
    dlg.UpdateCheckBoxes();
    EXPECT_EQ(dlg.tabs, (std::vector<std::string>{"Code", "Option", "Emulated EEPROM", "Voice"}));
    EXPECT_EQ(dlg.texts[kCtlScopeAll], "Code+Option+Emulated EEPROM");
    dlg.OnAreaTabChanged(2);
    EXPECT_EQ(dlg.hex.unitSize, 2);
    EXPECT_EQ(dlg.hex.addressDigits, 4);
    dlg.emulatedEeprom = 0;
    dlg.RebuildAreaTabs();
    dlg.OnAreaTabChanged(2);
    EXPECT_EQ(dlg.tabs[2], "Data");
    EXPECT_EQ(dlg.hex.addressDigits, 6);
    EXPECT_EQ(dlg.hex.unitsPerRow, 8);
    // The identification code's countdown.
    dlg.countdown = 2;
    dlg.countdownRunning = true;
    EXPECT_TRUE(dlg.OnCountdownTick());
    EXPECT_TRUE(dlg.OnCountdownTick());
    EXPECT_FALSE(dlg.OnCountdownTick());
    EXPECT_FALSE(dlg.countdownRunning);
}

TEST_F(MainDlgTest, TheLowVoltageMarkFollowsTheBodyClass) {
    CWriterMainDlg dlg(App(), &block_);
    struct Case {
        uint8_t bodyClass;
        uint32_t optionBytes;
        int byte;  // the byte of the option area that holds the mark, -1: none
        uint8_t mask;
    } cases[] = {{16, 32, 6, 0x08}, {29, 128, 112, 0x02}, {23, 64, 16, 0x02}, {0, 64, 61, 0x01}, {0, 32, -1, 0},
                 {19, 64, -1, 0}};
    for (const Case& c : cases) {
        auto b = std::make_unique<drvtable::DriverBody>();
        b->bodyClass = c.bodyClass;
        app_->driverTable().SetCurrentBody(std::move(b));
        dlg.image.SetArea(Area::Option, c.optionBytes, 0);
        dlg.ApplyVoltageCode(1);
        for (uint32_t i = 0; i < c.optionBytes; ++i)
            EXPECT_EQ(dlg.image.area(Area::Option)[i], int(i) == c.byte ? c.mask : 0) << int(c.bodyClass) << "@" << i;
        dlg.ApplyVoltageCode(0);
        for (uint32_t i = 0; i < c.optionBytes; ++i) EXPECT_EQ(dlg.image.area(Area::Option)[i], 0) << int(c.bodyClass);
    }
}

TEST_F(MainDlgTest, ExitIsRefusedWhileTheWriterRuns) {
    plat::MessageRecorder box;
    // A name of its own: the console window it opens is seen by every test process.
    CWriterMainDlg dlg(App("[BasicSetting]\nSW_NAME=CorvaneExitTest\n[Main_Menu]\n&File=1\n"), &block_);
    int ended = 0;
    dlg.endDialog = [&](int answer) { ended = answer; };
    dlg.panelEnabled = false;
    EXPECT_FALSE(dlg.OnExit());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Cannot exit program when the writer is running !"});
    EXPECT_EQ(ended, 0);
    dlg.panelEnabled = true;
    dlg.buzzer = 1;
    // An open window-command console hears that the window closes.
    std::vector<uint32_t> codes;
    const plat::Hwnd console = plat::CreateChannelWindow(
        "", "CorvaneExitTest - Window Command Mode", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
            if (m.message == plat::WM_COPYDATA) codes.push_back(m.dwData());
            return 0;
        });
    ASSERT_NE(console, 0u);
    EXPECT_TRUE(dlg.OnExit());
    plat::DestroyChannelWindow(console);
    EXPECT_EQ(codes, std::vector<uint32_t>{767});
    EXPECT_EQ(ended, kDialogCancel);
    EXPECT_EQ(plat::ini::GetString(app_->settingsPath(), "Setting", "Buzzer_Sound"), "1");
    // The speed chosen again says nothing; another one asks for a new download.
    box.Clear();
    dlg.speedIndex = 1;
    dlg.OnProgrammingSpeed(kCmdFirstSpeed + 1);
    EXPECT_EQ(box.count(), 0u);
    dlg.OnProgrammingSpeed(kCmdFirstSpeed);
    EXPECT_EQ(dlg.speedIndex, 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{
                               "You need to execute 'Menu/File/Download' to download your setting to writer"});
    // A changed image asks to be saved before the window closes; No closes it all the same.
    box.Clear();
    ended = 0;
    dlg.app.currentFile = dir_.Write("x.otp", "");
    dlg.modified = true;
    box.QueueAnswer(plat::IDNO);
    EXPECT_TRUE(dlg.OnExit());
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.messages()[0].caption, "Confirm");
    EXPECT_EQ(ended, kDialogCancel);
}

// A sequencer for the poll: a writer that answers once `present` is set, as model 0 with
// firmware 0x0B12.
struct FakeWriter {
    static inline bool present = false, connected = false;
    static inline bool fault = false;    // the status operation reports a hardware fault (3)
    static inline int statusAnswer = 0;  // what the status operation of a connected writer gives
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static inline std::vector<int> ops;
    static int FunOperate(int op, int, int, int, int, int) {
        ops.push_back(op);
        if (op == 19) {
            block->writerState = fault ? 3 : connected ? 0 : 1;
            if (connected && !fault) return statusAnswer;
        }
        if (op == 12) {
            connected = present;
            return present ? 0 : 9;
        }
        if (op == 13) connected = false;
        if (op == 17) block->firmwareVersion = 0x0B12;
        // The writer information: the firmware word at offset 2, the table's Pro code that a chip
        // the table does not name asks for.
        if (op == 50 && block->generalBuffer.size >= 8) block->generalBuffer.data[2] = 0x36, block->generalBuffer.data[3] = 0x01;
        return 0;
    }
};

// Security Mode asks the writer and offers the firmware update when its firmware is the other
// mode's (the SC firmware is the security mode's).
TEST_F(MainDlgTest, SecurityModeOffersTheFirmwareUpdateForTheOtherModesFirmware) {
    CWriterMainDlg dlg(App(), &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.link.funOperate = [](int, int, int, int, int, int) { return 0; };
    const struct {
        bool on;
        uint8_t writerType;
        bool update;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 1, true}, {false, 0, false}};
    for (const auto& c : cases) {
        plat::MessageRecorder box;
        block_.writerType = c.writerType;
        EXPECT_EQ(dlg.OnSecurityMode(c.on), c.update) << c.on << " " << int(c.writerType);
        EXPECT_EQ(dlg.securityMode, c.on);
        EXPECT_EQ(dlg.shown[kCtlSecurityMode], c.on);
        EXPECT_EQ(box.count(), c.update ? 1u : 0u);
        if (c.update) {
            EXPECT_NE(box.texts()[0].find(c.on ? "not apply for security mode" : "not apply for non-security mode"),
                      std::string::npos);
        }
    }
}

TEST_F(MainDlgTest, ThePollConnectsTheWriterAndOpensTheChipMenu) {
    plat::MessageRecorder box;
    CProgrammerApp& app = App();
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_TRUE(dlg.StatusTimerWanted());
    EXPECT_FALSE(dlg.menu.Find(kCmdSelectIc)->enabled);  // no writer yet
    // The status lines the poll sends the window, and what each poll says of the writer (275).
    std::vector<std::string> said;
    std::vector<uint32_t> writer;
    const plat::Hwnd main = plat::CreateChannelWindow("", "PollStatusLines", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message != plat::WM_COPYDATA || m.dwData() != kMsgStatus) return 1;
        if (m.wParam == kStatusWriter) writer.push_back(m.data.size() == 4 ? plat::U32At(m.data, 0) : 99);
        else said.emplace_back(m.data.substr(0, m.data.find('\0')));
        return 1;
    });
    ASSERT_NE(main, 0u);
    app.mainWindow = main;
    FakeWriter::block = &block_;
    dlg.link.funOperate = &FakeWriter::FunOperate;
    // The first poll without a writer says so, the next one says nothing new.
    for (int i = 0; i < 2; ++i) {
        FakeWriter::ops.clear();
        dlg.PollWriter();
        dlg.ApplyPoll();
        EXPECT_EQ(FakeWriter::ops, (std::vector<int>{19, 13, 12, 19, 13}));
        EXPECT_EQ(dlg.connectionStatus, 1);
        EXPECT_EQ(dlg.writerInitialised, 0);
        EXPECT_EQ(said, std::vector<std::string>{"Unable to connect to writer"}) << i;
    }
    // The first poll changed the status, the second nothing: the writer is not there.
    EXPECT_EQ(writer, (std::vector<uint32_t>{1, 0}));
    FakeWriter::present = true;
    FakeWriter::ops.clear();
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_EQ(writer, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(said, (std::vector<std::string>{"Unable to connect to writer", "Connected to writer"}));
    EXPECT_EQ(FakeWriter::ops, (std::vector<int>{19, 13, 12, 19, 17, 50}));
    // A poll that finds nothing new still tells of a writer whose firmware is taken; in Security
    // Mode it tells nobody.
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_EQ(writer, (std::vector<uint32_t>{1, 0, 1, 1}));
    dlg.securityMode = true;
    dlg.PollWriter();
    dlg.ApplyPoll();
    dlg.securityMode = false;
    EXPECT_EQ(writer.size(), 4u);
    app.mainWindow = 0;
    plat::DestroyChannelWindow(main);
    // The window itself, told so, weighs the writer's firmware again for what it offers.
    const std::string told("\1\0\0\0", 4);
    dlg.writerCode = 0x0B12;
    dlg.OnStatusMessage(kStatusWriter, told);
    EXPECT_FALSE(dlg.menu.Find(kCmdDownload)->enabled);
    dlg.writerCode = 0x0136;
    dlg.OnStatusMessage(kStatusWriter, told);
    EXPECT_TRUE(dlg.menu.Find(kCmdDownload)->enabled);
    EXPECT_EQ(dlg.connectionStatus, 0);
    EXPECT_EQ(dlg.writerInitialised, 1);
    EXPECT_EQ(block_.writerModel, 0);
    EXPECT_EQ(dlg.texts[kCtlFirmwareLabel], "F/W: Inkpress 0136");
    EXPECT_TRUE(dlg.menu.Find(kCmdSelectIc)->enabled);
    EXPECT_EQ(dlg.messages.back(), "Initial Writer OK !");
    // An operation running grays what would start another, and the panel's exit waits.
    dlg.UpdateOperationButtons(true);
    for (int id : {int(kCmdSelectIc), int(kCmdOpen), int(kCmdDownload), kFirstLanguageCommand})
        EXPECT_FALSE(dlg.menu.Find(id)->enabled) << id;
    EXPECT_FALSE(dlg.menu.FindPopup("Download Setting")->enabled);
    EXPECT_FALSE(dlg.panelEnabled);
    dlg.UpdateOperationButtons(false);
    for (int id : {int(kCmdSelectIc), int(kCmdOpen), int(kCmdDownload), kFirstLanguageCommand})
        EXPECT_TRUE(dlg.menu.Find(id)->enabled) << id;
    EXPECT_TRUE(dlg.panelEnabled);
    // A writer that answers is not connected again.
    FakeWriter::ops.clear();
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_EQ(FakeWriter::ops, (std::vector<int>{19}));
    // A writer still starting up says so once, grays the writer's commands meanwhile, and says
    // when it is ready.
    const size_t lines = dlg.messages.size();
    FakeWriter::statusAnswer = 253;
    for (int i = 0; i < 2; ++i) {
        dlg.PollWriter();
        dlg.ApplyPoll();
    }
    EXPECT_FALSE(dlg.menu.Find(kCmdSelectIc)->enabled);
    FakeWriter::statusAnswer = 0;
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_TRUE(dlg.menu.Find(kCmdSelectIc)->enabled);
    EXPECT_EQ(std::vector<std::string>(dlg.messages.begin() + std::ptrdiff_t(lines), dlg.messages.end()),
              (std::vector<std::string>{"Initial Writer ......", "Initial Writer OK !"}));
    // A writer in hardware fault loses its identity: model, firmware word, label and readiness.
    FakeWriter::fault = true;
    dlg.PollWriter();
    dlg.ApplyPoll();
    FakeWriter::fault = false;
    EXPECT_EQ(block_.writerModel, 9);
    EXPECT_EQ(block_.firmwareVersion, 0);
    EXPECT_EQ(dlg.texts[kCtlFirmwareLabel], "");
    EXPECT_EQ(dlg.writerInitialised, 0);
    EXPECT_EQ(box.count(), 0u);
}

// The lines of the status list also go to an open window-command console, as they stand in the
// list (a writer text's failing address decoded), in the window's own modes only.
TEST_F(MainDlgTest, TheStatusListsLinesReachTheWindowCommandConsole) {
    plat::MessageRecorder box;
    CProgrammerApp& app = App();
    app.block = &block_;  // as the host's InitModule gives it
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    std::vector<std::pair<uint32_t, std::string>> heard;
    const plat::Hwnd console = plat::CreateChannelWindow(
        "", app.swName() + " - Window Command Mode", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
            if (m.message == plat::WM_COPYDATA) heard.emplace_back(m.dwData(), m.data.substr(0, m.data.find('\0')));
            return 1;
        });
    ASSERT_NE(console, 0u);
    const struct {
        int runMode;
        uint32_t code;
        const char* text;
        std::vector<std::pair<uint32_t, std::string>> heard;
    } cases[] = {
        {0, 256, "Blank Checking ......", {{kConsoleText, "Blank Checking ......"}}},
        {0, 256, "Checksum error $$$FFFF", {{kConsoleText, "Checksum error(ERR_?\?\?\?,SEL_?\?\?\?)"}}},
        {1, 257, "Verify fail", {{kConsoleRemoteText, "Verify fail"}}},
        {0, 272, "", {}},  // the bar's range (0 to 16): not a line
        {2, 256, "Programming ......", {}},  // the command line prints its own
    };
    for (const auto& c : cases) {
        heard.clear();
        block_.runMode = c.runMode;
        dlg.OnStatusMessage(c.code, c.code == 272 ? std::string("\0\0\0\0\x10\0\0\0", 8) : std::string(c.text));
        EXPECT_EQ(heard, c.heard) << c.text;
    }
    block_.runMode = 0;
    // The poll's own lines go there as well.
    heard.clear();
    FakeWriter::block = &block_;
    FakeWriter::present = true;
    FakeWriter::connected = false;
    FakeWriter::statusAnswer = 0;
    dlg.link.funOperate = &FakeWriter::FunOperate;
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<uint32_t, std::string>(kConsoleText, "Initial Writer OK !")),
              heard.end())
        << testing::PrintToString(heard);
    FakeWriter::present = FakeWriter::connected = false;
    plat::DestroyChannelWindow(console);
    // Without a console the lines stay in the list: no box.
    dlg.OnStatusMessage(256, "Blank Checking ......");
    EXPECT_EQ(dlg.messages.back(), "Blank Checking ......");
    app.block = nullptr;
    dlg.OnStatusMessage(257, "Verify fail");
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A Pro-model writer whose information block is what the test gives (op 50 fails when unset).
struct ProWriter {
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static inline std::vector<int> ops;
    static inline std::vector<uint8_t> info;
    static int FunOperate(int op, int, int, int, int, int) {
        ops.push_back(op);
        if (op == 19) block->writerState = 1;
        if (op == 12) return 3;
        if (op == 50) {
            if (info.empty() || block->generalBuffer.size < 8) return 0xFFFF;
            std::copy(info.begin(), info.end(), block->generalBuffer.data);
        }
        return 0;
    }
};

TEST_F(MainDlgTest, TheFirmwareCheckOfAConnectAnswerStopsAWriterItCannotUse) {
    plat::MessageRecorder box;
    CWriterMainDlg dlg(App(), &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    ProWriter::block = &block_;
    dlg.link.funOperate = &ProWriter::FunOperate;
    const struct {
        std::vector<uint8_t> info;
        int status;
        std::vector<int> ops;
    } cases[] = {
        {{}, 3, {19, 13, 12, 50, 13}},                                       // no information: SID-02
        {{1, 2, 0x36, 0x01, 0, 0, 0, 0}, 5, {19, 13, 12, 50, 13}},           // no valid mark: ERR_0039
        {{1, 2, 0x36, 0x01, '=', 0xC2, 0, 0}, 4, {19, 13, 12, 50, 19, 13}},  // valid: connected on
    };
    for (const auto& c : cases) {
        ProWriter::info = c.info;
        ProWriter::ops.clear();
        dlg.PollWriter();
        dlg.ApplyPoll();
        EXPECT_EQ(dlg.connectionStatus, c.status) << c.info.size();
        EXPECT_EQ(ProWriter::ops, c.ops) << c.status;
        EXPECT_EQ(dlg.writerInitialised, 0);
    }
    EXPECT_EQ(box.count(), 0u);
}

// Before a download the Pro writer's firmware is checked: a missing file says so; an update that
// is done leaves Security Mode (the writer runs the chip's usual firmware now), one cancelled keeps it.
// The checksum shown follows the scope button clicked and the "Bootloader" box (the boot-loader
// block in front of the program); outside the window modes it is the whole image's.
TEST_F(MainDlgTest, TheChecksumFollowsTheScopeAndTheBootloaderBox) {
    CWriterMainDlg dlg(App(), &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < 64; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 3 + 1);
    dlg.image.area(Area::Option)[0] = 0x5A;
    dlg.image.ToStateBlock(block_);
    auto shown = [&](int scope) {
        return plat::StrPrintf("%04XH", unsigned(Checksum(dlg.View(), ChecksumRules::Of(dlg.body()), scope)));
    };
    ASSERT_NE(shown(kScopeProgram), shown(kScopeProgramOption));
    // A scope clicked leaves an edited image edited: the save is still asked for.
    dlg.MarkModified();
    for (const int scope : {kScopeProgram, kScopeProgramOption, kScopeAll}) {
        dlg.OnChecksumScopeClicked(scope);
        EXPECT_EQ(dlg.texts[kCtlChecksum], shown(scope)) << scope;
        EXPECT_TRUE(dlg.modified) << scope;
    }
    dlg.OnChecksumScope(kScopeProgram);
    const std::string plain = dlg.texts[kCtlChecksum];
    dlg.fileComments.bootLoader.assign(16, 0x11);
    dlg.busy = 1;
    dlg.OnBootloader(true);
    EXPECT_EQ(dlg.texts[kCtlChecksum], plain);  // not while the window is busy
    dlg.busy = 0;
    dlg.OnBootloader(true);
    EXPECT_NE(dlg.texts[kCtlChecksum], plain);
    EXPECT_EQ(dlg.texts[kCtlChecksum], shown(kScopeProgram));
    dlg.OnBootloader(false);
    EXPECT_EQ(dlg.texts[kCtlChecksum], plain);
    block_.runMode = 2;
    dlg.RefreshChecksums();
    EXPECT_EQ(dlg.texts[kCtlChecksum], shown(kScopeAll));
}

TEST_F(MainDlgTest, AFirmwareUpdateBeforeADownloadLeavesSecurityMode) {
    plat::MessageRecorder box;
    CWriterMainDlg dlg(App(), &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    block_.writerModel = 3;
    dlg.writerCode = 0x0135;
    dlg.securityMode = true;
    bool done = false;
    int opened = 0;
    dlg.firmwareUpdateDialog = [&] { return ++opened, done; };
    EXPECT_FALSE(dlg.EnsureWriterFirmware(false));
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"Update Firmware to proceed",
                                                     "ERR_0040: No F/W File found in directory \"WriterFW\""}));
    plat::MakeDirectories(dlg.app.programFolder() + "/WriterFW");
    dir_.Write("prog/WriterFW/InkpressPro_0136.hex", "");
    for (bool result : {false, true}) {
        done = result;
        EXPECT_EQ(dlg.EnsureWriterFirmware(true), result);
        EXPECT_EQ(dlg.securityMode, !result);
    }
    EXPECT_EQ(opened, 2);
}

TEST(WriterFirmware, TheTableTheFilesAndWhetherAnUpdateIsNeeded) {
    bltest::TempDir dir;
    const std::string fw = dir.path();
    EXPECT_EQ(ExpectedFirmwareCode(0xA118, true, false, 0), 0xE501u);
    EXPECT_EQ(ExpectedFirmwareCode(0x1234, true, false, 0), 0x0136u);  // the generic Pro firmware
    EXPECT_EQ(ExpectedFirmwareCode(0xA118, false, false, 0), 0x0136u);
    EXPECT_EQ(ExpectedFirmwareCode(0, true, true, 0xE50A), 0xF501u);
    EXPECT_EQ(FindFirmwareFile(fw, 0x0012, false).result, 0);
    EXPECT_EQ(FindFirmwareFile(fw, 0xE501, false).result, 2);
    dir.Write("InkpressPro_E501_18.hex", "");
    const FirmwareFileFound table = FindFirmwareFile(fw, 0xE501, false);
    EXPECT_EQ(table.result, 3);
    EXPECT_EQ(table.version, 24u);
    // Of two files of one code the higher version is taken.
    dir.Write("InkpressPro_C123_05.hex", "");
    dir.Write("InkpressPro_C123_0A.hex", "");
    EXPECT_EQ(FindFirmwareFile(fw, 0xC123, false).version, 0x0Au);
    const struct {
        uint32_t code, version, expected;
        bool needed;
    } cases[] = {{0xE501, 24, 0xE501, false}, {0xE501, 23, 0xE501, true}, {0xE502, 24, 0xE501, true},
                 {0xC123, 5, 0xC123, true},   {0xC123, 10, 0xC123, false}, {0x0136, 0, 0x0136, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareUpdateNeeded(fw, c.code, c.version, c.expected, false), c.needed) << std::hex << c.code << " " << c.version;
}

// A writer's firmware is taken when it is the one the table names for the chip (the module
// writer's own for a module writer), whatever the model; in Security Mode only another one is.
TEST_F(MainDlgTest, AWritersFirmwareIsTakenWhenTheTableNamesItForTheChip) {
    CWriterMainDlg dlg(App(), &block_);
    const struct {
        int model;
        uint32_t code;
        bool security, taken;
    } cases[] = {{0, 0x0136, false, true},  {0, 0x0B12, false, false}, {0, 0x0B12, true, true},
                 {1, 0x0136, false, true},  {1, 0x0136, true, false},  {3, 0x0136, false, true},
                 {3, 0xE501, false, false}, {3, 0xE501, true, true},   {5, 0x000F, false, true},
                 {5, 0x0136, false, false}, {5, 0x000F, true, false}};
    for (const auto& c : cases) {
        block_.writerModel = c.model;
        dlg.writerCode = c.code;
        dlg.securityMode = c.security;
        EXPECT_EQ(dlg.FirmwareAccepted(), c.taken) << c.model << " " << std::hex << c.code << " " << c.security;
    }
}

// Download is offered for a writer's firmware exactly when the download lets it through: a base
// or Plus writer with a firmware the table does not name for the chip is stopped as a Pro writer
// is, with the update asked for, and the grayed Download says why.
TEST_F(MainDlgTest, TheFirmwareThatGraysDownloadIsTheOneTheDownloadRefusesWithAMessage) {
    CWriterMainDlg dlg(App(), &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.writerInitialised = 1;
    dlg.writerInitialising = 0;
    dlg.connectionStatus = 0;
    const std::string invalid = LoadString(153);
    const struct {
        int model;
        uint32_t code;
        bool taken;
        const char* firstBox;  // when refused
    } cases[] = {{0, 0x0136, true, ""},  {0, 0x0B12, false, "Update Firmware to proceed"},
                 {1, 0x0136, true, ""},  {1, 0x0B12, false, "Update Firmware to proceed"},
                 {3, 0x0136, true, ""},  {3, 0xE501, false, "Update Firmware to proceed"},
                 {5, 0x000F, true, ""},  {5, 0x0136, false, invalid.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.code);
        plat::MessageRecorder box;
        block_.writerModel = c.model;
        dlg.writerCode = c.code;
        dlg.UpdateMenuState();
        const MenuNode* download = dlg.menu.Find(kCmdDownload);
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(download->enabled, c.taken);
        EXPECT_EQ(download->tip, c.taken ? std::string() : invalid);
        EXPECT_EQ(dlg.EnsureWriterFirmware(false), c.taken);
        if (c.taken) {
            EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
        } else {
            ASSERT_FALSE(box.texts().empty());
            EXPECT_EQ(box.texts().front(), c.firstBox);
        }
    }
}

TEST(WriterModel, TheFirmwareWordCorrectsTheConnectAnswer) {
    const struct {
        int model;
        int32_t firmware;
        int want;
    } cases[] = {{0, 0x09FF, 8}, {0, 0x0A00, 0}, {0, 0x8FFF, 0}, {0, 0x9000, 2}, {1, 0xBFFF, 1},
                 {1, 0xC000, 8}, {3, 0x0105, 3}, {5, 0x000F, 5}, {5, 0x0105, 8}, {9, 0, 9},
                 {3, 0x0136, 3}};  // the table's Pro code lies below the range that marks a Pro firmware
    for (const auto& c : cases) EXPECT_EQ(ClassifyWriter(c.model, c.firmware), c.want) << c.model << " " << c.firmware;
}

TEST(WriterFiles, NewestFirmwareAndLcdDataVersion) {
    const struct {
        std::vector<std::string> names;
        const char* prefix;
        const char* want;
        const char* extension = "";
    } cases[] = {
        {{"InkpressPlus_0105.HEX", "InkpressPlus_0107.HEX", "InkpressPlus_0106.HEX"}, "InkpressPlus_", "InkpressPlus_0107.HEX"},
        {{"InkpressPro_1123.HEX", "InkpressPro_0123.HEX"}, "InkpressPro_", "InkpressPro_0123.HEX"},
        {{"InkpressPro_0123.HEX", "InkpressPro_1123.HEX"}, "InkpressPro_", "InkpressPro_0123.HEX"},
        {{"InkpressPro_1123.HEX", "InkpressPro_2123.HEX"}, "InkpressPro_", "InkpressPro_2123.HEX"},
        {{"InkpressPro_0107.HEX", "InkpressPro_A108.HEX"}, "InkpressPro_", "InkpressPro_0107.HEX"},
        {{"Other_0107.HEX", "InkpressPlus_zz.HEX"}, "InkpressPlus_", ""},
        // The version is the hexadecimal digits after the prefix, whatever follows them; only
        // the files of the pattern's extension count, in any case.
        {{"InkpressPro_0135.HEX", "InkpressPro_0136_03.HEX"}, "InkpressPro_", "InkpressPro_0136_03.HEX", ".HEX"},
        {{"InkpressPlus_0105.hex", "InkpressPlus_0107.txt"}, "InkpressPlus_", "InkpressPlus_0105.hex", ".HEX"},
        {{"InkpressProLCD_0031.bin", "InkpressProLCD_0030.MTP"}, "InkpressProLCD_", "InkpressProLCD_0030.MTP", ".MTP"},
        // A version longer than 32 bits is the highest, not the end of the program.
        {{"InkpressPlus_0107.HEX", "InkpressPlus_111111111111111111111111.HEX"}, "InkpressPlus_",
         "InkpressPlus_111111111111111111111111.HEX", ".HEX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewestFirmwareFile(c.names, c.prefix, c.extension).name, c.want) << c.names.front();
    EXPECT_EQ(NewestFirmwareFile({"InkpressPro_0136_03.HEX"}, "InkpressPro_", ".HEX").version, 0x136u);
    std::string lcd("\x00\x01\x02\x03\x04\x34\x12\x00", 8);
    unsigned sum = 0;
    for (char ch : lcd) sum += uint8_t(ch);
    lcd += char(-sum & 0xFF);
    lcd += char((-sum >> 8) & 0xFF);
    EXPECT_EQ(LcdFlashVersion(lcd), 0x1234);
    lcd.back() ^= 1;
    EXPECT_EQ(LcdFlashVersion(lcd), 0);
}

// A sequencer whose status answer waits until the test lets it go.
struct SlowWriter {
    static inline std::atomic<bool> release{false};
    static int FunOperate(int, int, int, int, int, int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
};

TEST_F(MainDlgTest, ATickWhileAPollRunsStartsNoSecond) {
    CWriterMainDlg dlg(App(), &block_);
    dlg.link.funOperate = &SlowWriter::FunOperate;
    block_.writerState = 0;
    ASSERT_TRUE(dlg.TryStartPoll());
    EXPECT_TRUE(dlg.pollRunning());
    EXPECT_FALSE(dlg.TryStartPoll());
    SlowWriter::release = true;
    for (int i = 0; i < 5000 && dlg.pollRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(dlg.pollRunning());
    dlg.ApplyPoll();
}

TEST(BurnstationModule, ModuleEntryBeforeInitModuleShowsNothingAndAnUnloadKeepsItMapped) {
    void* m = dlopen((std::string(BL_BIN_DIR) + "/burnstation.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m, nullptr) << dlerror();
    auto entry = reinterpret_cast<int (*)()>(dlsym(m, "ModuleEntry"));
    auto cmd = reinterpret_cast<int (*)(int, const char*)>(dlsym(m, "DosCmdLineInterface"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(cmd, nullptr);
    auto init = reinterpret_cast<int (*)(void*)>(dlsym(m, "InitModule"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(entry(), 0);
    programming::ProgrammerStateBlock block;
    EXPECT_EQ(cmd(15, ""), 0);
    EXPECT_EQ(block.showStatus, 0);
    // With a block, the first console call makes the shared main-window object, which marks it.
    EXPECT_EQ(init(&block), 0);
    EXPECT_EQ(cmd(15, ""), 0);
    EXPECT_EQ(block.showStatus, 1);
    block.showStatus = 0;
    EXPECT_EQ(cmd(15, ""), 0);
    EXPECT_EQ(block.showStatus, 0);  // the same object, not a new one
    init(nullptr);
    // Its last handle let go, the module stays mapped with the toolkit it links, which does not
    // unload cleanly: what they keep for the process is not left behind as a leak.
    dlclose(m);
    void* again = dlopen((std::string(BL_BIN_DIR) + "/burnstation.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr) << "unmapped at its last dlclose";
    if (again) dlclose(again);
}

}  // namespace

namespace burnstation {
namespace {

TEST(AboutBox, TheDriverFirmwareAndIdentityLines) {
    CAboutDlg about;
    about.label = "InkpressPro";
    about.driverMajor = 2026;
    about.driverMinor = 1;
    EXPECT_EQ(about.DriverText(), "00002026-0001");
    const struct {
        int32_t version;
        uint8_t sub;
        const char* text;
    } cases[] = {{0, 0, "InkpressPro N/A"}, {0x0110, 0, "InkpressPro 0110"}, {0x0136, 3, "InkpressPro 0136_03"}};
    for (const auto& c : cases) {
        about.firmwareVersion = c.version;
        about.firmwareSubVersion = c.sub;
        EXPECT_EQ(about.FirmwareText(), c.text);
    }
    for (size_t i = 0; i < about.identity.size(); ++i) about.identity[i] = uint8_t(i < 4 ? 0 : i == 19 ? 12 : 1);
    about.writerModel = 1;
    EXPECT_EQ(about.IdentityText(), "N/A");
    about.writerModel = 3;
    EXPECT_EQ(about.IdentityText(), "0000-1111-1111-1111-11112");
}

}  // namespace
}  // namespace burnstation
