// Programs compiled by kcc1c for QX48R30 that use both ROM banks and variables outside RAM bank 0,
// linked with the run-time library and run in the simulator; each case's result is checked
// against what C says over a table of operand values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program.h"

namespace {

// Results in RAM bank 0 from A0H, the finished mark at FFH.
constexpr bltest::ResultLayout kLayout{"QX48R30", "kcc1c", 0xA0, 31, 0xFF, 8, 0xA5};

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// The address the link map gives a symbol ("     2000h              _name"), -1 for none.
long SymbolAddress(const std::string& map, const std::string& name) {
    std::istringstream in(map);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string address, symbol, more;
        if (words >> address >> symbol && !(words >> more) && symbol == name && address.size() > 1 && address.back() == 'h')
            return std::strtol(address.c_str(), nullptr, 16);
    }
    return -1;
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
    EXPECT_GE(SymbolAddress(map, "_far_add"), 0x2000) << map;
    EXPECT_GE(SymbolAddress(map, "_far_sum"), 0x2000) << map;
    EXPECT_LT(SymbolAddress(map, "_twice"), 0x2000) << map;

    std::vector<bltest::ResultCase> cases;
    for (uint32_t a : {0u, 1u, 0x7Fu, 0x80u, 0xFFu})
        for (uint32_t b : {0u, 0x41u, 0xFFu})
            cases.push_back({"    r = far_add(" + Hex(a) + ", " + Hex(b) + ");\n", static_cast<int64_t>((2 * a + b) & 0xFF),
                             "far_add(" + std::to_string(a) + ", " + std::to_string(b) + ")"});
    for (uint32_t n : {0u, 1u, 5u, 12u})
        cases.push_back({"    r = twice(far_sum(" + std::to_string(n) + "));\n", static_cast<int64_t>((n * (n + 1) * 2) & 0xFF),
                         "twice(far_sum(" + std::to_string(n) + "))"});
    bltest::RunResultCases(kLayout, functions, "", cases);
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
                    if (cases.size() * 2 >= 30) {
                        bltest::RunResultCases(kLayout, std::string(w.type) + " ga @ 0x170;\n" + w.type + " gb @ 0x180;\n", "", cases);
                        cases.clear();
                    }
                    cases.push_back({"    ga = " + Hex(a) + ";\n    gb = " + Hex(b) + ";\n    r = " + op.text + ";\n",
                                     op.c(value(a), value(b)), std::string(op.text) + " of " + Hex(a) + ", " + Hex(b), type, size});
                }
        }
        bltest::RunResultCases(kLayout, std::string(w.type) + " ga @ 0x170;\n" + w.type + " gb @ 0x180;\n", "", cases);
    }
}

} // namespace
