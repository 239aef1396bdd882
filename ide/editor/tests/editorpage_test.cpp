// The editor options page's values: which store is read and which is written.
#include <gtest/gtest.h>

#include "editor/editorpage.h"
#include "platform/fs.h"
#include "testing/tempdir.h"

using namespace editor;

namespace {

// The options page reads from the settings file once that file has the page's section, and from
// the profile until then, but it writes to the file whenever there is one. The tests put different
// values in the two stores to tell which was used, and compare whole EditorPageValues after a
// round trip.
TEST(EditorPage, SettingsFileWithoutTheSectionReadsTheProfileButIsWritten) {
    bltest::TempDir dir;
    dir.Write("Benchline/setting.ini", std::string("[Other]\r\nx=1\r\n"));
    CIniFileStore file(dir / "Benchline/setting.ini");
    CMemoryStore profile;
    profile.WriteInt("EDIT\\EDITOR", "TabSize", 8);
    // The space at the end belongs to the key, and without it the value would not be found.
    profile.WriteInt("EDIT\\EDITOR", "EnableInactiveCodeCol ", 1);
    profile.WriteInt("EDIT\\EDITOR", "DisableUnderline", 0);  // never read from the profile
    EditorPageValues v = ReadEditorPage(&file, profile);
    EXPECT_EQ(v.tabSize, 8);
    EXPECT_EQ(v.inactiveColouring, 1);
    EXPECT_EQ(v.disableUnderline, 1);
    v.tabSize = 2;
    ASSERT_TRUE(WriteEditorPage(v, &file, profile));
    // The profile keeps its 8 although 2 was written, so the write went to the file alone.
    EXPECT_EQ(profile.GetInt("EDIT\\EDITOR", "TabSize", 0), 8);
    EXPECT_EQ(ReadEditorPage(&file, profile), v);  // now from the file
    EXPECT_EQ(file.GetString("EditorPage", "Tab2SpaceOption", ""), "1");
}

TEST(EditorPage, WithoutASettingsFileTheProfileIsBoth) {
    CMemoryStore profile;
    EditorPageValues v;
    // Both values differ from the defaults of 3 and 1, so a value that was not stored would show.
    v.fileEncoding = 1;
    v.tabMode = 0;
    ASSERT_TRUE(WriteEditorPage(v, nullptr, profile));
    EXPECT_EQ(profile.GetInt("EDIT\\EDITOR", "EncodeForFile", 0), 1);
    // The fallback of 9 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(profile.GetInt("EDIT\\EDITOR", "TabToSpace", 9), 0);
    EXPECT_TRUE(profile.Has("EDIT\\EDITOR", "EnableInactiveCodeCol "));
    EXPECT_EQ(ReadEditorPage(nullptr, profile), v);
}

TEST(EditorPage, TabSizeRangeAndTheEncodingItems) {
    CMemoryStore profile;
    // Both 0 and 65 lie just outside the accepted sizes.
    for (int bad : {0, 65, -3}) {
        EditorPageValues v;
        v.tabSize = bad;
        EXPECT_FALSE(WriteEditorPage(v, nullptr, profile));
    }
    EXPECT_EQ(profile.Size(), 0u);  // nothing stored
    EXPECT_EQ(EncodingItemIndex(3), 1);
    EXPECT_EQ(EncodingItemIndex(1), 0);
    EXPECT_EQ(EncodingItemIndex(7), 0);  // another value selects ANSI, and Apply stores 1
    EXPECT_EQ(EncodingItemValue(EncodingItemIndex(7)), 1);
    EditorPageValues reset;
    EXPECT_EQ(reset.fileEncoding, 3);
    EXPECT_EQ(reset.tabMode, 1);
}

} // namespace
