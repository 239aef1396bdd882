// The panel document and the panel file in its three forms.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive.h"
#include "dib.h"
#include "document.h"
#include "files.h"
#include "mapfile.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/fuzzcases.h"
#include "testing/faults.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// The tests build panel files as byte strings, open them with OnOpenDocument, and check the items,
// the messages and the bytes that Store gives back. SavedPanel supplies a file in the current
// form, which several tests then patch at fixed offsets or open after moving or removing its
// pattern. Opening depends on Shared() as well as on the file: the mask, the folders and the
// questions asked about missing patterns all come from there. A test that needs other settings
// therefore changes them after SavedPanel and before the open.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShared();
        Shared().m_szAppDataPath = dir / "appdata";
        std::filesystem::create_directories(Shared().m_szAppDataPath);
        std::filesystem::create_directories(dir / "patterns");
        BMP_File seven;
        seven.CreateMono(12, 20);
        // Row 0 is cleared to 0 across the whole width of the pattern.
        for (int x = 0; x < 12; ++x) seven.SetPixel(x, 0, 0);
        dir.Write("patterns/seg.bmp", std::string(seven.data().begin(), seven.data().end()));
    }
    void TearDown() override { ResetShared(); }

    // A document of three items, saved.
    std::string SavedPanel() {
        // The setting stays after the call, and a test that wants the pattern folder elsewhere has
        // to set it again.
        Shared().g_strPatternDir = dir / "patterns";
        CPANELSIMDoc doc;
        doc.CreatePanel(4, 20, 120, 40);
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<CItem>("seg.bmp", i, i % 4, 14 * i, 10, nullptr);
            // This area of 6 x 10 pixels makes the third item the one that opens with a bitmap
            // narrower than the pattern's 12.
            if (i == 2) item->SetArea(0, 0, 6, 10);
            doc.Panel()->AddItem(std::move(item));
        }
        return doc.Store();
    }

    bltest::TempDir dir;
    plat::MessageRecorder messages;
};

TEST_F(DocumentTest, CurrentFormRoundTripsByteForByte) {
    std::string saved = SavedPanel();
    // The file starts with four zero bytes, then a length byte of 4 and the version. The length 9
    // is given because the text contains zero bytes, and the literal is split so that the 2 is not
    // read as part of the hex escape.
    EXPECT_EQ(saved.substr(0, 9), std::string("\0\0\0\0\x04" "2.10", 9));
    std::string path = dir.Write("panel.lcd", saved);
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Store(), saved);
    ASSERT_EQ(doc.Panel()->Items().size(), 3u);
    EXPECT_EQ(doc.Panel()->Items()[0]->m_pBitmap->Width(), 12);
    EXPECT_EQ(doc.Panel()->Items()[2]->m_pBitmap->Width(), 6);  // the area's part
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(DocumentTest, HeaderFieldsSitAtTheirOffsets) {
    Shared().g_nLevelColor = {1, 2, 3, 4};
    std::string dir30(30, 'd');
    CPANELSIMDoc doc;
    doc.CreatePanel(4, 20, 100, 50);
    Shared().g_strPatternDir = dir30;
    std::string b = doc.Store();
    // The 30 characters of the folder start at offset 14, and the 180 bytes after them, up to
    // offset 224, have to be zero.
    EXPECT_EQ(b.substr(13 + 1 + 30, 180), std::string(180, '\0'));
    Reader r(std::string_view(b).substr(232));
    for (int c : {1, 2, 3, 4}) EXPECT_EQ(r.I32(), c);
    // The header holds COM, SEG, width and height from offset 256; later tests patch them there.
    Reader counts(std::string_view(b).substr(256));
    for (int v : {4, 20, 100, 50}) EXPECT_EQ(counts.I32(), v);
}

