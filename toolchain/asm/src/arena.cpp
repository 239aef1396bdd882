#include "mnemox/arena.h"

#include <cstring>

namespace mnemox {

namespace {
// The chain pointer at the start of every block (the blocks are kept in a vector here, but the
// room they offer stays the same).
constexpr size_t kChainPointer = sizeof(void*);
} // namespace

void* StorageArena::Alloc(size_t n) {
    // A request that a fresh block cannot hold would run past the block's end.
    if (n >= 65536 || n > kBlockRoom - kChainPointer) return nullptr;
    if (blocks_.empty() || next_ + n > limit_) {
        blocks_.push_back(std::make_unique<unsigned char[]>(kBlockSize));
        next_ = kChainPointer;
        limit_ = kBlockRoom;
    }
    void* p = blocks_.back().get() + next_;
    next_ += n;
    // Keep later requests aligned for the records placed here.
    next_ = (next_ + 7) & ~static_cast<size_t>(7);
    return p;
}

std::string_view StorageArena::Copy(std::string_view text, bool* ok) {
    if (ok) *ok = true;
    if (text.empty()) return {};
    void* p = Alloc(text.size());
    if (!p) {
        if (ok) *ok = false;
        return {};
    }
    std::memcpy(p, text.data(), text.size());
    return std::string_view(static_cast<const char*>(p), text.size());
}

} // namespace mnemox
