// A debug session through the real main window in emulation, on the virtual classic ICE: the C
// example of the QX66X50 built, a break on a source line, Go, Step Into and Step Over, run the
// same on the simulator and on the emulator (behind each port, and the USB ICE); the memory, the
// counter and the marked lines agree.
// An injected fault on the emulator's wire gives its message and leaves the window usable. The
// USB ICE's boards against the list of limited boards, and its versions in the About box.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/cfgcodec.h"
#include "builddriver/buildhost.h"
#include "core/services.h"
#include "machine/icerecords.h"
#include "debugger/projectdebug.h"
#include "debugger/runcontrol.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/module.h"
#include "project/debugoptions.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "help/helpfeature.h"
#include "shellapp/oem.h"
#include "shellapp/ideprofile.h"
#include "debuggerfeature/debugcommands.h"
#include "projectfeature/projectcommands.h"
#include "shellapp/outputpane.h"
#include "editorfeature/sourceview.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;


struct SessionResult : shelltest::SessionSteps {
    std::string execMode;
};

class EmulationWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        // Each target builds its own copy, so that each build downloads.
        for (const char* to : {"sim", "emu", "emu0", "fault-disconnect", "fault-timeout", "fault-checksum", "fault-busy"})
            CopyExample("QX66X50/c", to, {"demo.pjtx", "demo.c", "demo.opt"});
    }

    // The window with the execution mode of the user's settings set to `mode`.
    void OpenIn(const char* mode) {
        frame_.reset();
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB"});
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", mode, plat::IniEncoding::Utf16Le);
    }

    // The session on the target of `mode`; in emulation the classic ICE of connection kind `kind`.
    SessionResult RunSession(const char* mode, const std::string& folder, int32_t kind = 0) {
        SessionResult r;
        source_ = dir_ / (folder + "/demo.c");
        OpenIn(mode);
        if (HasFatalFailure() || IsSkipped()) return r;
        // The connection kind is the user's choice (there is no chooser yet): iceport's and the IDE's.
        plat::Module ice;
        EXPECT_TRUE(ChooseConnection(ice, kind));
        EXPECT_EQ(frame_->OpenProject(dir_ / (folder + "/demo.pjtx")), 1u) << ::testing::PrintToString(messages_.texts());
        EXPECT_TRUE(Choose(cmd::kBuild));
        debugger::CRunControl& run = session_->Run();
        EXPECT_TRUE(run.m_bDebugReady);
        EXPECT_TRUE(run.monitor.connected);
        r.execMode = frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString();
        static_cast<shelltest::SessionSteps&>(r) = BreakGoAndStep(source_, 49);
        return r;
    }

    std::vector<std::string> OutputLines() {
        std::vector<std::string> out;
        for (const QString& l : frame_->BuildOutput()->Lines()) out.push_back(l.toStdString());
        return out;
    }

    std::string source_;
};