// The older forms read, and their conversion written back in the current form.
TEST_F(DocumentTest, OlderFormsAreReadAndRewrittenInTheCurrentForm) {
    // The items of the older forms end after their names.
    Writer items;
    // The panel record puts SEG before COM, the other way round from the header.
    items.I32(20);
    items.I32(4);
    items.I32(120);
    items.I32(40);
    items.I32(32);
    items.U16(1);
    // A tag of 0xFFFF announces a new class, as in an MFC archive: a schema number, the length of
    // the name and the name itself follow, then the fields of the item.
    items.U16(0xFFFF);
    items.U16(0);
    items.U16(5);
    items.Bytes("CItem");
    items.I32(3);
    items.I32(1);
    items.I32(0);
    items.I32(0);

    struct Case { std::string name; std::string bytes; bool modified; int family; };
    // The oldest form starts straight with the COM count, so its first four bytes are not zero as
    // they are in the other two forms.
    Writer oldest;
    oldest.I32(4);
    oldest.I32(20);
    oldest.I32(120);
    oldest.I32(40);
    oldest.Zeros(16);
    oldest.I32(1);
    Writer oldestItems = items;
    std::string full = dir / "patterns/seg.bmp";
    {
        // Both older forms store the pattern's full path; the opened item is expected to keep only
        // the file name.
        Writer tailItems;
        tailItems.String(full);
        oldestItems.Bytes(tailItems.bytes());
    }
    Writer middle;
    middle.I32(0);
    // An empty version string sets this form apart from the current one. 4 + 1 + 247 bytes put the
    // chip family at 252 and the counts at 256, as in the current header.
    middle.U8(0);
    middle.Zeros(247);
    middle.I32(3);
    middle.I32(4);
    middle.I32(20);
    middle.I32(120);
    middle.I32(40);
    middle.Zeros(16);
    middle.I32(1);
    Writer middleItems = items;
    middleItems.String(full);
    // Only the intermediate form is marked modified after opening. The family comes out as 1 for
    // the oldest form and as the stored 3 for the other.
    const Case cases[] = {
        {"oldest", oldest.bytes() + oldestItems.bytes(), false, 1},
        {"intermediate", middle.bytes() + middleItems.bytes(), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShared();
        // ResetShared has undone what SetUp prepared, so the folders are set again for each form.
        Shared().m_szAppDataPath = dir / "appdata";
        Shared().g_strPatternDir = dir / "patterns";
        Shared().askPatternDir = [&](const std::string&) { return dir / "patterns"; };
        std::string path = dir.Write(c.name + ".lcd", c.bytes);
        CPANELSIMDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << testing::PrintToString(messages.texts());
        EXPECT_EQ(doc.IsModified(), c.modified);
        EXPECT_EQ(doc.m_nComCount, 4);
        EXPECT_EQ(doc.m_nSegCount, 20);
        EXPECT_EQ(doc.m_nChipFamily, c.family);
        ASSERT_EQ(doc.Panel()->Items().size(), 1u);
        const CItem& item = *doc.Panel()->Items()[0];
        EXPECT_EQ(item.m_strName, "seg.bmp");
        EXPECT_TRUE(item.AreaEmpty());
        ASSERT_TRUE(item.m_pBitmap);

        std::string converted = doc.Store();
        EXPECT_EQ(converted.substr(0, 9), std::string("\0\0\0\0\x04" "2.10", 9));
        std::string again = dir.Write(c.name + "-2.lcd", converted);
        CPANELSIMDoc reread;
        ASSERT_TRUE(reread.OnOpenDocument(again));
        // The converted bytes differ from the original ones, so stability is tested on the second
        // round.
        EXPECT_EQ(reread.Store(), converted);
    }
    EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());
}

TEST_F(DocumentTest, AnotherVersionReadsNoAreaFields) {
    std::string saved = SavedPanel();
    std::string bytes = saved;
    // Byte 4 holds the length and bytes 5 to 8 the text, so index 8 is the last digit.
    bytes[8] = '9';  // "2.19"
    // Without area fields the items end after their names: drop them from the stored bytes.
    Reader r(std::string_view(saved).substr(292));
    // The stored bytes are copied field by field: the first 292 bytes, the five integers of the
    // panel record, the item count, then each item.
    Writer rebuilt;
    rebuilt.Bytes(std::string_view(bytes).substr(0, 292));
    for (int i = 0; i < 5; ++i) rebuilt.I32(r.I32());
    uint16_t count = r.U16();
    rebuilt.U16(count);
    for (int i = 0; i < count; ++i) {
        uint16_t tag = r.U16();
        rebuilt.U16(tag);
        // Only the first item carries the class description: schema, name length and the five
        // letters of CItem. Later items have just a tag that refers back to it.
        if (i == 0) {
            rebuilt.U16(r.U16());
            rebuilt.U16(r.U16());
            for (int k = 0; k < 5; ++k) rebuilt.U8(r.U8());
        }
        for (int k = 0; k < 4; ++k) rebuilt.I32(r.I32());
        rebuilt.String(r.String());
        // The four area values are read and not written, which is the only difference in layout
        // from the saved file.
        for (int k = 0; k < 4; ++k) r.I32();
    }
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("v.lcd", rebuilt.bytes())));
    ASSERT_EQ(doc.Panel()->Items().size(), 3u);
    // The third item was saved with an area; without it the whole 12-pixel pattern is used.
    EXPECT_TRUE(doc.Panel()->Items()[2]->AreaEmpty());
    EXPECT_EQ(doc.Panel()->Items()[2]->m_pBitmap->Width(), 12);
}

