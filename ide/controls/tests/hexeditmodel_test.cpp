// The hex editor's logic: cell digits, typing over nibbles, caret moves at the ends, the copy text,
// cut and paste bounds, the layout and hit test.
#include <gtest/gtest.h>

#include "controls/hexeditmodel.h"

namespace {

using namespace controls;

// The model works on the bytes of data through a raw pointer, so edits show up in data directly
// and the vector must not be resized behind the model's back. Load hands over the new pointer each
// time it replaces the bytes, then lays out a 400 by 200 area with characters 8 wide and 16 high.
// Flags such as showChars or readOnly are not reset by it.
struct Hex : ::testing::Test {
    HexEditModel m;
    std::vector<uint8_t> data;
    void Load(std::vector<uint8_t> bytes, int bpc = 1) {
        data = std::move(bytes);
        m.bytesPerCell = bpc;
        m.SetData(0, static_cast<int>(data.size()), data.data());
        m.Layout(400, 200, 8, 16);
    }
};

// Nibbles count from the left of the shown digits, while the bytes lie low byte first. In 1234
// nibble 0 is the 1, the high half of byte 1, so typing A turns 0x12 into 0xA2 and reports byte 1.
TEST_F(Hex, TwoByteCellsShowHighByteFirstAndTypingReplacesNibbles) {
    Load({0x34, 0x12}, 2);
    EXPECT_EQ(m.CellDigits(0), "1234");
    auto change = m.OnCharInput('A');
    ASSERT_TRUE(change);
    EXPECT_EQ(change->byteIndex, 1);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x34, 0xA2}));
    EXPECT_EQ(m.CellDigits(0), "A234");
    EXPECT_EQ(m.nibble, 1);
    m.OnCharInput('b');
    m.OnCharInput('5');
    m.OnCharInput('x');  // not a digit: ignored
    // b went to nibble 1 (0xA2 to 0xAB) and 5 to nibble 2, the high half of byte 0 (0x34 to 0x54).
    EXPECT_EQ(data, (std::vector<uint8_t>{0x54, 0xAB}));
    EXPECT_EQ(m.nibble, 3);
    EXPECT_TRUE(m.typed);
}

TEST_F(Hex, CaretStopsAtTheEnds) {
    Load(std::vector<uint8_t>(100, 0));
    m.nibble = 1;
    m.OnKey(HexEditModel::Key::Home, false);
    EXPECT_EQ(m.caret, 0);
    EXPECT_EQ(m.nibble, 1);
    m.OnKey(HexEditModel::Key::End, false);
    EXPECT_EQ(m.caret, 99);
    // The first End changes the cell and keeps the nibble; pressed again on the last cell, it goes
    // to the last nibble.
    EXPECT_EQ(m.nibble, 1);
    m.nibble = 0;
    m.OnKey(HexEditModel::Key::End, false);
    EXPECT_EQ(m.nibble, 1);  // the last nibble
    m.OnKey(HexEditModel::Key::Right, false);
    EXPECT_EQ(m.caret, 99);
    EXPECT_EQ(m.nibble, 1);
    m.OnKey(HexEditModel::Key::Left, false);
    m.OnKey(HexEditModel::Key::Left, false);
    // Two steps left from cell 99, nibble 1: first to nibble 0 of the same cell, then to nibble 1
    // of cell 98.
    EXPECT_EQ(m.caret, 98);
    EXPECT_EQ(m.nibble, 1);
    m.OnKey(HexEditModel::Key::Up, false);
    // Up keeps the column: a row has four cells here, so 98 becomes 94.
    EXPECT_EQ(m.caret, 94);
    m.caret = 0;
    m.nibble = 0;
    m.OnKey(HexEditModel::Key::Left, false);
    EXPECT_EQ(m.caret, 0);
    EXPECT_EQ(m.nibble, 0);
}

TEST_F(Hex, CopyBreaksLinesAtTheRequestedCellsPerRow) {
    Load({1, 2, 3, 4, 5});
    m.SelectAll();
    // The break stands between rows, with no space before it and none after the last cell.
    EXPECT_EQ(m.CopyText(), "01 02 03 04\r\n05");
    Load({0x34, 0x12, 0x78, 0x56}, 2);
    m.SetSelection(0, 1);  // reversed ends
    EXPECT_EQ(m.CopyText(), "1234 5678");
    // -1 at both ends means no selection.
    m.anchor = m.selEnd = -1;
    EXPECT_EQ(m.CopyText(), "");
}

