#include "icpengine/machine.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "icptext/icptext.h"
#include "programming/burncmdlink.h"

namespace icpengine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kChunk = 0xFF00;
constexpr uint8_t kVoiceArea = 87;
constexpr char kAdapterBusy[] = "Adapter busy";
constexpr char kAdapterDisconnected[] = "Tapbridge is Disconnected";

// One look at the adapter's status: false when the query itself failed. `tell`: a failed query is
// reported with the text of its result (an adapter that does not answer: "Command Timeout"; one
// that has gone: "Tapbridge is Disconnected"), so that a run that stops there says why.
bool QueryStatus(int* status, bool tell = false) {
    uint8_t answer[8] = {254};
    const int r = burncmdlink::GetWriterStatus(answer);
    if (r != burncmdlink::kOk) {
        if (tell) ReportStatusCode(r);
        return false;
    }
    *status = answer[0];
    return true;
}

} // namespace

std::string StatusCodeText(int code) {
    switch (code) {
    case 33: return "Blank check error";
    case 38: return "Flash rom format error";
    case 40: return "Erase error";
    case 41: return "Download fail";
    case 42: return "Upload fail";
    case 45: return "RC calibration fail";
    case 48: return "Initial block error";
    case 50: return "Chip is lock";
    case 52: return "Failed to enter programming mode,check IC or wiring connection";
    case 53: return "Checksum transmitted through the USB failure";
    case 54: return "LIRC calibration failed!";
    case 55: return "MIRC calibration failed!";
    case 81: return "Set Power failure";
    case 83: return "This IC is restricted to use and cannot be operated";
    case 92: return "Temperature calibration fail";
    case 93: return "The temperature calibration board is not connected";
    case 128: return "IAP Command Failed";
    case 129: return "IAP UnKnown Error";
    case 130: return "IAP Command Erase error";
    case 144: return "Target Board Power is Detected ! Please remove this power to protect IC !";
    case 254: return "Command Timeout";
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "Unknown Status(%d).", code);
        return text;
    }
    }
}

void ReportStatusCode(int code) {
    // No answer from an adapter whose device has gone is a disconnect, not a time-out.
    if (code == burncmdlink::kNoAnswer && !burncmdlink::CurrentWriterPresent()) {
        icptext::IcpReportError(kAdapterDisconnected);
        return;
    }
    icptext::IcpReportError(StatusCodeText(code).c_str());
}

std::vector<Chunk> TransferChunks(uint8_t area, uint32_t length, uint32_t address) {
    std::vector<Chunk> chunks;
    for (uint32_t offset = 0; offset < length; offset += kChunk) {
        Chunk c;
        c.offset = offset;
        c.length = std::min(kChunk, length - offset);
        c.address = address + (area == kVoiceArea ? offset : offset / 2);
        chunks.push_back(c);
    }
    return chunks;
}

std::vector<Segment> ProgramSegments(const std::vector<uint8_t>& image, size_t pageSize) {
    auto blank = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (image[i]) return false;
        return true;
    };
    std::vector<Segment> out;
    if (image.size() <= pageSize) {
        if (!image.empty() && !blank(0, image.size())) out.push_back({0, uint32_t(image.size())});
        return out;
    }
    for (size_t at = 0; at < image.size(); at += pageSize) {
        size_t n = std::min(pageSize, image.size() - at);
        if (blank(at, n)) continue;
        if (!out.empty() && out.back().offset + out.back().length == at)
            out.back().length += uint32_t(n);
        else
            out.push_back({uint32_t(at), uint32_t(n)});
    }
    return out;
}

void Machine::SetHandle(hidlink::HidHandle handle) { burncmdlink::SetWriterHandle(handle); }
void Machine::SetFirmwareKind(uint8_t kind) { burncmdlink::SetFWType(kind); }

void Machine::AnnounceRange(int total) {
    if (progress) progress(kProgressRange, total);
}

void Machine::Position(int value) {
    if (progress) progress(kProgressPosition, value);
}

bool Machine::WaitStatus(int* status, bool tell) {
    // The adapter is asked again at once while it is busy; one that never stops being busy is
    // given up after its own command time-out, so that a run cannot hang on it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(busyDeadlineMs);
    while (true) {
        if (!QueryStatus(status, tell)) {
            *status = -1;  // no status had, which is not a busy adapter
            return false;
        }
        if (*status != kStatusBusy) return true;
        if (Clock::now() >= deadline) {
            icptext::IcpReportError(kAdapterBusy);
            return false;
        }
        if (pump) pump();
    }
}

