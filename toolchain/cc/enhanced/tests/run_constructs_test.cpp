// Constructs around constant tables, function-pointer tables and argument lists, each in a small
// program: it runs as C says, or the compiler stops it with a message naming the construct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_programs.h"

namespace {

using runprograms::Program;
using runprograms::Runs;
using runprograms::Stops;

// Builds the table of cases that the first test walks. Runs pairs a source with the bytes expected
// in r[], from r[0] up; Stops pairs one with text expected from the compiler. Each source ends by
// storing 0xA5 in done and then looping for ever, so main never returns and the mark comes after
// the last result. For the post-step case, *rs++ gives 5, *rs gives 6, *rs++ gives 6 again and *rs
// gives 7, hence {5, 6, 6, 7}.
const std::vector<Program>& Programs() {
    // Several cases work as pairs, so change both halves together. With the function f declared
    // between a and b, pointing p into both must stop; with the arrays side by side the same main
    // runs and gives {1, 7}. Likewise readit placed before setit stops, and after it gives 'Y',
    // because gq is msg + 1. In the case with live locals, one() leaves 1 + 4 = 5 and two() leaves
    // 0x40 + 0x40 = 0x80, while r[2] to r[5] show that keep[] still holds 0x10 to 0x13 after both
    // calls.
    static const std::vector<Program> programs = {
        Runs("a table pointer read after a post-step",
         "const unsigned char tab[] = {5, 6, 7};\n"
         "void main(void)\n{\n    const unsigned char *rs;\n    rs = tab;\n    r[0] = *rs++;\n    r[1] = *rs;\n"
         "    r[2] = *rs++;\n    r[3] = *rs;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {5, 6, 6, 7}),
        Runs("a constant table local to a function",
         "unsigned char pick(unsigned char i)\n{\n    const unsigned char t[] = {10, 20, 30};\n    return t[i];\n}\n"
         "void main(void)\n{\n    r[0] = pick(0);\n    r[1] = pick(2);\n    r[2] = pick(1);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {10, 30, 20}),
        Stops("a table of function pointers called by a constant index",
         "unsigned char twice(unsigned char x) { return x + x; }\n"
         "unsigned char thrice(unsigned char x) { return x + x + x; }\n"
         "unsigned char (* const table[])(unsigned char) = {twice, thrice};\n"
         "void main(void)\n{\n    r[0] = table[0](5);\n    r[1] = table[1](5);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "arguments cannot be passed through the table of function pointers `table'"),
        Stops("a table of function pointers of two parameters",
         "unsigned char add(unsigned char x, unsigned char y) { return x + y; }\n"
         "unsigned char sub(unsigned char x, unsigned char y) { return x - y; }\n"
         "unsigned char (* const table[])(unsigned char, unsigned char) = {add, sub};\n"
         "void main(void)\n{\n    r[0] = table[0](9, 4);\n    r[1] = table[1](9, 4);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "arguments cannot be passed through the table of function pointers `table'"),
        Stops("a function pointer from a table, called with an argument",
         "unsigned char twice(unsigned char x) { return x + x; }\n"
         "unsigned char thrice(unsigned char x) { return x + x + x; }\n"
         "unsigned char (* const table[])(unsigned char) = {twice, thrice};\nunsigned char i;\n"
         "void main(void)\n{\n    unsigned char (*fp)(unsigned char);\n    i = 1;\n    fp = table[i];\n    r[0] = fp(5);\n"
         "    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "arguments cannot be passed through the table of function pointers `table'"),
        Stops("a function pointer in data memory called with an argument",
         "unsigned char twice(unsigned char x) { return x + x; }\nunsigned char (*fp)(unsigned char);\n"
         "void main(void)\n{\n    fp = twice;\n    r[0] = fp(5);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "a call through a function pointer held in data memory takes no arguments and returns no structure"),
        Stops("a function pointer in data memory to a function that returns a structure",
         "struct P { unsigned char a, b; };\nstruct P make(void) { struct P p; p.a = 3; p.b = 4; return p; }\n"
         "struct P (*mp)(void);\nstruct P q;\n"
         "void main(void)\n{\n    mp = make;\n    q = mp();\n    r[0] = q.a;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "a call through a function pointer held in data memory takes no arguments and returns no structure"),
        Runs("a table of functions without parameters, called by a variable index",
         "unsigned char v;\nvoid one(void) { v = 1; }\nvoid two(void) { v = 2; }\nvoid three(void) { v = v + 3; }\n"
         "void (* const steps[])(void) = {one, two, three};\n"
         "void main(void)\n{\n    unsigned char i;\n    for (i = 0; i < 3; i++) {\n        steps[i]();\n        r[i] = v;\n    }\n"
         "    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {1, 2, 5}),
        Runs("functions with locals called through a table while the caller's locals are live",
         "unsigned char v;\n"
         "void one(void)\n{\n    unsigned char k[4];\n    unsigned char j;\n    for (j = 0; j < 4; j++)\n        k[j] = j + 1;\n"
         "    v = k[0] + k[3];\n}\n"
         "void two(void)\n{\n    unsigned char m[4];\n    unsigned char j;\n    for (j = 0; j < 4; j++)\n        m[j] = 0x40;\n"
         "    v = m[1] + m[2];\n}\n"
         "void (* const steps[])(void) = {one, two};\n"
         "void main(void)\n{\n    unsigned char i;\n    unsigned char keep[4];\n    for (i = 0; i < 4; i++)\n        keep[i] = 0x10 + i;\n"
         "    for (i = 0; i < 2; i++) {\n        steps[i]();\n        r[i] = v;\n    }\n"
         "    for (i = 0; i < 4; i++)\n        r[2 + i] = keep[i];\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {5, 0x80, 0x10, 0x11, 0x12, 0x13}),
        Stops("a table pointer pointed into two tables",
         "const unsigned char a[] = {1, 2, 3};\nvoid f(void) { }\nconst unsigned char b[] = {7, 8, 9};\n"
         "void main(void)\n{\n    const unsigned char *p;\n    unsigned char i;\n    for (i = 0; i < 2; i++) {\n"
         "        if (i)\n            p = b;\n        else\n            p = a;\n        r[i] = *p;\n    }\n"
         "    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "pointer `p' points into the constant tables `b' and `a'"),
        Stops("a table pointer given one of two tables by a condition",
         "const unsigned char a[] = {1, 2, 3};\nvoid f(void) { }\nconst unsigned char b[] = {7, 8, 9};\n"
         "void main(void)\n{\n    const unsigned char *p;\n    unsigned char i;\n    for (i = 0; i < 2; i++) {\n"
         "        p = i ? b : a;\n        r[i] = *p;\n    }\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "pointer `p' points into the constant tables"),
        Runs("a table pointer moved between the arrays of one table",
         "const unsigned char a[] = {1, 2, 3};\nconst unsigned char b[] = {7, 8, 9};\n"
         "void main(void)\n{\n    const unsigned char *p;\n    unsigned char i;\n    for (i = 0; i < 2; i++) {\n"
         "        if (i)\n            p = b;\n        else\n            p = a;\n        r[i] = *p;\n    }\n"
         "    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {1, 7}),
        Stops("arguments in place of ... of a variadic function",
         "unsigned char f(unsigned char n, ...) { return n; }\n"
         "void main(void)\n{\n    r[0] = f(3, 1, 2);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "argument 2 of `f' stands for `...'"),
        Stops("a table pointer passed to a function",
         "const char msg[] = \"AB\";\nconst char *q;\nchar first(const char *p) { return *p; }\n"
         "void main(void)\n{\n    q = msg;\n    r[0] = first(q);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "argument 1 of `first' points into a constant table"),
        Stops("a row of a two-dimensional table passed to a function",
         "const char words[2][3] = {\"ab\", \"cd\"};\nchar first(const char *p) { return *p; }\n"
         "void main(void)\n{\n    r[0] = first(words[1]);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "argument 1 of `first' points into a constant table"),
        Stops("a global table pointer read in a function before the one that points it",
         "const char msg[] = \"XY\";\nconst char *gq;\nchar readit(void) { return *gq; }\n"
         "void setit(void) { gq = msg + 1; }\n"
         "void main(void)\n{\n    setit();\n    r[0] = readit();\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "pointer `gq' is read as a data pointer above this line, and here it points into the constant table `msg'"),
        Runs("a global table pointer read in a function after the one that points it",
         "const char msg[] = \"XY\";\nconst char *gq;\nvoid setit(void) { gq = msg + 1; }\n"
         "char readit(void) { return *gq; }\n"
         "void main(void)\n{\n    setit();\n    r[0] = readit();\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {'Y'}),
        // x's storage is called CR1 and led's argument byte led0: globals of those names declared
        // after them are the program's own bytes, and a name never declared stays undeclared.
        Runs("globals named like a local's cell and an argument byte",
         "unsigned char f(unsigned char a) { unsigned char x; x = a + 1; return x; }\n"
         "void led(unsigned char n) { r[3] = n; }\n"
         "void first(void) { led(5); }\n"
         "unsigned char CR1;\nunsigned char led0;\n"
         "void main(void)\n{\n    CR1 = 7;\n    led0 = 9;\n    r[0] = f(CR1);\n    r[1] = CR1;\n    led(4);\n"
         "    r[2] = led0;\n    first();\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         {8, 7, 9, 5}),
        Stops("a local's cell named as an undeclared identifier",
         "unsigned char f(unsigned char a) { unsigned char x; x = a + 1; return x; }\n"
         "void main(void)\n{\n    CR1 = 7;\n    r[0] = f(2);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "undeclared identifier `CR1'"),
        Stops("an argument byte named as an undeclared identifier",
         "void led(unsigned char n) { r[3] = n; }\n"
         "void first(void) { led(5); }\n"
         "void main(void)\n{\n    led0 = 7;\n    first();\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
         "undeclared identifier `led0'"),
    };
    // The vector is static, so it is built on the first call and the reference stays valid after
    // the return. In the case with CR1 and led0, r[0] is f(7) = 8 and r[1] shows CR1 still 7. r[2]
    // is read after led(4) and must still be 9, which proves that passing the argument did not
    // write the global led0. first() runs last, so r[3] ends as 5 and not 4.
    return programs;
}

// A new construct needs only an entry in Programs(); the loop here picks it up, whether it is
// expected to run or to stop.
TEST(Kcc2Constructs, RunAsCSaysOrStopInTheCompiler) {
    // No chip is named, so these cases run with Check's default; the interrupt test below passes
    // one explicitly.
    for (const Program& p : Programs()) runprograms::Check(p);
}

// An interrupt handler that the program also calls runs through its vector's code, which saves
// the accumulator and the bank register that the handler's return gives back.
TEST(Kcc2Constructs, AnInterruptHandlerCalledFromCRuns) {
    const Program p = Runs("an interrupt handler called from main",
                           "#pragma vector tick @ 0x08\nunsigned char count;\nvoid tick(void) { count += 2; }\n"
                           "void main(void)\n{\n    unsigned char i;\n    for (i = 0; i < 3; i++)\n        tick();\n"
                           "    r[0] = count;\n    r[1] = i;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n",
                           {6, 3});
    // One Program serves both chips, so the source and the expected bytes must hold for each of
    // them. Do not put anything in it that depends on the chip.
    for (const char* chip : {"QX66X50", "QX48C10"}) runprograms::Check(p, chip);
}

// Joins n copies of s; zero or a negative n gives an empty string. Nothing here balances brackets,
// so a caller that opens 200 parentheses must ask for 200 closing ones too.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    // Nothing is put between the copies, so any separator must be part of s. The prefix operator
    // case passes "- " with its space for this reason: without it, neighbouring minus signs would
    // be read as the -- operator.
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// Wraps statements in a main that ends with the done mark and the endless loop. The body must
// bring its own semicolons and its final newline, since none is added, and it must not close main
// itself.
std::string Main(const std::string& body) { return "void main(void)\n{\n" + body + "    done = 0xA5;\n    for (;;)\n        ;\n}\n"; }

// Nesting as deep as code is written runs; nesting far deeper stops the compilation with a
// message instead of using up the compiler's stack.
TEST(Kcc2Constructs, DeepNestingRunsOrStopsWithAMessage) {
    // The cases hold the compiler's limit from both sides: 200 parentheses, 100 blocks, 100 if
    // statements and a sum of 200 terms must compile, while 50000 levels or a sum of 5001 terms
    // must stop. A sum has no brackets but groups to the left, so each further term puts one more
    // level into the expression. The sum that runs is r[1] plus 199 copies of it, all 1, which
    // makes 200 and still fits in a byte. r[1] is set to 1 first so that all 100 conditions hold
    // and r[0] = 4 is reached.
    const std::vector<Program> programs = {
        Runs("parentheses", Main("    r[0] = " + Repeat("(", 200) + "7" + Repeat(")", 200) + ";\n"), {7}),
        Runs("blocks", Main(Repeat("{", 100) + "r[0] = 3;" + Repeat("}", 100) + "\n"), {3}),
        Runs("if statements", Main("    r[1] = 1;\n    " + Repeat("if (r[1]) ", 100) + "r[0] = 4;\n"), {4, 1}),
        Runs("a long sum", Main("    r[1] = 1;\n    r[0] = r[1]" + Repeat(" + r[1]", 199) + ";\n"), {200, 1}),
        Stops("parentheses far too deep", Main("    r[0] = " + Repeat("(", 50000) + "7" + Repeat(")", 50000) + ";\n"),
              "nesting too deep"),
        Stops("prefix operators far too deep", Main("    r[0] = " + Repeat("- ", 50000) + "r[1];\n"), "nesting too deep"),
        Stops("blocks far too deep", Main(Repeat("{", 50000) + "r[0] = 3;" + Repeat("}", 50000) + "\n"), "nesting too deep"),
        Stops("if statements far too deep", Main("    " + Repeat("if (r[1]) ", 50000) + "r[0] = 4;\n"), "nesting too deep"),
        Stops("a sum far too long", Main("    r[0] = r[1]" + Repeat(" + r[1]", 5000) + ";\n"), "nesting too deep"),
    };
    // A compiler that ran out of stack on one of the deep sources would fail here, as the Stops
    // cases want the message itself and not just a failed compilation.
    for (const Program& p : programs) runprograms::Check(p);
}

} // namespace
