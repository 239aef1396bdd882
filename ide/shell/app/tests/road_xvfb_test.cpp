// A user's road through the real mcubench on Xvfb, with real keys and clicks: a copy of an example
// project opened from the Project menu, a source opened from the Work Space tree, typed into and
// saved (its bytes on disk: only the typed change); File > Exit with a changed source, each answer
// to its question checked against the file on disk, the project asked about after the save; the next start with the project and its
// document back, and no question about an unclean end.
#include <QApplication>
#include <QClipboard>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"

#include "shelltest/road.h"

namespace {

class BenchRoad : public road::RoadTest {
protected:
    // The Work Space tree of the main window, as mcubench lays it out at a first start.
    QPoint InTree() const { return {main_.rect.left() + 120, main_.rect.top() + 200}; }
    // The source window's text, in the layouts with and without a debug session.
    QPoint InSource() const { return At(400, 200); }
    // The output pane's text, in the layouts with and without a debug session.
    QPoint InOutput() const { return At(main_.rect.width() / 2, 440); }
    // Its left part below the Work Space's rows, where only the output pane draws red.
    QRect OutputArea() const { return {At(2, 300), QSize(160, 190)}; }
    // The user's way to the project's source: the project opened from the menu, the source's row
    // of the tree (Project, MCU, Source Files, demo.asm) opened.
    void OpenProjectAndSource(const std::string& project, const std::string& name = "demo") {
        dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
        Step("start");
        ASSERT_TRUE(StartBench());
        Step("open the project");
        ASSERT_TRUE(OpenProjectFromMenu(project + "/" + name + ".pjtx"));
        Step("open the source from the tree");
        // A document window became active (the panes and tool bars change with the tree's
        // selection alone, and the status bar's line and column read the same with none). Under
        // load the tree can still be filled again as the double click comes, which then opens
        // nothing: the user opens it once more.
        const auto opened = [&] { return !ActiveWindow().empty(); };
        for (int attempt = 1;; ++attempt) {
            ASSERT_TRUE(OpenTreeRow(InTree(), 3));
            if (WaitUntil(opened, "the source's window (the status bar shows \"" + StatusBar() + "\")",
                          attempt < 3 ? 15000 : kWaitMs, attempt < 3))
                break;
            ASSERT_LT(attempt, 3);
            Shot("not-opened-" + std::to_string(attempt));
        }
        ASSERT_TRUE(WaitFocus(main_));
    }
    // The start with the project of the session before: the simulator is connected for its chip
    // and says so, the first box of the start (a question of a restore would come before it).
    void AnswerConnected() {
        EXPECT_EQ(BoxText(road::Window()), "Simulator is connected.");
        road::Window box = WaitBox("Benchline", main_.id);
        ASSERT_TRUE(box);
        ASSERT_TRUE(Answer(box, "Return"));
    }
    // Build > Build (Shift+F8) and the output pane's text once its summary line is there.
    std::string Build(const std::string& project) {
        Key("shift+F8");
        std::string text;
        WaitUntil(
            [&] {
                text = CopyFrom(InOutput(), true, true);
                return text.find("'" + project + "' - Total ") != std::string::npos;
            },
            "the build's summary in the output pane", 60000);
        // A click drops the selection, which would hide the lines' colours.
        Click(InOutput().x(), InOutput().y());
        return text;
    }
    // The question about the project "demo" at Exit, answered with a key.
    void AnswerProject(const std::string& key) {
        road::Window box = WaitBox("Benchline", main_.id);
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), "Save changes to demo?");
        ASSERT_TRUE(Answer(box, key));
    }
    // The middle of the first row of the output pane drawn in the error colour (red), or a null point.
    QPoint RedRowOfOutput() {
        const QImage shot = Screen();
        const QRect area = OutputArea();
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool red = false;
            for (int x = area.left(); x <= area.right() && !red; ++x) {
                const QColor c = shot.pixelColor(x, y);
                red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
            if (red && top < 0) top = y;
            if (red) bottom = y;
            if (!red && top >= 0) break;
        }
        return top < 0 ? QPoint() : QPoint(area.left() + 60, (top + bottom) / 2);
    }
};

TEST_F(BenchRoad, OpenEditSave) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NE(before.find('\n'), std::string::npos);
    ASSERT_EQ(before.find('\r'), std::string::npos) << "the example is a file with LF line ends";

    // The user works on the simulator, without an emulator to connect at start.
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("type and save");
    Type("; checked");
    Key("Return");
    Key("ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return Read(source) != before; }, "the source to be saved"));
    // Only the typed line is new: the rest keeps its bytes, LF line ends included.
    const std::string saved = "; checked\n" + before;
    EXPECT_EQ(Read(source), saved);

    Step("exit and cancel");
    Type("; dropped");
    Key("Return");
    ASSERT_TRUE(ExitAnswering("demo.asm", "Escape"));
    EXPECT_TRUE(BenchRunning());
    EXPECT_EQ(Read(source), saved);

    Step("exit without saving");
    // The source first; the save before left the project due a save, which is asked about next.
    ASSERT_TRUE(ExitAnswering("demo.asm", "n"));
    ASSERT_NO_FATAL_FAILURE(AnswerProject("n"));
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(source), saved);

    Step("start again");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));
    ASSERT_NO_FATAL_FAILURE(AnswerConnected());

    Step("the source is back and takes keys");
    Type("; kept");
    Key("Return");
    Shot();
    ASSERT_TRUE(ExitAnswering("demo.asm", "y"));
    ASSERT_NO_FATAL_FAILURE(AnswerProject("n"));
    ASSERT_TRUE(WaitBenchEnds());
    // Typed where the cursor was when the source closed: the start of its third line.
    const size_t third = saved.find('\n', saved.find('\n') + 1) + 1;
    EXPECT_EQ(Read(source), saved.substr(0, third) + "; kept\n" + saved.substr(third));
}

