// Scripts, result files and the command log: a script runs line by line against the stand-in IDE,
// its output goes to the result file or the window, the first failing line stops it; a command log
// records what succeeded and replays as a script.
#include <gtest/gtest.h>

#include "dbgconsole/console.h"
#include "peer.h"
#include "platform/msgbox.h"
#include "consolechan/consolechannel.h"

namespace {

using namespace dbgtest;
using namespace shell::console;

class ConsoleScripts : public ConsoleFixture {
protected:
    // The base goes first: it sets the private runtime folder in which StartConsole then creates
    // the peer and the console's window.
    void SetUp() override {
        ConsoleFixture::SetUp();
        StartConsole(project_.path() + "/demo");
    }
    // Each number is followed by a blank, as in "6 9 16 ", so an empty string means that nothing
    // was sent to the IDE.
    std::string Numbers() {
        std::string out;
        for (const Sent& r : peer_->Take()) out += std::to_string(r.number) + " ";
        return out;
    }
    bltest::TempDir project_;
};

TEST_F(ConsoleScripts, AScriptWritesItsOutputToTheResultFile) {
    // Five lines but three requests: the comment is passed over, the prompt before JP is cut off,
    // and the DR line is dropped as a whole because of the semicolon in it.
    project_.Write("demo.cmd", "DB 5,8\n; a comment\nQX8>JP 12\nDR 60 ; skipped whole\r\nTR\n");
    peer_->Queue({{kAnsRomDump, EncodeRomDump(5, {1, 2, 3, 4, 5, 6, 7, 8})}});
    peer_->Queue({{kAnsDone, {}}});
    peer_->Queue({{kAnsTraceList, {}}});
    EXPECT_EQ(Enter("LF"), "") << "nothing of the script shows on screen";
    EXPECT_EQ(Numbers(), "6 9 16 ");
    // The script's end has to clear both flags, or later typed lines would still count as part of
    // the script.
    EXPECT_EQ(console_->flags() & (dbgconsole::LoadFileMode | dbgconsole::ResultFileOpen), 0u);
    EXPECT_EQ(host_.mode, "Normal");
    EXPECT_EQ(console_->lastResult(), 1);
    EXPECT_FALSE(console_->anyFailed());
    const std::string result = project_.Read("demo.res");
    // Each line of the result file starts with a semicolon, so the file would be skipped as
    // comments if it were loaded as a script. JP adds no text of its own; an empty trace list
    // gives NO TRACE DATA.
    EXPECT_EQ(result,
              ";\n;Loading command from " + project_.path() + "/demo.cmd\n"
              ";\n;Loading command: DB 5,8\n"
              ";\n;         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n"
              "; 0000 : XXXX XXXX XXXX XXXX XXXX 0001 0002 0003 0004 0005 0006 0007 0008 XXXX XXXX XXXX\n"
              ";\n;Loading command: JP 12\n"
              ";\n;Loading command: TR\n"
              ";\n;NO TRACE DATA\n"
              ";\n;\n;End of load File.\n");
}

TEST_F(ConsoleScripts, TheFirstFailingLineStopsTheScriptOnScreen) {
    project_.Write("steps.cmd", "JP 1\nJP 2\nJP\nJP 3\n");
    peer_->Queue({{kAnsDone, {}}});
    peer_->Queue({{kAnsDone, {}}});
    const std::string shown = Enter("LF steps");
    EXPECT_EQ(shown, "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowJump) + "\nInvalid command in line 3\n");
    EXPECT_EQ(Numbers(), "9 9 ");
    // The failure inside the script stays on record here although the result of the LF line is
    // success.
    EXPECT_TRUE(console_->anyFailed());
    EXPECT_EQ(console_->lastResult(), 1) << "the LF line itself succeeded";
    EXPECT_EQ(project_.Read("demo.res"), ";\n;Loading command from steps.cmd\n;\n;Loading command: JP 1\n;\n;Loading command: JP 2\n"
              ";\n;Loading command: JP\n")
        << "the failing line's echo still went to the result file";

    // A refusal of the IDE fails its line as well; -V shows everything on screen.
    project_.Write("refused.cmd", "JP 1\nFB .nosuch 1\nJP 2\n");
    // JP 1 is accepted and FB refused, so the requests are 9 and 7, and the second JP is not sent.
    peer_->Queue({{kAnsDone, {}}});
    peer_->Queue({{kAnsError, EncodeText("Unable to find the symbol!")}});
    EXPECT_EQ(Enter("LF -V refused.cmd"),
              "\nLoading command from refused.cmd\nLoading command: JP 1\n\nLoading command: FB .nosuch 1\n"
              "\nUnable to find the symbol!\nInvalid command in line 2\n");
    EXPECT_EQ(Numbers(), "9 7 ");
}

TEST_F(ConsoleScripts, ScriptFilesThatCannotBeOpenedOrRunAreReported) {
    // The extension .cmd is added to a name without one; "refused.cmd" above is taken as it
    // stands.
    EXPECT_EQ(Enter("LF missing"), "\n    Open  'missing.cmd' log file  error");
    EXPECT_EQ(Enter("LF -X a"), "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowLoadFile));
    EXPECT_EQ(Enter("LF a b c"), "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowLoadFile));
    project_.Write("quit.cmd", "Q\n");
    EXPECT_EQ(Enter("LF -V quit"),
              "\nLoading command from quit.cmd\nLoading command: Q\n\n    Can not run 'Q' command in load file mode"
              "\nInvalid command in line 1\n");
    // Q in a script is refused like a failing line, so the window must not have been asked to
    // close.
    EXPECT_EQ(host_.closes, 0);
    EXPECT_EQ(console_->flags() & dbgconsole::LoadFileMode, 0u);
    EXPECT_EQ(Numbers(), "");
}

TEST_F(ConsoleScripts, ACommandLogRecordsWhatSucceededAndReplaysAsAScript) {
    EXPECT_EQ(Enter("W -C"), "\n    NO LOG FILE TO CLOSE");
    EXPECT_EQ(Enter("W -S session"), "\nStart to record commands in session.cmd .....");
    EXPECT_EQ(host_.mode, "Write File");
    // While a log is being recorded, neither a second log nor a script may start.
    EXPECT_EQ(Enter("W -S other"), "\n    Can not run 'W' command in write file mode");
    EXPECT_EQ(Enter("LF x"), "\n    Can not run 'LF' command in write file mode");
    peer_->Queue({{kAnsRomDump, EncodeRomDump(0, {0x1234})}});
    Enter("DB 0,1");
    // An unknown word sends no request and so needs no reply; R below does reach the IDE and is
    // refused there. Neither may appear in the log.
    Enter("BOGUS");
    peer_->Queue({{kAnsError, EncodeText("Reset has failed!")}});
    Enter("R");
    peer_->Queue({{kAnsDone, {}}});
    Enter("JP 3");
    EXPECT_EQ(Enter("W -C"), "\n End of record commmands in session.cmd.");
    EXPECT_EQ(host_.mode, "Normal");
    EXPECT_EQ(Numbers(), "6 10 9 ");
    // The command keeps its prompt and its output is turned into comment lines, which is the form
    // that LF can read back.
    EXPECT_EQ(project_.Read("session.cmd"),
              "QX8>DB 0,1\n"
              ";\n;         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n"
              "; 0000 : 1234 XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX\n"
              "QX8>JP 3\n");

    // The log replays the same commands in the same order and skips the recorded output.
    peer_->Queue({{kAnsRomDump, EncodeRomDump(0, {0x1234})}});
    peer_->Queue({{kAnsDone, {}}});
    Enter("LF -V session.cmd");
    EXPECT_EQ(Numbers(), "6 9 ");
    // False when nothing has failed or when the last result is not 0, so the failures of BOGUS and
    // R above do not matter as long as the LF line succeeds.
    EXPECT_FALSE(console_->anyFailed() && console_->lastResult() == 0);
}

TEST_F(ConsoleScripts, AnExistingLogIsOverwrittenOnlyWhenTheUserSaysYes) {
    project_.Write("kept.cmd", "QX8>R\n");
    {
        // The recorder answers the question with No. Its block ends before the next one begins, so
        // each count starts from zero.
        plat::MessageRecorder boxes{plat::IDNO};
        EXPECT_EQ(Enter("W -S kept"), "\n    Open  'kept.cmd' log file  error");
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.messages()[0].text, "OverWrite log file:kept.cmd ? ");
        EXPECT_EQ(boxes.messages()[0].caption, "Write Command log file");
        EXPECT_EQ(plat::DefaultAnswer(boxes.messages()[0].flags), plat::IDNO) << "left alone, nothing is lost";
    }
    EXPECT_EQ(project_.Read("kept.cmd"), "QX8>R\n");
    EXPECT_FALSE(console_->flags() & dbgconsole::RecordMode);
    {
        plat::MessageRecorder boxes{plat::IDYES};
        EXPECT_EQ(Enter("W -S kept"), "\nStart to record commands in kept.cmd .....");
    }
    // The old content goes as soon as recording starts, before any command has been logged.
    EXPECT_EQ(project_.Read("kept.cmd"), "");

    // A new project closes the log with a message box naming it.
    plat::MessageRecorder boxes;
    console_->SetProject(project_.path() + "/next");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "W -S' File:kept.cmd");
    EXPECT_EQ(boxes.messages()[0].caption, "CHANGE PROJECT ");
    EXPECT_FALSE(console_->flags() & dbgconsole::RecordMode);
}

TEST_F(ConsoleScripts, TheProjectLogAndResultTakeTheProjectPath) {
    peer_->Queue({{kAnsDone, {}}});
    Enter("W -S");
    Enter("JP 7");
    Enter("W -C");
    // Without a name the log is the project's path with .cmd, the same file that a bare LF loads
    // next.
    EXPECT_EQ(project_.Read("demo.cmd"), "QX8>JP 7\n");
    peer_->Queue({{kAnsDone, {}}});
    Enter("LF");
    // One JP was typed and one was replayed from the log.
    EXPECT_EQ(Numbers(), "9 9 ");
    EXPECT_NE(project_.Read("demo.res").find(";Loading command: JP 7\n"), std::string::npos);
}

TEST_F(ConsoleScripts, AScriptThatStartsACommandLogRecordsItsLaterLines) {
    project_.Write("rec.cmd", "W -S inner\nJP 1\nNOPE\n");
    peer_->Queue({{kAnsDone, {}}});
    Enter("LF -V rec");
    EXPECT_EQ(Numbers(), "9 ");
    // Recording outlasts the script that started it, even one stopped by a failing line, and goes
    // on until W -C. The W lines themselves are not logged.
    EXPECT_TRUE(console_->flags() & dbgconsole::RecordMode);
    Enter("W -C");
    EXPECT_EQ(project_.Read("inner.cmd"), "QX8>JP 1\n") << "the failing line is not recorded";
}

} // namespace
