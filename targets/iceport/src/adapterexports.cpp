// The adapter exports: one adapter connection shared by every process on the machine under the
// mutex "Mutex_For_ShareMemory", the adapter's data area through the shared cache, the target
// supply switches, and the on-chip debug exports that use the adapter without a debug target.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "adapter.h"
#include "cocds.h"
#include "frame.h"
#include "fwupdate.h"
#include "links.h"
#include "ocd.h"
#include "platform/export.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "virtual/tapbridge.h"

using namespace iceport;

namespace {

// Warnings shown before a mode switch gives up on a target that stays powered from outside.
constexpr int kOutsideSupplyTries = 50;

int32_t SendLocked(std::initializer_list<uint8_t> bytes) {
    AdapterLock lock;
    return lock.held() && SendAdapterCommand(bytes) ? 1 : 0;
}

// The current debug target when it is the on-chip debug one.
COCDSEmulator* OnChipTarget() {
    Frame& f = ThisProcess();
    return f.machineIsOurs ? dynamic_cast<COCDSEmulator*>(f.machine) : nullptr;
}

// For the bootloader channel (feature reports): this process's adapter handle when it has one,
// else a handle of its own on the adapter for the call.
struct FeatureChannel {
    FeatureChannel() {
        if (!Adapter().link) own = plat::OpenHid(hw::kMakerVendorId, hw::kAdapterProductId);
        link = Adapter().link ? Adapter().link.get() : own.get();
    }
    bool Exchange(std::initializer_list<uint8_t> command, uint8_t reply[8]) {
        uint8_t c[8] = {};
        size_t i = 0;
        for (uint8_t b : command) c[i++] = b;
        return link && link->SetFeature(c, 8) && link->GetFeature(reply, 8);
    }
    std::unique_ptr<plat::HidLink> own;
    plat::HidLink* link = nullptr;
};

} // namespace

BL_EXPORT int32_t LockTapbridge(int32_t ms) {
    if (!BlModuleReady()) return 0;
    return LockAdapter(ms) ? 1 : 0;
}

BL_EXPORT int32_t UnLockTapbridge() {
    if (!BlModuleReady() || !ThisProcess().shareMutex.is_open()) return 0;
    UnlockAdapter();
    return 1;
}

BL_EXPORT int32_t OpenTapbridge(uint16_t vendorId, uint16_t productId, void** handle, int32_t ms) {
    if (!BlModuleReady()) return 0;
    // The module stays loaded for the process: a host that opens the adapter again finds the
    // virtual adapter its environment names now.
    virt::AttachTapbridgeFromEnvironment(plat::JoinPath(ThisProcess().ownDir, "chips"));
    return OpenAdapter(vendorId, productId, handle, ms);
}

BL_EXPORT int32_t CloseTapbridge(int32_t ms) {
    if (!BlModuleReady()) return 0;
    return CloseAdapter(ms);
}

BL_EXPORT void GetTapbridgeVidPid(uint16_t* vendorId, uint16_t* productId) {
    if (!BlModuleReady()) return;
    if (vendorId) *vendorId = Shared().adapterVendorId;
    if (productId) *productId = Shared().adapterProductId;
}

BL_EXPORT void SetPollingDeviceID(uint16_t vendorId, uint16_t productId) {
    Adapter().pollingVendorId = vendorId;
    Adapter().pollingProductId = productId;
}

BL_EXPORT void SetTapbridgeType(int32_t kind) {
    if (BlModuleReady()) Shared().adapterKind = kind;
}

BL_EXPORT void SetWaitAckCmdFlag(int32_t on) {
    if (BlModuleReady()) Shared().waitAck = on;
}

BL_EXPORT int32_t Tapbridge_ReadData(uint16_t offset, uint16_t length, char* buffer, int32_t ms) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock(ms);
    if (!lock.held()) return 0;
    hw::IceportShared& s = Shared();
    if ((s.cacheValid || RefreshDataCache()) && DataRangeAllowed(offset, length) && (buffer || length == 0)) {
        if (length) std::memcpy(buffer, s.adapterCache + offset, length);
        return 1;
    }
    return 0;
}

BL_EXPORT int32_t Tapbridge_WriteData(uint16_t offset, uint16_t length, const char* data, int32_t ms) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock(ms);
    if (!lock.held() || !DataRangeAllowed(offset, length) || (!data && length)) return 0;
    if (length == 0) return 1;
    AdapterProcess& a = Adapter();
    if (!a.link) return 0;
    bool sent = WriteDataArea(*a.link, offset, length, reinterpret_cast<const uint8_t*>(data));
    // The adapter may have taken part of it: the cache is read afresh either way.
    bool refreshed = RefreshDataCache();
    return sent && refreshed ? 1 : 0;
}

