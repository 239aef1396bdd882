// The range setting without its window: the selection list's merge and split, the map's clicks,
// units and page sizes with their rescaling, the list view's checks and the list handed back.
#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/rangesetting.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

using Ranges = std::vector<CellRange>;

// Tests range selection from the bare list up to the dialog's model. The dialog receives address
// ranges as bytes in its ranges field; Start turns them into map units or list rows, clicks and
// edits change those, and Ok writes addresses back into the same field. Hence the order in the
// tests: set the fields, Start, edit, Ok. selection() counts in units of unitSize, while ranges
// holds addresses with inclusive ends, so unit 2 of 256 is 0x200 to 0x2FF. Prom presets a dialog
// but does not start it, which leaves a test free to set more fields first.
class SmartRangeSettingTest : public ::testing::Test {
protected:
    // A program ROM of 4K words being programmed, in the map view unless `list`.
    CRangeSettingDlg Prom(const Ranges& in, bool mapOnly = true) {
        CRangeSettingDlg d(app_);
        d.operation = "Program";
        d.memoryName = "PROM";
        d.memoryKind = 1;
        d.size = 0x1000;
        d.mapOnly = mapOnly;
        d.ranges = RangeListBytes(in);
        return d;
    }
    bltest::TempDir dir_;
    // Stays between dir_, whose path it uses, and app_, which must be built with the variable
    // already set.
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
};

TEST(SmartSelectionListTest, AddMergesWhatOverlapsOrTouchesAndRemoveCutsAndSplits) {
    struct Step {
        bool add;
        uint32_t a, b;
        Ranges after;
    };
    // The steps build on each other, each starting from the ranges the one before left. The last
    // one empties the list for the capacity check below.
    const Step steps[] = {
        {true, 10, 12, {{10, 12}}},
        {true, 2, 5, {{2, 5}, {10, 12}}},
        {true, 6, 6, {{2, 6}, {10, 12}}},           // touches 2..5 (end + 1 = start)
        {true, 9, 7, {{2, 12}}},                    // reversed, touches both sides
        {true, 20, 30, {{2, 12}, {20, 30}}},
        {false, 4, 4, {{2, 3}, {5, 12}, {20, 30}}},  // split
        {false, 0, 2, {{3, 3}, {5, 12}, {20, 30}}},  // cut at the start
        {false, 10, 25, {{3, 3}, {5, 9}, {26, 30}}},  // cut at both ends
        {false, 0, 100, {}},
    };
    SelectionList s;
    for (const Step& st : steps) {
        EXPECT_TRUE(st.add ? s.Add(st.a, st.b) : s.Remove(st.a, st.b));
        EXPECT_EQ(s.ranges(), st.after) << (st.add ? "add " : "remove ") << st.a << ".." << st.b;
    }
    // 64 ranges: a 65th is refused, one that merges is taken, a split that would make 65 only cuts.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_TRUE(s.Add(4 * i, 4 * i + 1));
    // The list ends at 252..253, so 1000 touches nothing and would need an entry of its own.
    EXPECT_FALSE(s.Add(1000, 1001));
    // Cell 2 joins 0..1 but does not reach 4..5, because cell 3 is still free; the count stays at
    // 64.
    EXPECT_TRUE(s.Add(2, 2));
    EXPECT_EQ(s.ranges().size(), 64u);
    ASSERT_EQ(s.ranges()[0], (CellRange{0, 2}));
    // Taking 1 out of 0..2 should leave 0..0 and 2..2. With no entry free for the second part,
    // cell 2 is dropped too, so false here does not mean that the list is unchanged.
    EXPECT_FALSE(s.Remove(1, 1));
    EXPECT_EQ(s.ranges()[0], (CellRange{0, 0}));
    EXPECT_EQ(s.ranges().size(), 64u);
}

TEST(SmartRangeListTest, BytesAndBackAndThePageCaps) {
    const Ranges r{{0, 0xFF}, {0x123456, 0xABCDEF}};
    const std::vector<uint8_t> bytes = RangeListBytes(r);
    // A count byte, then start and end of each range in three bytes, low byte first: 0x123456 is
    // 56 34 12.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0xFF, 0, 0, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
    EXPECT_EQ(RangesOfList(bytes), r);
    // No ranges is a single zero byte, not an empty vector.
    EXPECT_EQ(RangeListBytes({}), std::vector<uint8_t>{0});
    // A count beyond the bytes reads only the whole entries.
    EXPECT_EQ(RangesOfList({5, 1, 0, 0, 2, 0, 0, 9}), (Ranges{{1, 2}}));
    const std::pair<uint8_t, uint32_t> caps[] = {{11, 32}, {19, 32}, {12, 64}, {20, 64}, {13, 128},
                                                 {15, 128}, {18, 128}, {14, 256}, {0, 256}, {21, 256}};
    for (const auto& [code, cap] : caps) EXPECT_EQ(PageCapOf(code), cap) << int(code);
}

