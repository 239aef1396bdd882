// The listing merge: the C lines that the "#line" marks name go into the embedded assembler's
// listing, paged with the compiler's header.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asmrun.h"
#include "kccasm/merge.h"
#include "platform/fs.h"

namespace {

class Merge : public ::testing::Test {
protected:
    bltest::TempDir dir_;
};

TEST_F(Merge, CLinesGoInFrontOfTheirCode) {
    std::string c = dir_.Write("m.c", "int x;\n  void f(void)\n{\n\tx = 1;\n}\n");
    std::string text = "#line 2 \"" + c + "\"\n"
                       "prog .section 'CODE'\n"
                       "#pragma debug scope 1 0\n"
                       "_f: nop\n"
                       "#line 4\n"
                       " mov a, 1\n"
                       "#line 4\n"
                       " ret\n";
    kccasmtest::AsmRun r = kccasmtest::Assemble(dir_, text, {.listing = true});
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    ASSERT_FALSE(r.listing.empty());
    // The assembler's listing as the driver has it written: into a copy beside the listing.
    std::filesystem::rename(dir_ / "t.lst", dir_ / ".t.lst-copy.tmp");
    kccasm::MergeListingStep(dir_ / ".t.lst-copy.tmp", dir_ / "t.lst");
    std::string merged = dir_.Read("t.lst");
    EXPECT_FALSE(plat::FileExists(dir_ / ".t.lst-copy.tmp"));
    // The compiler's header names the C file; the assembler's own header is gone.
    EXPECT_EQ(merged.rfind("\"File: t.c", 0), 0u) << merged;
    EXPECT_EQ(merged.find("File: t_asm_.c"), std::string::npos) << merged;
    // Each C line once, without its leading blanks, before its code; no #line or #pragma lines.
    size_t l2 = merged.find("\n;   2: void f(void)\n");
    size_t code = merged.find("_f: nop");
    size_t l4 = merged.find("\n;   4: x = 1;\n");
    size_t ret = merged.find(" ret");
    ASSERT_NE(l2, std::string::npos) << merged;
    ASSERT_NE(l4, std::string::npos) << merged;
    EXPECT_LT(l2, code);
    EXPECT_LT(code, l4);
    EXPECT_LT(l4, ret);
    EXPECT_EQ(merged.find("x = 1;", l4 + 10), std::string::npos) << merged;
    EXPECT_EQ(merged.find("#line"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("#pragma"), std::string::npos) << merged;
    EXPECT_NE(merged.find("\n0 Errors\n"), std::string::npos) << merged;
}

TEST_F(Merge, PagesEverySixtyTwoLines) {
    std::string copy = "\"File: x  header\n\n";
    for (int i = 0; i < 130; ++i) copy += "   " + std::to_string(i + 1) + "  0000           nop\n";
    dir_.Write("p.lst.1", copy);
    ASSERT_EQ(kccasm::MergeListing(dir_ / "p.lst.1", dir_ / "p.lst"), 1);
    std::string merged = dir_.Read("p.lst");
    EXPECT_EQ(merged.rfind("\"File: p.c", 0), 0u) << merged;
    size_t ff1 = merged.find('\f');
    ASSERT_NE(ff1, std::string::npos);
    EXPECT_EQ(merged.compare(ff1 + 1, 10, "\"File: p.c"), 0);
    EXPECT_NE(merged.find("Page 2 \n\n", ff1), std::string::npos) << merged;
    EXPECT_NE(merged.find("Page 3 \n\n"), std::string::npos) << merged;
    // The header and the empty line after it count: 60 lines fit on the first page.
    EXPECT_LT(merged.find("60  0000"), ff1);
    EXPECT_GT(merged.find("61  0000"), ff1);
}

TEST_F(Merge, MissingFilesAndMissingSourceLines) {
    EXPECT_EQ(kccasm::MergeListing(dir_ / "none.1", dir_ / "none.lst"), 0);
    EXPECT_FALSE(plat::FileExists(dir_ / "none.lst"));
    // A C line past the end of its file ends the merged listing there.
    std::string c = dir_.Write("s.c", "one\n");
    dir_.Write("s.lst.1", "\"File: s\n\n   1  0000           nop\n   2  0000           #line 9 \"" + c +
                              "\"\n   3  0000           ret\n");
    ASSERT_EQ(kccasm::MergeListing(dir_ / "s.lst.1", dir_ / "s.lst"), 1);
    std::string merged = dir_.Read("s.lst");
    EXPECT_NE(merged.find("nop"), std::string::npos);
    EXPECT_EQ(merged.find("ret"), std::string::npos) << merged;
}

TEST_F(Merge, FetchSourceLine) {
    std::string a = dir_.Write("a.c", "a1\n  a2\na3\n"), b = dir_.Write("b.c", "b1\r\nb2\r\n");
    std::string line;
    EXPECT_EQ(kccasm::FetchSourceLine(3, a, &line), 1);
    EXPECT_EQ(line, "a3");
    EXPECT_EQ(kccasm::FetchSourceLine(2, "", &line), 1);  // the previous file, read again
    EXPECT_EQ(line, "a2");
    EXPECT_EQ(kccasm::FetchSourceLine(2, b, &line), 1);
    EXPECT_EQ(line, "b2");
    EXPECT_EQ(kccasm::FetchSourceLine(5, b, &line), 0);
    EXPECT_EQ(kccasm::FetchSourceLine(1, dir_ / "missing.c", &line), 0);
    kccasm::ResetSourceLines();
}

// The reader's lines: without their line end, CR LF read as LF, leading blanks and tabs dropped
// and inner ones kept, zero bytes and long lines whole, a last line without its end still a line.
TEST_F(Merge, LineReaderLines) {
    const std::string longLine(70000, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb", {"a", "b"}},
        {"  \t a b \r\n\r\n \t\n", {"a b ", "", ""}},
        {"x\ry\r\r\n", {"x\ry\r"}},
        {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
        {" " + longLine + "\nz\n", {longLine, "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const std::string path = dir_.Write("r.txt", c.text);
        kccasm::LineReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<std::string> got;
        std::string line;
        while (reader.Next(line)) got.push_back(line);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(reader.counter(), c.lines.size());
        EXPECT_FALSE(reader.Next(line));  // and stays at the end
        reader.Rewind();
        EXPECT_EQ(reader.counter(), 0u);
        if (!c.lines.empty()) {
            ASSERT_TRUE(reader.Next(line));
            EXPECT_EQ(line, c.lines[0]);
        }
    }
}

} // namespace
