// Linked into every test program of a sanitizer build; the programs a test starts (the IDE, the
// tools, all built with the sanitizers too) get the same options through the environment.
#include <cstddef>
#include <cstdlib>

// Named by its place beside this file: not every test program has the helpers' include folder.
#include "include/testing/buildpaths.h"

namespace {

// The address sanitizer's record of dynamic thread-local blocks goes stale when a module that has
// one is unloaded (the IDE unloads the simulator at each change of mode), and the leak check at
// exit then reads unmapped memory and fails a run that passed; the record is not kept.
constexpr const char* kAsanOptions = "intercept_tls_get_addr=0";

// The leaks that are not the suite's, each with its reason in the file.
// Asked for while the sanitizer starts, before its shadow memory and the program's constructors:
// not instrumented, with neither allocation nor the C library's string functions (their
// sanitizer wrappers refuse to run yet).
[[gnu::no_sanitize("address", "undefined")]] const char* LsanOptions() {
    static char options[4096];
    if (!options[0]) {
        size_t n = 0;
        const char* const parts[] = {"suppressions=", BL_SOURCE_DIR, "/testing/lsan.supp"};
        for (const char* part : parts)
            for (const char* c = part; *c && n + 1 < sizeof options; ++c) options[n++] = *c;
        options[n] = 0;
    }
    return options;
}

// The started programs' own settings, unless the run names others.
[[gnu::constructor]] void HandOn() {
    setenv("ASAN_OPTIONS", kAsanOptions, 0);
    setenv("LSAN_OPTIONS", LsanOptions(), 0);
}

} // namespace

extern "C" const char* __asan_default_options() { return kAsanOptions; }
extern "C" const char* __lsan_default_options() { return LsanOptions(); }
