// The hex editor driven through its widget: typing, the clipboard, mouse selection and the caret.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

#include "controls/hexedit.h"
#include "testing/qtapp.h"

namespace {

using namespace controls;


struct HexWidget : ::testing::Test {
    CHexEdit hex;
    std::vector<uint8_t> data;
    void Show(std::vector<uint8_t> bytes, int bpc) {
        data = std::move(bytes);
        hex.Model().bytesPerCell = bpc;
        hex.resize(400, 200);
        hex.SetData(0, static_cast<int>(data.size()), data.data());
        hex.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&hex));
        hex.activateWindow();
        hex.setFocus();
    }
    QPoint CellPoint(int cell) {
        const HexLayout& l = hex.Model().Current();
        int pitch = (2 * hex.Model().bytesPerCell + 1) * hex.Model().charW;
        return {l.textLeft + l.hexX + (cell % l.cellsPerRow) * pitch + 2,
                l.textTop + (cell / l.cellsPerRow) * hex.Model().charH + 4};
    }
};

// Columns of the band above the text area that hold ink, between x and x + width.
int InkColumns(const QImage& image, int x, int width, int top, int height) {
    int ink = 0;
    for (int c = std::max(0, x); c < std::min(image.width(), x + width); ++c) {
        bool any = false;
        for (int r = std::max(0, top); r < std::min(image.height(), top + height); ++r)
            any = any || image.pixelColor(c, r) != QColor(Qt::white);
        ink += any;
    }
    return ink;
}

TEST_F(HexWidget, TheAddressHeadingStaysOverTheAddressColumn) {
    HexEditModel& m = hex.Model();
    m.headerMargin = 6;
    m.showAddress = true;
    m.showChars = true;
    for (int digits : {2, 4}) {
        SCOPED_TRACE(digits);
        m.addressDigits = digits;
        Show(std::vector<uint8_t>(64), 1);
        hex.Relayout();
        const QImage shot = hex.viewport()->grab().toImage();
        const HexLayout& l = m.Current();
        const int W = m.charW, H = m.charH, band = l.textTop - H;
        const int end = l.textLeft + l.addressX + l.addressWidth - 2;  // the address column's
        EXPECT_GT(InkColumns(shot, l.textLeft, end - l.textLeft, band, H), W);
        // Up to the first cell's label: clear, like the room between two labels.
        EXPECT_EQ(InkColumns(shot, end, l.textLeft + l.hexX + W / 2 - end, band, H), 0);
    }
}

TEST_F(HexWidget, TypingOverTwoByteCellsNotifiesEachByte) {
    Show({0x34, 0x12, 0, 0}, 2);
    QSignalSpy typed(&hex, &CHexEdit::charTyped);
    QSignalSpy changed(&hex, &CHexEdit::byteChanged);
    QTest::keyClick(&hex, Qt::Key_A);
    EXPECT_EQ(data[0], 0x34);
    EXPECT_EQ(data[1], 0xA2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_EQ(changed[0][1].toInt(), 0xA2);
    QTest::keyClicks(&hex, "bcd9");  // the fifth digit goes on to the next cell
    EXPECT_EQ(data, (std::vector<uint8_t>{0xCD, 0xAB, 0, 0x90}));
    EXPECT_EQ(typed.count(), 5);
    QTest::keyClick(&hex, Qt::Key_Backspace);
    EXPECT_EQ(typed.count(), 5);
}

TEST_F(HexWidget, SelectAllAndCopyPutTwoLinesOnTheClipboard) {
    Show({1, 2, 3, 4, 5}, 1);
    QTest::keyClick(&hex, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(hex.HasSelection());
    QTest::keyClick(&hex, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "01 02 03 04\r\n05");

    hex.Model().copyAsText = false;
    hex.Copy();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(kBinaryDataFormat), QByteArray("\1\2\3\4\5", 5));
    hex.SetSelection(4, 4, false);
    hex.Model().caret = 3;
    hex.Paste();  // bounded by the buffer's end
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 1, 2}));
}

TEST_F(HexWidget, CutBytesPasteBackAsTheyWere) {
    Show({0x80, 0xFF, 0x41, 7, 7, 7, 9}, 1);
    hex.SetSelection(2, 0, false);
    hex.Cut();
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 7, 7, 7, 9}));
    hex.Model().caret = 3;
    hex.Paste();
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 0x80, 0xFF, 0x41, 9}));
}

