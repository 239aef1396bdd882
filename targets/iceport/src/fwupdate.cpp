/*
 * Replaces the firmware of the debug adapter from an Intel HEX file. The file is first decoded
 * into a fixed-size image, then CFWIAP carries commands and data to the adapter's bootloader over
 * HID. The signature page is erased before any firmware page and the signature is written only
 * after the read-back matches the image, so an update that stops in between leaves no signature.
 * Each stage reports a status number through the notify callback, and the first failing stage ends
 * the run. UpdateAdapterFirmware wraps this with the adapter lock and a window that receives the
 * messages.
 */
#include "fwupdate.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "adapter.h"
#include "machine/iceport.h"
#include "links.h"
#include "ocd.h"

namespace iceport {

namespace {

constexpr size_t kMaxLine = 768;
// Firmware data crosses the link in pieces of this many bytes; only the last piece may be shorter.
constexpr size_t kBlock = 64;
constexpr uint8_t kSignaturePage = 124;
// Both ends are included, which makes 115 pages. The signature page lies just behind them, so the
// erase loop does not touch it.
constexpr uint8_t kFirstPage = 9, kLastPage = 123;

// The position in this table is the status number sent to the notify callback. A new text in the
// middle would shift the later ones, and the bound 12 in FirmwareStatusText and in
// UpdateFirmware's status lambda must follow the last entry.
const char* const kStatus[] = {
    "",
    "Failed to open Hex file!",
    "Failed to connect to QX8OCDS!",
    "Failed to Get Firmware Information!",
    "Failed to Erase FW Signature!",
    "Erasing...",
    "Failed to Erase!",
    "Downloading...",
    "Download Error!",
    "Upload Error!",
    "Verify Failed!",
    "Failed to Write FW Signature!",
    "Update Firmware Success!",
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of one record line after its ':'; false when it is not whole hexadecimal pairs.
bool RecordBytes(std::string_view line, std::vector<uint8_t>* out) {
    // After the colon an even number of characters must remain, as two make a byte.
    if (line.empty() || line[0] != ':' || (line.size() - 1) % 2) return false;
    out->clear();
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The first digit is the high half: "A5" gives 10 << 4 | 5, which is 0xA5.
        out->push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

} // namespace

const char* FirmwareStatusText(int index) { return index >= 0 && index <= 12 ? kStatus[index] : ""; }

// The image must hold kFirmwareSize bytes; those no record covers keep the caller's value. A bad
// line ends the reading, and the result then depends on whether an end record had been seen by
// that point. highestEnd may be null and is counted from kFirmwareBase.
bool ReadFirmwareHex(std::string_view text, uint8_t* image, size_t* highestEnd) {
    bool complete = false;
    uint32_t upper = 0;
    size_t highest = 0;
    std::vector<uint8_t> r;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // A line longer than the reader's buffer is read in pieces; the pieces are no records.
        if (line.size() > kMaxLine) break;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        // A record is a length byte, two address bytes, a type, the data and a checksum, hence the
        // data length plus 5.
        if (!RecordBytes(line, &r) || r.size() < 5 || r.size() != size_t(r[0]) + 5) break;
        // The checksum makes all bytes add up to 0 modulo 256: for ":00000001FF", 0x01 + 0xFF =
        // 0x100, which is 0 in eight bits.
        uint8_t sum = 0;
        for (uint8_t b : r) sum = uint8_t(sum + b);
        if (sum != 0) break;
        uint8_t length = r[0], type = r[3];
        uint32_t address = uint32_t(r[1] << 8 | r[2]);
        const uint8_t* data = r.data() + 4;
        switch (type) {
        case 0: {
            uint64_t absolute = uint64_t(address) + upper;
            // This break leaves only the switch. A record that is not wholly inside the firmware
            // window is skipped without failing the file.
            if (absolute < kFirmwareBase || absolute + length > kFirmwareBase + kFirmwareSize) break;
            size_t offset = size_t(absolute - kFirmwareBase);
            std::memcpy(image + offset, data, length);
            highest = std::max(highest, offset + length);
            break;
        }
        case 1: complete = true; break;
        // A segment base counts in units of 16 bytes: data 10 00 gives 0x10000. It replaces the
        // earlier base, as type 4 does with the upper 16 address bits.
        case 2: upper = uint32_t(length >= 2 ? (data[0] << 8 | data[1]) : 0) * 16; break;
        case 4: upper = uint32_t(length >= 2 ? (data[0] << 8 | data[1]) : 0) << 16; break;
        default: complete = false; break;
        }
    }
    if (highestEnd) *highestEnd = highest;
    return complete;
}

// --- the bootloader channel ---

CFWIAP::~CFWIAP() { Close(); }

bool CFWIAP::Open() {
    Close();
    link_ = plat::OpenHid(hw::kMakerVendorId, hw::kAdapterProductId);
    return link_ != nullptr;
}

void CFWIAP::Close() { link_.reset(); }

// One command is an 8-byte feature report out and one back. It fails at once on a closed link, and
// the reply is meaningful only on true.
bool CFWIAP::Exchange(const uint8_t command[8], uint8_t reply[8]) {
    return link_ && link_->SetFeature(command, 8) && link_->GetFeature(reply, 8);
}

// Waits for a zero first byte, for about half a second at most (50 polls, 10 ms apart). A failed
// read ends the wait immediately.
bool CFWIAP::ReadyPoll() {
    for (int i = 0; i < 50; ++i) {
        uint8_t r[8];
        if (!link_ || !link_->GetFeature(r, 8)) return false;
        if (r[0] == 0) return true;
        OcdSleep(10);
    }
    return false;
}

bool CFWIAP::Information(uint8_t reply[8]) {
    const uint8_t c[8] = {0x31};
    return Exchange(c, reply);
}

bool CFWIAP::HardwareId(uint8_t* id) {
    const uint8_t c[8] = {0x93};
    uint8_t r[8];
    if (!Exchange(c, r)) return false;
    if (id) *id = r[0];
    return true;
}

bool CFWIAP::ErasePage(uint8_t page) {
    const uint8_t c[8] = {0x32, page};
    uint8_t r[8];
    // 0xCD only acknowledges the command; the poll then waits until the adapter is ready again.
    return Exchange(c, r) && r[0] == 0xCD && ReadyPoll();
}

bool CFWIAP::Write(uint16_t address, const uint8_t* data, uint16_t length,
                   const std::function<void(uint32_t, uint32_t)>& progress) {
    // Address and length go low byte first: 0x1200 is sent as 00 12.
    const uint8_t c[8] = {0x33, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    uint8_t r[8];
    if (!Exchange(c, r) || r[0] != 0xCC) return false;
    // For a length of 150, whole is 128 (two blocks) and rest is 22.
    size_t whole = size_t(length) / kBlock * kBlock, rest = length % kBlock;
    for (size_t at = 0; at < whole; at += kBlock) {
        if (progress) progress(uint32_t(at), length);
        if (!link_->WriteData(data + at, kBlock)) return false;
    }
    if (rest) {
        if (progress) progress(uint32_t(length - rest), length);
        if (!link_->WriteData(data + whole, rest)) return false;
    }
    if (!ReadyPoll()) return false;
    if (progress) progress(length, length);
    return true;
}

bool CFWIAP::Read(uint16_t address, uint8_t* data, uint16_t length) {
    const uint8_t c[8] = {0x34, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    uint8_t r[8];
    if (!Exchange(c, r) || r[0] != 0xCB) return false;
    for (size_t at = 0; at < length; at += kBlock)
        if (!link_->ReadData(data + at, std::min(kBlock, size_t(length) - at))) return false;
    // This last report must arrive for the read to succeed, but its contents are not examined.
    return link_->GetFeature(r, 8);
}

bool CFWIAP::WriteSignature() {
    const uint8_t c[8] = {0x35, 0x3D, 0xC2};
    uint8_t r[8];
    return Exchange(c, r) && r[0] == 0xCA && ReadyPoll();
}

// --- the update ---

int32_t UpdateFirmware(const std::string& path, const FirmwareNotify& notify) {
    // Returns 0 only for the success status 12 and 1 for the others, so a failing stage can report
    // and return in one statement.
    auto status = [&](uint32_t index) {
        if (notify) notify(kFirmwareStatusMessage, 0, index);
        return index >= 12 ? 0 : 1;
    };
    auto progress = [&](uint32_t position, uint32_t total) {
        if (notify) notify(kFirmwareProgressMessage, position, total);
    };
    // Gaps in the HEX file stay zero, and they are written and compared like the rest.
    std::vector<uint8_t> image(kFirmwareSize, 0), back(kFirmwareSize, 0);
    std::string text;
    if (FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
        if (!ReadFirmwareHex(text, image.data())) return status(1);
    } else {
        return status(1);
    }
    CFWIAP iap;
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        if (attempt) OcdSleep(500);
        open = iap.Open();
    }
    if (!open) return status(2);
    uint8_t info[8];
    bool ok = false;
    for (int attempt = 0; attempt < 10 && !ok; ++attempt) {
        if (attempt) {
            iap.Close();
            OcdSleep(500);
            // The result can be ignored: without a link the next command fails and counts as one
            // more failed attempt.
            iap.Open();
        }
        ok = iap.Information(info);
    }
    if (!ok) return status(3);
    ok = false;
    for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
        if (attempt) {
            iap.Close();
            OcdSleep(500);
            iap.Open();
        }
        ok = iap.ErasePage(kSignaturePage);
    }
    if (!ok) return status(4);
    ok = false;
    for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
        if (attempt) {
            iap.Close();
            OcdSleep(200);
            iap.Open();
        }
        ok = iap.ErasePage(kSignaturePage);
    }
    status(5);
    for (uint8_t page = kFirstPage; page <= kLastPage; ++page) {
        progress(page, kLastPage - kFirstPage);
        if (!iap.ErasePage(page)) return status(6);
    }
    status(7);
    if (!iap.Write(uint16_t(kFirmwareBase), image.data(), uint16_t(kFirmwareSize), progress)) return status(8);
    if (!iap.Read(uint16_t(kFirmwareBase), back.data(), uint16_t(kFirmwareSize))) return status(9);
    if (back != image) return status(10);
    if (!iap.WriteSignature()) return status(11);
    return status(12);
}

int32_t UpdateAdapterFirmware(const std::string& path, plat::Hwnd window, int32_t lockMs, int32_t sendMs) {
    FirmwareNotify notify;
    // After the first undelivered message the callback goes silent, so an unresponsive window
    // costs one sendMs wait and not one for each progress step.
    if (window)
        notify = [window, sendMs, deaf = false](uint32_t message, uint32_t wParam, uint32_t lParam) mutable {
            if (deaf) return;
            bool delivered = false;
            plat::SendChannelMessage(window, message, wParam, lParam, &delivered, sendMs);
            deaf = !delivered;
        };
    // Held until the function returns, so the lock covers the whole update.
    AdapterLock lock(lockMs);
    if (!lock.held()) {
        // UpdateFirmware has not started, so the failure is reported here, with the same status as
        // an adapter that cannot be opened.
        if (notify) notify(kFirmwareStatusMessage, 0, 2);
        return 1;
    }
    return UpdateFirmware(path, notify);
}

} // namespace iceport
