// Declarations, statements, initialisers, ROM tables, debug records and data placement: whole
// translation units through the parser with a recording back end.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcc/call.h"
#include "kcc/codewalk.h"
#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/stmt.h"
#include "kcc/string.h"
#include "platform/fs.h"
#include "support.h"

namespace {

using namespace kcc;

// Runs small C sources through the whole front end and compares the messages, the assembly text
// and the code lists that come back. Compile binds a target whose hooks write plain text or, in
// Function, append a function's code list here; it clears this list on entry and copies it into
// its Result at the end. Two flags change how a run behaves: g_printCode makes Function emit the
// code as well, and g_wholeRamSet selects how the RAM names are entered. A test that sets a flag
// has to clear it again, since the flags outlive the call.
std::vector<std::string> g_functions;  // "name:" and the code list of each function

// The order of the tests matters: a generated symbol takes the L prefix whatever its scope, so the
// switch table 6 becomes L6, while a global v becomes _v. Autos and parameters match no branch and
// keep the asmname they came with.
void DefineSymbol(CcSymbol* p) {
    if (p->scope == kLevelConstants) {
        p->asmname = p->name;
    } else if (p->Has(kSymGenerated)) {
        p->asmname = FormatInterned("L%s", p->name);
    } else if (p->scope == kLevelGlobal || p->sclass == kClassExtern) {
        // The recognisers are asked in turn and stop at the first that accepts. The underscore
        // name is given only when asmname is still null, so a name set earlier is not overwritten.
        if (!RecogniseDelayBuiltin(p) && !RecognisePortBuiltin(p)) RecogniseRotateBuiltin(p);
        if (p->asmname == nullptr) p->asmname = FormatInterned("_%s", p->name);
    } else if (p->sclass == kClassStatic) {
        p->asmname = FormatInterned("L%s", p->name);
    }
}

// The section header is written only for a symbol with a negative address that is not a bit. The
// tests' lower-case "rambank 1 @v" line for a variable at 0x1A0 therefore does not come from this
// hook, which writes RAMBANK in capitals and only for bank 0.
void Global(CcSymbol* p) {
    if (p->address < 0 && !IsBitType(p->type)) {
        if (p->bank == 0) OutPrint("RAMBANK 0 @%s\n", p->name);
        OutPrint("@%s .SECTION 'DATA'\n", p->name);
    }
    if (IsBitType(p->type))
        OutPrint("%s DBIT ; %s\n", p->asmname, p->name);
    else
        OutPrint("%s DB %d DUP (?) ;%s\n", p->asmname, p->type->size, p->name);
    // The debug record follows the definition and needs the assembler name that DefineSymbol has
    // set.
    if (DebugOutput() && p->asmname != nullptr) EmitDebugVariable(p);
}

void Export(CcSymbol* p) { OutPrint("PUBLIC %s\n", p->asmname); }
void Import(CcSymbol* p) {
    // A symbol whose weight is still zero gets no EXTERN line.
    if (p->weight > 0) OutPrint("EXTERN %s\n", p->asmname);
}

void EquateOne(CcSymbol* p, void*) { EmitRegisterEquates(p); }

// Set: each function's code list is also printed (its switch tables; the recording back end
// makes no forests).
bool g_printCode = false;

void Function(CcSymbol* f, CcSymbol**, CcSymbol**, int32_t) {
    // The walk over the globals is repeated for each function, and this is the only place here
    // that asks for register equates. The Placement test relies on both: two functions must still
    // give one EQU line, and a source without functions gives none.
    ForEachSymbol(Tables().globals, kLevelGlobal, EquateOne, nullptr);
    // The comparison is with the assembler name, so it depends on DefineSymbol having turned main
    // into _main. The start-up sections that StartUpSectionsFollowMain expects differ according to
    // this mark.
    if (f->asmname != nullptr && std::string(f->asmname) == "_main") SetDefinesMain(f->src);
    // The list is dumped before EmitCode runs, so the recorded text is the same kind of list
    // whether or not g_printCode is set.
    g_functions.push_back(std::string(f->name) + ":\n" + DumpCodeList(CodeHead()));
    if (g_printCode) EmitCode();
}

void DefineAddress(CcSymbol* p) { OutPrint("DD %s\n", p->asmname); }

CcTargetInterface MakeTarget() {
    // Starts from the shared metrics and replaces only the hooks that have to write or record
    // something; the remaining fields stay as TargetMetrics returns them.
    CcTargetInterface t = kcctest::TargetMetrics();
    t.defineSymbol = DefineSymbol;
    t.global = Global;
    t.exportSymbol = Export;
    t.importSymbol = Import;
    t.function = Function;
    t.defineAddress = DefineAddress;
    return t;
}
// Compile binds the address of this object, so it has to outlive each run; it is built once at
// program start.
const CcTargetInterface g_target = MakeTarget();

struct Result {
    std::string messages;
    std::string output;
    std::vector<std::string> functions;
    int32_t errors = 0;
};

// Compiles the source as the file t.c (with the predefined RAM names when ramNames is set): the messages, the assembly text the front end wrote and the
// code list of each function.
// The values the driver reads from a chip format file; a test chip by default.
ChipValues TestChip() {
    ChipValues v;
    v.romLast = 0x3FFF;
    v.ramStart = 0x40;
    v.interruptMax = 0x1C;
    return v;
}

// Set: Compile installs every predefined RAM name at once in place of entering each on first use.
bool g_wholeRamSet = false;

Result Compile(const std::string& source, bool debug = false, bool ramNames = false, ChipValues chip = TestChip()) {
    g_functions.clear();
    Result r;
    {
        // The #line in front makes the reports count from the first line of the test's own source,
        // under the name t.c. The newline added at the end closes a last line that has none.
        kcctest::FrontEnd fe("#line 1 \"t.c\"\n" + source + "\n", [&] {
            // The reset has to come first, or it would undo the settings made below it.
            ResetSettings();
            Settings().debugInfo = debug;
            Settings().ramStart = chip.ramStart;
            Settings().interruptMax = chip.interruptMax;
            Settings().romLast = chip.romLast;
            // This name shows up in the output: the paged ROM tables use its stem in labels such
            // as l_t_cppPage0 and _t_cppGetConst.
            Settings().preprocessed = "t_cpp.c";
            BindTarget(&g_target);
            ReleaseFrontEndTables();
            InitTypes();
        });
        SetDebugOutput(debug);
        // The RAM names have to be available before the first token is read. Without ramNames
        // neither way is used, and g_wholeRamSet then has no effect.
        if (ramNames && g_wholeRamSet)
            ForEachRamName([](const RamName& n, void*) { InstallRamName(n); }, nullptr);
        else if (ramNames)
            PredefineRamNamesOnDemand();
        // The parser starts from a token already read, so one is fetched first. The results are
        // collected after Finalize, to include whatever it still reports or writes, and before the
        // tables are released and fe goes out of scope.
        GetToken();
        ParseProgram();
        Finalize();
        r.messages = fe.Messages();
        r.output = fe.Output();
        r.errors = ErrorCount();
        // Debug output is switched off and the tables and arenas are emptied here, so the next
        // Compile in the same process does not start with leftovers of this one.
        SetDebugOutput(false);
        ReleaseFrontEndTables();
        Deallocate(kStmtArena);
        Deallocate(kFuncArena);
    }
    BindTarget(nullptr);
    r.functions = g_functions;
    return r;
}

// The reports as "E2001@1" / "W4001@3", blank-separated.
std::string Codes(const std::string& messages) {
    // For example "Error(C2129) t.c 2 : ..." becomes "E2129@2". Lines that start with neither
    // Error(C nor Warning(W, such as an echoed source line, are passed over.
    std::string out;
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line)) {
        bool error = line.rfind("Error(C", 0) == 0;
        if (!error && line.rfind("Warning(W", 0) != 0) continue;
        // Two past the parenthesis skips it and the letter C or W, which leaves only the digits up
        // to the closing parenthesis.
        size_t code = line.find('(') + 2;
        size_t close = line.find(')', code);
        std::istringstream rest(line.substr(close + 1));
        std::string file, number;
        rest >> file >> number;
        // The line number may have its colon attached, as in "3:"; the colon is cut off so that
        // both spellings compare equal. Reading by blanks also means that the file name may not
        // contain one.
        if (!number.empty() && number.back() == ':') number.pop_back();
        if (!out.empty()) out += ' ';
        out += (error ? "E" : "W") + line.substr(code, close - code) + "@" + number;
    }
    return out;
}

