// The map file: inputs, where every section went, the public symbols by name and by value, the
// warnings and symbol errors, memory use per bank, the stack counts and call trees, and the
// program's entry. Written whole through a temporary file; the driver and the reporter append the
// later texts to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

namespace binder {

struct MapPublic {
    uint32_t address = 0;
    uint8_t kind = 0;  // 2: a bit address
    std::string name;
};

// The publics with their map addresses, in module and group order.
std::vector<MapPublic> MapPublics(LinkState& ls);
// The two orders, as exchanging each entry with every later smaller one leaves them (equal keys
// are not kept in their input order), in O(n log n).
void SortPublicsByName(std::vector<MapPublic>& list);
void SortPublicsByValue(std::vector<MapPublic>& list);
// "%.5g" of references per byte, padded and cut to 6 characters (six blanks for non-DATA).
std::string AvgInsText(const LinkState& ls, const Section& section, uint32_t length);

// The map file's text as the link stands.
std::string MapText(LinkState& ls);

} // namespace binder
