// kcc1a's record of the target interface: the type metrics of the single-bank model (one-byte
// int and pointers, two-byte long), the front end's flags, and the operations of this back end.
#pragma once

#include "kcc/types.h"

namespace kcc::kcc1a {

const CcTargetInterface& Kcc1aTarget();

} // namespace kcc::kcc1a
