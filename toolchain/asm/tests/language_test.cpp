// The language of both assemblers, checked by value in the words of the object file: every binary
// operator in its symbolic and word spellings against every other (precedence and grouping),
// every prefix operator against every binary one, the operands (numbers in every form, character
// constants, names, $), relocatable values and their fix-ups, and the directives with their
// messages. Each build is held to its own grammar: mnemoxg binds shifts like '*', '!' below the
// comparisons and '^' with '|'.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <iterator>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "whole_fixture.h"

namespace {

using asmtest::Assembled;
using asmtest::Build;
using asmtest::WholeRun;

const char* Name(Build b) { return b == Build::Mnemox ? "mnemox" : "mnemoxg"; }

enum Op { Mul, Div, Mod, Shl, Shr, Add, Sub, Lt, Gt, Le, Ge, Eq, Ne, And, Xor, Or };

struct Spelling {
    const char* text;
    Op op;
};
// Every spelling of the binary operators; the words in either case.
const Spelling kBinary[] = {
    {"*", Mul},   {"/", Div},    {"%", Mod},   {"mod", Mod}, {"MOD", Mod},  {"<<", Shl}, {"shl", Shl},
    {">>", Shr},  {"SHR", Shr},  {"+", Add},   {"-", Sub},   {"<", Lt},     {">", Gt},   {"<=", Le},
    {">=", Ge},   {"==", Eq},    {"!=", Ne},   {"&", And},   {"and", And},  {"^", Xor},  {"xor", Xor},
    {"XOR", Xor}, {"|", Or},     {"or", Or},   {"Or", Or},
};

// How tightly each operator binds (smaller is tighter; one level groups from the left).
int Level(Build b, Op op) {
    if (b == Build::Mnemox) {
        switch (op) {
        case Mul: case Div: case Mod: return 2;
        case Add: case Sub: return 3;
        case Shl: case Shr: return 4;
        case Lt: case Gt: case Le: case Ge: return 5;
        case Eq: case Ne: return 6;
        case And: return 8;
        case Xor: return 9;
        case Or: return 10;
        }
    }
    switch (op) {
    case Mul: case Div: case Mod: case Shl: case Shr: return 2;
    case Add: case Sub: return 3;
    case Lt: case Gt: case Le: case Ge: return 4;
    case Eq: case Ne: return 6;
    case And: return 7;
    case Xor: case Or: return 8;
    }
    return 0;
}
// The prefix '!' takes every operator that binds more tightly than this along.
int BangLevel(Build b) { return b == Build::Mnemox ? 7 : 5; }

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Signed 32-bit arithmetic that wraps; division truncates; no value for a zero divisor.
std::optional<int32_t> Apply(Op op, int32_t x, int32_t y) {
    switch (op) {
    case Mul: return Wrap(static_cast<int64_t>(x) * y);
    case Div:
    case Mod:
        if (y == 0) return std::nullopt;
        if (x == INT32_MIN && y == -1) return op == Div ? INT32_MIN : 0;
        return op == Div ? x / y : x % y;
    case Shl: return static_cast<int32_t>(static_cast<uint32_t>(x) << (static_cast<uint32_t>(y) & 31));
    case Shr: return x >> (static_cast<uint32_t>(y) & 31);
    case Add: return Wrap(static_cast<int64_t>(x) + y);
    case Sub: return Wrap(static_cast<int64_t>(x) - y);
    case Lt: return x < y;
    case Gt: return x > y;
    case Le: return x <= y;
    case Ge: return x >= y;
    case Eq: return x == y;
    case Ne: return x != y;
    case And: return x & y;
    case Xor: return x ^ y;
    case Or: return x | y;
    }
    return std::nullopt;
}

// A number written in one of the forms both builds read alike; names are EQU constants "K<v>".
// Forms 6 and 7 are character constants, which cannot open a DC item (a quoted item is a string
// there).
constexpr int kForms = 9;
std::string Spell(uint32_t v, int form, std::set<uint32_t>& names) {
    auto digits = [](uint32_t x, uint32_t radix) {
        std::string s;
        do {
            s.insert(s.begin(), "0123456789ABCDEF"[x % radix]);
            x /= radix;
        } while (x);
        return s;
    };
    switch (form) {
    case 1: return std::to_string(v) + (v % 2 ? "d" : "D");
    case 2: return "0" + digits(v, 16) + (v % 2 ? "h" : "H");
    case 3: return digits(v, 2) + "b";
    case 4: return digits(v, 8) + "o";
    case 5: names.insert(v); return "K" + std::to_string(v);
    case 6: if (v < 0x80) return "'\\x" + digits(v, 16) + "'"; break;
    case 7: if (v < 0x80) return "'\\" + digits(v, 8) + "'"; break;
    case 8: return "(" + std::to_string(v) + ")";
    default: break;
    }
    return std::to_string(v);
}

struct Line {
    std::string text;
    int32_t value;
};

// Assembles each expression as "DC e" and "DC (e) >> 16" in one code section after the EQUs of
// the names used, and compares the two words of each with its value.
void ExpectValues(Build b, const std::vector<Line>& lines, const std::set<uint32_t>& names) {
    std::string src;
    for (uint32_t v : names) src += "K" + std::to_string(v) + " EQU " + std::to_string(v) + "\n";
    src += "C1 .SECTION 'CODE'\n";
    for (const Line& l : lines) src += " DC " + l.text + "\n DC (" + l.text + ") >> 16\n";
    WholeRun run(b);
    Assembled got = run.Assemble(src);
    ASSERT_EQ(got.exitCode, 0u) << Name(b) << "\n" << got.text;
    std::vector<uint16_t> words = got.Words();
    ASSERT_EQ(words.size(), 2 * lines.size()) << Name(b);
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t v = static_cast<uint32_t>(lines[i].value);
        const uint32_t w = static_cast<uint32_t>(words[2 * i]) | (static_cast<uint32_t>(words[2 * i + 1]) << 16);
        EXPECT_EQ(w, v) << Name(b) << ": " << lines[i].text;
    }
}

