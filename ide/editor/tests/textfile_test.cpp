// Loading and saving a buffer: round trips per encoding with CR LF and without a final line end,
// each file's own line end kept, detection, the long-line register, code-page changes, and saves that fail leaving the old file
// and no temporary file behind.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "editor/textbuffer.h"
#include "text/longlines.h"
#include "text/textcodec.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "testing/tempdir.h"

using namespace editor;
using namespace text;

namespace {

std::vector<std::string> Lines(const CCrystalTextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.GetLineCount(); ++i) out.push_back(plat::Utf16ToUtf8(b.GetLineChars(i)));
    return out;
}

std::string Utf16Le(std::string_view utf8) {
    std::string out;
    for (char16_t c : plat::Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string Utf16Be(std::string_view utf8) {
    std::string le = Utf16Le(utf8);
    for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return le;
}

class TextFile : public ::testing::Test {
protected:
    void TearDown() override {
        SetFileEncodingSetting(kEncUtf8);
        PathValueTable_Clear();
        SetProjectSourceQuery(nullptr);
    }
    // Files other than the ones a test made: a temporary left behind.
    std::vector<std::string> Leftovers(std::initializer_list<std::string> expected) {
        std::vector<std::string> extra;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
        }
        return extra;
    }
    bltest::TempDir dir;
    plat::MessageRecorder boxes;
};

TEST_F(TextFile, RoundTripsPerEncoding) {
    const std::string text = "first\r\nz\xC3\xA9\xE2\x82\xAC\r\n\r\nlast";  // no line end after the last line
    struct Case {
        int kind;
        std::string bytes;  // the file as saved in that kind
    } cases[] = {
        {kEncUtf8, text},
        {kEncUtf8Sig, "\xEF\xBB\xBF" + text},
        {kEncUtf16LeSig, "\xFF\xFE" + Utf16Le(text)},
        {kEncUtf16Le, Utf16Le(text)},
        {kEncUtf16BeSig, "\xFE\xFF" + Utf16Be(text)},
        {kEncUtf16Be, Utf16Be(text)},
    };
    const std::vector<std::string> lines{"first", "z\xC3\xA9\xE2\x82\xAC", "", "last"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string path = dir.Write("in.txt", c.bytes);
        CCrystalTextBuffer b;
        ASSERT_TRUE(b.LoadFromFile(path));
        EXPECT_EQ(Lines(b), lines);
        EXPECT_EQ(b.GetEncodingKind(), c.kind);
        EXPECT_FALSE(b.OddLineEndSeen());
        EXPECT_EQ(b.GetCRLFMode(), CRLF_STYLE_DOS);
        b.SetSaveKindOverride(c.kind);
        ASSERT_TRUE(b.SaveToFile(dir / "out.txt"));
        EXPECT_EQ(dir.Read("out.txt"), c.bytes);
        EXPECT_EQ(b.GetEncodingKind(), c.kind);
        EXPECT_TRUE(Leftovers({"in.txt", "out.txt"}).empty());
    }
    // A final line end loads as an empty last line and is saved the same way.
    CCrystalTextBuffer b;
    ASSERT_TRUE(b.LoadFromFile(dir.Write("crlf.txt", "a\r\nb\r\n")));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"a", "b", ""}));
    ASSERT_TRUE(b.SaveToFile(dir / "crlf.txt"));
    EXPECT_EQ(dir.Read("crlf.txt"), "a\r\nb\r\n");
}