// The constants of the equality tests on the variable, in order.
std::vector<std::string> EqualityTests(const std::string& body, const std::string& var) {
    std::vector<std::string> out;
    // The text holds only the operands, not the operator, so a range test on the same variable
    // would be collected too. It fits two-byte parameters (ADDRFP2) only; a local or a long is not
    // found. From "(INDIRI2(ADDRFP2 c), CNSTI2 100)" the loop takes "100".
    const std::string head = "(INDIRI2(ADDRFP2 " + var + "), CNSTI2 ";
    for (size_t at = body.find(head); at != std::string::npos; at = body.find(head, at + 1)) {
        size_t v = at + head.size();
        out.push_back(body.substr(v, body.find(')', v) - v));
    }
    return out;
}

// One source and the reports expected for it, in the form Codes builds; an empty string means that
// no report may appear.
struct Case {
    const char* source;
    const char* codes;
};

TEST(DeclMessages, EachReportAtItsLine) {
    const Case cases[] = {
        // What passed silently before the parser: each now has its error.
        {"int main( { ;;; }}}}", "E2049@1 W4015@1 E2001@1 E2001@1 E2001@1"},
        {"long long long x;", "E2004@1 E2004@1"},
        {"int f(void) {\n return y;\n}", "E2129@2"},
        {"int a;\nchar a;", "E2011@2"},
        {"", "W4002@1"},
        {";", "W4001@1"},
        {"int x = 5;", "E2109@1"},
        {"const int x = 5;", ""},
        {"constant char c = 1;", "E4060@1"},
        {"constant int w[2] = {1, 2};", ""},
        {"bit b;", "E2114@1"},
        {"#pragma rambank0\nbit b;", ""},
        {"#pragma rambank0\nint x @ 0x130;", "E2130@2"},
        {"int y @ 0x30;", ""},
        {"short s;", ""},
        {"long long z;", "E2004@1"},
        {"int a[2][2][2];", "E4061@1"},
        {"static const int t[2] = {1, 2};", "E2109@1"},
        {"void f(void) {\n static const int t[2] = {1, 2};\n}", "E2109@2"},
        {"const int k;", "E2110@1"},
        {"extern const int k;", "E2119@1"},
        {"bit *p;", "E2116@1"},
        {"int a[0];", "E2016@1"},
        {"typedef int T;\ntypedef char T;", "E2008@2"},
        {"int f(x, y);", "E2020@1"},
        {"int f(int, int a);\nint f(int a, int b) { return a; }", ""},
        {"int f(int) { return 0; }", "E2032@1"},
        {"int f(void) { return 0; }\nint f(void) { return 1; }", "E2012@2"},
        {"void f(void) { int x;\n int x; }", "E2011@2"},
        {"void f(void) { const int c; }", "E6010@1"},
        {"x;", "W2146@1"},
        {"enum e { A = 126 };\nenum e v;", ""},
        {"struct s;\nstruct s v;", "E2014@2"},
        {"void f(void) {\n break;\n continue;\n}", "E2085@2 E2086@3"},
        {"void f(void) {\n case 1: ;\n default: ;\n}", "E2087@2 E2089@3"},
        {"void f(int c) { switch (c) {\n case 5: case 5: ;\n default: ; default: ; } }", "E2097@2 E2090@3"},
        {"void f(void) {\n return 1;\n}", "E2091@2"},
        {"int f(void) {\n return;\n}", "W4015@2"},
        {"int f(void) { }", "W4015@1"},
        {"void f(void) { goto L; goto L; L: ; }", "W4045@1"},
        {"void f(void) { L: goto L; }", "W4051@1"},
        {"void f(void) { goto ; }", "E2092@1"},
        {"void f(void) { goto M; }", "E2036@1"},
        {"void f(void) { L: ; L: ; }", "E2095@1"},
        {"void f(int c) { switch (c) { } }", "W4047@1"},
        {"void f(float x) { switch (x) { case 1: ; } }", "E2096@1"},
        {"int *f(void) { int l; return &l; }", "W4050@1"},
        {"void f(void) { int x; x = 1; return; x = 2; }", "W4045@1"},
        {"#pragma vector isr @ 0x08\nvoid g(void) {}", "E4059@1"},
        {"#pragma vector isr @ 0x08\nint isr(int a) { return a; }", "E2120@2 E2121@2"},
        {"void f(void) { if (1) ; else ; }\nvoid g(void) { L: }", ""},
        {"void f(void) { if (1) } }", "E2093@1 E2049@1"},
        {"static int s(void);\nvoid f(void) { s(); }", "E2035@1"},
    };
    // Each source is a run of its own, so a name declared in one case cannot cause a report in
    // another. The whole string is compared: an extra, missing or reordered report fails the case,
    // and the loop still goes on to the next.
    for (const Case& c : cases) {
        Result r = Compile(c.source);
        EXPECT_EQ(Codes(r.messages), c.codes) << c.source << "\n" << r.messages;
    }
}