const int32_t kTriples[][3] = {
    {6, 3, 2}, {12, 5, 3}, {7, 2, 1}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {9, 4, 3}, {1, 2, 0},
    {2, 1, 1}, {1, 1, 2}, {0, 1, 1}, {1, 0, 1}, {5, 3, 1}, {4, 1, 3}, {1, 3, 2}, {2, 2, 1},
    {10, 3, 4}, {0, 2, 1}, {2, 0, 3}, {1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0x1234, 4, 3},
};

TEST(AsmLanguage, EveryPairOfBinaryOperatorsGroupsByItsLevels) {
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        std::vector<Line> lines;
        std::set<uint32_t> names;
        int n = 0;
        for (const Spelling& s1 : kBinary) {
            for (const Spelling& s2 : kBinary) {
                // The first operands that tell the two groupings apart (same-level pairs such as
                // '+' then '-' give one value either way).
                const int32_t* pick = nullptr;
                for (const auto& t : kTriples) {
                    std::optional<int32_t> ab = Apply(s1.op, t[0], t[1]);
                    std::optional<int32_t> bc = Apply(s2.op, t[1], t[2]);
                    if (!ab || !bc) continue;
                    std::optional<int32_t> left = Apply(s2.op, *ab, t[2]);
                    std::optional<int32_t> right = Apply(s1.op, t[0], *bc);
                    if (!left || !right) continue;
                    if (!pick) pick = t;
                    if (*left != *right) {
                        pick = t;
                        break;
                    }
                }
                ASSERT_NE(pick, nullptr) << s1.text << " " << s2.text;
                const bool leftFirst = Level(b, s1.op) <= Level(b, s2.op);
                int32_t value = leftFirst ? *Apply(s2.op, *Apply(s1.op, pick[0], pick[1]), pick[2])
                                          : *Apply(s1.op, pick[0], *Apply(s2.op, pick[1], pick[2]));
                // Each operand in another form from pair to pair; a DC item cannot begin with a
                // quoted one.
                int f0 = n % kForms;
                if (f0 == 6 || f0 == 7) f0 = 0;
                std::string text = Spell(static_cast<uint32_t>(pick[0]), f0, names) + " " + s1.text + " " +
                                   Spell(static_cast<uint32_t>(pick[1]), (n + 3) % kForms, names) + " " + s2.text +
                                   " " + Spell(static_cast<uint32_t>(pick[2]), (n + 6) % kForms, names);
                lines.push_back({text, value});
                ++n;
            }
        }
        ExpectValues(b, lines, names);
    }
}

enum Prefix { Neg, Pos, Not, Low, Mid, High, HighNibble, LowNibble, Offset };
struct PrefixSpelling {
    const char* text;
    Prefix p;
    bool cdebug;  // mnemoxg has it too
};
const PrefixSpelling kPrefixes[] = {
    {"-", Neg, true},   {"+", Pos, true},    {"!", Not, true},          {"not", Not, true},
    {"NOT", Not, true}, {"low", Low, true},  {"MID", Mid, true},        {"high", High, true},
    {"offset", Offset, true}, {"high_nibble", HighNibble, false}, {"LOW_NIBBLE", LowNibble, false},
};

int32_t PrefixValue(Prefix p, int32_t x) {
    switch (p) {
    case Neg: return Wrap(-static_cast<int64_t>(x));
    case Pos: case Offset: return x;
    case Not: return ~x;
    case Low: return x & 0xFF;
    case Mid: return (x >> 4) & 0xFF;
    case High: return (x >> 8) & 0xFF;
    case HighNibble: return (x >> 4) & 0xF;
    case LowNibble: return x & 0xF;
    }
    return 0;
}

TEST(AsmLanguage, PrefixOperatorsBindByTheirLevels) {
    const int32_t pairs[][2] = {{0x1234, 3}, {6, 3}, {7, 2}, {0x5678, 0x12}, {1, 2}, {2, 1}, {0, 1}, {3, 5}, {0x2F1, 0x10}};
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        std::vector<Line> lines;
        std::set<uint32_t> names;
        int n = 0;
        for (const PrefixSpelling& p : kPrefixes) {
            if (b == Build::Mnemoxg && !p.cdebug) continue;
            for (const Spelling& s : kBinary) {
                // '!' takes the tighter operators along; every other prefix takes its operand alone.
                const bool inside = p.p == Not && Level(b, s.op) < BangLevel(b);
                const int32_t* pick = nullptr;
                for (const auto& t : pairs) {
                    std::optional<int32_t> whole = Apply(s.op, t[0], t[1]);
                    std::optional<int32_t> first = Apply(s.op, PrefixValue(p.p, t[0]), t[1]);
                    if (!whole || !first) continue;
                    if (!pick) pick = t;
                    if (PrefixValue(p.p, *whole) != *first) {
                        pick = t;
                        break;
                    }
                }
                ASSERT_NE(pick, nullptr) << p.text << " " << s.text;
                int32_t value = inside ? PrefixValue(p.p, *Apply(s.op, pick[0], pick[1]))
                                       : *Apply(s.op, PrefixValue(p.p, pick[0]), pick[1]);
                std::string text = std::string(p.text) + " " + Spell(static_cast<uint32_t>(pick[0]), n % kForms, names) +
                                   " " + s.text + " " + Spell(static_cast<uint32_t>(pick[1]), (n + 4) % kForms, names);
                lines.push_back({text, value});
                ++n;
            }
        }
        ExpectValues(b, lines, names);
    }
}

