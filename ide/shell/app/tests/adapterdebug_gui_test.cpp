// The debug adapter on the real main window: the virtual adapter with a bundled chip as its target,
// found at start through the adapter manager's table and named in the connection message, the
// build of the C example downloading through it, and a debug session on the chip that goes as the
// same session on the simulator.
#include <QDockWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "builddriver/buildhost.h"
#include "core/services.h"
#include "debugger/runcontrol.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/tempfile.h"
#include "platform/window.h"
#include "records/cfgcodec.h"
#include "debuggerfeature/adaptertools.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/ideprofile.h"
#include "shellapp/mainframe.h"
#include "shellapp/framestate.h"
#include "shellapp/outputpane.h"
#include "icpfeature/icp.h"
#include "shelltest/debugwindow.h"
#include "shelltest/dialogs.h"
#include "taskfile/taskfile.h"
#include "testing/env.h"
#include "testing/relaymachine.h"

namespace {

using namespace shellapp;

class AdapterDebugWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        for (const char* to : {"ocd", "sim"}) CopyExample("QX48C10/c", to, {"demo.pjtx", "demo.c", "demo.opt"});
        ASSERT_EQ(CProbeflash::The().Load(nullptr), 1) << ::testing::PrintToString(messages_.texts());
    }
    void TearDown() override {
        CProbeflash::The().Unload();
        DebugWindowTest::TearDown();
    }

    // The window in `mode`, started as the application starts it: the stored mode, the hardware
    // found, the project opened, the target bound and connected.
    void Start(const char* mode, const std::string& folder) {
        frame_.reset();
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "probeflash.so", "MATH6.LIB"});
        if (HasFatalFailure() || IsSkipped()) return;
        // As the application's: the tools report to it.
        ASSERT_TRUE(frame_->RegisterChannel("QXBenchTest"));
        // The adapter's firmware files as the installation has them beside the IDE.
        auto firmware = plat::ReadFileBytes(bltest::BinDir() + "/QX8OCDSFW/Tapbridge8_0610.hex");
        ASSERT_TRUE(firmware);
        dir_.Write("firmware/Tapbridge8_0610.hex", *firmware);
        session_->Connection().firmwareFolder = dir_ / "firmware";
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", mode, plat::IniEncoding::Utf16Le);
        EXPECT_EQ(frame_->OpenProject(dir_ / (folder + "/demo.pjtx")), 1u) << ::testing::PrintToString(messages_.texts());
        session_->Connection().StartupConnect();
    }

    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv lib_{"QXLIB", bltest::BinDir().c_str()};
    // Read when iceport loads: the adapter's target runs the chip.
    bltest::ScopedEnv adapter_{"QXVTAP", "QX48C10"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};

    std::vector<std::string> OutputLines() {
        std::vector<std::string> out;
        for (const QString& l : frame_->BuildOutput()->Lines()) out.push_back(l.toStdString());
        return out;
    }
};

// The start-up through the adapter: found through the polling list, connected for on-chip
// debugging, named from the adapter table; a build then goes past the adapter's checks into the
// download.
TEST_F(AdapterDebugWindowTest, StartConnectsTheAdapterAndTheBuildDownloadsThroughIt) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    const FrameState& s = frame_->Settings();
    EXPECT_EQ(s.m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), 0x0F1E);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0x800C);
    EXPECT_EQ(s.m_nConnectState, 2) << "the adapter is dealt with";
    EXPECT_TRUE(session_->Run().monitor.connected);
    const std::vector<std::string> said = messages_.texts();
    EXPECT_NE(std::find(said.begin(), said.end(), "Connected to Tapbridge8."), said.end()) << ::testing::PrintToString(said);
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Emulation");

    messages_.Clear();
    EXPECT_TRUE(Choose(cmd::kBuild));
    const std::vector<std::string> out = OutputLines();
    EXPECT_NE(std::find(out.begin(), out.end(), "'demo' - Total 0 error(s), 0 warning(s)"), out.end())
        << ::testing::PrintToString(out);
    // The downloader's steps are shown with the build's.
    for (const std::string& shown : {std::string("Download option..."), std::string("Socket 0: ID=80,VER=01"),
                                     "Download " + (dir_ / "ocd/demo.TSK") + " ..."})
        EXPECT_NE(std::find(out.begin(), out.end(), shown), out.end()) << shown << ::testing::PrintToString(out);
    for (const std::string& line : out) {
        EXPECT_EQ(line.find("Tapbridge is not connected"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unable to get function"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unable to connect"), std::string::npos) << line;
    }
    EXPECT_TRUE(session_->Run().m_bDebugReady) << "the program is in the chip";
}

