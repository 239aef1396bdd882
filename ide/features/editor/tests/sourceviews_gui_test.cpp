// Source views in the real main window, offscreen, as a user works them: the margin's line numbers
// and a block folded by a click in its box, the Edit menu's outline and comment commands, Go To,
// bookmarks toggled from the Edit menu that move with deleted lines and come back with the
// project, margin breakpoints in the project's break list, line marks coloured only while debugging,
// the context menu's chip include line and include navigation, backup copies offered again after an
// abnormal end, a file changed outside that asks once and reloads, and a file that does not decode.
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "debugger/projectdebug.h"
#include "editor/bookmarks.h"
#include "editorui/dialogs.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/workspace.h"
#include "shellapp/application.h"
#include "editorfeature/bookmarkpane.h"
#include "shellapp/commands.h"
#include "shellapp/ideprofile.h"
#include "projectfeature/projectcommands.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceview.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

class SourceViewsTest : public shelltest::ShellTest {
protected:
    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    void SetUp() override {
        NewFrame();
        ide_.Bookmarks().RemoveAllBookmarks(nullptr);
    }
    void NewFrame() {
        frame_.reset();
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        frame_->Window().resize(1000, 700);
        frame_->Window().show();
        frame_->Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame_->Window()));
    }
    // The project closed with its windows, as the event loop would leave it.
    void CloseProject() {
        ASSERT_TRUE(frame_->Project().CloseProject());
        for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Buffer().SetModified(false);
        frame_.reset();
        ide_.Bookmarks().RemoveAllBookmarks(nullptr);
    }
    void Trigger(uint32_t id) {
        frame_->UpdateCommandUi();
        ASSERT_TRUE(frame_->Action(id)->isEnabled()) << id;
        frame_->Action(id)->trigger();
    }
    std::string Line(SourceView* v, int i) { return plat::Utf16ToUtf8(v->Buffer().GetLineChars(i)); }
    // This run ends as a crash leaves it: its note of the open project stays behind, and the
    // process that wrote it is gone.
    void CrashRun() {
        const std::string notes = dir_ / "config/Benchline/backup-run-";
        const std::string text = plat::ReadFileBytes(notes + std::to_string(::getpid())).value_or("");
        ASSERT_FALSE(text.empty()) << "no note of the open project";
        const pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        ::waitpid(gone, nullptr, 0);
        const size_t a = text.find('\n'), b = text.find('\n', a + 1);
        ASSERT_TRUE(plat::WriteFileAtomic(notes + std::to_string(gone),
                                          text.substr(0, a + 1) + std::to_string(gone) + text.substr(b)));
        ::unlink((notes + std::to_string(::getpid())).c_str());
    }
    // The source opened at its first line and `text` typed at the start of it, as a user edits
    // it; the view, or nullptr when it did not open.
    SourceView* TypedAtTheTop(const std::string& src, const char* text) {
        SourceView* v = frame_->Sources().OpenSourceAt(src, 1);
        if (!v) return nullptr;
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Home);
        QTest::keyClicks(v, text);
        return v;
    }
    // The middle of a line's row in the view's client area.
    QPoint RowPoint(SourceView* v, int x, int line) {
        int cx = 0, cy = 0;
        v->View().TextToClient({0, line}, &cx, &cy);
        return {x, cy + v->View().GetRowHeight() / 2};
    }

    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
};

