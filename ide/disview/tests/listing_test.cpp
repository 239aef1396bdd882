// The disassembly listing: a hand-built chip format, task file and debug file, read through the
// document as the host opens it; the line list's passes (NOP runs, labels, two-word decode,
// excluded words, variables) and the source comments put between the instructions.
#include <gtest/gtest.h>

#include <filesystem>

#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "disview/disview.h"
#include "platform/fs.h"
#include "testing/env.h"
#include "testing/records.h"
#include "testing/tempdir.h"

namespace {

using bltest::Rec;
using disview::CDisview;

// A form is word count, code, mask and template, with a second code and mask for two-word forms.
// Bits the mask leaves out carry the operand: 0F05H under mask 0FF00H matches 00F00H and leaves 5,
// listed as MOV A, 5H. The line under %operand gives no instruction, and no form matches 0FFFFH,
// which therefore lists as dc.
const char kFormat[] =
    "%operand\n"
    "1, 7, 0, 000FFH\n"
    "%mnemonic\n"
    "1, 00700H, 0BF80H, MOV A, &1\n"
    "1, 00F00H, 0FF00H, MOV A, &2\n"
    "1, 02800H, 03800H, JMP &3\n"
    "1, 02000H, 03800H, CALL &3\n"
    "1, 00000H, 0FFFFH, nop\n"
    "2, 08700H, 0BF80H, 00000H, 0FF00H, LMOV A, &5\n";

// Builds a 32-byte header with the image after it: 2 + 6 characters, two 32-bit numbers with the
// low byte first, and the chip name padded with NULs to 16 bytes. The second number is the image
// size in bytes and counts extraBytes, so 1 gives an odd size that still agrees with the file.
std::string Task(const std::vector<uint16_t>& words, int extraBytes = 0) {
    std::string t = "QL";
    t += std::string("V1.00 ", 6);
    uint32_t size = static_cast<uint32_t>(words.size() * 2 + extraBytes);
    for (uint32_t v : {32u, size})
        for (int i = 0; i < 4; ++i) t += static_cast<char>(v >> (8 * i));
    t += std::string("QXT", 3) + std::string(13, '\0');
    for (uint16_t w : words) t += static_cast<char>(w), t += static_cast<char>(w >> 8);
    t += std::string(static_cast<size_t>(extraBytes), '\x7F');
    return t;
}

// The length is given because the last byte is NUL; from the bare literal the string would come
// out one byte short.
const std::string kMarker("\xCB\x55\x55\x00", 4);

std::string DebugFile(const std::vector<std::string>& files, const std::vector<Rec>& records) {
    Rec names(0x70);
    for (const auto& f : files) names.Name(f);
    return Rec(0x4A).Name("m").Bytes() + kMarker + names.Bytes() + bltest::Records(records);
}

// Gives each test its own folder with QXT.fmt in it and QXCFG pointing there. disview works
// through the addresses of chip_ and debug_, so a change made to them after SetUp shows in the
// next Open. A test with source comments writes main.asm, calls LoadDebug and then Open.
class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("QXT.fmt", kFormat);
        chip_.m_sMcuName = "QXT";
        disview::SetChipInfo(&chip_);
        disview::SetDebugInfo(&debug_);
        disview::SetFntNeedToEncode(nullptr);
        disview::SetFntDecode(nullptr);
    }
    void TearDown() override {
        // disview must not keep pointers to members that are destroyed with the fixture.
        disview::SetChipInfo(nullptr);
        disview::SetDebugInfo(nullptr);
    }
    // Opens the image as a task file; the listing's lines.
    std::vector<std::string> Open(const std::vector<uint16_t>& words) {
        dir_.Write("p.tsk", Task(words));
        // Each call takes a new document, so no lines of an earlier listing remain. The check that
        // follows is an EXPECT because ASSERT cannot be used in a function that returns a value.
        doc_ = disview::GetDisview();
        EXPECT_TRUE(doc_->OnOpenDocument(dir_ / "p.tsk"));
        std::vector<std::string> lines;
        for (int i = 0; i < doc_->GetLineCount(); ++i) lines.push_back(doc_->GetLineText(i));
        return lines;
    }
    void LoadDebug(const std::vector<Rec>& records) {
        dir_.Write("p.dbg", DebugFile({dir_ / "main.asm"}, records));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(debug_.Load(dir_ / "p.dbg"), 0);
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv cfg_{"QXCFG", dir_.path().c_str()};
    chipinfo::CChipInfo chip_;
    debugger::CDebugInfo debug_;
    std::unique_ptr<CDisview> doc_;
};

