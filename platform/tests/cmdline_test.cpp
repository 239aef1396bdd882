#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/tempdir.h"

using namespace plat;
using Args = std::vector<std::string>;

TEST(CmdLine, SplitRules) {
    struct Case {
        const char* text;
        Args want;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unterminated run", {"unterminated run"}},
        {"a\\b\\\\c", {"a\\b\\\\c"}},             // backslashes not before a quote are literal
        {"a\\\"b", {"a\"b"}},                      // 1 backslash + quote: literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},              // 2 backslashes + quote: one backslash, quote opens
        {"a\\\\\\\"b", {"a\\\"b"}},                // 3 backslashes + quote: one backslash, literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},             // doubled backslashes before the closing quote
        {"\"a\"\"b\" c", {"a\"b", "c"}},           // "" inside a quoted run: literal quote, run goes on
        {"\"a\"\"b c\"", {"a\"b c"}},
        {"@\"resp file.txt\"", {"@resp file.txt"}},
        {"a\nb", {"a\nb"}},                        // only blanks and tabs separate
    };
    for (auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.want) << "[" << c.text << "]";
}

TEST(CmdLine, SplitWithProgramName) {
    struct Case {
        const char* text;
        Args want;
    } cases[] = {
        {"", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x\\\" a", {"C:\\Program Files\\x\\", "a"}},  // no escapes in the name
        {"C:\\dir\\p.exe \\\"q", {"C:\\dir\\p.exe", "\"q"}},
        {"pro\"g n\"ame x", {"prog name", "x"}},
        {"  /hide=0000ABCD /errlog=\"l\"", {"/hide=0000ABCD", "/errlog=l"}},
        {"\"\" x", {"", "x"}},
    };
    for (auto& c : cases) EXPECT_EQ(SplitCommandLineWithProgram(c.text), c.want) << "[" << c.text << "]";
}

