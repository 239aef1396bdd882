// panelpaint's cut-outs: the proposed position and rectangle of a drag and of a double-clicked
// black area, the bytes of the pattern bitmaps, the names and "additem.bth".
#include <gtest/gtest.h>

#include <functional>

#include "paint.h"
#include "platform/fs.h"
#include "testing/tempdir.h"

namespace panelpaint {
namespace {

// A two-colour BMP file of w x h whose pixel (x, y) (y from the top) is black where `black` says.
std::string MonoFile(int w, int h, const std::function<bool(int, int)>& black, int bits = 1) {
    const size_t row = (size_t(w) * bits + 31) / 32 * 4;
    std::string b(62 + row * h, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> 8 * i) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = char(bits);
    b[58] = b[59] = b[60] = '\xFF';
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bits == 1 && !black(x, y)) b[62 + row * (h - 1 - y) + x / 8] |= char(0x80 >> (x & 7));
    return b;
}

uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

TEST(Drag, ProposesTheRectangleAndCopiesWholeBytes) {
    // A drawing of 64 x 64 with a pattern of stripes, so every byte is told apart.
    auto black = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
    Drawing d;
    ASSERT_EQ(d.Load(MonoFile(64, 64, black), "d.bmp"), "");
    Proposal p;
    ASSERT_TRUE(d.ProposeDrag(13, 5, 40, 20, &p));
    EXPECT_EQ(p.rect, (Rect{13, 5, 40, 20}));
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 43);
    const std::string b = d.PatternBytes(p.rect, false);
    ASSERT_EQ(b.size(), 62u + 4 * 16);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), 126u);
    EXPECT_EQ(U32(b, 10), 62u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 28u);
    EXPECT_EQ(U32(b, 22), 16u);
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[28], 1);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 64u);
    EXPECT_EQ(U32(b, 38), 0u);
    EXPECT_EQ(U32(b, 46), 0u);
    EXPECT_EQ(b.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    // Pattern row k (bottom-up) is drawing bitmap row 43 + k, from its byte 1 on.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(b.substr(62 + 4 * k, 4), std::string(reinterpret_cast<const char*>(d.Row(43 + k)) + 1, 4)) << k;
    // A drag that ends where it started proposes nothing; one up and left is the same rectangle.
    EXPECT_FALSE(d.ProposeDrag(10, 10, 10, 10, &p));
    ASSERT_TRUE(d.ProposeDrag(40, 20, 13, 5, &p));
    EXPECT_EQ(p.rect, (Rect{13, 5, 40, 20}));
}

TEST(Region, DoubleClickTakesTheConnectedBlackAreaOnly) {
    // A 5 x 3 blob at columns 10..14, bitmap rows 20..22, with a diagonal neighbour, and another
    // black pixel inside its byte columns that does not touch it.
    const int h = 64;
    auto black = [&](int x, int y) {
        const int row = h - 1 - y;
        if (x >= 10 && x <= 14 && row >= 20 && row <= 22) return true;
        if (x == 15 && row == 23) return true;  // touches (14, 22) across the corner
        return x == 8 && row == 21;
    };
    Drawing d;
    ASSERT_EQ(d.Load(MonoFile(32, h, black), "d.bmp"), "");
    Proposal p;
    EXPECT_FALSE(d.ProposeRegion(0, 0, &p));
    ASSERT_TRUE(d.ProposeRegion(12, h - 1 - 21, &p));
    EXPECT_EQ(p.rect.left, 8);
    EXPECT_EQ(p.rect.right, 15);
    EXPECT_EQ(p.rect.top, h - 1 - 23);
    EXPECT_EQ(p.rect.bottom, h - 1 - 20);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 20);
    EXPECT_TRUE(d.Marked(15, h - 1 - 23));
    EXPECT_FALSE(d.Marked(8, h - 1 - 21));
    const std::string b = d.PatternBytes(p.rect, true);
    ASSERT_EQ(b.size(), 62u + 4 * 4);
    // Rows bottom-up: bitmap rows 20, 21, 22 hold the blob (bits 2..6 of the byte black), row 23
    // the corner pixel (bit 7); the lone pixel at column 8 is white.
    EXPECT_EQ(uint8_t(b[62]), 0xC1);
    EXPECT_EQ(uint8_t(b[66]), 0xC1);
    EXPECT_EQ(uint8_t(b[70]), 0xC1);
    EXPECT_EQ(uint8_t(b[74]), 0xFE);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.substr(63 + 4 * k, 3), "\xFF\xFF\xFF");
    // Full copying takes the lone pixel with it.
    EXPECT_EQ(uint8_t(d.PatternBytes(p.rect, false)[66]), 0x41);
}

