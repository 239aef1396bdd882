// The bookmark list: the per-file order, the moves with inserted and deleted lines, the searches
// with their wrap rules, and the project element written and read back.
#include <gtest/gtest.h>

#include "editor/bookmarks.h"

using namespace editor;

namespace {

// The tests fill a CBookMarkList by hand and compare whole line lists, so a wrong order fails as
// well as a wrong line. The ids that AddBookmark returns are what FileIndex, Find and SelectOnly
// work with. Searches and loading also depend on isInProjectFolder, which InProject supplies as a
// plain prefix test on "/p/"; the tests of shifting and lookup do without it.
const std::string kMain = "/p/main.c";

// Keeps the order of FileIndex and does not sort, so the callers check that order too.
std::vector<int> LinesOf(const CBookMarkList& b, const std::string& path) {
    std::vector<int> out;
    for (int id : b.FileIndex(path)) out.push_back(b.Find(id)->line);
    return out;
}

CBookMarkList InProject() {
    CBookMarkList b;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    b.isInProjectFolder = [](const std::string& p) { return p.rfind("/p/", 0) == 0; };
    return b;
}

TEST(Bookmarks, EditedLinesMoveTheirBookmarks) {
    struct Case {
        const char* what;
        bool insert;
        int a, b;  // insert: after line a, b lines; delete: lines a..b
        std::vector<int> before, after;
    } cases[] = {
        {"delete 5-7", false, 5, 7, {4, 5, 6, 7, 10}, {4, 7}},
        {"insert 3 after 8", true, 8, 3, {8, 9}, {8, 12}},
        {"delete below all", false, 20, 22, {1, 2}, {1, 2}},
        {"delete the first line", false, 1, 1, {1, 2, 3}, {1, 2}},
        {"insert after the last", true, 9, 2, {9}, {9}},
        {"insert above all", true, 0, 1, {1, 5}, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookMarkList b;
        for (int l : c.before) b.AddBookmark("", kMain, l, true);
        b.AddBookmark("", "/p/other.c", 9, true);
        if (c.insert)
            b.ShiftOnInsert(kMain, c.a, c.b);
        else
            b.ShiftOnDelete(kMain, c.a, c.b);
        EXPECT_EQ(LinesOf(b, kMain), c.after);
        EXPECT_EQ(LinesOf(b, "/p/other.c"), std::vector<int>{9}) << "another file keeps its lines";
        // An empty path counts the bookmarks of all files, hence the one added for the other file.
        EXPECT_EQ(b.GetBookmarkCount(""), static_cast<int>(c.after.size()) + 1);
    }
}

TEST(Bookmarks, IndexOrderAndLookup) {
    CBookMarkList b;
    int a = b.AddBookmark("", kMain, 12, true);
    int c = b.AddBookmark("loop", kMain, 3, true);
    int d = b.AddBookmark("same", kMain, 12, false);
    EXPECT_EQ(b.Find(a)->name, "Untitled");
    EXPECT_EQ(b.FileIndex(kMain), (std::vector<int>{c, a, d})) << "an equal line goes after";
    EXPECT_EQ(b.FindBookmark(kMain, 12), a);
    EXPECT_EQ(b.FindBookmark(kMain, 4), -1);
    EXPECT_EQ(b.FindBookmark("/p/MAIN.C", 3), -1) << "paths compare exactly";
    EXPECT_EQ(b.GetBookmarkCount(kMain), 3);
    EXPECT_EQ(b.GetBookmarkCount("/q.c"), 0);
    std::vector<BookMarkNode> removed;
    b.RemoveAllBookmarks(&removed);
    ASSERT_EQ(removed.size(), 3u);
    // Pane order is the order of adding, 12, 3, 12, unlike the per-file index, which sorts by
    // line.
    EXPECT_EQ(removed[1].line, 3) << "in pane order";
    EXPECT_EQ(b.GetBookmarkCount(""), 0);
}

TEST(Bookmarks, NextAndPreviousWrapAsThePaneSays) {
    CBookMarkList b = InProject();
    std::string path;
    int line = 0;
    EXPECT_FALSE(b.FindNextBookmark(&path, &line)) << "no bookmark at all";
    int first = b.AddBookmark("", kMain, 1, true);
    // One enabled bookmark that is already current: the same one again.
    b.SelectOnly(first);
    ASSERT_TRUE(b.FindNextBookmark(&path, &line));
    EXPECT_EQ(line, 1);
    int off = b.AddBookmark("", kMain, 5, false);
    int last = b.AddBookmark("", kMain, 9, true);
    struct Case {
        int current;  // -1 none
        bool next;
        int line;  // 0: none found
    } cases[] = {
        {-1, true, 1}, {first, true, 9}, {last, true, 1}, {off, true, 9},
        {-1, false, 9}, {first, false, 9}, {last, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << (c.next ? " next" : " prev"));
        b.SelectOnly(c.current);
        // Cleared so that the line found by the case before cannot pass for a result.
        line = 0;
        bool found = c.next ? b.FindNextBookmark(&path, &line) : b.FindPrevBookmark(&path, &line);
        EXPECT_EQ(found, c.line != 0);
        EXPECT_EQ(line, c.line);
    }
    // Within a file: past the last enabled one to the first, before the first to the last.
    line = 9;
    ASSERT_TRUE(b.FindNextInFile(kMain, &line));
    EXPECT_EQ(line, 1);
    line = 1;
    ASSERT_TRUE(b.FindPrevInFile(kMain, &line));
    EXPECT_EQ(line, 9);
    line = 2;
    ASSERT_TRUE(b.FindNextInFile(kMain, &line));
    EXPECT_EQ(line, 9) << "the disabled one is passed over";
    // A found bookmark outside the project's folder ends the search.
    CBookMarkList out = InProject();
    out.AddBookmark("", "/elsewhere/x.c", 4, true);
    out.AddBookmark("", kMain, 2, true);
    EXPECT_FALSE(out.FindNextBookmark(&path, &line));
    // The search fails, yet the path still names the bookmark that stopped it.
    EXPECT_EQ(path, "/elsewhere/x.c");
    EXPECT_FALSE(out.FindNextInFile("/elsewhere/x.c", &line));
}

TEST(Bookmarks, ProjectElementRoundTrip) {
    CBookMarkList b = InProject();
    b.AddBookmark("", kMain, 12, true);
    b.AddBookmark("loop", kMain, 40, false);
    b.AddBookmark("far", "/elsewhere/x.c", 3, true);
    pugi::xml_document doc;
    pugi::xml_node project = doc.append_child("Project");
    std::string error;
    // The second argument gives the direction: 0 writes the list into the project node, 1 reads it
    // back.
    ASSERT_TRUE(b.ExchangeXml(project, 0, &error));
    pugi::xml_node list = project.child("CBookMarkList");
    EXPECT_STREQ(list.attribute("Count").value(), "3");
    EXPECT_STREQ(list.child("_0").attribute("Name").value(), "Untitled");
    EXPECT_STREQ(list.child("_1").attribute("Line").value(), "40");
    EXPECT_STREQ(list.child("_1").attribute("Enable").value(), "0");

    CBookMarkList back = InProject();
    // This entry has to vanish when the stored list is read.
    back.AddBookmark("", "/p/gone.c", 1, true);
    ASSERT_TRUE(back.ExchangeXml(project, 1, &error));
    ASSERT_EQ(back.Items().size(), 3u) << "reading replaces the list";
    EXPECT_EQ(back.Items()[0].name, "Untitled");
    EXPECT_EQ(back.Items()[1].name, "loop");
    EXPECT_FALSE(back.Items()[1].enabled);
    EXPECT_EQ(back.Items()[2].path, "/elsewhere/x.c");
    EXPECT_FALSE(back.Items()[2].enabled) << "outside the project's folder: loaded disabled";
    EXPECT_EQ(LinesOf(back, kMain), (std::vector<int>{12, 40}));

    // A project without the element: an empty list. A missing entry: an error, the entries before
    // it stay.
    pugi::xml_document none;
    EXPECT_FALSE(back.ExchangeXml(none.append_child("Project"), 1, &error));
    EXPECT_TRUE(back.Items().empty());
    // Count still says 3 while "_1" is gone, so reading keeps "_0", fails at the gap and never
    // gets to "_2".
    list.remove_child("_1");
    EXPECT_FALSE(back.ExchangeXml(project, 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(back.Items().size(), 1u);
}

} // namespace
