// projvault through its exports, loaded from the tool folder as the IDE loads it: what a backup
// holds (checked by a standard unzip), its naming, and the restore with its refusals.
#include <gtest/gtest.h>
#include <zip.h>

#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "projvault/projvault.h"
#include "testing/tempdir.h"

namespace {

using bltest::TempDir;

class ProjvaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::LoadOptions o;
        o.ownDir = bltest::BinDir();
        ASSERT_TRUE(vault.Load("projvault.dll", o)) << vault.errorText();
        backup = vault.Symbol<projvault::BackupQProjectFn>("BackupQProject");
        restore = vault.Symbol<projvault::RestoreQProjectFn>("RestoreQProject");
        clean = vault.Symbol<projvault::CleanRestoreTempFilesFn>("CleanRestoreTempFiles");
        root = vault.Symbol<projvault::GetRestoreRootFn>("GetRestoreRoot");
        ASSERT_TRUE(backup && restore && clean && root);
    }
    void TearDown() override {
        if (clean) clean();
    }

    static std::string List(const std::vector<std::string>& files) {
        std::string out;
        for (const auto& f : files) out += f + '\0';
        return out;
    }
    static std::set<std::string> Entries(const std::string& archive) {
        std::set<std::string> out;
        int error = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        if (!za) return out;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) out.insert(zip_get_name(za, i, 0));
        zip_discard(za);
        return out;
    }

    plat::Module vault;
    projvault::BackupQProjectFn backup = nullptr;
    projvault::RestoreQProjectFn restore = nullptr;
    projvault::CleanRestoreTempFilesFn clean = nullptr;
    projvault::GetRestoreRootFn root = nullptr;
};

TEST_F(ProjvaultTest, BackupHoldsTheListedFilesAndPassesUnzip) {
    TempDir d;
    std::string list = List({d.Write("demo.pjtx", "<project/>"), d.Write("demo.opt", "opt"),
                             d.Write("src/main.asm", "nop\n"), d / "demo.pjt", /* never written */
                             d.Write("demo.opt", "opt")});
    char path[projvault::kPathBufferSize] = {};
    ASSERT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), projvault::kNumberedBackup, path),
              projvault::kBackupDone);
    EXPECT_EQ(std::string(path), d / "Backup/demo_001.zip");
    EXPECT_EQ(Entries(path), (std::set<std::string>{"demo.pjtx", "demo.opt", "src/main.asm"}));
    plat::RunResult r = plat::Run({"unzip", "-t", path});
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The next numbered backup takes the next number; the "last" one has its own name.
    ASSERT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), projvault::kNumberedBackup, path), 0);
    EXPECT_EQ(std::string(path), d / "Backup/demo_002.zip");
    ASSERT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), projvault::kLastBackup, nullptr), 0);
    EXPECT_FALSE(Entries(d / "Backup/demo_last.zip").empty());
}

TEST_F(ProjvaultTest, BackupOfNothingFailsAndLeavesNoArchive) {
    TempDir d;
    std::string list = List({d / "missing.asm"});
    char path[projvault::kPathBufferSize] = {};
    EXPECT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), 0, path), projvault::kBackupFailed);
    EXPECT_EQ(backup(d.path().c_str(), "../x", list.data(), static_cast<int>(list.size()), 0, path), projvault::kBackupFailed);
    plat::RunResult r = plat::Run({"ls", "-A", d / "Backup"});
    EXPECT_EQ(r.output, "");
}

TEST_F(ProjvaultTest, RestoreGivesTheArchivedFilesBelowItsRoot) {
    TempDir d;
    std::string list = List({d.Write("demo.pjtx", "old project"), d.Write("src/main.asm", "old source")});
    char path[projvault::kPathBufferSize] = {};
    ASSERT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), 0, path), 0);
    d.Write("src/main.asm", "new source");

    // No path given: the newest numbered backup of the project.
    const char* files = nullptr;
    int size = 0;
    ASSERT_EQ(restore(d.path().c_str(), "demo", nullptr, &files, &size), 0);
    std::string r = root();
    ASSERT_FALSE(r.empty());
    std::set<std::string> got;
    for (std::string_view all(files, static_cast<size_t>(size)); !all.empty();) {
        size_t end = all.find('\0');
        got.insert(std::string(all.substr(0, end)));
        all.remove_prefix(end + 1);
    }
    EXPECT_EQ(got, (std::set<std::string>{r + "/demo.pjtx", r + "/src/main.asm"}));
    EXPECT_EQ(d.Read(r + "/src/main.asm"), "old source");
    clean();
    EXPECT_EQ(d.Read(r + "/src/main.asm"), "");
    EXPECT_STREQ(root(), "");
}

TEST_F(ProjvaultTest, RestoreRefusesArchivesThatReachOutside) {
    TempDir d;
    for (const char* bad : {"../evil.txt", "/abs.txt", "a/../../evil.txt"}) {
        std::string archive = d / "Backup/demo_001.zip";
        plat::MakeDirectories(d / "Backup");
        std::remove(archive.c_str());
        int error = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(za);
        zip_source_t* src = zip_source_buffer(za, "x", 1, 0);
        ASSERT_GE(zip_file_add(za, bad, src, 0), 0);
        ASSERT_EQ(zip_close(za), 0);
        const char* files = nullptr;
        int size = 0;
        EXPECT_NE(restore(d.path().c_str(), "demo", archive.c_str(), &files, &size), 0) << bad;
        EXPECT_EQ(files, nullptr);
        EXPECT_EQ(size, 0);
    }
    const char* files = nullptr;
    int size = 0;
    EXPECT_NE(restore(d.path().c_str(), "demo", (d / "none.zip").c_str(), &files, &size), 0);
    d.Write("Backup/demo_007.zip", "not a zip");
    EXPECT_NE(restore(d.path().c_str(), "demo", (d / "Backup/demo_007.zip").c_str(), &files, &size), 0);
}

} // namespace
