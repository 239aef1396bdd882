// The RAM monitor: the rules of its areas (merging, the mirror's 256 bytes, the LCD's share, the
// fetch speed), and the window on the real main frame over a stand-in adapter that mirrors the
// simulator's RAM while the sample program runs; an open window made again for another language.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "controls/hexedit.h"
#include "controls/listctrls.h"
#include "machine/machine.h"
#include "machine/rammonitor.h"
#include "platform/fs.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/ideprofile.h"
#include "debuggerfeature/rammonitor.h"
#include "debuggerfeature/watchpanes.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"
#include "testing/relaymachine.h"

namespace {

using namespace shellapp;

struct Said {
    uint32_t id;
    std::vector<std::string> texts;
};

struct Areas : ::testing::Test {
    RamMonAreas a;
    std::vector<Said> said;
    void SetUp() override {
        a.message = [this](uint32_t id, uint32_t, std::vector<plat::MsgArg> args) {
            Said s{id, {}};
            for (const plat::MsgArg& arg : args) s.texts.push_back(arg.isText() ? arg.text() : std::to_string(arg.number()));
            said.push_back(s);
        };
    }
    void Set(std::vector<RamMonArea> areas) { a.areas = std::move(areas); }
};

TEST_F(Areas, OverlappingAreasMergeIntoTheEarlierOne) {
    Set({{0x10, 0x2F, 1, 0}, {0x20, 0x3F, 1, 0}, {}, {}});
    a.Normalize();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, 60u);
    EXPECT_EQ(said[0].texts, (std::vector<std::string>{"2:20H~3FH", "1", "1:10H~3FH"}));
    EXPECT_EQ(a.areas[0].from, 0x10);
    EXPECT_EQ(a.areas[0].end, 0x3F);
    EXPECT_EQ(a.areas[1].enabled, 0);
    EXPECT_EQ(a.GetTotalLength(), 0x30);
}

TEST_F(Areas, TheMirrorHoldsAtMost256Bytes) {
    Set({{0x00, 0x63, 1, 0}, {0x100, 0x163, 1, 0}, {0x200, 0x263, 1, 0}, {0x300, 0x363, 1, 0}});
    a.Normalize();
    EXPECT_EQ(+a.areas[0].offset, 0);
    EXPECT_EQ(+a.areas[1].offset, 100);
    EXPECT_EQ(a.areas[2].enabled, 0);
    EXPECT_EQ(a.areas[3].enabled, 0);
    ASSERT_EQ(said.size(), 1u);  // once for both
    EXPECT_EQ(said[0].id, 61u);
    said.clear();
    EXPECT_FALSE(a.Toggle(2));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, 61u);
    EXPECT_TRUE(a.Toggle(1));  // turning off needs no room
    EXPECT_TRUE(a.Toggle(2));
}

TEST_F(Areas, ReversedUnsetAndLcdAreas) {
    Set({{0x40, 0x30, 1, 0}, {0x50, -1, 1, 0}, {-1, -1, 0, 0}, {0x80, 0x8F, 0, 0}});
    a.Normalize();
    EXPECT_EQ(a.areas[0].from, 0x30);
    EXPECT_EQ(a.areas[0].end, 0x40);
    EXPECT_EQ(a.areas[1].enabled, 0);  // an unset end counts nothing
    int total = -1, offset = -1;
    a.GetFetchRange(total, offset);
    EXPECT_EQ(total, 17);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(a.Toggle(2));
    EXPECT_TRUE(said.empty());

    // The LCD simulator's 16 bytes: the project's four areas give three, offsets start after it.
    RamMonAreas lcd;
    lcd.lcdFirst = 0x80;
    lcd.lcdLast = 0x8F;
    lcd.lcdLength = 16;
    lcd.message = a.message;
    std::vector<project::CQXIdeProject::_RAMMONITOR> list(4);
    list[0] = {0x20, 0x27, 1, 0, nullptr};
    list[1] = {0x84, 0x90, 1, 0, nullptr};
    lcd.Load(list);
    ASSERT_EQ(lcd.areas.size(), 3u);
    lcd.Normalize();
    EXPECT_EQ(+lcd.areas[0].offset, 16);
    EXPECT_EQ(lcd.areas[1].enabled, 0);
    said.clear();
    EXPECT_FALSE(lcd.Toggle(1));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, 116u);
    EXPECT_EQ(said[0].texts, (std::vector<std::string>{"128", "143"}));
    EXPECT_FALSE(lcd.SetAddress(2, 0, "85H"));
}

