// Address arithmetic at its edges, compiled by kcc2 and run in the simulator against what C says:
// data pointers into arrays that end at the last byte of a RAM bank, stepped by indexes of every
// width, up and down, scaled for word and long elements; pointer differences and compares, the
// pointer one past the end among them; pointers into program-memory tables stepped across a
// table page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "run_cases.h"
#include "run_programs.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace runcases;

const IntType& kU1 = kTypes[0];
const IntType& kI2 = kTypes[2];
const IntType& kU2 = kTypes[3];
const IntType& kU4 = kTypes[5];

void Add(std::vector<Case>& to, const std::string& code, int64_t expected, const IntType& t, const std::string& what = "") {
    to.push_back({code, expected, what.empty() ? code : what + "\n" + code, t.name, t.size});
}

// The arrays end at the last byte of banks 1 and 2; each element holds a value of its own, set by
// the program before the cases run.
const char* kDataGlobals =
    "unsigned long hl[4] @ 0x1E0;\nunsigned char hb[16] @ 0x1F0;\nunsigned int hw[8] @ 0x2F0;\n"
    "unsigned char *gp;\nunsigned int *gpw;\n";
const char* kDataLocals =
    "    unsigned char *p;\n    unsigned char *q;\n    unsigned int *pw;\n    unsigned int *qw;\n    unsigned long *pl;\n"
    "    unsigned char i;\n    signed char j;\n    int n;\n    unsigned int u;\n    long l;\n    unsigned long ul;\n    int d;\n"
    "    unsigned char v;\n";

int64_t HbValue(int k) { return 0xA0 + k; }
int64_t HwValue(int k) { return 0x1234 + 0x1111 * k; }
int64_t HlValue(int k) { return 0x89ABCDEFll - 0x01010101ll * k; }

// The values of the arrays, set at the head of each case.
std::string Fill() {
    return "    for (i = 0; i < 16; i++)\n        hb[i] = i + 0xA0;\n    for (i = 0; i < 8; i++)\n        hw[i] = 0x1234 + 0x1111 * i;\n"
           "    for (i = 0; i < 4; i++)\n        hl[i] = 0x89ABCDEFUL - 0x01010101UL * i;\n";
}

// Byte, word and long elements reached from the start and from the end of the array with indexes
// of every width, negative ones among them, through local and banked global pointers.
TEST(AddressEdges, DataPointerSteps) {
    std::vector<Case> cases;
    const std::string F = Fill();
    for (int k : {0, 1, 8, 15}) {
        const std::string K = std::to_string(k), B = std::to_string(15 - k);
        const int64_t v = HbValue(k);
        Add(cases, F + "    i = " + K + ";\n    p = hb + i;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    n = " + K + ";\n    p = hb + n;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    u = " + K + ";\n    p = hb;\n    p = p + u;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    n = " + K + ";\n    p = hb;\n    p += n;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    j = -" + B + ";\n    p = &hb[15];\n    p = p + j;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    n = -" + B + ";\n    p = &hb[15] + n;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    n = " + B + ";\n    p = &hb[15];\n    p -= n;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    i = " + B + ";\n    p = &hb[15];\n    p = p - i;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    j = " + B + ";\n    p = &hb[15];\n    r = p[-j];\n", v, kU1);
        Add(cases, F + "    l = " + K + ";\n    p = hb + l;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    l = -" + B + ";\n    p = &hb[15];\n    p = p + l;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    ul = " + B + ";\n    p = &hb[15];\n    p -= ul;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    i = " + K + ";\n    gp = hb;\n    gp = gp + i;\n    r = *gp;\n", v, kU1);
        Add(cases, F + "    n = " + B + ";\n    gp = &hb[15];\n    gp -= n;\n    r = *gp;\n", v, kU1);
        // One past the end and back.
        Add(cases, F + "    p = hb + 16;\n    n = " + std::to_string(16 - k) + ";\n    p = p - n;\n    r = *p;\n", v, kU1);
        Add(cases, F + "    p = &hb[15];\n    p++;\n    i = " + std::to_string(16 - k) + ";\n    p = p - i;\n    r = *p;\n", v, kU1);
    }
    for (int k : {0, 1, 7}) {
        const std::string K = std::to_string(k), B = std::to_string(7 - k);
        const int64_t v = HwValue(k);
        Add(cases, F + "    i = " + K + ";\n    pw = hw + i;\n    r = *pw;\n", v, kU2);
        Add(cases, F + "    n = " + K + ";\n    pw = hw;\n    pw += n;\n    r = *pw;\n", v, kU2);
        Add(cases, F + "    n = " + B + ";\n    pw = &hw[7];\n    pw = pw - n;\n    r = *pw;\n", v, kU2);
        Add(cases, F + "    j = -" + B + ";\n    pw = &hw[7];\n    r = pw[j];\n", v, kU2);
        Add(cases, F + "    i = " + K + ";\n    gpw = hw;\n    gpw = gpw + i;\n    r = *gpw;\n", v, kU2);
        Add(cases, F + "    pw = hw + 8;\n    pw--;\n    n = " + B + ";\n    pw -= n;\n    r = *pw;\n", v, kU2);
    }
    for (int k : {0, 1, 3}) {
        const std::string K = std::to_string(k), B = std::to_string(3 - k);
        const int64_t v = HlValue(k);
        Add(cases, F + "    i = " + K + ";\n    pl = hl + i;\n    r = *pl;\n", v, kU4);
        Add(cases, F + "    n = " + B + ";\n    pl = &hl[3];\n    pl -= n;\n    r = *pl;\n", v, kU4);
        Add(cases, F + "    i = " + K + ";\n    r = hl[i];\n", v, kU4);
    }
    RunInParts(kDataGlobals, kDataLocals, cases, 30);
}