// Type words that do not go together, and a bit member, each with its own line and text; the
// declarations are still read, so what follows them compiles.
TEST(DeclMessages, TypeWordsAndBitMembersThatAreRefused) {
    // Here the full text is compared, because several cases share a code. Two bit members in one
    // declaration give one report, while the unnamed "bit: 1" gives two, the second about its
    // bit-field type.
    const struct {
        const char* source;
        const char* messages;
    } cases[] = {
        {"short char c;", "Error(C2005) t.c 1 : invalid type specification\n"},
        {"long char c;", "Error(C2005) t.c 1 : invalid type specification\n"},
        {"unsigned float f;", "Error(C2005) t.c 1 : invalid type specification\n"},
        {"signed double d;", "Error(C2005) t.c 1 : invalid type specification\n"},
        {"struct s { bit b; unsigned char c; };\nstruct s v;\nvoid f(void) { v.c = 1; }",
         "Error(C2118) t.c 1 : bit member in structure not allowed\n"},
        {"union u { unsigned char c;\n bit b, d; };", "Error(C2118) t.c 2 : bit member in structure not allowed\n"},
        {"struct s { unsigned char c : 1; bit: 1; };",
         "Error(C2118) t.c 1 : bit member in structure not allowed\nError(C2024) t.c 1 : `bit' is an illegal bit-field type\n"},
        {"struct s { unsigned char c : 1; int d; };", ""},
    };
    for (const auto& c : cases) {
        Result r = Compile(c.source);
        std::string lines;
        std::istringstream in(r.messages);
        // Only the report lines are kept; getline removes the newline, so it is put back to match
        // the expected text.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Error(", 0) == 0 || line.rfind("Warning(", 0) == 0) lines += line + "\n";
        EXPECT_EQ(lines, c.messages) << c.source << "\n" << r.messages;
    }
}

