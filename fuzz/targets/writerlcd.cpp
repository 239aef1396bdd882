// The LCD data a writer reports (data kind 33) as the programmer reads it: the length its header
// gives and the version of the whole block. First byte: the writer model (odd: the Plus model).
#include <algorithm>
#include <span>

#include "burnstation/writerrules.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int model = (data[0] & 1) ? 1 : 3;
    const std::span<const uint8_t> block(data + 1, size - 1);
    burnstation::WriterLcdLength(model, block.first(std::min<size_t>(32, block.size())));
    // A version is read only from a block of the length it gives.
    if (burnstation::WriterLcdVersion(model, block) && burnstation::WriterLcdLength(model, block) != block.size())
        __builtin_trap();
    return 0;
}