TEST_F(SourceViewsTest, LineNumbersFoldsAndTheEditMenu) {
    std::string path = dir_.Write("f.c", "int f(void)\n{\n  return 1;\n}\nint g;\n");
    SourceView* v = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(v, nullptr);
    v->grab();  // painting sizes the margin for the line numbers and the fold column
    int digit = QFontMetrics(v->ViewFont()).horizontalAdvance(QLatin1Char('X'));
    EXPECT_EQ(v->Source().GetSelectionMarginWidth(), std::max(23, digit) + 20);
    EXPECT_EQ(v->Buffer().GetLineInfo(1).foldSize, 2);

    // A click in the fold box of the block's head hides its lines; the next line takes its row.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, RowPoint(v, v->Source().GetSelectionMarginWidth() - 10, 1));
    EXPECT_TRUE(v->Buffer().GetLineInfo(1).collapsed);
    EXPECT_EQ(v->Source().CountVisibleLines(), 4);
    EXPECT_EQ(v->Source().LineAtRow(2), 4);
    Trigger(cmd::kUnfoldAll);
    EXPECT_EQ(v->Source().CountVisibleLines(), 6);
    Trigger(cmd::kFoldAll);
    EXPECT_EQ(v->Source().CountVisibleLines(), 4);

    // Go To a line inside the folded block opens it.
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<editorui::CGotoLineDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Edit()->text().toStdString(), "1");
        dlg->Edit()->setText("3");
        dlg->accept();
        answered = true;
    });
    Trigger(cmd::kGoToLine);
    EXPECT_TRUE(answered);
    EXPECT_EQ(v->CurrentLine(), 3);
    EXPECT_EQ(v->Source().CountVisibleLines(), 6);

    // Comment/Uncomment Selection from the Edit menu over two whole lines, and back.
    v->View().SetAnchor({0, 3});
    v->View().SetCursorPosition({0, 5});
    v->View().ChangeSelection({0, 3}, {0, 5});
    Trigger(cmd::kCommentSelection);
    EXPECT_EQ(Line(v, 3), "//}");
    EXPECT_EQ(Line(v, 4), "//int g;");
    Trigger(cmd::kCommentSelection);
    EXPECT_EQ(Line(v, 3), "}");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(SourceViewsTest, BookmarksMoveWithTheTextAndComeBackWithTheProject) {
    std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    std::string text;
    for (int i = 1; i <= 12; ++i) text += "; line " + std::to_string(i) + "\n";
    std::string src = dir_.Write("projects/QX66X50/notes.asm", text);
    SourceView* v = frame_->Sources().OpenSourceAt(src, 10);
    ASSERT_NE(v, nullptr);
    Trigger(cmd::kToggleBookmark);
    ASSERT_EQ(ide_.Bookmarks().Items().size(), 1u);
    EXPECT_EQ(ide_.Bookmarks().Items()[0].line, 10);
    EXPECT_TRUE(v->Buffer().GetLineFlags(9) & editor::LineMarkBookmark);
    auto* pane = frame_->Pane(cmd::kPaneBookmark)->findChild<BookmarkPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Model().Root().children.size(), 1u);
    EXPECT_EQ(pane->Model().Root().children[0]->cells[0].text, "Untitled");
    EXPECT_EQ(pane->Model().Root().children[0]->cells[2].text, "10");

    // Deleting lines 5 to 7 with the keyboard moves the bookmark of line 10 to line 7.
    v->GoToLine(5);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(v, Qt::Key_Delete);
    ASSERT_EQ(Line(v, 4), "; line 8");
    EXPECT_EQ(ide_.Bookmarks().Items()[0].line, 7);
    EXPECT_EQ(pane->Model().Root().children[0]->cells[2].text, "7");
    EXPECT_TRUE(v->Buffer().GetLineFlags(6) & editor::LineMarkBookmark);
    EXPECT_FALSE(v->Buffer().GetLineFlags(9) & editor::LineMarkBookmark);
    // Enter at the start of the bookmarked line takes the bookmark down with the text.
    v->GoToLine(7);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(ide_.Bookmarks().Items()[0].line, 8);
    EXPECT_TRUE(v->Buffer().GetLineFlags(7) & editor::LineMarkBookmark);
    ASSERT_TRUE(v->Save());

    // Saved with the project; a reopened project brings it back, and so does the reopened file.
    Trigger(cmd::kSaveProject);
    std::string saved = dir_.Read("projects/QX66X50/demo.pjtx");
    EXPECT_NE(saved.find("CBookMarkList"), std::string::npos);
    CloseProject();
    ide_.Bookmarks().RemoveAllBookmarks(nullptr);
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_EQ(ide_.Bookmarks().Items().size(), 1u);
    EXPECT_EQ(ide_.Bookmarks().Items()[0].line, 8);
    EXPECT_TRUE(ide_.Bookmarks().Items()[0].enabled);
    v = frame_->Sources().OpenSourceAt(src, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Buffer().GetLineFlags(7) & editor::LineMarkBookmark);
    // Next Bookmark goes there; toggling on it removes it.
    Trigger(cmd::kNextBookmark);
    EXPECT_EQ(v->CurrentLine(), 8);
    Trigger(cmd::kToggleBookmark);
    EXPECT_TRUE(ide_.Bookmarks().Items().empty());
    EXPECT_FALSE(v->Buffer().GetLineFlags(7) & editor::LineMarkBookmark);
}

// Insert/Remove Breakpoint (F9 and its menu item) is offered for C and assembly sources whether
// the project holds them or not, for no other file the project holds, and not while a build runs.
TEST_F(SourceViewsTest, TheBreakpointCommandIsOfferedForSourcesAndNotDuringABuild) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    const struct {
        const char* name;
        bool inProject, offered;
    } cases[] = {{"main.c", true, true},     {"part.C", false, true},   {"boot.ASM", false, true},
                 {"table.as", false, true},  {"defs.h", true, false},   {"notes.txt", false, false},
                 {"macros.inc", true, false}};
    for (const auto& c : cases) {
        const std::string path = dir_.Write(std::string("projects/QX66X50/") + c.name, "  nop\r\n  nop\r\n");
        if (c.inProject) {
            ASSERT_NE(p->AddSourceFile(path), 0) << c.name;
        }
        ASSERT_NE(frame_->Sources().OpenSourceAt(path, 1), nullptr) << c.name;
        frame_->UpdateCommandUi();
        EXPECT_EQ(frame_->Action(cmd::kToggleBreakpoint)->isEnabled(), c.offered) << c.name;
    }
    // F9 on the project's source sets a breakpoint; while the build script runs it is not offered
    // and F9 sets none.
    SourceView* v = frame_->Sources().OpenSourceAt(dir_ / "projects/QX66X50/main.c", 2);
    ASSERT_NE(v, nullptr);
    v->setFocus();
    auto marked = [&](int line) { return (v->Buffer().GetLineFlags(line) & editor::LineMarkBreakpoint) != 0; };
    frame_->Sources().Services().tools->SetBuildScriptRunning(true);
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(cmd::kToggleBreakpoint)->isEnabled());
    frame_->Action(cmd::kToggleBreakpoint)->trigger();
    QTest::keyClick(v, Qt::Key_F9);
    EXPECT_FALSE(marked(1));
    frame_->Sources().Services().tools->SetBuildScriptRunning(false);
    frame_->UpdateCommandUi();
    ASSERT_TRUE(frame_->Action(cmd::kToggleBreakpoint)->isEnabled());
    QTest::keyClick(v, Qt::Key_F9);
    EXPECT_TRUE(marked(1));
    v->Buffer().SetModified(false);
}

