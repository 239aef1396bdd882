// Programs compiled by kcc1c for QX48R30 that use both ROM banks and variables outside RAM bank 0,
// linked with the run-time library and run in the simulator; each case's result is checked
// against what C says over a table of operand values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/program.h"

namespace {

// The relational operators as C reads them, and the bitwise ones, for the comparison tables.
template <class T>
struct Relation {
    const char* text;
    bool (*c)(T, T);
};
template <class T>
const std::vector<Relation<T>>& Relations() {
    static const std::vector<Relation<T>> relations = {
        {"==", [](T a, T b) { return a == b; }}, {"!=", [](T a, T b) { return a != b; }},
        {"<", [](T a, T b) { return a < b; }},   {"<=", [](T a, T b) { return a <= b; }},
        {">", [](T a, T b) { return a > b; }},   {">=", [](T a, T b) { return a >= b; }},
    };
    return relations;
}
const std::vector<std::pair<const char*, uint32_t (*)(uint32_t, uint32_t)>>& BitOperators() {
    static const std::vector<std::pair<const char*, uint32_t (*)(uint32_t, uint32_t)>> ops = {
        {"|", [](uint32_t a, uint32_t b) { return a | b; }},
        {"&", [](uint32_t a, uint32_t b) { return a & b; }},
        {"^", [](uint32_t a, uint32_t b) { return a ^ b; }}};
    return ops;
}

// Results in RAM bank 0 from A0H, the finished mark at FFH.
constexpr bltest::ResultLayout kLayout{"QX48R30", "kcc1c", 0xA0, 31, 0xFF, 8, 0xA5};

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// Runs the cases in as many programs as their results need.
void RunAll(const std::string& globals, const std::vector<bltest::ResultCase>& cases) {
    for (size_t from = 0; from < cases.size();) {
        size_t to = from;
        uint32_t bytes = 0;
        while (to < cases.size() && bytes + static_cast<uint32_t>(cases[to].size) <= kLayout.resultBytes)
            bytes += static_cast<uint32_t>(cases[to++].size);
        bltest::RunResultCases(kLayout, globals, "",
                               std::vector<bltest::ResultCase>(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                                               cases.begin() + static_cast<std::ptrdiff_t>(to)));
        from = to;
    }
}

// The instructions kcc1c writes for a source, one a line, read from its listing without the
// listing's columns: what shows which rules the selector chose.
std::string ListedCode(const std::string& source) {
    bltest::TestProgram p("QX48R30", "kcc1c");
    p.Add("t.c", source + "void main(void) {}\n");
    EXPECT_TRUE(p.Build()) << p.log();
    const auto hex4 = [](const std::string& w) {
        return w.size() == 4 && w.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    };
    std::istringstream in(p.dir().Read("t.lst"));
    std::string out;
    for (std::string l; std::getline(in, l);) {
        // Columns: line number, address, the code word and a relocation mark where there are any.
        std::istringstream cols(l);
        std::string number, address, word;
        if (!(cols >> number >> address) || number.find_first_not_of("0123456789") != std::string::npos || !hex4(address)) continue;
        std::string rest;
        std::getline(cols, rest);
        std::istringstream words(rest);
        std::vector<std::string> w;
        while (words >> word) w.push_back(word);
        size_t at = 0;
        if (w.size() > 1 && hex4(w[0])) ++at;
        if (w.size() > at + 1 && (w[at] == "R" || w[at] == "E")) ++at;
        std::string text;
        for (size_t i = at; i < w.size(); ++i) text += (i > at ? " " : "") + w[i];
        if (!text.empty()) out += text + "\n";
    }
    return out;
}

// Functions of ROM bank 1 call one another and a function of bank 0 and loop within their bank;
// the linker places them there. Every call returns to its caller's bank.
TEST(Kcc1cRunBanks, CallsAcrossRomBanksReturn) {
    const std::string functions =
        "#pragma rombank 1 far_add, far_sum\n"
        "#pragma rombank 0 twice\n"
        "unsigned char twice(unsigned char a) { return a + a; }\n"
        "unsigned char far_add(unsigned char a, unsigned char b) { return twice(a) + b; }\n"
        "unsigned char far_sum(unsigned char n)\n{\n    unsigned char s;\n    s = 0;\n"
        "    while (n != 0) {\n        s = s + far_add(n, 0);\n        n--;\n    }\n    return s;\n}\n";
    bltest::TestProgram placed("QX48R30", "kcc1c");
    placed.Add("p.c", functions + "void main(void) { far_sum(twice(2)); }\n");
    ASSERT_TRUE(placed.Build()) << placed.log();
    const std::string map = placed.dir().Read("prog.map");
    EXPECT_GE(bltest::MapSymbolAddress(map, "_far_add"), 0x2000) << map;
    EXPECT_GE(bltest::MapSymbolAddress(map, "_far_sum"), 0x2000) << map;
    EXPECT_LT(bltest::MapSymbolAddress(map, "_twice"), 0x2000) << map;

    std::vector<bltest::ResultCase> cases;
    for (uint32_t a : {0u, 1u, 0x7Fu, 0x80u, 0xFFu})
        for (uint32_t b : {0u, 0x41u, 0xFFu})
            cases.push_back({"    r = far_add(" + Hex(a) + ", " + Hex(b) + ");\n", static_cast<int64_t>((2 * a + b) & 0xFF),
                             "far_add(" + std::to_string(a) + ", " + std::to_string(b) + ")"});
    for (uint32_t n : {0u, 1u, 5u, 12u})
        cases.push_back({"    r = twice(far_sum(" + std::to_string(n) + "));\n", static_cast<int64_t>((n * (n + 1) * 2) & 0xFF),
                         "twice(far_sum(" + std::to_string(n) + "))"});
    RunAll(functions, cases);
}

// Functions defined in the ROM-bank-0 mode jump to their labels with ROM bank 0 selected, and they
// lie in ROM bank 0, also beside a caller of bank 1, after which the linker places sections that
// name no bank.
TEST(Kcc1cRunBanks, RomBankZeroModeFunctionsLieInBankZero) {
    const std::string functions =
        "#pragma rombank 1 twice\n"
        "#pragma rombank0\n"
        "unsigned char count(unsigned char n)\n{\n    unsigned char s;\n    s = 0;\n    while (n != 0) {\n        s = s + 2;\n"
        "        n--;\n    }\n    return s;\n}\n"
        "#pragma norombank\n"
        "unsigned char twice(unsigned char n) { return count(n) + count(n); }\n";
    bltest::TestProgram placed("QX48R30", "kcc1c");
    placed.Add("p.c", functions + "void main(void) { twice(3); }\n");
    ASSERT_TRUE(placed.Build()) << placed.log();
    const std::string map = placed.dir().Read("prog.map");
    EXPECT_LT(bltest::MapSymbolAddress(map, "_count"), 0x2000) << map;
    std::vector<bltest::ResultCase> cases;
    for (uint32_t n : {0u, 1u, 7u, 100u})
        cases.push_back({"    r = twice(" + std::to_string(n) + ");\n", static_cast<int64_t>((4 * n) & 0xFF), "twice(" + std::to_string(n) + ")"});
    RunAll(functions, cases);
}

// Variables of RAM bank 1 are read and written through [03H] with their bank selected: stores,
// arithmetic and comparisons over them.
TEST(Kcc1cRunBanks, VariablesOutsideRamBankZero) {
    struct Op {
        const char* text;
        int64_t (*c)(int64_t, int64_t);
    };
    const Op ops[] = {
        {"ga + gb", [](int64_t a, int64_t b) { return a + b; }},
        {"ga - gb", [](int64_t a, int64_t b) { return a - b; }},
        {"ga & gb", [](int64_t a, int64_t b) { return a & b; }},
        {"ga ^ gb", [](int64_t a, int64_t b) { return a ^ b; }},
        {"ga * gb", [](int64_t a, int64_t b) { return a * b; }},
        {"ga < gb", [](int64_t a, int64_t b) -> int64_t { return a < b; }},
        {"ga == gb", [](int64_t a, int64_t b) -> int64_t { return a == b; }},
    };
    struct Width {
        const char* type;
        int size;
        bool isSigned;
        std::vector<uint32_t> values;
    };
    const Width widths[] = {
        {"unsigned char", 1, false, {0x00, 0x01, 0x7F, 0x80, 0xFF}},
        {"long", 2, true, {0x0000, 0x0001, 0x00FF, 0x8000, 0xFFFF}},
    };
    for (const Width& w : widths) {
        SCOPED_TRACE(w.type);
        const auto value = [&](uint32_t v) -> int64_t {
            const int64_t u = v & ((1u << (8 * w.size)) - 1);
            return w.isSigned && (u >> (8 * w.size - 1)) ? u - (int64_t{1} << (8 * w.size)) : u;
        };
        std::vector<bltest::ResultCase> cases;
        for (const Op& op : ops) {
            const bool relation = std::string(op.text).find_first_of("<=") != std::string::npos;
            for (uint32_t a : w.values)
                for (uint32_t b : {w.values[1], w.values[3], w.values[4]}) {
                    const std::string type = relation ? "unsigned char" : w.type;
                    const int size = relation ? 1 : w.size;
                    cases.push_back({"    ga = " + Hex(a) + ";\n    gb = " + Hex(b) + ";\n    r = " + op.text + ";\n",
                                     op.c(value(a), value(b)), std::string(op.text) + " of " + Hex(a) + ", " + Hex(b), type, size});
                }
        }
        RunAll(std::string(w.type) + " ga @ 0x170;\n" + w.type + " gb @ 0x180;\n", cases);
    }
}

// Pointers hold the offset and the bank value: arrays of both RAM banks indexed by a variable,
// walked by a local pointer, passed and returned, and read and written through with one- and
// two-byte values; a ROM table read by an index.
TEST(Kcc1cRunBanks, PointersIntoBothRamBanks) {
    const std::string functions =
        "const unsigned char commons[4] = {0x01, 0x03, 0x07, 0x0F};\n"
        "unsigned char lcd[32] @ 0x140;\n"
        "unsigned char high[4] @ 0x1F0;\n"
        "unsigned char below @ 0xF1;\n"
        "#pragma rambank0\n"
        "unsigned char low[4];\n"
        "#pragma norambank\n"
        "long words[3] @ 0x168;\n"
        "unsigned char gi;\n"
        "unsigned char *gp;\n"
        "unsigned char fill(unsigned char *p, unsigned char a)\n{\n    unsigned char i;\n    i = 0;\n"
        "    while (i != 4) {\n        *p = a + i;\n        p++;\n        i++;\n    }\n    return *(p - 1);\n}\n"
        "long *second(long *w) { return w + 1; }\n"
        "unsigned char pick(unsigned char i) { lcd[i] = commons[i & 3]; return lcd[i]; }\n";
    std::vector<bltest::ResultCase> cases;
    for (uint32_t i : {0u, 1u, 2u, 3u, 6u, 31u})
        cases.push_back({"    r = pick(" + std::to_string(i) + ");\n", static_cast<int64_t>(std::vector<int>{1, 3, 7, 15}[i & 3]),
                         "lcd[" + std::to_string(i) + "] from the ROM table"});
    for (uint32_t a : {0u, 0x7Fu, 0xFDu}) {
        cases.push_back({"    r = fill(high, " + Hex(a) + ");\n", static_cast<int64_t>((a + 3) & 0xFF), "the last of high"});
        cases.push_back({"    fill(high, " + Hex(a) + ");\n    r = high[1];\n", static_cast<int64_t>((a + 1) & 0xFF), "high[1]"});
        // The byte at high[1]'s offset in bank 0 stays as it was.
        cases.push_back({"    below = 0x5A;\n    fill(high, " + Hex(a) + ");\n    r = below;\n", 0x5A, "bank 0 under high[1]"});
        cases.push_back({"    fill(low, " + Hex(a) + ");\n    r = low[2];\n", static_cast<int64_t>((a + 2) & 0xFF), "low[2]"});
    }
    // An element updated in place through an index and through a pointer: the address is computed
    // once and used by the read and by the store.
    for (uint32_t i : {0u, 2u, 3u}) {
        const std::string n = std::to_string(i);
        cases.push_back({"    gi = " + n + ";\n    high[gi] = 0x41;\n    high[gi] += gi;\n    r = high[" + n + "];\n",
                         static_cast<int64_t>(0x41 + i), "high[" + n + "] += " + n});
        cases.push_back({"    gi = " + n + ";\n    gp = high;\n    gp[gi] = 0x7F;\n    gp[gi] = gp[gi] + 0x81;\n    r = high[" + n + "];\n", 0,
                         "gp[" + n + "] = gp[" + n + "] + 0x81"});
        cases.push_back({"    gi = " + n + ";\n    low[gi] = 0xF0;\n    low[gi] ^= 0xFF;\n    r = low[" + n + "];\n", 0x0F,
                         "low[" + n + "] ^= 0xFF"});
    }
    // Pointers compare by offset and bank.
    const std::pair<const char*, int> compares[] = {
        {"    gi = 3;\n    gp = high + gi;\n    r = 0x11;\n    if (gp != 0)\n        r = 0x22;\n", 0x22},
        {"    gi = 1;\n    gp = high + gi;\n    r = 0x11;\n    if (gp == high + 1)\n        r = 0x22;\n", 0x22},
        {"    gi = 2;\n    gp = high + gi;\n    r = 0x11;\n    if (gp == high + 1)\n        r = 0x22;\n", 0x11},
        {"    gp = (unsigned char *)0xF0;\n    r = 0x11;\n    if (gp == high)\n        r = 0x22;\n", 0x11},
    };
    for (const auto& [code, want] : compares) cases.push_back({code, want, code});
    // The predefined names of the banked registers: bank, then address.
    cases.push_back({"    _01F3 = 0x3C;\n    r = high[3];\n", 0x3C, "_01F3 is high[3]"});
    cases.push_back({"    high[2] = 0xC3;\n    r = _01f2;\n", 0xC3, "_01f2 is high[2]"});
    for (uint32_t w : {0x0000u, 0x00FFu, 0x8001u, 0xFFFFu}) {
        cases.push_back({"    *second(words) = " + Hex(w) + ";\n    r = words[1];\n", static_cast<int64_t>(w), "through a returned pointer",
                         "unsigned long", 2});
    }
    RunAll(functions, cases);
}

// Whole structures copied between RAM bank 1 and RAM bank 0 and within bank 1, and passed by
// value from bank 1, member by member as C says.
TEST(Kcc1cRunBanks, StructureCopiesAcrossRamBanks) {
    const std::string globals =
        "struct rec { unsigned char a; unsigned long b; unsigned char c[3]; };\n"
        "struct rec far1 @ 0x170;\n"
        "struct rec far2 @ 0x1A0;\n"
        "const struct rec crec = {0x12, 0x3456, {7, 8, 9}};\n"
        "#pragma rambank0\n"
        "struct rec near1;\n"
        "struct rec *nearp;\n"
        "#pragma norambank\n"
        "unsigned char last(struct rec v) { return v.c[2] + v.a; }\n";
    // From a constant table into bank 1, and through a pointer into either bank.
    std::vector<bltest::ResultCase> cases = {
        {"    far2 = crec;\n    r = far2.b;\n", 0x3456, "far2 = crec, b", "unsigned long", 2},
        {"    far2 = crec;\n    r = far2.c[2];\n", 9, "far2 = crec, c[2]"},
        {"    nearp = &far1;\n    *nearp = crec;\n    r = far1.c[1];\n", 8, "*p = crec into bank 1"},
        {"    nearp = &near1;\n    *nearp = crec;\n    r = near1.b;\n", 0x3456, "*p = crec into bank 0", "unsigned long", 2},
    };
    for (uint32_t v : {0x00u, 0x5Au, 0xFFu}) {
        const std::string x = Hex(v), fill = "    far1.a = " + x + ";\n    far1.b = " + Hex(v * 0x0101u + 1) + ";\n    far1.c[2] = " + Hex(v ^ 0x33u) + ";\n";
        cases.push_back({fill + "    near1 = far1;\n    r = near1.a;\n", static_cast<int64_t>(v), "near1 = far1, a"});
        cases.push_back({fill + "    near1 = far1;\n    r = near1.b;\n", static_cast<int64_t>((v * 0x0101u + 1) & 0xFFFF), "near1 = far1, b",
                         "unsigned long", 2});
        cases.push_back({fill + "    near1 = far1;\n    near1.c[2] ^= 0x0F;\n    far2 = near1;\n    r = far2.c[2];\n",
                         static_cast<int64_t>(v ^ 0x3Cu), "far2 = near1"});
        cases.push_back({fill + "    far2 = far1;\n    r = far2.b;\n", static_cast<int64_t>((v * 0x0101u + 1) & 0xFFFF), "far2 = far1",
                         "unsigned long", 2});
        cases.push_back({fill + "    far2 = far1;\n    r = far2.c[2];\n", static_cast<int64_t>(v ^ 0x33u), "far2 = far1, c[2]"});
        cases.push_back({fill + "    r = last(far1);\n", static_cast<int64_t>(((v ^ 0x33u) + v) & 0xFF), "far1 passed by value"});
    }
    RunAll(globals, cases);
}

// Pointers kept in RAM bank 1 and pointing into either bank, read and written through a pointer
// to them, and structures of bank 1 copied through pointers and by element of a variable index,
// over a table of values.
TEST(Kcc1cRunBanks, PointersToPointersAndStructureCopiesInRamBankOne) {
    const std::string globals =
        "struct rec { unsigned char a; unsigned long b; unsigned char c[2]; };\n"
        "struct rec far1 @ 0x170;\n"
        "struct rec fararr[3] @ 0x180;\n"
        "unsigned char farb @ 0x1A0;\n"
        "unsigned char *farq @ 0x1A2;\n"
        "unsigned char **farpp @ 0x1A4;\n"
        "struct rec *farp @ 0x1A6;\n"
        "#pragma rambank0\n"
        "struct rec near1;\n"
        "unsigned char nearb;\n"
        "unsigned char gi;\n"
        "#pragma norambank\n";
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0x5Au, 0xFFu}) {
        const std::string x = Hex(v), at = " at " + x;
        const std::string fill = "    far1.a = " + x + ";\n    far1.b = " + Hex(v * 0x0101u + 1) + ";\n    far1.c[1] = " + Hex(v ^ 0x33u) + ";\n";
        cases.push_back({"    farb = " + x + ";\n    farq = &farb;\n    farpp = &farq;\n    r = **farpp;\n", static_cast<int64_t>(v),
                         "**pp of bank 1" + at});
        cases.push_back({"    nearb = 1;\n    farq = &farb;\n    farpp = &farq;\n    *farpp = &nearb;\n    **farpp = " + x +
                             ";\n    r = nearb;\n",
                         static_cast<int64_t>(v), "*pp = &bank-0 byte, stored through" + at});
        cases.push_back({fill + "    farp = &far1;\n    near1 = *farp;\n    r = near1.b;\n", static_cast<int64_t>((v * 0x0101u + 1) & 0xFFFF),
                         "near1 = *p, p into bank 1" + at, "unsigned long", 2});
        for (unsigned k = 0; k < 3; ++k) {
            const std::string i = std::to_string(k), where = at + ", element " + i;
            cases.push_back({fill + "    gi = " + i + ";\n    fararr[gi] = far1;\n    far1.c[1] = 0;\n    r = fararr[" + i + "].c[1];\n",
                             static_cast<int64_t>(v ^ 0x33u), "a[i] = far1" + where});
            cases.push_back({fill + "    fararr[" + i + "] = far1;\n    gi = " + i + ";\n    farp = &fararr[gi];\n    near1 = *farp;\n"
                                 "    *farp = near1;\n    near1 = fararr[gi];\n    r = near1.a;\n",
                             static_cast<int64_t>(v), "*p = near1, p = &a[i]" + where});
        }
    }
    RunAll(globals, cases);
}