// Differences and compares of pointers into the same array, the pointer one past the end among
// them (of an array inside a bank), and loops that stop on such a compare; loops over the arrays
// at the end of a bank stop on equality with the pointer one past their end, whose offset is 00H
// of the same bank.
TEST(AddressEdges, DataPointerDifferencesAndCompares) {
    std::vector<Case> cases;
    const std::string F = Fill();
    for (int a : {0, 7, 15, 16})
        for (int b : {0, 7, 15, 16}) {
            const std::string A = std::to_string(a), B = std::to_string(b);
            Add(cases, "    p = mb + " + A + ";\n    q = mb + " + B + ";\n    d = q - p;\n    r = d;\n", b - a, kI2,
                "mb+" + A + " to mb+" + B);
            if (a <= 8 && b <= 8)
                Add(cases, "    pw = mw + " + A + ";\n    qw = mw + " + B + ";\n    d = qw - pw;\n    r = d;\n", b - a, kI2,
                    "mw+" + A + " to mw+" + B);
            std::string code = "    p = mb + " + A + ";\n    q = mb + " + B + ";\n    v = 0;\n";
            const char* rels[] = {"==", "!=", "<", "<=", ">", ">="};
            const bool holds[] = {a == b, a != b, a < b, a <= b, a > b, a >= b};
            int64_t bits = 0;
            for (int k = 0; k < 6; ++k) {
                code += std::string("    if (p ") + rels[k] + " q)\n        v = v | " + Hex(1 << k) + ";\n";
                if (holds[k]) bits |= int64_t{1} << k;
            }
            Add(cases, code + "    r = v;\n", bits, kU1, "compares of mb+" + A + " and mb+" + B + " (bits: == != < <= > >=)");
        }
    Add(cases, "    v = 0;\n    for (p = mb; p < mb + 16; p++)\n        v = v + 1;\n    r = v;\n", 16, kU1, "a loop up to the end");
    Add(cases, "    v = 0;\n    for (pw = mw; pw < mw + 8; pw++)\n        v = v + 1;\n    r = v;\n", 8, kU1, "a word loop up to the end");
    Add(cases, "    v = 0;\n    p = mb + 16;\n    while (p > mb) {\n        p--;\n        v = v + 1;\n    }\n    r = v;\n", 16, kU1,
        "a loop down from the end");
    Add(cases, F + "    v = 0;\n    for (p = hb; p != hb + 16; p++)\n        v = v + 1;\n    r = v;\n", 16, kU1, "a loop to the end of bank 1");
    Add(cases, F + "    v = 0;\n    q = hb + 16;\n    for (p = hb + 4; p != q; p++)\n        v = v + *p;\n    r = v;\n",
        (0xA4 + 0xAF) * 12 / 2, kU1, "a sum up to the end of bank 1");
    Add(cases, F + "    w = 0;\n    for (pw = hw; pw != hw + 8; pw++)\n        w = w + *pw;\n    r = w;\n",
        0x1234 * 8 + 0x1111 * 28, kU2, "a word sum up to the end of bank 2");
    Add(cases, F + "    v = 0;\n    p = hb + 16;\n    while (p != hb) {\n        p--;\n        v = v + 1;\n    }\n    r = v;\n", 16, kU1,
        "a loop down from the end of bank 1");
    RunInParts(std::string(kDataGlobals) + "unsigned char mb[16] @ 0x160;\nunsigned int mw[8] @ 0x170;\n", std::string(kDataLocals) + "    unsigned int w;\n", cases, 30);
}

