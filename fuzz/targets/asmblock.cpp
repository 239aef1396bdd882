// The inline-assembly preprocessor over one C source with an include folder holding a header of
// the same input's second part.
#include "asmblock/asmblock.h"
#include "platform/fs.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    const std::string& root = fuzz::ScratchDir();
    static bool made = (plat::MakeDirectories(root + "/src"), plat::MakeDirectories(root + "/inc"),
                        plat::MakeDirectories(root + "/out"), true);
    (void)made;
    fuzz::WriteScratch("src/main.c", fuzz::Part(input, 0));
    fuzz::WriteScratch("inc/ports.h", fuzz::Part(input, 1));
    asmblock::State state;
    state.includeDirs = asmblock::ParseIncludePath("-I \"" + root + "/inc\" ");
    asmblock::ConvertFile(state, root + "/src/main.c", root + "/out/main.c");
    return 0;
}