// The rotate built-ins on bytes and words of both RAM banks, named and through a pointer, over a
// table of values.
TEST(Kcc1cRunBanks, RotatesInBothRamBanks) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "unsigned long hw @ 0x1E2;\n"
        "#pragma rambank0\n"
        "unsigned char lb;\n"
        "#pragma norambank\n"
        "unsigned char *gp;\n"
        "unsigned long ha[3] @ 0x1E6;\n"
        "unsigned long wa[3];\n";
    const auto rr = [](uint32_t v) { return ((v >> 1) | (v << 7)) & 0xFF; };
    const auto rl = [](uint32_t v) { return ((v << 1) | (v >> 7)) & 0xFF; };
    const auto swap = [](uint32_t v) { return ((v << 4) | (v >> 4)) & 0xFF; };
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x01u, 0x80u, 0x81u, 0x5Au}) {
        const std::string x = Hex(v);
        cases.push_back({"    hb = " + x + ";\n    _rr(&hb);\n    r = hb;\n", static_cast<int64_t>(rr(v)), "_rr of bank 1 " + x});
        cases.push_back({"    lb = " + x + ";\n    _rl(&lb);\n    r = lb;\n", static_cast<int64_t>(rl(v)), "_rl of bank 0 " + x});
        cases.push_back({"    hb = " + x + ";\n    gp = &hb;\n    _swap(gp);\n    r = hb;\n", static_cast<int64_t>(swap(v)),
                         "_swap through a pointer " + x});
        cases.push_back({"    hw = " + Hex(v * 0x0101u) + ";\n    _lrr(&hw);\n    r = hw;\n",
                         static_cast<int64_t>(((v * 0x0101u) >> 1 | (v * 0x0101u) << 15) & 0xFFFF), "_lrr of bank 1 " + x,
                         "unsigned long", 2});
        // An element of a word array: its high byte is the next element index's byte.
        const uint32_t w = v * 0x0101u ^ 0x0F00u;
        cases.push_back({"    ha[1] = " + Hex(w) + ";\n    _lrr(&ha[1]);\n    r = ha[1];\n",
                         static_cast<int64_t>((w >> 1 | w << 15) & 0xFFFF), "_lrr of a bank 1 element " + x, "unsigned long", 2});
        cases.push_back({"    wa[2] = " + Hex(w) + ";\n    _lrl(&wa[2]);\n    r = wa[2];\n",
                         static_cast<int64_t>((w << 1 | w >> 15) & 0xFFFF), "_lrl of an element " + x, "unsigned long", 2});
    }
    cases.push_back({"    *(unsigned char *)0x1E1 = 0x77;\n    _rl((unsigned char *)0x1E1);\n    r = *(unsigned char *)0x1E1;\n", 0xEE,
                     "_rl at a constant address of bank 1"});
    RunAll(globals, cases);
}

