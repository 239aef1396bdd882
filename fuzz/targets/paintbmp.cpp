// panelpaint's drawing reader, and the cut-outs of what it read: a drag and a double click at
// points taken from the input, saved as pattern bytes.
#include "paint.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    panelpaint::Drawing d;
    if (!d.Load(fuzz::Bytes(data, size), "drawing.bmp").empty()) return 0;
    const int w = d.Width(), h = d.Height();
    const int x = size > 0 ? data[size - 1] % w : 0, y = size > 1 ? data[size - 2] % h : 0;
    panelpaint::Proposal p;
    if (d.ProposeDrag(0, 0, x, y, &p)) d.PatternBytes(p.rect, false);
    if (d.ProposeRegion(x, y, &p)) d.PatternBytes(p.rect, true);
    return 0;
}
