#include "ocd.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "adapter.h"
#include "links.h"
#include "platform/msgbox.h"

namespace iceport {

namespace {

constexpr uint8_t kAckRequest = 0x8E;
constexpr uint8_t kAckReady = 0xAA;
constexpr int kAckRounds = 30;
constexpr int kResyncRounds = 10;
constexpr size_t kBlock = 64;
// Below this the target counts as unpowered.
constexpr double kPoweredVolts = 1.5;

void RealSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
SleepFn gSleep = RealSleep;
bool gLastOutside = false;

plat::HidLink* Link() { return Adapter().link.get(); }
hw::IceportShared* SharedBlock() { return Adapter().shared; }
int32_t Kind() { return SharedBlock() ? SharedBlock()->adapterKind : 0; }
bool WaitAckOn() { return SharedBlock() && SharedBlock()->waitAck != 0; }
void SetWaitAck(int32_t on) {
    if (SharedBlock()) SharedBlock()->waitAck = on;
}

double Convert(uint16_t raw) { return Kind() == 0 ? raw / 169.5 : raw / 513.6; }

// Reads the 8-byte reply of 0x85: raw value and the outside-supply byte.
bool ReadVoltageReply(uint16_t* raw, uint8_t* outside) {
    if (!SendAdapterCommand8({0x85})) return false;
    if (!AckWhenFlagged()) return false;
    uint8_t r[8];
    if (!ReadAdapterReply(r, 8)) return false;
    *raw = uint16_t(r[0] | r[1] << 8);
    *outside = r[2];
    return true;
}

} // namespace

void SetOcdSleep(SleepFn fn) { gSleep = fn ? fn : RealSleep; }
void OcdSleep(int ms) { gSleep(ms); }

bool SendAdapterCommand(const uint8_t* bytes, size_t n) {
    plat::HidLink* l = Link();
    return l && bytes && n >= 1 && n <= 8 && l->Command(bytes, n);
}

bool SendAdapterCommand(std::initializer_list<uint8_t> bytes) { return SendAdapterCommand(bytes.begin(), bytes.size()); }

bool SendAdapterCommand8(std::initializer_list<uint8_t> bytes) {
    uint8_t c[8] = {};
    size_t i = 0;
    for (uint8_t b : bytes)
        if (i < 8) c[i++] = b;
    return SendAdapterCommand(c, 8);
}

bool ReadAdapterReply(uint8_t* buffer, size_t n) {
    plat::HidLink* l = Link();
    return l && buffer && n >= 1 && n <= 8 && l->Reply(buffer, n);
}

bool ReadAdapterData(uint8_t* buffer, size_t n) {
    plat::HidLink* l = Link();
    return l && (buffer || n == 0) && l->ReadData(buffer, n);
}

bool WriteAdapterData(const uint8_t* data, size_t n) {
    plat::HidLink* l = Link();
    return l && (data || n == 0) && l->WriteData(data, n);
}

int32_t WaitAdapterAck() {
    for (int round = 0; round < kAckRounds; ++round) {
        if (!SendAdapterCommand({kAckRequest})) return 0;
        uint8_t r[8];
        if (!ReadAdapterReply(r, 8)) return 0;
        if (r[0] == kAckReady) return 1;
        OcdSleep(1);
    }
    return 0;
}

int32_t ResyncAdapter() {
    if (!SendAdapterCommand8({0x10})) return 0;
    if (!SendAdapterCommand8({kAckRequest})) return 0;
    for (int round = 0; round < kResyncRounds; ++round) {
        uint8_t r[8];
        if (ReadAdapterReply(r, 8) && r[0] == kAckReady) return 1;
        OcdSleep(10);
    }
    return 0;
}

bool AckWhenFlagged() { return !WaitAckOn() || WaitAdapterAck(); }

int32_t SendDebugConfig(const uint8_t b[6]) {
    return SendAdapterCommand({0x0A, b[0], b[1], uint8_t(2 * b[2]), b[3], b[4], b[5]}) ? 1 : 0;
}

bool ReadIdentify(uint8_t reply[8]) {
    return SendAdapterCommand8({0x83}) && AckWhenFlagged() && ReadAdapterReply(reply, 8);
}

int32_t IdentifyAdapter() {
    uint8_t r[8];
    if (!ReadIdentify(r)) return 0;
    return std::memcmp(r + 4, kOcdSignature, 3) == 0 ? 1 : 0;
}

bool LastReadingWasOutside() { return gLastOutside; }

double ReadTargetVolts(bool warn) {
    uint16_t raw = 0;
    uint8_t outside = 0;
    gLastOutside = false;
    if (!ReadVoltageReply(&raw, &outside)) return -1;
    if (outside == 1 && raw != 0) {
        gLastOutside = true;
        if (warn) plat::MessageBox(kOutsideSupplyText, "ERROR", plat::MB_OK | plat::MB_ICONWARNING);
        return -1;
    }
    return Convert(raw);
}

double ReadTargetVoltsPlain() {
    uint16_t raw = 0;
    uint8_t outside = 0;
    if (!ReadVoltageReply(&raw, &outside)) return -1;
    return Convert(raw);
}

int32_t SetTargetSupply(double volts, bool icp) {
    plat::HidLink* l = Link();
    if (l) SendSupply(*l, volts, icp, Kind());
    return 1;
}

int32_t SetTargetSupplyChecked(double volts, bool warn, bool resync, bool icp) {
    if (volts == 0) {
        SetTargetSupply(0, icp);
        return 0;
    }
    SetTargetSupply(volts, icp);
    double reading = ReadTargetVolts(warn);
    if (resync) ResyncAdapter();
    if (reading < 0) return 0;
    return std::fabs(reading - volts) < 0.1 * volts ? 1 : 2;
}

int32_t OcdConnect(bool on) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    if (!on) return SendAdapterCommand({0x01, 0x00}) ? 1 : 0;
    if (IdentifyAdapter()) return 1;
    static const uint8_t kConfig[6] = {16, 64, 2, 0, 0, 0};
    if (!SendAdapterCommand({0x01, 0x01}) || !ResyncAdapter() || !SendDebugConfig(kConfig)) return 0;
    return IdentifyAdapter();
}