// The build's tool folder, chips and libraries, and the virtual ICE, which iceport reads when it
// loads: the emulator's wire leads to it.
struct VirtualIceTools {
    bltest::ScopedEnv bin{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv lib{"QXLIB", bltest::BinDir().c_str()};
    bltest::ScopedEnv ice{"QXVICE", "QX66X50"};
};

TEST_F(EmulationWindowTest, SameSessionOnSimulatorAndVirtualIce) {
    VirtualIceTools tools;
    SessionResult sim = RunSession("SIMULATION", "sim");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(sim.execMode, "Simulation");
    // Behind the FTDI adaptor (kind 2) and on the parallel port's driver (kind 0).
    for (auto [kind, folder] : {std::pair<int32_t, const char*>{2, "emu"}, {0, "emu0"}}) {
        SCOPED_TRACE(kind);
        SessionResult emu = RunSession("EMULATION", folder, kind);
        ASSERT_FALSE(HasFailure()) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(emu.execMode, "Emulation");
        EXPECT_EQ(emu.lines, sim.lines);
        EXPECT_EQ(emu.pcs, sim.pcs);
        // The registers that count time differ between the two; the program's variables do not.
        ASSERT_EQ(emu.ram.size(), sim.ram.size());
        for (size_t a = 0x40; a < sim.ram.size(); ++a)
            EXPECT_EQ(static_cast<uint8_t>(emu.ram[a]), static_cast<uint8_t>(sim.ram[a])) << "RAM " << a;
    }
}

// The same session through the virtual USB ICE, on a chip file made for it: the build downloads
// into it and the debugger stops, steps and reads memory as on the simulator.
TEST_F(EmulationWindowTest, SameSessionOnSimulatorAndVirtualUsbIce) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    // Read when iceport first loads.
    bltest::ScopedEnv ice("QXVUICE", "QX66X50");
    SessionResult sim;
    {
        bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
        sim = RunSession("SIMULATION", "sim");
    }
    ASSERT_FALSE(HasFailure());
    // The virtual ICE's real chip is 2010H, version 1.
    const std::string chips = dir_ / "usbice-chips";
    shelltest::WriteChipFolder(chips, "", 0x2010, 1);
    ASSERT_FALSE(HasFatalFailure());
    bltest::ScopedEnv cfg("QXCFG", chips.c_str());
    SessionResult emu = RunSession("EMULATION", "emu", hw::kKindUsbIce);
    ASSERT_FALSE(HasFailure()) << ::testing::PrintToString(messages_.texts()) << ::testing::PrintToString(OutputLines());
    EXPECT_EQ(emu.execMode, "Emulation");
    EXPECT_EQ(emu.lines, sim.lines);
    EXPECT_EQ(emu.pcs, sim.pcs);
    ASSERT_EQ(emu.ram.size(), sim.ram.size());
    for (size_t a = 0x40; a < sim.ram.size(); ++a)
        EXPECT_EQ(static_cast<uint8_t>(emu.ram[a]), static_cast<uint8_t>(sim.ram[a])) << "RAM " << a;
}

// Simulation chosen while debugging on the ICE: the program was downloaded into the ICE only, so
// debugging ends, and the next Go builds, downloads into the simulator and stops where the same
// session on the simulator stops.
TEST_F(EmulationWindowTest, SimulationChosenWhileDebuggingRunsTheProgramOnTheSimulator) {
    VirtualIceTools tools;
    SessionResult sim = RunSession("SIMULATION", "sim");
    ASSERT_FALSE(HasFailure());
    SessionResult emu = RunSession("EMULATION", "emu", hw::kKindFtdi);
    ASSERT_FALSE(HasFailure()) << ::testing::PrintToString(messages_.texts());
    ASSERT_EQ(emu.lines, sim.lines);

    debugger::CRunControl& run = session_->Run();
    ASSERT_TRUE(run.m_bInDebugMode);
    session_->Connection().ChangeExecMode(0);
    ASSERT_EQ(session_->ExecMode(), 0);
    EXPECT_FALSE(run.m_bDebugReady);
    EXPECT_FALSE(run.m_bInDebugMode);
    // The break set in the ICE session stays in the project: Go only needs the program.
    EXPECT_TRUE(Choose(kGo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return MarkedLine(source_) == sim.lines.front(); }, 15000))
        << "marked " << MarkedLine(source_) << " at " << run.m_wStoppedPc;
    EXPECT_EQ(run.m_wStoppedPc, sim.pcs.front());
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Simulation");
}

