// What the LCD simulator and the IDE read of the emulated chip's LCD RAM: on the USB ICE, the
// writes a capture area collects from a window of the chip's data memory.
#pragma once

#include <cstddef>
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

namespace iceport::lcd {

// --- the classic ICE: the LCD block of the adaptor (or the driver's LCD requests) ---
inline constexpr size_t kBlockRecord = 264;  // 8 header bytes and the largest data
inline constexpr size_t kConverted = 128;

// `LCDInitialize`: *out the COM line count (or the driver's phase code); 1 when it answered.
int32_t InitializeCapture(const uint8_t configuration[4], uint32_t* out);
int32_t ReadComCount(uint32_t* out);
// `LCDReadBlock`: length bytes of LCD RAM (128 converted ones in modes 9 and 12).
int32_t ReadBlock(uint32_t length, uint8_t* out);
int32_t ChangingCom();
// `Initialize`: switches the ICE's LCD capture to `mode`.
int32_t SwitchMode(int32_t mode);

// The layouts the ICE sends in modes 9 and 12 turned into rows of 8 bytes, one bit per segment:
// `data` holds the 128 data bytes after the header and is converted in place.
void ConvertMode9(uint8_t data[kConverted], int segments, int coms, int layout);
void ConvertMode12(uint8_t data[kConverted], int coms, int layout);

} // namespace iceport::lcd