// Every number form of each build, by value; a digit outside the radix counts as 0 and is
// reported (the object is then removed, and the listing shows the word).
TEST(AsmLanguage, NumbersInEveryForm) {
    struct Case {
        const char* text;
        uint32_t value;
        bool nonDigit;
    };
    const Case mnemox[] = {
        {"0", 0, false},           {"12", 12, false},         {"99d", 99, false},       {"99D", 99, false},
        {"0FFh", 0xFF, false},     {"0abH", 0xAB, false},     {"1010b", 10, false},     {"1B", 1, false},
        {"17o", 15, false},        {"17O", 15, false},        {"010", 10, false},       {"4294967295", 0xFFFFFFFF, false},
        {"4294967296", 0, false},  {"100000000h", 0, false},  {"0FFFFFFFFh", 0xFFFFFFFF, false},
        {"12x", 120, true},        {"102b", 4, true},         {"19o", 8, true},         {"0x1b", 1, true},
        {"1G", 10, true},
    };
    const Case mnemoxg[] = {
        {"0", 0, false},           {"12", 12, false},         {"99d", 99, false},       {"010", 8, false},
        {"0x1b", 0x1B, false},     {"0X1F", 0x1F, false},     {"0b101", 5, false},      {"0B101", 5, false},
        {"1010b", 10, false},      {"0FFh", 0xFF, false},     {"17o", 15, false},       {"0x12d", 0x12D, false},
        {"0xffffffff", 0xFFFFFFFF, false},
        {"09", 0, true},           {"12F", 120, true},        {"102b", 4, true},        {"0xffH", 0xFF, true},
    };
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        WholeRun run(b);
        for (const Case& c : b == Build::Mnemox ? std::vector<Case>(std::begin(mnemox), std::end(mnemox))
                                                : std::vector<Case>(std::begin(mnemoxg), std::end(mnemoxg))) {
            SCOPED_TRACE(std::string(Name(b)) + ": " + c.text);
            const std::string src = std::string("C1 .SECTION 'CODE'\n DC ") + c.text + "\n DC (" + c.text + ") >> 16\n";
            if (!c.nonDigit) {
                Assembled got = run.Assemble(src);
                ASSERT_TRUE(got.messages.empty()) << got.text;
                std::vector<uint16_t> words = got.Words(1);
                ASSERT_EQ(words.size(), 2u);
                EXPECT_EQ(words[0] | (static_cast<uint32_t>(words[1]) << 16), c.value);
                continue;
            }
            Assembled got = run.Assemble(src, "prog.asm, prog.obj, prog.lst ;");
            EXPECT_EQ(got.messages, (std::vector<std::string>{"A0043@2", "A0043@3"})) << got.text;
            char word[8];
            std::snprintf(word, sizeof word, "  %04X ", c.value & 0xFFFF);
            std::string lst = run.dir().Read("prog.lst");
            size_t line = lst.find(std::string(" DC ") + c.text);
            ASSERT_NE(line, std::string::npos) << lst;
            size_t start = lst.rfind('\n', line);
            EXPECT_NE(lst.substr(start, line - start).find(word), std::string::npos) << lst;
        }
    }
}

// What one expression gives: a word, a fix-up on a zero word, or a message (the statement's first).
struct Want {
    enum Kind { None, Word, Fixup, Message } kind = None;
    uint32_t value = 0;       // Word: its 16 bits; Fixup: the displacement
    uint8_t extraction = 0;   // Fixup
    const char* target = "";  // Fixup: "A1", "R1" (sections) or "ext"
    const char* message = ""; // Message: "A0024"
};
Want W(uint32_t v) { return {Want::Word, v & 0xFFFF}; }
Want F(uint8_t extraction, const char* target, uint32_t disp) { return {Want::Fixup, disp, extraction, target}; }
Want M(const char* code) {
    Want w;
    w.kind = Want::Message;
    w.message = code;
    return w;
}
const Want kSame{};  // mnemoxg: as mnemox

