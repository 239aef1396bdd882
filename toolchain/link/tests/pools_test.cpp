// Memory pools and the small helpers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "messages.h"
#include "pools.h"

namespace {

using binder::Pools;

TEST(LinkPools, AllocFindSizeFree) {
    Pools p;
    // A zero-byte request yields null, not an empty block.
    EXPECT_EQ(p.Alloc(0, 1), nullptr);
    uint8_t* a = p.Alloc(16, 1);
    uint8_t* b = p.Alloc(8, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], 0);
    // Find gives the class a block was allocated in, and 0 when the address is no block's start.
    // That holds even for a + 1, which lies inside a live block.
    EXPECT_EQ(p.Find(a), 1u);
    EXPECT_EQ(p.Find(b), 4u);
    EXPECT_EQ(p.Size(b), 8u);
    EXPECT_EQ(p.Find(a + 1), 0u);
    p.Free(a, 2);  // not in that class: nothing happens
    EXPECT_EQ(p.Find(a), 1u);
    p.Free(a, 1);
    // The freed address serves only as a lookup key here; it is not dereferenced.
    EXPECT_EQ(p.Find(a), 0u);
    EXPECT_EQ(p.Size(a), 0u);
}

TEST(LinkPools, ReleasedClassIsUsableAgain) {
    Pools p;
    p.Alloc(4, 1);
    uint8_t* other = p.Alloc(4, 2);
    p.ReleaseClass(1);
    EXPECT_EQ(p.BlockCount(1), 0u);
    EXPECT_EQ(p.Find(other), 2u);
    EXPECT_NE(p.Alloc(4, 1), nullptr);
    EXPECT_EQ(p.BlockCount(1), 1u);
    // Class numbers are single bits, so one mask can name several. 0xFF covers 1, 2, 4 and 8, and
    // its other bits do no harm.
    p.ReleaseMask(0xFF);
    for (uint32_t c : {1u, 2u, 4u, 8u}) EXPECT_EQ(p.BlockCount(c), 0u);
}

TEST(LinkPools, ReleaseMaskFreesTheChosenClasses) {
    Pools p;
    for (uint32_t c : {1u, 2u, 4u, 8u}) p.Alloc(4, c);
    // 3 is 1 | 2, so classes 4 and 8 keep one block each, which makes the sum of 2 below.
    p.ReleaseMask(3);
    EXPECT_EQ(p.BlockCount(1) + p.BlockCount(2), 0u);
    EXPECT_EQ(p.BlockCount(4) + p.BlockCount(8), 2u);
}

TEST(LinkPools, GrowKeepsALargeEnoughBlockAndClearsAGrownOne) {
    Pools p;
    uint8_t* a = p.Alloc(8, 2);
    a[0] = 7;
    EXPECT_EQ(p.Grow(a, 8, 2), a);
    EXPECT_EQ(a[0], 7);
    // Growing from 8 to 32 bytes does not carry the contents over: the 7 stored in a[0] reads back
    // as 0. The class still counts one block, so the old one is gone and a must not be used again.
    uint8_t* g = p.Grow(a, 32, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(p.Size(g), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(g[i], 0);
    EXPECT_EQ(p.BlockCount(2), 1u);
    // Growing null acts as a fresh allocation and adds a second block.
    uint8_t* fresh = p.Grow(nullptr, 4, 2);
    EXPECT_EQ(p.Size(fresh), 4u);
    EXPECT_EQ(p.BlockCount(2), 2u);
}

TEST(LinkPools, ExhaustionIsFatal1003) {
    linktest::Harness h;
    h.ls.pools.SetExhaustedHandler([&] { binder::Fatal(h.ls, 1003); });
    h.ls.pools.SetLimit(100);
    EXPECT_NE(h.ls.pools.Alloc(60, 1), nullptr);
    // 60 + 60 exceeds the limit of 100, so the handler raises the fatal error. Run turns that into
    // the return value 1, which is why the failing Alloc is wrapped in it.
    EXPECT_EQ(h.Run([&] { h.ls.pools.Alloc(60, 1); }), 1);
    EXPECT_EQ(h.out, "Error(L1003) : Out of memory\n\nTotal 1 error(s), Total 0 Warning(s)\n");
    // The fatal end gave everything back.
    EXPECT_EQ(h.ls.pools.BlockCount(1), 0u);
}

TEST(LinkHelpers, Bits) {
    struct Case {
        uint8_t a, b;
        int start;
        int lowest, next, count;
    };
    // 0xA0 differs from 0 in bits 5 and 7: the lowest is 5, the next from 6 on is 7, the count is
    // 2. The value 16 means no such bit, also when start lies past the byte, as with 20.
    const Case cases[] = {
        {0x01, 0x00, 0, 0, 0, 1}, {0x04, 0x00, 0, 2, 2, 1}, {0xA0, 0x00, 6, 5, 7, 2},
        {0x55, 0x55, 0, 16, 16, 0}, {0xFF, 0x00, 3, 0, 3, 8}, {0x80, 0x00, 20, 7, 16, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binder::LowestDifferingBit(c.a, c.b), c.lowest) << int(c.a);
        EXPECT_EQ(binder::NextDifferingBit(c.a, c.b, c.start), c.next) << int(c.a);
        EXPECT_EQ(binder::DifferingBitCount(c.a, c.b), c.count) << int(c.a);
    }
    EXPECT_EQ(binder::BitCount(0x3FFF), 14);
    EXPECT_EQ(binder::DifferingBitCount(0x100, 0), 0);  // only the low 8 bits count
}

TEST(LinkHelpers, TrimSpaceAndIsBlank) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t\v\r\nab c \r\n", "ab c"}, {"", ""}, {" \t", ""}, {"x", "x"}};
    // The pair is taken by value, since TrimSpace edits its argument in place and the cases are
    // const.
    for (auto [in, want] : cases) {
        binder::TrimSpace(in);
        EXPECT_EQ(in, want);
    }
    EXPECT_TRUE(binder::IsBlank(' '));
    EXPECT_TRUE(binder::IsBlank('\t'));
    EXPECT_FALSE(binder::IsBlank('\n'));
}

TEST(LinkHelpers, FindRecordValue) {
    struct R {
        const int* section;
        uint32_t value;
    };
    int s1 = 0, s2 = 0, s3 = 0;
    std::vector<R> list{{&s1, 5}, {&s2, 6}, {&s2, 7}};
    // With two records for s2 the first one wins. A missing section gives 0, the same as a stored
    // value of 0 would.
    EXPECT_EQ(binder::FindRecordValue(list, &s2), 6u);
    EXPECT_EQ(binder::FindRecordValue(list, &s3), 0u);
    EXPECT_EQ(binder::FindRecordValue(std::vector<R>{}, &s1), 0u);
}

} // namespace
