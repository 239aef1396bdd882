/*
 * Runs two build checks, the tool chain against the chip and the source list with the ICE value,
 * over tables of cases and compares each refusal text word for word. The rows are written into the
 * fixture's project and chip before each call, while the vendor names and abilities come from the
 * program-wide vendor table, which the fixture swaps for two entries and puts back. A refusal
 * converts to true exactly when its reason is not empty. The checks differ in tellUser: it stays
 * false for a tool chain refusal and is true for a refused source list or ICE value.
 */
#include "builddriver/buildcheck.h"

#include <gtest/gtest.h>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"

namespace {

// The tool chains the checks ask about: 2 builds C for long instructions, 7 does not.
class BuildCheckTest : public ::testing::Test {
protected:
    // Saves the table before replacing it, because VendorTable() hands out the shared object
    // itself. The chip name set here appears in the expected refusal texts.
    void SetUp() override {
        saved_ = build::VendorTable();
        build::CVendor longOk, longRefused;
        longOk.m_nToolID = 2;
        longOk.m_strName = "Varnel C";
        longOk.m_nSupportLongInstr = 1;
        longRefused.m_nToolID = 7;
        longRefused.m_strName = "Other C";
        build::VendorTable() = {longOk, longRefused};
        chip_.m_sMcuName = "QX48C10";
        chip_.m_wRomWidth = 14;
    }
    // Without this, tests that run later in the same program would see the two entries above.
    void TearDown() override { build::VendorTable() = saved_; }

    // Clears the list first, so a row never inherits the sources of the row before it. An empty
    // list is allowed.
    void Sources(std::initializer_list<const char*> names) {
        project_.m_listOfSources.clear();
        for (const char* n : names) project_.m_listOfSources.push_back({.path = std::string("/p/") + n});
    }

    project::CQXIdeProject project_;
    chipinfo::CChipInfo chip_;
    std::vector<build::CVendor> saved_;
};

// The chip's limits on C matter only when a C source is listed, so the first row passes with chain
// 7, long instructions, a 12-bit ROM and C disabled. Vendor 9 has no table entry and is let
// through, although chain 7 with the same chip values is refused.
TEST_F(BuildCheckTest, ToolChainAgainstTheChip) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> sources;
        int32_t vendor;
        int32_t longInstr;
        uint16_t romWidth;
        uint8_t mpWidth;
        bool cDisabled;
        const char* reason;
    } cases[] = {
        {"assembly only, every refusal's condition else met", {"main.asm"}, 7, 1, 12, 8, true, ""},
        {"C, long instructions, chain can", {"main.c"}, 2, 1, 14, 8, false, ""},
        {"C, long instructions, chain cannot", {"main.asm", "util.c"}, 7, 1, 14, 8, false,
         "Selected Other C does not support QX48C10"},
        {"an unlisted chain is not refused", {"main.c"}, 9, 1, 14, 8, false, ""},
        {"C for a chip the settings list without C", {"main.C"}, 2, 0, 14, 8, true,
         "C code in the project is detected,this IC can not use Varnel C, please write all the code in assembly"},
        {"C for a 12-bit ROM", {"x.cpp"}, 2, 0, 12, 8, false,
         "C code in the project is detected,this IC can not use Varnel C, please write all the code in assembly"},
        {"C for a 13-bit ROM", {"x.c"}, 2, 0, 13, 8, false,
         "C code in the project is detected,this IC can not use Varnel C, please write all the code in assembly"},
        {"V3 for 7-bit program words", {"main.asm"}, 3, 0, 14, 7, false, "QX48C10 not supported V3 compiler"},
        {"V3 for 8-bit program words", {"main.asm"}, 3, 0, 14, 8, false, ""},
        {"a dotted folder is no extension", {"c.d/main"}, 7, 1, 12, 7, true, ""},
    };
    for (const Case& c : cases) {
        Sources(c.sources);
        project_.m_nCrossToolVendor = c.vendor;
        chip_.m_bLongInstr = c.longInstr;
        chip_.m_wRomWidth = c.romWidth;
        chip_.m_byMpWidth = c.mpWidth;
        build::BuildRefusal r = build::CheckToolChain(project_, chip_, c.cDisabled);
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(static_cast<bool>(r), *c.reason != 0) << c.what;
        EXPECT_FALSE(r.tellUser) << c.what;
    }
}

// The last row meets both refusals at once, no sources and ICE -1, and fixes which is reported:
// the missing sources come first. An object file alone counts as a source, a header does not.
TEST_F(BuildCheckTest, SourcesAndIce) {
    struct Case {
        std::initializer_list<const char*> sources;
        int32_t ice;
        const char* reason;
    } cases[] = {
        {{"main.asm"}, 0, ""},
        {{"lib.OBJ"}, 0, ""},
        {{"main.As"}, 0, ""},
        {{"defs.h", "notes.txt"}, 0, "No source files."},
        {{}, 0, "No source files."},
        {{"main.asm"}, -1, "Incorrect ICE version. Update with new ICE."},
        {{}, -1, "No source files."},
    };
    for (const Case& c : cases) {
        Sources(c.sources);
        build::BuildRefusal r = build::CheckBuildInputs(project_, c.ice);
        EXPECT_EQ(r.reason, c.reason) << c.ice;
        EXPECT_EQ(r.tellUser, *c.reason != 0);
    }
}

} // namespace
