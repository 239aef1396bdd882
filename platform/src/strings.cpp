/*
 * Picks a display language, looks texts up by id in a three-language table and fills numbered
 * inserts in message patterns. A language set by the program wins over the one derived from the
 * locale variables, and it sits in an atomic shared by all threads. Each insert is parsed into a
 * Conversion and then filled from its argument; one that cannot be filled stays in the output as
 * written. The printf-style helpers stand apart and measure their result before writing it.
 */
#include "platform/strings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/text.h"

namespace plat {

namespace {

// -1: not set by the program yet, so the system's language applies.
std::atomic<int32_t> g_uiLanguage{-1};

enum class Column { English, Traditional, Simplified };

// Chinese sub-languages: Taiwan (1), Hong Kong (3), Macau (5) and the neutral Traditional id
// 0x7C04 use Traditional characters; the others Simplified.
Column ColumnOf(LangId lang) {
    // The low ten bits are the primary language, 4 for Chinese, and the bits above them the
    // sub-language. 0x0404 splits into 4 and 1, so Traditional; 0x0804 into 4 and 2, so
    // Simplified.
    if ((lang & 0x3FF) != 0x04) return Column::English;
    switch (lang >> 10) {
    case 0x01:
    case 0x03:
    case 0x05:
    case 0x1F: return Column::Traditional;
    default: return Column::Simplified;
    }
}

bool Usable(const char* s) { return s != nullptr && *s != '\0'; }

} // namespace

LangId SystemLanguage() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides, so LC_ALL=C hides a Chinese LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale) return kLangEnglish;
    std::string_view l(locale);
    // Requires a separator or the end after "zh", so a longer language code with the same first
    // letters is not taken for Chinese.
    if (!IStartsWith(l, "zh") || (l.size() > 2 && std::string_view("_-.@").find(l[2]) == std::string_view::npos))
        return kLangEnglish;
    // zh_TW.UTF-8, zh_HK, zh-MO, zh_Hant_TW...: region or script parts follow the language.
    std::string_view rest = l.substr(2);
    rest = rest.substr(0, rest.find_first_of(".@"));
    // At the top of each round rest is empty or starts with a separator, which makes
    // remove_prefix(1) valid. zh_Hant_TW.UTF-8 has been cut to _Hant_TW, and its first part, Hant,
    // already decides.
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the separator
        std::string_view part = rest.substr(0, rest.find_first_of("_-"));
        for (std::string_view tag : {"TW", "HK", "MO", "Hant"})
            if (IEquals(part, tag)) return kLangTraditionalChinese;
        rest.remove_prefix(part.size());
    }
    return kLangSimplifiedChinese;
}

void SetUiLanguage(LangId lang) { g_uiLanguage.store(lang); }

LangId GetUiLanguage() {
    int32_t v = g_uiLanguage.load();
    // Until a language is set, the environment is read again on each call.
    return v < 0 ? SystemLanguage() : static_cast<LangId>(v);
}

LangId LanguageFromSetting(int32_t setting) {
    switch (setting) {
    case 1: return kLangTraditionalChinese;
    case 2: return kLangEnglish;
    case 3: return kLangSimplifiedChinese;
    // Other numbers, negative ones included, follow the system and not the language stored by
    // SetUiLanguage.
    default: return SystemLanguage();
    }
}

LangId LanguageFromCodePage(int32_t codePage) {
    if (codePage == 950) return kLangTraditionalChinese;
    if (codePage == 936) return kLangSimplifiedChinese;
    return kLangEnglish;
}

StringLookup StringTable::Find(uint32_t id, LangId lang) const {
    for (const StringRow& row : rows_) {
        if (row.id != id) continue;
        const char* text = nullptr;
        switch (ColumnOf(lang)) {
        case Column::Traditional: text = row.traditional; break;
        case Column::Simplified: text = row.simplified; break;
        case Column::English: break;
        }
        // A missing or empty translation falls back to English, and a null English text to "", so
        // a matching row does not return a null pointer. The true beside the text tells a blank
        // row from an unknown id.
        if (!Usable(text)) text = row.english ? row.english : "";
        return {text, true};
    }
    return {};
}

namespace {

// Limits width and precision, and through them the size of the stack buffer in Fill.
constexpr int kMaxFieldSize = 4096;

// A parsed "!fmt!" conversion.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char type = 's';
};

// Reads up to kMaxFieldSize from digits at s[i]; nullopt when the value is too large.
std::optional<int> ReadNumber(std::string_view s, size_t& i) {
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        // Tested after each digit, so v stays at or below 4096 * 10 + 9 and cannot overflow,
        // however many digits follow.
        if (v > kMaxFieldSize) return std::nullopt;
        ++i;
    }
    return v;
}

// Parses the text between the two "!"; nullopt when it is not a conversion we fill.
std::optional<Conversion> ParseConversion(std::string_view spec) {
    Conversion c;
    size_t i = 0;
    while (i < spec.size() && std::string_view("-+ #0").find(spec[i]) != std::string_view::npos)
        c.flags += spec[i++];
    // The flag loop has already taken a leading 0, so 08x means flag 0 and width 8.
    if (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') {
        auto w = ReadNumber(spec, i);
        if (!w) return std::nullopt;
        c.width = *w;
    }
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        // With no digit after the point this gives 0, so "." alone means precision 0, as in
        // printf.
        auto p = ReadNumber(spec, i);
        if (!p) return std::nullopt;
        c.precision = *p;
    }
    // Exactly one character, the type, may be left. This turns down an empty spec as well as
    // length modifiers such as ld.
    if (i + 1 != spec.size()) return std::nullopt;
    c.type = spec[i];
    if (std::string_view("sdiuxX").find(c.type) == std::string_view::npos) return std::nullopt;
    return c;
}

