/*
 * Checks how the IDE's command line is parsed, when it puts the IDE in command-line mode, and how
 * the console log is opened, written and turned into an exit code. Parse takes the words, a
 * program name and a base folder, and leaves its results in public fields that the tests compare
 * or set directly. A log goes through OpenConsoleLog, the write calls and CloseLog, and its file
 * is read back after the close. Errors met while parsing go to that same log, so it has to be open
 * before the offending word is reached.
 */
#include "shellapp/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "testing/faults.h"
#include "testing/tempdir.h"

namespace {

using shellapp::IdeCommandLine;
using enum shellapp::BuildKind;

// The log's bytes as UTF-16LE text of ASCII characters.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        // The zero high byte holds for ASCII only: "a\n" becomes 61 00 0A 00, but a UTF-8 sequence
        // would give one unit per byte. The test with non-ASCII text therefore spells out its
        // bytes.
        out += '\0';
    }
    return out;
}

// Each row is one command line with the fields it must leave. A leading word that names the
// program, in whatever case and with a folder or .EXE, is skipped, while a leading project path is
// kept. Rebuild wins over build in either order, and the first voltage stands: "--program:5V" then
// "-p:9V" gives 5.0, though "-p:9V" alone is refused.
TEST(IdeCommandLine, OptionTable) {
    bltest::TempDir dir;
    // A voltage of 0.0 means none was given. The power mode is 64 unless --poweron makes it 256 or
    // --poweroff makes it 0.
    struct Case {
        std::vector<std::string> words;
        bool ok;
        shellapp::BuildKind buildKind;
        int silent, program;
        double voltage;
        int powerMode;
        std::string project, start, pinforge, log;
    } cases[] = {
        {{"mcubench"}, true, kNone, 0, 0, 0.0, 64, "", "", "", ""},
        {{"/opt/suite/bin/mcubench", "-r", "/p/demo.pjtx"}, true, kRebuildAll, 0, 0, 0.0, 64, "/p/demo.pjtx", "", "", ""},
        {{"/w/mcubench-2/bin/mcubench", "/p/a.pjtx"}, true, kNone, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},
        {{"C:\\Suite\\MCUBENCH.EXE", "-b", "/p/a.pjtx"}, true, kBuild, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},
        {{"--build", "--rebuildall", "/p/a.pjtx"}, true, kRebuildAll, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},
        {{"--rebuildall", "-b", "/p/a.pjtx"}, true, kRebuildAll, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},
        {{"--BUILD", "/p/My Demo.pjtx"}, true, kBuild, 0, 0, 0.0, 64, "/p/My Demo.pjtx", "", "", ""},  // value keeps its case
        {{"-p:3v", "/p/a.pjtx"}, true, kNone, 0, 1, 3.0, 64, "/p/a.pjtx", "", "", ""},
        {{"--program:5V", "-p:9V", "/p/a.pjtx"}, true, kNone, 0, 1, 5.0, 64, "/p/a.pjtx", "", "", ""},
        {{"-p:9V"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},
        {{"-d", "--poweron", "/p/a.pjtx"}, true, kNone, 0, 1, 0.0, 256, "/p/a.pjtx", "", "", ""},
        {{"-d", "--poweroff", "/p/a.pjtx"}, true, kNone, 0, 1, 0.0, 0, "/p/a.pjtx", "", "", ""},
        {{"-s", "-b", "-aDemo2", "/p/a.pjtx"}, true, kBuild, 1, 0, 0.0, 64, "/p/a.pjtx", "Demo2", "", ""},
        {{"-a", "-b", "/p/a.pjtx"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},      // 238
        {{"-a\"x", "/p/a.pjtx"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},         // 237
        {{"-pinforge\"open\"tail"}, true, kNone, 0, 0, 0.0, 64, "", "", "open", ""},  // no project needed
        {{"-pinforge\"open"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},           // 239
        {{"-s", "/p/a.pjtx"}, false, kNone, 1, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},  // 215
        {{"-b"}, false, kBuild, 0, 0, 0.0, 64, "", "", "", ""},                        // 214
        {{"/p/a.pjtx"}, true, kNone, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},          // a normal start
        {{"/p/a.pjtx", "/p/b.pjtx"}, false, kNone, 0, 0, 0.0, 64, "/p/a.pjtx", "", "", ""},  // 213
        {{"--bogus", "/p/a.pjtx"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},     // 213
        {{"-o", "log.txt", "-b", "/p/a.pjtx"}, false, kNone, 0, 0, 0.0, 64, "", "", "", ""},  // 212
        {{"-olog.txt", "-b", "sub/a.pjtx"}, true, kBuild, 0, 0, 0.0, 64, dir / "sub/a.pjtx", "", "", "log.txt"},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that no flag carries over from the row before.
        IdeCommandLine line;
        std::string what = ::testing::PrintToString(c.words);
        EXPECT_EQ(line.Parse(c.words, "mcubench", dir.path()), c.ok) << what;
        EXPECT_EQ(line.m_buildKind, c.buildKind) << what;
        EXPECT_EQ(line.m_bSilent, c.silent) << what;
        EXPECT_EQ(line.m_bProgram, c.program) << what;
        // Exact comparison is sound here, as 0.0, 3.0 and 5.0 have exact binary forms.
        EXPECT_EQ(line.m_dVoltage, c.voltage) << what;
        EXPECT_EQ(line.m_nPowerMode, c.powerMode) << what;
        // The texts are compared after a successful parse only, so those in a failing row are not
        // checked. The flags above are checked either way: "-b" alone fails but still leaves
        // kBuild.
        if (c.ok) {
            EXPECT_EQ(line.m_strProjectPath, c.project) << what;
            EXPECT_EQ(line.m_strStartProject, c.start) << what;
            EXPECT_EQ(line.m_strPinforgeArg, c.pinforge) << what;
            EXPECT_EQ(line.m_strLogPath, c.log) << what;
        }
        EXPECT_EQ(line.m_fileLog, nullptr) << what;  // only an absolute log path opens at once
    }
}

// A project path alone is a normal start of the IDE. Any one of the three settings is enough to
// switch the mode on.
TEST(IdeCommandLine, ModeIsOnForBuildSilenceOrProgramming) {
    IdeCommandLine line;
    EXPECT_FALSE(line.IsCommandLineMode());
    line.m_strProjectPath = "/p/a.pjtx";
    EXPECT_FALSE(line.IsCommandLineMode());
    for (int which = 0; which < 3; ++which) {
        // Starts from defaults each time, so one setting has to do it by itself: 0 is the build
        // kind, 1 silence, 2 programming.
        IdeCommandLine l;
        if (which == 0)
            l.m_buildKind = shellapp::BuildKind::kBuild;
        else
            (which == 1 ? l.m_bSilent : l.m_bProgram) = 1;
        EXPECT_TRUE(l.IsCommandLineMode()) << which;
    }
}

TEST(IdeCommandLine, ErrorsReachAnAbsoluteLogInUtf16WithLineFeeds) {
    bltest::TempDir dir;
    struct Case {
        std::vector<std::string> after;
        std::string line;
    } cases[] = {
        {{"--Bogus", "/p/a.pjtx"}, "Unrecognized command '--bogus'"},
        {{"/p/a.pjtx", "/p/b.pjtx"}, "Unrecognized command '/p/b.pjtx'"},
        {{"-p:7V"}, "(--program/-p) format error"},
        {{"-s", "/p/a.pjtx"}, "Miss build parameter"},
        {{"-b"}, "Miss project path"},
        {{"-a", "/p/a.pjtx"}, "(--active/-a)Miss project name"},
    };
    for (const Case& c : cases) {
        std::string log = dir / "run.log";
        IdeCommandLine line;
        // The log option comes first, so the file is already open when the word after it fails.
        std::vector<std::string> words = {"-o" + log};
        words.insert(words.end(), c.after.begin(), c.after.end());
        EXPECT_FALSE(line.Parse(words, "mcubench", dir.path()));
        // Closed before the read, so that output still buffered reaches the file.
        line.CloseLog();
        // The whole file is compared, so a second message, a carriage return or text left from the
        // previous case would fail. "Miss project path" and its line feed are 18 characters, which
        // makes 2 + 36 = 38 bytes.
        EXPECT_EQ(dir.Read("run.log"), std::string("\xFF\xFE", 2) + Utf16Le(c.line + "\n")) << c.line;
    }
}

TEST(IdeCommandLine, LogWritesNonAsciiAsUtf16AndTruncatesAnOldLog) {
    bltest::TempDir dir;
    // These 25 bytes are longer than the 10 written below, so a log that was not truncated would
    // show its old tail.
    dir.Write("out.log", "old contents that must go");
    IdeCommandLine line;
    line.m_strLogPath = "out.log";
    ASSERT_TRUE(line.OpenConsoleLog(dir.path()));
    // Opening replaces the relative path with the full one under the given folder.
    EXPECT_EQ(line.m_strLogPath, dir / "out.log");
    // Adds no line end, so the next call continues the same line and ends it.
    line.WriteConsoleLog("a");
    line.WriteConsoleLine("\xC3\xA4\xE2\x82\xAC");  // a-umlaut, euro sign
    EXPECT_TRUE(line.OpenConsoleLog(dir.path()));  // opens once
    line.CloseLog();
    // The length is given because the text holds zero bytes: FF FE, 61 00, E4 00, AC 20, 0A 00.
    // The literal is split after \xFE because the "a" would otherwise be read as another hex
    // digit.
    EXPECT_EQ(dir.Read("out.log"), std::string("\xFF\xFE" "a\0\xE4\0\xAC\x20\n\0", 10));
}

TEST(IdeCommandLine, LogThatCannotBeCreatedFailsTheParse) {
    bltest::TempDir dir;
    IdeCommandLine line;
    // The build option and project are valid, so the missing folder is what makes Parse fail.
    EXPECT_FALSE(line.Parse({"-o" + dir.path() + "/missing/dir/x.log", "-b", "/p/a.pjtx"}, "mcubench", dir.path()));
    EXPECT_EQ(line.m_fileLog, nullptr);
}

// A log that loses lines says so on standard error, once, and the run cannot end as a success.
TEST(IdeCommandLine, ALogThatCannotBeWrittenFailsTheRun) {
    bltest::TempDir dir;
    // With its line feed this takes 201 * 2 = 402 bytes in the log, more than the limit of 300 set
    // below, so the first write already fails.
    const std::string line(200, 'x');
    {
        SCOPED_TRACE("a full disk at the first line");
        IdeCommandLine log;
        log.m_strLogPath = dir / "run.log";
        ASSERT_TRUE(log.OpenConsoleLog(dir.path()));
        ::testing::internal::CaptureStderr();
        {
            bltest::FileSizeLimit full(300);  // room for the message on the captured standard error
            log.WriteConsoleLine(line);
            log.WriteConsoleLine(line);
        }
        log.CloseLog();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Unable to write '" + dir / "run.log" + "'"), std::string::npos) << err;
        // Searches again from one past the first hit. Without a first hit npos + 1 wraps to 0 and
        // this would pass too, so the check before it is needed.
        EXPECT_EQ(err.find("Unable to write", err.find("Unable to write") + 1), std::string::npos) << "said once: " << err;
        // No exit code has been set yet, so the lost log decides the result.
        EXPECT_EQ(log.FinalExitCode(), shellapp::kExitLogNotOpened);
        log.SetExitCode(shellapp::kExitBuildError);
        EXPECT_EQ(log.FinalExitCode(), shellapp::kExitBuildError) << "the build's own failure stays";
    }
    {
        SCOPED_TRACE("a full disk at the byte-order mark");
        IdeCommandLine log;
        // This Linux device opens normally but refuses each write as if the disk were full, so the
        // failure comes with the first bytes, inside OpenConsoleLog.
        log.m_strLogPath = "/dev/full";
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(log.OpenConsoleLog(dir.path()));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Unable to write '/dev/full'"), std::string::npos) << err;
        EXPECT_EQ(log.m_fileLog, nullptr);
        EXPECT_EQ(log.FinalExitCode(), shellapp::kExitLogNotOpened);
    }
}

// Text after the closing quote is dropped, a word without quotes passes unchanged, and a quote
// left open is an error. The output is not checked after that error.
TEST(IdeCommandLine, UnquoteArgument) {
    std::string out;
    EXPECT_TRUE(shellapp::UnquoteArgument("\"a b\"c", &out));
    EXPECT_EQ(out, "a b");
    EXPECT_TRUE(shellapp::UnquoteArgument("plain", &out));
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(shellapp::UnquoteArgument("\"open", &out));
}

} // namespace