// Single-bit tests of a byte outside RAM bank 0, through a pointer variable of bank 0 and through
// one of bank 1, against 0 and against the mask, signed and unsigned, over a table of values.
TEST(Kcc1cRunBanks, BitTestsOfBankedBytes) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "signed char hs @ 0x1E1;\n"
        "unsigned char *gp;\n"
        "#pragma rambank0\n"
        "unsigned char *lp;\n"
        "#pragma norambank\n";
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0xFFu, 0xA5u, 0x5Au}) {
        for (uint32_t b = 0; b < 8; ++b) {
            const std::string m = Hex(1u << b), x = Hex(v);
            const int64_t set = (v >> b) & 1;
            const std::string tag = " " + x + " bit " + std::to_string(b);
            cases.push_back({"    hb = " + x + ";\n    r = 0;\n    if (hb & " + m + ")\n        r = 1;\n", set, "banked" + tag});
            cases.push_back({"    hs = (signed char)" + x + ";\n    r = 0;\n    if ((hs & " + m + ") == " + m + ")\n        r = 1;\n", set,
                             "banked signed" + tag});
            cases.push_back({"    hb = " + x + ";\n    lp = &hb;\n    r = 0;\n    if (!(*lp & " + m + "))\n        r = 1;\n", 1 - set,
                             "through a pointer of bank 0" + tag});
            cases.push_back({"    hb = " + x + ";\n    gp = &hb;\n    r = 0;\n    if ((*gp & " + m + ") != 0)\n        r = 1;\n", set,
                             "through a pointer of bank 1" + tag});
        }
    }
    RunAll(globals, cases);
}