// The arguments of the running program `name` of the tool folder whose arguments hold `part`, one
// string each; empty when none runs.
// The arguments of a running `name` whose command line holds `part`; with `home`, only one started
// with that HOME (a test's own, not another test's running beside it).
std::vector<std::string> RunningArguments(const std::string& name, const std::string& part, const std::string& home = {}) {
    const std::string exe = std::string(BL_BIN_DIR) + "/" + name;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path() / "exe", linkError) != exe) continue;
        if (!home.empty()) {
            const std::string env = '\0' + plat::ReadFileBytes((entry.path() / "environ").string()).value_or("");
            if (env.find(std::string("\0HOME=") + home + '\0') == std::string::npos) continue;
        }
        const std::string raw = plat::ReadFileBytes((entry.path() / "cmdline").string()).value_or("");
        std::vector<std::string> args;
        for (size_t at = 0; at < raw.size();) {
            const size_t end = raw.find('\0', at);
            args.push_back(raw.substr(at, end - at));
            at = end == std::string::npos ? raw.size() : end + 1;
        }
        if (raw.find(part) != std::string::npos) return args;
    }
    return {};
}

// Tools > V3 snippetgen from the keys opens the generator for the project's chip and folder; a
// delay routine typed into its page is generated, copied, and pasted at the end of the source.
TEST_F(BenchRoad, SnippetgenCodePastesIntoTheSource) {
    const std::string project = CopyExample("QX48R30/c", "cdemo");
    const std::string source = project + "/demo.c";
    const std::string before = Read(source);
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("tools v3 snippetgen");
    // Up from the menu's first item: Register Project File Type, Smart programming settings, then
    // V3 snippetgen (the items between them are grayed on the simulator; Pinforge is not offered).
    Key("alt+t");
    Key("Up");
    Key("Up");
    Key("Up");
    Key("Return");
    road::Window gen = WaitWindow("V3 snippetgen", main_.id);
    ASSERT_TRUE(gen);
    WaitScreenChange(QImage(), gen.rect, "snippetgen's window to be drawn");
    const std::vector<std::string> args = RunningArguments("snippetgen", project);
    ASSERT_EQ(args.size(), 4u) << ::testing::PrintToString(args);
    EXPECT_EQ(args[1], "/outdir=" + project);
    EXPECT_EQ(args[3], "/mcu=QX48R30");

    Step("a delay routine");
    // The code-type list has the keys: Down to "Delay Function", Tab to its name, Tab twice to Add.
    Focus(gen);
    Key("Down");
    Key("Down");
    Key("Down");
    Key("Tab");
    Type("Wait");
    Key("Tab");
    Key("Tab");
    Key("space");
    // GenCode and CopyCode in the bottom right corner of the dialog.
    const auto at = [&](double x, double y) {
        return QPoint(gen.rect.left() + int(gen.rect.width() * x), gen.rect.top() + int(gen.rect.height() * y));
    };
    const QPoint generate = at(442.0 / 494, 329.0 / 354), copy = at(384.0 / 494, 329.0 / 354);
    Click(generate.x(), generate.y());
    Click(copy.x(), copy.y());
    const std::string routine = "\r\nvoid Wait(unsigned long count)\r\n{\r\n    volatile unsigned long i;\r\n"
                                "    for(i=0;i<count;i++)\r\n        asm(\"nop\");\r\n}";
    ASSERT_TRUE(WaitUntil([&] { return QApplication::clipboard()->text().toStdString() == routine; },
                          "the routine on the clipboard (it holds \"" +
                              QApplication::clipboard()->text().toStdString() + "\")"));

    Step("paste into the source");
    // The generator lies over the source: the user brings the main window up first.
    Raise(main_);
    ASSERT_TRUE(WaitFocus(main_));
    Click(InSource().x(), InSource().y());
    Key("ctrl+End");
    Key("ctrl+v");
    // The example's LF line ends, which the source view noted when it opened the file, are told at
    // the first paste; under load the box can take seconds to come.
    road::Window box;
    for (int i = 0; i < kWaitMs / 100 && !box; ++i) {
        for (const road::Window& w : Windows())
            if (w.id != main_.id && w.id != gen.id && w.rect.width() > 60) box = w;
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (box) {
        WaitScreenChange(QImage(), box.rect, "the box to be drawn");
        ASSERT_TRUE(Answer(box, "Return"));
    }
    const std::string text = CopyKeys(true);
    EXPECT_NE(text.find("asm(\"nop\");\r\n}"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("    for(i=0;i<count;i++)\r\n        asm(\"nop\");\r\n}")) << text;
    EXPECT_EQ(Read(source), before) << "nothing is saved yet";

    Step("close snippetgen");
    // Escape inside a page stays there; from the code box it closes the dialog.
    const QPoint code = at(248.0 / 494, 250.0 / 354);
    Raise(gen);
    Click(code.x(), code.y());
    Key("Escape");
    EXPECT_TRUE(WaitGone(gen));
    EXPECT_TRUE(WaitUntil([&] { return RunningArguments("snippetgen", project).empty(); }, "snippetgen to end"));
}

} // namespace

namespace {

TEST_F(BenchRoad, BuildBreakJumpFix) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("build");
    std::string output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    // In simulation the build makes the task file the simulator runs, and the session starts.
    EXPECT_TRUE(plat::FileExists(project + "/demo.TSK"));
    EXPECT_TRUE(WaitStatus("PC=0000H"));

    Step("break the source");
    // A line no assembler takes, at the end; the cursor then goes back to the top.
    const int lines = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    Click(InSource().x(), InSource().y());
    Key("ctrl+End");
    Type("        BOGUS 5");
    Key("ctrl+Home");
    ASSERT_TRUE(WaitStatus("Ln 1, Col 1"));
    output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 1 error(s)"), std::string::npos) << output;
    EXPECT_NE(Read(source).find("BOGUS 5"), std::string::npos) << "the build saves the source first";

    Step("jump from the error line");
    const QPoint red = RedRowOfOutput();
    ASSERT_FALSE(red.isNull()) << "no error line is drawn in the output pane";
    Click(red.x(), red.y(), 2);
    ASSERT_TRUE(WaitStatus("Ln " + std::to_string(lines + 1) + ","));
    // The status bar tells the error's message.
    const std::string error = StatusBar().substr(0, StatusBar().find(" | "));
    EXPECT_NE(error.find("BOGUS"), std::string::npos) << StatusBar();
    // The user guide's picture of the error jump.
    DocumentShot("ide-error-jump", main_.rect);

    Step("fix it and build");
    // The cursor is on the bad line: it goes.
    Key("End");
    Key("shift+Home");
    Key("Delete");
    output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    EXPECT_EQ(Read(source).find("BOGUS"), std::string::npos);
    EXPECT_TRUE(WaitStatus("PC=0000H"));
    // The build before's error is told no longer.
    EXPECT_EQ(StatusBar().find(error), std::string::npos) << StatusBar();
}

TEST_F(BenchRoad, RestoreAfterAKillThenAStartAsksNothing) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("type and wait for the backup");
    Click(InSource().x(), InSource().y());
    Key("ctrl+Home");
    Type("; unsaved");
    Key("Return");
    // The backup pass runs once a minute: the copy beside the source, then the index in the
    // project's backup folder. A kill between the two leaves nothing to offer, so both are waited for.
    const std::string folder = project + "/$$BackupFiles$$";
    const auto backedUp = [&] {
        return plat::FileExists(source + ".$$bak$$") && plat::FileExists(folder + "/BackupFiles.info");
    };
    ASSERT_TRUE(WaitUntil(backedUp, "the minute's backup of the changed source and its index", 80000));

    Step("kill");
    ASSERT_TRUE(KillBench());
    EXPECT_EQ(Read(source), before);

    Step("start and restore");
    ASSERT_TRUE(StartBench());
    road::Window box = WaitDialog();
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find("did not close properly. Do you want to restore the unsaved files?"), std::string::npos);
    ASSERT_TRUE(Answer(box, "y"));
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));
    ASSERT_NO_FATAL_FAILURE(AnswerConnected());
    // The restored source's window, drawn before the next keys.
    const QRect window(InTree().x() + 150, main_.rect.top(), main_.rect.width() / 2, main_.rect.height() / 2);
    WaitScreenChange(QImage(), window, "the restored source's window");

    Step("exit saving the restored text");
    ASSERT_TRUE(ExitAnswering("demo.asm", "y"));
    // The restore marked the project changed too: it is left as it was.
    road::Window question = WaitDialog();
    ASSERT_TRUE(question);
    EXPECT_NE(BoxText(question).find("Save changes to demo?"), std::string::npos);
    ASSERT_TRUE(Answer(question, "n"));
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(source), "; unsaved\n" + before);

    Step("start again");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));
    // A normal exit after a restore leaves nothing to restore: the connection's is the first box.
    ASSERT_NO_FATAL_FAILURE(AnswerConnected());
    EXPECT_TRUE(NoBoxShown());
    EXPECT_FALSE(plat::FileExists(source + ".$$bak$$"));
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(folder, ec) && std::distance(std::filesystem::directory_iterator(folder, ec), {}) > 0);
}