TEST(CmdLine, BuildQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(BuildCommandLine({"/HIDE=0000abcd", "a\\b", "x y", ""}), "/HIDE=0000abcd a\\b \"x y\" \"\"");
    EXPECT_EQ(BuildCommandLine({"say \"hi\""}), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(BuildCommandLine({"dir\\ x\\"}), "\"dir\\ x\\\\\"");
    EXPECT_EQ(BuildCommandLineWithProgram({"/opt/my tools/kcc2", "a"}), "\"/opt/my tools/kcc2\" a");
    EXPECT_EQ(BuildCommandLine({}), "");
}

TEST(CmdLine, RoundTrip) {
    const Args cases[] = {
        {"plain", "two words", "", "tab\there"},
        {"\"", "\"\"", "a\"b", "\"leading", "trailing\""},
        {"\\", "\\\\", "end\\", "end\\\\", "sp ace\\", "q\\\"", "\\\\\"x"},
        {"@\"resp.txt\"", "/errlog=\"log file\"", "-D\"X=1\""},
        {"C:\\Program Files\\a b\\", "\\\\server\\share", "a\\\\ \\\\b"},
        {"utf8 \xC3\xA4\xE4\xB8\xAD", "\n", "x\r\ny"},
        {},
    };
    for (const auto& args : cases) {
        std::string text = BuildCommandLine(args);
        EXPECT_EQ(SplitCommandLine(text), args) << text;
        Args withProgram = args;
        withProgram.insert(withProgram.begin(), "/dir with blank\\sub\\prog");
        std::string full = BuildCommandLineWithProgram(withProgram);
        EXPECT_EQ(SplitCommandLineWithProgram(full), withProgram) << full;
    }
}

// The process's command text is global state, so one test walks through its cases in order.
TEST(CmdLine, ProcessCommandText) {
    char prog[] = "/bin/my tool";
    char a1[] = "/HIDE=0000ABCD";
    char a2[] = "@resp";
    char a3[] = "x y";
    char* argv[] = {prog, a1, a2, a3, nullptr};

    unsetenv(kRawCommandLineEnv);
    InitCommandLine(4, argv);
    EXPECT_EQ(CommandLineText(), "/HIDE=0000ABCD @resp \"x y\"");
    EXPECT_EQ(FullCommandLineText(), "\"/bin/my tool\" /HIDE=0000ABCD @resp \"x y\"");
    EXPECT_EQ(CommandLineArgs(), (Args{"/bin/my tool", "/HIDE=0000ABCD", "@resp", "x y"}));

    // A starter's own text that matches argv is kept with its quotes, and not passed on.
    setenv(kRawCommandLineEnv, " /HIDE=0000ABCD @\"resp\" \"x y\"", 1);
    InitCommandLine(4, argv);
    EXPECT_EQ(CommandLineText(), "/HIDE=0000ABCD @\"resp\" \"x y\"");
    EXPECT_EQ(FullCommandLineText(), "\"/bin/my tool\" /HIDE=0000ABCD @\"resp\" \"x y\"");
    EXPECT_EQ(std::getenv(kRawCommandLineEnv), nullptr);

    // A stale or foreign text is ignored.
    setenv(kRawCommandLineEnv, "/HIDE=0000ABCD @\"other\"", 1);
    InitCommandLine(4, argv);
    EXPECT_EQ(CommandLineText(), "/HIDE=0000ABCD @resp \"x y\"");

    InitCommandLine(1, argv);
    EXPECT_EQ(CommandLineText(), "");
    EXPECT_EQ(FullCommandLineText(), "\"/bin/my tool\"");
    InitCommandLine(0, nullptr);
    EXPECT_EQ(FullCommandLineText(), "");
    EXPECT_TRUE(CommandLineArgs().empty());
}

TEST(ResponseFile, Encodings) {
    bltest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        Args lines;
    } cases[] = {
        {"lf.txt", "/CHIP=X \"a.c\"\nsecond\n", {"/CHIP=X \"a.c\"", "second"}},
        {"crlf.txt", "one\r\ntwo\r\n\r\nlast", {"one", "two", "", "last"}},
        {"bom8.txt", "\xEF\xBB\xBF" "abc\n", {"abc"}},
        {"ansi.txt", "caf\xE9\n", {"caf\xE9"}},  // 8-bit text passes through unchanged
        {"u16.txt", std::string("\xFF\xFE" "a\0\r\0\n\0\xE4\0\x2D\x4E\n\0", 14), {"a", "\xC3\xA4\xE4\xB8\xAD"}},
        {"empty.txt", "", {}},
        {"lonecr.txt", "a\rb\n", {"a\rb"}},
    };
    for (auto& c : cases) {
        std::string path = dir.Write(c.name, c.bytes);
        auto lines = ReadResponseLines(path);
        ASSERT_TRUE(lines.has_value()) << c.name;
        EXPECT_EQ(*lines, c.lines) << c.name;
        auto first = ReadResponseFirstLine(path);
        ASSERT_TRUE(first.has_value()) << c.name;
        EXPECT_EQ(*first, c.lines.empty() ? "" : c.lines[0]) << c.name;
    }
}

TEST(ResponseFile, LimitsAndJoin) {
    bltest::TempDir dir;
    std::string path = dir.Write("r.txt", "0123456789\n\xC3\xA4\xC3\xA4x\r\nend");
    EXPECT_EQ(*ReadResponseFirstLine(path, 4), "0123");
    EXPECT_EQ(*ReadResponseFirstLine(path, 10), "0123456789");
    EXPECT_EQ(*ReadResponseLines(path, 3), (Args{"012", "\xC3\xA4", "end"}));  // no split UTF-8 sequence
    EXPECT_EQ(*ReadResponseCommandText(path), "0123456789 \xC3\xA4\xC3\xA4x end");
    EXPECT_EQ(*ReadResponseFile(path), "0123456789\n\xC3\xA4\xC3\xA4x\r\nend");
}

TEST(ResponseFile, MissingFileFails) {
    bltest::TempDir dir;
    EXPECT_FALSE(ReadResponseFile(dir / "none.txt").has_value());
    EXPECT_FALSE(ReadResponseLines(dir / "none.txt").has_value());
    EXPECT_FALSE(ReadResponseFirstLine(dir / "none.txt").has_value());
    EXPECT_FALSE(ReadResponseCommandText(dir.path()).has_value());  // a folder is no file
}