// The links that other modules (the adapter manager, the in-circuit engine) move their commands
// over: this process's share of the connection (the handle OpenTapbridge gave) or private links on
// devices of their own, HID devices or the bulk interface. Operations: 0 set feature report, 1 get
// feature report (8 bytes each; HID only), 2 write data, 3 read data, and on HID 4 a command,
// 5 its reply, 6 the status byte (one byte).
namespace {

struct PrivateLink {
    std::shared_ptr<plat::HidLink> hid;
    std::shared_ptr<plat::BulkLink> bulk;
    uint16_t vendor = 0, product = 0;
};

struct PrivateLinks {
    std::mutex m;
    std::map<uintptr_t, PrivateLink> links;
    uintptr_t next = 0x10000;
};

PrivateLinks& Private() {
    static PrivateLinks p;
    return p;
}

void* Keep(PrivateLink link) {
    PrivateLinks& p = Private();
    std::lock_guard<std::mutex> g(p.m);
    const uintptr_t token = p.next++;
    p.links[token] = std::move(link);
    return reinterpret_cast<void*>(token);
}

std::optional<PrivateLink> Find(void* link) {
    PrivateLinks& p = Private();
    std::lock_guard<std::mutex> g(p.m);
    auto it = p.links.find(reinterpret_cast<uintptr_t>(link));
    if (it == p.links.end()) return std::nullopt;
    return it->second;
}

// A bulk block is given up after this long, as the bulk interface's transfers are.
constexpr int kBulkTimeoutMs = 1000;

} // namespace

// Every HID device with those ids that opens, in the order the system lists them, each a private
// link in `links` (at most `max`); the number opened.
BL_EXPORT int32_t Tapbridge_OpenLinks(uint16_t vendorId, uint16_t productId, void** links, int32_t max) {
    if (!BlModuleReady() || (vendorId == 0 && productId == 0) || !links || max <= 0) return 0;
    int32_t n = 0;
    for (auto& link : plat::OpenHidAll(vendorId, productId)) {
        if (n == max) break;
        links[n++] = Keep({std::shared_ptr<plat::HidLink>(std::move(link)), nullptr, vendorId, productId});
    }
    return n;
}

// The device's bulk interface as a private link; null when there is none.
BL_EXPORT void* Tapbridge_OpenBulkLink(uint16_t vendorId, uint16_t productId) {
    if (!BlModuleReady() || (vendorId == 0 && productId == 0)) return nullptr;
    std::unique_ptr<plat::BulkLink> bulk = plat::OpenBulk(vendorId, productId);
    if (!bulk) return nullptr;
    return Keep({nullptr, std::shared_ptr<plat::BulkLink>(std::move(bulk)), vendorId, productId});
}

// A HID link's ids and report lengths (as the device tells them; 0 when it does not).
BL_EXPORT int32_t Tapbridge_LinkInfo(void* link, uint16_t* vendorId, uint16_t* productId, uint16_t* input,
                                     uint16_t* output) {
    std::optional<PrivateLink> l = Find(link);
    if (!l || !l->hid) return 0;
    uint16_t v = l->vendor, p = l->product, in = 0, out = 0;
    l->hid->Attributes(&v, &p, nullptr);
    l->hid->ReportLengths(&in, &out);
    if (vendorId) *vendorId = v;
    if (productId) *productId = p;
    if (input) *input = in;
    if (output) *output = out;
    return 1;
}

// 1 while a device with the link's ids still opens (this process's own link: the adapter's ids), so
// that a link that stopped answering can be told from one whose device has gone.
BL_EXPORT int32_t Tapbridge_LinkPresent(void* link) {
    if (!BlModuleReady() || !link) return 0;
    uint16_t vendor = 0, product = 0;
    const AdapterProcess& a = Adapter();
    if (a.link && a.handle != 0 && reinterpret_cast<uintptr_t>(link) == a.handle) {
        vendor = Shared().adapterVendorId;
        product = Shared().adapterProductId;
    } else if (std::optional<PrivateLink> l = Find(link)) {
        vendor = l->vendor;
        product = l->product;
    } else {
        return 0;
    }
    return plat::OpenHidAll(vendor, product).empty() ? 0 : 1;
}

BL_EXPORT int32_t Tapbridge_CloseLink(void* link) {
    PrivateLinks& p = Private();
    std::lock_guard<std::mutex> g(p.m);
    return p.links.erase(reinterpret_cast<uintptr_t>(link)) ? 1 : 0;
}

