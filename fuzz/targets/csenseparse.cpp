// The C source intelligence engine's scanner and parser over one preprocessed unit (as the
// preprocessor writes it, with line records and expansion markers, or any other bytes): every
// parse ends with an error count of 0 or more, and the diagnostics it filed can be read and
// forgotten.
#include <cstdlib>

#include "csense/engine.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string unit = fuzz::WriteScratch("u.i", fuzz::Bytes(data, size));
    csense::CIntelliSense& e = csense::Engine();
    e.SetDialect(size % 3 == 0 ? 0 : size % 3 == 1 ? 2 : 3);
    int r = e.Parse(unit.c_str(), "u.c");
    if (r < 0) std::abort();
    std::string text;
    int kind = 0;
    for (int line = 1; line < 64; ++line) e.GetDiagnosticAt("u.c", line, 1, &text, &kind);
    e.ClearAll();
    return 0;
}
