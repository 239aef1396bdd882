// The whole layout of the main frame as a user meets it: every menu item with its text, shortcut,
// command id, check mark and separators; the toolbars' buttons; the panes in their dock areas and
// tab groups; and the enabled state of every command before and after a project is opened. The
// features put these together, so a command lost, moved or disabled by the assembly shows here.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shellapp/application.h"
#include "shellapp/featureset.h"
#include "shellapp/framemenus.h"
#include "shellapp/mainframe.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;

void DumpMenu(const QMenu* menu, int depth, std::ostringstream& out) {
    for (QAction* a : menu->actions()) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ');
        if (a->isSeparator()) {
            out << "----\n";
            continue;
        }
        out << a->text().toStdString();
        if (a->menu()) {
            out << " >";
            if (uint32_t id = a->data().toUInt()) out << " #" << id;
            out << "\n";
            DumpMenu(a->menu(), depth + 1, out);
            continue;
        }
        out << " #" << a->data().toUInt();
        if (!a->shortcut().isEmpty()) out << " [" << a->shortcut().toString(QKeySequence::PortableText).toStdString() << "]";
        if (a->isCheckable()) out << " check";
        out << "\n";
    }
}

std::string Menus(CMainFrame& frame) {
    std::ostringstream out;
    for (QAction* a : frame.menuBar()->actions()) {
        out << a->text().toStdString() << "\n";
        DumpMenu(a->menu(), 1, out);
    }
    // The accelerators that no menu shows.
    for (QAction* a : frame.actions())
        out << "key " << a->data().toUInt() << " ["
            << a->shortcut().toString(QKeySequence::PortableText).toStdString() << "]\n";
    return out.str();
}

std::string Bars(CMainFrame& frame) {
    std::ostringstream out;
    for (int id : {128, 166, 168, 270}) {
        QToolBar* bar = frame.Menus().ToolBar(id);
        out << bar->objectName().toStdString() << ":";
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                out << " |";
            else if (auto* w = qobject_cast<QWidgetAction*>(a))
                out << " " << w->defaultWidget()->objectName().toStdString();
            else if (bar->widgetForAction(a) && !a->data().isValid())
                out << " " << bar->widgetForAction(a)->objectName().toStdString();
            else
                out << " " << a->data().toUInt();
        }
        out << "\n";
    }
    return out.str();
}