TEST_F(SourceViewsTest, AMarginBreakpointIsInTheProjectAndComesBack) {
    std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    std::string src = dir_ / "projects/QX66X50/demo.asm";
    SourceView* v = frame_->Sources().OpenSourceAt(src, 1);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->BreakpointsAllowed());
    auto breaks = [&] {
        std::vector<int> lines;
        for (const auto& b : debugger::RecordsOf(*frame_->GetCurrentProject()).m_Breakpoint.m_list)
            if (b->m_location.m_type == 1 && b->m_bEnable) lines.push_back(b->m_location.m_wValue);
        return lines;
    };
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 2));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 2));  // the double click leaves it down
    EXPECT_TRUE(v->Buffer().GetLineFlags(2) & editor::LineMarkBreakpoint);
    EXPECT_EQ(breaks(), std::vector<int>{3});
    v->GoToLine(5);
    Trigger(cmd::kToggleBreakpoint);
    EXPECT_EQ(breaks(), (std::vector<int>{3, 5}));
    Trigger(cmd::kToggleBreakpoint);
    EXPECT_EQ(breaks(), std::vector<int>{3}) << "F9 again removes it";
    // While the build script runs the margin takes no breakpoint.
    frame_->Sources().Services().tools->SetBuildScriptRunning(true);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 3));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 3));
    frame_->Sources().Services().tools->SetBuildScriptRunning(false);
    EXPECT_EQ(breaks(), std::vector<int>{3});
    EXPECT_FALSE(v->Buffer().GetLineFlags(3) & editor::LineMarkBreakpoint);
    {
        // A file outside the project takes breakpoints only where a loaded debug image has code:
        // without one, none.
        SourceView* other = frame_->Sources().OpenSourceAt(dir_.Write("other.asm", "  nop\r\n  nop\r\n"), 1);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->BreakpointsAllowed());
        other->ToggleBreakpoint(0);
        EXPECT_FALSE(other->Buffer().GetLineFlags(0) & editor::LineMarkBreakpoint);
        EXPECT_EQ(breaks(), std::vector<int>{3});
        frame_->Sources().OpenSourceAt(src, 1);
    }
    // Not while the program runs on a USB ICE in emulation: F9 and the margin are refused.
    for (int32_t kind : {4, 5}) {
        frame_->Settings().m_nConnectKind = kind;
        frame_->Settings().m_nExecMode = 1;
        frame_->Monitor().m_bConnected = frame_->Monitor().m_bRunning = true;
        frame_->UpdateCommandUi();
        EXPECT_EQ(frame_->Action(cmd::kToggleBreakpoint)->isEnabled(), kind != 4) << kind;
        EXPECT_EQ(v->BreakpointsAllowed(), kind != 4) << kind;
    }
    frame_->Settings().m_nConnectKind = 4;
    v->ToggleBreakpoint(4);
    EXPECT_EQ(breaks(), std::vector<int>{3});
    frame_->Settings().m_nExecMode = 0;
    EXPECT_TRUE(v->BreakpointsAllowed()) << "in simulation mode";
    frame_->Settings().m_nConnectKind = 3;
    frame_->Settings().m_nExecMode = 1;
    frame_->Monitor().m_bConnected = frame_->Monitor().m_bRunning = false;

    Trigger(cmd::kSaveProject);
    CloseProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(breaks(), std::vector<int>{3});
    v = frame_->Sources().OpenSourceAt(src, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Buffer().GetLineFlags(2) & editor::LineMarkBreakpoint);
    // Lines typed above it move the mark; the save hands the moved line to the project.
    v->GoToLine(1);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_TRUE(v->Buffer().GetLineFlags(3) & editor::LineMarkBreakpoint);
    ASSERT_TRUE(v->Save());
    EXPECT_EQ(breaks(), std::vector<int>{4});
    // A break over a range of lines marks its first line with the last as its origin, and a save
    // after lines moved keeps the range.
    auto& list = debugger::RecordsOf(*frame_->GetCurrentProject()).m_Breakpoint.m_list;
    debugger::ToggleLineBreak(*frame_->GetCurrentProject(), src, 6, true, 8);
    v->MarkProjectBreakpoints();
    EXPECT_EQ(v->Buffer().GetLineInfo(6).breakpointOrigin, v->Buffer().GetLineInfo(8).identity);
    v->GoToLine(1);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClick(v, Qt::Key_Return);
    ASSERT_TRUE(v->Save());
    std::vector<std::pair<int, int>> ranges;
    for (const auto& b : list)
        if (b->m_location.m_type == 1 && b->m_bEnable) ranges.emplace_back(b->m_location.m_wValue, b->m_location.m_wValue2);
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{5, -1}, {8, 10}}));
}