TEST(Region, AnAreaOfAnySizeIsSearched) {
    Drawing d;
    ASSERT_EQ(d.Load(MonoFile(800, 600, [](int x, int y) { return (x + y) % 97 != 0 || x < 2; }), "big.bmp"), "");
    Proposal p;
    ASSERT_TRUE(d.ProposeRegion(400, 300, &p));
    EXPECT_EQ(p.rect, (Rect{0, 0, 799, 599}));
}

TEST(Drawing, FilesThatAreNotTwoColourBitmapsAreRefused) {
    bltest::TempDir dir;
    Drawing d;
    EXPECT_EQ(d.LoadFile(dir / "missing.bmp"), "Bitmap file error! ");
    EXPECT_EQ(d.Load("not a bitmap", "x.bmp"), "Bitmap file error! x.bmp");
    EXPECT_EQ(d.Load(MonoFile(8, 8, [](int, int) { return true; }, 4), "c.bmp"), "Supports 2-color bitmap files only.");
    std::string cut = MonoFile(64, 64, [](int, int) { return false; });
    cut.resize(200);
    EXPECT_EQ(d.Load(cut, "cut.bmp"), "Bitmap file error! cut.bmp");
    EXPECT_TRUE(d.empty());
}

TEST(Names, ProposedNamesAndTheBlankRule) {
    EXPECT_EQ(PatternName(2, 7, true), "C2S7.BMP");
    EXPECT_EQ(PatternName(3, 7, false), "C3S7.bmp");
    EXPECT_TRUE(NameAccepted("a"));
    EXPECT_TRUE(NameAccepted("a b.bmp"));
    EXPECT_FALSE(NameAccepted(""));
    EXPECT_FALSE(NameAccepted(" a.bmp"));
}

TEST(Editor, SavesPatternsAndListsThemInAdditem) {
    bltest::TempDir dir;
    dir.Write("panel.bmp", MonoFile(64, 32, [](int x, int y) { return x >= 16 && x < 24 && y >= 4 && y < 8; }));
    Editor e;
    // Save before a drawing is open writes nothing.
    ASSERT_TRUE(e.Save(dir.path()));
    EXPECT_FALSE(plat::FileExists(dir / "additem.bth"));
    ASSERT_EQ(e.Open(dir / "panel.bmp"), "");
    ASSERT_TRUE(e.Save(dir.path()));
    EXPECT_EQ(dir.Read("additem.bth"), "");
    Proposal p;
    ASSERT_TRUE(e.drawing().ProposeRegion(18, 5, &p));
    EXPECT_EQ(e.SavePattern(p, true, 2, 7, dir / "C2S7.BMP"), "");
    EXPECT_EQ(dir.Read("C2S7.BMP"), e.drawing().PatternBytes(p.rect, true));
    EXPECT_EQ(e.lastCom, 2);
    EXPECT_EQ(e.lastSeg, 7);
    // A file that cannot be written is told and still listed.
    ASSERT_TRUE(e.drawing().ProposeDrag(0, 0, 9, 9, &p));
    EXPECT_EQ(e.SavePattern(p, false, 0, 1, dir / "no/such/folder/x.bmp"), "Bitmap file error! ");
    ASSERT_TRUE(e.Save(dir.path()));
    EXPECT_EQ(dir.Read("additem.bth"), dir / "C2S7.BMP" + " 2, 7, 16, 24\n" + dir / "no/such/folder/x.bmp" + " 0, 1, 0, 22\n");
    // A file that cannot be read, or is no two-colour bitmap, leaves the drawing and its list.
    std::string four = MonoFile(8, 8, [](int, int) { return false; });
    four[28] = 4;
    dir.Write("four.bmp", four);
    dir.Write("text.bmp", "not a bitmap");
    for (const char* name : {"four.bmp", "text.bmp", "missing.bmp"}) {
        EXPECT_FALSE(e.Open(dir / name).empty()) << name;
        EXPECT_EQ(e.records().size(), 2u) << name;
        EXPECT_EQ(e.drawing().Width(), 64) << name;
    }
    // A new drawing starts a new list.
    ASSERT_EQ(e.Open(dir / "panel.bmp"), "");
    EXPECT_TRUE(e.records().empty());
    EXPECT_EQ(e.lastCom, 0);
    RemoveStaleBatch(dir.path());
    EXPECT_FALSE(plat::FileExists(dir / "additem.bth"));
}

} // namespace
} // namespace panelpaint
