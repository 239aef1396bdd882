// An option converter for the tests: every pair converts, except from a chip whose name ends in
// "ONEWAY" back to any other.
#include <cstring>

#include "platform/export.h"

BL_EXPORT int CompareMCUOptionSelection(const char* a, const char* b) {
    size_t n = std::strlen(a);
    if (n >= 6 && std::strcmp(a + n - 6, "ONEWAY") == 0 && std::strcmp(a, b) != 0) return 0;
    return 1;
}
