// The depth of the chip's hardware stack, from the chip's configuration file (<chip>.cfg beside
// its format file), for the check of the call graphs' depth when no stack= option gives one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace binder {

// The value of the "STACK, n" line of the [PROGRAM] section of a plain configuration text; 0 when
// there is none or it is not a number of 1 to 255.
uint32_t StackDepthOfConfiguration(std::string_view plain);

// The chip's stack depth from its configuration file; 0 when the file is missing, cannot be read
// or decoded, or gives none. A file that is there but cannot be read or decoded is named in
// *unreadable.
uint32_t ChipStackDepth(std::string_view chip, std::string* unreadable = nullptr);

} // namespace binder
