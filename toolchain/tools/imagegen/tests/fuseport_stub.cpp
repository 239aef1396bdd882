// Test stand-in for fuseport: option byte index 0 is a second-level I/O item of every chip; the
// chip "BADCFG" has no readable configuration.
#include <cstring>

#include "platform/export.h"

BL_EXPORT int CheckIfIO2Item(const char* chip, int index) {
    if (chip && std::strcmp(chip, "BADCFG") == 0) return 255;
    return index == 0 ? 1 : 0;
}
