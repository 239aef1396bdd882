#include "lcd.h"

#include "adapter.h"
#include "uif.h"

namespace iceport::lcd {

namespace {

enum : uint8_t { kCaptureEmpty = 0, kCaptureFailed = 1, kCaptured = 2 };

} // namespace

int32_t InitUsbIceCapture(uint8_t area, uint8_t bank, uint8_t first, uint8_t last) {
    if (hw::IceportShared* s = Adapter().shared) {
        s->lcdArea = area;
        s->lcdBank = bank;
        s->lcdFirst = first;
        s->lcdLast = last;
    }
    const int32_t opened = uif::SetArea(area, true);
    const int32_t placed = uif::SetAreaAddress(area, first, last, bank);
    return opened && placed ? 1 : 0;
}

int32_t DeInitUsbIceCapture() {
    hw::IceportShared* s = Adapter().shared;
    const int32_t closed = uif::SetArea(s ? s->lcdArea : 0, false);
    if (s) s->lcdArea = s->lcdBank = s->lcdFirst = s->lcdLast = 0;
    return closed;
}

int32_t ReadCapturedLcdRam(uint32_t length, uint8_t* buffer, int32_t n) {
    hw::IceportShared* s = Adapter().shared;
    const uint8_t area = s ? s->lcdArea : 0;
    const uint32_t base = s ? s->lcdFirst : 0;
    // Every entry taken counts, so an ICE that keeps answering entries of another kind cannot hold
    // the caller here for ever.
    for (uint16_t left = static_cast<uint16_t>(n); left != 0; --left) {
        uint8_t kind = 0, value = 0, index = 0;
        if (!uif::ReadAreaBuffer(area, &kind, &value, &index)) return 0;
        if (kind == kCaptureEmpty) return 1;
        if (kind == kCaptureFailed) return 0;
        if (kind == kCaptured && buffer && index >= base && index - base < length) buffer[index - base] = value;
    }
    return 1;
}

} // namespace iceport::lcd
