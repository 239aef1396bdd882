// The kept-dag patterns: the forests the code generator takes with their shared nodes kept.
#pragma once

#include <cstdint>

#include "kcc/node.h"

namespace kcc {

// The number of the kept-dag pattern the forest matches (1 to 34), 0 for none; tag gets its tag.
int32_t MatchForestPattern(const CcNode* forest, int32_t* tag);

} // namespace kcc
