// The linker's memory pools and the small bit and text helpers used across the linker.
//
// Four pools by size class 1, 2, 4 and 8; the data areas they hand out are zero-filled and stay
// put until their block is freed or its class released, so a group of buffers can be given back
// at once and a fatal error can release everything before the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace binder {

class Pools {
public:
    // Called when memory is exhausted (the linker reports error 1003 there, which ends the run).
    using ExhaustedHandler = std::function<void()>;

    Pools() = default;
    Pools(const Pools&) = delete;
    Pools& operator=(const Pools&) = delete;

    void SetExhaustedHandler(ExhaustedHandler h) { onExhausted_ = std::move(h); }
    // For tests: the most bytes all pools together may hold (0: no limit but the machine's).
    void SetLimit(size_t bytes) { limit_ = bytes; }

    // nullptr for size 0; else a new zero-filled area of exactly `size` bytes at the front of the
    // class's list. Exhausted: the handler, then nullptr.
    uint8_t* Alloc(uint32_t size, uint32_t sizeClass);
    // The class (1, 2, 4 or 8) holding the block whose data starts there; 0 when none does.
    uint32_t Find(const uint8_t* data) const;
    // The block's size; 0 when not found.
    uint32_t Size(const uint8_t* data) const;
    // An unchanged block when it is big enough, else exactly `size` zeroed bytes in
    // the block's place (a new block at the end of the list when not found). Exhausted: nullptr.
    uint8_t* Grow(uint8_t* data, uint32_t size, uint32_t sizeClass);
    void Free(const uint8_t* data, uint32_t sizeClass);
    void ReleaseClass(uint32_t sizeClass);
    // Bits 3, 2, 1, 0 in this order release classes 8, 4, 2, 1; 0xFF releases everything.
    void ReleaseMask(uint8_t mask);

    size_t BlockCount(uint32_t sizeClass) const;

    // The pool of a class: the position of its highest set bit (1 -> 0, 2 -> 1, 4 -> 2, 8 -> 3).
    // Other values are taken by their low four bits; 0 counts as class 1.
    static int IndexOf(uint32_t sizeClass);

private:
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        uint32_t size = 0;
    };
    std::unique_ptr<uint8_t[]> NewArea(uint32_t size);
    void Exhausted();

    std::list<Block> lists_[4];
    size_t held_ = 0;
    size_t limit_ = 0;
    ExhaustedHandler onExhausted_;
};

// Number of set bits.
int BitCount(uint32_t v);
// 0 when bit 0 differs; else the lowest position from 1 on where a and b differ; 16 when none.
int LowestDifferingBit(uint8_t a, uint8_t b);
// `start` when that bit differs; else the next higher differing position; 16 when none.
int NextDifferingBit(uint8_t a, uint8_t b, int start);
// Number of differing bits among the low 8.
int DifferingBitCount(uint32_t a, uint32_t b);
// Space and tab.
bool IsBlank(char c);
// Removes leading and trailing space, tab, vertical tab, line feed and carriage return.
void TrimSpace(std::string& text);

// The value field of the first record whose section is the given one; 0 when there is none.
template <class List, class SectionPtr>
auto FindRecordValue(const List& list, SectionPtr section) -> decltype(list.begin()->value) {
    for (const auto& r : list)
        if (r.section == section) return r.value;
    return {};
}

} // namespace binder
