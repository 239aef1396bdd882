// The IAP frames byte for byte, the plan of the regions, and whole sessions over a serial line
// against the virtual target's boot code on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "iap.h"
#include "image.h"
#include "ispset.h"
#include "machine.h"
#include "session.h"
#include "virtual/iaptarget.h"

using namespace targetflash;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(IapFrames, CommandFramesAndBlocksByteForByte) {
    struct Case {
        const char* what;
        char letter;
        uint32_t start, count;
        Bytes frame;
    } cases[] = {
        {"connect", 'i', 0, 0, {0x05, 0x69, 0, 0, 0, 0, 0, 0x69, 0x0D}},
        {"reboot", 'r', 0, 0, {0x05, 0x72, 0, 0, 0, 0, 0, 0x72, 0x0D}},
        {"erase of 3 pages at 0x0400", 'e', 0x0400, 3, {0x05, 0x65, 0x00, 0x04, 0x03, 0x00, 0x00, 0x6C, 0x0D}},
        {"write of 0x012345 units: the count's low three bytes", 'w', 0x1F80, 0xAB012345,
         {0x05, 0x77, 0x80, 0x1F, 0x45, 0x23, 0x01, uint8_t(0x77 + 0x80 + 0x1F + 0x45 + 0x23 + 0x01), 0x0D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t p[5], f[9];
        StartCountParams(p, c.start, c.count);
        BuildCommandFrame(f, c.letter, p);
        EXPECT_EQ(Bytes(f, f + 9), c.frame);
    }
    // A UART block: number, complement, 64 bytes, the sum of all but SOH; number 256 goes as 00 FF.
    uint8_t zeros[64] = {}, block[68];
    BuildUartBlock(block, 1, zeros);
    EXPECT_EQ(Bytes(block, block + 3), (Bytes{0x01, 0x01, 0xFE}));
    EXPECT_EQ(block[67], 0xFF);
    BuildUartBlock(block, 256, zeros);
    EXPECT_EQ(Bytes(block + 1, block + 3), (Bytes{0x00, 0xFF}));
    uint8_t ones[64];
    std::memset(ones, 1, sizeof ones);
    uint8_t bridge[66];
    BuildBridgeBlock(bridge, ones);
    EXPECT_EQ(bridge[0], 0xA5);
    EXPECT_EQ(bridge[65], 64);
}

TEST(IapFrames, AnswersAreCheckedInOrder) {
    struct Case {
        Bytes answer;
        const char* fault;
    } cases[] = {
        {{0x02, 'O', 0, 0, 'O', 0x0D}, ""},
        {{0x02, '0', 1, 2, '0' + 3, 0x0D}, ""},
        {{0x03, 'O', 0, 0, 'O', 0x0D}, "IDS_ERR4"},
        {{0x02, 'F', 0, 0, 0, 0}, "IDS_ERR5"},  // the failure before the missing end
        {{0x02, 'E', 0, 0, 'E', 0x0D}, "IDS_ERR6"},
        {{0x02, 'O', 0, 0, 'O', 0x0A}, "IDS_ERR7"},
        {{0x02, 'O', 0, 0, 0x4E, 0x0D}, "IDS_ERR8"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerFault(c.answer.data()), c.fault) << int(c.answer[1]);
}

TEST(IapPlan, RegionsLeaveTheBootCodeAndTheIgnoreAreasAndKeepTheTail) {
    using R = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* what;
        int32_t start, words, page;
        std::vector<CIgnoreArea> ignore;
        R regions;
    } cases[] = {
        {"the boot pages below the start", 0x0100, 0x1000, 64, {}, {{0x0100, 60}}},
        {"units of 32 words", 0x0100, 0x1000, 32, {}, {{0x0100, 120}}},
        {"an ignore area splits the run", 0x0100, 0x1000, 64, {{0x0800, 0x08FF}}, {{0x0100, 28}, {0x0900, 28}}},
        {"start 0 keeps nothing back", 0, 0x0200, 64, {}, {{0, 8}}},
        {"a tail of 10 words takes one more page", 0x0100, 0x1000 + 10, 64, {}, {{0x0100, 61}}},
        {"an ignore area past the image", 0x0100, 0x0200, 64, {{0x4000, 0x40FF}}, {{0x0100, 4}}},
        {"nothing but boot code", 0x0400, 0x0200, 64, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R got;
        for (const CEraseInfo& e : IapPlanRegions(c.start, c.words, c.page, c.ignore)) got.push_back({e.start, e.pages});
        EXPECT_EQ(got, c.regions);
    }
}

TEST(IapPlan, TheEraseWaitMovesTheProgressEveryTenth) {
    std::vector<uint32_t> seen;
    SessionEvents events;
    events.position = [&](uint32_t p) { seen.push_back(p); };
    IapEraseWait(10, 1200, 24, events);
    EXPECT_EQ(seen, (std::vector<uint32_t>{12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 34}));
    seen.clear();
    IapEraseWait(10, 99, 24, events);
    EXPECT_EQ(seen, std::vector<uint32_t>{34}) << "no wait under 100 ms";
}

// Sessions on the serial transport, with the bundled descriptions (QX48R30: pages of 64 words,
// 1024 words of boot code) and an image made here.
class IapSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpFiles(BL_BIN_DIR, 1033);
        ASSERT_TRUE(LoadIspDescriptions(BL_BIN_DIR));
        ASSERT_TRUE(SelectIspDescription(kUart));
        Pauses() = {0, 1};
        ProgramImage& image = LoadedImage();
        image.chipName = "QX48R30";
        // Three pages above the boot code and a tail of 10 words.
        image.bytes.assign(size_t(0x400 + 3 * 64 + 10) * 2, 0);
        for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = uint8_t(i * 7 + (i >> 8));
        uart_.SetPort(target_.Path());
        uart_.SetBaudRate(9600);
        uart_.Open();
        ASSERT_FALSE(uart_.IsClosed()) << uart_.lastError;
    }
    void TearDown() override {
        uart_.Close();
        LoadedImage() = {};
        FreeIspDescriptions();
    }
    bool Run(std::string* text) {
        events_.range = [this](uint32_t t) { seen_.push_back("range " + std::to_string(t)); };
        events_.phase = [this](uint32_t c) { seen_.push_back("phase " + std::to_string(c)); };
        events_.position = [this](uint32_t p) { positions_.push_back(p); };
        return IapSession(uart_, 0x400, events_, text);
    }

    virt::IapTarget target_{{}};
    CMachine_UART uart_;
    SessionEvents events_;
    std::vector<std::string> seen_;
    std::vector<uint32_t> positions_;
};

TEST_F(IapSessionTest, AFullSessionWritesTheImageAndItsPaddedTail) {
    std::string text;
    ASSERT_TRUE(Run(&text)) << text << (target_.Violations().empty() ? "" : target_.Violations().front());
    EXPECT_EQ(text, "The target's application was updated.");
    EXPECT_TRUE(target_.Violations().empty()) << target_.Violations().front();
    EXPECT_TRUE(target_.Finished());
    const Bytes memory = target_.Memory(), &image = LoadedImage().bytes;
    const size_t from = 0x400 * 2;
    EXPECT_EQ(Bytes(memory.begin() + from, memory.begin() + long(image.size())), Bytes(image.begin() + from, image.end()));
    // The tail's page is written up to its unit, the rest of it stays erased; the boot code untouched.
    EXPECT_EQ(memory[image.size()], 0xFF);
    EXPECT_EQ(memory[from - 1], 0xFF);

    // Reboot, a connect the target leaves unanswered twice, then the erase of the example frame's
    // pages and one write of 8 units of 32 words.
    const auto frames = target_.Frames();
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[0], (Bytes{0x05, 0x72, 0, 0, 0, 0, 0, 0x72, 0x0D}));
    EXPECT_EQ(frames[3], (Bytes{0x05, 0x69, 0, 0, 0, 0, 0, 0x69, 0x0D}));
    EXPECT_EQ(frames[4], (Bytes{0x05, 0x65, 0x00, 0x04, 0x04, 0x00, 0x00, 0x6D, 0x0D})) << "three pages and the tail's";
    EXPECT_EQ(frames[5][1], 'w');
    EXPECT_EQ(frames[5][4], 7) << "six units and the tail's";
    EXPECT_EQ(frames.back()[1], 's');
    EXPECT_EQ(target_.Blocks().size(), 7u);
    EXPECT_EQ(seen_, (std::vector<std::string>{"range 100", "phase 151", "range 4", "phase 136", "range 7", "phase 137"}));
    // The reboot phase: 5, 10, 15 as the connect is tried, then 100.
    ASSERT_GE(positions_.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(positions_.begin(), positions_.begin() + 4), (std::vector<uint32_t>{5, 10, 15, 100}));
    EXPECT_EQ(positions_.back(), 7u);
}

