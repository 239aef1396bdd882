// The members of the run-time library, run in the simulator over tables of operands and checked
// against what C gives for the same conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "testing/program.h"

namespace {

// Entry points at fixed addresses: each copies the operand from ARG into T2..T5, calls one
// routine, copies T2..T5 back into ARG and ends at address 0.
const char* kDriver =
    "        EXTERN Q_LTOF:NEAR, Q_WTOF:NEAR, Q_FTOL:NEAR\n"
    "        EXTERN T2:BYTE, T3:BYTE, T4:BYTE, T5:BYTE\n"
    "IO      .SECTION AT 7CH 'DATA'\n"
    "ARG0    DB ?\n"
    "ARG1    DB ?\n"
    "ARG2    DB ?\n"
    "ARG3    DB ?\n"
    "RESET   .SECTION AT 0 'CODE'\n"
    "stop:   JMP stop\n"
    "        JMP ltof\n"
    "        JMP wtof\n"
    "        JMP ftol\n"
    "DRIVER  .SECTION 'CODE'\n"
    "ltof:   CALL load\n"
    "        CALL Q_LTOF\n"
    "        JMP save\n"
    "wtof:   CALL load\n"
    "        CALL Q_WTOF\n"
    "        JMP save\n"
    "ftol:   CALL load\n"
    "        CALL Q_FTOL\n"
    "        JMP save\n"
    "load:   MOV A,ARG0\n"
    "        MOV T2,A\n"
    "        MOV A,ARG1\n"
    "        MOV T3,A\n"
    "        MOV A,ARG2\n"
    "        MOV T4,A\n"
    "        MOV A,ARG3\n"
    "        MOV T5,A\n"
    "        RET\n"
    "save:   MOV A,T2\n"
    "        MOV ARG0,A\n"
    "        MOV A,T3\n"
    "        MOV ARG1,A\n"
    "        MOV A,T4\n"
    "        MOV ARG2,A\n"
    "        MOV A,T5\n"
    "        MOV ARG3,A\n"
    "        JMP stop\n"
    "        END\n";

constexpr uint32_t kArg = 0x7C;
enum Entry : uint32_t { kLtof = 1, kWtof = 2, kFtol = 3 };

class RuntimeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        prog_.Add("driver.asm", kDriver);
        ASSERT_TRUE(prog_.Build()) << prog_.log();
        run_ = std::make_unique<bltest::SimRun>("QX48C10", prog_.task());
        ASSERT_TRUE(run_->ok()) << run_->error();
        run_->StepAlongside();
    }
    // The four bytes the routine at `entry` leaves for the operand `in`.
    uint32_t Call(Entry entry, uint32_t in) {
        for (uint32_t i = 0; i < 4; ++i) run_->WriteData(kArg + i, static_cast<uint8_t>(in >> (8 * i)));
        run_->SetPc(entry);
        EXPECT_TRUE(run_->RunTo(0, 100000)) << "entry " << entry << " operand " << std::hex << in;
        EXPECT_EQ(run_->core().stackCount(), 0u);
        uint32_t out = 0;
        for (uint32_t i = 0; i < 4; ++i) out |= static_cast<uint32_t>(run_->Ram(kArg + i)) << (8 * i);
        return out;
    }
    static uint32_t Bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    bltest::TestProgram prog_{"QX48C10"};
    std::unique_ptr<bltest::SimRun> run_;
};

TEST_F(RuntimeLibrary, LongToFloatRoundsToNearestEven) {
    const int32_t cases[] = {0, 1, -1, 0x7F, 0x80, 0xFF, -128, 2, 3, 100, -100, 255, 256, 1000, 65535, -65536,
                             0x7FFFFF, 0x1000000,
                             16777217,   // a tie between two values: the even one (16777216)
                             16777219,   // a tie: up to the even one (16777220)
                             33554435,   // above one half: up
                             0x7FFFFFFF, std::numeric_limits<int32_t>::min(), -16777217, 123456789};
    for (int32_t v : cases)
        EXPECT_EQ(Call(kLtof, static_cast<uint32_t>(v)), Bits(static_cast<float>(v))) << v;
}

TEST_F(RuntimeLibrary, WordToFloatTakesTheSignOfItsTwoBytes) {
    const int16_t cases[] = {0, 1, -1, 0x7F, 0x80, 0xFF, -128, -255, 0x7FFF, -0x8000, 300};
    for (int16_t v : cases) {
        // The upper two bytes are the caller's leftovers: the routine must not read them.
        const uint32_t in = static_cast<uint16_t>(v) | 0xA5A50000u;
        EXPECT_EQ(Call(kWtof, in), Bits(static_cast<float>(v))) << v;
    }
}

TEST_F(RuntimeLibrary, FloatToLongDropsTheFraction) {
    const float cases[] = {0.0f, -0.0f, 1e-10f, 0.5f, -0.5f, 0.999f, 1.0f, -1.0f, 1.5f, -1.5f, 127.9f, -128.5f,
                           128.0f, 255.0f, 256.75f, 65535.5f, 8388607.5f, 8388608.0f, 16777216.0f, 1e9f, -1e9f,
                           2147483520.0f, -2147483648.0f, 123456.789f};
    for (float f : cases)
        EXPECT_EQ(Call(kFtol, Bits(f)), static_cast<uint32_t>(static_cast<int32_t>(f))) << f;
    // Unsigned results above the signed range come out as their 32 bits.
    for (float f : {2147483648.0f, 3e9f, 4294967040.0f})
        EXPECT_EQ(Call(kFtol, Bits(f)), static_cast<uint32_t>(f)) << f;
}

} // namespace
