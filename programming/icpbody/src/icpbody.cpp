#include "icpbody/icpbody.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "chipdata/drvtext.h"
#include "drvbody/bodyline.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace icpbody {

using chipdata::CutFirstToken;
using chipdata::CutNumber;
using chipdata::ParseIniNumber;
using drvbody::BodyField;

namespace {

constexpr size_t kLine = 2000, kValue = 4000;

bool More(const std::string& text) { return text.find_first_not_of(" \t") != std::string::npos; }

uint32_t Cut(std::string& text, char delimiter) { return ParseIniNumber(CutFirstToken(text, delimiter)); }

// The end of the first "0x<hex>+<any char><[0-9a-fx]>+{<anything but }>+}" in the text (case
// ignored), or npos. Matched by hand rather than through a regular-expression library: the value
// comes from a file, and a backtracking matcher recurses once per character it repeats.
size_t TrimTemperatureFormEnd(const std::string& t) {
    const size_t n = t.size();
    auto lower = [&](size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(t[i]))); };
    auto hex = [&](size_t i) { return std::isxdigit(static_cast<unsigned char>(t[i])) != 0; };
    auto member = [&](size_t i) { return hex(i) || lower(i) == 'x'; };
    // memberEnd[i]: the first position from i outside [0-9a-fx]; nextClose[i]: the first "}" from i.
    std::vector<size_t> memberEnd(n + 1, n), nextClose(n + 1, std::string::npos);
    for (size_t i = n; i-- > 0;) {
        memberEnd[i] = member(i) ? memberEnd[i + 1] : i;
        nextClose[i] = t[i] == '}' ? i : nextClose[i + 1];
    }
    for (size_t s = 0; s + 1 < n; ++s) {
        if (t[s] != '0' || lower(s + 1) != 'x') continue;
        size_t digits = s + 2, digitsEnd = digits;
        while (digitsEnd < n && hex(digitsEnd)) ++digitsEnd;
        // The hexadecimal run is greedy: its longest form is tried first, then shorter ones, the
        // character after it standing for the "any character".
        for (size_t any = digitsEnd; any > digits; --any) {
            if (any >= n || t[any] == '\n' || t[any] == '\r') continue;
            size_t run = any + 1;
            if (run >= n || !member(run)) continue;
            size_t brace = memberEnd[run];  // a shorter run would be followed by a member, not "{"
            if (brace + 1 >= n || t[brace] != '{' || t[brace + 1] == '}') continue;
            if (size_t close = nextClose[brace + 1]; close != std::string::npos) return close + 1;
        }
    }
    return std::string::npos;
}

// Drops everything up to and including the text's first balanced brace group; unchanged when it
// has no "{" or the group is not closed.
void DropBraceGroup(std::string& text) {
    size_t open = text.find('{');
    if (open == std::string::npos) return;
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) {
            text.erase(0, i + 1);
            return;
        }
    }
}