// The operands and forms that need a context: data names in an absolute data section, labels of
// an absolute and of a relocatable code section, an external, the location counter, a name
// defined later (the statement is redone in pass 2) and text substitutions.
TEST(AsmLanguage, OperandsAndFormsInTheirContext) {
    const char* const prelude =
        " EXTERN ext : NEAR\n"
        "K6 EQU 6\n"
        "KS EQU 3 + 4\n"
        "D1 .SECTION AT 20h 'DATA'\n"
        "v1 DB 1\n"
        "v2 DW 2\n"
        "A1 .SECTION AT 100h 'CODE'\n"
        "a0: NOP\n"
        "a1: NOP\n";
    struct Case {
        const char* expr;
        bool inAbsolute;  // the DC stands in A1 (at 102h), else in R1 (at 2)
        Want mnemox;
        Want mnemoxg;
    };
    const Case cases[] = {
        // Text substitutions are text: KS is "3 + 4".
        {"K6 * 2", false, W(12), kSame},
        {"KS * 2", false, W(11), kSame},
        {"(KS) * 2", false, W(14), kSame},
        // The location counter.
        {"$", true, W(0x102), kSame},
        {"$ + 2", true, W(0x104), kSame},
        {"$ - a0", true, W(2), M("A0024")},     // mnemoxg's labels stay relocatable
        {"$", false, F(0, "R1", 2), kSame},
        {"$ + 3", false, F(0, "R1", 5), kSame},
        {"$ - r0", false, W(2), kSame},
        // Pass 2 finishes a name defined later; mnemoxg's syntax error in pass 1 (a relocatable
        // value taken from the 1 that the name stands for) replaces the deferral.
        {"fwd - $", false, W(1), M("A0024")},
        // Labels: absolute in an absolute section for mnemox, relocatable for mnemoxg.
        {"a1", false, W(0x101), F(0, "A1", 1)},
        {"a1 * 2", false, W(0x202), M("A0039")},
        {"a1 - a0", false, W(1), kSame},
        {"r1", false, F(0, "R1", 1), kSame},
        {"r1 + 4", false, F(0, "R1", 5), kSame},
        {"4 + r1 - 2", false, F(0, "R1", 3), kSame},
        {"r1 - r0", false, W(1), kSame},
        {"fwd", false, F(0, "R1", 3), kSame},
        {"fwd - r0 + 1", false, W(4), M("A0024")},
        {"fwd + 1", false, F(0, "R1", 4), kSame},
        {"ext", false, F(0, "ext", 0), kSame},
        {"ext + 2", false, F(0, "ext", 2), kSame},
        {"r1 - a0", false, M("A0024"), kSame},
        {"2 - r1", false, M("A0024"), kSame},
        {"r1 * 2", false, M("A0039"), kSame},
        {"- r1", false, M("A0039"), kSame},
        {"! r1", false, M("A0039"), kSame},
        {"r0 - 1", false, M("A0024"), kSame},     // a negative offset in a DC
        // The parts of a relocatable address.
        {"low r1", false, F(4, "R1", 1), kSame},
        {"LOW (r1 + 1)", false, F(4, "R1", 2), kSame},
        {"low r1 + 1", false, M("A0024"), kSame},
        {"mid r1", false, F(5, "R1", 1), kSame},
        {"high r1", false, F(6, "R1", 1), kSame},
        {"HIGH ext", false, F(6, "ext", 0), kSame},
        {"low_nibble r1", false, F(1, "R1", 1), M("A0005")},   // a plain name in mnemoxg
        {"high_nibble r1", false, F(2, "R1", 1), M("A0005")},
        {"low high r1", false, M("A0024"), kSame},
        {"bank r1", false, F(7, "R1", 1), kSame},
        {"BANK ext", false, F(7, "ext", 0), kSame},
        {"offset r1", false, F(0, "R1", 1), kSame},
        {"offset low r1", false, M("A0024"), kSame},
        // Data names stand only behind OFFSET and BANK; in an absolute section they are absolute
        // and their bank is known (no fix-up).
        {"offset v1", false, W(0x20), kSame},
        {"OFFSET v2", false, W(0x21), kSame},
        {"offset v2[3]", false, W(0x24), kSame},
        {"offset v1 + 1", false, W(0x21), kSame},
        {"bank v1", false, W(0), kSame},
        {"v1", false, M("A0024"), kSame},
        {"1 + v1", false, M("A0013"), kSame},
        // Bracketed addresses.
        {"bank [2345h]", false, W(0x23), kSame},
        {"BANK [2345h] + 1", false, W(0x24), kSame},
        {"offset [12h]", false, W(0x12), kSame},
        {"bank [2300h][45h]", false, M("A0013"), W(0x23)},
        {"offset [10h][4]", false, M("A0013"), W(0x14)},
        {"bank 6000h", false, M("A0013"), W(0x60)},
        {"bank (r1)", false, M("A0013"), kSame},
        {"offset [r1]", false, M("A0024"), kSame},
        // DEFINED (mnemox only; a plain name in mnemoxg).
        {"defined a0", false, W(1), M("A0005")},
        {"defined K6", false, M("A0013"), M("A0005")},  // K6 is 6 by then
        {"DEFINED a0 + 2", false, W(3), M("A0005")},
        {"defined nothing", false, W(0), M("A0005")},
        {"defined (a0)", false, M("A0013"), M("A0005")},
        // RAM_BANK (mnemoxg only; a name that is never defined in mnemox).
        {"RAM_BANK [2345h]", false, M("A0005"), W(0x23)},
        {"RAM_BANK v1", false, M("A0005"), W(0)},
        // Character constants.
        {"('A')", false, W(0x41), kSame},
        {"1 + 'A'", false, W(0x42), kSame},
        {"('\\n')", false, W(0x0A), kSame},
        {"('\\x41')", false, W(0x41), kSame},
        {"('\\xfF')", false, W(0xFF), kSame},
        {"('\\101')", false, W(0x41), kSame},
        {"('\\200')", false, W(0x80), kSame},
        {"1 + '\\''", false, W(0x28), kSame},        // the scanner cuts '\'' in two
        {"('\\\"')", false, W(0x22), kSame},
        {"('\\?')", false, W(0x3F), kSame},
        {"('\\\\')", false, W(0x5C), kSame},
        {"('\\a') + ('\\b') * 256", false, W(0x0807), kSame},
        {"('\\f') + ('\\r') * 256", false, W(0x0D0C), kSame},
        {"('\\t') + ('\\v') * 256", false, W(0x0B09), kSame},
        {"('\xE9')", false, W(0xFFE9), kSame},   // a character sign-extended from 8 bits
        {"('\\400')", false, M("A0013"), kSame},
        {"('\\q')", false, M("A0013"), kSame},
        {"('AB')", false, M("A0013"), kSame},
        // Word operators that the chip also has as mnemonics, behind a name.
        {"a1 and 0FFh", false, W(1), M("A0039")},
        {"r1 - r0 or 4", false, W(5), kSame},
        {"r1 - r0 XOR 3", false, W(2), kSame},
        // Undefined names are redone in pass 2, where they are reported.
        {"nowhere + 1", false, M("A0005"), kSame},
        // Faults of the grammar.
        {"1 +", false, M("A0013"), kSame},
        {"(1", false, M("A0013"), kSame},
        {"1 / 0", false, M("A0039"), kSame},
        {"1 mod 0", false, M("A0039"), kSame},
    };
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        WholeRun run(b);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(b)) + ": " + c.expr);
            const Want& want = b == Build::Mnemoxg && c.mnemoxg.kind != Want::None ? c.mnemoxg : c.mnemox;
            const std::string dc = std::string(" DC ") + c.expr + "\n";
            std::string src = prelude;
            if (c.inAbsolute) src += dc;
            src += "R1 .SECTION 'CODE'\nr0: NOP\nr1: NOP\n";
            if (!c.inAbsolute) src += dc;
            src += "fwd: NOP\n";
            Assembled got = run.Assemble(src);
            if (want.kind == Want::Message) {
                ASSERT_FALSE(got.messages.empty()) << got.text;
                EXPECT_EQ(got.messages.front(), std::string(want.message) + "@" + (c.inAbsolute ? "10" : "13"))
                    << got.text;
                continue;
            }
            ASSERT_EQ(got.exitCode, 0u) << got.text;
            ASSERT_TRUE(got.messages.empty()) << got.text;
            // D1 is section 1, A1 section 2, R1 section 3; the DC is the third word of its section.
            std::vector<uint16_t> words = got.Words(c.inAbsolute ? 2 : 3);
            ASSERT_EQ(words.size(), c.inAbsolute ? 2u + 1u : 4u);
            const uint16_t word = words[2];
            std::vector<mnemox::FixupEntry> fixups = got.Fixups();
            if (want.kind == Want::Word) {
                EXPECT_EQ(word, want.value);
                EXPECT_TRUE(fixups.empty());
                continue;
            }
            EXPECT_EQ(word, 0u);
            ASSERT_EQ(fixups.size(), 1u);
            const mnemox::FixupEntry& e = fixups.front();
            EXPECT_EQ(e.offset, 4u);
            EXPECT_EQ(e.extraction, want.extraction);
            const std::string target = want.target;
            EXPECT_EQ(e.targetKind & 7, target == "ext" ? 1 : 0) << int(e.targetKind);
            EXPECT_EQ(e.targetIndex, target == "ext" ? 1u : target == "A1" ? 2u : 3u);
            EXPECT_EQ(e.displacement, want.value);
        }
    }
}