// An edited file keeps its line ends, so that a diff shows only the edit.
TEST_F(TextFile, EditedFilesKeepTheirLineEnds) {
    struct Case {
        std::string bytes, saved;
        int style;
    } cases[] = {
        {"one\ntwo\n\nthree\n", "Xone\ntwo\n\nthree\n", CRLF_STYLE_UNIX},
        {"one\r\ntwo\r\n\r\nthree", "Xone\r\ntwo\r\n\r\nthree", CRLF_STYLE_DOS},
        {"one\rtwo\r", "Xone\rtwo\r", CRLF_STYLE_MAC},
        {"one", "Xone", CRLF_STYLE_UNIX},
        {"\xEF\xBB\xBFone\ntwo", "\xEF\xBB\xBFXone\ntwo", CRLF_STYLE_UNIX},
        {"\xFF\xFE" + Utf16Le("one\ntwo"), "\xFF\xFE" + Utf16Le("Xone\ntwo"), CRLF_STYLE_UNIX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        CCrystalTextBuffer b;
        ASSERT_TRUE(b.LoadFromFile(dir.Write("f.txt", c.bytes)));
        EXPECT_EQ(b.GetCRLFMode(), c.style);
        b.InsertTextWithUndo(nullptr, 0, 0, u"X", nullptr, CE_ACTION_TYPING);
        ASSERT_TRUE(b.SaveToFile(dir / "f.txt"));
        EXPECT_EQ(dir.Read("f.txt"), c.saved);
    }
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(TextFile, DetectionAndOddLineEnds) {
    struct Case {
        std::string bytes;
        int kind, codePage;
        std::vector<std::string> lines;
        bool odd;
        std::string saved;  // saved without an encoding asked for: in the file's own
    } cases[] = {
        {"plain 7-bit\n", kEncAnsi, 0, {"plain 7-bit", ""}, true, "plain 7-bit\n"},
        // Mixed line ends: the first one is the file's.
        {"a\nb\r\n\nc", kEncAnsi, 0, {"a", "b", "c"}, true, "a\nb\nc"},
        {"a\r\nb\nc", kEncAnsi, 0, {"a", "b", "c"}, true, "a\r\nb\r\nc"},
        {"", kEncAnsi, 0, {""}, false, ""},
        {"\xEF\xBB\xBF", kEncUtf8Sig, 65001, {""}, false, "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        CCrystalTextBuffer b;
        ASSERT_TRUE(b.LoadFromFile(dir.Write("f.txt", c.bytes)));
        EXPECT_EQ(b.GetEncodingKind(), c.kind);
        EXPECT_EQ(b.GetCodePage(), c.codePage);
        EXPECT_EQ(Lines(b), c.lines);
        EXPECT_EQ(b.OddLineEndSeen(), c.odd);
        b.SetModified(true);
        ASSERT_TRUE(b.SaveToFile(dir / "f.txt"));
        EXPECT_EQ(dir.Read("f.txt"), c.saved);
        EXPECT_EQ(b.GetEncodingKind(), c.kind);
    }
    EXPECT_EQ(boxes.count(), 0u);
}

// A file keeps its encoding when it is edited and saved, whatever the editor's setting says; the
// setting is for new documents and for a save that asks for an encoding.
TEST_F(TextFile, EditedFilesKeepTheirEncoding) {
    const std::string data = std::string(BL_SOURCE_DIR) + "/ide/text/tests/data/";
    struct Case {
        const char* file;
        int kind, codePage;
    } cases[] = {
        {"mixed.utf16le", kEncUtf16Le, 1200},   {"mixed.utf16lesig", kEncUtf16LeSig, 1200},
        {"mixed.utf16be", kEncUtf16Be, 1201},   {"mixed.utf16besig", kEncUtf16BeSig, 1201},
        {"mixed.utf8sig", kEncUtf8Sig, 65001},  {"tw.cp950", kEncAnsi, 950},
        {"cn.cp936", kEncAnsi, 936},            {"fr.cp1252", kEncAnsi, 1252},
    };
    for (int setting : {kEncAnsi, kEncUtf8}) {
        SetFileEncodingSetting(setting);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " with setting " + std::to_string(setting));
            std::string original = plat::ReadFileBytes(data + c.file).value();
            std::string path = dir.Write("src.c", original);
            CCrystalTextBuffer b;
            ASSERT_TRUE(b.LoadFromFile(path));
            EXPECT_EQ(b.GetEncodingKind(), c.kind);
            EXPECT_EQ(b.GetCodePage(), c.codePage);
            // Typing a character and taking it back leaves the same text to save.
            b.InsertTextWithUndo(nullptr, 0, 0, u"x", nullptr, CE_ACTION_TYPING);
            b.DeleteTextWithUndo(nullptr, 0, 0, 0, 1, CE_ACTION_DELETE);
            ASSERT_TRUE(b.SaveToFile(path));
            EXPECT_EQ(dir.Read("src.c"), original);
            EXPECT_EQ(b.GetEncodingKind(), c.kind);
        }
    }
    // A save that asks for UTF-8 converts the file.
    std::string path = dir.Write("w.c", plat::ReadFileBytes(data + "fr.cp1252").value());
    CCrystalTextBuffer b;
    ASSERT_TRUE(b.LoadFromFile(path));
    b.SetModified(true);
    b.SetSaveKindOverride(kEncUtf8);
    ASSERT_TRUE(b.SaveToFile(path));
    EXPECT_EQ(dir.Read("w.c"), plat::ReadFileBytes(data + "fr.utf8").value());
    EXPECT_EQ(boxes.count(), 0u);

    // A character its code page lacks asks once per save: No keeps the old file, Yes writes the
    // default character, which the buffer then shows.
    std::string w = dir.Write("lossy.c", "caf\xE9\r\nb\xE8re");
    CCrystalTextBuffer l;
    ASSERT_TRUE(l.LoadFromFile(w));
    l.ChangeCodePage(1252);
    l.InsertTextWithUndo(nullptr, 0, 0, u"\u4F60", nullptr, CE_ACTION_TYPING);
    l.InsertTextWithUndo(nullptr, 1, 0, u"\u597D", nullptr, CE_ACTION_TYPING);
    boxes.QueueAnswer(plat::IDNO);
    EXPECT_FALSE(l.SaveToFile(w));
    EXPECT_EQ(dir.Read("lossy.c"), "caf\xE9\r\nb\xE8re");
    boxes.QueueAnswer(plat::IDYES);
    ASSERT_TRUE(l.SaveToFile(w));
    EXPECT_EQ(dir.Read("lossy.c"), "?caf\xE9\r\n?b\xE8re");
    EXPECT_EQ(Lines(l)[0], "?caf\xC3\xA9");
    // In command-line mode the question goes to the log and is answered 0: the save goes on.
    l.InsertTextWithUndo(nullptr, 1, 0, u"\u597D", nullptr, CE_ACTION_TYPING);
    boxes.QueueAnswer(0);
    ASSERT_TRUE(l.SaveToFile(w));
    EXPECT_EQ(dir.Read("lossy.c"), "?caf\xE9\r\n??b\xE8re");
    EXPECT_EQ(boxes.count(), 3u);
}

// Bytes that do not decode in the encoding found for them are refused: the buffer keeps what it
// had, and nothing is shown with stand-in characters.
TEST_F(TextFile, UndecodableFilesAreRefused) {
    for (std::string bytes : {"\x81\x8D\x90", "\xC4\xE3\xBA\xC3", "ok\r\na\xC3\xA9\xE2\x82", "\xEF\xBB\xBF\xFF"}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        CCrystalTextBuffer b;
        b.InitNew();
        b.InsertTextWithUndo(nullptr, 0, 0, u"kept", nullptr, CE_ACTION_TYPING);
        EXPECT_FALSE(b.LoadFromFile(dir.Write("bad.c", bytes)));
        EXPECT_EQ(Lines(b), (std::vector<std::string>{"kept"}));
        EXPECT_EQ(dir.Read("bad.c"), bytes);
    }
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(TextFile, LoadingReplacesContentAndHistory) {
    CCrystalTextBuffer b;
    b.InitNew();
    b.InsertTextWithUndo(nullptr, 0, 0, u"kept", nullptr, CE_ACTION_TYPING);
    EXPECT_FALSE(b.LoadFromFile(dir / "missing.txt"));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"kept"}));
    ASSERT_TRUE(b.LoadFromFile(dir.Write("x.txt", "new")));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"new"}));
    EXPECT_FALSE(b.CanUndo());
    EXPECT_FALSE(b.IsModified());
    EXPECT_FALSE(b.GetReadOnly());
    std::string ro = dir.Write("ro.txt", "r");
    ::chmod(ro.c_str(), 0444);
    ASSERT_TRUE(b.LoadFromFile(ro));
    EXPECT_TRUE(b.GetReadOnly());
}

