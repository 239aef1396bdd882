// The programmer window on a private X server (Xvfb) for the tests that drive it with real keys
// and clicks: the server, its environment, the application and the window, made in the order they
// need and taken down in reverse. Skipped where Xvfb or xdotool is not installed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include "burnstation/mainwindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"

namespace bstest {

class ProgrammerXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
    }

    void TearDown() override {
        window_.reset();
        dlg_.reset();
        app_.reset();
        block_.reset();
        box_.reset();
        qt_.reset();
        if (server) server->Kill();
    }

    // Starts the server on the first free display from `base` (tests that run at the same time
    // ask from bases of their own), points the writer at the simulated one on `writerPort` when
    // given, and opens the window on a program folder whose device image builder is `ddfmaker`
    // ("" for the real one). Fatal failures tell why it did not come up.
    void Open(int base, const char* writerPort, const std::string& ddfmaker, int autoConnect) {
        display = bltest::StartXvfb(server, base + static_cast<int>(getpid() % 300) * 2, 1, "1280x900x24");
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        screen_.emplace("DISPLAY", display.c_str());
        platform_.emplace("QT_QPA_PLATFORM", "xcb");
        if (writerPort) writer_.emplace("QXVWRITER", writerPort);
        config_.emplace("XDG_CONFIG_HOME", dir.path().c_str());
        qt_ = std::make_unique<QApplication>(argc_, argv_);
        box_ = std::make_unique<plat::MessageRecorder>();
        block_ = std::make_unique<programming::ProgrammerStateBlock>();
        app_ = std::make_unique<burnstation::CProgrammerApp>(MakeProgramFolder(dir, kFullConfig, {}, ddfmaker),
                                                            plat::Settings(dir / "registry.ini"));
        ASSERT_TRUE(app_->InitInstance());
        dlg_ = std::make_unique<burnstation::CWriterMainDlg>(*app_, block_.get());
        dlg_->autoConnect = autoConnect;
        window_ = std::make_unique<burnstation::WriterMainWindow>(*dlg_);
        ASSERT_TRUE(window_->Start()) << testing::PrintToString(box_->texts());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The window made the active one, so that keys sent to the display reach it.
    void Activate() {
        window_->activateWindow();
        BL_ASSERT_WAIT(QApplication::activeWindow() == window_.get(), 5000);
    }

    std::unique_ptr<plat::Process> server;
    std::string display;
    bltest::TempDir dir;

private:
    std::optional<bltest::ScopedEnv> screen_, platform_, writer_, config_;
    int argc_ = 1;
    char name_[16] = "burnstation";
    char* argv_[2] = {name_, nullptr};

protected:
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<plat::MessageRecorder> box_;
    std::unique_ptr<programming::ProgrammerStateBlock> block_;
    std::unique_ptr<burnstation::CProgrammerApp> app_;
    std::unique_ptr<burnstation::CWriterMainDlg> dlg_;
    std::unique_ptr<burnstation::WriterMainWindow> window_;
};

}  // namespace bstest