// The directives of both builds: the words they leave in the first section (or the bytes of a data
// section) and their messages, each "A<code>@<line>".
TEST(AsmLanguage, DirectivesLeaveTheirWordsAndMessages) {
    enum Builds { Both, OnlyMnemox, OnlyMnemoxg };
    struct Case {
        const char* what;
        Builds builds;
        std::string source;
        std::vector<std::string> messages;
        std::vector<uint16_t> words;  // of section 1, when there are no errors
        std::string bytes = {};       // of section 1 instead, for a data section
    };
    const std::string C = "C1 .SECTION 'CODE'\n";
    const std::string D = "D1 .SECTION 'DATA'\n";
    const Case cases[] = {
        // Text substitutions.
        {"EQU, chained", Both, "X EQU 5\nY EQU X+1\n" + C + " DC Y, X\n", {}, {6, 5}},
        {"EQU of a longer text", Both, "X EQU 1+2\n" + C + " DC X*2\n", {}, {5}},
        {"EQU again", Both, "X EQU 5\nX EQU 6\n" + C + " DC X\n", {"A0019@2"}, {}},
        {"EQU of an unknown word", Both, "Z EQU W\n", {"A0012@1"}, {}},
        {"#define", Both, "#define X 7\n" + C + " DC X\n", {}, {7}},
        {"#define after EQU", Both, "X EQU 5\n#define X 6\n", {"A0019@2"}, {}},
        // Conditional assembly.
        {"IF and ELSE", Both, C + " IF 2 - 2\n DC 1\n ELSE\n DC 2\n ENDIF\n DC 3\n", {}, {2, 3}},
        {"IFE", Both, C + " IFE 0\n DC 1\n ENDIF\n IFE 5\n DC 2\n ENDIF\n", {}, {1}},
        {"ELSEIF", Both, C + " IF 0\n DC 1\n ELSEIF 1\n DC 2\n ELSEIF 1\n DC 3\n ELSE\n DC 4\n ENDIF\n", {}, {2}},
        {"IFB and IFNB", Both, C + " IFB\n DC 1\n ENDIF\n IFNB\n DC 2\n ENDIF\n IFNB x\n DC 3\n ENDIF\n", {}, {1, 3}},
        {"IFDEF and IFNDEF", Both, "X EQU 1\n" + C + " IFDEF X\n DC 1\n ENDIF\n IFNDEF X\n DC 2\n ENDIF\n IFNDEF Y\n DC 3\n ENDIF\n",
         {}, {1, 3}},
        {"nested, the inner skipped", Both, C + " IF 0\n IF 1\n DC 1\n ELSE\n DC 2\n ENDIF\n ELSE\n DC 3\n ENDIF\n", {}, {3}},
        {"ELSE without IF", Both, C + " ELSE\n", {"A0028@2"}, {}},
        {"ELSE after ELSE", Both, C + " IF 1\n ELSE\n ELSE\n ENDIF\n", {"A0029@4"}, {}},
        {"ENDIF without IF", Both, C + " ENDIF\n", {"A0030@2"}, {}},
        {"IF left open", Both, C + " IF 1\n DC 1\n", {"A0031@3"}, {}},
        {"END inside IF", Both, C + " IF 1\n END\n", {"A0031@3"}, {}},
        {"IF without expression", Both, C + " IF\n ENDIF\n", {"A0024@2"}, {}},
        {"IF of a later label", Both, C + " IF later\n ENDIF\nlater: NOP\n", {"A0024@2"}, {}},
        // Macros.
        {"macro with arguments", Both, "M MACRO A, B\n DC A + B, A\n ENDM\n" + C + " M 2, 3\n M 4 ,5\n", {}, {5, 2, 9, 4}},
        {"macro LOCAL labels", Both, "M MACRO\n LOCAL L\nL: DC L - $\n ENDM\n" + C + " M\n M\n", {}, {0, 0}},
        {"missing argument warns", Both, "M MACRO A, B\n DC A\n ENDM\n" + C + " M 1\n", {"A1000@5"}, {1}},
        {"one argument too many", Both, "M MACRO A\n DC A\n ENDM\n" + C + " M 1, 2\n", {"A0018@5"}, {}},
        {"duplicated parameter", Both, "M MACRO A, a\n ENDM\n", {"A0016@1"}, {}},
        {"bad parameters", Both, "M MACRO A B\n ENDM\n", {"A0017@1"}, {}},
        // (The definition's statement reads its lines itself, and carries their messages.)
        {"no ENDM", Both, "M MACRO A\n DC A\n", {"A0038@1"}, {}},
        {"tokens after ENDM", Both, "M MACRO\n ENDM x\n", {"A0024@1"}, {}},
        {"nine levels of calls", Both, "M MACRO N\n IF N\n M N - 1\n ENDIF\n DC N\n ENDM\n" + C + " M 8\n", {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"ten levels of calls", Both, "M MACRO N\n IF N\n M N - 1\n ENDIF\n ENDM\n" + C + " M 9\n", {"A0025@7"}, {}},
        // A macro that calls itself four times: refused at the tenth level, and every call the
        // open expansions still make is refused too (4 at the deepest, 3 at each level above).
        {"a runaway recursion", Both, "M MACRO\n M\n M\n M\n M\n ENDM\n" + C + " M\n",
         std::vector<std::string>(28, "A0025@8"), {}},
        {"macro defined inside an expansion", Both, "M MACRO\nN MACRO\n ENDM\n" + C + " M\n", {"A0024@5"}, {}},
        // Location and data.
        {"ORG", Both, C + " DC 1\n ORG 3\n DC 2\n", {}, {1, 0, 0, 2}},
        {"ORG backwards", Both, C + " ORG 3\n ORG 2\n", {"A0033@3"}, {}},
        {"ORG of a later label", Both, C + " ORG later\nlater: NOP\n", {"A0024@2"}, {}},
        {"DC strings and numbers", Both, C + " DC 'AB', 1, -1\n DW 1234h\n", {}, {0x41, 0x42, 1, 0xFFFF, 0x1234}},
        {"DC string without its quote", Both, C + " DC 'AB\n", {"A0042@2"}, {}},
        {"DC empty string", Both, C + " DC '\n", {"A0024@2"}, {}},
        {"DC in a data section", Both, D + " DC 1\n", {"A0037@2"}, {}},
        {"DC with a comma at the end", Both, C + " DC 1,\n", {"A0024@2"}, {}},
        // (A DUP's items go into a repeated-data record: the byte behind them shows its length.)
        {"DB and DW", Both, D + " DB 1, ?, 0FFFh\n DW 1234h\nv DB 3 DUP (7, 8)\n DB 9\n", {}, {},
         std::string("\x01\x00\xFF\x34\x12\0\0\0\0\0\0\x09", 12)},
        {"DB in a code section", OnlyMnemox, C + " DB 1\n", {"A0022@2"}, {}},
        {"DB in a code section packs", OnlyMnemoxg, C + " DB 1, 2, 3\n NOP\n", {}, {0x0201, 0x0003, 0}},
        {"DUP of zero", OnlyMnemox, D + " DB 0 DUP (1)\n", {"A0024@2"}, {}},
        {"DUP without (", Both, D + " DB 2 DUP 1\n", {"A0032@2"}, {}},
        {"DB without items", Both, D + " DB\n", {"A0024@2"}, {}},
        {"DB of a double-quoted string", OnlyMnemox, D + " DB \"s\"\n", {"A0024@2"}, {}},
        {"DBIT shares bytes", Both, D + "b0 DBIT\nb1 DBIT\n DB 5\n", {}, {}, std::string("\x00\x05", 2)},
        {"DBIT in a code section", Both, C + " DBIT\n", {"A0021@2"}, {}},
        {"LABEL in a code section", Both, C + "x LABEL BYTE\n", {"A0053@2"}, {}},
        {"data names as operands", Both,
         C + "D1 .SECTION AT 30h 'DATA'\nv DB 1\nw LABEL WORD\n DW 0\n" + C + " DC OFFSET v, OFFSET w\n", {}, {0x30, 0x31}},
        {"a data name defined again", Both, D + "v DB 1\nv DB 2\n", {"A0011@3"}, {}},
        {"a label defined again", Both, C + "x: NOP\nx: NOP\n", {"A0011@3"}, {}},
        // Ends.
        {"END", Both, C + " DC 1\n END\n DC 2\n", {}, {1}},
        {"tokens after END", Both, C + " END x\n", {"A0024@2"}, {}},
        // Externals, publics, banks.
        {"EXTERN of every type", Both, " EXTERN a : NEAR, b : BIT, c : BYTE, d : WORD\n" + C + " DC a\n", {}, {0}},
        {"EXTERN without a name", Both, " EXTERN 5 : NEAR\n", {"A0044@1"}, {}},
        {"EXTERN without ':'", Both, " EXTERN a NEAR\n", {"A0047@1"}, {}},
        {"EXTERN of an unknown type", Both, " EXTERN a : LONG\n", {"A0046@1"}, {}},
        {"EXTERN of a defined name", Both, C + "a: NOP\n EXTERN a : NEAR\n", {"A0011@3"}, {}},
        {"PUBLIC", Both, C + " PUBLIC a, b\na: NOP\nb: NOP\n", {}, {0, 0}},
        {"PUBLIC of nothing", Both, C + " PUBLIC nothing\n", {"A0005@2"}, {}},
        {"RAMBANK without a number", Both, " RAMBANK x D1\n", {"A0024@1"}, {}},
        {"ROMBANK of a section never declared", Both, " ROMBANK 0 NEVER\n" + C + " NOP\n", {"A0051@"}, {}},
        // Procedures.
        {"PROC and ENDP", Both, C + "p PROC\n LOCAL t DB 1\n DC OFFSET t\np ENDP\n", {}, {0}},
        {"PROC inside a procedure", Both, C + "p PROC\nq PROC\n", {"A0040@3"}, {}},
        {"ENDP of another name", Both, C + "p PROC\nq: NOP\nq ENDP\n", {"A0041@4"}, {}},
        // Listing, texts, lines.
        {"listing switches", Both, ".LIST\n.NOLIST\n.LISTMACRO\n.NOLISTMACRO\n.LISTINCLUDE\n.NOLISTINCLUDE\n" + C + " DC 1\n",
         {}, {1}},
        {"PAGE out of range", Both, " PAGE 5\n", {"A0034@1"}, {}},
        {"ERRMESSAGE", Both, " ERRMESSAGE 'stop'\n", {"A0056@1"}, {}},
        {"ERRMESSAGE without a string", Both, " ERRMESSAGE stop\n", {"A0024@1"}, {}},
        {"MESSAGE without a string", Both, " MESSAGE stop\n", {"A0024@1"}, {}},
        {"#line", Both, "#line 20 \"prog.asm\"\n ERRMESSAGE 'x'\n", {"A0056@20"}, {}},
        {"unknown # word", Both, "#foo\n", {"A0010@1"}, {}},
        {"dd as a statement", Both, " dd 1\n", {"A0010@1"}, {}},
        // Local labels.
        {"local labels in their scope", Both, C + "A: NOP\n$1: DC $1 - A\nB: NOP\n$1: DC $1 - B\n", {}, {0, 1, 0, 1}},
        {"too many local labels", OnlyMnemox, C + "$200: NOP\n", {"A0048@2"}, {}},
        // Instructions whose operand holds a word operator that is also a mnemonic.
        {"AND, OR and XOR in operands", Both, C + " MOV ACC, 6 and 3\n AND ACC, 6 or 1\n XOR ACC, 5 xor 1\n", {},
         {0x0F02, 0x1107, 0x1304}},
    };
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        WholeRun run(b);
        for (const Case& c : cases) {
            if ((c.builds == OnlyMnemox && b != Build::Mnemox) || (c.builds == OnlyMnemoxg && b != Build::Mnemoxg))
                continue;
            SCOPED_TRACE(std::string(Name(b)) + ": " + c.what);
            Assembled got = run.Assemble(c.source);
            EXPECT_EQ(got.messages, c.messages) << got.text;
            bool failed = false;
            for (const std::string& m : c.messages) failed = failed || m[1] != '1';
            EXPECT_EQ(got.object, !failed) << got.text;
            if (failed) continue;
            if (!c.bytes.empty()) EXPECT_EQ(got.Bytes(1), c.bytes);
            else EXPECT_EQ(got.Words(1), c.words);
        }
    }
}