TEST_F(SmartRangeSettingTest, MapClicksAddAndSplitAndSelectAllClearsToOneRange) {
    CRangeSettingDlg d = Prom({});
    d.Start();
    EXPECT_EQ(d.Title(), "Range Setting (PROM, Program)");
    ASSERT_EQ(d.view(), CRangeSettingDlg::View::kMap);
    EXPECT_EQ(d.unitSize, 256u);
    // 0x1000 words in units of 256 make 16 cells, numbered 0 to 15.
    EXPECT_EQ(d.Units(), 16u);
    // The first click only sets the anchor; the second completes the range, and may lie before the
    // anchor.
    d.ClickCell(5);
    EXPECT_EQ(d.anchor(), 5);
    d.ClickCell(2);
    EXPECT_EQ(d.selection().ranges(), (Ranges{{2, 5}}));
    // From here a pair of clicks removes cells and does not add them.
    d.SetAddSelect(false);
    // Two clicks on the same cell make a range of one, which cuts 2..5 into 2..2 and 4..5.
    d.ClickCell(3);
    d.ClickCell(3);
    EXPECT_EQ(d.selection().ranges(), (Ranges{{2, 2}, {4, 5}}));
    d.ClickCell(16);  // beyond the map
    EXPECT_EQ(d.anchor(), -1);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(RangesOfList(d.ranges), (Ranges{{0x200, 0x2FF}, {0x400, 0x5FF}}));
    EXPECT_TRUE(d.pageAligned);
    d.SelectAll();
    // The whole map replaces the two ranges selected before. Clicks remove cells afterwards, as
    // with everything selected there is nothing to add; DeleteAll turns them back to adding.
    EXPECT_EQ(d.selection().ranges(), (Ranges{{0, 15}}));
    EXPECT_FALSE(d.addSelect());
    d.DeleteAll();
    EXPECT_TRUE(d.selection().ranges().empty());
    EXPECT_TRUE(d.addSelect());
    // Read-only: clicks change nothing.
    d.readOnly = true;
    // Clicks are in adding mode after DeleteAll, so without readOnly these two would select 1..2.
    d.ClickCell(1);
    d.ClickCell(2);
    EXPECT_TRUE(d.selection().ranges().empty());
}

TEST_F(SmartRangeSettingTest, AnEmptyListGivesTheCountByteAlone) {
    for (bool mapOnly : {true, false}) {
        CRangeSettingDlg d = Prom({}, mapOnly);
        // Not even a count byte, unlike the single zero that Prom stores for no ranges. Ok gives
        // the count byte in both views.
        d.ranges.clear();
        d.Start();
        ASSERT_TRUE(d.Ok());
        EXPECT_EQ(d.ranges, std::vector<uint8_t>{0});
        EXPECT_TRUE(d.pageAligned);
    }
}

TEST_F(SmartRangeSettingTest, UnitChangesRescaleOutwardAndSayWhenNotExact) {
    plat::MessageRecorder box;
    CRangeSettingDlg d(app_);
    d.memoryName = "VROM";
    d.operation = "Program";
    d.memoryKind = 4;
    d.size = 0x10000;
    d.mapOnly = true;
    d.ranges = RangeListBytes({{0x400, 0xBFF}});  // 1K units 1..2
    d.Start();
    // The test sets no unit; Start picks 1K for this memory.
    EXPECT_EQ(d.unitSize, 1024u);
    EXPECT_EQ(d.checkedUnit(), kRc1K);
    EXPECT_TRUE(d.UnitEnabled(kRc4K));
    EXPECT_FALSE(d.UnitEnabled(kRc64K));
    EXPECT_FALSE(d.UnitEnabled(kRcPage));
    EXPECT_EQ(d.selection().ranges(), (Ranges{{1, 2}}));
    // 1K units 1..2 are 0x400 to 0xBFF. Both ends lie inside the first 4K, so the selection grows
    // to all of unit 0, and the warning says so.
    d.ChooseUnit(kRc4K);
    EXPECT_EQ(d.selection().ranges(), (Ranges{{0, 0}}));
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.messages()[0].text, "Address range may be different when switching to different unit");
    EXPECT_EQ(box.messages()[0].caption, "Warning");
    box.Clear();
    // Exact: 4K to 2K halves nothing away, no message.
    d.ChooseUnit(kRc2K);
    EXPECT_EQ(d.selection().ranges(), (Ranges{{0, 1}}));
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(d.Legend(), ": 2K-Bytes");
    // A row is eight cells, so at 2K a row covers 16K and the second one starts at 0x4000.
    EXPECT_EQ(d.RowLabel(1), " 004000h:");
    EXPECT_EQ(d.RowTail(0), "   16K");
    ASSERT_TRUE(d.Ok());
    // The range widened by the 4K step is what goes back. The finer unit chosen afterwards does
    // not bring back 0x400 to 0xBFF.
    EXPECT_EQ(RangesOfList(d.ranges), (Ranges{{0, 0xFFF}}));
}

