// The adapter's firmware update: the Intel-HEX reader's rules, and the whole update against the
// virtual adapter's bootloader with the messages it tells.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "fwupdate.h"
#include "platform/window.h"
#include "platform/sync.h"
#include "adapter.h"
#include "machine/iceport.h"
#include "links.h"
#include "ocd.h"
#include "testing/tempdir.h"
#include "virtual/tapbridge.h"

namespace {

using iceport::kFirmwareSize;

// One record line with its checksum.
std::string Record(uint8_t type, uint16_t address, std::vector<uint8_t> data) {
    std::vector<uint8_t> r = {uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
    r.insert(r.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : r) sum = uint8_t(sum + b);
    r.push_back(uint8_t(-sum));
    std::string s = ":";
    char b[3];
    for (uint8_t v : r) {
        std::snprintf(b, sizeof b, "%02X", v);
        s += b;
    }
    return s + "\r\n";
}
const std::string kEof = ":00000001FF\r\n";

TEST(FirmwareHex, RecordsAndCompleteness) {
    struct Case {
        const char* what;
        std::string text;
        bool complete;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // image offsets and what they hold
    };
    const std::vector<Case> cases = {
        {"no end-of-file record", Record(0, 0x1200, {1, 2}), false, {{0, 1}, {1, 2}}},
        {"at 0x1200 lands at 0", Record(0, 0x1200, {0xAB}) + kEof, true, {{0, 0xAB}}},
        {"the last address", Record(0, 0xF9FD, {0x5C}) + kEof, true, {{kFirmwareSize - 1, 0x5C}}},
        {"at 0xF9FE ignored", Record(0, 0xF9FE, {0x77}) + Record(0, 0x1201, {9}) + kEof, true, {{1, 9}}},
        {"reaching past the end ignored", Record(0, 0xF9FD, {1, 2}) + kEof, true, {{kFirmwareSize - 1, 0}}},
        {"below the image ignored", Record(0, 0x11FF, {7, 8}) + kEof, true, {{0, 0}}},
        {"linear upper 1 moves 0 to 0x10000", Record(4, 0, {0, 1}) + Record(0, 0, {0x11}) + kEof, true, {{0, 0}}},
        {"segment upper 0x100 moves 0x200 to 0x1200",
         Record(2, 0, {0x01, 0x00}) + Record(0, 0x0200, {0x66}) + kEof, true, {{0, 0x66}}},
        {"a bad checksum ends the reading", Record(0, 0x1200, {1}) + ":0100000002FC\r\n" + kEof, false, {{0, 1}}},
        {"type 3 after the end", kEof + Record(3, 0, {0, 0, 0, 0}), false, {}},
        {"an unknown type after the end", kEof + Record(6, 0, {}), false, {}},
        {"data after the end stays complete", kEof + Record(0, 0x1300, {4}), true, {{0x100, 4}}},
        {"not a record", "hello\n" + kEof, false, {}},
        {"blank lines and LF only", "\n" + Record(0, 0x1200, {3}).substr(0, 13) + "\n\n" + kEof, true, {{0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image(kFirmwareSize, 0);
        EXPECT_EQ(iceport::ReadFirmwareHex(c.text, image.data()), c.complete);
        for (auto [at, v] : c.bytes) EXPECT_EQ(image[at], v) << at;
    }
    // A line longer than 768 characters ends the reading.
    std::vector<uint8_t> image(kFirmwareSize, 0);
    EXPECT_FALSE(iceport::ReadFirmwareHex(std::string(800, 'A') + "\n" + kEof, image.data()));
}

class FirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        iceport::SetOcdSleep([](int) {});
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, dev_);
    }
    void TearDown() override {
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, nullptr);
        iceport::SetOcdSleep(nullptr);
    }
    int32_t Update(const std::string& text) {
        std::string path = dir_ / "fw.hex";
        dir_.Write("fw.hex", text);
        statuses_.clear();
        progress_.clear();
        return iceport::UpdateFirmware(path, [this](uint32_t m, uint32_t w, uint32_t l) {
            if (m == iceport::kFirmwareStatusMessage) statuses_.push_back(l);
            if (m == iceport::kFirmwareProgressMessage) progress_.emplace_back(w, l);
        });
    }
    // A firmware image of the whole area with a pattern.
    std::string Image() {
        std::string text;
        for (uint32_t a = 0x1200; a < 0xF9FE; a += 16) {
            std::vector<uint8_t> d;
            for (uint32_t i = a; i < std::min<uint32_t>(a + 16, 0xF9FE); ++i) d.push_back(uint8_t(i * 7 + (i >> 8)));
            text += Record(0, uint16_t(a), d);
        }
        return text + kEof;
    }
    int Signatures() {
        int n = 0;
        for (const auto& f : dev_->Features()) n += f[0] == 0x35;
        return n;
    }

    bltest::TempDir dir_;
    std::shared_ptr<virt::Tapbridge> dev_ = std::make_shared<virt::Tapbridge>();
    std::vector<uint32_t> statuses_;
    std::vector<std::pair<uint32_t, uint32_t>> progress_;
};

TEST_F(FirmwareUpdateTest, AGoodFileIsWrittenVerifiedAndSigned) {
    ASSERT_EQ(Update(Image()), 0);
    EXPECT_EQ(statuses_, (std::vector<uint32_t>{5, 7, 12}));
    std::vector<uint8_t> fw = dev_->Firmware();
    ASSERT_EQ(fw.size(), kFirmwareSize);
    for (uint32_t a : {0x1200u, 0x1234u, 0xF9FDu}) EXPECT_EQ(fw[a - 0x1200], uint8_t(a * 7 + (a >> 8))) << a;
    EXPECT_TRUE(dev_->SignaturePresent());
    EXPECT_EQ(Signatures(), 1);
    // Erase pages 9-123 with (page, 114) each; the write from 0 in blocks to (total, total).
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.front(), (std::pair<uint32_t, uint32_t>{9, 114}));
    EXPECT_EQ(progress_[114], (std::pair<uint32_t, uint32_t>{123, 114}));
    EXPECT_EQ(progress_[115], (std::pair<uint32_t, uint32_t>{0, kFirmwareSize}));
    EXPECT_EQ(progress_[progress_.size() - 2], (std::pair<uint32_t, uint32_t>{kFirmwareSize - kFirmwareSize % 64,
                                                                             kFirmwareSize}));
    EXPECT_EQ(progress_.back(), (std::pair<uint32_t, uint32_t>{kFirmwareSize, kFirmwareSize}));
    EXPECT_TRUE(dev_->Violations().empty());
}

