// The object interface of the text codec module (textcodec.so): detection of a text's encoding
// and conversions between code pages, UTF-8 and UTF-16. The module exports GetEncodeConvertIns,
// which hands out its one stateless object; every service is a virtual operation, and callers
// are built against the order of the operations below, so it is fixed.
//
// Buffers the object hands out belong to the caller, who gives them back through FreeMultiByte
// or FreeWide. Lengths count bytes or 16-bit units; no terminator is added. File names are
// UTF-16; the converted copy of a file is the source path followed by ".tmpforparse", written
// into a caller's buffer of kPathUnits units.
//
// The IDE binds the module once at start (BindEncodeConvert); the readers of source text go
// through the bound object with the helpers at the end, which fail when nothing is bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The encoding kind numbers are stored with documents and handed back: they are fixed.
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

// The out path buffer of the file conversions, terminator included.
inline constexpr size_t kPathUnits = 260;

class CEncodeConvert {
public:
    virtual int Prepare() = 0;
    virtual int GetCodePageOfType(int type) = 0;
    virtual void DetectEncoding(const char* data, size_t length, int* type, int* codePage, int* markLength) = 0;
    // 1 converted, 0 failed (nothing handed out).
    virtual int MultiByteToWide(const char* source, size_t count, int codePage, char16_t** out, size_t* outLength) = 0;
    virtual int DecodeToWide(const char* data, size_t length, char16_t** out, size_t* outLength) = 0;
    // 1 exact, 0 some character became the code page's default character, -1 failed.
    virtual int WideToMultiByte(const char16_t* source, size_t length, int codePage, char** out, size_t* outCount) = 0;
    virtual int ConvertFileToAnsi(const char16_t* source, char16_t* outPath) = 0;
    virtual int ConvertFileToUtf16(const char16_t* source, char16_t* outPath) = 0;
    virtual int ConvertFile(const char16_t* source, char16_t* outPath, int targetCodePage, bool writeMark) = 0;
    virtual int GetByteOrderMark(int type, const char** mark, size_t* length) = 0;
    virtual void FreeMultiByte(char* buffer) = 0;
    virtual void FreeWide(char16_t* buffer) = 0;

protected:
    // The module's object is never deleted through the interface.
    ~CEncodeConvert() = default;
};

using GetEncodeConvertInsFn = CEncodeConvert* (*)();
inline constexpr const char kEncodeConvertEntry[] = "GetEncodeConvertIns";

// The object the readers of source text use; null until bound.
void BindEncodeConvert(CEncodeConvert* codec);
CEncodeConvert* BoundEncodeConvert();

// Helpers over the bound object.
struct Detection {
    int kind = kEncAnsi;
    int codePage = kCpAnsi;
    size_t signatureLength = 0;
};
struct WideResult {
    int status = -1;  // as WideToMultiByte: -1 nothing converted, 0 lossy, 1 exact
    std::string bytes;
};
// nullopt when nothing is bound.
std::optional<Detection> CodecDetect(std::string_view bytes);
// nullopt when the bytes do not convert (or nothing is bound).
std::optional<std::u16string> CodecToWide(std::string_view bytes, int codePage);
WideResult CodecToBytes(std::u16string_view text, int codePage);
// The code page of an encoding kind; 0 when nothing is bound.
int CodecCodePage(int kind);
// The signature of kinds 2, 4 and 6; empty for the others.
std::string CodecByteOrderMark(int kind);
// The ANSI copy of a file beside it; its path in *copy. False when it was not written.
bool CodecAnsiCopy(const std::string& file, std::string* copy);

} // namespace text
