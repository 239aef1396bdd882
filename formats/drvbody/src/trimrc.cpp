#include "drvbody/trimrc.h"

#include <string>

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

} // namespace drvbody
