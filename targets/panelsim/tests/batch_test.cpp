// Matrix definition and add-item batch files.
#include <gtest/gtest.h>

#include <filesystem>

#include "dib.h"
#include "document.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/fuzzcases.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// The tests write text files into a temporary folder, have CPANELSIMDoc read them through
// ApplyMatrixDefinition or ReadBatchFile, and compare the panel's items and the recorded message
// texts with exact expectations. SetUp prepares the pattern bitmap and the panel that the batch
// lines refer to. Settings such as the COM/SEG mask live in Shared(), outside the document, so
// they are reset around each fixture test. Message texts pile up in one recorder, which is why
// loops over cases clear it before each read.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShared();
        Shared().m_szAppDataPath = dir / "appdata";
        std::filesystem::create_directories(Shared().m_szAppDataPath);
        BMP_File pattern;
        pattern.CreateMono(16, 12);
        // The pixel is 0 where 3x + y is a multiple of 4: in row 0 at x = 0, 4, 8 and 12, in row 1
        // at x = 1, 5, 9 and 13.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) pattern.SetPixel(x, y, (x * 3 + y) % 4 != 0);
        patternPath = dir.Write("seg.bmp", std::string(pattern.data().begin(), pattern.data().end()));
        // These numbers bound the batch lines below: COM 0 to 3, SEG 0 to 19, X 0 to 199 and Y 0
        // to 59.
        doc.CreatePanel(4, 20, 200, 60);
    }
    void TearDown() override { ResetShared(); }

    bltest::TempDir dir;
    plat::MessageRecorder messages;
    std::string patternPath;
    CPANELSIMDoc doc;
};

TEST_F(BatchTest, MatrixDefinitionsPlaceOneCellPerMappedPair) {
    struct Case {
        const char* name;
        std::string text;
        int width, height;
        std::vector<std::tuple<int, int, int, int>> items;  // SEG, COM, X, Y
    };
    std::string full = "ROW = 3\nCOLUMN = 4\n";
    std::vector<std::tuple<int, int, int, int>> all;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // A mapping line reads row, column => COM, SEG. Row 2, column 3 gives "2 , 3  => 2 ,
            // 11 ; cell", where the semicolon starts a comment.
            full += std::to_string(r) + " , " + std::to_string(c) + "  => " + std::to_string(r) + " , " +
                    std::to_string(c + 4 * r) + " ; cell\n";
            // Rows count from the bottom: with three rows of 32-pixel cells, row 0 lies at Y = 64
            // and row 2 at Y = 0.
            all.push_back({c + 4 * r, r, c * 32, 64 - r * 32});
        }
    // The first nonzero ROW and COLUMN fix the matrix, in either order: after ROW=1 a ROW=5
    // changes nothing, while ROW = 0 does not count and the later ROW = 2 does. In the fourth case
    // the second line for cell 1,2 has COM -1 and takes back its SEG 5, so only cell 0,0 remains.
    const Case cases[] = {
        {"every cell", full, 128, 96, all},
        {"column first, second row line ignored", "; columns first\nCOLUMN=2\nROW=1\nROW=5\n0,1=>0,7\n", 64, 32,
         {{7, 0, 32, 0}}},
        {"zero row sets nothing up", "ROW = 0\nCOLUMN = 4\nROW = 2\n1,3 => 3,9\n", 128, 64, {{9, 3, 96, 0}}},
        {"negative COM leaves the cell empty", "ROW=2\nCOLUMN=3\n1,2=>1,5\n1,2=>-1,5\n0,0=>0,0\n", 96, 64,
         {{0, 0, 0, 32}}},
        {"later line replaces", "r 1\nc 2\n0 0 0 1\n0 0 0 3\n", 64, 32, {{3, 0, 0, 0}}},
        {"no matrix", "; nothing\n\n", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        CPANELSIMDoc d;
        // The starting size differs from each expected one, so a matching size, 0 x 0 included,
        // came from the definition.
        d.CreatePanel(4, 20, 100, 100);
        ASSERT_EQ(d.ApplyMatrixDefinition(dir.Write("m.def", c.text)), 1) << testing::PrintToString(messages.texts());
        EXPECT_EQ(d.m_nPanelWidth, c.width);
        EXPECT_EQ(d.m_nPanelHeight, c.height);
        std::vector<std::tuple<int, int, int, int>> got;
        for (const auto& item : d.Panel()->Items()) {
            got.push_back({item->m_nSeg, item->m_nCom, item->m_nX, item->m_nY});
            ASSERT_TRUE(item->m_pBitmap);
            EXPECT_EQ(item->m_pBitmap->Width(), 32);
        }
        EXPECT_EQ(got, c.items);
        EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());
    }
}

