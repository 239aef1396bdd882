// What the project commands do to a project without a window: the voice ROM editor's library
// lists, the search folders, object files of a changed tool chain, the upgrade of older projects
// and the printf copies.
#include "projectfeature/projectsetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>

#include "platform/fs.h"
#include "projectfeature/printffiles.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "voice/project.h"

namespace {

using namespace shellapp;
using bltest::TempDir;

// Builds a list file in memory: 128 zero bytes, the number of names as 32 bits with the low byte
// first, then the names, each behind one length byte.
std::string LibraryList(const std::vector<std::string>& names) {
    std::string b(128, '\0');
    uint32_t n = static_cast<uint32_t>(names.size());
    for (int i = 0; i < 4; ++i) b += static_cast<char>(n >> (8 * i));
    for (const std::string& name : names) {
        // The length counts bytes, not characters: "voice1.lib" has 10 characters, so 20 is
        // written. One byte holds at most 255, which limits a name to 127 characters.
        b += static_cast<char>(name.size() * 2);
        // A zero after each character makes the two-byte little-endian form, which is right for
        // the plain ASCII names used here.
        for (char c : name) b += std::string{c, '\0'};
    }
    return b;
}

TEST(LibraryLists, AddStopsAtALibraryThatIsThereAndRemoveTakesTheListedOnes) {
    TempDir d;
    project::CQXIdeProject p;
    // Already in the project, and spelt in other case than in the list file, so the match below
    // has to ignore case.
    p.m_listOfLib.push_back({"VOICE3.lib", -1, -1});
    std::string list = d.Write("voc.lst", LibraryList({"voice1.lib", "voice2.lib", "voice3.LIB", "voice4.lib"}));
    // The returned text includes voice3.LIB, the name that ended the walk, although it was not
    // added again. voice4.lib comes after it and is never reached.
    EXPECT_EQ(AddProjectLibraries(p, list), "voice1.lib,voice2.lib,voice3.LIB,");
    std::vector<std::string> names;
    for (const auto& l : p.m_listOfLib) names.push_back(l.path);
    EXPECT_EQ(names, (std::vector<std::string>{"VOICE3.lib", "voice1.lib", "voice2.lib"}));

    // Removal goes by name alone: VOICE3.lib goes too, though it was there before the add, and
    // voice4.lib, which the project never had, does no harm.
    RemoveProjectLibraries(p, list);
    EXPECT_TRUE(p.m_listOfLib.empty());
    // 127 bytes is one short of the leading block, so the file is turned down and the project
    // stays empty, just as with a missing file.
    EXPECT_EQ(AddProjectLibraries(p, d.Write("short.lst", std::string(127, '\0'))), "");
    EXPECT_EQ(AddProjectLibraries(p, d / "missing.lst"), "");
    EXPECT_TRUE(p.m_listOfLib.empty());
}

// The voice ROM editor's own project file: the library of its encode type as 8-bit text ending in
// a zero, an encode type without a library as an empty name.
TEST(LibraryLists, TheVoiceProjectFileNamesItsLibrary) {
    TempDir d;
    namespace fs = std::filesystem;
    const std::string tools = d / "tools";
    fs::create_directories(tools);
    fs::copy(fs::path(bltest::BinDir()) / "HEDFile", fs::path(tools) / "HEDFile");
    std::string ini = *plat::ReadFileBytes(bltest::BinDir() + "/VMCUInfo.INI");
    const std::string noLibrary = "lib1=255,";
    // Stops the test here if the text is absent, because replace would throw when handed npos as
    // its position.
    ASSERT_NE(ini.find(noLibrary), std::string::npos);
    std::string named = ini;
    named.replace(named.find(noLibrary), noLibrary.size(), "lib1=255, QXVOICE.LIB");
    // The two rounds differ only in the name after lib1=255, and each has a project folder of its
    // own, so the second does not meet the files of the first.
    for (const auto& [dir, text, expected] : {std::tuple{d / "bundled", ini, ""},
                                              std::tuple{d / "named", named, "QXVOICE.LIB,"}}) {
        SCOPED_TRACE(text.substr(text.find("lib1=")).substr(0, 24));
        // The INI is written before the voice project is made and loaded, so each round reads its
        // own text.
        ASSERT_TRUE(plat::WriteFileAtomic(tools + "/VMCUInfo.INI", text));
        voice::VoiceProject vp(tools);
        ASSERT_TRUE(vp.info.Load());
        vp.ChooseBody(vp.info.FindBody("QX48R30"));
        ASSERT_NE(vp.body, nullptr);
        ASSERT_TRUE(vp.Create(dir, "demo.VTP"));
        project::CQXIdeProject p;
        EXPECT_EQ(AddProjectLibraries(p, vp.path), expected);
        // An empty library name must add no entry at all, rather than one with an empty path.
        EXPECT_EQ(p.m_listOfLib.size(), std::string(expected).empty() ? 0u : 1u);
        RemoveProjectLibraries(p, vp.path);
        EXPECT_TRUE(p.m_listOfLib.empty());
    }
}

TEST(SearchFolders, RelativeFoldersJoinTheProjectFolderAndLongValuesAreRefused) {
    // The backslash counts as a separator and ".." is resolved: "..\shared" under /p/demo becomes
    // /p/shared. An absolute folder passes unchanged.
    EXPECT_EQ(MakePathListAbsolute("/p/demo", {"inc", "/abs/lib", "..\\shared"}),
              (std::vector<std::string>{"/p/demo/inc", "/abs/lib", "/p/shared"}));
    // The call under test writes to the process environment, so both variables are held in scoped
    // guards.
    bltest::ScopedEnv inc("QXINCLUDE", "keep");
    bltest::ScopedEnv lib("QXLIB", "keep");
    ASSERT_TRUE(SetSearchPathEnvironment({"/a", "/b"}, {"/l"}));
    // A semicolon follows every folder, the last one included.
    EXPECT_STREQ(std::getenv("QXINCLUDE"), "/a;/b;");
    EXPECT_STREQ(std::getenv("QXLIB"), "/l;");
    // Shows that 13001 characters are refused; it does not show where the limit begins.
    EXPECT_FALSE(SetSearchPathEnvironment({std::string(13001, 'x')}, {}));
}

TEST(ToolChainChange, ObjectFilesOfAssemblyAndCSourcesAreDeleted) {
    TempDir d;
    project::SourceList sources;
    // The sources are only listed, never written: the object names come from the list alone, and
    // b.C shows that the extension's case does not matter.
    for (const char* s : {"a.asm", "b.C", "c.as", "d.h"}) sources.push_back({d / s});
    for (const char* o : {"a.OBJ", "b.OBJ", "c.OBJ", "d.OBJ"}) d.Write(o, "o");
    DeleteProjectObjectFiles(sources);
    EXPECT_FALSE(plat::FileExists(d / "a.OBJ"));
    EXPECT_FALSE(plat::FileExists(d / "b.OBJ"));
    EXPECT_FALSE(plat::FileExists(d / "c.OBJ"));
    // A header is no compiled source, so an object file that shares its name is kept.
    EXPECT_TRUE(plat::FileExists(d / "d.OBJ"));
}

TEST(ProjectUpgrade, OldV3ProjectGainsTheStartupSwitchOnceAndAZeroCompilerIdIsReplacedSilently) {
    TempDir d;
    project::CQXIdeProject p;
    p.m_sProjectDirectory = d.path();
    p.m_nCrossToolVendor = 3;
    p.m_wVersion = 12;
    p.m_listOfSources.push_back({d / "main.c"});
    p.m_listOfSymDef = {"__V3__", "__PBP__=3"};
    std::string message;
    UpgradeProjectSettings(p, 0x4000, &message);
    // The second run must change nothing: a repeated append would leave the startup switch in the
    // link flags twice.
    UpgradeProjectSettings(p, 0x4000, &message);
    EXPECT_EQ(p.m_LinkFlagString, " /Startup0 ");
    // The value of __PBP__ is rewritten in place from 3 to 1, while __V3__ and the order of the
    // symbols stay.
    EXPECT_EQ(p.m_listOfSymDef, (std::vector<std::string>{"__V3__", "__PBP__=1"}));
    EXPECT_NE(p.m_dwIDCompiler, 0u);
    EXPECT_EQ(message, "");
}

// Stands in for the IDE: it owns the project, gives one fixed answer to every question and logs
// each text. Questions and plain notices share one list, so an empty list proves that the user saw
// neither.
class FakePrintfHost : public PrintfHost {
public:
    project::CQXIdeProject project;
    std::vector<std::string> asked;
    bool answer = true;
    project::CQXIdeProject* ActiveProject() override { return &project; }
    bool AddProjectFile(const std::string& path, bool) override { return project.AddSourceFile(path) != 0; }
    bool RemoveProjectFile(const std::string& path) override { return project.RemoveSourceFile(path) != 0; }
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        return answer;
    }
    void Tell(const std::string& text) override { asked.push_back(text); }
};

