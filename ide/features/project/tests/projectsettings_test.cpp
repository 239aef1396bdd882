// The project commands' decisions without a window: the open and file-list filters, the EEPROM
// data file of a changed chip and the output folder a changed setting gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "testing/env.h"
#include "projectfeature/projectsettings.h"
#include "projectfeature/projectsetup.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// Each filter is a run of label and pattern pairs divided by '|' and closed by "||", so an
// expected string must match to the last bar: a lost one would shift labels into the place of
// patterns.
TEST(ProjectFilters, BrandExtensionAndChipKinds) {
    const std::string own = "Project File (*.pjtx)|*.pjtx|V7.0 Project File (*.pjt)|*.pjt|V6 Project File (*.prj)|*.prj||";
    EXPECT_EQ(ApplyBrandProjectFilter(own, ""), own);
    // A brand extension replaces the whole list, not just its first entry: with "abcx" the .pjt
    // and .prj entries are gone as well.
    EXPECT_EQ(ApplyBrandProjectFilter(own, "abcx"), "Project File (*.abcx)|*.abcx||");
    // The two flags touch the source entry alone: the first drops *.c, the second puts *.cd right
    // after *.asm. The header and object entries stay the same in all three results.
    EXPECT_EQ(EditProjectFilter(false, false),
              "Source Files (*.asm;*.as;*.c)|*.asm;*.as;*.c|Header Files (*.inc;*.h)|*.inc;*.h|Object Files (*.obj)|*.obj||");
    EXPECT_EQ(EditProjectFilter(true, false),
              "Source Files (*.asm;*.as)|*.asm;*.as|Header Files (*.inc;*.h)|*.inc;*.h|Object Files (*.obj)|*.obj||");
    EXPECT_EQ(EditProjectFilter(false, true), "Source Files (*.asm;*.cd;*.as;*.c)|*.asm;*.cd;*.as;*.c|Header Files "
                                              "(*.inc;*.h)|*.inc;*.h|Object Files (*.obj)|*.obj||");
}

