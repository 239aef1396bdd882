// The OEM customisation module brandkit ("brandkit.dll" in the program's folder) names the
// company in the about box. The module is not part of the suite; this is the entry we call.
//
//   extern "C" void GetCompanyName(char* full, size_t fullSize, char* shortName, size_t shortSize);
//
// The module writes the company's full name into `full` and its short name into `shortName`, as
// UTF-8 texts terminated by NUL within the given sizes (the caller's buffers; it may leave either
// untouched, which gives an empty name). The caller ends both buffers with a NUL whatever the
// module does.
#pragma once

#include <cstddef>
#include <string>

extern "C" {
using GetCompanyNameFn = void (*)(char* full, size_t fullSize, char* shortName, size_t shortSize);
}

namespace archivist {

inline constexpr const char* kBrandkitModule = "brandkit.dll";
inline constexpr const char* kGetCompanyNameEntry = "GetCompanyName";

struct CompanyNames {
    std::string full;
    std::string shortName;
};

// The names from brandkit in `ownDir`. Without the module: "Varnel Ruzozuvizeviz Inc." and
// "Varnel"; a module without the entry leaves both empty.
CompanyNames LoadCompanyNames(const std::string& ownDir);

} // namespace archivist
