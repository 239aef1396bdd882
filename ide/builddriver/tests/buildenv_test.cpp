// The build environment helpers: defines, the suite's folders, include arguments, versions,
// temporary names, the long-line register and source kinds.
#include <set>

#include <gtest/gtest.h>

#include "builddriver/buildenv.h"
#include "text/longlines.h"
#include "builddriver/chipservices.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace build;

// The fourth argument selects which defines are added: 2 gives the __PBP__ define alone, 15 gives
// the whole set. The value steps up just past 8192, 16384 and 32768 words, so 8192 adds nothing
// and 8193 adds __PBP__=1.
TEST(Defines, PbpFollowsTheRomSize) {
    struct Case {
        uint32_t words;
        const char* pbp;
    } cases[] = {{8192, nullptr},      {8193, "__PBP__=1"},  {16384, "__PBP__=1"},
                 {16385, "__PBP__=2"}, {32768, "__PBP__=2"}, {32769, "__PBP__=3"}};
    for (const Case& c : cases) {
        StringList list;
        AddStandardCompilerDefines(3, c.words, "", 2, list);
        EXPECT_EQ(list, c.pbp ? StringList{c.pbp} : StringList{}) << c.words;
    }
    // With the same 40000 words and selection 15, chain 3 gets four defines, chain 2 only its
    // version define even with -mlinear-ram among the options, and chain 1 none.
    StringList all;
    AddStandardCompilerDefines(3, 40000, "-O2 -mlinear-ram", 15, all);
    EXPECT_EQ(all, (StringList{"__V3__", "__PBP__=3", "Disable_Bit_Initial", "USE_LINEAR"}));
    StringList two;
    AddStandardCompilerDefines(2, 40000, "-mlinear-ram", 15, two);
    EXPECT_EQ(two, StringList{"__V2__"});
    StringList one;
    AddStandardCompilerDefines(1, 40000, "", 15, one);
    EXPECT_TRUE(one.empty());
}

// One call to RemovePbpDefine drops __PBP__=2 and leaves both X__PBP__=1, where the name is not at
// the start, and the later __PBP__=3.
TEST(Defines, Removals) {
    StringList list{"X__PBP__=1", "__PBP__=2", "__PBP__=3", "", "__V3__", "__v2__", "PRINTF_FLOAT"};
    RemovePbpDefine(list);
    EXPECT_EQ(list, (StringList{"X__PBP__=1", "__PBP__=3", "", "__V3__", "__v2__", "PRINTF_FLOAT"}));
    RemoveVersionDefine(1, list);  // chain 1's define is the empty text
    RemoveVersionDefine(3, list);
    RemoveVersionDefine(2, list);  // typed in another case
    ApplyPrintfFloatDefine(1, list);
    EXPECT_EQ(list, (StringList{"X__PBP__=1", "__PBP__=3"}));
    // Applied twice on purpose: the size of 3 below shows that the second call adds no duplicate.
    ApplyPrintfFloatDefine(2, list);
    ApplyPrintfFloatDefine(2, list);
    EXPECT_EQ(list.back(), "PRINTF_FLOAT");
    EXPECT_EQ(list.size(), 3u);
}

// The return value tells whether the list changed. A folder already listed, in whatever letter
// case, gives false. The folder of another chain is overwritten where it stands, so the search
// order is kept. Only when neither is present does the place argument count: the default puts the
// new folder first, kAtEnd puts it last.
TEST(Folders, IncludeAndLibraryPaths) {
    project::CQXIdeProject p;
    std::string v3 = SuiteFolder(p.Host(), "INCLUDE_V3"), inc = SuiteFolder(p.Host(), "INCLUDE");
    p.m_listIncludeDir = {"/a", plat::ToLowerAscii(v3)};
    EXPECT_FALSE(CollectIncludePaths(p, 3)) << "already there in another case";
    EXPECT_EQ(p.m_listIncludeDir.size(), 2u);
    EXPECT_TRUE(CollectIncludePaths(p, 0)) << "the other chain's folder is replaced in place";
    EXPECT_EQ(p.m_listIncludeDir, (StringList{"/a", inc}));
    p.m_listIncludeDir = {"/a"};
    EXPECT_TRUE(CollectIncludePaths(p, 3));
    EXPECT_EQ(p.m_listIncludeDir, (StringList{v3, "/a"}));
    p.m_listIncludeDir = {"/a", "/b"};
    EXPECT_TRUE(CollectIncludePaths(p, 0, IncludePlace::kAtEnd)) << "the settings page's list";
    EXPECT_EQ(p.m_listIncludeDir, (StringList{"/a", "/b", inc}));
    EXPECT_FALSE(CollectIncludePaths(p, 0, IncludePlace::kAtEnd));
    EXPECT_TRUE(CollectIncludePaths(p, 3, IncludePlace::kAtEnd)) << "replaced in place, not appended";
    EXPECT_EQ(p.m_listIncludeDir, (StringList{"/a", "/b", v3}));
    EXPECT_TRUE(CollectLibraryPaths(p));
    EXPECT_FALSE(CollectLibraryPaths(p));
    EXPECT_EQ(p.m_listLibDir, StringList{SuiteFolder(p.Host(), "LIB")});

    // A relative folder is joined to the project directory and an absolute one is kept. The
    // trailing slash or backslash goes in both cases, so no backslash stands before the closing
    // quote. Each argument ends with a space, so more text can be appended directly.
    p.m_sProjectDirectory = "/p";
    p.m_listIncludeDir = {"inc\\", "/lib/"};
    std::string args;
    BuildIncludeDirArgs(p, &args);
    EXPECT_EQ(args, "-I \"/p/inc\" -I \"/lib\" ");
}

