// String tables by id in three languages, the process-wide UI language, positional message
// inserts ("%1!s!", "%2!04X!", ...) and a printf-style formatter to std::string.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

// Windows language ids, as the settings and command lines carry them.
using LangId = uint16_t;
inline constexpr LangId kLangTraditionalChinese = 1028;
inline constexpr LangId kLangEnglish = 1033;
inline constexpr LangId kLangSimplifiedChinese = 2052;

// The language of the user's locale (LC_ALL, LC_MESSAGES, LANG, first one set): 1028 for
// Chinese of Taiwan, Hong Kong, Macau or the Traditional script, 2052 for other Chinese, else 1033.
LangId SystemLanguage();

// The UI language of the process. Until a program sets one it is SystemLanguage(). The value is
// kept as given; lookups treat any language they have no column for as English.
void SetUiLanguage(LangId lang);
LangId GetUiLanguage();

// The language number of a settings file: 1 Traditional Chinese, 2 English, 3 Simplified
// Chinese; anything else (0 included) means the system's language.
LangId LanguageFromSetting(int32_t setting);
// A UI code page: 950 gives 1028, 936 gives 2052, any other 1033.
LangId LanguageFromCodePage(int32_t codePage);

// One argument of a message insert: a text or a number.
class MsgArg {
public:
    MsgArg(std::string_view s) : text_(s), isText_(true) {}
    MsgArg(const std::string& s) : text_(s), isText_(true) {}
    MsgArg(const char* s) : text_(s ? s : ""), isText_(true) {}  // null gives ""
    MsgArg(char c) = delete;  // a char is neither clearly a text nor a number here
    MsgArg(bool) = delete;
    template <typename T>
        requires std::is_integral_v<T>
    MsgArg(T v) : number_(static_cast<int64_t>(v)) {}

    bool isText() const { return isText_; }
    const std::string& text() const { return text_; }
    int64_t number() const { return number_; }

private:
    std::string text_;
    int64_t number_ = 0;
    bool isText_ = false;
};

// Fills the positional inserts of a message text (N is 1 to 99, two digits at most):
//   %N             argument N as a text (a number shows in decimal)
//   %N!fmt!        argument N with a printf conversion: flags "-+ #0", width, ".precision" and one
//                  of s, d, i, u, x, X. Numbers are 32-bit (d, i signed; u, x, X unsigned); width and
//                  precision of s count characters, not bytes; s shows a number in decimal
//   %%             a percent sign
//   %n             a line feed
// An insert whose argument is missing, a number conversion given a text, or an insert that does not
// parse (unknown conversion, no closing "!", width or precision above 4096) is left in the text
// as it stands. A "%" before anything else stays as it is.
std::string FormatMessageText(std::string_view pattern, std::span<const MsgArg> args);
std::string FormatMessageText(std::string_view pattern, std::initializer_list<MsgArg> args);

// One row of a deliverable's table. Texts are UTF-8; English is always given, a null or empty
// translation falls back to English.
struct StringRow {
    uint32_t id;
    const char* english;
    const char* traditional = nullptr;
    const char* simplified = nullptr;
};

struct StringLookup {
    std::string_view text;  // "" when the id is unknown
    bool found = false;
};

// A view of a static table of rows; the first row with an id wins. Each deliverable defines its own:
//   constexpr plat::StringRow kRows[] = {{12, "Cann't find %2!s! ...", "...", "..."}, ...};
//   constexpr plat::StringTable kStrings(kRows);
class StringTable {
public:
    constexpr explicit StringTable(std::span<const StringRow> rows) : rows_(rows) {}

    StringLookup Find(uint32_t id, LangId lang) const;
    StringLookup Find(uint32_t id) const { return Find(id, GetUiLanguage()); }
    bool Contains(uint32_t id) const { return Find(id, kLangEnglish).found; }

    // The text, "" for an unknown id.
    std::string Load(uint32_t id, LangId lang) const { return std::string(Find(id, lang).text); }
    std::string Load(uint32_t id) const { return Load(id, GetUiLanguage()); }

    // The text with its inserts filled (FormatMessageText); "" for an unknown id.
    std::string Format(uint32_t id, LangId lang, std::initializer_list<MsgArg> args) const {
        return FormatMessageText(Find(id, lang).text, args);
    }
    std::string Format(uint32_t id, std::initializer_list<MsgArg> args) const {
        return Format(id, GetUiLanguage(), args);
    }

    std::size_t size() const { return rows_.size(); }

private:
    std::span<const StringRow> rows_;
};

// printf into a std::string of the needed size, for the texts written with sprintf conversions
// ("%s", "%d", "%04X"). A null format, or one vsnprintf rejects, gives "".
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VStrPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

} // namespace plat
