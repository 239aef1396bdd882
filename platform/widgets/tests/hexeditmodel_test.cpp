// The hex editor's logic: cell digits, typing over nibbles, caret moves at the ends, the copy text,
// cut and paste bounds, the layout and hit test.
#include <gtest/gtest.h>

#include "controls/hexeditmodel.h"

namespace {

using namespace controls;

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
    EXPECT_EQ(m.nibble, 1);
    m.nibble = 0;
    m.OnKey(HexEditModel::Key::End, false);
    EXPECT_EQ(m.nibble, 1);  // the last nibble
    m.OnKey(HexEditModel::Key::Right, false);
    EXPECT_EQ(m.caret, 99);
    EXPECT_EQ(m.nibble, 1);
    m.OnKey(HexEditModel::Key::Left, false);
    m.OnKey(HexEditModel::Key::Left, false);
    EXPECT_EQ(m.caret, 98);
    EXPECT_EQ(m.nibble, 1);
    m.OnKey(HexEditModel::Key::Up, false);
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
    EXPECT_EQ(m.CopyText(), "01 02 03 04\r\n05");
    Load({0x34, 0x12, 0x78, 0x56}, 2);
    m.SetSelection(0, 1);  // reversed ends
    EXPECT_EQ(m.CopyText(), "1234 5678");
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
    EXPECT_EQ(m.CharText(0), "@@@");
    m.readOnly = true;
    m.caret = 0;
    EXPECT_FALSE(m.OnCharInput('F'));
}