// On the FTDI adaptor the Debug Option page names the adaptor's cable version beside its port.
TEST_F(EmulationWindowTest, TheDebugOptionPageNamesTheAdaptorsCableVersion) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv ice("QXVICE", "QX66X50");
    OpenIn("EMULATION");
    ASSERT_FALSE(HasFatalFailure());
    plat::Module icem;
    ASSERT_TRUE(ChooseConnection(icem, hw::kKindFtdi));
    ASSERT_EQ(frame_->OpenProject(dir_ / "emu/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    session_->Connection().EnsureTarget();
    ASSERT_TRUE(session_->Run().monitor.connected);
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    idecore::DebugOptionsService* options = frame_->Services().debugOptions;
    ASSERT_NE(options, nullptr);
    project::DebugOptionValues v = options->DebugOptionsOf(*p, frame_->BuildChip());
    EXPECT_EQ(v.connection, hw::kKindFtdi);
    EXPECT_EQ(v.cableVersion, 1) << "the virtual adaptor's cable";
    std::unique_ptr<QWidget> page(options->MakeDebugOptionPage(v, nullptr));
    auto* usb = page->findChild<QRadioButton*>("1134");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->text().toStdString(), "USB2&LPT (ver: 01)");
    EXPECT_TRUE(usb->isChecked());
}

// How many line breaks a user may enable follows the connected emulator: the USB ICE takes far
// more than seven, the classic ICE three.
TEST_F(EmulationWindowTest, TheBreakLimitFollowsTheConnectedEmulator) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv uice("QXVUICE", "QX66X50");
    bltest::ScopedEnv ice("QXVICE", "QX66X50");
    const std::string usbChips = dir_ / "usbice-chips";
    shelltest::WriteChipFolder(usbChips, "", 0x2010, 1);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        int32_t kind;
        const char* folder;
        std::string chips;
        int enabled;
    };
    for (const Case& c : {Case{hw::kKindUsbIce, "emu", usbChips, 10}, Case{2, "emu0", bltest::ChipsDir(), 3}}) {
        SCOPED_TRACE(c.kind);
        bltest::ScopedEnv cfg("QXCFG", c.chips.c_str());
        OpenIn("EMULATION");
        ASSERT_FALSE(HasFatalFailure());
        plat::Module icem;
        ASSERT_TRUE(ChooseConnection(icem, c.kind));
        ASSERT_EQ(frame_->OpenProject(dir_ / (std::string(c.folder) + "/demo.pjtx")), 1u);
        session_->Connection().EnsureTarget();
        ASSERT_TRUE(session_->Run().monitor.connected);
        project::CQXIdeProject* p = frame_->GetCurrentProject();
        ASSERT_NE(p, nullptr);
        const std::string source = dir_ / (std::string(c.folder) + "/demo.c");
        int enabled = 0;
        for (int line = 0; line < 10; ++line) enabled += debugger::ToggleLineBreak(*p, source, line, true) == 0;
        EXPECT_EQ(enabled, c.enabled);
        if (c.kind == hw::kKindUsbIce) {
            // What a build asks of the connected USB ICE: its port kind and its identity record.
            build::BuildHost& host = *frame_->Services().buildHost;
            EXPECT_EQ(host.TargetPortKind(), 4);
            std::array<uint8_t, 8> id{};
            ASSERT_TRUE(host.ReadIdVer(&id));
            EXPECT_EQ(id[0], hw::kLiveCoreType);
            EXPECT_EQ(id[1], 2);
        }
    }
}

