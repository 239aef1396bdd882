// The Class View pane of the real main window: an example project's symbols, the jump to a
// definition, the update after a save (and its cascade to the files that include a header), the
// type filter, the search, and a reparse while an update runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>

#include "builddriver/buildenv.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/application.h"
#include "editorfeature/classview.h"
#include "shellapp/commands.h"
#include "shellapp/framestatusbar.h"
#include "editorfeature/completion.h"
#include "editorfeature/displaysettings.h"
#include "shellapp/ideprofile.h"
#include "shellapp/mainframe.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectpane.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "shelltest/dialogs.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;

using shelltest::Shown;

QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& text, QTreeWidgetItem* under = nullptr) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0).toStdString() != text) continue;
        if (!under || (*it)->parent() == under) return *it;
    }
    return nullptr;
}

class ClassViewTest : public shelltest::ShellTest {
protected:
    ClassViewTest() : qxcfg_("QXCFG", bltest::ChipsDir().c_str()) {}
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        QDockWidget* dock = frame_->Pane(cmd::kPaneClassView);
        ASSERT_NE(dock, nullptr);
        pane_ = dynamic_cast<CClassWnd*>(dock->widget());
        ASSERT_NE(pane_, nullptr);
        view_ = pane_->View();
        ASSERT_EQ(frame_->Sources().ClassView(), view_);
    }
    void TearDown() override { frame_.reset(); }

    // The thermometer example: thermo.c, which includes board.h; both are files of the project.
    void OpenThermo() {
        CopyExample("QX66X50/thermo", "thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
        ASSERT_EQ(frame_->OpenProject(dir_ / "thermo/demo.pjtx"), 1u);
        // The menu command shows the pane, which parses the active project.
        if (!frame_->Pane(cmd::kPaneClassView)->isVisible()) frame_->Action(cmd::kPaneClassView)->trigger();
        frame_->Pane(cmd::kPaneClassView)->raise();
        (void)QTest::qWaitFor([this] { return view_->isVisible(); });
        ASSERT_TRUE(view_->isVisible());
        WaitIdle();
    }
    void WaitIdle(int ms = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!view_->IsIdle() && std::chrono::steady_clock::now() < until) QTest::qWait(5);
        QTest::qWait(5);
        EXPECT_TRUE(view_->IsIdle());
    }

    // A project of four files, main.c first; main.c includes both headers and a third one that
    // the project does not hold, uart.c defines what uart.h declares.
    void OpenMulti() {
        CopyExample("QX66X50/thermo", "multi", {"demo.opt"});
        std::string project = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX66X50/thermo/demo.pjtx");
        const std::string from = "<m_listOfSources Count=\"2\">", to = "</m_listOfSources>";
        size_t a = project.find(from), b = project.find(to);
        ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
        std::string sources = "<m_listOfSources Count=\"4\">\n";
        int n = 0;
        for (const char* f : {"main.c", "uart.h", "lib.h", "uart.c"})
            sources += "<_" + std::to_string(n++) + " Value=\"./" + f + "\" Attribute=\"0\" StartAddr=\"-1\" EndAddr=\"-1\" />\n";
        dir_.Write("multi/demo.pjtx", project.substr(0, a) + sources + project.substr(b));
        dir_.Write("multi/uart.h", "void uart_put(char c, int n);\n");
        dir_.Write("multi/lib.h", "int lib_only(int a, int b);\n");
        dir_.Write("multi/inc/extra.h", "int extra;\n");
        dir_.Write("multi/uart.c", "#include \"uart.h\"\nvoid uart_put(char c, int n) { }\n");
        dir_.Write("multi/main.c",
                   "#include \"uart.h\"\n"
                   "#include \"lib.h\"\n"
                   "void main(void) {\n"
                   "  uart_put('a', 1);\n"
                   "  lib_only(1, 2);\n"
                   "\n"
                   "}\n"
                   "#include \"inc/extra.h\"\n");
        ASSERT_EQ(frame_->OpenProject(dir_ / "multi/demo.pjtx"), 1u);
        if (!frame_->Pane(cmd::kPaneClassView)->isVisible()) frame_->Action(cmd::kPaneClassView)->trigger();
        (void)QTest::qWaitFor([this] { return view_->isVisible(); });
        WaitIdle();
    }

    std::unique_ptr<shelltest::MainWindow> frame_;
    CClassWnd* pane_ = nullptr;
    CClassView* view_ = nullptr;
    bltest::ScopedEnv qxcfg_;
};

