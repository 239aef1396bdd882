// The connection at start in emulation, on a stand-in for iceport's hardware side: the simulator
// engine answers as the emulator of whichever kind the stand-in says is attached. Nothing
// attached gives the Retry/Cancel box until the user gives up or plugs one in; two kinds that
// answer give the connection chooser; what answered is said; an on-chip-debug target gets the
// MTP timing and a USB ICE whose target keeps running is given more supply.
#include <QDockWidget>
#include <QListWidget>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "builddriver/buildhost.h"
#include "chipinfo/chipinfo.h"
#include "machine/iceport.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/icelink.h"
#include "shellapp/features.h"
#include "shellapp/mainframe.h"
#include "debuggerfeature/debugcommands.h"
#include "shellapp/ideprofile.h"
#include "debuggerfeature/rundialogs.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"
#include "testing/relaymachine.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

class FakeLink;

// The simulator engine as the emulator of the link's current kind, connected while that kind is
// attached; it may be made to keep running whatever it is told.
class FakeTarget : public bltest::RelayMachine {
public:
    FakeTarget(hw::CMachine* inner, FakeLink& link) : RelayMachine(inner), link_(link) {}
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override;
    int32_t GetConnectionKind() override;
    int32_t Control(int32_t code, void* data) override {
        if (code == 10) mtp.emplace_back(static_cast<const char*>(data), 6);
        return 1;
    }
    std::vector<std::string> mtp;

private:
    FakeLink& link_;
};

class FakeLink : public IceLink {
public:
    explicit FakeLink(std::string chip) : chip_(std::move(chip)) {}
    std::set<int32_t> attached;  // the kinds whose hardware answers
    bool adapterFound = false, adapterOpens = false, firmwareAnswers = false, keepsRunning = false;
    bool statusFails = false;  // the ports answer, the emulator's status read does not
    bool overflowLine = false; // the emulator's stack-overflow line (bit 1 of the control port)
    bool noTarget = false;     // iceport makes no debug target at all
    uint16_t vid = 0x1D50, pid = 0x6018;
    double volts = -1;
    std::vector<double> setVolts;
    std::function<void()> onRetry;  // the user's doing between the box and the next try
    int32_t current = 0;
    FakeTarget* target() { return target_.get(); }

    bool Ready() override { return real_->Ready(); }
    hw::CMachine* SetExecMode(const char* mode) override {
        if (noTarget) return target_.reset(), nullptr;
        if (!plat::IEquals(mode, hw::kEmulationMode)) return emulation_ = false, real_->SetExecMode(mode);
        emulation_ = true;
        hw::CMachine* engine = real_->SetExecMode(chip_.c_str());
        target_ = engine ? std::make_unique<FakeTarget>(engine, *this) : nullptr;
        return target_.get();
    }
    hw::CMachine* Machine() override { return emulation_ ? target_.get() : real_->Machine(); }
    void Close() override { real_->Close(); }
    bool Connect(int32_t kind) override {
        current = kind;
        return attached.count(kind) != 0;
    }
    bool ProbeAdapter(uint16_t* v, uint16_t* p) override {
        if (!adapterFound) return false;
        *v = vid;
        *p = pid;
        return true;
    }
    bool OpenAdapter(uint16_t, uint16_t, uint32_t) override { return adapterOpens; }
    void CloseAdapter(uint32_t) override {
        if (onRetry) onRetry();
    }
    bool AdapterFirmware(uint16_t* version) override {
        *version = 0x0110;
        return firmwareAnswers;
    }
    std::string name = "QX Link Pro";
    std::string AdapterName(uint16_t v, uint16_t p) override { return v == vid && p == pid ? name : "?"; }
    double SystemVoltage() override { return volts; }
    void SetSystemVoltage(double v) override { setVolts.push_back(v); }
    bool InitLcd(uint8_t area, uint8_t bank, uint8_t first, uint8_t last) override {
        lcd.push_back(plat::StrPrintf("init %X %X %X %X", area, bank, first, last));
        return true;
    }
    bool DeInitLcd() override {
        lcd.push_back("deinit");
        return true;
    }
    std::vector<std::string> lcd;  // the USB ICE's LCD capture calls
    void SetProgramSize(int32_t words) override { programSizes.push_back(words); }
    std::vector<int32_t> programSizes;  // what the USB ICE was told of the chip's program words

private:
    std::string chip_;
    std::unique_ptr<IceLink> real_ = MakeIceportLink();
    std::unique_ptr<FakeTarget> target_;
    bool emulation_ = false;
};

