/*
 * Exercises global memory handles through allocation, locking, resizing and freeing, and then the
 * two classes that wrap them. A block comes from GlobalAlloc, yields its data pointer through
 * GlobalLock, and goes back through GlobalFree, which returns null on success. The handle and the
 * data pointer are different addresses, so data is reached only through a lock. The lock count
 * decides what else is allowed: a locked block can be freed but not resized. GlobalBlock owns a
 * handle and GlobalLockGuard holds one lock for a scope, so the order of their lifetimes matters.
 */
#include "platform/handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace plat;

// An empty range gives true, which the zero-byte allocation and the shrinking resizes rely on when
// they check that nothing is left over.
bool AllBytesAre(const void* p, size_t n, unsigned char v) {
    auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (c[i] != v) return false;
    return true;
}

TEST(GlobalHandle, AllocFlagsAndSizes) {
    struct Case {
        uint32_t flags;
        size_t bytes;
        bool ok;
    } cases[] = {
        {GMEM_FIXED, 16, true},
        {GMEM_MOVEABLE, 1024, true},
        {GHND, 256, true},
        {GPTR, 3, true},
        {GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 1024, true},
        {GMEM_MOVEABLE, 0, true},
        {0x0001, 16, false},  // a bit we do not know
        {0x8000, 16, false},
        {GMEM_MOVEABLE, SIZE_MAX, false},
        {GMEM_MOVEABLE, static_cast<size_t>(PTRDIFF_MAX), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
        HGLOBAL h = GlobalAlloc(c.flags, c.bytes);
        EXPECT_EQ(h != nullptr, c.ok);
        if (!h) continue;
        EXPECT_EQ(GlobalSize(h), c.bytes);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        // Checked for GMEM_FIXED as well: even a fixed block's handle is not its data address.
        EXPECT_NE(p, static_cast<void*>(h));
        // The data must suit any standard type, so whatever precedes it in the block has to keep
        // this alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        if (c.flags & GMEM_ZEROINIT) {
            EXPECT_TRUE(AllBytesAre(p, c.bytes, 0));
        }
        std::memset(p, 0xA5, c.bytes);  // the whole size is usable (ASan checks the bounds)
        // The return value is the number of locks left, so the single lock taken above drops it
        // from 1 to 0.
        EXPECT_EQ(GlobalUnlock(h), 0);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST(GlobalHandle, LockCountsNestAndDataStays) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalUnlock(h), 0) << "not locked yet";
    // Two locks bring the count to 2 and give the same address; the unlocks below then return 1
    // and 0.
    char* a = static_cast<char*>(GlobalLock(h));
    char* b = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    std::strcpy(a, "report text");
    EXPECT_EQ(GlobalUnlock(h), 1) << "one lock left";
    EXPECT_EQ(GlobalUnlock(h), 0) << "last lock";
    EXPECT_EQ(GlobalUnlock(h), 0) << "unlock below zero stays at zero";
    // Locking again after the surplus unlock shows that the count did not go negative and that the
    // text outlived the unlocked state.
    char* c = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(c, "report text");
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHandle, NullAndForeignHandlesAreRefused) {
    // A zeroed, aligned area that is not one of our blocks, and one whose header bytes were copied
    // from a real block to another address.
    alignas(16) unsigned char foreign[64] = {};
    HGLOBAL real = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(real, nullptr);
    alignas(16) unsigned char copied[64];
    // Only 32 of the 64 bytes are copied, because the real block holds just 8 bytes of data and a
    // longer read could run past its end.
    std::memcpy(copied, static_cast<void*>(real), sizeof copied / 2);
    alignas(16) unsigned char misaligned[80] = {};

    // The last entry lies 4 bytes past a 16-byte boundary. Its array has 80 bytes, so 76 remain
    // behind that address for a check that reads a header there.
    HGLOBAL bad[] = {
        nullptr,
        reinterpret_cast<HGLOBAL>(foreign),
        reinterpret_cast<HGLOBAL>(copied),
        reinterpret_cast<HGLOBAL>(misaligned + 4),
    };
    for (HGLOBAL h : bad) {
        SCOPED_TRACE(testing::Message() << static_cast<void*>(h));
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GlobalUnlock(h), 0);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalReAlloc(h, 16, 0), nullptr);
        // This is the opposite of the success result, null, so a caller can tell from the return
        // value whether it still holds the handle.
        EXPECT_EQ(GlobalFree(h), h) << "a refused free hands the handle back";
    }
    EXPECT_EQ(GlobalFree(real), nullptr);
}

