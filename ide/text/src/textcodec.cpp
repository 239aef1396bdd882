#include "text/textcodec.h"

#include "platform/fs.h"
#include "platform/text.h"

namespace text {

namespace {

// UTF-8 decoding that refuses what is not well-formed (the platform's converter replaces it).
std::optional<std::u16string> StrictUtf8(std::string_view bytes) {
    if (!plat::IsValidUtf8(bytes)) return std::nullopt;
    return plat::Utf8ToUtf16(bytes);
}

std::u16string FromUtf16Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return out;
}

std::string ToUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

bool HasMultiByteSequence(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return true;
    return false;
}

// UTF-16 without a signature: CR LF as 16-bit units, or zero bytes on one side only.
int GuessUtf16(std::string_view b) {
    if (b.size() < 2) return -1;
    size_t evenZero = 0, oddZero = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        if (b[i] == '\0') ++evenZero;
        if (b[i + 1] == '\0') ++oddZero;
        if (i + 3 < b.size()) {
            if (b.substr(i, 4) == std::string_view("\r\0\n\0", 4)) return kEncUtf16Le;
            if (b.substr(i, 4) == std::string_view("\0\r\0\n", 4)) return kEncUtf16Be;
        }
    }
    size_t units = b.size() / 2;
    if (oddZero * 10 >= units * 4 && evenZero * 10 < units) return kEncUtf16Le;
    if (evenZero * 10 >= units * 4 && oddZero * 10 < units) return kEncUtf16Be;
    return -1;
}

} // namespace

int GetCodePage(int kind) {
    switch (kind) {
    case kEncUtf8Sig:
    case kEncUtf8: return kCpUtf8;
    case kEncUtf16LeSig:
    case kEncUtf16Le: return kCpUtf16Le;
    case kEncUtf16BeSig: return kCpUtf16Be;
    default: return kCpAnsi;
    }
}

Detection DetectEncoding(std::string_view b) {
    Detection d;
    auto with = [](int kind, size_t sig) {
        Detection r;
        r.kind = kind;
        r.codePage = GetCodePage(kind);
        r.signatureLength = sig;
        return r;
    };
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return with(kEncUtf8Sig, 3);
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return with(kEncUtf16LeSig, 2);
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return with(kEncUtf16BeSig, 2);
    bool zeros = b.find('\0') != std::string_view::npos;
    if (!zeros && HasMultiByteSequence(b) && plat::IsValidUtf8(b)) return with(kEncUtf8, 0);
    if (!zeros && !HasMultiByteSequence(b)) return d;  // 7-bit text: ANSI, code page 0
    if (zeros) {
        int u = GuessUtf16(b);
        if (u == kEncUtf16Le) return with(kEncUtf16Le, 0);
        if (u == kEncUtf16Be) {
            // Read with the byte order it has: code page 0 would take the zero bytes for text.
            Detection r = with(kEncUtf16Be, 0);
            r.codePage = kCpUtf16Be;
            return r;
        }
        return with(kEncBytesWithZeros, 0);
    }
    for (int cp : {936, 950, 1252})
        if (plat::CodePageToUtf8(b, cp)) {
            d.codePage = cp;
            return d;
        }
    return d;
}

std::optional<std::u16string> MultiByteToWide(std::string_view bytes, int codePage) {
    if (bytes.empty()) return std::nullopt;
    std::optional<std::u16string> out;
    switch (codePage) {
    case kCpUtf16Le: out = FromUtf16Bytes(bytes, false); break;
    case kCpUtf16Be: out = FromUtf16Bytes(bytes, true); break;
    case kCpAnsi:
    case kCpUtf8: out = StrictUtf8(bytes); break;
    default:
        if (auto utf8 = plat::CodePageToUtf8(bytes, codePage)) out = plat::Utf8ToUtf16(*utf8);
        break;
    }
    if (out && out->empty()) return std::nullopt;
    return out;
}

WideResult WideToMultiByte(std::u16string_view text, int codePage) {
    WideResult r;
    if (text.empty()) return r;
    switch (codePage) {
    case kCpUtf16Le: r.bytes = ToUtf16Bytes(text, false); break;
    case kCpUtf16Be: r.bytes = ToUtf16Bytes(text, true); break;
    case kCpAnsi:
    case kCpUtf8: r.bytes = plat::Utf16ToUtf8(text); break;
    default: {
        std::string utf8 = plat::Utf16ToUtf8(text);
        if (auto whole = plat::Utf8ToCodePage(utf8, codePage)) {
            r.bytes = *whole;
            break;
        }
        // Character by character, with the default character for those the code page lacks.
        r.status = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
            auto one = plat::Utf8ToCodePage(plat::Utf16ToUtf8(text.substr(i, n)), codePage);
            r.bytes += one ? *one : "?";
            i += n - 1;
        }
        return r;
    }
    }
    r.status = 1;
    return r;
}

std::string GetPreamble(int kind) {
    switch (kind) {
    case kEncUtf8Sig: return "\xEF\xBB\xBF";
    case kEncUtf16LeSig: return "\xFF\xFE";
    case kEncUtf16BeSig: return "\xFE\xFF";
    default: return {};
    }
}

bool MakeAnsiCopy(const std::string& file, std::string* copy) {
    auto bytes = plat::ReadFileBytes(file);
    if (!bytes) return false;
    Detection d = DetectEncoding(*bytes);
    std::string out = *bytes;
    if (d.kind != kEncAnsi && !bytes->empty()) {
        auto wide = MultiByteToWide(std::string_view(*bytes).substr(d.signatureLength), d.codePage);
        out = wide ? WideToMultiByte(*wide, kCpAnsi).bytes : std::string();
    }
    *copy = file + ".tmpforparse";
    return plat::WriteFileAtomic(*copy, out);
}

} // namespace text
