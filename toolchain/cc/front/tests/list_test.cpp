// Arenas, circular lists and the string pool.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kcc/list.h"
#include "kcc/string.h"

namespace {

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        kcc::ResetStringPool();
        kcc::ReleaseArenaMemory();
    }
    void TearDown() override {
        kcc::ResetStringPool();
        kcc::ReleaseArenaMemory();
    }
};

TEST_F(ArenaTest, SizesRoundUpToEightAndStayAligned) {
    char* a = static_cast<char*>(kcc::Allocate(1, kcc::kStmtArena));
    char* b = static_cast<char*>(kcc::Allocate(8, kcc::kStmtArena));
    char* c = static_cast<char*>(kcc::Allocate(9, kcc::kStmtArena));
    char* d = static_cast<char*>(kcc::Allocate(3, kcc::kStmtArena));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(d - c, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // The memory is usable to its end (the sanitizer watches).
    std::memset(c, 0x5A, 9);
}

TEST_F(ArenaTest, ALargeRequestGetsABlockOfItsOwnWithTheSlack) {
    kcc::Allocate(16, kcc::kFuncArena);
    const void* small = kcc::CurrentArenaBlock(kcc::kFuncArena).block;
    EXPECT_EQ(kcc::CurrentArenaBlock(kcc::kFuncArena).size, 16u + 16u + 10240u);
    kcc::Allocate(20000, kcc::kFuncArena);
    kcc::ArenaBlockInfo big = kcc::CurrentArenaBlock(kcc::kFuncArena);
    EXPECT_NE(big.block, small);
    EXPECT_EQ(big.size, 30256u);
}

TEST_F(ArenaTest, AnEmptiedArenaReusesItsBlocks) {
    kcc::Allocate(100, kcc::kStmtArena);
    const void* first = kcc::CurrentArenaBlock(kcc::kStmtArena).block;
    kcc::Deallocate(kcc::kStmtArena);
    EXPECT_EQ(kcc::CurrentArenaBlock(kcc::kStmtArena).block, nullptr);
    kcc::Allocate(100, kcc::kStmtArena);
    EXPECT_EQ(kcc::CurrentArenaBlock(kcc::kStmtArena).block, first);
    // A free block goes to whichever arena asks next.
    kcc::Deallocate(kcc::kStmtArena);
    kcc::Allocate(8, kcc::kFuncArena);
    EXPECT_EQ(kcc::CurrentArenaBlock(kcc::kFuncArena).block, first);
}

TEST_F(ArenaTest, AFreeBlockTooSmallIsPassedOver) {
    kcc::Allocate(8, kcc::kStmtArena);
    const void* small = kcc::CurrentArenaBlock(kcc::kStmtArena).block;
    kcc::Deallocate(kcc::kStmtArena);
    kcc::Allocate(50000, kcc::kStmtArena);
    kcc::ArenaBlockInfo now = kcc::CurrentArenaBlock(kcc::kStmtArena);
    EXPECT_NE(now.block, small);
    EXPECT_EQ(now.size, 50000u + 10256u);
}

TEST_F(ArenaTest, ListsKeepOrderAndBecomeArrays) {
    int items[4] = {1, 2, 3, 4};
    kcc::List* list = nullptr;
    EXPECT_EQ(kcc::ListLength(list), 0);
    for (int& i : items) list = kcc::Append(&i, list);
    EXPECT_EQ(kcc::ListLength(list), 4);
    EXPECT_EQ(list->item, &items[3]);        // referred to by its last node
    EXPECT_EQ(list->link->item, &items[0]);  // whose link is the first
    void** array = kcc::ListToArray(&list, kcc::kFuncArena);
    EXPECT_EQ(list, nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(array[i], &items[i]);
    EXPECT_EQ(array[4], nullptr);
    // The released nodes are taken again.
    kcc::List* again = kcc::Append(&items[0], nullptr);
    EXPECT_EQ(kcc::ListLength(again), 1);
    EXPECT_EQ(again->link, again);
}

TEST_F(ArenaTest, AnEmptyListGivesOnlyTheNull) {
    kcc::List* list = nullptr;
    void** array = kcc::ListToArray(&list, kcc::kStmtArena);
    EXPECT_EQ(array[0], nullptr);
}

TEST_F(ArenaTest, InternedStringsAreOneCopyEach) {
    const char* abc = kcc::InternString("abc");
    EXPECT_EQ(kcc::InternString("abc"), abc);
    EXPECT_EQ(kcc::InternCounted("abcd", 3), abc);
    EXPECT_NE(kcc::InternString("abd"), abc);
    EXPECT_STREQ(abc, "abc");
    const char* z1 = kcc::InternCounted("a\0b", 3);
    const char* z2 = kcc::InternCounted("a\0c", 3);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(std::memcmp(z1, "a\0b", 4), 0);  // the bytes and a zero after them
    EXPECT_EQ(kcc::InternCounted("", 0), kcc::InternString(""));
}

TEST_F(ArenaTest, ALongStringGetsABlockOfItsOwn) {
    kcc::InternString("short");
    std::string big(5000, 'x');
    const char* s = kcc::InternCounted(big.data(), big.size());
    kcc::StringBlockInfo info = kcc::CurrentStringBlock();
    EXPECT_EQ(info.block, s);
    EXPECT_EQ(info.size, 9096u);
    const char* next = kcc::InternString("next");
    EXPECT_EQ(next, s + 5001);
}

TEST_F(ArenaTest, DecimalTexts) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {-45, "-45"}, {7, "7"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        const char* s = kcc::InternDecimal(c.value);
        EXPECT_STREQ(s, c.text);
        EXPECT_EQ(s, kcc::InternString(c.text));
    }
}

TEST_F(ArenaTest, HashUsesTheFixedScatterValues) {
    unsigned char one[1] = {0};
    EXPECT_EQ(kcc::StringHash(reinterpret_cast<char*>(one), 1), 0x7BE9C1BDu);
    unsigned char two[2] = {1, 255};
    EXPECT_EQ(kcc::StringHash(reinterpret_cast<char*>(two), 2), 0x5F80DC7Cu + 2u * 0x088AA102u);
}

} // namespace
