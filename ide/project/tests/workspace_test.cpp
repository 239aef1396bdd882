// The workspace: open with the binary fallback, moved workspaces, refused files, safe saves.
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/workspace.h"
#include "testing/tempdir.h"

using namespace project;

namespace {

// Saves a one-project workspace for `name` in `folder` with one source; returns its path.
std::string MakeProject(const bltest::TempDir& dir, const std::string& folder, const std::string& name) {
    dir.Write(folder + "/main.asm", "nop\n");
    CProjectWorkspace ws;
    // A new workspace already holds one default project, so none needs adding; SetProjectPath
    // gives it the folder and name it is saved under.
    CQXIdeProject* p = ws.Current();
    p->SetProjectPath(dir / (folder + "/" + name + ".pjtx"));
    p->m_sTargetChip = "QX48C10";
    p->AddSourceFile(dir / (folder + "/main.asm"));
    EXPECT_EQ(ws.SaveAll(), 1);
    return dir / (folder + "/" + name + ".pjtx");
}

} // namespace

TEST(Workspace, EmptyWorkspaceHoldsOneDefaultProject) {
    plat::MessageRecorder rec;
    CProjectWorkspace ws;
    ASSERT_EQ(ws.m_listProjects.size(), 1u);
    EXPECT_EQ(ws.Current(), ws.First());
    EXPECT_EQ(ws.First()->m_bDefault, 1);
    EXPECT_EQ(ws.NeedsSave(), 0);
    EXPECT_EQ(ws.SaveAll(), 1);
    // The one remaining project cannot be removed, which keeps First() and Current() usable in a
    // workspace that has been emptied.
    EXPECT_EQ(ws.RemoveProject(ws.First()), 0);
    // Choosing the project that is already current succeeds without marking the workspace as
    // modified.
    EXPECT_EQ(ws.SetCurrentProject(ws.First()), 1);
    EXPECT_EQ(ws.m_bModified, 0);
    EXPECT_EQ(rec.count(), 0u);
}

TEST(Workspace, SaveWritesBothFormsAndTheWindowStateFile) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string path = MakeProject(dir, "w", "a");
    EXPECT_TRUE(plat::FileExists(path));
    // The .pjt file is the binary form beside the XML, and the .pjw file holds the window state.
    // SaveAll writes all three under one base name.
    EXPECT_TRUE(plat::FileExists(dir / "w/a.pjt"));
    EXPECT_TRUE(plat::FileExists(dir / "w/a.pjw"));
    // The streamed text is evaluated only when the check fails, so indexing the message list does
    // no harm while it is empty.
    EXPECT_EQ(rec.count(), 0u) << rec.texts()[0];

    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(path));
    CQXIdeProject* p = ws.Current();
    EXPECT_EQ(p->m_sTargetChip, "QX48C10");
    ASSERT_EQ(p->m_listOfSources.size(), 1u);
    // Opening through the workspace gives absolute source paths, unlike OpenXml on a single
    // project, which leaves them in the stored "./" form.
    EXPECT_EQ(p->m_listOfSources.front().path, dir / "w/main.asm");
    EXPECT_EQ(p->m_bMoved, 0);
    EXPECT_EQ(FindProjectByName(ws, "A"), p);
    // Paths are compared without regard to case, so the upper-case spelling counts as the same
    // project and no second copy is added.
    EXPECT_EQ(ws.AddProject(plat::ToUpperAscii(path)) , nullptr) << "already in the workspace";
}

TEST(Workspace, UnreadableXmlFallsBackToTheBinaryFile) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string path = MakeProject(dir, "w", "a");
    // The XML breaks off inside a tag while the binary file beside it stays whole.
    dir.Write("w/a.pjtx", "<QXIDE><CQXIdeProject");
    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(path));
    // The path stays the .pjtx that was asked for, although the settings came from the .pjt.
    EXPECT_EQ(ws.m_sPath, path);
    EXPECT_EQ(ws.Current()->m_sTargetChip, "QX48C10");
    EXPECT_EQ(rec.count(), 0u);
}

