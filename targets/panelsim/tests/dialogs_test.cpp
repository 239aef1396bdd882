// The dialogs' data and checks: panel configuration, pattern information, the bitmap list's
// entries, the VFD colour file, and the document's panels made from a configuration.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs.h"
#include "document.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// The tests set the dialogs' data objects by hand, call their checks, and compare the returned
// texts and corrected values. ProjectConfig and PatternSetup hand their messages back to the
// caller, while the document's Reconfigure asks its questions through the message box, which a
// recorder answers. An accepted configuration becomes the starting value of the next one through
// state that outlives the object, so the shared settings are reset around each test.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShared();
        Shared().m_szAppDataPath = dir.path();
    }
    void TearDown() override { ResetShared(); }
    bltest::TempDir dir;
};

TEST_F(DialogsTest, PanelConfigurationChecksSizesAndRemembersWhatWasAccepted) {
    plat::MessageRecorder messages;
    ProjectConfig c;
    EXPECT_EQ(c.m_nCom, 4);
    EXPECT_EQ(c.m_nSeg, 20);
    EXPECT_EQ(c.m_nWidth, 400);
    EXPECT_EQ(c.m_nHeight, 300);
    // One above the limit of 800. Accept returns the text to show, and an empty string when the
    // values are taken.
    c.m_nWidth = 801;
    EXPECT_EQ(c.Accept(), "Error 0015 : Panel dimension out of range : \nMaximum dimension : 800 x 600");
    c.m_nWidth = 320;
    c.SetLimits(8, 80);
    c.m_nCom = 9;
    EXPECT_EQ(c.Accept(), "Error 0016 : Panel size out of range : \nMaximum size : 8 COM x 80 Segment");
    c.m_nCom = 6;
    c.m_nSeg = 30;
    c.m_nHeight = 200;
    EXPECT_EQ(c.Accept(), "");
    // A new object starts from the values last accepted; the refused 801 and 9 left no trace.
    ProjectConfig next;
    EXPECT_EQ(next.m_nCom, 6);
    EXPECT_EQ(next.m_nSeg, 30);
    EXPECT_EQ(next.m_nWidth, 320);
    EXPECT_EQ(next.m_nHeight, 200);
    // A count below 1 gets the integer range text instead of Error 0016.
    next.m_nSeg = 0;
    EXPECT_EQ(next.Accept(), "Please enter an integer between 1 and 80.");
}

TEST_F(DialogsTest, PatternInformationChecksThePosition) {
    // A 40 x 20 pattern painted at twice its size, on a 100 x 50 panel.
    const IRect drawn{0, 0, 80, 40};
    // The largest position is panel size minus pattern size: 100 - 40 = 60 for X and 50 - 20 = 30
    // for Y. An odd X is only warned about and rounded down, 13 to 12. A negative X is refused and
    // set to 0, while 62 is refused and stays.
    struct Case {
        int x, y;
        bool dragging;
        IRect area;  // preview coordinates
        std::vector<std::string> messages;
        bool accepted;
        int finalX;
    } cases[] = {
        {60, 30, false, {}, {}, true, 60},
        {62, 0, false, {}, {"Error 0019 : X-position out of range : (0..60)"}, false, 62},
        {13, 0, false, {}, {"Error 0017 : X position should be an even number."}, true, 12},
        {0, 31, false, {}, {"Error 0020 : Y-position out of range : (0..30)"}, false, 0},
        {-2, 0, false, {}, {"Error 0019 : X-position out of range : (0..60)"}, false, 0},
        // A selected area of 10 x 5 pixels allows positions further right.
        {90, 0, false, {20, 20, 40, 30}, {}, true, 90},
        // OK while dragging uses the whole pattern.
        {90, 0, true, {20, 20, 40, 30}, {"Error 0019 : X-position out of range : (0..60)"}, false, 90},
    };
    for (const Case& c : cases) {
        PatternSetup s;
        s.m_nPanelCx = s.m_nDocWidth = 100;
        s.m_nPanelCy = s.m_nDocHeight = 50;
        s.m_nPatternWidth = 40;
        s.m_nPatternHeight = 20;
        s.m_rcArea = c.area;
        s.m_bDragging = c.dragging;
        // The flag tells Accept that the area is a new selection in preview coordinates.
        s.m_bAreaChanged = !c.area.empty();
        PatternSetup::Verdict v = s.Accept(drawn, 40, 20, c.x, c.y);
        EXPECT_EQ(v.messages, c.messages) << c.x;
        EXPECT_EQ(v.accepted, c.accepted) << c.x;
        EXPECT_EQ(s.m_nX, c.finalX) << c.x;
        // On acceptance the area is turned into bitmap pixels by halving, {20, 20, 40, 30} to {10,
        // 10, 20, 15}. Its width of 10 is what allows X up to 90.
        if (v.accepted && !c.area.empty()) {
            EXPECT_EQ(s.m_rcArea, (IRect{10, 10, 20, 15}));
        }
    }
    // A 40-pixel pattern fits nowhere on a 30-pixel panel, so the size message comes alone,
    // without a position range.
    PatternSetup big;
    big.m_nDocWidth = 30;
    big.m_nDocHeight = 50;
    big.m_nPatternWidth = 40;
    big.m_nPatternHeight = 20;
    EXPECT_EQ(big.Accept(drawn, 40, 20, 0, 0).messages, std::vector<std::string>{"Error 0018 : Pattern exceeds panel dimension."});
    // Bitmap and preview coordinates meet at whole pixels.
    EXPECT_EQ(PatternSetup::ToPreview({10, 10, 20, 15}, drawn, 40, 20), (IRect{21, 21, 41, 31}));
    // The preview edge lies one past the doubled value, 2 x 10 + 1 = 21, and whole-number halving
    // brings 21 back to 10 and 41 to 20.
    EXPECT_EQ(PatternSetup::ToBitmap({21, 21, 41, 31}, drawn, 40, 20), (IRect{10, 10, 20, 15}));
    // An OK that changed nothing keeps the area it opened with.
    PatternSetup kept;
    kept.m_nDocWidth = 100;
    kept.m_nDocHeight = 50;
    kept.m_nPatternWidth = 40;
    kept.m_nPatternHeight = 20;
    kept.m_rcOpened = {10, 10, 20, 15};
    kept.m_rcArea = PatternSetup::ToPreview(kept.m_rcOpened, drawn, 40, 20);
    // The changed flag was not set here, so the result is the opened area.
    ASSERT_TRUE(kept.Accept(drawn, 40, 20, 0, 0).accepted);
    EXPECT_EQ(kept.m_rcArea, (IRect{10, 10, 20, 15}));
}