// Comparisons of a byte outside RAM bank 0 or behind a pointer with a bank-0 byte, a constant and
// 0, against what C says over a table of operand pairs.
TEST(Kcc1cRunBanks, ComparisonsOfBankedBytes) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "signed char hs @ 0x1E1;\n"
        "unsigned char *gp;\n"
        "#pragma rambank0\n"
        "unsigned char y;\n"
        "signed char sy;\n"
        "#pragma norambank\n";
    std::vector<bltest::ResultCase> cases;
    // Signed orders against a constant and a bank-0 signed byte.
    for (int a : {-128, -4, -3, 0, 5, 127})
        for (int b : {-3, 5}) {
            const std::string set = "    hs = " + std::to_string(a) + ";\n    sy = " + std::to_string(b) + ";\n    r = 0;\n";
            const std::string tag = " " + std::to_string(a) + " " + std::to_string(b);
            const std::string k = b < 0 ? "(" + std::to_string(b) + ")" : std::to_string(b);
            cases.push_back({set + "    if (hs > " + k + ")\n        r = 1;\n", a > b, "signed > a constant" + tag});
            cases.push_back({set + "    if (hs <= " + k + ")\n        r = 1;\n", a <= b, "signed <= a constant" + tag});
            cases.push_back({set + "    if (hs < sy)\n        r = 1;\n", a < b, "signed < a byte" + tag});
            cases.push_back({set + "    if (hs >= sy)\n        r = 1;\n", a >= b, "signed >= a byte" + tag});
        }
    const uint32_t pairs[][2] = {{0, 0}, {5, 5}, {4, 5}, {6, 5}, {0x80, 0x7F}, {0xFF, 0}};
    for (const auto& pr : pairs) {
        const uint32_t a = pr[0], b = pr[1];
        const std::string x = Hex(a), z = Hex(b), set = "    hb = " + x + ";\n    y = " + z + ";\n    gp = &hb;\n    r = 0;\n";
        const std::string tag = " " + x + " " + z;
        cases.push_back({set + "    if (hb == y)\n        r = 1;\n", a == b, "== a bank-0 byte" + tag});
        cases.push_back({set + "    if (*gp != y)\n        r = 1;\n", a != b, "!= through a pointer" + tag});
        cases.push_back({set + "    if (hb < y)\n        r = 1;\n", a < b, "<" + tag});
        cases.push_back({set + "    if (hb >= y)\n        r = 1;\n", a >= b, ">=" + tag});
        cases.push_back({set + "    if (*gp > " + z + ")\n        r = 1;\n", a > b, "> a constant through a pointer" + tag});
        cases.push_back({set + "    if (hb <= " + z + ")\n        r = 1;\n", a <= b, "<= a constant" + tag});
        cases.push_back({set + "    if (hb == 0)\n        r = 1;\n", a == 0, "== 0" + tag});
        cases.push_back({set + "    if (hb & 0x30)\n        r = 1;\n", (a & 0x30) != 0, "& a mask" + tag});
        cases.push_back({set + "    if ((*gp | y) == 0)\n        r = 1;\n", (a | b) == 0, "| through a pointer == 0" + tag});
        cases.push_back({set + "    if ((hb ^ y) != 0)\n        r = 1;\n", (a ^ b) != 0, "^ != 0" + tag});
        cases.push_back({set + "    if (*gp != 0)\n        r = 1;\n", a != 0, "!= 0 through a pointer" + tag});
        cases.push_back({"    hs = (signed char)" + x + ";\n    r = 0;\n    if (hs < 0)\n        r = 1;\n", a >= 0x80, "signed < 0" + tag});
        cases.push_back({"    hs = (signed char)" + x + ";\n    r = 0;\n    if (hs >= 0)\n        r = 1;\n", a < 0x80, "signed >= 0" + tag});
    }
    RunAll(globals, cases);
}

