// The source backup: copies of changed documents beside their files or in the project's backup
// folder, the index that lists them (with the long count form), and the copies taken away when a
// document is saved, its changes are thrown away or the IDE ends normally.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "editor/sourcebackup.h"
#include "platform/fs.h"
#include "testing/tempdir.h"

using namespace editor;

namespace {

struct Doc {
    CCrystalTextBuffer buffer;
    bool pending = false;
    BackupDocument doc;
    Doc(const std::string& path, const std::string& title, std::u16string_view text) {
        buffer.InitNew();
        buffer.InsertTextWithUndo(nullptr, 0, 0, text, nullptr, CE_ACTION_TYPING);
        pending = true;
        doc = {path, title, &buffer, &pending};
    }
};

TEST(SourceBackup, CopiesIndexAndDiscards) {
    bltest::TempDir dir;
    CSourceBackup b;
    ASSERT_TRUE(b.EnsureFolder(dir.path()));
    EXPECT_TRUE(plat::DirectoryExists(dir / "$$BackupFiles$$"));
    Doc a(dir / "a.c", "a.c", u"int a;\r\n\u00e9");
    Doc untitled("", "Untitled1", u"x");
    EXPECT_FALSE(b.SaveModified({a.doc, untitled.doc})) << "not started: nothing";
    EXPECT_FALSE(plat::FileExists(dir / "a.c.$$bak$$"));

    b.Start();
    ASSERT_TRUE(b.SaveModified({a.doc, untitled.doc}));
    EXPECT_EQ(dir.Read("a.c.$$bak$$"), "int a;\r\n\xC3\xA9");
    EXPECT_EQ(dir.Read("$$BackupFiles$$/Untitled1.$$bak$$"), "x");
    EXPECT_FALSE(a.pending);
    EXPECT_EQ(b.Index().at(dir / "a.c.$$bak$$"), 1);
    EXPECT_EQ(b.Index().at(dir / "$$BackupFiles$$/Untitled1.$$bak$$"), 0);
    EXPECT_EQ(b.GetDocumentName(dir / "$$BackupFiles$$/Untitled1.$$bak$$", 0), "Untitled1");
    EXPECT_EQ(b.GetDocumentName(dir / "a.c.$$bak$$", 1), dir / "a.c");

    // The index as read back by the next start.
    CSourceBackup next;
    ASSERT_TRUE(next.EnsureFolder(dir.path()));
    ASSERT_TRUE(next.ReadIndex());
    EXPECT_EQ(next.Index(), b.Index());

    // An unedited document is not copied again; an edited one is.
    dir.Write("a.c.$$bak$$", "stale");
    b.SaveModified({a.doc});
    EXPECT_EQ(dir.Read("a.c.$$bak$$"), "stale");
    a.buffer.InsertTextWithUndo(nullptr, 0, 0, u"/", nullptr, CE_ACTION_TYPING);
    a.pending = true;
    b.SaveModified({a.doc});
    EXPECT_EQ(dir.Read("a.c.$$bak$$"), "/int a;\r\n\xC3\xA9");

    // Saved or thrown away: the copy goes; with the last one the index goes too.
    b.DiscardBackup(a.doc);
    EXPECT_FALSE(plat::FileExists(dir / "a.c.$$bak$$"));
    EXPECT_TRUE(plat::FileExists(b.GetIndexPath()));
    b.DiscardFile(dir / "$$BackupFiles$$/Untitled1.$$bak$$");
    EXPECT_FALSE(plat::FileExists(dir / "$$BackupFiles$$/Untitled1.$$bak$$"));
    EXPECT_FALSE(plat::FileExists(b.GetIndexPath()));

    // A normal end leaves neither copies nor index.
    a.pending = untitled.pending = true;
    b.SaveModified({a.doc, untitled.doc});
    b.DeleteAll();
    EXPECT_FALSE(plat::FileExists(dir / "a.c.$$bak$$"));
    EXPECT_FALSE(plat::FileExists(b.GetIndexPath()));
    EXPECT_TRUE(b.Index().empty());
}

TEST(SourceBackup, IndexFileForms) {
    std::map<std::string, int> one{{"/p/a.c.$$bak$$", 1}};
    std::string bytes = CSourceBackup::StoreIndex(one);
    // Count, then the UTF-16 marker, the length in units, the text and the kind.
    std::string expected("\x01\x00\xFF\xFE\xFF\x0E", 6);
    for (char c : std::string("/p/a.c.$$bak$$")) expected += std::string{c, '\0'};
    expected += std::string("\x01\x00\x00\x00", 4);
    EXPECT_EQ(bytes, expected);

    std::map<std::string, int> many;
    for (int i = 0; i < 70000; ++i) many["/p/" + std::to_string(i) + ".c.$$bak$$"] = i % 2;
    std::string big = CSourceBackup::StoreIndex(many);
    EXPECT_EQ(big.substr(0, 6), std::string("\xFF\xFF\x70\x11\x01\x00", 6)) << "70000 after the escape";
    std::map<std::string, int> back;
    ASSERT_TRUE(CSourceBackup::LoadIndex(big, &back));
    EXPECT_EQ(back, many);
    // Cut short or claiming more than it holds: not an index.
    EXPECT_FALSE(CSourceBackup::LoadIndex(bytes.substr(0, bytes.size() - 2), &back));
    EXPECT_FALSE(CSourceBackup::LoadIndex(std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6), &back));
}

