// One input of the assembler targets: the first byte chooses the chip and the options, the rest is
// the source. The assembler tests replay the inputs kept in toolchain/asm/tests/fuzzcases/ by
// the same rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

struct AsmInput {
    std::string options;  // before the file names
    std::string_view source;
};

// Bits of the first byte: 0-1 the chip (3: none, so that the source's .CHIP line decides), 2 /z,
// 3 a listing, 4 /case (mnemoxg: /tabrd), 5 /combine_string (mnemox only), 6 two /d values that
// are no numbers. The chip files QX48C10.fmt, QX48R30.fmt and QX66X50.fmt stand in the folder.
inline AsmInput DecodeAsmInput(std::string_view input, bool cdebug) {
    AsmInput in;
    if (input.empty()) return in;
    const uint8_t b = static_cast<uint8_t>(input[0]);
    in.source = input.substr(1);
    static const char* const kChips[] = {"QX48C10", "QX48R30", "QX66X50"};
    if ((b & 3) != 3) in.options += std::string("/chip=") + kChips[b & 3] + " ";
    if (b & 4) in.options += "/z ";
    if (b & 16) in.options += cdebug ? "/tabrd " : "/case ";
    if ((b & 32) && !cdebug) in.options += "/combine_string ";
    if (b & 64) in.options += "/dDV=-1 /dDA='A' ";
    in.options += (b & 8) ? "in.asm, in.obj, in.lst" : "in.asm";
    return in;
}

} // namespace fuzz