// Single-bit tests of a byte through a pointer that is itself held outside RAM bank 0: the pointer
// is read with its own RAM bank, then its bank OR'ed with the target's selects the byte, for
// pointers into both RAM banks, signed and unsigned, against 0 and against the mask.
TEST(Kcc1cRunBanks, BitTestsThroughPointersHeldOutsideRamBankZero) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "signed char hs @ 0x1E1;\n"
        "unsigned char *gp @ 0x1E4;\n"
        "signed char *gsp @ 0x1E6;\n"
        "#pragma rambank0\n"
        "unsigned char lb;\n"
        "signed char ls;\n"
        "#pragma norambank\n";
    const std::string listed = ListedCode(globals + "unsigned char r;\nvoid f(void) { if ((*gsp & 0x04) == 0x04) r = 1; }\n");
    EXPECT_NE(listed.find("MOV A,BANK _gsp\nMOV [04H],A\nMOV A,OFFSET _gsp\nMOV [03H],A\nMOV A,[02H]\nMOV RH,A\nINC [03H]\n"
                          "MOV A,[02H]\nOR A,BANK L"),
              std::string::npos)
        << listed;
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0xFFu, 0xA5u, 0x5Au}) {
        for (uint32_t b = 0; b < 8; ++b) {
            const std::string m = Hex(1u << b), x = Hex(v);
            const int64_t set = (v >> b) & 1;
            const bool high = (b + v) % 2 == 0;
            const std::string tag = " " + x + " bit " + std::to_string(b) + (high ? " in bank 1" : " in bank 0");
            const std::string point = high ? "    hb = " + x + ";\n    hs = (signed char)" + x + ";\n    gp = &hb;\n    gsp = &hs;\n    r = 0;\n"
                                           : "    lb = " + x + ";\n    ls = (signed char)" + x + ";\n    gp = &lb;\n    gsp = &ls;\n    r = 0;\n";
            // A signed byte's mask is cast, so that bit 7's mask stays a signed byte.
            const std::string sm = "(signed char)" + m;
            cases.push_back({point + "    if (*gp & " + m + ")\n        r = 1;\n", set, "*gp & m" + tag});
            cases.push_back({point + "    if (!(*gp & " + m + "))\n        r = 1;\n", 1 - set, "!(*gp & m)" + tag});
            cases.push_back({point + "    if ((*gp & " + m + ") != " + m + ")\n        r = 1;\n", 1 - set, "(*gp & m) != m" + tag});
            cases.push_back({point + "    if ((*gp & " + m + ") == " + m + ")\n        r = 1;\n", set, "(*gp & m) == m" + tag});
            cases.push_back({point + "    if ((*gsp & " + sm + ") == " + sm + ")\n        r = 1;\n", set, "(*gsp & m) == m" + tag});
            cases.push_back({point + "    if ((*gsp & " + sm + ") != " + sm + ")\n        r = 1;\n", 1 - set, "(*gsp & m) != m" + tag});
            cases.push_back({point + "    if ((*gsp & " + sm + ") != 0)\n        r = 1;\n", set, "(*gsp & m) != 0" + tag});
            cases.push_back({point + "    if (!(*gsp & " + sm + "))\n        r = 1;\n", 1 - set, "!(*gsp & m)" + tag});
        }
    }
    RunAll(globals, cases);
}

