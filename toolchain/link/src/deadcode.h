// Dead procedure removal (inside the address allocation, once the call map graphs exist).
#pragma once

#include "state.h"

namespace binder {

// Marks dead the code and local sections of the procedures no call map graph reaches; a kept
// CALL or JMP to one is fatal 1066 or 1067.
void RemoveDeadProcedures(LinkState& ls);

} // namespace binder