// Makes a file whose second line carries the version, so that two files of different version also
// differ in content.
std::string Versioned(const char* version) { return std::string("// printf support\n// Version:") + version + "\nint x;\n"; }

TEST(PrintfCopies, NewerMastersAreOfferedByMajorThenMinor) {
    struct Case {
        const char* master;  // null: no version line
        const char* copy;
        bool offered;
    } cases[] = {
        {"2.0", "1.9", true}, {"1.5", "2.0", false}, {"1.5", nullptr, true}, {nullptr, "1.0", false}, {"1.2", "1.2", false},
    };
    for (const Case& c : cases) {
        TempDir d;
        d.Write("INCLUDE_V3/PrintfFile/printf.c", c.master ? Versioned(c.master) : "int x;\n");
        std::string before = c.copy ? Versioned(c.copy) : "int y;\n";
        d.Write("proj/printf.c", before);
        FakePrintfHost host;
        // Marks the project as a real one instead of the placeholder.
        host.project.m_bDefault = 0;
        host.project.m_sProjectDirectory = d / "proj";
        // The master folder is relative to the second argument: from bin, one step up and into
        // INCLUDE_V3 reaches the files written above. The bin folder itself is never made.
        PrintfFiles files("..\\INCLUDE_V3\\PrintfFile", d / "bin");
        // The result is 1 in every row, so it does not tell whether anything was offered or
        // replaced.
        EXPECT_EQ(files.OfferNewerPrintfFiles(host), 1);
        EXPECT_EQ(host.asked.size(), c.offered ? 1u : 0u) << (c.master ? c.master : "-") << " over " << (c.copy ? c.copy : "-");
        EXPECT_EQ(d.Read("proj/printf.c"), c.offered ? d.Read("INCLUDE_V3/PrintfFile/printf.c") : before);
    }
}

