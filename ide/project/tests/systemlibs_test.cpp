// The system-library lists chosen by tool chain and chip, and placements that carry over.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace project;

namespace {

// The chip descriptions come from the source tree, so the expected lists below depend on the chip
// files kept there and may need changing along with them.
std::string ChipsDir() { return std::string(BL_SOURCE_DIR) + "/chips"; }

// Placements are left out on purpose, so a comparison of names says nothing about addresses; tests
// that care check StartAddr and EndAddr themselves.
std::vector<std::string> Names(const LibList& l) {
    std::vector<std::string> out;
    for (const LibFile& f : l) out.push_back(f.path);
    return out;
}

// `list` is the index expected in m_CurLibType, and `libs` the exact names, in order, of the list
// at that index.
struct Choice {
    const char* chip;
    int32_t vendor;
    const char* compilerFlags;
    int list;
    std::vector<std::string> libs;
};

class SystemLibraries : public testing::TestWithParam<Choice> {};

} // namespace

TEST_P(SystemLibraries, ListByToolChainAndChip) {
    // QXCFG has to be set before SelectSystemLibraries runs, because that is where the chip's
    // format file is looked up.
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sTargetChip = GetParam().chip;
    p.m_nCrossToolVendor = GetParam().vendor;
    p.m_CompilerFlagString = GetParam().compilerFlags;
    p.SelectSystemLibraries();
    EXPECT_EQ(p.m_CurLibType, GetParam().list);
    // This must stop the test, since the next line uses the value as an index and -1 would reach
    // outside the array.
    ASSERT_GE(p.m_CurLibType, 0);
    EXPECT_EQ(Names(p.m_SystemLibArr[p.m_CurLibType]), GetParam().libs);
    EXPECT_EQ(rec.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    BundledChips, SystemLibraries,
    testing::Values(Choice{"QX48C10", 0, "", 0, {"MATH6.LIB"}},
                    Choice{"QX66X50", 1, "", 0, {"MATH6.LIB"}},
                    Choice{"QX48C10", 2, "", 1,
                           {"MATH6.LIB", "time_srsc.lib", "ctype_srsc.lib", "math_srsc.lib", "stdlib_srsc.lib",
                            "string_srsc.lib"}},
                    Choice{"QX48R30", 2, "", 3,
                           {"MATH6.LIB", "time_zare.lib", "ctype_zare.lib", "math_zare.lib", "stdlib_zare.lib",
                            "string_zare.lib"}},
                    Choice{"QX48C10", 3, "", 4, {"LIBVARNELGCC.LIB", "v3_srsc.lib"}},
                    Choice{"QX48R30", 3, "-O2 -mtabrd-const", 7, {"LIBVARNELGCC.LIB", "v3_tabrd_zare.lib"}},
                    Choice{"QX66X50", 3, "-mtabrd-const", 9, {"LIBVARNELGCC.LIB", "v3_lmrmc.lib"}}));

TEST(SystemLibraries, MissingFormatFileLeavesTheListsAlone) {
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sTargetChip = "QX00NONE";
    p.SelectSystemLibraries();
    // The failed lookup leaves the fresh project's -1, meaning that no list is chosen.
    EXPECT_EQ(p.m_CurLibType, -1);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error:QX00NONE.fmt not found!"});
}

TEST(SystemLibraries, ReselectionKeepsPlacementsAndReportsReplacedOnes) {
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sTargetChip = "QX48C10";
    p.m_nCrossToolVendor = 3;
    p.SelectSystemLibraries();
    ASSERT_EQ(p.m_CurLibType, 4);
    auto& list = p.m_SystemLibArr[4];
    // The first library is in the lists of both chips and the last is not, so one placement must
    // survive the change and the other must lead to a message.
    list.front().StartAddr = 0x100, list.front().EndAddr = 0x1FF;
    list.back().StartAddr = 0x200, list.back().EndAddr = 0x2FF;
    // Cleared so that the check for 1 further down shows that UpdateLibraryList itself set the
    // mark.
    p.m_bModified = 0;
    p.m_sTargetChip = "QX48R30";  // several RAM banks, large ROM
    p.UpdateLibraryList();
    ASSERT_EQ(p.m_CurLibType, 7);
    EXPECT_EQ(Names(p.m_SystemLibArr[7]), (std::vector<std::string>{"LIBVARNELGCC.LIB", "v3_zare.lib"}));
    EXPECT_EQ(p.m_SystemLibArr[7].front().StartAddr, 0x100) << "a library that stays keeps its placement";
    // The address range is not handed to the replacement, which may differ in size; v3_zare.lib
    // starts unplaced and the message sends the user to check.
    EXPECT_EQ(p.m_SystemLibArr[7].back().StartAddr, -1);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"'v3_srsc.lib' is replaced to'v3_zare.lib',Check Start/End "
                                                    "Address setting in Program Location Manager, please."});
    EXPECT_EQ(p.m_bModified, 1);

    // Without placements on the replaced library nothing is said.
    rec.Clear();
    // Switching back replaces v3_zare.lib, which has no placement, so there is no setting to warn
    // about.
    p.m_sTargetChip = "QX48C10";
    p.UpdateLibraryList();
    EXPECT_EQ(rec.count(), 0u);
}