int32_t FakeTarget::ReadConnectStatus(hw::IceConnectStatus* out) {
    if (!link_.attached.count(link_.current) || link_.statusFails) return 0;
    int32_t r = RelayMachine::ReadConnectStatus(out);
    if (link_.keepsRunning) out->controlPort |= 0x04;
    if (link_.overflowLine) out->controlPort |= 0x02;
    return r;
}
int32_t FakeTarget::GetConnectionKind() { return link_.current; }

class ConnectWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
        OpenWindow({"simulator.so"});
        if (HasFatalFailure() || IsSkipped()) return;
        auto link = std::make_unique<FakeLink>("QX66X50");
        link_ = link.get();
        session_->SetIceLink(std::move(link));
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "EMULATION", plat::IniEncoding::Utf16Le);
        ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        messages_.Clear();
    }
    std::vector<plat::MessageRecorder::Message> Boxes() { return messages_.messages(); }

    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    FakeLink* link_ = nullptr;
};

TEST_F(ConnectWindowTest, NothingAttachedAsksToRetryAndTheChooserTakesWhatAnswersThen) {
    // The user plugs in an emulator on LPT1 and the debug adapter, then retries: both answer, and
    // the chooser offers them; the adapter is chosen.
    messages_.QueueAnswer(plat::IDRETRY);
    link_->onRetry = [&] {
        link_->attached = {0, hw::kKindOnChipDebug};
        link_->adapterFound = true;
    };
    std::vector<std::string> lines;
    session_->Connection().onConnectDialog = [&](CConnectIceDlg& dlg) {
        for (int i = 0; i < dlg.List()->count(); ++i) lines.push_back(dlg.List()->item(i)->text().toStdString());
        dlg.List()->setCurrentRow(1);
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.accept(); });
    };
    // The adapter keeps no trace list: its pane goes once the adapter answers.
    QDockWidget* trace = frame_->Pane(cmd::kPaneTrace);
    ASSERT_NE(trace, nullptr);
    trace->show();
    session_->Connection().StartupConnect();
    EXPECT_FALSE(trace->isVisible()) << "the trace pane of an adapter connection";

    std::vector<plat::MessageRecorder::Message> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(boxes[0].text, "Unable to connect to Varnel ICE.");
    EXPECT_EQ(boxes[0].flags & 0xF, plat::MB_RETRYCANCEL);
    EXPECT_EQ(lines, (std::vector<std::string>{"0:LPT1", "5:Tapbridge"}));
    EXPECT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_TRUE(session_->Run().monitor.connected);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), link_->vid);
    EXPECT_EQ(session_->Connection().AdapterProductId(), link_->pid);
    // The on-chip-debug target was bound anew and given the MTP timing.
    ASSERT_NE(link_->target(), nullptr);
    ASSERT_EQ(link_->target()->mtp.size(), 1u);
    EXPECT_EQ(link_->target()->mtp[0], std::string("\x10\x40\x02\x00\x00\x00", 6));
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndPc).toStdString(), "PC=0000H");

    // Connecting again says what answered, with the adapter's product name.
    messages_.Clear();
    trace->show();
    session_->Connection().ConnectIceAtStart(true);
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Connected to QX Link Pro."}));
    EXPECT_FALSE(trace->isVisible());

    // The kind is stored at close; nothing connected stores DISCONNECT.
    session_->Connection().WriteConnectionSetting(hw::kKindOnChipDebug, true);
    EXPECT_EQ(session_->Connection().ReadConnectionSetting(), 3) << "Tapbridge reads as no connection";
    for (auto [text, kind] : std::initializer_list<std::pair<const char*, int>>{
             {"Tracewell", 4}, {"TRACEWELL", 4}, {"lpt2", 1}, {"USB", 2}, {"DISCONNECT", 3}, {"QX Link Pro", 3}}) {
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "QX-ICE", text, plat::IniEncoding::Utf16Le);
        EXPECT_EQ(session_->Connection().ReadConnectionSetting(), kind) << text;
    }
}

