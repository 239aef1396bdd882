/*
 * Checks how assembled lines become listing text and how that text becomes a paged file. A
 * CodeColumn holds a line's values, FormatListingLine and AppendListingLine lay them out beside
 * the source, and ListingFile cuts the result into pages under a header. ListedLines stores the
 * same input for later, and its Reader hands it to ListingFile::Listed. The longer tests write one
 * file from kept lines and one from text formatted at once, then compare the two. A ListingFile
 * goes through Open, Configure, its lines, an optional Summary and then Commit.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "mnemox/listing.h"
#include "testing/tempdir.h"

namespace {

using namespace mnemox;

// Columns counted from 0: the line number fills 0-3, the address 6-9, values start at 12, flag and
// marker stand at 21 and 22, and the source starts at 24. An empty CodeColumn leaves its columns
// blank, so the source does not move.
TEST(AsmListing, LineLayoutAndContinuations) {
    CodeColumn none;
    EXPECT_EQ(FormatListingLine(12, 0x1A, none, ' ', ' ', "NOP\n"), "  12  001A              NOP\n");
    CodeColumn one;
    one.Add(0x0F12);
    EXPECT_EQ(FormatListingLine(3, 0, one, 'R', '2', "x\n"), "   3  0000  0F12     R2 x\n");
    // The first row has room for two bytes; the other eight go on a continuation row that starts
    // at column 12 and carries no source.
    CodeColumn ten;
    ten.SetBytes(true);
    for (uint16_t i = 1; i <= 10; ++i) ten.Add(i);
    EXPECT_EQ(FormatListingLine(1, 0, ten, ' ', ' ', "DB\n"),
              "   1  0000  01 02       DB\n"
              "            03 04 05 06 07 08 09 0A\n");
    // A repeat group prints its count in hex and an opening bracket in the first row, its items
    // and the closing bracket on rows below. The 9 added after CloseRepeat gets a row of its own.
    CodeColumn dup;
    dup.SetBytes(true);
    dup.OpenRepeat(5);
    dup.Add(1);
    dup.Add(2);
    dup.CloseRepeat();
    dup.Add(9);
    EXPECT_EQ(FormatListingLine(2, 4, dup, ' ', 'C', "D\n"),
              "   2  0004  0005[     C D\n"
              "            01 02\n"
              "            ]\n"
              "            09\n");
    CodeColumn later;
    later.Add(0x1111);
    later.OpenRepeat(2);
    later.Add(0x2222);
    later.CloseRepeat();
    // A five-digit line number pushes its own row one column right, while the continuation rows
    // still start at column 12. The address prints its low 16 bits, 0x12345 as 2345, and a source
    // without a line feed is given one.
    EXPECT_EQ(FormatListingLine(99999, 0x12345, later, ' ', ' ', "W"),
              "99999  2345  1111        W\n"
              "            0002[\n"
              "            2222\n"
              "            ]\n");
}

TEST(AsmListing, TheValueTableHasAFixedSize) {
    CodeColumn c;
    // Add returns false once the table is full, which ends the loop and leaves n as the number of
    // values taken.
    size_t n = 0;
    while (c.Add(static_cast<uint16_t>(n))) ++n;
    EXPECT_EQ(n + 2, CodeColumn::kMaxEntries);  // the group's repeat and item counts take two
    EXPECT_FALSE(c.OpenRepeat(2));
}

TEST(AsmListing, PagesStartEveryPageLengthLines) {
    bltest::TempDir dir;
    ListingFile f;
    ASSERT_TRUE(f.Open(dir / "p.lst"));
    f.Configure("\"File: %-12s  Assembler  %s      Page %d", "p.asm", "V", 10);
    // Ten lines to a page: l1-l10, l11-l20, and a third page holding l21 alone.
    for (int i = 1; i <= 21; ++i) ASSERT_TRUE(f.Line("l" + std::to_string(i) + "\n"));
    // Nothing is in place before the commit.
    EXPECT_EQ(dir.Read("p.lst"), "");
    ASSERT_TRUE(f.Summary(2, 1));
    ASSERT_TRUE(f.Commit());
    std::string t = dir.Read("p.lst");
    const std::string h1 = "\"File: p.asm         Assembler  V      Page 1\n\n";
    EXPECT_EQ(t.substr(0, h1.size() + 3), h1 + "l1\n");
    EXPECT_NE(t.find("l10\n\f\"File: p.asm         Assembler  V      Page 2\n\nl11\n"), std::string::npos);
    EXPECT_NE(t.find("l20\n\f\"File: p.asm         Assembler  V      Page 3\n\nl21\n"), std::string::npos);
    // The summary comes after two blank lines and ends without a line feed.
    EXPECT_TRUE(t.ends_with("l21\n\n\n        2 Errors, 1 Warnings")) << t;
    // A page number with a width, and one with text after it.
    for (const char* format : {"%s%s p%3d|", "%s %s p%d, end"}) {
        // With one line to a page the tenth line lands on page 10, so the number reaches two
        // digits: %3d pads it to " 10", a plain %d does not.
        ListingFile w;
        ASSERT_TRUE(w.Open(dir / "w.lst"));
        w.Configure(format, "w.asm", "V", 1);
        for (int i = 1; i <= 10; ++i) ASSERT_TRUE(w.Line("l\n"));
        ASSERT_TRUE(w.Commit());
        std::string text = dir.Read("w.lst");
        EXPECT_NE(text.find(std::string(format).ends_with("|") ? "\fw.asmV p 10|\n\nl\n" : "\fw.asm V p10, end\n\nl\n"),
                  std::string::npos)
            << text;
    }
}

// Kept lines, read back and formatted into the listing, give what each line formatted at once
// gives, page breaks among continuation lines included.
TEST(AsmListing, KeptLinesListAsFormattedAtOnce) {
    CodeColumn none, one, two, bytes, many, dup;
    one.Add(0x0F12);
    two.Add(0xB37B);
    two.Add(0x0002);
    bytes.SetBytes(true);
    bytes.Add(0x1FF);
    bytes.Add(7);
    many.SetBytes(true);
    for (uint16_t i = 0; i < 12; ++i) many.Add(static_cast<uint16_t>(i * 17));
    dup.OpenRepeat(3);
    dup.Add(1);
    dup.CloseRepeat();
    dup.Add(2);
    // Sources: a file's text read in place (each line right after the last), and lines from
    // elsewhere that change once added.
    const std::string file = " NOP\nlab: MOV A, 1\n DB 1, 2\n\n" + std::string(300, 'x') + "\n";
    std::vector<std::string_view> lines;
    // Each view takes in its line feed. The text has to end in one: otherwise find gives npos, e
    // wraps to 0 and the loop starts over from the beginning.
    for (size_t at = 0; at < file.size();) {
        size_t e = file.find('\n', at) + 1;
        lines.push_back(std::string_view(file).substr(at, e - at));
        at = e;
    }
    struct Row {
        uint32_t line;
        const CodeColumn* code;
        char flag, marker;
        int fileLine;  // -1: a changing buffer
        std::string text;
    };
    // Line numbers and sources do not simply run on: 5 is followed by 9, 100000 by 7, and the last
    // row goes back to the first line of the file text. Empty sources, a missing line feed and a
    // six-digit line number are among the rows too.
    const std::vector<Row> rows{
        {1, &none, ' ', ' ', 0, ""},     {2, &one, ' ', ' ', 1, ""},      {3, &two, 'R', ' ', 2, ""},
        {4, &bytes, 'R', ' ', 3, ""},    {5, &many, ' ', '1', 4, ""},     {9, &dup, ' ', 'C', -1, "D 3 DUP (1), 2"},
        {10, &one, ' ', ' ', -1, "no line feed"}, {11, &none, ' ', ' ', -1, ""}, {99999, &two, 'E', '+', -1, "W\n"},
        {100000, &many, ' ', ' ', -1, std::string(200, 'y') + "\n"},     {7, &one, ' ', ' ', 0, ""},
    };
    ListedLines kept;
    std::string changing;
    std::string expected;
    uint32_t expectedLines = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::string_view source = r.fileLine >= 0 ? lines[static_cast<size_t>(r.fileLine)] : std::string_view(changing = r.text);
        // The last argument tells Add whether the source stays in place. It is true for views into
        // file, which outlives kept, and false for the changing buffer.
        kept.Add(r.line, 0x100 + static_cast<uint32_t>(i), *r.code, r.flag, r.marker, source, r.fileLine >= 0);
        expectedLines += AppendListingLine(expected, r.line, 0x100 + static_cast<uint32_t>(i), *r.code, r.flag, r.marker, source);
        // Overwrites the buffer just handed to Add. A kept line that still pointed at it would
        // list as # characters and differ from expected, which was formatted before this.
        changing.assign(changing.size(), '#');
    }
    bltest::TempDir dir;
    const std::string header = "\"File: %-12s  Assembler  %s      Page %d";
    ListingFile got, want;
    ASSERT_TRUE(got.Open(dir / "got.lst"));
    ASSERT_TRUE(want.Open(dir / "want.lst"));
    for (ListingFile* f : {&got, &want}) f->Configure(header, "k.asm", "V", 4);
    // One reader serves both calls below and keeps its position, so the second call goes on with
    // the fourth row.
    ListedLines::Reader reader(kept);
    ASSERT_TRUE(got.Listed(reader, 3));
    ASSERT_TRUE(got.Listed(reader, static_cast<uint32_t>(rows.size() - 3)));
    ASSERT_TRUE(want.Lines(expected, expectedLines));
    // The count is of printed rows, continuation rows included and page headers left out.
    EXPECT_EQ(got.lineCount(), expectedLines);
    ASSERT_TRUE(got.Commit());
    ASSERT_TRUE(want.Commit());
    EXPECT_EQ(dir.Read("got.lst"), dir.Read("want.lst"));
    EXPECT_NE(dir.Read("want.lst").find(std::string(200, 'y')), std::string::npos);
}

// A listing long enough for its writing thread, kept lines and the caller's own lines among them:
// the file is the one written at once.
TEST(AsmListing, ALongListingIsWrittenWhole) {
    CodeColumn one, many;
    one.Add(0x4082);
    for (uint16_t i = 0; i < 5; ++i) many.Add(i);
    const std::string file = " MOV [V3], A\n";
    ListedLines kept;
    std::string expected;
    uint32_t expectedLines = 0;
    struct Step {
        uint32_t kept;      // kept lines first
        std::string text;   // then a line of the caller's
    };
    std::vector<Step> steps;
    uint32_t line = 0;
    // The 400 steps keep 67300 lines in all, 100 to 249 at a time, with one message line after
    // each group.
    for (int s = 0; s < 400; ++s) {
        Step st{static_cast<uint32_t>(100 + s % 150), {}};
        for (uint32_t k = 0; k < st.kept; ++k) {
            const CodeColumn& c = k % 17 == 0 ? many : one;
            ++line;
            kept.Add(line, line * 2, c, k % 5 == 0 ? 'R' : ' ', ' ', file, true);
            expectedLines += AppendListingLine(expected, line, line * 2, c, k % 5 == 0 ? 'R' : ' ', ' ', file);
        }
        st.text = "message " + std::to_string(s) + "\n";
        expected += st.text;
        ++expectedLines;
        steps.push_back(st);
    }
    bltest::TempDir dir;
    ListingFile got, want;
    ASSERT_TRUE(got.Open(dir / "got.lst"));
    ASSERT_TRUE(want.Open(dir / "want.lst"));
    for (ListingFile* f : {&got, &want}) f->Configure("Page %d", "m.asm", "V", 7);
    ListedLines::Reader reader(kept);
    for (const Step& st : steps) {
        ASSERT_TRUE(got.Listed(reader, st.kept));
        // text[8] is the first digit of the step number, after "message ". Odd digits go through
        // Line and even ones through Lines, so step 12 uses Line and step 25 uses Lines, and both
        // ways get mixed with kept lines.
        ASSERT_TRUE(st.text[8] % 2 ? got.Line(st.text) : got.Lines(st.text, 1));
    }
    ASSERT_TRUE(want.Lines(expected, expectedLines));
    ASSERT_TRUE(got.Summary(0, 0));
    ASSERT_TRUE(want.Summary(0, 0));
    ASSERT_TRUE(got.Commit());
    ASSERT_TRUE(want.Commit());
    std::string g = dir.Read("got.lst"), w = dir.Read("want.lst");
    // Guards the size of the test itself: a shorter listing might no longer reach the writing
    // thread.
    EXPECT_GT(w.size(), 2000000u);
    // Compared with == so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(g == w) << "sizes " << g.size() << " and " << w.size();
}

// Line numbers are counted up in their digits: across every widening, on both sides of eight
// digits, and after a number that does not follow the last one.
TEST(AsmListing, LineNumbersCountUpAcrossEveryWidth) {
    // Most starts lie a few below a power of ten, so counting up carries into a new digit: 95 runs
    // through 99 to 100 and on to 105.
    const uint32_t starts[] = {1, 8, 95, 995, 9995, 99995, 999995, 9999995, 99999995, 999999995, 4294967290u};
    for (uint32_t start : starts) {
        LineNumberText n;
        n.Set(start);
        EXPECT_EQ(n.text(), std::to_string(start));
        // Ten steps, but five from 4294967290, which ends exactly at the uint32_t maximum
        // 4294967295 and does not wrap to 0.
        for (uint32_t k = 1; k <= 5 + (start < 4294967290u ? 5 : 0); ++k) {
            n.Set(start + k);
            ASSERT_EQ(n.text(), std::to_string(start + k)) << "counted up from " << start;
        }
        // From 95 the count stands at 105, jumps back to 32 and then steps to 33, which shows that
        // counting resumes from the new digits.
        n.Set(start / 3 + 1);  // a jump
        EXPECT_EQ(n.text(), std::to_string(start / 3 + 1));
        n.Set(start / 3 + 2);
        EXPECT_EQ(n.text(), std::to_string(start / 3 + 2));
    }
}

} // namespace
