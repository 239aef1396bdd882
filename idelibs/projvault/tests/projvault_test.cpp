// projvault: the archive names and numbers, the backup list file's bytes, the backup and the
// restore against a recording stand-in for the dialogs, and the exports as the IDE loads them.
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "backuplist.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "projvault/projvault.h"
#include "testing/bytes.h"
#include "testing/tempdir.h"
#include "vault.h"

namespace {

using bltest::TempDir;
using namespace projvault;

// Answers the dialogs as told and records the messages.
struct FakeUi : VaultUi {
    // False stands for Cancel in both dialogs.
    bool confirm = true;
    std::string description = "first state";
    // The archive's bare file name, as the Restore dialog would return it.
    std::string choice;
    // The archive names offered for a description, with "restore" for each Restore dialog, in the
    // order they came.
    std::vector<std::string> asked, messages;
    bool AskDescription(const std::string& archiveName, std::string* d) override {
        asked.push_back(archiveName);
        *d = description;
        return confirm;
    }
    // Returns true even when TakeChosenBackup finds the archive gone, unlike the real dialog,
    // which stays open. That is how the tests reach Restore's own check of the file.
    bool ChooseBackup(CBackupFileListCol& list, const std::string& folder, std::string* name) override {
        asked.push_back("restore");
        if (!confirm) return false;
        *name = choice;
        // The user presses Restore once, whatever it finds.
        TakeChosenBackup(*this, list, folder, choice);
        return true;
    }
    void Message(const std::string& text) override { messages.push_back(text); }
};

// The entry names as a set, so their order is not compared. An archive that cannot be opened gives
// an empty set, which fails a comparison with expected names.
std::set<std::string> Entries(const std::string& archive) {
    std::set<std::string> out;
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) out.insert(zip_get_name(za, i, 0));
    zip_discard(za);
    return out;
}

// The local date in the form the archive names and the list keys use, taken from the same clock
// and time zone as Backup.
std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char b[16];
    std::strftime(b, sizeof b, "%Y%m%d", &t);
    return b;
}

// Years count from 1900 and months from 0 in std::tm: 27 December 2026 is stored as 126, 11, 27.
// NextArchiveName reads only these three fields.
std::tm Day(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d;
    return t;
}

// Builds an archive with entry names exactly as given, which WriteArchive would not produce, such
// as "../evil.txt". It returns void because the ASSERT macros leave the function with a plain
// return.
void WriteZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    plat::MakeDirectories(plat::DirOf(archive));
    std::remove(archive.c_str());
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(za);
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them only in
        // zip_close, so the entries must outlive that call.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// The number is -1 for a name without the .zip ending and 0 when the ending is there but no digits
// stand before it. The date key does not depend on the ending: the last case has a key but no
// number.
TEST(ArchiveNames, NumberAndDateKey) {
    struct Case {
        const char* name;
        int number;
        const char* key;
    } cases[] = {
        {"demo_20261227_004.ZIP", 4, "20261227"}, {"my_demo_20200101_012.zip", 12, "20200101"},
        {"demo_last.ZIP", 0, ""},                  {"demo_20261227_x.ZIP", 0, "20261227"},
        {"demo.ZIP", -1, ""},                      {"demo_20261227_004", -1, "20261227"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackupNumber(c.name), c.number) << c.name;
        EXPECT_EQ(BackupDateKey(c.name), c.key) << c.name;
    }
}

TEST(ArchiveNames, TheDaysNextNumber) {
    TempDir d;
    // An empty folder starts the day at 000.
    EXPECT_EQ(NextArchiveName(d.path(), "demo", Day(2026, 12, 27)), "demo_20261227_000.ZIP");
    d.Write("demo_20261227_000.ZIP", "");
    d.Write("demo_20261227_003.zip", "");
    d.Write("demo_20261226_009.ZIP", "");  // another day
    d.Write("other_20261227_007.ZIP", "");
    d.Write("demo_20261227_008.txt", "");
    // Only 000 and 003 belong to demo on that day, so the next is 004 and the gap at 001 stays.
    // The 007 is another project's and the 008 is no archive.
    EXPECT_EQ(NextArchiveName(d.path(), "demo", Day(2026, 12, 27)), "demo_20261227_004.ZIP");
    // The other day counts by itself: its one archive has 009, so 010 follows.
    EXPECT_EQ(NextArchiveName(d.path(), "demo", Day(2026, 12, 26)), "demo_20261226_010.ZIP");
    EXPECT_EQ(NextArchiveName(d.path(), "demo", Day(2027, 1, 1)), "demo_20270101_000.ZIP");
}

