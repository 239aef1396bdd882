// The counted list the body record keeps its tables in, and the longest value text a record takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace progimage {

// A counted list of a record: at most 255 elements, because the count is one byte. A value that
// would give more is refused rather than cut.
template <class T>
struct ValueList {
    std::unique_ptr<T[]> items;
    uint8_t count = 0;
    const T& operator[](size_t i) const { return items[i]; }
};

// The longest value text the loader hands over, and the longest text a record keeps.
constexpr size_t kMaxValueText = 999;

}  // namespace progimage
