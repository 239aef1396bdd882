/*
 * Turns the text of a tip, with its angle-bracket tags, into a flat list of items, and works out
 * the look, background and place of the tip window. ParseTipMarkup walks the text once, and
 * ReadTag splits up a tag for it. EffectiveLook fills the gaps in a tip's look from the defaults,
 * TipBackground gives the rectangles that paint a gradient, and PlaceTip picks the side of the
 * spot where the tip fits. The functions keep no state between calls and draw nothing, so the
 * caller may use them in whatever order it needs.
 */
#include "startwiz/tipmarkup.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace startwiz {

// The position in this table is what the cti and cbi tags name, so entries must keep their order.
// Colours carry red in the low byte: 0x0000FF is red and 0xFF0000 blue. CToolTipDS takes entries
// 18 to 20 as its three default background colours.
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
    std::vector<std::pair<std::string, std::string>> attributes;  // the further name=value pairs, names lower case

    // The first attribute with this name and a non-empty value wins. The key must be given in
    // lower case, since ReadTag stores names that way. Base 0 lets a text write 0x10 for 16, but
    // it also reads 010 as octal 8.
    long Attribute(const char* key, long defaultValue) const {
        for (const auto& [k, v] : attributes)
            if (k == key && !v.empty()) return std::strtol(v.c_str(), nullptr, 0);
        return defaultValue;
    }
};

// Parses "<...>" starting at text[at] == '<'; the index after the '>' or npos when the tag does
// not end.
size_t ReadTag(std::string_view text, size_t at, Tag& tag) {
    // The first '>' ends the tag. Quotes have no special meaning, so a value can hold neither '>'
    // nor a blank.
    size_t end = text.find('>', at);
    if (end == std::string_view::npos) return end;
    std::string_view inside = text.substr(at + 1, end - at - 1);
    if (!inside.empty() && inside[0] == '/') {
        tag.closing = true;
        inside.remove_prefix(1);
    }
    // For "img=logo cx=16" stop is 3, the value is "logo", and stop then moves to 8, the blank
    // before cx, where the search for further attributes begins. With no blank after the value,
    // stop becomes npos and the loop below is skipped.
    size_t stop = inside.find_first_of("= \t");
    tag.name = plat::ToLowerAscii(inside.substr(0, stop));
    if (stop != std::string_view::npos && inside[stop] == '=') {
        std::string_view rest = inside.substr(stop + 1);
        size_t blank = rest.find_first_of(" \t");
        tag.value = std::string(rest.substr(0, blank));
        tag.hasValue = true;
        stop = blank == std::string_view::npos ? blank : stop + 1 + blank;
    }
    // Further attributes: name=value pairs separated by blanks.
    while (stop != std::string_view::npos) {
        size_t from = inside.find_first_not_of(" \t", stop);
        if (from == std::string_view::npos) break;
        size_t to = inside.find_first_of(" \t", from);
        std::string_view pair = inside.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
        size_t eq = pair.find('=');
        // A word without '=' is kept with an empty value, which Attribute treats as not given.
        tag.attributes.emplace_back(plat::ToLowerAscii(pair.substr(0, eq)),
                                    eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1)));
        stop = to;
    }
    return end + 1;
}

// The default stands in for a missing or empty value, not for an unreadable one: "br" and "br="
// give the default, while "br=x" gives 0 because strtol finds no digits.
long Number(const Tag& tag, long defaultValue) {
    if (!tag.hasValue || tag.value.empty()) return defaultValue;
    return std::strtol(tag.value.c_str(), nullptr, 0);
}

// Repeat counts and image sizes are held to what a tip can show, so a stray number in a text
// (a system error text is shown as it comes) cannot ask for millions of items or a huge picture.
constexpr long kMaxRepeat = 256, kMaxImageSide = 2048;
// A bare "br" counts 1, "br=0" yields no item and "br=9999" is cut to 256.
int Count(const Tag& tag) { return static_cast<int>(std::clamp(Number(tag, 1), 0L, kMaxRepeat)); }
int Side(long value) { return static_cast<int>(std::clamp(value, 0L, kMaxImageSide)); }

} // namespace

