// A brand module for the tests: another company with its own suffixes and window class.
#include <cstring>

#include "platform/export.h"

namespace {
void Put(char* buf, int size, const char* text) {
    if (!buf || size <= 0) return;
    std::strncpy(buf, text, static_cast<size_t>(size) - 1);
    buf[size - 1] = '\0';
}
} // namespace

BL_EXPORT void GetCompanyName(char* company, int companySize, char* prefix, int prefixSize) {
    Put(company, companySize, "Northwind");
    Put(prefix, prefixSize, "NW");
}
BL_EXPORT const char* GetCFGFileSuffix() { return "NCF"; }
BL_EXPORT const char* GetDRVFileSuffix() { return ""; }
BL_EXPORT const char* APPWndClassName() { return "NorthwindFrame"; }
BL_EXPORT int ApplicationLook() { return 216; }
BL_EXPORT int NeedICPButton() { return 0; }
