// The floating-point members of the run-time library, run in the simulator over a table of
// operands and checked against the host's single-precision arithmetic: each routine is called with
// the left operand in T6..T9 and the right one in T2..T5, and the cells it leaves the result in
// are compared bit for bit (any not-a-number matches any other).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "driver.h"
#include "testing/program.h"

namespace {

const char* const kRoutines[] = {"Q_FADD", "Q_FSUB", "Q_FMUL", "Q_FDIV", "Q_FMOD"};

// Entry k (at address k) copies L (4 bytes) into T6..T9 and R into T2..T5, calls routine k - 1,
// copies T6..T9 and T13..T16 into S and P, and ends at address 0.
std::string Driver() {
    std::string s = "        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE, T6:BYTE, T7:BYTE, T8:BYTE, T9:BYTE\n"
                    "        EXTERN T13:BYTE, T14:BYTE, T15:BYTE, T16:BYTE\n";
    for (const char* r : kRoutines) s += std::string("        EXTERN ") + r + ":NEAR\n";
    s += "IO      .SECTION AT 50H 'DATA'\n";
    for (const char* v : {"L", "R", "S", "P"})
        for (int i = 0; i < 4; ++i) s += std::string(v) + std::to_string(i) + "      DB ?\n";
    s += rttest::DriverEntries(kRoutines);
    s += "load:\n";
    for (int i = 0; i < 4; ++i) {
        s += "        MOV A,L" + std::to_string(i) + "\n        MOV T" + std::to_string(6 + i) + ",A\n";
        s += "        MOV A,R" + std::to_string(i) + "\n        MOV T" + std::to_string(2 + i) + ",A\n";
    }
    s += "        RET\nsave:\n";
    for (int i = 0; i < 4; ++i) {
        s += "        MOV A,T" + std::to_string(6 + i) + "\n        MOV S" + std::to_string(i) + ",A\n";
        s += "        MOV A,T" + std::to_string(13 + i) + "\n        MOV P" + std::to_string(i) + ",A\n";
    }
    s += "        JMP stop\n        END\n";
    return s;
}

constexpr uint32_t kLeft = 0x50, kRight = 0x54, kSum = 0x58, kProduct = 0x5C;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float Float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
bool IsNan(uint32_t u) { return (u & 0x7F800000u) == 0x7F800000u && (u & 0x7FFFFFu) != 0; }

// The routines read a subnormal operand as zero and give a zero of the sign for a result below
// the smallest normal magnitude.
float Flushed(float f) { return std::fpclassify(f) == FP_SUBNORMAL ? std::copysign(0.0f, f) : f; }

class FloatRoutines : public rttest::DriverTest<Driver> {
protected:
    // The result cells of routine k for the operands; T6..T9 for adding and the remainder,
    // T13..T16 for multiplying and dividing.
    uint32_t Call(int k, float a, float b) {
        Put(kLeft, Bits(a));
        Put(kRight, Bits(b));
        run_->SetPc(static_cast<uint32_t>(k + 1));
        EXPECT_TRUE(run_->RunTo(0, 100000)) << kRoutines[k] << " does not return";
        EXPECT_EQ(run_->core().stackCount(), 0u);
        return Get(k == 2 || k == 3 ? kProduct : kSum);
    }
    void Put(uint32_t at, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i) run_->WriteData(at + i, static_cast<uint8_t>(v >> (8 * i)));
    }
    uint32_t Get(uint32_t at) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(run_->Ram(at + i)) << (8 * i);
        return v;
    }
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Zeros of both signs, small integers, values with long fractions (rounding, ties and carries),
// the ends of the normal range (overflow, underflow), magnitudes far apart (alignment beyond the
// mantissa) and the values that are not finite.
const float kOperands[] = {0.0f,       -0.0f,       1.0f,        -1.0f,      0.5f,         1.5f,         3.0f,
                           -2.75f,     10.0f,       0.1f,        -0.3f,      1.0f / 3.0f,  16777215.0f,  16777216.0f,
                           1.0000001f, 0.99999994f, 123456.79f,  -7.0e-5f,   3.0e38f,      -2.5e38f,     1.5e-38f,
                           2.4e-38f,   1.0e-30f,    8388608.5f,  kInf,       -kInf,        kNan};

float Reference(int k, float a, float b) {
    a = Flushed(a);
    b = Flushed(b);
    switch (k) {
    case 0: return Flushed(a + b);
    case 1: return Flushed(a - b);
    case 2: return Flushed(a * b);
    case 3: return Flushed(a / b);
    default: return Flushed(std::fmod(a, b));
    }
}

TEST_F(FloatRoutines, ResultsMatchSinglePrecisionArithmetic) {
    for (int k = 0; k < static_cast<int>(std::size(kRoutines)); ++k)
        for (float a : kOperands)
            for (float b : kOperands) {
                const uint32_t want = Bits(Reference(k, a, b)), got = Call(k, a, b);
                if (IsNan(want) && IsNan(got)) continue;
                ASSERT_EQ(got, want) << kRoutines[k] << "(" << a << ", " << b << ") gave " << Float(got) << std::hex
                                     << " (" << got << ", not " << want << ")";
            }
}

// A sum on the boundary between two values goes to the even one; one just above goes up.
TEST_F(FloatRoutines, SumsRoundToNearestEven) {
    const struct {
        float a, b;
    } cases[] = {{16777216.0f, 1.0f}, {16777216.0f, 3.0f}, {16777218.0f, 1.0f}, {16777216.0f, 1.0000001f},
                 {1.0f, 5.9604645e-8f}, {1.0f, 5.9604652e-8f}, {-16777216.0f, -1.0f}, {1.0f, -5.9604645e-8f}};
    for (const auto& c : cases) EXPECT_EQ(Call(0, c.a, c.b), Bits(c.a + c.b)) << c.a << " + " << c.b;
}

} // namespace