TEST(ProjectSettings, DocumentBookPathsAreKeptRelativeToTheProjectFolder) {
    // The rows pin four rules: letter case and a slash at the folder's end do not count, the
    // folder itself becomes ".", a path below it starts with "./" and a sibling with "../". A bare
    // name has no folder to compare and stays as it is.
    const struct {
        const char* path;
        const char* folder;
        const char* stored;
    } cases[] = {
        {"/p/demo", "/p/demo", "."},
        {"/P/DEMO", "/p/demo/", "."},
        {"/p/demo/ds.pdf", "/p/demo", "./ds.pdf"},
        {"/p/demo/docs/ds.pdf", "/p/demo/", "./docs/ds.pdf"},
        {"/p/other/ds.pdf", "/p/demo", "../other/ds.pdf"},
        {"ds.pdf", "/p/demo", "ds.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeProjectRelativePath(c.path, c.folder), c.stored) << c.path << " in " << c.folder;
}

TEST(ProjectSettings, TypeAheadProposesTheFirstNameOrAliasStartingWithWhatIsTyped) {
    const std::vector<std::string> texts{"QX48C10", "QX48R30/QX48A30", "QX66X50", "QXB20/QX66"};
    // selectFrom is an offset into the whole list text, just past the part that matched. For
    // "QX48A" the alias starts at 8, after "QX48R30/", and five typed characters give 13.
    const struct {
        const char* typed;
        int index;
        size_t selectFrom;
    } cases[] = {
        {"", 0, 0},
        {"QX4", 0, 3},
        {"qx48r", 1, 5},          // typed in lower case
        {"QX48A", 1, 13},         // the alias after the '/'
        {"QX48R30/QX48A3", 1, 14}, // what follows a typed '/' is the key
        {"QX66", 2, 4},           // a name before a later alias
        {"QXB", 3, 3},
        {"QX7", -1, 0},
        {"48C", -1, 0},           // only starts count
    };
    for (const auto& c : cases) {
        TypeAheadHit hit = FindTypeAhead(texts, c.typed);
        EXPECT_EQ(hit.index, c.index) << c.typed;
        // For a miss only the index of -1 is fixed; selectFrom is left open.
        if (c.index >= 0) {
            EXPECT_EQ(hit.selectFrom, c.selectFrom) << c.typed;
        }
    }
}

TEST(ProjectSettings, EepromDataFileOfAChangedChip) {
    // Sets just the four fields these cases vary; the rest of the chip record keeps its defaults.
    auto chip = [](uint32_t eeprom, int32_t otpOnly, int32_t kind, uint32_t emulated) {
        chipinfo::CChipInfo c;
        c.m_nEepromSize = eeprom;
        c.m_bOtpOnly = otpOnly;
        c.m_nEepromKind = kind;
        c.m_nEmulatedEeprom = emulated;
        return c;
    };
    // Where the data may be kept, the expected length is the larger of the two sizes: 256 for 128
    // to 256, and 64 for emulated 64 to 32. A deletion goes with length 0.
    struct Case {
        const char* what;
        chipinfo::CChipInfo from, to;
        EepromDataDecision::Kind kind;
        uint32_t length;
    } cases[] = {
        {"128 to 256 bytes, both plain OTP-only", chip(128, 1, 0, 0), chip(256, 1, 0, 0), EepromDataDecision::AskKeepEeprom, 256},
        {"EEPROM of another kind", chip(128, 1, 1, 0), chip(256, 1, 0, 0), EepromDataDecision::Delete, 0},
        {"the new chip is not OTP-only", chip(128, 1, 0, 0), chip(256, 0, 0, 0), EepromDataDecision::Delete, 0},
        {"the new chip has no EEPROM", chip(128, 1, 0, 0), chip(0, 1, 0, 0), EepromDataDecision::Delete, 0},
        {"emulated on both", chip(0, 0, -1, 64), chip(0, 0, -1, 32), EepromDataDecision::AskKeepEmulated, 64},
        {"emulated on one", chip(0, 0, -1, 64), chip(0, 0, -1, 0), EepromDataDecision::Delete, 0},
    };
    for (const Case& c : cases) {
        EepromDataDecision d = DecideEepromOnChipChange(c.from, c.to);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.length, c.length) << c.what;
    }
}

TEST(ProjectSettings, OutputFolderNeedsItsParent) {
    bltest::TempDir dir;
    std::string project = dir / "p";
    // The project folder has to exist first, as it is both the fallback and the parent of the
    // relative folder below.
    plat::MakeDirectories(project);
    // Slashes at the end are dropped, and the call itself creates the folder, since its parent
    // exists.
    EXPECT_EQ(ResolveOutputFolder(dir / "out//", project), dir / "out");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out"));
    EXPECT_EQ(ResolveOutputFolder("rel", project), project + "/rel");
    // With the parent absent the project folder is returned and nothing is created, so a mistyped
    // path leaves no folders behind.
    EXPECT_EQ(ResolveOutputFolder(dir / "missing/out", project), project);
    EXPECT_FALSE(std::filesystem::is_directory(dir / "missing"));
    EXPECT_EQ(ResolveOutputFolder("", project), project);
}

TEST(ProjectSettings, OnlyAListedCompilerThatIsNotThereIsMissing) {
    // The vendor table is shared by the whole process, so it is copied here and put back at the
    // end; otherwise later tests would see these two entries.
    std::vector<build::CVendor> saved = build::VendorTable();
    build::CVendor assembler;
    assembler.m_nToolID = 0;
    build::CVendor c;
    c.m_nToolID = 2;
    c.m_items.push_back({"nosuchcompiler.EXE", "V1", 0x020407, ""});
    build::VendorTable() = {assembler, c};
    // Points the program search at a folder that does not exist, so the listed compiler cannot be
    // found whatever the machine has installed.
    bltest::ScopedEnv bin("QXBIN", "/nonexistent");
    // Tool 0 is in the table but has no items, so there is no program that could be missing.
    EXPECT_FALSE(IsToolChainMissing(0, 0));
    EXPECT_TRUE(IsToolChainMissing(2, 0x020407));
    EXPECT_FALSE(IsToolChainMissing(3, 0)) << "not listed";
    // A name is still given for a vendor that is not in the table.
    EXPECT_EQ(ToolChainName(3), "Varnel C compiler, version 3");
    build::VendorTable() = saved;
}

} // namespace
