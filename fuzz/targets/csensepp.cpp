// The C source intelligence engine's preprocessor over one unit and one header (the input's two
// parts): every run ends with a result of 0, 1 or -1 and a complete output file, and the engine's
// tables stay consistent enough to be dumped and forgotten.
#include <cstdio>
#include <cstdlib>

#include "csense/engine.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    std::string unit = fuzz::WriteScratch("u.c", fuzz::Part(input, 0));
    fuzz::WriteScratch("h.h", fuzz::Part(input, 1));
    std::string out = fuzz::ScratchDir() + "/u.i";
    csense::CIntelliSense& e = csense::Engine();
    e.SetDialect(size % 2 ? 3 : 2);
    std::string options = "-I \"" + fuzz::ScratchDir() + "\" -DX=1 -+";
    int r = e.Preprocess(unit.c_str(), out.c_str(), options.c_str());
    if (r < -1 || r > 1) std::abort();
    if (std::FILE* f = std::fopen("/dev/null", "w")) {
        e.DumpTables(f);
        std::fclose(f);
    }
    e.ForgetFile(unit.c_str(), 0);
    e.ClearAll();
    return 0;
}
