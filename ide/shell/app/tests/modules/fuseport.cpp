// An option converter for the tests: Fuseport answers the number in BL_TEST_FUSEPORT_RESULT
// (1 when unset) and, when it converts, writes the new chip's name into the option file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/export.h"

BL_EXPORT int Fuseport(const char* optionFile, const char* oldChip, const char* newChip) {
    const char* r = std::getenv("BL_TEST_FUSEPORT_RESULT");
    int result = r ? std::atoi(r) : 1;
    if (result >= 0)
        if (std::FILE* f = std::fopen(optionFile, "wb")) {
            std::string text = std::string(oldChip) + "->" + newChip;
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    return result;
}

BL_EXPORT int CompareMCUOptionSelection(const char*, const char*) { return 1; }