TEST_F(SourceViewsTest, LineMarksAreColouredOnlyWhileDebugging) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    SourceView* v = frame_->Sources().OpenSourceAt(dir_ / "projects/QX66X50/demo.asm", 1);
    ASSERT_NE(v, nullptr);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 2));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, RowPoint(v, 5, 2));
    ASSERT_TRUE(v->Buffer().GetLineFlags(2) & editor::LineMarkBreakpoint);
    v->Buffer().ChangeLineFlag(4, editor::LineMarkError, true, false);
    v->Buffer().ChangeLineFlag(5, editor::LineMarkError, true, false);
    v->Buffer().ChangeLineFlag(5, editor::LineMarkBreakpoint, true, false);
    editor::CSourceView& view = v->Source();
    // (line, background category) of the marked lines; -1 for the normal colours.
    auto colours = [&] {
        std::vector<std::pair<int, int>> out;
        for (int line : {1, 2, 4, 5}) {
            auto c = view.GetLineMarkColors(line);
            int category = -1;
            for (int k : {17, 19, 21, 23, 25, 27})
                if (c.fillWholeRow && c.background == view.GetColorForCategory(k) &&
                    c.text == view.GetColorForCategory(k + 1))
                    category = k;
            out.push_back({line, category});
        }
        return out;
    };
    using Rows = std::vector<std::pair<int, int>>;
    const Rows plain{{1, -1}, {2, -1}, {4, -1}, {5, -1}};
    EXPECT_EQ(colours(), plain) << "outside debugging the marks show only their icons";
    idecore::FrameState& s = frame_->Settings();
    s.m_bDebugReady = 1;
    s.m_bDebugMode = 1;
    frame_->UpdateCommandUi();
    EXPECT_EQ(colours(), (Rows{{1, -1}, {2, 19}, {4, 23}, {5, 23}})) << "an error line before a breakpoint";
    s.monitor.m_bRunning = true;
    frame_->UpdateCommandUi();
    EXPECT_EQ(colours(), plain) << "not while the target runs";
    s.monitor.m_bRunning = false;
    s.m_bDebugReady = 0;
    frame_->UpdateCommandUi();
    EXPECT_EQ(colours(), plain) << "not after a build that cannot be debugged";
}

TEST_F(SourceViewsTest, TheContextMenuInsertsTheChipIncludeAndOpensIncludeFiles) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    auto item = [](QMenu* m, uint32_t id) -> QAction* {
        for (QAction* a : m->actions())
            if (a->data().toUInt() == id) return a;
        return nullptr;
    };
    auto textPoint = [&](SourceView* v, int line) { return RowPoint(v, v->View().GetSelectionMarginWidth() + 4, line); };

    // A right click in the project's assembly source offers the chip's include line.
    SourceView* asmView = frame_->Sources().OpenSourceAt(dir_ / "projects/QX66X50/demo.asm", 12);
    ASSERT_NE(asmView, nullptr);
    Trigger(cmd::kToggleBookmark);
    ASSERT_EQ(ide_.Bookmarks().Items().size(), 1u);
    asmView->View().SetCursorPosition({3, 11});
    asmView->View().ChangeSelection({3, 11}, {3, 11});
    asmView->View().ScrollToColumn(0);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        shown = popup != nullptr;
        if (popup) popup->close();
    });
    QContextMenuEvent right(QContextMenuEvent::Mouse, textPoint(asmView, 11),
                            asmView->viewport()->mapToGlobal(textPoint(asmView, 11)));
    QApplication::sendEvent(asmView->viewport(), &right);
    EXPECT_TRUE(shown) << "the right button opens the menu";
    QMenu* m = asmView->ContextMenu(textPoint(asmView, 11));
    ASSERT_NE(item(m, kInsertChipInclude), nullptr);
    EXPECT_EQ(item(m, kInsertChipInclude)->text(), "Insert 'include QX66X50.inc'");
    EXPECT_TRUE(item(m, kInsertChipInclude)->isEnabled());
    EXPECT_FALSE(item(m, kInsertFileIntoProject)->isEnabled()) << "already a source of the project";
    EXPECT_TRUE(item(m, cmd::kToggleBreakpoint)->isEnabled());
    EXPECT_FALSE(item(m, cmd::kEditCut)->isEnabled()) << "nothing selected";
    EXPECT_TRUE(item(m, kGotoDefinition)->isEnabled());
    EXPECT_TRUE(item(m, kGotoDefinition)->text().startsWith("Goto definition of \"start\""))
        << item(m, kGotoDefinition)->text().toStdString();
    EXPECT_TRUE(item(m, kGotoDefinition)->text().endsWith("              Ctrl + D"));
    item(m, kInsertChipInclude)->trigger();
    EXPECT_EQ(Line(asmView, 0), "include QX66X50.inc");
    EXPECT_EQ(Line(asmView, 12), "start:  CLR [PORTCC]            ; port C: outputs");
    EXPECT_EQ(asmView->View().GetCursorPos(), (editor::CPoint{3, 12})) << "the cursor stays on its text";
    EXPECT_EQ(ide_.Bookmarks().Items()[0].line, 13) << "and the bookmark on its line";
    EXPECT_EQ(asmView->Buffer().GetUndoDescription().empty(), false);
    m = asmView->ContextMenu(textPoint(asmView, 0));
    EXPECT_TRUE(item(m, cmd::kEditUndo)->isEnabled());
    item(m, cmd::kEditUndo)->trigger();
    EXPECT_EQ(Line(asmView, 0).substr(0, 11), "; QX66X50 s");

    // A C file outside the project: its include line opens the file beside it, Ctrl+D again.
    dir_.Write("outside/defs.h", "#define N 3\n");
    std::string c = dir_.Write("outside/main.c", "int x;\n#include \"defs.h\"\nint main(void) { return x; }\n");
    SourceView* cView = frame_->Sources().OpenSourceAt(c, 1);
    ASSERT_NE(cView, nullptr);
    cView->View().ScrollToColumn(0);
    m = cView->ContextMenu(textPoint(cView, 1));
    EXPECT_EQ(item(m, kInsertChipInclude)->text(), "Insert '#include <QX66X50.H>'");
    EXPECT_EQ(item(m, kGotoDefinition)->text(), "&Open document \"defs.h\"");
    ASSERT_TRUE(item(m, kGotoDefinition)->isEnabled());
    item(m, kGotoDefinition)->trigger();
    ASSERT_NE(frame_->Sources().ActiveSourceView(), nullptr);
    EXPECT_EQ(frame_->Sources().ActiveSourceView()->Path(), dir_ / "outside/defs.h");
    frame_->Sources().OpenSourceAt(c, 3);
    EXPECT_EQ(frame_->Action(kGotoDefinitionKey)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    frame_->Action(kGotoDefinitionKey)->trigger();
    EXPECT_EQ(frame_->Sources().ActiveSourceView()->Path(), dir_ / "outside/defs.h") << "Ctrl+D opens it again";
    // A click takes away the line the jump highlighted, which would be the expression.
    QTest::mouseClick(cView->viewport(), Qt::LeftButton, {}, textPoint(cView, 3));
    m = cView->ContextMenu(textPoint(cView, 3));
    EXPECT_EQ(item(m, kGotoDefinition)->text(), "Goto definition of \"\"              Ctrl + D") << "no word under the mouse";
    EXPECT_FALSE(item(m, kGotoDefinition)->isEnabled());
    {
        // Over a member the item names the whole expression it ends.
        editor::CPoint end;
        cView->Buffer().InsertTextWithUndo(nullptr, 3, 0, u"p->s.v = 1;", &end, editor::CE_ACTION_TYPING);
        int x = 0, y = 0;
        cView->View().TextToClient({5, 3}, &x, &y);
        m = cView->ContextMenu(QPoint(x + 2, y + cView->View().GetRowHeight() / 2));
        EXPECT_EQ(item(m, kGotoDefinition)->text().toStdString(), "Goto definition of \"p->s.v\"              Ctrl + D");
        // Text selected on one line is the expression, wherever the mouse is; a selection over
        // lines names none.
        const std::pair<editor::CPoint, editor::CPoint> selections[] = {{{0, 3}, {4, 3}}, {{3, 2}, {2, 3}}};
        for (const auto& [from, to] : selections) {
            cView->View().ChangeSelection(from, to);
            m = cView->ContextMenu(QPoint(x + 2, y + cView->View().GetRowHeight() / 2));
            EXPECT_EQ(item(m, kGotoDefinition)->text().toStdString(),
                      from.y == to.y ? "Goto definition of \"p->s\"              Ctrl + D"
                                     : "Goto definition of \"\"              Ctrl + D");
        }
        cView->View().ChangeSelection({0, 3}, {0, 3});
        cView->Buffer().Undo(&end);
    }

    frame_->Sources().OpenSourceAt(c, 1);
    m = cView->ContextMenu(textPoint(cView, 0));
    ASSERT_TRUE(item(m, kInsertFileIntoProject)->isEnabled());
    item(m, kInsertFileIntoProject)->trigger();
    EXPECT_NE(frame_->GetCurrentProject()->FindSourceFile(c, nullptr, false), 0);
    m = cView->ContextMenu(textPoint(cView, 0));
    EXPECT_FALSE(item(m, kInsertFileIntoProject)->isEnabled());
    EXPECT_TRUE(item(m, kInsertWatchVariable)->isEnabled()) << "the watch panes take the word at the caret";

    ide_.Editor().disableClassView = 1;
    m = cView->ContextMenu(textPoint(cView, 1));
    EXPECT_FALSE(item(m, kGotoDefinition)->isEnabled());
    ide_.Editor().disableClassView = 0;
}