TEST_F(SmartRangeSettingTest, PageSizesFollowThePageCapAndFitTheRanges) {
    struct Case {
        uint8_t code;
        // The page choice asked for, counted from the largest size: 0 is 256, 1 is 128, 2 is 64.
        // Start may settle on another.
        int32_t index;
        Ranges in;
        size_t entries;
        int32_t chosen;
        uint32_t unit;
    };
    // Code 11 offers 256, 128 and 64, code 13 only the first two and code 0 only 256. Start moves
    // from the asked index to smaller pages until the range fits: 0x40 is no multiple of 256 or
    // 128, but it is of 64. An index past the end, such as 5 of 3 entries, becomes the last one.
    const Case cases[] = {
        {0, 0, {}, 1, 0, 256},
        {11, 0, {}, 3, 0, 256},
        {11, 0, {{0x80, 0xFF}}, 3, 1, 128},  // 256 does not divide 80H: the next smaller
        {11, 0, {{0x40, 0x7F}}, 3, 2, 64},
        {13, 0, {{0x40, 0x7F}}, 2, 1, 128},  // clamped to the last entry
        {11, 5, {}, 3, 2, 64},
    };
    for (const Case& c : cases) {
        CRangeSettingDlg d = Prom(c.in);
        // Both fields must be set before Start, which makes the choice from them.
        d.romTypeCode = c.code;
        d.pageIndex = c.index;
        d.Start();
        ASSERT_TRUE(d.pageBox());
        EXPECT_EQ(d.PageSizes().size(), c.entries) << int(c.code);
        EXPECT_EQ(d.pageChoice(), c.chosen) << int(c.code);
        EXPECT_EQ(d.unitSize, c.unit) << int(c.code);
    }
    // Changing to a larger page that a range does not fit is refused with the message.
    plat::MessageRecorder box;
    CRangeSettingDlg d = Prom({{0x80, 0xFF}});
    d.romTypeCode = 11;
    d.Start();
    ASSERT_EQ(d.unitSize, 128u);
    EXPECT_EQ(d.selection().ranges(), (Ranges{{1, 1}}));
    // Index 0 is 256, and 0x80 is no multiple of it. The refusal leaves the unit and the selection
    // as they were.
    EXPECT_FALSE(d.ChoosePageSize(0));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"The start address does not fit the new setting."});
    EXPECT_EQ(d.unitSize, 128u);
    EXPECT_TRUE(d.ChoosePageSize(2));
    // The same addresses in smaller units: 0x80 / 64 = 2 and 0xFF / 64 = 3.
    EXPECT_EQ(d.selection().ranges(), (Ranges{{2, 3}}));
    EXPECT_EQ(d.pageIndex, 2);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(RangesOfList(d.ranges), (Ranges{{0x80, 0xFF}}));
    EXPECT_FALSE(d.pageAligned);  // 100H is a multiple of 256 but 80H is not
    // The page box is only for programming or erasing a program ROM.
    CRangeSettingDlg lock = Prom({});
    lock.operation = "Lock";
    lock.Start();
    EXPECT_FALSE(lock.pageBox());
}

