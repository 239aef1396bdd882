// The linker's command line, options, file fields and link batch file, read in process; and the
// closing usage tables.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "fixtures.h"
#include "lookups.h"
#include "messages.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using binder::LinkState;

// The first message line of a fatal end ("Error(L...)"), or "" when the run went on.
std::string FirstError(const std::string& out) {
    // "Warning(L" does not match this text, so warnings ahead of the error are passed over. If the
    // message has no line end, the length computed below is huge and substr stops at the end of
    // the output.
    size_t at = out.find("Error(L");
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

// In these tests `rc` is -1 when the reader came back normally, 0 when the usage text ended the
// run and 1 after a fatal error.
struct Outcome {
    int rc = -1;
    std::string error;
    std::string out;
};

// The link state stays in the caller's harness, so a test can inspect `h.ls` after the call; only
// the code and the output are copied into the result.
Outcome Parse(linktest::Harness& h, const std::string& text) {
    Outcome o;
    o.rc = h.Run([&] { binder::ReadCommandLine(h.ls, text); });
    o.error = FirstError(h.out);
    o.out = h.out;
    return o;
}

TEST(LinkCommandLine, Options) {
    // `got` turns the one piece of state a row is about into text, so rows on flags, names and
    // numbers share one comparison. Rows with `error` set leave it null, and it must not be called
    // for them.
    struct Case {
        std::string options;
        std::function<std::string(const LinkState&)> got;
        std::string want;  // or, when `error` is set, the first error line
        const char* error = nullptr;
    };
    // Masking keeps flags outside the row's interest from disturbing the comparison.
    auto flags = [](uint32_t mask) {
        return [mask](const LinkState& ls) { return plat::StrPrintf("%X", ls.flags & mask); };
    };
    // The rows show that option names match in any letter case, that '-' works like '/', and that
    // values are hexadecimal with at most four digits: 12345 is refused. A value must also end
    // properly, so `/EEPROM=12/MAP` is an error and not two options. `/MAP` alone takes its name
    // from the object, and a bad section address has its own message, L1004, where a malformed
    // `/ADDR` list gives L1008.
    const Case cases[] = {
        {"/MAP", [](const LinkState& ls) { return ls.mapName; }, "a.MAP"},
        {"/m", [](const LinkState& ls) { return ls.mapName; }, "a.MAP"},
        {"/map /NOLOGO", flags(binder::kFlagMap | binder::kFlagLogo), "10"},
        {"-MCU=QX48X ", [](const LinkState& ls) { return ls.mcuName; }, "QX48X"},
        {"/fwnoentry /FWILLADDR", flags(binder::kFlagNoW3005 | binder::kFlagNoW3002), "6000000"},
        {"/novectornest /fwcrosscmg /fWExceedPage /fWAccOverlay /fWNoSection /fWStackOver /fWRamMismatch",
         flags(0x79800008), "79800008"},
        {"/Tabrd /compact_rom /LInsVarOpt /Startup0 /WVarOverlay", flags(0x7C0000), "7C0000"},
        // 18: low nibble 2, bit 4 set, level 2.
        {"/OptimizeParam=18", flags(0x3FF00), "8900"},
        {"/OptimizeParam=5", flags(0x3FF00), "9400"},
        {"/OptimizeParam=1", flags(0x3FF00), "4400"},
        {"/OptimizeParam=x", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/OptimizeLInst=1", flags(binder::kFlagOptimizeLInst), "200"},
        {"/OptimizeLInst=2", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/EEPROM=80 /TBHP=a /codeoffset=1F",
         [](const LinkState& ls) { return plat::StrPrintf("%X %X %X", ls.eepromSize, ls.tbhp, ls.codeOffset); },
         "80 A 1F"},
        {"", [](const LinkState& ls) { return std::to_string(ls.tbhp); }, "9"},
        {"/EEPROM=12345", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/EEPROM=12/MAP", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/CVER=V3.60", [](const LinkState& ls) { return ls.cver + (ls.cverGiven ? " given" : ""); }, "V3.60 given"},
        {"/ERRORLOG=\"err.log\"",
         [](const LinkState& ls) { return ls.errorLog + plat::StrPrintf(" %X", ls.flags & binder::kFlagErrorLog); },
         "err.log 4"},
        {"/ERRORLOG=\"a b.log\"", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/ERRORLOG=err.log", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/stack=6", [](const LinkState& ls) { return std::to_string(ls.stack); }, "6"},
        {"/stack=x", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/ADDR:A=100,B=2FF",
         [](const LinkState& ls) {
             std::string s;
             // The entries are printed in stored order, so the expected text also fixes that
             // order.
             for (const auto& e : ls.sectionAddresses) s += plat::StrPrintf("%s=%X ", e.name.c_str(), e.address);
             return s;
         },
         "A=100 B=2FF "},
        {"/ADDR: A = 1 , B=2", [](const LinkState& ls) { return std::to_string(ls.sectionAddresses.size()); }, "2"},
        {"/ADDR:A:100", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/ADDR:=5", nullptr, "", "Error(L1008) : Command line syntax error"},
        {"/ADDR:A=12345", nullptr, "", "Error(L1004) : Illegal section address '12345'"},
    };
    for (const Case& c : cases) {
        // Flags and names stay in the link state, so each row needs a fresh harness.
        linktest::Harness h;
        // An object is always appended, because a command line without one is itself a syntax
        // error and would hide the option's result.
        Outcome o = Parse(h, c.options + " \"a.obj\"");
        if (c.error) {
            EXPECT_EQ(o.rc, 1) << c.options;
            EXPECT_EQ(o.error, c.error) << c.options;
            continue;
        }
        // Stops the whole test, since `got` would otherwise read a state that was only partly
        // filled in.
        ASSERT_EQ(o.rc, -1) << c.options << o.out;
        EXPECT_EQ(c.got(h.ls), c.want) << c.options;
    }
}

TEST(LinkCommandLine, UnknownOptionsAreWarnedAboutAndSkipped) {
    // `/Stack` is unknown here because it lacks its "=value" part. An unknown option runs up to
    // the next blank, so `/XYZ/MAP` is one name and its tail does not switch the map on.
    const std::pair<std::string, std::string> cases[] = {
        {"/XYZ", "XYZ"}, {"/Stack", "Stack"}, {"/XYZ/MAP", "XYZ/MAP"}};
    for (const auto& [option, shown] : cases) {
        linktest::Harness h;
        // With the logo off, the output holds just the warning and the progress line and can be
        // compared whole.
        h.ls.flags &= ~binder::kFlagLogo;
        Outcome o = Parse(h, option + " \"a.obj\"");
        EXPECT_EQ(o.rc, -1) << option;
        EXPECT_EQ(o.out, "Warning(L3017):unrecognized option \"/" + shown + "\"\nLinking...") << option;
        EXPECT_EQ(h.ls.warningCount, 1);
        // Matters for the `/XYZ/MAP` row; in the other two no map is asked for.
        EXPECT_EQ(h.ls.flags & binder::kFlagMap, 0u);
    }
}

TEST(LinkCommandLine, UsageEndsTheRunWithCodeZero) {
    // The last row has an object after the option: the usage text still ends the run, and nothing
    // is linked.
    for (const char* option : {"/?", "-help", "/HELP \"a.obj\""}) {
        linktest::Harness h;
        Outcome o = Parse(h, option);
        EXPECT_EQ(o.rc, 0) << option;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(o.out.rfind("Usage: \n\nQLINK  \nQLINK [/option] objectfile", 0), 0u) << option;
        EXPECT_NE(o.out.find("  /NOLOGO\n"), std::string::npos);
        EXPECT_EQ(o.out.find("Linking..."), std::string::npos);
    }
}

TEST(LinkCommandLine, FileFields) {
    bltest::TempDir dir;
    // The two names differ in the case of their extensions, so that `libc` and `other` test the
    // search: `other` must find Other.lib and take the spelling on disk.
    dir.Write("libs/libc.LIB", "x");
    dir.Write("libs/Other.lib", "x");
    // The first folder in the list does not exist, so the search has to go on to the second.
    bltest::ScopedEnv lib("QXLIB", ("/nonexistent;" + (dir / "libs")).c_str());
    // A link that stops on a missing library still writes the map it names: in the test's folder.
    bltest::ScopedCwd cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    struct Case {
        std::string text;
        std::string want;  // objects | task map debug | libraries | flags; or the first error line
        bool error = false;
    };
    const std::string l = dir / "libs/";
    // A map or debug field sets its flag as well as its name: 10 for the map plus 20 for debug
    // gives 30. With `/MAP "a.obj","t"` the map is named after the task file, t.MAP, not after the
    // object. A ";" may close the line after the objects but not after the task name, and an empty
    // task name is refused here, though a batch file accepts one. The rows 600 characters long
    // exceed what the reader takes.
    const Case cases[] = {
        {"\"a.obj\"", "a.obj | a.TSK - - |  | 0"},
        {"\"a\"", "a.OBJ | a.TSK - - |  | 0"},
        {"\"a.obj\";", "a.obj | a.TSK - - |  | 0"},
        {"\"a.obj\" + ", "a.obj | a.TSK - - |  | 0"},
        {"\"a.obj\" \"/start_addr=100 -end_addr=1FF\"", "a.obj[100-1FF] | a.TSK - - |  | 0"},
        {"\"a.obj\",\"t\",\"m\",\"d\"", "a.obj | t.TSK m.MAP d.DBG |  | 30"},
        {"\"a.obj\" , \"t.x\"", "a.obj | t.x - - |  | 0"},
        {"/MAP \"a.obj\",\"t\"", "a.obj | t.TSK t.MAP - |  | 10"},
        // One library a field on the command line: its list ends at the comma.
        {"\"a.obj\",\"t\",\"m\",\"d\",\"libc\",\"other\"", "a.obj | t.TSK m.MAP d.DBG | " + l + "libc.LIB | 30"},
        {"\"a.obj\",\"t\",\"m\",\"d\",\"other\"", "a.obj | t.TSK m.MAP d.DBG | " + l + "Other.lib | 30"},
        {"\"a.obj\" \"/bogus=1\"", "Error(L1008) : Command line syntax error", true},
        {"\"a.obj\" \"/start_addr=10000\"", "Error(L1008) : Command line syntax error", true},
        {"\"a.obj\",\"\"", "Error(L1008) : Command line syntax error", true},
        {"\"a.obj\",", "Error(L1008) : Command line syntax error", true},
        {"\"a.obj\",\"t\";", "Error(L1008) : Command line syntax error", true},
        {",\"a.obj\"", "Error(L1008) : Command line syntax error", true},
        {"\"a.obj\"+\"b.obj\" + \"c\",\"t\"", "a.obj b.obj c.OBJ | t.TSK - - |  | 0"},
        {"\"a.obj\"+b.obj", "Error(L1007) : Illegal file name 'b.obj'", true},
        {"a.obj", "Error(L1007) : Illegal file name 'a.obj'", true},
        {"\"\"", "Error(L1007) : Illegal file name '\"\"'", true},
        {"\"a.obj\",\"t\",\"m\",\"d\",\"nolib\"", "Error(L1013) : Library file 'nolib.LIB' does not exist", true},
        {"", "Error(L1008) : Command line syntax error", true},
        {std::string(600, ' ') + "\"a.obj\"", "Error(L1008) : Command line syntax error", true},
        {"\"" + std::string(600, 'n') + "\"", "Error(L1008) : Command line syntax error", true},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        Outcome o = Parse(h, c.text);
        if (c.error) {
            EXPECT_EQ(o.rc, 1) << c.text;
            EXPECT_EQ(o.error, c.want) << c.text;
            continue;
        }
        ASSERT_EQ(o.rc, -1) << c.text << o.out;
        const LinkState& ls = h.ls;
        std::string s;
        for (const auto& e : ls.objects) {
            s += e.name;
            // 0 to FFFFFFFFH is the range of an object that was given none, so only explicit
            // ranges are printed.
            if (e.startAddr != 0 || e.endAddr != 0xFFFFFFFFu) s += plat::StrPrintf("[%X-%X]", e.startAddr, e.endAddr);
            s += " ";
        }
        // A dash marks an empty name, so that a missing map cannot be mistaken for a missing debug
        // file.
        auto orDash = [](const std::string& n) { return n.empty() ? std::string("-") : n; };
        s += "| " + ls.taskName + " " + orDash(ls.mapName) + " " + orDash(ls.debugName) + " | ";
        for (size_t i = 0; i < ls.libraries.size(); ++i) s += (i ? " " : "") + ls.libraries[i].name;
        s += plat::StrPrintf(" | %X", ls.flags & (binder::kFlagMap | binder::kFlagDebug));
        EXPECT_EQ(s, c.want) << c.text;
        // The name follows the task file with its extension replaced: t.x gives t.MEM.
        EXPECT_EQ(ls.eepromName, ls.taskName.substr(0, ls.taskName.rfind('.')) + ".MEM");
    }
    // The stop on the missing library came before the names got their extensions.
    EXPECT_TRUE(plat::FileExists(dir / "m.MAP"));
    // A map written under the bare field text would have left this file. Both checks depend on the
    // row with the missing library, the one that names map `m` and stops.
    EXPECT_FALSE(plat::FileExists(dir / "m"));
}

TEST(LinkCommandLine, ManyObjectsSetTheInputFlag) {
    linktest::Harness h;
    std::string objects = "\"a.obj\"";
    ASSERT_EQ(Parse(h, objects).rc, -1);
    EXPECT_EQ(h.ls.inputFlags & binder::kInputManyObjects, 0u);
    bltest::TempDir dir;
    // The plus at the line end carries the object list on to the next line.
    std::string bat = dir.Write("two.bat", "\"a.obj\"+\n\"b.obj\"\n;");
    // A second harness is needed, because the first already holds an object from the earlier
    // parse.
    linktest::Harness h2;
    ASSERT_EQ(Parse(h2, "@\"" + bat + "\"").rc, -1) << h2.out;
    EXPECT_EQ(h2.ls.inputFlags & binder::kInputManyObjects, binder::kInputManyObjects);
}

// Runs link batch files from a temporary folder, with two libraries that are found through QXLIB.
// GoogleTest builds a new fixture for each test, so `h_` starts fresh each time, but a test that
// parses several files has to make its own harnesses.
class LinkBatchFile : public ::testing::Test {
protected:
    // QXLIB is set before the library files exist; that is enough, as they are needed only when a
    // test parses.
    LinkBatchFile() : lib_("QXLIB", (dir_ / "libs").c_str()) {
        dir_.Write("libs/lib1.LIB", "x");
        dir_.Write("libs/lib2.lib", "x");
    }
    // `/NOLOGO` keeps the logo out of the output, so a test can compare the output as a whole.
    Outcome Link(const std::string& contents, const std::string& name = "link.BAT") {
        std::string path = dir_.Write(name, contents);
        return Parse(h_, "/NOLOGO @\"" + path + "\"");
    }
    // Unlike the text built in the FileFields test, an empty name leaves only its blanks here: a
    // missing debug name shows as two blanks before the bar.
    std::string Names() const {
        const LinkState& ls = h_.ls;
        std::string s;
        for (const auto& e : ls.objects) {
            s += e.name;
            if (e.startAddr != 0 || e.endAddr != 0xFFFFFFFFu) s += plat::StrPrintf("[%X-%X]", e.startAddr, e.endAddr);
            s += " ";
        }
        s += "| " + ls.taskName + " " + ls.mapName + " " + ls.debugName + " |";
        // The folder is cut off because it changes with every run. For a name without a slash,
        // npos + 1 is 0 and the whole name stays.
        for (const auto& e : ls.libraries) s += " " + e.name.substr(e.name.rfind('/') + 1);
        return s;
    }
    // The order of these members matters: `lib_` is built from the path of `dir_`, so `dir_` must
    // be declared first, and it is then also destroyed after `lib_`.
    bltest::TempDir dir_;
    bltest::ScopedEnv lib_;
    linktest::Harness h_;
};

TEST_F(LinkBatchFile, AsTheDevelopmentEnvironmentWritesIt) {
    // The address range belongs to the object it follows, b.obj, and a.obj keeps the default.
    // Libraries can be joined with a plus here, so both are found.
    Outcome o = Link(
        "\"a.obj\"+\r\n\"b.obj\" \"/start_addr=2000 /end_addr=2fff\",\r\n\"p.TSK\",\r\n\"p.MAP\",\r\n\"p.DBG\",\r\n"
        "\"lib1\"+\r\n\"lib2\";");
    ASSERT_EQ(o.rc, -1) << o.out;
    EXPECT_EQ(Names(), "a.obj b.obj[2000-2FFF] | p.TSK p.MAP p.DBG | lib1.LIB lib2.lib");
    EXPECT_EQ(h_.ls.flags & (binder::kFlagMap | binder::kFlagDebug), binder::kFlagMap | binder::kFlagDebug);
    EXPECT_EQ(o.out, "Linking...");
}

TEST_F(LinkBatchFile, EmptyQuotesTakeTheDerivedNames) {
    // Empty quotes count as a given field: the map and debug files are wanted, under names derived
    // from the object.
    Outcome o = Link("\"a.obj\",\n\"\",\n\"\",\n\"\",\n;");
    ASSERT_EQ(o.rc, -1) << o.out;
    EXPECT_EQ(Names(), "a.obj | a.TSK a.MAP a.DBG |");
}

TEST_F(LinkBatchFile, DebugFieldLeftOut) {
    // Nothing stands between the two commas, not even quotes, and that means no debug file, in
    // contrast to empty quotes. The library field after it must still be read as the fifth.
    Outcome o = Link("\"a.obj\",\n\"p.TSK\",\n\"p.MAP\",\n,\n\"lib1\";");
    ASSERT_EQ(o.rc, -1) << o.out;
    EXPECT_EQ(Names(), "a.obj | p.TSK p.MAP  | lib1.LIB");
    EXPECT_EQ(h_.ls.flags & binder::kFlagDebug, 0u);
}

TEST_F(LinkBatchFile, DefaultExtensionAndLetterCase) {
    // The file is named without its extension below and has a lower case one on disk, so both the
    // default extension and the search in any letter case are needed to find it.
    dir_.Write("plain.bat", "\"a.obj\";");
    Outcome o = Parse(h_, "@\"" + (dir_ / "plain") + "\"");
    ASSERT_EQ(o.rc, -1) << o.out;
    EXPECT_EQ(Names(), "a.obj | a.TSK   |");
}

TEST_F(LinkBatchFile, Errors) {
    struct Case {
        std::string contents;
        std::string error;
    };
    const std::string e1027 = "Error(L1027) : Syntax error in batch file '" + (dir_ / "bad.BAT") + "'";
    // Faults in the layout of the file give L1027 with its name, while an unquoted object name
    // after a plus gets L1007, as on the command line. A lone ";" is well formed but names no
    // object, hence L1001.
    const Case cases[] = {
        {",\"a.obj\"", e1027},
        {"\"a.obj\",\n\"t\"\n+\n", e1027},
        {"\"a.obj\"\n,\n\"t\"\n", e1027},  // a name after a stray comma
        {"\"a.obj\",\nt.tsk,\n", e1027},
        {"\"a.obj\"\n" + std::string(600, ' ') + "\n", e1027},
        {"\"a.obj\" + b.obj\n", "Error(L1007) : Illegal file name 'b.obj'"},
        {";", "Error(L1001) : No object files specified"},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        // The same file is overwritten for each row, which keeps the name in the expected message
        // constant.
        std::string path = dir_.Write("bad.BAT", c.contents);
        Outcome o = Parse(h, "@\"" + path + "\"");
        EXPECT_EQ(o.rc, 1) << c.contents;
        EXPECT_EQ(o.error, c.error) << c.contents;
    }
    linktest::Harness h;
    // The message shows the name with the default extension added, though the command line left it
    // out.
    EXPECT_EQ(Parse(h, "@\"" + (dir_ / "none") + "\"").error,
              "Error(L1006) : Batch file '" + (dir_ / "none.BAT") + "'  not found");
    linktest::Harness h2;
    // The batch file name must be quoted; without quotes the command line itself is at fault, and
    // no file is looked for.
    EXPECT_EQ(Parse(h2, "@link.bat").error, "Error(L1008) : Command line syntax error");
}

TEST(LinkSmallReaders, ParseHexValue) {
    // -1 means no valid number; it cannot clash with a result, as four digits reach at most FFFFH.
    // A number may end at a comma, blank, tab, line end or the end of the text, but not at a slash
    // or an "H".
    const std::pair<const char*, int32_t> cases[] = {{"0", 0},       {"FfFf", 0xFFFF}, {"12,", 0x12}, {"1 x", 1},
                                                     {"1\t", 1},     {"1\n", 1},       {"12345", -1}, {"", -1},
                                                     {"0x1", -1},    {"1H", -1},       {"1/", -1},    {"g", -1}};
    for (const auto& [text, value] : cases) EXPECT_EQ(binder::ParseHexValue(text), value) << text;
}

// Both readers return the number of characters they used, so a caller can step past them.
TEST(LinkSmallReaders, CopyTokenAndQuotedNames) {
    std::string t;
    EXPECT_EQ(binder::CopyToken("QX48R30 /NOLOGO", &t), 7u);
    EXPECT_EQ(t, "QX48R30");
    // A plus ends a token but a minus does not, so names with a minus stay whole.
    EXPECT_EQ(binder::CopyToken("a-b+c", &t), 3u);
    EXPECT_EQ(t, "a-b");
    // A longer text is cut at the limit, and the result then equals kTokenMax.
    EXPECT_EQ(binder::CopyToken(std::string(600, 'x'), &t), binder::kTokenMax);

    std::string n;
    // The count includes both quotes. That keeps an empty name, with count 2, apart from no quoted
    // name at all, with count 0; an unclosed quote also gives 0.
    EXPECT_EQ(binder::ReadQuotedName("\"ab\" rest", &n), 4u);
    EXPECT_EQ(n, "ab");
    EXPECT_EQ(binder::ReadQuotedName("\"\"", &n), 2u);
    EXPECT_EQ(binder::ReadQuotedName("ab", &n), 0u);
    EXPECT_EQ(binder::ReadQuotedName("\"ab", &n), 0u);
}

TEST(LinkSmallReaders, ApplyDefaultExtension) {
    struct Case {
        const char* name;
        bool force;
        const char* want;
    };
    // Only a dot after the last slash or backslash counts, so `dir.x/a` has no extension and gets
    // one. With `force` just the last extension is replaced: /t/b.c.obj becomes /t/b.c.TSK.
    const Case cases[] = {{"a", false, "a.TSK"},           {"a.obj", false, "a.obj"},
                          {"a.obj", true, "a.TSK"},        {"dir.x/a", false, "dir.x/a.TSK"},
                          {"C:\\p.d\\a", false, "C:\\p.d\\a.TSK"}, {"/t/b.c.obj", true, "/t/b.c.TSK"}};
    for (const Case& c : cases) EXPECT_EQ(binder::ApplyDefaultExtension(c.name, "TSK", c.force), c.want) << c.name;
}

TEST(LinkClosing, UsageStatisticsPerBank) {
    linktest::Harness h;
    LinkState& ls = h.ls;
    // Group sizes are in bytes and the ROM table is in words: 4000H bytes are 8192 words, the
    // piece of 1000H bytes is 2048 words, and that makes 25%.
    ls.bytesPerWord = 2;
    binder::BankGroup rom0;
    rom0.bank = 0;
    rom0.size = 0x4000;
    rom0.pieces.push_back({0, 0x1000, nullptr, nullptr});
    binder::BankGroup rom1;
    rom1.bank = 1;
    rom1.size = 0;  // a bank of size 0 shows 0%
    ls.romGroups = {rom0, rom1};
    binder::BankGroup ram0;
    ram0.bank = 0;
    ram0.startOffset = 0x40;
    ram0.size = 0xC0;
    // The second piece starts at 10H, below the group's start offset of 40H, and is not counted:
    // 30H of C0H bytes are used, 48 of 192 or 25%.
    ram0.pieces = {{0x40, 0x30, nullptr, nullptr}, {0x10, 0x8, nullptr, nullptr}};
    binder::BankGroup ram1;
    ram1.bank = 1;
    ram1.flags = 0x80;  // not present: left out
    ls.ramGroups = {ram0, ram1};
    binder::PrintUsageStatistics(ls, 3);
    // The rule is taken from the message table, so the test checks where it stands and not how it
    // looks.
    const std::string rule = binder::PlainText(ls, 4000);
    EXPECT_EQ(h.out, rule +
                         "ROM Usage Statistics:\n"
                         "\t BankNo.\tSize(Words)\t\tUsed(Words)\t\tPercentage\n"
                         "\t Bank0\t\t8192 [2000h]\t2048 [0800h]\t\t25%\n"
                         "\t Bank1\t\t0 [0000h]\t0 [0000h]\t\t0%\n"
                         "ROM Total Size :\t\t8192 [2000h]\n    Total Used :\t\t2048 [0800h]\n"
                         "    Total Remain :\t\t6144 [1800h]\n    Total Percentage : \t 25%\n" +
                         rule +
                         "RAM Usage Statistics:\n"
                         "\t BankNo.\tSize(Bytes)\t\tUsed(Bytes)\t\tPercentage\n"
                         "\t Bank0\t\t192 [C0h]\t\t48 [30h]\t\t25%\n"
                         "RAM Total Size :\t\t 192 [00C0h]\n    Total Used :\t\t  48 [0030h]\n"
                         "    Total Remain :\t\t 144 [0090h]\n    Total Percentage : \t 25%\n" +
                         rule);
}

TEST(LinkClosing, EntryPointLine) {
    linktest::Harness h;
    LinkState& ls = h.ls;
    // With no ROM groups at all the function must still give its line.
    EXPECT_EQ(binder::EntryPointLine(ls), "QLINK: No section is located at address 0\n");
    binder::Module* m = binder::NewModule(ls, "a.obj");
    m->names = {{"NULL", 0}, {"STARTUP", 0}};
    auto s = std::make_unique<binder::Section>();
    s->module = m;
    // Name indexes count from 1, so 2 selects "STARTUP", the second entry.
    s->nameIndex = 2;
    binder::BankGroup g;
    // The piece only borrows the section; `s` keeps ownership and has to outlive the calls below.
    g.pieces.push_back({0, 4, m, s.get()});
    ls.romGroups = {g};
    EXPECT_EQ(binder::EntryPointLine(ls), "\nQLINK: Program entry point at section 'STARTUP' (address 0) of file 'a.obj'\n");
    // Moving the only piece to address 2 leaves nothing at address 0, so the text for a missing
    // entry point returns.
    ls.romGroups[0].pieces[0].start = 2;
    EXPECT_EQ(binder::EntryPointLine(ls), "QLINK: No section is located at address 0\n");
}

TEST(LinkClosing, MalformedHideIsASyntaxError) {
    linktest::Harness h;
    // Goes through the linker's main function instead of Parse, so the exit code is its own return
    // value.
    EXPECT_EQ(binder::LinkerMain(h.ls, "/HIDE=12 \"a.obj\""), 1);
    EXPECT_EQ(FirstError(h.out), "Error(L1008) : Command line syntax error");
}

} // namespace
