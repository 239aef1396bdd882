// The adapter's debug-firmware update: the Intel-HEX reader for the firmware image, the
// bootloader channel (feature reports and data reports on the adapter's HID device) and the update
// sequence with its progress and status messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace plat {
class HidLink;
}

namespace iceport {

// The image covers the adapter addresses 0x1200 to 0xF9FD.
inline constexpr uint32_t kFirmwareBase = 0x1200;
inline constexpr size_t kFirmwareSize = 59390;
inline constexpr uint32_t kFirmwareProgressMessage = 0x54C;  // position, total
inline constexpr uint32_t kFirmwareStatusMessage = 0x54D;    // text, index

// Status texts by index (0 to 12).
const char* FirmwareStatusText(int index);

// Reads Intel-HEX text into the image (kFirmwareSize bytes, left as they are where the file gives
// nothing); true when the last record read left the file complete. *highestEnd gets the end of the
// highest data record that was taken (image offset).
bool ReadFirmwareHex(std::string_view text, uint8_t* image, size_t* highestEnd = nullptr);

// The bootloader channel.
class CFWIAP {
public:
    ~CFWIAP();
    bool Open();
    void Close();
    bool IsOpen() const { return link_ != nullptr; }
    // 8 command bytes out, 8 reply bytes back.
    bool Exchange(const uint8_t command[8], uint8_t reply[8]);
    bool ReadyPoll();
    bool Information(uint8_t reply[8]);
    bool HardwareId(uint8_t* id);
    bool ErasePage(uint8_t page);
    bool Write(uint16_t address, const uint8_t* data, uint16_t length,
               const std::function<void(uint32_t, uint32_t)>& progress);
    bool Read(uint16_t address, uint8_t* data, uint16_t length);
    bool WriteSignature();

private:
    std::unique_ptr<plat::HidLink> link_;
};

// What the update tells its window: message, wParam, lParam.
using FirmwareNotify = std::function<void(uint32_t message, uint32_t wParam, uint32_t lParam)>;

// The whole update (the caller holds the adapter lock): 0 success, 1 failure.
int32_t UpdateFirmware(const std::string& path, const FirmwareNotify& notify);

// How long OCDI_UpdateFW waits for the adapter lock (another process or thread at the adapter),
// and for its window to take one message: a window whose thread does not answer is told no more.
inline constexpr int32_t kFirmwareLockMs = 10000;
inline constexpr int32_t kFirmwareSendMs = 2000;
// OCDI_UpdateFW: the update under the adapter lock, telling `window` (may be 0); without the lock
// in time it fails with message 2.
int32_t UpdateAdapterFirmware(const std::string& path, plat::Hwnd window, int32_t lockMs = kFirmwareLockMs,
                              int32_t sendMs = kFirmwareSendMs);

} // namespace iceport
