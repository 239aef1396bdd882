// Expressions that hold more values at once than the 32 registers: the values that wait longest
// go to RAM cells and are read back where the sum needs them, for two- and four-byte values as for
// bytes. Run in the simulator and checked against what C gives over a table of values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_programs.h"

namespace {

using runprograms::Runs;

// A sum of `calls` calls of k, each given base + n * step, stored in s and shown in r[].
TEST(Kcc2Spill, WideValuesWaitInCellsAcrossARegisterShortage) {
    struct Type {
        const char* name;
        int bytes;
        std::vector<const char*> chips;
    };
    // The cells of forty values do not fit the RAM of the smaller chips for every width.
    const Type types[] = {{"unsigned int", 2, {"QX66X50", "QX48R30"}}, {"int", 2, {"QX66X50"}}, {"unsigned long", 4, {"QX66X50"}}};
    struct Values {
        uint32_t base, step;
    };
    const Values table[] = {{1, 1}, {0x7FF0, 0x0101}, {0xFFFFFFF0u, 0x10203}};
    constexpr int calls = 40;
    for (const Type& t : types)
        for (const Values& v : table) {
            SCOPED_TRACE(std::string(t.name) + " base " + std::to_string(v.base) + " step " + std::to_string(v.step));
            const uint32_t mask = t.bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
            std::string sum;
            uint32_t expected = 0;  // the sum in C, cut to the type
            for (int n = 1; n <= calls; ++n) {
                const uint32_t x = (v.base + static_cast<uint32_t>(n) * v.step) & mask;
                sum += (n > 1 ? " + k(" : "k(") + std::to_string(x) + "UL)";
                expected = (expected + x) & mask;
            }
            const std::string tn = t.name;
            const std::string source = tn + " k(" + tn + " x)\n{\n    return x;\n}\n" + tn + " s;\n" +
                                       "void main(void)\n{\n    s = (" + tn + ")(" + sum + ");\n" +
                                       "    r[0] = (unsigned char)s;\n    r[1] = (unsigned char)(s >> 8);\n" +
                                       (t.bytes == 4 ? "    r[2] = (unsigned char)(s >> 16);\n    r[3] = (unsigned char)(s >> 24);\n" : "") +
                                       "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
            std::vector<uint8_t> bytes;
            for (int i = 0; i < t.bytes; ++i) bytes.push_back(static_cast<uint8_t>(expected >> (8 * i)));
            for (const char* chip : t.chips) {
                SCOPED_TRACE(chip);
                runprograms::Check(Runs("a sum of many calls", source, bytes), chip);
            }
        }
}

// The same for floating values: halves and whole numbers, whose sums are exact.
TEST(Kcc2Spill, FloatingValuesWaitInCellsAcrossARegisterShortage) {
    for (const double step : {1.0, 0.5, 3.25}) {
        SCOPED_TRACE(step);
        std::string sum;
        double expected = 0;
        // Two more than the 32 floating registers: more cells do not fit the RAM.
        for (int n = 1; n <= 34; ++n) {
            const double x = n * step;
            sum += (n > 1 ? " + k(" : "k(") + std::to_string(x) + ")";
            expected += x;
        }
        const unsigned whole = static_cast<unsigned>(expected), quarters = static_cast<unsigned>((expected - whole) * 4);
        const std::string source = "float k(float x)\n{\n    return x;\n}\nfloat s;\nunsigned int w;\n"
                                   "void main(void)\n{\n    s = " + sum + ";\n    w = (unsigned int)s;\n"
                                   "    r[0] = (unsigned char)w;\n    r[1] = (unsigned char)(w >> 8);\n"
                                   "    r[2] = (unsigned char)((s - (float)w) * 4.0);\n"
                                   "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        runprograms::Check(Runs("a sum of many floating calls", source,
                                {static_cast<uint8_t>(whole), static_cast<uint8_t>(whole >> 8), static_cast<uint8_t>(quarters)}));
    }
}

} // namespace
