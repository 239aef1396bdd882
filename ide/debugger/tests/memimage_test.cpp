// The memory images and the target memory cache over the simulator engine as the debug target,
// the linear RAM window and its split into banked pieces.
#include <gtest/gtest.h>

#include "debugger/linearmap.h"
#include "debugger/memimage.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"

using namespace debugger;

namespace {

using Ranges = CLinearAddrMap::RangeArray;

// A refused range must also leave the output list empty, because the pieces are compared even
// where the call returns false.
TEST(LinearMap, SplitsIntoBankedPieces) {
    struct Case {
        uint16_t start, length;
        bool ok;
        Ranges pieces;
    };
    // Each 0x80 bytes from 0x4000 on map to the upper half of the next bank. 0x4070 is offset
    // 0x70, so it starts at 0x80 + 0x70 = 0xF0; only 0x10 bytes fit before 0x100, and the other
    // 0x10 go on at 0x180.
    const Case cases[] = {
        {0x4070, 0x20, true, {{0x00F0, 0x10}, {0x0180, 0x10}}},
        {0x4000, 0x100, true, {{0x0080, 0x80}, {0x0180, 0x80}}},
        {0x4000, 0x180, true, {{0x0080, 0x80}, {0x0180, 0x80}, {0x0280, 0x80}}},
        {0x4010, 0x10, true, {{0x0090, 0x10}}},
        {0x3FFF, 2, false, {}},
        {0x7FFF, 2, false, {}},
        {0x4000, 0, false, {}},
    };
    for (const Case& c : cases) {
        Ranges out;
        EXPECT_EQ(CLinearAddrMap::SplitRange(c.start, c.length, out), c.ok) << std::hex << c.start;
        EXPECT_EQ(out, c.pieces) << std::hex << c.start;
    }
    EXPECT_EQ(CLinearAddrMap::ToBanked(0x407F), 0x00FF);
    // The top address 0x7FFF comes back unchanged too, although it lies above 0x4000.
    EXPECT_EQ(CLinearAddrMap::ToBanked(0x7FFF), 0x7FFF);
    EXPECT_EQ(CLinearAddrMap::ToBanked(0x0040), 0x0040) << "banked addresses stay";

    // The pieces differ in length, so a reader that took 0x80 for granted would fail.
    Ranges pieces{{0x0080, 0x80}, {0x0180, 0x10}};
    plat::ArchiveWriter ar;
    CLinearAddrMap::Store(ar, pieces);
    store::ArchiveIn in(ar.data());
    Ranges back;
    CLinearAddrMap::Load(in, back);
    EXPECT_EQ(back, pieces);
}

TEST(MemoryImage, FillsAndCounts) {
    CWordMemory w(0x1234);
    ASSERT_TRUE(w.Create(4));
    EXPECT_EQ(w.GetCount(), 4);
    // Create fills with the low byte 0x34 in both halves, whereas SetFill below stores the whole
    // word, in cells that already exist.
    EXPECT_EQ(w.Word(3), 0x3434) << "words take the low byte of the fill value";
    w.SetFill(0xCDCD);
    EXPECT_EQ(w.Word(0), 0xCDCD);
    CByteMemory b(0xCD);
    ASSERT_TRUE(b.Create(3));
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetData()[2], 0xCD);
}

// The simulator engine of the bundled QX48C10 through its CMachine.
class TargetCache : public ::testing::Test {
protected:
    // The two counters are cleared after the reset and before the cache exists, so each test
    // starts at address 0 with both cells at zero.
    void SetUp() override {
        std::string error;
        m_ = bltest::OpenSimulatorEngine(dir_, "QX48C10", &handle_, &error);
        ASSERT_NE(m_, nullptr) << error;
        // INC [40H]; INC [41H]; JMP 0
        const uint16_t words[] = {0x1480 | 0x40, 0x1480 | 0x41, 0x2800};
        std::string image;
        // The image is low byte first, and DownloadCode counts words: 3 here for six bytes.
        for (uint16_t w : words) {
            image += static_cast<char>(w & 0xFF);
            image += static_cast<char>(w >> 8);
        }
        ASSERT_EQ(m_->DownloadCode(3, image.data()), 1);
        ASSERT_EQ(m_->PowerOnReset(), 1);
        m_->WriteRam(0x40, 0);
        m_->WriteRam(0x41, 0);
        ASSERT_TRUE(mem_.Create(m_, 1, 1024, 4));
    }
    // TearDown runs even when SetUp failed to open the engine, hence the null test.
    void TearDown() override {
        if (m_) m_->StopEmulation();
    }
    bltest::TempDir dir_;
    void* handle_ = nullptr;
    hw::CMachine* m_ = nullptr;
    TargetMemory mem_;
};

TEST_F(TargetCache, RomWordsAreUploadedOnceAndAgainAfterInvalidation) {
    EXPECT_EQ(mem_.GetRomWord(2), 0x2800);
    EXPECT_EQ(mem_.GetRomWord(5000), 0) << "outside the cache";
    // The cache answers without the target until it is refilled.
    const char nop[2] = {0, 0};
    // This write goes to the machine directly, so the cache still returns the old word, 0x1480 |
    // 0x40 = 0x14C0.
    m_->DownloadCode(1, nop);
    EXPECT_EQ(mem_.GetRomWord(0), 0x14C0);
    mem_.InvalidateRomCache();
    EXPECT_EQ(mem_.GetRomWord(0), 0x0000);

    uint16_t buf[6];
    // Words 1021 to 1023 land in buf[0] to buf[2]; the rest lie past the 1024 words, yet the call
    // succeeds.
    ASSERT_TRUE(mem_.ReadRomRange(6, 1021, buf));
    EXPECT_EQ(buf[2], mem_.GetRomWord(1023));
    EXPECT_EQ(buf[3], 0) << "words beyond the ROM are zero";
    EXPECT_EQ(buf[5], 0);
}

TEST_F(TargetCache, RamBanksAreReadOnceAndAgainAfterAStop) {
    EXPECT_EQ(mem_.ReadRamByte(0x40), 0);
    EXPECT_TRUE(mem_.IsBankLoaded(0));
    ASSERT_EQ(m_->Step(), 2);
    EXPECT_EQ(mem_.ReadRamByte(0x40), 0) << "the image still holds the bank as read";
    mem_.MarkRamUnloaded();  // what the RAM pane does after each stop
    EXPECT_EQ(mem_.ReadRamByte(0x40), 1);
    m_->Step();  // INC [41H]
    mem_.MarkRamUnloaded();
    // Starting at 9 shows that the call really stored both bytes.
    uint8_t two[2] = {9, 9};
    ASSERT_TRUE(mem_.ReadRamBlock(0x40, 2, two, true));
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 1);
    EXPECT_EQ(mem_.PreviousRam().GetData()[0x41], 1) << "the snapshot copied the bytes read";

    mem_.WriteRamByte(0x42, 0x5A);
    EXPECT_EQ(m_->ReadRam(0x42), 0x5A);
    const uint8_t data[2] = {7, 8};
    EXPECT_TRUE(mem_.WriteRamBlock(0x43, 2, data));
    EXPECT_EQ(m_->ReadRam(0x44), 8);
    // Dropping the image makes the next read fetch the 7 from the target.
    mem_.MarkRamUnloaded();
    EXPECT_EQ(mem_.ReadRamByte(0x43), 7);
}

} // namespace
