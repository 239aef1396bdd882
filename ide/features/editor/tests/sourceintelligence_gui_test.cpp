// The C source intelligence engine in the real main window, offscreen: with error underlining on,
// opening a C project parses its sources on the engine's thread; a source view underlines the
// error the engine found, shows the engine's text when the mouse rests on it, and after an edit
// draws no underline until the engine has read the new text, which it takes from the view.
#include <QApplication>
#include <QTimer>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "controls/listctrls.h"

#include "csclient/client.h"
#include "platform/text.h"
#include "shellapp/application.h"
#include "editorfeature/classview.h"
#include "editorfeature/completion.h"
#include "shellapp/ideprofile.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "shelltest/debugwindow.h"
#include "shellapp/commands.h"
#include "shellapp/outputpane.h"
#include "projectfeature/projectpane.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/qtwait.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

// The idle steps, until the engine has nothing left to do and its results are shown.
void RunIdle(IntelliClient& idle) {
    csclient::Client& c = csclient::Client::Instance();
    for (int i = 0; i < 400; ++i) {
        if (!c.IsIdle()) idle.postParseRequest();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (c.IsIdle() && !c.WorkInFlight()) {
            QApplication::processEvents();
            if (idle.newResults(true)) idle.refreshActiveSource();
            if (c.IsIdle()) return;
        }
    }
    ADD_FAILURE() << "the engine did not finish: state " << c.GetState();
}

// The engine stopped and left as a new process finds it, for the next test.
void StopEngine() {
    StopSourceIntelligence();
    csclient::Client::Instance().Reset();
    csclient::Client::Instance().SetFeatures({});
}

class SourceIntelligenceTest : public shelltest::ShellTest {
protected:
    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    void SetUp() override {
        saved_ = ide_.Editor();
        ide_.Editor().disableUnderline = 0;
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        frame_->Window().resize(1000, 700);
        frame_->Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame_->Window()));
        ASSERT_TRUE(StartSourceIntelligence(&frame_->Sources()));
        idle_ = SourceIntelligenceIdle(&frame_->Sources());
    }
    void TearDown() override {
        StopEngine();
        for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Buffer().SetModified(false);
        frame_.reset();
        ide_.Editor() = saved_;
    }
    void RunIdle() { ::RunIdle(idle_); }

    EditorSettings saved_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    IntelliClient idle_;
};

// Another workspace opened starts the engine afresh: what it found in the files of the one before
// is gone.
TEST_F(SourceIntelligenceTest, AnotherWorkspaceLeavesNothingOfTheOneBefore) {
    CopyExample("QX66X50/c", "old", {"demo.pjtx", "demo.c", "demo.opt"});
    CopyExample("QX66X50/c", "new", {"demo.pjtx", "demo.c", "demo.opt"});
    const std::string source = dir_ / "old/demo.c";
    const std::string text = *plat::ReadFileBytes(source);
    dir_.Write("old/demo.c", text + "int broken = ;\n");
    const int bad = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    csclient::Client& c = csclient::Client::Instance();
    ASSERT_EQ(frame_->OpenProject(dir_ / "old/demo.pjtx"), 1u);
    ASSERT_NE(frame_->Sources().OpenSourceAt(source, 0), nullptr);
    RunIdle();
    ASSERT_EQ(c.LineMarks(source, bad + 1).size(), 1u);
    ASSERT_EQ(frame_->OpenProject(dir_ / "new/demo.pjtx"), 1u);
    RunIdle();
    EXPECT_TRUE(c.LineMarks(source, bad + 1).empty());
}

