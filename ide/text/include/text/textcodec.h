// The text encoding conversions of source files: the encoding kinds of a text file, their code pages
// and signatures, detection of a file's kind, and conversions between bytes and UTF-16. Code page
// 0 is the system ANSI code page, which is UTF-8 here; the legacy 8-bit code pages 936, 950 and
// 1252 convert through iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

enum EncodingKind : int {
    kEncBytesWithZeros = 0,
    kEncAnsi = 1,
    kEncUtf8Sig = 2,
    kEncUtf8 = 3,
    kEncUtf16LeSig = 4,
    kEncUtf16Le = 5,
    kEncUtf16BeSig = 6,
    kEncUtf16Be = 7,
};

inline constexpr int kCpAnsi = 0;
inline constexpr int kCpUtf8 = 65001;
inline constexpr int kCpUtf16Le = 1200;
inline constexpr int kCpUtf16Be = 1201;

// 2, 3 -> 65001; 4, 5 -> 1200; 6 -> 1201; anything else 0.
int GetCodePage(int kind);

struct Detection {
    int kind = kEncAnsi;
    int codePage = kCpAnsi;
    size_t signatureLength = 0;
};
// The kind of a file's bytes: a signature first, then valid UTF-8 with a multi-byte sequence,
// 7-bit text, UTF-16 told by its line ends or its zero bytes, bytes with zeros, else 8-bit text in
// the code page that fits (936, 950 or 1252; 0 when none does).
Detection DetectEncoding(std::string_view bytes);

// Bytes of the code page to UTF-16; nullopt when they do not convert (or give nothing).
std::optional<std::u16string> MultiByteToWide(std::string_view bytes, int codePage);

struct WideResult {
    int status = -1;  // -1 nothing converted, 0 some character had no form ('?' stands for it), 1 exact
    std::string bytes;
};
WideResult WideToMultiByte(std::u16string_view text, int codePage);

// The signature of kinds 2, 4 and 6; empty for the others.
std::string GetPreamble(int kind);

// An ANSI copy of a file beside it, named after it with ".tmpforparse" appended: the bytes as
// they are for 8-bit text, else the text converted. False when it cannot be read or written.
bool MakeAnsiCopy(const std::string& file, std::string* copy);

} // namespace text