// Two-byte signed comparisons of a byte widened without sign, read through a pointer variable,
// through a computed pointer, through a pointer held outside RAM bank 0 or from a variable outside
// RAM bank 0, alone and masked, OR'ed or XOR'ed with a constant first, over a table of values.
TEST(Kcc1cRunBanks, WideComparisonsOfBytesReadThroughPointers) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "unsigned char *gp @ 0x1E4;\n"
        "#pragma rambank0\n"
        "unsigned char *lp;\n"
        "unsigned char lb;\n"
        "unsigned char gi;\n"
        "#pragma norambank\n";
    // Each way to reach the byte, and whether it is read through a pointer that is set here.
    const std::pair<const char*, const char*> reads[] = {
        {"*lp", "variable"}, {"*(lp + gi)", "computed"}, {"hb", "outside bank 0"}, {"*gp", "held outside bank 0"}};
    const std::string listed = ListedCode(globals +
                                          "unsigned char r;\n"
                                          "void f(void) { if ((long)*lp > 5L) r = 1; }\n"
                                          "void g(void) { if (((long)*(lp + gi) ^ 0x33) <= 0x33L) r = 1; }\n"
                                          "void h(void) { if (((long)*gp & 0x80) == 0) r = 1; }\n");
    for (const char* seq : {"MOV A,_lp[1]\nOR A,BANK L", "MOV A,[02H]\nXOR A,033h\nMOV RH,A\n", "MOV A,RH\nMOV [03H],A\nSZ [02H].7\n"})
        EXPECT_NE(listed.find(seq), std::string::npos) << seq << "\n" << listed;
    const auto& rels = Relations<int64_t>();
    const auto set = [](uint32_t v, bool high) {
        return "    hb = " + Hex(v) + ";\n    lb = " + Hex(v) + ";\n    gi = 0;\n    lp = " + (high ? "&hb" : "&lb") + ";\n    gp = " +
               (high ? "&lb" : "&hb") + ";\n    r = 0;\n";
    };
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0x05u, 0x80u, 0xFFu}) {
        const bool high = v % 2 == 0;
        for (const auto& [read, how] : reads)
            for (const auto& rel : rels)
                for (uint32_t k : {0x05u, 0x80u})
                    cases.push_back({set(v, high) + "    if ((long)" + read + " " + rel.text + " " + Hex(k) + "L)\n        r = 1;\n",
                                     rel.c(v, k), std::string(how) + " " + rel.text + " " + Hex(k) + " of " + Hex(v)});
    }
    const auto& ops = BitOperators();
    for (uint32_t v : {0x00u, 0x5Au, 0xFFu}) {
        const bool high = v != 0x5A;
        for (const auto& [read, how] : {reads[0], reads[1]})
            for (const auto& [op, c] : ops) {
                const std::string x = std::string("((long)") + read + " " + op + " 0x33)";
                for (const auto& rel : rels)
                    cases.push_back({set(v, high) + "    if (" + x + " " + rel.text + " 0x33L)\n        r = 1;\n", rel.c(c(v, 0x33), 0x33),
                                     std::string(how) + " " + op + " " + rel.text + " of " + Hex(v)});
                cases.push_back({set(v, high) + "    if (" + x + " == 0)\n        r = 1;\n", c(v, 0x33) == 0, std::string(how) + " " + op + " == 0"});
                cases.push_back({set(v, high) + "    if (" + x + " != 0)\n        r = 1;\n", c(v, 0x33) != 0, std::string(how) + " " + op + " != 0"});
            }
    }
    for (uint32_t v : {0x00u, 0x7Fu, 0x80u, 0xFFu})
        for (const auto& [read, how] : {reads[0], reads[1], reads[3]})
            for (uint32_t k : {0x00u, 0x80u}) {
                const std::string x = std::string("((long)") + read + " & 0x80)";
                cases.push_back({set(v, v < 0x80) + "    if (" + x + " == " + Hex(k) + ")\n        r = 1;\n", (v & 0x80) == k,
                                 std::string(how) + " & 0x80 == " + Hex(k) + " of " + Hex(v)});
                cases.push_back({set(v, v < 0x80) + "    if (" + x + " != " + Hex(k) + ")\n        r = 1;\n", (v & 0x80) != k,
                                 std::string(how) + " & 0x80 != " + Hex(k) + " of " + Hex(v)});
            }
    RunAll(globals, cases);
}

// Unsigned orders of a byte outside RAM bank 0 or read through a pointer, masked, OR'ed or XOR'ed
// with a bank-0 byte, against another, over a table of values.
TEST(Kcc1cRunBanks, UnsignedOrdersOfCombinedBytes) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "#pragma rambank0\n"
        "unsigned char *lp;\n"
        "unsigned char lb;\n"
        "unsigned char gi;\n"
        "unsigned char y;\n"
        "unsigned char z;\n"
        "#pragma norambank\n";
    const std::string listed = ListedCode(globals + "unsigned char r;\nvoid f(void) { if ((hb & y) <= z) r = 1; }\n");
    EXPECT_NE(listed.find("MOV A,BANK _hb\nOR A,BANK L"), std::string::npos) << listed;
    const std::pair<const char*, const char*> reads[] = {{"hb", "outside bank 0"}, {"*lp", "variable"}, {"*(lp + gi)", "computed"}};
    const auto& ops = BitOperators();
    const auto& rels = Relations<uint32_t>();
    const uint32_t values[][3] = {{0x0F, 0xF0, 0xFF}, {0x5A, 0x0F, 0x0A}, {0x80, 0x7F, 0x00}, {0xFF, 0x01, 0xFE}};
    std::vector<bltest::ResultCase> cases;
    for (const auto& v : values) {
        const std::string set = "    hb = " + Hex(v[0]) + ";\n    lp = &hb;\n    gi = 0;\n    y = " + Hex(v[1]) + ";\n    z = " + Hex(v[2]) + ";\n    r = 0;\n";
        for (const auto& [read, how] : reads)
            for (const auto& [op, c] : ops)
                for (const auto& rel : rels)
                    cases.push_back({set + "    if ((" + read + " " + op + " y) " + rel.text + " z)\n        r = 1;\n", rel.c(c(v[0], v[1]), v[2]),
                                     std::string(how) + " " + op + " " + rel.text + " of " + Hex(v[0]) + " " + Hex(v[1]) + " " + Hex(v[2])});
    }
    RunAll(globals, cases);
}

