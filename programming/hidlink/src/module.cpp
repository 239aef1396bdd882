// hidlink.so: the writers' HID link as the modules that look for it by name find it.
#include "platform/export.h"
#include "programming/hidlink.h"

using hidlink::HidHandle;

BL_EXPORT int QX_FindHidFirstDevice(uint16_t vendorId, uint16_t productId, void** handle) {
    HidHandle h = nullptr;
    const bool ok = hidlink::QX_FindHidFirstDevice(vendorId, productId, &h);
    if (handle) *handle = h;
    return ok;
}
BL_EXPORT int QX_FindHidNextDevice(void** handle) {
    HidHandle h = nullptr;
    const bool ok = hidlink::QX_FindHidNextDevice(&h);
    if (handle) *handle = h;
    return ok;
}
BL_EXPORT int QX_SetUSBCmd(void* h, size_t n, const uint8_t* c) { return hidlink::QX_SetUSBCmd(HidHandle(h), n, c); }
BL_EXPORT int QX_GetUSBAck(void* h, size_t n, uint8_t* a) { return hidlink::QX_GetUSBAck(HidHandle(h), n, a); }
BL_EXPORT int QX_WriteUSB(void* h, const uint8_t* d, size_t n) { return hidlink::QX_WriteUSB(HidHandle(h), d, n); }
BL_EXPORT int QX_ReadUSB(void* h, uint8_t* d, size_t n) { return hidlink::QX_ReadUSB(HidHandle(h), d, n); }
BL_EXPORT int QX_SetFeature(void* h, const uint8_t* r, size_t n) { return hidlink::QX_SetFeature(HidHandle(h), r, n); }
BL_EXPORT int QX_GetFeature(void* h, uint8_t* r, size_t n) { return hidlink::QX_GetFeature(HidHandle(h), r, n); }
BL_EXPORT int QX_CloseHandle(void* h) { return hidlink::CloseHandle(HidHandle(h)); }
