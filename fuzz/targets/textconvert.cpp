// The codec's conversions between a code page and UTF-16: what converts exactly converts back to
// the same text, and every result is one the callers know.
#include <cstdlib>

#include "text/textcodec.h"

namespace {

const int kCodePages[] = {0, 65001, 1200, 1201, 950, 936, 1252, 932, 949, 1251, 28591, 437, 20866};

bool WellFormed(std::u16string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) return false;
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && (++i >= s.size() || s[i] < 0xDC00 || s[i] > 0xDFFF)) return false;
    }
    return true;
}

} // namespace

// First byte: the code page (bits 0-6, an index into the list) and the direction (bit 7: decode); then the bytes, or UTF-16
// units (little-endian) to encode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int cp = kCodePages[(data[0] & 0x7F) % std::size(kCodePages)];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string wide;
    if (data[0] & 0x80) {
        auto in = text::MultiByteToWide(rest, cp);
        if (!in) return 0;
        if (in->empty()) std::abort();
        wide = *in;
    } else {
        for (size_t i = 0; i + 1 < rest.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(rest[i]) | static_cast<uint8_t>(rest[i + 1]) << 8));
    }
    text::WideResult out = text::WideToMultiByte(wide, cp);
    if (out.status < -1 || out.status > 1) std::abort();
    if (wide.empty() && out.status != -1) std::abort();
    if (out.status != 1) return 0;
    if ((cp == 0 || cp == 65001) && !WellFormed(wide)) return 0;  // a lone surrogate half has no UTF-8 form
    auto back = text::MultiByteToWide(out.bytes, cp);
    if (!back || *back != wide) std::abort();
    return 0;
}