// A parse takes its message down as it ends, but not a message that a build or a tool showed
// while it ran.
TEST_F(ClassViewTest, TheEndOfAParseLeavesAnotherStatusMessage) {
    OpenThermo();
    EXPECT_EQ(frame_->StatusText().toStdString(), "") << "the parse's own message went with it";
    view_->RefreshForActiveProject();
    EXPECT_NE(frame_->StatusText().toStdString(), "") << "a parse runs";
    frame_->Frame().Status().SetStatusText("Linking...");
    WaitIdle();
    EXPECT_EQ(frame_->StatusText().toStdString(), "Linking...");
}

TEST_F(ClassViewTest, AnExampleProjectFillsTheTreeAndADoubleClickOpensTheDefinition) {
    OpenThermo();
    QTreeWidgetItem* file = Find(view_, "thermo.c");
    ASSERT_NE(file, nullptr) << Shown(view_);
    EXPECT_NE(Find(view_, "board.h"), nullptr);
    for (const char* name : {"timer_isr", "ticks", "TRACE_LENGTH", "adc_trace", "stats_mean", "main"})
        EXPECT_NE(Find(view_, name, file), nullptr) << name << "\n" << Shown(view_);
    // "All types": functions show their parameters and locals, structures their members.
    QTreeWidgetItem* add = Find(view_, "stats_add", file);
    ASSERT_NE(add, nullptr);
    EXPECT_NE(Find(view_, "tenths", add), nullptr);
    TREEINFO* info = CClassView::InfoOf(Find(view_, "ticks", file));
    ASSERT_TRUE(info && info->symbol);
    EXPECT_EQ(info->symbol->treeItem, reinterpret_cast<uintptr_t>(Find(view_, "ticks", file)));

    // A double click on a variable opens its file at its line.
    QTreeWidgetItem* ticks = Find(view_, "ticks", file);
    view_->scrollToItem(ticks);
    const QPoint at = view_->visualItemRect(ticks).center();
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, at);
    SourceView* opened = frame_->Sources().ActiveSourceView();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Path(), *info->symbol->file);
    EXPECT_EQ(opened->CurrentLine(), info->symbol->line + 1);
    EXPECT_EQ(opened->Buffer().GetLineChars(info->symbol->line).substr(0, 17), u"unsigned int tick");
    // The source view's symbol tips read the class view's parse of the file.
    ASSERT_EQ(view_->ContextForLookup(opened->Path()), view_->FindFileEntry(opened->Path()));
    // Selected text would be the expression: the line the jump selected goes as a click takes it.
    EXPECT_EQ(DeclarationAt(opened, 25, 5), u"") << "the selected line names no symbol";
    opened->View().ChangeSelection({5, 25}, {5, 25});
    EXPECT_EQ(DeclarationAt(opened, 25, 5), u"unsigned int ticks;");
    // The tip is the declaration.
    EXPECT_EQ(view_->TipTextAt(view_->visualItemRect(ticks).topLeft() + QPoint(20, 4)).toStdString(),
              "unsigned int ticks;");
    EXPECT_EQ(view_->TipTextAt(QPoint(view_->viewport()->width() - 2, view_->visualItemRect(ticks).center().y())),
              QString());
}