// Include files, their depth, MESSAGE's text and ERRMESSAGE's, in both builds.
TEST(AsmLanguage, IncludesAndTextsOfTheRun) {
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        SCOPED_TRACE(Name(b));
        WholeRun run(b);
        run.dir().Write("defs.inc", "K EQU 7\nsub: DC K\n");
        run.dir().Write("sub/more.inc", " DC K + 1\n");
        Assembled got = run.Assemble("C1 .SECTION 'CODE'\n INCLUDE \"defs.inc\"\n#include \"sub/more.inc\"\n"
                                     " MESSAGE 'from pass two'\n DC sub + 2\n");
        EXPECT_TRUE(got.messages.empty()) << got.text;
        EXPECT_EQ(got.Words(1), (std::vector<uint16_t>{7, 8, 0}));
        EXPECT_NE(got.text.find("\nfrom pass two\n"), std::string::npos) << got.text;
        // A file that includes itself: the tenth file is not opened.
        got = run.Assemble(" INCLUDE \"prog.asm\"\n");
        EXPECT_EQ(got.messages, std::vector<std::string>{"A0026@1"}) << got.text;
        // A file that is not there ends the run.
        got = run.Assemble(" INCLUDE \"nowhere.inc\"\n");
        EXPECT_EQ(got.messages, std::vector<std::string>{"A4005@"}) << got.text;
        EXPECT_EQ(got.exitCode, 1u);
        EXPECT_FALSE(got.object);
        // ERRMESSAGE's text is the message.
        got = run.Assemble(" ERRMESSAGE 'stop here'\n");
        EXPECT_NE(got.text.find(" 1 : 'stop here'\n"), std::string::npos) << got.text;
    }
}