TEST_F(HexWidget, ClickWithoutDragLeavesNoSelectionAndDragSelects) {
    Show(std::vector<uint8_t>(32, 0), 1);
    QTest::mouseClick(hex.viewport(), Qt::LeftButton, {}, CellPoint(5));
    EXPECT_FALSE(hex.HasSelection());
    EXPECT_EQ(hex.Model().caret, 5);
    QTest::mousePress(hex.viewport(), Qt::LeftButton, {}, CellPoint(2));
    QMouseEvent move(QEvent::MouseMove, CellPoint(9), hex.viewport()->mapToGlobal(CellPoint(9)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hex.viewport(), &move);
    QTest::mouseRelease(hex.viewport(), Qt::LeftButton, {}, CellPoint(9));
    ASSERT_TRUE(hex.HasSelection());
    EXPECT_EQ(hex.Model().anchor, 2);
    EXPECT_EQ(hex.Model().selEnd, 9);
    // The caret stands on the clicked cell's first digit.
    QRect caret = hex.CaretRect();
    EXPECT_EQ(caret.x(), CellPoint(9).x() - 2);
    EXPECT_EQ(caret.width(), hex.Model().charW);
}

// A double-click on a cell's second digit still types the value from its first: "01" over 75H
// makes 01H there and leaves the next cell alone.
TEST_F(HexWidget, DoubleClickTypesTheCellFromItsFirstDigit) {
    Show(std::vector<uint8_t>(16, 0x75), 1);
    const QPoint second = CellPoint(5) + QPoint(hex.Model().charW, 0);
    QTest::mouseDClick(hex.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(hex.Model().caret, 5);
    QTest::keyClicks(&hex, "01");
    EXPECT_EQ(data[5], 0x01);
    EXPECT_EQ(data[6], 0x75);
    // A single click keeps the digit it fell on.
    QTest::mouseClick(hex.viewport(), Qt::LeftButton, {}, second);
    QTest::keyClicks(&hex, "A");
    EXPECT_EQ(data[5], 0x0A);
}

// Range colours are Windows colour values, blue in the high byte: 0xFF0000 draws blue, 0x0000FF red.
TEST_F(HexWidget, RangeColoursAreBlueGreenRed) {
    QFont font = hex.font();
    font.setPixelSize(24);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    hex.setFont(font);
    Show({0x88, 0x88, 0x88, 0x88}, 1);
    hex.Model().specials = {{1, 1, 0xFF0000, 0}, {2, 2, 0x0000FF, 0}, {3, 3, 0x00FF00, 0}};
    hex.clearFocus();
    hex.viewport()->repaint();
    const QImage img = hex.viewport()->grab().toImage();
    const int W = hex.Model().charW, H = hex.Model().charH;
    auto inks = [&](int cell) {
        std::set<QRgb> out;
        const QPoint at = CellPoint(cell) - QPoint(2, 4);
        for (int y = at.y(); y < at.y() + H; ++y)
            for (int x = at.x(); x < at.x() + 2 * W; ++x) out.insert(img.pixel(x, y) & 0xFFFFFFu);
        return out;
    };
    EXPECT_TRUE(inks(0).count(0x0000FF));  // the data colour, blue
    EXPECT_TRUE(inks(1).count(0x0000FF));
    EXPECT_FALSE(inks(1).count(0xFF0000));
    EXPECT_TRUE(inks(2).count(0xFF0000));
    EXPECT_TRUE(inks(3).count(0x00FF00));
}

TEST(HexWidgetStyle, WithoutTheEditorStyleAllCellsLieInOneRow) {
    CHexEdit hex(nullptr, false);
    std::vector<uint8_t> data(12, 0);
    hex.resize(100, 50);
    hex.SetData(0, 12, data.data());
    EXPECT_EQ(hex.Model().Current().cellsPerRow, 12);
    EXPECT_EQ(hex.Model().Current().textLeft, 0);
}

}  // namespace

namespace {

// The RAM grid in decimal: a keystroke reports the whole cell at its address; a refused one reports
// nothing; the context menu switches the cell size.
TEST(HexDecWidget, DecimalKeysReportTheWholeCellOrNothing) {
    std::vector<uint8_t> data{100, 0, 0x34, 0x12};
    controls::CHexDecEdit grid;
    grid.resize(400, 200);
    grid.SetData(0x80, 4, data.data());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus();
    grid.SetRadix(10);
    QSignalSpy changed(&grid, &controls::CHexEdit::changed);
    QTest::keyClick(&grid, Qt::Key_5);  // 500 does not fit a byte
    EXPECT_EQ(data[0], 100);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(grid.Model().nibble, 0);
    QTest::keyClicks(&grid, "21");
    EXPECT_EQ(data[0], 210);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 0x80);
    EXPECT_EQ(changed[1][1].toByteArray(), QByteArray(1, char(210)));
    grid.SetCellSize(2);
    grid.SetSelection(1, 1, true);
    QTest::keyClick(&grid, Qt::Key_0);  // 04660 -> 04660: the cell of bytes 2 and 3 reported
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[2][0].toInt(), 0x82);
    EXPECT_EQ(changed[2][1].toByteArray(), QByteArray("\x34\x12", 2));
}

// Keys typed into an empty identifier box of four digits: what stays, and where the caret is.
TEST(HexIdWidget, OnlyHexadecimalDigitsUpToTheLimitStay) {
    struct {
        const char* keys;
        const char* text;
        int caret;
    } cases[] = {
        {"1a2B", "1A2B", 4}, {"12345", "1234", 4}, {"1g", "1", 1}, {"x", "", 0}, {"ff-0", "FF0", 3}, {"0 1", "01", 2},
    };
    for (const auto& c : cases) {
        controls::CHexIDEdit edit(nullptr, 4);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.keys;
        EXPECT_EQ(edit.cursorPosition(), c.caret) << c.keys;
    }
}

}  // namespace
