// Pattern bitmaps as panelsim reads them for its items (a panel file, a batch file or the Pattern
// Information dialog names them): the bitmap reader, the cut-out of an area, the sizes of the
// list's thumbnail and preview, and the drawing of the pattern into the panel picture.
#include <algorithm>
#include <memory>

#include "dialogs.h"
#include "dib.h"
#include "state.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    panelsim::ResetShared();
    auto pattern = std::make_unique<panelsim::BMP_File>();
    if (pattern->Read(fuzz::Bytes(data, size)) != 1) return 0;
    const int w = pattern->Width(), h = pattern->Height();
    int tw = 0, th = 0;
    panelsim::FitInto(w, h, 32, 32, &tw, &th);
    panelsim::FitInto(w, h, 200, 120, &tw, &th);
    // An area from the input's last bytes, cut out as a load does with an item's area.
    const int left = size > 0 ? data[size - 1] % w : 0, top = size > 1 ? data[size - 2] % h : 0;
    panelsim::BMP_File part;
    if (part.CreateMono(std::max(1, w - left), std::max(1, h - top)) == 1)
        part.CopyArea(0, 0, *pattern, left, top, w, h);
    panelsim::BMP16_File picture;
    if (picture.Create16(64, 32) == 1) {
        // Inside, across the edges and at odd positions.
        for (int level = 0; level < 4; ++level) picture.DrawPatternLevel(level * 3 - 2, level - 1, *pattern, level);
        picture.DrawPatternColor(60, 30, part, 9);
        picture.DrawPatternBlack(0, 0, *pattern);
        picture.Resize16(33, 7, 64, 32);
        picture.DrawPatternColor(1, 1, *pattern, 12);
    }
    pattern->ClearMono();
    // The list keeps one entry per name, whatever the case.
    panelsim::BmpList list;
    list.AddItem(std::move(pattern), "Pattern.BMP", -1);
    auto again = std::make_unique<panelsim::BMP_File>();
    again->Read(fuzz::Bytes(data, size));
    list.AddItem(std::move(again), "pattern.bmp", 0);
    return 0;
}