// Definitions from the command line that are no numbers are one word until pass 2 cuts the
// statement that uses them into tokens again.
TEST(AsmLanguage, CommandLineDefinitionsThatAreNoNumbers) {
    struct Case {
        const char* option;
        const char* source;
        std::vector<uint16_t> words;
        std::vector<std::string> messages;  // then the listing shows the words
    };
    const Case cases[] = {
        {"/dX=-1", " DC X\n", {0xFFFF}, {}},
        {"/dX='A'", " DC X\n", {0x41}, {}},
        {"/dX='A'", " DC X + 1\n", {0x42}, {}},
        {"/dX=1+2", " DC X\n", {3}, {}},
        {"/dX=1+2", " DC X * 2\n", {5}, {}},
        {"/dX=1+2", " MOV ACC, X\n", {0x0F03}, {}},
        {"/dX=later", " JMP X\nlater: NOP\n", {0x2000, 0}, {}},  // and its fix-up
        {"/dX=12x", " DC X\n", {0x78}, {"A0043@2"}},
        {"/dX=12", " DC X\n", {12}, {}},
        {"/d X = 0FFh", " DC X\n", {0xFF}, {}},
    };
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        WholeRun run(b);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(b)) + ": " + c.option + " " + c.source);
            Assembled got = run.Assemble("C1 .SECTION 'CODE'\n" + std::string(c.source), std::string(c.option) + " ");
            EXPECT_EQ(got.messages, c.messages) << got.text;
            if (c.messages.empty()) {
                EXPECT_EQ(got.Words(1), c.words);
                continue;
            }
            // The object is gone with the error: the listing shows the word.
            Assembled listed = run.Assemble("C1 .SECTION 'CODE'\n" + std::string(c.source),
                                            std::string(c.option) + " prog.asm, prog.obj, prog.lst ;");
            std::string lst = run.dir().Read("prog.lst");
            EXPECT_NE(lst.find("0078"), std::string::npos) << lst;
        }
    }
    // Each build reads a value by its own number rule.
    const struct {
        Build b;
        const char* option;
        uint16_t word;
    } numbers[] = {
        {Build::Mnemox, "/dX=010", 10}, {Build::Mnemoxg, "/dX=010", 8}, {Build::Mnemoxg, "/dX=0x1F", 0x1F},
        {Build::Mnemoxg, "/dX=0b101", 5},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(std::string(Name(n.b)) + ": " + n.option);
        WholeRun run(n.b);
        Assembled got = run.Assemble("C1 .SECTION 'CODE'\n DC X\n", std::string(n.option) + " ");
        EXPECT_TRUE(got.messages.empty()) << got.text;
        EXPECT_EQ(got.Words(1), std::vector<uint16_t>{n.word});
    }
}

