// The project object: defaults, paths, moving and relocating, the file-list rules.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "debugger/projectdebug.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "testing/tempdir.h"

using namespace project;
using debugger::RecordsOf;

// Works on CQXIdeProject objects directly and checks the values they start with, what a reset or a
// clone keeps, how paths are formed and rewritten, and which entries the file and folder lists
// accept. Most expectations are plain values in memory; tests that depend on files existing or on
// their write times make them in a temporary folder. Many methods report through a result of 1 or
// 0, and the changed mark and the message boxes are checked alongside. This first test fixes the
// defaults that other tests rely on when they choose differing values.
TEST(ProjectDefaults, NewProjectHasTheDocumentedDefaults) {
    CQXIdeProject p;
    std::array<uint16_t, 10> trace{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(p.m_bTraceFields, trace);
    EXPECT_EQ(p.m_wUsagePage, 0xFF00);
    EXPECT_EQ(p.m_wUsage, 0x20);
    EXPECT_EQ(p.m_nCrossToolVendor, 2);
    EXPECT_EQ(p.m_CurLibType, -1);
    EXPECT_EQ(p.m_nEmulatedISPType, -1);
    EXPECT_EQ(p.m_wVersion, 22);
    EXPECT_EQ(RecordsOf(p).m_Breakpoint.m_nOCDSBreak, 105);
    ASSERT_EQ(p.m_RamMonList.size(), 4u);
    for (const auto& m : p.m_RamMonList) EXPECT_EQ(m, CQXIdeProject::_RAMMONITOR{});
    EXPECT_EQ(p.m_bDefault, 1);
    EXPECT_EQ(p.GetFilePath(), "");
    p.m_sProjectFilePath = "/x/y.pjtx";
    EXPECT_EQ(p.GetFilePath(), "") << "a default project has no file";
}

TEST(ProjectDefaults, InitNewProjectKeepsWhatItMustAndTrimsRamMonitors) {
    CQXIdeProject p;
    p.m_listIncludeDir = {"/inc"};
    p.m_PrjFolder.push_back({"Src", "*.c;"});
    p.m_SystemLibArr[3].push_back({"MATH6.LIB", 1, 2});
    p.m_listOfSources.push_back({"/a/b.c"});
    // The list already has four entries, so the resize adds a fifth and a sixth with the given
    // values. InitNewProject cuts these two off again and leaves the first four alone.
    p.m_RamMonList.resize(6, {1, 2, 1, 0, nullptr});
    p.m_RamMonList[0] = {5, 6, 1, 0, nullptr};
    p.InitNewProject("/new");
    EXPECT_EQ(p.m_sProjectDirectory, "/new");
    // The sources belong to the old project and go. The include folders, tree folders and system
    // libraries checked below are kept across projects.
    EXPECT_TRUE(p.m_listOfSources.empty());
    EXPECT_EQ(p.m_listIncludeDir.size(), 1u);
    EXPECT_EQ(p.m_PrjFolder.size(), 1u);
    EXPECT_EQ(p.m_SystemLibArr[3].size(), 1u);
    ASSERT_EQ(p.m_RamMonList.size(), 4u);
    EXPECT_EQ(p.m_RamMonList[0].AddrFrom, 5) << "the first four keep their values";
}

TEST(ProjectDefaults, CloneLeavesTheTreeFoldersBehind) {
    CQXIdeProject p;
    p.m_PrjFolder.push_back({"Src", "*.c;"});
    p.m_sTargetChip = "QX48C10";
    p.m_listOfSources.push_back({"/a/b.c"});
    RecordsOf(p).m_Breakpoint.Append({});
    // Set to something other than the 22 of a new project, or the check at the end could not tell
    // a copied version from a fresh one.
    p.m_wVersion = 20;
    // Clone returns a plain pointer that the caller has to delete, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CQXIdeProject> c(CQXIdeProject::Clone(p));
    EXPECT_TRUE(c->m_PrjFolder.empty());
    EXPECT_EQ(c->m_sTargetChip, "QX48C10");
    EXPECT_EQ(c->m_listOfSources, p.m_listOfSources);
    EXPECT_EQ(RecordsOf(*c).m_Breakpoint.m_list.size(), 1u);
    // The breakpoints are held through pointers. If both projects shared one, a change in the
    // clone would reach the original.
    EXPECT_NE(RecordsOf(*c).m_Breakpoint.m_list.front().get(), RecordsOf(p).m_Breakpoint.m_list.front().get()) << "a deep copy";
    EXPECT_EQ(c->m_wVersion, 22) << "the version is not copied";
}

struct RelCase {
    const char* base;
    const char* path;
    const char* want;
};

class RelativePath : public testing::TestWithParam<RelCase> {};

TEST_P(RelativePath, Table) {
    EXPECT_EQ(MakeRelativePath(GetParam().base, GetParam().path), GetParam().want);
}

// From /home/u/prj to /home/u/inc is one step up and then down, giving ../inc, in the separator of
// the paths given. Another drive leaves the path as it is. So does a base whose last folder is
// just the beginning of the other's name: pr against prj gives back the whole path. A separator at
// the end makes no difference.
INSTANTIATE_TEST_SUITE_P(
    BothSeparators, RelativePath,
    testing::Values(RelCase{"C:\\a\\prj", "C:\\a\\inc", "..\\inc"},
                    RelCase{"C:\\a\\prj\\x\\y", "C:\\a\\inc", "..\\..\\..\\inc"},
                    RelCase{"C:\\a\\prj", "C:\\a\\prj\\inc", ".\\inc"},
                    RelCase{"C:\\a\\prj", "D:\\inc", "D:\\inc"},
                    RelCase{"C:\\a\\pr", "C:\\a\\prj\\inc", "C:\\a\\prj\\inc"},
                    RelCase{"/home/u/prj", "/home/u/inc", "../inc"},
                    RelCase{"/home/u/prj/x/y/", "/home/u/inc/", "../../../inc"},
                    RelCase{"/home/u/prj", "/home/u/prj/inc", "./inc"},
                    RelCase{"/home/u/prj", "/home/u/prj", "."},
                    RelCase{"/home/u/pr", "/home/u/prj/inc", "/home/u/prj/inc"},
                    RelCase{"/home/u/prj", "/home/U/inc", "../../U/inc"},  // case matters
                    RelCase{"/home/u/prj", "C:\\inc", "C:\\inc"}));

TEST(ProjectPaths, NamesAndParts) {
    CQXIdeProject p;
    p.m_sProjectDirectory = "/w/p";
    p.m_sProjectName = "demo";
    p.m_sOutputDir = "/w/p/OUTPUT";
    p.m_bDefault = 0;
    EXPECT_EQ(p.GetFilePath(), "/w/p/demo.pjtx");
    EXPECT_EQ(p.GetProjectFilePath("opt"), "/w/p/demo.opt");
    EXPECT_EQ(p.GetOutputFilePath("cod"), "/w/p/OUTPUT/demo.cod");
    // Just the name without its extension is taken from the given path. The folder /elsewhere is
    // replaced by the project's, and in the next check C:\x is replaced by the output folder.
    EXPECT_EQ(p.MakeSiblingPath("lst", "/elsewhere/main.c"), "/w/p/main.lst");
    EXPECT_EQ(p.GetOutputPathFor("obj", "C:\\x\\main.c"), "/w/p/OUTPUT/main.obj");
    EXPECT_EQ(GetDirectoryPart("C:\\a\\b.c"), "C:\\a");
    EXPECT_EQ(GetDirectoryPart("b.c"), "");
    std::string ext = "keep";
    EXPECT_EQ(GetFileExtension("/a.b/c", &ext), 1);
    EXPECT_EQ(ext, "b/c") << "the text after the last dot, folders or not";
    ext = "keep";
    // Without a dot the result is 0 and the string passed in keeps its old content, so a caller
    // has to look at the result first.
    EXPECT_EQ(GetFileExtension("noext", &ext), 0);
    EXPECT_EQ(ext, "keep");
}

TEST(ProjectPaths, SetProjectPathMovesSourcesAndMakesTheOutputFolder) {
    bltest::TempDir dir;
    dir.Write("p/a.c", "x");
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sProjectDirectory = "/old";
    p.m_listOfSources.push_back({"/old/a.c"});
    // The subfolder is not carried over: /old/sub/b.asm becomes b.asm directly in the new folder.
    // It does not exist there, which causes the warning, yet it stays in the list.
    p.m_listOfSources.push_back({"/old/sub/b.asm"});
    p.m_sOutputDir = "OUTPUT";
    p.SetProjectPath(dir / "p/demo.pjtx");
    ASSERT_EQ(p.m_listOfSources.size(), 2u) << "moving keeps missing sources";
    EXPECT_EQ(p.m_listOfSources.front().path, dir / "p/a.c");
    EXPECT_EQ(p.m_listOfSources.back().path, dir / "p/b.asm");
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.texts()[0], "Warning the following file(s) are not found:\nb.asm\n");
    EXPECT_EQ(p.m_bMoved, 1);
    EXPECT_EQ(p.m_sOutputDir, dir / "p/OUTPUT");
    EXPECT_EQ(p.m_sProjectName, "demo");
    EXPECT_EQ(p.m_bDefault, 0);

    // The first call took the name demo from the path. A name that is already set is not replaced,
    // so the second call does not change it to other.
    p.m_sProjectName = "kept";
    p.m_sOutputDir = dir / "p/no/such/parent";
    p.SetProjectPath(dir / "p/other.pjtx");
    EXPECT_EQ(p.m_sProjectName, "kept");
    EXPECT_EQ(p.m_sOutputDir, dir / "p") << "a folder whose parent is missing falls back to the project folder";
}

