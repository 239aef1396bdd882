// The [Trim_RC] value of a chip body: "a.b{c,d},e.f{entries},t1,...,t7", the entries eight items
// each "code,second,third,fourth,flatWord.flatMask,fineWord.fineMask". Read by the IDE's body
// database (the option editor's trim information) and the in-circuit engine, each with its
// number rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drvbody/bodyline.h"

namespace drvbody {

struct TrimRcEntry {
    uint16_t code = 0;  // the selector value the entry stands for
    uint32_t second = 0, third = 0, fourth = 0;
    uint16_t flatWord = 0, flatMask = 0, fineWord = 0, fineMask = 0;  // option word indexes and masks
};

struct TrimRc {
    static constexpr size_t kMaxEntries = 30;  // entries beyond are not read
    uint16_t selectorWord = 0, selectorMask = 0;  // "a.b"
    uint16_t head3 = 0, head4 = 0;               // "{c,d}"; d is 0 when missing
    uint16_t listWord = 0, listMask = 0;         // "e.f" before the entries
    std::vector<TrimRcEntry> entries;
    std::array<uint32_t, 7> tail{};
};

// Missing items read as 0.
TrimRc ParseTrimRc(std::string_view value, NumberRule rule);

// The programmer's reading of the same value (the driver files' number rule): the first entry's
// flat and fine word indexes and masks, and from the tail, whose second item may be a brace group,
// the option word P and mask Q of the trim state ("P.Q", the tenth tail item) and the brace text
// of the item after it ("x.y{text}").
struct TrimRcOption {
    uint16_t values[4] = {};  // flatWord, flatMask, fineWord, fineMask of the first entry
    uint16_t word = 0, mask = 0;
    std::string itemsText;
};
TrimRcOption ReadTrimRcOption(std::string_view value);

} // namespace drvbody
