// The editor's colour-pair set: read, and what was read stored and read back the same.
#include <cstdlib>

#include "editor/colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t used = 0;
    std::string error;
    auto set = editor::COLORSET::Load({data, size}, &used, &error);
    if (!set) return error.empty() ? (std::abort(), 0) : 0;
    if (used > size) std::abort();
    std::vector<uint8_t> stored = set->Store();
    auto back = editor::COLORSET::Load(stored, &used, &error);
    if (!back || back->pairs != set->pairs || used != stored.size()) std::abort();
    return 0;
}