int32_t ConnectWithSupplyCheck(bool on) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    if (on && IdentifyAdapter()) return 1;
    Adapter().externalSupply = 0;
    if (!on) return SendAdapterCommand({0x01, 0x00}) ? 1 : 0;
    SendAdapterCommand({0x04, 0x01});
    OcdSleep(100);
    double volts = ReadTargetVolts(false);
    if (volts < kPoweredVolts) {
        SetWaitAck(0);
        SetTargetSupplyChecked(1.8, true, true, false);
        SetWaitAck(1);
    } else {
        SendAdapterCommand({0x04});
        Adapter().externalSupply = 1;
        if (!SendAdapterCommand({0x01, 0x01}) || !ResyncAdapter()) return 0;
    }
    static const uint8_t kConfig[6] = {16, 64, 2, 0, 0, 0};
    if (!SendDebugConfig(kConfig)) return 0;
    return IdentifyAdapter();
}

int32_t ConnectOnChipDebug(bool openOnly) {
    AdapterLock lock;
    if (!lock.held()) return 0;
    AdapterProcess& a = Adapter();
    uint16_t vendor = a.pollingVendorId ? a.pollingVendorId : hw::kMakerVendorId;
    uint16_t product = a.pollingVendorId ? a.pollingProductId : hw::kAdapterProductId;
    if (!OpenAdapter(vendor, product, nullptr, -1)) return 0;
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(a.handle));
    if (setenv("QXUICE", text, 1) != 0) return 0;
    if (openOnly) return 1;
    if (ConnectWithSupplyCheck(true)) return 1;
    for (double v = 1.7; v < 5.5; v += 1.0) {
        SetWaitAck(0);
        SetTargetSupplyChecked(v, false, true, false);
        SetWaitAck(1);
        if (OcdConnect(true)) return 1;
    }
    SetTargetSupplyChecked(0, true, true, false);
    return 0;
}

bool ReadFirmwareVersion(uint16_t* version) {
    AdapterLock lock;
    uint8_t r[8];
    if (!lock.held() || !SendAdapterCommand({0x8F}) || !ReadAdapterReply(r, 8)) return false;
    if (version) *version = uint16_t(r[0] | r[1] << 8);
    return true;
}

int32_t HasExternalVdd() {
    for (int i = 0; i < 3; ++i)
        if (ReadTargetVolts(false) < kPoweredVolts) return 0;
    return 1;
}

int32_t IcpHasExternalVdd() {
    SendAdapterCommand({0x04, 0x01});
    OcdSleep(100);
    if (ReadTargetVoltsPlain() < kPoweredVolts) return 0;
    SendAdapterCommand({0x04});
    return 1;
}

bool OcdReadMemory(void* buffer, uint8_t space, uint32_t address, int32_t bytes, bool inWords) {
    if (bytes < 0 || bytes > 0xFFFF * (inWords ? 2 : 1) || (!buffer && bytes)) return false;
    uint16_t count = uint16_t(inWords ? bytes / 2 : bytes);
    if (!SendAdapterCommand8({0x87, space, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                              uint8_t(address >> 24), uint8_t(count), uint8_t(count >> 8)}))
        return false;
    return ReadAdapterData(static_cast<uint8_t*>(buffer), size_t(bytes));
}

bool OcdWriteMemory(const void* data, uint8_t space, uint32_t address, int32_t bytes, bool inWords) {
    if (bytes < 0 || bytes > 0xFFFF * (inWords ? 2 : 1) || (!data && bytes)) return false;
    uint16_t count = uint16_t(inWords ? bytes / 2 : bytes);
    if (!SendAdapterCommand8({0x08, space, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                              uint8_t(address >> 24), uint8_t(count), uint8_t(count >> 8)}))
        return false;
    if (!AckWhenFlagged()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t whole = size_t(bytes) / kBlock * kBlock;
    for (size_t at = 0; at < whole; at += kBlock)
        if (!WriteAdapterData(p + at, kBlock) || !WaitAdapterAck()) return false;
    size_t rest = size_t(bytes) % kBlock;
    if (rest && (!WriteAdapterData(p + whole, rest) || !WaitAdapterAck())) return false;
    return true;
}

bool OcdWriteRegister(uint8_t reg, uint8_t bits, uint32_t value, uint8_t flag) {
    return SendAdapterCommand8({0x0C, reg, bits, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                uint8_t(value >> 24), flag}) &&
           WaitAdapterAck();
}

uint32_t OcdReadRegister(uint8_t reg, uint8_t bits, int32_t* ok) {
    uint8_t r[4];
    bool good = SendAdapterCommand({0x8D, reg, bits}) && AckWhenFlagged() && ReadAdapterReply(r, 4);
    if (ok) *ok = good ? 1 : 0;
    return good ? uint32_t(r[0] | r[1] << 8 | r[2] << 16 | uint32_t(r[3]) << 24) : 0;
}

} // namespace iceport