TEST_F(SourceViewsTest, BackupCopiesAreOfferedAfterAnAbnormalEnd) {
    std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    std::string src = dir_ / "projects/QX66X50/demo.asm";
    std::string original = dir_.Read("projects/QX66X50/demo.asm");
    SourceView* v = frame_->Sources().OpenSourceAt(src, 1);
    ASSERT_NE(v, nullptr);
    SourceBackupPass(&frame_->Sources());
    EXPECT_FALSE(plat::FileExists(src + ".$$bak$$")) << "nothing changed yet";
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClicks(v, "; edited");
    SourceBackupPass(&frame_->Sources());
    std::string copy = dir_.Read("projects/QX66X50/demo.asm.$$bak$$");
    EXPECT_EQ(copy.substr(0, 8), "; edited");
    EXPECT_TRUE(plat::FileExists(dir_ / "projects/QX66X50/$$BackupFiles$$/BackupFiles.info"));

    // The IDE goes without ending normally; the next one opening the project offers the copy.
    v->Buffer().SetModified(false);
    CrashRun();
    NewFrame();
    messages_.Clear();
    messages_.QueueAnswer(plat::IDYES);
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    EXPECT_EQ(messages_.texts(),
              std::vector<std::string>{"Detected that Benchline did not close properly. Do you want to restore the unsaved files?"});
    v = frame_->Sources().ActiveSourceView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Path(), src);
    EXPECT_EQ(Line(v, 0).substr(0, 8), "; edited");
    EXPECT_TRUE(v->IsModified());
    EXPECT_EQ(dir_.Read("projects/QX66X50/demo.asm"), original) << "the file itself is as it was";
    // Saving it takes the copy and the index away.
    ASSERT_TRUE(v->Save());
    EXPECT_FALSE(plat::FileExists(src + ".$$bak$$"));
    EXPECT_FALSE(plat::FileExists(dir_ / "projects/QX66X50/$$BackupFiles$$/BackupFiles.info"));

    // Declined: every listed copy and the index are deleted.
    QTest::keyClicks(v, "x");
    SourceBackupPass(&frame_->Sources());
    ASSERT_TRUE(plat::FileExists(src + ".$$bak$$"));
    v->Buffer().SetModified(false);
    CrashRun();
    NewFrame();
    messages_.QueueAnswer(plat::IDNO);
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    EXPECT_FALSE(plat::FileExists(src + ".$$bak$$"));
    EXPECT_FALSE(plat::FileExists(dir_ / "projects/QX66X50/$$BackupFiles$$/BackupFiles.info"));
    EXPECT_EQ(frame_->Sources().ActiveSourceView(), nullptr);
}

