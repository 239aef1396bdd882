// The watch, Auto and Local panes in a debug session of the thermo example on the simulator,
// through the real main window: watch texts typed into Watch1's new-item row (a structure member,
// an element of a ROM table indexed by a variable, a local, a hexadecimal display), a break in the
// control step, Go, Step Over and Go again; the rows follow the program, the variable panes show
// the scope's variables by their C names, a structure opens into its members and a Value typed
// into a row is written to the target and read back.
#include <QApplication>
#include <QDockWidget>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "debugger/projectdebug.h"
#include "debugger/runcontrol.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/debugwindow.h"
#include "projectfeature/projectcommands.h"
#include "editorfeature/sourceview.h"
#include "debuggerfeature/valuetip.h"
#include "editorfeature/tipwindow.h"
#include "debuggerfeature/watchpanes.h"
#include "shelltest/debugwindow.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;
using controls::TreeNode;

constexpr uint32_t kGo = 32799, kStepInto = 32800, kStepOver = 32806, kStepOut = 32807, kToggleBreak = 32810;

// The sensor's recorded trace in thermo.c.
constexpr int kTrace[32] = {30,  42,  55,  69,  84,  98,  111, 122, 131, 138, 143, 147, 150, 152, 154, 158,
                            165, 176, 190, 204, 216, 226, 232, 230, 222, 205, 180, 150, 128, 126, 134, 141};

// An unsigned char as the project's tool chain shows it: the number and the character.
// A char watch's text: the number, then the character, or its escape where it draws no sign.
std::string Char(int value) {
    const uint8_t c = static_cast<uint8_t>(value);
    for (auto [code, escape] : {std::pair{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\'', "\\'"}, {'\\', "\\\\"}})
        if (c == static_cast<uint8_t>(code)) return plat::StrPrintf("%d '%s'", value, escape);
    if (c < 0x20 || c >= 0x7F) return plat::StrPrintf("%d '\\x%02x'", value, unsigned(c));
    return plat::StrPrintf("%d '%c'", value, value);
}

class WatchPanesTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX66X50/thermo", "thermo", {"demo.pjtx", "thermo.c", "board.h", "demo.opt"});
        source_ = dir_ / "thermo/thermo.c";
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB"});
    }

    int MarkedLine() {
        SourceView* v = frame_->Sources().ActiveSourceView();
        return v && v->Path() == source_ ? v->LineWithMark(editor::LineMarkCurrent) : 0;
    }
    // The pane of a View command, shown (as its menu item does).
    WatchPane* ShownPane(uint32_t command) {
        QDockWidget* dock = frame_->Pane(command);
        if (!dock) return nullptr;
        dock->show();
        dock->raise();
        QApplication::processEvents();
        return WatchPaneOf(dock);
    }
    static TreeNode* Row(WatchPane* pane, const std::string& name) {
        for (auto& row : pane->List()->Model().Root().children)
            if (row->cells[0].text == name) return row.get();
        return nullptr;
    }
    static std::string Value(WatchPane* pane, const std::string& name) {
        TreeNode* row = Row(pane, name);
        return row ? row->cells[1].text : "(no row " + name + ")";
    }
    static std::vector<std::string> Names(WatchPane* pane) {
        std::vector<std::string> names;
        for (auto& row : pane->List()->Model().Root().children) names.push_back(row->cells[0].text);
        return names;
    }
    static std::vector<std::string> SortedNames(WatchPane* pane) {
        std::vector<std::string> names = Names(pane);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Types a text into a cell's in-place edit and ends it with Enter, as the user does.
    static void Type(WatchListWidget* list, TreeNode* node, int column, const QString& text) {
        QLineEdit* edit = list->EditCell(node, column);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    static int LineOf(const std::string& path, const std::string& text) {
        std::istringstream in(*plat::ReadFileBytes(path));
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.find(text) != std::string::npos) return n;
        }
        return 0;
    }

    std::string source_;
};

