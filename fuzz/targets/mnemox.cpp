// The assembler mnemox on one source, a whole assembly in the process: command text, both passes,
// object and listing. The first byte chooses the chip and the options (asm_input.h).
#include "asm_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Assemble(fuzz::Bytes(data, size), false);
    return 0;
}