// A silent run from the command line has nobody to choose: the first kind that answers is taken
// and no chooser opens (an open one would wait for ever).
TEST_F(ConnectWindowTest, ASilentCommandLineRunTakesTheFirstKindWithoutTheChooser) {
    link_->attached = {0, 2};
    int asked = 0;
    session_->Connection().onConnectDialog = [&](CConnectIceDlg& dlg) {
        ++asked;
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.accept(); });
    };
    IdeCommandLine& line = ide_.CommandLine();
    const int saved = line.m_bSilent;
    line.m_bSilent = 1;
    const int32_t chosen = session_->Connection().ChooseIceConnection(),
                  probed = session_->Monitor().ProbeClassicPorts();
    line.m_bSilent = saved;
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(probed, 0);
    EXPECT_EQ(asked, 0);
    session_->Connection().ChooseIceConnection();
    EXPECT_EQ(asked, 1) << "asked when someone is there";
}

TEST_F(ConnectWindowTest, AnAdapterWithoutItsTargetIsNamedAndCancelGoesOnWithoutOne) {
    link_->adapterOpens = link_->firmwareAnswers = true;
    link_->adapterFound = true;
    session_->Connection().StartupConnect();
    ASSERT_EQ(messages_.texts(), (std::vector<std::string>{"QX Link Pro is connected, but does not recognize the EV"}))
        << "the adapter answers: its name, and Cancel is the default";
    EXPECT_FALSE(session_->Run().monitor.connected);
    EXPECT_EQ(frame_->Settings().m_nConnectKind, 0) << "the stored kind is kept";
    // The IDE goes on: the Debug menu is there, nothing runs.
    EXPECT_FALSE(session_->Run().monitor.running);
}

// The adapter's name in the messages follows the adapter's model flags: with flag 8 a
// TapbridgePro2 is named Tapbridge8 Lite.
TEST_F(ConnectWindowTest, TheAdaptersNameInMessagesFollowsItsModelFlags) {
    link_->adapterOpens = link_->firmwareAnswers = true;
    link_->adapterFound = true;
    link_->name = "TapbridgePro2";
    const struct {
        uint32_t flags;
        const char* text;
    } cases[] = {{0x08, "Tapbridge8 Lite is connected, but does not recognize the EV"},
                 {0x04, "TapbridgePro2 is connected, but does not recognize the EV"}};
    for (const auto& c : cases) {
        session_->Connection().adapterOptions = [&c] { return c.flags; };
        messages_.Clear();
        session_->Connection().StartupConnect();
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{c.text}) << c.flags;
    }
}

TEST_F(ConnectWindowTest, AUsbIceWhoseTargetKeepsRunningIsGivenMoreSupply) {
    link_->attached = {hw::kKindUsbIce};
    link_->keepsRunning = true;
    session_->Connection().StartupConnect();
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Varnel ICE is connected to Tracewell."}));
    EXPECT_EQ(session_->Connection().AdapterProductId(), TargetConnection::kUsbIceProductId);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), hw::kMakerVendorId);
    EXPECT_TRUE(link_->setVolts.empty()) << "the voltage is unknown";
    struct Case {
        double first;
        std::vector<double> set;
    } cases[] = {
        {5.4, {5.4, 5.4}},
        {4.9, {4.9, 5.2, 5.5, 4.9}},
        {5.6, {5.6}},
    };
    for (const Case& c : cases) {
        link_->volts = c.first;
        link_->setVolts.clear();
        session_->Connection().ConnectIceAtStart(false);
        ASSERT_EQ(link_->setVolts.size(), c.set.size()) << c.first;
        for (size_t i = 0; i < c.set.size(); ++i) EXPECT_NEAR(link_->setVolts[i], c.set[i], 1e-9) << c.first << " " << i;
    }
    // A target that stops at the first voltage keeps it.
    link_->keepsRunning = false;
    link_->volts = 5.0;
    link_->setVolts.clear();
    session_->Connection().ConnectIceAtStart(false);
    EXPECT_TRUE(link_->setVolts.empty()) << "a halted target needs nothing";
    // Pulled out: the system's notice names the ICE by the maker's ids, and the IDE lets it go.
    link_->attached = {};
    session_->Monitor().OnDeviceChange(0x8004, plat::StrPrintf("\\\\?\\HID#VID_%04X&PID_8002#hidraw3", hw::kMakerVendorId));
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), 0);
}