const std::string T = "\t\t\t\t";

// Up to 10 nops in a row are listed one by one; from 11 on, the run becomes a single org line with
// the address of the next instruction. With one MOV at address 0, 11 nops fill 1 to 0BH and give
// org 0ch, and 16 give org 011h.
TEST_F(Listing, NopRunsCollapseAfterTen) {
    struct Case {
        const char* name;
        int nops;
        std::vector<std::string> middle;
    };
    const std::vector<std::string> ten = [] {
        std::vector<std::string> v;
        for (int a = 1; a <= 10; ++a) v.push_back((a < 10 ? "000" : "00") + std::to_string(a == 10 ? 10 : a) + "\t0000\tnop");
        // The loop writes decimal digits, which suit 1 to 9 only; address 10 must read 000A.
        v.back() = "000A\t0000\tnop";
        return v;
    }();
    const Case cases[] = {
        {"none", 0, {"0001\t0F01\tMOV A, 1H"}},
        {"one", 1, {"0001\t0000\tnop", "0002\t0F01\tMOV A, 1H"}},
        {"eleven", 11, {T + "org\t0ch", "000C\t0F01\tMOV A, 1H"}},
        {"sixteen", 16, {T + "org\t011h", "0011\t0F01\tMOV A, 1H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> words = {0x0F05};
        words.insert(words.end(), static_cast<size_t>(c.nops), 0x0000);
        words.push_back(0x0F01);
        words.insert(words.end(), 5, 0x0000);  // a run at the end gives no lines
        std::vector<std::string> expect = {T + "include QXT.inc", "0000\t0F05\tMOV A, 5H"};
        expect.insert(expect.end(), c.middle.begin(), c.middle.end());
        expect.push_back(T + "data .SECTION 'DATA'");
        EXPECT_EQ(Open(words), expect);
    }
    std::vector<uint16_t> words = {0x0F05};
    words.insert(words.end(), 10, 0x0000);
    words.push_back(0x0F01);
    std::vector<std::string> expect = {T + "include QXT.inc", "0000\t0F05\tMOV A, 5H"};
    expect.insert(expect.end(), ten.begin(), ten.end());
    expect.push_back("000B\t0F01\tMOV A, 1H");
    expect.push_back(T + "data .SECTION 'DATA'");
    EXPECT_EQ(Open(words), expect);
    // The org line of a run carries the address before the instruction that ends it.
    words.insert(words.begin() + 1, 0x0000);
    Open(words);
    EXPECT_EQ(doc_->LineOfAddress(11), 2);
    EXPECT_EQ(doc_->GetLineText(2), T + "org\t0ch");
}

TEST_F(Listing, ErasedWordsStandAloneAndTheCodeAfterThemKeepsItsAddress) {
    // An odd number of erased words before the code: paired, the last would take its first word.
    std::vector<std::string> lines = Open({0x0F05, 0xFFFF, 0xFFFF, 0xFFFF, 0x0F01, 0x8705, 0x0001});
    // The last two words share a line: 0001H supplies the upper byte of the address and 8705H the
    // lower 05H, hence [0105H].
    const std::vector<std::string> expect = {T + "include QXT.inc",       "0000\t0F05\tMOV A, 5H",
                                             "0001\tFFFF\tdc\t0FFFFH",     "0002\tFFFF\tdc\t0FFFFH",
                                             "0003\tFFFF\tdc\t0FFFFH",     "0004\t0F01\tMOV A, 1H",
                                             "0005\t8705\tLMOV A, [0105H]",  T + "data .SECTION 'DATA'"};
    EXPECT_EQ(lines, expect);
    EXPECT_EQ(doc_->LineOfAddress(4), 5);
}

TEST_F(Listing, ListingOfAProgramWithItsDebugInformation) {
    dir_.Write("main.asm", "; demo\nstart:\n MOV A, 5\n\n JMP start\n ; tail\n");
    std::vector<Rec> recs;
    recs.push_back(Rec(0x74).Idx(1).B(1).W(3).W(0x00).W(5).W(0x01).W(3).W(0x11));
    recs.push_back(Rec(0x78).Idx(1).B(1).Name("start").W(0x00).B(1).Name("@CODE").W(0x00).B(1));
    // The number after each address decides the name's line in the data section: 5 gives DB 2 DUP,
    // 4 leaves out the comment and 1 gives no line at all. It also decides indexing: 53H is 3
    // above buf at 50H, with 17, and reads buf[3], while 105H above far, with 3, stays a number.
    recs.push_back(Rec(0x78).Idx(1).B(0).Name("count").W(0x45).B(3).Name("word").W(0x46).B(5).Name("flag").W(0x48).B(4)
                       .Name("buf").W(0x50).B(17).Name("skip").W(0x60).B(1).Name("far").W(0x100).B(3));
    // Both ends belong to the excluded range, so 20H and 21H each list as dashes.
    recs.push_back(Rec(0xCA).W(0x20).W(0x21));
    LoadDebug(recs);

    // A jump to its own address reads $, but a call to itself gets a label. Targets named in the
    // debug file use that name; others become L and four hex digits.
    std::vector<uint16_t> words = {
        0x0F05,  // 00 MOV A, 5H
        0x2800,  // 01 JMP start
        0x2802,  // 02 JMP $
        0x2003,  // 03 CALL to itself: a label before its own line
        0x2018,  // 04 CALL into the NOP run below
        0x0753,  // 05 MOV A, buf[3]
        0x0745,  // 06 MOV A, count
    };
    words.insert(words.end(), 10, 0x0000);  // 07-10
    words.push_back(0x0F01);                 // 11 MOV A, 1H (the source line of 00 again)
    words.insert(words.end(), 12, 0x0000);  // 12-1D
    words.push_back(0x8705);                 // 1E LMOV A, [0105H]
    words.push_back(0x0001);
    words.push_back(0x0F07);                 // 20, 21 excluded
    words.push_back(0x0000);
    words.push_back(0x2018);                 // 22 CALL L0018 again
    words.insert(words.end(), 3, 0x0000);

    const std::string file = T + ";file " + dir_ / "main.asm";
    std::vector<std::string> expect = {
        T + "include QXT.inc",
        T + "start:",
        T + "@CODE .SECTION 'CODE'",
        file,
        T + ";1\t; demo",
        T + ";2\tstart:",
        T + ";3\t MOV A, 5",
        "0000\t0F05\tMOV A, 5H",
        file,
        T + ";4\t",
        T + ";5\t JMP start",
        "0001\t2800\tJMP start",
        "0002\t2802\tJMP $",
        T + "L0003:",
        "0003\t2003\tCALL L0003",
        "0004\t2018\tCALL L0018",
        "0005\t0753\tMOV A, buf[3]",
        "0006\t0745\tMOV A, count",
    };
    for (int a = 7; a <= 0x10; ++a) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04X\t0000\tnop", a);
        expect.push_back(buf);
    }
    // The run from 12H to 1DH has 12 nops and collapses as a whole, but the call to 18H needs a
    // line for its label. So 0018 alone is listed, between two org lines, although the parts on
    // either side have only 6 and 5 nops.
    std::vector<std::string> rest = {
        "0011\t0F01\tMOV A, 1H",
        T + "org\t018h",
        T + "L0018:",
        "0018\t0000\tnop",
        T + "org\t01eh",
        "001E\t8705\tLMOV A, [0105H]",  // above a variable that cannot be indexed
        T + "\t----",
        T + "\t----",
        "0022\t2018\tCALL L0018",
        T + "data .SECTION 'DATA'",
        T + "count DB DUP (?) ; count",
        T + "word DB 2 DUP (?) ; word",
        T + "flag DB DUP (?)",
        T + "buf DB DUP (?) ; buf",
        T + "far DB DUP (?) ; far",
    };
    expect.insert(expect.end(), rest.begin(), rest.end());
    EXPECT_EQ(Open(words), expect);

    // The host's view of it: the line of each address, and which lines are comments.
    EXPECT_EQ(doc_->LineOfAddress(0x00), 7);
    EXPECT_EQ(doc_->LineOfAddress(0x18), 31);
    EXPECT_EQ(doc_->LineOfAddress(0x1D), 32);  // the org line of the run
    EXPECT_EQ(doc_->LineOfAddress(0x20), 34);  // excluded words keep their addresses
    EXPECT_EQ(doc_->LineOfAddress(0x1F), -1);  // the second word of a long instruction
    ASSERT_EQ(doc_->lineInfo().size(), 37u);  // the data section has no records
    EXPECT_EQ(doc_->lineInfo()[1].comment, 0);
    EXPECT_EQ(doc_->lineInfo()[3].comment, 1);
    EXPECT_EQ(doc_->lineInfo()[4].comment, 1);
    EXPECT_EQ(doc_->lineInfo()[7].comment, 0);

    // Saved: every line with a carriage return and a line feed.
    ASSERT_TRUE(doc_->SaveListing(dir_ / "p.lst"));
    std::string saved = dir_.Read("p.lst");
    // SaveListing ends the last line too, where SaveText puts the pair only between lines.
    std::string joined;
    for (const std::string& l : expect) joined += l + "\r\n";
    EXPECT_EQ(saved, joined);

    // Reset keeps the buffer's lines but forgets the rest.
    doc_->ResetListing();
    EXPECT_EQ(doc_->LineOfAddress(0), -1);
    EXPECT_EQ(doc_->wordCount(), 0);
    EXPECT_EQ(doc_->GetLineCount(), int(expect.size()));
}

TEST_F(Listing, TaskFilesThatCannotBeReadLeaveTheBufferAlone) {
    doc_ = disview::GetDisview();
    EXPECT_FALSE(doc_->OnOpenDocument(dir_ / "missing.tsk"));
    EXPECT_EQ(doc_->GetLineCount(), 1);
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int32_t words;
    };
    std::string wrongMagic = Task({1, 2});
    wrongMagic[0] = 'X';
    std::string big(16384 / 2, '\0');
    // Three words need 38 bytes, so a cut at 36 keeps the header whole but loses the last word. An
    // odd size is accepted and the spare byte ignored: 5 bytes give 2 words. The 8192 words of the
    // chunk case are 16384 bytes.
    const Case cases[] = {
        {"short header", Task({1, 2}).substr(0, 20), false, 0},
        {"wrong magic", wrongMagic, false, 0},
        {"image shorter than its size", Task({1, 2, 3}).substr(0, 36), false, 0},
        {"odd byte count", Task({0x0F05, 0x0F06}, 1), true, 2},
        {"exactly one chunk", Task(std::vector<uint16_t>(8192, 0x0F01)), true, 8192},
        {"empty image", Task({}), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("c.tsk", c.bytes);
        // One document takes all the cases, so a load that failed must not stop a later one from
        // succeeding.
        EXPECT_EQ(doc_->LoadTaskFile(dir_ / "c.tsk"), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(doc_->wordCount(), c.words);
        }
    }
    dir_.Write("c.tsk", Task({}));
    doc_ = disview::GetDisview();
    ASSERT_TRUE(doc_->OnOpenDocument(dir_ / "c.tsk"));
    EXPECT_EQ(doc_->GetLineCount(), 2);
    EXPECT_EQ(doc_->GetLineText(0), T + "include QXT.inc");
    EXPECT_EQ(doc_->GetLineText(1), T + "data .SECTION 'DATA'");
    // A document never opened saves one empty line.
    doc_ = disview::GetDisview();
    ASSERT_TRUE(doc_->SaveListing(dir_ / "e.lst"));
    EXPECT_EQ(dir_.Read("e.lst"), "\r\n");
}

TEST_F(Listing, TheHostDecodesTheImageWhenItAsks) {
    static int calls = 0;
    disview::SetFntNeedToEncode([] { return int32_t(1); });
    disview::SetFntDecode([](uint16_t* w, int32_t n) {
        ++calls;
        // 0005H becomes 0F05H here. A second pass over the same words would turn it back, so the
        // listed MOV also depends on a single call.
        for (int32_t i = 0; i < n; ++i) w[i] ^= 0x0F00;
    });
    std::vector<std::string> lines = Open({0x0005});
    disview::SetFntNeedToEncode(nullptr);
    disview::SetFntDecode(nullptr);
    EXPECT_EQ(calls, 1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "0000\t0F05\tMOV A, 5H");
}

TEST_F(Listing, AFormatFileThatCannotBeFoundLeavesTheTable) {
    // This fills the instruction table, which outlives the document. The next open finds no format
    // file and still decodes by it, though its include line takes the new chip name.
    Open({0x0F05});
    chip_.m_sMcuName = "NOSUCH";
    std::vector<std::string> lines = Open({0x0F05});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], T + "include NOSUCH.inc");
    EXPECT_EQ(lines[1], "0000\t0F05\tMOV A, 5H");
    disview::InstructionTable().clear();
    // With no forms, words list as dc, but 8705H still takes the next word with it: 0001H is the
    // upper half, giving 00018705H behind a leading 0.
    lines = Open({0x0F05, 0x8705, 0x0001});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "0000\t0F05\tdc\t00F05H");
    EXPECT_EQ(lines[2], "0001\t8705\tdc\t000018705H");
}