TEST(BackupList, BytesOfTheFile) {
    // The path is never opened, as this test only serialises in memory.
    CBackupFileListCol list("unused", true);
    list.AddBackup("d_20201012_000.ZIP", "ab");
    EXPECT_EQ(bltest::Hex(list.Serialize()),
              "00 00 00 00 01 00 00 00 08 32 30 32 30 31 30 31 32 00 00 00 00 01 00 00 00 "
              "00 00 00 00 12 64 5F 32 30 32 30 31 30 31 32 5F 30 30 30 2E 5A 49 50 02 61 62");
    // A description of 255 characters or more takes the three-byte length.
    std::string longer(300, 'x');
    longer[0] = '\n';
    list.AddBackup("d_20201012_001.ZIP", longer);
    // The number is already taken on that day, so the day still has two records below and the
    // first description stays.
    list.AddBackup("d_20201012_001.ZIP", "a second record of that number is not added");
    list.AddBackup("d_20201013_000.ZIP", "");
    std::string bytes = list.Serialize();
    // The length 300 is 0x012C, written low byte first after the FF. The text begins with the line
    // break put in above, followed by the remaining 299 characters.
    EXPECT_NE(bytes.find(std::string("\xFF\x2C\x01\n", 4) + std::string(299, 'x')), std::string::npos);
    CBackupFileListCol back("unused", true);
    ASSERT_TRUE(back.Deserialize(bytes));
    ASSERT_TRUE(back.Lookup("20201012"));
    ASSERT_EQ(back.Lookup("20201012")->Files().size(), 2u);
    EXPECT_EQ(back.Lookup("20201012")->Files()[0].description, "ab");
    EXPECT_EQ(back.Lookup("20201012")->Files()[1].description, longer);
    EXPECT_EQ(back.Serialize(), bytes);
    // Each shorter prefix must be refused, from the empty one up to all but the last byte, so a
    // list file cut off at some point is not taken for a smaller valid one.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(back.Deserialize(bytes.substr(0, cut))) << cut;
}

