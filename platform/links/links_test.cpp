// The device links: an attached virtual device answers for its description or driver name, and
// without one nothing answers.
#include <gtest/gtest.h>

#include "links.h"

namespace {

class Echo : public plat::ByteLink {
public:
    bool Write(const uint8_t* data, size_t size) override {
        last_.assign(data, data + size);
        return true;
    }
    int Read(uint8_t* data, size_t size, int) override {
        size_t n = std::min(size, last_.size());
        std::copy(last_.begin(), last_.begin() + static_cast<long>(n), data);
        return static_cast<int>(n);
    }

private:
    std::vector<uint8_t> last_;
};

TEST(Links, VirtualDevicesAnswerUntilDetached) {
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
    EXPECT_EQ(plat::OpenDriver("LinksTestDriver"), nullptr);
    plat::AttachVirtualByteLink("Links Test Device", [] { return std::make_unique<Echo>(); });
    auto link = plat::OpenByDescription("links test device");
    ASSERT_NE(link, nullptr);
    uint8_t out[3] = {1, 2, 3}, in[4] = {};
    EXPECT_TRUE(link->Write(out, 3));
    EXPECT_EQ(link->Read(in, 4, 0), 3);
    EXPECT_EQ(in[2], 3);
    plat::AttachVirtualByteLink("Links Test Device", nullptr);
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
}

} // namespace

namespace {

class Loop : public plat::HidLink {
public:
    bool Command(const uint8_t* data, size_t size) override {
        last_.assign(data, data + size);
        return true;
    }
    bool Reply(uint8_t* data, size_t size) override {
        if (size > last_.size()) return false;
        std::copy(last_.begin(), last_.begin() + static_cast<long>(size), data);
        return true;
    }
    bool ReadData(uint8_t*, size_t) override { return false; }
    bool WriteData(const uint8_t*, size_t) override { return false; }

private:
    std::vector<uint8_t> last_;
};

TEST(Links, HidDevicesByIdsVirtualFirst) {
    // Ids no device on a test machine carries: the HID backend finds none.
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF3;
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct), nullptr);
    plat::AttachVirtualHid(kVendor, kProduct, [] { return std::make_unique<Loop>(); });
    auto link = plat::OpenHid(kVendor, kProduct);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct + 1), nullptr) << "only those ids";
    const uint8_t cmd[3] = {0x8F, 1, 2};
    uint8_t reply[3] = {};
    EXPECT_TRUE(link->Command(cmd, 3));
    EXPECT_TRUE(link->Reply(reply, 3));
    EXPECT_EQ(reply[2], 2);
    // What a device does not offer fails rather than answering with nothing.
    uint8_t status = 0x55, feature[8] = {};
    uint16_t v = 0, p = 0, n = 0;
    EXPECT_FALSE(link->Status(&status));
    EXPECT_FALSE(link->GetFeature(feature, 8));
    EXPECT_FALSE(link->SetFeature(feature, 8));
    EXPECT_FALSE(link->Attributes(&v, &p, &n));
    plat::AttachVirtualHid(kVendor, kProduct, nullptr);
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct), nullptr);
}

TEST(Links, SeveralHidDevicesOfOneIdInTheOrderAttached) {
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF4;
    EXPECT_TRUE(plat::OpenHidAll(kVendor, kProduct).empty());
    std::vector<int> opened;
    for (int n : {1, 2, 3})
        plat::AddVirtualHid(kVendor, kProduct, [&opened, n]() -> std::unique_ptr<plat::HidLink> {
            opened.push_back(n);
            return n == 2 ? nullptr : std::make_unique<Loop>();  // the second is gone
        });
    EXPECT_EQ(plat::OpenHidAll(kVendor, kProduct).size(), 2u) << "only the devices that open";
    EXPECT_EQ(opened, (std::vector<int>{1, 2, 3}));
    plat::AttachVirtualHid(kVendor, kProduct, [] { return std::make_unique<Loop>(); });
    EXPECT_EQ(plat::OpenHidAll(kVendor, kProduct).size(), 1u) << "attaching replaces the list";
    plat::AttachVirtualHid(kVendor, kProduct, nullptr);
    EXPECT_TRUE(plat::OpenHidAll(kVendor, kProduct).empty());
}

} // namespace

namespace {

class BulkLoop : public plat::BulkLink {
public:
    bool Write(const uint8_t* data, size_t size, int) override {
        held_.insert(held_.end(), data, data + size);
        return true;
    }
    bool Read(uint8_t* data, size_t size, int) override {
        if (held_.size() < size) return false;
        std::copy(held_.begin(), held_.begin() + static_cast<long>(size), data);
        held_.erase(held_.begin(), held_.begin() + static_cast<long>(size));
        return true;
    }

private:
    std::vector<uint8_t> held_;
};

TEST(Links, BulkPipesByIdsVirtualFirst) {
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF4;
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct), nullptr);
    EXPECT_EQ(plat::OpenBulk(0, 0), nullptr) << "no ids match no device";
    plat::AttachVirtualBulk(kVendor, kProduct, [] { return std::make_unique<BulkLoop>(); });
    auto link = plat::OpenBulk(kVendor, kProduct);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct + 1), nullptr);
    uint8_t block[64], back[64] = {};
    for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i * 3);
    EXPECT_TRUE(link->Write(block, sizeof block, 500));
    EXPECT_TRUE(link->Read(back, sizeof back, 2000));
    EXPECT_EQ(back[63], block[63]);
    EXPECT_FALSE(link->Read(back, 1, 10)) << "nothing more came";
    plat::AttachVirtualBulk(kVendor, kProduct, nullptr);
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct), nullptr);
}

} // namespace