TEST_F(Hex, ProtectedRangeWithAPlaceholderIgnoresTyping) {
    Load({0x11, 0x22, 0x33});
    m.placeholder = u'-';
    m.specials.push_back({1, 1, 0, 1});
    m.specials.push_back({2, 2, 0, 0});
    EXPECT_EQ(m.CellDigits(1), "--");
    EXPECT_EQ(m.CellDigits(2), "33");  // one-byte cells: only protected ranges
    m.caret = 1;
    EXPECT_FALSE(m.OnCharInput('F'));
    EXPECT_EQ(data[1], 0x22);
    m.unavailable = true;
    EXPECT_EQ(m.CellDigits(0), "@@");
    m.readOnly = true;
    m.caret = 0;
    EXPECT_FALSE(m.OnCharInput('F'));
}

TEST_F(Hex, CharacterColumnAndChecksum) {
    Load({0x41, 0x00});
    m.showChars = true;
    // Load has already laid the view out without the character column, so the layout is done again
    // once showChars is set.
    m.Layout(400, 200, 8, 16);
    EXPECT_EQ(m.CharText(0), "A.");
    m.area = kAreaChar;
    m.OnCharInput('z');
    EXPECT_EQ(data[0], 'z');
    // In the character area one key replaces the whole byte, so the caret goes on to the next cell
    // at once.
    EXPECT_EQ(m.caret, 1);
    Load({0xFF, 0xFF, 0x01});
    // 0xFF + 0xFF + 0x01 = 0x1FF: the sum is wider than one byte.
    EXPECT_EQ(m.ComputeChecksum(), 0x01FF);
}

TEST_F(Hex, CutZeroesAndPasteStaysInsideTheBuffer) {
    Load({1, 2, 3, 4});
    m.SetSelection(2, 1);
    EXPECT_EQ(m.Cut(), (std::vector<uint8_t>{2, 3}));
    // Cutting keeps the buffer's length and leaves zeros where cells 1 to 2 were.
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 4}));
    m.caret = 2;
    EXPECT_TRUE(m.Paste({9, 9, 9, 9}));
    // From cell 2 of 4 there is room for two of the four bytes; the rest are dropped and Paste
    // still reports success.
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 9, 9}));
    m.readOnly = true;
    EXPECT_FALSE(m.Paste({7}));
    m.SelectAll();
    EXPECT_TRUE(m.Cut().empty());
}

TEST_F(Hex, LayoutAndHitTest) {
    Load(std::vector<uint8_t>(64, 0));
    m.autoCellsPerRow = true;
    m.showAddress = true;
    // The sum is the exact width for eight cells: margins of 3, nine address characters plus 2,
    // and 8 cells of 24 pixels less the 8 of the last space. The height holds five rows of 16.
    HexLayout l = m.Layout(3 + 9 * 8 + 2 + 8 * 24 - 8 + 3, 3 + 5 * 16 + 3, 8, 16);
    EXPECT_EQ(l.addressWidth, 9 * 8 + 2);
    EXPECT_EQ(l.cellsPerRow, 8);  // the last cell needs no trailing space
    EXPECT_EQ(m.requestedCellsPerRow, 8);
    EXPECT_EQ(l.fullRows, 5);
    // 64 cells in rows of 8 make 8 rows; with 5 visible the first row can go up to 3.
    EXPECT_EQ(l.vMax, 3);
    int cell, nib;
    // Second cell's second digit on the second row.
    EXPECT_EQ(m.HitTest(3 + l.hexX + 3 * 8 + 8 + 2, 3 + 16 + 4, cell, nib), kAreaHex);
    EXPECT_EQ(cell, 9);
    EXPECT_EQ(nib, 1);
    // The separating space is the last digit.
    m.HitTest(3 + l.hexX + 2 * 8 + 2, 3 + 4, cell, nib);
    EXPECT_EQ(nib, 1);
    EXPECT_EQ(m.HitTest(3 + 10, 3 + 4, cell, nib), kAreaAddress);
    m.firstRow = 0;
    EXPECT_TRUE(m.EnsureVisible(60, 60));
    // Cell 60 is in row 7, and showing it as the last of five rows puts row 3 on top.
    EXPECT_EQ(m.firstRow, 3);
    // Row 3 begins at byte 3 * 8 = 24, which is 0x18.
    EXPECT_EQ(m.AddressText(3), "00000018:");
}

}  // namespace