// A build at a shell on the classic ICE while the window debugs on the adapter: the kind that
// other process connects is not this window's, whose build still downloads through its adapter
// (not checked against an ICE's boards, "ICE is not compatible").
TEST_F(AdapterDebugWindowTest, AShellBuildOnTheClassicIceLeavesTheWindowOnItsAdapter) {
    CopyExample("QX48C10", "shell proj", {"demo.pjtx", "demo.asm", "demo.opt"});
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);

    // The other process shares this one's runtime folder, and with it iceport's shared block.
    plat::RunOptions o;
    o.timeoutMs = 120000;
    o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", dir_ / "shell config"},
                   {"QXVTAP", ""}, {"QXVICE", "QX48C10"}};
    const plat::RunResult shell = plat::Run({bltest::BinDir() + "/mcubench", "--rebuildall", "--download", "--silence",
                                             "--output" + (dir_ / "shell proj/dl.log"), dir_ / "shell proj/demo.pjtx"},
                                            o);
    ASSERT_EQ(shell.outcome, plat::RunOutcome::Exited) << shell.error;
    ASSERT_EQ(shell.exitCode, 0) << "the shell build downloads into its ICE" << shell.output;

    hw::CMachine* target = session_->Connection().Target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetConnectionKind(), hw::kKindOnChipDebug);
    session_->Run().PollTargetStatus();
    EXPECT_TRUE(session_->Run().monitor.connected) << "the adapter is not lost";
    frame_->BuildOutput()->Clear();
    EXPECT_TRUE(Choose(cmd::kBuild));
    const std::vector<std::string> out = OutputLines();
    for (const char* shown : {"Socket 0: ID=80,VER=01", "'demo' - Total 0 error(s), 0 warning(s)"})
        EXPECT_NE(std::find(out.begin(), out.end(), shown), out.end()) << shown << ::testing::PrintToString(out);
    for (const std::string& line : out) EXPECT_EQ(line.find("ICE is not compatible"), std::string::npos) << line;
    EXPECT_TRUE(session_->Run().m_bDebugReady) << "the program is in the chip";
}

// The adapter's name in the messages is spelt by the adapter options worked out when the adapter
// connects: an adapter of kind 4 is a Tapbridge8 Lite where its table calls it TapbridgePro2,
// another kind keeps the table's name. The programs in a folder of their own with the test's
// adapter table; the virtual adapter with its target connected, or with a target that does not
// answer.
class SilentTarget : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    int32_t ReadConnectStatus(hw::IceConnectStatus*) override { return 0; }
};

