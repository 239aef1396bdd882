// The preprocessor run over small sources: its output (line records, position markers, expanded
// text), the records it leaves in the engine (inactive lines, include edges, macros and their
// uses), and the keyed diagnostics with their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Drives the shared engine over small sources in a scratch folder and reads back what a run leaves
// behind. Write puts a file in the folder, Run or Source preprocesses it into out.i there and
// returns that text, and Diags and Dump then read the records the run stored in the engine. The
// engine belongs to the process, not to a test, so macros, diagnostics and the dialect would pass
// from one test to the next without the clearing in SetUp and TearDown. A test that runs several
// sources and checks diagnostics calls ClearAll between them for the same reason.
class PpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of one another's folder.
        dir = fs::path(::testing::TempDir()) / ("csense_pp_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        e.ClearAll();
        // Dialect 3 is what tests get unless they set another; those that switch to 2 rely on this
        // and on TearDown to undo it.
        e.SetDialect(3);
        e.SetAsmDirectiveMode(0);
        csense::SetMessageFile("");
    }
    void TearDown() override {
        e.ClearAll();
        e.SetDialect(3);
        fs::remove_all(dir);
    }
    // Creates the parent folders first, so a name such as "inc/h.h" works. Binary mode keeps
    // "\r\n" and lone "\r" exactly as the test spells them. The stream is a temporary, closed at
    // the end of its statement, so the text is on disk before the path is returned. The path keeps
    // its own case, unlike the names the engine stores.
    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Preprocesses the file; the output text, with the folder's path shown as "@".
    std::string Run(const std::string& file, const std::string& options = "", int* result = nullptr) {
        // Each run overwrites the same out.i, which the parser tests read afterwards; it holds the
        // output of the latest run.
        std::string out = (dir / "out.i").string();
        int r = e.Preprocess(file.c_str(), out.c_str(), options.c_str());
        if (result) *result = r;
        std::ifstream in(out, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // The output names files in lower case, so the folder must be lowered too or it would not
        // be found in the text.
        std::string d = csense::LowerCaseName(dir.string());
        for (size_t at; (at = text.find(d)) != std::string::npos;) text.replace(at, d.size(), "@");
        return text;
    }
    // The text goes to the same t.c each time, so Unit() names the source of the latest call, and
    // a new call replaces the earlier text.
    std::string Source(const std::string& text, const std::string& options = "", int* result = nullptr) {
        return Run(Write("t.c", text), options, result);
    }
    // The engine's tables are keyed by lower-case names; queries and expected texts use this form.
    std::string Unit() { return csense::LowerCaseName((dir / "t.c").string()); }
    // One diagnostic. Columns count from 1 and both ends are included: for "#ifdef" without a name
    // the range is 2 to 6, the word after the "#". The defaulted comparison lets a whole list be
    // checked with one EXPECT_EQ.
    struct Diag {
        int line, start, end, kind;
        std::string text;
        bool operator==(const Diag&) const = default;
    };
    std::vector<Diag> Diags(const std::string& file, int lines = 40) {
        std::vector<Diag> out;
        for (int l = 1; l <= lines; ++l) {
            // This call starts the walk over one line that FindNextLineDiagnostic then continues,
            // so the two must stay paired.
            if (!e.FindFirstLineDiagnostic(file.c_str(), l)) continue;
            std::vector<Diag> line;
            Diag d{l, 0, 0, 0, ""};
            while (e.FindNextLineDiagnostic(&d.start, &d.end, &d.kind)) line.push_back(d);
            // The texts are fetched after the walk has ended, so no other query falls between its
            // steps. The lookup goes by line and start column.
            for (Diag& x : line) e.GetDiagnosticAt(file.c_str(), l, x.start, &x.text, nullptr);
            out.insert(out.end(), line.begin(), line.end());
        }
        return out;
    }
    // The engine writes its tables to a C stream, so they go through a temporary file that
    // disappears when closed. The rewind is needed between writing and reading the same stream.
    // The folder becomes "@" as in Run, and "\r\n" becomes "\n" so that expected texts need one
    // kind of line end.
    std::string Dump() {
        std::FILE* f = std::tmpfile();
        e.DumpTables(f);
        std::rewind(f);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        std::string d = csense::LowerCaseName(dir.string());
        for (size_t at; (at = s.find(d)) != std::string::npos;) s.replace(at, d.size(), "@");
        for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, "\n");
        return s;
    }

    fs::path dir;
    // A reference to the engine of the whole process, not a fresh one for the test.
    csense::CIntelliSense& e = csense::Engine();
};