TEST(ProjectPaths, RelocateDropsMissingSourcesAndRewritesFolders) {
    bltest::TempDir dir;
    dir.Write("new/a.c", "x");
    dir.Write("new/b.c", "x");
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_sProjectDirectory = "/old/prj";
    // Three kinds of entry: one relative to the project, one with its full path that exists in the
    // new folder, and one that does not exist there.
    p.m_listOfSources = {{"./a.c"}, {"/old/prj/b.c"}, {"/old/prj/gone.c"}};
    p.m_listIncludeDir = {"/old/inc"};
    p.m_bMoved = 1;
    // Unlike SetProjectPath, this removes a source that is not found from the list after the
    // warning, so three entries become two.
    p.Relocate(dir / "new");
    ASSERT_EQ(p.m_listOfSources.size(), 2u);
    EXPECT_EQ(p.m_listOfSources.front().path, dir / "new/a.c");
    // The file's time is filled in from disk during the move; the entry started without one.
    EXPECT_NE(p.m_listOfSources.front().time, 0);
    EXPECT_EQ(p.m_listOfSources.back().path, dir / "new/b.c");
    EXPECT_EQ(p.m_bModified, 1);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Warning the following file(s) are not found:\n" + (dir / "new/gone.c") + "\n"});
    // The include folder is expressed relative to the old project folder: from /old/prj to
    // /old/inc is ../inc. It therefore points beside the project wherever that is moved.
    EXPECT_EQ(p.m_listIncludeDir, StringList{"../inc"});
}

