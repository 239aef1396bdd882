// The [ROMEXT] table of a chip file: a malformed table leaves nothing behind, and a file without
// the section gives no table.
#include <cstdlib>
#include <string>

#include "icpfeature/icp.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    shellapp::RomExtension ext;
    const bool read = shellapp::ParseRomExtension(text, &ext);
    const bool empty = ext.end == 0 && ext.sections.empty() && ext.evIds.empty();
    if (!read && !empty) std::abort();
    if (text.find("[ROMEXT]") == std::string::npos && (!read || !empty)) std::abort();
    return 0;
}