// The source view's lookups reach past the file's own parse: a function whose body is in another
// file of the project shows that body, one that only a header declares shows the declaration, and
// its parameter tip comes from that declaration. The tree lists no declaration without a body.
TEST_F(ClassViewTest, LookupsReachTheIncludedHeadersAndTheProjectsOtherFiles) {
    OpenMulti();
    QTreeWidgetItem* header = Find(view_, "lib.h");
    ASSERT_NE(header, nullptr) << Shown(view_);
    EXPECT_EQ(header->childCount(), 0) << Shown(view_);

    SourceView* v = frame_->Sources().OpenSourceAt(dir_ / "multi/main.c", 1);
    ASSERT_NE(v, nullptr);
    v->View().ChangeSelection({0, 0}, {0, 0});  // the line the opening selected
    EXPECT_EQ(plat::Utf16ToUtf8(DeclarationAt(v, 3, 4)), "void uart_put(char c, int n) { }");
    EXPECT_EQ(plat::Utf16ToUtf8(DeclarationAt(v, 4, 4)), "int lib_only(int a, int b);");

    // Goto Definition (Ctrl+D) at the cursor: the body in the other file, else the declaration.
    for (auto [line, file, declared] : {std::tuple{3, "multi/uart.c", 1}, {4, "multi/lib.h", 0}}) {
        frame_->Sources().OpenSourceAt(dir_ / "multi/main.c", line + 1);
        v->View().SetCursorPosition(editor::CPoint{4, line});
        v->View().ChangeSelection(editor::CPoint{4, line}, editor::CPoint{4, line});
        frame_->Action(kGotoDefinitionKey)->trigger();
        SourceView* opened = frame_->Sources().ActiveSourceView();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->Path(), dir_ / file);
        EXPECT_EQ(opened->CurrentLine(), declared + 1);
    }
    frame_->Sources().OpenSourceAt(dir_ / "multi/main.c", 6);

    v->setFocus();
    v->View().SetCursorPosition(editor::CPoint{0, 5});
    QTest::keyClicks(v, "  lib_only(1,");
    // The tip comes once the editor has handled the keys, on its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ValueTipOf(v) && ValueTipOf(v)->Shown(); }, 5000))
        << "line 6: " << plat::Utf16ToUtf8(v->Buffer().GetLineChars(5));
    CToolTip* tip = ValueTipOf(v);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->Shown());
    EXPECT_EQ(tip->Text().toStdString(), "lib_only(int a,int b)");
    v->Buffer().SetModified(false);
}