const char* kTableGlobals = "const unsigned char *gcp;\nconst unsigned char *gcq;\n";
const char* kTableLocals =
    "    const unsigned char *cp;\n    const unsigned char *cq;\n    unsigned char i;\n    signed char j;\n    int n;\n"
    "    int d;\n    unsigned char v;\n";

// Table pointers copied between locals and banked globals, with a step and with a post-increment
// (plain copies from or into a global: far pointers only; kcc2 does not compile the near ones).
void Copies(std::vector<Case>& cases, const std::string& table, int k, const std::vector<int64_t>& t, bool plainGlobalCopies) {
    const std::string at = "&" + table + "[" + std::to_string(k) + "]";
    if (plainGlobalCopies) {
        Add(cases, "    gcp = " + at + ";\n    gcq = gcp;\n    r = *gcq;\n", t[static_cast<size_t>(k)], kU1);
        Add(cases, "    cp = " + at + ";\n    gcq = cp;\n    r = *gcq;\n", t[static_cast<size_t>(k)], kU1);
        Add(cases, "    gcp = " + at + ";\n    cq = gcp;\n    r = *cq;\n", t[static_cast<size_t>(k)], kU1);
    }
    if (k >= 2)
        Add(cases, "    gcp = &" + table + "[" + std::to_string(k - 2) + "];\n    gcq = gcp + 2;\n    r = *gcq;\n", t[static_cast<size_t>(k)], kU1);
    if (k + 1 < static_cast<int>(t.size())) {
        Add(cases, "    cp = " + at + ";\n    cq = cp++;\n    r = *cq;\n", t[static_cast<size_t>(k)], kU1);
        Add(cases, "    cp = " + at + ";\n    cq = cp++;\n    r = *cp;\n", t[static_cast<size_t>(k + 1)], kU1);
    }
}

// A near table (one byte of table offset) and a far one (the tables hold 256 bytes or more, so
// the far table's pointers step across its pages): pointers stepped up from the first element
// and down from the last by byte and int indexes, negative ones among them, and a pointer
// copied from another with a step.
TEST(AddressEdges, TablePointerSteps) {
    const std::vector<int64_t> tb = Pattern<int64_t>(16, 11, 3, 0xFF);
    std::vector<Case> cases;
    for (int k : {0, 1, 8, 15}) {
        const std::string K = std::to_string(k), B = std::to_string(15 - k);
        Add(cases, "    n = " + B + ";\n    cp = &tb[15];\n    cp -= n;\n    r = *cp;\n", tb[k], kU1);
        Add(cases, "    i = " + B + ";\n    cp = &tb[15];\n    cp = cp - i;\n    r = *cp;\n", tb[k], kU1);
        Add(cases, "    i = " + K + ";\n    cp = tb + i;\n    r = *cp;\n", tb[k], kU1);
        Add(cases, "    n = " + K + ";\n    cp = tb;\n    cp = cp + n;\n    r = *cp;\n", tb[k], kU1);
        Add(cases, "    j = -" + B + ";\n    cp = &tb[15];\n    cp = cp + j;\n    r = *cp;\n", tb[k], kU1);
        if (k >= 2) Add(cases, "    cp = &tb[" + std::to_string(k - 2) + "];\n    cq = cp + 2;\n    r = *cq;\n", tb[k], kU1);
        Copies(cases, "tb", k, tb, false);
    }
    RunAll(std::string(kTableGlobals) + "const unsigned char tb[16] = " + List(tb) + ";\n", kTableLocals, cases);
    const std::vector<int64_t> pad = Pattern<int64_t>(250, 7, 3, 0xFF), big = Pattern<int64_t>(300, 13, 5, 0xFF);
    cases.clear();
    for (int k : {0, 5, 6, 261, 262, 299}) {
        const std::string K = std::to_string(k);
        Add(cases, "    n = " + std::to_string(299 - k) + ";\n    cp = &big[299];\n    cp -= n;\n    r = *cp;\n", big[k], kU1);
        Add(cases, "    n = " + K + ";\n    cp = big;\n    cp = cp + n;\n    r = *cp;\n", big[k], kU1);
        Add(cases, "    n = -" + std::to_string(299 - k) + ";\n    cp = &big[299];\n    cp = cp + n;\n    r = *cp;\n", big[k], kU1);
        if (k >= 2) Add(cases, "    cp = &big[" + std::to_string(k - 2) + "];\n    cq = cp + 2;\n    r = *cq;\n", big[k], kU1);
        Copies(cases, "big", k, big, true);
    }
    RunInParts(std::string(kTableGlobals) + "const unsigned char pad[250] = " + List(pad) + ";\nconst unsigned char big[300] = " + List(big) + ";\n", kTableLocals, cases, 40);
}