TEST_F(BenchRoad, NewProjectFromTheKeys) {
    const std::string project = CopyExample("QX48R30", "demo");
    const auto listing = [&] {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(Work("")))
            names += e.path().filename().string() + " ";
        return names;
    };
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    Step("start");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(OpenProjectFromMenu(project + "/demo.pjtx"));
    const std::string folders = listing();

    Step("alt p n enter");
    Key("alt+p");
    Key("n");
    Key("Return");
    road::Window dialog = WaitDialog();
    ASSERT_TRUE(dialog);
    // The new-project wizard's first page (N no longer also names Clone Project, which Enter chose).
    EXPECT_NE(dialog.title.find("Project Location - Step"), std::string::npos) << dialog.title;
    Shot("wizard");
    Key("Escape");
    ASSERT_TRUE(WaitGone(dialog));
    // Nothing was cloned: the user's folder holds what it held.
    EXPECT_EQ(listing(), folders);
    EXPECT_TRUE(WaitTitle(project + "/demo.pjtx"));
}

} // namespace

namespace {

// The debugger on the simulator, driven from the keys and the panes of the main window.
class DebugRoad : public BenchRoad {
protected:
    // The PC the status bar shows, as "XXXX" ("" when none).
    std::string StatusPc() {
        const std::string s = StatusBar();
        const size_t at = s.find("PC=");
        return at == std::string::npos ? std::string() : s.substr(at + 3, 4);
    }
    // The pixels of the main window drawn in the current line's colour (the editor's yellow).
    int MarkedLinePixels() {
        const QImage shot = Screen();
        int marked = 0;
        for (int y = main_.rect.top(); y <= main_.rect.bottom(); ++y)
            for (int x = main_.rect.left(); x <= main_.rect.right(); ++x) {
                const QColor c = shot.valid(x, y) ? shot.pixelColor(x, y) : QColor();
                if (c.red() > 230 && c.green() > 230 && c.blue() < 60) ++marked;
            }
        return marked;
    }
    // The line of the cursor the status bar shows (0 when none).
    int StatusLine() {
        const std::string s = StatusBar();
        const size_t at = s.find("Ln ");
        return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 3);
    }
    // The Watch1 pane's first row: its name and value cells.
    QPoint WatchName() const { return At(60, 375); }
    QPoint WatchValue_() const { return At(200, 375); }
    void SetWatchValue(const std::string& value) {
        Click(WatchValue_().x(), WatchValue_().y(), 2);
        Key("ctrl+a");
        Type(value);
        Key("Return");
    }
    // The RAM pane's byte at `address` (of the bank shown), as copied from its grid.
    std::string RamByte(const std::string& address) {
        Click(At(604, 230).x(), At(604, 230).y());
        Key("ctrl+a");
        Type(address);
        Key("Return");
        const std::string text = CopyKeys(false);
        return QString::fromStdString(text).trimmed().toStdString();
    }
    // The row of a listing pane drawn as selected (the highlight's blue), copied with Ctrl+C after a
    // click on it; "" when none is drawn.
    std::string HighlightedRow(const QRect& area) {
        const QImage shot = Screen();
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int blue = 0;
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 100 && c.green() > 100 && c.green() < 180) ++blue;
            }
            const bool row = blue > area.width() / 3;
            if (row && top < 0) top = y;
            if (row) bottom = y;
            if (!row && top >= 0) break;
        }
        return top < 0 ? std::string() : CopyFrom({area.left() + 40, (top + bottom) / 2}, false);
    }
    // The status bar's PC and the Disassembly's highlighted row stand at `pc`.
    bool PanesAgree(const std::string& pc) {
        const QRect listing(At(492, 80), QSize(340, 84));
        bool agree = StatusPc() == pc;
        EXPECT_EQ(StatusPc(), pc);
        Click(At(746, 178).x(), At(746, 178).y());  // the Disassembly tab
        QImage shown = WaitScreenChange(QImage(), listing, "the Disassembly pane");
        const std::string disassembly = HighlightedRow(listing);
        Shot("disassembly");
        EXPECT_NE(disassembly.find(pc), std::string::npos)
            << "the Disassembly pane shows \"" << disassembly << "\" for PC " << pc;
        Click(At(527, 178).x(), At(527, 178).y());  // back to the Program tab
        agree = agree && disassembly.find(pc) != std::string::npos;
        // The source takes the keys again.
        Click(At(370, 73).x(), At(370, 73).y());
        return agree;
    }
    // A debug command's key, and the wait for the stop it brings: a PC other than `from` (or any
    // PC when `from` is empty) in the status bar.
    std::string StopAfter(const std::string& key, const std::string& from) {
        const size_t said = BenchOutput().size();
        Key(key);
        WaitUntil(
            [&] {
                // A line said after the key, also one that starts where the output stood.
                const size_t last = BenchOutput().rfind("StatusBar: ");
                return last != std::string::npos && last >= said && !StatusPc().empty() && StatusPc() != from;
            },
            "the program to stop after " + key + " (the status bar shows \"" + StatusBar() + "\")");
        return StatusPc();
    }
};

