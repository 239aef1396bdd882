// The assemblers run in process on one input (asm_input.h), in the scratch folder with the
// bundled chip files beside the source.
#pragma once

#include <string_view>

namespace fuzz {

// Assembles the input with mnemox, or with mnemoxg when cdebug; the texts go nowhere and the
// outputs are removed afterwards.
void Assemble(std::string_view input, bool cdebug);

} // namespace fuzz