TEST(Workspace, DamagedFilesAreRefusedAndLeftAsTheyAre) {
    bltest::TempDir dir;
    std::string path = MakeProject(dir, "w", "a");
    // An intact copy is kept to cut in half for the second case: a file that starts correctly and
    // ends too soon.
    std::string binary = dir.Read("w/a.pjt");
    // With the XML unreadable, each open below has to turn to the binary file.
    dir.Write("w/a.pjtx", "not xml");
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"QXPRJ....", "Invalid project file! (7)"},
        {binary.substr(0, binary.size() / 2), "Invalid project file! (3)"},
    };
    for (const Case& c : cases) {
        dir.Write("w/a.pjt", c.bytes);
        plat::MessageRecorder rec;
        CProjectWorkspace ws;
        EXPECT_FALSE(ws.Open(path));
        EXPECT_EQ(rec.texts(), std::vector<std::string>{c.message});
        // A refused open must not write: both files still hold the bytes they had, so the user can
        // try to recover them.
        EXPECT_EQ(dir.Read("w/a.pjt"), c.bytes);
        EXPECT_EQ(dir.Read("w/a.pjtx"), "not xml");
        CQXIdeProject p;
        rec.Clear();
        // Reading into a single project fails in the same way, with one message and a return of 0.
        EXPECT_EQ(Load(p, path), 0);
        EXPECT_EQ(rec.count(), 1u);
    }
    // No binary file beside a damaged one: the open fails without a word (its caller says that the
    // project did not open); a project read into the workspace says which file it could not open.
    ::unlink((dir / "w/a.pjt").c_str());
    // The first path has a damaged .pjtx and no .pjt; the second has neither file.
    for (const std::string& p : {path, dir / "w/missing.pjtx"}) {
        SCOPED_TRACE(p);
        plat::MessageRecorder rec;
        CProjectWorkspace ws;
        EXPECT_FALSE(ws.Open(p));
        EXPECT_EQ(rec.count(), 0u);
        CQXIdeProject q;
        EXPECT_EQ(Load(q, p), 0);
        // Dropping the last letter turns a.pjtx into a.pjt: the message names the binary file, the
        // last one tried.
        EXPECT_EQ(rec.texts(), std::vector<std::string>{FileErrorText(p.substr(0, p.size() - 1), false)});
    }
    EXPECT_EQ(dir.Read("w/a.pjtx"), "not xml");
}

TEST(Workspace, FailedSaveLeavesTheOldFileWhole) {
    bltest::TempDir dir;
    std::string path = MakeProject(dir, "w", "a");
    std::string before = dir.Read("w/a.pjtx");
    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(path));
    ws.Current()->m_sTargetChip = "QX66X50";
    // Assigning a member directly does not mark the project, so the mark is set by hand for
    // SaveAll to have work.
    ws.Current()->m_bModified = 1;
    // A file-size limit makes every write of more than a few bytes fail, for root as well.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default a write past the size limit ends the process with SIGXFSZ. With the signal
    // ignored, the write returns an error that the save code can handle.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, because an ordinary user could not raise the hard one again
    // afterwards.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    plat::MessageRecorder rec;
    // The result is kept and checked once the limit is back, since the limit holds for the whole
    // process, including files the test run itself writes.
    int saved = ws.SaveAll();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(rec.texts().empty());
    EXPECT_EQ(dir.Read("w/a.pjtx"), before);
    EXPECT_EQ(ws.Current()->m_bModified, 1) << "the modified flags stay set";
}