// The project pane after the class view's parse: each C source shows the files it includes, the
// one outside the project is under "External Files", and the menu's Show Include File
// Dependencies hides and shows them again, keeping the setting.
TEST_F(ClassViewTest, TheProjectPaneShowsTheIncludesAndTheExternalFiles) {
    ide_.Editor().showIncludeDepend = 1;
    OpenMulti();
    CProjectPane* pane = frame_->ProjectPane();
    auto below = [pane](const char* parent) {
        std::vector<std::string> out;
        for (QTreeWidgetItemIterator it(pane); *it; ++it)
            if ((*it)->text(0) == parent)
                for (int i = 0; i < (*it)->childCount(); ++i) out.push_back((*it)->child(i)->text(0).toStdString());
        return out;
    };
    EXPECT_EQ(below("main.c"), (std::vector<std::string>{"extra.h", "lib.h", "uart.h"})) << Shown(pane);
    EXPECT_EQ(below("uart.c"), std::vector<std::string>{"uart.h"}) << Shown(pane);
    EXPECT_EQ(below("External Files"), std::vector<std::string>{"extra.h"}) << Shown(pane);
    const project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_EQ(p->m_listExternalFiles.size(), 1u);
    EXPECT_EQ(p->m_listExternalFiles.front().path, dir_ / "multi/inc/extra.h");

    auto toggle = [pane, this] {
        QTreeWidgetItem* item = Find(pane, "main.c");
        ASSERT_NE(item, nullptr);
        for (QAction* a : pane->BuildContextMenu(pane->ModelItem(item))->actions())
            if (a->data().toUInt() == 38386) {
                EXPECT_EQ(a->isChecked(), ide_.Editor().showIncludeDepend != 0);
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no Show Include File Dependencies";
    };
    toggle();
    EXPECT_EQ(ide_.Editor().showIncludeDepend, 0);
    EXPECT_TRUE(below("main.c").empty()) << Shown(pane);
    EXPECT_EQ(below("External Files"), std::vector<std::string>{"extra.h"});
    EXPECT_EQ(ide_.Stores().settingIniPath.empty()
                  ? ide_.Stores().profile.GetInt("EDIT\\EDITOR", "ShowIncludeFileDepend", 1)
                  : plat::ini::GetInt(ide_.Stores().settingIniPath, "EditorPage", "ShowIncludeFileDepend", 1),
              0);
    toggle();
    EXPECT_EQ(below("main.c"), (std::vector<std::string>{"extra.h", "lib.h", "uart.h"})) << Shown(pane);

    // A saved edit reports the file again: its items follow.
    SourceView* v = frame_->Sources().OpenSourceAt(dir_ / "multi/uart.c", 1);
    ASSERT_NE(v, nullptr);
    v->Buffer().InsertLine(u"#include \"lib.h\"", 0);
    v->Buffer().SetModified(true);
    ASSERT_TRUE(v->Save());
    WaitIdle();
    EXPECT_EQ(below("uart.c"), (std::vector<std::string>{"lib.h", "uart.h"})) << Shown(pane);
}

TEST_F(ClassViewTest, ASaveUpdatesTheTreeWithinASecondAndCascadesThroughTheIncluders) {
    OpenThermo();
    SourceView* source = frame_->Sources().OpenSourceAt(dir_ / "thermo/thermo.c", 1);
    ASSERT_NE(source, nullptr);
    source->Buffer().InsertLine(u"int added_by_edit;", 0);
    source->Buffer().SetModified(true);
    ASSERT_TRUE(source->Save());
    EXPECT_FALSE(view_->IsIdle());
    // The user interface goes on meanwhile: this wait runs its events.
    BL_ASSERT_WAIT(Find(view_, "added_by_edit", Find(view_, "thermo.c")) != nullptr, 10000) << Shown(view_);
    WaitIdle();
    // The update shows a function with its parameters, and enumerators, as the full build does not.
    EXPECT_NE(Find(view_, "stats_add(struct stats * s,int tenths)"), nullptr) << Shown(view_);

    // A header of the project: the header, then the file that includes it, each once, through the
    // shared visited set.
    view_->RefreshForActiveProject();
    WaitIdle();
    EXPECT_NE(Find(view_, "stats_add"), nullptr);
    ASSERT_EQ(view_->QueueFileUpdate(dir_ / "thermo/board.h", 1, std::make_shared<VisitedSet>()), 1);
    WaitIdle();
    EXPECT_NE(Find(view_, "stats_add(struct stats * s,int tenths)"), nullptr) << Shown(view_);
    // A file that is not in the project is refused.
    EXPECT_EQ(view_->QueueFileUpdate(dir_ / "thermo/other.h", 1, std::make_shared<VisitedSet>()), 0);
}

// A source read again from its file after a change outside the editor is parsed again.
TEST_F(ClassViewTest, AReloadOfAChangedFileUpdatesTheTree) {
    OpenThermo();
    SourceView* source = frame_->Sources().OpenSourceAt(dir_ / "thermo/thermo.c", 1);
    ASSERT_NE(source, nullptr);
    std::string path = dir_ / "thermo/thermo.c";
    std::string text = *plat::ReadFileBytes(path);
    dir_.Write("thermo/thermo.c", "int changed_outside;\n" + text);
    // Another second on the clock: the view sees a new file time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(source->CheckOutsideChange(true));
    EXPECT_EQ(plat::Utf16ToUtf8(source->Buffer().GetLineChars(0)), "int changed_outside;");
    BL_ASSERT_WAIT(Find(view_, "changed_outside", Find(view_, "thermo.c")) != nullptr, 10000) << Shown(view_);
    WaitIdle();
}

// The completion list shows symbols of the parse a save or a reparse replaces: both take it down,
// as a click in the text does.
TEST_F(ClassViewTest, ASaveAndAReparseTakeTheCompletionListDown) {
    OpenThermo();
    SourceView* source = frame_->Sources().OpenSourceAt(dir_ / "thermo/thermo.c", 1);
    ASSERT_NE(source, nullptr);
    QListWidget* list = CompletionListOf(source);
    ASSERT_NE(list, nullptr);
    // The source the user types in is the active window of the work area.
    auto* sub = qobject_cast<QMdiSubWindow*>(source->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->mdiArea()->setActiveSubWindow(sub);
    ASSERT_EQ(frame_->Sources().ActiveSourceView(), source);
    source->setFocus();
    auto listOpen = [&] {
        int last = source->Buffer().GetLineCount() - 1;
        source->Buffer().InsertLine(u"", last + 1);
        source->View().SetCursorPosition(editor::CPoint{0, last + 1});
        QTest::keyClicks(source, QStringLiteral("stats_"));
        QApplication::processEvents();
        QApplication::processEvents();
        return list->isVisible();
    };
    ASSERT_TRUE(listOpen());
    ASSERT_TRUE(source->Save());
    EXPECT_FALSE(list->isVisible());
    WaitIdle();
    ASSERT_TRUE(listOpen());
    view_->RefreshForActiveProject();
    EXPECT_FALSE(list->isVisible());
    WaitIdle();
    // A click in the text takes it down too.
    ASSERT_TRUE(listOpen());
    QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, QPoint(source->viewport()->width() - 5, 2));
    EXPECT_FALSE(list->isVisible());
    WaitIdle();
}

TEST_F(ClassViewTest, ThePaneWritesTheSettingsItReadAndStartsWithTheStoredFilter) {
    const std::string ini = build::GetLocalSettingIniPath();
    // Made with the window, the pane wrote its display settings with their defaults; the filter is
    // written only when one is chosen.
    const std::pair<const char*, int> defaults[] = {{"SortAlphabetically", 1}, {"GroupByType", 0}, {"GroupByFile", 1},
                                                    {"ShowLineNumbers", 0},    {"ShowFileIcons", 1}, {"ShowToolTips", 1},
                                                    {"FontSize", 90}};
    for (auto [key, value] : defaults) EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", key, -1), value) << key;
    EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", "TypeFilter", -1), -1);
    // The next start reads what the user has and writes it back as it was.
    frame_.reset();
    plat::ini::WriteString(ini, "ClassView", "FontSize", "120");
    plat::ini::WriteString(ini, "ClassView", "ShowToolTips", "0");
    plat::ini::WriteString(ini, "ClassView", "TypeFilter", "2");
    SetUp();
    EXPECT_EQ(pane_->TypeCombo()->currentIndex(), 2);
    EXPECT_EQ(view_->Switches(), KindSwitchPreset(2));
    EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", "FontSize", -1), 120);
    EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", "ShowToolTips", -1), 0);
}

TEST_F(ClassViewTest, TheTypeFilterAndTheSearch) {
    OpenThermo();
    QComboBox* combo = pane_->TypeCombo();
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(2).toStdString(), "Function");
    combo->setCurrentIndex(2);
    WaitIdle();
    QTreeWidgetItem* file = Find(view_, "thermo.c");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(Find(view_, "stats_add", file), nullptr);
    EXPECT_EQ(Find(view_, "ticks", file), nullptr);
    EXPECT_EQ(Find(view_, "tenths"), nullptr);  // parameters are variables
    EXPECT_EQ(view_->Switches(), KindSwitchPreset(2));

    // "stats_" finds the functions only, F3 goes round, Shift+F3 back.
    pane_->SearchEdit()->setText("stats_");
    QTest::mouseClick(pane_->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(view_->ResultCount(), 3);
    EXPECT_EQ(view_->CurrentResult()->text(0).toStdString(), "stats_clear");
    QTest::keyClick(view_, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view_->CurrentResult()->text(0).toStdString(), "stats_mean");
    QTest::keyClick(view_, Qt::Key_F3);
    EXPECT_EQ(view_->CurrentResult()->text(0).toStdString(), "stats_clear");
    // Case counts; a file node matches by its text whatever the filter.
    view_->Search("Stats_");
    EXPECT_EQ(view_->ResultCount(), 0);
    EXPECT_TRUE(view_->selectedItems().isEmpty());
    view_->Search("thermo");
    EXPECT_EQ(view_->ResultCount(), 1);
    QTest::mouseClick(pane_->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(view_->ResultCount(), 0);
    EXPECT_TRUE(pane_->SearchEdit()->text().isEmpty());

    // The filter is kept for the next start.
    combo->setCurrentIndex(0);
    WaitIdle();
    EXPECT_NE(Find(view_, "ticks", Find(view_, "thermo.c")), nullptr);
}

// Each change of the filter stops the rebuild that the one before started: the late notice of a
// stopped rebuild must leave the next one running, or the window waits for it for ever.
TEST_F(ClassViewTest, FlippingTheTypeFilterQuicklyEndsWithTheTreeOfTheLastFilter) {
    OpenThermo();
    QComboBox* combo = pane_->TypeCombo();
    for (int i = 0; i < 40; ++i) {
        combo->setCurrentIndex(i % 2 ? 0 : 2);
        if (i % 4 == 3) QTest::qWait(1);
    }
    combo->setCurrentIndex(2);
    WaitIdle();
    QTreeWidgetItem* file = Find(view_, "thermo.c");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(Find(view_, "stats_add", file), nullptr) << Shown(view_);
    EXPECT_EQ(Find(view_, "ticks", file), nullptr) << Shown(view_);
    // A reparse after it still runs to its end.
    view_->RefreshForActiveProject();
    combo->setCurrentIndex(0);
    WaitIdle();
    EXPECT_NE(Find(view_, "ticks", Find(view_, "thermo.c")), nullptr) << Shown(view_);
}

TEST_F(ClassViewTest, AReparseWhileAnUpdateRunsDropsTheQueueAndParsesTheProjectAgain) {
    OpenThermo();
    for (int i = 0; i < 3; ++i) {
        view_->QueueFileUpdate(dir_ / "thermo/thermo.c", 1, std::make_shared<VisitedSet>());
        view_->QueueFileUpdate(dir_ / "thermo/board.h", 1, std::make_shared<VisitedSet>());
        view_->RefreshForActiveProject();
    }
    WaitIdle();
    QTreeWidgetItem* file = Find(view_, "thermo.c");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(Find(view_, "stats_add", file), nullptr) << Shown(view_);
    EXPECT_EQ(view_->topLevelItemCount(), 2);
    // Closing the project empties the view.
    ASSERT_TRUE(frame_->Project().CloseProject());
    WaitIdle();
    EXPECT_EQ(view_->topLevelItemCount(), 0);
}

TEST_F(ClassViewTest, AnAssemblyProjectShowsItsEquatesButNoLabels) {
    const std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    if (!frame_->Pane(cmd::kPaneClassView)->isVisible()) frame_->Action(cmd::kPaneClassView)->trigger();
    frame_->Pane(cmd::kPaneClassView)->raise();
    view_->RefreshForActiveProject();
    WaitIdle();
    QTreeWidgetItem* file = Find(view_, "demo.asm");
    ASSERT_NE(file, nullptr) << Shown(view_);
    EXPECT_NE(Find(view_, "MP2L", file), nullptr);
    EXPECT_EQ(Find(view_, "start", file), nullptr);
    ASSERT_NE(view_->FindFileEntry(dir_ / "projects/QX66X50/demo.asm"), nullptr);
    EXPECT_NE(view_->ContextForLookup(dir_ / "projects/QX66X50/demo.asm")->FindSymbol(u"Start", nullptr), nullptr);
}

// View > Class View Settings: the dialog shows what the view shows; Apply takes the boxes into the
// dialog without closing and leaves the tree as it is, Default only puts the defaults into the
// boxes, OK gives them to the view, which keeps the display and grouping options in the settings
// file, Cancel changes nothing.
TEST_F(ClassViewTest, TheClassViewSettingsOfTheViewMenuChangeWhatTheTreeShows) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u);
    if (!frame_->Pane(cmd::kPaneClassView)->isVisible()) frame_->Action(cmd::kPaneClassView)->trigger();
    frame_->Pane(cmd::kPaneClassView)->raise();
    view_->RefreshForActiveProject();
    WaitIdle();
    auto file = [this] { return Find(view_, "demo.asm"); };
    ASSERT_NE(file(), nullptr) << Shown(view_);
    ASSERT_EQ(Find(view_, "fill", file()), nullptr);
    ASSERT_NE(Find(view_, "MP2L", file()), nullptr);

    QAction* item = nullptr;
    ASSERT_NE(frame_->Menu("&View"), nullptr);
    for (QAction* v : frame_->Menu("&View")->actions())
        if (v->text() == "Class View Settings...") item = v;
    ASSERT_NE(item, nullptr);
    auto box = [](QDialog* d, int control) { return d->findChild<QCheckBox*>(QString::number(control)); };
    auto button = [](QDialog* d, const char* name) { return d->findChild<QPushButton*>(name); };

    bool seen = false;
    shelltest::AnswerWhenShown(&frame_->Window(), "DisplaySettingsDlg263", [&](QDialog* d) {
        seen = true;
        // "All types" with the settings' defaults: the dialog's defaults.
        for (size_t i = 0; i < DisplaySettings::kControls.size(); ++i)
            EXPECT_EQ(box(d, DisplaySettings::kControls[i])->isChecked(), DisplaySettings::kDefaults[i] != 0) << i;
        box(d, 1371)->setChecked(true);  // labels
        QTest::mouseClick(button(d, "1380"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(box(d, 1371)->isChecked());
        EXPECT_EQ(Find(view_, "fill", file()), nullptr) << Shown(view_);
        EXPECT_EQ(view_->Switches()[6], 0);
        // Default shows the defaults.
        box(d, 1374)->setChecked(true);
        QTest::mouseClick(button(d, "1006"), Qt::LeftButton);
        EXPECT_FALSE(box(d, 1371)->isChecked());
        EXPECT_FALSE(box(d, 1374)->isChecked());
        // No macros, group by type: OK.
        box(d, 1369)->setChecked(false);
        box(d, 1374)->setChecked(true);
        d->accept();
    });
    item->trigger();
    ASSERT_TRUE(seen);
    WaitIdle();
    EXPECT_EQ(Find(view_, "MP2L", file()), nullptr) << Shown(view_);
    EXPECT_EQ(Find(view_, "fill", file()), nullptr);
    EXPECT_EQ(view_->Switches(), (KindSwitches{1, 1, 1, 1, 0, 1, 0, 1}));
    const std::string ini = build::GetLocalSettingIniPath();
    EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", "GroupByType", 0), 1);
    EXPECT_EQ(plat::ini::GetInt(ini, "ClassView", "SortAlphabetically", 0), 1);

    // Cancel: the view stays as it is.
    seen = false;
    shelltest::AnswerWhenShown(&frame_->Window(), "DisplaySettingsDlg263", [&](QDialog* d) {
        seen = true;
        EXPECT_FALSE(box(d, 1369)->isChecked());
        EXPECT_TRUE(box(d, 1374)->isChecked());
        box(d, 1369)->setChecked(true);
        d->reject();
    });
    item->trigger();
    ASSERT_TRUE(seen);
    WaitIdle();
    EXPECT_EQ(Find(view_, "MP2L", file()), nullptr);
    EXPECT_EQ(view_->Switches()[4], 0);
    // The type filter sets the kind switches again.
    pane_->TypeCombo()->setCurrentIndex(1);
    pane_->TypeCombo()->setCurrentIndex(0);
    WaitIdle();
    EXPECT_NE(Find(view_, "MP2L", file()), nullptr);
}

} // namespace