TEST(FileLists, WhichSourcesAreAccepted) {
    CQXIdeProject p;
    EXPECT_EQ(p.AddSourceFile("/p/MAIN.c"), 1);
    EXPECT_EQ(p.AddSourceFile("/p/main.C"), 0) << "found without regard to case";
    EXPECT_EQ(p.AddSourceFile("/p/notes.txt"), 0);
    EXPECT_EQ(p.AddSourceFile("/p/noext"), 0);
    EXPECT_EQ(p.AddSourceFile("/p/one.cd"), 1);
    EXPECT_EQ(p.AddSourceFile("/p/two.cd"), 0) << "one included .cd source at most";
    // The last entry is one.cd. With the attribute set it no longer counts as included, which
    // makes room for a second .cd source.
    p.m_listOfSources.back().Attribute = 1;
    EXPECT_EQ(p.AddSourceFile("/p/two.cd"), 1);
    EXPECT_EQ(p.m_bModified, 1);

    CQXIdeProject q;
    // Added to the list directly, past the checks of AddSourceFile. A .cpp file counts as a C
    // source but not as something that can be built.
    q.m_listOfSources.push_back({"/p/a.cpp"});
    EXPECT_EQ(q.HasCSource(), 1);
    EXPECT_EQ(q.HasBuildableSources(), 0);
    q.AddExternalFile("/p/x.h");
    // x.h is in the external list alone. The last argument decides whether that list is searched
    // too, and the comparison ignores case.
    EXPECT_EQ(q.FindSourceFile("/P/X.H", nullptr, false), 0);
    EXPECT_EQ(q.FindSourceFile("/P/X.H", nullptr, true), 1);
    EXPECT_EQ(q.ExternalFilesChanged(), 1) << "a file that does not exist counts as changed";
}

