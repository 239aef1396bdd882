// An option editor for the tests. Each call is written as a line to the file named by
// BL_TEST_FUSECFG_LOG (nothing when unset); MicFig rewrites the option file when
// BL_TEST_FUSECFG_EDIT is set, as a user who saves would; SaveOption rewrites it always.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/export.h"

namespace {

void Log(const std::string& line) {
    const char* path = std::getenv("BL_TEST_FUSECFG_LOG");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

void Rewrite(const char* optionFile) {
    std::string bytes;
    if (std::FILE* f = std::fopen(optionFile, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen(optionFile, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace

BL_EXPORT int MicFig(unsigned, const char* chip, const char* optionFile, int iceBoardType) {
    Log(std::string("MicFig ") + chip + " " + optionFile + " " + std::to_string(iceBoardType));
    if (!std::getenv("BL_TEST_FUSECFG_EDIT")) return 2;
    Rewrite(optionFile);
    return 1;
}

BL_EXPORT int SetPartialInfo(int enable, int size) {
    Log("SetPartialInfo " + std::to_string(enable) + " " + std::to_string(size));
    return enable;
}

BL_EXPORT void SaveOption(const char* chip, const char* optionFile, int iceBoardType) {
    Log(std::string("SaveOption ") + chip + " " + optionFile + " " + std::to_string(iceBoardType));
    Rewrite(optionFile);
}

// The option file's supply voltage (BL_TEST_FUSECFG_SYSVOLT; unset: the call fails) and its
// internal-RC Vdd selection (BL_TEST_FUSECFG_VDD, 5 when unset); the OCDS selection item at
// offset 0x12, mask 0x04.
BL_EXPORT int GetSysVolt(const char*, const char*, double* volt) {
    const char* v = std::getenv("BL_TEST_FUSECFG_SYSVOLT");
    if (!v) return 0;
    *volt = std::atof(v);
    return 1;
}

BL_EXPORT int GetVddSelection(const char*, const char*, double* vdd) {
    const char* v = std::getenv("BL_TEST_FUSECFG_VDD");
    *vdd = v ? std::atof(v) : 5.0;
    return 1;
}

BL_EXPORT int GetOptItemAddr(const char*, const char* name, unsigned short* offset, unsigned short* mask) {
    if (std::string(name) != "OCDS or IO Selection") return 0;
    *offset = 0x12;
    *mask = 0x04;
    return 1;
}