TEST_F(TextFile, SavesThatFailKeepTheOldFile) {
    CCrystalTextBuffer b;
    b.InitNew();
    b.InsertTextWithUndo(nullptr, 0, 0, u"new text", nullptr, CE_ACTION_TYPING);
    // A read-only target is not replaced.
    std::string ro = dir.Write("ro.txt", "old");
    ::chmod(ro.c_str(), 0444);
    EXPECT_FALSE(b.SaveToFile(ro));
    EXPECT_EQ(dir.Read("ro.txt"), "old");
    EXPECT_TRUE(b.IsModified());
    // A folder that is not there.
    EXPECT_FALSE(b.SaveToFile(dir / "no/such/folder/x.txt"));
    EXPECT_EQ(Leftovers({"ro.txt"}), std::vector<std::string>{});
    EXPECT_EQ(boxes.count(), 0u);
    // A good save clears the modified flag and records the saved position; undo then modifies.
    ASSERT_TRUE(b.SaveToFile(dir / "ok.txt"));
    EXPECT_FALSE(b.IsModified());
    EXPECT_EQ(b.GetLineInfo(0).changeState, 2);
    b.Undo(nullptr);
    EXPECT_TRUE(b.IsModified());
    b.Redo(nullptr);
    EXPECT_FALSE(b.IsModified());
    // With the backup flag the previous file stays under ".bak".
    b.SetCreateBackup(true);
    b.InsertTextWithUndo(nullptr, 0, 0, u">", nullptr, CE_ACTION_TYPING);
    ASSERT_TRUE(b.SaveToFile(dir / "ok.txt"));
    EXPECT_EQ(dir.Read("ok.txt"), ">new text");
    EXPECT_EQ(dir.Read("ok.txt.bak"), "new text");
    EXPECT_EQ(Leftovers({"ro.txt", "ok.txt", "ok.txt.bak"}), std::vector<std::string>{});
}

