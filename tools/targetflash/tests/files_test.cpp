// targetflash's files without the program: texts by key and language, the body list and the chip
// of a program file's head record, the erase-ignore areas, the command-line words, and the exit's
// handling of mcuinfo.ini.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "bodylist.h"
#include "files.h"
#include "ignore.h"
#include "image.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "testing/records.h"
#include "testing/tempdir.h"

using namespace targetflash;

namespace {

TEST(TargetflashTexts, SectionByLanguageAndKeyWhenMissing) {
    bltest::TempDir dir;
    dir.Write("targetflash.lang", "[En]\nK=english %s\n[Simp]\nK=simp\n[Tran]\nK=tran\n");
    struct Case {
        plat::LangId lang;
        const char* section;
        const char* text;
    } cases[] = {{2052, "Simp", "simp"}, {1028, "Tran", "tran"}, {1033, "En", "english %s"}, {1252, "En", "english %s"}};
    for (const Case& c : cases) {
        SetUpFiles(dir.path(), c.lang);
        EXPECT_EQ(LanguageSection(), c.section);
        EXPECT_EQ(Text("K"), c.text) << c.lang;
        EXPECT_EQ(Text("IDS_NONE"), "IDS_NONE");
    }
    SetUpFiles(dir.path(), 1033);
    EXPECT_EQ(TextWith("K", "%d%n"), "english %d%n") << "the argument is put in, never used as a format";
    EXPECT_EQ(SettingsFilePath(), dir.path() + "/targetflashConfin.ini");
    SetUpFiles(dir / "nowhere", 1033);
    EXPECT_EQ(Text("K"), "K") << "no language file";
}

// The shipped language file: every text of the English section has its Simplified and Traditional
// Chinese text, with as many arguments, so that no label or message falls back to its key.
TEST(TargetflashTexts, EveryLanguageHasEveryText) {
    plat::IniFile lang;
    ASSERT_TRUE(lang.Load(std::string(BL_BIN_DIR) + "/targetflash.lang"));
    const std::vector<std::string> keys = lang.KeyNames("En");
    ASSERT_GT(keys.size(), 90u);
    auto arguments = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++n;
        return n;
    };
    for (const char* section : {"Simp", "Tran"}) {
        EXPECT_EQ(lang.KeyNames(section).size(), keys.size()) << section;
        for (const std::string& key : keys) {
            const std::optional<std::string> text = lang.Find(section, key);
            ASSERT_TRUE(text.has_value()) << section << " lacks " << key;
            EXPECT_EQ(arguments(*text), arguments(lang.GetString("En", key))) << section << " " << key;
            if (!lang.GetString("En", key).empty()) {
                EXPECT_FALSE(text->empty()) << section << " " << key;
            }
        }
    }
    SetUpFiles(BL_BIN_DIR, 2052);
    EXPECT_EQ(Text("IDC_BTN_UPDATE"), "更新");
    EXPECT_EQ(TextWith("IDS_ERR11", "x"), "无法发送擦除命令：x");
    SetUpFiles(BL_BIN_DIR, 1028);
    EXPECT_EQ(Text("IDS_MENU_UPDATEFW"), "更新韌體...");
    SetUpFiles(BL_BIN_DIR, 1033);
}

// A head record (type 0xC0): head value, format, then 8-byte items of (kind, ..., value at 6).
bltest::Rec Head(std::vector<std::pair<uint8_t, uint16_t>> items) {
    bltest::Rec r(0xC0);
    r.W(0x0481).W(1);
    for (auto [kind, value] : items) r.B(kind).B(0).W(0).W(0).W(value);
    return r;
}

struct BodyFixture : ::testing::Test {
    bltest::TempDir dir;
    void SetUp() override {
        ClearBodyList();
        dir.Write("PROGSPEC.ini", "[Body]\ncount=0x5\nbody1=QXA,0,0x10,2\nBody2=QX00000,0,7,7\nbody3=\n"
                                  "body4=QXA,0,9,9\nbody5= QXB , x, 11h , 3\n");
        ASSERT_TRUE(LoadBodyList(dir.path()));
    }
    void TearDown() override { ClearBodyList(); }
};