// The list of limited boards against the virtual USB ICE (its core kLiveCoreType version 2, its
// real chip 2010H version 1) when the project opens: a board below the list's version is told
// once, a core the speed section names for the real chip gets the speed message, and an ICE whose
// real chip is not the chip's is not compared.
TEST_F(EmulationWindowTest, TheUsbIceIsComparedWithTheListOfLimitedBoards) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv ice("QXVUICE", "QX66X50");
    const std::string limited =
        "This ICE is a function-limited version \nPlease contact with our local office to make a replacement.";
    const std::string speed =
        "The system speed is unable to reach to 20MHz due to old MEV board used. \nIf your application requires "
        "high-frequency,please contact with our local office to make a replacement.";
    const std::string core = plat::StrPrintf("0, 0x%02X, ", hw::kLiveCoreType);
    struct Case {
        const char* what;
        uint16_t chipsRealChip;
        std::string recall;
        std::vector<std::string> told;
    } cases[] = {
        {"full", 0x2010, "[Tracewell]\nQX66X50=" + core + "2, 1, 0x2010, 1\n", {}},
        {"real chip below its version", 0x2010, "[Tracewell]\nQX66X50=" + core + "2, 1, 0x2010, 2\n", {limited}},
        {"core below its version", 0x2010, "[Tracewell]\nQX66X50=" + core + "3\n", {limited}},
        {"the core too slow for the real chip", 0x2010,
         "[Tracewell]\nQX66X50=" + core + "2\n[Tracewell_SPEED_UNREACH]\nMEVVER=2\nQX66X50=2010\n", {speed}},
        {"another chip's real chip", 0x2011, "[Tracewell]\nQX66X50=" + core + "3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string chips = dir_ / plat::StrPrintf("chips-%04X", c.chipsRealChip);
        if (!plat::FileExists(chips + "/QX66X50.cfg")) shelltest::WriteChipFolder(chips, "", c.chipsRealChip, 1);
        ASSERT_FALSE(HasFatalFailure());
        bltest::ScopedEnv cfg("QXCFG", chips.c_str());
        dir_.Write("recall.ini", c.recall);
        OpenIn("EMULATION");
        ASSERT_FALSE(HasFatalFailure());
        session_->Connection().recallFile = dir_ / "recall.ini";
        plat::Module icem;
        ASSERT_TRUE(ChooseConnection(icem, hw::kKindUsbIce));
        messages_.Clear();
        EXPECT_EQ(frame_->OpenProject(dir_ / "emu/demo.pjtx"), 1u);
        // The project's chip bound in emulation: the ICE answers and is compared.
        session_->Connection().EnsureTarget();
        EXPECT_TRUE(session_->Run().monitor.connected);
        EXPECT_EQ(messages_.texts(), c.told);
        EXPECT_EQ(session_->Connection().CheckRecall(), 1) << "checked once in a run";
        EXPECT_EQ(messages_.texts().size(), c.told.size());
    }
}