TEST_F(WatchPanesTest, RowsFollowTheProgramAndValuesAreWrittenToTheTarget) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "thermo/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    WatchPane* watch = ShownPane(cmd::kPaneWatchFirst);
    ASSERT_NE(watch, nullptr);
    WatchListWidget* list = watch->List();

    // Texts typed before the session: stored with the project, shown as "not found".
    for (const char* text : {"live.count", "adc_trace[position]", "smooth", "position,x", "position"})
        Type(list, nullptr, 0, text);
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    const auto* stored = debugger::RecordsOf(*p).m_WatchVarList.Find("Watch1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, (std::vector<std::string>{"live.count", "adc_trace[position]", "smooth", "position,x", "position"}));
    EXPECT_EQ(Value(watch, "smooth"), "Error: symbol \"smooth\" not found");

    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bInDebugMode);
    const int breakLine = LineOf(source_, "    stats_add(&live, smooth);");
    ASSERT_GT(breakLine, 0);
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, breakLine), nullptr);
    ASSERT_TRUE(Choose(kToggleBreak));

    WatchPane* local = ShownPane(cmd::kPaneLocal);
    WatchPane* autos = ShownPane(cmd::kPaneAuto);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(autos, nullptr);
    watch = ShownPane(cmd::kPaneWatchFirst);

    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        ASSERT_TRUE(Choose(kGo));
        ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedLine() == breakLine; }, 15000)) << MarkedLine();
        // The locals of step() by their C names; Auto adds the file's variables.
        BL_ASSERT_WAIT_EQ(SortedNames(ShownPane(cmd::kPaneLocal)),
                          (std::vector<std::string>{"raw", "smooth", "tenths"}), 5000);
        local = ShownPane(cmd::kPaneLocal);
        autos = ShownPane(cmd::kPaneAuto);
        const auto autoNames = Names(autos);
        for (const char* name : {"raw", "tenths", "smooth", "live", "position", "ticks"})
            EXPECT_NE(std::find(autoNames.begin(), autoNames.end(), name), autoNames.end()) << name;
        watch = ShownPane(cmd::kPaneWatchFirst);
        EXPECT_EQ(Value(watch, "live.count"), std::to_string(tick - 1));
        EXPECT_EQ(Value(watch, "smooth"), Value(local, "smooth"));
        const int position = std::stoi(Value(watch, "position"));
        EXPECT_EQ(Value(watch, "position,x"), plat::StrPrintf("0x%02x", position));
        EXPECT_EQ(Value(watch, "adc_trace[position]"), Char(kTrace[position]));
        EXPECT_EQ(Row(watch, "adc_trace[position]")->cells[3].text, "Rom");

        // One line on: the member counted the tick and is drawn as changed.
        ASSERT_TRUE(Choose(kStepOver));
        BL_ASSERT_WAIT_EQ(Value(ShownPane(cmd::kPaneWatchFirst), "live.count"), std::to_string(tick), 5000);
        watch = ShownPane(cmd::kPaneWatchFirst);
        EXPECT_EQ(Row(watch, "live.count")->cells[1].textColor, debugger::kChangedColour);
        EXPECT_EQ(Row(watch, "smooth")->cells[1].textColor, -1);
    }

    // Into a called function: the rows of step()'s variables go, its own come at the end; the name
    // both share keeps its row, at the callee's address.
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedLine() == breakLine; }, 15000)) << MarkedLine();
    BL_ASSERT_WAIT(Row(ShownPane(cmd::kPaneLocal), "tenths") != nullptr, 5000);
    local = ShownPane(cmd::kPaneLocal);
    TreeNode* tenthsRow = Row(local, "tenths");
    const std::string callerAddress = tenthsRow->cells[2].text;
    ASSERT_TRUE(Choose(kStepInto));
    BL_ASSERT_WAIT_EQ(Names(ShownPane(cmd::kPaneLocal)), (std::vector<std::string>{"tenths", "s"}), 5000);
    local = ShownPane(cmd::kPaneLocal);
    EXPECT_EQ(Row(local, "tenths"), tenthsRow) << "the row is kept";
    EXPECT_NE(tenthsRow->cells[2].text, callerAddress);
    EXPECT_EQ(Row(local, "s")->cells[1].text.substr(0, 2), "0x") << "a pointer";
    ASSERT_TRUE(Choose(kStepOut));
    BL_ASSERT_WAIT_EQ(SortedNames(ShownPane(cmd::kPaneLocal)), (std::vector<std::string>{"raw", "smooth", "tenths"}),
                      5000);

    // A structure opens into its members, which read what the member rows read.
    watch = ShownPane(cmd::kPaneWatchFirst);
    list = watch->List();
    Type(list, nullptr, 0, "live");
    TreeNode* live = Row(watch, "live");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->cells[1].text, "{...}");
    list->Expand(live, true);
    ASSERT_TRUE(live->expanded);
    std::vector<std::string> members;
    for (auto& c : live->children) members.push_back(c->cells[0].text);
    EXPECT_EQ(members, (std::vector<std::string>{"min", "max", "sum", "count"}));
    EXPECT_EQ(live->children[3]->cells[1].text, Value(watch, "live.count"));

    // The Auto pane shows the same variable by its name: its address and "{...}", and it opens
    // into the same members; a file-level variable reads as its watch row does.
    WatchPane* autoPane = ShownPane(cmd::kPaneAuto);
    TreeNode* autoLive = Row(autoPane, "live");
    ASSERT_NE(autoLive, nullptr);
    EXPECT_EQ(autoLive->cells[1].text, "{...}");
    EXPECT_EQ(autoLive->cells[2].text, live->cells[2].text);
    EXPECT_EQ(autoLive->cells[3].text, "Ram");
    autoPane->List()->Expand(autoLive, true);
    ASSERT_TRUE(autoLive->expanded);
    ASSERT_EQ(autoLive->children.size(), 4u);
    EXPECT_EQ(autoLive->children[3]->cells[0].text, "count");
    EXPECT_EQ(autoLive->children[3]->cells[1].text, Value(watch, "live.count"));
    EXPECT_EQ(Value(autoPane, "position"), Value(watch, "position"));
    EXPECT_EQ(Row(autoPane, "position")->cells[2].text, Row(watch, "position")->cells[2].text);
    EXPECT_EQ(Value(autoPane, "filter_ready"), "1");
    EXPECT_EQ(Row(autoPane, "filter_ready")->cells[2].text.find('.') != std::string::npos, true) << "a bit's address";

    // A Value typed into a row goes to the target; the rows read it back.
    TreeNode* position = Row(watch, "position");
    ASSERT_TRUE(list->Rows().IsCellEditable(position, 1));
    EXPECT_FALSE(list->Rows().IsCellEditable(live, 1)) << "an aggregate's Value";
    Type(list, position, 1, "10");
    BL_ASSERT_WAIT_EQ(Value(ShownPane(cmd::kPaneWatchFirst), "position"), Char(10), 5000);
    watch = ShownPane(cmd::kPaneWatchFirst);
    EXPECT_EQ(Value(watch, "position,x"), "0x0a");
    EXPECT_EQ(Value(watch, "adc_trace[position]"), Char(kTrace[10]));
    uint8_t byte = 0;
    const std::string address = Row(watch, "position")->cells[2].text;
    ASSERT_NE(session_->Target(), nullptr);
    session_->Target()->UploadRam(std::stoi(address, nullptr, 16), 1, reinterpret_cast<char*>(&byte));
    EXPECT_EQ(byte, 10) << "the target holds the value written";
    // A ROM table element cannot be written.
    EXPECT_FALSE(list->Rows().WriteValueText(Row(watch, "adc_trace[position]"), "1", "150"));

    // The forms a Value may be typed in, read back through the rows.
    Type(list, nullptr, 0, "previous");
    Type(list, nullptr, 0, "filtered");
    struct Typed {
        const char* row;
        const char* text;
        const char* readRow;
        const char* shown;
    };
    const Typed forms[] = {
        {"position", "0x1F", "position,x", "0x1f"}, {"position", "101b", "position,x", "0x05"},
        {"position", "0b110", "position,x", "0x06"}, {"position", "017", "position,x", "0x0f"},
        {"position", "'A'", "position,x", "0x41"},   {"previous", "1.9", "previous", "1"},
        {"previous", "-1.9", "previous", "-1"},      {"previous", " -12 ", "previous", "-12"},
        {"previous", "", "previous", "-12"},         {"previous", "twelve", "previous", "-12"},
        {"filtered", "2.5", "filtered", "2.5"},      {"filtered", "-0.125", "filtered", "-0.125"},
    };
    for (const Typed& f : forms) {
        Type(list, Row(watch, f.row), 1, f.text);
        BL_ASSERT_WAIT_EQ(Value(watch, f.readRow), std::string(f.shown), 5000) << f.row << " typed " << f.text;
    }

    // A member named by its expression is written where its row shows it, with the member's own
    // type: the members beside it keep their values.
    {
        TreeNode* opened = Row(watch, "live");
        ASSERT_TRUE(opened && opened->expanded && opened->children.size() == 4u);
        const std::string sum = opened->children[2]->cells[1].text;
        Type(list, Row(watch, "live.count"), 1, "9");
        BL_ASSERT_WAIT_EQ(Value(watch, "live.count"), std::string("9"), 5000);
        EXPECT_EQ(Row(watch, "live")->children[3]->cells[1].text, "9");
        EXPECT_EQ(Row(watch, "live")->children[2]->cells[1].text, sum);
    }

    // A bit variable takes 0 or 1, and only its bit of the byte changes.
    Type(list, nullptr, 0, "filter_ready");
    const std::string bitAddress = Row(watch, "filter_ready")->cells[2].text;
    ASSERT_NE(bitAddress.find('.'), std::string::npos) << bitAddress;
    const int byteAddress = std::stoi(bitAddress, nullptr, 16);
    const int bitNumber = std::stoi(bitAddress.substr(bitAddress.find('.') + 1));
    EXPECT_EQ(Value(watch, "filter_ready"), "1");
    uint8_t before = 0, after = 0;
    session_->Target()->UploadRam(byteAddress, 1, reinterpret_cast<char*>(&before));
    Type(list, Row(watch, "filter_ready"), 1, "2");
    BL_ASSERT_WAIT_EQ(Value(watch, "filter_ready"), std::string("1"), 5000) << "2 is no bit value";
    Type(list, Row(watch, "filter_ready"), 1, "0");
    BL_ASSERT_WAIT_EQ(Value(watch, "filter_ready"), std::string("0"), 5000);
    session_->Target()->UploadRam(byteAddress, 1, reinterpret_cast<char*>(&after));
    EXPECT_EQ(after, before & ~(1 << bitNumber));

    // Text dragged over a watch pane may be dropped, over a variable pane not; dropped, it is a row.
    {
        QMimeData data;
        data.setText("steps");
        QDragEnterEvent onWatch(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &onWatch);
        EXPECT_TRUE(onWatch.isAccepted());
        WatchListWidget* localList = ShownPane(cmd::kPaneLocal)->List();
        QDragEnterEvent onLocal(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(localList->viewport(), &onLocal);
        EXPECT_FALSE(onLocal.isAccepted());
        watch = ShownPane(cmd::kPaneWatchFirst);
        ASSERT_TRUE(list->Rows().DropText("steps"));
        EXPECT_EQ(Names(watch).back(), "steps");
        EXPECT_EQ(stored->back(), "steps");
        EXPECT_NE(Value(watch, "steps").find_first_of("0123456789"), std::string::npos) << Value(watch, "steps");
    }

    // The mouse resting on a variable in the source shows its value in the tip.
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    const int countLine = LineOf(source_, "    if (live.count == 16)") - 1;
    const int countColumn = static_cast<int>(std::string("    if (live.").size());
    EXPECT_EQ(ValueTipText(view->window(), view->Buffer(), countLine, countColumn + 2), "live.count = " + Value(watch, "live.count"));
    EXPECT_EQ(ValueTipText(view->window(), view->Buffer(), countLine, 5), "") << "a keyword is no variable";
    {
        // A name of the chip's registers shows the register's byte in hexadecimal.
        const auto& registers = DebugWindow::Of(view->window())->Chip().m_listRegisters;
        ASSERT_FALSE(registers.empty());
        const std::string name = registers.front().name;
        editor::CPoint end;
        const int line = view->Buffer().GetLineCount();
        view->Buffer().InsertTextWithUndo(nullptr, line - 1, view->Buffer().GetLineLength(line - 1),
                                          plat::Utf8ToUtf16("\r\n" + name), &end, editor::CE_ACTION_TYPING);
        EXPECT_EQ(ValueTipText(view->window(), view->Buffer(), line, 0).rfind(name + " = 0x", 0), 0u)
            << ValueTipText(view->window(), view->Buffer(), line, 0);
        view->Buffer().Undo(&end);
    }
    const int addLine = breakLine - 1;
    const int smoothColumn = static_cast<int>(std::string("    stats_add(&live, s").size());
    int x = 0, y = 0;
    view->View().TextToClient(editor::CPoint{smoothColumn, addLine}, &x, &y);
    QMouseEvent hover(QEvent::MouseMove, QPointF(x + 2, y + 3), view->viewport()->mapToGlobal(QPointF(x + 2, y + 3)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &hover);
    CToolTip* tip = ValueTipOf(view);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->Shown(); }, 3000));
    local = ShownPane(cmd::kPaneLocal);
    EXPECT_EQ(tip->Text().toStdString(), "smooth = " + Value(local, "smooth"));
    // It goes by itself after a second. The next move over a variable empties the tip's text; then
    // a word in a comment brings none, and a variable brings its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->Shown(); }, 3000));
    auto hoverAt = [&](int line, int column, int dx) {
        int hx = 0, hy = 0;
        view->View().TextToClient(editor::CPoint{column, line}, &hx, &hy);
        const QPointF at(hx + dx, hy + 3);
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    const int ticksLine = LineOf(source_, "unsigned int ticks;") - 1;
    const int stepsDeclLine = LineOf(source_, "unsigned int steps;") - 1;
    const int ticksInComment = static_cast<int>(std::string("unsigned int steps;           /* control t").size());
    hoverAt(ticksLine, 14, 2);
    EXPECT_FALSE(tip->Shown());
    EXPECT_EQ(tip->Text(), "");
    hoverAt(stepsDeclLine, ticksInComment, 2);
    EXPECT_FALSE(tip->Shown()) << "a word in a comment";
    hoverAt(ticksLine, 14, 2);
    ASSERT_TRUE(tip->Shown());
    EXPECT_EQ(tip->Text().toStdString().rfind("ticks = ", 0), 0u) << tip->Text().toStdString();
    {
        // The scroll bar moving the text takes the tip away at once.
        QScrollBar* bar = view->verticalScrollBar();
        const int was = bar->value();
        bar->setValue(was == bar->maximum() ? was - 1 : was + 1);
        EXPECT_FALSE(tip->Shown());
        bar->setValue(was);
    }
    {
        // Text selected on one line is the expression as it stands, shown with the mouse in it; a
        // selection over lines shows nothing.
        const int liveColumn = static_cast<int>(std::string("    stats_add(").size());
        struct Selected {
            editor::CPoint from, to;
            int column;
            const char* shown;
        };
        const Selected selections[] = {
            {{liveColumn, addLine}, {liveColumn + 5, addLine}, liveColumn + 2, "&live = "},
            {{liveColumn, addLine}, {liveColumn + 5, addLine}, smoothColumn, nullptr},  // outside it
            {{0, addLine - 1}, {smoothColumn + 6, addLine}, smoothColumn, nullptr},
        };
        for (const Selected& c : selections) {
            view->View().ChangeSelection(c.from, c.to);
            tip->Hide();
            tip->ForgetText();
            hoverAt(addLine, c.column, 2);
            EXPECT_EQ(tip->Shown(), c.shown != nullptr) << c.column << " " << tip->Text().toStdString();
            if (c.shown) {
                EXPECT_EQ(tip->Text().toStdString().rfind(c.shown, 0), 0u) << tip->Text().toStdString();
            }
        }
        view->View().ChangeSelection({0, addLine}, {0, addLine});
        tip->Hide();
    }

    // The source view's "Insert a variable to watch window" adds the word at the caret to the shown
    // watch pane.
    const int stepsLine = LineOf(source_, "    steps++;") - 1;
    view->View().ChangeSelection(editor::CPoint{5, stepsLine}, editor::CPoint{5, stepsLine});
    view->View().SetAnchor(editor::CPoint{5, stepsLine});
    view->View().SetCursorPosition(editor::CPoint{5, stepsLine});
    QAction* insert = nullptr;
    for (QAction* a : view->ContextMenu(QPoint(0, 0))->actions())
        if (a->data().toUInt() == kInsertWatchVariable) insert = a;
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(insert->isEnabled());
    insert->trigger();
    watch = ShownPane(cmd::kPaneWatchFirst);
    EXPECT_EQ(Names(watch).back(), "steps");
    EXPECT_EQ(stored->back(), "steps");
    EXPECT_NE(Value(watch, "steps").find_first_of("0123456789"), std::string::npos) << Value(watch, "steps");
    Type(list, Row(watch, "steps"), 0, "");

    // The Local pane edits Values only, and rows neither go nor come by the user.
    local = ShownPane(cmd::kPaneLocal);
    EXPECT_FALSE(local->List()->Rows().IsCellEditable(Row(local, "raw"), 0));
    EXPECT_TRUE(local->List()->Rows().IsCellEditable(Row(local, "raw"), 1));
    EXPECT_FALSE(local->List()->Rows().DropText("ticks"));

    // Clearing a name deletes its row and its stored text; the later texts move up.
    Type(list, Row(watch, "adc_trace[position]"), 0, "");
    EXPECT_EQ(*stored, (std::vector<std::string>{"live.count", "smooth", "position,x", "position", "live", "previous",
                                                 "filtered", "filter_ready", "steps"}));
    EXPECT_EQ(Names(watch), *stored);

    // A register of the chip by its name: a hexadecimal byte, its address with the name, in RAM.
    const chipinfo::ChipRegister* reg = nullptr;
    for (const auto& r : frame_->BuildChip().m_listRegisters)
        if (r.name != "PA" && r.name != "PAC" && r.name != "INTC0" && r.name != "TMRC" && !r.name.empty()) {
            reg = &r;
            break;
        }
    ASSERT_NE(reg, nullptr);
    Type(list, nullptr, 0, QString::fromStdString(plat::ToLowerAscii(reg->name)));
    TreeNode* regRow = Row(watch, plat::ToLowerAscii(reg->name));
    ASSERT_NE(regRow, nullptr);
    EXPECT_EQ(regRow->cells[2].text, plat::StrPrintf("0x%04x(%s)", reg->address, plat::ToLowerAscii(reg->name).c_str()));
    EXPECT_EQ(regRow->cells[3].text, "Ram");
    EXPECT_EQ(regRow->cells[1].text.substr(0, 2), "0x");
    EXPECT_EQ(regRow->cells[1].text.size(), 4u);

    // The display mode of the context menu changes every watch and variable pane at once.
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->text() == "Binary Display") menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The menu closes in any case, so that a failure cannot hang the test.
    QTimer::singleShot(2000, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(30, 30), list->viewport()->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(list->viewport(), &menuEvent);
    EXPECT_EQ(p->m_bDisplayHexValue, 2);
    BL_ASSERT_WAIT_EQ(Value(ShownPane(cmd::kPaneWatchFirst), "position"), std::string("0b01000001"), 5000);
    watch = ShownPane(cmd::kPaneWatchFirst);
    EXPECT_EQ(Value(watch, "position,x"), "0x41") << "a suffix keeps its format";
    local = ShownPane(cmd::kPaneLocal);
    EXPECT_EQ(Value(local, "raw").substr(0, 2), "0b");
    p->m_bDisplayHexValue = 0;

    // The RAM monitor's list reads while the monitor runs; a structure opens once its page allows it.
    {
        struct SessionHost : debugger::WatchListHost {
            DebugSession* s;
            explicit SessionHost(DebugSession* session) : s(session) {}
            bool InDebugMode() override { return s->Run().m_bInDebugMode; }
            bool Connected() override { return s->Run().monitor.connected; }
            bool Running() override { return s->Run().monitor.running; }
            bool RegisterAddress(std::string_view, uint16_t&) override { return false; }
            bool AskYesNo(uint32_t) override { return true; }
            void PostRefresh(uint32_t) override {}
            void MarkProjectModified() override {}
            void ShowMessage(const std::string&, uint32_t) override {}
        } host(session_);
        debugger::WatchContext context = session_->Watches().Watch();
        controls::TreeListModel model;
        debugger::CWatchCtrlListRM monitor(model, context, host);
        monitor.InitColumns();
        monitor.monitorOpen = [] { return true; };
        monitor.OnEndEdit(nullptr, 0, "live");
        EXPECT_FALSE(monitor.EvaluateRow(0, "live")) << "not while the monitor is idle";
        monitor.Evaluator().SetMode(debugger::EvalMode_Monitoring);
        ASSERT_TRUE(monitor.EvaluateRow(0, "live"));
        TreeNode* row = model.Root().children[0].get();
        EXPECT_EQ(row->cells[1].text, "{...}");
        EXPECT_TRUE(row->children.empty()) << "no expand box before the page's flag";
        monitor.SetRowFlag(0, true);
        ASSERT_TRUE(monitor.EvaluateRow(0, "live"));
        EXPECT_EQ(row->children.size(), 1u) << "the placeholder";
    }

    // A build that loads new debug information shows every entry closed.
    watch = ShownPane(cmd::kPaneWatchFirst);
    watch->List()->Expand(Row(watch, "live"), true);
    ASSERT_TRUE(Row(watch, "live")->expanded);
    ASSERT_TRUE(Choose(cmd::kRebuildAll));
    ASSERT_TRUE(session_->Run().m_bInDebugMode);
    watch = ShownPane(cmd::kPaneWatchFirst);
    ASSERT_NE(Row(watch, "live"), nullptr);
    EXPECT_FALSE(Row(watch, "live")->expanded);

    // While a build replaces the debug information the rows keep no type of the old one: an entry
    // opened before the next refresh opens into nothing.
    watch->List()->Expand(Row(watch, "live"), true);
    ASSERT_TRUE(Row(watch, "live")->expanded);
    session_->OnBuildStarting();
    EXPECT_FALSE(Row(watch, "live")->expanded);
    watch->List()->Expand(Row(watch, "live"), true);
    EXPECT_TRUE(Row(watch, "live")->children.empty());
    session_->OnBuildFinished(true);

    // Leaving the session: every row reads as not found again, the Local pane empties.
    ASSERT_TRUE(Choose(32803));
    session_->Panes().OnPaneRefresh(debugger::kPaneAll, 0);
    EXPECT_EQ(Value(ShownPane(cmd::kPaneWatchFirst), "smooth"), "Error: symbol \"smooth\" not found");
    EXPECT_TRUE(Names(ShownPane(cmd::kPaneLocal)).empty());

    // The texts are the project's: saved with it, and the pane's rows again when it is opened.
    const std::vector<std::string> texts = *stored;
    ASSERT_TRUE(frame_->Project().SaveProject(true, false));
    ASSERT_TRUE(frame_->Project().CloseProject());
    EXPECT_TRUE(Names(ShownPane(cmd::kPaneWatchFirst)).empty());
    ASSERT_EQ(frame_->OpenProject(dir_ / "thermo/demo.pjtx"), 1u);
    EXPECT_EQ(Names(ShownPane(cmd::kPaneWatchFirst)), texts);
    EXPECT_TRUE(Names(ShownPane(cmd::kPaneWatchFirst + 1)).empty());
}

TEST(ValueTipWindow, ShowsOnlyATextAndClosesUnderTheMouse) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    CToolTip tip(&owner);
    tip.ShowIfText();
    EXPECT_FALSE(tip.Shown()) << "an empty text";
    tip.SetText("a\tb");
    EXPECT_EQ(tip.Text().toStdString(), "a   b");
    const int oneLine = tip.height();
    tip.SetText("count = 3\nsum = 12");
    EXPECT_GT(tip.height(), oneLine) << "sized for two lines";
    tip.MoveTo(QPoint(20, 30));
    EXPECT_EQ(tip.pos(), owner.mapToGlobal(QPoint(20, 30)) + QPoint(0, 10));
    tip.ShowIfText();
    EXPECT_TRUE(tip.Shown());
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&tip, &move);
    EXPECT_FALSE(tip.Shown());
}

} // namespace