TEST(InstructionText, FirstWordAgainstTheKeywords) {
    struct Case {
        const char* text;
        bool is;
    };
    // The first word must match a keyword whole, in either case: movx fails although it begins
    // with mov, and a label in front hides the instruction.
    const Case cases[] = {
        {"   \t ", false}, {"", false}, {"  ; mov a, 5", false}, {"movx a, 5", false}, {"\tMOV A, 5", true},
        {"\t sNz [5].1", true}, {"jmp", true}, {"label: mov a, 5", false}, {"TABRDL [5]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(CDisview::IsInstructionLine(c.text), c.is) << c.text;
}

TEST(TextBuffer, LoadTextEndsLinesAtEveryKindOfLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        bool irregular;
    };
    // The NUL case passes the length 6, since a string made from the literal alone would end at
    // the NUL.
    const Case cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}, false},
        {"CR LF at the end", "a\r\n", {"a", ""}, false},
        {"empty file", "", {""}, false},
        {"LF alone", "a\nb\n", {"a", "b", ""}, true},
        {"CR alone", "a\rb", {"a", "b"}, true},
        {"CR CR LF", "a\r\r\nb", {"a", "b"}, true},
        {"CR LF LF: the second LF is dropped", "a\r\n\nb", {"a", "b"}, true},
        {"a NUL cuts the line", std::string("a\0b\r\nc", 6), {"a", "c"}, false},
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("t.txt", c.bytes);
        disview::CDebugTextBuffer b;
        ASSERT_TRUE(b.LoadText(dir / "t.txt"));
        std::vector<std::string> got;
        for (int i = 0; i < b.GetLineCount(); ++i) got.push_back(b.GetLineText(i));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(b.irregularLineEnds(), c.irregular);
        EXPECT_EQ(b.lineEndStyle(), 2);
        EXPECT_TRUE(b.initialised());
    }
    disview::CDebugTextBuffer b;
    EXPECT_FALSE(b.LoadText(dir / "missing.txt"));
    EXPECT_FALSE(b.LoadText(dir.path()));
}