TEST(DeclMessages, ValidProgramsGiveNoMessage) {
    const char* sources[] = {
        "#pragma rambank0\nbit flag;\nunsigned char port @ 0x12;\nconst char tab[4] = {1, 2, 3, 4};\n"
        "void main(void) { unsigned char i; for (i = 0; i < 4; i++) { if (flag) port = tab[i]; } }\n",
        "struct point { int x, y; };\ntypedef struct point P;\nstatic P origin;\n"
        "int dist(P *p) { int d; d = p->x; if (d < 0) d = -d; return d + p->y; }\n",
        "enum colour { RED, GREEN = 5, BLUE };\nint pick(enum colour c) {\n switch (c) {\n case RED: return 1;\n"
        " case GREEN: return 2;\n default: break;\n }\n return 0;\n}\n",
        "int sum(a, b) int a; int b; { return a + b; }\n",
        "void f(void) { int i = 0; do { i++; } while (i < 3); while (i) { i--; if (i == 1) break; } }\n",
        "void f(void) { const char s[] = \"ab\"; char c; c = s[1]; }\n",
    };
    for (const char* s : sources) {
        // Silence alone would also be the result if a body were skipped, so each source must have
        // handed at least one function to the back end.
        Result r = Compile(s);
        EXPECT_EQ(r.messages, "") << s;
        EXPECT_EQ(r.functions.empty(), false) << s;
    }
}

// An index past the end gives an empty string, so a missing function shows up as a failed
// comparison and not as a read outside the vector.
std::string Body(const Result& r, size_t i = 0) { return i < r.functions.size() ? r.functions[i] : ""; }

TEST(CodeList, NestedLoopsWithBreakAndContinue) {
    // In a code list, [t n] and [f n] name the label taken when the test holds or fails. The "[f
    // 9]" below stays in the text although there is no "label 9" line, because 9 has been merged
    // into 7.
    Result r = Compile(
        "void f(void) {\n int i, j;\n for (i = 0; i < 10; i++) {\n  while (j) {\n   if (j == 2) break;\n"
        "   continue;\n  }\n }\n}\n");
    ASSERT_EQ(r.messages, "");
    // for: labels 2..5 (top, continue, break, test); the folded first test enters the body at once.
    // while: 6..8, entered through its test at 7. The for's top label 2, followed only by the
    // while's jump to 7, is merged into 7; break jumps to 8; the if's false label 9 stands right
    // before continue's jump to 7, so it is merged into 7 and the jump, now unreachable, dropped.
    EXPECT_EQ(Body(r),
              "f:\n"
              "blockbeg 5\n"
              "gen ASGNI2(ADDRLP2 i, CNSTI2 0)\n"
              "blockbeg 6\n"
              "jump 7\n"
              "label 6\n"
              "blockbeg 7\n"
              "gen EQI2(INDIRI2(ADDRLP2 j), CNSTI2 2) [f 9]\n"
              "jump 8\n"
              "blockend 7\n"
              "label 7\n"
              "gen NEI2(INDIRI2(ADDRLP2 j), CNSTI2 0) [t 6]\n"
              "label 8\n"
              "blockend 6\n"
              "label 3\n"
              "gen ASGNI2(ADDRLP2 i, ADDI2(INDIRI2(ADDRLP2 i), CNSTI2 1))\n"
              "gen LTI2(INDIRI2(ADDRLP2 i), CNSTI2 10) [t 2]\n"
              "blockend 5\n"
              "label 1\n");
}

TEST(CodeList, ForWithAFalseFirstTestJumpsToTheTest) {
    Result r = Compile("void f(void) { int i; for (i = 10; i < 5; i++) ; }");
    ASSERT_EQ(r.messages, "");
    // The first test, 10 < 5, folds to false, so the loop is entered by a jump to its test at
    // label 5 and not at the body, label 2. In the nested loops above, 0 < 10 folds to true and
    // that jump is absent.
    EXPECT_NE(Body(r).find("gen ASGNI2(ADDRLP2 i, CNSTI2 10)\njump 5\nlabel 2\n"), std::string::npos) << Body(r);
}

