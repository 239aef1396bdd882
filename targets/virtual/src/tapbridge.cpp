#include "virtual/tapbridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace virt {

namespace {

class TapbridgeHandle : public plat::HidLink {
public:
    explicit TapbridgeHandle(std::shared_ptr<Tapbridge> device) : device_(std::move(device)) {}
    bool Command(const uint8_t* data, size_t size) override { return device_->Command(data, size); }
    bool Reply(uint8_t* data, size_t size) override { return device_->Reply(data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return device_->ReadData(data, size); }
    bool WriteData(const uint8_t* data, size_t size) override { return device_->WriteData(data, size); }

private:
    std::shared_ptr<Tapbridge> device_;
};

constexpr uint8_t kSupply = 0x04;
constexpr uint8_t kDataRead = 0xBC;
constexpr uint8_t kDataWrite = 0x3D;

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

} // namespace

Tapbridge::Tapbridge() {
    static const char kName[] = "QX Tapbridge";
    std::memcpy(data_.data(), kName, sizeof kName - 1);
}

std::unique_ptr<plat::HidLink> Tapbridge::Open() {
    {
        std::lock_guard<std::mutex> g(m_);
        ++opens_;
    }
    return std::make_unique<TapbridgeHandle>(shared_from_this());
}

bool Tapbridge::Command(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    if (!data || size < 1 || size > 8) return false;
    commands_.emplace_back(data, data + size);
    // A data phase that was due and did not come is dropped by the next command, as by the device.
    phase_ = Phase::Idle;
    switch (data[0]) {
    case kSupply:
        // The single byte, "off" (04 01), and the full form: 04 00 00 02 for 0 V, 04 02 for a voltage.
        if (size == 1 || (size == 2 && data[1] == 0x01) ||
            (size == 8 && data[1] == 0x00 && data[2] == 0 && data[3] == 0x02 && AllZero(data + 4, 4)) ||
            (size == 8 && data[1] == 0x02 && (data[6] == 0 || data[6] == 0xAA) && data[7] == 0)) {
            supply_.assign(data, data + size);
            return true;
        }
        return false;
    case kDataRead:
    case kDataWrite: {
        if (size != 8 || !AllZero(data + 5, 3)) return false;
        size_t offset = data[1] | data[2] << 8, length = data[3] | data[4] << 8;
        if (length == 0 || offset + length > kDataSize) return false;
        offset_ = offset;
        length_ = length;
        phase_ = data[0] == kDataRead ? Phase::ReadPending : Phase::WritePending;
        return true;
    }
    default:
        return false;
    }
}

bool Tapbridge::Reply(uint8_t*, size_t) {
    std::lock_guard<std::mutex> g(m_);
    phase_ = Phase::Idle;
    return false;  // none of the commands it knows has a reply
}

bool Tapbridge::ReadData(uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    bool ok = phase_ == Phase::ReadPending && size == length_ && data;
    phase_ = Phase::Idle;
    if (ok) std::memcpy(data, data_.data() + offset_, size);
    return ok;
}

bool Tapbridge::WriteData(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    bool ok = phase_ == Phase::WritePending && size == length_ && data;
    phase_ = Phase::Idle;
    if (ok) std::memcpy(data_.data() + offset_, data, size);
    return ok;
}

std::vector<std::vector<uint8_t>> Tapbridge::Commands() const {
    std::lock_guard<std::mutex> g(m_);
    return commands_;
}

std::array<uint8_t, Tapbridge::kDataSize> Tapbridge::DataArea() const {
    std::lock_guard<std::mutex> g(m_);
    return data_;
}

void Tapbridge::SetDataArea(size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(m_);
    for (size_t i = 0; i < bytes.size() && offset + i < kDataSize; ++i) data_[offset + i] = bytes[i];
}

std::vector<uint8_t> Tapbridge::LastSupply() const {
    std::lock_guard<std::mutex> g(m_);
    return supply_;
}

int Tapbridge::Opens() const {
    std::lock_guard<std::mutex> g(m_);
    return opens_;
}

void AttachTapbridge(uint16_t vendorId, uint16_t productId, const std::shared_ptr<Tapbridge>& device) {
    if (!device) {
        plat::AttachVirtualHid(vendorId, productId, nullptr);
        return;
    }
    // The links hold the device only weakly: it is gone when its owner lets go of it.
    std::weak_ptr<Tapbridge> weak = device;
    plat::AttachVirtualHid(vendorId, productId, [weak]() -> std::unique_ptr<plat::HidLink> {
        auto d = weak.lock();
        return d ? d->Open() : nullptr;
    });
}

bool AttachTapbridgeFromEnvironment() {
    const char* text = std::getenv("QXVTAP");
    if (!text || !*text) return false;
    unsigned vendor = 0, product = 0;
    char end = 0;
    if (std::sscanf(text, "%x:%x%c", &vendor, &product, &end) != 2 || vendor > 0xFFFF || product > 0xFFFF ||
        (vendor == 0 && product == 0)) {
        std::fprintf(stderr, "virtual adapter: QXVTAP=%s is not VVVV:PPPP (hexadecimal ids)\n", text);
        return false;
    }
    static std::shared_ptr<Tapbridge> device;
    device = std::make_shared<Tapbridge>();
    AttachTapbridge(uint16_t(vendor), uint16_t(product), device);
    return true;
}

} // namespace virt
