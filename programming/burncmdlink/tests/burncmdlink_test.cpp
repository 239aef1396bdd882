// The adapter library against a small adapter of the test's own: the firmware dialects, the lent
// handle, transfers with their 16-bit length, 32-bit address and byte progress over HID and over
// the bulk pipes, the interface identifier, and what happens when the adapter stops answering.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "machine/iceport.h"
#include "links.h"
#include "programming/burncmdlink.h"
#include "programming/hidlink.h"
#include "fakeadapter.h"

namespace {

namespace bl = burncmdlink;
using bltest::Adapter;
using bltest::Bulk;
using bltest::Hid;

constexpr uint16_t kProduct = hw::kAdapterProductId;
const char* kInterface = "0x1A2B3C4D-0x0102-0x0304-01-02-03-04-05-06-07-08";

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AttachVirtualHid(hw::kMakerVendorId, kProduct, [a = adapter_] { return std::make_unique<Hid>(a); });
        plat::AttachVirtualBulk(hw::kMakerVendorId, kProduct, [a = adapter_] { return std::make_unique<Bulk>(a); });
        bl::SetFWType(0);
        bl::SetPollDeadlineMs(200);
        ASSERT_TRUE(hidlink::QX_FindHidFirstDevice(hw::kMakerVendorId, kProduct, &handle_));
        bl::SetWriterHandle(handle_);
    }
    void TearDown() override {
        bl::FreeWinUSBDev();
        bl::SetWriterHandle(nullptr);
        bl::DisConnectWriter();
        hidlink::CloseHandle(handle_);
        plat::AttachVirtualHid(hw::kMakerVendorId, kProduct, nullptr);
        plat::AttachVirtualBulk(hw::kMakerVendorId, kProduct, nullptr);
    }
    std::shared_ptr<Adapter> adapter_ = std::make_shared<Adapter>();
    hidlink::HidHandle handle_ = nullptr;
};

