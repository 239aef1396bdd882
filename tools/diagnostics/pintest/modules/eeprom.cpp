// The serial EEPROM board's test plug-in (type 4FH, version 1): iceport and eeport bound from the
// plug-in's own folder at load, the 93C56 filled with 55H and read back.
#include "pintest/steps.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

// Loads two libraries at module start, keeps their entries in globals and lends them to an
// EepromTest for each call. The texts are indexed by the result code; Run gives 0 or 2, so a
// failure reads "93c56 test fail".
const char* const kTexts[] = {"Pass", "93C46  test fail", "93c56 test fail"};

pintest::Ice g_ice;
pintest::EepromTest::Eeport g_ee{};
plat::Module g_iceport, g_eeport;

std::string OwnDir() { return plat::ModuleDirOf(reinterpret_cast<const void*>(&OwnDir)); }

bool StartModule() {
    // Shared exit for every failed step: it reports, then unloads in reverse order of loading, so
    // no half-bound module stays behind.
    auto refuse = [](const char* text) {
        plat::MessageBox(text, "", plat::MB_OK);
        g_eeport.Unload();
        g_iceport.Unload();
        return false;
    };
    plat::LoadOptions own;
    own.ownDir = OwnDir();
    own.keepMapped = true;
    if (!g_iceport.Load("iceport.dll", own)) return refuse("Failed to load iceport.dll!");
    if (auto setMode = g_iceport.Symbol<void* (*)(const char*)>("SetExecMode")) setMode("Emulation");
    if (!g_eeport.Load("eeport.dll", own)) return refuse("Failed to load eeport.dll!");
    bool missing = false;
    g_ee.init = g_eeport.Symbol<decltype(g_ee.init)>("InitEEInfo");
    g_ee.write = g_eeport.Symbol<decltype(g_ee.write)>("WriteEEData");
    g_ee.read = g_eeport.Symbol<decltype(g_ee.read)>("ReadEEData");
    // All three eeport entries must be present before iceport's are bound; one null pointer
    // refuses the module.
    if (!g_ee.init || !g_ee.write || !g_ee.read || !pintest::Bind(g_iceport, own.ownDir, pintest::Entries::Eeprom, &g_ice, &missing))
        return refuse("Failed to GetProcAddress!");
    return true;
}

} // namespace

BL_MODULE_INIT(StartModule)

BL_EXPORT int32_t Test_IOEV(int32_t slot) {
    // Without a successful start the entry pointers may be null, so the test must not run.
    if (!BlModuleReady()) return 0;
    pintest::EepromTest test(g_ice, g_ee);
    return test.Run(slot);
}

BL_EXPORT const char* Test_IOEV_result(int32_t code) { return code >= 0 && code < 3 ? kTexts[code] : ""; }
