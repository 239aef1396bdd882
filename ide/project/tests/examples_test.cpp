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

// Opens the project files found under the examples folder through CProjectWorkspace and checks
// that the model reads them without a message. The first test takes the project in each folder
// directly below examples, compares it with the folder's name and place, and assembles its source
// where an assembler is available. The second walks the whole tree and checks that saving settles
// at once, in the XML and in the binary form. Files are written in temporary folders, so the
// examples themselves stay as they are.
TEST(Examples, EveryExampleProjectOpens) {
    plat::MessageRecorder rec;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory()) continue;
        ++seen;
        std::string dir = entry.path().string();
        // The folder's name is also the name of the chip that its project has to target.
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
        // An ASSERT, because the next line calls front(), which is undefined on an empty list.
        ASSERT_EQ(p->m_listOfSources.size(), 1u);
        EXPECT_EQ(p->m_listOfSources.front().path, dir + "/demo.asm");
        EXPECT_TRUE(plat::FileExists(p->m_listOfSources.front().path));
        EXPECT_EQ(ws.NeedsSave(), 0) << "opening an example changes nothing in it";

        // The project's sources assemble for the project's chip.
        if (!bltest::CanAssemble()) continue;
        bltest::TempDir work;
        // The sources are copied so that demo.obj lands in the temporary folder and not among the
        // examples. A source that cannot be read becomes an empty file.
        for (const PRJSOURCEFILE& s : p->m_listOfSources)
            work.Write(plat::FileNameOf(s.path), plat::ReadFileBytes(s.path).value_or(""));
        plat::RunResult r = bltest::Assemble(work.path(), p->m_sTargetChip, plat::StemOf(p->m_listOfSources.front().path));
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_TRUE(plat::FileExists(work / "demo.obj"));
    }
    // A loop that found no folders would pass without checking anything; this keeps that from
    // going unnoticed.
    EXPECT_GE(seen, 3);
    // The streamed text is evaluated just when the comparison fails, so texts()[0] is not reached
    // while the list is empty.
    EXPECT_EQ(rec.count(), 0u) << rec.texts()[0];
}

// Each example project file (the C and panel projects below the chip folders too) reads and writes
// back unchanged: saved once, reopened and saved again it gives the same bytes, in both forms.
TEST(Examples, EveryExampleProjectFileRoundTrips) {
    plat::MessageRecorder rec;
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".pjtx") continue;
        ++seen;
        SCOPED_TRACE(entry.path().string());
        bltest::TempDir work;
        // All the regular files beside the project are copied, because SaveXml writes to the path
        // that was opened and the project refers to its neighbours.
        for (const auto& f : std::filesystem::directory_iterator(entry.path().parent_path()))
            if (f.is_regular_file())
                work.Write(f.path().filename().string(), plat::ReadFileBytes(f.path().string()).value_or(""));
        std::string file = work / entry.path().filename().string();

        CProjectWorkspace ws;
        ASSERT_TRUE(ws.Open(file));
        // The first save may lay the file out differently from the example, so the comparison is
        // between the first and the second save and not with the original bytes.
        ASSERT_EQ(ws.SaveXml(), 1);
        std::string saved = work.Read(file);
        plat::ArchiveWriter binary;
        ws.Current()->Serialize(binary);

        CProjectWorkspace again;
        ASSERT_TRUE(again.Open(file));
        ASSERT_EQ(again.SaveXml(), 1);
        EXPECT_EQ(work.Read(file), saved);
        EXPECT_EQ(again.Current()->m_listOfSources, ws.Current()->m_listOfSources);

        plat::ArchiveWriter binaryAgain;
        again.Current()->Serialize(binaryAgain);
        EXPECT_EQ(binaryAgain.data(), binary.data());

        // The binary form drops empty watch lists, so its own round trip starts from a read of it.
        CQXIdeProject fromBinary;
        // The path names a .pjt in the same folder, so the project's directory and its sources
        // still match and the read has nothing to relocate.
        fromBinary.Serialize(binary.data(), work / "demo.pjt");
        plat::ArchiveWriter once;
        fromBinary.Serialize(once);
        CQXIdeProject reread;
        reread.Serialize(once.data(), work / "demo.pjt");
        plat::ArchiveWriter twice;
        reread.Serialize(twice);
        // The bytes of the first save from a binary read must equal those of the second: whatever
        // the format drops is gone after one read, and nothing more is lost after that.
        EXPECT_EQ(twice.data(), once.data());
        ASSERT_EQ(reread.m_listOfSources.size(), ws.Current()->m_listOfSources.size());
        EXPECT_EQ(reread.m_listOfSources.back().path, ws.Current()->m_listOfSources.back().path);
    }
    EXPECT_GE(seen, 8);
    EXPECT_EQ(rec.count(), 0u) << rec.texts()[0];
}
