// Fixture of the debugger's window tests: the main window over the build's tool folder, the
// execution mode set to the simulator, and the window's debug session.
#pragma once

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "build/vendor.h"
#include "chipinfo/bodyinfo.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "project/projecthost.h"
#include "shellapp/debugsession.h"
#include "shellapp/ideprofile.h"
#include "shellapp/mainframe.h"
#include "shelllib/chipattrs.h"
#include "shelltest.h"
#include "shownframe.h"
#include "testing/toolrun.h"

namespace shelltest {

// The tool folder is the program's: here the build's, not the test's.
class ToolFolderHost : public project::ProjectHost {
public:
    std::string ToolsFolder() override { return bltest::BinDir(); }
};

class DebugWindowTest : public ShellTest {
protected:
    // Skips the test unless the build's tool folder has each of `tools`; otherwise shows the window.
    void OpenWindow(std::initializer_list<const char*> tools) {
        for (const char* tool : tools)
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        // The execution mode is the user's setting: the simulator.
        plat::ini::WriteString(shellapp::Stores().iniPath, "connect", "mode", "SIMULATION",
                               plat::IniEncoding::Utf16Le);
        previousHost_ = project::SetHost(&tools_);
        // The tool chains, as the application reads them at start.
        if (build::VendorTable().empty()) build::LoadLanguageTools();
        frame_ = shelltest::ShownMainFrame();
        ASSERT_NE(frame_, nullptr);
        session_ = shellapp::DebugSession::Of(frame_.get());
        ASSERT_NE(session_, nullptr);
        // The programming data and the tool chain's chip list of the build's tool folder, which
        // the session otherwise looks for beside the program (here the test).
        session_->bodies = &toolBodies_;
        ASSERT_TRUE(toolChips_.LoadFile(bltest::BinDir() + "/QXIDE.xml"));
        session_->shiftTimings = &toolChips_;
    }
    void TearDown() override {
        frame_.reset();
        if (previousHost_) project::SetHost(previousHost_);
    }
    // Chooses a command as the menu does: only when it is enabled.
    bool Choose(uint32_t id) {
        frame_->UpdateCommandUi();
        QAction* a = frame_->Action(id);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    ToolFolderHost tools_;
    project::ProjectHost* previousHost_ = nullptr;
    plat::MessageRecorder messages_;
    chipinfo::CBodyInfo toolBodies_{bltest::BinDir()};
    shell::ToolChainChipAttributes toolChips_;
    std::unique_ptr<shellapp::CMainFrame> frame_;
    shellapp::DebugSession* session_ = nullptr;
};

} // namespace shelltest