TEST(CodeList, SwitchDispatchOrder) {
    // Buckets {1, 2, 3} and {100}: the middle bucket (the first) is tested, then the upper one,
    // then the jump to the default label.
    Result r = Compile("void f(int c) { switch (c) { case 3: ; case 1: ; case 100: ; case 2: ; } }");
    ASSERT_EQ(r.messages, "");
    std::string b = Body(r);
    std::vector<std::string> tests = EqualityTests(b, "c");
    // The source gives the cases as 3, 1, 100, 2; the tests come out in rising order within each
    // bucket.
    EXPECT_EQ(tests, (std::vector<std::string>{"1", "2", "3", "100"})) << b;
    // Labels 2 and 3 are the default and the exit, and the cases are numbered from 4 in source
    // order: 3 is 4, 1 is 5 and 100 is 6. With no default in the source, the last jump still goes
    // to 2.
    EXPECT_NE(b.find("CNSTI2 100) [t 6]\njump 2\n"), std::string::npos) << b;
}

TEST(CodeList, ACharSwitchLeavesOutCasesItsTypeCannotHold) {
    Result r = Compile("void f(void) { char c; switch (c) { case 1: ; case 2: ; case 200: ; } }");
    ASSERT_EQ(r.messages, "");
    std::string b = Body(r);
    // A plain char is signed here and holds -128 to 127, so the case 200 can never match. It must
    // vanish from the list, and without a report.
    EXPECT_EQ(b.find("200"), std::string::npos) << b;
    EXPECT_NE(b.find("gen EQI1(INDIRI1(ADDRLP2 c), CNSTI1 2) [t 5]\njump 2\n"), std::string::npos) << b;
}

// A switch on a long parameter: case -2 alone, then the values 0 up to last sharing one label
// whose code is a break.
std::string DenseSwitch(int32_t last) {
    // The number of cases is last + 2, counting -2 and 0, and -1 is left as a gap. So last = 65534
    // gives 65536 cases and 65533 gives 65535, one on each side of the limit the two tests below
    // check.
    std::string s = "void f(long c) {\n switch (c) {\n case -2: c = 1; break;\n";
    // A line break after every sixteenth value keeps the lines short and fixes the line numbers
    // that a test can expect.
    for (int32_t v = 0; v <= last; v++) s += "case " + std::to_string(v) + ":" + (v % 16 == 15 ? "\n" : " ");
    return s + "break;\n default: c = 2;\n }\n}\n";
}

// The search resumes one character after each hit, so overlapping occurrences would be counted as
// well.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(CodeList, ABucketOf65536CasesJumpsThroughATable) {
    // 65536 cases over the values -2 to 65534: one bucket. The range tests go to the default
    // label 2; the table has an entry per value, the default for -1 and, for the values whose
    // code is only a break, the exit label 3 that their label stands for.
    g_printCode = true;
    Result r = Compile(DenseSwitch(65534));
    // The flag is cleared before the checks, because a failing ASSERT leaves the test at once and
    // would keep it set for the tests that follow.
    g_printCode = false;
    EXPECT_EQ(Codes(r.messages), "W4049@4102");
    // The jump address is the value times two plus the table address less -4, that is plus 4. For
    // c = -2 this is -4 + 4 = 0, the first entry; for c = -1 it is 2, the entry that leads to the
    // default.
    EXPECT_EQ(Body(r),
              "f:\n"
              "blockbeg 5\n"
              "gen LTI4(INDIRI4(ADDRFP2 c), CNSTI4 -2) [t 2]\n"
              "gen GTI4(INDIRI4(ADDRFP2 c), CNSTI4 65534) [t 2]\n"
              "gen JUMPV(INDIRP2(ADDP2(LSHI4(INDIRI4(ADDRFP2 c), CNSTI1 1), SUBP2(ADDRGP2 6, CNSTI4 -4))))\n"
              "switch c\n"
              "blockbeg 6\n"
              "label 4\n"
              "gen ASGNI4(ADDRFP2 c, CNSTI4 1)\n"
              "jump 3\n"
              "label 2\n"
              "gen ASGNI4(ADDRFP2 c, CNSTI4 2)\n"
              "blockend 6\n"
              "label 3\n"
              "blockend 5\n"
              "label 1\n");
    const std::string head = "RAMBANK 0 @6\n@6 .SECTION 'DATA'\nL6 DB 131072 DUP (?) ;6\nDD L4\nDD L2\nDD L3\n";
    ASSERT_EQ(r.output.substr(0, head.size()), head);
    // The values -2 to 65534 make 65537 entries: one L4 for -2, one L2 for the gap at -1, and L3
    // for the 65535 values from 0 on.
    EXPECT_EQ(Count(r.output, "DD "), 65537u);
    EXPECT_EQ(Count(r.output, "DD L3\n"), 65535u);
}

