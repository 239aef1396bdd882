/*
 * Puts the free conversion functions behind the pointer-based interface of the codec object. Text
 * results are copied into new[] buffers that the caller returns through FreeMultiByte or FreeWide,
 * and output pointers are written only once a conversion has succeeded. The file conversions share
 * one path: read the source, detect its encoding, let a lambda produce the new bytes, then write
 * them to a copy beside the source. The object holds no data of its own.
 */
#include <cstring>
#include <new>

#include "platform/fs.h"
#include "platform/text.h"
#include "text/textcodec.h"

namespace text {

namespace {

template <typename T>
T* HandOut(const T* data, size_t n) {
    // An empty result still gets one element, so a null return means only that memory ran out and
    // callers can tell the two apart.
    T* out = new (std::nothrow) T[n > 0 ? n : 1];
    if (out && n > 0) std::memcpy(out, data, n * sizeof(T));
    return out;
}

// The converted copy's name into the caller's buffer; false when it does not fit.
bool CopyName(const std::string& source, char16_t* outPath, std::string* copy) {
    *copy = source + ".tmpforparse";
    std::u16string name = plat::Utf8ToUtf16(*copy);
    // The extra unit is the terminating zero, which the copy below includes, so a name of exactly
    // kPathUnits units is refused.
    if (name.size() + 1 > kPathUnits) return false;
    std::memcpy(outPath, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return true;
}

// Reads the source and hands its bytes and detected encoding to `convert`, which gives the copy's
// bytes (nullopt when the conversion failed); the copy is written beside the source.
template <typename Convert>
int ConvertToCopy(const char16_t* source, char16_t* outPath, Convert convert) {
    if (!source || !outPath) return 0;
    std::string path = plat::Utf16zToUtf8(source);
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return 0;
    // The conversion runs before the name is built and the file is written, so a source that does
    // not decode leaves neither a name in outPath nor a new copy.
    std::optional<std::string> out = convert(std::string_view(*bytes), DetectEncoding(*bytes));
    if (!out) return 0;
    std::string copy;
    if (!CopyName(path, outPath, &copy)) return 0;
    return plat::WriteFileAtomic(copy, *out) ? 1 : 0;
}

std::string Utf16LeBytes(std::u16string_view text) { return WideToMultiByte(text, kCpUtf16Le).bytes; }

} // namespace

int CEncodeConvertIns::Prepare() { return 1; }

int CEncodeConvertIns::GetCodePageOfType(int type) { return GetCodePage(type); }

void CEncodeConvertIns::DetectEncoding(const char* data, size_t length, int* type, int* codePage, int* markLength) {
    // The text:: prefix is needed because the member of the same name hides the free function.
    // Null data is treated as empty, whatever the length says.
    Detection d = text::DetectEncoding(std::string_view(data ? data : "", data ? length : 0));
    if (type) *type = d.kind;
    if (codePage) *codePage = d.codePage;
    if (markLength) *markLength = static_cast<int>(d.signatureLength);
}

int CEncodeConvertIns::MultiByteToWide(const char* source, size_t count, int codePage, char16_t** out,
                                       size_t* outLength) {
    if (!source || !out || !outLength) return 0;
    auto wide = text::MultiByteToWide(std::string_view(source, count), codePage);
    if (!wide) return 0;
    char16_t* buffer = HandOut(wide->data(), wide->size());
    if (!buffer) return 0;
    *out = buffer;
    *outLength = wide->size();
    return 1;
}

int CEncodeConvertIns::DecodeToWide(const char* data, size_t length, char16_t** out, size_t* outLength) {
    // Success without a buffer: out and outLength stay as the caller set them, so they need a
    // starting value.
    if (length == 0) return 1;
    if (!data) return 0;
    Detection d = text::DetectEncoding(std::string_view(data, length));
    // A signature with nothing after it fails here, which also keeps the subtraction below above
    // zero.
    if (d.signatureLength >= length) return 0;
    return MultiByteToWide(data + d.signatureLength, length - d.signatureLength, d.codePage, out, outLength);
}

int CEncodeConvertIns::WideToMultiByte(const char16_t* source, size_t length, int codePage, char** out,
                                       size_t* outCount) {
    if (!source || !out || !outCount) return -1;
    WideResult r = text::WideToMultiByte(std::u16string_view(source, length), codePage);
    if (r.status < 0) return -1;
    char* buffer = HandOut(r.bytes.data(), r.bytes.size());
    if (!buffer) return -1;
    *out = buffer;
    *outCount = r.bytes.size();
    return r.status;
}

int CEncodeConvertIns::ConvertFileToAnsi(const char16_t* source, char16_t* outPath) {
    return ConvertToCopy(source, outPath, [](std::string_view bytes, const Detection& d) -> std::optional<std::string> {
        // Bytes of kind kEncAnsi are passed on unconverted even when the detector named a legacy
        // code page: E9 in a 1252 text stays E9, while UTF-16 text goes on to become UTF-8.
        if (d.kind == kEncAnsi) return std::string(bytes);
        // Nothing after a signature is an empty text; bytes that do not decode are refused.
        if (bytes.size() <= d.signatureLength) return std::string();
        auto wide = text::MultiByteToWide(bytes.substr(d.signatureLength), d.codePage);
        if (!wide) return std::nullopt;
        WideResult r = text::WideToMultiByte(*wide, kCpAnsi);
        if (r.status < 0) return std::nullopt;
        return r.bytes;
    });
}

int CEncodeConvertIns::ConvertFileToUtf16(const char16_t* source, char16_t* outPath) {
    return ConvertToCopy(source, outPath, [](std::string_view bytes, const Detection& d) -> std::optional<std::string> {
        // Only the kind without a signature is copied as it is. With a signature the text takes
        // the decoding path, which drops the mark: FF FE 68 00 becomes 68 00.
        if (d.kind == kEncUtf16Le) return std::string(bytes);
        if (bytes.size() <= d.signatureLength) return std::string();
        auto wide = text::MultiByteToWide(bytes.substr(d.signatureLength), d.codePage);
        if (!wide) return std::nullopt;
        return Utf16LeBytes(*wide);
    });
}

int CEncodeConvertIns::ConvertFile(const char16_t* source, char16_t* outPath, int targetCodePage, bool writeMark) {
    return ConvertToCopy(source, outPath,
                         [&](std::string_view bytes, const Detection& d) -> std::optional<std::string> {
                             // Unlike the two conversions above, an empty source or a lone
                             // signature is refused, since MultiByteToWide gives nullopt for no
                             // bytes.
                             auto wide = text::MultiByteToWide(bytes.substr(d.signatureLength), d.codePage);
                             if (!wide) return std::nullopt;
                             WideResult r = text::WideToMultiByte(*wide, targetCodePage);
                             if (r.status < 0) return std::nullopt;
                             // Stays empty for targets without a signature: 1252 with writeMark
                             // set maps to kEncAnsi, whose preamble is empty.
                             std::string mark;
                             if (writeMark)
                                 mark = GetPreamble(targetCodePage == kCpUtf8      ? kEncUtf8Sig
                                                    : targetCodePage == kCpUtf16Le ? kEncUtf16LeSig
                                                    : targetCodePage == kCpUtf16Be ? kEncUtf16BeSig
                                                                                   : kEncAnsi);
                             return mark + r.bytes;
                         });
}

int CEncodeConvertIns::GetByteOrderMark(int type, const char** mark, size_t* length) {
    // Static storage, so the caller keeps the pointer without freeing it. None of the marks
    // contains a zero byte, which lets strlen measure them.
    static constexpr char kUtf8[] = "\xEF\xBB\xBF", kLe[] = "\xFF\xFE", kBe[] = "\xFE\xFF";
    const char* bytes = type == kEncUtf8Sig ? kUtf8 : type == kEncUtf16LeSig ? kLe : type == kEncUtf16BeSig ? kBe : nullptr;
    if (!bytes || !mark || !length) return 0;
    *mark = bytes;
    *length = std::strlen(bytes);
    return 1;
}

// Pairs with the new[] in HandOut; a null buffer is allowed.
void CEncodeConvertIns::FreeMultiByte(char* buffer) { delete[] buffer; }
void CEncodeConvertIns::FreeWide(char16_t* buffer) { delete[] buffer; }

CEncodeConvertIns& EncodeConvertInstance() {
    static CEncodeConvertIns instance;
    return instance;
}

} // namespace text
