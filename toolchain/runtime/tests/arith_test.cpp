// The multiply and divide members of the run-time library, run in the simulator over tables of
// operands and checked against what C gives: each routine is called with its operands in the
// work cells it reads, and the cells it leaves its results in are compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "testing/program.h"

namespace {

// The cells a routine may read or leave results in, in the order of the exchange area: A first.
const char* const kCells[] = {"A",   "T2",  "T3",  "T4",  "T5",  "T6",  "T7",  "T8",  "T9",  "T10", "T11", "T12",
                              "T13", "T14", "T15", "T16", "T17", "T18", "T19", "T20", "T21", "RH",  "RM",  "RU"};
constexpr int kCellCount = sizeof kCells / sizeof kCells[0];
constexpr uint32_t kExchange = 0x40;

const char* const kRoutines[] = {"MULI", "DIVI", "DIVUI", "MULL", "DIVL", "DIVUL", "MULL4", "DIVL4", "DIVUL4"};

// Entry k (at address k) copies the exchange area into the cells, calls routine k - 1, copies the
// cells back and ends at address 0.
std::string Driver() {
    std::string s = "        EXTERN ";
    for (int i = 1; i < kCellCount; ++i) s += std::string(i > 1 ? ", " : "") + kCells[i] + ":BYTE";
    s += "\n";
    for (const char* r : kRoutines) s += std::string("        EXTERN ") + r + ":NEAR\n";
    s += "IO      .SECTION AT 40H 'DATA'\n";
    for (int i = 0; i < kCellCount; ++i) s += "X" + std::to_string(i) + "      DB ?\n";
    s += rttest::DriverEntries(kRoutines);
    s += "load:\n";
    for (int i = 1; i < kCellCount; ++i) s += "        MOV A,X" + std::to_string(i) + "\n        MOV " + kCells[i] + ",A\n";
    s += "        MOV A,X0\n        RET\nsave:   MOV X0,A\n";
    for (int i = 1; i < kCellCount; ++i) s += "        MOV A," + std::string(kCells[i]) + "\n        MOV X" + std::to_string(i) + ",A\n";
    s += "        JMP stop\n        END\n";
    return s;
}

int CellIndex(const std::string& name) {
    for (int i = 0; i < kCellCount; ++i)
        if (name == kCells[i]) return i;
    ADD_FAILURE() << "no cell " << name;
    return 0;
}

class ArithmeticRoutines : public rttest::DriverTest<Driver> {
protected:
    // Puts `value` into the cells named (low byte first), e.g. {"A", "T4"} for a 2-byte operand.
    void Put(const std::vector<std::string>& cells, uint64_t value) {
        for (const std::string& c : cells) {
            run_->WriteData(kExchange + static_cast<uint32_t>(CellIndex(c)), static_cast<uint8_t>(value));
            value >>= 8;
        }
    }
    uint64_t Get(const std::vector<std::string>& cells) {
        uint64_t v = 0;
        for (size_t i = cells.size(); i-- > 0;) v = v << 8 | run_->Ram(kExchange + static_cast<uint32_t>(CellIndex(cells[i])));
        return v;
    }
    // Runs the routine with the cells as Put left them; the cells become its results.
    void Call(const std::string& routine) {
        uint32_t entry = 0;
        for (size_t k = 0; k < std::size(kRoutines); ++k)
            if (routine == kRoutines[k]) entry = static_cast<uint32_t>(k + 1);
        ASSERT_NE(entry, 0u) << routine;
        run_->SetPc(entry);
        ASSERT_TRUE(run_->RunTo(0, 200000)) << routine << " does not return";
        EXPECT_EQ(run_->core().stackCount(), 0u);
    }
};

// Operands per width: zero, one, minus one, the sign edges, the divisor-larger-than-dividend
// cases among them, and patterns; a few pseudo-random values on top.
std::vector<uint64_t> Operands(int bytes) {
    std::vector<uint64_t> v;
    const uint64_t mask = bytes == 8 ? ~0ull : (1ull << (8 * bytes)) - 1, top = 1ull << (8 * bytes - 1);
    for (uint64_t x : std::initializer_list<uint64_t>{0, 1, 2, 3, 7, 10, 0x55, 0x7F, 0x80, 0xFF})
        v.push_back(x & mask);
    for (uint64_t x : {top - 1, top, top + 1, mask, mask - 1, mask / 3, uint64_t{0x1234567} & mask})
        v.push_back(x);
    uint64_t seed = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(bytes);
    for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        v.push_back((seed >> 17) & mask);
    }
    return v;
}