// A text never saved comes back untitled under its title, and one whose file was deleted comes
// back under its own name, its first save writing the file again.
TEST_F(SourceViewsTest, AnUntitledTextAndOneWhoseFileWentComeBackFromTheirCopies) {
    std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    const std::string src = dir_ / "projects/QX66X50/demo.asm";
    SourceView* v = TypedAtTheTop(src, "; kept");
    ASSERT_NE(v, nullptr);
    frame_->Sources().OpenUntitledSource();
    SourceView* u = frame_->Sources().OpenUntitledSource();
    const std::string title = u->Name();
    ASSERT_EQ(title, "Untitled2");
    u->setFocus();
    QTest::keyClicks(u, "int fresh;");
    SourceBackupPass(&frame_->Sources());
    const std::string untitledCopy = dir_ / ("projects/QX66X50/$$BackupFiles$$/" + title + ".$$bak$$");
    ASSERT_TRUE(plat::FileExists(untitledCopy));
    for (SourceView* each : frame_->Sources().Views()) each->Buffer().SetModified(false);
    ASSERT_EQ(::unlink(src.c_str()), 0);
    CrashRun();

    NewFrame();
    messages_.Clear();
    messages_.QueueAnswer(plat::IDYES);
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    ASSERT_EQ(messages_.texts().size(), 2u) << "the project's word on its missing file, then the offer";
    EXPECT_EQ(messages_.texts()[1], "Detected that Benchline did not close properly. Do you want to restore the unsaved files?");
    SourceView* restoredFile = nullptr;
    SourceView* restoredUntitled = nullptr;
    for (SourceView* each : frame_->Sources().Views()) {
        if (each->Path() == src) restoredFile = each;
        if (each->Path().empty() && each->Name() == title) restoredUntitled = each;
    }
    ASSERT_NE(restoredFile, nullptr) << "the text whose file went";
    ASSERT_NE(restoredUntitled, nullptr) << "the untitled text";
    EXPECT_EQ(Line(restoredFile, 0).substr(0, 6), "; kept");
    EXPECT_TRUE(restoredFile->IsModified());
    EXPECT_EQ(Line(restoredUntitled, 0), "int fresh;");
    EXPECT_TRUE(restoredUntitled->IsModified());
    EXPECT_TRUE(plat::FileExists(untitledCopy)) << "the copy stays until the text is saved or dropped";
    EXPECT_EQ(frame_->Sources().OpenUntitledSource()->Name(), "Untitled3") << "a new text takes no restored title";

    messages_.Clear();
    ASSERT_TRUE(restoredFile->Save());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{}) << "no read-only notice for a file that went";
    EXPECT_EQ(dir_.Read("projects/QX66X50/demo.asm").substr(0, 6), "; kept");
    EXPECT_FALSE(plat::FileExists(src + ".$$bak$$"));
    restoredUntitled->Buffer().SetModified(false);
}

// A crash makes one more backup pass after its report: the copy holds what was typed since the
// last pass, and the process still ends by its signal.
TEST_F(SourceViewsTest, ACrashCopiesTheTextsTypedSinceTheLastPass) {
    std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    const std::string src = dir_ / "projects/QX66X50/demo.asm";
    SourceView* v = TypedAtTheTop(src, "; before the crash");
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(plat::FileExists(src + ".$$bak$$"));
    const std::string reports = dir_ / "config/Benchline/DPFiles";
    const pid_t child = ::fork();
    if (child == 0) {
        if (!plat::InstallCrashHandler(reports, "mcubench")) ::_exit(77);
        ::raise(SIGABRT);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(dir_.Read("projects/QX66X50/demo.asm.$$bak$$").substr(0, 18), "; before the crash");
    EXPECT_TRUE(plat::FileExists(dir_ / "projects/QX66X50/$$BackupFiles$$/BackupFiles.info"));
}

// An exit that asked about the changed source, whatever the answer, is a normal end: the next
// start offers no copy, also after a restore.
TEST_F(SourceViewsTest, ANormalExitLeavesNoCopyToOffer) {
    std::string project = SampleProject();
    std::string src = dir_ / "projects/QX66X50/demo.asm";
    for (int answer : {plat::IDNO, plat::IDYES}) {
        SCOPED_TRACE(answer);
        ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
        SourceView* v = frame_->Sources().OpenSourceAt(src, 1);
        ASSERT_NE(v, nullptr);
        QTest::keyClicks(v, "; edited");
        SourceBackupPass(&frame_->Sources());
        ASSERT_TRUE(plat::FileExists(src + ".$$bak$$"));
        messages_.Clear();
        messages_.QueueAnswer(answer);
        // A saved source leaves the workspace due a save: the project is asked about too.
        std::vector<std::string> asked{"Save changes to " + src + "?"};
        if (answer == plat::IDYES) {
            messages_.QueueAnswer(plat::IDNO);
            asked.push_back("Save changes to demo?");
        }
        EXPECT_TRUE(frame_->Window().close());
        EXPECT_EQ(messages_.texts(), asked);
        EXPECT_FALSE(plat::FileExists(src + ".$$bak$$"));
        NewFrame();
        messages_.Clear();
        ASSERT_EQ(frame_->OpenProject(project), 1u);
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{});
        NewFrame();
    }
}

