// The USB ICE exports that callers of the frame bind beside it (the downloader among them): the
// open handle is shared by every process, and the exchanges go through the USB ICE transport.
#include "frame.h"
#include "platform/export.h"
#include "transport.h"

using namespace iceport;

namespace {
bool HandleOpen(int32_t handle) { return handle != 0 && handle != -1; }
} // namespace

BL_EXPORT int32_t UIF_ConnectToUSBICEI() {
    if (!BlModuleReady()) return 0;
    return HandleOpen(Shared().usbIceHandle) ? 1 : 0;
}

BL_EXPORT int32_t UIF_ReadRealChipIdVer(uint16_t* id, uint8_t* version) {
    if (!BlModuleReady() || !HandleOpen(Shared().usbIceHandle)) return 0;
    uint16_t i = 0;
    uint8_t v = 0;
    if (!ReadRealChipIdVer(Shared().usbIceHandle, &i, &v)) return 0;
    if (id) *id = i;
    if (version) *version = v;
    return 1;
}

BL_EXPORT int32_t UIF_CloseUSBICE() {
    if (!BlModuleReady() || !HandleOpen(Shared().usbIceHandle)) return 0;
    // Without a transport no handle is ever opened, so there is nothing to close.
    return 0;
}
