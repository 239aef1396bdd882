// Pointers into program-memory tables copied between local and global pointer variables, plain
// and with a step, set from an element picked by a variable index, compiled by kcc2 and run in the
// simulator: the byte read through the copy is the element C says. Several cases share a function,
// so a pointer that pointed at a table before is copied again, as in real code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

const IntType& kU1 = kTypes[0];

const char* kGlobals = "const unsigned char *gcp;\nconst unsigned char *gcq;\n";
const char* kLocals = "    const unsigned char *cp;\n    const unsigned char *cq;\n    unsigned char i;\n";

std::string List(const std::vector<int64_t>& values) {
    std::string s;
    for (int64_t v : values) s += (s.empty() ? "" : ", ") + std::to_string(v);
    return "{" + s + "}";
}

// The copies for element k of table t (its values v): each reads the element (or its neighbour
// after a step) through the pointer the copy set.
std::vector<Case> Copies(const std::string& t, const std::vector<int64_t>& v, const std::vector<int>& ks) {
    std::vector<Case> cases;
    auto add = [&](const std::string& code, int at) {
        cases.push_back({code, v[static_cast<size_t>(at)], code, kU1.name, kU1.size});
    };
    const int last = static_cast<int>(v.size()) - 1;
    for (int k : ks) {
        const std::string K = std::to_string(k), at = "&" + t + "[" + K + "]";
        add("    cp = " + at + ";\n    cq = cp;\n    r = *cq;\n", k);
        add("    gcp = " + at + ";\n    r = *(cp = gcp);\n", k);
        add("    cp = " + at + ";\n    gcp = cp;\n    r = *gcp;\n", k);
        add("    gcp = " + at + ";\n    cp = gcp;\n    r = *cp;\n", k);
        add("    gcp = " + at + ";\n    gcq = gcp;\n    r = *gcq;\n", k);
        if (k < 256) add("    cp = " + t + ";\n    i = " + K + ";\n    gcp = &" + t + "[i];\n    r = *gcp;\n", k);
        if (k > 0) add("    cp = " + t + ";\n    gcp = " + at + ";\n    cp = gcp;\n    cp--;\n    r = *cp;\n", k - 1);
        if (k < last) {
            add("    cp = " + at + ";\n    gcp = cp + 1;\n    r = *gcp;\n", k + 1);
            add("    gcp = " + at + ";\n    cp = gcp + 1;\n    r = *cp;\n", k + 1);
            add("    cp = " + at + ";\n    gcp = cp++;\n    r = *gcp;\n", k);
            add("    cp = " + at + ";\n    cq = cp++;\n    r = *cp;\n", k + 1);
        }
        if (k + 2 <= last) {
            add("    cp = " + at + ";\n    cq = cp + 2;\n    r = *cq;\n", k + 2);
            add("    gcp = " + at + ";\n    gcq = gcp + 2;\n    r = *gcq;\n", k + 2);
        }
    }
    return cases;
}

class TablePointerCopies : public ::testing::TestWithParam<const char*> {};

// A near table: pointers of one byte of table offset.
TEST_P(TablePointerCopies, NearTable) {
    // No element holds its own index or another's, so a copy that reads the table instead of the
    // pointer shows.
    const std::vector<int64_t> tb = Pattern<int64_t>(16, 11, 0x40);
    RunAll(std::string(kGlobals) + "const unsigned char tb[16] = " + List(tb) + ";\n", kLocals, Copies("tb", tb, {0, 1, 8, 15}),
           GetParam());
}

// A far table (256 bytes or more, after another table): the copies keep the page byte, and the
// steps carry into it.
TEST_P(TablePointerCopies, FarTable) {
    const std::vector<int64_t> pad = Pattern<int64_t>(250, 7, 3), big = Pattern<int64_t>(300, 13, 0x45);
    RunAll(std::string(kGlobals) + "const unsigned char pad[250] = " + List(pad) + ";\nconst unsigned char big[300] = " + List(big) +
               ";\n",
           kLocals, Copies("big", big, {0, 5, 255, 299}), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Chips, TablePointerCopies, ::testing::Values("QX66X50", "QX48R30"));

} // namespace