class AdapterNameWindowTest : public shelltest::DebugWindowTest {
protected:
    // What the start-up connection said with the adapter table's model of type `kind`, the
    // adapter's target answering or not.
    std::vector<std::string> StartSays(const char* kind, bool targetAnswers) {
        CopyExample("QX48C10/c", "ocd", {"demo.pjtx", "demo.c", "demo.opt"});
        const std::string bin = dir_ / "tool bin";
        EXPECT_TRUE(plat::MakeDirectories(bin));
        EXPECT_EQ(bltest::LinkToolFolder(bltest::BinDir(), bin, "Tapbridge.ini"), "");
        // The adapter manager reads the table beside its own file, whose links it follows: a file
        // of this folder.
        std::error_code ec;
        std::filesystem::remove(bin + "/probeflash.so", ec);
        std::filesystem::create_hard_link(bltest::BinDir() + "/probeflash.so", bin + "/probeflash.so", ec);
        if (ec) std::filesystem::copy_file(bltest::BinDir() + "/probeflash.so", bin + "/probeflash.so", ec);
        EXPECT_FALSE(ec) << ec.message();
        EXPECT_TRUE(plat::WriteFileAtomic(
            bin + "/Tapbridge.ini",
            plat::StrPrintf("[TAPBRIDGE_TYPE]\n0=%s\n[BL_ID]\nBL0=0F1E,800C\n[AP_ID]\nPID=800C\nVID=0F1E\n"
                            "[TAPBRIDGE_ID]\n0=1,0F1E,800C\n[TAPBRIDGE_NAME]\n0=TapbridgePro2\n"
                            "[IDE_POLLING]\n0=0F1E,800C\n",
                            kind)));
        bltest::ScopedEnv tools("QXBIN", bin.c_str());
        EXPECT_EQ(CProbeflash::The().Load(nullptr), 1);
        OpenWindow({"simulator.so", "probeflash.so"});
        if (HasFatalFailure() || IsSkipped()) return {};
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "EMULATION", plat::IniEncoding::Utf16Le);
        EXPECT_EQ(frame_->OpenProject(dir_ / "ocd/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        if (!targetAnswers)
            session_->Connection().wrapTarget = [relay = std::shared_ptr<SilentTarget>(),
                                                 wrapped = static_cast<hw::CMachine*>(nullptr)](
                                                    hw::CMachine* bound) mutable -> hw::CMachine* {
                if (!relay || wrapped != bound) relay = std::make_shared<SilentTarget>(wrapped = bound);
                return relay.get();
            };
        messages_.Clear();
        session_->Connection().StartupConnect();
        return messages_.texts();
    }
    void TearDown() override {
        DebugWindowTest::TearDown();
        CProbeflash::The().Unload();
    }

    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv adapter_{"QXVTAP", "QX48C10"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};
};

// The adapter manager stays loaded for the process with the table it read first: one case a test.
TEST_F(AdapterNameWindowTest, AKind4AdapterConnectedIsNamedTapbridge8Lite) {
    const std::vector<std::string> said = StartSays("TYPE_TAPBRIDGE8_ISOL", true);
    EXPECT_EQ(said, std::vector<std::string>{"Connected to Tapbridge8 Lite."});
}

TEST_F(AdapterNameWindowTest, AKind4AdapterWithoutItsTargetIsNamedTapbridge8Lite) {
    const std::vector<std::string> said = StartSays("TYPE_TAPBRIDGE8_ISOL", false);
    EXPECT_EQ(said, std::vector<std::string>{"Tapbridge8 Lite is connected, but does not recognize the EV"});
}

TEST_F(AdapterNameWindowTest, AnotherKindKeepsTheTablesName) {
    const std::vector<std::string> said = StartSays("TYPE_8BIT", true);
    EXPECT_EQ(said, std::vector<std::string>{"Connected to TapbridgePro2."});
}

// Pulled out and plugged in again while the IDE runs: the options go with the adapter and are
// worked out again for the one plugged in.
TEST_F(AdapterNameWindowTest, AnAdapterPluggedInAgainIsNamedByItsOptions) {
    ASSERT_EQ(StartSays("TYPE_TAPBRIDGE8_ISOL", true), std::vector<std::string>{"Connected to Tapbridge8 Lite."});
    const std::string adapter = "\\\\?\\HID#VID_0F1E&PID_800C#hidraw9";
    {
        bltest::ScopedEnv unplugged("QXVTAP_FAULT", "disconnect");
        session_->Monitor().OnDeviceChange(0x8004, adapter);
    }
    ASSERT_EQ(session_->Connection().AdapterProductId(), 0);
    EXPECT_EQ(session_->Connection().AdapterName(0x0F1E, 0x800C), "TapbridgePro2") << "no adapter, no options";
    session_->Monitor().OnDeviceChange(0x8000, adapter);
    ASSERT_EQ(session_->Connection().AdapterProductId(), 0x800C);
    EXPECT_EQ(session_->Connection().AdapterName(), "Tapbridge8 Lite");
}

// The adapter's target as the IDE drives it, counting the reads of the whole program memory.
class ProgramUploadCounter : public bltest::RelayMachine {
public:
    ProgramUploadCounter(hw::CMachine* inner, std::shared_ptr<int> uploads)
        : RelayMachine(inner), uploads_(std::move(uploads)) {}
    void UploadCode(int32_t words, char* buffer) override {
        ++*uploads_;
        RelayMachine::UploadCode(words, buffer);
    }

private:
    std::shared_ptr<int> uploads_;
};

// After the build's download the ROM pane shows the program from the words the adapter's target
// kept of that download: the chip's program memory is not read back. Read Again reads the chip,
// which holds the same words.
TEST_F(AdapterDebugWindowTest, TheRomPaneShowsTheDownloadWithoutReadingItBack) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    // The session owns the stand-in: it may ask for its target until it goes.
    auto uploads = std::make_shared<int>(0);
    session_->Connection().wrapTarget = [uploads, relay = std::shared_ptr<ProgramUploadCounter>(),
                                         wrapped = static_cast<hw::CMachine*>(nullptr)](
                                            hw::CMachine* bound) mutable -> hw::CMachine* {
        if (!relay || wrapped != bound) relay = std::make_shared<ProgramUploadCounter>(wrapped = bound, uploads);
        return relay.get();
    };
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady) << ::testing::PrintToString(OutputLines());
    QDockWidget* dock = frame_->Pane(cmd::kPaneRom);
    ASSERT_NE(dock, nullptr);
    if (!dock->isVisible()) {
        ASSERT_TRUE(Choose(cmd::kPaneRom));
    }
    QApplication::processEvents();
    auto* rom = dynamic_cast<RomPane*>(dock->widget());
    ASSERT_NE(rom, nullptr);
    rom->Refresh();

    auto file = plat::ReadFileBytes(dir_ / "ocd/demo.TSK");
    ASSERT_TRUE(file);
    taskfile::Task task;
    ASSERT_EQ(taskfile::Parse(*file, &task), taskfile::Field::None);
    const auto shown = [&] {
        controls::HexEditModel& m = rom->Editor()->Model();
        return std::string(reinterpret_cast<const char*>(m.Data()), size_t(m.ByteLength()));
    };
    const std::string before = shown();
    ASSERT_GE(before.size(), task.image.size());
    EXPECT_EQ(before.substr(0, task.image.size()), std::string(task.image));
    EXPECT_EQ(*uploads, 0) << "the program memory was read back";
    // The watch lists and the console read the same image of the session.
    EXPECT_EQ(session_->Memory().GetRomWord(0), uint16_t(uint8_t(task.image[0]) | uint8_t(task.image[1]) << 8));
    EXPECT_EQ(*uploads, 0);

    rom->ReadAgain();
    EXPECT_GE(*uploads, 1);
    EXPECT_EQ(shown(), before);
}

