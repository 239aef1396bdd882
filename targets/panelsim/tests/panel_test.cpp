// The panel model, its records and the bitmap classes.
#include <gtest/gtest.h>

#include "archive.h"
#include "dib.h"
#include "panel.h"
#include "state.h"
#include "testing/fuzzcases.h"

namespace panelsim {
namespace {

// Panels read process-wide settings through Shared(), and tests below write to it: the two-bit
// mode flag, a chip quirk, the LCD type, a VFD colour entry. Resetting both before and after each
// test keeps a changed setting from reaching the next one, even when an assertion ends a test
// early.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetShared(); }
    void TearDown() override { ResetShared(); }
};

// The expected positions follow one layout: byte com * 8 + seg / 8, bit seg % 8, with segments
// from 64 up in a second block that starts at byte 128. Segment 19, com 2 gives 16 + 2 = 18, bit
// 3; segment 70, com 1 gives 128 + 8 + 0 = 136, bit 6.
TEST_F(PanelTest, SegmentsAreAddressedByComRowAndSegByte) {
    struct Case { int segs, coms, imageSize, seg, com, byte, bit; };
    const Case cases[] = {
        {20, 4, 32, 19, 2, 18, 3},
        {100, 16, 256, 70, 1, 136, 6},
        {64, 8, 64, 63, 7, 63, 7},
        {128, 16, 256, 127, 15, 128 + 15 * 8 + 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segs << "x" << c.coms << " seg " << c.seg << " com " << c.com);
        CPanel panel(1, 40, 20, c.segs, c.coms);
        EXPECT_EQ(panel.ImageSize(), c.imageSize);
        panel.SetSegmentOn(c.seg, c.com);
        // Walks the whole plane, not just the image, so a stray bit outside the panel's own bytes
        // fails too.
        for (int i = 0; i < kPlaneBytes; ++i)
            EXPECT_EQ(panel.Display()[i], i == c.byte ? (1 << c.bit) : 0) << "byte " << i;
        EXPECT_EQ(panel.GetLevel(c.seg, c.com), 1);
        panel.Focus(c.seg, c.com);
        EXPECT_TRUE(panel.IsFocused(c.seg, c.com));
        panel.ToggleSegment(c.seg, c.com);
        EXPECT_EQ(panel.GetLevel(c.seg, c.com), 0);
    }
}

TEST_F(PanelTest, TwoBitModeReadsLevelsFromBytePairs) {
    Shared().g_bEcbMode = 1;
    CPanel panel(1, 40, 20, 20, 4);
    struct Case { uint8_t b0, b1; int level; };
    // Segment 3 of com 0 is bit 3 (0x08) in both bytes of the pair. The first byte carries weight
    // 1 and the second weight 2, so 0x00, 0x08 reads as 2. The 0xF7 pair sets every bit but that
    // one and must read 0, which shows that neighbours don't leak in.
    for (Case c : {Case{0x08, 0x08, 3}, Case{0x00, 0x08, 2}, Case{0x08, 0x00, 1}, Case{0xF7, 0xF7, 0}}) {
        panel.Display()[0] = c.b0;
        panel.Display()[1] = c.b1;
        EXPECT_EQ(panel.GetLevel(3, 0), c.level) << int(c.b0) << "," << int(c.b1);
    }
    panel.SetAllOn();  // twice the image size in two-bit mode
    EXPECT_EQ(panel.Display()[63], 0xFF);
    EXPECT_EQ(panel.Display()[64], 0x00);
}

TEST_F(PanelTest, SegmentsOutsideThePlanesAreIgnored) {
    // With 200 coms the layout would run past the plane, so ImageSize is capped at kPlaneBytes.
    // Segment 128 is one past the last valid index.
    CPanel panel(1, 40, 20, 128, 200);
    panel.SetSegmentOn(5, 199);
    panel.SetSegmentOn(128, 0);
    panel.SetSegmentOn(-1, 0);
    EXPECT_EQ(panel.GetLevel(5, 199), 0);
    panel.SetAllOn();  // never beyond the plane
    EXPECT_EQ(panel.ImageSize(), kPlaneBytes);
}

TEST_F(PanelTest, QuirkPanelsHaveSixteenComAndCountsDropItems) {
    Shared().ChipQuirk[QuirkA] = true;
    CPanel quirk(1, 40, 20, 20, 4);
    EXPECT_EQ(quirk.ComCount(), 16);
    // Has to be cleared before the next panel is built, or that one would also get 16 coms instead
    // of the 4 asked for.
    Shared().ChipQuirk[QuirkA] = false;

    CPanel panel(1, 40, 20, 20, 4);
    panel.AddItem(std::make_unique<CItem>("a.bmp", 19, 3, 0, 0, nullptr));
    panel.AddItem(std::make_unique<CItem>("b.bmp", 5, 1, 0, 0, nullptr));
    EXPECT_EQ(panel.GetLevel(19, 3), 1);  // a new item shows lit
    // Valid segments are now 0 to 9, so the item at segment 19 goes and the one at segment 5
    // stays.
    panel.SetCounts(10, 4);
    ASSERT_EQ(panel.Items().size(), 1u);
    EXPECT_EQ(panel.Items()[0]->m_strName, "b.bmp");
    EXPECT_EQ(panel.GetLevel(19, 3), 0);
}

// Two items may share one segment and com. Lookup and removal both take the one added first, so
// removing it uncovers the second; an address without an item gives -1.
TEST_F(PanelTest, FindAndRemoveActOnTheEarlierOfTwoItems) {
    CPanel panel(1, 40, 20, 20, 4);
    panel.AddItem(std::make_unique<CItem>("first.bmp", 2, 0, 0, 0, nullptr));
    panel.AddItem(std::make_unique<CItem>("second.bmp", 2, 0, 8, 0, nullptr));
    EXPECT_EQ(panel.FindItem(2, 0)->m_strName, "first.bmp");
    EXPECT_EQ(panel.RemoveItem(2, 0), 0);
    EXPECT_EQ(panel.FindItem(2, 0)->m_strName, "second.bmp");
    EXPECT_EQ(panel.RemoveItem(3, 0), -1);
}

TEST_F(PanelTest, ResizeDropsItemsThatNoLongerFit) {
    struct Grid : PanelGrid {
        std::vector<std::pair<int, int>> cleared;
        void ClearCell(int row, int col) override { cleared.push_back({row, col}); }
    } grid;
    CPanel panel(1, 40, 20, 20, 4);
    auto bitmap = std::make_unique<BMP_File>();
    bitmap->CreateMono(8, 8);
    panel.AddItem(std::make_unique<CItem>("a.bmp", 3, 1, 30, 0, std::move(bitmap)));
    // The item covers x 30 to 37, which no longer fits a width of 36. Its grid cell is cleared at
    // row com + 1, column seg + 1, so com 1, segment 3 gives {2, 4}.
    panel.Resize(36, 20, &grid);
    EXPECT_TRUE(panel.Items().empty());
    EXPECT_EQ(grid.cleared, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(panel.Picture().Width(), 36);
}

TEST_F(PanelTest, RecordsStoreTheItemListInClassTagForm) {
    CPanel panel(1, 40, 20, 20, 4);
    {
        Writer w;
        panel.Store(w);
        ASSERT_EQ(w.bytes().size(), 22u);
        // The explicit length is needed because a string built from the bare literal would end at
        // its first zero byte.
        EXPECT_EQ(w.bytes().substr(20), std::string("\0\0", 2));
    }
    for (int i = 0; i < 3; ++i) panel.AddItem(std::make_unique<CItem>("p.bmp", i, 0, 0, 0, nullptr));
    Writer w;
    panel.Store(w);
    const std::string& b = w.bytes();
    EXPECT_EQ(b.substr(20, 2), std::string("\x03\x00", 2));
    // The first item carries a full class tag: 0xFFFF, a zero word, the name length 5, then the
    // name, 11 bytes in all. The literal is split before "CItem" because C is a hex digit and
    // would otherwise be taken into the \x00 escape.
    EXPECT_EQ(b.substr(22, 11), std::string("\xFF\xFF\x00\x00\x05\x00" "CItem", 11));
    size_t record = 4 * 4 + 1 + 5 + 4 * 4;
    // Later items of the same class have only the two-byte tag 0x8001, stored low byte first, in
    // place of the name. With 38 bytes a record the total is 33 + 38 + 2 * 40 = 151.
    EXPECT_EQ(b.substr(33 + record, 2), "\x01\x80");
    EXPECT_EQ(b.size(), 33 + record + 2 * (2 + record));
}

TEST_F(PanelTest, LongStringsUseTheWiderLengthPrefixes) {
    struct Case { size_t length; std::string prefix; };
    // Lengths below 255 take one byte. A 0xFF byte then announces a 16-bit length (300 is 0x012C,
    // stored 2C 01), and a further 0xFFFF announces a 32-bit one, which 0xFFFE already needs.
    const Case cases[] = {
        {254, std::string("\xFE", 1)},
        {300, std::string("\xFF\x2C\x01", 3)},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case& c : cases) {
        Writer w;
        w.String(std::string(c.length, 'n'));
        EXPECT_EQ(w.bytes().substr(0, c.prefix.size()), c.prefix) << c.length;
        Reader r(w.bytes());
        EXPECT_EQ(r.String().size(), c.length);
        EXPECT_EQ(r.remaining(), 0u);
    }
    // Announces 0x7FFFFFFF characters with none following; the reader must throw instead of
    // trusting the length.
    const std::string huge("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);
    Reader truncated(huge);
    EXPECT_THROW(truncated.String(), FileError);
}

TEST_F(PanelTest, BitmapsHaveTheirHeaderAndRowSizes) {
    struct Case { int width, height; size_t size; };
    // A mono file is 62 bytes of headers and palette plus rows padded to four bytes: 33 pixels
    // need 8 bytes a row, so two rows add 16.
    for (Case c : {Case{1, 1, 66}, Case{33, 2, 62 + 16}, Case{32, 32, 190}}) {
        BMP_File mono;
        ASSERT_EQ(mono.CreateMono(c.width, c.height), 1);
        EXPECT_EQ(mono.data().size(), c.size) << c.width << "x" << c.height;
        EXPECT_EQ(mono.data().back(), 0xFF);
        EXPECT_EQ(mono.GetPixel(c.width - 1, c.height - 1), 1);
    }
    BMP16_File picture;
    ASSERT_EQ(picture.Create16(5, 1), 1);
    EXPECT_EQ(picture.data().size(), 118u + 4);
    // One byte holds two 4-bit pixels, so 0x77 means a new picture is filled with colour 7, the
    // background the drawing tests expect.
    EXPECT_EQ(picture.data()[118], 0x77);
    EXPECT_EQ(picture.data()[54 + 4 * 9 + 2], 255);  // red of entry 9, stored blue, green, red

    CDib notBmp;
    EXPECT_EQ(notBmp.Read("XY not a bitmap at all, but long enough to hold a header......"), 0);
    std::string lying(picture.data().begin(), picture.data().end());
    // Offset 22 is the low byte of the height field in the BMP header.
    lying[22] = 100;  // more rows than the file holds
    EXPECT_EQ(notBmp.Read(lying), 0);
}

TEST_F(PanelTest, CellBitmapsAreBlackWithAWhiteBottomRowAndRightColumn) {
    for (int side : {1, 2, 4, 8, 16, 32}) {
        BMP_File cell;
        ASSERT_EQ(cell.Read(CellBitmap(side)), 1);
        EXPECT_EQ(cell.data().size(), 62 + ((side + 31) / 32) * 4 * static_cast<size_t>(side));
        EXPECT_EQ(cell.GetPixel(0, 0), 0) << side;
        EXPECT_EQ(cell.GetPixel(side - 1, 0), side >= 4 ? 1 : 0) << side;
        EXPECT_EQ(cell.GetPixel(0, side - 1), side >= 4 ? 1 : 0) << side;
    }
}

TEST_F(PanelTest, CopyAreaTakesThePartOrTheWholeSource) {
    BMP_File source;
    source.CreateMono(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) source.SetPixel(x, y, (x + y) % 3 != 0);
    BMP_File part;
    part.CreateMono(8, 6);
    // The last four arguments are left, top, right and bottom, the latter two exclusive: 12 - 4 by
    // 10 - 4 is the 8 by 6 target. The offset moves x + y by 8, not a multiple of 3, so a copy
    // that ignored it would not match the pattern.
    part.CopyArea(0, 0, source, 4, 4, 12, 10);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(part.GetPixel(x, y), source.GetPixel(x + 4, y + 4)) << x << "," << y;
    BMP_File whole;
    whole.CreateMono(16, 12);
    // An empty rectangle, with left equal to right and top equal to bottom, stands for the whole
    // source.
    whole.CopyArea(0, 0, source, 3, 3, 3, 3);
    EXPECT_EQ(whole.data(), source.data());
}

TEST_F(PanelTest, DrawPatternPaintsBlackPixelsOnly) {
    BMP_File pattern;
    pattern.CreateMono(3, 2);
    pattern.SetPixel(0, 1, 0);  // bottom-left
    pattern.SetPixel(2, 0, 0);  // top-right
    BMP16_File picture;
    picture.Create16(10, 4);
    picture.DrawPatternColor(2, 1, pattern, 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            // Pattern rows count from the top but land bottom row first: pattern row y goes to
            // picture row 1 + (1 - y). So (0, 1) lands on (2, 1) and (2, 0) on (4, 2).
            bool lit = (x == 2 && y == 1) || (x == 4 && y == 2);
            EXPECT_EQ(picture.ColorAt(x, y), lit ? 9 : 7) << x << "," << y;
        }
}

// A batch or panel file may give an odd X: the pattern is drawn where the item says, which is
// where the LCD window's hit test and the status panes put it.
TEST_F(PanelTest, AnOddXIsDrawnAtItsOwnPixel) {
    BMP_File dot;
    dot.CreateMono(1, 1);
    dot.SetPixel(0, 0, 0);
    // Two pixels share a byte, so even and odd X fall in different halves of it; the inner loop
    // also checks that the other half keeps its background.
    for (int x : {2, 3, 4, 5}) {
        BMP16_File picture;
        picture.Create16(8, 1);
        picture.DrawPatternColor(x, 0, dot, 9);
        for (int at = 0; at < 8; ++at) EXPECT_EQ(picture.ColorAt(at, 0), at == x ? 9 : 7) << x << " at " << at;
    }
}

TEST_F(PanelTest, EveryPatternSeedIsReadAndOnlyTwoColourOnesAreDrawn) {
    for (const auto& seed : bltest::FuzzCases("fuzz/corpus/patternbmp")) {
        BMP_File pattern;
        ASSERT_EQ(pattern.Read(seed.bytes), 1) << seed.name;
        BMP16_File picture;
        picture.Create16(64, 32);
        picture.DrawPatternBlack(0, 0, pattern);
        int lit = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) lit += picture.ColorAt(x, y) == 0;
        // A one-bit seed must have a black pixel that falls within the 64 by 32 picture, or this
        // fails. Seeds of other depths are still read successfully but leave the picture
        // untouched.
        EXPECT_EQ(lit > 0, pattern.BitCount() == 1) << seed.name;
    }
}

TEST_F(PanelTest, RenderDrawsLevelsFocusAndVfdColours) {
    // The table is indexed com * 64 + seg, so this is the colour of item "c" at segment 2, com 1.
    Shared().g_VfdColorTableA[1 * 64 + 2] = 12;
    // A new mono bitmap is all white and only black pixels are painted, so all four are cleared to
    // make a solid square.
    auto square = [] {
        auto b = std::make_unique<BMP_File>();
        b->CreateMono(2, 2);
        for (int i = 0; i < 4; ++i) b->SetPixel(i % 2, i / 2, 0);
        return b;
    };
    CPanel panel(1, 8, 2, 20, 4);
    panel.AddItem(std::make_unique<CItem>("a", 0, 0, 0, 0, square()));
    panel.AddItem(std::make_unique<CItem>("b", 1, 0, 2, 0, square()));
    panel.AddItem(std::make_unique<CItem>("c", 2, 1, 4, 0, square()));
    panel.AddItem(std::make_unique<CItem>("d", 3, 1, 6, 0, square()));
    // Added items start lit, so "b" and "d" are switched off to get one lit and one unlit item on
    // each com.
    panel.SetSegmentOff(1, 0);
    panel.SetSegmentOff(3, 1);
    panel.Focus(0, 0);
    EXPECT_EQ(panel.Picture().ColorAt(0, 0), 0);   // focused: black
    EXPECT_EQ(panel.Picture().ColorAt(2, 0), 15);  // level 0
    EXPECT_EQ(panel.Picture().ColorAt(4, 0), 0);   // level 1
    Shared().LcdType = kLcdTypeVfd;
    panel.Render();
    // On a VFD a lit item takes its colour from the table instead of black, while an unlit one
    // stays 15.
    EXPECT_EQ(panel.Picture().ColorAt(4, 0), 12);
    EXPECT_EQ(panel.Picture().ColorAt(6, 0), 15);
}

} // namespace
} // namespace panelsim