// OCDI_UpdateFW does not wait for ever: not for the adapter lock that another holds (it ends with
// message 2, the adapter untouched), nor for a window whose thread never answers (it is told no
// more and the update goes on).
TEST_F(FirmwareUpdateTest, TheLockAndTheWindowAreWaitedForOnlySoLong) {
    const std::string name = "FwUpdateTest" + std::to_string(::getpid());
    plat::NamedMutex mutex(name), other(name);
    ASSERT_TRUE(mutex.is_open() && other.is_open());
    hw::IceportShared shared{};
    iceport::BindAdapter(&mutex, &shared);
    const std::string path = dir_.Write("fw.hex", Image());
    std::vector<uint32_t> seen;
    plat::Hwnd window = plat::CreateChannelWindow("QXFirmwareUpdate", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == iceport::kFirmwareStatusMessage) seen.push_back(m.lParam);
        return 0u;
    });
    ASSERT_NE(window, 0u);
    ASSERT_EQ(other.Lock(0), plat::NamedMutex::Wait::Acquired);
    EXPECT_EQ(iceport::UpdateAdapterFirmware(path, window, 100), 1);
    other.Unlock();
    EXPECT_EQ(seen, std::vector<uint32_t>{2});
    EXPECT_TRUE(dev_->Features().empty());
    plat::DestroyChannelWindow(window);

    std::promise<plat::Hwnd> made;
    std::promise<void> done;
    std::thread deaf([&] {
        plat::Hwnd w = plat::CreateChannelWindow("QXFirmwareUpdate", "", [](plat::Hwnd, const plat::WindowMessage&) { return 0u; });
        made.set_value(w);
        done.get_future().wait();
        plat::DestroyChannelWindow(w);
    });
    EXPECT_EQ(iceport::UpdateAdapterFirmware(path, made.get_future().get(), 1000, 100), 0);
    done.set_value();
    deaf.join();
    EXPECT_TRUE(dev_->SignaturePresent());
    iceport::BindAdapter(nullptr, nullptr);
}

TEST_F(FirmwareUpdateTest, FailuresEndWithTheirStatus) {
    // No end-of-file record: result 1, status 1, the adapter untouched.
    EXPECT_EQ(Update(Record(0, 0x1200, {1, 2, 3})), 1);
    EXPECT_EQ(statuses_, std::vector<uint32_t>{1});
    EXPECT_TRUE(dev_->Features().empty());
    // A file that is not there.
    statuses_.clear();
    EXPECT_EQ(iceport::UpdateFirmware((dir_ / "missing.hex"), [this](uint32_t m, uint32_t, uint32_t l) {
                  if (m == iceport::kFirmwareStatusMessage) statuses_.push_back(l);
              }),
              1);
    EXPECT_EQ(statuses_, std::vector<uint32_t>{1});
    // One wrong byte read back: status 10 and no signature.
    dev_->FlipFirmwareBits(0x4321, 0x10);
    EXPECT_EQ(Update(Image()), 1);
    EXPECT_EQ(statuses_, (std::vector<uint32_t>{5, 7, 10}));
    EXPECT_EQ(Signatures(), 0);
    EXPECT_FALSE(dev_->SignaturePresent()) << "left in the bootloader";
    dev_->FlipFirmwareBits(0x4321, 0);
    // No adapter: status 2 after the ten tries.
    virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, nullptr);
    EXPECT_EQ(Update(Image()), 1);
    EXPECT_EQ(statuses_, std::vector<uint32_t>{2});
}

} // namespace
