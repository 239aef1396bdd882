// A stand-in for the OEM customisation module: a company, an empty configuration suffix and a
// driver suffix of its own.
#include <cstddef>
#include <cstring>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT void GetCompanyName(char* full, size_t fullSize, char* shortName, size_t shortSize) {
    std::strncpy(full, "Acme Chips", fullSize);
    std::strncpy(shortName, "AC", shortSize);
}
STUB_EXPORT const char16_t* GetCFGFileSuffix() { return u""; }
STUB_EXPORT const char16_t* GetDRVFileSuffix() { return u"QDR"; }