TEST_F(DebugRoad, BreakStepWatchRamReset) {
    const std::string project = CopyExample("QX48R30/c", "cdemo");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("build");
    std::string output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    // kcc2's tool chain stops at reset after the build (no run to main).
    EXPECT_TRUE(WaitStatus("PC=0000H"));
    EXPECT_TRUE(PanesAgree("0000"));

    Step("breakpoint on a line");
    // main's call of count_up(). The build's last click left the focus in the output pane: a user
    // clicks into the source first, and under load the main window may take the focus late.
    Click(InSource().x(), InSource().y());
    ASSERT_TRUE(WaitFocus(main_));
    Key("ctrl+g");
    road::Window go = WaitDialog();
    ASSERT_TRUE(go);
    Type("54");
    Key("Return");
    ASSERT_TRUE(WaitGone(go));
    ASSERT_TRUE(WaitStatus("Ln 54,"));
    Key("F9");

    Step("go");
    const std::string atBreak = StopAfter("F5", "0000");
    EXPECT_EQ(StatusLine(), 54);
    EXPECT_TRUE(PanesAgree(atBreak));

    Step("watch a variable");
    Click(At(194, 496).x(), At(194, 496).y());  // the Watch1 tab
    Click(WatchName().x(), WatchName().y(), 2);
    Type("ticks.value");
    Key("Return");

    Step("type a RAM byte");
    // ticks lies at 160H (the map file says so): bank 1's tab, its address 60H there, the byte typed over.
    const std::string map = Read(project + (plat::FileExists(project + "/demo.map") ? "/demo.map" : "/demo.MAP"));
    const size_t ticks = map.find("_ticks");
    ASSERT_NE(ticks, std::string::npos) << map;
    EXPECT_NE(map.substr(map.rfind('\n', ticks)).find("0160h"), std::string::npos) << map.substr(map.rfind('\n', ticks), 40);
    Click(At(578, 257).x(), At(578, 257).y());
    Click(At(604, 230).x(), At(604, 230).y());
    Type("60H");
    Key("Return");
    Type("2A");
    EXPECT_EQ(RamByte("60H"), "2A");

    Step("step into");
    const std::string inCall = StopAfter("F8", atBreak);
    const int calleeLine = StatusLine();
    EXPECT_TRUE(calleeLine >= 33 && calleeLine <= 38) << "in count_up(): line " << calleeLine;
    EXPECT_TRUE(PanesAgree(inCall));

    Step("step out");
    const std::string back = StopAfter("shift+F7", inCall);
    EXPECT_TRUE(StatusLine() == 54 || StatusLine() == 55) << "back in main(): line " << StatusLine();
    EXPECT_TRUE(PanesAgree(back));
    // The program counted on from the byte typed.
    EXPECT_EQ(RamByte("60H"), "2B");

    Step("step over");
    const std::string over = StopAfter("F10", back);
    EXPECT_TRUE(PanesAgree(over));
    // The user guide's picture of a stop: the source's arrow, the watch and the panes.
    Click(At(194, 496).x(), At(194, 496).y());
    WaitScreenChange(QImage(), main_.rect, "the watch pane to be drawn");
    DocumentShot("ide-debug-watch", main_.rect);

    Step("change the watch");
    // The watch shows 43 (2BH); the value typed over it reaches the target's RAM.
    Click(At(194, 496).x(), At(194, 496).y());
    SetWatchValue("7");
    EXPECT_EQ(RamByte("60H"), "07");

    Step("reset");
    EXPECT_GT(MarkedLinePixels(), 2000) << "the stop's line carries the current line's colour";
    Key("F4");
    EXPECT_TRUE(WaitStatus("PC=0000H"));
    EXPECT_TRUE(PanesAgree("0000"));
    // The reset code is the compiler's, no line of the source: no line is marked as the current one.
    EXPECT_TRUE(WaitUntil([&] { return MarkedLinePixels() < 200; }, "no current line after the reset"));
}

} // namespace

namespace {

// Dark pixels (the lit bars) in a window's area of the screen.
int DarkPixels(const QImage& shot, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 40) ++dark;
    return dark;
}

