// The text encoding conversions of source files: the encoding kinds of a text file, their code pages
// and signatures, detection of a file's kind (8-bit text through the charset detector), and
// conversions between bytes and UTF-16. Code page 0 is the system ANSI code page, which is UTF-8
// here; the legacy code pages (950, 936, 1252 and the others of the charset table) convert
// through iconv. This is the code inside the text codec module; the IDE's readers of source
// text reach it through the module's object (text/encodeconvert.h). Nothing keeps state, so any
// thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/encodeconvert.h"

namespace text {

// 2, 3 -> 65001; 4, 5 -> 1200; 6, 7 -> 1201; anything else 0.
int GetCodePage(int kind);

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

WideResult WideToMultiByte(std::u16string_view text, int codePage);

// The signature of kinds 2, 4 and 6; empty for the others.
std::string GetPreamble(int kind);

// The object the module hands out: the conversions above behind the module's interface.
class CEncodeConvertIns final : public CEncodeConvert {
public:
    int Prepare() override;
    int GetCodePageOfType(int type) override;
    void DetectEncoding(const char* data, size_t length, int* type, int* codePage, int* markLength) override;
    int MultiByteToWide(const char* source, size_t count, int codePage, char16_t** out, size_t* outLength) override;
    int DecodeToWide(const char* data, size_t length, char16_t** out, size_t* outLength) override;
    int WideToMultiByte(const char16_t* source, size_t length, int codePage, char** out, size_t* outCount) override;
    int ConvertFileToAnsi(const char16_t* source, char16_t* outPath) override;
    int ConvertFileToUtf16(const char16_t* source, char16_t* outPath) override;
    int ConvertFile(const char16_t* source, char16_t* outPath, int targetCodePage, bool writeMark) override;
    int GetByteOrderMark(int type, const char** mark, size_t* length) override;
    void FreeMultiByte(char* buffer) override;
    void FreeWide(char16_t* buffer) override;
};
// The one object (the module's export returns it; test programs bind it directly).
CEncodeConvertIns& EncodeConvertInstance();

} // namespace text
