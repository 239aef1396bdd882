// Linker memory pools and small helpers.
#include "pools.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace binder {

// Hands out zero-filled areas grouped in four lists, so that buffers can be freed singly or by
// class. Alloc and Grow take areas from NewArea, and each change to a list is matched in held_,
// the total that NewArea compares with the limit. Find and Size search by the exact start address
// of an area. The bit helpers compare two values through their exclusive or.
int Pools::IndexOf(uint32_t sizeClass) {
    uint32_t c = sizeClass & 0xF;
    if (c & 8) return 3;
    if (c & 4) return 2;
    if (c & 2) return 1;
    return 0;
}

void Pools::Exhausted() {
    if (onExhausted_) onExhausted_();
}

std::unique_ptr<uint8_t[]> Pools::NewArea(uint32_t size) {
    // Testing size against the limit first keeps limit_ - size from wrapping. With limit 100 and
    // 60 bytes held, 50 is refused (60 > 50) and 40 is granted.
    if (limit_ && (size > limit_ || held_ > limit_ - size)) return nullptr;
    uint8_t* p = new (std::nothrow) uint8_t[size];
    if (!p) return nullptr;
    std::memset(p, 0, size);
    return std::unique_ptr<uint8_t[]>(p);
}

uint8_t* Pools::Alloc(uint32_t size, uint32_t sizeClass) {
    if (size == 0) return nullptr;
    auto area = NewArea(size);
    if (!area) {
        Exhausted();
        return nullptr;
    }
    auto& list = lists_[IndexOf(sizeClass)];
    list.push_front(Block{std::move(area), size});
    held_ += size;
    return list.front().data.get();
}

uint32_t Pools::Find(const uint8_t* data) const {
    if (!data) return 0;
    for (int i = 0; i < 4; ++i)
        for (const Block& b : lists_[i])
            if (b.data.get() == data) return 1u << i;
    return 0;
}

uint32_t Pools::Size(const uint8_t* data) const {
    if (!data) return 0;
    for (const auto& list : lists_)
        for (const Block& b : list)
            if (b.data.get() == data) return b.size;
    return 0;
}

uint8_t* Pools::Grow(uint8_t* data, uint32_t size, uint32_t sizeClass) {
    auto& list = lists_[IndexOf(sizeClass)];
    // Only the list of the given class is searched, so a block of another class counts as not
    // found and a new one is added.
    auto it = data ? std::find_if(list.begin(), list.end(), [&](const Block& b) { return b.data.get() == data; })
                   : list.end();
    if (it != list.end() && it->size >= size) return data;
    if (it == list.end() && size == 0) return nullptr;
    size_t old = it != list.end() ? it->size : 0;
    // The old area counts as given back before the new one is taken.
    held_ -= old;
    auto area = NewArea(size ? size : 1);
    if (!area) {
        // The old block is still in the list and keeps its area, so its bytes are counted again.
        held_ += old;
        Exhausted();
        return nullptr;
    }
    held_ += size;
    if (it != list.end()) {
        // The old area is freed here without its contents being copied; pointers into it are dead
        // from now on.
        it->data = std::move(area);
        it->size = size;
        return it->data.get();
    }
    list.push_back(Block{std::move(area), size});
    return list.back().data.get();
}

// An address that does not start a block of this class changes nothing.
void Pools::Free(const uint8_t* data, uint32_t sizeClass) {
    auto& list = lists_[IndexOf(sizeClass)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->data.get() == data) {
            held_ -= it->size;
            list.erase(it);
            return;
        }
    }
}

void Pools::ReleaseClass(uint32_t sizeClass) {
    auto& list = lists_[IndexOf(sizeClass)];
    // The sizes have to be subtracted while the blocks still exist.
    for (const Block& b : list) held_ -= b.size;
    list.clear();
}

void Pools::ReleaseMask(uint8_t mask) {
    for (int bit = 3; bit >= 0; --bit)
        if (mask & (1u << bit)) ReleaseClass(1u << bit);
}

size_t Pools::BlockCount(uint32_t sizeClass) const { return lists_[IndexOf(sizeClass)].size(); }

int BitCount(uint32_t v) { return __builtin_popcount(v); }

int LowestDifferingBit(uint8_t a, uint8_t b) {
    // Both operands are bytes, so bits 8 to 15 of x stay clear. For 0x0C and 0x04, x is 0x08 and
    // the result is 3.
    uint32_t x = static_cast<uint32_t>(a ^ b);
    if (x & 1) return 0;
    for (int i = 1; i < 16; ++i)
        if (x & (1u << i)) return i;
    return 16;
}

int NextDifferingBit(uint8_t a, uint8_t b, int start) {
    uint32_t x = static_cast<uint32_t>(a ^ b);
    // A negative start is raised to 0, as a negative shift count is undefined.
    for (int i = std::max(start, 0); i < 16; ++i)
        if (x & (1u << i)) return i;
    return 16;
}

int DifferingBitCount(uint32_t a, uint32_t b) { return BitCount((a ^ b) & 0xFF); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimSpace(std::string& text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r'; };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    text = text.substr(b, e - b);
}

} // namespace binder