// One control transfer on a bulk link's device.
BL_EXPORT int32_t Tapbridge_Control(void* link, uint8_t requestType, uint8_t request, uint16_t value,
                                    uint16_t index, uint8_t* data, int32_t length) {
    if (!BlModuleReady() || length < 0 || (!data && length)) return 0;
    std::optional<PrivateLink> l = Find(link);
    if (!l || !l->bulk) return 0;
    return l->bulk->Control(requestType, request, value, index, data, size_t(length), kBulkTimeoutMs) ? 1 : 0;
}

BL_EXPORT int32_t Tapbridge_Transfer(void* link, int32_t op, uint8_t* data, int32_t length) {
    if (!BlModuleReady() || !link || length < 0 || (!data && length)) return 0;
    std::shared_ptr<plat::HidLink> own;
    plat::HidLink* target = nullptr;
    AdapterProcess& a = Adapter();
    const size_t n = size_t(length);
    if (a.link && a.handle != 0 && reinterpret_cast<uintptr_t>(link) == a.handle) {
        target = a.link.get();
    } else {
        std::optional<PrivateLink> l = Find(link);
        if (!l) return 0;
        if (l->bulk) {
            switch (op) {
            case 2: return l->bulk->Write(data, n, kBulkTimeoutMs) ? 1 : 0;
            case 3: return l->bulk->Read(data, n, kBulkTimeoutMs) ? 1 : 0;
            default: return 0;
            }
        }
        own = l->hid;
        target = own.get();
    }
    switch (op) {
    case 0: return target->SetFeature(data, n) ? 1 : 0;
    case 1: return target->GetFeature(data, n) ? 1 : 0;
    case 2: return target->WriteData(data, n) ? 1 : 0;
    case 3: return target->ReadData(data, n) ? 1 : 0;
    case 4: return target->Command(data, n) ? 1 : 0;
    // The bootloader's data, as the firmware updater reads it: each report waited for in up to 50
    // waits of 50 ms, the calling thread's window messages handled between them.
    case 7: return target->ReadDataPaced(data, n, 50, 50, [] { plat::PumpMessages(0); }) ? 1 : 0;
    case 5: return target->Reply(data, n) ? 1 : 0;
    case 6: return n == 1 && target->Status(data) ? 1 : 0;
    default: return 0;
    }
}

BL_EXPORT int32_t PowerOn(double volts) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    return lock.held() && SetTargetSupplyChecked(volts, false, false, false) == 1 ? 1 : 0;
}

BL_EXPORT int32_t PowerOnForICP(double volts) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    return lock.held() && SetTargetSupplyChecked(volts, false, false, true) == 1 ? 1 : 0;
}

BL_EXPORT int32_t PowerOff() {
    if (!BlModuleReady()) return 0;
    return SendLocked({0x04, 0x01});
}

BL_EXPORT int32_t SetTargetPower() {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    auto c = SupplyCommand(0, false, Shared().adapterKind);
    return lock.held() && SendAdapterCommand(c.data(), c.size()) ? 1 : 0;
}

BL_EXPORT int32_t IsExternalVdd() { return Adapter().externalSupply; }

BL_EXPORT int32_t OCDS_HasExternalVdd() {
    if (!BlModuleReady()) return 0;
    return HasExternalVdd();
}

BL_EXPORT int32_t ICP_HasExternalVdd() {
    if (!BlModuleReady()) return 0;
    return IcpHasExternalVdd();
}

// --- on-chip debug ---

BL_EXPORT int32_t OCDI_IsConnected() {
    if (!BlModuleReady()) return 0;
    return IdentifyAdapter();
}

BL_EXPORT int32_t OCDI_Connect(int32_t on) {
    if (!BlModuleReady()) return 0;
    return OcdConnect(on != 0);
}

BL_EXPORT int32_t OCDI_Exist() {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    if (!lock.held()) return 0;
    return IdentifyAdapter() ? 1 : ConnectOnChipDebug(true);
}

BL_EXPORT double OCDI_GetVolt(int32_t warn) {
    if (!BlModuleReady()) return -1;
    AdapterLock lock;
    return lock.held() ? ReadTargetVolts(warn != 0) : -1;
}

BL_EXPORT int32_t OCDI_GetFWVer(uint16_t* version) {
    if (!BlModuleReady()) return 0;
    return ReadFirmwareVersion(version) ? 1 : 0;
}

BL_EXPORT int32_t OCDI_GetHWID(char* id) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    if (!lock.held()) return 0;
    uint8_t r[8];
    bool ok;
    if (Adapter().link) {
        ok = SendAdapterCommand8({0x93}) && ReadAdapterReply(r, 8);
    } else {
        FeatureChannel channel;
        ok = channel.Exchange({0x93}, r);
    }
    if (ok && id) *id = char(r[0]);
    return ok ? 1 : 0;
}