int Machine::PreChecked(const std::function<int()>& command) {
    // Its positions 0 and 100 are of a range of its own, not of the last transfer's bytes.
    AnnounceRange(100);
    Position(0);
    int status = 0;
    if (!QueryStatus(&status, true)) return kStatusBusy;
    // A busy or silent adapter is not sent the command, and nothing is said of it here.
    if (status == kStatusNone || status == kStatusBusy) return kStatusBusy;
    if (status != kStatusReady) {
        ReportStatusCode(status);
        return status;
    }
    int r = command();
    Position(100);
    return r;
}

int Machine::EraseArea(uint8_t area) {
    return PreChecked([&] { return burncmdlink::Erase(area, 0, 0); });
}

int Machine::PageEraseVoice(uint8_t area, uint16_t first, uint16_t second) {
    return PreChecked([&] { return burncmdlink::PageEraseVoice(area, first, second); });
}

int Machine::Transfer(bool write, uint8_t area, uint8_t* data, uint32_t length, uint32_t address, bool bulk) {
    Position(0);
    int status = 0;
    if (!WaitStatus(&status, true)) return kStatusBusy;
    if (status == kStatusNone) {
        icptext::IcpReportError("Unknown Error!");
        return kStatusBusy;
    }
    if (status != kStatusReady) {
        ReportStatusCode(status);
        return status;
    }
    std::atomic<int> result{kStatusBusy};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const Chunk& c : TransferChunks(area, length, address)) {
            result = kStatusBusy;
            int r;
            if (write)
                r = bulk ? burncmdlink::DownloadToFlashWinUSB(area, c.length, data + c.offset, c.address, c.offset, length)
                         : burncmdlink::DownloadToFlash(area, c.length, data + c.offset, c.address, c.offset, length);
            else
                r = bulk ? burncmdlink::UploadToPCWinUSB(area, c.length, data + c.offset, c.address, c.offset, length)
                         : burncmdlink::UploadToPC(area, c.length, data + c.offset, c.address, c.offset, length);
            result = r;
            if (r != 0) break;
        }
        if (length == 0) result = 0;
        done = true;
    });
    while (true) {
        if (pump) pump();
        const bool finished = done;
        const int r = result;
        if (!finished) {
            if (r == kStatusBusy) Position(burncmdlink::GetTransProgress());
            continue;
        }
        worker.join();
        if (r == 0) {
            Position(int(length));  // the bar full at the end, whatever the last look saw
            return 0;
        }
        ReportStatusCode(r);
        return kStatusBusy;
    }
}

int Machine::WriteArea(uint8_t area, const uint8_t* data, uint32_t length, uint32_t address, bool bulk) {
    return Transfer(true, area, const_cast<uint8_t*>(data), length, address, bulk);
}

int Machine::ReadArea(uint8_t area, uint8_t* data, uint32_t length, uint32_t address, bool bulk) {
    return Transfer(false, area, data, length, address, bulk);
}

int Machine::VoicePower(int mode, int extra) {
    int r = burncmdlink::PowerOnOff_Voice(mode, extra);
    if (r) ReportStatusCode(r);
    return r;
}

int Machine::TemperatureCalibration() {
    int r = int(burncmdlink::Temperature_Calibration());
    if (r) ReportStatusCode(r);
    return r;
}

int Machine::SetVoiceVolume() {
    int r = int(burncmdlink::SetVoiceVolume());
    if (r) ReportStatusCode(r);
    return r;
}

bool Machine::Lock(uint8_t word, uint8_t value) {
    if (burncmdlink::LockChip(word, value) != 0) return false;
    for (int round = 0; round < 10; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 0;
        if (!QueryStatus(&status)) return false;
        if (status == kStatusReady) return true;
        if (status != kStatusBusy) return false;
    }
    return false;
}

bool Machine::UseAdapterSupply() { return burncmdlink::SetTagerPower() == 0; }

bool Machine::EnumWinUsb(uint16_t vendorId, uint16_t productId, const std::string& interfaceId) {
    return burncmdlink::EnumWinUSBDev(vendorId, productId, interfaceId.c_str()) != 0;
}

void Machine::FreeWinUsb() { burncmdlink::FreeWinUSBDev(); }

void Machine::CheckStatus(bool* abort) {
    int status = 0;
    if (!WaitStatus(&status)) {
        // A failed query goes on (the next command tells); a wait that ran out ends the run.
        if (status == kStatusBusy) *abort = true;
        return;
    }
    if (status == kStatusReady || status == kStatusNone) return;
    ReportStatusCode(status);
    *abort = true;
}

} // namespace icpengine
