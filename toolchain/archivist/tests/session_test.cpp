// The operations of a session on library files in a temporary folder, the messages and exit
// codes, and the dialog's data.
#include "archivist/session.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archivist/brandkit.h"
#include "archivist/dialogmodel.h"
#include "archivist/messages.h"
#include "fixtures.h"
#include "testing/bytes.h"
#include "testing/messages.h"
#include "testing/tempdir.h"

namespace {

using namespace archivist;
using arctest::ObjectSpec;
using arctest::Rec;

// The sink captures this, so a Recorder must outlive each session that holds its sink and must not
// be moved meanwhile.
struct Recorder {
    std::vector<std::string> lines;
    MessageSink sink() {
        return [this](const std::string& t) { lines.push_back(t); };
    }
};

// Directory iteration has no defined order, so the names are sorted, by byte value: capitals come
// before small letters. Subfolders are not entered; "sub" counts as one entry.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare whole message texts, so the language has to be fixed before a session
        // reports anything.
        plat::SetUiLanguage(plat::kLangEnglish);
        // Only the path is set here; x.lib does not exist until a test opens or writes it.
        lib_ = dir_ / "x.lib";
        a_ = dir_.Write("a.obj", arctest::Object({.source = "a.asm", .publics = {"main", "loop"}}));
    }
    bltest::TempDir dir_;
    std::string lib_;
    std::string a_;
    Recorder rec_;
};

TEST_F(SessionTest, RefusedChangesLeaveTheLibraryByteForByte) {
    std::string truncated = arctest::Object({.source = "t.asm"});
    truncated.resize(truncated.size() - 3);
    std::string badSum = arctest::Object({.source = "s.asm"});
    // Flipping one bit keeps the length and the record layout intact, so only the checksum can
    // give this object away.
    badSum.back() ^= 0x10;
    std::vector<Rec> odd = arctest::ObjectRecords({.source = "o.asm"});
    // The extra record is well formed in itself; the object is refused because of a record of type
    // 0x91 at this place.
    odd.insert(odd.begin() + 3, Rec(0x91).B(0));
    struct Case {
        std::string file;     // "" : a file that is not there
        std::string bytes;
        std::string message;
        int code;
    };
    // The first two cases clash with a.obj from SetUp: one by module name, since the folder part
    // of sub/a.obj is dropped, the other by the public loop. The o.obj and t.obj cases share one
    // message but differ in exit code, as running past the end has its own.
    const Case cases[] = {
        {"sub/a.obj", arctest::Object({.source = "a2.asm"}),
         "Error(U0014) : A module with the same name (a.obj) exists in library already", 0x14},
        {"b.obj", arctest::Object({.source = "b.asm", .publics = {"other", "loop"}}),
         "Error[U0026] : Public Name (loop) is in a library module (a.obj)", 0x26},
        {"o.obj", arctest::Records(odd), "Error(U0017) : Bad object file", 0x17},
        {"s.obj", badSum, "Error(U0021) : Checksum is incorrect", 0x21},
        {"t.obj", truncated, "Error(U0017) : Bad object file", kExitReadPastEnd},
        {"", "", "Error(U0011) : Unable to open the object file (" + dir_ / "none.obj" + ")", 0x11},
    };
    {
        // The block ends this session before the library is read as the reference state.
        Session s(rec_.sink());
        ASSERT_TRUE(s.Open(lib_, false));
        ASSERT_TRUE(s.AddObject(a_));
    }
    const std::string before = dir_.Read("x.lib");
    for (const Case& c : cases) {
        // A new recorder and session for each case keep the message, exit code and fatal flag of
        // one refusal from showing up in the next.
        Recorder rec;
        Session s(rec.sink());
        ASSERT_TRUE(s.Open(lib_, false));
        std::string path = c.file.empty() ? dir_ / "none.obj" : dir_.Write(c.file, c.bytes);
        EXPECT_FALSE(s.AddObject(path)) << c.message;
        EXPECT_EQ(rec.lines, std::vector<std::string>{c.message});
        EXPECT_EQ(s.exitCode(), c.code) << c.message;
        // Only the object that ends too early is fatal; after the other refusals the session could
        // go on.
        EXPECT_EQ(s.fatal(), c.code == kExitReadPastEnd) << c.message;
        EXPECT_EQ(bltest::Hex(dir_.Read("x.lib")), bltest::Hex(before)) << c.message;
        // The library held in memory must match the file: the refused module may not linger there
        // either.
        EXPECT_EQ(s.library().modules.size(), 1u);
    }
    // Nothing of the refused edits is left beside the library.
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"a.obj", "b.obj", "o.obj", "s.obj", "sub", "t.obj", "x.lib"}));
}