// A file opened through a symbolic link is saved into the file the link names; the link stays a
// link, and no temporary file is left in either folder.
TEST_F(TextFile, SavesGoThroughALink) {
    std::filesystem::create_directory(dir / "shared headers");
    std::string real = dir.Write("shared headers/ports.h", "old\r\n");
    std::filesystem::create_symlink("shared headers/ports.h", dir / "ports.h");
    CCrystalTextBuffer b;
    ASSERT_TRUE(b.LoadFromFile(dir / "ports.h"));
    b.InsertTextWithUndo(nullptr, 0, 0, u"new ", nullptr, CE_ACTION_TYPING);
    b.SetCreateBackup(true);
    ASSERT_TRUE(b.SaveToFile(dir / "ports.h"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "ports.h"));
    EXPECT_EQ(dir.Read("shared headers/ports.h"), "new old\r\n");
    EXPECT_EQ(dir.Read("shared headers/ports.h.bak"), "old\r\n");
    ASSERT_TRUE(b.SaveCopy(dir / "ports.h"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "ports.h"));
    EXPECT_EQ(Leftovers({"ports.h", "shared headers"}), std::vector<std::string>{});
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(dir / "shared headers"))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"ports.h", "ports.h.bak"}));
    // A link that names nothing is replaced by the saved file.
    std::filesystem::create_symlink("gone.h", dir / "dangling.h");
    ASSERT_TRUE(b.SaveToFile(dir / "dangling.h"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "dangling.h"));
    EXPECT_EQ(dir.Read("dangling.h"), "new old\r\n");
    EXPECT_EQ(boxes.count(), 0u);
}

