/*
 * Checks the path helpers by exact result and the file functions against real files in temporary
 * folders. The tables cover pure text work such as joining, splitting, relative paths and wildcard
 * matching, so the paths in them need not exist. Tests that touch the disk build what they need
 * through a TempDir, act on it, then read the result back. For atomic writes they also list the
 * folder through Entries, since a stray temporary would not show in the file's contents.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "testing/tempdir.h"

using namespace plat;

TEST(Paths, JoinAndCombine) {
    struct Case {
        // Joining keeps "." and ".." as written, while combining folds them; both turn backslashes
        // into slashes and let an absolute rel replace dir. In the last case "/a/b" has two
        // folders for three "..": the third stops at the root, which gives "/x".
        const char *dir, *rel, *join, *combine;
    } cases[] = {
        {"/a/b", "c.txt", "/a/b/c.txt", "/a/b/c.txt"},
        {"/a/b/", "c\\d.txt", "/a/b/c/d.txt", "/a/b/c/d.txt"},
        {"C\\dir", "..\\x.c", "C/dir/../x.c", "C/x.c"},
        {"/a", "/abs/f", "/abs/f", "/abs/f"},
        {"", "rel", "rel", "rel"},
        {"/a/b", "./../../../x", "/a/b/./../../../x", "/x"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(JoinPath(c.dir, c.rel), c.join) << c.dir << " + " << c.rel;
        EXPECT_EQ(CombinePath(c.dir, c.rel), c.combine) << c.dir << " + " << c.rel;
    }
}

TEST(Paths, NameParts) {
    EXPECT_EQ(FileNameOf("C:\\x\\y\\Main.ASM"), "Main.ASM");
    EXPECT_EQ(DirOf("C:\\x\\y\\Main.ASM"), "C:/x/y");
    EXPECT_EQ(DirOf("plain"), "");
    // The only dot belongs to the folder a.b, so the name c has no extension. ReplaceExtension
    // must see it the same way below and append ".lst" instead of cutting the path at the folder's
    // dot.
    EXPECT_EQ(ExtensionOf("/a.b/c"), "");
    EXPECT_EQ(ExtensionOf("/a/c.obj"), ".obj");
    EXPECT_EQ(StemOf("/a/c.d.obj"), "c.d");
    EXPECT_EQ(ReplaceExtension("/a.b/c", ".lst"), "/a.b/c.lst");
    // Backslashes survive here, unlike in DirOf, which returns them as slashes.
    EXPECT_EQ(ReplaceExtension("x\\main.asm", ".obj"), "x\\main.obj");
}

TEST(Paths, RelativePath) {
    struct Case {
        const char* from;
        // False means that from names a file, whose last part is dropped before comparing:
        // "/p/proj/ws.pjw" counts from "/p/proj", so one ".." reaches "/p" and the result is
        // "../lib/x.lib".
        bool fromDir;
        const char* to;
        char sep;
        const char* want;  // nullptr: no relative path
    } cases[] = {
        {"/p/proj", true, "/p/proj/src/a.c", '\\', ".\\src\\a.c"},
        {"/p/proj", true, "/P/PROJ/a.c", '/', "./a.c"},
        {"/p/proj", true, "/p/other/a.c", '\\', "..\\other\\a.c"},
        {"/p/proj/ws.pjw", false, "/p/lib/x.lib", '/', "../lib/x.lib"},
        {"/p/proj", true, "/q/a.c", '/', "../../q/a.c"},
        {"rel/dir", true, "/abs/a.c", '/', nullptr},
        {"alpha/x", true, "beta/a.c", '/', nullptr},
    };
    // Folders compare without regard to case, and sharing nothing but the root is enough: from
    // "/p/proj" two steps up lead to "../../q/a.c". An absolute and a relative path have no common
    // start, nor do two relative ones whose first folders differ.
    for (auto& c : cases) {
        auto r = RelativePathTo(c.from, c.fromDir, c.to, false, c.sep);
        if (c.want) {
            ASSERT_TRUE(r.has_value()) << c.from << " -> " << c.to;
            EXPECT_EQ(*r, c.want);
        } else {
            EXPECT_FALSE(r.has_value()) << c.from << " -> " << c.to;
        }
    }
    // Only the length can make this fail, as a short name in the same place gets a path. With its
    // leading dot and separator the result would have 302 characters.
    std::string longName(300, 'x');
    EXPECT_FALSE(RelativePathTo("/p", true, "/p/" + longName, false).has_value());
}

TEST(Paths, MatchSpec) {
    struct Case {
        const char *name, *spec;
        bool want;
    } cases[] = {
        {"main.c", "*.c;*.h", true},   {"MAIN.H", "*.c; *.h", true}, {"main.cpp", "*.c", false},
        {"noext", "*.*", true},        {"noext", "*.", true},        {"a.b", "*.", false},
        {"ab1.asm", "a?1.*", true},    {"x", "", false},             {"abcabc.x", "*abc.x", true},
    };
    // A spec is a list parted by semicolons, blanks around an entry are ignored, and "*.*" also
    // takes names without a dot while "*." takes only those. For "abcabc.x" against "*abc.x" the
    // star must be able to grow: the first "abc" is followed by "a", not ".", so the star has to
    // swallow it and match the second.
    for (auto& c : cases) EXPECT_EQ(MatchSpec(c.name, c.spec), c.want) << c.name << " ~ " << c.spec;
}

TEST(Paths, FindNoCasePrefersExactName) {
    bltest::TempDir t;
    t.Write("chips/QX48C10.fmt", "a");
    t.Write("chips/PROGSPEC.ini", "b");
    // The result carries the spelling found on disk, not the one asked for, so it can be opened on
    // a case-sensitive file system.
    EXPECT_EQ(FindNoCase(t / "chips", "qx48c10.FMT").value(), t / "chips/QX48C10.fmt");
    EXPECT_EQ(FindNoCase(t / "chips", "PROGSPEC.ini").value(), t / "chips/PROGSPEC.ini");
    EXPECT_FALSE(FindNoCase(t / "chips", "missing.ini").has_value());
    EXPECT_FALSE(FindNoCase(t / "nofolder", "x").has_value());
    // Here a folder in the middle of the path is misspelt too, so each wrong part has to be looked
    // up, not just the last one.
    EXPECT_EQ(ResolveNoCase(t.path() + "/CHIPS/progspec.INI").value(), t / "chips/PROGSPEC.ini");
}

TEST(Paths, SplitPathList) {
    auto v = SplitPathList(" /a/inc ;;C:\\x\\lib; ");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "/a/inc");
    EXPECT_EQ(v[1], "C:/x/lib");
}

// The folder's entries, so that a temporary left behind shows.
static std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory iterator gives entries in no fixed order, so they are sorted before being
    // compared with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// With or without the sync, a write that fails at any step leaves the old file as it was and
// no temporary beside it.
TEST(Fs, AtomicWriteKeepsOldFileOnFailure) {
    for (Durability d : {Durability::kSynced, Durability::kBuildProduct}) {
        SCOPED_TRACE(d == Durability::kSynced ? "synced" : "build product");
        bltest::TempDir t;
        std::string p = t.Write("out.bin", "old");
        EXPECT_TRUE(WriteFileAtomic(p, "new contents", d));
        EXPECT_EQ(ReadFileBytes(p).value(), "new contents");
        EXPECT_FALSE(WriteFileAtomic(t / "missing/dir/out.bin", "x", d));
        {
            AtomicFile f;
            ASSERT_TRUE(f.Open(p, d));
            f.Write("partial");
            // destroyed without Commit: the old file stays
        }
        EXPECT_EQ(ReadFileBytes(p).value(), "new contents");
        {
            AtomicFile f;
            ASSERT_TRUE(f.Open(p, d));
            f.Write("partial");
            f.Abort();
            // After Abort nothing is left to put in place, so Commit must report failure rather
            // than success.
            EXPECT_FALSE(f.Commit());
        }
        EXPECT_EQ(ReadFileBytes(p).value(), "new contents");
        // The last step fails: a folder stands under the name, and the rename is refused.
        t.Write("taken/inside", "kept");
        EXPECT_FALSE(WriteFileAtomic(t / "taken", "x", d));
        EXPECT_EQ(t.Read("taken/inside"), "kept");
        EXPECT_EQ(Entries(t.path()), (std::vector<std::string>{"out.bin", "taken"}));
        // A read-only file is not replaced through the rename, whoever writes.
        ::chmod(p.c_str(), 0444);
        // A rename needs write permission on the folder, not on the file it replaces, so the
        // system alone would let this through. The read-only mode has to be checked beforehand,
        // and Open already refuses.
        EXPECT_FALSE(WriteFileAtomic(p, "x", d));
        EXPECT_FALSE(AtomicFile().Open(p, d));
        EXPECT_EQ(ReadFileBytes(p).value(), "new contents");
        ::chmod(p.c_str(), 0644);
        EXPECT_EQ(Entries(t.path()), (std::vector<std::string>{"out.bin", "taken"}));
    }
    bltest::TempDir t;
    EXPECT_FALSE(ReadFileBytes(t / "nope").has_value());
    EXPECT_FALSE(ReadFileBytes(t.path()).has_value());
}

namespace {

// A file's bytes, from a mapping or a copy, equal what is written and stay readable while kept,
// with zeros right after the end.
TEST(Fs, SharedBytesOfFilesOfEverySize) {
    bltest::TempDir t;
    const long page = ::sysconf(_SC_PAGESIZE);
    // Sizes run from nothing through a few bytes to about 300 KB, with one exact multiple of the
    // page size and one just short of it.
    for (size_t size : {size_t{0}, size_t{5}, size_t{300 * 1024 + 17}, static_cast<size_t>(page) * 80,
                        static_cast<size_t>(page) * 80 - 10}) {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
        std::string p = t.Write("f" + std::to_string(size), text);
        std::optional<plat::SharedBytes> got = plat::ReadFileShared(p);
        ASSERT_TRUE(got.has_value()) << size;
        std::filesystem::remove(p);  // the bytes outlive the name
        EXPECT_EQ(got->bytes, text) << size;
        // When the size is a multiple of the page size, the byte after the end lies in the next
        // page, which a mapping need not cover, so it must not be read.
        if (size > 0 && size % static_cast<size_t>(page) != 0) {
            EXPECT_EQ(got->bytes.data()[size], '\0') << size;
        }
        plat::SharedBytes copy = *got;
        // Dropping the first holder shows that the copy keeps the bytes alive by itself.
        got.reset();
        EXPECT_EQ(copy.bytes.substr(0, 3), text.substr(0, 3));
    }
    EXPECT_FALSE(plat::ReadFileShared(t / "nope").has_value());
    EXPECT_FALSE(plat::ReadFileShared(t.path()).has_value());
}

} // namespace

// One file under two names: through a link, another spelling of its path, or, before it is there,
// the same path.
TEST(Paths, SameFileSeesOneFileUnderTwoNames) {
    bltest::TempDir dir;
    const std::string a = dir.Write("src/demo.c", "int x;\n");
    const std::string other = dir.Write("src/other.c", "int y;\n");
    ASSERT_EQ(::symlink(a.c_str(), (dir / "link.obj").c_str()), 0);
    ASSERT_EQ(::link(a.c_str(), (dir / "hard.obj").c_str()), 0);
    EXPECT_TRUE(SameFile(a, dir / "src/../src/./demo.c"));
    EXPECT_TRUE(SameFile(a, dir / "link.obj"));
    // A hard link has no target to resolve, and its path stays different from a's. Only the
    // identity of the file itself can show that they are one.
    EXPECT_TRUE(SameFile(a, dir / "hard.obj"));
    EXPECT_FALSE(SameFile(a, other));
    // The folder "new" is never made, so the system cannot resolve either name; the ".." has to be
    // folded as text, which leaves "new/x.obj" on both sides.
    EXPECT_TRUE(SameFile(dir / "new/x.obj", dir / "new/../new/x.obj"));
    EXPECT_FALSE(SameFile(dir / "new/x.obj", a));
    EXPECT_FALSE(SameFile("", a));
}