// Position just past the first n characters (code points) of a UTF-8 text.
size_t PrefixBytes(std::string_view s, int n) {
    // Bytes of the form 10xxxxxx continue a character; the others start one. The loop stops at the
    // start of character n + 1, so none is cut in half: for "é1" and n = 1 it passes both bytes of
    // é and returns 2.
    size_t i = 0;
    for (int count = 0; i < s.size(); ++i) {
        bool lead = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        if (lead && count++ == n) break;
    }
    return i;
}

int CharCount(std::string_view s) {
    int n = 0;
    for (char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

std::string FormatText(std::string_view text, const Conversion& c) {
    // Precision and width count characters here, where printf would count bytes. Cutting comes
    // first: abc with width 5 and precision 2 becomes three blanks and ab. An unset width of -1
    // gives no padding.
    if (c.precision >= 0) text = text.substr(0, PrefixBytes(text, c.precision));
    int pad = c.width - CharCount(text);
    if (pad <= 0) return std::string(text);
    bool left = c.flags.find('-') != std::string::npos;
    std::string out = left ? std::string(text) : std::string();
    out.append(static_cast<size_t>(pad), ' ');
    if (!left) out.append(text);
    return out;
}

// Fills one insert; nullopt leaves it as it stands.
std::optional<std::string> Fill(const Conversion& c, const MsgArg& arg) {
    if (c.type == 's') {
        if (arg.isText()) return FormatText(arg.text(), c);
        return FormatText(std::to_string(arg.number()), c);
    }
    // A number can be shown as text, as above, but a text has no value for a numeric conversion.
    if (arg.isText()) return std::nullopt;
    // The directive is rebuilt from checked pieces only, so it is safe to hand to snprintf.
    std::string directive = "%";
    for (char f : c.flags)
        if (f != '#' || c.type == 'x' || c.type == 'X') directive += f;  // "#" is for hex only
    if (c.width >= 0) directive += std::to_string(c.width);
    if (c.precision >= 0) directive += "." + std::to_string(c.precision);
    directive += c.type;
    char buf[kMaxFieldSize * 2 + 64];
    // The casts give snprintf the argument type that the conversion expects, which a variadic call
    // cannot check. With u, -1 prints as 4294967295.
    int n;
    // Arguments are 32-bit quantities, as the texts' callers compute them.
    if (c.type == 'd' || c.type == 'i')
        n = std::snprintf(buf, sizeof buf, directive.c_str(), static_cast<int32_t>(arg.number()));
    else
        n = std::snprintf(buf, sizeof buf, directive.c_str(), static_cast<uint32_t>(arg.number()));
    if (n < 0) return std::nullopt;
    // snprintf returns the length it wanted to write, so the cap keeps the copy inside the buffer.
    return std::string(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

} // namespace

std::string FormatMessageText(std::string_view pattern, std::span<const MsgArg> args) {
    std::string out;
    out.reserve(pattern.size());
    size_t i = 0;
    while (i < pattern.size()) {
        char ch = pattern[i];
        // A "%" at the very end is plain text; this test also makes pattern[i + 1] below valid.
        if (ch != '%' || i + 1 >= pattern.size()) {
            out += ch;
            ++i;
            continue;
        }
        char next = pattern[i + 1];
        if (next == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (next == 'n') {
            out += '\n';
            i += 2;
            continue;
        }
        if (next < '1' || next > '9') {
            out += ch;
            ++i;
            continue;
        }
        size_t start = i;
        size_t j = i + 2;
        int index = next - '0';
        // Takes two digits at most, so %123 is insert 12 followed by a 3. The first digit is 1 to
        // 9, which keeps index - 1 from going negative.
        if (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') index = index * 10 + (pattern[j++] - '0');

        // An insert without a "!" part is filled as plain s, the default type.
        std::optional<Conversion> conv = Conversion{};
        if (j < pattern.size() && pattern[j] == '!') {
            size_t close = pattern.find('!', j + 1);
            if (close == std::string_view::npos) {
                conv.reset();
            } else {
                conv = ParseConversion(pattern.substr(j + 1, close - j - 1));
                j = close + 1;
            }
        }
        std::optional<std::string> filled;
        if (conv && static_cast<size_t>(index) <= args.size()) filled = Fill(*conv, args[index - 1]);
        if (filled) {
            out += *filled;
            i = j;
        } else {
            // Left as it stands; scanning goes on after the "%" so that the rest is copied.
            out += '%';
            i = start + 1;
        }
    }
    return out;
}

std::string FormatMessageText(std::string_view pattern, std::initializer_list<MsgArg> args) {
    return FormatMessageText(pattern, std::span<const MsgArg>(args.begin(), args.size()));
}

std::string VStrPrintf(const char* format, va_list args) {
    if (!format) return {};
    // A va_list cannot be read twice, so both passes work on a copy and the caller's args stays
    // unread.
    va_list probe;
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (n < 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    va_list fill;
    va_copy(fill, args);
    // The extra byte is for the terminator, which lands in the slot std::string keeps behind its
    // last character.
    int m = std::vsnprintf(out.data(), out.size() + 1, format, fill);
    va_end(fill);
    if (m < 0) return {};
    out.resize(std::min(static_cast<size_t>(m), out.size()));
    return out;
}

std::string StrPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = VStrPrintf(format, args);
    va_end(args);
    return out;
}

} // namespace plat