std::unique_ptr<IcpBody> Build(const std::string& text, const plat::IniFile& work, bool evMode) {
    const drvbody::BodyLine line(text);
    auto n = [&](BodyField f) { return line.Number(f); };
    auto b = std::make_unique<IcpBody>();
    b->name = plat::ToUpperAscii(line.Name());
    if (b->name.size() > 15) b->name.resize(15);
    b->kind = IcpKindOf(n(BodyField::Type));
    b->idWord1 = n(BodyField::IdWord1);
    b->idWord2 = n(BodyField::IdWord2);
    b->romAddress = n(BodyField::RomAddress);
    b->programWords = n(BodyField::RomWords);
    b->optionAddress = n(BodyField::OptionAddress);
    b->optionWords = n(BodyField::OptionWords);
    b->extraAddress = n(BodyField::EepromAddress);
    b->extraWords = n(BodyField::EepromSize);
    b->dataAddress = n(BodyField::ExtraAddress);
    b->dataBytes = n(BodyField::ExtraSize);
    for (int i = 0; i < 4; ++i) b->protection[i] = n(static_cast<BodyField>(int(BodyField::ProgramProtectOffset) + i));
    b->noDataArea = b->dataAddress == 0xF0000000u;
    const std::string& chip = b->name;
    std::string lock = work.GetString("PartialLock", chip, "", kValue);
    for (const chipdata::LockRange& r : chipdata::ParsePartialLockValue(lock))
        b->partialLock.push_back({static_cast<uint8_t>(r.first), static_cast<uint8_t>(r.second), r.start, r.end});
    b->resetEntry = n(BodyField::ResetEntry) != 0;
    if (std::string ee = work.GetString("EEData", line.Text(BodyField::EeDataKey), "", kValue); !ee.empty()) {
        std::string third = drvbody::Item(ee, 3);
        b->eeData = static_cast<uint8_t>(std::strtoul(third.empty() ? "1" : third.c_str(), nullptr, 10));
    }
    std::string programmingKey = line.Text(BodyField::ProgrammingIndex);
    std::string ev = evMode ? work.GetString("EV_ProgrammingIndex", chip, "", kValue) : std::string();
    if (!ev.empty()) programmingKey = ev;
    b->programmingIndex = static_cast<uint8_t>(ParseIniNumber(programmingKey));
    {
        std::string p = work.GetString("Programming", programmingKey, "", kValue);
        for (uint16_t& w : b->programming) w = static_cast<uint16_t>(CutNumber(p));
    }
    b->powerOnKey = static_cast<uint8_t>(n(BodyField::PowerOnKey));
    const std::string& timeKey = line.Text(BodyField::TimeTableKey);
    b->timeTableIndex = static_cast<uint8_t>(ParseIniNumber(timeKey));
    {
        std::string tt = work.GetString("TimeTable", timeKey, "", kValue);
        b->timeTableFlag = drvbody::TimeTableFlag(tt);
        if (!tt.empty()) {
            IcpTimeTable t;
            t.index = static_cast<uint16_t>(ParseIniNumber(timeKey));
            t.item13 = static_cast<uint8_t>(ParseIniNumber(drvbody::Item(tt, 13)));
            t.item14 = static_cast<uint8_t>(ParseIniNumber(drvbody::Item(tt, 14)));
            t.item22 = static_cast<uint8_t>(ParseIniNumber(drvbody::Item(tt, 22)));
            std::string v = drvbody::Item(tt, 23);
            t.maxVoltage = std::strtod(v.c_str(), nullptr);
            std::string w = drvbody::Item(tt, 27);
            t.item27 = static_cast<uint16_t>(std::strtoul(w.empty() ? "0" : w.c_str(), nullptr, 16));
            b->timeTable = t;
        }
    }
    b->romWidth = static_cast<uint8_t>(n(BodyField::RomWidth));
    b->word25 = static_cast<uint8_t>(n(BodyField::Word25));
    b->word26Set = n(BodyField::Word26) != 0;
    b->word27Set = n(BodyField::Word27) != 0;
    b->powerFlagsSet = n(BodyField::PowerFlags) != 0;
    b->propertyFlags = n(BodyField::PropertyFlags);
    b->text = line.Text(BodyField::Text).substr(0, 10);
    for (auto [address, mask] : chipdata::ParseIgnoreValue(work.GetString("Ignore", chip, "", kValue)))
        b->ignore.push_back({static_cast<uint16_t>(address), static_cast<uint16_t>(mask)});
    if (std::string v = work.GetString("ConditionalCheck", chip, "", kValue); !v.empty())
        b->conditionalCheck = ParseConditionalCheck(std::move(v));
    if (std::string v = work.GetString("Trim_RC", chip, "", kValue); !v.empty()) b->trimRc = ParseIcpTrimRc(std::move(v));
    if (std::string v = work.GetString("Trim_Temperature", chip, "", kValue); !v.empty())
        ReadTrimTemperature(v, &b->trimTemperature);
    return b;
}