// The virtual classic ICE carries a child board, its I/O board 3 with configuration id A0h. The
// ICE's board type for the chip comes from the chip file's [ICE_TYPE] when the emulator appears
// and when a project's chip is loaded, and the option editor is given it; a chip that needs a
// child-board image has it downloaded (the board takes only the image it is told), and a wrong
// board id or a missing image is said in the output pane, with no box. The list of limited boards
// is compared with the ICE only when it carries the chip's boards.
TEST_F(EmulationWindowTest, TheBoardTypeAndTheChildBoardImageWhenTheEmulatorIsPresent) {
    // The image stored scrambled, and the bytes the board takes.
    const std::string hex = ":03000000A1B2C3E7\n:00000001FF\n";
    std::string scrambled = hex;
    for (char& c : scrambled) c = static_cast<char>(c ^ 0x5A);
    dir_.Write("images/child5.hex", scrambled);
    dir_.Write("images/plain.mcs", hex);
    const std::string raw = dir_.Write("child.bin", "\xA1\xB2\xC3");
    const std::string log = dir_ / "fusecfg.log";
    bltest::ScopedEnv bin("QXBIN", (std::string(BL_TEST_DIR) + "/optionmodules;" + bltest::BinDir()).c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv des("QXDES", (dir_ / "images").c_str());
    bltest::ScopedEnv fuse("BL_TEST_FUSECFG_LOG", log.c_str());
    bltest::ScopedEnv ice("QXVICE", "QX66X50");
    bltest::ScopedEnv child("QXVICE_CHILD_IMAGE", raw.c_str());
    // Board type 5 with the child board fitted, else 3; the child board's image of type 5.
    const std::string board =
        "[EV_CHIP]\r\n'QX66X50 child board', 04H, 0A0H, 1, 0\r\nOPTION_CODE, 00H\r\n"
        "[ICE_TYPE]\r\n5, 0A0H, 80H, 1, 81H, 1\r\n3, 255, 80H, 1\r\n";
    struct Case {
        const char* what;
        std::string program, sections;
        std::vector<std::string> said;
        int32_t a0;
    } cases[] = {
        {"the board type's image", "FPGA, 'missing.mcs', 0A0H\n", "[FPGA]\r\n5, \"child5.hex\", 0A0H\r\n",
         {"Check firmware file child5.hex, ID=A0h", "Firmware download OK!"}, 1},
        {"the chip's own image, not the board's", "FPGA, 'plain.mcs', 0A0H\n", "[FPGA]\r\n3, \"child5.hex\", 0A0H\r\n",
         {"Check firmware file plain.mcs, ID=A0h", "Firmware download OK!"}, 1},
        {"another board id", "FPGA, 'child5.hex', 0A1H\n", "",
         {"ICE Child Board ID read=a0h, Unable to download firmware!"}, 0},
        {"a missing image", "FPGA, 'missing.mcs', 0A0H\n", "", {"Cannot find 'missing.mcs'"}, 0},
        {"no child board image needed", "", "", {}, 0},
    };
    auto folder = [&](const Case& c) {
        const std::string chips = dir_ / ("chips-" + std::to_string(&c - cases));
        if (!plat::FileExists(chips + "/QX66X50.cfg"))
            shelltest::WriteChipFolder(chips, c.program, std::nullopt, 1, board + c.sections);
        return chips;
    };
    auto said = [&] {
        std::vector<std::string> lines;
        for (const std::string& l : OutputLines())
            if (l.find("firmware") != std::string::npos || l.find("Firmware") != std::string::npos ||
                l.rfind("Cannot find", 0) == 0)
                lines.push_back(l);
        return lines;
    };
    std::optional<bltest::ScopedEnv> cfg;
    cfg.emplace("QXCFG", folder(cases[0]).c_str());
    ASSERT_FALSE(HasFatalFailure());
    OpenIn("EMULATION");
    ASSERT_FALSE(HasFatalFailure());
    plat::Module icem;
    ASSERT_TRUE(ChooseConnection(icem, 2));
    const std::string project = dir_ / "emu/demo.pjtx";
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    // The emulator appears: its first answer to the monitor.
    session_->Connection().EnsureTarget();
    ASSERT_TRUE(session_->Run().monitor.connected);
    // The emulator's arrival is handled once the poll that noticed it is over: the board type may
    // be known from the chip's loading before then, the child board's lines come with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame_->IceBoardType() == 5 && said() == cases[0].said; }, 5000))
        << frame_->IceBoardType() << ::testing::PrintToString(OutputLines());
    EXPECT_EQ(frame_->ChildBoardA0(), 1);
    // The option editor and the build's saving of the options get the board type.
    frame_->OnCommand(cmd::kConfigurationOptions);
    EXPECT_TRUE(Choose(cmd::kBuild));
    EXPECT_TRUE(session_->Run().m_bDebugReady);
    const std::string opt = dir_ / "emu/demo.opt";
    const std::string calls = dir_.Read(log);
    EXPECT_NE(calls.find("MicFig QX66X50 " + opt + " 5\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SaveOption QX66X50 " + opt + " 5\n"), std::string::npos) << calls;
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    // A project's chip loaded with the emulator there: each chip file in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfg.reset();
        cfg.emplace("QXCFG", folder(c).c_str());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(frame_->Project().CloseProject());
        EXPECT_EQ(frame_->OnIcePresent(), 0) << "not for the placeholder project";
        frame_->IceBoardType() = 0;
        frame_->ChildBoardA0() = 7;
        frame_->BuildOutput()->Clear();
        ASSERT_EQ(frame_->OpenProject(project), 1u);
        EXPECT_EQ(frame_->IceBoardType(), 5);
        EXPECT_EQ(said(), c.said) << ::testing::PrintToString(OutputLines());
        EXPECT_EQ(frame_->ChildBoardA0(), c.program.empty() ? 7 : c.a0);
        EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    }
    // The list of limited boards is compared only with an ICE that carries the chip's boards; until
    // then each chance compares again.
    dir_.Write("recall.ini", "[QX-ICE]\nQX66X50=0,0x80,2\n");
    session_->Connection().recallFile = dir_ / "recall.ini";
    std::array<uint32_t, 16>& boards = frame_->BuildChip().m_nEvChipId;
    const uint32_t core = boards[0];
    boards[0] = 0x0099;
    EXPECT_EQ(session_->Connection().CheckRecall(), 0);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    boards[0] = core;
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{
        "This ICE is a function-limited version \nPlease contact with our local office to make a replacement."});
    // Without the chip's file there is no board type to find.
    const std::string empty = dir_ / "no-chips";
    std::filesystem::create_directories(empty);
    cfg.reset();
    cfg.emplace("QXCFG", empty.c_str());
    EXPECT_EQ(frame_->OnIcePresent(), static_cast<int32_t>(0x80004005));
}

