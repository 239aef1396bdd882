// Loading and saving a buffer: round trips per encoding with CR LF and without a final line end,
// detection, the long-line register, code-page changes, and saves that fail leaving the old file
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
        EXPECT_EQ(b.GetCRLFMode(), CRLF_STYLE_MAC);
        if (c.kind == kEncUtf16Be) continue;  // kind 7 has no code page of its own to save in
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

TEST_F(TextFile, DetectionAndOddLineEnds) {
    struct Case {
        std::string bytes;
        int kind, codePage;
        std::vector<std::string> lines;
        bool odd;
        std::string saved;  // saved with the UTF-8 setting
    } cases[] = {
        {"plain 7-bit\n", kEncAnsi, 0, {"plain 7-bit", ""}, true, "plain 7-bit\r\n"},
        {"a\nb\r\n\nc", kEncAnsi, 0, {"a", "b", "c"}, true, "a\r\nb\r\nc"},
        {"\xC4\xE3\xBA\xC3", kEncAnsi, 936, {"\xE4\xBD\xA0\xE5\xA5\xBD"}, false, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"caf\xE9", kEncAnsi, 1252, {"caf\xC3\xA9"}, false, "caf\xC3\xA9"},
        {"\x81\x8D\x90", kEncAnsi, 0, {""}, false, ""},  // no code page takes these bytes
        {"", kEncAnsi, 0, {""}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        CCrystalTextBuffer b;
        ASSERT_TRUE(b.LoadFromFile(dir.Write("f.txt", c.bytes)));
        EXPECT_EQ(b.GetEncodingKind(), c.kind);
        EXPECT_EQ(b.GetCodePage(), c.codePage);
        EXPECT_EQ(Lines(b), c.lines);
        EXPECT_EQ(b.OddLineEndSeen(), c.odd);
        ASSERT_TRUE(b.SaveToFile(dir / "f.txt"));
        EXPECT_EQ(dir.Read("f.txt"), c.saved);
        EXPECT_EQ(b.GetEncodingKind(), kEncUtf8);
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

TEST(TextCodec, ConversionsPerCodePage) {
    EXPECT_EQ(GetCodePage(kEncUtf8Sig), 65001);
    EXPECT_EQ(GetCodePage(kEncUtf16Le), 1200);
    EXPECT_EQ(GetCodePage(kEncUtf16BeSig), 1201);
    EXPECT_EQ(GetCodePage(kEncUtf16Be), 0);
    EXPECT_EQ(GetPreamble(kEncUtf8), "");
    // A character the code page lacks gives the default character and status 0.
    WideResult r = WideToMultiByte(u"a\u4F60", 1252);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.bytes, "a?");
    r = WideToMultiByte(u"\u4F60", 936);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.bytes, "\xC4\xE3");
    EXPECT_EQ(WideToMultiByte(u"", 0).status, -1);
    EXPECT_FALSE(MultiByteToWide("\xFF", 0)) << "not UTF-8";
    EXPECT_EQ(MultiByteToWide(std::string("a\0", 2), 1200).value(), u"a");
}

} // namespace
