#include "startwiz/tipmarkup.h"

#include <cstdlib>

#include "platform/text.h"

namespace startwiz {

TipColorTable DefaultTipColors(uint32_t tipText, uint32_t tipBackground, uint32_t buttonShadow) {
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xFF0000,
            0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xC0C0C0, 0xFFFFFF, 0,        tipText,
            tipBackground, tipBackground, tipBackground, 0xEE0000, 0x8B1A55, 0x0000FF, buttonShadow, tipText};
}

namespace {

struct Tag {
    bool closing = false;
    std::string name;  // lower case
    std::string value;
    bool hasValue = false;
};

// Parses "<...>" starting at text[at] == '<'; the index after the '>' or npos when the tag does
// not end.
size_t ReadTag(std::string_view text, size_t at, Tag& tag) {
    size_t end = text.find('>', at);
    if (end == std::string_view::npos) return end;
    std::string_view inside = text.substr(at + 1, end - at - 1);
    if (!inside.empty() && inside[0] == '/') {
        tag.closing = true;
        inside.remove_prefix(1);
    }
    size_t stop = inside.find_first_of("= \t");
    tag.name = plat::ToLowerAscii(inside.substr(0, stop));
    if (stop != std::string_view::npos && inside[stop] == '=') {
        std::string_view rest = inside.substr(stop + 1);
        tag.value = std::string(rest.substr(0, rest.find_first_of(" \t")));
        tag.hasValue = true;
    }
    return end + 1;
}

long Number(const Tag& tag, long defaultValue) {
    if (!tag.hasValue || tag.value.empty()) return defaultValue;
    return std::strtol(tag.value.c_str(), nullptr, 0);
}

} // namespace

std::vector<TipItem> ParseTipMarkup(std::string_view text, const TipColorTable& colors) {
    std::vector<TipItem> items;
    TipStyle style;
    style.color = colors[kTipTextColor];
    std::string run;
    auto flush = [&] {
        if (run.empty()) return;
        TipItem item;
        item.text = std::move(run);
        item.style = style;
        items.push_back(std::move(item));
        run.clear();
    };
    auto add = [&](TipItemKind kind, int count) {
        flush();
        for (int i = 0; i < count; ++i) {
            TipItem item;
            item.kind = kind;
            item.style = style;
            items.push_back(item);
        }
    };
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\r') {
            ++i;
        } else if (c == '\n') {
            add(TipItemKind::Break, 1);
            ++i;
        } else if (c == '\t') {
            add(TipItemKind::Tab, 1);
            ++i;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            run += '<';
            i += 2;
        } else if (c == '<') {
            Tag tag;
            size_t next = ReadTag(text, i, tag);
            if (next == std::string_view::npos) {
                run.append(text.substr(i));
                break;
            }
            i = next;
            const std::string& n = tag.name;
            bool on = !tag.closing;
            if (n == "b" || n == "i" || n == "u" || n == "s") {
                flush();
                (n == "b" ? style.bold : n == "i" ? style.italic : n == "u" ? style.underline : style.strike) = on;
            } else if (n == "br" && on) {
                add(TipItemKind::Break, static_cast<int>(Number(tag, 1)));
            } else if (n == "t" && on) {
                add(TipItemKind::Tab, static_cast<int>(Number(tag, 1)));
            } else if (n == "ct" || n == "cti") {
                flush();
                if (!on) {
                    style.color = colors[kTipTextColor];
                } else if (n == "ct") {
                    style.color = static_cast<uint32_t>(Number(tag, static_cast<long>(colors[kTipTextColor])));
                } else {
                    long index = Number(tag, kTipTextColor);
                    if (index >= 0 && index <= 25) style.color = colors[static_cast<size_t>(index)];
                }
            } else if (n == "cb" || n == "cbi") {
                flush();
                if (!on) {
                    style.opaque = false;
                } else if (n == "cb") {
                    style.opaque = true;
                    style.background = static_cast<uint32_t>(Number(tag, static_cast<long>(colors[kTipBackground1])));
                } else {
                    long index = Number(tag, kTipBackground1);
                    if (index >= 0 && index <= 25) {
                        style.opaque = true;
                        style.background = colors[static_cast<size_t>(index)];
                    }
                }
            } else if ((n == "al" || n == "al_l" || n == "al_c" || n == "al_r") && on) {
                flush();
                TipItem item;
                item.kind = TipItemKind::Align;
                item.align = n == "al_c" ? 1 : n == "al_r" ? 2 : 0;
                items.push_back(item);
            } else if (n == "hr" && on) {
                flush();
                TipItem item;
                item.kind = TipItemKind::Rule;
                item.style = style;
                item.percent = !tag.hasValue || tag.value.empty() || tag.value.back() == '%';
                item.length = static_cast<int>(Number(tag, 100));
                items.push_back(item);
            }
        } else {
            run += c;
            ++i;
        }
    }
    flush();
    return items;
}

TipPlacement PlaceTip(int spotX, int spotY, int width, int height, int direction, int pointerOffset, int screenWidth,
                      int screenHeight) {
    TipPlacement p;
    p.direction = direction & 3;
    auto horizontal = [&](int dir) {
        if (dir == 1 || dir == 3) return spotX < pointerOffset ? 0 : spotX - pointerOffset;
        return std::min(spotX + pointerOffset, screenWidth) - width;
    };
    auto vertical = [&](int dir) { return dir >= 2 ? spotY : spotY - height; };
    p.x = horizontal(p.direction);
    if (p.x < 0 || p.x + width > screenWidth) {
        p.direction ^= 1;
        p.x = horizontal(p.direction);
    }
    p.y = vertical(p.direction);
    if (p.y < 0 || p.y + height > screenHeight) {
        p.direction ^= 2;
        p.y = vertical(p.direction);
    }
    return p;
}

} // namespace startwiz