// One line a pane, in name order.
std::string Panes(CMainFrame& frame) {
    std::vector<std::string> lines;
    for (QDockWidget* d : frame.findChildren<QDockWidget*>()) {
        std::ostringstream line;
        line << d->objectName().toStdString() << " area " << frame.dockWidgetArea(d) << " view "
             << d->widget()->objectName().toStdString() << " tabs";
        for (QDockWidget* t : frame.tabifiedDockWidgets(d)) line << " " << t->objectName().toStdString();
        lines.push_back(line.str() + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

// The ids of the enabled commands, in id order.
std::string Enabled(CMainFrame& frame) {
    std::ostringstream out;
    std::vector<uint32_t> ids;
    for (QAction* a : frame.findChildren<QAction*>())
        if (a->data().isValid() && a->data().toUInt() && !a->menu() && a->isEnabled()) ids.push_back(a->data().toUInt());
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids) out << id << " ";
    return out.str();
}

// The expected menus, gathered from the shell's file and each feature's own
// (tests/layout/menus.txt beside the code that registers them): one block a top menu, put in the
// order of the file's "bar" line, with the shortcuts no menu shows after them. "=on" and "=project"
// say which commands are enabled without a project and once one is open.
struct ExpectedLayout {
    std::string menus;
    std::set<uint32_t> enabled, enabledWithProject;
    std::vector<std::string> problems;  // a file missing, a menu twice or in no file
};

ExpectedLayout ReadExpectedLayout() {
    namespace fs = std::filesystem;
    const fs::path ide = fs::path(BL_SOURCE_DIR) / "ide";
    std::vector<fs::path> features;
    for (const auto& feature : fs::directory_iterator(ide / "features"))
        if (fs::exists(feature.path() / "tests/layout/menus.txt"))
            features.push_back(feature.path() / "tests/layout/menus.txt");
    // A menu that several features fill takes their items in the order of their folders' names.
    std::sort(features.begin(), features.end());
    std::vector<fs::path> files{ide / "shell/app/tests/layout/menus.txt"};
    files.insert(files.end(), features.begin(), features.end());
    ExpectedLayout layout;
    std::map<std::string, std::string> blocks;
    std::vector<std::string> bar;
    std::string keys;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        if (!in) layout.problems.push_back("cannot read " + file.string());
        std::string line, *block = nullptr;
        std::set<std::string> titles;  // the menus of this file
        while (std::getline(in, line)) {
            if (line.empty() || line.starts_with("# ")) continue;
            if (line.starts_with("bar ")) {
                std::istringstream words(line.substr(4));
                for (std::string w; words >> w;) bar.push_back(w);
                continue;
            }
            // An item enabled without a project stays so once one is open.
            const bool on = line.ends_with(" =on"), withProject = line.ends_with(" =project");
            if (on || withProject) {
                line.resize(line.rfind(" ="));
                const size_t at = line.starts_with("key ") ? 4 : line.find(" #") + 2;
                const auto id = static_cast<uint32_t>(std::stoul(line.substr(at)));
                if (on) layout.enabled.insert(id);
                layout.enabledWithProject.insert(id);
            }
            if (line.starts_with("other ")) continue;
            if (line.starts_with("key ")) {
                keys += line + "\n";
            } else if (line[0] != ' ') {
                if (!titles.insert(line).second) layout.problems.push_back(line + " is given twice in " + file.string());
                auto [it, fresh] = blocks.emplace(line, "");
                block = &it->second;
                if (fresh) *block += line + "\n";
            } else if (block) {
                *block += line + "\n";
            }
        }
    }
    for (const std::string& title : bar) {
        auto it = blocks.find(title);
        if (it == blocks.end()) {
            layout.problems.push_back(title + " is in no file");
            continue;
        }
        layout.menus += it->second;
        blocks.erase(it);
    }
    for (const auto& [title, block] : blocks) layout.problems.push_back(title + " is not on the bar line");
    layout.menus += keys;
    return layout;
}

std::string Ids(const std::set<uint32_t>& ids) {
    std::ostringstream out;
    for (uint32_t id : ids) out << id << " ";
    return out.str();
}

const char* const kBars = R"(ToolBar128: 57600 57601 57603 37895 | 57635 57634 57637 | 38203 38207 38383 FindCombo Customize
ToolBar166: 32794 32796 32797 32798 38356 Customize
ToolBar168: 32799 32801 | 32800 32806 32807 | 32804 | 32814 Customize
ToolBar270: 37223 37225 37224 38339 38340 37226 Customize
)";

const char* const kPanes = R"(Auto area 8 view AutoView tabs Output FindInFiles Watch1 Watch2 Watch3 Watch4 Local Bookmarks
Bookmarks area 8 view BookmarksView tabs Output FindInFiles Watch1 Watch2 Watch3 Watch4 Auto Local
ClassView area 1 view ClassViewView tabs WorkSpace Documents
Disassembly area 2 view DisassemblyView tabs Program Register Stack Trace
Documents area 1 view DocumentsView tabs WorkSpace ClassView
EVOption area 2 view EVOptionView tabs
FindInFiles area 8 view FindInFilesView tabs Output Watch1 Watch2 Watch3 Watch4 Auto Local Bookmarks
Local area 8 view LocalView tabs Output FindInFiles Watch1 Watch2 Watch3 Watch4 Auto Bookmarks
Output area 8 view OutputView tabs FindInFiles Watch1 Watch2 Watch3 Watch4 Auto Local Bookmarks
Program area 2 view ProgramView tabs Register Stack Disassembly Trace
RAM area 2 view RAMView tabs ROM EVOption
ROM area 2 view ROMView tabs RAM EVOption
Register area 2 view RegisterView tabs Program Stack Disassembly Trace
Stack area 2 view StackView tabs Program Register Disassembly Trace
Trace area 2 view TraceView tabs Program Register Stack Disassembly
Watch1 area 8 view Watch1View tabs Output FindInFiles Watch2 Watch3 Watch4 Auto Local Bookmarks
Watch2 area 8 view Watch2View tabs Output FindInFiles Watch1 Watch3 Watch4 Auto Local Bookmarks
Watch3 area 8 view Watch3View tabs Output FindInFiles Watch1 Watch2 Watch4 Auto Local Bookmarks
Watch4 area 8 view Watch4View tabs Output FindInFiles Watch1 Watch2 Watch3 Auto Local Bookmarks
WorkSpace area 1 view WorkSpaceView tabs ClassView Documents
)";

// Without the recent lists that earlier tests of the program left.
class MenuLayoutTest : public shelltest::ShellTest {
protected:
    void SetUp() override { ide_.Recent() = RecentLists(); }
};