TEST_F(BatchTest, BadMatrixDefinitionsNameTheFailingToken) {
    struct Case { std::string text; std::string token; };
    // The token named is the first one on the failing line, even when a later number is at fault,
    // as with COM 64 or SEG 128. The last case fails at COLUMN, not at ROW, because the size is
    // known only once both counts are read.
    const Case cases[] = {
        {"ROW = 2\nCOLUMN = 2\n#1 2 3 4\n", "#1"},
        {"ROW = 2\nCOLUMN = 2\n1 1 0\n", "1"},
        {"0 0 0 0\nROW = 2\n", "0"},                    // before the matrix
        {"ROW = 2\nCOLUMN = 2\n2 0 0 0\n", "2"},        // row outside
        {"ROW = 2\nCOLUMN = 2\n1 1 64 0\n", "1"},       // COM beyond the mask
        {"ROW = 2\nCOLUMN = 2\n1 1 0 128\n", "1"},      // SEG beyond the mask
        {"ROW\n", "ROW"},
        {"ROW = 100000\nCOLUMN = 100000\n", "COLUMN"},
    };
    for (const Case& c : cases) {
        messages.Clear();
        EXPECT_EQ(doc.ApplyMatrixDefinition(dir.Write("bad.def", c.text)), 0) << c.text;
        EXPECT_EQ(messages.texts(),
                  std::vector<std::string>{"Error 0027 : Unable to process the matrix definition file : " + c.token})
            << c.text;
    }
    messages.Clear();
    EXPECT_EQ(doc.ApplyMatrixDefinition(dir / "none.def"), 0);
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error 0026 : Unable to open the matrix definition file : " + (dir / "none.def")});
}

TEST_F(BatchTest, ForbiddenCellsSkipTheRestOfTheirRow) {
    // Each COM has 16 mask bytes with one bit per SEG, so SEG 1 of COM 0 is bit 1 of byte 0.
    Shared().ComSegMask[0] &= static_cast<uint8_t>(~(1 << 1));  // COM 0, SEG 1
    // Cell 0,1 meets the cleared bit. Cell 0,2 after it is dropped without a message of its own,
    // row 1 goes on, and the definition still counts as applied.
    ASSERT_EQ(doc.ApplyMatrixDefinition(dir.Write("m.def", "ROW=2\nCOLUMN=3\n0 0 0 0\n0 1 0 1\n0 2 0 2\n1 0 1 0\n")), 1);
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error 0003 : Incorrect mask option configuration for COM/SEG. Com=0, Seg=1"});
    ASSERT_EQ(doc.Panel()->Items().size(), 2u);
    // FindItem takes the SEG first: this is the dropped cell 0,2, and the next line asks for row
    // 1's cell.
    EXPECT_EQ(doc.Panel()->FindItem(2, 0), nullptr);
    EXPECT_NE(doc.Panel()->FindItem(0, 1), nullptr);
}

TEST_F(BatchTest, BatchLinesAddItemsWithTheirAreas) {
    // After the name come COM, SEG, X and Y, then optionally the area's left, top, right and
    // bottom. A name with only a comment behind it adds nothing, so three pattern lines give two
    // items.
    std::string text = patternPath + " 0, 2, 120, 30\n" + patternPath + ", 1, 3, 10, 20, 4, 4, 12, 10\n" +
                       "; a comment\n\n" + patternPath + " ;not an item\n";
    ASSERT_TRUE(doc.ReadBatchFile(dir.Write("a.bth", text))) << testing::PrintToString(messages.texts());
    EXPECT_TRUE(doc.IsModified());
    const auto& items = doc.Panel()->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->m_strName, patternPath);
    EXPECT_EQ(std::tie(items[0]->m_nCom, items[0]->m_nSeg, items[0]->m_nX, items[0]->m_nY),
              std::make_tuple(0, 2, 120, 30));
    EXPECT_TRUE(items[0]->AreaEmpty());
    EXPECT_EQ(items[0]->m_pBitmap->Width(), 16);
    EXPECT_EQ(items[1]->m_area, (std::array<int32_t, 4>{4, 4, 12, 10}));
    // Right and bottom are exclusive: 12 - 4 gives a width of 8, and 10 - 4 a height of 6.
    EXPECT_EQ(items[1]->m_pBitmap->Width(), 8);
    EXPECT_EQ(items[1]->m_pBitmap->Height(), 6);
    BMP_File whole;
    whole.ReadFile(patternPath);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(items[1]->m_pBitmap->GetPixel(x, y), whole.GetPixel(x + 4, y + 4));

    // Exported and read back, the same items.
    ASSERT_TRUE(doc.WriteBatchFile(dir / "out.bth"));
    // An item without an area is written with four zeros, which read back as an empty area.
    EXPECT_EQ(dir.Read("out.bth"),
              patternPath + ", 0, 2, 120, 30,0,0,0,0\r\n" + patternPath + ", 1, 3, 10, 20,4,4,12,10\r\n");
    CPANELSIMDoc back;
    back.CreatePanel(4, 20, 200, 60);
    ASSERT_TRUE(back.ReadBatchFile(dir / "out.bth"));
    ASSERT_EQ(back.Panel()->Items().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CItem& a = *items[i];
        const CItem& b = *back.Panel()->Items()[i];
        EXPECT_EQ(std::tie(a.m_strName, a.m_nCom, a.m_nSeg, a.m_nX, a.m_nY, a.m_area),
                  std::tie(b.m_strName, b.m_nCom, b.m_nSeg, b.m_nX, b.m_nY, b.m_area));
        EXPECT_EQ(a.m_pBitmap->data(), b.m_pBitmap->data());
    }
}

