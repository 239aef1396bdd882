// The string pool.
#include "kcc/string.h"

#include <array>
#include <cstring>

#include "kcc/list.h"

namespace kcc {
namespace {

// 256 fixed well-mixed values, one per byte value; lookups compare the bytes themselves, so any
// such table serves. The first four and the last are fixed; the rest come from a fixed mixer.
constexpr std::array<uint32_t, 256> MakeScatter() {
    std::array<uint32_t, 256> t{};
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < t.size(); i++) {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        t[i] = static_cast<uint32_t>(z);
    }
    t[0] = 0x7BE9C1BD;
    t[1] = 0x088AA102;
    t[2] = 0x3D38509B;
    t[3] = 0x746B9FBE;
    t[255] = 0x5F80DC7C;
    return t;
}
constexpr std::array<uint32_t, 256> kScatter = MakeScatter();

struct Entry {
    const char* str;
    size_t len;
    Entry* next;
};

// A large file interns tens of thousands of names (every cell and label): short chains.
constexpr size_t kBuckets = 16384;
Entry* g_buckets[kBuckets] = {};
char* g_block = nullptr;
char* g_fill = nullptr;
char* g_end = nullptr;

} // namespace

uint32_t StringHash(const char* bytes, size_t n) {
    uint32_t h = 0;
    for (size_t i = 0; i < n; i++) h = kScatter[static_cast<unsigned char>(bytes[i])] + 2 * h;
    return h;
}

const char* InternCounted(const char* bytes, size_t n) {
    if (bytes == nullptr) n = 0;
    uint32_t bucket = StringHash(bytes, n) & (kBuckets - 1);
    for (Entry* e = g_buckets[bucket]; e != nullptr; e = e->next)
        if (e->len == n && (n == 0 || std::memcmp(e->str, bytes, n) == 0)) return e->str;
    if (g_block == nullptr || static_cast<size_t>(g_end - g_fill) <= n + 1) {
        // The rest of the old block is abandoned.
        size_t size = n + 4096;
        g_block = static_cast<char*>(Allocate(size, kPermArena));
        g_fill = g_block;
        g_end = g_block + size;
    }
    char* s = g_fill;
    if (n > 0) std::memcpy(s, bytes, n);
    s[n] = '\0';
    g_fill += n + 1;
    Entry* e = static_cast<Entry*>(Allocate(sizeof(Entry), kPermArena));
    e->str = s;
    e->len = n;
    e->next = g_buckets[bucket];
    g_buckets[bucket] = e;
    return s;
}

const char* InternString(const char* text) { return InternCounted(text, text ? std::strlen(text) : 0); }

const char* InternDecimal(int32_t value) {
    char buf[16];
    char* p = buf + sizeof buf;
    // Digits from the least significant end, in unsigned arithmetic so the most negative value
    // needs no special case.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (value < 0) *--p = '-';
    return InternCounted(p, static_cast<size_t>(buf + sizeof buf - p));
}

void ResetStringPool() {
    for (Entry*& b : g_buckets) b = nullptr;
    g_block = g_fill = g_end = nullptr;
}

StringBlockInfo CurrentStringBlock() {
    StringBlockInfo info;
    info.block = g_block;
    info.size = static_cast<size_t>(g_end - g_block);
    info.fill = g_fill;
    return info;
}

} // namespace kcc