TEST(CmdLine, ShellFormRebuildsTheStartersText) {
    using K = ShellOptionKind;
    static const ShellOption kOptions[] = {
        {"MAP", K::Flag},        {"M", K::Flag},          {"MCU=", K::Value},
        {"ERRLOG=", K::QuotedValue, true}, {"D", K::Value},     {"HIDE=", K::Value},
        {"-X", K::Value},        {"LEAD=", K::Value, true}, {"-o", K::AttachedQuotedValue},
    };
    ShellGrammar g;
    g.options = kOptions;
    g.switches = "/-";
    g.separators = ",;+";
    struct Case {
        Args args;
        const char* want;
    } cases[] = {
        {{"/MCU=QX48C10", "/MAP", "demo.obj,", "demo.tsk,", "demo.map"},
         "/MCU=QX48C10 /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\""},
        {{"a.obj", ",", "b.tsk"}, "\"a.obj\" , \"b.tsk\""},          // a separator standing alone
        {{"a.obj+b.obj,c.tsk;"}, "\"a.obj\"+\"b.obj\",\"c.tsk\";"},  // separators inside a word
        {{"sub dir/my demo.asm,", "sub dir/my demo.obj"}, "\"sub dir/my demo.asm\", \"sub dir/my demo.obj\""},
        {{"@link.bat", "@"}, "@\"link.bat\" @\"\""},
        {{"@my dir/x.par"}, "@\"my dir/x.par\""},
        {{"/ERRLOG=t.err", "t.c"}, "/ERRLOG=\"t.err\" \"t.c\""},
        {{"/errlog=", "my log", "t.c"}, "/errlog=\"my log\" \"t.c\""},   // the value as a word of its own
        {{"/D", "NAME=1", "x"}, "/D NAME=1 \"x\""},
        {{"/Dfast", "x"}, "/Dfast \"x\""},
        {{"/MAPX", "/ERRLOG"}, "/MAPX /ERRLOG"},   // unknown: as typed, for the tool to report
        {{"/tmp/demo.obj"}, "\"/tmp/demo.obj\""},  // an absolute path is never an option
        {{"/dev/null"}, "\"/dev/null\""},     // ...not even when a prefix option would match
        {{"-m", "x"}, "-m \"x\""},
        {{"-Xa", "/Xa"}, "-Xa /Xa"},  // an option that names its switch matches only with it
        {{"/MAP", "/ERRLOG=e", "/LEAD=1", "x"}, "/ERRLOG=\"e\" /LEAD=1 /MAP \"x\""},  // table order first
        {{"-o/my dir/b.log", "x"}, "-o\"/my dir/b.log\" \"x\""},
        {{"-o", "b.log"}, "-o \"b.log\""},  // an attached value never takes the next word
        {{""}, "\"\""},
        {{}, ""},
    };
    for (auto& c : cases) EXPECT_EQ(ShellCommandText(c.args, g), c.want) << BuildCommandLine(c.args);

    ShellGrammar plain;
    plain.quoteFiles = false;
    plain.quoteResponse = false;
    EXPECT_EQ(ShellCommandText({"@r.txt", "a b"}, plain), "@r.txt a b");
}

TEST(CmdLine, ShellFormOnlyWithoutAStartersText) {
    static const ShellOption kOptions[] = {{"All", ShellOptionKind::Flag}};
    ShellGrammar g;
    g.options = kOptions;
    char prog[] = "tool", a1[] = "/all", a2[] = "build.mak";
    char* argv[] = {prog, a1, a2, nullptr};
    unsetenv(kRawCommandLineEnv);
    InitCommandLine(3, argv, g);
    EXPECT_EQ(CommandLineText(), "/all \"build.mak\"");
    EXPECT_EQ(FullCommandLineText(), "tool /all \"build.mak\"");
    setenv(kRawCommandLineEnv, "/all build.mak", 1);
    InitCommandLine(3, argv, g);
    EXPECT_EQ(CommandLineText(), "/all build.mak");
}
