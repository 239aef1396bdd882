// A small module for the loader's tests. Built twice: as is, and with BL_TESTMOD_REFUSE, where
// its start fails so that its load is refused.
#include <atomic>

#include "platform/export.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

std::atomic<int> g_starts{0};

bool Start() {
    ++g_starts;
#ifdef BL_TESTMOD_REFUSE
    return false;
#else
    return true;
#endif
}

} // namespace

BL_MODULE_INIT(Start)

// -1 after a failed start, as a caller that reached the export some other way would see it.
BL_EXPORT int BlTestAdd(int a, int b) {
    if (!BlModuleReady()) return -1;
    return a + b;
}

// How often the start ran in this process.
BL_EXPORT int BlTestStartCount() { return g_starts.load(); }

// A message of the module's own, asking OK or Cancel.
BL_EXPORT int BlTestSay(const char* text) { return plat::MessageBox(text, "BlTestMod", plat::MB_OKCANCEL); }
