// A download target for the downloader's readers: takes whatever a download sends and reads
// back what was written.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "flashfeed.h"

namespace fuzz {

// The members are public, so a caller can preset the identity, the resource bytes or the
// simulation flag. Calls that have nothing to store or return just report success.
struct FakeTarget : flashfeed::Target {
    hw::IceIdVersion id{0x80, 1, 0xA0, 1, {{0x21, 1}, {0x22, 1}, {0x23, 1}, {0x24, 1}}};
    std::string resource;
    std::map<int, std::string> io;
    bool simulation = false;

    bool Simulation() const override { return simulation; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override { return *out = id, 1; }
    // Indexes outside 0 to 3 give 0 rather than read past the board array.
    int32_t ReadIoType(int32_t board) override { return board >= 0 && board < 4 ? id.ioBoard[board].type : 0; }
    int32_t DownloadCode(int32_t, const char*) override { return 1; }
    int32_t ReadResourceOption(int32_t n, char* b) override {
        // Works on a copy, so the stored bytes keep their length. The resize cuts or pads with
        // zeros: 3 stored bytes read with n = 5 give those 3 and two zeros.
        std::string r = resource;
        r.resize(static_cast<size_t>(n));
        std::memcpy(b, r.data(), r.size());
        return 1;
    }
    int32_t WriteResourceOption(int32_t n, const char* b) override { return resource.assign(b, n), 1; }
    // The first write to a board creates its entry; a later one replaces the whole block.
    int32_t WriteIoOption(int32_t board, int32_t n, const char* b) override { return io[board].assign(b, n), 1; }
    int32_t RegisterProgressCallback(int32_t, hw::ProgressCallback) override { return 1; }
    int32_t UnregisterProgressCallback() override { return 1; }
    int32_t StandAlone(const char*) override { return 1; }
    bool UsbIceConnected() override { return true; }
    void SelectOptionPage(uint16_t) override {}
    bool ReadRealChipIdVer(uint16_t* i, uint8_t* v) override { return *i = 0x1234, *v = 1, true; }
    void DownloadBodyOption(const char*, int32_t) override {}
    void SetSysFreq(float) override {}
};

} // namespace fuzz
