// eeportold: the older EEPROM data library, the serial EEPROM alone on a fixed port.
#include "eeprom.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

// gHost holds pointers into this module, so they are good only while it stays loaded.
plat::Module gIceport;
eeprom::OldHost gHost;

// Loads iceport and fills gHost, telling the user in a message box when either step fails. The
// transfers take gHost as an argument and keep nothing between calls.
bool Attach() {
    plat::LoadOptions o;
    o.ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&Attach));
    if (!gIceport.Load("ICEPORT.dll", o)) {
        plat::MessageBox("Failed to load ICEPORT.dll!", "EEPORT");
        return false;
    }
    // These four entries are only required to exist; they are not stored in gHost, and no transfer
    // calls them.
    void* configBeforeTest = gIceport.RawSymbol("_config_before_test");
    void* swReset = gIceport.RawSymbol("SW_RESET");
    void* writeIoOption = gIceport.RawSymbol("Write_io_option");
    void* writeRsc = gIceport.RawSymbol("Write_rsc_option");
    gHost.beginConfig = gIceport.Symbol<decltype(gHost.beginConfig)>("BEGIN_CONFIG");
    gHost.endConfig = gIceport.Symbol<decltype(gHost.endConfig)>("END_CONFIG");
    gHost.emuStop = gIceport.Symbol<decltype(gHost.emuStop)>("EMU_STOP");
    gHost.readRam = gIceport.Symbol<decltype(gHost.readRam)>("READ_RAM");
    gHost.modifyRam = gIceport.Symbol<decltype(gHost.modifyRam)>("MODIFY_RAM");
    gHost.writeDataSpace = gIceport.Symbol<decltype(gHost.writeDataSpace)>("Write_data_space_resource");
    // Everything is looked up first and tested at once, so one missing entry refuses the whole
    // library and the message can't say which it was.
    if (!configBeforeTest || !swReset || !writeIoOption || !writeRsc || !gHost.beginConfig || !gHost.endConfig ||
        !gHost.emuStop || !gHost.readRam || !gHost.modifyRam || !gHost.writeDataSpace) {
        plat::MessageBox("Failed to GetProcAddress!", "EEPORT");
        gIceport.Unload();
        return false;
    }
    return true;
}

} // namespace

BL_MODULE_INIT(Attach)

BL_EXPORT int32_t ReadEEData(char* buffer, int32_t length, int32_t address, int32_t kind) {
    // Null is stopped here because the transfer tells reading from writing by whether it has a
    // buffer.
    if (!BlModuleReady() || !buffer) return 0;
    return eeprom::OldReadEEData(gHost, buffer, length, address, kind);
}
BL_EXPORT int32_t WriteEEData(const char* data, int32_t length, int32_t address, int32_t kind) {
    if (!BlModuleReady() || !data) return 0;
    return eeprom::OldWriteEEData(gHost, data, length, address, kind);
}
BL_EXPORT const char* EEDataResult(int32_t code) {
    // Only codes 0 to 2 have a text here. OldTransfer gives 3 or 4 just when a RAM call is
    // missing, and Attach insists on both of those.
    const char* t = code >= 0 && code <= 2 ? eeprom::SerialResultText(code) : nullptr;
    return t ? t : "";
}