// Whole structures copied between every pair of places that two-byte pointers reach: through a
// pointer variable of RAM bank 0, through a computed pointer, through a pointer held outside RAM
// bank 0, a variable outside RAM bank 0, a constant table and a variable of RAM bank 0, with the
// pointers into either bank; and structures of RAM bank 0 passed by value.
TEST(Kcc1cRunBanks, StructureCopiesThroughPointers) {
    const std::string globals =
        "struct rec { unsigned char a; unsigned long b; unsigned char c[3]; };\n"
        "struct rec far1 @ 0x170;\n"
        "struct rec far2 @ 0x1A0;\n"
        "struct rec *farp @ 0x1B0;\n"
        "struct rec *farq @ 0x1B2;\n"
        "const struct rec crec = {0x12, 0x3456, {7, 8, 9}};\n"
        "#pragma rambank0\n"
        "struct rec near1;\n"
        "struct rec near2;\n"
        "struct rec *lp;\n"
        "struct rec *lq;\n"
        "unsigned char gi;\n"
        "#pragma norambank\n"
        "unsigned char last(struct rec v) { return v.c[2] + v.a; }\n"
        "unsigned char again(struct rec v) { return last(v); }\n";
    const std::string listed = ListedCode(globals + "void f(void) { *farp = *farq; }\nvoid g(void) { near2 = *lq; }\n");
    EXPECT_NE(listed.find(":\nMOV A,T6\nMOV [04H],A\nMOV A,T3\nMOV [03H],A\nMOV A,[02H]\nMOV T4,A\nMOV A,T5\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("MOV A,_lq[1]\nOR A,BANK ASB"), std::string::npos) << listed;
    // The destination, the source and whether each pointer points into bank 1.
    struct Copy {
        const char* to;
        const char* from;
        const char* name;
    };
    const Copy copies[] = {
        {"*farp", "*farq", "held = held"},      {"*farp", "*lq", "held = variable"},        {"*farp", "*(lq + gi)", "held = computed"},
        {"far2", "*farq", "far = held"},        {"far2", "*lq", "far = variable"},          {"far2", "*(lq + gi)", "far = computed"},
        {"*lp", "*farq", "variable = held"},    {"*(lp + gi)", "*farq", "computed = held"}, {"*lp", "*lq", "variable = variable"},
        {"*lp", "*(lq + gi)", "variable = computed"}, {"*(lp + gi)", "*lq", "computed = variable"}, {"*lp", "far1", "variable = far"},
        {"*(lp + gi)", "far1", "computed = far"}, {"near2", "*farq", "near = held"},      {"near2", "*lq", "near = variable"},
        {"near2", "*(lq + gi)", "near = computed"},
    };
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0x5Au, 0xFFu}) {
        const std::string x = Hex(v);
        for (int high = 0; high < 2; ++high) {
            // The source is far1 or near1, the destination far2 or near2, each by the value of high.
            const std::string src = high ? "far1" : "near1", dst = high ? "near2" : "far2";
            const std::string fill = "    " + src + ".a = " + x + ";\n    " + src + ".b = " + Hex(v * 0x0101u + 1) + ";\n    " + src + ".c[2] = " +
                                     Hex(v ^ 0x33u) + ";\n    far1 = " + src + ";\n    gi = 0;\n    farq = &" + src + ";\n    lq = &" + src +
                                     ";\n    farp = &" + dst + ";\n    lp = &" + dst + ";\n";
            for (const Copy& c : copies) {
                const std::string to = std::string(c.to).find('*') == std::string::npos ? c.to : dst;
                const std::string tag = std::string(c.name) + (high ? " from bank 1" : " into bank 1") + " of " + x;
                cases.push_back({fill + "    " + c.to + " = " + c.from + ";\n    r = " + to + ".c[2];\n", static_cast<int64_t>(v ^ 0x33u), tag + ", c[2]"});
                cases.push_back({fill + "    " + c.to + " = " + c.from + ";\n    r = " + to + ".b;\n", static_cast<int64_t>((v * 0x0101u + 1) & 0xFFFF),
                                 tag + ", b", "unsigned long", 2});
            }
        }
        const std::string fill = "    near1.a = " + x + ";\n    near1.c[2] = " + Hex(v ^ 0x33u) + ";\n";
        const int64_t sum = ((v ^ 0x33u) + v) & 0xFF;
        cases.push_back({fill + "    r = last(near1);\n", sum, "near1 passed by value " + x});
        cases.push_back({fill + "    r = again(near1);\n", sum, "a parameter passed on by value " + x});
    }
    cases.push_back({"    farp = &far2;\n    *farp = crec;\n    r = far2.c[1];\n", 8, "held = the table into bank 1"});
    cases.push_back({"    farp = &near2;\n    *farp = crec;\n    r = near2.b;\n", 0x3456, "held = the table into bank 0", "unsigned long", 2});
    cases.push_back({"    lp = &far2;\n    *lp = crec;\n    r = far2.b;\n", 0x3456, "variable = the table into bank 1", "unsigned long", 2});
    cases.push_back({"    lp = &near2;\n    *lp = crec;\n    r = near2.c[2];\n", 9, "variable = the table into bank 0"});
    RunAll(globals, cases);
}