// A connection made, or looked for again, forgets the last build: what the target holds is not
// that program until the next build downloads it, so the debugger console waits for one.
TEST_F(ConnectWindowTest, EveryConnectionForgetsTheLastBuild) {
    link_->attached = {0};
    session_->Connection().StartupConnect();
    for (bool attached : {true, false}) {
        SCOPED_TRACE(attached);
        if (!attached) link_->attached.clear();
        frame_->BuildReady() = 1;
        session_->Connection().ConnectIceAtStart(false);
        EXPECT_EQ(session_->Run().monitor.connected, attached);
        EXPECT_EQ(frame_->BuildReady(), 0);
    }
}

// Debugging a chip with an LCD on the USB ICE opens the ICE's capture of its LCD memory for the
// LCD simulator, and leaving debugging closes it; other targets and chips without one have none.
TEST_F(ConnectWindowTest, TheUsbIceCapturesTheLcdMemoryWhileDebugging) {
    CopyExample("QX48R30/c", "lcd", {"demo.pjtx", "demo.c", "demo.opt"});
    ASSERT_EQ(frame_->OpenProject(dir_ / "lcd/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    struct Case {
        int32_t kind;
        const char* mode;
        std::vector<std::string> calls;
    } cases[] = {
        // The chip's LCD entry: bank 1 and capture area 0; its LCD memory 40H-5FH.
        {hw::kKindUsbIce, "EMULATION", {"init 0 1 40 5F", "deinit"}},
        {0, "EMULATION", {}},
        {hw::kKindUsbIce, "SIMULATION", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.mode);
        link_->attached = {c.kind};
        frame_->Settings().m_nConnectKind = c.kind;
        session_->Connection().SelectExecMode(std::string(c.mode) == "EMULATION" ? 1 : 0);
        link_->lcd.clear();
        debugger::CRunControl& run = session_->Run();
        run.EnterDebugMode();
        run.StopLcdLink();
        EXPECT_EQ(link_->lcd, c.calls);
    }
    // Back on the chip without an LCD nothing is opened.
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u);
    link_->lcd.clear();
    session_->Run().EnterDebugMode();
    session_->Run().StopLcdLink();
    EXPECT_TRUE(link_->lcd.empty()) << ::testing::PrintToString(link_->lcd);
}

// The USB ICE is told the program size of the project's chip, in words, when a project opens.
TEST_F(ConnectWindowTest, AProjectTellsTheUsbIceItsChipsProgramSize) {
    CopyExample("QX48R30/c", "r30", {"demo.pjtx", "demo.c", "demo.opt"});
    for (const char* project : {"r30/demo.pjtx", "c/demo.pjtx"}) {
        SCOPED_TRACE(project);
        link_->programSizes.clear();
        ASSERT_EQ(frame_->OpenProject(dir_ / project), 1u) << ::testing::PrintToString(messages_.texts());
        const chipinfo::CChipInfo& chip = frame_->BuildChip();
        ASSERT_GT(chip.m_nRomEnd, chip.m_nRomStart);
        ASSERT_FALSE(link_->programSizes.empty());
        EXPECT_EQ(link_->programSizes.back(), static_cast<int32_t>(chip.m_nRomEnd - chip.m_nRomStart + 1));
    }
}

