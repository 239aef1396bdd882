// The chip set-up of the current project as the features that follow its chip see it, and the
// marks it leaves for the next build.
#include "projectfeature/projectstate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

class ChipSetUp : public ::testing::Test {
protected:
    ChipSetUp() : setup_(&services_, {}) {
        setup_.OnChipRead([this] { told_.push_back("read " + setup_.BuildChip().m_sMcuName); });
        setup_.OnChipLoaded([this] { told_.push_back("loaded"); });
        setup_.OnProjectSetUp([this](bool hasChip) { told_.push_back(hasChip ? "set up" : "set up, no chip"); });
    }
    ~ChipSetUp() override { std::filesystem::current_path(folder_); }

    std::vector<std::string> Run(bool full) {
        told_.clear();
        setup_.LoadProjectChip(false, full);
        return told_;
    }

    std::filesystem::path folder_ = std::filesystem::current_path();
    bltest::TempDir dir_;
    bltest::ScopedEnv chips_{"QXCFG", bltest::ChipsDir().c_str()};
    plat::MessageRecorder messages_;
    idecore::FrameServices services_;
    ProjectSetup setup_;
    std::vector<std::string> told_;
};

TEST_F(ChipSetUp, FollowersAreToldInTheirOrderAndTheBuildMarksAreReset) {
    using Told = std::vector<std::string>;
    // The placeholder project has no chip: only the end of a full set-up is told.
    EXPECT_EQ(Run(true), (Told{"set up, no chip"}));
    EXPECT_EQ(Run(false), Told{});

    project::CQXIdeProject* p = setup_.CurrentProject();
    ASSERT_NE(p, nullptr);
    p->m_bDefault = 0;
    p->m_sTargetChip = "QX48R30";
    p->m_sProjectDirectory = dir_.path();
    setup_.m_bBuildReady = 1;
    setup_.m_bProjectChanged = 0;
    setup_.m_bRebuildNeeded = 1;
    EXPECT_EQ(Run(true), (Told{"read QX48R30", "loaded", "set up"}));
    EXPECT_EQ(setup_.m_bBuildReady, 0);
    EXPECT_EQ(setup_.m_bProjectChanged, 1);
    EXPECT_FALSE(setup_.TakeRebuildNeeded()) << "a full set-up starts the marks afresh";
    EXPECT_EQ(Run(false), (Told{"read QX48R30", "loaded"}));
    EXPECT_TRUE(messages_.texts().empty());

    // A chip whose file cannot be read is said, and nobody is told.
    p->m_sTargetChip = "QXNOSUCH";
    EXPECT_EQ(Run(true), Told{});
    EXPECT_EQ(messages_.texts().size(), 1u);
}

} // namespace