TEST(CodeList, ABucketOf65535CasesStaysAChainOfTests) {
    g_printCode = true;
    Result r = Compile(DenseSwitch(65533));
    g_printCode = false;
    EXPECT_EQ(r.messages, "");
    const std::string b = Body(r);
    EXPECT_EQ(b.find("switch c"), std::string::npos);
    EXPECT_EQ(b.find("JUMPV"), std::string::npos);
    // The values are as dense as in the test above, so it is the number of cases that decides:
    // with one case fewer, each gets its own equality test and no table is written.
    EXPECT_EQ(Count(b, "gen EQI4(INDIRI4(ADDRFP2 c), CNSTI4 "), 65535u);
    EXPECT_EQ(r.output.find("DD "), std::string::npos);
}

TEST(CodeList, AsmBlocksAndLabels) {
    Result r = Compile("void f(void) {\n L:\n#asm\n NOP\n#endasm\n ;\n goto L;\n}\n", true);
    ASSERT_EQ(r.messages, "");
    std::string b = Body(r);
    // NOP is on the fourth line of the source, and the block has to carry that number. The user's
    // label L becomes label 2, the target of the goto.
    EXPECT_NE(b.find("asm #line 4 \"t.c\"\n NOP\n"), std::string::npos) << b;
    EXPECT_NE(b.find("jump 2"), std::string::npos) << b;
}

TEST(RomTables, TwoObjectsShareOneTable) {
    Result r = Compile("const char a[3] = {1, 2, 3};\nconst char b[2] = {4, 5};\n");
    ASSERT_EQ(r.messages, "");
    // The section line and the ADDM entry are written once, for a. The second object adds only its
    // label _b and its own values.
    EXPECT_EQ(r.output,
              "rombank 0 _a\n_a .SECTION INPAGE PRIVATE 'CODE'\nPUBLIC l_a\nl_a:\nADDM A,[06h]\n_a:\n"
              "RET A,1\nRET A,2\nRET A,3\n_b:\nRET A,4\nRET A,5\n");
}

TEST(RomTables, StringsScalarsAndFill) {
    // A string that fills the array exactly loses its terminating zero; with one byte to spare the
    // zero is stored.
    EXPECT_NE(Compile("const char s[3] = \"abc\";").output.find("RET A,97\nRET A,98\nRET A,99\n"), std::string::npos);
    EXPECT_NE(Compile("const char s[3] = \"ab\";").output.find("RET A,97\nRET A,98\nRET A,0\n"), std::string::npos);
    // A scalar constant takes no ROM at all.
    EXPECT_EQ(Compile("const int k = 5;").output, "");
    Result u = Compile("const unsigned char u[2] = {0x80, 255};");
    EXPECT_EQ(u.messages, "");
    // Unsigned bytes are printed as 0 to 255, so 0x80 appears as 128 and not as a negative number.
    EXPECT_NE(u.output.find("RET A,128\nRET A,255\n"), std::string::npos) << u.output;
    std::string w = Compile("const int w[4] = {1};").output;
    // Each int takes two entries, low byte first: 1 gives 1 and 0, and the three missing elements
    // are filled with six zeros.
    EXPECT_NE(w.find("_w:\nRET A,1\nRET A,0\nRET A,0\nRET A,0\nRET A,0\nRET A,0\nRET A,0\nRET A,0\n"), std::string::npos) << w;
    std::string k = Compile("constant int kt[2] = {1, 0x1234};").output;
    // Objects declared with constant are stored as whole words, one DC line per int, in
    // hexadecimal with a leading zero.
    EXPECT_NE(k.find("_kt .SECTION 'CODE'\nPUBLIC l_kt\nl_kt:\nDC 01H\nDC 01234H\n"), std::string::npos) << k;
}

TEST(RomTables, ALargeTableIsPaged) {
    std::string src = "const char big[300] = {1};";
    Result r = Compile(src);
    ASSERT_EQ(r.messages, "");
    // A byte can index 256 entries and the table has 300, so it is split into two pages, each with
    // its own ADDM entry. The GetConst routine checked below picks the page by counting [07h]
    // down.
    EXPECT_NE(r.output.find("_big .SECTION PAGE PRIVATE 'CODE'\nPUBLIC l_big\nl_big:\nl_t_cppPage0:\nADDM A,[06h]\n_big:\n"),
              std::string::npos)
        << r.output.substr(0, 300);
    EXPECT_NE(r.output.find("l_t_cppPage1:\nADDM A,[06h]\n"), std::string::npos);
    EXPECT_NE(r.output.find("_t_cppGetConst .SECTION PRIVATE 'CODE'\n"), std::string::npos);
    EXPECT_NE(r.output.find("DECA [07h]\nJMP l_t_cppPage0\nDECA [07h]\nJMP l_t_cppPage1\n"), std::string::npos);
}

