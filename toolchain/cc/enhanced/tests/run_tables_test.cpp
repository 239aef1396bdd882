// Program-memory tables read by compiled programs run in the simulator: near tables through
// their table routine, far tables (a table of 256 bytes or more makes every table far) through
// the paged dispatcher, `constant` word arrays with the table-read instruction; at constant and
// variable indexes, into locals and banked globals, through pointers to the tables, and
// pointer arithmetic on data pointers. What each read leaves is checked against the table the
// test itself holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

const IntType& kU1 = kTypes[0];
const IntType& kU2 = kTypes[3];
const IntType& kU4 = kTypes[5];

void Add(std::vector<Case>& to, const std::string& code, uint64_t expected, const IntType& t) {
    to.push_back({code, static_cast<int64_t>(expected), code, t.name, t.size});
}

const char* kLocals = "    unsigned char i;\n    unsigned int n;\n    unsigned char x;\n    unsigned int w;\n"
                      "    unsigned long l;\n    const unsigned char *cp;\n";
const char* kBanked = "unsigned char gb;\nunsigned int gw;\nunsigned long gl;\nfloat gf;\nconst unsigned char *gcp;\n";

// Near tables (under 256 bytes in all): every element of byte, word, long and float tables at
// a constant index into a local and into a banked global, bytes at a variable index, and bytes
// through a pointer to the table held in a local and in a global, stepped and indexed.
TEST(CompiledPrograms, NearTableReads) {
    const std::vector<uint64_t> tb = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x12, 0x34, 0x56};
    const std::vector<uint64_t> tw = {0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF, 0x1234};
    const std::vector<uint64_t> tl = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678};
    const float tf[] = {1.5f, -2.25f, 1000.5f};
    const std::string globals = std::string(kBanked) + "const unsigned char tb[8] = " + List(tb) + ";\nconst unsigned int tw[6] = " +
                                List(tw) + ";\nconst unsigned long tl[6] = " + List(tl) +
                                ";\nconst float tf[3] = {1.5, -2.25, 1000.5};\n";
    std::vector<Case> cases;
    for (size_t k = 0; k < tb.size(); ++k) {
        const std::string K = std::to_string(k);
        Add(cases, "    x = tb[" + K + "];\n    r = x;\n", tb[k], kU1);
        Add(cases, "    gb = tb[" + K + "];\n    r = gb;\n", tb[k], kU1);
        Add(cases, "    i = " + K + ";\n    x = tb[i];\n    r = x;\n", tb[k], kU1);
        Add(cases, "    i = " + K + ";\n    gb = tb[i];\n    r = gb;\n", tb[k], kU1);
        Add(cases, "    cp = tb + " + K + ";\n    x = *cp;\n    r = x;\n", tb[k], kU1);
        Add(cases, "    i = " + K + ";\n    cp = tb;\n    x = cp[i];\n    r = x;\n", tb[k], kU1);
        Add(cases, "    gcp = tb + " + K + ";\n    gb = *gcp;\n    r = gb;\n", tb[k], kU1);
        if (k + 1 < tb.size()) Add(cases, "    cp = &tb[" + K + "];\n    cp++;\n    x = *cp;\n    r = x;\n", tb[k + 1], kU1);
    }
    for (size_t k = 0; k < tw.size(); ++k) {
        const std::string K = std::to_string(k);
        Add(cases, "    w = tw[" + K + "];\n    r = w;\n", tw[k], kU2);
        Add(cases, "    gw = tw[" + K + "];\n    r = gw;\n", tw[k], kU2);
        Add(cases, "    l = tl[" + K + "];\n    r = l;\n", tl[k], kU4);
        Add(cases, "    gl = tl[" + K + "];\n    r = gl;\n", tl[k], kU4);
    }
    for (size_t k = 0; k < std::size(tf); ++k) {
        const std::string K = std::to_string(k);
        cases.push_back({"    gf = tf[" + K + "];\n    r = gf;\n", FloatBits(tf[k]), "gf = tf[" + K + "]", "float", 4});
        cases.push_back({"    r = tf[" + K + "];\n", FloatBits(tf[k]), "r = tf[" + K + "]", "float", 4});
    }
    RunInParts(globals, kLocals, cases, 40);
}