TEST_F(DocumentTest, ForbiddenPairsAndMissingPatternsKeepTheirItems) {
    std::string saved = SavedPanel();
    // The bit is cleared after saving, so the file holds a pair that the mask no longer allows.
    Shared().ComSegMask[1 * 16 + 0] &= static_cast<uint8_t>(~(1 << 1));  // COM 1, SEG 1
    std::filesystem::remove(dir / "patterns/seg.bmp");
    std::filesystem::create_directories(dir / "side");
    int asked = 0;
    Shared().askMissing = [&](const std::string&) {
        ++asked;
        return MissingReply{MissingAnswer::AbortAll, {}, {}};
    };
    CPANELSIMDoc doc;
    // The panel file lies in a folder of its own with no pattern beside it, so the pattern cannot
    // be found there either.
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("side/panel.lcd", saved)));
    // AbortAll answers for all later items too: three items need the same pattern, but the
    // question comes once.
    EXPECT_EQ(asked, 1);
    const auto& items = doc.Panel()->Items();
    ASSERT_EQ(items.size(), 3u);
    // The forbidden item stays in the list with -1 for both numbers, so the count and order of the
    // items are unchanged.
    EXPECT_EQ(items[1]->m_nSeg, -1);
    EXPECT_EQ(items[1]->m_nCom, -1);
    const std::string noPicture = "Error 0002 : Unable to process the internal bitmap file.";
    // One message per item, in file order. The forbidden item gives the mask error in place of the
    // picture error.
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{noPicture,
                                        "Error 0003 : Incorrect mask option configuration for COM/SEG. Com=1, Seg=1",
                                        noPicture}));
    EXPECT_FALSE(items[0]->m_pBitmap);
    EXPECT_EQ(items[2]->m_nSeg, 2);
}

TEST_F(DocumentTest, AMissingPatternIsDrawnAsTheSubstitute) {
    std::string saved = SavedPanel();
    std::filesystem::remove(dir / "patterns/seg.bmp");
    // The program folder has no substitute, so one is made in the application data folder.
    PrepareSubstitute(dir / "no-program-folder");
    EXPECT_EQ(Shared().substitutePattern, Shared().m_szAppDataPath + "/_X_.BMP");
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("panel.lcd", saved)));
    for (const auto& item : doc.Panel()->Items()) {
        ASSERT_TRUE(item->m_pBitmap);
        EXPECT_EQ(item->m_pBitmap->Width(), item->AreaEmpty() ? 16 : 6);  // an area cuts the substitute too
        EXPECT_EQ(item->m_pBitmap->GetPixel(0, 0), 0);  // the cross
        EXPECT_EQ(item->m_pBitmap->GetPixel(1, 0), 1);
    }
    EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());
    // One beside the program is used as it is.
    std::string own = dir.Write("program/_X_.BMP", CellBitmap(8));
    PrepareSubstitute(dir / "program");
    EXPECT_EQ(Shared().substitutePattern, own);
}

