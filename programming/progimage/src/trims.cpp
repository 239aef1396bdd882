// The trim values of a body: RC with its high companion, LIRC, MIRC, temperature and LDO, and the
// step tables they share.
#include "parse.h"
#include "progimage/body.h"
#include "progimage/cfgtext.h"

namespace progimage {

using detail::FitsValue;
using detail::Search;
using detail::Store;

namespace {

const char kTrimMatch[] = R"((0x[0-9a-f]+).([0-9a-fx]+)\{([^\}]+)\})";
const char kThreeHex[] = R"((0x[0-9a-f]+).(0x[0-9a-f]+) (0x[0-9a-f]+))";

bool Prepare(std::string& text) {
    if (!FitsValue(text)) return false;
    StripComment(text);
    CommasToSpaces(text);
    return true;
}

void DropLeadingComma(std::string& text) {
    if (!text.empty() && text[0] == ',') text.erase(0, 1);
}

// The three bytes of a braced "0x.. 0x.. 0x.." part; false when it is not of that form.
bool ThreeBytes(const std::string& text, std::array<uint8_t, 3>& bytes) {
    auto match = Search(text, kThreeHex);
    if (!match) return false;
    for (size_t i = 0; i < 3; ++i) bytes[i] = uint8_t(ParseNumber((*match)[i + 1]));
    return true;
}

// a.b split at its point; without a point both halves are the whole item's number.
std::pair<uint32_t, uint32_t> SplitPair(const std::string& item) {
    size_t point = item.find('.');
    if (point == std::string::npos) return {ParseNumber(item), ParseNumber(item)};
    std::vector<std::pair<uint32_t, uint32_t>> pair;
    ParseDottedPair(item, pair);
    return pair[0];
}

// The tail of an RC or MIRC value, item by item; true when it had `needed` items (an RC tail may
// lack its last two, a MIRC tail none).
template <size_t M>
bool ReadOscillatorTail(std::string tail, OscillatorTrimRecord<M>& r, size_t needed) {
    DropLeadingComma(tail);
    std::vector<std::string> items = SplitBracedItems(tail);
    for (size_t pos = 0; pos < items.size() && pos < M + 7; ++pos) {
        const std::string& item = items[pos];
        if (pos == 0) {
            r.item0 = uint16_t(ParseNumber(item));
        } else if (pos == 1) {
            if (auto match = Search(item, R"(([0-9]+)[\{]*([^\}]*)[\}]*)")) {
                r.item1 = uint16_t(ParseNumber((*match)[1]));
                ThreeBytes((*match)[2], r.item1Bytes);
            }
        } else if (pos < 2 + M) {
            r.middle[pos - 2] = uint16_t(ParseNumber(item));
        } else if (pos == 2 + M) {
            auto [a, b] = SplitPair(item);
            r.pair = {uint16_t(a), uint16_t(b)};
        } else if (pos == 3 + M) {
            if (auto match = Search(item, R"((0x[0-9a-f]+).([0-9a-fx]+)[\{]*([^\}]*)[\}]*)")) {
                r.textPair = {uint16_t(ParseNumber((*match)[1])), uint16_t(ParseNumber((*match)[2]))};
                r.text = (*match)[3].substr(0, kMaxValueText);
            }
        } else {
            r.last[pos - 4 - M] = uint16_t(ParseNumber(item));
        }
    }
    return items.size() >= needed;
}

}  // namespace

bool CBody8Handler::ParseByteList(std::string_view text, ValueList<uint8_t>& list) {
    std::vector<uint8_t> bytes;
    for (const std::string& item : SplitItems(text)) bytes.push_back(uint8_t(ParseNumber(item)));
    return Store(list, bytes);
}

bool CBody8Handler::ParseDottedWordList(std::string_view text, ValueList<uint32_t>& list) {
    std::vector<uint32_t> words;
    for (const std::string& item : SplitItems(text)) {
        if (item.find('.') == std::string::npos) continue;
        std::vector<std::pair<uint32_t, uint32_t>> pair;
        ParseDottedPair(item, pair);
        words.push_back(pair[0].second << 16 | (pair[0].first & 0xFFFF));
    }
    return Store(list, words);
}

bool CBody8Handler::ParseTrimStepTable(std::string_view text, bool high, int kind) {
    std::vector<TrimStep> rows;
    TrimStep row;
    int pos = 0;
    for (const std::string& item : SplitBracedItems(text)) {
        bool dotted = item.find('.') != std::string::npos;
        // The two-part items need their point: an item without one gives its place to the next.
        if ((pos == 4 || pos == 5) && !dotted) continue;
        uint32_t n = ParseNumber(item);
        switch (pos) {
        case 0: row.item0 = uint8_t(n); break;
        case 1: row.item1 = n; break;
        case 2: {
            std::string head, tail;
            std::string body = SplitBraced(item, head, tail);
            if (body.empty() || ThreeBytes(body, row.item2Bytes)) row.item2 = uint16_t(ParseNumber(head));
            break;
        }
        case 3: row.item3 = uint16_t(n); break;
        case 4: case 5: {
            auto [a, b] = SplitPair(item);
            (pos == 4 ? row.item4a : row.item5a) = uint8_t(a);
            (pos == 4 ? row.item4b : row.item5b) = uint8_t(b);
            break;
        }
        }
        if (++pos == 6) {
            rows.push_back(row);
            row = TrimStep{};
            pos = 0;
        }
    }
    ValueList<TrimStep>& table = kind == 1 ? r_.mircTrim.steps
                                 : kind == 2 ? r_.lircTrim.steps
                                 : high      ? r_.rcTrim.highSteps
                                             : r_.rcTrim.steps;
    return Store(table, rows);
}

bool CBody8Handler::ParseLdoStepTable(std::string_view text) {
    std::vector<LdoStep> rows;
    LdoStep row;
    int pos = 0;
    for (const std::string& item : SplitBracedItems(text)) {
        bool dotted = item.find('.') != std::string::npos;
        if ((pos == 3 || pos == 5) && !dotted) continue;
        uint32_t n = ParseNumber(item);
        switch (pos) {
        case 0: row.item0 = uint8_t(n); break;
        case 1: row.item1 = uint16_t(n); break;
        case 2: row.item2 = uint16_t(n); break;
        case 3: std::tie(row.item3a, row.item3b) = SplitPair(item); break;
        case 4: row.item4 = uint16_t(n); break;
        case 5: std::tie(row.item5a, row.item5b) = SplitPair(item); break;
        }
        if (++pos == 6) {
            rows.push_back(row);
            row = LdoStep{};
            pos = 0;
        }
    }
    return Store(r_.ldoTrim.steps, rows);
}

// The two matches of an RC or MIRC value; the text behind the second is the tail.
template <size_t M>
bool CBody8Handler::ParseOscillatorTrim(const std::string& value, OscillatorTrimRecord<M>& r, int kind,
                                        std::string& tail) {
    auto first = Search(value, kTrimMatch);
    if (!first) return false;
    r.first = {uint16_t(ParseNumber((*first)[1])), uint16_t(ParseNumber((*first)[2]))};
    if (!ParseByteList((*first)[3], r.bytes)) return false;
    auto second = Search(first->suffix, kTrimMatch);
    if (!second) return false;
    r.second = {uint16_t(ParseNumber((*second)[1])), uint16_t(ParseNumber((*second)[2]))};
    if (!ParseTrimStepTable((*second)[3], false, kind)) return false;
    tail = second->suffix;
    return true;
}

bool CBody8Handler::ParseRcTrim(std::string value, std::string high) {
    if (!Prepare(value) || !Prepare(high)) return false;
    if (value.empty()) return true;
    OscillatorTrimRecord<7>& r = r_.rcTrim;
    std::string tail;
    if (!ParseOscillatorTrim(value, r, 0, tail)) return false;
    if (!high.empty() && !ParseTrimStepTable(high, true, 0)) return false;
    return ReadOscillatorTail(tail, r, 12);
}

bool CBody8Handler::ParseMircTrim(std::string value, std::string companion) {
    if (!Prepare(value) || !Prepare(companion)) return false;
    if (value.empty()) return true;
    std::string tail;
    if (!ParseOscillatorTrim(value, r_.mircTrim, 1, tail)) return false;
    if (!companion.empty() && !ParseTrimStepTable(companion, false, 1)) return false;
    return ReadOscillatorTail(tail, r_.mircTrim, 11);
}

bool CBody8Handler::ParseLircTrim(std::string value, std::string companion) {
    if (!Prepare(value) || !Prepare(companion)) return false;
    if (value.empty()) return true;
    LircTrimRecord& r = r_.lircTrim;
    auto match = Search(value, R"((0x[0-9a-f]+).([0-9a-fx]+))");
    if (!match) return false;
    r.first = {uint16_t(ParseNumber((*match)[1])), uint16_t(ParseNumber((*match)[2]))};
    // Without braces the step table stays empty and the tail is the whole value.
    std::string head, tail = value;
    if (!ParseTrimStepTable(SplitBraced(value, head, tail), false, 2)) return false;
    if (!companion.empty() && !ParseTrimStepTable(companion, false, 2)) return false;
    DropLeadingComma(tail);
    std::vector<std::string> items = SplitBracedItems(tail);
    for (size_t i = 0; i < items.size() && i < 3; ++i) r.bytes[i] = uint8_t(ParseNumber(items[i]));
    return items.size() >= 3;
}

bool CBody8Handler::ParseTemperatureTrim(std::string value) {
    if (!Prepare(value)) return false;
    if (value.empty()) return true;
    TemperatureTrimRecord& r = r_.temperatureTrim;
    auto match = Search(value, kTrimMatch);
    if (!match) return false;
    r.first = {uint16_t(ParseNumber((*match)[1])), uint16_t(ParseNumber((*match)[2]))};
    if (!ParseByteList((*match)[3], r.bytes)) return false;
    std::string head, rest = match->suffix;
    if (!ParseByteList(SplitBraced(match->suffix, head, rest), r.bytes2)) return false;
    if (r.bytes2.count != 4 && r.bytes2.count != 5) return false;
    std::string tail = rest;
    if (!ParseDottedWordList(SplitBraced(rest, head, tail), r.words)) return false;
    std::vector<std::string> items = SplitBracedItems(tail);
    if (items.size() > 0) r.item0 = uint8_t(ParseNumber(items[0]));
    if (items.size() > 1) r.item1 = detail::PackPair(items[1]);
    return true;
}

bool CBody8Handler::ParseLdoTrim(std::string value) {
    if (!Prepare(value) || value.empty()) return false;
    LdoTrimRecord& r = r_.ldoTrim;
    auto match = Search(value, kTrimMatch);
    if (!match) return false;
    r.first = {uint16_t(ParseNumber((*match)[1])), uint16_t(ParseNumber((*match)[2]))};
    if (!ParseLdoStepTable((*match)[3])) return false;
    std::vector<std::string> items = SplitItems(match->suffix);
    if (items.size() > 0) r.item0 = uint8_t(ParseNumber(items[0]));
    if (items.size() > 1) r.item1 = uint8_t(ParseNumber(items[1]));
    if (items.size() > 2) r.item2 = detail::PackPair(items[2]);
    return true;
}

}  // namespace progimage