TEST(BackupList, TheFuzzSeedIsAListFile) {
    // The seed is read from the source tree, so this test fails when a change of the format leaves
    // the seed behind.
    CBackupFileListCol seed(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/backuplist/demo.BFL", false);
    std::string error;
    ASSERT_TRUE(seed.Load(&error)) << error;
    ASSERT_TRUE(seed.Lookup("20261012"));
    EXPECT_EQ(seed.Lookup("20261012")->Files()[1].description, std::string(300, 'x'));
    EXPECT_EQ(seed.Lookup("20261227")->Files()[0].description, "two\r\nlines");
}

TEST(BackupList, DaysOfAMonthAndRemoval) {
    CBackupFileListCol list("unused", true);
    list.AddBackup("d_20201012_000.ZIP", "");
    list.AddBackup("d_20201012_001.ZIP", "");
    list.AddBackup("d_20201003_000.ZIP", "");
    list.AddBackup("d_20201205_000.ZIP", "");
    std::vector<int> days;
    EXPECT_TRUE(list.DaysWithBackups(2020, 10, &days));
    // Two backups on the 12th give that day once, and the days come in ascending order although
    // the 3rd was added last.
    EXPECT_EQ(days, (std::vector<int>{3, 12}));
    days.clear();
    EXPECT_FALSE(list.DaysWithBackups(2010, 12, &days)) << "12 October 2020 is not December 2010";
    EXPECT_TRUE(days.empty());
    EXPECT_TRUE(list.RemoveBackup("d_20201003_000.ZIP"));
    // The record has just been removed, so a second removal reports false; the next call names a
    // day that never had a backup. TakeChosenBackup relies on this result to decide whether to
    // save the list.
    EXPECT_FALSE(list.RemoveBackup("d_20201003_000.ZIP"));
    EXPECT_FALSE(list.RemoveBackup("d_20201004_000.ZIP"));
    days.clear();
    EXPECT_TRUE(list.DaysWithBackups(2020, 10, &days));
    EXPECT_EQ(days, (std::vector<int>{12})) << "a day whose list is empty has no backups";
}

TEST(BackupList, LoadAndSaveReportTheirFailures) {
    TempDir d;
    std::string error;
    CBackupFileListCol allowed(d / "none.BFL", true);
    // True allows the list file to be missing, as before a project's first backup; the strict list
    // below reports the same path as an error.
    EXPECT_TRUE(allowed.Load(&error));
    CBackupFileListCol strict(d / "none.BFL", false);
    EXPECT_FALSE(strict.Load(&error));
    EXPECT_EQ(error, "'" + (d / "none.BFL") + "' was not found.");
    // The permission covers a missing file only: one that exists but cannot be read as a list
    // fails all the same.
    CBackupFileListCol damaged(d.Write("bad.BFL", "\x01\x02"), true);
    EXPECT_FALSE(damaged.Load(&error));
    EXPECT_EQ(error, "'" + (d / "bad.BFL") + "' is not a backup list file, or it is damaged.");
    // The parent folders do not exist and Save does not make them. Only the file's name is looked
    // for in the message, not its wording.
    CBackupFileListCol unwritable(d / "no/such/folder/x.BFL", true);
    EXPECT_FALSE(unwritable.Save(&error));
    EXPECT_NE(error.find("x.BFL"), std::string::npos);
}

// Gives each test its own project folder and dialogs, so neither archives nor messages carry over.
class Vault : public ::testing::Test {
protected:
    // The restore state belongs to the process, not to the fixture. Without this the files of one
    // test would turn up in the restore list of the next.
    void TearDown() override { CleanRestore(); }
    // Writes the files below the project folder and returns their full paths in the order given,
    // ready to pass to Backup. The bytes are C strings, so content with a NUL has to be written
    // separately.
    std::vector<std::string> Files(std::initializer_list<std::pair<const char*, const char*>> files) {
        std::vector<std::string> out;
        for (const auto& [name, bytes] : files) out.push_back(d_.Write(name, bytes));
        return out;
    }
    TempDir d_;
    FakeUi ui_;
};

TEST_F(Vault, NumberedBackupsAreNamedByTheDayAndRecorded) {
    std::vector<std::string> files = Files({{"demo.pjtx", "<project/>"}, {"demo.opt", "opt"}, {"src/main.asm", "nop\n"}});
    files.push_back(d_ / "demo.lst");  // never made: not stored
    std::string path;
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, false, &path), kBackupDone);
    const std::string first = "demo_" + Today() + "_000.ZIP";
    EXPECT_EQ(path, d_ / ("BACKUP/" + first));
    EXPECT_EQ(ui_.asked, (std::vector<std::string>{first}));
    EXPECT_EQ(Entries(path), (std::set<std::string>{"demo.pjtx", "demo.opt", "src/main.asm"}));
    // A separate program reads the archive here, so the check does not rest on libzip reading back
    // its own output.
    plat::RunResult unzip = plat::Run({"unzip", "-t", path});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;

    ui_.description = "second\nstate";
    // The first archive is now in the folder, so the same day's next number is 001.
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, false, &path), kBackupDone);
    EXPECT_EQ(path, d_ / ("BACKUP/demo_" + Today() + "_001.ZIP"));
    CBackupFileListCol list(d_ / "BACKUP/demo.BFL", false);
    std::string error;
    ASSERT_TRUE(list.Load(&error)) << error;
    ASSERT_TRUE(list.Lookup(Today()));
    const auto& day = list.Lookup(Today())->Files();
    ASSERT_EQ(day.size(), 2u) << "two backups of one day, in the order they were made";
    EXPECT_EQ(day[0].fileName, first);
    EXPECT_EQ(day[0].description, "first state");
    EXPECT_EQ(day[1].description, "second\nstate");

    // The automatic backup asks nothing, replaces the one before and is not recorded.
    ui_.asked.clear();
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, true, &path), kBackupDone);
    // Run twice, so that the second archive has to replace an existing one of the same name.
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, true, &path), kBackupDone);
    EXPECT_EQ(path, d_ / "BACKUP/demo_last.ZIP");
    EXPECT_TRUE(ui_.asked.empty());
    // Loading again into the same object still gives two records: Load replaces what the list
    // held, and the automatic backups added none.
    ASSERT_TRUE(list.Load(&error));
    EXPECT_EQ(list.Lookup(Today())->Files().size(), 2u);
}

TEST_F(Vault, BackupRefusals) {
    std::vector<std::string> files = Files({{"demo.asm", "nop\n"}});
    std::string path;
    ui_.confirm = false;
    EXPECT_EQ(Backup(ui_, d_.path(), "demo", files, false, &path), kBackupCancelled);
    ui_.confirm = true;
    // The cancelled call above has already made the backup folder but no list, so the damaged one
    // is put there only now.
    d_.Write("BACKUP/demo.BFL", "damaged");
    EXPECT_EQ(Backup(ui_, d_.path(), "demo", files, false, &path), kBackupListUnreadable);
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{"'" + (d_ / "BACKUP/demo.BFL") +
                                                      "' is not a backup list file, or it is damaged."}));
    // The one listed file does not exist, so the archive would be empty and is refused. The
    // automatic mode does not read the damaged list, so that cannot be the cause.
    EXPECT_EQ(Backup(ui_, d_.path(), "demo", {d_ / "none.asm"}, true, &path), kBackupFailed);
    // The name becomes part of the archive's path, so one with a folder in it is refused before
    // anything is made.
    EXPECT_EQ(Backup(ui_, d_.path(), "../x", files, true, &path), kBackupFailed);
    // The -A option also shows hidden names, so a temporary file left behind by WriteArchive would
    // appear beside the list.
    plat::RunResult r = plat::Run({"ls", "-A", d_ / "BACKUP"});
    EXPECT_EQ(r.output, "demo.BFL\n") << "no archive is left by a refused backup";
}

