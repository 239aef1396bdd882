// The debug file: the module name record, the four-byte marker, the source files, the C types,
// the debug symbols with their final addresses, the line groups, the blocks and the ROM ranges
// that hold code without source lines, in the records of formats/debugfile. Written through a
// temporary file and renamed into place.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"

namespace binder {

// Warning 3016 for two "acc" debug symbols of different numbers at one address.
void CheckAccOverlay(LinkState& ls);

} // namespace binder
