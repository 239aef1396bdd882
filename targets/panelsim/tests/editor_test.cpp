// The view's editing of a docked panel: grid texts, selection, clipboard, drop and placing a
// pattern, with the chip's forbidden pairs and a default matrix.
#include <gtest/gtest.h>

#include <filesystem>

#include "dib.h"
#include "editor.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// Drives PanelEditor on a document without opening a window, and checks the outcome in the panel's
// items, the cell callback and the recorded messages. SetUp resets the shared state and builds a
// panel of 4 COM by 20 SEG with one 16 by 4 pattern at COM 2, SEG 7. The editor's calls take COM
// before SEG, while the panel's FindItem, IsFocused and GetLevel take SEG before COM. Row 0 and
// column 0 of the grid hold headings, so that pattern is at cell (3, 8).
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShared();
        Shared().m_szAppDataPath = dir.path();
        BMP_File bar;
        bar.CreateMono(16, 4);
        for (int x = 0; x < 16; ++x) bar.SetPixel(x, 1, 0);
        barPath = dir.Write("C2S7.BMP", std::string(bar.data().begin(), bar.data().end()));
        doc.CreatePanel(4, 20, 200, 60);
        // Set before the pattern is placed, or its cell text would not reach the map.
        editor.onCell = [this](int row, int col, const std::string& text) { cells[{row, col}] = text; };
        ASSERT_TRUE(editor.PlacePattern(2, 7, barPath, {0, 0, 0, 0}, 40, 10));
    }
    void TearDown() override { ResetShared(); }

    bltest::TempDir dir;
    plat::MessageRecorder messages;
    std::string barPath;
    CPANELSIMDoc doc;
    // Built from doc, so doc has to be declared first.
    PanelEditor editor{doc};
    std::map<std::pair<int, int>, std::string> cells;
};

TEST_F(EditorTest, GridNamesTheItemsWithoutFolderOrExtension) {
    EXPECT_EQ(editor.Rows(), 5);
    EXPECT_EQ(editor.Cols(), 21);
    EXPECT_EQ(editor.CellText(0, 0), "COM\\SEG");
    EXPECT_EQ(editor.CellText(0, 8), "7");
    EXPECT_EQ(editor.CellText(3, 0), "2");
    EXPECT_EQ(editor.CellText(3, 8), "C2S7");
    EXPECT_EQ(editor.CellText(3, 9), "");
    EXPECT_EQ((cells[{3, 8}]), "C2S7");
    Shared().LcdType = kLcdTypeVfd;
    EXPECT_EQ(editor.CellText(0, 0), "Grid\\SEG");
    // The dot in the folder name must not count as the start of an extension.
    EXPECT_EQ(CellName("/a/b.c/NAME"), "NAME");
    EXPECT_EQ(CellName("d:\\pat\\x.y.bmp"), "x.y");
}

TEST_F(EditorTest, SelectionFocusesAndHitTestFindsThePattern) {
    CItem* item = doc.Panel()->FindItem(7, 2);
    ASSERT_NE(item, nullptr);
    // The pattern covers x 40 to 55 and y 10 to 13; 56 and 14 are the first positions outside.
    EXPECT_EQ(editor.HitTest(40, 10), item);
    EXPECT_EQ(editor.HitTest(55, 13), item);
    EXPECT_EQ(editor.HitTest(56, 10), nullptr);
    EXPECT_EQ(editor.HitTest(40, 14), nullptr);
    editor.Select(2, 7);
    EXPECT_TRUE(doc.Panel()->IsFocused(7, 2));
    editor.Select(0, 0);
    EXPECT_FALSE(doc.Panel()->IsFocused(7, 2));
}