TEST(GlobalHandle, FreeingALockedBlockWorks) {
    // Owners that keep their block locked for its whole life free it without unlocking.
    HGLOBAL h = GlobalAlloc(GHND, 128);
    ASSERT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHandle, ReAllocKeepsContentAndZeroFillsOnRequest) {
    struct Case {
        size_t from, to;
        uint32_t flags;
    } cases[] = {
        {16, 4096, GMEM_ZEROINIT},
        {16, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT},
        {16, 17, 0},
        {4096, 8, 0},
        {8, 0, 0},
        {0, 32, GMEM_ZEROINIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.from);
        ASSERT_NE(h, nullptr);
        std::memset(GlobalLock(h), 0x5C, c.from);
        GlobalUnlock(h);
        // From here on only n is used and freed, since a resize may hand back another handle in
        // place of h.
        HGLOBAL n = GlobalReAlloc(h, c.to, c.flags);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(GlobalSize(n), c.to);
        auto* p = static_cast<unsigned char*>(GlobalLock(n));
        ASSERT_NE(p, nullptr);
        // The smaller size bounds what must survive. For 16 -> 4096 that is 16 bytes of 0x5C
        // followed by 4080 zeros; for 16 -> 17 without GMEM_ZEROINIT the added byte is left
        // unchecked.
        size_t kept = c.from < c.to ? c.from : c.to;
        EXPECT_TRUE(AllBytesAre(p, kept, 0x5C));
        if (c.flags & GMEM_ZEROINIT) {
            EXPECT_TRUE(AllBytesAre(p + kept, c.to - kept, 0));
        }
        GlobalUnlock(n);
        EXPECT_EQ(GlobalFree(n), nullptr);
    }
}

TEST(GlobalHandle, ReAllocRefusesLockedBlocksAndUnknownFlags) {
    HGLOBAL h = GlobalAlloc(GHND, 32);
    char* p = static_cast<char*>(GlobalLock(h));
    std::strcpy(p, "kept");
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr) << "locked: a move would strand the pointer";
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(GlobalSize(h), 32u);
    GlobalUnlock(h);
    // GMEM_SHARE is accepted by GlobalAlloc but not here, so the two functions have different sets
    // of valid flags.
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_SHARE), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, SIZE_MAX, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 32u) << "a refused resize leaves the block as it was";
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHandle, GuardsOwnLockAndResize) {
    GlobalBlock block(GHND, 16);
    ASSERT_TRUE(block);
    {
        // The inner scope matters: the guard's lock must be gone before the Resize that is
        // expected to succeed.
        GlobalLockGuard lock(block.get());
        ASSERT_NE(lock.data(), nullptr);
        EXPECT_EQ(lock.size(), 16u);
        std::strcpy(lock.as<char>(), "abc");
        EXPECT_FALSE(block.Resize(64)) << "still locked by the guard";
    }
    ASSERT_TRUE(block.Resize(64, GMEM_ZEROINIT));
    EXPECT_EQ(block.size(), 64u);
    {
        GlobalLockGuard lock(block.get());
        EXPECT_STREQ(lock.as<char>(), "abc");
    }
    EXPECT_EQ(GlobalUnlock(block.get()), 0) << "the guard released its lock";

    // Using block after the move is deliberate: it must test as empty, so that the handle has one
    // owner.
    GlobalBlock moved = std::move(block);
    EXPECT_FALSE(block);
    // Release gives up ownership, so the test has to free h itself.
    HGLOBAL h = moved.Release();
    EXPECT_FALSE(moved);
    EXPECT_EQ(GlobalSize(h), 64u) << "a released handle stays alive";
    EXPECT_EQ(GlobalFree(h), nullptr);

    GlobalLockGuard none(nullptr);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

} // namespace
