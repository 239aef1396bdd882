// The console's window under the offscreen platform against the stand-in IDE: lines typed after
// the prompt, the hint and the mode in the status bar, the keys that leave the prompt alone, the
// window placement in the settings file, and the program itself closed by the IDE.
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "consolewindow.h"
#include "frame.h"
#include "peer.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "consolechan/consolechannel.h"
#include "testing/qtapp.h"

namespace {

using namespace dbgtest;
using namespace shell::console;

class ConsoleWindow : public ConsoleFixture {
protected:
    // The peer comes first because the frame is given its window handle. A failed ASSERT leaves
    // only this function, so the tests call it inside ASSERT_NO_FATAL_FAILURE. A settings file
    // must be written before the call to have an effect.
    void Open() {
        peer_ = std::make_unique<IdePeer>();
        frame_ = OpenFrame(*peer_, project_.path());
        ASSERT_TRUE(frame_->ok());
        frame_->ShowPlaced();
    }
    // The frame goes before the peer and the runtime folder's setting, both of which the base
    // takes down.
    void TearDown() override {
        frame_.reset();
        ConsoleFixture::TearDown();
    }
    QString Text() const { return frame_->view()->toPlainText(); }
    void Type(const QString& line) {
        QTest::keyClicks(frame_->view(), line);
        QTest::keyClick(frame_->view(), Qt::Key_Return);
    }
    std::string Numbers() {
        std::string out;
        for (const Sent& r : peer_->Take()) out += std::to_string(r.number) + " ";
        return out;
    }
    bltest::TempDir project_;
    std::unique_ptr<dbgconsole::CMainFrame> frame_;
};

TEST_F(ConsoleWindow, ALineTypedAfterThePromptRunsAndAnswersBelowIt) {
    // The IDE's project file: the title names it, no file that is not there.
    project_.Write("demo.pjtx", "<QXIDE/>");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text(), "VARNEL DBGCONSOLE Ver 1.01 \nQX8>");
    EXPECT_EQ(frame_->windowTitle().toStdString(), project_.path() + "/demo.pjtx");
    EXPECT_EQ(frame_->modePane()->text(), "Normal");
    peer_->Queue({{kAnsRomDump, EncodeRomDump(5, {0x11, 0x22})}});
    // Lower case is accepted as a command and stays in the view as it was typed.
    Type("db 5,2");
    EXPECT_EQ(Numbers(), "6 ");
    EXPECT_EQ(Text(),
              "VARNEL DBGCONSOLE Ver 1.01 \nQX8>db 5,2\n"
              "\n         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n"
              " 0000 : XXXX XXXX XXXX XXXX XXXX 0011 0022 XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX\nQX8>");
    // An empty line sends nothing; it adds a blank line and a new prompt.
    Type("");
    EXPECT_TRUE(Text().endsWith("XXXX\nQX8>\n\nQX8>"));
    EXPECT_EQ(Numbers(), "");
    // The list arrives with CR LF line ends and a mark before each entry; the console numbers the
    // entries from 1 and keeps the marks.
    peer_->Queue({{kAnsBreakList, EncodeText("+ {C,100h,,}\r\n- {C,200h,,}\r\n")}});
    Type("BP -L");
    EXPECT_TRUE(Text().endsWith("QX8>BP -L\n\n 1:   + {C,100h,,}\n 2:   - {C,200h,,}\n\nQX8>")) << Text().toStdString();
}

TEST_F(ConsoleWindow, TheHintFollowsTheWordAndThePromptStays) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // One letter fits two words, so the hint lists both. Once "DB " is complete it shows that
    // word's form.
    QTest::keyClicks(frame_->view(), "D");
    EXPECT_EQ(frame_->hint(), "DB   DR");
    QTest::keyClicks(frame_->view(), "B ");
    EXPECT_EQ(frame_->hint(), "DB   DB [[BANK.]ADDRESS[,RANG] ]");
    // Three characters were typed and six are erased: the three extra keys must not eat into the
    // prompt.
    for (int i = 0; i < 6; ++i) QTest::keyClick(frame_->view(), Qt::Key_Backspace);
    EXPECT_TRUE(Text().endsWith("\nQX8>")) << Text().toStdString();
    // Each of these keys would normally move the caret above or before the input; the X typed next
    // must still land right after the prompt.
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_Up, Qt::Key_PageUp}) QTest::keyClick(frame_->view(), k);
    QTest::keyClicks(frame_->view(), "X");
    EXPECT_TRUE(Text().endsWith("\nQX8>X"));
    EXPECT_EQ(frame_->hint(), "Invalid Command");
    // A click elsewhere does not move the caret out of the input line.
    QTest::mouseClick(frame_->view()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClicks(frame_->view(), "Y");
    EXPECT_TRUE(Text().endsWith("\nQX8>XY"));
}