// Before a download the adapter's firmware is compared with the newest file of the chip's
// firmware family (a chip file without one: the general firmware); without such a file the build
// says which file it wanted and downloads nothing.
TEST_F(AdapterDebugWindowTest, TheBuildWantsTheAdaptersFirmwareFile) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(frame_->BuildChip().m_nTapbridgeFw, -1);
    for (bool files : {true, false}) {
        SCOPED_TRACE(files);
        if (!files) session_->Connection().firmwareFolder = dir_ / "no firmware";
        frame_->BuildOutput()->Clear();
        Choose(cmd::kBuild);
        const std::vector<std::string> out = OutputLines();
        const bool downloaded = std::find(out.begin(), out.end(), "Download option...") != out.end();
        EXPECT_EQ(downloaded, files) << ::testing::PrintToString(out);
        const bool said = std::find(out.begin(), out.end(), "Error:'Tapbridge8xxxx.hex' does not exist") != out.end();
        EXPECT_EQ(said, !files) << ::testing::PrintToString(out);
    }
    // A chip file that names a firmware family of its own wants that family's file.
    session_->Connection().firmwareFolder = dir_ / "firmware";
    frame_->BuildChip().m_nTapbridgeFw = 0x12;
    std::string why;
    EXPECT_FALSE(frame_->Services().buildHost->CheckAdapterFirmware(&why));
    EXPECT_EQ(why, "'Tapbridge812xx.hex' does not exist");
    frame_->BuildChip().m_nTapbridgeFw = -1;
    EXPECT_TRUE(frame_->Services().buildHost->CheckAdapterFirmware(&why));
}

