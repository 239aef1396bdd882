// The program counter as the emulators' registers show it: one ahead of the address of the next
// instruction, counting in its low 13 bits (the bits above are the ROM page).
#pragma once

#include <cstdint>

namespace virt {

inline uint16_t CounterOf(uint32_t pc) { return static_cast<uint16_t>((pc & ~0x1FFFu) | ((pc + 1) & 0x1FFF)); }

} // namespace virt
