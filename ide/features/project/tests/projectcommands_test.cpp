// The project commands' helpers: the backup's file list, the restore target of a backup file,
// the wizard's chip name, the EEPROM data file set aside, the ranges of a split project, a copy's
// name and the remembered project path.
#include "projectfeature/projectcommands.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;
using bltest::TempDir;

// Adds a project to the workspace without any file on disk. The workspace owns it, so the returned
// pointer is valid only while the project stays in the list.
project::CQXIdeProject* AddProject(project::CProjectWorkspace& ws, const TempDir& d, const std::string& name,
                                   const std::vector<std::string>& sources) {
    auto p = std::make_unique<project::CQXIdeProject>();
    p->m_pWorkspace = &ws;
    p->m_sProjectDirectory = d.path();
    p->m_sProjectName = name;
    p->m_bDefault = 0;
    for (const std::string& s : sources) p->m_listOfSources.push_back({d / s});
    project::CQXIdeProject* made = p.get();
    // A lone default project makes way for the first real one. Projects made here have m_bDefault
    // 0, so a second call keeps the first.
    if (ws.m_listProjects.size() == 1 && ws.m_listProjects.front()->m_bDefault) ws.m_listProjects.clear();
    ws.m_listProjects.push_back(std::move(p));
    // The first project stays the current one, however many are added.
    ws.m_posCurrent = ws.m_listProjects.front().get();
    return made;
}

TEST(BackupFileList, TwoProjectsSharingASourceListItOnceWithTheFolderFiles) {
    TempDir d;
    d.Write("Demo.opt", "o");
    d.Write("sound.DAV", "v");
    d.Write("speech.voc", "v");
    d.Write("panel.lcd", "l");
    project::CProjectWorkspace ws;
    AddProject(ws, d, "Demo", {"main.asm", "shared.asm"});
    AddProject(ws, d, "boot", {"boot.asm", "SHARED.asm"});
    ws.m_sPath = d / "Demo.pjtx";

    chipinfo::CChipInfo plain;
    // "SHARED.asm" is dropped as a repeat of "shared.asm", so names compare without regard to case
    // and the first spelling stays. Sources and option files are listed even if they do not exist:
    // "Demo.opt" has the spelling found on disk, while the absent "boot.OPT" gets the upper case
    // one.
    EXPECT_EQ(CollectBackupFiles(ws, plain),
              (std::vector<std::string>{d / "Demo.pjt", d / "Demo.pjtx", d / "Demo.opt", d / "boot.OPT", d / "main.asm",
                                        d / "shared.asm", d / "boot.asm", d / "sound.DAV"}));
    chipinfo::CChipInfo voiceLcd;
    voiceLcd.m_bHasVoice = 1;
    voiceLcd.m_bHasLcd = 1;
    std::vector<std::string> all = CollectBackupFiles(ws, voiceLcd);
    // The voice and LCD files come last, and only for a chip that has the feature.
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{d / "speech.voc", d / "panel.lcd"}));
    // Each name ends with its own zero byte, so the size is 2 + 3 = 5. The explicit length keeps
    // the literal from ending at its first zero.
    EXPECT_EQ(PackFileList({"a", "bc"}), std::string("a\0bc\0", 5));
}