TEST_F(Areas, AddressTextsAndSpeed) {
    struct {
        const char* text;
        std::optional<int32_t> value;
    } texts[] = {{"20H", 0x20}, {"1fh", 0x1F}, {"0x3A", 0x3A}, {"32", 32}, {"20", 20},
                 {"H", std::nullopt}, {"0x", std::nullopt}, {"12G", std::nullopt}, {"-1", std::nullopt},
                 {"", std::nullopt}, {"10000H", std::nullopt}};
    for (const auto& t : texts) EXPECT_EQ(RamMonAreas::ParseAddress(t.text), t.value) << t.text;
    Set({{}});
    EXPECT_FALSE(a.SetAddress(0, 0, "zz"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, 54u);

    struct {
        int bytes, maximum, position;
    } speeds[] = {{0, 100, 50}, {63, 100, 50}, {64, 65, 30}, {70, 65, 30}, {127, 65, 30},
                  {128, 50, 25}, {191, 50, 25}, {192, 40, 20}, {256, 40, 20}};
    for (const auto& s : speeds) {
        int maximum = 0, position = 0;
        RamMonAreas::SpeedLimits(s.bytes, maximum, position);
        EXPECT_EQ(maximum, s.maximum) << s.bytes;
        EXPECT_EQ(position, s.position) << s.bytes;
    }
}

TEST_F(Areas, RecordsAndServedReads) {
    Set({{-1, -1, 0, 0}, {0x120, 0x123, 1, 0}, {0x40, 0x41, 1, 0}, {}});
    a.Normalize();
    hw::RamMonitorAreaRecord off = a.AreaRecord(0, 0);
    EXPECT_EQ(+off.length, 0);  // the records are packed: fields compared by value
    EXPECT_EQ(+off.first, 0);
    hw::RamMonitorAreaRecord on = a.AreaRecord(2, 2);
    EXPECT_EQ(+on.area, 2);
    EXPECT_EQ(+on.first, 0x40);
    EXPECT_EQ(+on.length, 2);
    EXPECT_EQ(+on.offset, 4);
    uint8_t mirror[256] = {1, 2, 3, 4, 5, 6};
    hw::RamMonitorFetchRecord fetch = a.FetchRecord(mirror);
    EXPECT_EQ(static_cast<uint8_t*>(fetch.destination), mirror);
    EXPECT_EQ(+fetch.mode, 5);
    EXPECT_EQ(+fetch.length, 6);
    uint8_t out[4] = {};
    ASSERT_TRUE(a.ServeRead(mirror, 0x122, 4, out));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 0);  // cut at the area's end
    ASSERT_TRUE(a.ServeRead(mirror, 0x41, 1, out));
    EXPECT_EQ(out[0], 6);
    EXPECT_FALSE(a.ServeRead(mirror, 0x42, 1, out));
}

// The on-chip debug adapter as the monitor sees it: the areas it is given, each fetch copied from
// the simulator's RAM.
class AdapterStandIn : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    std::vector<hw::RamMonitorAreaRecord> areas;
    int fetches = 0;
    hw::CMachine* inner = nullptr;
    int32_t Control(int32_t code, void* data) override {
        if (code == hw::kControlRamMonitorArea) {
            auto* r = static_cast<hw::RamMonitorAreaRecord*>(data);
            if (areas.size() <= r->area) areas.resize(r->area + 1u);
            areas[r->area] = *r;
            return 1;
        }
        if (code == hw::kControlRamMonitorFetch) {
            auto* f = static_cast<hw::RamMonitorFetchRecord*>(data);
            ++fetches;
            for (const hw::RamMonitorAreaRecord& a : areas)
                for (int k = 0; k < a.length; ++k)
                    if (a.offset + k >= int(f->offset) && a.offset + k < int(f->offset + f->length))
                        f->destination[a.offset + k - f->offset] = uint8_t(inner->ReadRam(a.first + k));
            return 1;
        }
        return RelayMachine::Control(code, data);
    }
};

class RamMonitorTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override { OpenWindow({"mnemox", "binder", "simulator.so", "flashfeed.so"}); }
    void TearDown() override {
        if (session_) session_->Connection().wrapTarget = nullptr;
        DebugWindowTest::TearDown();
    }
    // As a user types an address: a double click on the cell opens its edit over it, the text
    // typed replaces the selected one, Enter ends the edit.
    void Type(controls::CListCtrl2* t, int row, int column, const char* text) {
        const QRect r = t->visualItemRect(t->topLevelItem(row));
        const QPoint at(t->header()->sectionViewportPosition(column) + 6, r.center().y());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(t->Edit()->isVisible()) << "the edit over row " << row << " column " << column;
        EXPECT_EQ(t->EditedItem(), row);
        EXPECT_EQ(t->EditedColumn(), column);
        QTest::keyClicks(t->Edit(), text);
        QTest::keyClick(t->Edit(), Qt::Key_Return);
        EXPECT_FALSE(t->Edit()->isVisible());
        QApplication::processEvents();
    }
    void Check(controls::CListCtrl2* t, int row) {
        t->topLevelItem(row)->setCheckState(0, Qt::Checked);
        QApplication::processEvents();
    }
};

TEST_F(RamMonitorTest, MirrorsTheRunningProgramsRamOverTheAdapter) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);
    // Only the on-chip debug adapter mirrors RAM: not offered on the plain simulator.
    session_->PublishState();
    EXPECT_FALSE(Choose(kDebugRamMonitor));

    std::unique_ptr<AdapterStandIn> adapter;
    session_->Connection().wrapTarget = [&adapter](hw::CMachine* bound) -> hw::CMachine* {
        if (!adapter || adapter->inner != bound) {
            adapter = std::make_unique<AdapterStandIn>(bound);
            adapter->inner = bound;
            adapter->kind = 5;
        }
        return adapter.get();
    };
    session_->PublishState();
    ASSERT_TRUE(Choose(kDebugRamMonitor));
    CRamMonDlg* dlg = CRamMonDlg::Of(&frame_->Window());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->StartButton()->isEnabled());
    EXPECT_TRUE(dlg->TopMost()->isChecked()) << "it opens above the other windows";
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(Choose(kDebugRamMonitor));  // the open one comes forward
    EXPECT_EQ(CRamMonDlg::Of(&frame_->Window()), dlg);

    // It opens on the variable page; the address page is the other radio button.
    EXPECT_TRUE(dlg->VariableButton()->isChecked());
    dlg->AddressButton()->click();
    ASSERT_FALSE(dlg->ByVariable());

    // Two overlapping areas typed in the table merge, with the message, into the first.
    controls::CListCtrl2* t = dlg->Table();
    Type(t, 0, 1, "10H");
    Type(t, 0, 2, "2FH");
    Check(t, 0);
    Type(t, 1, 1, "20H");
    Type(t, 1, 2, "3FH");
    Check(t, 1);
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "ID2:20H~3FH and ID1 Address overlapped, It will merge to 1:10H~3FH");
    EXPECT_EQ(t->topLevelItem(0)->text(2), "3FH");
    EXPECT_EQ(t->topLevelItem(0)->text(3), "48");
    EXPECT_EQ(t->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(frame_->GetCurrentProject()->m_RamMonList[0].AddrTo, 0x3F);
    Type(t, 0, 1, "zz");
    EXPECT_EQ(messages_.texts().back(), "Please input number");
    EXPECT_EQ(t->topLevelItem(0)->text(1), "10H");

    // The sum at 60H and the count at 61H, shown while the program runs.
    Type(t, 0, 2, "61H");
    Type(t, 0, 1, "60H");
    EXPECT_EQ(dlg->Speed()->maximum(), 100);
    dlg->StartButton()->click();
    ASSERT_TRUE(dlg->IsRunning());
    EXPECT_EQ(dlg->StartButton()->text(), "Stop");
    EXPECT_FALSE(dlg->VariableButton()->isEnabled());
    ASSERT_GE(adapter->areas.size(), 4u);
    EXPECT_EQ(+adapter->areas[0].first, 0x60);
    EXPECT_EQ(+adapter->areas[0].length, 2);
    EXPECT_EQ(+adapter->areas[1].length, 0);
    ASSERT_TRUE(Choose(32799));  // Go
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->Mirror()[0] == 0x24; }, 10000));
    const int fetched = adapter->fetches;
    adapter->inner->WriteRam(0x61, 0x5A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->Mirror()[1] == 0x5A; }, 5000));
    EXPECT_GT(adapter->fetches, fetched);
    const controls::HexEditModel& view = dlg->View(0)->Model();
    EXPECT_EQ(view.addressBase, 0x60);
    const controls::HexSpecial* mark = view.FindSpecialRange(1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->color, 0x0000FFu);  // red
    EXPECT_EQ(view.FindSpecialRange(0), nullptr);

    // Leaving debug mode stops the fetches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Choose(32804); }, 5000));  // Stop, once the status shows the run
    ASSERT_TRUE(Choose(32803));  // Stop Debugging
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->IsRunning(); }, 5000));
    EXPECT_EQ(dlg->StartButton()->text(), "Start");
    dlg->close();
    QApplication::processEvents();
    EXPECT_EQ(CRamMonDlg::Of(&frame_->Window()), nullptr);
}