TEST_F(AdapterTest, DialectsAndTheLentHandle) {
    struct Case {
        uint8_t set, type, download, erase, status, lock;
    } cases[] = {{0, 0, 0x01, 0x03, 0x11, 0x04}, {7, 1, 0x15, 0x17, 0x18, 0x19}, {2, 2, 0x24, 0x26, 0x18, 0x28},
                 {1, 1, 0x15, 0x17, 0x18, 0x19}};
    for (const Case& c : cases) {
        bl::SetFWType(c.set);
        EXPECT_EQ(bl::FWType(), c.type) << int(c.set);
        EXPECT_EQ(bl::CodeOf(bl::Op::Download), c.download) << int(c.set);
        EXPECT_EQ(bl::CodeOf(bl::Op::Erase), c.erase) << int(c.set);
        EXPECT_EQ(bl::CodeOf(bl::Op::Status), c.status) << int(c.set);
        EXPECT_EQ(bl::CodeOf(bl::Op::Lock), c.lock) << int(c.set);
    }
    bl::SetFWType(2);
    // The erase carries the data type only, whatever the two numbers say.
    EXPECT_EQ(bl::Erase(3, 1, 2), bl::kOk);
    EXPECT_EQ(bl::Erase(3, 0x1234, 0xFFFF), bl::kOk);
    ASSERT_EQ(adapter_->commands.size(), 2u);
    EXPECT_EQ(adapter_->commands[0], adapter_->commands[1]);
    EXPECT_EQ(adapter_->commands[0], (std::vector<uint8_t>{0x26, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bl::LockChip(1, 2), bl::kOk);
    EXPECT_EQ(adapter_->commands.back(), (std::vector<uint8_t>{0x28, 1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bl::PowerOnOff_Voice(1, 0), bl::kOk);
    EXPECT_EQ(adapter_->commands.back(), (std::vector<uint8_t>{0x20, 0x00, 0x05, 0x03, 0, 0, 0, 0}));

    // A lent handle stays: no search, no writer counted.
    EXPECT_EQ(bl::ConnectToWriter(), 0);
    EXPECT_EQ(bl::GetNumberOfWriter(), 0);
    EXPECT_EQ(bl::GetCurrentWriter(), 0);
    EXPECT_EQ(bl::SetPower(0, 0, 0x0532), bl::kOk);
    EXPECT_EQ(adapter_->commands.back(), (std::vector<uint8_t>{0x12, 0x32, 0x05, 0, 0, 0, 0, 0}));
    // Without a handle the commands that need one are refused at once; a search finds the adapter
    // as one of the single adapters.
    bl::SetWriterHandle(nullptr);
    size_t sent = adapter_->commands.size();
    EXPECT_EQ(bl::SetPower(0, 0, 1), bl::kNoAnswer);
    EXPECT_EQ(bl::SetTagerPower(), bl::kNoAnswer);
    EXPECT_EQ(bl::GetHwId(nullptr), uint32_t(bl::kNoAnswer));
    EXPECT_EQ(adapter_->commands.size(), sent);
    EXPECT_EQ(bl::ConnectToWriter(), 98);
    EXPECT_EQ(bl::SetTagerPower(), bl::kOk);
    EXPECT_EQ(bl::DisConnectWriter(), 0);
    EXPECT_EQ(bl::SetTagerPower(), bl::kNoAnswer);
}

TEST_F(AdapterTest, TransfersOverHidAndBulkPipes) {
    EXPECT_EQ(bl::EnumWinUSBDev(hw::kMakerVendorId, kProduct, kInterface), 1);
    struct Case {
        bool bulk;
        uint32_t length, address;
    } cases[] = {{false, 64, 0x100}, {false, 65, 0x12345678}, {true, 64, 0x2000}, {true, 130, 0x4000}, {true, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.length);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + c.length);
        adapter_->bulkBlocks = 0;
        int r = c.bulk ? bl::DownloadToFlashWinUSB(1, c.length, data.data(), c.address, 1000, c.length)
                       : bl::DownloadToFlash(1, c.length, data.data(), c.address, 1000, c.length);
        ASSERT_EQ(r, bl::kOk) << c.length;
        const std::vector<uint8_t>& cmd = adapter_->commands.back();
        EXPECT_EQ(cmd[0], 0x01);
        EXPECT_EQ(uint32_t(cmd[2] | cmd[3] << 8), c.length);
        EXPECT_EQ(uint32_t(cmd[4] | cmd[5] << 8 | cmd[6] << 16 | uint32_t(cmd[7]) << 24), c.address);
        if (c.length) {
            EXPECT_EQ(bl::GetTransProgress(), int(1000 + c.length));
        }
        // A block that went at once is sent once.
        EXPECT_EQ(adapter_->bulkBlocks, c.bulk ? (c.length + 63) / 64 : 0u) << c.length;
        std::vector<uint8_t> back(c.length);
        r = c.bulk ? bl::UploadToPCWinUSB(1, c.length, back.data(), c.address, 0, 0)
                   : bl::UploadToPC(1, c.length, back.data(), c.address, 0, 0);
        ASSERT_EQ(r, bl::kOk) << c.length;
        EXPECT_EQ(back, data) << c.length;
    }
    std::vector<uint8_t> big(bl::kMaxTransfer + 1);
    EXPECT_EQ(bl::DownloadToFlash(1, uint32_t(big.size()), big.data(), 0, 0, 0), bl::kNoAnswer);

    // A silent adapter fails at once; without open pipes the first block fails and progress
    // reads -1.
    uint8_t block[64] = {};
    adapter_->silent = true;
    EXPECT_EQ(bl::DownloadToFlash(1, 64, block, 0, 0, 64), bl::kNoAnswer);
    adapter_->silent = false;
    bl::FreeWinUSBDev();
    EXPECT_EQ(bl::DownloadToFlashWinUSB(1, 64, block, 0, 0, 64), bl::kNoAnswer);
    EXPECT_EQ(bl::GetTransProgress(), -1);
}

TEST(AdapterIds, InterfaceIdentifiers) {
    bl::InterfaceId id;
    ASSERT_TRUE(bl::ParseInterfaceId(kInterface, &id));
    EXPECT_EQ(id.data1, 0x1A2B3C4Du);
    EXPECT_EQ(id.data2, 0x0102);
    EXPECT_EQ(id.data3, 0x0304);
    EXPECT_EQ(id.data4[7], 0x08);
    EXPECT_TRUE(bl::ParseInterfaceId(" 1A2B3C4DH - 102 -304-1-2-3-4-5-6-7-8 ", &id));
    for (const char* bad : {"1-2-3-4-5-6-7-8-9-10", "1-2-3-4-5-6-7-8-9-10-11-12", "1-2-3-4-5-6-7-8-9-10-1FF",
                            "123456789-2-3-4-5-6-7-8-9-10-11", "1-2-3-4-5-6-7-8-9-10-", "{1-2-3-4-5-6-7-8-9-10-11}"})
        EXPECT_FALSE(bl::ParseInterfaceId(bad, &id)) << bad;
    constexpr uint16_t kNone = 0x7FF5;
    EXPECT_EQ(bl::EnumWinUSBDev(0xFFF1, kNone, kInterface), 0) << "no such device";
    plat::AttachVirtualBulk(0xFFF1, kNone, [] { return std::unique_ptr<plat::BulkLink>(); });
    EXPECT_EQ(bl::EnumWinUSBDev(0xFFF1, kNone, "1-2-3-4-5-6-7-8-9-10"), 0);
    plat::AttachVirtualBulk(0xFFF1, kNone, nullptr);
}

} // namespace
