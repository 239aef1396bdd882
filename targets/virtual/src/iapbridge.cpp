/*
 * Emulates a USB bridge that carries an IapTarget's protocol over HID feature reports and data
 * transfers. A feature command announces a transfer and its length, the data calls then move that
 * many bytes, and a further command is refused until they are through. Complete writes are fed to
 * the target; reads return what it has queued. The handles opened on one attachment share one
 * Bridge, whose mutex is taken before the target's own.
 */
#include "virtual/iapbridge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "links.h"

namespace virt {

namespace {

class Bridge {
public:
    explicit Bridge(std::shared_ptr<IapTarget> target) : target_(std::move(target)) {}

    bool SetFeature(const uint8_t* d, size_t n) {
        std::lock_guard<std::mutex> g(m_);
        // The reply is cleared before any check, so after a refused command GetFeature returns
        // zeros and not the previous result.
        reply_.assign(8, 0);
        if (!d || n != 8) return Refuse("a command of " + std::to_string(n) + " bytes");
        if (due_) return Refuse("a command while data is due");
        const uint16_t length = uint16_t(d[1] | d[2] << 8);
        switch (d[0]) {
        case kBridgeMode: spi_ = d[1] == 1; return true;
        case kBridgeIic: case kBridgeSpi: case kBridgePower: case kBridgeStopWrite: return true;
        case kBridgeWrite:
            due_ = length;
            writing_ = true;
            incoming_.clear();
            return length != 0 || Refuse("a write of nothing");
        case kBridgeRead: {
            std::vector<uint8_t> bytes(length);
            size_t got = 0;
            if (spi_) {
                // In SPI mode a read hands out what the last write shifted in, as a copy, so
                // reading again gives the same bytes. In the other mode Drain removes the bytes
                // from the target.
                got = std::min<size_t>(length, shifted_.size());
                std::copy(shifted_.begin(), shifted_.begin() + long(got), bytes.begin());
            } else {
                got = target_->Drain(bytes.data(), length);
            }
            bytes.resize(got);
            outgoing_ = bytes;
            // The reply tells the host how much really came, low byte first: 300 bytes read as
            // 0x2C 0x01. With nothing ready due_ stays 0 and the next command is accepted at once.
            reply_[1] = uint8_t(got);
            reply_[2] = uint8_t(got >> 8);
            due_ = got;
            writing_ = false;
            return true;
        }
        default: return Refuse("an unknown command " + std::to_string(d[0]));
        }
    }
    bool GetFeature(uint8_t* d, size_t n) {
        std::lock_guard<std::mutex> g(m_);
        if (!d || n != 8) return false;
        std::memcpy(d, reply_.data(), 8);
        return true;
    }
    bool WriteData(const uint8_t* d, size_t n) {
        std::lock_guard<std::mutex> g(m_);
        if (!writing_ || n > due_) return Refuse("data that no write asked for");
        // The data may come in several pieces; the target sees none of it until the announced
        // length is complete.
        incoming_.insert(incoming_.end(), d, d + n);
        due_ -= n;
        if (due_ == 0) {
            writing_ = false;
            // SPI: the bytes clocked out while these went in are what the target had ready.
            if (spi_) {
                shifted_.assign(incoming_.size(), 0);
                // Draining must come before Feed, or the answer to this write would appear within
                // it. With six answer bytes ready, a 66-byte write shifts in those six and 60
                // zeros.
                shifted_.resize(target_->Drain(shifted_.data(), shifted_.size()));
                shifted_.resize(incoming_.size(), 0);
            }
            target_->Feed(incoming_.data(), incoming_.size());
        }
        return true;
    }
    bool ReadData(uint8_t* d, size_t n) {
        std::lock_guard<std::mutex> g(m_);
        if (writing_ || n > outgoing_.size()) return Refuse("a data read that no read asked for");
        std::memcpy(d, outgoing_.data(), n);
        outgoing_.erase(outgoing_.begin(), outgoing_.begin() + long(n));
        due_ = outgoing_.size();
        return true;
    }

private:
    bool Refuse(const std::string& text) {
        std::fprintf(stderr, "virtual USB bridge: %s\n", text.c_str());
        return false;
    }
    std::shared_ptr<IapTarget> target_;
    std::mutex m_;
    // One counter, due_, serves both directions; writing_ tells which of the two is under way.
    bool spi_ = false, writing_ = false;
    size_t due_ = 0;
    std::vector<uint8_t> reply_ = std::vector<uint8_t>(8, 0), incoming_, outgoing_, shifted_;
};

class BridgeHandle : public plat::HidLink {
public:
    explicit BridgeHandle(std::shared_ptr<Bridge> b) : b_(std::move(b)) {}
    bool Command(const uint8_t*, size_t) override { return false; }
    bool Reply(uint8_t*, size_t) override { return false; }
    bool ReadData(uint8_t* d, size_t n) override { return b_->ReadData(d, n); }
    bool WriteData(const uint8_t* d, size_t n) override { return b_->WriteData(d, n); }
    bool SetFeature(const uint8_t* d, size_t n) override { return b_->SetFeature(d, n); }
    bool GetFeature(uint8_t* d, size_t n) override { return b_->GetFeature(d, n); }
    bool ReportLengths(uint16_t* in, uint16_t* out) override {
        *in = *out = 65;
        return true;
    }

private:
    std::shared_ptr<Bridge> b_;
};

} // namespace

// The factory owns the Bridge, so the target lives as long as the attachment or an open handle.
// Reopening makes a new handle on the same Bridge, and a half-done transfer is still due.
void AttachIapBridge(uint16_t vendorId, uint16_t productId, std::shared_ptr<IapTarget> target) {
    if (!target) {
        plat::AttachVirtualHid(vendorId, productId, nullptr);
        return;
    }
    auto bridge = std::make_shared<Bridge>(std::move(target));
    plat::AttachVirtualHid(vendorId, productId, [bridge] { return std::make_unique<BridgeHandle>(bridge); });
}

bool AttachIapBridgeFromEnvironment(uint16_t vendorId, uint16_t productId, uint32_t pageWords, uint32_t bootWords,
                                    uint32_t words) {
    const char* chip = std::getenv("QXVIAP");
    if (!chip || !*chip) return false;
    IapTarget::Options o;
    o.bridge = true;
    // Zero keeps the option's default for page and memory size, whereas zero boot words is taken
    // as given.
    if (pageWords) o.pageWords = pageWords;
    o.bootWords = bootWords;
    if (words) o.words = words;
    auto target = std::make_shared<IapTarget>(o);
    const char* f = std::getenv("QXVIAP_FAULT");
    const std::string fault = f ? f : "";
    if (fault == "silent") target->SetFault(IapTarget::Fault::Silent);
    if (fault == "refuse-erase") target->SetFault(IapTarget::Fault::RefuseErase);
    if (fault == "checksum") target->SetFault(IapTarget::Fault::BadChecksum);
    AttachIapBridge(vendorId, productId, std::move(target));
    return true;
}

} // namespace virt
