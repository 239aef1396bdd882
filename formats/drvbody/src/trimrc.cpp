#include "drvbody/trimrc.h"

#include <string>

#include "platform/text.h"

namespace drvbody {

TrimRc ParseTrimRc(std::string_view value, NumberRule rule) {
    TrimRc t;
    std::string rest(value);
    auto cut = [&](std::string& text, char delimiter) { return ReadNumber(CutFirstToken(text, delimiter), rule); };
    auto u16 = [](uint32_t v) { return static_cast<uint16_t>(v); };
    t.selectorWord = u16(cut(rest, '.'));
    t.selectorMask = u16(cut(rest, '{'));
    std::string head = CutFirstToken(rest, '}');
    t.head3 = u16(cut(head, ','));
    t.head4 = u16(ReadNumber(head, rule));
    CutFirstToken(rest, ',');
    t.listWord = u16(cut(rest, '.'));
    t.listMask = u16(cut(rest, '{'));
    std::string list = CutFirstToken(rest, '}');
    while (!list.empty() && t.entries.size() < TrimRc::kMaxEntries) {
        TrimRcEntry e;
        e.code = u16(cut(list, ','));
        e.second = cut(list, ',');
        e.third = cut(list, ',');
        e.fourth = cut(list, ',');
        e.flatWord = u16(cut(list, '.'));
        e.flatMask = u16(cut(list, ','));
        e.fineWord = u16(cut(list, '.'));
        e.fineMask = u16(cut(list, ','));
        t.entries.push_back(e);
    }
    CutFirstToken(rest, ',');
    for (uint32_t& v : t.tail) v = cut(rest, ',');
    return t;
}

TrimRcOption ReadTrimRcOption(std::string_view value) {
    TrimRcOption o;
    std::string v(value);
    auto u16 = [](uint32_t x) { return static_cast<uint16_t>(x); };
    auto number = [](std::string& text) { return ParseIniNumber(CutFirstToken(text, ',')); };
    // "a.b{c}," then "a.b{f1,f2,f3,f4,A.B,C.D},".
    CutFirstToken(v, '}');
    CutFirstToken(v, ',');
    CutFirstToken(v, '{');
    std::string second = CutFirstToken(v, '}');
    for (int i = 0; i < 4; ++i) CutFirstToken(second, ',');
    o.values[0] = u16(ParseIniNumber(CutFirstToken(second, '.')));
    o.values[1] = u16(number(second));
    o.values[2] = u16(ParseIniNumber(CutFirstToken(second, '.')));
    o.values[3] = u16(number(second));
    CutFirstToken(v, ',');
    // A number, then a brace group (nested braces counted) or a number.
    CutFirstToken(v, ',');
    v = plat::Trim(v);
    if (size_t open = v.find('{'); open != std::string::npos && open < v.find(',')) {
        int depth = 0;
        size_t end = v.size();
        for (size_t i = open; i < v.size(); ++i)
            if (v[i] == '{') ++depth;
            else if (v[i] == '}' && --depth == 0) {
                end = i + 1;
                break;
            }
        v.erase(0, end);
    }
    CutFirstToken(v, ',');
    for (int i = 0; i < 7; ++i) CutFirstToken(v, ',');
    std::string pq = CutFirstToken(v, ',');
    o.word = u16(ParseIniNumber(CutFirstToken(pq, '.')));
    o.mask = u16(ParseIniNumber(pq));
    CutFirstToken(v, '.');
    if (size_t open = v.find('{'); open != std::string::npos && open < v.find(',')) {
        CutFirstToken(v, '{');
        o.itemsText = CutFirstToken(v, '}');
    }
    return o;
}

} // namespace drvbody