// While the firmware change offered for the attached adapter is still to be made, a build stops
// before its download with the advice the user was given; once the adapter is dealt with the
// reason is gone.
TEST_F(AdapterDebugWindowTest, AnAdapterAwaitingItsFirmwareStopsTheDownloadWithTheReason) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    build::BuildHost& host = *frame_->Services().buildHost;
    EXPECT_EQ(host.AdapterErrorText(), "");
    // As a declined offer leaves it.
    frame_->Settings().m_nConnectState = 1;
    const std::string advice =
        "The hardwave firmware is Tapbridge8,please go to the \"Help\" menu, do the \"Update Firmware\" before use.";
    EXPECT_EQ(host.AdapterErrorText(), advice);
    frame_->BuildOutput()->Clear();
    Choose(cmd::kBuild);
    const std::vector<std::string> out = OutputLines();
    EXPECT_NE(std::find(out.begin(), out.end(), "Error: " + advice), out.end()) << ::testing::PrintToString(out);
    EXPECT_EQ(std::find(out.begin(), out.end(), "Download option..."), out.end()) << ::testing::PrintToString(out);
    frame_->Settings().m_nConnectState = 2;
    EXPECT_EQ(host.AdapterErrorText(), "");
}

// Update Firmware over the virtual adapter: the device monitor leaves the adapter alone while the
// firmware is written (its polls would meet an adapter that restarts), and a good update deals
// with the adapter whose firmware change was offered.
TEST_F(AdapterDebugWindowTest, UpdateFirmwareHoldsTheMonitorAndDealsWithTheAdapter) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    frame_->Settings().m_nConnectState = 1;  // as a declined offer leaves it
    bool shown = false, busyWhileShown = false, busyWhenDone = false, succeeded = false;
    shelltest::AnswerWhenShown(&frame_->Window(), "UpdateFirmware", [&](QDialog* d) {
        auto* dlg = dynamic_cast<CFWUpdateDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        shown = true;
        busyWhileShown = session_->Monitor().MonitorBusy();
        dlg->onFinished = [&, dlg] {
            busyWhenDone = session_->Monitor().MonitorBusy();
            succeeded = dlg->Succeeded();
            dlg->QuitButton()->click();
        };
        dlg->StartButton()->click();
    });
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    ASSERT_TRUE(shown) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(succeeded) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(busyWhileShown);
    EXPECT_TRUE(busyWhenDone);
    EXPECT_FALSE(session_->Monitor().MonitorBusy()) << "the monitor polls again";
    EXPECT_EQ(frame_->Settings().m_nConnectState, 2);
}

