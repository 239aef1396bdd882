// The engine's adapter machine over the adapter library and a small adapter: transfers in chunks
// with their addresses and progress, the status checks around the commands and their texts, the
// lock's wait, and the program's segments.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fakeadapter.h"
#include "machine/iceport.h"
#include "icpengine/machine.h"
#include "icptext/icptext.h"
#include "links.h"
#include "programming/burncmdlink.h"

namespace {

using namespace icpengine;

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AttachVirtualHid(hw::kMakerVendorId, hw::kAdapterProductId,
                               [a = adapter_] { return std::make_unique<bltest::Hid>(a); });
        ASSERT_TRUE(hidlink::QX_FindHidFirstDevice(hw::kMakerVendorId, hw::kAdapterProductId, &handle_));
        burncmdlink::SetPollDeadlineMs(200);
        machine_.SetFirmwareKind(0);
        machine_.SetHandle(handle_);
        machine_.busyDeadlineMs = 200;
        machine_.progress = [this](uint32_t w, int v) { progress_.push_back({w, v}); };
        icptext::Messages() = icptext::IcpMessages{};
        icptext::Messages().messageType = 1;  // the texts as written
        icptext::Messages().window = [this](uint32_t, const std::string* t) { errors_.push_back(t ? *t : ""); };
    }
    void TearDown() override {
        icptext::Messages() = icptext::IcpMessages{};
        machine_.SetHandle(nullptr);
        hidlink::CloseHandle(handle_);
        plat::AttachVirtualHid(hw::kMakerVendorId, hw::kAdapterProductId, nullptr);
    }
    std::shared_ptr<bltest::Adapter> adapter_ = std::make_shared<bltest::Adapter>();
    hidlink::HidHandle handle_ = nullptr;
    Machine machine_;
    std::vector<std::pair<uint32_t, int>> progress_;
    std::vector<std::string> errors_;
};

TEST(MachineParts, ChunksSegmentsAndStatusTexts) {
    auto words = TransferChunks(84, 0x1FE01, 0x100);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].length, 0xFF00u);
    EXPECT_EQ(words[1].address, 0x100u + 0x7F80u);
    EXPECT_EQ(words[2].address, 0x100u + 0xFF00u);
    EXPECT_EQ(words[2].length, 1u);
    auto bytes = TransferChunks(87, 0x1FE01, 0x100);
    EXPECT_EQ(bytes[1].address, 0x100u + 0xFF00u);
    EXPECT_EQ(bytes[2].address, 0x100u + 0x1FE00u);
    EXPECT_TRUE(TransferChunks(84, 0, 0).empty());

    std::vector<uint8_t> program(200, 1);
    std::fill(program.begin() + 64, program.begin() + 128, 0);
    struct Case {
        std::vector<uint8_t> image;
        size_t page;
        std::vector<std::pair<uint32_t, uint32_t>> segments;
    } cases[] = {
        {std::vector<uint8_t>(64, 0), 64, {}},
        {std::vector<uint8_t>(40, 2), 64, {{0, 40}}},
        {program, 64, {{0, 64}, {128, 72}}},
        {program, 256, {{0, 200}}},
        {std::vector<uint8_t>(300, 3), 64, {{0, 300}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const Segment& s : ProgramSegments(c.image, c.page)) got.push_back({s.offset, s.length});
        EXPECT_EQ(got, c.segments) << c.image.size() << "/" << c.page;
    }
    EXPECT_EQ(StatusCodeText(0x21), "Blank check error");
    EXPECT_EQ(StatusCodeText(144), "Target Board Power is Detected ! Please remove this power to protect IC !");
    EXPECT_EQ(StatusCodeText(7), "Unknown Status(7).");
}

