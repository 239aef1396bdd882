// The project model against an IDE host: another brand, the debug target's limits, the
// unbonded-pin upkeep.
#include <gtest/gtest.h>

#include <memory>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "testing/env.h"
#include "testing/faults.h"
#include "testing/tempdir.h"

using namespace project;

namespace {

// Puts hosts of its own under the project model and checks what the model asks of them, which
// files it writes and which messages it shows. FakeHost answers from plain fields that a test sets
// beforehand, and notes wizard runs and file generation in calls without touching the disk. Tests
// hand it to a workspace or a project by reference, so it has to outlive them, or give it away
// through SetHost. InstallHost further down supplies just a tools folder, for the startup file
// updates.
class FakeHost : public ProjectHost {
public:
    bool ownBrand = true;
    int32_t targetKind = 0;
    // Scan result and existence are read together. A result of 1 with the file present means it is
    // as generated, 0 with the file present means the user has edited it, and 0 without a file
    // means there is nothing to look after.
    int scanH = 0, scanInc = 0;
    bool hExists = false, incExists = false;
    bool hasInfo = true;
    bool wizardOk = false;
    std::string backupPath;
    std::vector<std::string> calls;

    bool OwnBrand() override { return ownBrand; }
    int32_t DebugTargetKind() override { return targetKind; }
    // Kind 1 asks about the .h file and any other kind about the .inc file. The same numbers
    // return in GenerateUnbondedInitFiles, where the .inc file is kind 3.
    int ScanUnbondedInitFiles(int kind, const std::string&, bool* found) override {
        *found = kind == 1 ? hExists : incExists;
        return kind == 1 ? scanH : scanInc;
    }
    bool LoadUnbondedPinInfo(const std::string&, int32_t* version) override {
        *version = 4;
        return hasInfo;
    }
    // Just the package that the wizard returns has unbonded pins, so m_bHaveUnpinned becoming 1
    // shows that the check was made with the new package and not with QFN.
    bool HasUnbondedPins(const std::string& package) override { return package == "SOP8"; }
    void GenerateUnbondedInitFiles(int kind, const std::string&, const std::string& package, uint16_t, int32_t,
                                   const std::string&) override {
        // The call is noted and no file is written, so a test can still read the user's text from
        // disk after a generation.
        calls.push_back("generate " + std::to_string(kind) + " " + package);
    }
    bool RunUnbondedPinWizard(const std::string&, const std::string&, int32_t, UnbondedWizardResult* r) override {
        calls.push_back("wizard");
        // A cancelled wizard leaves the result untouched, and the project must not take anything
        // from it.
        if (!wizardOk) return false;
        r->package = "SOP8";
        r->codeType = 2;
        return true;
    }
    std::string AskBackupPath(const std::string&, const std::string&) override { return backupPath; }
};

} // namespace

TEST(Host, AnotherBrandSavesOnlyTheXmlFile) {
    bltest::TempDir dir;
    FakeHost host;
    host.ownBrand = false;
    plat::MessageRecorder rec;
    CProjectWorkspace ws(host);
    ws.Current()->SetProjectPath(dir / "a.pjtx");
    // Marked as changed beforehand, so that the 0 at the end shows the save has cleared the mark.
    ws.Current()->m_bModified = 1;
    EXPECT_EQ(ws.SaveAll(), 1);
    EXPECT_TRUE(plat::FileExists(dir / "a.pjtx"));
    EXPECT_FALSE(plat::FileExists(dir / "a.pjt"));
    EXPECT_EQ(ws.Current()->m_bModified, 0);
}

// A host the workspace is handed to keep serves the projects open then and those made after.
TEST(Host, AKeptHostServesTheWorkspacesProjectsFromThenOn) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CProjectWorkspace ws;
    auto kept = std::make_unique<FakeHost>();
    kept->ownBrand = false;
    // Taken before the move, because kept is null afterwards and the workspace owns the host.
    ProjectHost* host = kept.get();
    ws.SetHost(std::move(kept));
    EXPECT_EQ(&ws.Current()->Host(), host);
    // The project that Current() gives after CloseAll must be attached to the kept host as well,
    // not just the one open when SetHost was called.
    ws.CloseAll();
    EXPECT_EQ(&ws.Current()->Host(), host);
    ws.Current()->SetProjectPath(dir / "a.pjtx");
    ws.Current()->m_bModified = 1;
    EXPECT_EQ(ws.SaveAll(), 1);
    EXPECT_TRUE(plat::FileExists(dir / "a.pjtx"));
    EXPECT_FALSE(plat::FileExists(dir / "a.pjt")) << "the kept host's brand saves the XML file alone";
}

