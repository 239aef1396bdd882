// The output pane's lines: the colour of each and where a double click on it jumps, over lines the
// suite's tools write (taken from their runs in the IDE) and the compilers' marker forms.
#include <gtest/gtest.h>

#include "shellapp/outputpane.h"

namespace {

using namespace shellapp;

constexpr int32_t R = kOutputRed, B = kOutputBlue, N = kOutputNormal;

struct Case {
    const char* line;
    int32_t colour;
    const char* file;  // null: the line names no source line
    int lineNo;
    const char* message;
};

const Case kCases[] = {
    // mnemox and mnemoxg
    {"Varnel Cross Assembler Version 2.98", N, nullptr, 0, ""},
    {"/tmp/p/demo.asm", N, nullptr, 0, ""},
    {"Error(A0010) /tmp/p/demo.asm 3 : Unexpected symbol 'BOGUS'", R, "/tmp/p/demo.asm", 3, "Unexpected symbol 'BOGUS'"},
    {"Error(A0005) /tmp/p/demo.asm 4 : Undefined symbol 'undefinedname'", R, "/tmp/p/demo.asm", 4,
     "Undefined symbol 'undefinedname'"},
    {"Error(A0011) /tmp/g/w.asm 6 : Symbol already defined elsewhere 'zz'", R, "/tmp/g/w.asm", 6,
     "Symbol already defined elsewhere 'zz'"},
    {"Warning(A1000) /tmp/p/prog.asm 12 : Wrong number for parameters", B, "/tmp/p/prog.asm", 12,
     "Wrong number for parameters"},
    {"Error(A4005) : Unable to find file '/tmp/g/missing.inc'", R, nullptr, 0, ""},
    {"\t3 Errors, 0 Warnings", N, nullptr, 0, ""},
    // a folder with blanks, a message with colons, a name relative to the project folder
    {"Error(A0010) /tmp/my dir/demo.asm 12 : text: more", R, "/tmp/my dir/demo.asm", 12, "text: more"},
    {"Warning(A1000) demo.asm 7 : unused", B, "/base/demo.asm", 7, "unused"},
    // kcc2
    {"kcc2 enhanced C compiler, version ZOR2.47", N, nullptr, 0, ""},
    {"Error(C2063) /tmp/c/demo.c 6 : illegal expression", R, "/tmp/c/demo.c", 6, "illegal expression"},
    {"Error(C2049) /tmp/c/demo.c 7 : syntax error; found `undeclared' expecting `;'", R, "/tmp/c/demo.c", 7,
     "syntax error; found `undeclared' expecting `;'"},
    {"Warning(W4042) /tmp/c/demo.c 7: overflow in constant expression", B, "/tmp/c/demo.c", 7,
     "overflow in constant expression"},
    {"\t 4 Error(s), 0 Warning(s)", N, nullptr, 0, ""},
    // binder
    {"Linking...", N, nullptr, 0, ""},
    {"Error(L2001) : Unresolved external symbol '_f' in file '/tmp/c/demo.OBJ'", R, nullptr, 0, ""},
    {"Linking...Error(L1031) : Public symbols are duplicated", N, nullptr, 0, ""},
    {"               /tmp/l/m1.asm: note: Public symbol 'F1' in the file m1.obj", B, nullptr, 0, ""},
    {"Warning(L3004) : Program missing entry", B, nullptr, 0, ""},
    {"Total 2 error(s), Total 0 Warning(s)", N, nullptr, 0, ""},
    // imagegen and the IDE itself
    {"Error(C0099) : The length of a memory file /tmp/p/demo.MEM is invalid.", R, nullptr, 0, ""},
    {"Error: Build stopped", R, nullptr, 0, ""},
    {"Warning:The unbonded pin initialisation function Init_Unbonded_Pins is not called", B, nullptr, 0, ""},
    {"'demo' - Total 3 error(s), 0 warning(s)", N, nullptr, 0, ""},
    // the compilers' marker forms
    {"main.c:12:5: warning: unused", B, "/base/main.c", 12, "unused"},
    {"/p/main.c:12: error: x", R, "/p/main.c", 12, "x"},
    {"C:\\p\\main.c:12: error: x", R, "/base/C:\\p\\main.c", 12, "x"},
    {"/p/a.c:3: fatal error: x.h: none", R, "/p/a.c", 3, "x.h: none"},
    {"/p/a.c:4: note: here", B, "/p/a.c", 4, "here"},
    {"/p/a.c:9: internal compiler error: y", R, "/p/a.c", 9, "y"},
    {"/p/a.c: sorry, unimplemented: z", B, nullptr, 0, ""},
    {": error: nothing before the marker", R, nullptr, 0, ""},
    {"x.c:0: error: line zero", R, nullptr, 0, ""},
    {"x.c(0): error", N, nullptr, 0, ""},
    {"x.c(3): foo", N, "/base/x.c", 3, ""},
    {"\"my file.c\"(8): text", N, "/base/my file.c", 8, ""},
    // a drive letter's colon is no separator (such a name is not absolute here)
    {"ERROR(E12) C:\\p\\a.asm 7: undefined", R, "/base/C:\\p\\a.asm", 7, "undefined"},
    {"error: C:\\p\\a.asm 5: late", R, "/base/C:\\p\\a.asm", 5, "late"},
    {"error: /p/a.asm 5: late", R, "/p/a.asm", 5, "late"},
    {"warning: something", B, nullptr, 0, ""},
    // what only looks like a message
    {"a warning without the colon", N, nullptr, 0, ""},
    {"debug: tracing", B, nullptr, 0, ""},
    {"Error(A0010) /p/a.asm x : no number", R, nullptr, 0, ""},
};

TEST(OutputLines, ColourAndJumpOfEveryToolsLines) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(OutputLineColour(c.line), c.colour);
        OutputLocation where;
        bool found = ParseOutputLineIn(c.line, "/base", &where);
        ASSERT_EQ(found, c.file != nullptr);
        if (!found) continue;
        EXPECT_EQ(where.file, c.file);
        EXPECT_EQ(where.line, c.lineNo);
        EXPECT_EQ(where.message, c.message);
    }
}

} // namespace
