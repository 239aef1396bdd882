// The codec's detection and decoding of a file's bytes: the verdict is one of the kinds with the
// code page and signature that go with it, and decoded text of a Unicode kind encodes back to the
// same bytes.
#include <cstdlib>

#include "text/textcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    text::Detection d = text::DetectEncoding(bytes);
    if (d.kind < text::kEncBytesWithZeros || d.kind > text::kEncUtf16Be) std::abort();
    if (d.signatureLength != text::GetPreamble(d.kind).size() || d.signatureLength > size) std::abort();
    if (bytes.substr(0, d.signatureLength) != text::GetPreamble(d.kind)) std::abort();
    if (d.kind != text::kEncAnsi && d.codePage != text::GetCodePage(d.kind)) std::abort();
    auto wide = text::DecodeToWide(bytes);
    if (size == 0 && (!wide || !wide->empty())) std::abort();
    if (!wide || wide->empty()) return 0;
    bool unicode = d.codePage == text::kCpUtf16Le || d.codePage == text::kCpUtf16Be || d.codePage == text::kCpUtf8;
    if (!unicode) return 0;
    text::WideResult back = text::WideToMultiByte(*wide, d.codePage);
    std::string rest(bytes.substr(d.signatureLength));
    if (d.codePage != text::kCpUtf8) rest.resize(rest.size() & ~size_t{1});
    if (back.status != 1 || back.bytes != rest) std::abort();
    return 0;
}