// One source with many directive forms, compared as a whole. Directives and skipped lines leave
// empty lines, so output lines keep step with the source; where they can't, a #line record sets
// the position again. The header's four lines give four empty lines after its record, once for
// each #include. The #elif is taken because A is 1+2, which equals 3.
TEST_F(PpTest, EveryControlLineGolden) {
    Write("inc/h.h", "#ifndef H_H\n#define H_H\n#define MAX(a,b) ((a)>(b)?(a):(b))\n#endif\n");
    std::string out = Source(
        "#include \"inc/h.h\"\n"
        "#include <h.h>\n"
        "#define A 1+2\n"
        "#define SELF SELF + 1\n"
        "#define STR(x) #x\n"
        "#define CAT(x,y) x##y\n"
        "#define F(x) (x*2)\n"
        "int a =    A;\n"
        "int b = SELF;\n"
        "char *s = STR(he said \"hi\");\n"
        "int CAT(x,y) = MAX(1,2);\n"
        "#if 0\n"
        "dead line\n"
        "#elif defined(A) && A == 3\n"
        "int live = __LINE__;\n"
        "#else\n"
        "int other;\n"
        "#endif\n"
        "const char *f = __FILE__;\n"
        "int g = F\n"
        "(3);\n"
        "#undef A\n"
        "#ifdef A\n"
        "no\n"
        "#endif\n"
        "#asm\n"
        "  mov a,b\n"
        "#endasm\n"
        "#line 100 \"x.c\"\n"
        "#pragma rombank\n"
        "#error stop\n"
        "#ident \"v1\"\n"
        "#eval 1+1\n"
        "#warning w\n",
        "-I \"" + (dir / "inc").string() + "\"");
    EXPECT_EQ(out,
              "#line 1 \"@/t.c\"\n"
              "#line 1 \"@/inc/h.h\"\n\n\n\n\n"
              "#line 2 \"@/t.c\"\n"
              "#line 1 \"@/inc/h.h\"\n\n\n\n\n"
              "#line 3 \"@/t.c\"\n"
              "\n\n\n\n\n"
              "int a =    $0$1+2$1$;\n"
              "int b = $3$SELF + 1$4$;\n"
              "char *s = $2$\"he said \\\"hi\\\"\"$17$;\n"
              "int $2$xy$8$ = $2$((1)>(2)?(1):(2))$8$;\n"
              "\n\n\n"
              "int live = 15;\n"
              "\n\n\n"
              "const char *f = \"@/t.c\";\n"
              "int g = $0$(3*2)$-5$\n"
              "#line 21 \"@/t.c\"\n"
              "   ;\n"
              "#line 22 \"@/t.c\"\n"
              "\n\n\n\n"
              "\n\n\n"
              "#line 100 \"x.c\"\n"
              "\n\n\n\n\n");
    EXPECT_EQ(e.IsSkipLine(Unit().c_str(), 12), 1);
    EXPECT_EQ(e.IsSkipLine(Unit().c_str(), 13), 1);
    EXPECT_EQ(e.IsSkipLine(Unit().c_str(), 14), 0);
    EXPECT_EQ(e.IsSkipLine(Unit().c_str(), 18), 0);
    std::string dump = Dump();
    EXPECT_NE(dump.find("#define MAX(a,b) ((a)>(b)?(a):(b))   (3   9   @/inc/h.h)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[@/t.c]\n12 13 16 17 23 24 \n"), std::string::npos) << dump;
    // The header is included twice but listed once: the expected text goes straight from its
    // single entry to the next section.
    EXPECT_NE(dump.find("@/t.c\n[Include]\n1   @/inc/h.h\n[Be Included]\n"), std::string::npos) << dump;
    // Uses: A at line 8 column 12, MAX at line 11.
    std::string file;
    int line = 0, col = 0;
    EXPECT_EQ(e.FindMacroDefinition("A", Unit().c_str(), 12, 8, &file, &line, &col), 1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(e.FindMacroDefinition("MAX", Unit().c_str(), 16, 11, &file, &line, &col), 1);
    EXPECT_EQ(file, csense::LowerCaseName((dir / "inc/h.h").string()));
}

// Small expansions, each with the text expected after the opening #line record. A call with too
// few arguments, or a function-like name with no call after it, becomes as many spaces as it took
// in the source: F(1) for a two-parameter F gives four. In G(1), G turns into F, which then takes
// the arguments that follow it. __LINE__ inside a macro gives the line of the use. The last source
// is split into two literals so that the compiler of this test does not replace the trigraph
// itself.
TEST_F(PpTest, MacroExpansionCases) {
    struct Case {
        const char* source;
        const char* output;
    } cases[] = {
        {"#define A 1+2\n    A\n", "\n    $0$1+2$1$\n"},
        {"#define F(x) x\n#define G F\nG(1)\n", "\n\n$0$1 $4$\n"},
        {"#define P(a,b) a##b\nP(x,y) P(+,-)\n", "\n$0$xy$6$ $0$+$6$\n"},
        {"#define E(x) [x]\nE(E(1))\n", "\n$0$[[1]]$7$\n"},
        {"#define F(x) x\nF()\n", "\n   \n"},
        {"#define F(x,y) x\nF(1)\n", "\n    \n"},
        {"#define F(x) x\nF\n", "\n \n"},
        {"#define S(x) #x\nS(\"a\\\\b\")\n", "\n$0$\"\\\"a\\\\\\\\b\\\"\"$9$\n"},
        {"#define F(x) x\n#define L __LINE__\nL F(__LINE__)\n", "\n\n$0$3$1$ $0$3$11$\n"},
        {"a/**/b\n", "a    b\n"},
        {"#define H \"h.h\"\n#include H\n", "\n#line 1 \"@/h.h\"\nint in_h;\n#line 3 \"@/t.c\"\n"},
        {"#define N 40\n#line N\n", "\n#line 40\n"},
        {"#define A 1 \\  \n +2\nA\n", "\n#line 3 \"@/t.c\"\n$0$1 +2$1$\n"},
        {"x ?" "?= y\n", "x # y\n"},
    };
    // Read by the case whose #include names its header through a macro.
    Write("h.h", "int in_h;\n");
    for (const Case& c : cases) {
        std::string out = Source(c.source);
        size_t nl = out.find('\n');
        EXPECT_EQ(out.substr(nl + 1), c.output) << c.source;
    }
}

// Every token kind, directive and form the preprocessor handles, with the text it writes for each:
// what a change of the scanner, the expansion or the output must keep byte for byte.
TEST_F(PpTest, EveryTokenDirectiveAndFormGolden) {
    // The line and file macros in the header must answer for the header, not for the unit that
    // includes it.
    Write("h.h", "#define FROM_H 7\nint in_h = __LINE__;\nconst char *hf = __FILE__;\n");
    const struct {
        const char* source;
        const char* output;
    } cases[] = {
        {"a->b ++ -- << >> <= >= == != && || += -= *= /= %= ^= <<= >>= |= &= ... . & * + - ~ ! / % < > ^ | \? : = , ; { } [ ] ( )\n",
         "a->b ++ -- << >> <= >= == != && || += -= *= /= %= ^= <<= >>= |= &= ... . & * + - ~ ! / % < > ^ | \? : = , ; { } [ ] ( )\n"},
        {"x=y+++z;p->q.r[1](2);a<<=b>>=c;d...e\n",
         "x=y+++z;p->q.r[1](2);a<<=b>>=c;d...e\n"},
        {"0x1F 017 1e+5 1.5e-3 .5 10UL 3.f 1.2.3 0xE+1 12_ab\n",
         "0x1F 017 1e+5 1.5e-3 .5 10UL 3.f 1.2.3 0xE+1 12_ab\n"},
        {"\"a\\\"b\\\\\" 'x' '\\'' '\\n" "' L\"wide\" L'w' \"\" ''\n",
         "\"a\\\"b\\\\\" 'x' '\\'' '\\n" "' L\"wide\" L'w' \"\" ''\n"},
        {"\?\?= \?\?( \?\?/ \?\?) \?\?' \?\?< \?\?! \?\?> \?\?- \?\? \?\n",
         "# [ \\ ] ^ { | } ~ \?\? \?\n"},
        {"ab\\\n" "cd \"st\\\n" "ring\" x\n" "#def\\\n" "ine CONT 5\n" "CONT\n",
         "abcd \"string\" x\n" "#line 4 \"@/t.c\"\n" "\n" "#line 6 \"@/t.c\"\n" "$3$5$4$\n"},
        // A comment that ends on a later line: the tokens before it stay on their line, those after
        // it stand on the comment's last line at their own columns.
        {"a /* one */ b /* two\n" "lines */ c\n" "d /* three\n" "\n" "four */\n" "e\n",
         "a           b\n" "#line 2 \"@/t.c\"\n" "         c\n" "#line 3 \"@/t.c\"\n" "d\n" "#line 5 \"@/t.c\"\n"
         "       \n" "#line 6 \"@/t.c\"\n" "e\n"},
        {"/* a comment\n" "of two lines */ x\n" "y\n",
         "#line 2 \"@/t.c\"\n" "                x\n" "#line 3 \"@/t.c\"\n" "y\n"},
        {"int a;\r\n" "int b;\rint c;\r\r\n" "#define CR 1\r\n" "CR\r\n",
         "int a;\n" "int b;\rint c;\r\n" "\n" "$1$1$2$\n"},
        {"char *u = \"\xc3\xa9t\xc3\xa9\"; /* \xe2\x82\xac */ int \xc3\xa9 = 1;\n",
         "char *u = \"\xc3\xa9t\xc3\xa9\";           int \xc3\xa9 = 1;\n"},
        {"#define EMPTY\n" "#define ZERO() 0\n" "#define ONE(a) [a]\n" "#define TWO(a, b) <a|b>\n"
         "EMPTY ZERO() ONE(1) TWO(1, 2) TWO((1, 2), 3) ONE() ONE((a)(b))\n",
         "\n" "\n" "\n" "\n" "$4$$5$ $3$0$6$ $2$[1]$6$ $2$<1|2>$9$ $2$<(1, 2)|3>$14$       [(a)(b)]\n"},
        {"#define F(x) x\n" "F(\n" "1\n" ",\n" "2\n" ") F\n" "(\n" "3\n" ")\n",
         "\n" "       3\n" "#line 10 \"@/t.c\"\n"},
        {"#define f(a) a*g\n" "#define g(a) f(a)\n" "f(2)(9)\n",
         "\n" "\n" "$0$2*f(9)$7$\n"},
        {"#define x 3\n" "#define f(a) f(x * (a))\n" "#undef x\n" "#define x 2\n" "#define g f\n"
         "#define z z[0]\n" "#define h g(~\n" "#define m(a) a(w)\n" "#define w 0,1\n" "#define t(a) a\n"
         "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n" "g(x+(3,4)-w) | h 5) & m\n" "(f)^m(m);\n",
         "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n"
         "$0$f(2 * (y+1))$6$ + $0$f(2 * (f(2 * (z[0]))))$7$ % $0$ (0) +  $14$(1);\n"
         "$0$f(2 * (2 +(3,4)-0,1))$12$ | $0$f(2 * (~$1$ 5)) & $0$ (0,1)$-19$\n" "#line 13 \"@/t.c\"\n"
         "   ^$0$ (0,1)$4$;\n" "#line 14 \"@/t.c\"\n"},
        {"#define S(x) #x\n" "#define XS(x) S(x)\n" "#define V 42\n" "S(V) XS(V) S(  a   b  ) S(\"q\\n"
         "\" '\\'') S() S(a\n" "b)\n",
         "\n" "\n" "\n" "$0$\"V\"$4$ $1$\"42\" $5$ $0$\"a b\"$12$ $0$\"\\\"q\\\\n"
         "\\\" '\\\\''\"$13$     \"ab\"\n" "#line 6 \"@/t.c\"\n"},
        {"#define C(a, b) a ## b\n" "#define C3(a, b, c) a ## b ## c\n" "#define V12 twelve\n"
         "C(V, 12) C(1, 2) C(x, ) C(, y) C3(a, b, c) C(+, =) C(<, <) C(., .)\n",
         "\n" "\n" "\n" "$0$twelve $8$ $0$12$7$ $0$x ##$6$ $0$## y$6$ $1$abc$11$ $0$+=$7$ $0$<<$7$ $0$..$7$\n"},
        {"#define AP(x) x ## __LINE__\n" "#define N(x) x\n" "AP(n) N(__LINE__) __LINE__\n",
         "\n" "\n" "$1$n__LINE__$5$ $0$3$11$ 3\n"},
        {"#define SELF SELF\n" "#define A B\n" "#define B A\n" "SELF A B\n",
         "\n" "\n" "\n" "$3$SELF$4$ $0$A $1$ $0$B $1$\n"},
        {"#define F(x) (x)\n" "#define G F(F(1))\n" "G F(G) F(F(F(2)))\n",
         "\n" "\n" "$0$((1))$1$ $0$(((1)))$4$ $0$(((2)))$10$\n"},
        {"#define LP (\n" "#define F(x) x\n" "F LP 1)\n",
         "\n" "\n" "F ( 1)\n"},
        {"#define A 1\n" "#if A\n" "t1\n" "#endif\n" "#ifdef A\n" "t2\n" "#endif\n" "#ifndef A\n" "f3\n"
         "#else\n" "t3\n" "#endif\n" "#if 0\n" "f4\n" "#elif A == 1\n" "t4\n" "#elif 1\n" "f5\n" "#else\n"
         "f6\n" "#endif\n" "#if 0\n" "#if 1\n" "f7\n" "#else\n" "f8\n" "#endif\n" "#endif\n" "#\n",
         "\n" "\n" "t1\n" "\n" "\n" "t2\n" "\n" "\n" "\n" "\n" "t3\n" "\n" "\n" "\n" "\n" "t4\n" "\n" "\n"
         "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n" "\n" "#\n"},
        {"#if 1 + 2 - 3 * 4 / 2 % 5 == -3\n" "add\n" "#endif\n"
         "#if (1 << 4) >> 2 == 4 && 3 < 4 && 4 > 3 && 3 <= 3 && 4 >= 4 && 1 != 2\n" "shift\n" "#endif\n"
         "#if (6 & 3) == 2 && (6 ^ 3) == 5 && (6 | 1) == 7 && !0 && ~0 == -1 && -(-1) == 1 && +1 == 1\n"
         "bits\n" "#endif\n" "#if 0 || (1 \? 0 : 1) || 0x10 != 16 || 010 != 8 || 'a' != 97 || '\\0' != 0\n"
         "no\n" "#else\n" "ternary\n" "#endif\n" "#if defined A || defined(B) || !defined C\n" "def\n"
         "#endif\n" "#if 10u / 3 == 3 && -1 / 2 == 0\n" "div\n" "#endif\n",
         "\n" "\n" "\n" "\n" "shift\n" "\n" "\n" "bits\n" "\n" "\n" "\n" "\n" "ternary\n" "\n" "\n" "def\n"
         "\n" "\n" "div\n" "\n"},
        {"#include \"h.h\"\n" "#include <h.h>\n" "#define HDR \"h.h\"\n" "#include HDR\n"
         "int l = __LINE__; FROM_H\n",
         "#line 1 \"@/h.h\"\n" "\n" "int in_h = 2;\n" "const char *hf = \"@/h.h\";\n" "#line 2 \"@/t.c\"\n"
         "#line 1 \"@/h.h\"\n" "\n" "int in_h = 2;\n" "const char *hf = \"@/h.h\";\n" "#line 3 \"@/t.c\"\n"
         "\n" "#line 1 \"@/h.h\"\n" "\n" "int in_h = 2;\n" "const char *hf = \"@/h.h\";\n"
         "#line 5 \"@/t.c\"\n" "int l = 5; $5$7$6$\n"},
        {"#line 50\n" "int l = __LINE__;\n" "#line 70 \"other.c\"\n" "int m = __LINE__;\n",
         "#line 50\n" "int l = 2;\n" "#line 70 \"other.c\"\n" "int m = 4;\n"},
        {"#pragma vector 3\n" "#pragma rombank 1\n" "#ident \"v\"\n" "#eval 2*3\n" "#asm\n" "  mov a, 1\n"
         "#endasm\n" "after\n" "#error message here\n" "#warning careful\n",
         "\n" "\n" "\n" "\n" "\n" "\n" "\n" "after\n" "\n" "\n"},
        {"#define A 1\n" "#undef A\n" "#ifdef A\n" "no\n" "#endif\n" "#undef NEVER\n" "A\n",
         "\n" "\n" "\n" "\n" "\n" "\n" "A\n"},
        {"#define NL \\\n" "  multi \\\n" "  line\n" "NL\n",
         "\n" "#line 4 \"@/t.c\"\n" "$1$multi line$2$\n"},
        {"#define F(a, b) a + b\n" "F(F(1, 2), F(3, 4)) F((1), [2]) F({x, y}, z)\n",
         "\n" "$0$1 + 2 + 3 + 4$19$ $0$(1) + [2]$11$             \n"},
    };
    // The folder is given with -I, and the option is quoted because the path may hold spaces.
    for (const auto& c : cases) {
        std::string out = Source(c.source, "-I \"" + dir.string() + "\"");
        // An assertion that stops the test, because the comparison below cuts off the first line
        // and means nothing if that line is not the expected record.
        ASSERT_EQ(out.rfind("#line 1 \"@/t.c\"\n", 0), 0u) << c.source;
        EXPECT_EQ(out.substr(out.find('\n') + 1), c.output) << c.source;
    }
    // The command line's definitions.
    EXPECT_EQ(Source("X Y Z W\n#if X == 5 && defined Y && !defined Z\nyes\n#endif\n", "-DX=5 -DY -DZ=a+b -UZ -DW="),
              "#line 1 \"@/t.c\"\n$0$5$1$ $0$1$1$ Z $0$$1$\n\nyes\n\n");
    // A line longer than the read chunk, and a comment of many lines longer than the buffer.
    std::string line = "int v = x0";
    // Builds 1,500 names on one line, 10,896 characters before the line break. No macro is
    // involved, so the line must come back unchanged.
    for (int i = 1; i < 1500; ++i) line += " + x" + std::to_string(i);
    line += ";\n";
    EXPECT_EQ(Source(line), "#line 1 \"@/t.c\"\n" + line);
    std::string comment = "a /*";
    for (int i = 0; i < 3000; ++i) comment += "comment text line\n";
    EXPECT_EQ(Source(comment + "*/ int after;\n"),
              "#line 1 \"@/t.c\"\na\n#line 3001 \"@/t.c\"\n   int after;\n#line 3002 \"@/t.c\"\n");
}

// Comments on one line longer than the 32 KB buffer, their multibyte text too, are read in
// pieces; what follows one keeps its place and its column.
TEST_F(PpTest, OneLineCommentsLongerThanTheBufferAreReadInPieces) {
    // 40,000 characters, against a buffer of 32,768.
    const std::string text(40000, 'c');
    std::string wide;
    // A character of three bytes in UTF-8: 42,000 bytes in all, a length that a buffer of 32,768
    // bytes cannot hold and that is not a multiple of it.
    for (int i = 0; i < 14000; ++i) wide += "\xE4\xB8\xAD";
    const struct {
        std::string source, options;
    } cases[] = {
        {"a /*" + text + "*/ int after;\n", ""},
        {"a /*" + wide + "*/ int after;\n", ""},
        {"a /*" + text + "**/ int after;\n", ""},
        {"a //" + text + "\nint after;\n", "-+"},
        {"a //" + wide + "\nint after;\n", "-+"},
    };
    for (const auto& c : cases) {
        int result = 0;
        // Besides the text, the result must be 0. The failure messages print just the first eight
        // characters of a source, since the whole is tens of thousands long.
        const std::string out = Source(c.source, c.options, &result);
        EXPECT_EQ(result, 0) << c.source.substr(0, 8) << " " << e.GetLastMessage();
        EXPECT_NE(out.find("int after;"), std::string::npos) << c.source.substr(0, 8);
    }
    // Clears what the loop recorded, so that the check below sees the next source alone.
    e.ClearAll();
    Source("/*" + text + "*/ \"abc\n");
    EXPECT_EQ(Diags(Unit(), 2), (std::vector<Diag>{{1, 40006, 40009, 0, "ERR_CPP_STRNEWLINE"}}));
    // The C front end finds what follows at its column too, and on its line: a plain token, a
    // macro's expansion, and the line after.
    const struct {
        // Expected positions are those of the source, not of the preprocessed text. In the first,
        // "int z = ;" starts at 40006, so its ";" is at 40014. In the second, Z stands at 40014
        // and the ";" that cuts its "1 +" short at 40015. In the third the error lies in the
        // expansion and is placed on the name Z itself, at 40006.
        std::string source;
        std::vector<Diag> diags;
    } parsed[] = {
        {"/*" + text + "*/ int z = ;\nint y = ;\n",
         {{1, 40014, 40014, 0, "ERR_C_INITERROR"}, {2, 9, 9, 0, "ERR_C_INITERROR"}}},
        {"#define Z 1 +\n/*" + text + "*/ int z = Z;\n", {{2, 40015, 40015, 0, "ERR_C_EXPECTEXPRESSION"}}},
        {"#define Z 1 +\n/*" + text + "*/ Z 2;\n", {{2, 40006, 40006, 0, "ERR_C_EXPECTDECL"}}},
    };
    for (const auto& c : parsed) {
        SCOPED_TRACE(c.source.substr(0, 16));
        e.ClearAll();
        Source(c.source);
        // The parser reads the out.i that Source has just written, so the order of the two calls
        // matters. Its diagnostics are stored under the unit's name, which is passed separately.
        e.Parse((dir / "out.i").string().c_str(), Unit().c_str());
        EXPECT_EQ(Diags(Unit(), 3), c.diags);
    }
}

TEST_F(PpTest, DiagnosticsAtTheirPositions) {
    struct Case {
        const char* source;
        int dialect;
        std::vector<Diag> diags;
    } cases[] = {
        {"#ifdef\n#endif\n", 3, {{1, 2, 6, 0, "ERR_CPP_IFDEFMISSNAME"}}},
        {"#ifndef A B\n#endif\n", 3, {{1, 11, 11, 0, "ERR_CPP_IFNDEFTOKEN"}}},
        {"#if\n#endif\n", 3, {{1, 2, 3, 0, "ERR_C_MISSEXPR"}}},
        {"#include <a.h> b\n", 3, {{1, 17, 17, 0, "ERR_CPP_INCLUDETOKNUM"}}},
        {"#include \"nothere.h\"\n", 3, {{1, 10, 20, 0, "ERR_CPP_OPENFILE"}}},
        {"#include x\n", 3, {{1, 10, 10, 0, "ERR_CPP_INCLUDEFORMAT"}}},
        {"#define A+1\n", 3, {{1, 9, 11, 1, "ERR_CPP_MACRONAMEVALUENOSPACE"}}},
        {"#define A +1\n#define F(x) x\n", 3, {}},
        {"#define\n", 3, {{1, 2, 7, 0, "ERR_CPP_MACROMISSNAME"}}},
        {"#define 3\n", 3, {{1, 9, 9, 0, "ERR_CPP_MACRONAME"}}},
        {"#define F(a,a) a\n", 3, {{1, 13, 13, 0, "ERR_CPP_MACROPARAM2"}}},
        {"#define F(a 1) a\n", 3, {{1, 13, 13, 0, "ERR_CPP_MACROPARAM3"}}},
        {"#define F(x,y) x\nF(1)\n", 3, {{2, 1, 1, 0, "ERR_CPP_MACROPARNUM"}}},
        {"#define F(x) #y\nF(1)\n", 3, {{2, 15, 15, 0, "ERR_CPP_MACROSHARP"}}},
        {"#define F(x) x ## ## x\n", 3, {{1, 16, 20, 1, "ERR_CPP_ManyDSHARP"}}},
        {"#define F(x) ## x\nF(1)\n", 3, {{2, 14, 15, 0, "ERR_CPP_MACROSHARP2"}}},
        {"#else\n", 3, {{1, 2, 5, 0, "ERR_CPP_ELSEMISSIF"}}},
        {"#endif\n", 3, {{1, 2, 6, 0, "ERR_CPP_ENDIFNOIF"}}},
        {"#elif 1\n", 3, {{1, 2, 5, 0, "ERR_CPP_ELIFMISSIF"}}},
        {"#if 1\n#else\n#else\n#endif\n", 3, {{3, 2, 5, 0, "ERR_CPP_ELSEAFTERELSE"}}},
        {"#if 1\n#else x\n#endif\n", 3, {{2, 7, 7, 0, "ERR_CPP_ELSETOKENNUM"}}},
        {"#if 1\n#endif x\n", 3, {{2, 2, 6, 0, "ERR_CPP_ENDIFTOKENNUM"}}},
        {"#undef 1\n", 3, {{1, 8, 8, 0, "ERR_CPP_UNDEFNAME"}}},
        {"#undef A B\n", 3, {{1, 10, 10, 0, "ERR_CPP_UNDEFTOKENNUM"}}},
        {"#foo\n", 3, {{1, 2, 4, 0, "ERR_CPP_UNRECCONLINE"}}},
        {"# +\n", 3, {{1, 3, 3, 0, "ERR_CPP_UNRECCONLINE"}}},
        {"#line\n", 3, {{1, 6, 6, 0, "ERR_CPP_LINEMISSFILE"}}},
        {"#line x\n", 3, {{1, 7, 7, 0, "ERR_CPP_EXPECTLINENO"}}},
        {"#line 5 x\n", 3, {{1, 9, 9, 0, "ERR_CPP_LINEFILEPATH"}}},
        {"#line 5 \"a\" b c\n", 3, {{1, 15, 15, 0, "ERR_CPP_LINETOKENNUM"}}},
        {"#pragma vector 3\n", 3, {{1, 9, 14, 0, "ERR_C_V3INTERRUPT"}}},
        {"#pragma vector 3\n", 2, {}},
        {"#asm\n#asm\n#endasm\n", 3, {{1, 2, 4, 0, "ERR_C_V3ATTRASM"}, {2, 2, 4, 0, "ERR_CPP_ASMNESTED"}}},
        {"#endasm\n", 3, {{1, 2, 7, 0, "ERR_CPP_ENDASMMISSASM"}}},
        {"int x = \"abc\n", 3, {{1, 9, 12, 0, "ERR_CPP_STRNEWLINE"}}},
        {"#if 1 1\n#endif\n", 3, {{1, 7, 7, 0, "ERR_CPP_EVAL8"}}},
        {"#if * 1\n#endif\n", 3, {{1, 5, 5, 0, "ERR_CPP_EVAL1"}}},
        {"#if )\n#endif\n", 3, {{1, 5, 5, 0, "ERR_CPP_EVAL6"}}},
        {"#define A 1\n#define A 2\n", 3, {{2, 9, 9, 1, "ERR_CPP_MACRONAME2"}}},
        {"#define A 1 \\  \n  +2\n", 2, {{1, 14, 15, 1, "ERR_CPP_FOLDLINE"}}},
        {"#if 1\n#elif 1 1\n#endif\n", 3, {{2, 9, 9, 0, "ERR_CPP_EVAL8"}}},
        {"x // it's\n", 3, {{1, 8, 9, 0, "ERR_CPP_STRNEWLINE"}}},
    };
    for (const Case& c : cases) {
        // Diagnostics of the previous case would otherwise remain under the same unit name. The
        // dialect has to be set before the run that it governs.
        e.ClearAll();
        e.SetDialect(c.dialect);
        Source(c.source);
        EXPECT_EQ(Diags(Unit()), c.diags) << c.source;
    }
}

// Conditions with the branch they choose and the run's result, 1 where an error is reported. A
// condition in error may still be taken, as 1 / 0 is. 1 || 1 / 0 reports nothing, because the
// right side does not count once the left has decided. Arithmetic is in 32 bits: 0x80000000 is
// unsigned and greater than 0, while decimal 2147483648 is not; -1 < 0u is false, as -1 becomes
// the largest unsigned value; 1 << 33 shifts by 33 - 32 = 1 and gives 2.
TEST_F(PpTest, ConditionValues) {
    struct Case {
        const char* expr;
        bool taken;
        int result;
    } cases[] = {
        {"1 / 0", true, 1},       {"0 || 1 / 0", false, 1}, {"1 || 1 / 0", true, 0},
        {"0x80000000 > 0", true, 0}, {"2147483648 > 0", false, 0}, {"-1 < 0u", false, 0},
        {"1 , 0", false, 0},      {"5 - 3 - 1", true, 0},   {"1 ? 2 : 0", true, 0},
        {"0 ? 1 : 0 ? 1 : 0", false, 0}, {"'\\n' == 10", true, 0}, {"(1 + 2) * 3 == 9", true, 0},
        {"defined(X)", true, 0},  {"defined Y", false, 0},  {"", true, 1},
        {"1 << 33 == 2", true, 0}, {"-2 >> 1 == -1", true, 0}, {"~0u > 0", true, 0},
        {"((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))", false, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a result left unset would fail the check.
        int result = -2;
        // X is defined for all the cases and Y for none, which the two "defined" conditions rely
        // on.
        std::string out = Source(std::string("#if ") + c.expr + "\nyes\n#endif\n", "-DX", &result);
        EXPECT_EQ(out.find("yes") != std::string::npos, c.taken) << c.expr;
        EXPECT_EQ(result, c.result) << c.expr;
    }
    // The use of X by defined is recorded.
    Source("#if defined(X)\n#endif\n", "-DX");
    std::string file;
    // Column 13 is the X inside the parentheses. A macro from the command line has no file, so
    // "<cmdarg>" stands in its place. The line and column can be left out by passing null.
    EXPECT_EQ(e.FindMacroDefinition("X", Unit().c_str(), 13, 1, &file, nullptr, nullptr), 1);
    EXPECT_EQ(file, "<cmdarg>");
}

// Walks through the three results of a run: 0 without errors, 1 when errors were recorded but the
// run went on to the end, and -1 when it had to stop, with the reason in GetLastMessage. The
// sources run one after another on the same engine, so the later ones also show that a stopped run
// leaves it usable.
TEST_F(PpTest, RunLevelsAndFatalErrors) {
    int result = 0;
    Source("#define A 1\n", "-DNAME:2", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(std::string(e.GetLastMessage()).find("IntelliSense encounters an exception:Illegal -D or -U"),
              std::string::npos);
    Source("NAME N2\n", "-DNAME -DN2=2", &result);
    EXPECT_EQ(result, 0);
    // An #if left open in a header is an error, not a fatal one: the result is 1 and the unit's
    // own text after the include is still written.
    Write("u.h", "#if 1\n");
    std::string out = Source("#include \"u.h\"\nx\n", "", &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(out.find("x\n"), std::string::npos);
    // The string has neither a closing quote nor a line break before the file ends. That stops the
    // run, whereas a string cut off by a line break is an ordinary diagnostic.
    Write("bad.h", "char *s = \"abc");
    Source("#include \"bad.h\"\n", "", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(std::string(e.GetLastMessage()).find("EOF in string or char constant"), std::string::npos);
    Write("self.h", "#include \"self.h\"\n");
    Source("#include \"self.h\"\n", "", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(std::string(e.GetLastMessage()).find("#include too deeply nested"), std::string::npos);
    // A plain source right after a stopped run must give 0 again, so no nesting or failure state
    // may be carried over.
    Source("x\n", "", &result);
    EXPECT_EQ(result, 0);
    // A folder is neither a unit nor a header.
    fs::create_directories(dir / "sub.h");
    // As the unit, a folder stops the run with -1; as a header, below, it counts as a file not
    // found and gives 1.
    Run(dir.string(), "", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(std::string(e.GetLastMessage()).find("Can't open input file"), std::string::npos);
    Source("#include \"sub.h\"\n", "", &result);
    EXPECT_EQ(result, 1);
    out = Source("a \\\nb \\\nc\nd\n");
    EXPECT_EQ(out, "#line 1 \"@/t.c\"\na b c\n#line 4 \"@/t.c\"\nd\n");
    // A last line without a line break gets one in the output.
    EXPECT_EQ(Source("end"), "#line 1 \"@/t.c\"\nend\n");
}

// Three folders hold an h.h with different text, so the output tells which one was chosen. Dialect
// 3 looks beside the including file first, for quotes and angle brackets alike. Dialect 2 goes by
// the -I folders in the order given, so "a" wins over "b" and over the file beside the unit.
// only.h exists in "b" alone and is reached after "a" has failed.
TEST_F(PpTest, IncludeSearchOrderByDialect) {
    Write("h.h", "int beside;\n");
    Write("a/h.h", "int in_a;\n");
    Write("b/h.h", "int in_b;\n");
    Write("b/only.h", "int only_b;\n");
    std::string options = "-I \"" + (dir / "a").string() + "\" -I \"" + (dir / "b").string() + "\"";
    const struct {
        int dialect;
        const char* source;
        const char* found;
    } cases[] = {
        {3, "#include \"h.h\"\n", "int beside;"},
        {3, "#include <h.h>\n", "int beside;"},
        {2, "#include \"h.h\"\n", "int in_a;"},
        {2, "#include <h.h>\n", "int in_a;"},
        {2, "#include \"only.h\"\n", "int only_b;"},
        {3, "#include \"a/../b/only.h\"\n", "int only_b;"},
    };
    for (const auto& c : cases) {
        e.SetDialect(c.dialect);
        std::string out = Source(c.source, options);
        EXPECT_NE(out.find(c.found), std::string::npos) << c.dialect << " " << c.source << out;
    }
    // -N forgets the folders given before it.
    e.SetDialect(2);
    int result = 0;
    // Options are read from left to right, so -N at the end leaves no folder to search. Dialect 2
    // then cannot find the header, and the result is 1.
    Source("#include <only.h>\n", options + " -N", &result);
    EXPECT_EQ(result, 1);
}

// The counterpart of the same source without the option, where the apostrophe is reported as an
// unclosed constant.
TEST_F(PpTest, LineCommentsOnlyWithThePlusOption) {
    Source("x // it's\n", "-+");
    EXPECT_TRUE(Diags(Unit()).empty());
}

// Diagnostics are stored under the file they occur in, so the header's name is asked for, not the
// unit's. The #else in the header does not pair with the #if of the unit that is open around the
// include.
TEST_F(PpTest, HeaderDiagnosticsGoToTheHeader) {
    Write("else.h", "#else\n");
    Write("self.h", "#include \"self.h\"\n");
    int result = 0;
    Source("#if 1\n#include \"else.h\"\n#endif\n", "", &result);
    std::string elseH = csense::LowerCaseName((dir / "else.h").string());
    EXPECT_EQ(Diags(elseH), (std::vector<Diag>{{1, 2, 5, 0, "ERR_CPP_ELSEMISSIF"}}));
    EXPECT_EQ(result, 1);
    e.ClearAll();
    Source("#include \"self.h\"\n", "", &result);
    EXPECT_EQ(result, -1);
    std::string selfH = csense::LowerCaseName((dir / "self.h").string());
    // Two reports on one line: the directive, columns 1 to 8, for the nesting that got too deep,
    // and the quoted name, 10 to 17, for a file that includes itself. They appear once here
    // although the file was entered many times.
    EXPECT_EQ(Diags(selfH), (std::vector<Diag>{{1, 1, 8, 0, "ERR_CPP_INCLUDEDEEP"}, {1, 10, 17, 1, "ERR_CPP_IncludeItself"}}));
}

namespace waiting {
// Progress shared by the two threads: 0 before the first open, 1 while the query may be started, 2
// once the pause has passed with the query still out, then 3 if the query returned after that or 4
// if it returned too early.
std::atomic<int> stage{0};
// Created inside the hook but joined and deleted by the test: joining it in the hook would block
// for good, since the query waits for the lock that the run holds.
std::thread* reader = nullptr;
// Called by the engine in the middle of a run, which is what makes it a place to test the lock.
// Returning 0 with both positions at -1 declines the file, and the engine reads it from disk.
int Open(const char*, const char*, int* line, int* offset) {
    *line = *offset = -1;
    if (stage == 0) {
        // Set before the thread exists, so the thread cannot find the stage at 0; it also keeps
        // later opens from starting a second one.
        stage = 1;
        // A query from another thread while the run holds the engine's lock.
        reader = new std::thread([] {
            csense::Engine().IsSkipLine("x.c", 1);
            stage = stage == 2 ? 3 : 4;
        });
        // Holds up the run, and with it the lock, long enough for a query that does not wait to
        // return and set 4.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stage == 1) stage = 2;
    }
    return 0;
}
} // namespace waiting

TEST_F(PpTest, QueriesWaitForARunningPreprocess) {
    csense::Hooks().open = waiting::Open;
    Source("int x;\n");
    // The hooks are global to the process and would otherwise stay in place for later tests.
    csense::Hooks() = {};
    // Must come after Source: the query can finish once the run has released the lock.
    waiting::reader->join();
    delete waiting::reader;
    EXPECT_EQ(waiting::stage.load(), 3);  // the query ended only after the run
}

TEST_F(PpTest, HeadersOwnedByAnotherUnitAreRecordedOnce) {
    Write("h.h", "#if 0\nx\n#endif\n");
    std::string a = Write("a.c", "#include \"h.h\"\n");
    std::string b = Write("b.c", "#include \"h.h\"\n");
    std::string h = csense::LowerCaseName((dir / "h.h").string());
    Run(a);
    e.AssignOwner(a.c_str());
    EXPECT_EQ(e.IsSkipLine(h.c_str(), 2), 1);
    e.ForgetFile(a.c_str(), 0);
    EXPECT_EQ(e.IsSkipLine(h.c_str(), 2), 0);
    Run(a);
    e.AssignOwner(a.c_str());
    EXPECT_EQ(e.IsSkipLine(h.c_str(), 2), 1);
    std::string owner;
    e.GetOwnerFile(h.c_str(), &owner);
    EXPECT_EQ(owner, csense::LowerCaseName(a));
    // b.c's run takes the header over.
    Run(b);
    e.GetOwnerFile(h.c_str(), &owner);
    EXPECT_EQ(owner, "");
}

namespace hooked {
// The one path this host serves; it is compared exactly, case included.
std::string path;
std::string text;
int reads = 0;
int closes = 0;
// Accepts the file named in path and starts its position at 0, 0. Other files are declined with 0
// and -1, so the unit itself is still read from disk.
int Open(const char* p, const char*, int* line, int* offset) {
    if (path != p) {
        *line = *offset = -1;
        return 0;
    }
    *line = *offset = 0;
    return 1;
}
// Hands over the text in one piece and marks it as served by moving the line to 1; the next call
// then returns 0, the end of the file. Text longer than size would be cut off there, so tests must
// keep it short.
int Read(char* buffer, int size, const char* p, int* line, int* offset) {
    ++reads;
    if (path != p || !line || !offset || *line > 0) return 0;
    int n = std::min<int>(size, static_cast<int>(text.size()));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    *line = 1;
    return n;
}
// Counts calls so that the test can match them against the files that Open accepted.
void Close(const char*) { ++closes; }
} // namespace hooked

// The header has one text on disk and another in the host; the output must show the host's and
// nothing of the one on disk.
TEST_F(PpTest, TheHostServesUnsavedEditorText) {
    std::string file = Write("t.c", "int on_disk;\n");
    std::string header = Write("h.h", "int header_on_disk;\n");
    hooked::path = header;
    hooked::text = "int header_in_editor;\n";
    // Installed just for the one run and taken out before the checks, so a failed check leaves no
    // hook behind.
    csense::Hooks() = {hooked::Open, hooked::Read, hooked::Close, nullptr};
    std::string out = Run(Write("t.c", "#include \"h.h\"\n"));
    csense::Hooks() = {};
    EXPECT_NE(out.find("int header_in_editor;\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("header_on_disk"), std::string::npos);
    // At least one read, since the number depends on how the engine asks for pieces. Exactly one
    // close: the header was opened through the host, the unit was not.
    EXPECT_GE(hooked::reads, 1);
    EXPECT_EQ(hooked::closes, 1);
}

// Runs the csense-run program through the shell instead of calling the engine, so it uses no
// fixture and makes its own folder. Each command sends its standard output to the same out.txt,
// replacing what the previous one wrote. The exit status is compared with zero alone, because
// std::system returns a status whose encoding belongs to the platform.
TEST(CsenseModule, TheHostAtAShellPrintsDiagnosticsAndDumps) {
    fs::path d = fs::path(::testing::TempDir()) / ("csense_run_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream(d / "u.c") << "#define TWO 2\n#if TWO\nint x = TWO;\n#else\nint y;\n#endif\n#include \"gone.h\"\n";
    std::string out = (d / "out.txt").string();
    // In the C locale the messages are English.
    std::string cmd = "LC_ALL=C " + std::string(BL_BIN_DIR) + "/csense-run -E --tables " + (d / "u.c").string() + " > " + out;
    int status = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_NE(status, 0);  // errors were reported
    // The same markers as in the engine's output: TWO has three letters, so 2 comes before the
    // expansion and the width 3 after it.
    EXPECT_NE(text.find("int x = $2$2$3$;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("u.c:7:10-17: error: Cannot find the include file\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#define TWO 2   (1   9   "), std::string::npos) << text;
    // The tables know a file by its name in lower case.
    EXPECT_NE(text.find("================Skip Line================\r\n[" + plat::ToLowerAscii((d / "u.c").string()) +
                        "]\r\n4 5 \r\n"),
              std::string::npos)
        << text;
    // A clean unit ends with status 0: the parse and the unloading of the engine went well.
    std::ofstream(d / "clean.c") << "typedef int T;\nstruct S { T a; };\nint f(struct S *p) { return p->a; }\n";
    // The status is that of the whole command, so a crash while the program ends would show here
    // too.
    EXPECT_EQ(std::system((std::string(BL_BIN_DIR) + "/csense-run " + (d / "clean.c").string() + " > " + out).c_str()), 0);
    // A syntax error alone (no preprocessor error) fails the run too; a warning alone does not.
    std::ofstream(d / "bad.c") << "int f(void) { return 1 }\n";
    EXPECT_NE(std::system((std::string(BL_BIN_DIR) + "/csense-run " + (d / "bad.c").string() + " > " + out).c_str()), 0);
    // --no-parse stops after the preprocessor, which finds nothing wrong there.
    EXPECT_EQ(std::system((std::string(BL_BIN_DIR) + "/csense-run --no-parse " + (d / "bad.c").string() + " > " + out).c_str()), 0);
    std::ofstream(d / "warn.c") << "int;\n";
    EXPECT_EQ(std::system((std::string(BL_BIN_DIR) + "/csense-run " + (d / "warn.c").string() + " > " + out).c_str()), 0);
    // An error at the end of the input lies after the last line break: it is printed and fails the run.
    std::ofstream(d / "open.c") << "int a[3\n";
    EXPECT_NE(std::system(("LC_ALL=C " + std::string(BL_BIN_DIR) + "/csense-run " + (d / "open.c").string() + " > " + out).c_str()), 0);
    // Reads the file anew on each call, because each command replaces it.
    auto read = [&] {
        std::ifstream opened(out);
        std::stringstream os;
        os << opened.rdbuf();
        return os.str();
    };
    EXPECT_NE(read().find("open.c:2:1-1: error: ']' expected\n"), std::string::npos) << read();
    // The language follows the user's locale unless --lang names one.
    struct Lang {
        // What goes before the source's name on the command line: environment settings alone, or
        // with "%s" where the program's path belongs so that options can follow it.
        const char* how;
        const char* text;
    } langs[] = {{"LC_ALL=zh_CN.UTF-8", "此处应为 ']'"}, {"LC_ALL=zh_TW.UTF-8", "此處應為 ']'"},
                 {"LC_ALL=zh_CN.UTF-8 LANG=C", "此处应为 ']'"}, {"LC_ALL=zh_CN.UTF-8 %s --lang 1252", "']' expected"}};
    for (const Lang& l : langs) {
        std::string how = l.how;
        std::string run = std::string(BL_BIN_DIR) + "/csense-run";
        // Puts the program's path at the "%s" and empties run, which would otherwise be added a
        // second time below.
        if (size_t at = how.find("%s"); at != std::string::npos) {
            how.replace(at, 2, run);
            run.clear();
        }
        // Checks just that the shell could be started; the file has an error, so a status other
        // than 0 is normal. The wording that follows is the real check.
        EXPECT_NE(std::system((how + " " + run + " " + (d / "open.c").string() + " > " + out).c_str()), -1);
        EXPECT_NE(read().find(std::string("open.c:2:1-1: error: ") + l.text + "\n"), std::string::npos) << l.how << "\n" << read();
    }
    // kcc2's C by default: its #pragma vector is the version-3 compiler's error only.
    std::ofstream(d / "vector.c") << "#pragma vector 1 isr\nvoid isr(void) {}\n";
    EXPECT_EQ(std::system(("LC_ALL=C " + std::string(BL_BIN_DIR) + "/csense-run " + (d / "vector.c").string() + " > " + out).c_str()), 0)
        << read();
    EXPECT_NE(std::system(("LC_ALL=C " + std::string(BL_BIN_DIR) + "/csense-run --dialect 3 " + (d / "vector.c").string() + " > " + out).c_str()), 0);
    EXPECT_NE(read().find("#pragma vector is not supported by this compiler"), std::string::npos) << read();
    fs::remove_all(d);
}

} // namespace