// The About box over the virtual USB ICE and the virtual adapter: the ICE's firmware and the
// device record it holds, whose link is the pin assignment command; the adapter's firmware when the
// USB ICE is not the connection, and under another brand, which also shows its own names.
TEST_F(EmulationWindowTest, TheAboutBoxShowsTheVersionsOfTheHardware) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    // Both read when iceport first loads.
    bltest::ScopedEnv ice("QXVUICE", "QX66X50");
    bltest::ScopedEnv adapter("QXVTAP", "QX66X50");
    const std::string chips = dir_ / "usbice-chips";
    shelltest::WriteChipFolder(chips, "", 0x2010, 1);
    ASSERT_FALSE(HasFatalFailure());
    bltest::ScopedEnv cfg("QXCFG", chips.c_str());
    OpenIn("EMULATION");
    ASSERT_FALSE(HasFatalFailure());
    plat::Module icem;
    ASSERT_TRUE(ChooseConnection(icem, hw::kKindUsbIce));
    EXPECT_EQ(frame_->OpenProject(dir_ / "emu/demo.pjtx"), 1u);
    session_->Connection().EnsureTarget();
    ASSERT_TRUE(session_->Run().monitor.connected);
    {
        CAboutDlg about(frame_->Services());
        EXPECT_EQ(about.Hardware()->text().toStdString(), "Tracewell F/W:0102");
        EXPECT_FALSE(about.Hardware()->isHidden());
        EXPECT_FALSE(about.DeviceLink()->isHidden());
        EXPECT_NE(about.DeviceLink()->text().toStdString().find(">DEV:2010(Ver:1)<"), std::string::npos)
            << about.DeviceLink()->text().toStdString();
        EXPECT_FALSE(about.Legal()->isHidden());
        EXPECT_FALSE(about.Web()->isHidden());
        // The link is the Help menu's pin assignment command (its document lies beside the program).
        int shown = 0;
        auto* pins = const_cast<idecore::Command*>(frame_->Registry().Find(38247));
        ASSERT_NE(pins, nullptr);
        pins->handler = [&shown] { ++shown; };
        emit about.DeviceLink()->linkActivated("pins");
        EXPECT_EQ(shown, 1);
    }
    // The adapter, opened as the IDE opens it.
    ASSERT_TRUE(session_->Connection().Link()->OpenAdapter(hw::kMakerVendorId, hw::kAdapterProductId, 6000));
    frame_->Settings().m_nConnectKind = 2;
    {
        CAboutDlg about(frame_->Services());
        EXPECT_EQ(about.Hardware()->text().toStdString(), "Keelprobe F/W:0610 PID:800C");
        EXPECT_TRUE(about.DeviceLink()->isHidden());
    }
    frame_->Settings().m_nConnectKind = hw::kKindUsbIce;
    const OemBrand saved = Brand();
    Brand().m_bOwnBrand = 0;
    Brand().m_strPrefix = "NW";
    Brand().m_strCompany = "Northwind";
    Brand().m_strCompanyFullName = "Northwind Traders Ltd";
    Brand().m_strWebAddress = "https://northwind.example/";
    {
        CAboutDlg about(frame_->Services());
        EXPECT_EQ(about.windowTitle().toStdString(), "About NW-IDE");
        EXPECT_EQ(about.Hardware()->text().toStdString(), "Keelprobe F/W:0610 PID:800C");
        EXPECT_NE(about.Title()->text().toStdString().find("Northwind"), std::string::npos);
        EXPECT_EQ(about.Title()->text().toStdString().find("Varnel"), std::string::npos);
        EXPECT_TRUE(about.Legal()->isHidden());
        EXPECT_EQ(about.WebCaption()->text().toStdString(), "Northwind on the web:");
        EXPECT_NE(about.Web()->text().toStdString().find("https://northwind.example/"), std::string::npos);
        EXPECT_TRUE(about.Address()->isHidden());
        EXPECT_TRUE(about.AddressCaption()->isHidden());
    }
    // The brand's own About box is given the version line under its prefix.
    EXPECT_EQ(BuildOemAboutText(frame_->Services()), "NW-ICE F/W:0102  DEV:2010(Ver:1)");
    Brand() = saved;
    session_->Connection().Link()->CloseAdapter(6000);
}

