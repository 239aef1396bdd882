#include "programming/burncmd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "programming/hidlink.h"
#include "programming/writerwire.h"

namespace burncmd {

namespace {

using hidlink::HidHandle;
using Clock = std::chrono::steady_clock;

struct Module {
    std::recursive_mutex lock;  // every transaction and every change of the slots
    HidHandle slots[kMaxWriters] = {};
    HidHandle current = nullptr;
    int count = 0;
    int index = 0;
    uint16_t vendorId = hw::kMakerVendorId;
    std::string settingsDir;
    uint32_t pollDeadlineMs = 100000;
};

Module& M() {
    static Module m;
    return m;
}

std::atomic<int> gProgress{0};

using Guard = std::lock_guard<std::recursive_mutex>;

using writerwire::Put24;
using writerwire::Sleep;
using writerwire::Sum16;

int PollStatus(HidHandle h, uint8_t kind, uint32_t expectedSum) {
    return writerwire::PollStatus(h, kind, expectedSum, M().pollDeadlineMs);
}

int SendCommand(HidHandle h, const uint8_t cmd[8], int attempts) {
    return writerwire::SendCommand(h, cmd, attempts, M().pollDeadlineMs);
}

int Transfer(bool download, uint8_t type, uint32_t length, uint8_t* data, uint8_t sub) {
    Guard g(M().lock);
    HidHandle h = M().current;
    uint8_t cmd[8] = {uint8_t(download ? 0x01 : 0x82), type};
    Put24(cmd + 2, length);
    cmd[5] = sub;
    if ((!data && length) || length > 0xFFFFFF) return kNoAnswer;
    if (int r = SendCommand(h, cmd, type == 1 ? 30 : 10)) return r;
    gProgress = 0;
    for (uint32_t done = 0; done < length;) {
        size_t n = std::min<uint32_t>(64, length - done);
        bool ok = download ? hidlink::QX_WriteUSB(h, data + done, n) : hidlink::QX_ReadUSB(h, data + done, n);
        if (!ok) {
            gProgress = -1;
            return kNoAnswer;
        }
        done += uint32_t(n);
        gProgress = int(double(done) / double(length) * 100.0);
    }
    const uint32_t sum = length ? Sum16(data, length) : 0;
    Sleep(30);
    return PollStatus(h, 2, sum);
}

int Area(uint8_t code, uint8_t type, uint32_t offset, uint32_t size) {
    Guard g(M().lock);
    uint8_t cmd[8] = {code, type};
    Put24(cmd + 2, size);
    Put24(cmd + 5, offset);
    return SendCommand(M().current, cmd, 1);
}

int Plain(uint8_t code) {
    Guard g(M().lock);
    const uint8_t cmd[8] = {code};
    return SendCommand(M().current, cmd, 1);
}

// The slot a writer number names; null for numbers outside 1..8.
HidHandle Slot(uint8_t writer) { return writer >= 1 && writer <= kMaxWriters ? M().slots[writer - 1] : nullptr; }

int Set(uint8_t writer, const uint8_t cmd[8]) {
    Guard g(M().lock);
    HidHandle h = Slot(writer);
    if (!h) return kNoAnswer;
    return SendCommand(h, cmd, 10);
}

int Get(uint8_t sub, uint8_t b2, uint8_t b3, uint8_t* buffer64) {
    Guard g(M().lock);
    return writerwire::Get(M().current, sub, b2, b3, buffer64, M().pollDeadlineMs);
}

// Query sub-codes 4 and 5: one send, one acknowledge.
int Query(uint8_t sub, uint8_t ack[8]) { return writerwire::Query(M().current, sub, ack); }

void CloseAll() {
    writerwire::CloseSlots(M().slots, kMaxWriters);
    M().current = nullptr;
}

} // namespace

void SetVendorId(uint16_t vendorId) {
    Guard g(M().lock);
    M().vendorId = vendorId;
}
uint16_t VendorId() {
    Guard g(M().lock);
    return M().vendorId;
}
void SetSettingsDir(const std::string& dir) {
    Guard g(M().lock);
    M().settingsDir = dir;
}
void SetPollDeadlineMs(uint32_t ms) {
    Guard g(M().lock);
    M().pollDeadlineMs = ms;
}

int ConnectToWriter() {
    Guard g(M().lock);
    Module& m = M();
    // Every handle open from before is closed, not only when one is current: a new search never
    // leaves an old device open behind it.
    CloseAll();
    m.count = 0;
    for (const WriterProduct& p : kWriterProducts) {
        // 0x8044 is looked for only when 0x8043 found nothing, as both give the same result.
        HidHandle h = nullptr;
        bool ok = hidlink::QX_FindHidFirstDevice(m.vendorId, p.productId, &h);
        if (ok && !h) {
            if (p.productId == 0x8009 || p.productId == 0x8007) return kNoWriter;
            continue;
        }
        if (!ok) continue;
        m.slots[0] = h;
        m.current = h;
        m.index = 0;
        m.count = 1;
        while (m.count < kMaxWriters) {
            HidHandle next = nullptr;
            if (!hidlink::QX_FindHidNextDevice(&next) || !next) break;
            m.slots[m.count++] = next;
        }
        return p.result;
    }
    return kNoWriter;
}

int DisConnectWriter() {
    Guard g(M().lock);
    CloseAll();
    return 0;
}

int SelectWriter(int number) {
    Guard g(M().lock);
    Module& m = M();
    if (number < 1 || number > m.count) return kNoAnswer;
    m.index = number - 1;
    m.current = m.slots[m.index];
    return 0;
}

int GetNumberOfWriter() {
    Guard g(M().lock);
    return M().count;
}

int GetCurrentWriter() {
    Guard g(M().lock);
    return M().count == 0 ? 0 : M().index + 1;
}

bool CurrentWriterPresent() {
    Guard g(M().lock);
    return hidlink::QX_DevicePresent(M().current);
}

std::string WriterIdentity(const uint8_t* info, size_t size) {
    if (!info || size < 312) return {};
    char b[32];
    std::snprintf(b, sizeof b, "%d%d%d%d", info[308], info[309], info[310], info[311]);
    return b;
}

int AdjustWriter() {
    Guard g(M().lock);
    Module& m = M();
    const std::string dir = m.settingsDir.empty() ? plat::SelfExeDir() : m.settingsDir;
    const std::string file = plat::JoinPath(dir, "WriterSetting.ini");
    const int fileCount = std::atoi(plat::ini::GetString(file, "Setting", "count", "0", 100).c_str());
    if (fileCount <= 0) return 0;
    const int n = std::min(fileCount, m.count);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back(plat::ini::GetString(file, "Setting", "Writer" + std::to_string(i), "0", 100));
    // Each writer claims the first position whose name is its identity and that no writer before
    // it claimed; the writers that claimed none fill the free positions in their old order. The
    // slots stay a permutation of the writers: no writer in two slots, none lost.
    HidHandle old[kMaxWriters];
    std::copy(std::begin(m.slots), std::end(m.slots), old);
    std::vector<int> claimed(size_t(m.count), -1);
    std::vector<bool> taken(size_t(kMaxWriters), false);
    for (int k = 0; k < m.count; ++k) {
        m.current = old[k];
        uint8_t info[312] = {};
        if (UploadToPC(15, sizeof info, info, 0) != kOk) continue;
        const std::string id = WriterIdentity(info, sizeof info);
        for (int p = 0; p < n; ++p) {
            if (taken[size_t(p)] || strcasecmp(names[size_t(p)].c_str(), id.c_str()) != 0) continue;
            claimed[size_t(k)] = p;
            taken[size_t(p)] = true;
            break;
        }
    }
    int free = 0;
    for (int k = 0; k < m.count; ++k) {
        int p = claimed[size_t(k)];
        if (p < 0) {
            while (taken[size_t(free)]) ++free;
            p = free;
            taken[size_t(p)] = true;
        }
        m.slots[p] = old[k];
    }
    // Commands go to the writer GetCurrentWriter names.
    m.current = m.slots[m.index];
    return 1;
}

void ResetWriter() {
    Guard g(M().lock);
    const uint8_t cmd[8] = {0x00, 6};
    hidlink::QX_SetUSBCmd(M().current, 8, cmd);
}

int DownloadToFlash(uint8_t dataType, uint32_t length, const uint8_t* data, uint8_t subType) {
    return Transfer(true, dataType, length, const_cast<uint8_t*>(data), subType);
}
int UploadToPC(uint8_t dataType, uint32_t length, uint8_t* data, uint8_t subType) {
    return Transfer(false, dataType, length, data, subType);
}
int GetTransProgress() { return gProgress; }

int Write(uint8_t t, uint32_t o, uint32_t s) { return Area(0x04, t, o, s); }
int Verify(uint8_t t, uint32_t o, uint32_t s) { return Area(0x06, t, o, s); }
int Read(uint8_t t, uint32_t o, uint32_t s) { return Area(0x08, t, o, s); }
int BlankCheck(uint8_t t, uint32_t o, uint32_t s) { return Area(0x0A, t, o, s); }
int Erase(uint8_t t, uint32_t o, uint32_t s) {
    Guard g(M().lock);
    const uint8_t cmd[8] = {0x0C, t, uint8_t(o), uint8_t(o >> 8), uint8_t(s), uint8_t(s >> 8)};
    return SendCommand(M().current, cmd, 1);
}
int WriteAll() { return Plain(0x05); }
int VerifyAll() { return Plain(0x07); }
int ReadAll() { return Plain(0x09); }
int BlankCheckAll() { return Plain(0x0B); }
int EraseAll() { return Plain(0x0D); }
int Auto() { return Plain(0x0E); }
int LockAll() { return Plain(0x0F); }
int RubAway() { return Plain(0x10); }
int LDO_Calibration() { return Plain(0x16); }
int RC_Calibration() { return Plain(0x17); }
int Temp_Calibration() { return Plain(0x18); }

int GetWriterVersion(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra) {
    return GetWriterVersionEX(version, purpose, type, extra, nullptr);
}

int GetWriterVersionEX(uint16_t* version, uint16_t* purpose, uint8_t* type, uint8_t* extra, uint8_t* minimum) {
    Guard g(M().lock);
    uint8_t ack[8];
    if (int r = Query(4, ack)) return r;
    if (version) *version = uint16_t(ack[0] | ack[1] << 8);
    if (type) *type = ack[2];
    if (purpose) *purpose = uint16_t(ack[3] | ack[4] << 8);
    if (extra) *extra = ack[5];
    if (minimum) *minimum = ack[6];
    return kOk;
}

int GetRomFlag(uint8_t* flags) {
    Guard g(M().lock);
    uint8_t ack[8];
    if (int r = Query(5, ack)) return r;
    if (flags) *flags = ack[0];
    return kOk;
}

int GetWriterStatus(uint8_t status[8]) {
    Guard g(M().lock);
    const uint8_t cmd[8] = {0x00, 3};
    uint8_t ack[8];
    if (int r = writerwire::Exchange(M().current, cmd, 100, ack)) return r;
    if (status) std::memcpy(status, ack, 8);
    return kOk;
}

int CheckDevice(uint16_t* deviceType) {
    Guard g(M().lock);
    return writerwire::CheckDevice(M().current, deviceType, M().pollDeadlineMs);
}

int ZezeVeduReset(uint8_t a, uint8_t b, uint8_t c) {
    Guard g(M().lock);
    const uint8_t cmd[8] = {0x11, a, b, c};
    // The status poll that follows decides the result, whatever the send gave.
    hidlink::QX_SetUSBCmd(M().current, 8, cmd);
    return PollStatus(M().current, 1, 0);
}

int TestMachine(uint8_t writer, uint8_t start) {
    const uint8_t cmd[8] = {0x13, start};
    return Set(writer, cmd);
}

int WriteIC(uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64) {
    Guard g(M().lock);
    return writerwire::WriteIC(M().current, dataType, offset, size, icData, block64, M().pollDeadlineMs);
}

int SetPower(uint8_t writer, uint8_t powerType, uint8_t value) {
    const uint8_t cmd[8] = {0x15, 0, powerType, value};
    return Set(writer, cmd);
}
int SetIO(uint8_t writer, uint8_t value) {
    const uint8_t cmd[8] = {0x15, 1, value};
    return Set(writer, cmd);
}
int SetI2C(uint8_t writer, uint8_t value) {
    const uint8_t cmd[8] = {0x15, 3, value};
    return Set(writer, cmd);
}
int SetRAM(uint8_t writer, uint16_t address, uint8_t count, const uint8_t* data) {
    uint8_t cmd[8];
    if (!writerwire::RamCommand(address, count, data, cmd)) return kNoAnswer;
    return Set(writer, cmd);
}
int GetPower(uint8_t, uint8_t powerType, uint8_t* buffer64) { return Get(0, powerType, 0, buffer64); }
int GetRAM(uint8_t, uint16_t address, uint8_t count, uint8_t* buffer64) {
    return Get(2, uint8_t(address), writerwire::RamCountByte(address, count), buffer64);
}
int GetIO(uint8_t, uint8_t* value) {
    uint8_t b[64] = {};
    int r = Get(1, 0, 0, b);
    if (value) *value = b[0];
    return r;
}
int GetCheckIC(uint8_t, uint8_t* buffer64) { return Get(3, 0, 0, buffer64); }
int GetI2C(uint8_t, uint8_t* buffer64) { return Get(4, 0, 0, buffer64); }
int GetSpi(uint8_t, uint8_t* buffer64) { return Get(5, 0, 0, buffer64); }
int GetFlashID(uint8_t, uint8_t* buffer64) { return Get(6, 0, 0, buffer64); }

uint32_t GetDeviceInfo(uint8_t info[8]) {
    Guard g(M().lock);
    return writerwire::GetDeviceInfo(M().current, info);
}

uint32_t EraseFWPage(uint32_t page) {
    Guard g(M().lock);
    HidHandle h = M().current;
    if (!h) return kNoAnswer;
    uint8_t r[9] = {0x00, 0x32, uint8_t(page)};
    hidlink::QX_SetFeature(h, r, 9);
    hidlink::QX_GetFeature(h, r, 9);
    // The writer answers 0xFF while it erases; a writer that never stops is given up after 2 s.
    const auto deadline = Clock::now() + std::chrono::milliseconds(2000);
    while (r[1] == 0xFF && Clock::now() < deadline)
        if (!hidlink::QX_GetFeature(h, r, 9)) break;
    return 0;
}

uint32_t WriteFW(uint32_t address, uint32_t length, const uint8_t* data) {
    Guard g(M().lock);
    return writerwire::WriteFW(M().current, address, length, data);
}

uint32_t ReadFW(uint32_t address, uint32_t length, uint8_t* data) {
    Guard g(M().lock);
    return writerwire::ReadFW(M().current, address, length, data);
}

uint32_t WriteSignature(uint32_t first, uint32_t second) {
    Guard g(M().lock);
    return writerwire::WriteSignature(M().current, first, second);
}

} // namespace burncmd
