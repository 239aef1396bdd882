// The C front end's scanner over preprocessed text: token codes and spans, constants' types and
// values per dialect, escape decoding, line records, expansion markers, register-variable names
// and the lexical diagnostics with their positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "fedecls.h"
#include "feinternal.h"
#include "fespecs.h"
#include "fesymbols.h"
#include "fetokens.h"
#include "fetypes.h"

namespace fe = csense::fe;
namespace tk = csense::fe::tok;

namespace {

// ScanToken returns a code alone; the text, span and constant sit in scanner state shared by the
// whole front end. Each result is therefore copied into a record before the next call, so a test
// can look at earlier tokens after the scan has ended.
struct Tok {
    int code;
    std::string text;
    fe::SourceSpan span;
    fe::ConstantSym constant;
};

// Equality covers the line, both columns and the text, so a test can compare a whole list in one
// step and a surplus diagnostic fails it as surely as a missing one.
struct Diag {
    int line, start, end;
    std::string text;
    bool operator==(const Diag&) const = default;
};

class ScanTest : public ::testing::Test {
protected:
    // With an empty message file a lookup gives back the key itself, which is why the tests can
    // expect texts such as ERR_C_INVALIDOTC whatever the language.
    void SetUp() override {
        e.ClearAll();
        e.SetDialect(3);
        csense::SetMessageFile("");
    }
    void TearDown() override {
        e.ClearAll();
        e.SetDialect(3);
    }
    // Scans "#line 1 "t.c"" and the text; every token up to the end of input.
    std::vector<Tok> Scan(const std::string& text, bool marker = true) {
        std::FILE* f = std::tmpfile();
        std::string all = (marker ? "#line 1 \"t.c\"\n" : "") + text;
        std::fwrite(all.data(), 1, all.size(), f);
        std::rewind(f);
        // The error count starts again with each scan, but the engine's diagnostics do not: they
        // pile up until ClearAll. After two scans in one test ErrorCount speaks of the second
        // only, while Diags shows both.
        fe::ErrorCount() = 0;
        fe::Scan() = fe::ScanState{};
        fe::ResetSpecifiers();
        fe::BeginUnitDeclarations();
        fe::RestartScanner(f);
        // The file is closed before the first token is asked for, so this relies on RestartScanner
        // having read the whole input by the time it returns.
        std::fclose(f);
        std::vector<Tok> out;
        for (int code; (code = fe::ScanToken()) != 0;)
            out.push_back({code, std::string(fe::TokenText()), fe::Scan().tokenSpan, fe::Constant()});
        return out;
    }
    std::vector<Diag> Diags(int lines = 5) {
        std::vector<Diag> out;
        for (int l = 1; l <= lines; ++l) {
            if (!e.FindFirstLineDiagnostic("t.c", l)) continue;
            std::vector<Diag> line;
            Diag d{l, 0, 0, ""};
            int kind = 0;
            while (e.FindNextLineDiagnostic(&d.start, &d.end, &kind)) line.push_back(d);
            // The line walk yields ranges and kinds but no texts. Each text is fetched afterwards
            // by a lookup at the range's start column; the kind is dropped.
            for (Diag& x : line) e.GetDiagnosticAt("t.c", l, x.start, &x.text, nullptr);
            out.insert(out.end(), line.begin(), line.end());
        }
        return out;
    }
    csense::CIntelliSense& e = csense::Engine();
};

TEST_F(ScanTest, ConstantsTakeTheirTypeAndValueFromSuffixAndDialect) {
    struct Case {
        int dialect;
        const char* text;
        fe::ConstType type;
        uint32_t value;
        const char* key;  // the one diagnostic, or none
    };
    using T = fe::ConstType;
    // In dialect 3 int ends at 32767, so 40000 and 0x8000 become long, and values past 32 bits
    // stop at 0xFFFFFFFF. A wrong digit is reported yet still counted: 018 gives 1*8+8 = 16, while
    // the 2 in 0b102 adds nothing and leaves 4. Nine binary ones give 255, not 511. '\377' is
    // sign-extended. In dialect 0 int ends at 127 and unsigned long at 65535, so 200 is long and
    // 70000 is cut to 0xFFFF.
    const Case cases[] = {
        {3, "40000", T::LongInt, 40000, nullptr},
        {3, "40000u", T::UnsignedInt, 40000, nullptr},
        {3, "70000u", T::UnsignedLong, 70000, nullptr},
        {3, "100000L", T::LongInt, 100000, nullptr},
        {3, "3000000000", T::UnsignedLong, 3000000000u, nullptr},
        {3, "5ul", T::UnsignedLong, 5, nullptr},
        {3, "5LU", T::UnsignedLong, 5, nullptr},
        {3, "99999999999", T::UnsignedLong, 0xFFFFFFFFu, nullptr},
        {3, "0x7fff", T::Int, 0x7FFF, nullptr},
        {3, "0x8000", T::LongInt, 0x8000, nullptr},
        {3, "0xFFFFFFFFF", T::UnsignedLong, 0xFFFFFFFFu, nullptr},
        {3, "017", T::Int, 15, nullptr},
        {3, "018", T::Int, 16, "ERR_C_INVALIDOTC"},
        {3, "0b111111111", T::Int, 255, nullptr},
        {3, "0b102", T::Int, 4, "ERR_C_BINARYCONST2"},
        {3, "0b1u", T::UnsignedInt, 1, nullptr},
        {3, "'a'", T::Int, 'a', nullptr},
        {3, "'ab'", T::Int, 'a', "ERR_C_CHARTOOLONG"},
        {3, "''", T::Int, 0, nullptr},
        {3, "'\\377'", T::Int, 0xFFFFFFFFu, nullptr},
        {3, "L'x'", T::Int, 'x', nullptr},
        {0, "200", T::LongInt, 200, nullptr},
        {0, "200u", T::UnsignedInt, 200, nullptr},
        {0, "70000", T::UnsignedLong, 0xFFFF, nullptr},
        {1, "127", T::Int, 127, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The basic types, and so the constants' maxima, are made for the dialect at the reset.
        e.SetDialect(c.dialect);
        // The reset also drops the previous case's diagnostics; otherwise the check for exactly
        // one, or none, would count those too.
        e.ClearAll();
        auto toks = Scan(c.text);
        ASSERT_EQ(toks.size(), 1u);
        EXPECT_EQ(toks[0].code, tk::CONSTANT);
        EXPECT_EQ(toks[0].constant.type, c.type) << fe::ConstTypeName(toks[0].constant.type);
        EXPECT_EQ(toks[0].constant.value, c.value);
        auto d = Diags();
        if (c.key) {
            ASSERT_EQ(d.size(), 1u);
            EXPECT_EQ(d[0].text, c.key);
        } else {
            // The streamed text is evaluated only when the expectation fails, that is when d has
            // an element, so d[0] is not touched on an empty list.
            EXPECT_TRUE(d.empty()) << d[0].text;
        }
    }
}

TEST_F(ScanTest, FloatingAndStringConstants) {
    auto toks = Scan("1.5f 1.5L 1e5 .5 2. \"abc\" L\"abc\" \"a\\0b\"");
    ASSERT_EQ(toks.size(), 8u);
    EXPECT_EQ(toks[0].constant.type, fe::ConstType::Float);
    EXPECT_DOUBLE_EQ(toks[0].constant.real, 1.5);
    EXPECT_EQ(toks[1].constant.type, fe::ConstType::LongDouble);
    EXPECT_EQ(toks[2].constant.type, fe::ConstType::Double);
    EXPECT_DOUBLE_EQ(toks[2].constant.real, 1e5);
    EXPECT_DOUBLE_EQ(toks[3].constant.real, 0.5);
    EXPECT_DOUBLE_EQ(toks[4].constant.real, 2.0);
    // The wide literal gives the same type, length and text as the plain one: the L leaves no
    // trace in the constant, and the length 3 leaves out the terminator.
    for (int i : {5, 6}) {
        EXPECT_EQ(toks[i].code, tk::STRING);
        EXPECT_EQ(toks[i].constant.type, fe::ConstType::CharArray);
        EXPECT_EQ(toks[i].constant.length, 3);
        EXPECT_STREQ(toks[i].constant.text, "abc");
    }
    // The zero from \0 is dropped rather than stored, so the text goes on to the b instead of
    // ending after the a.
    EXPECT_STREQ(toks[7].constant.text, "ab");
    EXPECT_TRUE(Diags().empty());

    e.SetDialect(0);
    Scan("x = 1.5f;");
    // Both columns are inclusive and count from 1: in "x = 1.5f;" the constant starts at column 5
    // and its suffix stands at column 8.
    EXPECT_EQ(Diags(), (std::vector<Diag>{{1, 5, 8, "ERR_C_QOCNOTSUPPFLOAT"}}));
}

TEST_F(ScanTest, UnclosedLiteralsEndAtTheirLine) {
    auto toks = Scan("s = \"abc\nc = 'x\n");
    ASSERT_EQ(toks.size(), 6u);
    EXPECT_EQ(toks[2].code, tk::STRING);
    EXPECT_STREQ(toks[2].constant.text, "abc");
    EXPECT_EQ(toks[5].code, tk::CONSTANT);
    EXPECT_EQ(toks[5].constant.value, static_cast<uint32_t>('x'));
    // The range runs from the opening quote to the last character before the newline: "abc covers
    // columns 5 to 8 and 'x columns 5 to 6. Scanning resumes on the next line, which is how c, =
    // and 'x still come out as tokens.
    EXPECT_EQ(Diags(), (std::vector<Diag>{{1, 5, 8, "ERR_C_STRINGMISSQUOTE"}, {2, 5, 6, "ERR_C_CHARMISSQUOTE"}}));
    // Without a newline the quote is not a literal's start.
    toks = Scan("\"abc");
    ASSERT_EQ(toks.size(), 1u);
    EXPECT_EQ(toks[0].code, tk::IDENTIFIER);
}

TEST_F(ScanTest, EscapesDecode) {
    struct Case {
        const char* token;
        std::string decoded;
        int errors;
    };
    // The decoder keeps the quotes and the L prefix and rewrites only what lies between. \101 is
    // octal 65, an A; \x141 keeps its low byte 0x41, also an A. An unknown escape keeps its letter
    // and counts an error; \x without a hex digit yields nothing and counts one too.
    const Case cases[] = {
        {"\"\\101\"", "\"A\"", 0},     {"\"\\x41\"", "\"A\"", 0},      {"\"\\x141\"", "\"A\"", 0},
        {"\"\\q\"", "\"q\"", 1},       {"\"\\xg\"", "\"\"", 1},        {"\"a\\0b\"", "\"ab\"", 0},
        {"'\\n'", "'\n'", 0},          {"L\"\\t\"", "L\"\t\"", 0},      {"\"\\\\\\\"\"", "\"\\\"\"", 0},
        {"\"\\x\"", "\"\"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // The decoder is called directly here, not through Scan, so the count has to be cleared by
        // hand for each case.
        fe::ErrorCount() = 0;
        EXPECT_EQ(fe::DecodeStringLiteral(c.token), c.decoded);
        EXPECT_EQ(fe::ErrorCount(), c.errors);
    }
}

TEST_F(ScanTest, TokensSplitByLongestMatch) {
    struct Case {
        const char* text;
        std::vector<int> codes;
    };
    // When a longer form breaks off, the part that is complete stands and the rest is scanned
    // anew: 0x is the constant 0 and the name x, and 5lL is 5l and the name L. x+++y takes ++
    // first and leaves a single +. One-character operators use their own character as the code.
    const Case cases[] = {
        {"0x", {tk::CONSTANT, tk::IDENTIFIER}},
        {"1e", {tk::CONSTANT, tk::IDENTIFIER}},
        {"a<<=b>>c", {tk::IDENTIFIER, tk::LEFT_ASSIGN, tk::IDENTIFIER, tk::RIGHT_OP, tk::IDENTIFIER}},
        {"p->q...", {tk::IDENTIFIER, tk::PTR_OP, tk::IDENTIFIER, tk::ELLIPSIS}},
        {"x+++y", {tk::IDENTIFIER, tk::INC_OP, '+', tk::IDENTIFIER}},
        {"__attribute__ __attribute @ bit _Bool", {tk::ATTRIBUTE, tk::ATTRIBUTE, tk::ATADDR, tk::BIT, tk::GCCBOOL}},
        {"integer int_ unsigned", {tk::IDENTIFIER, tk::IDENTIFIER, tk::LUNSIGNED}},
        {"a /* x\n y */ b // c\n d", {tk::IDENTIFIER, tk::IDENTIFIER, tk::IDENTIFIER}},
        {"5u 5lu 5lL", {tk::CONSTANT, tk::CONSTANT, tk::CONSTANT, tk::IDENTIFIER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> codes;
        for (const Tok& t : Scan(c.text)) codes.push_back(t.code);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(ScanTest, PositionsFollowLinesMarkersAndLineRecords) {
    auto toks = Scan("int a;\n  /* one\ntwo */ b\n");
    ASSERT_EQ(toks.size(), 4u);
    EXPECT_EQ(toks[1].span.start.line, 1);
    EXPECT_EQ(toks[1].span.start.column, 5);
    EXPECT_STREQ(toks[1].span.start.file, "t.c");
    EXPECT_EQ(toks[3].span.start.line, 3);
    EXPECT_EQ(toks[3].span.start.column, 8);

    // The markers take up no columns. The opening one at column 5 carries the width 7, so each
    // token up to the closing one spans 5 to 12. The blank after the expansion is then column 12
    // and c is column 13.
    toks = Scan("    $7$a + b$7$ c\n");
    ASSERT_EQ(toks.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toks[i].span.start.column, 5);
        EXPECT_EQ(toks[i].span.end.column, 12);
        EXPECT_EQ(toks[i].span.start.line, 1);
    }
    EXPECT_EQ(toks[3].span.start.column, 13);

    // A macro call whose arguments run on to the next line ends with a closing marker that moves
    // back: the text after it stands at its own column of that line.
    toks = Scan("int z = $0$3$-5$;\n");
    ASSERT_EQ(toks.size(), 5u);
    // The opening marker stands at column 9 with width 0; the closing one moves by -5, so the
    // semicolon lands on 9-5 = 4.
    EXPECT_EQ(toks[3].span.start.column, 9);
    EXPECT_EQ(toks[4].text, ";");
    EXPECT_EQ(toks[4].span.start.column, 4);
    EXPECT_EQ(Diags(), std::vector<Diag>{});

    toks = Scan("#line 40 \"b.c\"\nx\n#line 0\ny\n");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_STREQ(toks[0].span.start.file, "b.c");
    EXPECT_EQ(toks[0].span.start.line, 40);
    EXPECT_EQ(toks[1].span.start.line, 41);
    EXPECT_EQ(fe::ErrorCount(), 1);

    toks = Scan("#line 42 x.h\nz\n");
    ASSERT_EQ(toks.size(), 1u);
    // A name without quotes is not taken over: the number 42 applies, but the file stays t.c.
    EXPECT_STREQ(toks[0].span.start.file, "t.c");
    EXPECT_EQ(toks[0].span.start.line, 42);
}

TEST_F(ScanTest, UnrecognisedCharactersAndOpenComments) {
    auto toks = Scan("#define X\n# 42 \"x.h\"\na \\ b\n");
    std::vector<std::string> texts;
    for (const Tok& t : toks) texts.push_back(t.text);
    // Only #line is treated as a record. Elsewhere the # is reported at its own column and skipped
    // without giving a token, and the rest of the line is scanned as ordinary text. The lone
    // backslash goes the same way.
    EXPECT_EQ(texts, (std::vector<std::string>{"define", "X", "42", "\"x.h\"", "a", "b"}));
    EXPECT_EQ(Diags(), (std::vector<Diag>{{1, 1, 1, "ERR_C_UNRECOGNIZEDTOKEN"},
                                          {2, 1, 1, "ERR_C_UNRECOGNIZEDTOKEN"},
                                          {3, 3, 3, "ERR_C_UNRECOGNIZEDTOKEN"}}));
    Scan("a /* never closed\n");
    EXPECT_EQ(fe::ErrorCount(), 1);
}

TEST_F(ScanTest, RegisterVariableNamesOutsideDialect3) {
    e.SetDialect(2);
    auto toks = Scan("_12_3 _12_8 _abcd _abcde _GHIJ");
    ASSERT_EQ(toks.size(), 5u);
    for (const Tok& t : toks) EXPECT_EQ(t.code, tk::IDENTIFIER);
    // The second name covers columns 7 to 11, and only its last digit, the 8, is reported. The
    // name remains an identifier, as the loop above shows, so the parser still gets its token.
    EXPECT_EQ(Diags(), (std::vector<Diag>{{1, 11, 11, "ERR_C_BITVARIDX"}}));
    e.ClearAll();
    e.SetDialect(3);
    Scan("_12_8");
    EXPECT_TRUE(Diags().empty());
}

// The compilers of the older dialects qualify program-memory data with "constant"; in dialect 3 it
// is a name like any other.
TEST_F(ScanTest, ConstantIsTheConstQualifierOutsideDialect3) {
    for (int dialect : {0, 1, 2, 3}) {
        SCOPED_TRACE(dialect);
        e.SetDialect(dialect);
        auto toks = Scan("constant constants");
        ASSERT_EQ(toks.size(), 2u);
        EXPECT_EQ(toks[0].code, dialect == 3 ? tk::IDENTIFIER : tk::LCONST);
        EXPECT_EQ(toks[1].code, tk::IDENTIFIER);
    }
}

TEST_F(ScanTest, TypedefNamesAndTheNextCharacter) {
    fe::ResetSpecifiers();
    fe::BeginUnitDeclarations();
    // Unlike the fixture's Scan, this leaves specifiers and declarations alone; Scan would start a
    // new unit each time, and the test needs its T to last from one call to the next.
    auto scanWith = [&](const char* text) {
        std::vector<int> codes;
        std::FILE* f = std::tmpfile();
        std::fputs(text, f);
        std::rewind(f);
        fe::RestartScanner(f);
        std::fclose(f);
        for (int code; (code = fe::ScanToken()) != 0;) codes.push_back(code);
        return codes;
    };
    fe::FrontEndState& st = fe::FrontEnd();
    // Sets by hand what a parsed declaration would leave behind: the storage class, which decides
    // whether T scans as a type name, and a type and source file.
    auto declare = [&](int level, int sclass) {
        fe::SymbolRec* s = fe::InstallSymbol(st.currentIds, level, fe::InternString("T"));
        s->sclass = sclass;
        s->type = fe::Basic().intType;
        s->src.start.file = fe::UnitFile();
    };
    declare(fe::LEVEL_GLOBAL, fe::SC_TYPEDEF);
    EXPECT_EQ(scanWith("T x"), (std::vector<int>{tk::TYPE_NAME, tk::IDENTIFIER}));
    // A block's object of the name hides the typedef until the block ends.
    fe::EnterBlockScope();
    declare(st.scopeLevel, fe::SC_AUTO);
    EXPECT_EQ(scanWith("T"), (std::vector<int>{tk::IDENTIFIER}));
    fe::LeaveBlockScope(fe::SourceSpan{});
    EXPECT_EQ(scanWith("T"), (std::vector<int>{tk::TYPE_NAME}));
    // With a data type already noted, as after "int" in "int T", another type name cannot follow,
    // so T is taken as the name being declared although the typedef is still visible.
    fe::Specifiers().inSpecs = true;
    fe::Specifiers().kept.dataType.code = tk::LINT;
    EXPECT_EQ(scanWith("T"), (std::vector<int>{tk::IDENTIFIER}));
    fe::ResetSpecifiers();

    std::FILE* f = std::tmpfile();
    std::fputs("g \n\n (", f);
    std::rewind(f);
    fe::RestartScanner(f);
    std::fclose(f);
    EXPECT_EQ(fe::ScanToken(), tk::IDENTIFIER);
    // After a name the scanner has already looked past blanks and newlines to the next character.
    // It is only peeked at: the following call still returns the parenthesis as a token.
    EXPECT_EQ(fe::Scan().peekChar, '(');
    EXPECT_EQ(fe::ScanToken(), '(');
}

} // namespace
