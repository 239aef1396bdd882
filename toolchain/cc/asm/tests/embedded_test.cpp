// The embedded assembler on fixture texts: numbers, the expression table, conditionals, macros,
// the error lines, the object it leaves, and input it must refuse without a crash.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asmrun.h"
#include "platform/fs.h"
#include "platform/strings.h"

namespace {

using kccasmtest::AsmOptions;
using kccasmtest::AsmRun;

constexpr const char* kCode = "prog .section 'CODE'\n";
// An absolute section: its labels are numbers, so their values stand in the words.
constexpr const char* kAbs = "prog .section at 0 'CODE'\n";

class Embedded : public ::testing::Test {
protected:
    AsmRun Run(const std::string& text, const AsmOptions& o = {}) { return kccasmtest::Assemble(dir_, text, o); }
    // "Error(A%04d) <source> <line> : <text>\n"
    std::string ErrorLine(const AsmRun& r, int code, int line, const std::string& text) const {
        return plat::StrPrintf("Error(A%04d) %s %d : %s\n", code, r.source.c_str(), line, text.c_str());
    }
    bltest::TempDir dir_;
};

struct ValueCase {
    const char* expr;
    uint16_t word;
};

// Each value as a DC word (the chip's word mask is 0FFFFH).
TEST_F(Embedded, NumbersAndOperators) {
    const ValueCase cases[] = {
        {"0FFH", 255}, {"1010B", 10}, {"17O", 15}, {"12D", 12}, {"12", 12}, {"0ffh", 255},
        {"2+3*4", 14}, {"1 shl 2 + 1", 5}, {"16 shr 2 * 2", 8}, {"5 > 3 == 1", 1}, {"6 & 3 | 8", 10},
        {"1 | 2 ^ 3", 0}, {"!5 + 1", 0xFFFB}, {"not 0", 0xFFFF}, {"-3 + 5", 2}, {"7 mod 4", 3},
        {"low 1234h", 0x34}, {"high 1234h", 0x12}, {"mid 1234h", 0x23}, {"bank 1234h", 0},
        {"bank 2345h", 0x20}, {"bank 6000h", 0x60}, {"bank [1234h]", 0x12}, {"offset [5]", 5},
        {"(2 + 3) * 4", 20}, {"7 / 2", 3}, {"-7 / 2", 0xFFFD}, {"3 <= 3", 1}, {"3 != 3", 0},
        {"second - first", 1},
    };
    std::string text = kCode;
    text += "first: nop\nsecond: nop\n";
    for (const ValueCase& c : cases) text += std::string("        dc ") + c.expr + "\n";
    AsmRun r = Run(text);
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    std::vector<uint16_t> w = r.Words();
    ASSERT_EQ(w.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(w[i + 2], cases[i].word) << cases[i].expr;
}

struct ErrorCase {
    const char* line;
    int code;
    const char* text;
    int at = 2;  // the line it is reported on
};

// Each bad line alone after a section: its error line names the file and line 2.
TEST_F(Embedded, ErrorLines) {
    const ErrorCase cases[] = {
        {"dc 0x10", 43, "Non-digit in number"},
        {"dc 3 - first", 24, "Syntax error"},
        {"dc 2 * first", 39, "Constant expected"},
        {"dc (1 + ", 13, "Expression syntax error"},
        {"FOO 1", 10, "Unexpected symbol 'FOO'"},
        {"first: nop", 11, "Symbol already defined elsewhere 'first'", 3},
        {"else", 28, "ELSE without IF"},
        {"endif", 30, "ENDIF without IF"},
        {"db 1", 22, "DB can be used in data section only"},
        {"dbit", 21, "DBIT can be used in data section only"},
        {"page 5", 34, "Value out of range"},
        {"nop\norg 0", 33, "ORG overlay", 3},
        {"extern 5", 44, "EXTERN needs an identifier"},
        {"extern ext1 near", 47, "':' expected"},
        {"extern ext2 : long", 46, "Unknown data type"},
        {"errmessage 'stop here'", 56, "'stop here'"},
        {"jmp $30", 48, "Too many local labels"},
        {"rombank 3 prog", 50, "Bank out of range"},
        {"jmp 2000", 34, "Value out of range"},
        {"#line x", 24, "Syntax error"},
        {"nop nop", 10, "Unexpected symbol 'nop'"},
        {"x dw 1", 10, "Unexpected symbol 'x'"},
        {"local db 1", 10, "Unexpected symbol 'local'"},
    };
    for (const ErrorCase& c : cases) {
        AsmRun r = Run(std::string(kCode) + c.line + "\nfirst: nop\n");
        EXPECT_EQ(r.result.errors, 1u) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(ErrorLine(r, c.code, c.at, c.text)), std::string::npos) << c.line << "\n" << r.out;
        EXPECT_TRUE(r.object.empty()) << c.line;
    }
}

TEST_F(Embedded, Conditionals) {
    AsmRun r = Run(std::string(kCode) + "first: nop\n"
                   "if 1\n dc 1\nelse\n dc 2\nendif\n"
                   "if 0\n dc 3\nelseif 1\n dc 4\nelse\n dc 5\nendif\n"
                   "ifdef first\n dc 6\nendif\nifndef nothing\n dc 7\nendif\n"
                   "ife 0\n dc 8\nendif\nifb\n dc 9\nendif\nifnb x\n dc 10\nendif\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    EXPECT_EQ(r.Words(), (std::vector<uint16_t>{0, 1, 4, 6, 7, 8, 9, 10}));

    r = Run(std::string(kCode) + "if 1\nelse\nelse\nendif\n");
    EXPECT_NE(r.out.find(ErrorLine(r, 29, 4, "ELSE after ELSE")), std::string::npos) << r.out;

    std::string deep = kCode;
    for (int i = 0; i < 16; ++i) deep += "if 1\n";
    for (int i = 0; i < 16; ++i) deep += "endif\n";
    r = Run(deep);
    EXPECT_EQ(r.result.errors, 1u) << r.out;
    EXPECT_NE(r.out.find(ErrorLine(r, 27, 17, "IF too deep")), std::string::npos) << r.out;

    r = Run(std::string(kCode) + "if 1\n nop\n");
    EXPECT_NE(r.out.find("Open conditional"), std::string::npos) << r.out;
}

TEST_F(Embedded, Macros) {
    // Parameters match in any case; each call gets its own local label; an argument of three
    // tokens goes in whole.
    AsmRun r = Run(std::string(kAbs) +
                   "twice macro Val\n local again\nagain: dc VAL\n jmp again\n endm\n"
                   " twice 1+2\n twice 7\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    EXPECT_EQ(r.Words(), (std::vector<uint16_t>{3, 0x2800, 7, 0x2802}));

    r = Run(std::string(kCode) + "one macro a\n dc a\n endm\n one 1, 2\n");
    EXPECT_NE(r.out.find(ErrorLine(r, 18, 5, "Wrong number for parameters")), std::string::npos) << r.out;

    r = Run(std::string(kCode) + "bad macro a, A\n endm\n");
    EXPECT_NE(r.out.find("Duplicated MACRO argument"), std::string::npos) << r.out;

    r = Run(std::string(kCode) + "open macro\n nop\n");
    EXPECT_NE(r.out.find("End of file encountered in MACRO definition"), std::string::npos) << r.out;

    // A macro that calls itself stops at the tenth level.
    r = Run(std::string(kCode) + "self macro\n self\n endm\n self\n");
    EXPECT_NE(r.out.find("MACRO too deep"), std::string::npos) << r.out;
    EXPECT_EQ(r.result.errors, 1u);
}

TEST_F(Embedded, NamesAndLabels) {
    // Mnemonics in any case; labels as written; $n within one block of local labels; names
    // that differ after their 31st character are one name.
    std::string longA(40, 'a'), longB = std::string(31, 'a') + "bbbbbbbbb";
    AsmRun r = Run(std::string(kAbs) +
                   "Loop: NOP\nLOOP: Nop\n jmp Loop\n jmp LOOP\n"
                   "$5: nop\n jmp $5\nnext: nop\n jmp $5\n$5: nop\n" +
                   longA + ": dc " + longB + "\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    std::vector<uint16_t> w = r.Words();
    ASSERT_EQ(w.size(), 10u);
    EXPECT_EQ(w[2], 0x2800);
    EXPECT_EQ(w[3], 0x2801);
    EXPECT_EQ(w[5], 0x2804);  // the $5 before "next"
    EXPECT_EQ(w[7], 0x2808);  // the fresh $5 after it
    EXPECT_EQ(w[9], 9);
}

TEST_F(Embedded, ForwardReferencesAndEquates) {
    AsmRun r = Run(std::string(kCode) + "x equ 5\n dc x\n jmp later\nlater: ret\nx equ 6\n");
    EXPECT_EQ(r.result.errors, 1u);
    EXPECT_NE(r.out.find(ErrorLine(r, 19, 6, "Redefined EQU")), std::string::npos) << r.out;
    r = Run(std::string(kAbs) + "x equ 5\n dc x\n jmp later\nlater: ret\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    EXPECT_EQ(r.Words(), (std::vector<uint16_t>{5, 0x2802, 3}));
    // The pass-2 patch left every record's checksum right.
    for (const kccasmtest::ObjRecord& rec : r.records) EXPECT_NE(rec.type, 0);
}

TEST_F(Embedded, SectionsAndBanks) {
    // A section named only by a bank directive needs an external of its name with '_' in front.
    AsmRun r = Run(std::string(kCode) + " rombank 0 @f\n extern _f : near\n nop\n");
    EXPECT_EQ(r.result.errors, 0u) << r.out;
    // The compiler's own form of the directive, as it writes it for "#pragma rombank".
    r = Run("#pragma rombank 0 @f, @h\n" + std::string(kCode) + " extern _f : near\n extern _h : near\n nop\n");
    EXPECT_EQ(r.result.errors, 0u) << r.out;
    r = Run("#pragma rombank @f\n" + std::string(kCode) + " nop\n");
    EXPECT_NE(r.out.find("Syntax error"), std::string::npos) << r.out;
    r = Run(std::string(kCode) + " rombank 0 @g\n nop\n");
    EXPECT_NE(r.out.find("Error(A0051) " + r.source + " : Section Undefined in ROMBANK directive\n"),
              std::string::npos) << r.out;
    // A declared section whose bank differs.
    r = Run(std::string(kCode) + " nop\n rombank 0 prog\n");
    EXPECT_NE(r.out.find(ErrorLine(r, 54, 3, "ROMBANK/RAMBANK should be defined before SECTION is declared")),
              std::string::npos) << r.out;

    // A common section starts over at every declaration; data past 256 bytes is refused.
    r = Run("c1 .section common 'DATA'\n db 1\nc1 .section common 'DATA'\n db 2, 3\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    std::vector<kccasmtest::ObjRecord> data = r.Of(0xA0);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].payload.substr(1, 2), std::string("\0\0", 2));
    EXPECT_EQ(data[1].payload.substr(1, 2), std::string("\0\0", 2));
    r = Run("d .section 'DATA'\n db 200 dup (0)\n db 100 dup (0)\n");
    EXPECT_NE(r.out.find(ErrorLine(r, 35, 3, "RAM-space limit exceeded")), std::string::npos) << r.out;
    r = Run("d .section 'DATA'\n db 131071 dup (0)\n");
    EXPECT_NE(r.out.find(ErrorLine(r, 36, 2, "ROM-space limit exceeded")), std::string::npos) << r.out;
    // db 5 dup (1, 2) takes 10 bytes.
    r = Run("d .section 'DATA'\n db 5 dup (1, 2)\nafter db 7\n" + std::string(kCode) + " dc offset after\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    ASSERT_EQ(r.Of(0x9C).size(), 1u);
    EXPECT_EQ(r.Of(0x9C)[0].payload.substr(r.Of(0x9C)[0].payload.size() - 2), std::string("\x0a\0", 2));
    // OFFSET of a bit names the byte that holds it.
    r = Run("d .section 'DATA'\n db ?, ?\nflag dbit\n" + std::string(kCode) + " dc offset flag\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    ASSERT_EQ(r.Of(0x9C).size(), 1u);
    EXPECT_EQ(r.Of(0x9C)[0].payload.substr(r.Of(0x9C)[0].payload.size() - 2), std::string("\x02\0", 2));
}

TEST_F(Embedded, Listing) {
    AsmRun r = Run(" extern far : near\n" + std::string(kCode) +
                       " jmp far\n"
                       " .listmacro\n"
                       "inner macro\n nop\n endm\n"
                       "outer macro\n inner\n endm\n"
                       " outer\n"
                       " .nolist\n"
                       " dc 0x1\n"
                       " .list\n"
                       "d .section 'DATA'\n"
                       " db 1,2,3,4\n",
                   {.listing = true});
    ASSERT_EQ(r.result.errors, 1u) << r.out;
    const std::string& l = r.listing;
    // The page header names the assembly text, the last line counts the errors.
    EXPECT_EQ(l.rfind("\"File: t_asm_.c", 0), 0u) << l;
    EXPECT_EQ(l.substr(l.size() - 21), "04\n\n\n        1 Errors") << l;
    // Line, location, values, mark (E: an external), nesting mark, the line as read.
    EXPECT_NE(l.find("   3  0000  2800     E   jmp far\n"), std::string::npos) << l;
    EXPECT_NE(l.find("  11  0001            1  inner\n  11  0001  0000      2  nop\n"), std::string::npos) << l;
    EXPECT_NE(l.find("  16  0000  01 02        db 1,2,3,4\n            03 04\n"), std::string::npos) << l;
    // An unlisted statement's error still reaches the error output, not the listing.
    EXPECT_NE(r.out.find(ErrorLine(r, 43, 13, "Non-digit in number")), std::string::npos) << r.out;
    EXPECT_EQ(l.find("Non-digit"), std::string::npos) << l;
    EXPECT_EQ(l.find("dc 0x1"), std::string::npos) << l;

    // With page 10 a header stands before every tenth line.
    std::string text = std::string(kCode) + " page 10\n";
    for (int i = 0; i < 25; ++i) text += " nop\n";
    r = Run(text, {.listing = true});
    size_t headers = 0;
    for (size_t p = r.listing.find("\"File:"); p != std::string::npos; p = r.listing.find("\"File:", p + 1)) ++headers;
    EXPECT_EQ(headers, 3u) << r.listing;
    EXPECT_NE(r.listing.find("\f\"File: t_asm_.c"), std::string::npos);
}

TEST_F(Embedded, TooManyErrors) {
    std::string text = kCode;
    for (int i = 0; i < 40; ++i) text += "dc 0x1\n";
    AsmRun r = Run(text);
    size_t count = 0;
    for (size_t p = r.out.find("Non-digit"); p != std::string::npos; p = r.out.find("Non-digit", p + 1)) ++count;
    EXPECT_EQ(count, 30u);
    EXPECT_NE(r.out.find("Too many errors"), std::string::npos) << r.out;
    EXPECT_TRUE(r.object.empty());
}

// Input the assembler must refuse or take whole: never a crash, never a partial object.
TEST_F(Embedded, BadInput) {
    // A statement far longer than the line buffer and an over-deep expression.
    std::string longLine = std::string(kCode) + " dc 1";
    for (int i = 0; i < 3000; ++i) longLine += ",1";
    longLine += "\n";
    AsmRun r = Run(longLine);
    EXPECT_FALSE(r.result.fatal);
    EXPECT_TRUE(r.result.errors == 0 || r.object.empty()) << r.out;

    std::string deep = std::string(kCode) + " dc " + std::string(400, '(') + "1" + std::string(400, ')') + "\n";
    r = Run(deep);
    EXPECT_NE(r.out.find("Cross Assembler internal stack overflow"), std::string::npos) << r.out;
    EXPECT_TRUE(r.object.empty());

    r = Run(std::string(kCode) + " foo bar baz\n blah 1, 2\n \x01\x02\x7f\n");
    EXPECT_EQ(r.result.errors, 3u) << r.out;
    EXPECT_TRUE(r.object.empty());

    // A missing include file is fatal and leaves nothing behind.
    r = Run(std::string(kCode) + " include \"missing.inc\"\n");
    EXPECT_TRUE(r.result.fatal);
    EXPECT_NE(r.out.find("Error(A4005) : Unable to find file '"), std::string::npos) << r.out;
    EXPECT_TRUE(r.object.empty());
    EXPECT_FALSE(plat::FileExists(dir_ / "t_asm.tmp"));
    EXPECT_FALSE(plat::FileExists(dir_ / "t_asm.tbn"));
}

// Bytes of every value, and fragments of statements cut anywhere: errors at most, no crash, no
// object left with errors.
TEST_F(Embedded, GarbageInput) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const char* pieces[] = {"dc ", "db ", "(", ")", "[", "]", "$", "$3", "'", "\"", ",", ":", " macro", " endm",
                            "if ", "endif", "#line ", "#pragma debug ", "scope ", "struct_begin ", " .section ",
                            "'DATA'", "bank ", "offset ", "0FFH", "x", " dup ", "\n", "\n", "\n", "\x01", "\xff",
                            "jmp ", "mov a, ", "include ", "local ", " proc", " endp", "extern ", "public "};
    for (int round = 0; round < 12; ++round) {
        std::string text = kCode;
        for (int i = 0; i < 300; ++i) {
            if (next() % 4 == 0) text.push_back(static_cast<char>(next() & 0xFF));
            else text += pieces[next() % std::size(pieces)];
        }
        AsmRun r = Run(text);
        EXPECT_TRUE(r.result.errors == 0 || r.object.empty()) << round;
        EXPECT_FALSE(plat::FileExists(dir_ / "t_asm.tmp"));
    }
}

TEST_F(Embedded, BadChipFile) {
    dir_.Write("BAD.fmt", "%microcomputer\nversion 1\nbogus line\n");
    kccasm::AssemblyJob job;
    job.source = dir_.Write("t_asm_.c", " nop\n");
    job.object = dir_ / "t.obj";
    job.base = dir_ / "t";
    job.chipFile = dir_ / "BAD.fmt";
    job.chipName = "BAD";
    std::string out;
    kccasm::AssemblyResult r = kccasm::Assemble(job, [&out](std::string_view t) { out.append(t); });
    EXPECT_TRUE(r.fatal);
    EXPECT_EQ(out, "Error(A4007) : Bad instruction format file\n");
    EXPECT_FALSE(plat::FileExists(job.object));
}

} // namespace
