// A brand module for the engine's tests: another maker with names and suffixes of its own. Built
// with BRAND_SPARSE it has only a few entries, one of them a driver suffix that is no file name.
#include <cstring>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef BRAND_SPARSE
namespace {
void Put(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0) return;
    std::strncpy(buffer, text, size_t(size) - 1);
    buffer[size - 1] = '\0';
}
} // namespace

STANDIN_EXPORT void GetCompanyName(char* company, int companySize, char* prefix, int prefixSize) {
    Put(company, companySize, "Northwind");
    Put(prefix, prefixSize, "NW");
}
STANDIN_EXPORT int GetAvailableDevice() { return 6; }
STANDIN_EXPORT void GetCompanyURLAndAddr(char* url, int urlSize, char* address, int addressSize) {
    Put(url, urlSize, "www.northwind.example");
    Put(address, addressSize, "1 Harbour Road");
}
STANDIN_EXPORT void GetSupportLanguage(char* text, int size) { Put(text, size, "English"); }
STANDIN_EXPORT int NeedPinforge() { return 1; }
STANDIN_EXPORT int IsCustomerAboutDlg() { return 1; }
STANDIN_EXPORT void GetPrjSuffix(char* first, int firstSize, char* second, int secondSize) {
    Put(first, firstSize, "nwp");
    Put(second, secondSize, "nwq");
}
STANDIN_EXPORT int NeedICPButton() { return 0; }
STANDIN_EXPORT int ApplicationLook() { return 216; }
STANDIN_EXPORT const char* APPWndClassName() { return "NorthwindFrame"; }
STANDIN_EXPORT const char* GetXTPFileSuffix() { return "NXT"; }
STANDIN_EXPORT const char* GetDataFileSuffix() { return "NDT"; }
STANDIN_EXPORT const char* GetCFGFileSuffix() { return "NCF"; }
STANDIN_EXPORT const char* GetDRVFileSuffix() { return "XDR"; }
STANDIN_EXPORT const char* GetMCUInfoFileSuffix() { return "NEN"; }
STANDIN_EXPORT int RemoveMenuCustomer(void*) { return 1; }
STANDIN_EXPORT void ShowAboutDlg(const char*) {}
#else
STANDIN_EXPORT const char* GetCFGFileSuffix() { return ""; }
STANDIN_EXPORT const char* GetDRVFileSuffix() { return "../XDR"; }
#endif
