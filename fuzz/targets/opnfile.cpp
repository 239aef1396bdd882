// The P-Timer option files as the programmer reads them: the first byte chooses the window's rule
// (the data exactly the chip's option size) or the command line's (any non-zero length); a file
// that reads is written again and must read back the same.
#include <cstdlib>
#include <vector>

#include "burnstation/ptimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    burnstation::OpnContent read;
    if (!burnstation::ReadOpnFile(bytes, burnstation::kPTimerOptionBytes, data[0] & 1, &read)) return 0;
    burnstation::COptionGrid grid;
    burnstation::FillPTimerGrid(grid);
    grid.ExchangeBits(false, read.data.data(), read.data.size());
    burnstation::OpnContent again;
    if (!burnstation::ReadOpnFile(burnstation::BuildOpnFile(read.tag, read.chip, read.data),
                                  burnstation::kPTimerOptionBytes, data[0] & 1, &again) ||
        again.data != read.data || again.tag != read.tag)
        std::abort();
    return 0;
}
