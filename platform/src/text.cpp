/*
 * Converts text between UTF-8, UTF-16 and numbered code pages, and adds ASCII-only case, trim and
 * line helpers. The UTF-8 and UTF-16 paths are hand-written and do not fail: malformed input
 * becomes U+FFFD, and IsValidUtf8 runs the same decoder to report it instead. Code page
 * conversions look up an iconv name by number and pass it to Convert; they give nullopt for an
 * unknown page or for input iconv refuses. The only shared state is the page list that
 * InstalledCodePages builds on its first call.
 */
#include "platform/text.h"
#include "platform/codepages.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace plat {

namespace {

// Surrogates and values above U+10FFFF are not checked here, so callers replace them first. U+20AC
// takes the three-byte branch: 0xE0|0x02, 0x80|0x02, 0x80|0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at s[i]; advances i. Returns U+FFFD for malformed input.
char32_t NextCodePoint(std::string_view s, size_t& i, bool* ok = nullptr) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest value that needs this length; a lower result is an overlong form. C0 80 decodes
    // to 0, below 0x80, and so is refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        // The flag is only ever cleared, so a caller sets it to true once and can scan a whole
        // string with it.
        if (ok) *ok = false;
        return 0xFFFD;
    }
    // Only the lead byte is skipped, and decoding resumes at the next one: a text ending in a cut
    // E2 82 gives two U+FFFD.
    if (i + len > s.size()) {
        ++i;
        if (ok) *ok = false;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            if (ok) *ok = false;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The sequence has the right shape by now, so a bad value (overlong, surrogate, too large)
    // uses up its whole length and gives a single U+FFFD.
    i += len;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        if (ok) *ok = false;
        return 0xFFFD;
    }
    return cp;
}

// Null means the number has no mapping here. A name does not promise that iconv can open it;
// InstalledCodePages tests that.
const char* CodePageName(int codePage) {
    switch (codePage) {
    case 950: return "BIG5";
    case 936: return "GBK";
    case 932: return "CP932";
    case 949: return "CP949";
    case 51949: return "EUC-KR";
    case 874: return "CP874";
    case 10007: return "MAC-CYRILLIC";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 65001: return "UTF-8";
    default: break;
    }
    // The Windows and DOS code pages by number, and the ISO 8859 sets behind the 2859x numbers.
    static const struct {
        int codePage;
        const char* name;
    } kNumbered[] = {
        {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"},
        {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"}, {28591, "ISO-8859-1"},
        {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
        {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
        {28603, "ISO-8859-13"}, {28604, "ISO-8859-14"}, {28605, "ISO-8859-15"}, {437, "CP437"},
        {737, "CP737"}, {775, "CP775"}, {850, "CP850"}, {852, "CP852"}, {855, "CP855"}, {857, "CP857"},
        {858, "CP858"}, {860, "CP860"}, {861, "CP861"}, {862, "CP862"}, {863, "CP863"}, {865, "CP865"},
        {866, "CP866"}, {869, "CP869"},
    };
    for (const auto& n : kNumbered)
        if (n.codePage == codePage) return n.name;
    return nullptr;
}

// All or nothing: one unconvertible sequence gives nullopt, not partial text. Empty input skips
// the loop and gives an empty string, provided the converter opens.
std::optional<std::string> Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // A first guess, not a limit: the E2BIG branch doubles the buffer as often as needed.
    out.resize(in.size() * 4 + 16);
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        // Success returns a count of inexact conversions, so only -1 is an error. iconv moves the
        // pointers and counts past what it did convert, which lets the loop resume after E2BIG.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // Taken before the resize, which may move the buffer and leave outp pointing into
                // freed memory.
                size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                outp = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            // Ends here for an invalid or unrepresentable sequence and for one cut off at the end
            // of the input.
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp = NextCodePoint(s, i);
        if (cp >= 0x10000) {
            // The 20 bits left are split in two halves: U+1F600 becomes 0xF600, giving D83D and
            // DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate counts only with a low one right after it. Otherwise it alone
            // becomes U+FFFD and the next unit is read afresh.
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16zToUtf8(const char16_t* s) {
    if (!s) return {};
    size_t n = 0;
    while (s[n]) ++n;
    return Utf16ToUtf8(std::u16string_view(s, n));
}

bool IsValidUtf8(std::string_view s) {
    bool ok = true;
    size_t i = 0;
    while (i < s.size() && ok) NextCodePoint(s, i, &ok);
    return ok;
}

std::optional<std::string> CodePageToUtf8(std::string_view bytes, int codePage) {
    const char* name = CodePageName(codePage);
    if (!name) return std::nullopt;
    return Convert(bytes, "UTF-8", name);
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, int codePage) {
    const char* name = CodePageName(codePage);
    if (!name) return std::nullopt;
    return Convert(utf8, name, "UTF-8");
}

// The static is filled once, even with several threads calling, and the reference stays valid
// until static destruction. Pages come in ascending order.
const std::vector<int>& InstalledCodePages() {
    static const std::vector<int> pages = [] {
        std::vector<int> out;
        for (int cp = 1; cp <= 65535; ++cp) {
            const char* name = CodePageName(cp);
            if (!name) continue;
            // Installed when the converter opens it and takes a plain letter.
            if (cp == 65001 || Convert("A", "UTF-8", name)) out.push_back(cp);
        }
        return out;
    }();
    return pages;
}

std::string CodePageLabel(int codePage) {
    const char* name = CodePageName(codePage);
    return name ? std::to_string(codePage) + " " + name : std::to_string(codePage);
}

// Independent of the locale. Bytes above 0x7F pass unchanged, so UTF-8 sequences stay intact, but
// accented letters are not folded.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string ToLowerAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = AsciiLower(c);
    return r;
}

std::string ToUpperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = AsciiUpper(c);
    return r;
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

bool IEndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && IEquals(s.substr(s.size() - suffix.size()), suffix);
}

// The result points into the caller's text and must not outlive it; all-blank text gives an empty
// view.
std::string_view TrimView(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// The lines are views into text, without their LF or CRLF. A final newline adds no empty line:
// "a\r\n\nb\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string_view> SplitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

} // namespace plat
