// A software model of the USB ICE on its HID link: the eight-byte command channel with its reply
// and data phases, the six address spaces (program code, trace, RAM, option map, break map, area
// windows), run control on the simulator core when a chip is given, and the capture areas. Every
// command is checked strictly (code, length, fields, the phase that must follow); wrong ones are
// refused and noted. It records what it received; faults can be injected.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links.h"
#include "simcore/chip.h"
#include "virtual/classicice.h"

namespace simcore {
class Core;
}

namespace virt {

class UsbIce : public std::enable_shared_from_this<UsbIce> {
public:
    explicit UsbIce(std::optional<simcore::ChipModel> chip = std::nullopt);
    ~UsbIce();
    UsbIce(const UsbIce&) = delete;
    UsbIce& operator=(const UsbIce&) = delete;

    // A new handle on the device; nullptr while a disconnect fault holds.
    std::unique_ptr<plat::HidLink> Open();

    bool Command(const uint8_t* data, size_t size);
    bool Reply(uint8_t* data, size_t size);
    bool ReadData(uint8_t* data, size_t size);
    bool WriteData(const uint8_t* data, size_t size);
    bool Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version);

    void InjectFault(Fault fault, int count = -1);
    // Also reads QXVUICE_FAULT at each call when set (for a normal run).
    void FollowEnvironment(bool on) { followEnvironment_ = on; }

    // --- for tests ---
    std::vector<std::vector<uint8_t>> Commands() const;
    void ClearRecords();
    std::vector<std::string> Violations() const;
    uint8_t OptionByte(uint32_t offset);
    void SetOptionByte(uint32_t offset, uint8_t value);
    uint16_t CodeWord(uint32_t address);
    uint16_t BreakWord(uint32_t index);
    void SetBreakWord(uint32_t index, uint16_t word);
    bool Running() const { return runner_.running(); }
    // A captured LCD RAM write waiting in an area's buffer. With a chip, an open area also
    // captures the bytes of its window that the program changes (seen when the buffer is read).
    void Capture(int area, uint8_t value, uint8_t index);
    // A worn cell: the bits of mask read as 0 (0 mends it); spaces as the ICE numbers them.
    void StickBits(int space, uint32_t address, uint8_t mask);
    // The chip's data EEPROM (the USB ICE's EV chip has its own), and its cells.
    void AttachEeprom(const EepromLayout& layout);
    std::vector<uint8_t> EepromCells();

private:
    Fault TakeFault();
    bool Refuse(const std::string& text);
    size_t SpaceSize(uint8_t space) const;
    uint8_t Read(uint8_t space, uint32_t address);
    uint8_t Cell(uint8_t space, uint32_t address);
    void Write(uint8_t space, uint32_t address, uint8_t value);
    void ApplyBreaks();
    void WatchWindow(int area);
    void CollectWrites(int area);
    void Start();
    void Halt();

    mutable std::mutex m_;
    std::unique_ptr<simcore::Core> core_;
    std::vector<uint8_t> code_, trace_, ram_, option_, break_, area_, info_;
    std::deque<std::vector<uint8_t>> captures_[4];
    std::vector<uint8_t> watched_[4];  // an open window's bytes as last seen
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<std::string> violations_;
    std::vector<uint8_t> reply_;
    bool replyDue_ = false;
    enum class Phase { Idle, Read, Write } phase_ = Phase::Idle;
    uint8_t space_ = 0;
    uint32_t address_ = 0;
    size_t length_ = 0;
    bool info_phase_ = false;
    uint16_t pc_ = 0;  // without a chip
    uint8_t status0_ = 0;
    FaultPlan faults_;
    Fault callFault_ = Fault::None;
    bool followEnvironment_ = false;
    std::unique_ptr<DataEeprom> dataEeprom_;
    std::map<std::pair<int, uint32_t>, uint8_t> worn_;
    ChipRunner runner_;
};

// One connection of another process to the ICE this process keeps (QXVUICE_SHARED): a greeting
// byte (0 when the handle would not open), then for each request (an operation byte, a 32-bit
// length, a command's or data write's bytes) a result byte and the bytes read; until it hangs up.
// Closes the socket.
void ServeUsbIceConnection(int fd, std::unique_ptr<plat::HidLink> link);

// Attaches the ICE for the maker's vendor id and the USB ICE's product id (nullptr detaches).
void AttachUsbIce(const std::shared_ptr<UsbIce>& ice);
// QXVUICE=<chip> attaches a USB ICE that simulates that chip (its files found along QXCFG, then in
// `chipDir`) with the chip's data EEPROM; QXVUICE_WORN wears its cells; QXVUICE_FAULT then injects a fault into each call while it is set. False when the
// variable is not set or the chip cannot be read (said on standard error). With QXVUICE_SHARED the
// first process of the runtime folder keeps the ICE and the others reach that one. Called again,
// the same variables keep the ICE attached as it is; changed ones, or none, let it go and attach
// the one they name (one shared with other processes stays).
bool AttachUsbIceFromEnvironment(const std::string& chipDir);

} // namespace virt