// The variable page over the C sample: the names' RAM is collected into areas, and their values
// follow the running program.
TEST_F(RamMonitorTest, VariablesAreCollectedIntoAreasAndFollowTheRun) {
    CopyExample("QX66X50/thermo", "thermo", {"demo.pjtx", "thermo.c", "board.h", "demo.opt"});
    if (!plat::FileExists(bltest::BinDir() + "/kcc2") || !plat::FileExists(bltest::BinDir() + "/MATH6.LIB"))
        GTEST_SKIP() << "needs kcc2 and MATH6.LIB";
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "thermo/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    frame_->GetCurrentProject()->m_listRamMonVar = {"ticks", "nothing_here"};
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);
    std::unique_ptr<AdapterStandIn> adapter;
    session_->Connection().wrapTarget = [&adapter](hw::CMachine* bound) -> hw::CMachine* {
        if (!adapter || adapter->inner != bound) {
            adapter = std::make_unique<AdapterStandIn>(bound);
            adapter->inner = bound;
            adapter->kind = 5;
        }
        return adapter.get();
    };
    session_->PublishState();
    ASSERT_TRUE(Choose(kDebugRamMonitor));
    CRamMonDlg* dlg = CRamMonDlg::Of(&frame_->Window());
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->ByVariable());
    auto& top = dlg->Variables()->Model().Root().children;
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(dlg->VariableLabel()->text(), "Monitor setting");

    dlg->StartButton()->click();
    ASSERT_TRUE(dlg->IsRunning());
    // ticks is an unsigned int: one area of two bytes; the unknown name takes none.
    EXPECT_EQ(dlg->Areas().areas[0].enabled, 1);
    EXPECT_EQ(dlg->Areas().areas[0].Length(), 2);
    EXPECT_EQ(dlg->Areas().areas[1].enabled, 0);
    EXPECT_EQ(dlg->VariableLabel()->text(), "Monitor setting (RAM Address ramain:254 Byte(s))");
    ASSERT_GE(adapter->areas.size(), 1u);
    EXPECT_EQ(+adapter->areas[0].length, 2);
    const int first = dlg->Areas().areas[0].from;

    ASSERT_TRUE(Choose(32799));  // Go
    auto ticks = [&] { return (adapter->inner->ReadRam(first) & 0xFF) | (adapter->inner->ReadRam(first + 1) & 0xFF) << 8; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks() > 3 && top[0]->cells[1].text != "" &&
                                             top[0]->cells[1].text.find("Error") == std::string::npos; }, 15000))
        << top[0]->cells[1].text;
    const std::string seen = top[0]->cells[1].text;
    ASSERT_TRUE(QTest::qWaitFor([&] { return top[0]->cells[1].text != seen; }, 15000)) << seen;
    EXPECT_NE(top[1]->cells[1].text.find("Error"), std::string::npos) << top[1]->cells[1].text;

    dlg->StartButton()->click();
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(dlg->VariableLabel()->text(), "Monitor setting");
    EXPECT_TRUE(dlg->VariableButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Choose(32804); }, 5000));  // Stop

    // A build started while the monitor is shown empties the values it read; the names stay.
    ASSERT_FALSE(top[0]->cells[1].text.empty());
    ASSERT_FALSE(top[0]->cells[2].text.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Choose(cmd::kRebuildAll); }, 5000));  // once the target stood still
    ASSERT_EQ(top.size(), 2u);
    for (const auto& row : top) {
        EXPECT_EQ(row->cells[1].text, "") << row->cells[0].text;
        EXPECT_EQ(row->cells[2].text, "") << row->cells[0].text;
    }
    EXPECT_EQ(top[0]->cells[0].text, "ticks");
}

} // namespace

namespace {

TEST_F(RamMonitorTest, TheLcdSimulatorTakesItsShareOfTheMirrorAndGivesItBackAtItsEnd) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48R30")), 1u) << ::testing::PrintToString(messages_.texts());
    int32_t first = -1, last = -1;
    ASSERT_TRUE(LcdRamRange(frame_->BuildChip(), &first, &last));
    CRamMonDlg::Open(&frame_->Window());
    CRamMonDlg* dlg = CRamMonDlg::Of(&frame_->Window());
    ASSERT_NE(dlg, nullptr);
    dlg->AddressButton()->click();
    controls::CListCtrl2* t = dlg->Table();
    ASSERT_EQ(t->topLevelItemCount(), 4);
    Type(t, 0, 1, QString::asprintf("%XH", unsigned(first)).toUtf8().constData());
    Type(t, 0, 2, QString::asprintf("%XH", unsigned(first + 3)).toUtf8().constData());
    Check(t, 0);
    ASSERT_EQ(dlg->Areas().areas[0].enabled, 1);
    messages_.Clear();

