#include "drvbody/bodyline.h"

#include "platform/numparse.h"
#include "platform/text.h"

namespace drvbody {

uint32_t ParseIniNumber(std::string_view text) {
    std::string t = plat::ToUpperAscii(plat::TrimView(text));
    bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    std::string_view s = t;
    if (hex && s.starts_with("0X")) s.remove_prefix(2);
    uint64_t v = 0;
    for (char c : s) {
        int d = hex ? plat::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) break;
        v = v * (hex ? 16u : 10u) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

uint32_t ReadNumber(std::string_view text, NumberRule rule) {
    switch (rule) {
    case NumberRule::LeadingHex: return plat::ParseHexPrefixOrDecimal(text).value;
    case NumberRule::MarkedHex: return plat::ParseHexIfMarked(text).value;
    case NumberRule::Driver: break;
    }
    return ParseIniNumber(text);
}

std::string CutFirstToken(std::string& text, std::string_view delimiter) {
    text = plat::Trim(text);
    size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    if (at == std::string::npos) {
        std::string head = std::move(text);
        text.clear();
        return head;
    }
    std::string head = text.substr(0, at);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    std::string rest = text.substr(at + delimiter.size());
    size_t lead = rest.find_first_not_of(" \t");
    text = lead == std::string::npos ? std::string() : rest.substr(lead);
    return head;
}

BodyLine::BodyLine(std::string_view line) {
    std::string rest(line);
    if (plat::TrimView(rest).empty()) return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        bool last = rest.empty();
        if (i == Index(BodyField::EepromSize)) {
            // A brace group opened before the next comma runs to its closing brace.
            std::string t = plat::Trim(rest);
            size_t open = t.find('{'), comma = t.find(',');
            if (open != std::string::npos && open < comma) {
                size_t close = t.find('}', open);
                size_t end = close == std::string::npos ? std::string::npos : t.find(',', close);
                fields_[i] = plat::Trim(std::string_view(t).substr(0, end));
                rest = end == std::string::npos ? std::string() : t.substr(end + 1);
                count_ = i + 1;
                continue;
            }
        }
        fields_[i] = CutFirstToken(rest, ',');
        if (!last) count_ = i + 1;
    }
}

uint32_t BodyLine::Number(BodyField field, NumberRule rule) const {
    std::string_view text = Text(field);
    if (field == BodyField::EepromSize) text = text.substr(0, text.find('{'));
    return ReadNumber(text, rule);
}

std::optional<uint32_t> BodyLine::EepromBlank(NumberRule rule) const {
    const std::string& text = Text(BodyField::EepromSize);
    size_t open = text.find('{');
    if (open == std::string::npos) return std::nullopt;
    std::string_view inner = std::string_view(text).substr(open + 1);
    return ReadNumber(inner.substr(0, inner.find_first_of("},")), rule);
}

std::string Item(std::string_view value, int n) {
    std::string rest(value), item;
    for (int i = 0; i < n; ++i) item = CutFirstToken(rest, ',');
    return item;
}

uint32_t TimeTableFlag(std::string_view value) {
    std::string item = plat::ToUpperAscii(Item(value, 15));
    for (size_t at; (at = item.find("0X")) != std::string::npos;) item.erase(at, 2);
    return ParseIniNumber(item + "H") & 1;
}

uint16_t TimeTableVersion(std::string_view value) {
    std::string version = Item(value, 23);
    uint32_t a = ParseIniNumber(CutFirstToken(version, '.'));
    uint32_t b = ParseIniNumber(version);
    return static_cast<uint16_t>(((a & 0xFF) << 8) | (b & 0xFF));
}

} // namespace drvbody