// Without device notices, the adapter the start-up connection finds answering counts as attached
// for the build's adapter gate, and one that stops answering as removed.
TEST_F(ConnectWindowTest, TheAdapterThatAnswersPassesTheBuildsGateUntilItStopsAnswering) {
    link_->adapterFound = link_->adapterOpens = link_->firmwareAnswers = true;
    link_->attached = {hw::kKindOnChipDebug};
    session_->Connection().StartupConnect();
    ASSERT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(session_->Run().monitor.connected);
    std::unique_ptr<build::BuildHost> build = MakeFrameBuildHost(&frame_->Frame(), ide_.CommandLine());
    EXPECT_EQ(build->AdapterState(), 2);
    EXPECT_TRUE(build->AdapterConnected());
    // An offered firmware change is not taken for a dealt-with adapter.
    frame_->Settings().m_nConnectState = 1;
    session_->PublishState();
    EXPECT_EQ(build->AdapterState(), 1);
    frame_->Settings().m_nConnectState = 2;

    link_->attached = {};
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return build->AdapterState() == 0; }, 3 * StatusMonitor::kMonitorPeriodMs));
    EXPECT_FALSE(build->AdapterConnected());
}

TEST_F(ConnectWindowTest, TheMonitorNoticesAnEmulatorPluggedInAndPulledOutAndLeavesItToAWriter) {
    session_->Connection().StartupConnect();
    auto connection = [&] {
        frame_->UpdateCommandUi();
        return frame_->IndicatorPaneText(cmd::kIndConnection).toStdString();
    };
    ASSERT_EQ(connection(), "DISCONNECT");
    messages_.Clear();

    // Plugged in on LPT1: the next tick finds it, without asking.
    link_->attached = {0};
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection() == "LPT1"; }, 3 * StatusMonitor::kMonitorPeriodMs))
        << connection();
    EXPECT_TRUE(session_->Run().monitor.connected);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    // Pulled out: the status bar says so within a period.
    link_->attached = {};
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection() == "DISCONNECT"; }, 3 * StatusMonitor::kMonitorPeriodMs));

    // While a writer program holds the adapter, or the monitor is switched off, nothing is read.
    {
        plat::NamedMutex tollgate("Tollgate");
        ASSERT_EQ(tollgate.Lock(0), plat::NamedMutex::Wait::Acquired);
        link_->attached = {0};
        QTest::qWait(2 * StatusMonitor::kMonitorPeriodMs + 200);
        EXPECT_EQ(connection(), "DISCONNECT");
        session_->Monitor().monitorSwitch = false;
        tollgate.Unlock();
    }
    QTest::qWait(StatusMonitor::kMonitorPeriodMs + 200);
    EXPECT_EQ(connection(), "DISCONNECT");
    session_->Monitor().monitorSwitch = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection() == "LPT1"; }, 3 * StatusMonitor::kMonitorPeriodMs));
}

// Build looks at a target not known as connected before it builds, with the monitor's timer
// stopped: one that answers again is taken up, one on another port is found there, and with
// nothing attached the build goes on without a box.
TEST_F(ConnectWindowTest, BuildLooksForTheTargetFirstAndNothingAttachedAddsNoBox) {
    session_->Monitor().MonitorTimer().stop();
    session_->Connection().StartupConnect(false);
    ASSERT_FALSE(session_->Run().monitor.connected);
    auto build = [&] {
        messages_.Clear();
        EXPECT_TRUE(Choose(cmd::kBuild));
        EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    };
    struct Case {
        std::set<int32_t> attached;
        bool connected;
        int32_t kind;
        const char* shown;
    } cases[] = {
        {{}, false, 0, "DISCONNECT"},
        {{0}, true, 0, "LPT1"},   // the port it was on answers again
        {{}, false, 0, "DISCONNECT"},
        {{1}, true, 1, "LPT2"},   // found on another port
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        link_->attached = c.attached;
        build();
        frame_->UpdateCommandUi();
        EXPECT_EQ(session_->Run().monitor.connected, c.connected);
        EXPECT_EQ(frame_->Settings().m_nConnectKind, c.kind);
        EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndConnection).toStdString(), c.shown);
    }
}