// A statement redone in pass 2 that a macro argument or substitution filled in is cut into tokens
// again: the scanner's messages of its numbers and local labels are its own again.
TEST(AsmLanguage, RedoneStatementsReportTheirNumbersAgain) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> messages;
    };
    const std::string C = "C1 .SECTION 'CODE'\n";
    const Case cases[] = {
        {"a bad number in an argument", "J MACRO T\n JMP later + T\n ENDM\n" + C + " J 12X\nlater: NOP\n",
         {"A0043@5", "A0043@5"}},
        {"a local label out of range in an argument", "J MACRO T\n JMP later + T\n ENDM\n" + C + " J $200\nlater: NOP\n",
         {"A0048@5", "A0048@5"}},
        {"a bad number through EQU", "K EQU 12X\n" + C + " DC later + K\nlater: NOP\n", {"A0043@1", "A0043@3"}},
        {"a bad number of the statement itself", C + " DC later + 12X\nlater: NOP\n", {"A0043@2"}},
    };
    for (Build b : {Build::Mnemox, Build::Mnemoxg}) {
        WholeRun run(b);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(b)) + ": " + c.what);
            std::vector<std::string> want = c.messages;
            // mnemoxg numbers its local labels up to $29 and reads 12X as decimal too.
            Assembled got = run.Assemble(c.source);
            EXPECT_EQ(got.messages, want) << got.text;
        }
    }
}

} // namespace
