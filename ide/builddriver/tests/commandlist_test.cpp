// The builders' command list: empty when a builder is made, and every build starts from empty
// lists, so nothing of an earlier build runs again.
#include <filesystem>

#include "buildfixture.h"

using namespace build;
using buildtest::BuildFixture;

namespace {

class CommandList : public BuildFixture {
protected:
    void TearDown() override {
        SetCommandRunner(nullptr);
        BuildFixture::TearDown();
    }
};

template <class Builder>
void SecondBuildStartsEmpty(BuildHost& host, project::CQXIdeProject& p, chipinfo::CChipInfo& chip) {
    Builder b(host, &p, &chip);
    EXPECT_TRUE(b.m_cmdList.m_listCommands.empty());
    EXPECT_TRUE(b.m_cmdList.m_listDownload.empty());
    std::vector<std::pair<size_t, size_t>> seen;
    SetCommandRunner([&seen](CQBuilder& builder, bool) {
        seen.emplace_back(builder.m_cmdList.m_listCommands.size(), builder.m_cmdList.m_listDownload.size());
        return 1;
    });
    ASSERT_EQ(b.Build(BuildJob::kProject, true, ""), 1);
    ASSERT_EQ(b.Build(BuildJob::kProject, true, ""), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[0].first, 0u);
    EXPECT_EQ(seen[1], seen[0]) << "the second build ran only its own commands";
    EXPECT_EQ(&b.m_commands, &b.m_cmdList.m_listCommands);
}

TEST_F(CommandList, EachBuildStartsFromEmptyLists) {
    AddSource("demo.asm", "; program\n");
    p.m_bStandAlone = 1;  // a BOT file: a download line as well
    SecondBuildStartsEmpty<CQBuilder>(host, p, chip);
    SecondBuildStartsEmpty<CQEBuilder>(host, p, chip);
}

} // namespace
