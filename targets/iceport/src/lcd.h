// What the LCD simulator and the IDE read of the emulated chip's LCD RAM: on the USB ICE, the
// writes a capture area collects from a window of the chip's data memory.
#pragma once

#include <cstdint>

namespace iceport::lcd {

// Opens `area` on the window first..last of `bank` and keeps the four values in the shared
// block for every process; 1 when both the opening and the window were written.
int32_t InitUsbIceCapture(uint8_t area, uint8_t bank, uint8_t first, uint8_t last);
// Closes the kept area and forgets the four values; the closing's result.
int32_t DeInitUsbIceCapture();
// Takes up to n captured writes of the kept area into buffer, at their address less the first
// address of the window; writes outside buffer's length are taken but dropped. 0 when a read
// fails or the ICE reports a failed capture, else 1.
int32_t ReadCapturedLcdRam(uint32_t length, uint8_t* buffer, int32_t n);

} // namespace iceport::lcd