// Far tables: a table of 300 bytes makes the tables one paged table of 567 entries. A word
// straddles entries 255 and 256, a long follows it, and the bytes of the big table cross the
// pages at entries 511 and 512; reads at constant, byte and word indexes, and through far
// pointers stepped up and down across the page edge.
TEST(CompiledPrograms, FarTableReads) {
    const std::vector<uint64_t> pad = Pattern<uint64_t>(255, 7, 3, 0xFF);
    const std::vector<uint64_t> fw = {0x1234, 0xA55A};
    const std::vector<uint64_t> fl = {0x89ABCDEF, 0x01020304};
    const std::vector<uint64_t> big = Pattern<uint64_t>(300, 13, 5, 0xFF);
    const std::string globals = std::string(kBanked) + "const unsigned char pad[255] = " + List(pad) +
                                ";\nconst unsigned int fw[2] = " + List(fw) + ";\nconst unsigned long fl[2] = " + List(fl) +
                                ";\nconst unsigned char big[300] = " + List(big) + ";\n";
    std::vector<Case> cases;
    Add(cases, "    x = pad[0];\n    r = x;\n", pad[0], kU1);
    Add(cases, "    gb = pad[254];\n    r = gb;\n", pad[254], kU1);
    for (size_t k = 0; k < fw.size(); ++k) {
        const std::string K = std::to_string(k);
        Add(cases, "    w = fw[" + K + "];\n    r = w;\n", fw[k], kU2);
        Add(cases, "    gw = fw[" + K + "];\n    r = gw;\n", fw[k], kU2);
        Add(cases, "    l = fl[" + K + "];\n    r = l;\n", fl[k], kU4);
        Add(cases, "    gl = fl[" + K + "];\n    r = gl;\n", fl[k], kU4);
    }
    // big[244] is entry 511, big[245] entry 512.
    for (int k : {0, 1, 244, 245, 255, 256, 299}) {
        const std::string K = std::to_string(k);
        Add(cases, "    x = big[" + K + "];\n    r = x;\n", big[k], kU1);
        Add(cases, "    gb = big[" + K + "];\n    r = gb;\n", big[k], kU1);
        Add(cases, "    n = " + K + ";\n    x = big[n];\n    r = x;\n", big[k], kU1);
        Add(cases, "    n = " + K + ";\n    gb = big[n];\n    r = gb;\n", big[k], kU1);
        Add(cases, "    cp = big + " + K + ";\n    x = *cp;\n    r = x;\n", big[k], kU1);
        Add(cases, "    gcp = big + " + K + ";\n    gb = *gcp;\n    r = gb;\n", big[k], kU1);
        if (k < 256) {
            Add(cases, "    i = " + K + ";\n    x = big[i];\n    r = x;\n", big[k], kU1);
            Add(cases, "    i = " + K + ";\n    cp = big;\n    x = cp[i];\n    r = x;\n", big[k], kU1);
        }
        if (k < 299) Add(cases, "    cp = &big[" + K + "];\n    cp++;\n    x = *cp;\n    r = x;\n", big[k + 1], kU1);
        if (k > 0) Add(cases, "    cp = &big[" + K + "];\n    cp--;\n    x = *cp;\n    r = x;\n", big[k - 1], kU1);
        if (k < 299) Add(cases, "    gcp = &big[" + K + "];\n    gcp++;\n    gb = *gcp;\n    r = gb;\n", big[k + 1], kU1);
        if (k > 0) Add(cases, "    gcp = &big[" + K + "];\n    gcp--;\n    gb = *gcp;\n    r = gb;\n", big[k - 1], kU1);
        if (k >= 2) Add(cases, "    cp = &big[" + K + "];\n    cp = cp - 2;\n    x = *cp;\n    r = x;\n", big[k - 2], kU1);
        if (k < 40) Add(cases, "    cp = &big[" + K + "];\n    cp += 260;\n    x = *cp;\n    r = x;\n", big[k + 260], kU1);
        if (k >= 40) Add(cases, "    cp = &big[" + K + "];\n    cp -= 40;\n    x = *cp;\n    r = x;\n", big[k - 40], kU1);
    }
    RunInParts(globals, kLocals, cases, 40);
}

// `constant` word arrays read with the table-read instruction: 256 words (the most such an array
// holds) cross a 256-word page unless the array starts on one, so the carry into the address's
// high byte is taken at the far indexes.
TEST(CompiledPrograms, ProgramWordReads) {
    const std::vector<uint64_t> cw = Pattern<uint64_t>(256, 0x0101, 0x1357, 0xFFFF);
    const std::string globals = std::string(kBanked) + "constant unsigned int cw[256] = " + List(cw) + ";\n";
    std::vector<Case> cases;
    for (int k : {0, 1, 2, 127, 128, 200, 254, 255}) {
        const std::string K = std::to_string(k);
        Add(cases, "    w = cw[" + K + "];\n    r = w;\n", cw[k], kU2);
        Add(cases, "    gw = cw[" + K + "];\n    r = gw;\n", cw[k], kU2);
        Add(cases, "    n = " + K + ";\n    w = cw[n];\n    r = w;\n", cw[k], kU2);
        Add(cases, "    i = " + K + ";\n    w = cw[i];\n    r = w;\n", cw[k], kU2);
    }
    RunInParts(globals, kLocals, cases, 30);
}

