/*
 * Detects the encoding of raw bytes and converts between bytes and UTF-16. Detection tries
 * signatures, then UTF-8, then two UTF-16 heuristics, and leaves what remains to uchardet, whose
 * charset name is looked up in a table of code pages. Decoding cuts off the signature and passes
 * the rest to MultiByteToWide with the detected code page; legacy code pages go through UTF-8 in
 * both directions. Failure is reported as nullopt when decoding and as a negative status when
 * encoding.
 */
#include "text/textcodec.h"

#include <uchardet/uchardet.h>

#include <memory>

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
    // The bound i + 1 < size leaves an unpaired last byte out: five bytes give two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts keep bytes from 80 up from being sign-extended: E9 00 in little-endian order
        // must give 00E9, not FFE9.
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

constexpr int kScanNotUtf8 = -1;
// An answer private to the scan and DetectEncoding, which turns it into kEncAnsi before it
// returns.
constexpr int kScanAscii = 8;

// Walks the bytes as UTF-8: a NUL or a malformed sequence answers not UTF-8; data that ends
// inside a sequence stops the walk without failing. Overlong forms pass.
int ScanUtf8(std::string_view b) {
    bool asciiOnly = true;
    for (size_t i = 0; i < b.size();) {
        auto c = static_cast<unsigned char>(b[i++]);
        if (c == 0) return kScanNotUtf8;
        if (c < 0x80) continue;
        // The lead byte fixes how many continuation bytes follow: E4 asks for two, so E4 BD A0 is
        // one sequence. A stray continuation byte, C0, C1 or anything above F4 gives 0 and ends
        // the scan.
        int follow = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (follow == 0) return kScanNotUtf8;
        for (; follow > 0 && i < b.size(); --follow) {
            auto t = static_cast<unsigned char>(b[i++]);
            if (t < 0x80 || t > 0xBF) return kScanNotUtf8;
            asciiOnly = false;
        }
    }
    return asciiOnly ? kScanAscii : kEncUtf8;
}

// UTF-16 without a signature by its line ends: CR or LF as the low or the high byte of a unit.
int Utf16ByNewlines(std::string_view b) {
    if (b.size() < 2) return kEncBytesWithZeros;
    size_t le = 0, be = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        char x = b[i], y = b[i + 1];
        // Units are read at even offsets only. In 61 00 0A 00 the second pair is a line feed with
        // a zero high byte, which counts for little-endian; 00 0A would count for big-endian.
        if ((x == '\n' || x == '\r') && y == '\0') ++le;
        if (x == '\0' && (y == '\n' || y == '\r')) ++be;
        // Evidence for both byte orders cancels out, and the zero ratio is asked next.
        if (le && be) return kEncBytesWithZeros;
    }
    return le ? kEncUtf16Le : be ? kEncUtf16Be : kEncBytesWithZeros;
}

// UTF-16 without a signature by its zero bytes: many on one side, few on the other.
int Utf16ByZeroRatio(std::string_view b) {
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == '\0') ++(i % 2 ? odd : even);
    double n = static_cast<double>(b.size());
    // Doubled because each side holds half of the bytes, so 1.0 means every byte of that side is
    // zero. Ten bytes with four zeros at odd offsets and none at even ones give o = 0.8 and e = 0,
    // hence little-endian. The caller keeps empty input away from this division.
    double e = 2.0 * static_cast<double>(even) / n, o = 2.0 * static_cast<double>(odd) / n;
    if (0.10 > e && 0.70 < o) return kEncUtf16Le;
    if (0.10 > o && 0.70 < e) return kEncUtf16Be;
    return kEncBytesWithZeros;
}

