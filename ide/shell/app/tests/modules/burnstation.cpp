// A stand-in of the programmer library's smart-programming dialog: every call is written as one
// line to the file named by BLTEST_BURN_LOG; CreateLotwise fails when BLTEST_BURN_NOCREATE is set;
// ShowLotwise answers BLTEST_BURN_RESULT (1 when unset); SaveConfig writes the file it is given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/export.h"

namespace {

void Log(const std::string& line) {
    const char* path = std::getenv("BLTEST_BURN_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

} // namespace

extern "C" {

BL_EXPORT void SelectLang(int32_t codePage) { Log("SelectLang " + std::to_string(codePage)); }
BL_EXPORT int32_t CreateLotwise(const char* chip) {
    Log(std::string("CreateLotwise ") + chip);
    return std::getenv("BLTEST_BURN_NOCREATE") ? 0 : 1;
}
BL_EXPORT int32_t InitalizeData(const int32_t* v) {
    Log("InitalizeData " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]));
    return 1;
}
BL_EXPORT int32_t ShowLotwise(const char* settings) {
    Log(std::string("ShowLotwise [") + settings + "]");
    const char* r = std::getenv("BLTEST_BURN_RESULT");
    return r ? std::atoi(r) : 1;
}
BL_EXPORT int32_t SaveConfig(const char* path) {
    Log(std::string("SaveConfig ") + path);
    FILE* f = std::fopen(path, "w");
    if (!f) return 0;
    std::fputs("[Lotwise]\n", f);
    std::fclose(f);
    return 1;
}
BL_EXPORT void DestroyLotwise() { Log("DestroyLotwise"); }

} // extern "C"
