// The LCD simulator's segment masks read from a project's option file: every row the same, and
// only the row bytes of the chip's model ever lose bits.
#include <cstdlib>
#include <string>

#include "toolsfeature/companions.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte: the chip (0 QXK4031, 1 QXK4052, 2 QXK4093, 3 another of the family); then the file.
    if (size < 1) return 0;
    static const char* const kChips[] = {"QXK4031", "qxk4052", "QXK4093", "QXK4000"};
    static const uint8_t kRowBytes[] = {0x06, 0x10, 0xE0, 0x00};  // bit n: row byte n may change
    const int chip = data[0] % 4;
    const std::string file(fuzz::Bytes(data + 1, size - 1));
    const shellapp::LcdSegmentBlock block = shellapp::MakeLcdSegmentBlock(kChips[chip], &file);
    for (int row = 0; row < 64; ++row) {
        for (int b = 0; b < 16; ++b) {
            const uint8_t v = block[size_t(row * 16 + b)];
            if (v != block[size_t(b)]) std::abort();
            if (v != 0xFF && (b >= 8 || !(kRowBytes[chip] & (1 << b)))) std::abort();
        }
    }
    return 0;
}
