// The monitored RAM ranges: merges on add, the closest pair joined over the range limit, the
// chip's RAM banks and the linear window.
#include <gtest/gtest.h>

#include "chipinfo/chipinfo.h"
#include "shelllib/monitoraddr.h"

using namespace shell;
using Node = CMonitorAddr::CAddrNode;

namespace {

// Adds ranges to a set that keeps them sorted and merged, and compares the resulting list and byte
// total. A banked address has the bank in its high byte and the offset in its low byte, so 0x180
// is bank 1, offset 0x80. The chip's RAM map decides which ranges are accepted.
class MonitorRanges : public ::testing::Test {
protected:
    void SetUp() override {
        chip_.m_RamMap[0] = {{0x00, 0xFF, 0}};
        chip_.m_RamMap[1] = {{0x80, 0xFF, 0}};
        set_.SetChip(&chip_);
        // The first limit is in bytes, the second is the number of ranges; 8 is high enough that
        // no case in AddsMerge joins ranges across a gap.
        set_.SetLimits(256, 8);
    }
    chipinfo::CChipInfo chip_;
    CMonitorAddr set_;
};

// In "bridges two" the last add covers 0x12 to 0x21 and touches both ranges, so one range from
// 0x10 up to 0x24 remains, 0x14 long.
TEST_F(MonitorRanges, AddsMerge) {
    struct Case {
        const char* what;
        std::vector<Node> adds;  // (address, length) in order
        std::vector<Node> ranges;
        int32_t total;
    } cases[] = {
        {"right behind", {{0x10, 4}, {0x14, 4}}, {{0x10, 8}}, 8},
        {"ends inside", {{0x22, 8}, {0x20, 4}}, {{0x20, 10}}, 10},
        {"covers", {{0x10, 4}, {0x08, 16}}, {{0x08, 16}}, 16},
        {"right before", {{0x10, 4}, {0x0C, 4}}, {{0x0C, 8}}, 8},
        {"inside", {{0x10, 8}, {0x12, 2}}, {{0x10, 8}}, 8},
        {"gap kept, in order", {{0x30, 2}, {0x10, 2}, {0x20, 2}}, {{0x10, 2}, {0x20, 2}, {0x30, 2}}, 6},
        {"bridges two", {{0x10, 4}, {0x20, 4}, {0x12, 0x10}}, {{0x10, 0x14}}, 0x14},
        {"swallows several", {{0x10, 2}, {0x14, 2}, {0x18, 2}, {0x1C, 8}, {0x00, 0x20}}, {{0x00, 0x24}}, 0x24},
        {"a second bank", {{0x10, 2}, {0x180, 4}}, {{0x10, 2}, {0x180, 4}}, 6},
    };
    for (const Case& c : cases) {
        set_.RemoveAll();
        for (const Node& a : c.adds) ASSERT_TRUE(set_.AddBankedRange(a.start, a.length)) << c.what;
        EXPECT_EQ(set_.Ranges(), c.ranges) << c.what;
        EXPECT_EQ(set_.Total(), c.total) << c.what;
    }
}

TEST_F(MonitorRanges, ClosestPairJoinedOverTheRangeLimit) {
    set_.SetLimits(256, 2);
    ASSERT_TRUE(set_.AddBankedRange(0x00, 2));
    ASSERT_TRUE(set_.AddBankedRange(0x10, 2));
    ASSERT_TRUE(set_.AddBankedRange(0x20, 2));
    // Both gaps are 14 bytes. Joining takes in the gap, so the total is 0x12 + 2 = 20 rather than
    // the 6 bytes added.
    EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0x00, 0x12}, {0x20, 2}})) << "equal gaps: the lowest pair";
    EXPECT_EQ(set_.Total(), 20);
    // The gap from 0x22 to 0x26 is 4 bytes against 14 for the other, so this pair is joined: 18 +
    // 8 = 26.
    ASSERT_TRUE(set_.AddBankedRange(0x26, 2));
    EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0x00, 0x12}, {0x20, 8}})) << "the smaller gap wins";
    EXPECT_EQ(set_.Total(), 26);
    set_.SetLimits(24, 2);
    EXPECT_TRUE(set_.OverLimit());
}

TEST_F(MonitorRanges, RangesOutsideTheChipsRamAreRefused) {
    ASSERT_TRUE(set_.AddBankedRange(0x10, 2));
    struct Case {
        int32_t address, length;
    } refused[] = {
        {0x240, 1},   // bank 2 has no RAM
        {0x170, 4},   // bank 1 begins at 0x80
        {0x17E, 4},   // runs into bank 1's RAM from below
        {0x1FE, 4},   // runs past the bank's end
        {0x20, 0},    // nothing
        {0x20, -3},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(set_.AddBankedRange(c.address, c.length)) << std::hex << c.address;
        // A refused range must leave no part behind.
        EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0x10, 2}}));
        EXPECT_EQ(set_.Total(), 2);
    }
    CMonitorAddr none;
    EXPECT_FALSE(none.AddBankedRange(0x10, 1)) << "no chip, no RAM";
}

TEST_F(MonitorRanges, LinearRanges) {
    // 0x4000 + 120: bank 0 offset 0xF8; 16 bytes cross into bank 1 at 0x80.
    ASSERT_TRUE(set_.AddRange(16, 0x4000 + 120));
    EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0xF8, 8}, {0x180, 8}}));
    EXPECT_EQ(set_.Total(), 16);
    // AddRange takes the length first, the reverse of AddBankedRange. Each bank gives 128 linear
    // bytes from offset 0x80, so 130 is bank 1, offset 0x82.
    set_.RemoveAll();
    ASSERT_TRUE(set_.AddRange(1, 0x4000 + 130));
    EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0x182, 1}}));
    ASSERT_TRUE(set_.AddRange(3, 0x0040)) << "below the window: banked";
    // Bank 2 has no RAM: the piece in bank 1 stays, the call fails.
    EXPECT_FALSE(set_.AddRange(8, 0x4000 + 252));
    // 252 is 128 + 124, so four bytes fit at 0x1FC before bank 2. Unlike a refused banked add,
    // this failure does change the set.
    EXPECT_EQ(set_.Ranges(), (std::vector<Node>{{0x40, 3}, {0x182, 1}, {0x1FC, 4}}));
    EXPECT_FALSE(set_.AddRange(4, 0x7FFE)) << "leaves the window";
}

TEST_F(MonitorRanges, StoredForm) {
    ASSERT_TRUE(set_.AddBankedRange(0x10, 2));
    ASSERT_TRUE(set_.AddBankedRange(0x180, 4));
    plat::ArchiveWriter w;
    set_.Store(w);
    // The size leaves no room for a total, so the 6 checked after loading comes from the lengths 2
    // and 4.
    EXPECT_EQ(w.data().size(), 2u + 2 * 8u) << "the count, then two 8-byte records";
    store::ArchiveIn in(w.data());
    CMonitorAddr back;
    back.Load(in);
    EXPECT_EQ(back.Ranges(), set_.Ranges());
    EXPECT_EQ(back.Total(), 6);
}

} // namespace
