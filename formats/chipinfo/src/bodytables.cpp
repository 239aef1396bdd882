/*
 * Parses separator-delimited text from chip description files into records for pin patterns, match
 * patterns, ignore lists, partial locks, conditional checks and RC trimming. The hand-written
 * parsers peel one token at a time off a local copy of the text with TokenizeByString or
 * TokenizeByChars, and ParseBodyNumber turns tokens into numbers. Parsers that return bool fill
 * their output on success and leave it untouched on failure. BuildBodyPatterns writes its default
 * sequences as text, so built-in and ini patterns take the same path through ParsePinPattern.
 */
#include "chipinfo/bodytables.h"

#include "drvbody/bodyline.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace chipinfo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(std::string_view s) {
    // White space as the string class trims it: blanks, tabs and line ends.
    return plat::Trim(s);
}

// Appends three bytes: the low 8 bits of byte, then the low 16 bits of word, low byte first. The
// pair 5 and 0x1234 becomes 05 34 12.
void PutPair(std::vector<uint8_t>& bytes, uint32_t byte, uint32_t word) {
    bytes.push_back(static_cast<uint8_t>(byte));
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
}

} // namespace

// Returns the trimmed text before the first delim and leaves the trimmed remainder in text, so
// "CSB,1,0" gives "CSB" and leaves "1,0". Without a delim the whole text is the token and text
// becomes empty. An empty token can also come from two separators in a row, with more text still
// to read.
std::string TokenizeByString(std::string& text, std::string_view delim) {
    std::string t = TrimBlanks(text);
    size_t at = delim.empty() ? std::string::npos : t.find(delim);
    if (at == std::string::npos) {
        text.clear();
        return t;
    }
    std::string token = TrimBlanks(std::string_view(t).substr(0, at));
    text = TrimBlanks(std::string_view(t).substr(at + delim.size()));
    return token;
}

std::string TokenizeByChars(std::string_view& cursor, std::string_view delims) {
    while (!cursor.empty() && IsBlank(cursor.front())) cursor.remove_prefix(1);
    size_t at = cursor.find_first_of(delims);
    std::string_view token = cursor.substr(0, at);
    // Dropping the separator too makes each call shorten a non-empty cursor, which is what ends
    // the loop in ParseIgnoreList.
    cursor.remove_prefix(at == std::string_view::npos ? cursor.size() : at + 1);
    while (!token.empty() && IsBlank(token.back())) token.remove_suffix(1);
    return std::string(token);
}

uint32_t ParseBodyNumber(std::string_view text) { return plat::ParseHexPrefixOrDecimal(text).value; }

PINPATTERN ParsePinPattern(std::string_view text) {
    static constexpr struct {
        const char* name;
        uint32_t code;
    } kPins[] = {{"VPP", PIN_VPP}, {"VDD", PIN_VDD}, {"CSB", PIN_CSB},          {"RWB", PIN_RWB},
                 {"CLK", PIN_CLK}, {"MP", PIN_MP},   {"DUMMYCLK", PIN_DUMMYCLK}};
    PINPATTERN p;
    std::string rest(text);
    while (p.count < PINPATTERN::kMaxSteps) {
        std::string name = TokenizeByString(rest, ",");
        if (name.empty()) break;
        uint32_t level = ParseBodyNumber(TokenizeByString(rest, ","));
        uint32_t value = ParseBodyNumber(TokenizeByString(rest, ","));
        for (const auto& pin : kPins) {
            if (name == pin.name) {
                // Bits 0 and 1 hold the level, the pin code starts at bit 4 and the value at bit
                // 8. For "CLK,1,10" the step is PIN_CLK << 4 combined with 0xA01.
                p.steps[p.count] = (pin.code << 4) | (level & 3) | (value << 8);
                break;
            }
        }
        ++p.count;  // an unknown pin keeps its place as a zero step
    }
    return p;
}

// Gives each time as text, since BuildBodyPatterns pastes it into a pattern; an empty entry takes
// the default.
OTPTIMING GetOtpTiming(const UnicodeIni& ini) {
    auto get = [&](const char* key, const char* def) {
        char buf[100];
        IniGetStringToBuffer(ini, "OTPTiming", key, buf, sizeof buf, {}, "");
        return buf[0] ? std::string(buf) : std::string(def);
    };
    return {get("BeforePattern", "200000"), get("AfterPattern", "200000"), get("Vpp5", "200000"),
            get("Reset", "2000")};
}

BODYPATTERNS BuildBodyPatterns(const UnicodeIni& ini) {
    OTPTIMING t = GetOtpTiming(ini);
    BODYPATTERNS b;
    b.powerOn = ParsePinPattern(plat::StrPrintf("CSB,1,0, CLK,1,0, VDD,1,10000, VPP,2,0, MP,0,%s",
                                                t.afterPattern.c_str()));
    std::string reset = IniGetString(ini, "Programming", "Pro_Reset", "");
    if (reset.empty())
        reset = plat::StrPrintf("CSB,1,0, CLK,1,0, VDD,1,0, VPP,1,%s, VPP,0,%s, VPP,2,%s, MP,0,0",
                                t.vpp5.c_str(), t.reset.c_str(), t.beforePattern.c_str());
    b.reset = ParsePinPattern(reset);
    // The non-reset default differs from the reset one in leaving out the VPP,0 step with the
    // Reset time.
    std::string nonReset = IniGetString(ini, "Programming", "Pro_NonReset", "");
    if (nonReset.empty())
        nonReset = plat::StrPrintf("CSB,1,0, CLK,1,0, VDD,1,0, VPP,1,%s, VPP,2,%s, MP,0,0",
                                   t.vpp5.c_str(), t.beforePattern.c_str());
    b.nonReset = ParsePinPattern(nonReset);
    b.dummyClock1024 = ParsePinPattern("CSB,1,0, CLK,1,0, VDD,1,0, VPP,2,0,MP,0,0,DUMMYCLK,0,1024");
    b.dummyClock512 = ParsePinPattern("CSB,1,0, CLK,1,0, VDD,1,0, VPP,2,0,MP,0,0,DUMMYCLK,0,512");
    return b;
}