TEST_F(SessionTest, AMissingLibraryIsMadeFirstUnderItsLibName) {
    Session s(rec_.sink());
    ASSERT_TRUE(s.Open(dir_ / "fresh", false));
    EXPECT_EQ(s.libraryPath(), dir_ / "fresh.LIB");
    // Opening has already created the file, so the failed delete reports a missing module, not a
    // missing library, and the file stays an empty library.
    EXPECT_FALSE(s.DeleteModule("a.obj"));
    EXPECT_EQ(rec_.lines, std::vector<std::string>{"Error(U0015) : The module doesn't exist in library"});
    EXPECT_EQ(s.exitCode(), 0x15);
    EXPECT_EQ(dir_.Read("fresh.LIB"), libfile::NewLibrary(dir_ / "fresh.LIB", false));

    Session none(rec_.sink());
    EXPECT_FALSE(none.Open("", false));
    EXPECT_EQ(rec_.lines.back(), "Error(U0001) : No library file name");
}

TEST_F(SessionTest, ProtectionChoosesTheHeaderOfTheNextEdit) {
    Session s(rec_.sink());
    ASSERT_TRUE(s.Open(lib_, false));
    ASSERT_TRUE(s.AddObject(a_));
    // The cast matters: where char is signed, the byte 0xA4 would read as a negative number and
    // never equal the constant.
    EXPECT_EQ(static_cast<uint8_t>(dir_.Read("x.lib")[0]), 0xA4);
    // The returned text names the mode now in force. The header byte is checked after the next
    // edit, which writes it: 0xA3 when protected, 0xA4 when normal.
    EXPECT_EQ(s.ToggleProtection(), "Generate protected library");
    ASSERT_TRUE(s.AddObject(dir_.Write("b.obj", arctest::Object({.source = "b.asm", .publics = {"b"}}))));
    EXPECT_EQ(static_cast<uint8_t>(dir_.Read("x.lib")[0]), 0xA3);
    EXPECT_EQ(s.ToggleProtection(), "Generate normal library");
    // A delete rewrites the header as an add does, so the library turns normal again although
    // a.obj was added before both toggles.
    ASSERT_TRUE(s.DeleteModule("b.obj"));
    EXPECT_EQ(static_cast<uint8_t>(dir_.Read("x.lib")[0]), 0xA4);
    EXPECT_EQ(s.ModuleNames(), std::vector<std::string>{"a.obj"});
    EXPECT_TRUE(rec_.lines.empty());
}

TEST_F(SessionTest, EditsThroughALinkChangeTheLinkedLibrary) {
    dir_.Write("real/x.lib", libfile::NewLibrary("x.lib", false));
    std::filesystem::create_symlink(dir_ / "real/x.lib", lib_);
    Session s(rec_.sink());
    ASSERT_TRUE(s.Open(lib_, false));
    ASSERT_TRUE(s.AddObject(a_));
    // Replacing the file at the link's own path would turn the link into a regular file and leave
    // real/x.lib unchanged; this check and the read below rule out both.
    EXPECT_TRUE(std::filesystem::is_symlink(lib_));
    libfile::Library read;
    ASSERT_EQ(libfile::ReadLibrary(dir_.Read("real/x.lib"), &read), libfile::Status::Ok);
    EXPECT_EQ(read.modules.size(), 1u);
}

