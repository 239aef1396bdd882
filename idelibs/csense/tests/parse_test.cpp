// The parse of preprocessed units: the generated automaton's figures, the syntax-error recovery
// with its messages, positions and error count, and the shipped C sources parsing clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "platform/ini.h"

namespace fs = std::filesystem;

namespace {

struct Diag {
    int line, start, end;
    std::string text;
    bool operator==(const Diag&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Diag& d) {
    return os << d.line << ":" << d.start << "-" << d.end << " " << d.text;
}

class ParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("csense_parse_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        e.ClearAll();
        e.SetDialect(3);
        csense::SetMessageFile("");
    }
    void TearDown() override {
        e.ClearAll();
        fs::remove_all(dir);
    }
    // Preprocesses and parses the file; the parse's result.
    int ParseFile(const std::string& path, const std::string& options = "") {
        e.ForgetFile(path.c_str(), 0);
        std::string out = (dir / "out.i").string();
        e.Preprocess(path.c_str(), out.c_str(), options.c_str());
        int r = e.Parse(out.c_str(), path.c_str());
        e.AssignOwner(path.c_str());
        return r;
    }
    int Parse(const std::string& text) {
        unit = (dir / "t.c").string();
        std::ofstream(unit, std::ios::binary) << text;
        return ParseFile(unit);
    }
    // The front end's diagnostics (keys ERR_C_) of the file.
    std::vector<Diag> Diags(const std::string& file, int lines = 300) {
        std::string name = csense::LowerCaseName(file);
        std::vector<Diag> out;
        for (int l = 1; l <= lines; ++l) {
            if (!e.FindFirstLineDiagnostic(name.c_str(), l)) continue;
            std::vector<Diag> line;
            Diag d{l, 0, 0, ""};
            int kind = 0;
            while (e.FindNextLineDiagnostic(&d.start, &d.end, &kind)) line.push_back(d);
            for (Diag& x : line) e.GetDiagnosticAt(name.c_str(), l, x.start, &x.text, nullptr);
            for (Diag& x : line)
                // The fragments leave names unused; the engine's warning of it is tested with the
                // declarations.
                if (x.text.rfind("ERR_CPP_", 0) != 0 && x.text.rfind("ERR_C_UNUSESYM", 0) != 0) out.push_back(x);
        }
        return out;
    }
    std::vector<Diag> Diags() { return Diags(unit); }
    // The fragment after declarations of the names it uses, its lines counted from 1.
    int ParseWithNames(const std::string& text, const char* names = "int a, b, i, s, x, y, z, *p;") {
        return Parse(std::string(names) + "\n#line 1\n" + text);
    }
    // The front end's errors of the file, warnings left out.
    std::vector<Diag> Errors(const std::string& file) {
        std::vector<Diag> out;
        for (const Diag& d : Diags(file, 2000)) {
            int kind = -1;
            std::string text;
            e.GetDiagnosticAt(csense::LowerCaseName(file).c_str(), d.line, d.start, &text, &kind);
            if (kind == 0) out.push_back(d);
        }
        return out;
    }
    csense::CIntelliSense& e = csense::Engine();
    fs::path dir;
    std::string unit;
};

TEST(GrammarFigures, TheGeneratedAutomatonHasTheGrammarsSize) {
    std::ifstream in(CSENSE_GRAMMAR_REPORT);
    ASSERT_TRUE(in) << CSENSE_GRAMMAR_REPORT;
    // bison's report: the conflicts first, then the rules numbered in the Grammar section, then
    // "State n" for each state.
    std::string report, line;
    int states = 0, rules = 0, conflicts = 0;
    bool inGrammar = false;
    while (std::getline(in, line)) {
        report += line + "\n";
        if (line == "Grammar") inGrammar = true;
        if (line.rfind("Terminals", 0) == 0) inGrammar = false;
        int n = 0, k = 0;
        if (inGrammar && std::sscanf(line.c_str(), " %d ", &n) == 1) rules = std::max(rules, n);
        if (line.rfind("State ", 0) == 0) {
            if (std::sscanf(line.c_str(), "State %d conflicts: %d shift/reduce", &n, &k) == 2) conflicts += k;
            else if (std::sscanf(line.c_str(), "State %d", &n) == 1 && line.find(' ', 6) == std::string::npos)
                states = std::max(states, n + 1);
        }
    }
    EXPECT_EQ(report.find("reduce/reduce"), std::string::npos);
    EXPECT_EQ(conflicts, 2);
    EXPECT_EQ(rules, CSENSE_GRAMMAR_RULES);
    EXPECT_EQ(states, CSENSE_GRAMMAR_STATES);
}

TEST_F(ParseTest, RecoveryFilesOneMessageAtTheErrorAndGoesOn) {
    struct Case {
        const char* text;
        std::vector<Diag> diags;
    };
    const Case cases[] = {
        {"int x", {{1, 5, 5, "ERR_C_MISSSEM"}}},
        {"void f(void) { f(a; }", {{1, 19, 19, "ERR_C_EXPECTRBRACK"}}},
        {"void f(void) { x = a + ; }", {{1, 24, 24, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) {\n x = 1 y = 2;\n}", {{2, 2, 6, "ERR_C_MISSSEM"}}},
        {"void f(void) {\n x = 1 }\nint y;", {{2, 2, 6, "ERR_C_MISSSEM"}}},
        {"void f(void) { do x++; y; }", {{1, 24, 24, "ERR_C_EXPECTWHILE"}}},
        {"void f(void) { switch (x) { case 1 x = 2; } }", {{1, 36, 36, "ERR_C_EXPECTCOLON"}}},
        {"int c[3;\nint d;", {{1, 8, 8, "ERR_C_EXPECTRSBRACK"}}},
        {"struct S { int a; int b };", {{1, 25, 25, "ERR_C_MISSSEM"}}},
        // The inserted "}" closes the list and the ";" ends the declaration: the "}" of the source is
        // then a new syntax error.
        {"enum E { A, B; };", {{1, 14, 14, "ERR_C_EXPECTCOMMAASIGN"}, {1, 16, 16, "ERR_C_EXPECTDECL"}}},
        {"void f(void) { return 1 }", {{1, 23, 23, "ERR_C_RETURN1"}, {1, 25, 25, "ERR_C_MISSSEM"}}},
        {"void f(void) { if (x { } }", {{1, 22, 22, "ERR_C_EXPECTRBRACK"}}},
        {"void f(void) {\n return\n}", {{3, 1, 1, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { do x++; while y; }", {{1, 30, 30, "ERR_C_EXPECTLBRACK"}}},
        {"void f(void) { for (i = 0 i < 3; i++) s; }", {{1, 27, 27, "ERR_C_MISSSEM"}}},
        {"void f(void) { while () x; }", {{1, 23, 23, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { asm \"nop\"; }", {{1, 20, 24, "ERR_C_EXPECTLBRACK"}}},
        {"void f(void) { z = sizeof; }", {{1, 26, 26, "ERR_C_SIZEOFERROR"}}},
        {"int a = ;", {{1, 9, 9, "ERR_C_INITERROR"}}},
        {"void g(int x, ) { }", {{1, 15, 15, "ERR_C_EXPECTTYPESPEC"}}},
        // The missing ")" and ";" are read in place of the "}", which ends the declaration.
        {"int h(int a }\nint b;", {{1, 13, 13, "ERR_C_EXPECTCOMMARBRACK"}}},
        // p points to no structure: the member access is checked without its name.
        {"void f(void) { p = p->; }", {{1, 20, 20, "ERR_C_STRUCTPTRTYPE"}, {1, 23, 23, "ERR_C_EXCEPTEDANID"}}},
        {"void f(void) { y = (a, ); }", {{1, 24, 24, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { y = a ? b : }", {{1, 28, 28, "ERR_C_EXPECTEXPRESSION"}}},
        // The ")" is read again and closes the parameter list.
        {"int f(int [3 );\nint b;", {{1, 14, 14, "ERR_C_EXPECTRSBRACK"}}},
        {"enum E { A = 1 B };", {{1, 16, 16, "ERR_C_EXPECTCOMMARBRACK"}}},
        {"enum E { A = , B };", {{1, 14, 14, "ERR_C_EXPECTCONSTEXPR2"}}},
        {"enum E { 1, B };", {{1, 10, 10, "ERR_C_EXPECTDECL"}}},
        {"struct S { int a : ; };", {{1, 20, 20, "ERR_C_EXPECTCONSTEXPR2"}}},
        {"void f(void) { x = (, 2); }", {{1, 21, 21, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { x = a ? : b; }", {{1, 24, 24, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { x = - ) y; }", {{1, 22, 22, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { asm volatile \"nop\"; }", {{1, 29, 33, "ERR_C_EXPECTLBRACK"}}},
        // The label after the stray token is still used, and it is not defined.
        // An error inside an argument list ends there: the rest of the unit is still read.
        {"void f(void) { g(a, ); }\nint y = ;",
         {{1, 16, 16, "ERR_C_FUNCCALLNOTDECL"}, {1, 21, 21, "ERR_C_EXPECTRBRACK"}, {2, 9, 9, "ERR_C_INITERROR"}}},
        {"void f(void) { goto 1 L; }", {{1, 21, 21, "ERR_C_EXCEPTEDANID"}, {1, 23, 23, "ERR_C_UNDEFLABEL"}}},
        // A broken attribute gives its ";" back to the declaration: the next declaration is read
        // on its own, not as more specifiers of this one.
        {"int __attribute__ x1;\nint y;", {{1, 19, 20, "ERR_C_EXPECTLBRACK"}, {1, 21, 21, "ERR_C_EMPTYDECL"}}},
        {"int __attribute__((a) z;\nint w;", {{1, 23, 23, "ERR_C_EXPECTRBRACK"}, {1, 24, 24, "ERR_C_EMPTYDECL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        ParseWithNames(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
}

// An expression cut short by a syntax error keeps the value its recovery gives (the call's result,
// the element, the member's failure value, the parenthesised operand): the assignment around it
// finds no type mismatch of its own beside the syntax error.
TEST_F(ParseTest, CutShortExpressionsKeepTheirValues) {
    const char* names = "int g(int); int a[3], x; int *p; struct S { int m; } s, *ps; float fl; char c;";
    const std::pair<const char*, std::vector<Diag>> cases[] = {
        {"void f(void) { x = g(1 ; }", {{1, 24, 24, "ERR_C_EXPECTRBRACK"}}},
        {"void f(void) { x = g(1 }", {{1, 24, 24, "ERR_C_EXPECTRBRACK"}}},
        {"void f(void) { x = g( ; }", {{1, 23, 23, "ERR_C_PARAMERROR"}}},
        {"void f(void) { x = a[1 ; }", {{1, 24, 24, "ERR_C_EXPECTRSBRACK"}}},
        {"void f(void) { x = a[ }", {{1, 23, 23, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { x = s. ; }", {{1, 23, 23, "ERR_C_EXCEPTEDANID"}}},
        {"void f(void) { x = ps-> }", {{1, 25, 25, "ERR_C_EXCEPTEDANID"}}},
        {"void f(void) { p = (p ; }", {{1, 23, 23, "ERR_C_EXPECTRBRACK"}}},
        {"void f(void) { p = x ? p : ; }", {{1, 28, 28, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { p = x ? p ; }", {{1, 26, 26, "ERR_C_EXPECTCOLON"}}},
        // The left operand of a binary operator whose right one is missing stays the value: a
        // pointer here.
        {"void f(void) { c = p + ; }", {{1, 18, 18, "ERR_C_OPERRATIONTYPE"}, {1, 24, 24, "ERR_C_EXPECTEXPRESSION"}}},
        {"void f(void) { p = p - }", {{1, 24, 24, "ERR_C_EXPECTEXPRESSION"}}},
        // A switch head cut short is a switch on an int.
        {"void f(void) { switch (fl x) { case 1: break; } }", {{1, 27, 27, "ERR_C_EXPECTRBRACK"}}},
    };
    for (const auto& [text, diags] : cases) {
        SCOPED_TRACE(text);
        e.ClearAll();
        ParseWithNames(text, names);
        EXPECT_EQ(Diags(), diags);
    }
}

// Outside dialect 3 a register or a bit of one is used without a declaration, as a char object.
TEST_F(ParseTest, RegisterNamesNeedNoDeclarationOutsideDialect3) {
    // A member of that form stays a member.
    const char* text = "char c;\nvoid f(void) {\n _12_3 = 1;\n c = _0a_1 + _0125;\n if (_12_3) _12_8 = 0;\n"
                       " { struct { char _0a_2; } s; s._0a_2 = 1; }\n}\n";
    for (int dialect : {0, 2}) {
        SCOPED_TRACE(dialect);
        e.SetDialect(dialect);
        e.ClearAll();
        Parse(text);
        EXPECT_EQ(Diags(), (std::vector<Diag>{{5, 17, 17, "ERR_C_BITVARIDX"}}));
    }
    e.SetDialect(3);
    e.ClearAll();
    Parse(text);
    EXPECT_EQ(Diags().front(), (Diag{3, 2, 6, "ERR_C_UNID"}));
}

TEST_F(ParseTest, ErrorCountCountsSyntaxErrorsTwice) {
    EXPECT_EQ(Parse("int x"), 2);
    EXPECT_EQ(Parse("int x;"), 0);
    EXPECT_EQ(Parse("void f(void) { f(a; g(b; }"), 4);
}

TEST_F(ParseTest, AcceptsTheLanguageTheGrammarGives) {
    const char* text =
        "typedef unsigned char u8;\n"
        "typedef struct { u8 a : 3; u8 b; } pair_t;\n"
        "typedef int (*handler)(int);\n"
        "enum mode { OFF, ON = 2, };\n"
        "extern volatile u8 PORTA @ 0x20;\n"
        "static const char *names[4] = { \"a\", \"b\" };\n"
        "unsigned int __attribute__((interrupt(4))) isr(void) { return 0; }\n"
        "int (*fp)(int);\n"
        "char *a[4];\n"
        "int sum(int n, ...);\n"
        "void old(a, b) { }\n"
        "static inline int f(pair_t *p, u8 u8v) {\n"
        "    int i, s = 0; u8 x = (u8)sizeof(int) + 1;\n"
        "    for (i = 0; i < 3; i++) s += p->a << 1 < 3 ? s : -s;\n"
        "    for (i = 0; i < 2; i++) { if (i) if (s) s--; else s++; }\n"
        "    while (s) { s >>= 1; continue; }\n"
        "    do { s = s - 1 - 2; } while (s > 0);\n"
        "    switch (x) { case 1: s = 2; break; default: ; }\n"
        "    asm (\"nop\" : : \"r\"(x)); asm volatile (\"nop\");\n"
        "    goto out;\n"
        "out:\n"
        "    return sizeof (int) x + names[0][0] + (x ? 1 : 2);\n"
        "}\n";
    // The unit places PORTA with "@": the older compilers' dialect. Its newer interrupt
    // attribute, variadic and old-style parameter lists are read, and reported.
    e.SetDialect(2);
    EXPECT_EQ(Parse(text), 0);
    EXPECT_EQ(Diags(), (std::vector<Diag>{{7, 29, 40, "ERR_C_V2INTERRUPT"},
                                          {10, 16, 18, "ERR_C_PARAMELLIPSIS"},
                                          {11, 10, 10, "ERR_C_OLDSTYLEPARAM"},
                                          {11, 13, 13, "ERR_C_OLDSTYLEPARAM"}}));
}

// The attributes after a file-scope declarator against the dialect's form.
TEST_F(ParseTest, DeclaratorAttributesFollowTheDialect) {
    struct Case {
        int dialect;
        const char* text;
        std::vector<Diag> diags;
    };
    const Case cases[] = {
        {2, "int x @ 0x40;", {}},
        {2, "int y __attribute__((at(0x40)));", {{1, 22, 29, "ERR_C_V2ATTRVARAT"}}},
        {0, "void h(void) __attribute__((at(1)));", {{1, 29, 33, "ERR_C_V2ATTRFUNAT"}}},
        {2, "void f(void) __attribute__((interrupt));", {{1, 29, 37, "ERR_C_V2INTERRUPT"}}},
        {2, "int g __attribute__((ENTRY(2)));", {{1, 22, 29, "ERR_C_V2ENTRY"}}},
        {2, "int k __attribute__((weak, at(3)));", {{1, 28, 32, "ERR_C_V2ATTRVARAT"}}},
        {2, "void f(void) { int y __attribute__((at(1))); }", {}},
        {1, "int y __attribute__((at(0x40)));\nint x @ 0x40;", {}},
        {3, "int x @ 0x40;", {{1, 7, 12, "ERR_C_V3ATTRVARAT"}}},
        {3, "int y __attribute__((at(0x40))) = 1;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetDialect(c.dialect);
        e.ClearAll();
        EXPECT_EQ(Parse(c.text), 0);
        EXPECT_EQ(Diags(), c.diags);
    }
}

TEST_F(ParseTest, StatementChecksFollowLoopsSwitchesAndLabels) {
    struct Case {
        const char* text;
        std::vector<Diag> diags;
    };
    const Case cases[] = {
        {"void f(void) { while (x); }", {{1, 25, 25, "ERR_C_LOOPSEM"}}},
        {"void f(void) { while (x)\n ; }", {{2, 2, 2, "ERR_C_LOOPSEM"}}},
        {"void f(void) { for (;;) ; }", {{1, 25, 25, "ERR_C_LOOPSEM"}}},
        {"void f(void) { do ; while (x); }", {}},
        {"void f(void) { switch (x) { default: ; default: ; } }", {{1, 40, 46, "ERR_C_DEFAULTREDEF"}}},
        {"void f(void) { switch (x) { default: switch (y) { default: ; } } }", {}},
        {"void f(void) { case 2: ; }", {{1, 16, 19, "ERR_C_CASEUNINSWITCH"}}},
        {"void f(void) { default: ; }", {{1, 16, 22, "ERR_C_DEFAULTUNINSWITCH"}}},
        {"void f(void) { switch (x) { case 1: break; } }", {}},
        {"void f(void) { switch (x) { case 1: case 2: case 1: ; } }", {{1, 50, 50, "ERR_C_CASEVALUE"}}},
        {"void f(void) { switch (x) { case 'a': case 97: ; } }", {{1, 44, 45, "ERR_C_CASEVALUE"}}},
        {"void f(void) { switch (x) { case 1: switch (y) { case 1: ; } } }", {}},
        {"void f(void) { switch (x) { case 1: continue; } }", {{1, 37, 44, "ERR_C_CONTINUE"}}},
        {"void f(void) { break; }", {{1, 16, 20, "ERR_C_BREAK"}}},
        {"void f(void) { while (x) { if (x) continue; else break; } }", {}},
        // A do body cut short by an error leaves the loop it entered.
        {"void f(void) { do x++; y; continue; }", {{1, 24, 24, "ERR_C_EXPECTWHILE"}, {1, 27, 34, "ERR_C_CONTINUE"}}},
        {"void f(void) { switch (x) { case 1: ; } case 2: ; }", {{1, 41, 44, "ERR_C_CASEUNINSWITCH"}}},
        {"void f(void) { goto L; }", {{1, 21, 21, "ERR_C_UNDEFLABEL"}}},
        {"void f(void) { goto L; goto L; L: ; }", {}},
        {"void f(void) { L: ; L: ; }", {{1, 21, 21, "ERR_C_LABELREDEF"}}},
        // Labels belong to their function.
        {"void f(void) { L: ; }\nvoid g(void) { goto L; }", {{2, 21, 21, "ERR_C_UNDEFLABEL"}}},
        {"void f(void) { for (int i = 0; i < 2; i++) { } }", {{1, 21, 23, "ERR_C_DECLINFOR"}}},
        {"void f(void) { return 1; }", {{1, 23, 23, "ERR_C_RETURN1"}}},
        {"int g(void) { return; }", {{1, 15, 21, "ERR_C_RETURN2"}}},
        {"int g(void) { }", {{1, 5, 5, "ERR_C_MISSRETURN"}}},
        {"void *p(void) { }", {{1, 7, 7, "ERR_C_MISSRETURN"}}},
        {"static g(void) { }", {{1, 8, 8, "ERR_C_MISSRETURN"}}},
        // Any return statement counts.
        {"int g(int x) { if (x) return 1; }", {}},
        {"void f(void) { return; }\nconst void v(void) { }", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        ParseWithNames(c.text, "int x, y;");
        EXPECT_EQ(Diags(), c.diags);
    }
    // The empty loop body is a warning, the others are errors.
    e.ClearAll();
    ParseWithNames("void f(void) { while (x); break; }", "int x;");
    EXPECT_EQ(Errors(unit), (std::vector<Diag>{{1, 27, 31, "ERR_C_BREAK"}}));
}

TEST_F(ParseTest, SpecifierCombinationsAreCheckedAsTheyMerge) {
    struct Case {
        const char* text;
        std::vector<Diag> diags;
    };
    const Case cases[] = {
        {"long long int x;", {}},
        {"long long long x;", {{1, 11, 14, "ERR_C_MULSIZE"}}},
        {"short short x;", {{1, 7, 11, "ERR_C_MULSIGNED1"}}},
        {"short long x;", {{1, 7, 10, "ERR_C_MULSIZE"}}},
        {"unsigned unsigned x;", {{1, 10, 17, "ERR_C_MULSIGNED1"}}},
        {"signed unsigned x;", {{1, 8, 15, "ERR_C_MULSIGNED2"}}},
        {"signed float f;", {{1, 1, 6, "ERR_C_SIGNEDTYPE"}}},
        {"long char c;", {{1, 1, 4, "ERR_C_SIZETYPE2"}}},
        {"short char c;", {{1, 1, 5, "ERR_C_SIZETYPE1"}}},
        {"long long char c;", {{1, 1, 4, "ERR_C_SIZETYPE1"}}},
        {"long double d;", {}},
        {"static auto int x;", {{1, 8, 11, "ERR_C_MULSTORAGE"}}},
        {"int auto g;", {{1, 5, 8, "ERR_C_GLOBAL_AUTO"}}},
        {"const const int c;", {}},
        {"int float x;", {{1, 5, 9, "ERR_C_MULDATA"}}},
        {"struct S { static int m; };", {{1, 12, 17, "ERR_C_STRUCTSPC"}}},
        {"struct S { inline int m; };", {{1, 12, 17, "ERR_C_STRUCTSPC"}}},
        {"void f(void) { int x = (register int) 1; }", {{1, 25, 32, "ERR_C_YPTENAMESPC"}}},
        {"_Bool b;", {}},
        // A function returning a function; a function returning a pointer to one is fine.
        {"int f()();", {{1, 8, 9, "ERR_C_FUNRETRUC"}}},
        {"int g(void)[2](int);", {{1, 1, 3, "ERR_C_FUNRETTYPE"}, {1, 15, 19, "ERR_C_FUNRETRUC"}}},
        // A function returning an array, an array of void.
        {"int k()[3];", {{1, 1, 3, "ERR_C_FUNRETTYPE"}}},
        {"void v[4];", {{1, 1, 4, "ERR_C_ARRAYELEMENTTYPE"}}},
        {"int (*k2())[3];", {}},
        {"int (*h(void))(int);", {}},
        // An inner dimension left open; the first one may be.
        {"int a[2][];", {{1, 9, 10, "ERR_C_ARRAYSIZEZERO"}}},
        {"int b[][2];\nvoid f(int a[]) { }", {}},
        {"int c[0];", {{1, 7, 7, "ERR_C_ARRAYSUBVALUE0"}}},
        {"int d[3];", {}},
        // A typedef name declared again in a block, used as a member name and as a tag.
        {"typedef int T;\nvoid f(void) { T x; int T; T = 1; }", {}},
        {"typedef int T;\nstruct S { int T; } s;\nvoid f(void) { s.T = 1; }", {}},
        // After a sign or size word alone a typedef name is read as the type, and reported with
        // it; after a data type, or a sign or size before the word in front, it is the new name.
        {"typedef int T;\nunsigned T x;\nint *p = &x;",
         {{2, 1, 8, "ERR_C_SIGNEDTYPE"}, {2, 10, 10, "ERR_C_TYPEDEF2"}}},
        {"typedef int T;\nvoid f(void) { long T y; y = 1; }",
         {{2, 16, 19, "ERR_C_SIZETYPE2"}, {2, 21, 21, "ERR_C_TYPEDEF1"}}},
        {"typedef int T;\nvoid f(void) { unsigned long T; long long int T2; T = 1; }", {}},
        {"typedef int T;\nvoid f(void) { unsigned volatile T; T = 1; }\nvoid g(void) { static T u; u = 2; }", {}},
        {"typedef struct N N;\nstatic struct N *p;\nstruct N { N *next; };", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        EXPECT_EQ(Parse(c.text), 0);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.SetDialect(2);
    e.ClearAll();
    Parse("_Bool b;");
    EXPECT_EQ(Diags(), (std::vector<Diag>{{1, 1, 5, "ERR_C_QGCCBOOL"}}));
    // An array of no elements is an error for the older compilers, a warning in dialect 3.
    e.ClearAll();
    Parse("int c[0];");
    EXPECT_EQ(Errors(unit), (std::vector<Diag>{{1, 7, 7, "ERR_C_ARRAYSUBVALUT"}}));
    e.SetDialect(3);
    e.ClearAll();
    Parse("int c[0];");
    EXPECT_EQ(Errors(unit), std::vector<Diag>{});

    // The names in the texts: the earlier type and the new one.
    std::string path = (dir / "messages.lang").string();
    std::ofstream(path) << "[EN]\nERR_C_MULDATA=%s, then %s\nERR_C_GLOBAL_AUTO=%s at file scope\n";
    csense::SetMessageFile(path);
    e.SetLanguage(1252);
    const std::pair<const char*, const char*> texts[] = {
        {"int float x;", "int, then float"},
        {"unsigned char double x;", "unsigned char, then double"},
        {"typedef int T;\nstruct S T x;", "S, then T"},
        {"int register r;", "register at file scope"},
    };
    for (const auto& [text, message] : texts) {
        SCOPED_TRACE(text);
        e.ClearAll();
        Parse(text);
        auto d = Diags();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].text, message);
    }
    csense::SetMessageFile("");
}

TEST_F(ParseTest, DeclarationsWithoutNamesOrSpecifiersAreWarnedOf) {
    struct Case {
        const char* text;
        std::vector<Diag> diags;
    };
    const Case cases[] = {
        {"int;", {{1, 4, 4, "ERR_C_EMPTYDECL"}}},
        {"const;", {{1, 6, 6, "ERR_C_EMPTYDECL"}}},
        {"struct { int a; };", {{1, 18, 18, "ERR_C_EMPTYDECL"}}},
        {"void f(void) { int; }", {{1, 19, 19, "ERR_C_EMPTYDECL"}}},
        {"struct S { int a; };\nstruct T;\nenum E { A };", {}},
        {"x;", {{1, 1, 1, "ERR_C_OLDSTYLEGLOVAR"}}},
        {"a, b = 1;", {{1, 1, 1, "ERR_C_OLDSTYLEGLOVAR"}, {1, 4, 4, "ERR_C_OLDSTYLEGLOVAR"}}},
        {"f(x);", {{1, 1, 1, "ERR_C_OLDSTYLEFun"}, {1, 3, 3, "ERR_C_OLDSTYLEPARAM"}}},
        {"int x;\nint g(void);\nh(void) { return 0; }", {{3, 1, 1, "ERR_C_FUNCNORETURN"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        EXPECT_EQ(Parse(c.text), 0);
        EXPECT_EQ(Diags(), c.diags);
        EXPECT_EQ(Errors(unit), std::vector<Diag>{});
    }
}

// A function-like macro whose arguments follow on the next line is one call (the preprocessor
// joins the lines): valid code gets no diagnostic, and the text after the call keeps its place.
TEST_F(ParseTest, AMacroCallAcrossLinesIsNoError) {
    EXPECT_EQ(Parse("#define F(a) a\nint z = F\n(3);\nint w(void) { return F(\n z\n ) + z; }\n"), 0);
    EXPECT_EQ(Diags(), std::vector<Diag>{});
    // What follows the call stands on the call's last line, at its own column.
    Parse("#define F(a) a\nint z = F\n(3); int b = nope1;\nint w(void) { return F(\n 1\n ) + nope2; }\n");
    EXPECT_EQ(Diags(), (std::vector<Diag>{{3, 14, 18, "ERR_C_UNID"}, {6, 6, 10, "ERR_C_UNID"}}));
    // A macro used there too: its expansion points at its use.
    Parse("#define F(a) a\n#define G + nope3\nint w(void) { return F(\n 1\n ) G; }\n");
    EXPECT_EQ(Diags(), (std::vector<Diag>{{5, 4, 4, "ERR_C_UNID"}}));
}

// A block comment that runs on to later lines keeps the diagnostics on each side of it on their
// own lines and columns.
TEST_F(ParseTest, DiagnosticsAroundAMultiLineCommentStayInPlace) {
    Parse("void f(void)\n{\n    int n = nope; /* a comment\n"
          "                     that goes on */ n = more;\n    n++;\n}\n");
    EXPECT_EQ(Diags(), (std::vector<Diag>{{3, 13, 16, "ERR_C_UNID"}, {4, 42, 45, "ERR_C_UNID"}}));
}

// The message file that ships beside the IDE: every language names the diagnostics with their
// names and numbers filled, and a text holding ';' is read whole.
TEST_F(ParseTest, TheShippedMessageFileGivesTheTextsInEachLanguage) {
    const std::string shipped = std::string(BL_SOURCE_DIR) + "/idelibs/csense/data/IntelliSenseString.lang";
    csense::SetMessageFile(shipped);
    struct Case {
        int codePage;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {1252, {"Two data types: int and float", "Undeclared identifier y", "';' expected", "An lvalue (an object) is needed here"}},
        {936, {"有两个数据类型：int 和 float", "未声明的标识符 y", "此处应为 ';'", "此处需要左值（对象）"}},
        {950, {"有兩個資料型別：int 和 float", "未宣告的識別字 y", "此處應為 ';'", "此處需要左值（物件）"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        e.SetLanguage(c.codePage);
        e.ClearAll();
        // The lvalue's text fits an assignment as well as '&'.
        Parse("int float x;\nvoid f(void) { y = 1; }\nvoid g(void) { int z = 1 z = 2; }\nvoid h(int v) { 5 = v; }\n");
        std::vector<std::string> texts;
        for (const Diag& d : Diags()) texts.push_back(d.text);
        EXPECT_EQ(texts, c.texts);
    }
    // The same conversions, in the same order, in the three languages.
    auto conversions = [&](const char* section, const char* key) {
        std::string text = plat::ini::GetString(shipped, section, key, "");
        std::string out;
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%') out += text[++i];
        return out;
    };
    std::vector<std::string> keys = plat::ini::KeyNames(shipped, "EN");
    EXPECT_GT(keys.size(), 200u);
    for (const std::string& key : keys) {
        EXPECT_NE(plat::ini::GetString(shipped, "Tran", key, ""), "") << key;
        EXPECT_NE(plat::ini::GetString(shipped, "Simp", key, ""), "") << key;
        EXPECT_EQ(conversions("Tran", key.c_str()), conversions("EN", key.c_str())) << key;
        EXPECT_EQ(conversions("Simp", key.c_str()), conversions("EN", key.c_str())) << key;
    }
    csense::SetMessageFile("");
}

// A function definition met inside a body, or the end of the input inside one, tells how many
// braces the open function left unclosed.
TEST_F(ParseTest, UnbalancedBracesAreReportedAtTheOpenFunction) {
    std::string path = (dir / "messages.lang").string();
    std::ofstream(path) << "[EN]\nERR_C_PARENTMISSMATCH=%d open\nERR_C_PARENTMISSMATCH1=not closed\n"
                           "ERR_C_LABELREDEF=defined at %s(%d,%d)\n";
    csense::SetMessageFile(path);
    e.SetLanguage(1252);
    struct Case {
        const char* text;
        std::vector<Diag> diags;
        int errors;
    };
    const Case cases[] = {
        {"void f(void) {\n int x;\n void g(void) { }\n}\n", {{1, 6, 6, "1 open"}}, 2},
        {"void f(void) {\n if (x) {\n void g(void) { }\n}\n}\n", {{1, 6, 6, "2 open"}}, 2},
        {"void f(void) {\n int x;\n", {{1, 6, 6, "1 open"}, {3, 1, 1, "ERR_C_EXPECTDSTATEMENT"}}, 2},
        {"void f(void) {\n while (x) { x--;\n", {{1, 6, 6, "2 open"}, {3, 1, 1, "ERR_C_EXPECTDSTATEMENT"}}, 2},
        // No body is open: the function declarator itself is the position.
        {"int a, g(void) { }\n", {{1, 8, 8, "not closed"}}, 2},
        {"int a, b[2] { }\n", {{1, 8, 8, "ERR_C_MISSSEM"}}, 2},
        {"void f(void) { }\n", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        EXPECT_EQ(ParseWithNames(c.text, "int x;"), c.errors);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.ClearAll();
    Parse("void f(void) {\n L: ;\n L: ;\n}\n");
    EXPECT_EQ(Diags(), (std::vector<Diag>{{3, 2, 2, "defined at " + csense::LowerCaseName(unit) + "(2,2)"}}));
    csense::SetMessageFile("");
}

TEST_F(ParseTest, ShippedSourcesParseClean) {
    std::vector<fs::path> sources;
    for (const char* sub : {"examples", "fuzz/corpus/kcc2"}) {
        fs::path root = fs::path(CSENSE_SOURCE_DIR) / sub;
        if (!fs::exists(root)) continue;
        for (const auto& f : fs::recursive_directory_iterator(root))
            if (f.is_regular_file() && f.path().extension() == ".c") sources.push_back(f.path());
    }
    ASSERT_FALSE(sources.empty());
    for (const fs::path& src : sources) {
        SCOPED_TRACE(src.string());
        // kcc2's sources place data with "@" and qualify program-memory data with "constant": the
        // older compilers' dialect, whose built-in functions the reset installs.
        e.SetDialect(2);
        e.ClearAll();
        // The source's folder, then the suite's INCLUDE folder (the chips' and the standard headers),
        // as a project's include path gives them.
        std::string options = "-I \"" + src.parent_path().string() + "\" -I \"" +
                              (fs::path(BL_BIN_DIR) / "../INCLUDE").lexically_normal().string() + "\"";
        std::string name = src.string();
        if (src.string().find("corpus") != std::string::npos) {
            // A kcc2 fuzz input: its first byte picks the chip, the rest is the source.
            std::ifstream in(src, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            name = (dir / src.filename()).string();
            std::ofstream(name, std::ios::binary) << ss.str().substr(1);
        }
        std::string out = (dir / "out.i").string();
        e.Preprocess(name.c_str(), out.c_str(), options.c_str());
        auto before = Errors(name);
        EXPECT_EQ(e.Parse(out.c_str(), name.c_str()), 0);
        // Warnings stay: kcc2's tests wait in "for (;;) ;", which the engine warns of on purpose.
        EXPECT_EQ(Errors(name), before);
    }
}

TEST_F(ParseTest, OneErrorPerLineGivesOneMessagePerLine) {
    std::string text = "void f(void)\n{\n";
    text += "    int x;\n";
    for (int i = 0; i < 200; ++i) text += "    x = " + std::to_string(i) + " +;\n";
    text += "}\n";
    Parse(text);
    auto d = Diags();
    ASSERT_EQ(d.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        int column = 10 + static_cast<int>(std::to_string(i).size()) + 1;
        EXPECT_EQ(d[i], (Diag{i + 4, column, column, "ERR_C_EXPECTEXPRESSION"}));
    }
}

TEST_F(ParseTest, DeepNestingStopsAtTheStackLimit) {
    std::string text = "int x = " + std::string(12000, '(') + "1" + std::string(12000, ')') + ";";
    EXPECT_GT(Parse(text), 0);
}

} // namespace