TEST_F(Vault, RestoreUnpacksAndCleansUp) {
    // A file name with blanks and characters beyond ASCII comes back byte for byte.
    std::string odd = "Quellen/m\xC3\xBCll \xE6\x96\x87 1.asm";
    // The explicit length of 10 keeps the leading NUL, which would otherwise end the string at
    // once.
    std::string bytes = std::string("\x00\xFF\r\n\x80 text", 10);
    std::vector<std::string> files = Files({{"demo.pjtx", "old project"}, {odd.c_str(), bytes.c_str()}});
    // Files() took the content as a C string and so stopped at the first NUL; the full ten bytes
    // are written here.
    ASSERT_TRUE(plat::WriteFileAtomic(files[1], bytes));
    std::string path;
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, false, &path), kBackupDone);
    // The project's copy is changed after the backup, so the old bytes compared below can only
    // come from the archive.
    ASSERT_TRUE(plat::WriteFileAtomic(files[1], "new"));

    std::vector<std::string> unpacked;
    ASSERT_EQ(Restore(ui_, d_.path(), "demo", path, &unpacked), kRestoreDone);
    // The one entry is the description dialog of the backup above.
    EXPECT_EQ(ui_.asked.size(), 1u) << "a restore with the archive named shows no dialog";
    const std::string root = RestoreRoot();
    EXPECT_EQ(plat::FileNameOf(root), plat::FileNameOf(path)) << "the archive unpacks into a folder of its name";
    // The files come back in the order they were stored, which is the order Backup was given.
    EXPECT_EQ(unpacked, (std::vector<std::string>{root + "/demo.pjtx", root + "/" + odd}));
    EXPECT_EQ(d_.Read(root + "/" + odd), bytes);

    // Without a clean-up the next restore lists the files of both.
    std::string other;
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", {files[0]}, false, &other), kBackupDone);
    std::vector<std::string> both;
    ASSERT_EQ(Restore(ui_, d_.path(), "demo", other, &both), kRestoreDone);
    // Two files from the first archive and one from the second; both hold demo.pjtx, but each
    // restore has its own holder, so neither overwrites the other.
    EXPECT_EQ(both.size(), 3u);

    CleanRestore();
    // The list covers both restores, so this also shows that one clean-up is enough for several.
    for (const std::string& f : both) EXPECT_FALSE(plat::FileExists(f)) << f;
    EXPECT_FALSE(plat::FileExists(root + "/demo.pjtx"));
    plat::RunResult ls = plat::Run({"ls", "-d", root});
    EXPECT_NE(ls.exitCode, 0) << "the temporary folder is gone";
    EXPECT_EQ(RestoreRoot(), "");
    CleanRestore();  // twice, or without a restore: nothing happens
}

TEST_F(Vault, RestoreThroughTheDialogAndItsRefusals) {
    std::vector<std::string> unpacked;
    // No backup has been made yet, so there is no list file and the dialog is not reached. The
    // user gets two messages, one from the list and one from Restore.
    EXPECT_EQ(Restore(ui_, d_.path(), "demo", "", &unpacked), kRestoreMissing);
    const std::string list = d_ / "BACKUP/demo.BFL";
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{"'" + list + "' was not found.", "Cannot find '" + list + "'"}));

    std::vector<std::string> files = Files({{"demo.asm", "nop\n"}});
    std::string first, second;
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, false, &first), kBackupDone);
    ASSERT_EQ(Backup(ui_, d_.path(), "demo", files, false, &second), kBackupDone);
    ui_.confirm = false;
    EXPECT_EQ(Restore(ui_, d_.path(), "demo", "", &unpacked), kRestoreCancelled);
    ui_.confirm = true;
    ui_.choice = plat::FileNameOf(second);
    // The chosen name is joined to the backup folder by Restore.
    ASSERT_EQ(Restore(ui_, d_.path(), "demo", "", &unpacked), kRestoreDone);
    EXPECT_EQ(unpacked.size(), 1u);

    // An archive that vanished is named, dropped from the list file, and the restore refused.
    ASSERT_EQ(std::remove(second.c_str()), 0);
    ui_.messages.clear();
    EXPECT_EQ(Restore(ui_, d_.path(), "demo", "", &unpacked), kRestoreMissing);
    // The first message comes from TakeChosenBackup and has the bare name; the second comes from
    // Restore's own check and has the full path.
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{"Cannot find '" + plat::FileNameOf(second) + "'",
                                                      "Cannot find '" + second + "'"}));
    CBackupFileListCol saved(list, false);
    std::string error;
    ASSERT_TRUE(saved.Load(&error));
    // The list is read from disk, which shows that the removal was saved and that the other backup
    // of the day kept its record.
    ASSERT_EQ(saved.Lookup(Today())->Files().size(), 1u);
    EXPECT_EQ(saved.Lookup(Today())->Files()[0].fileName, plat::FileNameOf(first));
}