TEST_F(MenuLayoutTest, MenusBarsAndPanesAsTheFeaturesPutThemTogether) {
    CMainFrame frame(ide_);
    ASSERT_TRUE(frame.Create());
    std::vector<std::string> problems = frame.Registry().Problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    const ExpectedLayout expected = ReadExpectedLayout();
    EXPECT_TRUE(expected.problems.empty()) << ::testing::PrintToString(expected.problems);
    EXPECT_EQ(Menus(frame), expected.menus);
    EXPECT_EQ(Bars(frame), kBars);
    EXPECT_EQ(Panes(frame), kPanes);
}

TEST_F(MenuLayoutTest, EnabledCommandsWithoutAndWithAProject) {
    const ExpectedLayout expected = ReadExpectedLayout();
    ASSERT_TRUE(expected.problems.empty()) << ::testing::PrintToString(expected.problems);
    CMainFrame frame(ide_);
    ASSERT_TRUE(frame.Create());
    frame.States().UpdateCommandUi();
    // No document: no editing command; the Help menu's documents whether installed or not.
    EXPECT_EQ(Enabled(frame), Ids(expected.enabled));
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame.Features().Projects().OpenProject(SampleProject()), 1u);
    frame.States().UpdateCommandUi();
    // The project's commands, the build and the recent project it now is.
    EXPECT_EQ(Enabled(frame), Ids(expected.enabledWithProject));
}

// Two items of one menu with the same mnemonic: the letter only moves between them, and the
// Enter that follows runs whichever is selected.
void MnemonicClashes(const std::string& where, const QList<QAction*>& actions, std::vector<std::string>& out) {
    std::map<int, QString> seen;
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (a->menu()) MnemonicClashes(where + "/" + a->text().toStdString(), a->menu()->actions(), out);
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (key.isEmpty()) continue;
        auto [at, fresh] = seen.emplace(key[0].toCombined(), a->text());
        if (!fresh) out.push_back(where + ": " + at->second.toStdString() + " and " + a->text().toStdString());
    }
}

TEST_F(MenuLayoutTest, EveryMenuGivesEachMnemonicOnce) {
    CMainFrame frame(ide_);
    ASSERT_TRUE(frame.Create());
    std::vector<std::string> clashes;
    MnemonicClashes("menu bar", frame.menuBar()->actions(), clashes);
    EXPECT_EQ(clashes, std::vector<std::string>{});
    // With a project, its recent entry and an open source in the Window menu.
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = SampleProject();
    ASSERT_EQ(frame.Features().Projects().OpenProject(project), 1u);
    ASSERT_NE(frame.Features().Sources().OpenSourceAt(project.substr(0, project.rfind('/')) + "/demo.asm", 0), nullptr);
    frame.States().UpdateCommandUi();
    clashes.clear();
    MnemonicClashes("menu bar", frame.menuBar()->actions(), clashes);
    EXPECT_EQ(clashes, std::vector<std::string>{});
}

TEST_F(MenuLayoutTest, StatusBarFieldsInTheirOrderWithTheirWidestTexts) {
    CMainFrame frame(ide_);
    ASSERT_TRUE(frame.Create());
    frame.resize(1400, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    std::vector<QLabel*> fields;
    // Every field shown, also those with nothing to say yet, which are left out otherwise.
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) fields.push_back(l);
    for (QLabel* l : fields) l->show();
    const auto byPlace = [](QLabel* a, QLabel* b) { return a->x() < b->x(); };
    // Laid out: side by side, none over another.
    BL_ASSERT_WAIT(([&] {
                       std::stable_sort(fields.begin(), fields.end(), byPlace);
                       for (size_t i = 0; i < fields.size(); ++i)
                           if (!fields[i]->isVisible() || (i && fields[i]->x() <= fields[i - 1]->geometry().right()))
                               return false;
                       return true;
                   }()),
                   5000);
    std::string names;
    for (QLabel* l : fields) names += l->objectName().toStdString() + " ";
    EXPECT_EQ(names, "MessagePane Indicator37903 Indicator59162 Indicator59160 Indicator59155 Indicator59156 "
                     "Indicator59157 Indicator59159 Indicator59163 Indicator59140 Indicator59137 Indicator59138 "
                     "Indicator59139 ");
    for (QLabel* l : fields)
        if (l->objectName() != "MessagePane") {
            EXPECT_GT(l->minimumWidth(), 5) << l->objectName().toStdString();
        }
}

} // namespace