// Each alias list is one text of blank-separated names.
struct CharsetRow {
    int codePage;
    const char* aliases;
};
// Searched from the top, so the first row that lists a name decides its code page.
constexpr CharsetRow kCharsetTable[] = {
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {28591, "latin1 ISO_8859-1 ISO-8859-1 CP819 IBM819 csISOLatin1 iso-ir-100 l1"},
    {28592, "latin2 ISO_8859-2 ISO-8859-2 csISOLatin2 iso-ir-101 l2"},
    {28593, "latin3 ISO_8859-3 ISO-8859-3 csISOLatin3 iso-ir-109 l3"},
    {28594, "latin4 ISO_8859-4 ISO-8859-4 csISOLatin4 iso-ir-110 l4"},
    {28595, "cyrillic ISO_8859-5 ISO-8859-5 csISOLatinCyrillic iso-ir-144"},
    {28596, "arabic ISO_8859-6 ISO-8859-6 csISOLatinArabic iso-ir-127 ASMO-708 ECMA-114"},
    {28597, "greek ISO_8859-7 ISO-8859-7 csISOLatinGreek greek8 iso-ir-126 ELOT_928 ECMA-118"},
    {28598, "hebrew ISO_8859-8 ISO-8859-8 csISOLatinHebrew iso-ir-138"},
    {28599, "latin5 ISO_8859-9 ISO-8859-9 csISOLatin5 iso-ir-148 l5"},
    {28603, "ISO_8859-13 ISO-8859-13"},
    {28604, "iso-celtic latin8 ISO_8859-14 ISO-8859-14 l8 iso-ir-199"},
    {28605, "Latin-9 ISO_8859-15 ISO-8859-15"},
    {437, "IBM437 cp437 437 csPC8CodePage437"},
    {720, "IBM720 cp720 oem720 720"},
    {737, "IBM737 cp737 oem737 737"},
    {775, "IBM775 cp775 oem775 775"},
    {850, "IBM850 cp850 oem850 850"},
    {852, "IBM852 cp852 oem852 852"},
    {855, "IBM855 cp855 oem855 855 csIBM855"},
    {857, "IBM857 cp857 oem857 857"},
    {858, "IBM858 cp858 oem858 858"},
    {860, "IBM860 cp860 oem860 860"},
    {861, "IBM861 cp861 oem861 861"},
    {862, "IBM862 cp862 oem862 862"},
    {863, "IBM863 cp863 oem863 863"},
    {865, "IBM865 cp865 oem865 865"},
    {866, "IBM866 cp866 oem866 866"},
    {869, "IBM869 cp869 oem869 869"},
    {950, "big5 csBig5"},
    {936, "gb2312 gbk csGB2312 gb18030"},
    {932, "Shift_JIS MS_Kanji csShiftJIS csWindows31J"},
    {949, "windows-949 korean"},
    {51949, "euc-kr csEUCKR"},
    {874, "tis-620"},
    {10007, "x-mac-cyrillic xmaccyrillic"},
    {21866, "koi8_u"},
    {20866, "koi8_r csKOI8R"},
};

bool MatchAliasList(std::string_view name, std::string_view list) {
    while (!list.empty()) {
        size_t blank = list.find(' ');
        // On the last name blank is npos, and substr then takes the rest of the list. Whole names
        // are compared: "GBK" matches the second name of the 936 row, but "gb" matches nothing.
        std::string_view alias = list.substr(0, blank);
        if (plat::IEquals(alias, name)) return true;
        if (blank == std::string_view::npos) break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

struct DetectorDeleter {
    void operator()(uchardet* d) const { uchardet_delete(d); }
};

} // namespace

int GetCodePage(int kind) {
    switch (kind) {
    case kEncUtf8Sig:
    case kEncUtf8: return kCpUtf8;
    case kEncUtf16LeSig:
    case kEncUtf16Le: return kCpUtf16Le;
    case kEncUtf16BeSig:
    case kEncUtf16Be: return kCpUtf16Be;
    default: return kCpAnsi;
    }
}

Detection DetectEncoding(std::string_view b) {
    int kind;
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") {
        kind = kEncUtf16LeSig;
    } else if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") {
        kind = kEncUtf16BeSig;
    } else if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
        kind = kEncUtf8Sig;
    } else {
        // ScanUtf8 refuses zero bytes, so UTF-16 text with ASCII characters in it falls through to
        // the next steps. From here kEncBytesWithZeros stands for "undecided" until the last step
        // settles it. For 68 00 0D 00 0A 00 the scan stops at the first zero, and the two line-end
        // units then give kEncUtf16Le.
        kind = ScanUtf8(b);
        if (kind == kScanNotUtf8) kind = Utf16ByNewlines(b);
        if (kind == kEncBytesWithZeros && !b.empty()) kind = Utf16ByZeroRatio(b);
        // Still undecided: only bytes that really contain a zero keep this kind, and the others
        // count as 8-bit text.
        if (kind == kEncBytesWithZeros) kind = b.find('\0') != std::string_view::npos ? kEncBytesWithZeros : kEncAnsi;
    }
    Detection d;
    d.signatureLength = kind == kEncUtf8Sig ? 3 : kind == kEncUtf16LeSig || kind == kEncUtf16BeSig ? 2 : 0;
    // Pure 7-bit text skips the charset detector and gets code page 0.
    if (kind == kScanAscii) {
        d.kind = kEncAnsi;
        d.codePage = kCpAnsi;
    } else {
        d.kind = kind;
        // Bytes with zeros have no case in GetCodePage and so get code page 0 as well.
        d.codePage = kind == kEncAnsi ? DetectCharsetCodePage(b) : GetCodePage(kind);
    }
    return d;
}