TEST_F(IapSessionTest, FailuresEndTheSessionWithTheirText) {
    struct Case {
        virt::IapTarget::Fault fault;
        bool ok;
        const char* text;
    } cases[] = {
        {virt::IapTarget::Fault::RefuseErase, false, "The target did not erase."},
        {virt::IapTarget::Fault::BadChecksum, false, "The target did not answer as its boot code does."},
        {virt::IapTarget::Fault::RepeatBlock, true, "The target's application was updated."},
    };
    for (const Case& c : cases) {
        target_.SetFault(c.fault);
        std::string text;
        EXPECT_EQ(Run(&text), c.ok) << text;
        EXPECT_EQ(text, c.text);
    }
    // The block asked for again went out again with its number.
    const auto blocks = target_.Blocks();
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[blocks.size() - 7][1], 1);
    EXPECT_EQ(blocks[blocks.size() - 8][1], 1);
    // A chip the description does not know: failed with no text, nothing sent.
    const size_t sent = target_.Frames().size();
    LoadedImage().chipName = "QX00000";
    std::string text = "x";
    EXPECT_FALSE(Run(&text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(target_.Frames().size(), sent);
    // No boot code on the line: the connect times out.
    target_.SetFault(virt::IapTarget::Fault::Silent);
    uart_.SetTimeout(50);
    EXPECT_FALSE(IapConnect(uart_));
    EXPECT_EQ(uart_.lastError, "The target did not answer in time.");
    EXPECT_FALSE(uart_.connected);
}

} // namespace
