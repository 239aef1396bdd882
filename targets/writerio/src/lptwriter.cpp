// lptwriter: two ready-made writer-board objects, on the parallel port and behind the FTDI
// adaptor, for callers that bind GetIoiLpt and GetIoiUsb by name.
#include "platform/export.h"
#include "platform/module.h"
#include "writerobjects.h"

namespace {

writerio::WriterDriver gDriver;
writerio::LptPort gLpt(gDriver);
writerio::UsbPort gUsb;

bool Attach() {
    gDriver.Open();
    return writerio::OpenAdaptorMutex();
}

struct Detach {
    ~Detach() { gDriver.Close(); }
} gDetach;

} // namespace

BL_MODULE_INIT(Attach)

BL_EXPORT hw::WriterPortLpt* GetIoiLpt() { return BlModuleReady() ? &gLpt : nullptr; }
BL_EXPORT hw::WriterPortUsb* GetIoiUsb() { return BlModuleReady() ? &gUsb : nullptr; }
