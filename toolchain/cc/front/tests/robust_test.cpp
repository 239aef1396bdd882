// Bad input never crashes the expression parser: malformed expressions, deep nesting, long chains
// and sequences of random tokens, in a function and at file scope. A run may end early only
// through the compiler's own fatal path (the error limit, a ROM object of a wrong type).
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/error.h"
#include "kcc/lex.h"

namespace {

// Parses expression statements until the end of the input. True when the input ended normally,
// false when the compiler took its fatal exit.
bool ParseAll(const std::string& text, bool inFunction) {
    kcctest::ExprFixture f(text, inFunction);
    kcctest::DeclareStandard(f);
    try {
        kcc::GetToken();
        for (int guard = 0; kcc::CurrentCode() != kcc::kTokEoi && guard < 100000; guard++) {
            kcc::CcTree* t = kcc::ParseExpressionRoot(0);
            (void)kcc::DumpTree(t);
            if (kcc::CurrentCode() != kcc::kTokEoi) kcc::GetToken();
        }
    } catch (const kcc::RunAbort&) {
        return false;
    }
    return true;
}

TEST(RobustnessTest, MalformedExpressions) {
    const char* inputs[] = {
        "(", ")", "[", "]", "i[", "i[]", "i(", "fn(,)", "fn(1,", "a[1][", "m[1][2][3]", "st.", "st.1", "sp->",
        "sp->->x", "&&i", "*&*&i", "i ? : j", "i ? j", "? :", "i = = j", "i += ", "++", "--i--", "i++ ++",
        "sizeof", "sizeof(", "sizeof()", "sizeof(int", "__typecode", "(int", "(int)", "(struct S)", "(struct Q)i",
        "(void)(void)i", "~", "!", "-", "+", "\"unterminated", "'x", "1e", "0x", "@", "@5", "{", "}", ";;;",
        "i = st", "st = i", "st + st", "vf() = 1", "fn() = 1", "sf().x", "sf().x = 1", "cf = 1", "a = a",
        "buf = 0", "&buf[400]", "&a[-1]", "a[-1]", "p[70000]", "ftab[-1]()", "ftab[0](1)", "rt = 0", "ctab[1] = 2",
        "ktab[5]", "bf.sa++", "bf.ub += 70", "&bf.ub", "sizeof(bf)", "_delay(1,2,3)", "_delay(1.5)", "pokePA(1,2,3)",
        "peekPA(1,2)", "_swap(1,2)", "_swap(&rt[1])", "setPA0(1)", "clrWDT(", "x(1)(2)", "i(1)", "fp(1)(2)",
        "1 / 0", "1 % 0", "1.0 / 0", "u / 0u", "l / 0", "(-2147483647 - 1) / -1", "(-2147483647 - 1) % -1",
        "i << -1", "i >> 100", "u << 40", "1.5 % 0.0", "3e38 * 3e38", "-3e38 * 3e38", "1e-38 / 1e38",
        "(char)1e30", "(unsigned long)-1.0", "(long)1e300", "(float)4294967295", "b1 = 1.5", "b1 + 1.5",
        "i, j, , k", "i = j++, ", "(i, j) = 3", "i ? st : st", "p ? p : 0", "0 ? p : cp", "vp ? fp : 0",
        "__firstarg = 1", "T = 1", "T()", "(T)(T)(T)i", "- - - - i", "!!!!!f", "~~~~c",
    };
    for (const char* input : inputs) {
        EXPECT_TRUE(ParseAll(input, true)) << input;
        EXPECT_TRUE(ParseAll(input, false)) << input;
    }
}

TEST(RobustnessTest, DeepNestingAndLongChains) {
    std::string nested = std::string(1000, '(') + "i" + std::string(1000, ')');
    EXPECT_TRUE(ParseAll(nested, true));
    std::string minus;
    for (int k = 0; k < 1000; k++) minus += "- ";
    EXPECT_TRUE(ParseAll(minus + "i", true));
    EXPECT_TRUE(ParseAll(std::string(1000, '!') + "i", true));
    std::string chain = "i";
    for (int k = 0; k < 5000; k++) chain += k % 3 == 0 ? "+i" : k % 3 == 1 ? "*c" : "-u";
    EXPECT_TRUE(ParseAll(chain, true));
    std::string calls;
    for (int k = 0; k < 300; k++) calls += "fn(";
    calls += "1";
    for (int k = 0; k < 300; k++) calls += ",2)";
    EXPECT_TRUE(ParseAll(calls, true));
    std::string subscripts;
    for (int k = 0; k < 300; k++) subscripts += "a[";
    subscripts += "0";
    subscripts += std::string(300, ']');
    EXPECT_TRUE(ParseAll(subscripts, true));
}

// A post-step holds its operand three times, so nested post-steps make a tree whose paths grow
// threefold with each level; the walks over it look at each shared node once and end at once.
TEST(RobustnessTest, NestedPostStepsShareTheirOperands) {
    std::string e = "*p";
    for (int k = 0; k < 24; k++) e = "(*(int *)(" + e + ")++)";
    EXPECT_TRUE(ParseAll("fn(" + e + ", 1)", true));
    EXPECT_TRUE(ParseAll("fn(fn(" + e + ", 1), " + e + ")", true));
}

// More than 200 errors end the run through the fatal path, not by a crash.
TEST(RobustnessTest, TheErrorLimitEndsTheRun) {
    std::string many;
    for (int k = 0; k < 300; k++) many += "st + 1;";
    EXPECT_FALSE(ParseAll(many, true));
}

// A ROM table object that is neither an array, a pointer nor const is a fatal error.
TEST(RobustnessTest, RomObjectOfAWrongTypeIsFatal) {
    kcctest::ExprFixture f("bad");
    kcctest::DeclareStandard(f);
    f.Global("bad", kcc::BasicTypes().intType)->romindex = 3;
    kcc::GetToken();
    EXPECT_THROW(kcc::ParseExpressionRoot(0), kcc::RunAbort);
}

TEST(RobustnessTest, RandomTokenSequences) {
    const std::vector<std::string> words = {
        "i", "j", "c", "uc", "u", "l", "ul", "f", "b1", "p", "cp", "ccp", "vp", "fp", "a", "m", "buf", "st", "sp",
        "bf", "fn", "vf", "of", "sf", "cf", "z", "sr", "ctab", "ktab", "rt", "big", "rc", "rp", "ftab", "pa", "li",
        "lp", "rg", "T", "x", "setPA0", "peekPA", "pokePB", "_delay", "_swap", "0", "1", "300", "70000", "1.5",
        "0x7FFF", "'a'", "\"s\"", "(", ")", "[", "]", "{", "}", ",", ";", ".", "->", "++", "--", "+", "-", "*", "/",
        "%", "&", "|", "^", "~", "!", "<<", ">>", "<", ">", "<=", ">=", "==", "!=", "&&", "||", "?", ":", "=",
        "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "sizeof", "__typecode", "__firstarg", "int",
        "char", "unsigned", "long", "float", "void", "bit", "const", "volatile", "constant", "struct", "S", "x",
        "y", "sa", "ub", "@",
    };
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 400; round++) {
        std::string text;
        int n = length(random);
        for (int k = 0; k < n; k++) text += words[pick(random)] + " ";
        ParseAll(text, round % 2 == 0);  // either ending is fine; a crash is not
    }
    SUCCEED();
}

} // namespace