TEST(PrintfCopies, MissingCopiesComeInAndMembershipFollowsTheSetting) {
    TempDir d;
    d.Write("INCLUDE_V3/PrintfFile/printf.c", Versioned("2.0"));
    d.Write("INCLUDE_V3/PrintfFile/printf.h", Versioned("2.0"));
    std::string ownCopy = d.Write("proj/printf.h", Versioned("1.0"));
    FakePrintfHost host;
    host.project.m_bDefault = 0;
    host.project.m_sProjectDirectory = d / "proj";
    // The user refuses, so whatever changes below happens without consent being needed.
    host.answer = false;
    PrintfFiles files("..\\INCLUDE_V3\\PrintfFile", d / "bin");
    // printf.h lies in the project folder but is not listed, and only the list counts.
    EXPECT_EQ(files.ProjectUsesPrintfFiles(host), 0);
    EXPECT_EQ(files.OfferNewerPrintfFiles(host), 1);
    // The missing one was copied and added; the older one, refused, stays as it was and out of the list.
    EXPECT_EQ(d.Read("proj/printf.c"), Versioned("2.0"));
    EXPECT_EQ(d.Read("proj/printf.h"), Versioned("1.0"));
    EXPECT_EQ(host.project.m_listOfSources.size(), 1u);
    // One of the two copies listed is not enough; the answer turns to 1 once both are in.
    EXPECT_EQ(files.ProjectUsesPrintfFiles(host), 0);
    EXPECT_EQ(files.SyncPrintfFileMembership(host, true), 1);
    EXPECT_EQ(files.ProjectUsesPrintfFiles(host), 1);
    // Turning the setting off takes both out of the project's list but leaves the files on disk,
    // as the last check of the copy shows.
    EXPECT_EQ(files.SyncPrintfFileMembership(host, false), 1);
    EXPECT_TRUE(host.project.m_listOfSources.empty());
    EXPECT_TRUE(plat::FileExists(ownCopy));

    // With no master folder to read from, both calls report 0.
    PrintfFiles nowhere("..\\NONE", d / "bin");
    EXPECT_EQ(nowhere.CopyPrintfFileToProject(host, "printf.c"), 0);
    EXPECT_EQ(nowhere.OfferNewerPrintfFiles(host), 0);
}

TEST(PrintfCopies, OpeningAndActivatingTakeTheSettingOnFromTheCopies) {
    // A project that lists its one copy, set to no printf, with a newer master the user refuses.
    struct Case {
        bool activate;
        int32_t type;
        bool listed;
        size_t asked;      // questions about the newer master
        int32_t typeAfter;
        bool listedAfter;
    } cases[] = {
        // Opening offers again once the setting came on; activating offers once.
        {false, 0, true, 2, 1, true},
        {true, 0, true, 1, 1, true},
        // A copy outside the list joins it after the offer, on both roads.
        {false, 1, false, 1, 1, true},
        {true, 1, false, 1, 1, true},
        // Activating a project whose copies are all listed offers nothing more for a set type.
        {true, 2, true, 0, 2, true},
    };
    for (const Case& c : cases) {
        TempDir d;
        d.Write("INCLUDE_V3/PrintfFile/printf.c", Versioned("2.0"));
        std::string copy = d.Write("proj/printf.c", Versioned("1.0"));
        FakePrintfHost host;
        host.project.m_bDefault = 0;
        host.project.m_sProjectDirectory = d / "proj";
        host.project.m_nPrintfType = c.type;
        // A refusal keeps the copy at 1.0, so the master stays newer and every further offer shows
        // up as one more question.
        host.answer = false;
        if (c.listed) host.project.AddSourceFile(copy);
        PrintfFiles files("..\\INCLUDE_V3\\PrintfFile", d / "bin");
        if (c.activate)
            SyncPrintfCopiesOnActivate(files, host);
        else
            SyncPrintfCopiesOnOpen(files, host);
        const std::string which = std::string(c.activate ? "activate" : "open") + " type " + std::to_string(c.type);
        EXPECT_EQ(host.asked.size(), c.asked) << which;
        // Only a type of 0 is raised to 1; a type already set is kept, as the row with 2 shows.
        EXPECT_EQ(host.project.m_nPrintfType, c.typeAfter) << which;
        EXPECT_EQ(host.project.FindSourceFile(copy, nullptr, false) != 0, c.listedAfter) << which;
        EXPECT_EQ(d.Read("proj/printf.c"), Versioned("1.0")) << which;
    }
}

} // namespace