// Each fault of the adaptor's wire, at start and in the middle of a session, gives its message
// and leaves the window usable: with the fault gone the same session goes on, and a command the
// ICE never received is not lost.
TEST_F(EmulationWindowTest, InjectedFaultsGiveTheirMessageAndTheSessionGoesOn) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv ice("QXVICE", "QX66X50");
    // The session without a fault: where Step Into goes from the break.
    SessionResult plain = RunSession("EMULATION", "emu", 2);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(plain.lines.size(), 2u);
    struct Fault {
        const char* name;
        bool reachesIce;  // the packet arrives and is carried out; only the reply is lost
    };
    for (Fault f : {Fault{"disconnect", false}, Fault{"timeout", true}, Fault{"checksum", true}, Fault{"busy", false}}) {
        SCOPED_TRACE(f.name);
        // A refused packet is said for every transaction; the other faults say nothing of their own.
        auto onlyWireMessages = [&](const char* what) {
            for (const plat::MessageRecorder::Message& m : messages_.messages()) {
                if (m.text != "Unable to write to USB device!") {
                    ADD_FAILURE() << what << ": " << m.text;
                } else {
                    EXPECT_TRUE(std::string(f.name) == "busy" && m.caption == "ICEPORT") << what;
                }
            }
            messages_.Clear();
        };
        const std::string folder = std::string("fault-") + f.name;
        source_ = dir_ / (folder + "/demo.c");
        const auto stored = plat::ReadFileBytes(source_);
        ASSERT_TRUE(stored);
        {
            bltest::ScopedEnv fault("QXVICE_FAULT", f.name);
            OpenIn("EMULATION");
            ASSERT_FALSE(HasFatalFailure());
            plat::Module icem;
            ASSERT_TRUE(ChooseConnection(icem, 2));
            // At start nothing answers: the Retry box, until the user gives up.
            messages_.Clear();
            messages_.QueueAnswer(plat::IDRETRY);
            messages_.QueueAnswer(plat::IDCANCEL);
            session_->Connection().StartupConnect();
            std::vector<plat::MessageRecorder::Message> asked;
            for (const auto& m : messages_.messages())
                if (m.text == "Unable to connect to Varnel ICE.") asked.push_back(m);
            ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(messages_.texts());
            EXPECT_EQ(asked[0].flags & plat::MB_TYPEMASK, plat::MB_RETRYCANCEL);
            EXPECT_EQ(asked[1].answer, plat::IDCANCEL);
            for (const auto& m : messages_.messages()) {
                if (m.text != "Unable to connect to Varnel ICE.") {
                    EXPECT_EQ(m.text, "Unable to write to USB device!");
                }
            }
            messages_.Clear();
            EXPECT_FALSE(session_->Run().monitor.connected);
            EXPECT_EQ(frame_->OpenProject(dir_ / (folder + "/demo.pjtx")), 1u);
        }
        // The user plugs the emulator in and builds: the session starts as it would have.
        messages_.Clear();
        EXPECT_TRUE(Choose(cmd::kBuild));
        debugger::CRunControl& run = session_->Run();
        EXPECT_TRUE(run.m_bDebugReady);
        EXPECT_TRUE(run.monitor.connected);
        EXPECT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
        EXPECT_TRUE(Choose(kToggleBreak));
        EXPECT_TRUE(Choose(kGo));
        EXPECT_TRUE(QTest::qWaitFor([&] { return MarkedLine(source_) == 49; }, 15000)) << "marked " << MarkedLine(source_);
        messages_.Clear();
        {
            // The wire fails in the middle of a step.
            bltest::ScopedEnv fault("QXVICE_FAULT", f.name);
            EXPECT_TRUE(Choose(kStepInto));
            std::vector<std::string> texts = messages_.texts();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), "Unable to get program counter.");
            messages_.Clear();
            EXPECT_FALSE(run.monitor.connected);
            // The monitor keeps polling a target that does not answer, without a box of its own.
            QTest::qWait(2500);
            onlyWireMessages("while the fault lasts");
        }
        // The monitor finds the target again, and the step goes on from where the ICE is: where the
        // step without a fault went when the ICE never saw the failed one (and was not set up
        // afresh on reconnection).
        EXPECT_TRUE(QTest::qWaitFor([&] { return run.monitor.connected; }, 5000));
        const bool setUpAgain = !messages_.texts().empty();
        EXPECT_TRUE(Choose(kStepInto));
        EXPECT_GT(MarkedLine(source_), 0);
        if (!f.reachesIce && !setUpAgain) {
            EXPECT_EQ(MarkedLine(source_), plain.lines[1]);
            EXPECT_EQ(run.m_wStoppedPc, plain.pcs[1]);
        }
        hw::CMachine* m = session_->Target();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(run.Normalize(static_cast<uint32_t>(m->ReadPc())), run.m_wStoppedPc);
        // Nothing of the project was touched on the way.
        EXPECT_EQ(plat::ReadFileBytes(source_), stored);
        EXPECT_TRUE(frame_->GetCurrentProject() != nullptr);
    }
}