TEST_F(DebugRoad, LcdExampleShowsItsDigits) {
    const std::string project = CopyExample("QX48R30/lcd", "lcd");
    // panelsim's window where its tool bar's Start simulate is looked for, its panel beside it.
    dir_.Write("home/.config/Benchline/panelsim.ini",
               "[Window]\nflags=0\nshowCmd=1\nNormalLeft=20\nNormalTop=20\nNormalRight=820\nNormalBottom=620\n"
               "[Panel]\nleft=900\ntop=80\n");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project, "digits"));

    Step("build");
    std::string output = Build("digits");
    EXPECT_NE(output.find("'digits' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));

    Step("tools lcd simulator");
    road::Window panel = StartLcdSimulation("digits.lcd - panelsim");
    ASSERT_TRUE(panel);
    // A window shown but not yet painted is dark all over: its LCD is off once it is drawn.
    EXPECT_TRUE(WaitUntil([&] { return DarkPixels(Screen(), panel.rect) == 0; },
                          "the panel to be drawn with its LCD off before the program runs"));

    Step("go");
    Focus(main_);
    Key("F5");
    EXPECT_TRUE(WaitUntil([&] { return DarkPixels(Screen(), panel.rect) > 100; }, "the digits to light on the panel"));
    Shot();
    // The README's picture of the IDE: the debug session with the panel beside it.
    DocumentShot("ide-lcd-debug", main_.rect.united(panel.rect).intersected(Screen().rect()));
}

TEST_F(DebugRoad, KeypadKeyLightsItsDigit) {
    const std::string project = CopyExample("QX48R30/keypad", "keypad");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("build");
    std::string output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));

    Step("tools virtual peripherals");
    Key("alt+t");
    Key("v");
    road::Window manager = WaitWindow("DAV");
    ASSERT_TRUE(manager);

    Step("open the layout");
    Focus(manager);
    Key("ctrl+o");
    road::Window open = WaitWindow("Open", manager.id);
    ASSERT_TRUE(open);
    Focus(open);
    Type(project + "/keypad.dav");
    Key("Return");
    ASSERT_TRUE(WaitGone(open));
    manager = WaitWindow("keypad.dav - DAV");
    ASSERT_TRUE(manager);
    Focus(manager);

    Step("mode");
    Key("alt+u");
    Key("m");
    WaitScreenChange(QImage(), manager.rect, "the manager in Running mode");

    Step("go");
    Focus(main_);
    Key("F5");

    Step("press a key");
    // keypad.dav places its keys 30 pixels apart from (20, 20) of the view, the digit at (180, 52);
    // the view starts below the manager's menu and tool bars.
    const QImage before = Screen();
    const QPoint view = manager.rect.topLeft() + QPoint(1, 49);
    const QRect digit(view + QPoint(180, 52), QSize(44, 56));
    const auto yellow = [&](const QImage& shot) {
        int lit = 0;
        for (int y = digit.top(); y <= digit.bottom(); ++y)
            for (int x = digit.left(); x <= digit.right(); ++x)
                if (shot.pixelColor(x, y) == QColor(255, 255, 0)) ++lit;
        return lit;
    };
    // Row 2, column 3: key number 11, "b".
    const QPoint key = view + QPoint(20 + 30 * 3 + 15, 20 + 30 * 2 + 15);
    MouseDown(key.x(), key.y());
    EXPECT_TRUE(WaitUntil([&] { return yellow(Screen()) > yellow(before) + 50; }, "the digit to light"));
    Shot();
    MouseUp();
}

} // namespace

namespace {

// The user's settings: the simulator, and `more` lines after it.
std::string SimulationSettings(const std::string& more = {}) { return "[connect]\nmode=SIMULATION\n" + more; }

// Find in Files (Ctrl+Shift+F) searches the folder typed into its folder box, though the box's
// history holds a folder below it that the typed text is the start of.
TEST_F(BenchRoad, FindInFilesSearchesTheTypedFolder) {
    const std::string project = CopyExample("QX48R30", "demo");
    dir_.Write("home/.config/Benchline/Benchline.INI",
               SimulationSettings("[EDIT\\Find]\nFolderList=" + project + "/c\nFolderListLen=" +
                                  std::to_string(project.size() + 3) + "\n"));
    Step("start");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(OpenProjectFromMenu(project + "/demo.pjtx"));

    Step("find in files");
    Key("ctrl+shift+f");
    road::Window dialog = WaitWindow("Find in Files", main_.id);
    ASSERT_TRUE(dialog);
    WaitScreenChange(QImage(), dialog.rect, "the Find in Files dialog to be drawn");
    Focus(dialog);
    Key("alt+n");
    Key("ctrl+a");
    Type("main");
    // The folder typed whole: the project's own folder, which holds c/ and thermo/.
    Key("alt+o");
    Key("ctrl+a");
    Type(project);
    Shot("typed");
    Key("Return");
    ASSERT_TRUE(WaitGone(dialog));

    Step("the hits");
    std::string found;
    WaitUntil(
        [&] {
            found = CopyFrom(InOutput(), true, true);
            return found.find("occurrence(s) have been found.") != std::string::npos;
        },
        "the search's count in the Find in Files pane");
    // Hits beside c/, which only the typed folder holds, and in c/ too (its subfolders are searched).
    EXPECT_NE(found.find(project + "/thermo/thermo.c("), std::string::npos) << found;
    EXPECT_NE(found.find(project + "/c/demo.c("), std::string::npos) << found;
}

// The pixels of an area drawn in a progress bar's filled colour (the style's highlight).
int FilledPixels(const QImage& shot, const QRect& area) {
    const QColor fill = QApplication::palette().color(QPalette::Highlight);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y)) {
                const QColor c = shot.pixelColor(x, y);
                n += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) < 60;
            }
    return n;
}

// Tools > Voice & Flash Download of a flash chip's project hands its data file to voiceload, which
// sends it to the writer (the virtual one, slowed so that the run can be watched): the progress
// bar fills while the data goes and stands at 0 again once it is there.
TEST_F(BenchRoad, VoiceloadsBarMovesWhileTheWriterTakesTheData) {
    const std::string project = CopyExample("QX66X50", "flash");
    // The flash data the user made for the chip: its bytes, then their 16-bit sum.
    std::string data;
    uint16_t sum = 0;
    for (int i = 0; i < 12000; ++i) {
        data += static_cast<char>(i * 7 + 3);
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(data.back()));
    }
    data += static_cast<char>(sum & 0xFF);
    data += static_cast<char>(sum >> 8);
    dir_.Write("work/flash/demo.VOC", data);
    dir_.Write("home/.config/Benchline/Benchline.INI", SimulationSettings());
    benchEnv_ = {{"QXVWRITER", "8007"}, {"QXVWRITER_SLOW", "10"}, {"QXVWRITER_DUMP", Work("")}};
    Step("start");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(OpenProjectFromMenu(project + "/demo.pjtx"));

    Step("tools voice and flash download");
    Key("alt+t");
    Key("f");
    road::Window load = WaitWindow("voiceload", main_.id);
    ASSERT_TRUE(load);
    WaitScreenChange(QImage(), load.rect, "voiceload's window to be drawn");

    Step("download");
    Focus(load);
    Key("alt+d");
    road::Window progress = WaitWindow("Downloading...", load.id);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(WaitUntil([&] { return FilledPixels(Screen(), progress.rect) > 20; },
                          "the progress bar to fill while the data goes to the writer"));
    Shot("moving");
    EXPECT_TRUE(WaitUntil([&] { return FilledPixels(Screen(), progress.rect) == 0; },
                          "the bar to stand at 0 once the data is there", 60000));
    Shot("done");

    Step("close");
    ASSERT_TRUE(Answer(progress, "Return"));
    ASSERT_TRUE(Answer(load, "Escape"));
    // voiceload lets the writer go at its end, which then holds the data.
    std::string held, names;
    WaitUntil(
        [&] {
            names.clear();
            for (const auto& e : std::filesystem::directory_iterator(Work(""))) names += e.path().filename().string() + " ";
            held = plat::ReadFileBytes(Work("writer1-kind1.bin")).value_or("");
            return held.size() >= 12000;
        },
        "voiceload to end and its writer to keep the data (the folder holds " + names + ")");
    EXPECT_TRUE(held.compare(0, 12000, data, 0, 12000) == 0) << "the writer holds " << held.size() << " bytes";
}

} // namespace