// The USB ICE's stack-overflow line coming on lights the status bar's reset field at the monitor's
// next tick; the same bit from an emulator on LPT1 means nothing.
TEST_F(ConnectWindowTest, TheUsbIcesStackOverflowLineShowsInTheStatusBar) {
    for (int32_t kind : {int32_t(hw::kKindUsbIce), 0}) {
        SCOPED_TRACE(kind);
        link_->attached = {kind};
        link_->overflowLine = false;
        session_->Connection().StartupConnect(false);
        session_->Monitor().OnMonitorTimer();
        frame_->UpdateCommandUi();
        ASSERT_TRUE(session_->Run().monitor.connected);
        EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndReset).toStdString(), "");
        link_->overflowLine = true;
        session_->Monitor().OnMonitorTimer();
        frame_->UpdateCommandUi();
        EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndReset).toStdString(), kind == hw::kKindUsbIce ? "Reset" : "");
        session_->Host().SetIndicatorText(cmd::kIndReset, QString());
    }
}

// An emulator on LPT1 stops answering its status while LPT1 and LPT2 answer: the monitor's next
// probe asks once which port, and later probes of that loss take the answer without asking again;
// the connection back, and a new loss asks again.
TEST_F(ConnectWindowTest, ALostConnectionWithSeveralPortsAnsweringAsksOnce) {
    link_->attached = {0};
    session_->Connection().StartupConnect(false);
    ASSERT_TRUE(session_->Run().monitor.connected);
    int asked = 0;
    session_->Connection().onConnectDialog = [&](CConnectIceDlg& dlg) {
        ++asked;
        dlg.List()->setCurrentRow(1);
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.accept(); });
    };
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) session_->Monitor().OnMonitorTimer();
    };
    link_->attached = {0, 1};
    link_->statusFails = true;
    ticks(5);
    EXPECT_FALSE(session_->Run().monitor.connected);
    EXPECT_EQ(asked, 1) << "one loss, one question";
    EXPECT_EQ(link_->current, 1) << "the port chosen is kept";

    link_->statusFails = false;
    ticks(2);
    ASSERT_TRUE(session_->Run().monitor.connected);
    EXPECT_EQ(frame_->Settings().m_nConnectKind, 1);
    EXPECT_EQ(asked, 1);

    link_->statusFails = true;
    ticks(3);
    EXPECT_EQ(asked, 2) << "a new loss asks again";
}

// A chip that needs a child-board image, on an emulator that appears while iceport lacks the child
// board's configuration operations: a box says so. The USB ICE has no child board to load.
TEST_F(ConnectWindowTest, AChildBoardImageWithoutIceportsConfigurationOperationsIsSaidAndNotForTheUsbIce) {
    const std::string chips = dir_ / "fpga-chips";
    shelltest::WriteChipFolder(chips, "FPGA, 'child.mcs', 0A0H\n");
    ASSERT_FALSE(HasFatalFailure());
    bltest::ScopedEnv cfg("QXCFG", chips.c_str());
    frame_->LoadProjectChip(false, true);
    ASSERT_EQ(frame_->BuildChip().m_bHasFpga, 1);
    EXPECT_TRUE(messages_.texts().empty()) << "no emulator yet: " << ::testing::PrintToString(messages_.texts());
    link_->attached = {0};
    session_->Connection().EnsureTarget();
    ASSERT_TRUE(session_->Run().monitor.connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_.texts().empty(); }, 3000));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to get process address!"});
    messages_.Clear();
    frame_->Settings().m_nConnectKind = hw::kKindUsbIce;
    EXPECT_EQ(frame_->OnIcePresent(), 1);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// An iceport that binds no debug target at all: the IDE says so and closes, rather than run on
// with debugging commands that reach nothing.
TEST_F(ConnectWindowTest, NoDebugTargetAtAllIsSaidAndTheIdeCloses) {
    ASSERT_TRUE(frame_->Window().isVisible());
    link_->noTarget = true;
    session_->Connection().ChangeExecMode(1);
    std::vector<plat::MessageRecorder::Message> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(boxes[0].text, "Internal Error: Unable to change execution mode");
    EXPECT_EQ(boxes[0].flags & plat::MB_ICONMASK, plat::MB_ICONERROR);
    EXPECT_EQ(session_->Target(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame_->Window().isVisible(); }, 3000)) << "the IDE stayed open";
}

} // namespace
