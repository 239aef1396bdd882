#include "adapter.h"

#include <signal.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "links.h"

namespace iceport {

namespace {

// Truncation toward zero that stays defined for any input.
int64_t Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 1e15) return int64_t(1e15);
    if (v <= -1e15) return -int64_t(1e15);
    return int64_t(v);
}

void PutLe16(uint8_t* p, int64_t v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8 & 0xFF);
}

bool ProcessAlive(uint32_t pid) { return pid != 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

std::array<uint8_t, 8> AreaCommand(uint8_t code, uint16_t offset, uint16_t length) {
    return {code, uint8_t(offset), uint8_t(offset >> 8), uint8_t(length), uint8_t(length >> 8), 0, 0, 0};
}

} // namespace

bool DataRangeAllowed(uint16_t offset, uint16_t length) { return size_t(offset) + length <= kDataAreaLimit; }

bool AppendOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId) {
    if (s.openerCount < 0 || s.openerCount >= hw::kMaxOpeners) return false;
    s.openers[s.openerCount++] = {handle, processId};
    return true;
}

bool RemoveOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId) {
    int n = s.openerCount < 0 ? 0 : s.openerCount > hw::kMaxOpeners ? hw::kMaxOpeners : s.openerCount;
    for (int i = 0; i < n; ++i) {
        // Handle values are per process, so another process may hold the same value.
        if (s.openers[i].handle != handle || s.openers[i].processId != processId) continue;
        for (int j = i; j + 1 < n; ++j) s.openers[j] = s.openers[j + 1];
        s.openers[n - 1] = {};
        s.openerCount = n - 1;
        return true;
    }
    return false;
}

void DropEndedOpeners(hw::IceportShared& s) {
    int n = s.openerCount < 0 ? 0 : s.openerCount > hw::kMaxOpeners ? hw::kMaxOpeners : s.openerCount;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (ProcessAlive(s.openers[i].processId)) s.openers[kept++] = s.openers[i];
    for (int i = kept; i < n; ++i) s.openers[i] = {};
    s.openerCount = kept;
}

std::array<uint8_t, 8> SupplyCommand(double v, bool icp, int32_t kind) {
    if (v == 0) return {0x04, 0x00, 0x00, 0x02, 0, 0, 0, 0};
    std::array<uint8_t, 8> c{0x04, 0x02, 0, 0, 0, 0, 0, 0};
    bool isolated = kind == 3 || kind == 4;
    if (isolated) {
        PutLe16(&c[2], Trunc((v - 1.25) * 4096 * 0.198));
    } else {
        double k = v >= 4 ? 0.68 : v >= 3 ? 0.64 : v >= 1.7 ? 0.60 : v >= 1 ? 0.56 : 6.0;
        c[2] = uint8_t(Trunc(256 - (v + k - 1.25) * 50.722610722610725) & 0xFF);
        c[3] = 100;
    }
    double level = isolated   ? v * 513.6
                   : kind == 0 ? v * 0.4137931034482759 * 409.6
                               : v * 0.4137931034482759 * 1241.2121212121212;
    PutLe16(&c[4], Trunc(level));
    c[6] = icp ? 0xAA : 0;
    return c;
}

bool SendSupply(plat::HidLink& link, double volts, bool icp, int32_t kind) {
    auto c = SupplyCommand(volts, icp, kind);
    return link.Command(c.data(), c.size());
}

bool ReadDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, uint8_t* out) {
    auto c = AreaCommand(0xBC, offset, length);
    return link.Command(c.data(), c.size()) && link.ReadData(out, length);
}

bool WriteDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, const uint8_t* data) {
    auto c = AreaCommand(0x3D, offset, length);
    return link.Command(c.data(), c.size()) && link.WriteData(data, length);
}

} // namespace iceport
