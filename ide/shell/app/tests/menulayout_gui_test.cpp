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

#include <map>
#include <sstream>

#include "shellapp/application.h"
#include "shellapp/mainframe.h"
#include "shelltest.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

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
        QToolBar* bar = frame.ToolBar(id);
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

const char* const kMenus = R"(&File
  &New #57600 [Ctrl+N]
  &Open... #57601 [Ctrl+O]
  &Save #57603 [Ctrl+S]
  Save &As... #57604
  Save A&ll #37895
  ----
  Recent Project >
    Recent Project #32782
  Recent Backup Files >
    Recent backup file #38161
  ----
  &Print... #57607 [Ctrl+P]
  Print Pre&view #57609
  Page Set&up... #57605
  P&rint Setup... #57606
  ----
  E&xit #57665
&Edit
  &Undo #57643 [Ctrl+Z]
  &Redo #57644 [Ctrl+Y]
  ----
  Cu&t #57635 [Ctrl+X]
  &Copy #57634 [Ctrl+C]
  &Paste #57637 [Ctrl+V]
  Select &All #57642 [Ctrl+A]
  ----
  &Find... #57636 [Ctrl+F]
  Find &Next #57640 [F3]
  R&eplace... #57641 [Ctrl+H]
  Fin&d in Files... #38171 [Ctrl+Shift+F] check
  &Go To... #32773 [Ctrl+G]
  ----
  Comment/Uncomment Selection #38218
  Fold all #38184
  Unfold all #38185
  Insert/Remove Brea&kpoint #32810 [F9]
  ----
  &Bookmarks >
    Toggle Bookmark #37223 [Ctrl+F2]
    Next Bookmark #37224 [F2]
    Previous Bookmark #37225 [Shift+F2]
    Next Bookmark In Document #38340
    Previous Bookmark In Document #38339
    Clear Bookmarks #37226 [Ctrl+Shift+F2]
&View
  &Workspace #32849 [Ctrl+Shift+E] check
  C&lass View #38239 [Ctrl+Shift+C] check
  &Documents #38243 check
  O&utput #32842 [Ctrl+Shift+U] check
  &Find In Files #38231 check
  ----
  R&AM #32832 [Ctrl+Shift+A] check
  R&OM #32833 [Ctrl+Shift+O] check
  &Trace List #32834 [Ctrl+Shift+T] check
  T&race #141 check
  Re&gister #32835 [Ctrl+Shift+R] check
  &Variable >
    &Auto #38236 check
    &Local #38237 check
  Watc&h > #32836
    Watch&1 #33836 check
    Watch&2 #33837 check
    Watch&3 #33838 check
    Watch&4 #33839 check
  Stack #32837 [Ctrl+Shift+S] check
  &Program #32838 [Ctrl+Shift+P] check
  Disassembly #32840 [Ctrl+Shift+D] check
  Bookmark(&M) #38334 check
  EV Optio&n #38262 check
  ----
  Bu&ild Toolbar #37896 check
  De&bug Toolbar #37897 check
  &Status Bar #59393 check
  Customize... #126
  ----
  Full S&creen #32775 check
  Displa&y Line Numbers #32844 check
  Cycle Count #32839 check
  Application Loo&k >
    Windows &2000 #210 check
    Office &XP #211 check
    &Windows XP #212 check
    Office 200&3 #213 check
    &Benchline #214 check
    Office 2007 (Bl&ue Style) #215 check
    Office 2007 (B&lack Style) #216 check
    Office 2007 (&Silver Style) #217 check
    Office 2007 (&Aqua Style) #218 check
  Languag&e >
    Default #38192
&Project
  &New Project... #32776
  &Open Project... #32777
  &Save Project #38066
  &Close Project #32779
  &Add Files to Project... #32778
  C&lone Project #38209
  &Delete Project #38211
  ----
  Configuration O&ptions... #32818
  &Import Configuration Options... #38228
  Option &Table Viewer #32781
  ----
  &Backup... #38157
  &Restore... #38159
  Save to &V6 Project (.PRJ) #32846
&Build
  &Assembler/Compiler #32794 [Ctrl+F7]
  &Build #32796 [F7]
  &Rebuild All #32797 [Ctrl+Shift+F7]
  &Clear #32798
&Debug
  &Go #32799 [F5]
  Ru&n to Cursor #32801
  Jump to Cursor #32802
  ----
  Step &Into #32800 [F8]
  Step &Over #32806 [F10]
  Step O&ut #32807 [Shift+F7]
  Instruction Step #38183 [F11]
  Ste&pping #32808
  ----
  &Stop #32804 [Alt+F5]
  Stop &Debugging #32803
  ----
  &Reset #32814 [F4]
  Power on Reset #32816
  &Command Mode #32813
  ----
  &Breakpoints... #32809 [Ctrl+B]
  Removes All Breakpoints #32811 [Ctrl+Shift+F9]
  &Trace... #32812 [Ctrl+T]
  ----
  R&eset Trace #32817
  Tr&ace Stop #32805
  ----
  RAM &Monitor... #38257
