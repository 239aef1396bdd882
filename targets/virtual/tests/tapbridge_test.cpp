// The adapter's data-area and supply commands as iceport sends them, against the virtual adapter
// on its HID link.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "adapter.h"
#include "links.h"
#include "virtual/tapbridge.h"

namespace {

constexpr uint16_t kVendor = 0x0F1E, kProduct = 0x800C;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

class TapbridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        virt::AttachTapbridge(kVendor, kProduct, device_);
        link_ = plat::OpenHid(kVendor, kProduct);
        ASSERT_TRUE(link_);
    }
    void TearDown() override { virt::AttachTapbridge(kVendor, kProduct, nullptr); }

    std::shared_ptr<virt::Tapbridge> device_ = std::make_shared<virt::Tapbridge>();
    std::unique_ptr<plat::HidLink> link_;
};

TEST_F(TapbridgeTest, SupplyCommandBytesForEachKindOfAdapter) {
    struct Case {
        double volts;
        bool icp;
        int32_t kind;
        const char* bytes;
    };
    const Case cases[] = {
        {3.3, false, 0, "04 02 77 64 2F 02 00 00"}, {5.0, true, 3, "04 02 E1 0B 08 0A AA 00"},
        {5.0, false, 1, "04 02 1F 64 08 0A 00 00"}, {1.8, false, 0, "04 02 C5 64 31 01 00 00"},
        {0.5, false, 2, "04 02 F6 64 00 01 00 00"}, {3.0, true, 4, "04 02 8B 05 04 06 AA 00"},
        {2.5, false, 0, "04 02 A2 64 A7 01 00 00"}, {0.0, true, 3, "04 00 00 02 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volts) + " V, kind " + std::to_string(c.kind));
        EXPECT_TRUE(iceport::SendSupply(*link_, c.volts, c.icp, c.kind)) << "the device takes it";
        EXPECT_EQ(Hex(device_->LastSupply()), c.bytes);
    }
    EXPECT_EQ(device_->Commands().size(), std::size(cases)) << "one command each";
    // Out-of-range voltages still give a well-formed command (no undefined conversion).
    EXPECT_EQ(iceport::SupplyCommand(1e300, false, 0)[0], 0x04);
    EXPECT_EQ(iceport::SupplyCommand(-std::numeric_limits<double>::infinity(), false, 3)[1], 0x02);
}

TEST_F(TapbridgeTest, DataAreaRoundTripsAndBadExchangesAreRefused) {
    const uint8_t text[] = {'a', 'b', 'c'};
    ASSERT_TRUE(iceport::WriteDataArea(*link_, 1020, 3, text));
    uint8_t back[3] = {};
    ASSERT_TRUE(iceport::ReadDataArea(*link_, 1020, 3, back));
    EXPECT_EQ(std::string(back, back + 3), "abc");
    EXPECT_EQ(Hex(device_->Commands()[0]), "3D FC 03 03 00 00 00 00");
    EXPECT_EQ(Hex(device_->Commands()[1]), "BC FC 03 03 00 00 00 00");

    uint8_t big[1024];
    EXPECT_TRUE(iceport::ReadDataArea(*link_, 0, 1024, big)) << "the whole area in one read";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(big), 12), "QX Tapbridge");

    struct Refused {
        const char* what;
        std::vector<uint8_t> command;
    };
    const Refused refused[] = {
        {"unknown code", {0x77, 0, 0, 0, 0, 0, 0, 0}},
        {"read past the end", {0xBC, 0xE8, 0x03, 0x64, 0, 0, 0, 0}},
        {"zero-length read", {0xBC, 0, 0, 0, 0, 0, 0, 0}},
        {"short read command", {0xBC, 0, 0, 4}},
        {"stray bytes after the length", {0x3D, 0, 0, 1, 0, 0, 1, 0}},
        {"supply without a value", {0x04, 0x02}},
        {"supply with a bad marker", {0x04, 0x02, 0x77, 0x64, 0x2F, 0x02, 0x55, 0x00}},
        {"nine bytes", {0x04, 0, 0, 2, 0, 0, 0, 0, 0}},
    };
    for (const Refused& r : refused) EXPECT_FALSE(link_->Command(r.command.data(), r.command.size())) << r.what;

    EXPECT_FALSE(link_->ReadData(back, 3)) << "no read was asked for";
    const uint8_t ask[] = {0xBC, 0, 0, 4, 0, 0, 0, 0};
    ASSERT_TRUE(link_->Command(ask, sizeof ask));
    EXPECT_FALSE(link_->ReadData(back, 3)) << "the length must be the one asked for";
    EXPECT_FALSE(link_->ReadData(back, 4)) << "a failed data phase ends the exchange";
}

TEST(AdapterOpeners, TableHoldsNineteenAndRemovesOnlyTheOwnEntry) {
    hw::IceportShared s{};
    for (uint32_t i = 0; i < hw::kMaxOpeners; ++i) ASSERT_TRUE(iceport::AppendOpener(s, 0x104, 1000 + i));
    EXPECT_FALSE(iceport::AppendOpener(s, 0x104, 2000)) << "the twentieth entry is never used";
    EXPECT_EQ(s.openerCount, hw::kMaxOpeners);

    EXPECT_FALSE(iceport::RemoveOpener(s, 0x104, 2000)) << "same handle value in another process";
    EXPECT_TRUE(iceport::RemoveOpener(s, 0x104, 1001));
    EXPECT_EQ(s.openerCount, hw::kMaxOpeners - 1);
    EXPECT_EQ(s.openers[0].processId, 1000u);
    EXPECT_EQ(s.openers[1].processId, 1002u) << "later entries move down";
    EXPECT_EQ(s.openers[hw::kMaxOpeners - 1].processId, 0u);

    s.openerCount = 40;  // damaged
    EXPECT_FALSE(iceport::AppendOpener(s, 0x108, 3000));
}

TEST(AdapterOpeners, DataAreaBoundStopsBeforeTheLastByte) {
    EXPECT_TRUE(iceport::DataRangeAllowed(0, 1023));
    EXPECT_TRUE(iceport::DataRangeAllowed(1023, 0));
    EXPECT_FALSE(iceport::DataRangeAllowed(1, 1023));
    EXPECT_FALSE(iceport::DataRangeAllowed(0, 1024));
    EXPECT_FALSE(iceport::DataRangeAllowed(0xFFFF, 0xFFFF));
}

} // namespace
