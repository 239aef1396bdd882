// The colour categories and the colour table over "EDIT\COLOR", the colour-pair set, the collected
// fonts and the choices of the font and size boxes.
#include <gtest/gtest.h>

#include "editor/colors.h"
#include "editor/settingsstore.h"
#include "testing/fuzzcases.h"

using namespace editor;

namespace {

// Colours live in global state: the stores, the system colours, the category table and the loaded
// colour table. The fixture puts two memory stores and recognisable system colours in place before
// each test and resets that state afterwards. Categories save to the profile, and GetCategoryColor
// sees a saved value once LoadEditorColors has run again. The colour-set and font tests need no
// fixture.
class ColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEditorStores(&profile_, &file_);
        SysColors() = {0xF0F0F0, 0x101010, 0xC0C0C0};
        ResetCategoryTable();
    }
    void TearDown() override {
        // The stores are members of the fixture, so the global pointers must be dropped before it
        // is destroyed.
        SetEditorStores(nullptr, nullptr);
        SysColors() = {};
        ResetCategoryTable();
        LoadEditorColors();
    }
    CMemoryStore profile_, file_;
};

TEST_F(ColorsTest, EmptyProfileGivesTheTableDefaults) {
    LoadEditorColors();
    struct Case {
        int index;
        uint32_t colour;
    } cases[] = {
        {0, 0xF0F0F0}, {1, 0xF0F0F0}, {2, 0x101010}, {3, 0xC0C0C0}, {4, 0x000000}, {5, 0xFFFFFF},
        {6, 0xFF0000}, {11, 0xFF0000}, {31, 0xFF0000}, {9, 0x101010}, {14, 0xF0F044}, {15, 0x8B0000},
        {16, 0xFFFFFF}, {17, 0x00FFFF}, {18, 0x000000}, {23, 0xFF0000}, {25, 0xF0F0F0}, {32, 0x0000FF},
        {33, 0x808080}, {13, 0x0000FF}, {99, 0x0000FF}, {-1, 0x0000FF},
    };
    // The last two indexes, 99 and -1, are outside the table and give the same colour as index 13.
    for (const Case& c : cases) EXPECT_EQ(GetCategoryColor(c.index), c.colour) << c.index;
    // The Error Line category shows another default than the table's index 23.
    EXPECT_EQ(Categories()[3].DefaultBackground(), 0x8B0000u);
}

TEST_F(ColorsTest, CategoriesLoadOnlyWhatTheirKindHolds) {
    std::vector<CCATEGORY>& t = Categories();
    ASSERT_EQ(t.size(), 14u);
    EXPECT_EQ(t[0].GetForeground(), kNoColour);   // before loading
    EXPECT_EQ(t[2].GetBackground(), 0x00FFFFu);
    EXPECT_EQ(t[8].GetBackground(), kNoColour);
    EXPECT_EQ(t[8].GetForeground(), 0xFF0000u);
    // A background is stored for a category that holds none, to show that loading passes over it.
    profile_.WriteInt("EDIT\\COLOR", "KeywordBackgroundColor", 0x123456);
    profile_.WriteInt("EDIT\\COLOR", "KeywordForegroundColor", 0x654321);
    profile_.WriteInt("EDIT\\COLOR", "SelectionMarginForegroundColor", 0x111111);
    for (CCATEGORY& c : t) c.LoadColor();
    EXPECT_EQ(t[8].GetBackground(), kNoColour);  // kind 2 never reads its background
    EXPECT_EQ(t[8].GetForeground(), 0x654321u);
    EXPECT_EQ(t[7].GetForeground(), kNoColour);
    EXPECT_EQ(t[7].GetBackground(), 0xC0C0C0u);
    EXPECT_EQ(t[0].GetForeground(), 0x101010u);
    t[8].SaveColor();
    // The stored 0x123456 is overwritten by kNoColour, which reads back as -1; the default of 0
    // tells that apart from a missing key.
    EXPECT_EQ(profile_.GetInt("EDIT\\COLOR", "KeywordBackgroundColor", 0), -1);  // written whatever the kind
    t[2].SetBackground(0x0000AA);
    t[2].SaveColor();
    LoadEditorColors();
    EXPECT_EQ(GetCategoryColor(17), 0x0000AAu);
    EXPECT_EQ(GetCategoryColor(6), 0x654321u);
    t[2].ResetColor();
    EXPECT_EQ(t[2].GetBackground(), 0x00FFFFu);
}

