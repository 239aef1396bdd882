// Memory handles that travel between our modules and their callers (the clipboard, option modules
// that return a report block, images kept in one block).
//
// Every module compiles in its own copy of this code, so a handle carries everything needed to use
// it: it points at a header (magic, size, flags, lock count) that is followed by the data, and any
// copy can lock, size, resize or free a block that another copy made. Blocks come from malloc, so
// whichever copy frees one returns it to the same heap.
//
// A null handle, or one whose header does not check out (not one of our blocks, misaligned, a copy
// of a header at another address), is refused with the documented null/0 result instead of being
// used. A freed block is marked dead before it goes back to the heap, so a stale handle is mostly
// refused too; but a stale handle, or a pointer to memory that is not readable at all, stays the
// caller's fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace plat {

extern "C" {

typedef struct BlGlobalBlock* HGLOBAL;

// Allocation flags. FIXED and MOVEABLE behave alike here (the data never moves while locked and a
// handle is never the data pointer); SHARE is accepted because callers ask for shareable blocks,
// and every block is usable by every module of the process anyway.
enum : uint32_t {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GMEM_SHARE = 0x2000,
    GMEM_DDESHARE = GMEM_SHARE,
    GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
    GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};

// A new block of `bytes` bytes (0 allowed), zero-filled with GMEM_ZEROINIT. Null when memory runs
// out, the size overflows, or flags holds a bit other than the ones above.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);

// The data pointer, and one more lock; null for a bad handle.
void* GlobalLock(HGLOBAL h);

// One lock less. 1 while the block stays locked, 0 when this was the last lock, when the block was
// not locked, or for a bad handle.
int GlobalUnlock(HGLOBAL h);

// The block's size in bytes as allocated or last resized; 0 for a bad handle.
size_t GlobalSize(HGLOBAL h);

// Frees the block, locked or not (owners that keep a block locked for its life free it so).
// Null on success; the handle itself when it was refused (null or bad), nothing freed.
HGLOBAL GlobalFree(HGLOBAL h);

// Resizes the block keeping its content up to the smaller size; with GMEM_ZEROINIT a grown part is
// zero-filled (otherwise its bytes are unspecified). Returns the handle to use from now on, which
// may differ from `h` (the old one is then invalid). Null and `h` unchanged when the handle is bad,
// flags holds a bit other than GMEM_MOVEABLE and GMEM_ZEROINIT, memory runs out, or the block is
// locked: moving it would leave the lockers' pointers dangling.
HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, uint32_t flags);

} // extern "C"

// Owns one block and frees it when it goes; Release() hands the handle on (to the clipboard, to a
// caller that frees it).
class GlobalBlock {
public:
    GlobalBlock() = default;
    GlobalBlock(uint32_t flags, size_t bytes) : h_(GlobalAlloc(flags, bytes)) {}
    explicit GlobalBlock(HGLOBAL adopt) : h_(adopt) {}
    ~GlobalBlock() { Reset(); }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    GlobalBlock(GlobalBlock&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    GlobalBlock& operator=(GlobalBlock&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }

    HGLOBAL get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    size_t size() const { return GlobalSize(h_); }
    HGLOBAL Release() { return std::exchange(h_, nullptr); }
    void Reset(HGLOBAL adopt = nullptr) {
        if (h_ && h_ != adopt) GlobalFree(h_);
        h_ = adopt;
    }
    // GlobalReAlloc on the owned block; false (block unchanged) on failure.
    bool Resize(size_t bytes, uint32_t flags = 0) {
        HGLOBAL n = GlobalReAlloc(h_, bytes, flags);
        if (!n) return false;
        h_ = n;
        return true;
    }

private:
    HGLOBAL h_ = nullptr;
};

// Keeps a block locked for a scope: data() is null when the handle was refused.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL h) : h_(h), p_(GlobalLock(h)) {}
    ~GlobalLockGuard() {
        if (p_) GlobalUnlock(h_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    void* data() const { return p_; }
    template <class T>
    T* as() const {
        return static_cast<T*>(p_);
    }
    size_t size() const { return p_ ? GlobalSize(h_) : 0; }

private:
    HGLOBAL h_;
    void* p_;
};

} // namespace plat
