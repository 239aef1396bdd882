// The string pool: one stored copy of each distinct byte string, so names compare by identity.
// Interned strings live in the permanent arena and are never freed during a compilation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kcc {

// The stored copy of exactly those n bytes (zero bytes inside allowed), followed by a zero byte.
const char* InternCounted(const char* bytes, size_t n);
const char* InternString(const char* text);
// The decimal text of the value, "-" first when negative.
const char* InternDecimal(int32_t value);

// Forgets every interned string; called when the permanent arena is released.
void ResetStringPool();

// What tests look at: the current storage block (its start and total size) and its fill position.
struct StringBlockInfo {
    const char* block = nullptr;
    size_t size = 0;
    const char* fill = nullptr;
};
StringBlockInfo CurrentStringBlock();

// The hash of a byte string (only its low 10 bits choose the bucket).
uint32_t StringHash(const char* bytes, size_t n);

} // namespace kcc
