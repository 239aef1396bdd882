// kcc1a's record of the target interface: the type metrics of the single-bank model (one-byte
// int and pointers, two-byte long), the front end's flags, and the operations of this back end.
#pragma once

#include "kcc/dialect.h"
#include "kcc/kcc1a/model.h"
#include "kcc/types.h"

namespace kcc::kcc1a {

const CcTargetInterface& Kcc1aTarget();
// The C the version-1 compilers read; kcc1c's rombank pragma counts its banks its own way.
inline constexpr CcDialect kDialect = {.version1AddressClause = true, .version1RomBanks = kMultiRom, .version1Pragmas = true,
                                       .version1FunctionPointers = true, .version1IndexBack = !kMultiRom, .version1OneBank = !kMultiRom,
                                       .version1DebugCodes = true,
                                       .version1IntegerInit = true, .version1Expressions = true,
                                       .version1UnsignedCompares = true, .version1Declarations = true};

} // namespace kcc::kcc1a