TEST(Files, VersionsTempNamesAndKinds) {
    bltest::TempDir dir;
    std::string text;
    // The three digits after _V become three parts, so V370 reads as V3.7.0. A name with bare
    // digits has no version.
    EXPECT_TRUE(ParseVersionFromFileName("TOOL_V370_X", &text));
    EXPECT_EQ(text, "V3.7.0");
    EXPECT_FALSE(ParseVersionFromFileName("TOOL370", &text));

    uint16_t maj = 0, min = 0;
    EXPECT_TRUE(ReadIncFileVersion(dir.Write("a.inc", "; header\n  ; Version: 2.13 beta\n"), &maj, &min));
    EXPECT_EQ(maj, 2);
    EXPECT_EQ(min, 13);
    // The include file reader wants the version in a ';' comment and refuses the '//' form that
    // ReadFileVersionLine accepts. Text before the version line and after the number does no harm,
    // as a.inc shows.
    EXPECT_FALSE(ReadIncFileVersion(dir.Write("b.inc", "// Version: 2.13\n"), &maj, &min));
    EXPECT_TRUE(ReadFileVersionLine(dir.Write("c.h", "// Version: 1.2\n"), &maj, &min));
    EXPECT_FALSE(ReadFileVersionLine(dir / "missing.h", &maj, &min));

    // Must be set before the names are made, so that the files land in the test's own folder.
    bltest::ScopedEnv tmp("TMPDIR", dir.path().c_str());
    std::set<std::string> names;
    for (int i = 0; i < 2; ++i) {
        std::string n;
        MakeTempFileName(&n, "~ASM");
        // The call creates the file, empty, as well as naming it. The name is 40 characters long:
        // the 4 of the prefix, 32 in the middle and 4 at the end.
        EXPECT_TRUE(plat::FileExists(n));
        EXPECT_EQ(plat::ReadFileBytes(n).value(), "");
        EXPECT_EQ(plat::FileNameOf(n).size(), 4 + 32 + 4u) << n;
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 2u);

    struct Kind {
        const char* name;
        int kind;
    } kinds[] = {{"x.as", 1}, {"x.ASM", 1}, {"x.c", 2}, {"x.Obj", 3}, {"x.h", 4},
                 {"x.inc", 5}, {"x.cd", 6}, {"x.c2", 0}, {"x", 0}};
    // The extension is matched without regard to case and as a whole: x.c is kind 2, while x.c2
    // and a name with no extension are kind 0.
    for (const Kind& k : kinds) EXPECT_EQ(GetSourceFileType(k.name), k.kind) << k.name;

    EXPECT_TRUE(IsEncodedSourceFile(dir.Write("s.ENC", "VarNel....")));
    EXPECT_FALSE(IsEncodedSourceFile(dir.Write("s.txt", "varnel")));
}

TEST(LongLines, RemoveIgnoresCase) {
    text::PathValueTable_Init();
    text::PathValueTable_Set("c:/a.c", 3, 3000);
    text::PathValueTable_Set("c:/a.c", 3, 3000);
    text::PathValueTable_Set("C:/B.C", 9, 2100);
    text::PathValueTable_Remove("C:/A.C");
    ASSERT_EQ(text::PathValueTable().size(), 1u);
    EXPECT_EQ(text::PathValueTable()[0].line, 9);
    text::PathValueTable_Clear();
    EXPECT_TRUE(text::PathValueTable().empty());
}