TEST_F(MachineTest, AreaTransfersInChunksWithProgress) {
    std::vector<uint8_t> image(0x10010);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13);
    adapter_->statuses = {255, 255, 0};  // busy twice before the transfer
    machine_.AnnounceRange(int(image.size()));
    ASSERT_EQ(machine_.WriteArea(84, image.data(), uint32_t(image.size()), 0x100, false), 0);
    EXPECT_TRUE(errors_.empty());
    // The second chunk starts at its word address; the adapter keeps what reached each.
    const std::vector<uint8_t>& second = adapter_->commands.back();
    EXPECT_EQ(second[4] | second[5] << 8, 0x100 + 0x7F80);
    EXPECT_EQ(adapter_->memory[0x100], image[0]);
    EXPECT_EQ(progress_.front(), (std::pair<uint32_t, int>{kProgressRange, int(image.size())}));
    EXPECT_EQ(progress_[1], (std::pair<uint32_t, int>{kProgressPosition, 0}));
    std::vector<uint8_t> back(0x40);
    ASSERT_EQ(machine_.ReadArea(85, back.data(), uint32_t(back.size()), 0x100, false), 0);
    EXPECT_EQ(back[1], image[1]);
}

TEST_F(MachineTest, StatusChecksAndTheirTexts) {
    struct Case {
        std::vector<uint8_t> statuses;
        int erase;
        const char* text;
    } cases[] = {
        // A busy or silent adapter is not sent the erase, and that is not said here.
        {{0}, 0, nullptr}, {{50}, 50, "Chip is lock"}, {{253}, 255, nullptr}, {{255}, 255, nullptr},
    };
    for (const Case& c : cases) {
        errors_.clear();
        adapter_->statuses = c.statuses;
        EXPECT_EQ(machine_.EraseArea(85), c.erase) << int(c.statuses[0]);
        EXPECT_EQ(errors_.size(), c.text ? 1u : 0u) << int(c.statuses[0]);
        if (c.text && !errors_.empty()) {
            EXPECT_EQ(errors_[0], c.text);
        }
    }
    uint8_t block[16] = {};
    errors_.clear();
    adapter_->statuses = {253};
    EXPECT_EQ(machine_.WriteArea(80, block, 16, 0, false), 255);
    EXPECT_EQ(errors_, std::vector<std::string>{"Unknown Error!"});
    // An adapter busy for ever is given up, not waited on.
    adapter_->statusAfter = 255;
    errors_.clear();
    EXPECT_EQ(machine_.WriteArea(80, block, 16, 0, false), 255);
    EXPECT_EQ(errors_, std::vector<std::string>{"Adapter busy"});
    adapter_->statusAfter = 0;

    // Each wait has the whole time-out: a run whose adapter is busy a while at every step goes on.
    std::chrono::steady_clock::time_point since;
    int looks = 0;
    machine_.pump = [&] {
        ++looks;
        if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(120)) adapter_->statusAfter = 0;
    };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        adapter_->statusAfter = 255;
        since = std::chrono::steady_clock::now();
        bool stopped = false;
        machine_.CheckStatus(&stopped);
        EXPECT_FALSE(stopped);
    }
    EXPECT_GT(looks, 3) << "the calling thread is served between the looks";
    // An adapter that stops answering while busy: the run goes on, the next command tells.
    machine_.pump = [&] { adapter_->silent = true; };
    adapter_->statusAfter = 255;
    bool stopped = false;
    machine_.CheckStatus(&stopped);
    EXPECT_FALSE(stopped);
    adapter_->silent = false;
    machine_.pump = nullptr;
    adapter_->statusAfter = 0;
    errors_.clear();

    bool abort = false;
    adapter_->statuses = {0x21};
    machine_.CheckStatus(&abort);
    EXPECT_TRUE(abort);
    abort = false;
    adapter_->statuses = {253};
    machine_.CheckStatus(&abort);
    EXPECT_FALSE(abort);

    adapter_->statuses = {255, 255, 0};
    EXPECT_TRUE(machine_.Lock(3, 0x80));
    EXPECT_EQ(adapter_->commands.back(), (std::vector<uint8_t>{0x04, 3, 0x80, 0, 0, 0, 0, 0}));
    adapter_->statuses = std::vector<uint8_t>(12, 255);
    EXPECT_FALSE(machine_.Lock(3, 0x80)) << "busy for ten rounds";
    adapter_->statuses = {0x28};
    EXPECT_FALSE(machine_.Lock(3, 0x80));
    adapter_->statuses.clear();
    adapter_->silent = true;
    EXPECT_EQ(machine_.EraseArea(85), 255);
    errors_.clear();
    EXPECT_EQ(machine_.VoicePower(1, 0), 254);
    EXPECT_EQ(errors_, std::vector<std::string>{"Command Timeout"});
}

} // namespace
