// The EEPROM data libraries: the serial Microwire EEPROM (93C46, 93C56 in 8-bit organisation)
// driven bit by bit through a port register, the internal data EEPROM through its address, data
// and control registers, and both handed to the FTDI adaptor when it can take the transfer. The
// library modules bind iceport's exports into a Host; the algorithms here see only the Host.
#pragma once

#include <cstdint>
#include <functional>

namespace hw {
class CMachine;
}

namespace eeprom {

// The record the IDE passes to InitEEInfo (12 bytes, little-endian).
struct EepromInterfaceInfo {
    uint8_t addressRegister[2];  // read as one 16-bit data address, byte 0 low
    uint16_t dataRegister;
    uint16_t controlRegister;    // the port register of a serial EEPROM
    uint16_t board;              // 1, 2, 3; anything else board 0
    uint16_t optionOffset;       // of the emulation-enable byte in the board's configuration area
    uint16_t bitNumber;          // of the emulation-enable bit
};
static_assert(sizeof(EepromInterfaceInfo) == 12);

struct Host {
    hw::CMachine* machine = nullptr;
    // iceport's current target, asked before each transfer: iceport makes a new one at every
    // change of execution mode and at every download. Null: `machine` is the only one.
    hw::CMachine* (*getMachine)() = nullptr;
    int32_t (*getport)() = nullptr;
    int32_t (*writeIoOption)(int32_t board, int32_t length, const char* record) = nullptr;
    int32_t (*writeDataSpace)(int32_t address, int32_t value) = nullptr;
    int32_t (*beginConfig)() = nullptr;
    int32_t (*endConfig)() = nullptr;
    int32_t (*cableVersion)(char* version) = nullptr;
    int32_t (*eedInit)(const char* block, int32_t length) = nullptr;
    int32_t (*eedRead)(int32_t address, int32_t kind, char* buffer, int32_t length, char* status) = nullptr;
    int32_t (*eedWrite)(int32_t address, int32_t kind, const char* data, int32_t length, char* status) = nullptr;
};

// The serial EEPROM's lines in the port register.
inline constexpr uint8_t kChipSelect = 0x10, kClock = 0x20, kDataIn = 0x40, kDataOut = 0x80;

// The bit-level protocol over one port register; `kind` 0 is the 93C46, any other the 93C56.
class SerialBus {
public:
    SerialBus(std::function<uint8_t()> readPort, std::function<void(uint8_t)> writePort)
        : read_(std::move(readPort)), write_(std::move(writePort)) {}

    void Idle();                   // S := 0, written
    void WriteEnable(int kind);    // the frame, then chip select cleared
    uint8_t ReadByte(int kind, int address);
    // The write frame and the ready wait; false when the EEPROM never became ready.
    bool WriteByte(int kind, int address, uint8_t value);

private:
    void Put() { write_(shadow_); }
    void Select() {
        shadow_ |= kChipSelect;
        Put();
    }
    void Deselect() {
        shadow_ &= static_cast<uint8_t>(~kChipSelect);
        Put();
    }
    void Send(uint32_t bits, int count);

    std::function<uint8_t()> read_;
    std::function<void(uint8_t)> write_;
    uint8_t shadow_ = 0;
};

// Result texts; nullptr for a code outside the table.
const char* SerialResultText(int32_t code);
const char* InternalResultText(int32_t code);

// eeport's state and transfers (one per process).
class Eeport {
public:
    explicit Eeport(const Host& host);

    int32_t InitEEInfo(const EepromInterfaceInfo* info, int32_t serial);
    int32_t ReadEEData(char* buffer, int32_t length, int32_t address, int32_t kind);
    int32_t WriteEEData(const char* data, int32_t length, int32_t address, int32_t kind);
    int32_t ReadPEEData(char* buffer, int32_t length, int32_t address);
    int32_t WritePEEData(const char* data, int32_t length, int32_t address);

private:
    int32_t SerialTransfer(char* buffer, const char* data, int32_t length, int32_t address, int32_t kind);
    int32_t InternalTransfer(char* buffer, const char* data, int32_t length, int32_t address);
    void Emulation(bool on);
    hw::CMachine* Machine();
    bool WaitClear(hw::CMachine* m, uint8_t bit);
    uint16_t Reg(int which) const;

    Host host_;
    int32_t kindAtLoad_ = 0;
    EepromInterfaceInfo info_{};
    int32_t serial_ = 0;
    uint8_t boardOptions_[48] = {0x4F, 0x01, 0x05};
};

// eeportold: the serial EEPROM alone on port 0x140, through the classic exports.
struct OldHost {
    int32_t (*emuStop)() = nullptr;
    int32_t (*readRam)(int32_t address) = nullptr;
    int32_t (*modifyRam)(int32_t address, int32_t value) = nullptr;
    int32_t (*writeDataSpace)(int32_t address, int32_t value) = nullptr;
    int32_t (*beginConfig)() = nullptr;
    int32_t (*endConfig)() = nullptr;
};
inline constexpr int32_t kOldPort = 0x140;
int32_t OldReadEEData(const OldHost& host, char* buffer, int32_t length, int32_t address, int32_t kind);
int32_t OldWriteEEData(const OldHost& host, const char* data, int32_t length, int32_t address, int32_t kind);

} // namespace eeprom