// What kcc2 does not compile (docs/limits.md names these limits): a far table pointer moved up by a
// byte index, differences and compares of table pointers and pointers to `constant` word arrays
// end the compilation with the statement's line, and no object is written.
TEST(AddressEdges, TablePointerIndexesDifferencesAndComparesEndTheCompilationByLine) {
    const std::string head =
        "const unsigned char pad[250] = {1};\nconst unsigned char big[300] = {2};\nconst unsigned char tb[16] = {3};\n"
        "constant unsigned int cw[256] = {4};\nunsigned char r;\nint d;\nvoid main(void)\n{\n"
        "    const unsigned char *cp;\n    const unsigned char *cq;\n    constant unsigned int *xp;\n"
        "    unsigned char i;\n    unsigned char v;\n    i = 5;\n    cp = tb + 1;\n    cq = tb + 3;\n";
    const int line = 17;  // the first line after the head
    const struct {
        const char* what;
        const char* statement;
    } cases[] = {
        {"a far table pointer moved up by a byte index", "    cp = big + i;\n    r = *cp;\n"},
        {"a difference of table pointers", "    d = cq - cp;\n"},
        {"an order of table pointers", "    if (cp < cq)\n        v = 1;\n"},
        {"an equality of table pointers", "    v = cp == cq;\n"},
        {"a pointer to a constant word array", "    xp = cw;\n"},
        {"a constant word array's pointer stepped", "    xp = cw + i;\n"},
    };
    bltest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("prog.c", head + c.statement + "}\n");
        const std::string command = "/NOLOGO /CHIP=QX66X50 \"prog.c\" \"prog.obj\"";
        plat::RunOptions o = bltest::ToolOptions(dir.path(), command);
        o.spawn.env.emplace_back("QXCFG", bltest::ChipsDir());
        const plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/kcc2", command), o);
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errorOutput;
        EXPECT_NE((r.output + r.errorOutput).find("Error(C6003) prog.c " + std::to_string(line) +
                                                  " : Statement is not supported yet - no rule"),
                  std::string::npos)
            << r.output << r.errorOutput;
        EXPECT_FALSE(plat::FileExists(dir / "prog.obj"));
    }
}

// The predefined RAM bytes (_kkaa: bank kk, address aa) are named by their address in
// hexadecimal; a pointer to one holds that address, whatever letters its digits have.
TEST(AddressEdges, PointersToPredefinedRamBytes) {
    runprograms::Check(runprograms::Runs("pointers to predefined RAM bytes",
                                         "void main(void)\n{\n    unsigned char *p;\n    unsigned char *q;\n"
                                         "    p = &_01a0;\n    *p = 0x5A;\n    r[0] = _01a0;\n"
                                         "    _02fe = 0x66;\n    q = &_02fe;\n    r[1] = *q;\n"
                                         "    p = &_00c5;\n    *p = 0x77;\n    r[2] = _00c5;\n"
                                         "    p = &_01bf;\n    p[1] = 0x12;\n    r[3] = _01c0;\n"
                                         "    done = 0xA5;\n    for (;;)\n        ;\n}\n",
                                         {0x5A, 0x66, 0x77, 0x12}));
}

} // namespace