TEST_F(BodyFixture, BodiesByIdsFirstNameWins) {
    std::string name;
    struct Case {
        uint16_t product, option;
        const char* name;
    } cases[] = {{0x10, 2, "QXA"}, {0x11, 3, "QXB"}, {9, 9, nullptr}, {7, 7, nullptr}, {2, 0x10, nullptr}};
    for (const Case& c : cases) {
        name = "-";
        EXPECT_EQ(FindBodyName(c.product, c.option, name), c.name != nullptr) << c.product;
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
    bltest::TempDir empty;
    EXPECT_FALSE(LoadBodyList(empty.path())) << "no driver file and no PROGSPEC.ini";
}

TEST_F(BodyFixture, HeadRecordNamesTheChip) {
    using bltest::Rec;
    Rec data = Rec(0x65).D(0).Raw("\x01\x02");
    std::string bad = bltest::Records({Head({{16, 0x10}, {17, 2}})});
    bad[bad.size() - 1] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        const char* chip;
    } cases[] = {
        {"ids in order", bltest::Records({data, Head({{16, 0x10}, {17, 2}})}), "QXA"},
        {"ids the other way round", bltest::Records({Head({{17, 3}, {16, 0x11}, {20, 5}})}), "QXB"},
        {"the second kind-16 item counts", bltest::Records({Head({{16, 1}, {17, 2}, {16, 0x10}})}), "QXA"},
        {"a pair no body has", bltest::Records({Head({{16, 0x10}, {17, 3}})}), nullptr},
        {"a head of 4 bytes", bltest::Records({bltest::Rec(0xC0).W(0x0481).W(1)}), nullptr},
        {"a wrong checksum", bad, nullptr},
        {"no head record", bltest::Records({data}), nullptr},
        {"a record cut short", bltest::Records({Head({{16, 0x10}, {17, 2}})}).substr(0, 9), nullptr},
        {"an empty file", "", nullptr},
    };
    for (const Case& c : cases) {
        std::string chip = "-";
        EXPECT_EQ(ReadHeadChip(c.bytes, chip), c.chip != nullptr) << c.what;
        if (c.chip) {
            EXPECT_EQ(chip, c.chip) << c.what;
        }
    }
    std::string chip = "-";
    EXPECT_TRUE(ReadFileChip(dir.Write("p.COD", "anything"), chip));
    EXPECT_EQ(chip, "") << "a compiled program names no chip";
    // The head record is read from the program files by their extension; other files are no program.
    const std::string head = bltest::Records({Head({{16, 0x10}, {17, 2}})});
    for (const char* name : {"p.mtp", "p.OTP", "p.pnd", "p.Btp", "a b/p.mtp"}) {
        chip = "-";
        EXPECT_TRUE(ReadFileChip(dir.Write(name, head), chip)) << name;
        EXPECT_EQ(chip, "QXA") << name;
    }
    for (const char* name : {"p.txt", "p.bcl", "p.bot", "pmtp"}) EXPECT_FALSE(ReadFileChip(dir.Write(name, head), chip)) << name;
}

TEST(TargetflashIgnoreAreas, PairsOfHexNumbers) {
    bltest::TempDir dir;
    std::string ini = dir.Write("targetflashConfin.ini",
                                "[EraseIgnore]\nA=800,8FF\nB=800,8FF,C00\nC=800,,8FF\nD=0x100,1FFz,300,3ff\nE=\n"
                                "F=,,\nG=x,10\n");
    struct Case {
        const char* body;
        bool ok;
        std::vector<std::pair<int32_t, int32_t>> areas;
    } cases[] = {{"A", true, {{0x800, 0x8FF}}},
                 {"B", false, {{0x800, 0x8FF}}},
                 {"C", true, {{0x800, 0x8FF}}},
                 {"D", true, {{0x100, 0x1FF}, {0x300, 0x3FF}}},
                 {"E", false, {}},
                 {"F", true, {}},
                 {"G", true, {{0, 0x10}}},
                 {"NONE", false, {}}};
    for (const Case& c : cases) {
        std::vector<CIgnoreArea> areas;
        EXPECT_EQ(ReadIgnoreAreas(ini, c.body, areas), c.ok) << c.body;
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const CIgnoreArea& a : areas) got.push_back({a.first, a.last});
        EXPECT_EQ(got, c.areas) << c.body;
    }
    std::vector<CIgnoreArea> areas;
    EXPECT_FALSE(ReadIgnoreAreas(dir / "missing.ini", "A", areas));
    EXPECT_EQ(CreatePageMap(1000, 64).todo, std::vector<uint8_t>(15, 1));
    EXPECT_TRUE(CreatePageMap(1000, 0).todo.empty());
}

