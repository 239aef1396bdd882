// Every example folder carries a project file that the model opens.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "project/workspace.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace project;

TEST(Examples, EveryExampleProjectOpens) {
    plat::MessageRecorder rec;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory()) continue;
        ++seen;
        std::string dir = entry.path().string();
        std::string chip = entry.path().filename().string();
        SCOPED_TRACE(chip);
        CProjectWorkspace ws;
        ASSERT_TRUE(ws.Open(dir + "/demo.pjtx"));
        CQXIdeProject* p = ws.Current();
        EXPECT_EQ(p->m_sTargetChip, chip);
        EXPECT_EQ(p->m_sProjectDirectory, dir);
        EXPECT_EQ(p->m_sOutputDir, dir);
        EXPECT_EQ(p->m_nCrossToolVendor, 0) << "assembler projects: the first tool chain";
        EXPECT_EQ(p->m_wVersion, 22);
        ASSERT_EQ(p->m_listOfSources.size(), 1u);
        EXPECT_EQ(p->m_listOfSources.front().path, dir + "/demo.asm");
        EXPECT_TRUE(plat::FileExists(p->m_listOfSources.front().path));
        EXPECT_EQ(ws.NeedsSave(), 0) << "opening an example changes nothing in it";

        // The project's sources assemble for the project's chip.
        if (!bltest::CanAssemble()) continue;
        bltest::TempDir work;
        for (const PRJSOURCEFILE& s : p->m_listOfSources)
            work.Write(plat::FileNameOf(s.path), plat::ReadFileBytes(s.path).value_or(""));
        plat::RunResult r = bltest::Assemble(work.path(), p->m_sTargetChip, plat::StemOf(p->m_listOfSources.front().path));
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_TRUE(plat::FileExists(work / "demo.obj"));
    }
    EXPECT_GE(seen, 3);
    EXPECT_EQ(rec.count(), 0u) << rec.texts()[0];
}
