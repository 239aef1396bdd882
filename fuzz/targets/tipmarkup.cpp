// The wizard's balloon tip mark-up, which also carries system error texts as they come: the items
// of any text, and the background fills for sizes taken from it.
#include "startwiz/tipmarkup.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const startwiz::TipColorTable colors = startwiz::DefaultTipColors(0x000000, 0xE1FFFF, 0x808080);
    std::vector<startwiz::TipItem> items = startwiz::ParseTipMarkup(fuzz::Bytes(data, size), colors);
    int kind = size ? data[0] % 8 : 0;
    int w = size > 1 ? data[1] : 0, h = size > 2 ? data[2] : 0;
    startwiz::TipBackground(kind, w, h, 0x0000FF, 0x00FF00, 0xFF0000);
    for (const startwiz::TipItem& item : items)
        if (item.kind == startwiz::TipItemKind::Image) startwiz::TipBackground(kind, item.cx & 0x3FF, item.cy & 0x3FF, 0, 0, 0);
    return 0;
}