TEST(SystemLibraries, FillingWithoutResetKeepsPlacementsByName) {
    CQXIdeProject p;
    p.m_bResetLibPlacement = 0;
    LibList list = {{"math6.lib", 1, 2}, {"gone.lib", 3, 4}};
    p.FillSystemLibraryList({"MATH6.LIB", "x.lib"}, list);
    // The entry math6.lib held 1 and 2, but a lookup of MATH6.LIB does not find it, so the
    // placement is lost. The entry gone.lib is not in the new names and drops out.
    EXPECT_EQ(list, (LibList{{"MATH6.LIB", -1, -1}, {"x.lib", -1, -1}}))
        << "remembered under the stored name, looked up under exactly the table's";
    list = {{"MATH6.LIB", 1, 2}};
    p.FillSystemLibraryList({"MATH6.LIB"}, list);
    EXPECT_EQ(list, (LibList{{"MATH6.LIB", 1, 2}}));
}

TEST(StartupFiles, FollowTheToolChainAndFlags) {
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sProjectDirectory = dir.path();
    p.m_sTargetChip = "QX48C10";
    p.m_nCrossToolVendor = 3;
    // The user's own file goes in first and has to stay through every startup change below.
    p.AddSourceFile(dir / "main.c");
    p.m_LinkFlagString = "-x Startup0";
    p.UpdateStartupFile();
    std::vector<std::string> sources;
    for (const auto& s : p.m_listOfSources) sources.push_back(plat::FileNameOf(s.path));
    // Only file names are compared, because the folder is a temporary one. The Startup0 link flag
    // is matched here with two startup files behind main.c.
    EXPECT_EQ(sources, (std::vector<std::string>{"main.c", "startup1.asm", "startup0.asm"}));
    p.m_CompilerFlagString = "-mtabrd-const";
    p.UpdateStartupFile();
    sources.clear();
    for (const auto& s : p.m_listOfSources) sources.push_back(plat::FileNameOf(s.path));
    // An update takes out the startup files that no longer fit as well as adding the new one: both
    // earlier files give way to startup0_l.asm.
    EXPECT_EQ(sources, (std::vector<std::string>{"main.c", "startup0_l.asm"}));
    p.m_nCrossToolVendor = 2;
    p.UpdateStartupFile();
    // For vendor 2 the startup file is removed and none takes its place, which leaves main.c.
    EXPECT_EQ(p.m_listOfSources.size(), 1u);
    EXPECT_EQ(rec.count(), 0u);
}