template <class Match>
std::unique_ptr<IcpBody> Read(const std::string& driverPath, bool evMode, Match match) {
    plat::IniFile work;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(driverPath, "tmp")) return nullptr;
        work.Load(copy.path());
    }
    int32_t count = work.GetInt("Body", "count", 0);
    for (int32_t i = 1; i <= count; ++i) {
        std::string line = work.GetString("Body", "body" + std::to_string(i), "", kLine);
        if (match(line)) return Build(line, work, evMode);
    }
    return nullptr;
}

} // namespace

std::vector<ConditionalCheckGroup> ParseConditionalCheck(std::string value) {
    std::vector<ConditionalCheckGroup> groups;
    while (More(value) && groups.size() < kMaxCheckGroups) {
        ConditionalCheckGroup g;
        g.first = Cut(value, ',');
        g.second = Cut(value, ',');
        CutFirstToken(value, '{');
        std::string words = CutFirstToken(value, '}');
        if (g.first != 255)
            while (More(words) && g.words.size() < kMaxCheckWords)
                g.words.push_back(static_cast<uint16_t>(Cut(words, ',')));
        CutFirstToken(value, ',');
        std::string pairs = CutFirstToken(value, '+');
        while (More(pairs) && g.pairs.size() < kMaxCheckPairs) {
            ConditionalCheckPair p;
            p.value8 = static_cast<uint8_t>(Cut(pairs, ','));
            p.value16 = static_cast<uint16_t>(Cut(pairs, ','));
            g.pairs.push_back(p);
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

IcpTrimRc ParseIcpTrimRc(std::string value) { return drvbody::ParseTrimRc(value, drvbody::NumberRule::Driver); }

bool ReadTrimTemperature(const std::string& value, uint8_t* out) {
    // The value as the driver's writers leave it: a ";" comment, one "/* */" block and blanks go,
    // and commas separate the items as blanks do.
    std::string text = value.substr(0, value.find(';'));
    if (size_t open = text.find("/*"); open != std::string::npos)
        if (size_t close = text.find("*/", open + 2); close != std::string::npos) text.erase(open, close + 2 - open);
    std::string clean;
    for (char c : text)
        if (c != ' ' && c != '\t') clean += c == ',' ? ' ' : c;
    if (clean.empty()) return false;
    size_t end = TrimTemperatureFormEnd(clean);
    if (end == std::string::npos) return false;
    std::string rest = clean.substr(end);
    DropBraceGroup(rest);
    DropBraceGroup(rest);
    // The first item: a word, or a word holding "{" joined with those up to one holding "}".
    std::string item;
    size_t at = rest.find_first_not_of(' ');
    while (at != std::string::npos) {
        size_t stop = rest.find(' ', at);
        std::string word = rest.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        if (!item.empty()) item += ' ';
        item += word;
        bool open = item.find('{') != std::string::npos;
        if (!open || word.find('}') != std::string::npos) break;
        at = stop == std::string::npos ? stop : rest.find_first_not_of(' ', stop);
    }
    if (item.empty()) return false;
    *out = static_cast<uint8_t>(ParseIniNumber(item));
    return true;
}

uint32_t IcpKindOf(uint32_t token2) {
    switch (token2) {
    case 0: case 12: return 1;
    case 1: return 2;
    case 2: return 3;
    case 5: return 5;
    case 6: return 4;
    case 7: return 7;
    case 8: case 9: case 10: return 6;
    default: return 0;
    }
}

std::unique_ptr<IcpBody> ReadIcpBodyByName(const std::string& chip, const std::string& driverPath, bool evMode) {
    return Read(driverPath, evMode, [&](std::string line) { return plat::IEquals(CutFirstToken(line, ','), chip); });
}

std::unique_ptr<IcpBody> ReadIcpBodyById(uint32_t id1, uint32_t id2, const std::string& driverPath, bool evMode) {
    return Read(driverPath, evMode, [&](const std::string& text) {
        const drvbody::BodyLine line(text);
        return line.Number(BodyField::IdWord1) == id1 && line.Number(BodyField::IdWord2) == id2;
    });
}

} // namespace icpbody