namespace {

// A walk by hand after the faults of keys after a stop, files changed on disk, restore offers,
// files written unasked and the emulator chosen in a session.
class ByHandRoad : public DebugRoad {
protected:
    // How often mcubench said a box holding `part`.
    size_t BoxesSaid(const std::string& part) const {
        size_t n = 0;
        for (size_t at = BenchOutput().find("MessageBox:"); at != std::string::npos; at = BenchOutput().find("MessageBox:", at + 1)) {
            const size_t end = BenchOutput().find('\n', at);
            if (BenchOutput().substr(at, end - at).find(part) != std::string::npos) ++n;
        }
        return n;
    }
    // mcubench at a shell: `args`, then the project; its exit code.
    int AtAShell(const std::vector<std::string>& args, const std::string& pjtx) {
        plat::RunOptions o;
        o.spawn.env = {{"HOME", dir_ / "home"},           {"XDG_CONFIG_HOME", dir_ / "home/.config"},
                       {"XDG_RUNTIME_DIR", dir_ / "run"}, {"TMPDIR", dir_ / "tmp"},
                       {"QT_QPA_PLATFORM", "offscreen"}};
        o.spawn.env.insert(o.spawn.env.end(), benchEnv_.begin(), benchEnv_.end());
        o.timeoutMs = 120000;
        std::vector<std::string> argv{std::string(BL_BIN_DIR) + "/mcubench"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(pjtx);
        const plat::RunResult r = plat::Run(argv, o);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.exitCode;
    }
    // The source's text as the user copies it, with LF line ends.
    std::string SourceText() {
        QString text = QString::fromStdString(CopyFrom(InSource(), true));
        return text.replace("\r\n", "\n").toStdString();
    }
};

// After the build stops at the first line, the line is marked, not selected: the key typed goes
// in front of it and the line is kept.
TEST_F(ByHandRoad, AKeyAfterAStopReplacesNoLine) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("build and stop");
    Key("shift+F8");
    ASSERT_TRUE(WaitStatus("PC=0000H", 60000));
    ASSERT_TRUE(WaitUntil([&] { return StatusLine() > 1; }, "the cursor on the current line"));
    const int line = StatusLine();

    Step("a key and save");
    Type("x");
    Key("ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return Read(source) != before; }, "the source to be saved"));
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = before.find('\n', at) + 1;
    EXPECT_EQ(Read(source), before.substr(0, at) + "x" + before.substr(at)) << "line " << line;
}

// Another program writes the open source: the question comes by itself, Yes shows the new text;
// the IDE's own save between two such changes asks nothing.
TEST_F(ByHandRoad, AFileChangedOnDiskBringsTheQuestion) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));
    const std::string question = "This file has been modified outside of the source editor. Do you want to reload it?";

    Step("another program writes the file");
    ASSERT_TRUE(plat::WriteFileAtomic(source, "; from outside\n" + before));
    road::Window box = WaitDialog();
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find(question), std::string::npos);
    ASSERT_TRUE(Answer(box, "y"));
    EXPECT_EQ(SourceText(), "; from outside\n" + before);

    Step("typed and saved here");
    Click(InSource().x(), InSource().y());
    Key("ctrl+Home");
    Type("; mine");
    Key("Return");
    Key("ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return Read(source).starts_with("; mine\n"); }, "the source to be saved"));

    Step("written outside again");
    ASSERT_TRUE(plat::WriteFileAtomic(source, "; again\n"));
    box = WaitDialog();
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "y"));
    EXPECT_EQ(BoxesSaid(question), 2u) << "the IDE's own save asked";
    EXPECT_EQ(SourceText(), "; again\n");
}

// The index of backup copies as it lies in a copied folder: one copy of demo.asm.
std::string CopiedIndex(const std::string& copy) {
    std::string bytes("\x01\x00\xFF\xFE\xFF", 5);
    bytes += static_cast<char>(copy.size());
    for (char c : copy) bytes += std::string{c, '\0'};
    return bytes + std::string("\x01\x00\x00\x00", 4);
}

// A project folder copied with its backup folder, opened: no offer to restore, its source as the
// folder has it; then Project > Restore brings no offer either.
TEST_F(ByHandRoad, ACopiedProjectAndRestoreBringNoCrashBox) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_TRUE(plat::MakeDirectories(project + "/$$BackupFiles$$"));
    ASSERT_TRUE(plat::WriteFileAtomic(project + "/$$BackupFiles$$/BackupFiles.info", CopiedIndex(source + ".$$bak$$")));
    ASSERT_TRUE(plat::WriteFileAtomic(source + ".$$bak$$", "; an old copy\r\n"));
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");

    Step("open the copied project");
    ASSERT_TRUE(StartBench({project + "/demo.pjtx"}));
    // The first box is the connection's: no restore question came before it.
    EXPECT_EQ(BoxText(road::Window()), "Simulator is connected.");
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));
    EXPECT_EQ(BoxesSaid("did not close properly"), 0u);
    EXPECT_EQ(Read(source), before);

    Step("backup");
    Key("alt+p");
    Key("b");
    road::Window dialog = WaitDialog();
    ASSERT_TRUE(dialog);
    WaitScreenChange(QImage(), dialog.rect, "the backup dialog to be drawn");
    ASSERT_TRUE(Answer(dialog, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return CopyFrom(InOutput(), true, true).find("is successful.") != std::string::npos; },
                          "the backup's line in the output pane"));

    Step("restore");
    Focus(main_);
    Key("alt+p");
    Key("r");
    // The warning comes first, then the list of backups.
    box = WaitDialog();
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find("All files will be overwritten"), std::string::npos);
    ASSERT_TRUE(Answer(box, "y"));
    dialog = WaitDialog();
    ASSERT_TRUE(dialog);
    WaitScreenChange(QImage(), dialog.rect, "the list of backups to be drawn");
    // The backup just made is the one chosen in the list.
    ASSERT_TRUE(Answer(dialog, "alt+r"));
    ASSERT_TRUE(WaitUntil([&] { return CopyFrom(InOutput(), true, true).find("Restore to ") != std::string::npos; },
                          "the restore's line in the output pane"));
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));

    Step("the next window is the settings");
    // A restore question would come before any window opened after the project.
    Key("alt+o");
    Key("p");
    dialog = WaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(BoxesSaid("did not close properly"), 0u);
    ASSERT_TRUE(Answer(dialog, "Escape"));
    EXPECT_EQ(Read(source), before);
}