TEST(TextBuffer, SaveTextPutsCrLfBetweenLinesAndKeepsABackupWhenAsked) {
    bltest::TempDir dir;
    disview::CDebugDoc doc;
    disview::CDebugTextBuffer b(&doc);
    b.InitEmpty(0);
    b.SetLineText(0, "first");
    b.SetLineText(2, "third");  // line 1 comes in between, empty
    EXPECT_EQ(b.GetLineCount(), 3);
    EXPECT_EQ(b.GetLineText(1), "");
    EXPECT_EQ(b.GetLineText(7), "");
    // Set by hand so that the save has a flag to clear, which it reaches through the buffer's
    // MarkModified.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(b.SaveText(dir / "o.txt"));
    EXPECT_EQ(dir.Read("o.txt"), "first\r\n\r\nthird");
    EXPECT_FALSE(doc.IsModified());

    b.SetLineText(0, "a much longer first line than before");
    b.SetLineTail(2, "RD!", 3);
    b.EnsureLineCount(2);  // already more
    EXPECT_EQ(b.GetLineCount(), 3);
    b.EnsureLineCount(5);
    EXPECT_EQ(b.GetLineCount(), 5);
    b.SetKeepBackup(true);
    ASSERT_TRUE(b.SaveText(dir / "o.txt"));
    // Five lines take four CR LF pairs, and as the last two lines are empty the file ends with two
    // of them.
    EXPECT_EQ(dir.Read("o.txt"), "a much longer first line than before\r\n\r\nthiRD!\r\n\r\n");
    // The first save made no backup; the second moved that file aside before putting the new one
    // in its place.
    EXPECT_EQ(dir.Read("o.txt.bak"), "first\r\n\r\nthird");
    // Nothing but the target and its backup is left in the folder.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
    // A folder that cannot be written: false, the target as it was.
    EXPECT_FALSE(b.SaveText(dir / "nofolder/o.txt"));
    // Read back, the lines are the same.
    disview::CDebugTextBuffer r;
    ASSERT_TRUE(r.LoadText(dir / "o.txt"));
    // The empty fifth line comes back because LoadText adds a line after the final CR LF.
    ASSERT_EQ(r.GetLineCount(), 5);
    EXPECT_EQ(r.GetLineText(2), "thiRD!");
}

} // namespace
