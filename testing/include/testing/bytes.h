// Byte helpers for tests: hexadecimal dumps that make a failing comparison readable.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bltest {

// "43 46 47 30" with sep " ", or "43464730" with sep "".
inline std::string Hex(std::string_view bytes, const char* sep = " ") {
    std::string r;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(bytes[i]));
        if (i) r += sep;
        r += b;
    }
    return r;
}

} // namespace bltest