// A new file gets the mode the user's umask gives any new file, not the temporary file's
// owner-only one; a file saved again keeps its own mode.
TEST_F(TextFile, SavedFilesHaveTheUsersMode) {
    auto mode = [](const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    CCrystalTextBuffer b;
    b.InitNew();
    b.InsertTextWithUndo(nullptr, 0, 0, u"text", nullptr, CE_ACTION_TYPING);
    mode_t old = ::umask(022);
    ASSERT_TRUE(b.SaveToFile(dir / "new one.c"));
    ::umask(027);
    ASSERT_TRUE(b.SaveToFile(dir / "stricter.c"));
    ::umask(old);
    EXPECT_EQ(mode(dir / "new one.c"), 0644u);
    EXPECT_EQ(mode(dir / "stricter.c"), 0640u);
    std::string own = dir.Write("own.c", "x");
    ::chmod(own.c_str(), 0664);
    b.SetModified(true);
    ASSERT_TRUE(b.SaveToFile(own));
    EXPECT_EQ(mode(own), 0664u);
    EXPECT_EQ(dir.Read("own.c"), "text");
}

TEST_F(TextFile, LongLinesAreRegistered) {
    project::CQXIdeProject p;
    std::string src = dir.Write("long.c", std::string(1025, 'a') + "\r\n" + std::string(1024, 'b') + "\r\nc");
    project::PRJSOURCEFILE s;
    s.path = src;
    p.m_listOfSources.push_back(s);
    SetProjectSourceQuery([&p](const std::string& path) { return p.FindSourceFile(path, nullptr, false) != 0; });
    CCrystalTextBuffer b;
    ASSERT_TRUE(b.LoadFromFile(src));
    ASSERT_EQ(PathValueTable().size(), 1u);
    EXPECT_EQ(PathValueTable()[0].line, 1);
    EXPECT_EQ(PathValueTable()[0].lengthBytes, 2050);
    // Not a project source: nothing at load; a save registers all the same, after removing the
    // path's earlier entries.
    PathValueTable_Clear();
    std::string other = dir.Write("other.c", std::string(1030, 'x'));
    ASSERT_TRUE(b.LoadFromFile(other));
    EXPECT_TRUE(PathValueTable().empty());
    PathValueTable_Set(other, 9, 5000);
    ASSERT_TRUE(b.SaveToFile(other));
    ASSERT_EQ(PathValueTable().size(), 1u);
    EXPECT_EQ(PathValueTable()[0].line, 1);
    EXPECT_EQ(PathValueTable()[0].lengthBytes, 2060);
}

TEST_F(TextFile, SaveCopyAndCodePageChange) {
    CCrystalTextBuffer b;
    ASSERT_TRUE(b.LoadFromFile(dir.Write("t.txt", std::string("\xFF\xFEh\0\xE9\0\r\0\n\0x\0", 12))));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"h\xC3\xA9", "x"}));
    ASSERT_TRUE(b.SaveCopy(dir / "copy.txt"));
    EXPECT_EQ(dir.Read("copy.txt"), "h\xC3\xA9\r\nx");
    EXPECT_EQ(b.GetEncodingKind(), kEncUtf16LeSig) << "a copy leaves the buffer alone";
    EXPECT_FALSE(b.IsModified());

    CCrystalTextBuffer c;
    ASSERT_TRUE(c.LoadFromFile(dir.Write("u.txt", "caf\xC3\xA9")));
    c.ChangeCodePage(c.GetCodePage());
    EXPECT_FALSE(c.IsModified()) << "the current code page changes nothing";
    c.ChangeCodePage(1252);  // the UTF-8 bytes read as Western text
    EXPECT_EQ(Lines(c), (std::vector<std::string>{"caf\xC3\x83\xC2\xA9"}));
    EXPECT_EQ(c.GetEncodingKind(), kEncAnsi);
    EXPECT_EQ(c.GetCodePage(), 1252);
    EXPECT_TRUE(c.IsModified());
    EXPECT_EQ(c.GetLineInfo(0).changeState, 1);
}

} // namespace