TEST(RomTables, FunctionPointersGetStubs) {
    Result r = Compile("void a(void) {}\nvoid b(void) {}\nvoid (*const ft[2])(void) = {a, b};\n");
    ASSERT_EQ(r.messages, "");
    // The table holds jumps to stubs, not the functions' own addresses. Each stub loads the bank
    // of its target before jumping, so that the call also works across banks.
    EXPECT_NE(r.output.find("JMP l_ft_0\nJMP l_ft_1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("l_ft_1:\nMOV A,BANK _b\nMOV [04h],A\nJMP _b\n"), std::string::npos) << r.output;
}

TEST(RomTables, ALocalConstArrayIsARomObject) {
    Result r = Compile("void f(void) { const char s[] = \"ab\"; char c; c = s[1]; }");
    ASSERT_EQ(r.messages, "");
    // No RAM and no copy: the table follows the function.
    EXPECT_EQ(Body(r).find("ASGNB"), std::string::npos) << Body(r);
    EXPECT_NE(r.output.find(".SECTION INPAGE 'CODE'\nl_"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RET A,97\nRET A,98\nRET A,0\n"), std::string::npos) << r.output;
}

TEST(DebugRecords, NumberingAndSelfReference) {
    Result r = Compile("#pragma rambank0\nstruct n { struct n *next; int v; };\nstruct n list[3];\nvolatile int v;\n", true);
    ASSERT_EQ(r.messages, "");
    const std::string& o = r.output;
    // The first record is 42; next refers to its own structure's reserved number.
    EXPECT_NE(o.find("#pragma debug struct_begin 42 n\n#pragma debug field 7 42 next\n#pragma debug field 0 11 v\n"
                     "#pragma debug struct_end\n#pragma debug array 43 42 3 1 _list list\n"),
              std::string::npos)
        << o;
    // The pointer inside n must not cause the structure to be written a second time.
    EXPECT_EQ(o.find("struct_begin", o.find("struct_begin") + 1), std::string::npos);
    EXPECT_NE(o.find("#pragma debug variable 4 1 _v v\n"), std::string::npos) << o;
}

// Structures that point at each other refer to each other's numbers, each written once; a
// structure that holds itself is reported at its declaration and its records still end.
TEST(DebugRecords, MutualPointersAndAStructureThatHoldsItself) {
    Result r = Compile("#pragma rambank0\nstruct b;\nstruct a { int x; struct b *p; };\n"
                       "struct b { int y; struct a *q; struct b *self; };\nstruct a ga;\nstruct b gb;\n",
                       true);
    ASSERT_EQ(r.messages, "");
    const std::string& o = r.output;
    EXPECT_NE(o.find("#pragma debug struct_begin 43 a\n#pragma debug field 0 11 x\n#pragma debug field 7 42 p\n"), std::string::npos)
        << o;
    EXPECT_NE(o.find("#pragma debug struct_begin 42 b\n#pragma debug field 0 11 y\n#pragma debug field 7 43 q\n"
                     "#pragma debug field 7 42 self\n"),
              std::string::npos)
        << o;
    // No structure record begins after the one for b, so b is written once and the record for a
    // comes before it.
    EXPECT_EQ(o.find("struct_begin", o.find("struct_begin 42 b") + 1), std::string::npos) << o;

    // The structure holds itself directly, through an array and through an unnamed inner
    // structure. An endless walk would hang the test, so it counts that Compile returns at all.
    for (const char* source : {"struct s { int a; struct s b; };\nstruct s x;\n",
                               "struct s { int a; struct s b[2]; };\nstruct s x;\n",
                               "struct s { int a; struct { struct s in; } b; };\nstruct s x;\n"}) {
        Result bad = Compile(std::string("#pragma rambank0\n") + source, true);
        EXPECT_NE(bad.messages.find("undefined size for field"), std::string::npos) << source << bad.messages;
    }
}

TEST(Placement, EquatesFixedSectionsAndBits) {
    Result r = Compile("int r @ 0x0B;\nint v @ 0x1A0;\nvoid f(void) {}\nvoid g(void) {}\n");
    ASSERT_EQ(r.messages, "");
    const std::string& o = r.output;
    // Equal first and last positions mean at most one equate for the two functions. They are equal
    // too when nothing is found, so the next line checks that the text is there.
    EXPECT_EQ(o.find("_r EQU [0bH]\n"), o.rfind("_r EQU [0bH]\n"));
    EXPECT_NE(o.find("_r EQU [0bH]\n"), std::string::npos) << o;
    // Address 0x1A0 is split into bank 1 and offset 0xA0 within the bank.
    EXPECT_NE(o.find("rambank 1 @v\n@v .SECTION AT 0a0H 'DATA'\nPUBLIC _v\n"), std::string::npos) << o;
    EXPECT_EQ(Compile("int r @ 0x0B;").output.find("EQU"), std::string::npos);
    std::string bits = Compile("#pragma rambank0\nbit b1;\nbit b2;\n").output;
    // Two bits share one section, so its header may appear only once.
    EXPECT_EQ(bits.find("BITDATASEC .SECTION 'DATA'"), bits.rfind("BITDATASEC .SECTION 'DATA'"));
    EXPECT_NE(bits.find("RAMBANK 0 BITDATASEC\nBITDATASEC .SECTION 'DATA'\n"), std::string::npos) << bits;
}

TEST(Placement, StartUpSectionsFollowMain) {
    std::string withMain = Compile("void main(void) {}").output;
    EXPECT_NE(withMain.find("STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\nSTARTSEC .SECTION  COM_E 'CODE'\nRET\n"),
              std::string::npos)
        << withMain;
    std::string without = Compile("char *p;\nvoid f(void) { p = \"hi\"; }").output;
    // Without main the start-up code for the string literal is still written, but its section has
    // no COM_ word.
    EXPECT_EQ(without.find("COM_"), std::string::npos) << without;
    EXPECT_NE(without.find("STARTSEC .SECTION 'CODE'\nMOV A,OFFSET "), std::string::npos) << without;
}

TEST(Placement, PredefinedRamNamesNeedNoDeclaration) {
    Result r = Compile("void f(void) { _0a_3 = 1; _0A_3 = 0; _0125 = 2; }", false, true);
    EXPECT_EQ(r.messages, "");
    // The predefined names do not reach _2000, so it is reported like any undeclared name. Above,
    // _0a_3 and _0A_3 show that either case of the hexadecimal digit is accepted.
    EXPECT_EQ(Codes(Compile("void f(void) { _2000 = 1; }", false, true).messages), "E2129@1");
}

// Entering each predefined name on first use gives the text, the messages and the code lists of
// the whole set installed at once: names used, declared again (extern, static, defined,
// initialised, at a fixed address, as a function), hidden by locals and parameters.
TEST(Placement, PredefinedRamNamesOnUseCompileAsTheWholeSet) {
    // The last source also uses _2000, which gives an error, so the messages of a failing
    // compilation are compared too.
    const char* sources[] = {
        "unsigned char g;\nvoid f(void) { _0125 = 2; g = _1fff; if (_0040 == 3) g = 5; _0000 = _00ff; _0a_3 = 1; }\n"
        "void main(void) { f(); _1F3C = g; _1f3c = _1F3C; _0A_3 = _ff_7; }",
        "extern unsigned char _0040;\nunsigned char _0125;\nextern bit _0a_3;\nbit _0b_1;\n"
        "unsigned char _0126 @ 0x126;\nunsigned char x @ 0x125;\nvoid main(void) { _0040 = 1; _0125 = 2; _0a_3 = 1; }",
        "static unsigned char _0044;\nunsigned char _0045 = 3;\nvoid _0046(void) { _0044 = 1; }\n"
        "void main(void) { _0046(); _0045 = _0044; }",
        "unsigned char g;\nvoid f(unsigned char _0125) { unsigned char _0a_3; _0a_3 = _0125; g = _0a_3; }\n"
        "void main(void) { unsigned char _00ff = 4; f(_00ff); g = _00ff + _0100 + _2000 + _0aA5; }",
    };
    for (const char* source : sources)
        for (bool debug : {false, true}) {
            SCOPED_TRACE(std::string(source) + (debug ? " (debug)" : ""));
            g_wholeRamSet = true;
            Result whole = Compile(source, debug, true);
            // Both runs have the same arguments and differ only in this flag, so it must be
            // cleared before the second one.
            g_wholeRamSet = false;
            Result lazy = Compile(source, debug, true);
            EXPECT_EQ(lazy.output, whole.output);
            EXPECT_EQ(lazy.messages, whole.messages);
            EXPECT_EQ(lazy.functions, whole.functions);
            EXPECT_EQ(lazy.errors, whole.errors);
        }
}

// The C projects under examples/: what a user writes for each sample chip (ports, bit variables,
// ROM tables, interrupt functions) passes the front end without a message.
TEST(Examples, EachChipsCSourcePassesTheFrontEnd) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        std::string dir = std::string(BL_SOURCE_DIR);
        auto fmt = plat::ReadFileBytes(dir + "/chips/" + chip + ".fmt");
        auto src = plat::ReadFileBytes(dir + "/examples/" + chip + "/c/demo.c");
        // A missing file ends the whole test here, before either value is read; the remaining
        // chips are then not tried.
        ASSERT_TRUE(fmt && src);
        ChipValues values;
        ASSERT_TRUE(ScanChipFormat(*fmt, &values));
        // The settings come from the chip's own format file instead of TestChip, with debug
        // records and predefined RAM names switched on.
        Result r = Compile(*src, true, true, values);
        EXPECT_EQ(r.messages, "");
        EXPECT_GE(r.functions.size(), 2u);
    }
}

} // namespace
