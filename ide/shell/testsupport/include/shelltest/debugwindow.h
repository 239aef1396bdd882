// Fixture of the debugger's window tests: the main window over the build's tool folder, the
// execution mode set to the simulator, and the window's debug session.
#pragma once

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builddriver/vendor.h"
#include "records/cfgcodec.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/bodyinfo.h"
#include "debugger/runcontrol.h"
#include "machine/icerecords.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "project/projecthost.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/ideprofile.h"
#include "editorfeature/sourceview.h"
#include "shelllib/chipattrs.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

namespace shelltest {

// The tool folder is the program's: here the build's, not the test's.
class ToolFolderHost : public project::ProjectHost {
public:
    std::string ToolsFolder() override { return bltest::BinDir(); }
};

// What a debug session showed: the marked line and the stopped program counter after each
// command, and the data memory at its end.
struct SessionSteps {
    std::vector<int> lines;
    std::vector<uint16_t> pcs;
    std::string ram;
};

class DebugWindowTest : public ShellTest {
protected:
    static constexpr uint32_t kGo = 32799, kStepInto = 32800, kStepOver = 32806, kReset = 32814, kToggleBreak = 32810;

    // Skips the test unless the build's tool folder has each of `tools`; otherwise shows the window.
    void OpenWindow(std::initializer_list<const char*> tools) {
        for (const char* tool : tools)
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        // The execution mode is the user's setting: the simulator.
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "SIMULATION",
                               plat::IniEncoding::Utf16Le);
        // The tool chains, as the application reads them at start.
        if (build::VendorTable().empty()) build::LoadLanguageTools(tools_.ToolsFolder());
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        session_ = shellapp::DebugSession::Of(&frame_->Window());
        ASSERT_NE(session_, nullptr);
        // The programming data and the tool chain's chip list of the build's tool folder, which
        // the session otherwise looks for beside the program (here the test).
        session_->Connection().bodies = &toolBodies_;
        ASSERT_TRUE(toolChips_.LoadFile(bltest::BinDir() + "/QXIDE.xml"));
        session_->Connection().shiftTimings = &toolChips_;
    }
    void TearDown() override {
        frame_.reset();
    }
    // Chooses a command as the menu does: only when it is enabled.
    bool Choose(uint32_t id) {
        frame_->UpdateCommandUi();
        QAction* a = frame_->Action(id);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    // The user's choice of connection `kind`: the frame's, and iceport's, loaded from the build's
    // tool folder into `iceport`.
    bool ChooseConnection(plat::Module& iceport, int32_t kind) {
        frame_->Settings().m_nConnectKind = kind;
        plat::LoadOptions o;
        o.ownDir = bltest::BinDir();
        if (!iceport.Load("iceport.dll", o)) {
            ADD_FAILURE() << iceport.errorText();
            return false;
        }
        auto xconnect = iceport.Symbol<hw::XconnectFn>("xconnect");
        if (!xconnect) {
            ADD_FAILURE() << "iceport has no xconnect";
            return false;
        }
        xconnect(kind);
        return true;
    }

    int MarkedLine(const std::string& source) {
        shellapp::SourceView* v = frame_->Sources().ActiveSourceView();
        return v && v->Path() == source ? v->LineWithMark(editor::LineMarkCurrent) : 0;
    }
    // On the built program: a break on `line` of `source`, Go until it stops there, then Step Into
    // and Step Over twice; the first 256 bytes of data memory at the end.
    SessionSteps BreakGoAndStep(const std::string& source, int line) {
        SessionSteps r;
        debugger::CRunControl& run = session_->Run();
        EXPECT_NE(frame_->Sources().OpenSourceAt(source, line), nullptr);
        EXPECT_TRUE(Choose(kToggleBreak));
        EXPECT_TRUE(Choose(kGo));
        EXPECT_TRUE(QTest::qWaitFor([&] { return MarkedLine(source) == line; }, 15000)) << "marked " << MarkedLine(source);
        r.lines.push_back(MarkedLine(source));
        r.pcs.push_back(run.m_wStoppedPc);
        for (uint32_t command : {kStepInto, kStepOver, kStepOver}) {
            EXPECT_TRUE(Choose(command));
            r.lines.push_back(MarkedLine(source));
            r.pcs.push_back(run.m_wStoppedPc);
        }
        hw::CMachine* m = session_->Target();
        EXPECT_NE(m, nullptr);
        if (m) {
            r.ram.resize(0x100);
            m->UploadRam(0, 0x100, r.ram.data());
        }
        return r;
    }

    ToolFolderHost tools_;
    plat::MessageRecorder messages_;
    chipinfo::CBodyInfo toolBodies_{bltest::BinDir()};
    shell::ToolChainChipAttributes toolChips_;
    std::unique_ptr<MainWindow> frame_;
    shellapp::DebugSession* session_ = nullptr;
};

// A chip folder: the bundled chips, with `programLines` put into QX66X50's [PROGRAM] section,
// `sections` added at the end of its file and, for the USB ICE, its EV chips replaced by the USB
// ICE's one, whose option code is the ICE's resource block naming the real chip `usbIceRealChip`
// (version `realChipVersion`).
inline void WriteChipFolder(const std::string& folder, const std::string& programLines,
                            std::optional<uint16_t> usbIceRealChip = std::nullopt, uint8_t realChipVersion = 1,
                            const std::string& sections = {}) {
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(bltest::ChipsDir()))
        if (e.is_regular_file()) std::filesystem::copy_file(e.path(), std::filesystem::path(folder) / e.path().filename());
    auto plain = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX66X50.cfg.txt");
    ASSERT_TRUE(plain);
    const size_t at = plain->find("STACK, 16\n");
    ASSERT_NE(at, std::string::npos);
    plain->insert(at, programLines);
    if (usbIceRealChip) {
        const size_t first = plain->find("[EV_CHIP]"), after = plain->find("[REG_RD_SEQ]");
        ASSERT_TRUE(first != std::string::npos && after != std::string::npos);
        uint8_t block[0x80] = {};
        block[0] = hw::kLiveCoreType;
        block[1] = 0x02;
        block[7] = 1;
        block[9] = 16 + 1;
        block[0x40] = static_cast<uint8_t>(*usbIceRealChip & 0xFF);
        block[0x41] = static_cast<uint8_t>(*usbIceRealChip >> 8);
        block[0x42] = realChipVersion;
        std::string ev = "[EV_CHIP]\r\n'QX66X50 USB ICE', 00H, 88H, 1, 0\r\n";
        for (size_t row = 0; row < sizeof block; row += 16) {
            ev += "OPTION_CODE";
            for (size_t i = row; i < row + 16; ++i) ev += plat::StrPrintf(", 0%02XH", block[i]);
            ev += "\r\n";
        }
        plain->replace(first, after - first, ev);
    }
    *plain += sections;
    ASSERT_TRUE(plat::WriteFileAtomic(folder + "/QX66X50.cfg", chipdata::EncodeCfgBytes(*plain)));
}

} // namespace shelltest