// Cancel ends the load with the file error that names the panel file; the New that follows gives
// an empty document without the Panel Configuration dialog.
TEST_F(DocumentTest, CancelInTheMissingPatternDialogEndsTheLoadWithItsFileError) {
    std::string saved = SavedPanel();
    std::filesystem::remove(dir / "patterns/seg.bmp");
    std::vector<std::string> asked;
    Shared().askMissing = [&](const std::string& old) {
        asked.push_back(old);
        return MissingReply{MissingAnswer::Cancel, {}, {}};
    };
    CPANELSIMDoc doc;
    const std::string path = dir.Write("panel.lcd", saved);
    EXPECT_FALSE(doc.OnOpenDocument(path));
    // Three items lack the pattern, but the first Cancel ends the load before the others are asked
    // about.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(doc.Panel(), nullptr);
    // The flag is what lets the New that follows go without the configuration dialog; a file
    // refused for its format leaves it at 0.
    EXPECT_EQ(doc.m_bSkipConfigure, 1);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0], "Failed to open document.\n" + path + ": The pattern " + (dir / "patterns/seg.bmp") +
                                       " is missing; loading was cancelled.");
}

// A file of another kind (a peripheral layout), or a panel file whose counts or size no panel
// has, is refused with the file-format error before anything is sized by it.
TEST_F(DocumentTest, AFileThatIsNoPanelIsRefused) {
    std::string saved = SavedPanel();
    auto patched = [&](size_t at, int32_t value) {
        std::string bytes = saved;
        // The value is stored low byte first: 129 becomes 81 00 00 00 in hex. The cast to unsigned
        // turns -1 into four FF bytes.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint32_t(value) >> (8 * i));
        return bytes;
    };
    // COM may go up to 64 and SEG up to 128, so 65 and 129 are the first values refused. Offsets
    // 256 to 268 are the header's counts and sizes; 292 and 296 repeat SEG and COM in the panel
    // record and are checked on their own.
    const std::pair<const char*, std::string> cases[] = {
        {"a peripheral layout", dir.Read(std::string(BL_SOURCE_DIR) + "/examples/QX48R30/keypad/keypad.dav")},
        {"oldest form, COM beyond the mask", patched(0, 65)},
        {"COM count", patched(256, 0x6779656b)},
        {"SEG count", patched(260, 129)},
        {"negative width", patched(264, -1)},
        {"height", patched(268, 1 << 20)},
        {"the panel record's SEG count", patched(292, 1000000)},
        {"the panel record's COM count", patched(296, -5)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        messages.Clear();
        CPANELSIMDoc doc;
        const std::string path = dir.Write("keypad.dav", bytes);
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.Panel(), nullptr);
        EXPECT_EQ(doc.m_bSkipConfigure, 0);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Failed to open document.\n" + path + ": Unexpected file format."});
    }
}

TEST_F(DocumentTest, DamagedFilesFailWithAMessageAndAnEmptyDocument) {
    std::string saved = SavedPanel();
    std::string wrongTag = saved;
    // Past the panel record's five integers and the two-byte item count lies the first item's tag,
    // which this turns from FFFF into FF01.
    wrongTag[292 + 22] = 0x01;
    // The cuts fall inside the header and one byte before the end, within the last item's area.
    const std::string cases[] = {saved.substr(0, 100), saved.substr(0, saved.size() - 1), wrongTag};
    for (const std::string& bytes : cases) {
        messages.Clear();
        CPANELSIMDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(dir.Write("bad.lcd", bytes)));
        EXPECT_EQ(doc.Panel(), nullptr);
        ASSERT_EQ(messages.texts().size(), 1u);
        // A find from the end limited to position 0 succeeds only when the text starts this way;
        // the reason after it is left open.
        EXPECT_EQ(messages.texts()[0].rfind("Failed to open document.", 0), 0u);
    }
}

TEST_F(DocumentTest, PatternNamesNeverCopyOutsideTheFolder) {
    std::filesystem::create_directories(dir / "deep/panel");
    BMP_File b;
    b.CreateMono(4, 4);
    dir.Write("deep/panel/x.bmp", std::string(b.data().begin(), b.data().end()));
    // The stored folder does not exist, which makes the load look beside the panel file.
    Shared().g_strPatternDir = dir / "nowhere";
    CPANELSIMDoc doc;
    doc.CreatePanel(4, 20, 120, 40);
    doc.Panel()->AddItem(std::make_unique<CItem>("../x.bmp", 0, 0, 0, 0, nullptr));
    std::string saved = doc.Store();
    std::filesystem::create_directories(dir / "deep/panel/sub");
    CPANELSIMDoc reread;
    // From deep/panel/sub the name "../x.bmp" leads to the pattern in deep/panel. Joined to the
    // application data folder, the same name would lead to x.bmp in the temporary folder, where no
    // copy may appear.
    ASSERT_TRUE(reread.OnOpenDocument(dir.Write("deep/panel/sub/p.lcd", saved)));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
    // The pattern is still read from where it was found.
    EXPECT_TRUE(reread.Panel()->Items()[0]->m_pBitmap);
}