int LookupCharsetCodePage(std::string_view name) {
    // UTF-8 has no row in the table and is matched apart.
    if (MatchAliasList(name, "utf-8 utf8")) return kCpUtf8;
    for (const CharsetRow& row : kCharsetTable)
        if (MatchAliasList(name, row.aliases)) return row.codePage;
    return -1;
}

int DetectCharsetCodePage(std::string_view bytes) {
    std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector) return kCpAnsi;
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return kCpAnsi;
    // The detector settles on a charset only after the end of data is signalled. The name it
    // returns belongs to the detector, which has to live until the lookup below is done.
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    if (!name || !*name) return kCpAnsi;
    int cp = LookupCharsetCodePage(name);
    // The lookup's -1 must not leave this function, because callers use the result directly as a
    // code page.
    return cp < 0 ? kCpAnsi : cp;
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
    // One byte under 1200 or 1201 makes no unit and ends here as a failure, so a returned text has
    // at least one unit.
    if (out && out->empty()) return std::nullopt;
    return out;
}

std::optional<std::u16string> DecodeToWide(std::string_view bytes) {
    if (bytes.empty()) return std::u16string();
    Detection d = DetectEncoding(bytes);
    return MultiByteToWide(bytes.substr(d.signatureLength), d.codePage);
}

WideResult WideToMultiByte(std::u16string_view text, int codePage) {
    WideResult r;
    // Empty text returns the default result, whose status is -1, so callers that accept empty text
    // must handle it before the call.
    if (text.empty()) return r;
    switch (codePage) {
    case kCpUtf16Le: r.bytes = ToUtf16Bytes(text, false); break;
    case kCpUtf16Be: r.bytes = ToUtf16Bytes(text, true); break;
    case kCpAnsi:
    case kCpUtf8: r.bytes = plat::Utf16ToUtf8(text); break;
    default: {
        if (!plat::Utf8ToCodePage("", codePage)) return r;  // a code page nobody knows
        std::string utf8 = plat::Utf16ToUtf8(text);
        // The whole text is tried first, so status 1 means that nothing was replaced. A single
        // character without a form in the code page sends all of the text through the loop below.
        if (auto whole = plat::Utf8ToCodePage(utf8, codePage)) {
            r.bytes = *whole;
            break;
        }
        // Character by character, with the default character for those the code page lacks.
        r.status = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // A high surrogate is taken together with the unit after it, so U+1F600 (D83D DE00)
            // becomes one "?" under 1252 instead of two.
            size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
            auto one = plat::Utf8ToCodePage(plat::Utf16ToUtf8(text.substr(i, n)), codePage);
            r.bytes += one ? *one : "?";
            i += n - 1;
        }
        if (r.bytes.empty()) r.status = -1;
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

} // namespace text