// A firmware file kept encoded, as the chip files are, is written decoded from a file of the
// process's own that goes with the update; after the write the connection is chosen again, the
// target bound for the kind found, and the last build no longer counts as loaded.
TEST_F(AdapterDebugWindowTest, UpdateFirmwareWritesTheDecodedFileAndConnectsAgain) {
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    const std::string stored = dir_ / "firmware/Tapbridge8_0610.hex";
    auto plain = plat::ReadFileBytes(stored);
    ASSERT_TRUE(plain);
    ASSERT_EQ(chipdata::DecodeCfgFile(stored.c_str(), (dir_ / "probe.hex").c_str()), chipdata::CFG_BAD_FILE)
        << "the bundled file is plain";
    const std::string encoded = dir_ / "encoded.hex";
    ASSERT_EQ(chipdata::EncodeCfgFile(stored.c_str(), encoded.c_str()), chipdata::CFG_OK);
    dir_.Write("firmware/Tapbridge8_0610.hex", *plat::ReadFileBytes(encoded));
    // As if the adapter had been lost: the update finds it again.
    frame_->Settings().m_nConnectKind = 3;
    session_->Run().m_bDebugReady = true;
    std::string writtenPath;
    std::optional<std::string> written;
    const auto update = [&] {
        shelltest::AnswerWhenShown(&frame_->Window(), "UpdateFirmware", [&](QDialog* d) {
            auto* dlg = dynamic_cast<CFWUpdateDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->writer = [&](const std::string& path, std::function<void(int, int)>, std::function<void(int)>) {
                writtenPath = path;
                written = plat::ReadFileBytes(path);
                return 0;
            };
            dlg->onFinished = [dlg] { dlg->QuitButton()->click(); };
            dlg->StartButton()->click();
        });
        return Choose(cmd::kUpdateFirmware);
    };
    ASSERT_TRUE(update());
    ASSERT_FALSE(writtenPath.empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(writtenPath.rfind(plat::ProcessTempDirectory() + "/hex", 0), 0u) << writtenPath;
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == *plain) << "written decoded";
    EXPECT_FALSE(plat::FileExists(writtenPath)) << "the decoded copy goes with the update";
    EXPECT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_NE(session_->Target(), nullptr);
    EXPECT_TRUE(session_->Run().monitor.connected);
    EXPECT_FALSE(session_->Run().m_bDebugReady);
    EXPECT_FALSE(frame_->Settings().m_bDebugReady);

    // A plain file is written as it is.
    dir_.Write("firmware/Tapbridge8_0610.hex", *plain);
    writtenPath.clear();
    ASSERT_TRUE(update());
    EXPECT_EQ(writtenPath, stored);
}

// Emulation chosen during a session on the simulator connects what is plugged in: the adapter is
// found and kept, the target answers, and the in-circuit programming is offered.
TEST_F(AdapterDebugWindowTest, EmulationChosenInASessionConnectsTheAdapter) {
    Start("SIMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(session_->ExecMode(), 0);
    session_->Connection().ChangeExecMode(1);
    EXPECT_EQ(session_->ExecMode(), 1);
    EXPECT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0x800C);
    EXPECT_TRUE(session_->Run().monitor.connected);
    ASSERT_NE(frame_->IcpProgramming(), nullptr);
    frame_->IcpProgramming()->UpdateIcpSupport();
    EXPECT_TRUE(frame_->IcpProgramming()->IcpSupport());
}

