// The dbgconsole program at a shell: its usage, its start-up checks and exit codes, and a session
// at the terminal against the stand-in IDE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbgconsole/program.h"
#include "peer.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "consolechan/consolechannel.h"

namespace {

using namespace dbgtest;
using namespace shell::console;

class ConsoleProgram : public ConsoleFixture {
protected:
    // Runs the program without a display, standard input from `input`.
    plat::RunResult Run(const std::vector<std::string>& args, const std::string& input = {}) {
        const std::string in = project_.Write("input.txt", input);
        // The shell is there only for the redirection: the program's path arrives as $0 and its
        // arguments as "$@", so blanks in them do not split, and exec makes the exit code the
        // program's own.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$DBG_INPUT\"",
                                         std::string(BL_BIN_DIR) + "/dbgconsole"};
        argv.insert(argv.end(), args.begin(), args.end());
        plat::RunOptions o;
        o.timeoutMs = 30000;
        // The streams stay apart because the session is compared with the whole of standard
        // output, while the start-up messages are looked for on standard error.
        o.spawn.mergeStderr = false;
        o.spawn.env = {{"DBG_INPUT", in}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""},
                       {"QXMSGBOX", "log"}, {"XDG_RUNTIME_DIR", runDir_.path()}};
        return plat::Run(argv, o);
    }
    // The handle goes as eight upper-case hexadecimal digits: 0x1A2B gives /HIDE=00001A2B. peer_
    // must be set first.
    std::string Hide() { return plat::StrPrintf("/HIDE=%08X", peer_->window()); }
    bltest::TempDir project_;
};

TEST_F(ConsoleProgram, HelpAndBadCommandLines) {
    plat::RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, dbgconsole::kExitOk);
    // A search backwards from position 0 can match only at the very start, so the result 0 means
    // that the output begins with this line.
    EXPECT_EQ(r.output.rfind("usage: dbgconsole [/Prj=PROJECT] /HIDE=HANDLE\n", 0), 0u) << r.output;
    // It lists the words the console takes, each with its forms.
    for (const char* line : {"\n  BP   breakpoint commands\n       BP {-C|-D|-E|-L} [list|*] ==> list=l1 l2 l3 ...",
                             "\n  FA   Fill String\n       FA {[BANK.]ADDRESS|.SYMBOL} \"STRING\"\n",
                             "\n  S    Single step(Into/over/out)\n       S [-I|-V|-O]\n",
                             "\n  WES  Wait emulation stop\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    r = Run({"demo"});
    EXPECT_EQ(r.exitCode, dbgconsole::kExitNotStarted);
    EXPECT_NE(r.errorOutput.find("MessageBox:Get QX-IDE Command Line FAIL\n"), std::string::npos) << r.errorOutput;
    // A handle that is not a number gives two messages, the one about the handle first, and then
    // the usage.
    r = Run({"/Prj=/p/demo", "/HIDE=xyz"});
    EXPECT_EQ(r.exitCode, dbgconsole::kExitNotStarted);
    EXPECT_NE(r.errorOutput.find("MessageBox:get QX-IDE HWND FAIL\nMessageBox:Get QX-IDE Command Line FAIL\n"),
              std::string::npos)
        << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("usage: dbgconsole"), std::string::npos);
}

