// The line cache: trimmed lines, one entry per path whatever its case, no entry for a file that
// cannot be read, and a fresh read after RemoveAll.
#include <gtest/gtest.h>

#include <cctype>

#include "project/filelib.h"
#include "testing/tempdir.h"

namespace {

using project::CFileLib;

TEST(FileLib, LinesAreTrimmedAndCachedByPathWithoutCase) {
    struct Case {
        const char* bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"  mov a, 1\t\n\t \nlast", {"mov a, 1", "", "last"}},
        {"a\r\n b \r\n\r\n", {"a", "b", ""}},
        {"", {}},
        {"x\n", {"x"}},
        {"tab\tinside  \r", {"tab\tinside  \r"}},  // a lone CR is no line end
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CFileLib lib;
        std::string path = dir.Write("Src/Main.c", c.bytes);
        const project::FILELIBENTRY* e = lib.Load(path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->lines, c.lines);
        EXPECT_EQ(e->uses, 1);
        std::string other = path;
        for (char& ch : other) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lib.Load(other), e);
        EXPECT_EQ(e->uses, 2);
        EXPECT_EQ(e->key.substr(e->key.size() - 10), "src/main.c");
    }
}

TEST(FileLib, MissingFilesAreNotCachedAndRemoveAllReadsAgain) {
    bltest::TempDir dir;
    CFileLib lib;
    EXPECT_EQ(lib.Load(dir / "none.c"), nullptr);
    EXPECT_EQ(lib.Load(dir / "none.c"), nullptr);
    EXPECT_EQ(lib.Count(), 0u);
    std::string path = dir.Write("none.c", "now\n");
    ASSERT_NE(lib.Load(path), nullptr);
    // A change on disk is not seen while the entry is cached; after RemoveAll it is.
    dir.Write("none.c", "changed\n");
    EXPECT_EQ(lib.Load(path)->lines, std::vector<std::string>{"now"});
    lib.RemoveAll();
    EXPECT_EQ(lib.Count(), 0u);
    const project::FILELIBENTRY* e = lib.Load(path);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lines, std::vector<std::string>{"changed"});
    EXPECT_EQ(e->uses, 1);
}

} // namespace