    // The monitor watches there: the simulator is not started and no map file is written.
    plat::MakeDirectories(dir_ / "bin", 0755);
    bltest::ScopedEnv bin("QXBIN", (dir_ / "bin").c_str());
    constexpr uint32_t kLcdSimulator = 32825;
    ASSERT_TRUE(Choose(kLcdSimulator));
    const std::string refusal = plat::StrPrintf(
        "Address(%xH~%xH) in Ram Monitor and LCD address(%xH~%xH) have the intersection ,so can not start LCD Monitor",
        unsigned(first), unsigned(first + 3), unsigned(first), unsigned(last));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{refusal});
    EXPECT_FALSE(dlg->HoldsLcdRange());
    EXPECT_FALSE(plat::FileExists(ide_.Stores().appDataFolder + "/panelsim.MAP"));

    // Elsewhere it may: a simulator that is not there gives the share back at once.
    t->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QApplication::processEvents();
    messages_.Clear();
    ASSERT_TRUE(Choose(kLcdSimulator));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Cannot find 'panelsim'"});
    EXPECT_FALSE(dlg->HoldsLcdRange());
    EXPECT_EQ(t->topLevelItemCount(), 4);

    // A simulator that starts keeps it: the last area goes, the others sit behind the LCD's bytes.
    dir_.Write("bin/panelsim", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod((dir_ / "bin/panelsim").c_str(), 0755), 0);
    Type(t, 1, 1, "40H");
    Type(t, 1, 2, "47H");
    Check(t, 1);
    messages_.Clear();
    ASSERT_TRUE(Choose(kLcdSimulator));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(dlg->HoldsLcdRange());
    EXPECT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(dlg->Areas().areas[1].offset, last - first + 1);
    Type(t, 2, 1, QString::asprintf("%XH", unsigned(last)).toUtf8().constData());
    EXPECT_EQ(messages_.texts().size(), 1u);

    // Its end notice gives it back.
    plat::WindowMessage notice;
    notice.message = plat::WM_COPYDATA;
    notice.lParam = 0x01170800;
    EXPECT_EQ(frame_->OnChannelMessage(notice), 1u);
    EXPECT_FALSE(dlg->HoldsLcdRange());
    EXPECT_EQ(t->topLevelItemCount(), 4);
    EXPECT_EQ(dlg->Areas().areas[1].offset, 0);
    dlg->close();
}

// Another user interface language: an open RAM monitor is closed and opened again, so that it is
// built with the language's texts; a closed one stays closed.
TEST_F(RamMonitorTest, AnotherLanguageMakesTheOpenMonitorAgain) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48R30")), 1u) << ::testing::PrintToString(messages_.texts());
    CRamMonDlg::Open(&frame_->Window());
    QPointer<CRamMonDlg> first = CRamMonDlg::Of(&frame_->Window());
    ASSERT_TRUE(first && first->isVisible());
    frame_->ReloadUiTexts();
    QApplication::processEvents();
    CRamMonDlg* again = CRamMonDlg::Of(&frame_->Window());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(first.isNull()) << "the window was made anew";
    again->close();
    QApplication::processEvents();
    frame_->ReloadUiTexts();
    QApplication::processEvents();
    EXPECT_EQ(CRamMonDlg::Of(&frame_->Window()), nullptr);
}

// The monitor is a window of its own: an open one goes with its main window, and a main window
// opened after it has none.
TEST_F(RamMonitorTest, AnOpenMonitorGoesWithItsMainWindow) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48R30")), 1u) << ::testing::PrintToString(messages_.texts());
    CRamMonDlg::Open(&frame_->Window());
    QPointer<CRamMonDlg> open = CRamMonDlg::Of(&frame_->Window());
    ASSERT_TRUE(open && open->isVisible());
    frame_.reset();
    EXPECT_TRUE(open.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenWindow({});
    ASSERT_NE(frame_, nullptr);
    EXPECT_EQ(CRamMonDlg::Of(&frame_->Window()), nullptr);
}

} // namespace