// A memory file is its data followed by a two-byte sum of the data bytes, low byte first. For 256
// bytes of 0xFF the sum is 256 * 255 = 0xFF00, stored as 00 FF, which makes 258 bytes in all.
TEST(MemoryFiles, BlankAndResized) {
    bltest::TempDir dir;
    chipinfo::CChipInfo chip;
    chip.m_sMcuName = "NOBODY";
    chip.m_nEepromWord2 = 256;
    ASSERT_TRUE(CreateBlankMemoryFile(chip, dir / "a.mem"));
    std::string a = dir.Read("a.mem");
    ASSERT_EQ(a.size(), 258u);
    EXPECT_EQ(a.substr(0, 256), std::string(256, '\xFF')) << "a chip without a body record: blank 0xFF";
    EXPECT_EQ(a.substr(256), std::string("\x00\xFF", 2));

    chip.m_nEepromWord2 = 0;
    // Each emulated unit takes two bytes: 4 units give 8 data bytes, and the sum brings the file
    // to 10. The fill here is zero, so the sum is zero too.
    chip.m_nEmulatedEeprom = 4;
    ASSERT_TRUE(CreateBlankMemoryFile(chip, dir / "e.mem"));
    EXPECT_EQ(dir.Read("e.mem"), std::string(10, '\0'));

    std::string img(128, '\x01');
    dir.Write("r.mem", img + std::string("\x80\x00", 2));
    // The arguments after the path are the new size, the old size and the fill byte. The old sum
    // must be taken off before the data grows, otherwise its two bytes would end up inside the
    // image.
    ASSERT_TRUE(ResizeMemoryFile(dir / "r.mem", 256, 128, 0xFF));
    std::string r = dir.Read("r.mem");
    ASSERT_EQ(r.size(), 258u);
    EXPECT_EQ(r.substr(0, 128), img);
    EXPECT_EQ(r.substr(128, 128), std::string(128, '\xFF'));
    EXPECT_EQ(r.substr(256), std::string("\x00\x80", 2));  // 128 + 128 * 255 = 0x8000
    // Shrinking back cuts the added bytes and sums again: 128 bytes of 1 give 0x0080, stored as 80
    // 00, so the first image returns exactly.
    ASSERT_TRUE(ResizeMemoryFile(dir / "r.mem", 128, 256, 0));
    EXPECT_EQ(dir.Read("r.mem"), img + std::string("\x80\x00", 2));
    // A file that does not exist counts as success and is not created.
    EXPECT_TRUE(ResizeMemoryFile(dir / "none.mem", 1, 2, 0));
    EXPECT_FALSE(plat::FileExists(dir / "none.mem"));
}

// With no encoder library to load, each call answers false or 0 and leaves its data as it was: the
// task file keeps its 40 zero bytes and the title its old text.
TEST(Encoder, MissingLibrary) {
    bltest::TempDir dir;
    EXPECT_FALSE(EncodeDllExists("QX48C10"));
    EXPECT_FALSE(EncodeDllExists("../x"));
    std::string task = dir.Write("t.tsk", std::string(40, '\0'));
    EXPECT_FALSE(EncodeTaskFileCode("QX48C10", task));
    EXPECT_EQ(dir.Read("t.tsk"), std::string(40, '\0'));
    uint16_t w[2] = {1, 2};
    EXPECT_EQ(DecodeProgramCode("QX48C10", w, 2), 0);
    std::string title = "unchanged";
    EXPECT_FALSE(LoadEncodeDllInfo(dir.path(), &title));
    EXPECT_EQ(title, "unchanged");
    EXPECT_EQ(CallExternalDomainVerify(dir.path()), 0);
    // Without a table the built-in answer applies, and type 13 is special. A table passed in
    // replaces that answer: 13 is not in {1, 2}, while 2 is.
    EXPECT_TRUE(IsSpecialRegType(13, nullptr));
    std::vector<int32_t> table{1, 2};
    EXPECT_FALSE(IsSpecialRegType(13, &table));
    EXPECT_TRUE(IsSpecialRegType(2, &table));
}

// The settings store is moved into the temporary folder before its first use, so the test neither
// reads nor changes the user's own settings. A missing entry leaves the output text alone; a
// stored folder gets /BIN/Pinforge.exe appended.
TEST(Programs, PinforgePathFromTheSettingsStore) {
    bltest::TempDir dir;
    bltest::ScopedEnv home("XDG_CONFIG_HOME", dir.path().c_str());
    std::string path = "unchanged";
    EXPECT_FALSE(GetPinforgeExePath(&path));
    EXPECT_EQ(path, "unchanged");
    ASSERT_TRUE(plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir", "/opt/pf"));
    EXPECT_TRUE(GetPinforgeExePath(&path));
    EXPECT_EQ(path, "/opt/pf/BIN/Pinforge.exe");
}

TEST(SysFreq, FromTheOptionFilesMiscRecord) {
    bltest::TempDir dir;
    // A 0x62 record of counted strings, then its checksum byte.
    std::string strings = std::string("\x0bRESB=SYSTEM") + "\x0fSysFreq=4000KHz";
    // The letter b is 0x62, the record type. The two length bytes, low byte first, count the
    // strings and the checksum byte: 12 + 16 + 1 = 29. The leading \x0b and \x0f are the string
    // lengths 11 and 15.
    std::string rec = "b";
    rec += static_cast<char>(strings.size() + 1);
    rec += '\0';
    rec += strings;
    rec += '\0';
    uint32_t khz = 0;
    // The four bytes in front form a record of type 1 with length 1, which the reader has to step
    // over to reach the 0x62 record. On their own, in b.opt, they give false.
    EXPECT_TRUE(ReadSysFreqFromFile(dir.Write("a.opt", std::string("\x01\x01\x00\x00", 4) + rec), &khz));
    EXPECT_EQ(khz, 4000u);
    EXPECT_FALSE(ReadSysFreqFromFile(dir.Write("b.opt", std::string("\x01\x01\x00\x00", 4)), &khz));
    uint32_t ex = 0;
    EXPECT_TRUE(ReadSysFreqFromFile(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt", &ex));
    EXPECT_EQ(ex, 4000u);
}