TEST_F(SourceIntelligenceTest, AProjectsErrorsAreUnderlinedAndShownUnderTheMouse) {
    CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
    std::string source = dir_ / "c/demo.c";
    std::string text = *plat::ReadFileBytes(source);
    dir_.Write("c/demo.c", text + "int broken = ;\n");
    int bad = static_cast<int>(std::count(text.begin(), text.end(), '\n'));  // the added line, from 0
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u);
    SourceView* v = frame_->Sources().OpenSourceAt(source, 0);
    ASSERT_NE(v, nullptr);
    RunIdle();
    ASSERT_TRUE(v->engineUnderlines);
    std::vector<editorui::CSourceViewWidget::Underline> marks = v->engineUnderlines(bad);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].kind, 0);
    EXPECT_EQ(marks[0].first, 14);
    EXPECT_TRUE(v->engineUnderlines(0).empty());

    // The mouse resting on the error shows the engine's text for it.
    v->Source().GoToLine(bad + 1);
    v->viewport()->repaint();
    int x = 0, y = 0;
    v->View().TextToClient(editor::CPoint{13, bad}, &x, &y);
    QPoint at(x + 2, y + v->View().GetRowHeight() / 2);
    QTest::mouseMove(v->viewport(), at);
    QMouseEvent move(QEvent::MouseMove, at, v->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &move);
    CToolTip* tip = ValueTipOf(v);
    ASSERT_NE(tip, nullptr);
    BL_ASSERT_WAIT(tip->Shown(), 3000);
    EXPECT_EQ(tip->Text().toStdString().rfind("ERR_C_", 0), 0u) << tip->Text().toStdString();
    // The context menu takes the tip away, and the mouse resting meanwhile does not bring it back
    // over the menu.
    bool hiddenUnderMenu = false, menuShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        menuShown = menu != nullptr;
        hiddenUnderMenu = !tip->Shown();
        QApplication::sendEvent(v->viewport(), &move);
        QTest::qWait(1300);
        hiddenUnderMenu = hiddenUnderMenu && !tip->Shown();
        if (menu) menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
    QApplication::sendEvent(v->viewport(), &menuEvent);
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(hiddenUnderMenu);
    tip->Hide();

    // An edit: no underline until the engine has parsed the text as it is in the view.
    v->Buffer().InternalDeleteText(nullptr, bad, 0, bad, static_cast<int>(v->Buffer().GetLineChars(bad).size()));
    v->Buffer().InternalInsertText(nullptr, bad, 0, u"int fixed = 1;", nullptr);
    v->Source().onTextChanged();
    EXPECT_TRUE(v->engineUnderlines(bad).empty());
    RunIdle();
    EXPECT_TRUE(v->engineUnderlines(bad).empty());
    v->Buffer().InternalInsertText(nullptr, bad, 0, u"int again = ;\n", nullptr);
    v->Source().onTextChanged();
    RunIdle();
    EXPECT_EQ(v->engineUnderlines(bad).size(), 1u);
    // The file on disk was never the one read.
    EXPECT_EQ(*plat::ReadFileBytes(source), text + "int broken = ;\n");
}

// Typing in the real main window's source view: the completion list after a prefix, after "p."
// and after "p->", accepted with Enter; the parameter tip after "(" and ","; the declaration under
// the mouse where the engine has no text.
TEST_F(SourceIntelligenceTest, TypingListsSymbolsAndMembersAndShowsTheCallsDeclaration) {
    dir_.Write("t.c",
               "struct P { int x; char y; };\n"
               "struct P pt;\n"
               "struct P *pp;\n"
               "int count;\n"
               "void put(int x, char y) { }\n"
               "void f(void) {\n"
               "\n"
               "}\n");
    SourceView* v = frame_->Sources().OpenSourceAt(dir_ / "t.c", 0);
    ASSERT_NE(v, nullptr);
    v->setFocus();
    QListWidget* list = CompletionListOf(v);
    ASSERT_NE(list, nullptr);
    auto items = [list] {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    auto type = [v](const char* text) {
        QTest::keyClicks(v, QString::fromUtf8(text));
        QApplication::processEvents();
        QApplication::processEvents();
    };
    v->Source().GoToLine(7);
    v->View().SetCursorPosition(editor::CPoint{0, 6});
    type("co");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(items(), std::vector<std::string>{"count"});
    EXPECT_EQ(list->item(0)->icon().cacheKey(), CClassView::Image(2).cacheKey());
    // The icon list: each row keeps its image's index and the item it shows.
    auto* icons = dynamic_cast<controls::CIconListBox*>(list);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->ItemImage(0), 2);
    ASSERT_NE(icons->ItemPointer(0), nullptr);
    EXPECT_EQ(static_cast<const editor::CompletionItem*>(icons->ItemPointer(0))->name, u"count");
    // The name in full beside its icon, not cut short.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    QTest::keyClick(v, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(plat::Utf16ToUtf8(v->Buffer().GetLineChars(6)), "count");

    type(" = pt.");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(items(), (std::vector<std::string>{"x", "y"}));
    // Each item has the class view's picture of its kind.
    EXPECT_EQ(list->item(0)->icon().cacheKey(), CClassView::Image(2).cacheKey());
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(plat::Utf16ToUtf8(v->Buffer().GetLineChars(6)), "count = pt.y");
    type(" + pp->");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(items(), (std::vector<std::string>{"x", "y"}));
    QTest::keyClick(v, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    type("x;");
    EXPECT_FALSE(list->isVisible());

    // The parameter tip, its second parameter marked after the comma.
    type(" put(1,");
    CToolTip* tip = ValueTipOf(v);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->Shown());
    EXPECT_EQ(tip->Text().toStdString().rfind("put(", 0), 0u) << tip->Text().toStdString();
    EXPECT_NE(tip->Text().toStdString().find("char y"), std::string::npos) << tip->Text().toStdString();
    type(");");
    EXPECT_FALSE(tip->Shown());

    // The declaration of a symbol where the engine has no text.
    EXPECT_NE(plat::Utf16ToUtf8(DeclarationAt(v, 3, 5)).find("count"), std::string::npos)
        << plat::Utf16ToUtf8(DeclarationAt(v, 3, 5));
    EXPECT_TRUE(DeclarationAt(v, 3, 3).empty());
    v->Buffer().SetModified(false);
}