bool ParseMatchPattern(std::string_view text, MATCHPATTERN* out) {
    std::string rest(text);
    if (TrimBlanks(rest).empty()) return false;
    MATCHPATTERN m;
    m.bits = ParseBodyNumber(TokenizeByString(rest, ",")) & 0xFF;
    // The record holds 128 bits; a longer count is cut to what it can hold.
    if (m.bits > MATCHPATTERN::kMaxBits) m.bits = MATCHPATTERN::kMaxBits;
    // Rounds up to whole bytes: 12 bits read two numbers, 128 bits read sixteen.
    for (uint32_t i = 0; i < (m.bits + 7) / 8; ++i)
        m.pattern[i] = static_cast<uint8_t>(ParseBodyNumber(TokenizeByString(rest, ",")));
    *out = m;
    return true;
}

uint32_t ParseEeDataValue(std::string_view text) {
    size_t comma = text.find(',');
    return comma == std::string_view::npos ? 0 : ParseBodyNumber(text.substr(comma + 1));
}

uint32_t ParseTimeTableValue(std::string_view text) {
    return drvbody::ReadNumber(drvbody::Item(text, 8), drvbody::NumberRule::LeadingHex);
}

IGNORELIST ParseIgnoreList(std::string_view text) {
    IGNORELIST list;
    while (!text.empty()) {
        uint32_t index = ParseBodyNumber(TokenizeByChars(text, ","));
        uint32_t mask = ParseBodyNumber(TokenizeByChars(text, ","));
        PutPair(list.bytes, index, mask);
    }
    return list;
}

bool ParsePartialLock(std::string_view text, PARTIALLOCKTABLE* out) {
    PARTIALLOCKTABLE table;
    std::string rest(text);
    // For "2.5{0-3,8}" the word is 2, the bit 5, and the pages are 0, 1, 2, 3 and 8. Cutting at
    // "}," also removes a group's closing brace, while the last group may keep its own, so the
    // later cut at "}" has to work with or without it.
    std::string group = TokenizeByString(rest, "},");
    while (!group.empty() && table.entries.size() < PARTIALLOCKTABLE::kMaxEntries) {
        std::string word = TokenizeByString(group, ".");
        std::string bit = TokenizeByString(group, "{");
        // A group without a word or bit ends the reading; entries before it are kept.
        if (word.empty() || bit.empty()) break;
        std::string pages = TokenizeByString(group, "}");
        PARTIALLOCKENTRY e;
        e.optionWord = ParseBodyNumber(word);
        e.bit = ParseBodyNumber(bit);
        auto add = [&](uint32_t page) {
            if (e.pageCount < PARTIALLOCKENTRY::kMaxPages) e.pages[e.pageCount++] = static_cast<uint8_t>(page);
        };
        while (!pages.empty()) {
            std::string item = TokenizeByString(pages, ",");
            size_t dash = item.find('-');
            if (dash != std::string::npos) {
                uint32_t first = ParseBodyNumber(std::string_view(item).substr(0, dash)) & 0xFF;
                uint32_t last = ParseBodyNumber(std::string_view(item).substr(dash + 1)) & 0xFF;
                // Masking the bounds to 0xFF while counting in 32 bits lets a range ending at 255
                // finish. A descending range adds no page.
                for (uint32_t p = first; p <= last && e.pageCount < PARTIALLOCKENTRY::kMaxPages; ++p) add(p);
            } else if (!item.empty()) {
                add(ParseBodyNumber(item));
            }
        }
        table.entries.push_back(e);
        group = TokenizeByString(rest, "},");
    }
    if (table.entries.empty()) return false;
    *out = std::move(table);
    return true;
}

bool ParseConditionalCheck(std::string_view text, CONDCHECKTABLE* out) {
    CONDCHECKTABLE table;
    // An entry reads as "1,2,{3,4},5,6", with "+" before the next: first 1, second 2, values 3 and
    // 4, and one pair of 5 and 6.
    std::string rest = TrimBlanks(text);
    while (!rest.empty() && table.entries.size() < CONDCHECKTABLE::kMaxEntries) {
        CONDCHECKENTRY e;
        e.first = ParseBodyNumber(TokenizeByString(rest, ","));
        e.second = ParseBodyNumber(TokenizeByString(rest, ","));
        TokenizeByString(rest, "{");
        std::string values = TokenizeByString(rest, "}");
        // With 255 as first the values are not stored, but their text has already been taken, so
        // the pairs still start at the right place.
        if (e.first != 255)
            while (!values.empty())
                e.values.push_back(static_cast<uint16_t>(ParseBodyNumber(TokenizeByString(values, ","))));
        TokenizeByString(rest, ",");
        std::string pairs = TokenizeByString(rest, "+");
        while (!pairs.empty()) {
            uint32_t p = ParseBodyNumber(TokenizeByString(pairs, ","));
            uint32_t q = ParseBodyNumber(TokenizeByString(pairs, ","));
            PutPair(e.pairs, p, q);
        }
        table.entries.push_back(std::move(e));
    }
    if (table.entries.empty()) return false;
    *out = std::move(table);
    return true;
}

bool ParseTrimRc(std::string_view text, TRIMRCTABLE* out) {
    if (TrimBlanks(text).empty()) return false;
    *out = drvbody::ParseTrimRc(text, drvbody::NumberRule::LeadingHex);
    return true;
}

} // namespace chipinfo
