// Which version-1 compiler these sources are built into: kcc1a, for chips with one RAM bank and one
// ROM bank, or kcc1c (KCC1_MULTI_ROM), for chips with several of each: two-byte pointers, variables
// outside RAM bank 0 reached through [03H]/[02H], and the ROM bank selected in [04H] before every
// jump and call.
#pragma once

#ifndef KCC1_MULTI_ROM
#define KCC1_MULTI_ROM 0
#endif

namespace kcc::kcc1a {

inline constexpr bool kMultiRom = KCC1_MULTI_ROM != 0;
inline constexpr const char* kCompilerName = kMultiRom ? "kcc1c" : "kcc1a";
inline constexpr const char* kBannerLine = kMultiRom
                                               ? "kcc1c C compiler for several RAM and ROM banks, version ZOR2.47\n"
                                               : "kcc1a C compiler for one RAM bank and one ROM bank, version ZOR2.47\n";

} // namespace kcc::kcc1a