// Text gathers in run until something ends it, and each item carries a copy of the style in force.
// Hence a tag must flush before it changes the style, or the text before it would take on the new
// look: "a<b>c</b>" becomes a plain "a" and a bold "c". Tags that match no branch vanish from the
// output without an error.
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
    // The text gathered so far goes out first, even when count is 0, so that items stay in reading
    // order.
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
        // Carriage returns are dropped, so a CR LF pair makes one break, not two.
        if (c == '\r') {
            ++i;
        } else if (c == '\n') {
            add(TipItemKind::Break, 1);
            ++i;
        } else if (c == '\t') {
            add(TipItemKind::Tab, 1);
            ++i;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            // A doubled '<' stands for the character itself. This test has to come before the tag
            // branch, which would otherwise look for a '>'.
            run += '<';
            i += 2;
        } else if (c == '<') {
            Tag tag;
            size_t next = ReadTag(text, i, tag);
            // With no '>' left, the rest is shown as it stands, including the '<' and line ends
            // that would otherwise have become breaks.
            if (next == std::string_view::npos) {
                run.append(text.substr(i));
                break;
            }
            i = next;
            const std::string& n = tag.name;
            bool on = !tag.closing;
            // The styles are switches, not a stack: after two opening b tags one closing tag ends
            // bold.
            if (n == "b" || n == "i" || n == "u" || n == "s") {
                flush();
                (n == "b" ? style.bold : n == "i" ? style.italic : n == "u" ? style.underline : style.strike) = on;
            } else if (n == "br" && on) {
                add(TipItemKind::Break, Count(tag));
            } else if (n == "t" && on) {
                add(TipItemKind::Tab, Count(tag));
            } else if (n == "ct" || n == "cti") {
                flush();
                if (!on) {
                    // Closing returns to the table's text colour, not to the colour that held
                    // before the opening tag.
                    style.color = colors[kTipTextColor];
                } else if (n == "ct") {
                    style.color = static_cast<uint32_t>(Number(tag, static_cast<long>(colors[kTipTextColor])));
                } else {
                    long index = Number(tag, kTipTextColor);
                    // An index outside the 26 entries leaves the current colour alone.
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
                // Without a value the rule takes 100 percent of the text area. "hr=50%" is half of
                // it and "hr=50" is 50 pixels; strtol stops at the percent sign, so both read as
                // 50.
                item.percent = !tag.hasValue || tag.value.empty() || tag.value.back() == '%';
                item.length = static_cast<int>(std::clamp(Number(tag, 100), 0L, item.percent ? 100L : kMaxImageSide));
                items.push_back(item);
            } else if ((n == "img" || n == "ilst" || n == "icon" || n == "bmp") && on && tag.hasValue) {
                flush();
                TipItem item;
                item.kind = TipItemKind::Image;
                item.style = style;
                item.image = n == "img" ? TipImageKind::Named : n == "ilst" ? TipImageKind::List
                             : n == "icon" ? TipImageKind::Icon : TipImageKind::Bitmap;
                if (item.image == TipImageKind::Named)
                    item.name = tag.value;
                else
                    item.id = Number(tag, 0);
                // A side left at 0 means the picture keeps its own size in that direction.
                item.cx = Side(tag.Attribute("cx", 0));
                item.cy = Side(tag.Attribute("cy", 0));
                item.mask = static_cast<uint32_t>(tag.Attribute("mask", 0xFF00FF));
                items.push_back(std::move(item));
            }
        } else {
            run += c;
            ++i;
        }
    }
    flush();
    return items;
}

TipLook EffectiveLook(const TipLook& record, const TipLook& defaults) {
    // The look starts as the record's own, and each group whose mask bit is clear is replaced as a
    // whole. The three colours therefore come together from one source, and the result keeps the
    // record's mask.
    TipLook look = record;
    if (!(record.mask & kTipMaskStyle)) look.style = defaults.style;
    if (!(record.mask & kTipMaskBackground)) {
        look.backgroundKind = defaults.backgroundKind;
        look.backgroundValue = defaults.backgroundValue;
    }
    if (!(record.mask & kTipMaskColors))
        for (int i = 0; i < 3; ++i) look.colors[i] = defaults.colors[i];
    if (!(record.mask & kTipMaskDirection)) look.direction = defaults.direction;
    if (!(record.mask & kTipMaskBehaviour)) look.behaviour = defaults.behaviour;
    return look;
}

namespace {

// Mixes each colour byte separately, in 64ths. Step 0 is exactly from, and step 63, the last one
// Grade uses, is still one 64th short of to. From 0 to 255 at step 32 gives 255 * 32 / 64 = 127.
uint32_t Blend(uint32_t from, uint32_t to, int i) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        out |= ((a * static_cast<uint32_t>(64 - i) + b * static_cast<uint32_t>(i)) / 64) << shift;
    }
    return out;
}

// 64 bands from `from` to `to` over [start, start + extent) along x or y.
void Grade(std::vector<TipFill>& out, bool horizontal, int start, int extent, int across, uint32_t from,
           uint32_t to) {
    for (int i = 0; i < 64; ++i) {
        // Both edges come from the same formula, so a band ends where the next begins. An extent
        // of 100 gives 0 to 1, then 1 to 3; below 64 pixels some bands are empty and are skipped.
        int a = start + extent * i / 64, b = start + extent * (i + 1) / 64;
        if (b <= a) continue;
        TipFill f;
        f.color = Blend(from, to, i);
        if (horizontal) {
            f.x = a;
            f.width = b - a;
            f.height = across;
        } else {
            f.y = a;
            f.height = b - a;
            f.width = across;
        }
        out.push_back(f);
    }
}

} // namespace

// Odd kinds from 1 to 5 run left to right, even ones from 2 to 6 top to bottom. The second half
// takes extent - half, so an odd extent of 101 splits into 50 and 51 with no pixel left over.
std::vector<TipFill> TipBackground(int kind, int width, int height, uint32_t c1, uint32_t c2, uint32_t c3) {
    std::vector<TipFill> out;
    bool horizontal = kind == 1 || kind == 3 || kind == 5;
    int extent = horizontal ? width : height, across = horizontal ? height : width, half = extent / 2;
    switch (kind) {
    case 1:
    case 2: Grade(out, horizontal, 0, extent, across, c1, c3); break;
    case 3:
    case 4:
        Grade(out, horizontal, 0, half, across, c1, c3);
        Grade(out, horizontal, half, extent - half, across, c3, c1);
        break;
    case 5:
    case 6:
        Grade(out, horizontal, 0, half, across, c1, c2);
        Grade(out, horizontal, half, extent - half, across, c2, c3);
        break;
    default: out.push_back({0, 0, width, height, c1});
    }
    return out;
}

// Bit 0 of the direction puts the tip to the right of the spot, bit 1 below it. Coordinates count
// from the screen's own corner. Each axis tries the wanted side first and flips at most once: with
// width 200, offset 16 and the spot at x 50 on a screen 1000 wide, direction 0 gives -134, so it
// turns to 1 and x becomes 34.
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
