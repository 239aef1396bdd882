// The storage arena: names, definitions and macro bodies that live until the end of the run are
// carved from a chain of 32,000-byte blocks and freed together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace mnemox {

class StorageArena {
public:
    static constexpr size_t kBlockSize = 32000;
    // Room in a fresh block: the block's chain pointer comes first and the limit stands 7 bytes
    // before its end.
    static constexpr size_t kBlockRoom = kBlockSize - 7;

    // n bytes, or null when the request cannot be served: n of 65,536 or more, or more than one
    // block holds. The caller reports it (a fixed block must never be overrun).
    void* Alloc(size_t n);
    // A copy of the text in the arena; an empty view for an empty text. Null data on failure.
    std::string_view Copy(std::string_view text, bool* ok);

    size_t blocks() const { return blocks_.size(); }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t next_ = 0;
    size_t limit_ = 0;
};

} // namespace mnemox