TEST_F(BatchTest, TheFirstBadLineIsReportedAndEarlierItemsStay) {
    std::string good = patternPath + " 0, 2, 120, 30\n";
    struct Case { std::string line; std::string reason; };
    // A number left out is reported as the illegal value of its field: the bare name fails at COM,
    // three numbers fail at Y. A missing bitmap is reported even when only a comment follows its
    // name.
    const Case cases[] = {
        {patternPath + " 4, 2, 0, 0\n", "illegal com"},
        {patternPath + "\n", "illegal com"},
        {patternPath + " 0, 20, 0, 0\n", "illegal segment"},
        {patternPath + " 0, -1, 0, 0\n", "illegal segment"},
        {patternPath + " 0, 2, 200, 0\n", "illegal X position"},
        {patternPath + " 0, 2, 0\n", "illegal Y position"},
        {patternPath + " 0, 2, 0, 60\n", "illegal Y position"},
        {patternPath + " x, 2, 0, 0\n", "unrecoginzed line"},
        {dir / "none.bmp" + " 0, 2, 0, 0\n", "Fail to open BMP file"},
        {dir / "none.bmp" + " ;\n", "Fail to open BMP file"},
        {dir / "a.bth" + " 0, 2, 0, 0\n", "Fail to open BMP file"},  // not a bitmap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        messages.Clear();
        CPANELSIMDoc d;
        d.CreatePanel(4, 20, 200, 60);
        d.SetModifiedFlag(false);
        std::string path = dir.Write("a.bth", good + "; two\n" + c.line + good);
        EXPECT_FALSE(d.ReadBatchFile(path));
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error 0029 : Unable to process the add item batch file :" +
                                                             path + "\nLine 3: " + c.line + "\n" + c.reason});
        EXPECT_EQ(d.Panel()->Items().size(), 1u);
        EXPECT_FALSE(d.IsModified());
    }
}

// The panel editor writes the name as typed, blanks and all, before the four numbers.
TEST_F(BatchTest, PatternNamesWithBlanksAreTaken) {
    std::string bytes = dir.Read(patternPath);
    struct Case { std::string name; std::string rest; int com, seg, x, y; };
    // The name ends where the four numbers begin, not at its first blank. The last case has two
    // blanks inside the name and no line end.
    const Case cases[] = {
        {"bar one.bmp", " 1, 3, 32, 0\n", 1, 3, 32, 0},
        {"bar one two.bmp", " 2, 4, 8, 16 ; from the editor\n", 2, 4, 8, 16},
        {"my drawings/seg.bmp", " 3, 5, 0, 40\r\n", 3, 5, 0, 40},
        {"my drawings/bar  one.bmp", "  0,6,  16 , 8", 0, 6, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        std::string name = dir.Write(c.name, bytes);
        CPANELSIMDoc d;
        d.CreatePanel(4, 20, 200, 60);
        ASSERT_TRUE(d.ReadBatchFile(dir.Write("a.bth", name + c.rest))) << testing::PrintToString(messages.texts());
        ASSERT_EQ(d.Panel()->Items().size(), 1u);
        const CItem& item = *d.Panel()->Items()[0];
        EXPECT_EQ(item.m_strName, name);
        EXPECT_EQ(std::tie(item.m_nCom, item.m_nSeg, item.m_nX, item.m_nY), std::tie(c.com, c.seg, c.x, c.y));
        EXPECT_EQ(item.m_pBitmap->Width(), 16);
    }

    // A name that is no file, with or without blanks, is refused as before, by the line as read.
    for (const std::string& line : {dir / "no such.bmp" + " 0, 2, 0, 0\n", dir / "bar one.bmp" + " 0, 2\n",
                                    patternPath + " extra 0, 2, 0, 0\n"}) {
        SCOPED_TRACE(line);
        messages.Clear();
        std::string path = dir.Write("a.bth", line);
        EXPECT_FALSE(doc.ReadBatchFile(path));
        // "bar one.bmp" exists from the table above, but with two numbers instead of four its name
        // is not taken whole and the open fails. With " extra" the pattern itself opens, and the
        // word standing where COM belongs is refused.
        std::string reason = line.find(" extra") != std::string::npos ? "unrecoginzed line" : "Fail to open BMP file";
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error 0029 : Unable to process the add item batch file :" +
                                                             path + "\nLine 1: " + line + "\n" + reason});
    }
}

