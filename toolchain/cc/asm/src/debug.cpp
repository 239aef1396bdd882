// The compiler's "#pragma debug" lines: C variables, types and scopes as debug records.
#include "kccasm/embedded.h"

namespace kccasm {

bool EmbeddedAsm::DebugPragma() { return false; }

} // namespace kccasm