// Data pointer arithmetic: a byte array at offsets F0H to FFH of data bank 1, reached through
// pointers moved by variable and constant, positive and negative indexes; the bank byte stays
// that of the array. Word arrays indexed by a byte (the index doubled into the offset), a local
// one and a banked one. A local byte array's element address minus a variable, read through: the
// pointer's bank byte is bank 0, whatever the byte after that element holds.
TEST(CompiledPrograms, DataPointerArithmetic) {
    const std::string globals = "unsigned char hb[16] @ 0x1F0;\nunsigned char *gp;\nunsigned int gwa[4];\n";
    const std::string locals = "    unsigned char *p;\n    unsigned char *q;\n    unsigned char i;\n    signed char j;\n"
                               "    unsigned int *pw;\n    unsigned int wa[4];\n    unsigned char la[16];\n";
    std::vector<Case> cases;
    for (int k : {0, 1, 7, 15}) {
        const std::string K = std::to_string(k);
        const uint64_t v = static_cast<uint64_t>(0xA0 + k);
        const std::string V = Hex(static_cast<int>(v));
        Add(cases, "    i = " + K + ";\n    p = hb;\n    p = p + i;\n    *p = " + V + ";\n    r = hb[" + K + "];\n", v, kU1);
        Add(cases, "    i = " + K + ";\n    gp = hb + i;\n    *gp = " + V + ";\n    r = hb[" + K + "];\n", v, kU1);
        Add(cases, "    hb[" + K + "] = " + V + ";\n    i = " + std::to_string(15 - k) + ";\n    p = &hb[15];\n    q = p - i;\n    r = *q;\n", v, kU1);
        Add(cases, "    hb[" + K + "] = " + V + ";\n    p = hb;\n    r = p[" + K + "];\n", v, kU1);
        if (k < 15)
            Add(cases, "    la[15] = 0x5A;\n    la[" + K + "] = " + V + ";\n    i = " + std::to_string(14 - k) + ";\n    r = *(&la[14] - i);\n",
                v, kU1);
        if (k >= 3) {
            Add(cases, "    hb[" + std::to_string(k - 3) + "] = " + V + ";\n    p = &hb[" + K + "];\n    r = p[-3];\n", v, kU1);
            Add(cases, "    hb[" + std::to_string(k - 3) + "] = " + V + ";\n    j = -3;\n    p = &hb[" + K + "];\n    r = p[j];\n", v, kU1);
        }
        if (k < 4) {
            const uint64_t w = 0x1234u + static_cast<uint64_t>(k) * 0x1111u;
            const std::string W = std::to_string(w) + "U";
            Add(cases, "    i = " + K + ";\n    pw = &wa[i];\n    *pw = " + W + ";\n    r = wa[" + K + "];\n", w, kU2);
            Add(cases, "    i = " + K + ";\n    pw = &gwa[i];\n    *pw = " + W + ";\n    r = gwa[" + K + "];\n", w, kU2);
        }
    }
    RunInParts(globals, locals, cases, 30);
}

// The compiler's cells of successive statements share: a `constant` word read inside an
// expression and an element read through a table pointer stepped after the read each go through
// a temporary. Two such reads in one statement, reads in a loop, and a call in the statement to a
// function of temporaries of its own keep their values.
TEST(CompiledPrograms, TemporariesOfSuccessiveStatements) {
    const std::vector<uint64_t> cw = {0x1234, 0x8765, 0xFFFF, 0x0001};
    const std::vector<uint64_t> tb = {3, 141, 59, 26, 5, 35};
    const std::string globals = std::string(kBanked) + "constant unsigned int cw[4] = " + List(cw) + ";\nconst unsigned char tb[6] = " +
                                List(tb) + ";\nunsigned char gi, gj;\n"
                                "unsigned int pick(unsigned char k)\n{\n    unsigned int t;\n    t = cw[k] + 3;\n"
                                "    return t ^ cw[(unsigned char)(k + 1) & 3];\n}\n";
    auto pick = [&](unsigned k) { return ((cw[k] + 3) ^ cw[(k + 1) & 3]) & 0xFFFF; };
    std::vector<Case> cases;
    for (unsigned a : {0u, 1u, 3u})
        for (unsigned b : {0u, 2u}) {
            const std::string set = "    gi = " + std::to_string(a) + ";\n    gj = " + std::to_string(b) + ";\n";
            Add(cases, set + "    w = cw[gi] + 1;\n    n = cw[gj] + 2;\n    r = w + (cw[gi] ^ cw[gj]) + n;\n",
                ((cw[a] + 1) + (cw[a] ^ cw[b]) + (cw[b] + 2)) & 0xFFFF, kU2);
            Add(cases, set + "    cp = tb + gi;\n    x = *cp++ + 1;\n    i = *cp++ + 2;\n    r = x * 4 + i + *cp++;\n",
                ((tb[a] + 1) * 4 + tb[a + 1] + 2 + tb[a + 2]) & 0xFF, kU1);
            uint64_t sum = 0;
            for (unsigned k = 0; k < 3; ++k) sum = (sum + (cw[(a + k) & 3] ^ cw[b])) & 0xFFFF;
            Add(cases, set + "    w = 0;\n    for (i = 0; i < 3; i++)\n        w = w + (cw[(unsigned char)(gi + i) & 3] ^ cw[gj]);\n    r = w;\n",
                sum, kU2);
            Add(cases, set + "    w = cw[gj] + 5;\n    n = pick(gi) + cw[gj];\n    r = n ^ w;\n", ((pick(a) + cw[b]) ^ (cw[b] + 5)) & 0xFFFF,
                kU2);
        }
    RunInParts(globals, kLocals, cases, 8);
}

} // namespace