TEST_F(SmartRangeSettingTest, TheListIsCheckedOnOkAndOnTheWayToTheMap) {
    struct Case {
        const char* start;
        const char* end;
        const char* message;  // "" when accepted
    };
    // The PROM ends at 0xFFF, so an end of 1000 is already outside. 120 is a valid address but not
    // a multiple of the 0x100 unit, which gives the other message.
    const Case cases[] = {
        {"100", "1FF", ""},
        {"", "1FF", "Value of start or end address is invalid (section 0 : 0 ~ FFFh)"},
        {"200", "1FF", "Value of start or end address is invalid (section 0 : 0 ~ FFFh)"},
        {"100", "1000", "Value of start or end address is invalid (section 0 : 0 ~ FFFh)"},
        {"1G", "1FF", "Value of start or end address is invalid (section 0 : 0 ~ FFFh)"},
        {"120", "1FF", "The specified start address or range (end address - start address + 1) will be a multiple of N "
                       "(N :  100h)"},
    };
    for (const Case& c : cases) {
        plat::MessageRecorder box;
        CRangeSettingDlg d = Prom({}, false);
        d.Start();
        ASSERT_EQ(d.view(), CRangeSettingDlg::View::kList);
        ASSERT_TRUE(d.AddRow());
        // Column 1 is the start and column 2 the end, both typed as hexadecimal text.
        d.SetCell(0, 1, c.start);
        d.SetCell(0, 2, c.end);
        EXPECT_EQ(d.Ok(), *c.message == 0) << c.start;
        if (*c.message) EXPECT_EQ(box.texts(), std::vector<std::string>{c.message}) << c.start;
        else EXPECT_EQ(RangesOfList(d.ranges), (Ranges{{0x100, 0x1FF}}));
    }
    // Cells: upper case with "H" stored, the edit sees them without it; rows merge on reading.
    plat::MessageRecorder box;
    CRangeSettingDlg d = Prom({{0x100, 0x1FF}}, false);
    d.Start();
    ASSERT_EQ(d.rows().size(), 1u);
    EXPECT_EQ(d.rows()[0].start, "100H");
    ASSERT_TRUE(d.AddRow());
    // 200..2FF follows 100..1FF directly, yet the list keeps two rows. They become one range only
    // on the way to the map, and so come back as a single row.
    d.SetCell(1, 1, "200");
    d.SetCell(1, 2, "2ff");
    EXPECT_EQ(d.rows()[1].end, "2FFH");
    EXPECT_EQ(d.CellEditText(1, 2), "2FF");
    EXPECT_EQ(d.RowName(1), "Section 1");
    // -1 stands for no row selected.
    EXPECT_FALSE(d.DeleteRow(-1));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Please select a section to delete"});
    ASSERT_TRUE(d.SwitchView(CRangeSettingDlg::View::kMap));
    EXPECT_EQ(d.selection().ranges(), (Ranges{{1, 2}}));
    ASSERT_TRUE(d.SwitchView(CRangeSettingDlg::View::kList));
    ASSERT_EQ(d.rows().size(), 1u);
    EXPECT_EQ(d.rows()[0].end, "2FFH");
    // One row is left after the merge, so 63 more fill the list to its limit of 64.
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(d.AddRow());
    box.Clear();
    EXPECT_FALSE(d.AddRow());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Maximum number of section is 64"});
}

TEST_F(SmartRangeSettingTest, BytesInTheMapAreTruncatedToUnitsWithMessage125) {
    plat::MessageRecorder box;
    CRangeSettingDlg d(app_);
    d.memoryKind = 3;
    d.memoryName = "DROM";
    d.operation = "Erase";
    d.size = 0x100;
    d.unitSize = 16;
    // Neither end lies on a unit of 16: 0x08 is inside unit 0 and 0x27 inside unit 2.
    d.ranges = RangeListBytes({{0x08, 0x27}});
    d.Start();
    ASSERT_EQ(d.view(), CRangeSettingDlg::View::kList);
    EXPECT_EQ(d.checkedUnit(), kRcByte);
    // Kind 3 keeps its unit for "Byte"; the list's alignment check on OK takes that unit.
    EXPECT_EQ(d.unitSize, 16u);
    // In the list such a range is refused and not rounded.
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(box.texts().size(), 1u);
    box.Clear();
    // The switch to the map rounds outward and reports it: units 0..2 cover 0x00 to 0x2F.
    ASSERT_TRUE(d.SwitchView(CRangeSettingDlg::View::kMap));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Address range may be different when switching to Map mode"});
    EXPECT_EQ(d.selection().ranges(), (Ranges{{0, 2}}));
    EXPECT_EQ(d.Legend(), ": 16 Byte");
    // Eight cells of 16 bytes make 128 a row.
    EXPECT_EQ(d.RowTail(0), "  128");
    ASSERT_TRUE(d.Ok());
    // Ok now accepts, and hands back the widened range in place of 0x08 to 0x27.
    EXPECT_EQ(RangesOfList(d.ranges), (Ranges{{0, 0x2F}}));
}

}  // namespace