// A pattern found beside the panel file is copied into the application's folder; a copy that
// fails is said, and the pattern is still drawn.
TEST_F(DocumentTest, APatternCopyThatFailsIsSaid) {
    std::string saved = SavedPanel();
    std::filesystem::create_directories(dir / "panel");
    // The pattern is no longer in its folder but beside the panel file.
    std::filesystem::rename(dir / "patterns/seg.bmp", dir / "panel/seg.bmp");
    const std::string path = dir.Write("panel/p.lcd", saved);
    Shared().g_strPatternDir = dir / "moved";
    CPANELSIMDoc doc;
    {
        // The folder is read-only just for this block, so that the copy fails while the document
        // itself opens.
        bltest::ReadOnlyFolder ro(Shared().m_szAppDataPath);
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }
    ASSERT_FALSE(messages.texts().empty());
    // Only the first message is compared, since three items use the same pattern.
    EXPECT_EQ(messages.texts()[0], "Unable to copy the pattern file : " + dir / "panel/seg.bmp" + " to " +
                                       Shared().m_szAppDataPath + " : Permission denied");
    EXPECT_FALSE(std::filesystem::exists(Shared().m_szAppDataPath + "/seg.bmp"));
    EXPECT_TRUE(doc.Panel()->Items()[0]->m_pBitmap);
}

TEST_F(DocumentTest, VfdColoursComeFromTheSideFile) {
    std::string saved = SavedPanel();
    Writer side;
    // The file alternates between the two tables: A[0], B[0], A[1]. It ends after three values,
    // and the entries beyond them read as 0.
    side.I32(5);
    side.I32(6);
    side.I32(7);
    dir.Write("vfd.lcc", side.bytes());
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("vfd.lcd", saved)));
    EXPECT_EQ(Shared().g_VfdColorTableA[0], 5);
    EXPECT_EQ(Shared().g_VfdColorTableB[0], 6);
    EXPECT_EQ(Shared().g_VfdColorTableA[1], 7);
    EXPECT_EQ(Shared().g_VfdColorTableB[1], 0);
    std::filesystem::remove(dir / "vfd.lcc");
    // Opening the panel again without its colour file has to clear the 5 left from the first time.
    ASSERT_TRUE(doc.OnOpenDocument(dir / "vfd.lcd"));
    EXPECT_EQ(Shared().g_VfdColorTableA[0], 0);
}

TEST_F(DocumentTest, CellSizeIsTheLargestSideThatFits) {
    struct Case { int rows, cols, index; };
    // The cells must fit into 800 x 600. For 20 rows by 30 columns a side of 32 would need 640
    // rows of pixels, so 16 is taken, index 5; for 4 by 20 it needs 640 x 128 and fits, index 6.
    // 601 rows or 801 columns fit at no side and give 0, as does a negative count, while 0 x 0
    // gets the largest.
    for (Case c : {Case{20, 30, 5}, Case{4, 20, 6}, Case{600, 800, 1}, Case{300, 10, 2}, Case{601, 1, 0},
                   Case{1, 801, 0}, Case{0, 0, 6}, Case{-1, 4, 0}}) {
        messages.Clear();
        CPANELSIMDoc doc;
        EXPECT_EQ(doc.ChooseCellSize(c.rows, c.cols), c.index) << c.rows << "x" << c.cols;
        if (c.index == 0) {
            EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error 0016 : Panel size out of range : "});
        } else {
            BMP_File grid;
            // Choosing a size also writes the cell bitmap into the application data folder and
            // makes that the pattern folder, so m_szAppDataPath has to be set before the call.
            EXPECT_EQ(grid.ReadFile(Shared().m_szAppDataPath + "/Grid.bmp"), 1);
            EXPECT_EQ(grid.Width(), CellSide(c.index));
            EXPECT_EQ(Shared().g_strPatternDir, Shared().m_szAppDataPath);
        }
    }
}