TEST_F(DialogsTest, BitmapListKeepsOneEntryPerNameAndShowsItsStem) {
    BmpList list;
    EXPECT_EQ(list.AddItem(std::make_unique<BMP_File>(), "C2S7.BMP", -1), 0);
    EXPECT_EQ(list.AddItem(std::make_unique<BMP_File>(), "bar.bmp", 0), 1);
    // The name differs from the first only in case, so it counts as the same entry and the size
    // stays 2.
    EXPECT_EQ(list.AddItem(std::make_unique<BMP_File>(), "c2s7.bmp", 1), 1);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.Find("BAR.BMP"), 1);
    EXPECT_EQ(ListText("d:\\pat\\C2S7.BMP"), "C2S7");
    // Only the part after the last dot is dropped; a name without a dot gives an empty text.
    EXPECT_EQ(ListText("a.b.bmp"), "a.b");
    EXPECT_EQ(ListText("noext"), "");
    int w = 0, h = 0;
    // The proportions are kept: 64 is halved to 32, so 16 becomes 8.
    FitInto(64, 16, 32, 32, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 8);
    EXPECT_EQ((36 - h) / 2, 14);
}

TEST_F(DialogsTest, VfdColoursLiveBesideThePanelFile) {
    // Only the last letter of the path is replaced, and the rest keeps its case.
    EXPECT_EQ(VfdColorPath("/p/PANEL.LCD"), "/p/PANEL.LCc");
    std::array<int32_t, 4096> a{}, b{};
    a[1 * 64 + 2] = 9;
    b[4095] = 3;
    ASSERT_TRUE(WriteVfdColors(dir / "x.lcc", a, b));
    // Two tables of 4096 four-byte values make 32768 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "x.lcc"), 32768u);
    std::array<int32_t, 4096> a2{}, b2{};
    // Filled with ones so that an entry the read fails to overwrite would show.
    a2.fill(1);
    ReadVfdColors(dir / "x.lcc", a2, b2);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    // A missing file clears the tables instead of leaving the colours read before.
    ReadVfdColors(dir / "missing.lcc", a2, b2);
    EXPECT_EQ(a2[1 * 64 + 2], 0);
    EXPECT_FALSE(WriteVfdColors(dir / "no/such/x.lcc", a, b));
}

TEST_F(DialogsTest, NewAndReconfigureMakeThePanelTheDialogAsked) {
    CPANELSIMDoc doc;
    ProjectConfig c = doc.PrepareConfig(true);
    EXPECT_EQ(c.m_nMaxCom, 8);
    EXPECT_EQ(doc.PrepareConfig(false).m_nMaxCom, 16);
    c.m_nCom = 3;
    c.m_nSeg = 4;
    c.m_bDefaultMatrix = 1;
    ASSERT_TRUE(doc.NewFromConfig(c));
    ASSERT_NE(doc.Panel(), nullptr);
    // Cells of side 32 (the largest that fits): row r at Y = height - (r + 1) x 32.
    EXPECT_EQ(doc.Panel()->Width(), 128);
    EXPECT_EQ(doc.Panel()->Height(), 96);
    ASSERT_EQ(doc.Panel()->Items().size(), 12u);
    // SEG 3 is the fourth column, X = 3 x 32, and COM 2 the top row, Y = 96 - 3 x 32.
    EXPECT_EQ(doc.Panel()->FindItem(3, 2)->m_nX, 96);
    EXPECT_EQ(doc.Panel()->FindItem(3, 2)->m_nY, 0);
    EXPECT_TRUE(doc.IsModified());

    // Smaller counts ask first: No keeps the COM count, Yes takes the SEG count.
    Shared().g_bDefaultMatrix = 0;
    // The answers are given in order: No goes to the COM question and Yes to the SEG question.
    plat::MessageRecorder answers{plat::IDNO, plat::IDYES};
    ProjectConfig r = c;
    r.m_nCom = 2;
    r.m_nSeg = 2;
    r.m_nWidth = 128;
    r.m_nHeight = 96;
    r.m_strPatternDir = Shared().g_strPatternDir;
    doc.Reconfigure(r, nullptr);
    EXPECT_EQ(answers.texts(),
              (std::vector<std::string>{
                  "Error 0022 : The COM number is smaller than the original setting, some data will be lost.\nAre you sure?",
                  "Error 0023 : The Segment number is smaller than the original setting, some data will be lost.\nAre you sure?"}));
    EXPECT_EQ(doc.m_nComCount, 3);
    EXPECT_EQ(doc.m_nSegCount, 2);
    // Three COMs by two SEGs remain; the items of SEG 2 and 3 are gone.
    EXPECT_EQ(doc.Panel()->Items().size(), 6u);
}

} // namespace
} // namespace panelsim