TEST(TargetflashCommandLine, WhereTheOptionsBegin) {
    struct Case {
        std::vector<std::string> words;
        int first;
    } cases[] = {{{}, -1},
                 {{"/opt/bin/targetflash"}, -1},
                 {{"C:\\tools\\TARGETFLASH.EXE"}, -1},
                 {{"targetflash", "--file", "x"}, 1},
                 {{"targetflash.exe", "-f", "x"}, 1},
                 {{"--file", "x"}, 0},
                 {{"/opt/targetflash-old/run"}, -1},
                 // Word 0 is the program, whatever its folder or name.
                 {{"/home/me/targetflash-2.1/bin/targetflash", "-f", "x"}, 1},
                 {{"/opt/targetflash-old/run", "-f", "x"}, 1},
                 {{"/opt/bin/updater"}, -1}};
    for (const Case& c : cases) EXPECT_EQ(FirstOptionWord(c.words), c.first) << (c.words.empty() ? "" : c.words[0]);
}

TEST(TargetflashCommandLine, OptionValues) {
    bltest::TempDir dir;
    std::string file = dir.Write("p.mtp", "x");
    struct Case {
        std::vector<std::string> words;
        bool valid;
        uint32_t address;
    } cases[] = {
        {{"-f", file, "-m", "spi", "-a", "0x0400"}, true, 1024},
        {{"-f", file, "-m", "SPI", "-a", "02000"}, true, 1024},  // a leading 0 is octal
        {{"--FILE", " '" + file + "' ", "--mode", "IIC", "--address", "1024"}, true, 1024},
        {{"-f", "\"" + file + "\"", "-m", "UART", "-c", "ttyS0", "-b", "115200", "-a", "1"}, true, 1},
        {{"-f", file, "-m", "UART", "-b", "115200", "-a", "1"}, false, 1},
        {{"-f", file, "-m", "UART", "-c", "ttyS0", "-b", "9600x", "-a", "1"}, false, 0},
        {{"-f", file, "-m", "USB", "-a", "1"}, false, 0},
        {{"-f", file, "-m", "SPI", "-a", "0"}, false, 0},
        {{"-f", file, "-m", "SPI", "-a", "12q"}, false, 0},
        {{"-m", "SPI", "-a", "1", "--file"}, false, 1},
        {{"-f", dir / "none.mtp", "-m", "SPI", "-a", "1"}, false, 1},
        {{"-f", dir / "none.mtp", "-f", file, "-m", "SPI", "-a", "1"}, true, 1},
        {{"-f", file, "-m", "SPI", "-a", "1", "extra", "x"}, false, 1},
    };
    for (const Case& c : cases) {
        CommandLineOptions o = ParseOptions(c.words, 0);
        EXPECT_EQ(o.valid, c.valid) << c.words[1] << " " << c.words.size();
        if (c.valid) {
            EXPECT_EQ(o.startAddress, c.address);
            EXPECT_EQ(o.file, file);
        }
    }
}

TEST(TargetflashExit, RemovesOnlyTheMcuInfoItWrote) {
    bltest::TempDir dir;
    SetUpFiles(dir.path(), 1033);
    std::string path = dir.Write("mcuinfo.ini", "[other program]\n");
    RemoveOwnMcuInfo();
    EXPECT_TRUE(plat::FileExists(path)) << "not written by this run";
    NoteMcuInfoWritten();
    RemoveOwnMcuInfo();
    EXPECT_FALSE(plat::FileExists(path)) << "the file this run wrote";
    dir.Write("mcuinfo.ini", "[ours]\n");
    NoteMcuInfoWritten();
    std::filesystem::remove(path);
    dir.Write("mcuinfo.ini", "[another program, written after us]\n");
    RemoveOwnMcuInfo();
    EXPECT_EQ(dir.Read("mcuinfo.ini"), "[another program, written after us]\n");
}

} // namespace