TEST_F(SessionTest, TakenOutModuleIsANewFileAndNeverReplacesOne) {
    Session s(rec_.sink());
    // With debug records removed, the module taken out would differ from a.obj and the byte
    // comparison below would fail.
    s.removeDebug = false;
    ASSERT_TRUE(s.Open(lib_, false));
    ASSERT_TRUE(s.AddObject(a_));
    ASSERT_TRUE(s.GetModule("a.obj", dir_ / "out.obj"));
    EXPECT_EQ(dir_.Read("out.obj"), dir_.Read("a.obj"));
    struct stat st{};
    ASSERT_EQ(::stat((dir_ / "out.obj").c_str(), &st), 0);
    // The mask strips the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(s.GetModule("a.obj", dir_ / "out.obj"));
    // The lookup fails without leaving an empty zz.obj behind, which the folder listing at the end
    // confirms.
    EXPECT_FALSE(s.GetModule("zz.obj", dir_ / "zz.obj"));
    EXPECT_EQ(rec_.lines, (std::vector<std::string>{"Error[U0027] : Unable to create a new object file",
                                                     "Error(U0015) : The module doesn't exist in library"}));
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"a.obj", "out.obj", "x.lib"}));
}

TEST_F(SessionTest, LibrariesThatCannotBeReadAreNeverReplaced) {
    std::string garbage = dir_.Write("bad.lib", "not a library");
    std::filesystem::create_directory(dir_ / "dir.lib");
    // A header whose module-name position lies beyond the file.
    Rec header(0xA4);
    // The first D value, 0x10000, is the position that the message below reports, printed in
    // hexadecimal as 10000.
    header.Name("far.lib").W(0).D(0x10000).D(0x10005).Name("c");
    dir_.Write("far.lib", header.Bytes());

    Session s(rec_.sink());
    EXPECT_FALSE(s.Open(garbage, false));
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(s.Open(dir_ / "dir.lib", false));
    EXPECT_FALSE(s.Open(dir_ / "far.lib", false));
    EXPECT_EQ(rec_.lines, (std::vector<std::string>{"Error(U0008) : Incorrect library file",
                                                     "Error(U0005) : Unable to open the library file (" + dir_ / "dir.lib" + ")",
                                                     "Error[U0028] : lseek() fails, offset =10000"}));
    // The same session failed three times, and the exit code is that of the last failure, 0x28.
    EXPECT_EQ(s.exitCode(), 0x28);
    EXPECT_EQ(dir_.Read("bad.lib"), "not a library");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "dir.lib"));
}

TEST(Names, LibraryAndModuleNames) {
    EXPECT_EQ(LibraryFileName("x"), "x.LIB");
    EXPECT_EQ(LibraryFileName("x.lib"), "x.lib");
    EXPECT_EQ(LibraryFileName("x.a"), "x.a");
    EXPECT_EQ(LibraryFileName("dir.d/x"), "dir.d/x.LIB");
    EXPECT_EQ(LibraryFileName("dir.d\\x"), "dir.d\\x.LIB");
    EXPECT_EQ(LibraryFileName("*.lib"), "*.lib");
    EXPECT_EQ(ModuleNameOf("/a/b/c.obj"), "c.obj");
    EXPECT_EQ(ModuleNameOf("sub\\m"), "m.OBJ");
    EXPECT_EQ(ModuleNameOf("m.o"), "m.o");
}

TEST(Messages, CodesTranslationsAndExitStatus) {
    // The code is the number in the message frame read as hexadecimal, so U0035 gives 0x35. Text
    // without a complete frame gives 0.
    EXPECT_EQ(MessageCode(kMsgUnsupported), 0x35);
    EXPECT_EQ(MessageCode(kMsgPublicInModule), 0x26);
    EXPECT_EQ(MessageCode(kMsgDestinationExists), 0x39);
    EXPECT_EQ(MessageCode(kStrExistsInDirectory), 0);
    EXPECT_EQ(MessageCode(std::string_view("Error(U00")), 0);
    for (uint32_t id = 101; id <= 136; ++id) {
        for (plat::LangId lang : {plat::kLangEnglish, plat::kLangTraditionalChinese, plat::kLangSimplifiedChinese}) {
            std::string_view text = Strings().Find(id, lang).text;
            EXPECT_FALSE(text.empty()) << id;
            // The frame, and so the exit code, is the same in every language.
            EXPECT_EQ(MessageCode(text), MessageCode(id)) << id << " " << lang;
        }
    }
    bltest::ExpectTranslationsKeepConversions(Strings(), 200);
    EXPECT_EQ(ProcessExitCode(0), 0);
    EXPECT_EQ(ProcessExitCode(0x39), 0x39);
    // Reading past the end keeps a status of its own, 255, while another negative code such as -3
    // becomes a plain 1.
    EXPECT_EQ(ProcessExitCode(kExitReadPastEnd), 255);
    EXPECT_EQ(ProcessExitCode(-3), 1);
}