TEST(RestoreTarget, FolderAboveTheBackupFolderAndNameBeforeTheNumber) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/p/demo/BACKUP/demo_20261227_003.ZIP", "/p/demo", "demo"},
        {"/p/demo/BACKUP/demo_last.ZIP", "/p/demo", "demo"},
        {"/p/x/BACKUP/demo_2_20261227_001.ZIP", "/p/x", "demo_2"},  // a cloned project's name keeps its "_2"
        {"/p/x/BACKUP/demo_2_last.ZIP", "/p/x", "demo_2"},
        {"/p/demo/Backup/demo_003.zip", "/p/demo", "demo"},  // the earlier naming
        {"/p/x/BACKUP/plain.ZIP", "/p/x", "plain"},
    };
    // The name loses "_last", or its number and, if there is one, the eight digit date before it.
    // For "demo_2_20261227_001" both parts go and "demo_2" remains.
    for (const Case& c : cases) {
        std::string folder, name;
        RestoreTargetOf(c.path, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(WizardAnswer, BootLoaderSuffixAndSplitRanges) {
    project::CQXIdeProject p;
    // The suffix is cut off and turned into the boot loader flag. The second call uses the same
    // project to show that a plain name clears the flag again.
    EXPECT_EQ(ApplyProjectChipName(p, "QX48C10_BL"), "QX48C10");
    EXPECT_EQ(p.m_bUseBootLoader, 1);
    EXPECT_EQ(ApplyProjectChipName(p, "QX48C10"), "QX48C10");
    EXPECT_EQ(p.m_bUseBootLoader, 0);

    TempDir d;
    project::CProjectWorkspace ws;
    project::CQXIdeProject* app = AddProject(ws, d, "app", {"main.c", "AP_Entry.c", "Signature_Used.c"});
    project::CQXIdeProject* boot = AddProject(ws, d, "boot", {"boot.c"});
    app->m_bCodFile = 0;
    app->m_bOtpFile = 1;
    // The boot part takes the first 512 words, 0 to 511, and the signature the last 16 of 4096,
    // 4080 to 4095. Ordinary application sources get what lies between, 512 to 4079. "AP_Entry.c"
    // belongs to the application but shares the boot range.
    AssignSplitAddressRanges(*app, *boot, 512, 16, 4096);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const auto& s : app->m_listOfSources) ranges.emplace_back(s.StartAddr, s.EndAddr);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{512, 4079}, {0, 511}, {4080, 4095}}));
    EXPECT_EQ(boot->m_listOfSources.front().StartAddr, 0);
    EXPECT_EQ(boot->m_listOfSources.front().EndAddr, 511);
    // The boot project takes over both output file settings of the application.
    EXPECT_EQ(boot->m_bOtpFile, 1);
    EXPECT_EQ(boot->m_bCodFile, 0);
}

TEST(WizardAnswer, EepromDataFileIsSetAside) {
    TempDir d;
    project::CQXIdeProject p;
    p.m_sProjectDirectory = d.path();
    p.m_sProjectName = "demo";
    p.m_sOutputDir = d.path();
    // Without a data file there is nothing to move, and the answer is false.
    EXPECT_FALSE(SetAsideEepromDataFile(p));
    d.Write("demo.MEM", std::string("\x01\x02\x03\x00", 4));
    EXPECT_TRUE(SetAsideEepromDataFile(p));
    EXPECT_FALSE(plat::FileExists(d / "demo.MEM"));
    // The content moves unchanged, including its final zero byte.
    EXPECT_EQ(d.Read("demo.MEM.bak"), std::string("\x01\x02\x03\x00", 4));
}

// The lowest unused number wins, so a gap is filled before a new number is added. The suffix goes
// after the whole name: a clone of "demo_1" becomes "demo_1_2" when "demo_1_1" is taken.
TEST(CloneProjectName, FirstFreeNumber) {
    EXPECT_EQ(CloneProjectName({"demo"}, "demo"), "demo_1");
    EXPECT_EQ(CloneProjectName({"demo", "demo_1"}, "demo"), "demo_2");
    EXPECT_EQ(CloneProjectName({"demo", "demo_2"}, "demo"), "demo_1");
    EXPECT_EQ(CloneProjectName({"demo_1", "demo_1_1"}, "demo_1"), "demo_1_2");
}

// Only an "x" is appended, which preserves the case of the extension. A ".pjt" within a folder
// name does not count.
TEST(RememberedProjectPath, OldBinaryFormGetsTheXmlExtension) {
    EXPECT_EQ(RememberedProjectPath("/p/demo.PJT"), "/p/demo.PJTx");
    EXPECT_EQ(RememberedProjectPath("/p/demo.pjtx"), "/p/demo.pjtx");
    EXPECT_EQ(RememberedProjectPath("/p.pjt/demo"), "/p.pjt/demo");
}

} // namespace