TEST_F(EditorTest, DropRoundsTheLeftEdgeUpToABytes) {
    for (auto [left, x] : {std::pair{13, 16}, {16, 16}, {0, 0}, {1, 8}}) EXPECT_EQ(PanelEditor::SnapX(left), x);
    CItem* item = doc.Panel()->FindItem(7, 2);
    editor.BeginDrag(*item);
    EXPECT_EQ(doc.Panel()->GetLevel(7, 2), 0);
    // Cleared so that the check at the end can only be met by Drop.
    doc.SetModifiedFlag(false);
    editor.Drop(*item, 13, 22);
    EXPECT_EQ(item->m_nX, 16);
    EXPECT_EQ(item->m_nY, 22);
    EXPECT_EQ(doc.Panel()->GetLevel(7, 2), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(EditorTest, CutAndPasteMovesThePatternToTheSelectedCell) {
    editor.Select(2, 7);
    editor.Cut();
    EXPECT_EQ(doc.Panel()->FindItem(7, 2), nullptr);
    // SetUp left "C2S7" here, so an empty text shows that Cut reported the cell.
    EXPECT_EQ((cells[{3, 8}]), "");
    EXPECT_TRUE(editor.ClipboardFilled());
    editor.Select(1, 3);
    ASSERT_TRUE(editor.Paste());
    CItem* moved = doc.Panel()->FindItem(3, 1);
    ASSERT_NE(moved, nullptr);
    // Paste changes COM and SEG but keeps the position on the panel.
    EXPECT_EQ(moved->m_nX, 40);
    EXPECT_EQ(moved->m_nY, 10);
    EXPECT_EQ(moved->m_strName, "C2S7.BMP");
    EXPECT_EQ((cells[{2, 4}]), "C2S7");
    // The clipboard stays: a second paste copies again.
    editor.Select(0, 0);
    ASSERT_TRUE(editor.Paste());
    EXPECT_NE(doc.Panel()->FindItem(0, 0), nullptr);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(EditorTest, ForbiddenCellsShowError0003AndChangeNothing) {
    // Each COM has 16 mask bytes with one bit per SEG, and a cleared bit forbids the pair: SEG 3
    // is bit 3 of byte 0.
    Shared().ComSegMask[1 * 16 + 0] &= static_cast<uint8_t>(~(1 << 3));  // COM 1, SEG 3
    editor.Select(2, 7);
    editor.Copy();
    editor.Select(1, 3);
    EXPECT_FALSE(editor.Paste());
    EXPECT_EQ(doc.Panel()->FindItem(3, 1), nullptr);
    EXPECT_FALSE(editor.MayEditCell(1, 3));
    EXPECT_TRUE(editor.MayEditCell(1, 4));
    const std::string text = "Error 0003 : Incorrect mask option configuration for COM/SEG. Com=1, Seg=3";
    // One message comes from Paste and one from MayEditCell(1, 3); the allowed cell adds none.
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{text, text}));
    // The clipboard is kept for a cell that is allowed.
    editor.Select(1, 4);
    EXPECT_TRUE(editor.Paste());
    EXPECT_NE(doc.Panel()->FindItem(4, 1), nullptr);
}

TEST_F(EditorTest, DefaultMatrixRefusesEveryEdit) {
    Shared().g_bDefaultMatrix = 1;
    editor.Select(2, 7);
    // With the default matrix Cut neither fills the clipboard nor removes the pattern, and unlike
    // a forbidden pair it shows no message.
    editor.Cut();
    EXPECT_FALSE(editor.ClipboardFilled());
    EXPECT_NE(doc.Panel()->FindItem(7, 2), nullptr);
    editor.Copy();
    EXPECT_FALSE(editor.ClipboardFilled());
    EXPECT_FALSE(editor.MayEditCell(2, 7));
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(EditorTest, PlacingAPatternTakesItsAreaAndRefusesAnUnreadableFile) {
    // The area is left, top, right, bottom with the last two exclusive: 10 - 2 gives width 8, 3 -
    // 0 gives height 3.
    ASSERT_TRUE(editor.PlacePattern(0, 1, barPath, {2, 0, 10, 3}, 8, 0));
    CItem* item = doc.Panel()->FindItem(1, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_pBitmap->Width(), 8);
    EXPECT_EQ(item->m_pBitmap->Height(), 3);
    EXPECT_EQ(item->m_area, (std::array<int32_t, 4>{2, 0, 10, 3}));
    dir.Write("junk.bmp", "BMnot a bitmap");
    // Aimed at the occupied cell, to show that a failed load leaves the earlier pattern in place.
    EXPECT_FALSE(editor.PlacePattern(0, 1, dir / "junk.bmp", {0, 0, 0, 0}, 0, 0));
    EXPECT_NE(doc.Panel()->FindItem(1, 0), nullptr);
    EXPECT_EQ(messages.texts().size(), 1u);
}

} // namespace
} // namespace panelsim