BL_EXPORT int32_t OCDI_GetFWInfo(uint16_t* first, uint16_t* second, uint16_t* signature, char* last) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    if (!lock.held()) return 0;
    uint8_t r[8];
    bool ok = false;
    for (int attempt = 0; attempt < 10 && !ok; ++attempt) {
        if (attempt) OcdSleep(500);
        FeatureChannel channel;
        ok = channel.Exchange({0x31}, r);
        if (Adapter().link) break;
    }
    if (!ok) return 0;
    if (first) *first = uint16_t(r[1] << 8 | r[2]);
    if (second) *second = uint16_t(r[3] << 8 | r[4]);
    if (signature) *signature = uint16_t(r[5] | r[6] << 8);
    if (last) *last = char(r[7]);
    return 1;
}

BL_EXPORT int32_t OCDI_ModeSelect(int32_t mode, double volts) {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    if (!lock.held()) return 0;
    SetTargetSupplyChecked(0, true, true, false);
    // While the target is powered from outside this repeats, with the warning each time, until
    // the user removes that supply; an adapter that does not answer ends it.
    for (int tries = 0; !SetTargetSupplyChecked(2.0, true, true, false); ++tries)
        if (!LastReadingWasOutside() || tries >= kOutsideSupplyTries) return 0;
    int32_t kind = Shared().adapterKind;
    uint16_t v;
    if (kind == 3 || kind == 4) {
        v = uint16_t(int64_t((volts - 1.25) * 4096 * 0.198));
    } else {
        double c = volts >= 4 ? 0.68 : volts >= 3 ? 0.64 : volts >= 1.7 ? 0.60 : volts >= 1 ? 0.56 : 6.0;
        v = uint8_t(int64_t(256 - (volts + c - 1.25) * 50.722610722610725));
    }
    if (!SendAdapterCommand8({0x12, uint8_t(mode), uint8_t(v), uint8_t(v >> 8)})) return 0;
    return WaitAdapterAck();
}

BL_EXPORT int32_t OCDI_TReset() {
    if (!BlModuleReady()) return 0;
    AdapterLock lock;
    if (!lock.held() || !SendAdapterCommand8({0x02, 0x04})) return 0;
    return WaitAdapterAck();
}

BL_EXPORT int32_t OCDI_PartialLockICE(int32_t on, int32_t start, int32_t end, int32_t step) {
    PartialLockRange& p = Adapter().partialLock;
    if (on == 1) {
        p = {true, uint16_t(start), uint16_t(end), uint16_t(step)};
        return 1;
    }
    p = {};
    return 0;
}

BL_EXPORT int32_t OCDS_WriteOption(int32_t index, int32_t value) {
    if (!BlModuleReady()) return 0;
    uint32_t i = uint32_t(index);
    return SendLocked({0x14, 0x00, uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24), uint8_t(value),
                       uint8_t(value >> 8)});
}

BL_EXPORT void EmulatedRomPageSize(int32_t size) { Adapter().eepromPageSize = size; }

BL_EXPORT void EraseInfoForEmulatedIC(int32_t usePageErase, int32_t romBytes, int32_t romPageBytes,
                                      int32_t optionPageBytes, int32_t lockWordIndex, int32_t lockMask) {
    Adapter().erase = {usePageErase, romBytes, romPageBytes, optionPageBytes, lockWordIndex, lockMask};
}

// The blank byte of the on-chip debug target's flash transfers.
BL_EXPORT void SetFillByte(uint8_t value) {
    if (!BlModuleReady()) return;
    if (COCDSEmulator* t = OnChipTarget()) t->SetFillByte(value);
}

// The program words of the on-chip debug target's last download, as they were read back and
// verified: the IDE takes them in place of reading the chip's program memory again. 0 without
// such a target or download, or for more words than were downloaded.
BL_EXPORT int32_t CopyCachedCode(int32_t words, char* buffer) {
    if (!BlModuleReady()) return 0;
    // A download of another thread replaces the copy under the lock.
    AdapterLock lock;
    COCDSEmulator* t = lock.held() ? OnChipTarget() : nullptr;
    return t ? t->CopyCachedCode(words, buffer) : 0;
}

// Replaces the adapter's debug firmware from an Intel-HEX file, telling `window` its progress and
// status messages; 0 on success, 1 on failure.
BL_EXPORT int32_t OCDI_UpdateFW(const char* file, plat::Hwnd window) {
    if (!BlModuleReady()) return 1;
    return UpdateAdapterFirmware(file ? file : "", window);
}
