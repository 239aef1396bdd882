// The writer board's two transports, shared by lptwriter and otpport: the writer's kernel driver
// "HWKernex6" on the parallel port and the FTDI adaptor (the classic ICE's transaction under
// "MutexToOpenDevice"), with the writer's packets: a three-byte address after the command byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "links.h"


namespace writerio {

inline constexpr char kWriterDriverName[] = "HWKernex6";
inline constexpr uint8_t kStatusMarker = 0xF0;

// Driver functions; the NT code is 0x90162400 + 4 × function for those the ICE's driver has too,
// 0x90162000 + 4 × n for the writer's own.
enum DriverFunction : uint32_t {
    kDrvConnect = 0x90162400,
    kDrvWriteByte = 0x90162410,
    kDrvReadByte = 0x90162414,
    kDrvLongCommand = 0x9016241C,
    kDrvSetLinkSpeed = 0x90162468,
    kDrvSetAnalog = 0x90162000,
    kDrvReadAnalog = 0x90162004,
    kDrvSetSignals = 0x90162008,
    kDrvWriterPresent = 0x9016200C,
    kDrvReadRfData = 0x90162010,
};

// The library's driver handle: opened at load, nullptr when there is none.
class WriterDriver {
public:
    void Open();
    void Close();
    bool Have() const { return link_ != nullptr; }
    // One request with a 4-byte answer buffer (or the caller's); false when it failed or there is
    // no driver. *answer gets the first byte of the output.
    bool Request(uint32_t code, const std::vector<uint8_t>& in, uint8_t* answer = nullptr, uint8_t* out = nullptr,
                 size_t outSize = 0);
    int32_t ReadByte(int space, uint16_t address, int index = 0);
    int32_t WriteByte(int space, uint16_t address, uint8_t value, int index = 0);
    int32_t LongCommand(uint16_t number);
    int32_t SetSpeed(int32_t speed);
    int32_t Connect(int32_t kind);
    // Speeds 1-10 until the board answers as a live one (system bytes 0 and 0xA00); then the link
    // runs at two above the best speed found so far (*best, kept by the caller). 1, or 0.
    int32_t SpeedSearch(int32_t* best);

private:
    std::unique_ptr<plat::DriverLink> link_;
};

// --- the adaptor's writer packets ---
// Length, command, address (3 bytes), data.
std::vector<uint8_t> WriterList(uint16_t code, uint32_t address, std::initializer_list<uint8_t> bytes);
std::vector<uint8_t> WriterBlock(uint16_t code, uint32_t address, const uint8_t* data, size_t size);
// Length, command, data: no address.
std::vector<uint8_t> WriterBare(uint16_t code, const uint8_t* data, size_t size);
// One transaction; for a code with a reply, n bytes of that marker into dest. 1 done, 0 failed.
int32_t Exchange(uint16_t code, const std::vector<uint8_t>& packet, uint8_t marker = 0, uint8_t* dest = nullptr,
                 size_t n = 0, int timeoutMs = 1000, const char* caption = "OTPPORT");
// A command whose reply is one status byte: 1 when it is 0.
int32_t StatusCommand(uint16_t code, const std::vector<uint8_t>& packet, int timeoutMs, uint8_t* status = nullptr);

// The adaptor's mutex, opened at load: false when it cannot be had.
bool OpenAdaptorMutex();

} // namespace writerio