TEST_F(ConsoleProgram, ASessionAtTheTerminalRunsTheTypedLines) {
    peer_ = std::make_unique<IdePeer>();
    // One list per request, in the order of the typed lines: DB, GO, WES, DR and Q.
    peer_->Queue({{kAnsRomDump, EncodeRomDump(5, {0x11, 0x22})}});
    peer_->Queue({{kAnsRunning, {}}});
    // Both replies come within the WES request itself, so the wait ends without a later message.
    peer_->Queue({{kAnsRunning, {}}, {kAnsRunEnded, {}}});
    // One byte, 0x24. The 16 in "DR 16,1" is read as hexadecimal, so the byte shows in row 10
    // under column 6.
    peer_->Queue({{kAnsRamDump, std::string("\x24", 1)}});
    peer_->Queue({});
    const plat::RunResult r =
        Run({"/Prj=" + project_.path() + "/demo", Hide()}, "DB 5,2\nGO\nWES\nDR 16,1\nQ\n");
    EXPECT_EQ(r.exitCode, dbgconsole::kExitOk) << r.output << r.errorOutput;
    // Input from a file is not echoed by a terminal, so the typed lines after each prompt are the
    // program's own output.
    EXPECT_EQ(r.output,
              "VARNEL DBGCONSOLE Ver 1.01 \nQX8>DB 5,2\n"
              "\n         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n"
              " 0000 : XXXX XXXX XXXX XXXX XXXX 0011 0022 XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX\n"
              "QX8>GO\n\nQX8>WES\n\nQX8>DR 16,1\n"
              "\n      0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F \n"
              " 10 : XX XX XX XX XX XX 24 XX XX XX XX XX XX XX XX XX\n"
              "QX8>Q\n");
    std::string numbers;
    for (const Sent& q : peer_->Take()) numbers += std::to_string(q.number) + " ";
    // The peer takes 0x100 off the upper half of dwData, so 0x106 is recorded as 6, the ROM dump;
    // the final 0 is sent for Q.
    EXPECT_EQ(numbers, "6 8 22 17 0 ");
}

TEST_F(ConsoleProgram, AFailedCommandGivesExitStatusOne) {
    peer_ = std::make_unique<IdePeer>();
    peer_->Queue({{kAnsError, EncodeText("RAM address exceeded.")}});
    // There is no Q here: the input simply ends after the failing line, which is why a bare prompt
    // closes the output.
    const plat::RunResult r = Run({"/Prj=" + project_.path() + "/demo", Hide()}, "DR 0\n");
    EXPECT_EQ(r.exitCode, dbgconsole::kExitCommandFailed);
    EXPECT_NE(r.output.find("QX8>DR 0\n\nRAM address exceeded.\nQX8>\n"), std::string::npos) << r.output;
}

TEST_F(ConsoleProgram, TheIdeClosesAConsoleThatWaitsForInput) {
    peer_ = std::make_unique<IdePeer>();
    plat::Process p;
    plat::SpawnOptions o;
    // Standard input: a pipe that stays open and silent.
    const std::string fifo = project_ / "input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    o.env = {{"DBG_INPUT", fifo}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""},
             {"XDG_RUNTIME_DIR", runDir_.path()}};
    // The redirection 0<> opens the pipe for reading and writing. A plain < would block the shell
    // until a writer came, and this way the program never sees an end of input.
    ASSERT_TRUE(p.Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 0<> \"$DBG_INPUT\"", std::string(BL_BIN_DIR) + "/dbgconsole",
                         Hide()},
                        o));
    plat::Hwnd console = 0;
    // Up to 400 looks 25 ms apart, about 10 seconds, for the child to create its window.
    for (int i = 0; i < 400 && !console; ++i) {
        ::usleep(25000);
        console = plat::FindChannelWindow(kConsoleWindowClass, "");
    }
    ASSERT_NE(console, 0u);
    ASSERT_TRUE(plat::PostChannelMessage(console, plat::WM_CLOSE, 0, 0));
    EXPECT_TRUE(p.Wait(10000));
    EXPECT_EQ(p.exitCode(), dbgconsole::kExitOk);
}

TEST_F(ConsoleProgram, OneConsolePerDesktop) {
    const plat::Hwnd first = plat::CreateChannelWindow(kConsoleWindowClass, "", [](plat::Hwnd, const plat::WindowMessage&) { return 0u; });
    ASSERT_NE(first, 0u);
    const plat::RunResult r = Run({"/HIDE=00000001"});
    plat::DestroyChannelWindow(first);
    EXPECT_EQ(r.exitCode, dbgconsole::kExitNotStarted);
    EXPECT_EQ(r.errorOutput, "dbgconsole: a debug console is already running\n");
}

} // namespace
