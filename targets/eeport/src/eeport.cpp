// eeport: the IDE's EEPROM data editor reads and writes the chip's data EEPROM through it. It
// binds iceport at load and keeps the debug-target object iceport hands out.
#include <memory>
#include <string>

#include "eeprom.h"
#include "machine/iceport.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/sync.h"

namespace {

// gPort keeps function pointers and a machine pointer that come from this module, so the module
// has to stay loaded while gPort is used. Being declared second, gPort is destroyed first.
plat::Module gIceport;
std::unique_ptr<eeprom::Eeport> gPort;

// Always returns false, so Attach can report, unload and leave in one statement. The text goes to
// the debug output only.
bool Fail(const char* text) {
    plat::DebugOutput(text);
    gIceport.Unload();
    return false;
}

bool Attach() {
    plat::LoadOptions o;
    // The address of a function in this library finds the library's own folder, which is handed on
    // for the search for iceport.
    o.ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&Attach));
    if (!plat::FindModule("ICEPORT.dll", o)) return Fail("File is not found!");
    if (!gIceport.Load("ICEPORT.dll", o)) return Fail("Unable to load ICEPORT.dll!");
    eeprom::Host h;
    struct Need {
        const char* name;
        void** slot;
        const char* missing;
    };
    // This entry is required to exist but is not passed on to the Host.
    void* readData = nullptr;
    const Need needs[] = {
        {"Write_io_option", reinterpret_cast<void**>(&h.writeIoOption), "Write_io_option() is not found!"},
        {"getport", reinterpret_cast<void**>(&h.getport), "getport() is not found!"},
        {"Read_data_space_resource", &readData, "Read_data_space_resource() is not found!"},
        {"Write_data_space_resource", reinterpret_cast<void**>(&h.writeDataSpace),
         "Write_data_sapce_resource() is not found!"},
        {"BEGIN_CONFIG", reinterpret_cast<void**>(&h.beginConfig), "BEGIN_CONFIG() is not found!"},
        {"END_CONFIG", reinterpret_cast<void**>(&h.endConfig), "END_CONFIG() is not found!"},
    };
    // Each symbol is written straight into its slot in h, and the first one missing ends the load
    // with its own message.
    for (const Need& n : needs) {
        *n.slot = gIceport.RawSymbol(n.name);
        if (!*n.slot) return Fail(n.missing);
    }
    // These four may be missing without failing the load; eeprom.cpp tests each pointer before
    // calling it.
    h.eedInit = gIceport.Symbol<decltype(h.eedInit)>("USBICECB_EEDInit");
    h.eedRead = gIceport.Symbol<decltype(h.eedRead)>("USBICECB_EEDRead");
    h.eedWrite = gIceport.Symbol<decltype(h.eedWrite)>("USBICECB_EEDWrite");
    h.cableVersion = gIceport.Symbol<decltype(h.cableVersion)>("ReadUSBICECableVersion");
    auto getMachine = gIceport.Symbol<hw::GetMachineFn>("GetMachine");
    // A missing GetMachine and one that returns null end the same way, so the single check below
    // covers both.
    h.machine = getMachine ? getMachine() : nullptr;
    if (!h.machine) return Fail("Unable to GetMachine()\n");
    h.getMachine = getMachine;
    // Made last, when nothing can fail any more, so a failed Attach leaves no port behind. Eeport
    // copies h, which is local here.
    gPort = std::make_unique<eeprom::Eeport>(h);
    return true;
}

} // namespace

BL_MODULE_INIT(Attach)

BL_EXPORT int32_t InitEEInfo(const eeprom::EepromInterfaceInfo* info, int32_t serial) {
    // gPort is used without a check of its own in these calls, so the ready test must come first.
    if (!BlModuleReady()) return 0;
    return gPort->InitEEInfo(info, serial);
}
BL_EXPORT int32_t ReadEEData(char* buffer, int32_t length, int32_t address, int32_t kind) {
    // 3 is the code whose serial text is "unable to upload data"; the write below uses 4, "unable
    // to download data".
    if (!BlModuleReady() || !buffer) return 3;
    return gPort->ReadEEData(buffer, length, address, kind);
}
BL_EXPORT int32_t WriteEEData(const char* data, int32_t length, int32_t address, int32_t kind) {
    if (!BlModuleReady() || !data) return 4;
    return gPort->WriteEEData(data, length, address, kind);
}
BL_EXPORT const char* EEDataResult(int32_t code) {
    const char* t = eeprom::SerialResultText(code);
    // A code outside the table gives a null pointer, turned here into an empty string so that the
    // caller can always read the result.
    return t ? t : "";
}
BL_EXPORT int32_t ReadPEEData(char* buffer, int32_t length, int32_t address) {
    // The internal EEPROM has its own code table, where the upload and download failures are 4 and
    // 5 and not 3 and 4. A code must go to the result function of its own family.
    if (!BlModuleReady() || !buffer) return 4;
    return gPort->ReadPEEData(buffer, length, address);
}
BL_EXPORT int32_t WritePEEData(const char* data, int32_t length, int32_t address) {
    if (!BlModuleReady() || !data) return 5;
    return gPort->WritePEEData(data, length, address);
}
BL_EXPORT const char* PEEDataResult(int32_t code) {
    const char* t = eeprom::InternalResultText(code);
    return t ? t : "";
}