TEST_F(Vault, RestoreRefusesArchivesThatReachOutsideOrAreNoArchives) {
    std::vector<std::string> unpacked;
    // One name for each way out: a parent folder at the start, an absolute path, a parent folder
    // further in, and an empty part.
    for (const char* bad : {"../evil.txt", "/abs.txt", "a/../../evil.txt", "a//b.txt"}) {
        std::string archive = d_ / "BACKUP/demo_20200101_000.ZIP";
        WriteZip(archive, {{bad, "x"}});
        EXPECT_EQ(Restore(ui_, d_.path(), "demo", archive, &unpacked), kRestoreFailed) << bad;
    }
    // A missing file and a file that is no zip fail when the archive is opened. The holder exists
    // by then, and TearDown removes it.
    EXPECT_EQ(Restore(ui_, d_.path(), "demo", d_ / "none.ZIP", &unpacked), kRestoreFailed);
    EXPECT_EQ(Restore(ui_, d_.path(), "demo", d_.Write("BACKUP/demo_20200101_007.ZIP", "not a zip"), &unpacked),
              kRestoreFailed);
}

TEST(Exports, AutomaticBackupAndRestoreAsTheIdeCallsThem) {
    plat::LoadOptions o;
    o.ownDir = bltest::BinDir();
    // Kept loaded to the end, as in the IDE: the window library it brings is not unloaded under us.
    static plat::Module& vault = *new plat::Module;
    ASSERT_TRUE(vault.Load("projvault.dll", o)) << vault.errorText();
    auto backup = vault.Symbol<BackupQProjectFn>("BackupQProject");
    auto restore = vault.Symbol<RestoreQProjectFn>("RestoreQProject");
    auto clean = vault.Symbol<CleanRestoreTempFilesFn>("CleanRestoreTempFiles");
    auto root = vault.Symbol<GetRestoreRootFn>("GetRestoreRoot");
    ASSERT_TRUE(backup && restore && clean && root);
    EXPECT_EQ(clean(), 1) << "a clean-up without a restore";
    TempDir d;
    // The list has the form SplitList expects: each path followed by a NUL, with the total size
    // passed beside it.
    std::string list = d.Write("demo.asm", "nop\n") + '\0' + d.Write("sub/x.inc", "x") + '\0';
    char path[kPathBufferSize] = {};
    // kLastBackup selects the automatic backup, so no dialog opens and no list file is written.
    ASSERT_EQ(backup(d.path().c_str(), "demo", list.data(), static_cast<int>(list.size()), kLastBackup, path), 0);
    EXPECT_EQ(std::string(path), d / "BACKUP/demo_last.ZIP");
    const char* files = nullptr;
    int size = 0;
    ASSERT_EQ(restore(d.path().c_str(), "demo", path, &files, &size), 0);
    std::string r = root();
    // The string is built with the returned size because the block has NULs inside; without it the
    // comparison would end after the first path.
    EXPECT_EQ(std::string(files, static_cast<size_t>(size)), r + "/demo.asm" + '\0' + r + "/sub/x.inc" + '\0');
    // A null path means choosing from the list. The automatic backup recorded nothing, so there is
    // no list file and the result is missing.
    EXPECT_EQ(restore(d.path().c_str(), "demo", nullptr, &files, &size), kRestoreMissing);
    // The pointer from the earlier restore is gone from the variable, as the export clears its
    // outputs before it tries.
    EXPECT_EQ(files, nullptr);
    EXPECT_EQ(clean(), 1);
    EXPECT_STREQ(root(), "");
}

} // namespace