// The engine and the build: excluding a file from the build or returning it queues a full parse
// of what takes part; a build stops the engine before its tools read the sources and queues the
// project's sources again, and when a parse does not end within the wait the output pane says so
// and the assembler's and linker's build goes on.
class SourceIntelligenceBuildTest : public shelltest::DebugWindowTest {
protected:
    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv lib_{"QXLIB", bltest::BinDir().c_str()};
    void SetUp() override {
        saved_ = ide_.Editor();
        ide_.Editor().disableUnderline = 0;
        OpenWindow({"kcc2", "binder", "MATH6.LIB"});
        if (IsSkipped()) return;
        ASSERT_TRUE(StartSourceIntelligence(&frame_->Sources()));
        idle_ = SourceIntelligenceIdle(&frame_->Sources());
    }
    void TearDown() override {
        StopEngine();
        DebugWindowTest::TearDown();
        ide_.Editor() = saved_;
    }
    void ToggleExclusion(const char* label) {
        CProjectPane* pane = frame_->ProjectPane();
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(pane); *it && !item; ++it)
            if ((*it)->text(0) == label) item = *it;
        ASSERT_NE(item, nullptr) << label;
        pane->setCurrentItem(item);
        for (QAction* a : pane->BuildContextMenu(pane->ModelItem(item))->actions())
            if (a->data().toUInt() == 38208) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no Exclude From Target";
    }
    size_t CountLines(const std::string& text) {
        size_t n = 0;
        for (const QString& l : frame_->BuildOutput()->Lines()) n += l.toStdString() == text;
        return n;
    }

    EditorSettings saved_;
    IntelliClient idle_;
};

TEST_F(SourceIntelligenceBuildTest, ExclusionAndBuildsQueueTheSourcesAndABusyEngineIsReported) {
    csclient::Client& client = csclient::Client::Instance();
    CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
    const std::string source = dir_ / "c/demo.c";
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    RunIdle(idle_);

    // Out of the build, the source is not parsed; back in, it is queued again.
    client.QueueFile(source);
    ASSERT_FALSE(client.IsIdle());
    ToggleExclusion("demo.c");
    EXPECT_TRUE(client.IsIdle()) << "the request was dropped with the rest of the queues";
    ToggleExclusion("demo.c (X)");
    EXPECT_FALSE(client.IsIdle());
    RunIdle(idle_);

    const std::string notStopped = "Internal error::failed to stop IntelliSense";
    ASSERT_TRUE(Choose(cmd::kBuild));
    EXPECT_EQ(CountLines(notStopped), 0u);
    EXPECT_FALSE(client.IsIdle()) << "the build queued the project's sources";
    EXPECT_EQ(client.GetState(), csclient::kIdle);
    RunIdle(idle_);

    // A parse held past the build's wait.
    std::atomic<bool> parsing{false}, release{false};
    csclient::Host hold;
    hold.statusText = [&](const std::u16string& text) {
        if (text.empty() || parsing.exchange(true)) return;
        for (int i = 0; i < 20000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    client.SetHost(hold);
    const std::string program = dir_ / "c/demo.TSK";
    ASSERT_TRUE(plat::FileExists(program));
    std::remove(program.c_str());
    client.QueueFile(source);
    client.PostParseRequest();
    for (int i = 0; i < 5000 && !parsing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(parsing);
    bool chosen = Choose(cmd::kBuild);
    release = true;
    while (client.GetState() == csclient::kParsing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(CountLines(notStopped), 1u);
    const QStringList lines = frame_->BuildOutput()->Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back().toStdString(), "'demo' - Total 0 error(s), 0 warning(s)");
    EXPECT_TRUE(plat::FileExists(program)) << "the build went on";
}

} // namespace