TEST(Workspace, MovedWorkspaceOpensWithEveryProjectRelocated) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    {
        // The inner scope ends this workspace before its folder is renamed, so the second one
        // knows nothing but the files.
        CProjectWorkspace ws;
        CQXIdeProject* first = ws.Current();
        dir.Write("old/main.asm", "x");
        dir.Write("old/lib2/l.asm", "x");
        dir.Write("old/lib3/m.asm", "x");
        first->SetProjectPath(dir / "old/w.pjtx");
        first->AddSourceFile(dir / "old/main.asm");
        for (const char* n : {"lib2", "lib3"}) {
            ws.m_listProjects.push_back(std::make_unique<CQXIdeProject>());
            CQXIdeProject* p = ws.m_listProjects.back().get();
            // A project put into the list by hand needs its link to the workspace set by hand too.
            p->m_pWorkspace = &ws;
            p->SetProjectPath(dir / ("old/" + std::string(n) + "/" + n + ".pjtx"));
            // The fourth letter of the name picks the source: lib2 gets l.asm and lib3 gets m.asm,
            // matching the files written above.
            p->AddSourceFile(dir / ("old/" + std::string(n) + (n[3] == '2' ? "/l.asm" : "/m.asm")));
        }
        ws.m_bModified = 1;
        ASSERT_EQ(ws.SaveAll(), 1);
    }
    // Renaming the top folder moves all three projects together, so their places relative to each
    // other still hold while the stored absolute folders are out of date.
    ASSERT_EQ(::rename((dir / "old").c_str(), (dir / "moved").c_str()), 0);
    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(dir / "moved/w.pjtx"));
    ASSERT_EQ(ws.m_listProjects.size(), 3u);
    auto it = ws.m_listProjects.begin();
    EXPECT_EQ((*it)->m_bMoved, 1);
    EXPECT_EQ((*it)->m_listOfSources.front().path, dir / "moved/main.asm");
    ++it;
    // The second project is found and relocated as well, with its folder, its own file path and
    // its source all under the new top folder.
    EXPECT_EQ((*it)->m_bMoved, 1);
    EXPECT_EQ((*it)->m_sProjectDirectory, dir / "moved/lib2");
    EXPECT_EQ((*it)->GetFilePath(), dir / "moved/lib2/lib2.pjtx");
    EXPECT_EQ((*it)->m_listOfSources.front().path, dir / "moved/lib2/l.asm");
    EXPECT_EQ(rec.count(), 0u) << rec.texts()[0];
}

TEST(Workspace, RemovingTheCurrentProjectMakesTheFirstCurrent) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string a = MakeProject(dir, "a", "a");
    std::string b = MakeProject(dir, "b", "b");
    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(a));
    CQXIdeProject* added = ws.AddProject(b);
    ASSERT_NE(added, nullptr);
    // Adding a project leaves the workspace's mark unset here; making it current is what sets the
    // mark.
    EXPECT_EQ(ws.m_bModified, 0);
    EXPECT_EQ(ws.SetCurrentProject(added), 1);
    EXPECT_EQ(ws.m_bModified, 1);
    // The list owns its projects, so `added` must not be used after this call.
    EXPECT_EQ(ws.RemoveProject(added), 1);
    EXPECT_EQ(ws.Current(), ws.First());
}

// A project marked changed whose settings are as its file holds them has nothing to save, and
// saving it writes nothing; a setting that differs, or a file that is gone, has.
TEST(Workspace, MarkedButAsItsFileHoldsItNeedsNoSave) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    const std::string path = MakeProject(dir, "w", "a");
    CProjectWorkspace ws;
    ASSERT_TRUE(ws.Open(path));
    CQXIdeProject* p = ws.Current();
    // Opened, the project fills in what its file left out (its watch lists): one save writes them.
    p->m_bModified = 1;
    EXPECT_EQ(ws.NeedsSave(), 1);
    ASSERT_EQ(ws.SaveAll(), 1);
    const std::string before = dir.Read("w/a.pjtx");

    p->m_bModified = 1;
    // The mark alone does not decide: the settings are compared with the file, and right after a
    // save they agree.
    EXPECT_EQ(ws.NeedsSave(), 0);
    p->m_bListFile = p->m_bListFile ? 0 : 1;
    EXPECT_EQ(ws.NeedsSave(), 1);
    // Flipping the flag back brings the project in line with its file again, so no save is needed
    // although it was changed twice.
    p->m_bListFile = p->m_bListFile ? 0 : 1;
    EXPECT_EQ(ws.NeedsSave(), 0);
    ws.m_bModified = 1;
    EXPECT_EQ(ws.NeedsSave(), 0) << "the workspace's own mark, its list unchanged";
    EXPECT_EQ(ws.SaveAll(), 1);
    EXPECT_EQ(dir.Read("w/a.pjtx"), before);

    p->m_bModified = 1;
    std::filesystem::remove(path);
    // The settings are the same as before, but without a file there is nothing to compare them
    // with and the project has to be written.
    EXPECT_EQ(ws.NeedsSave(), 1) << "a project file that is gone";
    EXPECT_EQ(rec.count(), 0u);
}
