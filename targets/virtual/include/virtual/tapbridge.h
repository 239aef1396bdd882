// A software model of the debug and programming adapter on its HID link: the 1024-byte data area
// with its read (0xBC) and write (0x3D) commands, and the target supply commands (0x04). Every
// command is checked strictly (known code, exact length, range, the data phase that must follow);
// a command it does not know, or one that breaks the calling order, is refused. It records what it
// received so that tests see the exact wire traffic.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "links.h"

namespace virt {

class Tapbridge : public std::enable_shared_from_this<Tapbridge> {
public:
    static constexpr size_t kDataSize = 1024;

    Tapbridge();

    // A new handle on the device (each open of the HID device gets one; they share the device).
    std::unique_ptr<plat::HidLink> Open();

    // The device's side of each call, as the handles make them.
    bool Command(const uint8_t* data, size_t size);
    bool Reply(uint8_t* data, size_t size);
    bool ReadData(uint8_t* data, size_t size);
    bool WriteData(const uint8_t* data, size_t size);

    std::vector<std::vector<uint8_t>> Commands() const;
    std::array<uint8_t, kDataSize> DataArea() const;
    void SetDataArea(size_t offset, const std::vector<uint8_t>& bytes);
    // The last supply command taken, empty before the first.
    std::vector<uint8_t> LastSupply() const;
    int Opens() const;

private:
    enum class Phase { Idle, ReadPending, WritePending };

    mutable std::mutex m_;
    std::array<uint8_t, kDataSize> data_{};
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<uint8_t> supply_;
    Phase phase_ = Phase::Idle;
    size_t offset_ = 0, length_ = 0;
    int opens_ = 0;
};

// Attaches `device` for those ids in place of the HID device.
void AttachTapbridge(uint16_t vendorId, uint16_t productId, const std::shared_ptr<Tapbridge>& device);
// QXVTAP=VVVV:PPPP (hexadecimal ids) attaches a virtual adapter for the process; false without it
// or when the text is not two hexadecimal ids (the reason goes to standard error).
bool AttachTapbridgeFromEnvironment();

} // namespace virt