// Break, Go and steps on the chip behind the adapter stop on the lines and addresses of the same
// session on the simulator, with the same variables in data memory.
TEST_F(AdapterDebugWindowTest, SameSessionOnSimulatorAndOnTheChip) {
    shelltest::SessionSteps steps[2];
    for (int i = 0; i < 2; ++i) {
        const std::string folder = i == 0 ? "sim" : "ocd";
        SCOPED_TRACE(folder);
        Start(i == 0 ? "SIMULATION" : "EMULATION", folder);
        ASSERT_FALSE(HasFailure());
        if (i == 1) {
            EXPECT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
        }
        EXPECT_TRUE(Choose(cmd::kBuild));
        EXPECT_TRUE(session_->Run().m_bDebugReady) << ::testing::PrintToString(OutputLines());
        steps[i] = BreakGoAndStep(dir_ / (folder + "/demo.c"), 39);
        ASSERT_FALSE(HasFailure()) << ::testing::PrintToString(messages_.texts());
    }
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Emulation");
    EXPECT_EQ(steps[1].lines, steps[0].lines);
    EXPECT_EQ(steps[1].pcs, steps[0].pcs);
    ASSERT_EQ(steps[1].ram.size(), steps[0].ram.size());
    // The chip's variables (bank 0 from 40H); the registers that count time differ.
    for (size_t a = 0x40; a < 0x80; ++a)
        EXPECT_EQ(static_cast<uint8_t>(steps[1].ram[a]), static_cast<uint8_t>(steps[0].ram[a])) << "RAM " << a;
}

} // namespace

namespace {

// The adapter plugged in while the IDE runs is taken up from the device notice, and when it is
// pulled out it is forgotten; other devices, and a second one while the first is held, change
// nothing.
TEST_F(AdapterDebugWindowTest, AnAdapterPluggedInIsTakenUpAndOnePulledOutForgotten) {
    const std::string adapter = "\\\\?\\HID#VID_0F1E&PID_800C#hidraw9";
    std::optional<bltest::ScopedEnv> unplugged;
    unplugged.emplace("QXVTAP_FAULT", "disconnect");
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    const FrameState& s = frame_->Settings();
    ASSERT_FALSE(session_->Run().monitor.connected);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0);

    session_->Monitor().OnDeviceChange(0x8000, "\\\\?\\HID#VID_1234&PID_5678#hidraw8");
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0) << "not a device of the tables";
    unplugged.reset();
    messages_.Clear();
    session_->Monitor().OnDeviceChange(0x8000, adapter);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), 0x0F1E);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0x800C);
    EXPECT_EQ(s.m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_EQ(s.m_nConnectState, 2);
    EXPECT_TRUE(session_->Run().monitor.connected) << ::testing::PrintToString(messages_.texts());

    session_->Monitor().OnDeviceChange(0x8000, "\\\\?\\HID#VID_0F1E&PID_8002#hidraw10");
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0x800C) << "the adapter held stays";
    session_->Monitor().OnDeviceChange(0x8004, adapter);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0x800C) << "it still answers";

    unplugged.emplace("QXVTAP_FAULT", "disconnect");
    session_->Monitor().OnDeviceChange(0x8004, adapter);
    EXPECT_EQ(session_->Connection().AdapterVendorId(), 0);
    EXPECT_EQ(session_->Connection().AdapterProductId(), 0);
    EXPECT_EQ(s.m_nConnectState, 0);
    EXPECT_FALSE(session_->Run().monitor.connected);
}

// The adapter pulled out while the LCD simulator runs: the simulator's window hears that the
// connection is gone (1634) and stops refreshing from a target that no longer answers.
TEST_F(AdapterDebugWindowTest, ALostConnectionStopsTheLcdSimulator) {
    const std::string adapter = "\\\\?\\HID#VID_0F1E&PID_800C#hidraw9";
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session_->Run().monitor.connected) << ::testing::PrintToString(messages_.texts());
    std::vector<uint32_t> heard;
    plat::Hwnd lcd = plat::CreateChannelWindow("panelsim", "panelsim", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        heard.push_back(m.message);
        return 1;
    });
    ASSERT_NE(lcd, 0u);
    {
        bltest::ScopedEnv unplugged("QXVTAP_FAULT", "disconnect");
        session_->Monitor().OnDeviceChange(0x8004, adapter);
    }
    EXPECT_FALSE(session_->Run().monitor.connected);
    EXPECT_NE(std::find(heard.begin(), heard.end(), 1634u), heard.end()) << ::testing::PrintToString(heard);
    plat::DestroyChannelWindow(lcd);
}

} // namespace
