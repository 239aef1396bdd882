// What the float arithmetic rules write where it matters beyond the value: an interrupt handler
// that computes with floats saves the memory pointer [03H] and the run-time cells the routine
// it calls works in, and gives them back before RETI.
#include <string>

#include <gtest/gtest.h>

#include "compile.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FloatCodegenTest, InterruptHandlersSaveWhatTheFloatFormsUse) {
    struct Case {
        const char* body;   // statements over the locals p, q, r (floats)
        int cells;          // the highest T cell the routine works in
    };
    const Case cases[] = {
        {"r = p + q;", 12}, {"r = p - q;", 12}, {"r = p * q;", 16}, {"r = p / q;", 16},
        {"r = p % q;", 21}, {"r = -p;", 0},     {"g = p * q;", 16},
    };
    for (const Case& c : cases) {
        const std::string src = std::string("float g;\n#pragma vector isr @ 0x08\nvoid isr(void)\n{\n    float p, q, r;\n    ") + c.body +
                                "\n}\n";
        kccbe::Compiled out = kccbe::Compile(src);
        ASSERT_EQ(out.errors, 0) << c.body << "\n" << out.messages;
        ASSERT_FALSE(out.aborted) << c.body << "\n" << out.messages;
        EXPECT_TRUE(Has(out.output, "MOV A,[03H]\nMOV V2MP1,A\n")) << c.body << "\n" << out.output;
        EXPECT_TRUE(Has(out.output, "MOV A,V2MP1\nMOV [03H],A\n")) << c.body << "\n" << out.output;
        if (c.cells > 0) {
            const std::string t = "T" + std::to_string(c.cells);
            EXPECT_TRUE(Has(out.output, "MOV A," + t + "\nMOV V2" + t + ",A\n")) << c.body << "\n" << out.output;
            EXPECT_TRUE(Has(out.output, "MOV A,RH\nMOV V2T1,A\n")) << c.body << "\n" << out.output;
        }
    }
}

} // namespace
