// Tools > ICP (for development) on the real main window: in the Tools menu, and grayed while no
// adapter of the adapter table is there (opening the menu looks again); the download after a build
// of a chip programmed in circuit; the Build Bar's button, which another brand may leave out.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include "builddriver/builder.h"
#include "builddriver/toolrunner.h"
#include "buildfeature/buildcommands.h"
#include "chipinfo/chipinfo.h"
#include "shelltest/debugwindow.h"
#include "platform/fs.h"
#include "shellapp/oem.h"
#include "shellapp/outputpane.h"
#include "icpfeature/icp.h"
#include "shellapp/frameicphost.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

class IcpWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"simulator.so"});
        if (IsSkipped()) return;
        bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
        messages_.Clear();
    }
};

TEST_F(IcpWindowTest, TheCommandIsInTheToolsMenuAndGrayedWithoutAnAdapter) {
    QMenu* tools = frame_->Menu("&Tools");
    ASSERT_NE(tools, nullptr);
    QAction* icp = frame_->Action(kIcpDevelopment);
    ASSERT_NE(icp, nullptr);
    EXPECT_TRUE(tools->actions().contains(icp));
    EXPECT_EQ(icp->text(), "ICP (for development)");
    ASSERT_NE(frame_->IcpProgramming(), nullptr);
    emit tools->aboutToShow();
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->IcpProgramming()->IcpSupport());
    EXPECT_FALSE(icp->isEnabled());
    EXPECT_FALSE(Choose(kIcpDevelopment));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_FALSE(frame_->MonitorBusy());
}

// A chip whose chip file has a USEICP line is programmed in circuit after a build: without ICP
// support (no adapter of the table) the download says so by the adapter's name; the same chip
// without the line goes to the downloader.
TEST_F(IcpWindowTest, AChipProgrammedInCircuitIsDownloadedByTheEngineAfterABuild) {
    auto plain = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX66X50.cfg.txt");
    ASSERT_TRUE(plain);
    const size_t program = plain->find("\n[PROGRAM]");
    ASSERT_NE(program, std::string::npos);
    std::string withIcp = *plain;
    withIcp.insert(withIcp.find('\n', program + 1) + 1, "USEICP, 1, 1, 2, 4810, 2, 80\r\n");
    struct Case {
        const char* what;
        const std::string& text;
        std::string line;
    } cases[] = {
        {"USEICP", withIcp, "Error:'Tapbridge' not support ICP Program"},
        {"no USEICP", *plain, "Error(Q1001) : Cannot find 'flashfeed.so'"},
    };
    bltest::ScopedEnv bin("QXBIN", dir_.path().c_str());
    chipinfo::CChipInfo& chip = frame_->BuildChip();
    frame_->Monitor().m_bConnected = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chip.LoadCfgText("QX66X50", c.text), 0);
        build::CQBuilder b(frame_->Build().Host(), frame_->GetCurrentProject(), &chip);
        b.m_downloadLines.push_back("/MCU=QX66X50 \"demo.tsk\"");
        frame_->BuildOutput()->Clear();
        EXPECT_EQ(build::RunDownloadPhase(b), 0);
        const QStringList lines = frame_->BuildOutput()->Lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.back().toStdString(), c.line);
    }
    frame_->Monitor().m_bConnected = false;
    EXPECT_FALSE(frame_->MonitorBusy());
}

class IcpButtonTest : public shelltest::ShellTest {
protected:
    void TearDown() override { Brand() = saved_; }
    OemBrand saved_ = Brand();
};

TEST_F(IcpButtonTest, TheBuildBarHasTheButtonUnlessAnotherBrandLeavesItOut) {
    struct Case {
        int ownBrand, needButton;
        bool shown;
    } cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownBrand * 10 + c.needButton);
        Brand() = saved_;
        Brand().m_bOwnBrand = c.ownBrand;
        Brand().m_bNeedIcpButton = c.needButton;
        if (!c.ownBrand) {
            Brand().m_strPrefix = "NW";
            Brand().m_strCompany = "Northwind";
        }
        std::unique_ptr<shelltest::MainWindow> frame = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame, nullptr);
        QAction* icp = frame->Action(kIcpDevelopment);
        ASSERT_NE(icp, nullptr);
        EXPECT_EQ(frame->ToolBar(166)->actions().contains(icp), c.shown);
        // Another language: the bar as it was.
        frame->ReloadUiTexts();
        EXPECT_EQ(frame->ToolBar(166)->actions().contains(icp), c.shown);
    }
}

} // namespace