// The copies are offered only after a run crashed on the project: a run that is gone left its note,
// one that still runs or ended normally did not count, nor does a note for another folder.
TEST(SourceBackup, RunNotesTellACrashFromANormalEnd) {
    bltest::TempDir dir;
    dir.Write("a/x.c", "");
    dir.Write("b/x.c", "");
    const std::string a = dir / "a", b = dir / "b", notes = dir / "notes";
    ASSERT_TRUE(plat::MakeDirectories(notes));
    const std::string boot = plat::ReadFileBytes("/proc/sys/kernel/random/boot_id").value_or("");
    const auto note = [&](const std::string& name, const std::string& bootId, long pid, const std::string& folder) {
        dir.Write("notes/backup-run-" + name, bootId.substr(0, bootId.find('\n')) + "\n" + std::to_string(pid) + "\n" + folder + "\n");
    };
    BackupRunNotes runs(notes);

    // This run's own note is no crash; its normal end takes it away.
    ASSERT_TRUE(runs.Note(a + "/"));
    EXPECT_FALSE(runs.CrashedOn(a));
    runs.Drop();
    EXPECT_FALSE(plat::FileExists(notes + "/backup-run-" + std::to_string(::getpid())));

    // A run that still runs (a child of this very program) has its project open: no crash.
    const pid_t alive = ::fork();
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    note("alive", boot, alive, a);
    EXPECT_FALSE(runs.CrashedOn(a));
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    // Killed, it is gone: a crash on that project, and on no other.
    EXPECT_TRUE(runs.CrashedOn(a));
    EXPECT_TRUE(runs.CrashedOn(a + "/./"));
    EXPECT_FALSE(runs.CrashedOn(b));
    runs.DropCrashed(a);
    EXPECT_FALSE(runs.CrashedOn(a));

    // A note of an earlier boot is a crash (a power cut) whatever runs under its number now.
    note("old", "another-boot", ::getpid(), b);
    EXPECT_TRUE(runs.CrashedOn(b));
    runs.DropCrashed(b);
    EXPECT_FALSE(runs.CrashedOn(b));
    // Without a folder for the notes nothing is noted and nothing is taken for a crash.
    BackupRunNotes none{std::string()};
    EXPECT_FALSE(none.Note(a));
    EXPECT_FALSE(none.CrashedOn(a));
}

} // namespace
