// Helpers the value parsers share.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "progimage/valuelist.h"

namespace progimage::detail {

// Copies the collected elements into an array of exactly their number; false for more than 255.
template <class T>
bool Store(ValueList<T>& list, const std::vector<T>& elements) {
    if (elements.size() > 255) return false;
    list.items = elements.empty() ? nullptr : std::make_unique<T[]>(elements.size());
    std::copy(elements.begin(), elements.end(), list.items.get());
    list.count = uint8_t(elements.size());
    return true;
}

// Every value is checked against the longest text the loader hands over before it is read.
inline bool FitsValue(const std::string& value) { return value.size() <= kMaxValueText; }

// The first match of an ECMAScript pattern (case ignored) anywhere in the text; nullopt without one
// or on a pattern the library refuses.
struct Match {
    std::vector<std::string> captures;  // 0 is the whole match; an unmatched group is ""
    std::string suffix;                 // the text behind the match
    const std::string& operator[](size_t i) const { return captures[i]; }
};
std::optional<Match> Search(const std::string& text, const char* pattern);

// a.b packed as (a & 0xFF) << 8 | (b & 0xFF); without a point b is 0.
uint16_t PackPair(const std::string& item);

}  // namespace progimage::detail
