// The job's adapter machine: every adapter command of a programming run, through the adapter
// library, with the adapter status checks around them. Area transfers run on a worker thread in
// chunks while the calling thread keeps its own work going (`pump`) and passes the progress on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programming/hidlink.h"

namespace icpengine {

// The progress messages of the transfers: the range (0 to a total) and a position.
inline constexpr uint32_t kProgressRange = 272, kProgressPosition = 273;

// The adapter's status after a command: 0 ready, 255 busy, 253 no status, else an error code.
inline constexpr int kStatusReady = 0, kStatusNone = 253, kStatusBusy = 255;

// The text of an adapter status code, "Unknown Status(<code>)." for a code without one.
std::string StatusCodeText(int code);
// Reports the code's text as an error; no answer (254) from an adapter whose device has gone is
// reported as its disconnect.
void ReportStatusCode(int code);

// One call of an area transfer: at most 0xFF00 bytes; area 87 counts its address in bytes, every
// other area in words.
struct Chunk {
    uint32_t offset = 0, length = 0, address = 0;
};
std::vector<Chunk> TransferChunks(uint8_t area, uint32_t length, uint32_t address);

// The parts of a program image that are sent: pages of `pageSize` bytes that are all 0x00 are
// left out and the others merged into runs; an image of at most one page goes whole unless it is
// all 0x00.
struct Segment {
    uint32_t offset = 0, length = 0;
};
std::vector<Segment> ProgramSegments(const std::vector<uint8_t>& image, size_t pageSize);

class Machine {
public:
    // Where the progress messages go (wParam, then the position or the range's end); unset,
    // nothing is sent.
    std::function<void(uint32_t wParam, int value)> progress;
    // Run on the calling thread between its looks at a running transfer or a busy adapter.
    std::function<void()> pump;
    // How long one status wait goes on while the adapter stays busy before it gives up with
    // "Adapter busy" (the adapter's own command time-out).
    uint32_t busyDeadlineMs = 100000;

    void SetHandle(hidlink::HidHandle handle);
    void SetFirmwareKind(uint8_t kind);
    void AnnounceRange(int total);

    // 0 on success; 255 when the status could not be had or the adapter was busy or silent; an
    // adapter error code otherwise (its text reported). An erase that finds the adapter busy or
    // silent says nothing of it.
    int EraseArea(uint8_t area);
    int PageEraseVoice(uint8_t area, uint16_t first, uint16_t second);
    int WriteArea(uint8_t area, const uint8_t* data, uint32_t length, uint32_t address, bool bulk);
    int ReadArea(uint8_t area, uint8_t* data, uint32_t length, uint32_t address, bool bulk);
    // Non-zero results are reported.
    int VoicePower(int mode, int extra);
    int TemperatureCalibration();
    int SetVoiceVolume();
    // The lock command, then up to ten looks at the status 10 ms apart; true when it came ready.
    bool Lock(uint8_t word, uint8_t value);
    // Switches the target to the adapter's supply.
    bool UseAdapterSupply();
    bool EnumWinUsb(uint16_t vendorId, uint16_t productId, const std::string& interfaceId);
    void FreeWinUsb();
    // The check after a command: an adapter error is reported and sets *abort.
    void CheckStatus(bool* abort);

private:
    // The status once the adapter is no longer busy; false when it could not be had in time
    // (`tell`: a query that failed is reported).
    bool WaitStatus(int* status, bool tell = false);
    int Transfer(bool write, uint8_t area, uint8_t* data, uint32_t length, uint32_t address, bool bulk);
    void Position(int value);
    int PreChecked(const std::function<int()>& command);
};

} // namespace icpengine