// The plain editor counts its ranges in cells and masks every ranged cell wider than a byte; the
// grid counts bytes, so a range marks each cell holding one of its bytes, and masks only protected
// ranges.
TEST_F(Hex, SpecialRangesCountCellsOrBytes) {
    struct Case {
        bool byteOffsets;
        int bytesPerCell;
        HexSpecial range;
        std::vector<int> marked;  // cells of the 8-byte buffer in the range
        std::vector<int> masked;
    } cases[] = {
        {false, 1, {2, 3, 0, 1}, {2, 3}, {2, 3}},
        {false, 2, {1, 2, 0, 0}, {1, 2}, {1, 2}},
        {false, 4, {1, 1, 0, 1}, {1}, {1}},
        {true, 1, {2, 3, 0, 1}, {2, 3}, {2, 3}},
        {true, 2, {3, 3, 0, 0}, {1}, {}},
        {true, 2, {3, 6, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        {true, 4, {4, 7, 0, 1}, {1}, {1}},
        {true, 4, {2, 5, 0, 1}, {0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << c.byteOffsets << " cell " << c.bytesPerCell << " range "
                                        << c.range.first << "-" << c.range.last);
        Load({1, 2, 3, 4, 5, 6, 7, 8}, c.bytesPerCell);
        m.byteOffsets = c.byteOffsets;
        m.placeholder = u'-';
        m.specials = {c.range};
        std::vector<int> marked, masked;
        for (int cell = 0; cell < m.CellCount(); ++cell) {
            if (m.FindSpecialRange(cell)) marked.push_back(cell);
            if (m.CellDigits(cell).find('-') != std::string::npos) masked.push_back(cell);
            m.caret = cell;
            m.nibble = 0;
            m.area = kAreaHex;
            const bool typed = m.OnCharInput('0').has_value();
            if (c.byteOffsets) {
                EXPECT_EQ(typed, masked.empty() || masked.back() != cell) << "cell " << cell;
            }
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(masked, c.masked);
    }
}

TEST_F(Hex, HeaderLabelsNameColumnsOrByteOffsets) {
    struct Case {
        bool byteOffsets;
        int bytesPerCell;
        int column;
        const char* label;
    } cases[] = {
        {false, 1, 3, "3"}, {false, 2, 3, "3"}, {false, 1, 26, "1a"}, {true, 1, 26, "1A"},
        {true, 2, 3, "6"},  {true, 4, 3, "C"},  {true, 4, 5, "14"},   {true, 2, 0, "0"},
    };
    for (const Case& c : cases) {
        Load({0, 0, 0, 0}, c.bytesPerCell);
        m.byteOffsets = c.byteOffsets;
        EXPECT_EQ(m.HeaderLabel(c.column), c.label) << c.byteOffsets << " " << c.bytesPerCell << " " << c.column;
    }
}

// The grid's rows name the address of their first byte in every cell size and radix, so that a row's
// label and a column's label add up to the address of the cell under them.
TEST_F(Hex, GridRowsNameTheAddressOfTheirFirstByte) {
    struct Case {
        int bytesPerCell, radix;
        int cellsPerRow;
        std::vector<const char*> rows;
    } cases[] = {
        {1, 16, 8, {"40:", "48:", "50:"}},
        {2, 16, 6, {"40:", "4C:", "58:"}},
        {2, 10, 4, {"40:", "48:", "50:"}},
        {4, 16, 3, {"40:", "4C:", "58:"}},
        {4, 10, 2, {"40:", "48:", "50:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerCell << " bytes, radix " << c.radix);
        Load(std::vector<uint8_t>(64, 0), c.bytesPerCell);
        m.byteOffsets = true;
        m.addressDigits = 2;
        m.addressBase = 0x40;
        m.SetRadix(c.radix);
        m.requestedCellsPerRow = c.cellsPerRow;
        m.Layout(800, 400, 8, 16);
        for (int row = 0; row < 3; ++row) EXPECT_EQ(m.AddressText(row), c.rows[size_t(row)]) << row;
        // The cell at 60H: its row's label plus its column's label.
        const int cell = 0x20 / c.bytesPerCell;
        const int label = std::stoi(m.AddressText(cell / c.cellsPerRow), nullptr, 16) +
                          std::stoi(m.HeaderLabel(cell % c.cellsPerRow), nullptr, 16);
        EXPECT_EQ(label, 0x60);
    }
}

TEST_F(Hex, CharacterColumnAndChecksum) {
    Load({0x41, 0x00});
    m.showChars = true;
    m.Layout(400, 200, 8, 16);
    EXPECT_EQ(m.CharText(0), "A.");
    m.area = kAreaChar;
    m.OnCharInput('z');
    EXPECT_EQ(data[0], 'z');
    EXPECT_EQ(m.caret, 1);
    Load({0xFF, 0xFF, 0x01});
    EXPECT_EQ(m.ComputeChecksum(), 0x01FF);
}

// The RAM grid's character column with cells of 2 and 4 bytes: a click lands on the byte under the
// pointer, a typed character replaces that byte alone and the caret goes on byte by byte, into the
// next cell after the cell's last byte; Left goes back by a byte.
TEST_F(Hex, GridCharacterColumnTypesOverTheByteUnderTheCaret) {
    for (int bpc : {2, 4}) {
        Load({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, bpc);
        m.byteOffsets = true;
        m.showChars = true;
        m.requestedCellsPerRow = 8 / bpc;
        const HexLayout l = m.Layout(400, 200, 8, 16);
        int cell = -1, nib = -1;
        // The middle of the fourth character: byte 3.
        ASSERT_EQ(m.HitTest(l.textLeft + l.charX + 3 * 8 + 4, l.textTop + 4, cell, nib), kAreaChar) << bpc;
        EXPECT_EQ(cell, 3 / bpc) << bpc;
        EXPECT_EQ(nib, 3 % bpc) << bpc;
        m.area = kAreaChar;
        m.caret = cell;
        m.nibble = nib;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(m.CaretRect(x, y, w, h));
        EXPECT_EQ(x, l.textLeft + l.charX + 3 * 8) << bpc;
        auto change = m.OnCharInput('X');
        ASSERT_TRUE(change) << bpc;
        EXPECT_EQ(change->byteIndex, 3) << bpc;
        EXPECT_EQ(change->count, 1);
        EXPECT_EQ(std::string(data.begin(), data.end()), "abcXefgh") << bpc;
        EXPECT_EQ(m.caret * bpc + m.nibble, 4) << bpc;
        m.OnCharInput('Y');
        EXPECT_EQ(std::string(data.begin(), data.end()), "abcXYfgh") << bpc;
        m.OnKey(HexEditModel::Key::Left, false);
        m.OnKey(HexEditModel::Key::Left, false);
        EXPECT_EQ(m.caret * bpc + m.nibble, 3) << bpc;
    }
}

TEST_F(Hex, CutZeroesAndPasteStaysInsideTheBuffer) {
    Load({1, 2, 3, 4});
    m.SetSelection(2, 1);
    EXPECT_EQ(m.Cut(), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 4}));
    m.caret = 2;
    EXPECT_TRUE(m.Paste({9, 9, 9, 9}));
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
    HexLayout l = m.Layout(3 + 9 * 8 + 2 + 8 * 24 - 8 + 3, 3 + 5 * 16 + 3, 8, 16);
    EXPECT_EQ(l.addressWidth, 9 * 8 + 2);
    EXPECT_EQ(l.cellsPerRow, 8);  // the last cell needs no trailing space
    EXPECT_EQ(m.requestedCellsPerRow, 8);
    EXPECT_EQ(l.fullRows, 5);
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
    EXPECT_EQ(m.firstRow, 3);
    EXPECT_EQ(m.AddressText(3), "00000018:");
}

}  // namespace

namespace {

// One decimal keystroke: the cell before, where the caret is, the key, and the cell after
// (nullopt: refused, the cell unchanged and the caret still).
struct DecimalKey {
    int bytes;
    bool isSigned;
    uint32_t before;
    int digit;
    char key;
    std::optional<uint32_t> after;
};

class DecimalTyping : public ::testing::TestWithParam<DecimalKey> {};

TEST_P(DecimalTyping, EditsTheDigitWithinTheCellLimits) {
    const DecimalKey& k = GetParam();
    std::vector<uint8_t> data(4);
    for (int i = 0; i < 4; ++i) data[size_t(i)] = uint8_t(k.before >> (8 * i));
    HexEditModel m;
    m.bytesPerCell = k.bytes;
    m.radix = 10;
    m.signedDisplay = k.isSigned;
    m.SetData(0x40, k.bytes, data.data());
    m.Layout(400, 200, 8, 16);
    m.nibble = k.digit;
    auto change = m.OnCharInput(static_cast<char32_t>(k.key));
    uint32_t now = m.CellValue(0);
    if (k.after) {
        ASSERT_TRUE(change);
        EXPECT_EQ(now, *k.after);
        EXPECT_EQ(change->byteIndex, 0);
        EXPECT_EQ(change->count, k.bytes);  // the whole cell is reported
        EXPECT_EQ(m.nibble, std::min(k.digit + 1, m.Digits() - 1));
        EXPECT_FALSE(m.valueError);
    } else {
        EXPECT_FALSE(change);
        EXPECT_EQ(now, k.before & (k.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * k.bytes)) - 1));
        EXPECT_EQ(m.nibble, k.digit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalTyping,
    ::testing::Values(
        DecimalKey{1, false, 100, 0, '5', std::nullopt},     // 500 > 255
        DecimalKey{1, false, 100, 0, '2', 200u},
        DecimalKey{1, false, 100, 2, '7', 107u},
        DecimalKey{1, false, 250, 2, '6', std::nullopt},     // 256
        DecimalKey{1, false, 100, 1, 'x', std::nullopt},     // not a digit
        DecimalKey{2, false, 65535, 4, '5', 65535u},
        DecimalKey{2, false, 60000, 0, '7', std::nullopt},
        DecimalKey{4, false, 0, 0, '4', 4000000000u},
        DecimalKey{4, false, 0, 0, '5', std::nullopt},
        DecimalKey{1, true, 0x80, 0, '+', std::nullopt},     // -128 has no positive
        DecimalKey{1, true, 0, 0, '-', std::nullopt},
        DecimalKey{1, true, 5, 0, '-', 0xFBu},
        DecimalKey{1, true, 0xFB, 0, '+', 5u},
        DecimalKey{1, true, 5, 0, '+', 5u},                  // already positive
        DecimalKey{1, true, 5, 0, '7', std::nullopt},        // a digit on the sign place
        DecimalKey{1, true, 0x80, 3, '7', 0x81u},            // -128 -> -127
        DecimalKey{1, true, 100, 2, '3', std::nullopt},      // 130 > 127
        DecimalKey{1, true, 0x9C, 2, '2', 0x88u},            // -100 -> -120
        DecimalKey{4, true, 0xFFFFFFFF, 1, '9', 0x80000000u} // -1: 10^9 digit above 2 gives the minimum
        ));

TEST(HexDecDisplay, CellTextFollowsRadixSizeAndSign) {
    std::vector<uint8_t> data{0x80, 0xFF, 0x34, 0x12};
    HexEditModel m;
    m.SetData(0, 4, data.data());
    EXPECT_EQ(m.CellDigits(0), "80");
    m.SetRadix(10);
    EXPECT_EQ(m.CellDigits(0), "128");
    EXPECT_EQ(m.Digits(), 3);
    m.SetSigned(true);
    EXPECT_EQ(m.CellDigits(0), "-128");
    EXPECT_EQ(m.CellDigits(1), "-001");
    EXPECT_EQ(m.Digits(), 4);
    m.caret = 3;
    m.SetCellSize(2);
    EXPECT_EQ(m.caret, 1);  // the cell holding byte 3
    EXPECT_EQ(m.CellDigits(0), "-00128");
    EXPECT_EQ(m.CellDigits(1), "+04660");
    m.SetCellSize(4);
    EXPECT_EQ(m.caret, 0);
    EXPECT_EQ(m.CellDigits(0), "+0305463168");
    m.SetSigned(false);
    m.SetRadix(16);
    m.SetSigned(true);  // only in decimal
    EXPECT_FALSE(m.signedDisplay);
    EXPECT_EQ(m.CellDigits(0), "1234FF80");
    m.unavailable = true;
    m.SetRadix(10);
    EXPECT_EQ(m.CellDigits(0), "@@@@@@@@@@");
    m.SetSelection(0, 0);
    EXPECT_EQ(m.CopyText(), "0305463168");  // Copy still formats the bytes
}

TEST(HexDecDisplay, DecimalCaretCarriesOverCellDigits) {
    std::vector<uint8_t> data{1, 2, 3};
    HexEditModel m;
    m.radix = 10;
    m.SetData(0, 3, data.data());
    m.Layout(400, 200, 8, 16);
    m.OnKey(HexEditModel::Key::Right, false);
    m.OnKey(HexEditModel::Key::Right, false);
    m.OnKey(HexEditModel::Key::Right, false);
    EXPECT_EQ(m.caret, 1);
    EXPECT_EQ(m.nibble, 0);
    m.OnKey(HexEditModel::Key::End, false);
    EXPECT_EQ(m.caret, 2);
    EXPECT_EQ(m.nibble, 2);
    m.OnCharInput('9');  // the last digit of the last cell: the caret stays there
    EXPECT_EQ(data[2], 9);
    EXPECT_EQ(m.nibble, 2);
    m.SetSelection(2, 0);
    EXPECT_EQ(m.CopyText(), "001 002 009");
}

}  // namespace