TEST(Brandkit, FallbackNamesWithoutTheModule) {
    bltest::TempDir dir;
    // The folder is empty, so the names can only come from the built-in fallback.
    CompanyNames n = LoadCompanyNames(dir.path());
    EXPECT_EQ(n.full, "Varnel Ruzozuvizeviz Inc.");
    EXPECT_EQ(n.shortName, "Varnel");
}

TEST_F(SessionTest, DialogModelListsFolderAndTakesActionsOnSelections) {
    dir_.Write("B.OBJ", arctest::Object({.source = "b.asm", .publics = {"b"}}));
    dir_.Write("c.obj", arctest::Object({.source = "c.asm", .publics = {"c"}}));
    dir_.Write("notes.txt", "x");
    // A folder with an object's extension must not be listed as an object file.
    std::filesystem::create_directory(dir_ / "d.obj");
    DialogModel m(rec_.sink());
    EXPECT_TRUE(m.session().removeDebug);
    EXPECT_EQ(m.objectFolder(), "/");
    m.SetObjectFolder(dir_.path());
    // The extension matches in either case, and the list is in byte order, so B.OBJ comes first.
    EXPECT_EQ(m.directoryObjects(), (std::vector<std::string>{"B.OBJ", "a.obj", "c.obj"}));
    EXPECT_FALSE(m.AddEnabled());  // no library yet

    ASSERT_TRUE(m.OpenLibrary(lib_, false));
    EXPECT_TRUE(m.AddEnabled());
    // Module actions need both a selection, passed as the flag, and at least one module in the
    // library.
    EXPECT_FALSE(m.ModuleActionsEnabled(true));  // no modules
    m.Add({"a.obj", "B.OBJ", "c.obj"});
    // Unlike the folder list, the library list keeps the order in which modules were added.
    EXPECT_EQ(m.LibraryList(), (std::vector<std::string>{"a.obj", "B.OBJ", "c.obj"}));
    EXPECT_TRUE(m.ModuleActionsEnabled(true));
    EXPECT_FALSE(m.ModuleActionsEnabled(false));
    // a.obj has four size lines and two publics.
    EXPECT_EQ(m.InformationLineOf(0), 0);
    EXPECT_EQ(m.InformationLineOf(1), 7);
    EXPECT_EQ(m.InformationList()[7], "B.OBJ");

    // Names already in the folder are refused with a box; others are taken out and listed.
    std::filesystem::remove(dir_ / "c.obj");
    // The model keeps its own copy of the folder list, so it has to be refreshed after c.obj is
    // removed behind its back.
    m.RefreshDirectory();
    m.Extract({"a.obj", "c.obj"});
    EXPECT_EQ(rec_.lines, std::vector<std::string>{"a.obj already exist in the directory"});
    EXPECT_EQ(m.directoryObjects(), (std::vector<std::string>{"B.OBJ", "a.obj", "c.obj"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c.obj"));
    // The refusal of a.obj is only a notice: it neither stops the extraction of c.obj nor sets the
    // session's exit code.
    EXPECT_EQ(m.session().exitCode(), 0);

    // From the last selected to the first: the missing one stops it after c.obj went.
    m.Delete({"a.obj", "none.obj", "c.obj"});
    EXPECT_EQ(m.LibraryList(), (std::vector<std::string>{"a.obj", "B.OBJ"}));
    EXPECT_EQ(rec_.lines.back(), "Error(U0015) : The module doesn't exist in library");
}

} // namespace
