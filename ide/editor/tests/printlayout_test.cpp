// The page layout: margins in their store, the print font's scale, the print area and pagination.
#include <gtest/gtest.h>

#include "editor/printlayout.h"
#include "editor/settingsstore.h"

using namespace editor;

namespace {

TEST(PrintLayout, MarginsDefaultAndRoundTrip) {
    CMemoryStore profile, file;
    SetEditorStores(&profile, &file);
    EXPECT_EQ(LoadPageMargins(), (PageMargins{1000, 1000, 1000, 1000}));
    // The third value is the top margin, as the key read next shows. The 0 must come back as 0,
    // not as the default of 1000.
    SavePageMargins({0, 500, 1500, 2000});
    EXPECT_EQ(profile.GetInt("EDIT\\PageSetup", "TopMargin", 0), 1500);
    EXPECT_EQ(LoadPageMargins(), (PageMargins{0, 500, 1500, 2000}));
    // The stores are locals of this test, so the editor's pointers to them must be cleared before
    // they go.
    SetEditorStores(nullptr, nullptr);
}

TEST(PrintLayout, FontScaleIsHalfTheDeviceRatio) {
    struct Case {
        int value, printer, screen, scaled;
    } cases[] = {{-16, 600, 96, -50}, {16, 600, 96, 50}, {0, 600, 96, 0}, {15, 300, 96, 23}, {-13, 300, 96, -20}};
    // For the first row, -16 * 600 / 96 is -100 and half of that is -50; the sign is kept.
    for (const Case& c : cases) EXPECT_EQ(ScaleToPrinter(c.value, c.printer, c.screen), c.scaled) << c.value;
    EXPECT_EQ(MulDiv(5, 3, 2), 8);  // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(PrintLayout, AreaKeepsAFooterBandAndNoHeader) {
    PrintRect page{0, 0, 1000, 2000};
    EXPECT_EQ(PrintArea(page, {}, 40, false, true), (PrintRect{0, 0, 1000, 1940}));
    // A band is one and a half times the height passed, rounded down: 41 gives 61. The top is 20 +
    // 61 = 81, the bottom 2000 - 40 - 61 = 1899.
    EXPECT_EQ(PrintArea(page, {10, 20, 30, 40}, 41, true, true), (PrintRect{10, 81, 970, 1899}));
}

TEST(PrintLayout, Pagination) {
    PrintRect area{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<int> heights;
        std::vector<int> pages;
    } cases[] = {
        {"one empty line", {10}, {0}},
        {"exactly one page", std::vector<int>(10, 10), {0}},
        {"one line more", std::vector<int>(11, 10), {0, 10}},
        {"a wrapped line pushes the rest down", {10, 30, 10, 10, 10, 10, 10, 10, 10}, {0, 8}},
        {"a line that does not fit moves whole", {10, 10, 10, 10, 10, 10, 10, 10, 40, 10}, {0, 8}},
        {"a line taller than the area fills a page", {10, 250, 10}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pages = Paginate(static_cast<int>(c.heights.size()), [&](int i) { return c.heights[static_cast<size_t>(i)]; }, area);
        EXPECT_EQ(pages, c.pages);
    }
    EXPECT_EQ(PageFooterText(1, 1), "Page 1/1");
}

} // namespace
