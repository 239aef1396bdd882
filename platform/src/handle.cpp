#include "platform/handle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plat {

// The header that every copy of this code reads: its layout is fixed, so it is spelled out with
// exact-width fields and checked below. The data follows it at a 16-byte boundary.
struct BlGlobalBlock {
    uint32_t magic;
    uint32_t flags;
    uint64_t size;
    uint32_t locks;
    uint32_t check;  // ties the header to its own address, so a stray copy of one is refused
    uint64_t reserved;
};
static_assert(sizeof(BlGlobalBlock) == 32, "the block header is shared by every module's copy");
static_assert(sizeof(BlGlobalBlock) % alignof(std::max_align_t) == 0, "data must stay aligned");

namespace {

constexpr uint32_t kLiveMagic = 0x4D474C42;  // "BLGM"
constexpr uint32_t kDeadMagic = 0x44414544;  // "DEAD": set before a block goes back to the heap
constexpr uint32_t kCheckSalt = 0x5A3C96E1;
constexpr uint32_t kAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE;
constexpr uint32_t kReAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr size_t kMaxBytes = static_cast<size_t>(PTRDIFF_MAX) - sizeof(BlGlobalBlock);

uint32_t CheckFor(const BlGlobalBlock* b) {
    auto a = reinterpret_cast<uintptr_t>(b);
    return static_cast<uint32_t>(a) ^ static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32) ^ kCheckSalt;
}

void Seal(BlGlobalBlock* b) {
    b->magic = kLiveMagic;
    b->check = CheckFor(b);
}

BlGlobalBlock* Valid(HGLOBAL h) {
    if (!h) return nullptr;
    if (reinterpret_cast<uintptr_t>(h) % alignof(std::max_align_t) != 0) return nullptr;
    if (h->magic != kLiveMagic || h->check != CheckFor(h)) return nullptr;
    return h;
}

unsigned char* DataOf(BlGlobalBlock* b) { return reinterpret_cast<unsigned char*>(b + 1); }

} // namespace

extern "C" {

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes) {
    if ((flags & ~kAllocFlags) != 0 || bytes > kMaxBytes) return nullptr;
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlGlobalBlock) + bytes)
                                        : std::malloc(sizeof(BlGlobalBlock) + bytes);
    if (!raw) return nullptr;
    auto* b = static_cast<BlGlobalBlock*>(raw);
    b->flags = flags & GMEM_MOVEABLE;
    b->size = bytes;
    b->locks = 0;
    b->reserved = 0;
    Seal(b);
    return b;
}

void* GlobalLock(HGLOBAL h) {
    BlGlobalBlock* b = Valid(h);
    if (!b) return nullptr;
    uint32_t n = __atomic_load_n(&b->locks, __ATOMIC_RELAXED);
    do {
        if (n == UINT32_MAX) return nullptr;  // the count would wrap and a later unlock lie
    } while (!__atomic_compare_exchange_n(&b->locks, &n, n + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    return DataOf(b);
}

int GlobalUnlock(HGLOBAL h) {
    BlGlobalBlock* b = Valid(h);
    if (!b) return 0;
    uint32_t n = __atomic_load_n(&b->locks, __ATOMIC_RELAXED);
    do {
        if (n == 0) return 0;
    } while (!__atomic_compare_exchange_n(&b->locks, &n, n - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    return n - 1 > 0 ? 1 : 0;
}

size_t GlobalSize(HGLOBAL h) {
    BlGlobalBlock* b = Valid(h);
    return b ? static_cast<size_t>(b->size) : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    BlGlobalBlock* b = Valid(h);
    if (!b) return h;
    b->magic = kDeadMagic;
    std::free(b);
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, uint32_t flags) {
    BlGlobalBlock* b = Valid(h);
    if (!b || (flags & ~kReAllocFlags) != 0 || bytes > kMaxBytes) return nullptr;
    if (__atomic_load_n(&b->locks, __ATOMIC_ACQUIRE) != 0) return nullptr;
    const size_t old = static_cast<size_t>(b->size);
    // realloc may move the block and free the old place: mark it dead first so a stale handle to
    // the old address is refused, and restore the mark if nothing happened.
    b->magic = kDeadMagic;
    void* raw = std::realloc(b, sizeof(BlGlobalBlock) + bytes);
    if (!raw) {
        b->magic = kLiveMagic;
        return nullptr;
    }
    auto* n = static_cast<BlGlobalBlock*>(raw);
    n->size = bytes;
    Seal(n);
    if ((flags & GMEM_ZEROINIT) && bytes > old) std::memset(DataOf(n) + old, 0, bytes - old);
    return n;
}

} // extern "C"

} // namespace plat
