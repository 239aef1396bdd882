// Tools > ICP (for development) on the real main window: in the Tools menu, and grayed while no
// adapter of the adapter table is there (opening the menu looks again).
#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "debugwindow.h"
#include "shellapp/icp.h"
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
    ASSERT_NE(IcpOf(frame_.get()), nullptr);
    emit tools->aboutToShow();
    frame_->UpdateCommandUi();
    EXPECT_FALSE(IcpOf(frame_.get())->IcpSupport());
    EXPECT_FALSE(icp->isEnabled());
    EXPECT_FALSE(Choose(kIcpDevelopment));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_FALSE(frame_->MonitorBusy());
}

} // namespace