TEST_F(SourceViewsTest, AFileChangedOutsideAsksOnceAndReloads) {
    std::string path = dir_.Write("o.c", "old\n");
    SourceView* v = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->CheckOutsideChange(false));
    EXPECT_EQ(messages_.count(), 0u) << "unchanged: no question";
    // Another program writes the file (a later time than the load).
    dir_.Write("o.c", "new text\n");
    struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    messages_.QueueAnswer(plat::IDYES);
    EXPECT_TRUE(v->CheckOutsideChange(false));
    ASSERT_EQ(messages_.count(), 1u);
    EXPECT_NE(messages_.texts()[0].find("This file has been modified outside of the source editor. Do you want to reload it?"),
              std::string::npos);
    EXPECT_EQ(Line(v, 0), "new text");
    EXPECT_FALSE(v->IsModified());
    v->CheckOutsideChange(false);
    EXPECT_EQ(messages_.count(), 1u) << "asked once";
    // Refused: the text stays and counts as changed; with automatic reload no question at all.
    dir_.Write("o.c", "third\n");
    times[1] = {2000000100, 0};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    messages_.QueueAnswer(plat::IDNO);
    v->CheckOutsideChange(false);
    EXPECT_EQ(Line(v, 0), "new text");
    EXPECT_TRUE(v->IsModified());
    times[1] = {2000000200, 0};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    v->CheckOutsideChange(true);
    EXPECT_EQ(Line(v, 0), "third");
    EXPECT_EQ(messages_.count(), 2u);
}

