// The adapter's USB bridge library: its I2C and SPI port driven through the adapter's HID link
// with the bridge's commands (8-byte feature reports, data in 64-byte reports). With QXVIAP set it
// reaches a virtual bridge with a target's boot code on its port instead.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bodylist.h"
#include "ispdesc/ispdesc.h"
#include "links.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "virtual/iapbridge.h"

namespace {

std::mutex g_m;
std::unique_ptr<plat::HidLink> g_link;

bool Command(const std::vector<uint8_t>& bytes, uint8_t* reply = nullptr) {
    if (!g_link) return false;
    uint8_t c[8] = {};
    std::memcpy(c, bytes.data(), std::min<size_t>(bytes.size(), 8));
    uint8_t r[8] = {};
    if (!g_link->SetFeature(c, 8) || !g_link->GetFeature(r, 8) || r[0] != 0) return false;
    if (reply) std::memcpy(reply, r, 8);
    return true;
}

// The chip's page and boot code sizes for a virtual target, from the bridge transports'
// descriptions beside the library, and its program memory from the body list there.
void VirtualChip(uint32_t* page, uint32_t* boot, uint32_t* words) {
    const char* chip = std::getenv("QXVIAP");
    const std::string dir = plat::ModuleDirOf(reinterpret_cast<const void*>(&VirtualChip));
    if (targetflash::LoadBodyList(dir)) *words = targetflash::BodyProgramWords(chip ? chip : "");
    for (auto [file, mode] : {std::pair{"SimIspMcu_SPI.xml", ispdesc::kModeSpi}, {"SimIspMcu_IIC.xml", ispdesc::kModeIic}}) {
        auto text = plat::ReadFileBytes(plat::JoinPath(dir, file));
        if (!text) continue;
        ispdesc::IspModeRecord r = ispdesc::NewModeRecord(mode);
        if (ispdesc::ParseIspDescription(*text, r) != ispdesc::ParseStatus::Ok) continue;
        auto it = r.chips.find(chip ? chip : "");
        if (it == r.chips.end()) continue;
        *page = uint32_t(it->second.erasePageSize);
        *boot = uint32_t(it->second.bootloaderCodeSize);
        return;
    }
}

} // namespace

BL_EXPORT int32_t OpenDeviceById(uint16_t vendorId, uint16_t productId) {
    std::lock_guard<std::mutex> g(g_m);
    static std::once_flag attach;
    std::call_once(attach, [&] {
        uint32_t page = 0, boot = 0, words = 0;
        VirtualChip(&page, &boot, &words);
        virt::AttachIapBridgeFromEnvironment(vendorId, productId, page, boot, words);
    });
    g_link = plat::OpenHid(vendorId, productId);
    return g_link ? 1 : 0;
}

BL_EXPORT void CloseDevice() {
    std::lock_guard<std::mutex> g(g_m);
    g_link.reset();
}

BL_EXPORT int32_t SetCommunicationMode(int32_t mode) {
    std::lock_guard<std::mutex> g(g_m);
    return Command({virt::kBridgeMode, uint8_t(mode), 0}) ? 1 : 0;
}

BL_EXPORT int32_t SetPortMode(int32_t mode) {
    std::lock_guard<std::mutex> g(g_m);
    (void)mode;  // one port mode only
    return 1;
}

BL_EXPORT int32_t IICFuncSet(int32_t enable, int32_t mode, int32_t rate, int32_t, uint16_t address, int32_t delay) {
    std::lock_guard<std::mutex> g(g_m);
    return Command({virt::kBridgeIic, uint8_t(enable), uint8_t(mode), uint8_t(rate), 0, uint8_t(address),
                    uint8_t(address >> 8), uint8_t(delay)})
               ? 1
               : 0;
}

BL_EXPORT int32_t SetIICStopWriteBit(int32_t on) {
    std::lock_guard<std::mutex> g(g_m);
    return Command({virt::kBridgeStopWrite, uint8_t(on != 0)}) ? 1 : 0;
}

BL_EXPORT int32_t SPIFuncSet(int32_t enable, int32_t mode, int32_t rate, int32_t order, int32_t, int32_t delay,
                             int32_t chipSelect) {
    std::lock_guard<std::mutex> g(g_m);
    return Command({virt::kBridgeSpi, uint8_t(enable), uint8_t(mode), uint8_t(rate), uint8_t(order), 0,
                    uint8_t(delay), uint8_t(chipSelect)})
               ? 1
               : 0;
}

// 0 on success.
BL_EXPORT int32_t SetBridgePower(uint8_t mode, uint8_t level) {
    std::lock_guard<std::mutex> g(g_m);
    return Command({virt::kBridgePower, mode, level}) ? 0 : 1;
}

BL_EXPORT int32_t BRWrite(const uint8_t* data, int32_t length) {
    std::lock_guard<std::mutex> g(g_m);
    if (!data || length <= 0 || length > 0xFFFF) return 0;
    return Command({virt::kBridgeWrite, uint8_t(length), uint8_t(length >> 8)}) &&
                   g_link->WriteData(data, size_t(length))
               ? 1
               : 0;
}

// Reads until `length` bytes came or the time is up; *count gets how many.
BL_EXPORT int32_t BRRead(uint8_t* data, int32_t length, int32_t* count, int32_t timeoutMs) {
    std::lock_guard<std::mutex> g(g_m);
    if (count) *count = 0;
    if (!data || length <= 0 || length > 0xFFFF) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int32_t got = 0;
    for (;;) {
        const int32_t want = length - got;
        uint8_t r[8] = {};
        if (!Command({virt::kBridgeRead, uint8_t(want), uint8_t(want >> 8)}, r)) return 0;
        const int32_t n = std::min<int32_t>(want, int32_t(r[1] | r[2] << 8));
        if (n > 0 && !g_link->ReadData(data + got, size_t(n))) return 0;
        got += n;
        if (count) *count = got;
        if (got == length) return 1;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