// A signed byte outside RAM bank 0 tested for 0 and for above 0, over a table of values.
TEST(Kcc1cRunBanks, SignedBankedBytesAgainstZero) {
    const std::string globals = "signed char hs @ 0x1E1;\n";
    const std::string listed = ListedCode(globals + "unsigned char r;\nvoid f(void) { if (hs <= 0) r = 1; }\nvoid g(void) { if (hs != 0) r = 1; }\n");
    EXPECT_NE(listed.find("MOV A,BANK _hs\nOR A,BANK L"), std::string::npos) << listed;
    EXPECT_NE(listed.find("SZ [02H]\nJMP L"), std::string::npos) << listed;
    std::vector<bltest::ResultCase> cases;
    for (int v : {-128, -1, 0, 1, 127}) {
        const std::string set = "    hs = " + std::to_string(v) + ";\n    r = 0;\n";
        cases.push_back({set + "    if (hs <= 0)\n        r = 1;\n", v <= 0, "<= 0 of " + std::to_string(v)});
        cases.push_back({set + "    if (!(hs <= 0))\n        r = 1;\n", v > 0, "> 0 of " + std::to_string(v)});
        cases.push_back({set + "    if (hs != 0)\n        r = 1;\n", v != 0, "!= 0 of " + std::to_string(v)});
        cases.push_back({set + "    if (hs == 0)\n        r = 1;\n", v == 0, "== 0 of " + std::to_string(v)});
    }
    RunAll(globals, cases);
}

// Integers of either RAM bank converted to pointers, the high byte being the RAM bank as in a
// pointer constant: stored into pointers and read and written through at once.
TEST(Kcc1cRunBanks, IntegersConvertedToPointers) {
    const std::string globals =
        "unsigned char hb @ 0x1E0;\n"
        "unsigned long hw @ 0x1E2;\n"
        "unsigned char hlow @ 0x1E4;\n"
        "unsigned char *hp @ 0x1E6;\n"
        "#pragma rambank0\n"
        "unsigned char lb @ 0xE0;\n"
        "unsigned long lw;\n"
        "unsigned char low;\n"
        "unsigned char *lp;\n"
        "#pragma norambank\n"
        "unsigned long word(unsigned long w) { return w; }\n";
    std::vector<bltest::ResultCase> cases;
    for (uint32_t v : {0x00u, 0x5Au, 0xFFu}) {
        const std::string x = Hex(v), set = "    hb = " + x + ";\n    lb = " + Hex(v ^ 0xFFu) + ";\n";
        cases.push_back({set + "    hw = 0x1E0;\n    r = *(unsigned char *)hw;\n", static_cast<int64_t>(v), "*(p)banked word into bank 1 " + x});
        cases.push_back({set + "    hw = 0xE0;\n    r = *(unsigned char *)hw;\n", static_cast<int64_t>(v ^ 0xFFu), "*(p)banked word into bank 0 " + x});
        cases.push_back({set + "    lw = 0x1E0;\n    lp = (unsigned char *)lw;\n    r = *lp;\n", static_cast<int64_t>(v), "p = (p)word into bank 1 " + x});
        cases.push_back({set + "    hw = 0x1E0;\n    hp = (unsigned char *)hw;\n    *hp = 0x11;\n    r = hb;\n", 0x11, "banked p = (p)banked word " + x});
        cases.push_back({set + "    hlow = 0xE0;\n    lp = (unsigned char *)hlow;\n    r = *lp;\n", static_cast<int64_t>(v ^ 0xFFu),
                         "p = (p)banked byte " + x});
        cases.push_back({set + "    low = 0xE0;\n    lp = (unsigned char *)low;\n    *lp = " + x + ";\n    r = lb;\n", static_cast<int64_t>(v),
                         "p = (p)byte, written through " + x});
        cases.push_back({set + "    hw = 0x1DF;\n    r = *(unsigned char *)(hw + 1);\n", static_cast<int64_t>(v), "*(p)(banked word + 1) " + x});
        cases.push_back({set + "    r = *(unsigned char *)word(0x1E0);\n", static_cast<int64_t>(v), "*(p)a returned word " + x});
    }
    RunAll(globals, cases);
}

// A whole structure copied from the first element of a constant table of structures into RAM bank
// 0: each byte is read from the table at the index plus the table's offset, with ROM bank 0
// selected, and the loop label's bank is selected again before the closing jump.
TEST(Kcc1cRunBanks, StructureCopiesFromAConstantTableArray) {
    const std::string globals =
        "struct rec { unsigned char a; unsigned long b; unsigned char c[3]; };\n"
        "const struct rec ctab[2] = {{0x80, 0x7FFF, {0x00, 0x01, 0xFF}}, {0x7F, 0x8001, {0xFF, 0x80, 0x7F}}};\n"
        "#pragma rambank0\n"
        "struct rec near1;\n"
        "unsigned char next1;\n"
        "#pragma norambank\n"
        "unsigned char viaLocal(unsigned char k) { struct rec loc; loc = ctab[0]; return k == 3 ? loc.a : loc.c[k]; }\n";
    const std::string listed = ListedCode(globals + "void f(void) { near1 = ctab[0]; }\n");
    EXPECT_NE(listed.find(":\nCLR [04H]\nMOV A,T2\nADD A,OFFSET l_ctab\nCALL l_ctab\nMOV [00H],A\nINC [01H]\nINC T2\nMOV A,BANK ASB"),
              std::string::npos)
        << listed;
    const std::string fill = "    near1.a = 0x55;\n    near1.b = 0x5555;\n    near1.c[0] = 0x55;\n    near1.c[2] = 0x55;\n    next1 = 0x3C;\n"
                             "    near1 = ctab[0];\n";
    const std::vector<bltest::ResultCase> cases = {
        {fill + "    r = near1.a;\n", 0x80, "a"},
        {fill + "    r = near1.b;\n", 0x7FFF, "b", "unsigned long", 2},
        {fill + "    r = near1.c[0];\n", 0x00, "c[0]"},
        {fill + "    r = near1.c[1];\n", 0x01, "c[1]"},
        {fill + "    r = near1.c[2];\n", 0xFF, "c[2]"},
        {fill + "    r = next1;\n", 0x3C, "the byte after it kept"},
        {"    r = viaLocal(3);\n", 0x80, "a local's a"},
        {"    r = viaLocal(2);\n", 0xFF, "a local's c[2]"},
        {"    r = viaLocal(0);\n", 0x00, "a local's c[0]"},
    };
    RunAll(globals, cases);
}

} // namespace