TEST_F(DocumentTest, DefaultMatrixPlacesCellsRowByRowFromTheBottom) {
    CPANELSIMDoc doc;
    int index = doc.ChooseCellSize(20, 30);
    int side = CellSide(index);
    EXPECT_EQ(side, 16);
    doc.CreatePanel(20, 30, side * 30, side * 20);
    EXPECT_EQ(doc.m_nPanelWidth, 480);
    EXPECT_EQ(doc.m_nPanelHeight, 320);
    // Byte 1 of a COM covers SEG 8 to 15, so bit 4 is SEG 12.
    Shared().ComSegMask[2 * 16 + 1] &= static_cast<uint8_t>(~(1 << 4));  // COM 2, SEG 12
    // COM runs from 0 to 19 and SEG from 0 to 29. The vertical step is negative because COM 0
    // starts at the bottom, at Y = 304, and each row goes up by 16.
    doc.FillDefaultMatrix({"Grid.bmp", 1, side, side, 0, 19, 0, 29, side, -side, 0, 320 - side});
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error 0003 : Incorrect mask option configuration for COM/SEG. Com=2, Seg=12"});
    // 19 full rows of 30 plus SEG 0 to 11 of COM 2 make 582; the forbidden SEG 12 ends that row.
    EXPECT_EQ(doc.Panel()->Items().size(), 19u * 30 + 12);
    CItem* cell = doc.Panel()->FindItem(7, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_nX, 7 * 16);
    EXPECT_EQ(cell->m_nY, 320 - 4 * 16);
    EXPECT_EQ(doc.Panel()->FindItem(13, 2), nullptr);
}

TEST_F(DocumentTest, SavingReplacesTheFileWhole) {
    std::string saved = SavedPanel();
    std::string path = dir.Write("keep.lcd", saved);
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The failed save comes first, so the next one shows that the document can still be written.
    EXPECT_FALSE(doc.OnSaveDocument(dir / "missing-folder/x.lcd"));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(dir.Read("keep.lcd"), saved);
    // The temporary name used while saving must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

} // namespace
} // namespace panelsim

namespace panelsim {
namespace {

// The fuzz seeds are panel files of each form: every one opens, and what it gives is written
// back the same way again. Their pattern folder is "." beside the pattern. A seed named
// "refused-" is another kind of file, refused with the file-format error.
TEST(PanelFileSeeds, EveryFormOpensAndItsRewriteRoundTrips) {
    bltest::TempDir dir;
    plat::MessageRecorder messages;
    auto start = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const auto& seed : bltest::FuzzCases("fuzz/corpus/lcdpanel")) {
        // The corpus folder also holds the pattern bitmap, which is not a panel file.
        if (seed.name.ends_with(".bmp")) continue;
        SCOPED_TRACE(seed.name);
        ResetShared();
        Shared().m_szAppDataPath = dir.path();
        Shared().askPatternDir = [&](const std::string&) { return dir.path(); };
        dir.Write("seg.bmp", dir.Read(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/lcdpanel/seg.bmp"));
        CPANELSIMDoc doc;
        if (seed.name.starts_with("refused-")) {
            messages.Clear();
            EXPECT_FALSE(doc.OnOpenDocument(dir.Write(seed.name, seed.bytes)));
            EXPECT_EQ(messages.texts().size(), 1u);
            // Cleared again so that the expected refusal does not count in the check after the
            // loop.
            messages.Clear();
            continue;
        }
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(seed.name, seed.bytes)));
        ASSERT_NE(doc.Panel(), nullptr);
        for (const auto& item : doc.Panel()->Items()) EXPECT_TRUE(item->m_pBitmap) << item->m_strName;
        std::string stored = doc.Store();
        // These two seeds are already in the current form, so the first rewrite must match them
        // byte for byte. The others are only required to be stable from their first rewrite on.
        if (seed.name == "current.lcd" || seed.name == "empty.lcd") {
            EXPECT_EQ(stored, seed.bytes);
        }
        CPANELSIMDoc again;
        ASSERT_TRUE(again.OnOpenDocument(dir.Write("again.lcd", stored)));
        EXPECT_EQ(again.Store(), stored);
    }
    std::filesystem::current_path(start);
    EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());
}

} // namespace
} // namespace panelsim