// The watch on disk asks by itself, without the window being activated again; the IDE's own save
// in between brings no question.
TEST_F(SourceViewsTest, AFileChangedOnDiskAsksByItselfAndOwnSavesDoNot) {
    std::string path = dir_.Write("d.c", "old\n");
    SourceView* v = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(v, nullptr);
    long tick = 2000000000;
    const auto writeOutside = [&](const std::string& text) {
        dir_.Write("d.c", text);
        struct timespec times[2] = {{0, UTIME_OMIT}, {tick += 100, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    messages_.QueueAnswer(plat::IDYES);
    writeOutside("from outside\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages_.count() == 1; }, 10000)) << "no question";
    EXPECT_NE(messages_.texts()[0].find("modified outside of the source editor"), std::string::npos);
    EXPECT_EQ(Line(v, 0), "from outside");
    // Typed and saved here: no question for it.
    v->setFocus();
    QTest::keyClicks(v, "x");
    ASSERT_TRUE(v->Save());
    // The next change from outside is the second question, not the third.
    messages_.QueueAnswer(plat::IDYES);
    writeOutside("again\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages_.count() >= 2; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(messages_.count(), 2u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(Line(v, 0), "again");
}

// The debugger's current line is marked and shown with the cursor at its start and nothing
// selected: a key typed after a stop goes in front of the line and replaces nothing.
TEST_F(SourceViewsTest, TheCurrentLineIsMarkedNotSelected) {
    std::string path = dir_.Write("e.asm", "one\ntwo\nstart:  MOV A, 00H\nfour\n");
    ASSERT_NE(frame_->Sources().OpenSourceAt(path, 1), nullptr);
    SourceView* v = frame_->Sources().ShowExecutionLine(path, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LineWithMark(editor::LineMarkCurrent), 3);
    EXPECT_FALSE(v->Source().HasSelection());
    EXPECT_EQ(v->CurrentLine(), 3);
    QTest::keyClicks(v, "x");
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(Line(v, 2), "x");
    EXPECT_EQ(Line(v, 3), "start:  MOV A, 00H");
    // Go To (an error line, a find) still selects its line.
    v->GoToLine(4);
    EXPECT_TRUE(v->Source().HasSelection());
}

// A file whose lines a carriage return alone ends is told of once as it opens; it opens changed and
// is saved with a line feed after each carriage return. Line feeds alone are taken as they are.
TEST_F(SourceViewsTest, LoneCarriageReturnsAreToldOfAndGetLineFeeds) {
    const std::string notice =
        "Lines ending with only a carriage return have been detected. These will be modified to include a line feed.";
    struct Case {
        const char* name;
        std::string bytes;
        bool told;
        std::string saved;
    } cases[] = {
        {"cr.c", "int a;\rint b;\r", true, "int a;\r\nint b;\r\n"},
        {"mixed.c", "int a;\r\nint b;\rint c;\r\n", true, "int a;\r\nint b;\r\nint c;\r\n"},
        {"lf.c", "int a;\nint b;\n", false, "int a;\nint b;\n"},
        {"crlf.c", "int a;\r\n", false, "int a;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.Clear();
        SourceView* v = frame_->Sources().OpenSourceAt(dir_.Write(c.name, c.bytes), 1);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(messages_.texts(), c.told ? std::vector<std::string>{notice} : std::vector<std::string>{});
        EXPECT_EQ(v->IsModified(), c.told);
        if (c.told) {
            ASSERT_TRUE(v->Save());
        }
        EXPECT_EQ(dir_.Read(c.name), c.saved);
    }
}

TEST_F(SourceViewsTest, SaveAsKeepsTheEncodingOrWritesUtf8) {
    // UTF-16 with its signature: an edit and Save keep it so, Save As through the menu item
    // writes UTF-8.
    std::string utf16("\xFF\xFEx\0=\0\xE9\0\r\0\n\0", 12);
    std::string path = dir_.Write("w.c", utf16);
    SourceView* v = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(v, nullptr);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_End);
    QTest::keyClicks(v, "1");
    Trigger(cmd::kFileSave);
    EXPECT_EQ(dir_.Read("w.c"), std::string("\xFF\xFEx\0=\0\xE9\0" "1\0\r\0\n\0", 14));
    for (bool utf8 : {false, true}) {
        std::string target = dir_ / (utf8 ? "w8.c" : "w16.c");
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<editorui::CEncodeFileDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(QString::fromStdString(target));
            if (utf8)
                dlg->SaveWithUtf8();
            else
                static_cast<QDialog*>(dlg)->accept();
        });
        Trigger(cmd::kFileSaveAs);
        EXPECT_EQ(v->Path(), target);
    }
    EXPECT_EQ(dir_.Read("w16.c"), std::string("\xFF\xFEx\0=\0\xE9\0" "1\0\r\0\n\0", 14));
    EXPECT_EQ(dir_.Read("w8.c"), "x=\xC3\xA9" "1\r\n");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(SourceViewsTest, SaveAllWritesTheSourcesAndAFailedSaveSaysSo) {
    std::string a = dir_.Write("a.c", "int a;\r\n");
    std::string b = dir_.Write("b.c", "int b;\r\n");
    for (const std::string& path : {a, b}) {
        SourceView* v = frame_->Sources().OpenSourceAt(path, 1);
        ASSERT_NE(v, nullptr);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Home);
        QTest::keyClicks(v, "x");
    }
    Trigger(cmd::kSaveAll);
    EXPECT_EQ(dir_.Read("a.c"), "xint a;\r\n");
    EXPECT_EQ(dir_.Read("b.c"), "xint b;\r\n");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    // A file marked read-only is not written over: the user is told, then asked for another
    // name; declining keeps the file's bytes and the text changed.
    SourceView* v = frame_->Sources().OpenSourceAt(a, 1);
    ASSERT_NE(v, nullptr);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClicks(v, "y");
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
    Trigger(cmd::kFileSave);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Read only mode"});
    EXPECT_EQ(dir_.Read("a.c"), "xint a;\r\n");
    EXPECT_TRUE(v->IsModified());
    messages_.Clear();
    Trigger(cmd::kSaveAll);
    EXPECT_EQ(messages_.count(), 1u) << "Save All stops at the first source it cannot save";
    ::chmod(a.c_str(), 0644);
    v->Buffer().SetModified(false);

    // A file whose folder went cannot be written: the text stays changed and the user is told.
    std::string c = dir_.Write("gone/c.c", "int c;\r\n");
    v = frame_->Sources().OpenSourceAt(c, 1);
    ASSERT_NE(v, nullptr);
    QTest::keyClick(v, Qt::Key_Home);
    QTest::keyClicks(v, "z");
    ASSERT_EQ(::unlink(c.c_str()), 0);
    ASSERT_EQ(::rmdir((dir_ / "gone").c_str()), 0);
    messages_.Clear();
    Trigger(cmd::kFileSave);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Failed to save document.\n" + c});
    EXPECT_TRUE(v->IsModified());
}

TEST_F(SourceViewsTest, ASavedSourceLeavesTheWorkspaceDueASave) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    Trigger(cmd::kSaveProject);
    project::CProjectWorkspace& workspace = frame_->Workspace();
    ASSERT_EQ(workspace.m_bModified, 0);
    // A save that failed leaves it as it was.
    std::string gone = dir_.Write("gone/c.c", "int c;\r\n");
    SourceView* v = TypedAtTheTop(gone, "z");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    ASSERT_EQ(::rmdir((dir_ / "gone").c_str()), 0);
    Trigger(cmd::kFileSave);
    EXPECT_EQ(workspace.m_bModified, 0);
    v->Buffer().SetModified(false);
    v = TypedAtTheTop(dir_ / "projects/QX66X50/demo.asm", ";");
    ASSERT_NE(v, nullptr);
    Trigger(cmd::kFileSave);
    EXPECT_FALSE(v->IsModified());
    EXPECT_EQ(workspace.m_bModified, 1);
    // Closing asks about the project, whose file keeps the windows as they were at its last save.
    messages_.Clear();
    messages_.QueueAnswer(plat::IDNO);
    const std::string path = workspace.m_sPath;
    CloseProject();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Save changes to " + path + "?"});
}

TEST_F(SourceViewsTest, AFileThatDoesNotDecodeIsRefused) {
    std::string path = dir_.Write("bad.c", "\x81\x8D\x90");
    EXPECT_EQ(frame_->Sources().OpenSourceAt(path, 1), nullptr);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Failed to open document."});
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(dir_.Read("bad.c"), "\x81\x8D\x90");
}

} // namespace
