// What the debugger asks of iceport: the debug-target object for the execution mode, the
// connection kinds, the debug adapter and the USB ICE's supply. The frame's link binds iceport's
// exports by name; an export that iceport lacks answers as absent hardware. A virtual device or a
// test stands in with a link of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hw {
class CMachine;
}

namespace shellapp {

struct ConfigPort;

class IceLink {
public:
    virtual ~IceLink() = default;
    // iceport loaded with the exports every binding needs.
    virtual bool Ready() = 0;
    // The debug target for a chip (simulation) or for emulation; null when there is none.
    virtual hw::CMachine* SetExecMode(const char* mode) = 0;
    // The target last bound: iceport makes a new one at each change of mode (a download too).
    virtual hw::CMachine* Machine() = 0;
    // Ends the current target (at exit).
    virtual void Close() = 0;
    // The kind becomes iceport's current one; true when its hardware answers.
    virtual bool Connect(int32_t kind) = 0;
    // The ids of the first debug adapter that answers.
    virtual bool ProbeAdapter(uint16_t* vendorId, uint16_t* productId) = 0;
    // iceport polls and serves the adapter with these ids as one of that kind (0, 0: none).
    virtual void BindAdapter(uint16_t /*vendorId*/, uint16_t /*productId*/, int32_t /*kind*/) {}
    virtual bool OpenAdapter(uint16_t vendorId, uint16_t productId, uint32_t timeoutMs) = 0;
    virtual void CloseAdapter(uint32_t timeoutMs) = 0;
    // The adapter's debug firmware version; false when its firmware does not answer.
    virtual bool AdapterFirmware(uint16_t* version) = 0;
    // iceport has the firmware version export at all (looked up before the adapter is opened).
    virtual bool HasAdapterFirmware() { return true; }
    // The adapter's product name for its ids.
    virtual std::string AdapterName(uint16_t vendorId, uint16_t productId) = 0;
    // The USB ICE's system voltage (negative when unknown), and setting it.
    virtual double SystemVoltage() = 0;
    virtual void SetSystemVoltage(double volts) = 0;
    // The USB ICE's real chip and its core: id and version of each; false when it does not answer.
    virtual bool ReadRealChip(uint16_t* /*id*/, uint8_t* /*version*/) { return false; }
    virtual bool ReadCore(uint8_t* /*id*/, uint8_t* /*version*/) { return false; }
    // The emulator's board type for a chip file (its [ICE_TYPE] against the boards the ICE
    // reports; negative when the ICE cannot serve the chip); 0 when iceport cannot tell.
    virtual int32_t IceType(const std::string& /*chipFile*/) { return 0; }
    // The child-board configuration image that a chip file names for a board type, with the board id
    // it is for; false when the file names none or iceport cannot look it up.
    virtual bool CircuitName(int32_t /*boardType*/, const std::string& /*chipFile*/, std::string* /*name*/,
                             uint16_t* /*id*/) {
        return false;
    }
    // The child board's configuration operations; false when iceport lacks one of them.
    virtual bool BindConfigPort(ConfigPort& /*port*/) { return false; }
    // The on-chip debug target's blank byte for its flash transfers, and the page step of an
    // emulated EEPROM; iceport may lack either export.
    // The USB ICE's capture area for the chip's LCD memory: opened on area with the bank and the
    // first and last low addresses, and closed; true when the ICE took it.
    virtual bool InitLcd(uint8_t /*area*/, uint8_t /*bank*/, uint8_t /*first*/, uint8_t /*last*/) { return false; }
    virtual bool DeInitLcd() { return false; }
    virtual void SetFillByte(uint8_t) {}
    // The on-chip debug target's copy of the program words it last downloaded and verified;
    // false when it has none or fewer words.
    virtual bool CopyCachedCode(int32_t /*words*/, char* /*buffer*/) { return false; }
    virtual bool HasEmulatedRomPageSize() { return false; }
    // The USB ICE's count of program words of the chip, by which it finds the instruction before
    // the counter at the wrap of program memory.
    virtual void SetProgramSize(int32_t /*words*/) {}
    // The FTDI adaptor's cable version, 0 when it does not answer.
    virtual int32_t CableVersion() { return 0; }
    virtual void SetEmulatedRomPageSize(uint32_t) {}
    // Writes a firmware file into the adapter, telling progress (position, range end) and status
    // codes as it goes; 0 on success. iceport has no updater: 1.
    virtual int UpdateFirmware(const std::string& /*path*/, std::function<void(int, int)> /*progress*/,
                               std::function<void(int)> /*status*/) {
        return 1;
    }
};

// The link through iceport's exports.
std::unique_ptr<IceLink> MakeIceportLink();

} // namespace shellapp