TEST(Host, UnbondedUpkeepByVersionAndFileState) {
    // Chip data comes from the source tree's own folder, whatever QXCFG is set to on the machine.
    bltest::ScopedEnv qxcfg("QXCFG", (std::string(BL_SOURCE_DIR) + "/chips").c_str());
    struct Case {
        const char* what;
        uint16_t version;
        int scanH;
        bool hExists;
        int scanInc;
        bool incExists;
        bool wizardOk;
        std::vector<std::string> calls;
        size_t questions;
        uint16_t versionAfter;
        int32_t codeType;
    };
    // At version 22 the files decide: an edited .inc brings one question, is generated again and
    // turns the code type from 1 to 2. At version 21 the wizard runs instead, and the project
    // moves to 22 just when it is confirmed, so a cancelled one stays at 21.
    const Case cases[] = {
        {"current and as generated", 22, 1, true, 0, false, false, {}, 0, 22, 1},
        {"edited .inc, no .h", 22, 0, false, 0, true, false, {"generate 3 QFN"}, 1, 22, 2},
        {"neither file", 22, 0, false, 0, false, false, {}, 0, 22, 1},
        {"older project, wizard confirmed", 21, 0, false, 0, false, true, {"wizard"}, 0, 22, 2},
        {"older project, wizard cancelled", 21, 0, false, 0, false, false, {"wizard"}, 0, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.scanH = c.scanH, host.hExists = c.hExists, host.scanInc = c.scanInc, host.incExists = c.incExists;
        host.wizardOk = c.wizardOk;
        // No is the answer to the question about the edited file. It declines the backup but not
        // the generation, which is why "generate 3 QFN" still appears.
        plat::MessageRecorder rec({plat::IDNO});
        CQXIdeProject p(host);
        p.m_sTargetChip = "QX48C10";
        p.m_strMCUPackage = "QFN";
        p.m_wVersion = c.version;
        // The result is 1 in each row, the cancelled wizard included, so it does not tell whether
        // anything was changed.
        EXPECT_EQ(p.UpdateUnbondedInit(), 1);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(rec.count(), c.questions);
        EXPECT_EQ(p.m_wVersion, c.versionAfter);
        EXPECT_EQ(p.m_nCodeType, c.codeType);
        if (c.wizardOk) {
            EXPECT_EQ(p.m_strMCUPackage, "SOP8");
            EXPECT_EQ(p.m_nVersion, 4);
            EXPECT_EQ(p.m_bHaveUnpinned, 1);
            EXPECT_EQ(p.m_bModified, 1);
        }
    }
}

TEST(Host, AnEditedInitFileIsGeneratedAgainOnlyOverItsBackup) {
    bltest::ScopedEnv qxcfg("QXCFG", (std::string(BL_SOURCE_DIR) + "/chips").c_str());
    const std::string edits = "/* the user's own pin set-up */\n";
    struct Case {
        const char* what;
        const char* backupFolder;
        bool readOnly;
        rlim_t sizeLimit;  // 0: none
        bool backedUp;
        bool ontoItself = false;  // the path chosen is the project's own file
    };
    // The four rows share a Yes to the backup and differ in whether it can be written. The limit
    // of 4 bytes is below the 32 bytes of the edits, so that backup fails part of the way through.
    const Case cases[] = {
        {"backup written", "keep", false, 0, true},
        {"read-only folder", "ro", true, 0, false},
        {"full disk", "keep", false, 4, false},
        {"onto the file itself", ".", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bltest::TempDir dir;
        dir.Write("unbonded_init.h", edits);
        ASSERT_TRUE(plat::MakeDirectories(dir / c.backupFolder));
        FakeHost host;
        host.hExists = true;
        host.backupPath = c.ontoItself ? dir / "unbonded_init.h" : dir / (std::string(c.backupFolder) + "/saved.h");
        plat::MessageRecorder rec({plat::IDYES});
        CQXIdeProject p(host);
        p.SetProjectPath(dir / "demo.pjtx");
        p.m_sTargetChip = "QX48C10";
        p.m_strMCUPackage = "QFN";
        p.m_wVersion = 22;
        {
            // The faults last for this block alone and are lifted when it ends, before the files
            // are read and the temporary folder is removed.
            std::optional<bltest::ReadOnlyFolder> ro;
            if (c.readOnly) ro.emplace(dir / c.backupFolder);
            std::optional<bltest::FileSizeLimit> full;
            if (c.sizeLimit) full.emplace(c.sizeLimit);
            EXPECT_EQ(p.UpdateUnbondedInit(), 1);
        }
        EXPECT_EQ(dir.Read("unbonded_init.h"), edits);
        if (c.backedUp) {
            EXPECT_EQ(dir.Read(std::string(c.backupFolder) + "/saved.h"), edits);
            EXPECT_EQ(host.calls, std::vector<std::string>{"generate 1 QFN"});
            EXPECT_EQ(rec.count(), 1u);
        } else {
            // A failed backup must leave no partial file behind. In the last row the chosen path
            // is the project's own file, which does exist, so the check does not apply there.
            if (!c.ontoItself) {
                EXPECT_FALSE(plat::FileExists(host.backupPath));
            }
            EXPECT_TRUE(host.calls.empty()) << "the file was generated again over the user's edits";
            // An ASSERT, because the next line reads the second message. The first is the question
            // and the second reports the failed backup.
            ASSERT_EQ(rec.count(), 2u);
            EXPECT_EQ(rec.texts()[1], "Unable to save " + host.backupPath);
        }
    }
}

TEST(Host, SaveAsWritesTheBinaryBesideTheXmlFile) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.SetProjectPath(dir / "demo.pjtx");
    std::string path = dir / "copy.pjtx";
    // With the default host both forms are written, unlike with the other brand above. Either
    // extension may be given and the missing one is added.
    EXPECT_EQ(p.SaveAs(&path), 1);
    EXPECT_TRUE(plat::FileExists(dir / "copy.pjt"));
    EXPECT_TRUE(plat::FileExists(dir / "copy.pjtx"));
    path = dir / "old.pjt";
    EXPECT_EQ(p.SaveAs(&path), 1);
    EXPECT_TRUE(plat::FileExists(dir / "old.pjt"));
    EXPECT_TRUE(plat::FileExists(dir / "old.pjtx")) << "a path ending in .pjt is saved as .pjtx too";
    EXPECT_EQ(rec.count(), 0u);
}

namespace {
class InstallHost : public ProjectHost {
public:
    std::string tools;
    std::string ToolsFolder() override { return tools; }
};
} // namespace

TEST(Host, NewerStartupFilesAreOfferedAndTheOldCopyKept) {
    bltest::TempDir dir;
    InstallHost host;
    // The tools folder is bin, while the new startup files lie in INCLUDE_V3 beside it, so they
    // are looked up from the parent of the tools folder.
    host.tools = dir / "bin";
    dir.Write("INCLUDE_V3/startup1.asm", "; Version: 1.3\nnew\n");
    dir.Write("INCLUDE_V3/startup0.asm", "; Version: 1.0\nsame\n");
    // The version line decides and not the content. 1.3 against 1.2 is offered, while startup0.asm
    // has 1.0 on both sides and is left alone although its text differs.
    dir.Write("prj/startup1.asm", "; Version: 1.2\nold\n");
    dir.Write("prj/startup0.asm", "; Version: 1.0\nmine\n");
    CQXIdeProject p(host);
    p.m_listOfSources = {{dir / "prj/main.c"}, {dir / "prj/startup1.asm"}, {dir / "prj/startup0.asm"}};
    plat::MessageRecorder rec({plat::IDYES});
    p.OfferStartupFileUpdates();
    EXPECT_EQ(rec.texts(), std::vector<std::string>{(dir / "prj/startup1.asm") + "\nhas new version,do you want to update now?"});
    EXPECT_EQ(dir.Read("prj/startup1.asm"), "; Version: 1.3\nnew\n");
    EXPECT_EQ(dir.Read("prj/startup1.asm.bak"), "; Version: 1.2\nold\n");
    EXPECT_EQ(dir.Read("prj/startup0.asm"), "; Version: 1.0\nmine\n");
}