TEST_F(ConsoleWindow, AScriptRunsInTheWindowAndStopsAtItsFailingLine) {
    ASSERT_NO_FATAL_FAILURE(Open());
    project_.Write("s.cmd", "JP 1\nJP 2\nNOPE\nJP 3\n");
    peer_->Queue({{kAnsDone, {}}});
    peer_->Queue({{kAnsDone, {}}});
    Type("LF -V s");
    // NOPE is not a known word and is stopped in the console, so neither it nor the JP 3 after it
    // reaches the IDE.
    EXPECT_EQ(Numbers(), "9 9 ");
    EXPECT_TRUE(Text().endsWith("\nLoading command: NOPE\n\n    Invalid Command \nInvalid command in line 3\n\nQX8>"))
        << Text().toStdString();
    EXPECT_EQ(frame_->modePane()->text(), "Normal");
    Type("W -S log");
    EXPECT_EQ(frame_->modePane()->text(), "Write File");
}

TEST_F(ConsoleWindow, TheWaitForTheStopKeepsTheWindowGoing) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // The reply that the target runs is what sets TargetRunning, which the WES below then waits to
    // see cleared.
    peer_->Queue({{kAnsRunning, {}}});
    Type("GO");
    EXPECT_TRUE(frame_->console().flags() & dbgconsole::TargetRunning);
    // The IDE answers that the target runs, and reports the stop later.
    peer_->Queue({{kAnsRunning, {}}});
    // The count starts from the requests already seen: GO was the first, so the stop is held back
    // until the second, the WES, has been recorded. The peer then sends it from its own loop,
    // outside the request.
    peer_->SendLater({kAnsRunEnded, {}}, 1);
    Type("WES");
    // Already clear when Type returns, so the command did not come back before the stop was
    // reported.
    EXPECT_FALSE(frame_->console().flags() & dbgconsole::TargetRunning);
    EXPECT_EQ(Numbers(), "8 22 ");
    EXPECT_TRUE(Text().endsWith("QX8>WES\n\nQX8>")) << Text().toStdString();
}

TEST_F(ConsoleWindow, ThePlacementComesFromTheSettingsFileAndGoesBackToIt) {
    const std::string ini = project_.path() + "/dbgconsole.ini";
    plat::ini::WriteString(ini, "Window Size", "WinRect", "\"0100 0120 0600 0420 \"");
    ASSERT_NO_FATAL_FAILURE(Open());
    // The four numbers are left, top, right and bottom: 600 - 100 gives the width 500 and 420 -
    // 120 the height 300.
    EXPECT_EQ(frame_->geometry(), QRect(100, 120, 500, 300));
    frame_->setGeometry(QRect(50, 60, 400, 200));
    frame_->close();
    // Back to edges: 50 + 400 = 450 and 60 + 200 = 260, each written with four digits and a blank.
    // Closing the window is what writes them.
    EXPECT_EQ(plat::ini::GetString(ini, "Window Size", "WinRect"), "0050 0060 0450 0260 ");
    EXPECT_EQ(plat::ini::GetString(ini, "Window Size", "WinShow"), "0001 ");
}

TEST_F(ConsoleWindow, TheProgramsWindowClosesWhenTheIdeSaysSo) {
    peer_ = std::make_unique<IdePeer>();
    plat::Process p;
    plat::SpawnOptions o;
    // With the offscreen platform the program opens its window. The second console is started with
    // the same settings, so it shares the runtime folder and can find the first.
    o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runDir_.path()}, {"QXMSGBOX", "log"}};
    ASSERT_TRUE(p.Start({std::string(BL_BIN_DIR) + "/dbgconsole", "/Prj=" + project_.path() + "/demo",
                         plat::StrPrintf("/HIDE=%08X", peer_->window())},
                        o));
    plat::Hwnd console = 0;
    for (int i = 0; i < 200 && !console; ++i) {
        // Up to 200 waits of 50 ms, about 10 seconds, with this process's own events still being
        // handled.
        QTest::qWait(50);
        console = plat::FindChannelWindow(kConsoleWindowClass, "");
    }
    ASSERT_NE(console, 0u);
    // A second console ends at once.
    const plat::RunResult second = plat::Run({std::string(BL_BIN_DIR) + "/dbgconsole", "/HIDE=00000001"},
                                              {.spawn = o, .timeoutMs = 20000});
    EXPECT_EQ(second.exitCode, 2) << second.output;
    // No further request is waited for, so the peer sends this on the next turn of its loop, to
    // the console window it finds by class.
    peer_->SendLater({kAnsClose, {}});
    EXPECT_TRUE(p.Wait(20000));
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