// A download that the USB ICE refuses (its real chip is 2010H, the chip file's 2011H) says why in
// the build's output, and leaves nothing to debug.
TEST_F(EmulationWindowTest, ARefusedDownloadSaysWhyInTheBuildOutput) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    bltest::ScopedEnv ice("QXVUICE", "QX66X50");
    const std::string chips = dir_ / "other-chips";
    shelltest::WriteChipFolder(chips, "", 0x2011, 1);
    ASSERT_FALSE(HasFatalFailure());
    bltest::ScopedEnv cfg("QXCFG", chips.c_str());
    OpenIn("EMULATION");
    ASSERT_FALSE(HasFatalFailure());
    // As the application's: the tools report to it.
    ASSERT_TRUE(frame_->RegisterChannel("QXBenchTest"));
    plat::Module icem;
    ASSERT_TRUE(ChooseConnection(icem, hw::kKindUsbIce));
    EXPECT_EQ(frame_->OpenProject(dir_ / "emu/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(Choose(cmd::kBuild));
    const std::vector<std::string> out = OutputLines();
    EXPECT_NE(std::find(out.begin(), out.end(), "Real Chip ID:2011(Read=2010),VER=01"), out.end())
        << ::testing::PrintToString(out);
    EXPECT_NE(std::find(out.begin(), out.end(), "Error(D1008) : ICE is not compatible"), out.end());
    EXPECT_FALSE(session_->Run().m_bDebugReady);
}

} // namespace