// A file is newer than the project's files only when it was written after every source and
// external file, to the fraction of a second, and every one of them can be read.
TEST(FileLists, NewerThanAllFilesByWriteTime) {
    bltest::TempDir dir;
    CQXIdeProject p;
    p.m_listOfSources = {{dir.Write("a.c", "a")}};
    p.m_listExternalFiles = {{dir.Write("x.h", "x")}};
    const std::string task = dir.Write("demo.TSK", "t");
    // Sets access and write time to the same value, with the second part in nanoseconds. The
    // ASSERT inside returns from the lambda and not from the test.
    auto at = [](const std::string& path, time_t sec, long nsec) {
        const timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    at(dir / "a.c", 1000, 0);
    at(dir / "x.h", 1000, 500);
    at(task, 1000, 900);
    // The newest of the project's files is x.h at 500 ns past second 1000, so 900 ns is newer, 400
    // ns is older and exactly 500 ns does not count as newer.
    EXPECT_EQ(p.IsNewerThanAllFiles(task), 1);
    at(task, 1000, 400);
    EXPECT_EQ(p.IsNewerThanAllFiles(task), 0) << "x.h was written later within the same second";
    at(task, 1000, 500);
    EXPECT_EQ(p.IsNewerThanAllFiles(task), 0) << "written at the same time";
    at(task, 2000, 0);
    EXPECT_EQ(p.IsNewerThanAllFiles(task), 1);
    p.m_listExternalFiles.push_back({dir / "gone.h"});
    EXPECT_EQ(p.IsNewerThanAllFiles(task), 0) << "a file that cannot be read";
    EXPECT_EQ(p.IsNewerThanAllFiles(dir / "none.TSK"), 0);
    EXPECT_EQ(p.IsNewerThanAllFiles(""), 0);
}

TEST(FileLists, FolderFiltersAndTrees) {
    CQXIdeProject p;
    // Src and SRC differ in case alone, and Src2 merely begins with the same letters. Both serve
    // to show what RemoveFolderTree leaves standing.
    p.m_PrjFolder = {{"Src", "*.h;"}, {"Src\\Drivers", ""}, {"Src2", ""}, {"SRC", ""}, {"SRC\\Drivers", ""}};
    EXPECT_EQ(p.AddFolderFilter("Src", "*.c"), 1);
    EXPECT_EQ(p.FindFolder("Src")->Filter, "*.h;*.c;");
    // Adding a filter that is already there gives 1 as well, but the list stays "*.h;*.c;" without
    // a second entry.
    EXPECT_EQ(p.AddFolderFilter("Src", "*.c"), 1);
    EXPECT_EQ(p.FindFolder("Src")->Filter, "*.h;*.c;");
    EXPECT_EQ(p.RemoveFolderFilter("Src", "*.h"), 1);
    EXPECT_EQ(p.FindFolder("Src")->Filter, "*.c;");
    EXPECT_EQ(p.AddFolderFilter("Nope", "*.c"), 0);
    std::string renamed;
    // The new name replaces the last part of the path alone. The full new path comes back through
    // the pointer, because the old one no longer finds the folder.
    EXPECT_EQ(p.RenameFolder("Src\\Drivers", "Io", &renamed), 1);
    EXPECT_EQ(renamed, "Src\\Io");
    // Removes Src and the folder below it, which is called Src\Io by now. Src2 stays because a
    // child has to follow a backslash, and SRC stays because case matters here.
    p.RemoveFolderTree("Src");
    std::vector<std::string> left;
    for (const auto& f : p.m_PrjFolder) left.push_back(f.Path);
    EXPECT_EQ(left, (std::vector<std::string>{"Src2", "SRC", "SRC\\Drivers"}));
}

TEST(FileLists, AddFileListSplitsLibrariesFromSources) {
    CQXIdeProject p;
    // Names follow one another, each ended by a zero, and an empty name ends the list. Without the
    // second zero a reader would run on past the last name.
    const char names[] = "/x/y/math.lib\0/p/main.c\0/p/main.c\0\0";
    p.AddFileList(names, false);
    ASSERT_EQ(p.m_listOfLib.size(), 1u);
    // The library is kept by its bare name, without folder and extension, and with -1 for both
    // placements.
    EXPECT_EQ(p.m_listOfLib.front(), (LibFile{"math", -1, -1}));
    EXPECT_EQ(p.m_listOfSources.size(), 1u);
    CQXIdeProject q;
    // With true just the libraries are taken and main.c is passed over. With false above, main.c
    // is added once although it is listed twice.
    q.AddFileList(names, true);
    EXPECT_EQ(q.m_listOfSources.size(), 0u);
    EXPECT_EQ(q.m_listOfLib.size(), 1u);
}