// A command-line build of an unchanged example leaves its project file as it was, byte for byte;
// so does a build in the window and File > Exit.
TEST_F(ByHandRoad, BuildingAnExampleLeavesItsProjectFile) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string pjtx = project + "/demo.pjtx";
    const std::string before = Read(pjtx);
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");

    Step("build at a shell");
    AtAShell({"--build", "--silence", "--output" + project + "/build.log"}, pjtx);
    EXPECT_TRUE(plat::FileExists(project + "/demo.OTP"));
    EXPECT_EQ(Read(pjtx), before);
    AtAShell({"--rebuildall", "--silence", "--output" + project + "/build.log"}, pjtx);
    EXPECT_EQ(Read(pjtx), before);

    Step("build in the window and exit");
    ASSERT_TRUE(StartBench({pjtx}));
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));
    // The key goes to the window that has the focus: under load the main window may not take it
    // back at once from the box that went.
    ASSERT_TRUE(WaitFocus(main_));
    // Under load the window may still be finishing its start as the key comes and let it go by:
    // nothing new in the status bar, no build. The user presses it again.
    for (int attempt = 1;; ++attempt) {
        const size_t said = BenchOutput().size();
        Key("shift+F8");
        const auto started = [&] { return BenchOutput().find("StatusBar:", said) != std::string::npos; };
        if (WaitUntil(started, "the build to start", attempt < 3 ? 15000 : kWaitMs, attempt < 3)) break;
        ASSERT_LT(attempt, 3);
    }
    ASSERT_TRUE(WaitStatus("PC=0000H", 60000));
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(pjtx), before);
}

// Emulation chosen in Project Settings during a session connects the adapter: Tools > ICP is
// offered at once, without a restart.
TEST_F(ByHandRoad, EmulationChosenInASessionEnablesIcp) {
    const std::string project = CopyExample("QX48R30", "icp");
    benchEnv_ = {{"QXVTAP", "QX48R30"}};
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    AtAShell({"--rebuildall", "--silence", "--output" + project + "/build.log"}, project + "/demo.pjtx");

    Step("start in simulation");
    ASSERT_TRUE(StartBench({project + "/demo.pjtx"}));
    EXPECT_EQ(BoxText(road::Window()), "Simulator is connected.");
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));

    Step("project settings");
    Key("alt+o");
    Key("p");
    road::Window sheet = WaitDialog();
    ASSERT_TRUE(sheet);
    WaitScreenChange(QImage(), sheet.rect, "the sheet to be drawn");
    Focus(sheet);
    Key("ctrl+Tab");
    // The Debug Option page: its Mode's Emulation, then OK.
    WaitScreenChange(QImage(), sheet.rect, "the debug page to be drawn");
    Click(sheet.rect.left() + 41, sheet.rect.top() + 360);
    Shot("emulation");
    Click(sheet.rect.left() + 451, sheet.rect.top() + 464);
    ASSERT_TRUE(WaitGone(sheet));

    Step("tools icp");
    // Up from the first item: Register Project File Type, Smart programming, ICP.
    Focus(main_);
    Key("alt+t");
    for (int i = 0; i < 3; ++i) Key("Up");
    Key("Return");
    road::Window icp = WaitWindow("ICP", main_.id);
    ASSERT_TRUE(icp) << "Tools > ICP was not offered after Emulation was chosen";
    ASSERT_TRUE(WaitUntil([&] { return BenchOutput().find("IcpStatus: Press \"Start\" key to program") != std::string::npos; },
                          "the ICP dialog's prompt"));
    Focus(icp);
    Key("Escape");
    EXPECT_TRUE(WaitGone(icp));

    Step("exit in emulation");
    Focus(main_);
    Key("alt+f");
    Key("x");
    // The settings changed the project: it is saved.
    ASSERT_TRUE(WaitUntil([&] { return !BenchRunning() || Windows().size() > 1; }, "mcubench to end or ask"));
    if (BenchRunning()) {
        road::Window question = WaitDialog();
        ASSERT_TRUE(question);
        ASSERT_TRUE(Answer(question, "y"));
    }
    ASSERT_TRUE(WaitBenchEnds());

    Step("start again with the project of the session before");
    // The adapter is connected for the project's chip once the project is open: no refusal first.
    ASSERT_TRUE(StartBench());
    EXPECT_EQ(BoxText(road::Window()), "Connected to Tapbridge8.");
    box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));
}

} // namespace

namespace {

// A walk by hand after the faults of a breakpoint shown but not set, a session that outlived its
// window, a question about an unchanged project, a floating pane out of sight and an error left
// in the status bar.
class SessionRoad : public ByHandRoad {
protected:
    // The status bar's message, without its fields.
    std::string StatusMessage() const {
        const std::string s = StatusBar();
        return s.substr(0, s.find(" | "));
    }
    // Ctrl+G to a line of the source.
    void GoToLine(int line) { RoadTest::GoToLine(InSource(), line); }
    // Shift+F8 and the wait for its summary line; the output pane's text.
    std::string BuildAndWait(const std::string& project) { return Build(project); }
    // Whether a program of the tool folder runs with `part` in its arguments.
    bool Runs(const std::string& name, const std::string& part) const {
        return !RunningArguments(name, part, dir_ / "home").empty();
    }
};

// A break disabled at the question of a failed build, set again once the line is fixed and built,
// stops the program: the break the window shows is the one the target holds.
TEST_F(SessionRoad, ABreakSetAgainAfterAFailedBuildStops) {
    const std::string project = CopyExample("QX66X50/c", "cdemo");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));

    Step("break on line 49 and go");
    std::string output = BuildAndWait("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));
    ASSERT_NO_FATAL_FAILURE(GoToLine(49));
    Key("F9");
    StopAfter("F5", "0000");
    EXPECT_EQ(StatusLine(), 49);

    Step("break the line and build");
    ASSERT_NO_FATAL_FAILURE(GoToLine(49));
    Key("Home");
    Type("x");
    Key("shift+F8");
    road::Window box = WaitDialog();
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find("Unable to set breakpoint:"), std::string::npos);
    ASSERT_TRUE(Answer(box, "y"));

    Step("fix it, build, break again");
    ASSERT_NO_FATAL_FAILURE(GoToLine(49));
    Key("Home");
    Key("Delete");
    output = BuildAndWait("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));
    ASSERT_NO_FATAL_FAILURE(GoToLine(49));
    Key("F9");

    Step("go stops at the break");
    const std::string pc = StopAfter("F5", "0000");
    EXPECT_EQ(StatusLine(), 49) << "the program ran through the break (PC " << pc << ")";
    EXPECT_EQ(StatusBar().find("| SIM"), std::string::npos) << "the target still runs: " << StatusBar();
}

