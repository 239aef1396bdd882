// The source and library list editors' lists: the extension checks, the one-.cd rule, deleting and
// moving entries, and what Accept hands back.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "project/sourcelistedit.h"

namespace {

using namespace project;

// The time is fixed at 7, and a start address of zero or above gets an end 15 higher: 0x100 ends
// at 0x10F. With the default start of -1 both addresses are -1.
PRJSOURCEFILE Source(const char* path, int32_t attribute = 0, int32_t start = -1) {
    PRJSOURCEFILE s;
    s.path = path;
    s.Attribute = attribute;
    s.time = 7;
    s.StartAddr = start;
    s.EndAddr = start < 0 ? -1 : start + 15;
    return s;
}

TEST(SourceListEditor, AddingChecksExtensionsDuplicatesAndTheOneCdSource) {
    // In each case `listed` fills the list before the editor is built and `chosen` goes to
    // AddFiles in one call. `shown` is the resulting order and `told` the messages in the order
    // they appear.
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        std::vector<std::string> chosen;
        std::vector<std::string> shown;
        std::vector<std::string> told;
    } cases[] = {
        {"a file listed twice once", {"/p/main.c"}, {"/p/MAIN.C", "/p/io.inc"}, {"/p/main.c", "/p/io.inc"}, {}},
        {"two .cd files: the first", {}, {"/p/a.cd", "/p/b.CD"}, {"/p/a.cd"},
         {"Can not add file '/p/b.CD'\na project can have only one .cd source file"}},
        {"a .cd file listed: both told", {"/p/x.cd"}, {"/p/a.cd", "/p/b.cd"}, {"/p/x.cd"},
         {"Can not add file '/p/a.cd'\na project can have only one .cd source file",
          "Can not add file '/p/b.cd'\na project can have only one .cd source file"}},
        {"other kinds skipped silently", {}, {"/p/notes.txt", "/p/x.as", "/p/lib.obj", "/p/a.b.c"},
         {"/p/x.as", "/p/lib.obj", "/p/a.b.c"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceList list;
        for (const std::string& p : c.listed) list.push_back(Source(p.c_str()));
        // A recorder for each case keeps the messages of one case out of the next.
        plat::MessageRecorder messages;
        CSourceListEditor editor(list);
        editor.AddFiles(c.chosen);
        EXPECT_EQ(editor.Texts(), c.shown);
        EXPECT_EQ(messages.texts(), c.told);
        // The last entry is expected to be selected even when nothing was added: with x.cd listed
        // and both new .cd files refused, one entry remains and the selection is 0.
        EXPECT_EQ(editor.Selected(), static_cast<int>(c.shown.size()) - 1);
    }
    // One path added directly: an unsupported kind is told.
    SourceList list;
    CSourceListEditor editor(list);
    plat::MessageRecorder messages;
    // AddFiles passes over notes.txt without a word, while this direct call returns false and
    // reports the kind it cannot take.
    EXPECT_FALSE(editor.AddSourceToList("/p/readme", 0));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Invalidate Extension!"});
}

TEST(SourceListEditor, DeleteMoveAndDrag) {
    SourceList list = {Source("/p/a.c"), Source("/p/b.c"), Source("/p/c.c")};
    CSourceListEditor editor(list);
    editor.Select(0);
    EXPECT_FALSE(editor.MoveUp());
    EXPECT_TRUE(editor.MoveDown());
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"/p/b.c", "/p/a.c", "/p/c.c"}));
    // The selection follows the moved entry from 0 to 1, so a repeated MoveDown would go on moving
    // the same file.
    EXPECT_EQ(editor.Selected(), 1);
    editor.Select(2);
    EXPECT_FALSE(editor.MoveDown());
    // A drag takes the entry out and inserts it at the target: b, a, c becomes c, b, a. Swapping
    // the two would give c, a, b.
    EXPECT_TRUE(editor.DragTo(2, 0));
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"/p/c.c", "/p/b.c", "/p/a.c"}));
    EXPECT_EQ(editor.Selected(), 0);
    // Deleting the middle entry selects the one that moved into its place; the last, nothing.
    editor.Select(1);
    EXPECT_TRUE(editor.Delete());
    EXPECT_EQ(editor.Selected(), 1);
    EXPECT_EQ(editor.Entries()[1].text, "/p/a.c");
    EXPECT_TRUE(editor.Delete());
    EXPECT_EQ(editor.Selected(), -1);
    // c.c is still listed here, but with no selection there is nothing for Delete to act on.
    EXPECT_FALSE(editor.Delete());
    EXPECT_TRUE(editor.modified);
}

TEST(SourceListEditor, AcceptKeepsTheFieldsOfEntriesThatStay) {
    SourceList list = {Source("/p/a.c", 1, 0x100), Source("/p/b.c"), Source("/p/c.asm", 0, 0x200)};
    CSourceListEditor editor(list);
    editor.AddFiles({"/p/d.h"});
    editor.Select(1);
    editor.Delete();  // b.c
    editor.DragTo(1, 0);  // c.asm first; a drag does not carry the entry's value
    std::vector<std::string> removed = editor.Accept();
    // Accept returns the paths that were in the list and are no longer in the editor. The added
    // d.h is not among them.
    EXPECT_EQ(removed, std::vector<std::string>{"/p/b.c"});
    PRJSOURCEFILE added;
    added.path = "/p/d.h";
    // The order is the editor's, while c.asm and a.c have their old attribute, time and addresses
    // back. The new d.h has a path and otherwise default fields, so it lacks the 7 that Source
    // sets.
    EXPECT_EQ(list, (SourceList{Source("/p/c.asm", 0, 0x200), Source("/p/a.c", 1, 0x100), added}));
}

TEST(LibraryListEditor, FileNamesOnceInTheirOrder) {
    StringList libs = {"math.lib", "MATH.LIB", "ctype.lib"};
    CLibraryListEditor editor(libs);
    // Names are compared without regard to case and the first spelling stays, so MATH.LIB is
    // dropped.
    EXPECT_EQ(editor.Texts(), (std::vector<std::string>{"math.lib", "ctype.lib"}));
    // The folder is cut off before the comparison: Math.lib repeats math.lib, and voice.lib
    // becomes the third entry, at index 2.
    editor.AddFiles({"/lib/Math.lib", "/opt/lib/voice.lib"});
    editor.Select(2);
    editor.MoveUp();
    EXPECT_EQ(libs.size(), 3u);  // nothing changes before Accept
    editor.Accept();
    EXPECT_EQ(libs, (StringList{"math.lib", "voice.lib", "ctype.lib"}));
}

} // namespace