TEST_F(BatchTest, AForbiddenPairIsReportedTwice) {
    Shared().ComSegMask[16 * 1] &= static_cast<uint8_t>(~1);  // COM 1, SEG 0
    std::string path = dir.Write("a.bth", patternPath + " 1, 0, 0, 0\n");
    EXPECT_FALSE(doc.ReadBatchFile(path));
    // The mask check raises its own message first; the reader then reports the line with its
    // reason.
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Error 0003 : Incorrect mask option configuration for COM/SEG. Com=1, Seg=0",
                                        "Error 0029 : Unable to process the add item batch file :" + path +
                                            "\nLine 1: " + patternPath + " 1, 0, 0, 0\n\ninvalid com/segment"}));
    messages.Clear();
    EXPECT_FALSE(doc.ReadBatchFile(dir / "none.bth"));
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error 0028 : Unable to open the add item batch file : " + (dir / "none.bth")});
}

TEST_F(BatchTest, LongLinesAreReadInPiecesOf255) {
    // The padding alone is longer than 255, so the first piece ends before the numbers whatever
    // the length of the temporary path. The reader sees a name without numbers and reports the
    // COM.
    std::string pad(300, ' ');
    std::string path = dir.Write("long.bth", patternPath + pad + " 0, 2, 1, 1\n");
    EXPECT_FALSE(doc.ReadBatchFile(path));
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("\nLine 1: "), std::string::npos);
    EXPECT_NE(messages.texts()[0].find("\nillegal com"), std::string::npos);
}

} // namespace
} // namespace panelsim

namespace panelsim {
namespace {

// The fuzz seeds: each either applies or fails with one message, never silently.
TEST(BatchSeeds, EverySeedAppliesOrSaysWhy) {
    bltest::TempDir dir;
    plat::MessageRecorder messages;
    auto start = std::filesystem::current_path();
    // Relative names resolve against the current folder, which belongs to the whole process, so it
    // is put back at the end.
    std::filesystem::current_path(dir.path());
    dir.Write("seg.bmp", dir.Read(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/lcdpanel/seg.bmp"));
    dir.Write("seg two.bmp", dir.Read("seg.bmp"));
    for (const auto& seed : bltest::FuzzCases("fuzz/corpus/matrixdef")) {
        ResetShared();
        Shared().m_szAppDataPath = dir.path();
        messages.Clear();
        CPANELSIMDoc doc;
        doc.CreatePanel(4, 20, 100, 100);
        bool applied = doc.ApplyMatrixDefinition(dir.Write(seed.name, seed.bytes)) == 1;
        // A further seed that is meant to fail has to be added to this condition.
        EXPECT_EQ(applied, seed.name != "bad.def") << seed.name;
        EXPECT_EQ(messages.texts().size(), applied ? 0u : 1u) << seed.name;
        if (applied) {
            // ApplyMatrixDefinition also returns 1 for a file that defines no matrix, so a seed
            // without mappings would fail here.
            EXPECT_FALSE(doc.Panel()->Items().empty()) << seed.name;
        }
    }
    for (const auto& seed : bltest::FuzzCases("fuzz/corpus/batchfile")) {
        ResetShared();
        messages.Clear();
        CPANELSIMDoc doc;
        doc.CreatePanel(4, 20, 200, 60);
        EXPECT_TRUE(doc.ReadBatchFile(dir.Write(seed.name, seed.bytes))) << testing::PrintToString(messages.texts());
        EXPECT_GE(doc.Panel()->Items().size(), 2u) << seed.name;
    }
    std::filesystem::current_path(start);
}

} // namespace
} // namespace panelsim