&Options
  &Editor Settings... #32829
  &Project Settings... #32828
&Tools
  &Update Firmware... #38282
  &Diagnose #32819
  D&ata Editor #32827
  LCD &Simulator #32825
  &Virtual Peripherals #32826
  V&oice ROM Editor #32823
  Voice && &Flash Download #32824
  &Library Manager #32822
  Program Location Manager #38309
  V3 snippetgen #38345
  ICP (for development) #38356
  S&witch OCDS Mode #38279
  Smart programming settings (for mass production) #38303
  &Pinforge... #38383
  ----
  &Register Project File Type #38400
&Window
  &Close #32830
  Close &All #32831
  MDI &Tabs #38216 check
  &Windows... #161
  ----
  &Restore Default Layout #38268
&Help
  Varnel Benchline &User's Guide #38085
  Varnel C V1(QCC) Programmer's Guide(&C) #38086
  Varnel C V2 Programmer's Guide #38276
  Varnel C Compiler V3 User's Guide #38305
  Varnel C Compiler V3 FAQ #38348
  Varnel C Standard Library User's Guide #38290
  Varnel Tracewell Quick Start #38199
  Varnel Tracewell Pin Assignment #38247
  TapbridgePro2/Tapbridge for 8-bit MCU OCDS User's Guide #38284
  Varnel Emulated ISP Solution User Guide #38375
  Benchline Command Line User Guide #38404
  Check &Live Update #38226
  Live Update &Settings... #38358
  ----
  &About Benchline... #57664
key 38353 [Ctrl+D]
key 38203 [Alt+Left]
key 38207 [Alt+Right]
key 38175 [Ctrl+Alt+Shift+F8]
)";

const char* const kBars = R"(ToolBar128: 57600 57601 57603 37895 | 57635 57634 57637 | 38203 38207 FindCombo
ToolBar166: 32794 32796 32797 32798 38356
ToolBar168: 32799 32801 | 32800 32806 32807 | 32804 | 32814
ToolBar270:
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
    void SetUp() override { Recent() = RecentLists(); }
};

TEST_F(MenuLayoutTest, MenusBarsAndPanesAsTheFeaturesPutThemTogether) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    std::vector<std::string> problems = frame.Registry().Problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_EQ(Menus(frame), kMenus);
    EXPECT_EQ(Bars(frame), kBars);
    EXPECT_EQ(Panes(frame), kPanes);
}

TEST_F(MenuLayoutTest, EnabledCommandsWithoutAndWithAProject) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.UpdateCommandUi();
    // No document: no editing command; no manual installed: none of the Help menu's documents.
    EXPECT_EQ(Enabled(frame), "126 141 161 210 211 212 213 214 215 216 217 218 32775 32776 32777 32809 32822 32828 32829 32832 32833 32834 32835 32837 32838 32840 32842 32844 32849 33836 33837 33838 33839 37896 37897 38171 38175 38192 38216 38226 38231 38236 38237 38239 38243 38262 38268 38288 38334 38353 38358 38383 38400 57600 57601 57606 57664 57665 59393 ");
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame.OpenProject(SampleProject()), 1u);
    frame.UpdateCommandUi();
    // The project's commands, the build and the recent project it now is.
    EXPECT_EQ(Enabled(frame), "126 141 161 210 211 212 213 214 215 216 217 218 32775 32776 32777 32778 32779 32781 32782 32796 32797 32798 32809 32811 32818 32822 32828 32829 32832 32833 32834 32835 32837 32838 32840 32842 32844 32846 32849 33836 33837 33838 33839 37895 37896 37897 38066 38157 38159 38171 38175 38192 38209 38211 38216 38226 38228 38231 38236 38237 38239 38243 38262 38268 38288 38309 38334 38345 38353 38358 38383 38400 57600 57601 57606 57664 57665 59393 ");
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
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    std::vector<std::string> clashes;
    MnemonicClashes("menu bar", frame.menuBar()->actions(), clashes);
    EXPECT_EQ(clashes, std::vector<std::string>{});
    // With a project, its recent entry and an open source in the Window menu.
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = SampleProject();
    ASSERT_EQ(frame.OpenProject(project), 1u);
    ASSERT_NE(frame.Sources().OpenSourceAt(project.substr(0, project.rfind('/')) + "/demo.asm", 0), nullptr);
    frame.UpdateCommandUi();
    clashes.clear();
    MnemonicClashes("menu bar", frame.menuBar()->actions(), clashes);
    EXPECT_EQ(clashes, std::vector<std::string>{});
}

TEST_F(MenuLayoutTest, StatusBarFieldsInTheirOrderWithTheirWidestTexts) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.resize(1400, 600);
    frame.show();
    QTest::qWait(20);
    std::vector<QLabel*> fields;
    // Every field shown, also those with nothing to say yet, which are left out otherwise.
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) fields.push_back(l);
    for (QLabel* l : fields) l->show();
    QTest::qWait(20);
    std::stable_sort(fields.begin(), fields.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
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