int64_t Signed(uint64_t v, int bytes) {
    const int bits = 8 * bytes;
    return (v >> (bits - 1)) & 1 ? static_cast<int64_t>(v) - static_cast<int64_t>(1ull << bits) : static_cast<int64_t>(v);
}

// How each width's routines take their operands and give their results.
struct Width {
    int bytes;
    const char* mul;
    const char* divs;
    const char* divu;
    std::vector<std::string> mulLeft, mulRight, product;
    std::vector<std::string> dividend, divisor, quotient, remainder;
};
const Width kWidths[] = {
    {1, "MULI", "DIVI", "DIVUI", {"A"}, {"T2"}, {"A"}, {"A"}, {"RH"}, {"A"}, {"T3"}},
    {2, "MULL", "DIVL", "DIVUL", {"A", "T4"}, {"T2", "RH"}, {"T6", "A"}, {"A", "T6"}, {"T2", "RH"}, {"A", "T6"}, {"T5", "T4"}},
    {4, "MULL4", "DIVL4", "DIVUL4", {"T3", "T4", "T5", "T6"}, {"T2", "RH", "RM", "RU"}, {"T7", "T8", "T9", "T10"},
     {"T2", "RH", "RM", "RU"}, {"T3", "T4", "T5", "T6"}, {"T2", "RH", "RM", "RU"}, {"T7", "T8", "T9", "T10"}},
};

TEST_F(ArithmeticRoutines, MultiplyKeepsTheLowBitsOfTheProduct) {
    for (const Width& w : kWidths) {
        const uint64_t mask = (1ull << (8 * w.bytes)) - 1;
        for (uint64_t x : Operands(w.bytes))
            for (uint64_t y : Operands(w.bytes)) {
                Put(w.mulLeft, x);
                Put(w.mulRight, y);
                Call(w.mul);
                ASSERT_EQ(Get(w.product), (x * y) & mask) << w.mul << " " << std::hex << x << " * " << y;
            }
    }
}

TEST_F(ArithmeticRoutines, UnsignedDivideGivesQuotientAndRemainder) {
    for (const Width& w : kWidths) {
        const uint64_t mask = (1ull << (8 * w.bytes)) - 1;
        for (uint64_t x : Operands(w.bytes))
            for (uint64_t y : Operands(w.bytes)) {
                Put(w.dividend, x);
                Put(w.divisor, y);
                Call(w.divu);
                // By zero: all ones and the dividend.
                ASSERT_EQ(Get(w.quotient), y ? x / y : mask) << w.divu << " " << std::hex << x << " / " << y;
                ASSERT_EQ(Get(w.remainder), y ? x % y : x) << w.divu << " " << std::hex << x << " % " << y;
            }
    }
}

TEST_F(ArithmeticRoutines, SignedDivideRoundsTowardZero) {
    for (const Width& w : kWidths) {
        const uint64_t mask = (1ull << (8 * w.bytes)) - 1;
        for (uint64_t x : Operands(w.bytes))
            for (uint64_t y : Operands(w.bytes)) {
                const int64_t sx = Signed(x, w.bytes), sy = Signed(y, w.bytes);
                Put(w.dividend, x);
                Put(w.divisor, y);
                Call(w.divs);
                // The most negative value over -1 overflows to itself, as its low bits; by zero the
                // quotient is all ones with the dividend's sign taken off, the remainder the dividend.
                const int64_t q = sy ? sx / sy : (sx < 0 ? 1 : -1), r = sy ? sx % sy : sx;
                ASSERT_EQ(Get(w.quotient), static_cast<uint64_t>(q) & mask) << w.divs << " " << sx << " / " << sy;
                ASSERT_EQ(Get(w.remainder), static_cast<uint64_t>(r) & mask) << w.divs << " " << sx << " % " << sy;
            }
    }
}

} // namespace