// The stored form is a two-byte count, low byte first, and four bytes for each pair, so six pairs
// take 26 bytes. The last bad case announces two pairs but holds the bytes of one.
TEST(ColorSet, StoredFormAndBadCounts) {
    COLORSET d = COLORSET::ProjectDefault();
    std::vector<uint8_t> bytes = d.Store();
    ASSERT_EQ(bytes.size(), 2u + 6 * 4);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[6], 10);
    size_t used = 0;
    std::string error;
    auto back = COLORSET::Load(bytes, &used, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pairs, d.pairs);
    EXPECT_EQ(used, bytes.size());
    struct Bad {
        std::vector<uint8_t> bytes;
        const char* reason;
    } bad[] = {
        {{0, 0}, "no pairs"},
        {{}, "before its count"},
        {{2, 0, 1, 0, 2, 0}, "after 1 of its 2 pairs"},
    };
    for (const Bad& b : bad) {
        error.clear();
        EXPECT_FALSE(COLORSET::Load(b.bytes, &used, &error));
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
}

// A seed must either fail with a reason or survive a second trip through Store and Load. The pairs
// are compared rather than the bytes, since a seed may be longer than the part used.
TEST(ColorSet, FuzzSeedsLoadOrSayWhy) {
    for (const bltest::FuzzCase& c : bltest::FuzzCases("fuzz/corpus/colorset")) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        size_t used = 0;
        std::string error;
        auto set = COLORSET::Load(bytes, &used, &error);
        if (!set) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_LE(used, bytes.size());
        auto back = COLORSET::Load(set->Store(), &used, &error);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pairs, set->pairs);
    }
}

// A font is collected when both its flags are set and its name does not begin with "@". A face
// that was not collected falls back to "Fixedsys".
TEST(Fonts, CollectedFontsAndTheFallback) {
    CollectFonts({{"Mono A", true, true}, {"Proportional", false, true}, {"@Vertical", true, true},
                  {"Other Set", true, false}, {"Mono B", true, true}});
    std::vector<std::string> seen;
    std::string name;
    for (bool more = EnumFontsFirst(&name); more; more = EnumFontsNext(&name)) seen.push_back(name);
    EXPECT_EQ(seen, (std::vector<std::string>{"Mono A", "Mono B"}));
    EXPECT_TRUE(FindCollectedFont("Mono B"));
    EXPECT_FALSE(FindCollectedFont("mono b"));  // exact
    EXPECT_EQ(EditorFaceFor("Mono A"), "Mono A");
    EXPECT_EQ(EditorFaceFor("Proportional"), "Fixedsys");
}

// Faces match without regard to case; an unknown one selects Fixedsys, or -1 when that is not
// listed either. A size of 13 lies within the list's range but is not in it, so it comes back as
// text. Sizes 100 and 4 lie outside 8 to 72 and select index 4, which is 12 points.
TEST(Fonts, FaceAndSizeChoices) {
    std::vector<std::string> faces{"Courier", "FIXEDSYS", "Mono"};
    EXPECT_EQ(SelectFace(faces, "mono"), 2);
    EXPECT_EQ(SelectFace(faces, "Unknown"), 1);
    EXPECT_EQ(SelectFace({"Courier"}, "Unknown"), -1);
    std::vector<int> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    struct Case {
        int points, index;
        std::string text;
    } cases[] = {{14, 5, ""}, {13, -1, "13"}, {100, 4, ""}, {4, 4, ""}, {72, 15, ""}};
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(SelectSize(sizes, c.points, &text), c.index) << c.points;
        EXPECT_EQ(text, c.text) << c.points;
    }
}

} // namespace
