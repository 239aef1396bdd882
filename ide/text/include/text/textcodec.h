// The text encoding conversions of source files: the encoding kinds of a text file, their code pages
// and signatures, detection of a file's kind (8-bit text through the charset detector), and
// conversions between bytes and UTF-16. Code page 0 is the system ANSI code page, which is UTF-8
// here; the legacy code pages (950, 936, 1252 and the others of the charset table) convert
// through iconv. Every reader of source text goes through here; nothing keeps state, so any
// thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The kind numbers are stored with documents and handed back: they are fixed.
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

// 2, 3 -> 65001; 4, 5 -> 1200; 6, 7 -> 1201; anything else 0.
int GetCodePage(int kind);

struct Detection {
    int kind = kEncAnsi;
    int codePage = kCpAnsi;
    size_t signatureLength = 0;
};
// The kind of a file's bytes: a signature first (FF FE, FE FF, EF BB BF), then UTF-8 with a
// multi-byte sequence (7-bit text is ANSI with code page 0), UTF-16 told by its line ends or by
// its zero bytes, bytes with zeros, else 8-bit text in the code page the charset detector names.
Detection DetectEncoding(std::string_view bytes);

// The charset detector's verdict on 8-bit text as a code page; 0 when it names none or one
// outside the charset table.
int DetectCharsetCodePage(std::string_view bytes);
// A charset name ("big5", "GB18030", "windows-1252", ...) to its code page; -1 when unknown.
int LookupCharsetCodePage(std::string_view name);

// Bytes of the code page to UTF-16; nullopt when they do not convert (or give nothing). 1200 and
// 1201 take the bytes as units (a trailing odd byte is dropped); code page 0 and 65001 accept only
// well-formed UTF-8.
std::optional<std::u16string> MultiByteToWide(std::string_view bytes, int codePage);
// The bytes after their signature in the detected encoding; an empty text for no bytes, nullopt
// when they do not decode.
std::optional<std::u16string> DecodeToWide(std::string_view bytes);

struct WideResult {
    int status = -1;  // -1 nothing converted, 0 some character had no form ('?' stands for it), 1 exact
    std::string bytes;
};
WideResult WideToMultiByte(std::u16string_view text, int codePage);

// The signature of kinds 2, 4 and 6; empty for the others.
std::string GetPreamble(int kind);

// A copy of a file beside it, named after it with ".tmpforparse" appended: the bytes as they are
// for 8-bit text, else the text converted to the ANSI code page. False when it cannot be read,
// decoded or written.
bool MakeAnsiCopy(const std::string& file, std::string* copy);

} // namespace text