// File > Exit while the peripheral manager runs its layout and the LCD simulator is open: the
// manager's window closes with the IDE, which ends, and so does the LCD simulator it started.
TEST_F(SessionRoad, ExitEndsTheManagerAndTheLcdSimulator) {
    const std::string project = CopyExample("QX48R30/keypad", "keypad");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project));
    std::string output = BuildAndWait("demo");
    ASSERT_TRUE(WaitStatus("PC=0000H"));

    Step("the manager runs its layout");
    Key("alt+t");
    Key("v");
    road::Window manager = WaitWindow("DAV");
    ASSERT_TRUE(manager);
    Focus(manager);
    Key("ctrl+o");
    road::Window open = WaitWindow("Open", manager.id);
    ASSERT_TRUE(open);
    Focus(open);
    Type(project + "/keypad.dav");
    Key("Return");
    ASSERT_TRUE(WaitGone(open));
    manager = WaitWindow("keypad.dav - DAV");
    ASSERT_TRUE(manager);
    Focus(manager);
    Key("alt+u");
    Key("m");
    WaitScreenChange(QImage(), manager.rect, "the manager in Running mode");

    Step("the lcd simulator");
    Focus(main_);
    Key("alt+t");
    Key("s");
    road::Window panel = WaitWindow("panelsim", manager.id);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitUntil([this] { return Runs("panelsim", ""); }, "panelsim to run"));

    Step("file exit");
    Focus(main_);
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_TRUE(WaitUntil([this] { return !Runs("panelsim", ""); }, "the LCD simulator to end with the IDE"));
}

// Project Settings closed with OK and nothing changed, once the project was built (and so saved
// as the settings make it): File > Exit asks nothing, and the project file stays as the build left it.
TEST_F(SessionRoad, SettingsTakenAsTheyWereAskNothingAtExit) {
    const std::string project = CopyExample("QX66X50/c", "cdemo");
    const std::string pjtx = project + "/demo.pjtx";
    dir_.Write("home/.config/Benchline/Benchline.INI", SimulationSettings());
    ASSERT_TRUE(StartBench({pjtx}));
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));
    const auto settingsOk = [&] {
        ASSERT_TRUE(WaitFocus(main_));
        Key("alt+o");
        Key("p");
        road::Window sheet = WaitDialog();
        ASSERT_TRUE(sheet);
        WaitScreenChange(QImage(), sheet.rect, "the sheet to be drawn");
        ASSERT_TRUE(Answer(sheet, "Return"));
    };

    Step("project settings ok and build");
    ASSERT_NO_FATAL_FAILURE(settingsOk());
    ASSERT_TRUE(WaitFocus(main_));
    // The build saves the changed project before it starts.
    const std::string output = BuildAndWait("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s)"), std::string::npos) << output;
    const std::string built = Read(pjtx);

    Step("project settings ok again");
    ASSERT_NO_FATAL_FAILURE(settingsOk());

    Step("file exit");
    ASSERT_TRUE(WaitFocus(main_));
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitUntil([&] { return !BenchRunning() || Windows().size() > 1; }, "mcubench to end or ask"));
    if (BenchRunning()) {
        Shot("asked");
        ADD_FAILURE() << "a question at Exit: " << BoxText(road::Window());
        road::Window question = WaitDialog();
        if (question) Answer(question, "n");
    }
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(pjtx), built);
}

// The Output pane left floating at 300,300: at the next start it is there, above the main window.
TEST_F(SessionRoad, AFloatingPaneComesBackAboveTheWindow) {
    dir_.Write("home/.config/Benchline/Benchline.INI", SimulationSettings());
    Step("start");
    ASSERT_TRUE(StartBench());

    Step("float the output pane");
    // The float button of its title bar, left of its close button.
    const QPoint button = At(830, 339);
    road::Window pane;
    for (int attempt = 1; attempt <= 3 && !pane; ++attempt) {
        Click(button.x(), button.y());
        WaitUntil(
            [&] {
                for (const road::Window& w : Windows())
                    if (w.title == "Output") pane = w;
                return static_cast<bool>(pane);
            },
            "the Output pane floating", 10000, attempt < 3);
    }
    ASSERT_TRUE(pane);
    ASSERT_TRUE(WaitUntil([&] {
        Move(pane, 300, 300);
        for (const road::Window& w : Windows())
            if (w.id == pane.id) return w.rect.topLeft() == QPoint(300, 300);
        return false;
    }, "the pane at 300,300"));

    Step("exit and start again");
    Focus(main_);
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitBenchEnds());
    // The next start on a desktop, whose window manager keeps the windows' stacking.
    ASSERT_TRUE(StartWindowManager());
    ASSERT_TRUE(StartBench());
    road::Window back = WaitWindow("Output", main_.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.rect.topLeft(), QPoint(300, 300));
    const auto above = [&] {
        const std::vector<uint32_t> stack = Stacking();
        const auto mainAt = std::find(stack.begin(), stack.end(), main_.id);
        const auto paneAt = std::find(stack.begin(), stack.end(), back.id);
        return mainAt != stack.end() && paneAt != stack.end() && paneAt > mainAt;
    };
    EXPECT_TRUE(WaitUntil(above, "the floating pane above the main window", 10000));

    Step("click the main window");
    // The main window comes to the front; its floating pane still stands above it.
    Click(At(400, 200).x(), At(400, 200).y());
    EXPECT_TRUE(WaitUntil(above, "the floating pane above the main window after a click on it", 10000));
}

} // namespace
