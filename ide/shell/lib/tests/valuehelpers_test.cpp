// The debugger's value helpers.
#include <gtest/gtest.h>

#include <map>

#include "shelllib/valuehelpers.h"

using namespace shell;

namespace {

// Conversion ends at the first character other than 0 or 1, or after sixteen digits, so "102"
// yields 2 from its leading "10". The case with an embedded NUL splits its literal because "\01"
// would be read as one octal escape.
TEST(ValueHelpers, BinaryTextToValue) {
    struct Case {
        std::string text;
        int value;
    } cases[] = {
        {"1010", 10},
        {std::string(12, '0') + "1010", 10},
        {"", 0},
        {"102", 2},
        {"x1", 0},
        {std::string(17, '1'), 0xFFFF},
        {"1" + std::string(15, '0') + "1", 0x8000},  // the 17th digit is not taken
        {std::string("10\0" "1", 4), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(BinaryTextToValue(c.text), c.value) << c.text;
}

TEST(ValueHelpers, ValueToBinaryTextAndBack) {
    std::map<uint16_t, std::string> cases{
        {10, "1010"}, {1, "1"}, {0x8000, "1" + std::string(15, '0')}, {0xFFFF, std::string(16, '1')}, {0, "0"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(ValueToBinaryText(v), text) << v;
    // Both sides are char pointers here, so the next check compares addresses, not texts. A caller
    // must copy a result it wants to keep past the next call.
    const char* shared = ValueToBinaryText(5);
    EXPECT_EQ(ValueToBinaryText(6), shared) << "one buffer for every call";
    // The counter is wider than the argument: a uint16_t would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (uint32_t v = 0; v <= 0xFFFF; ++v)
        ASSERT_EQ(BinaryTextToValue(ValueToBinaryText(static_cast<uint16_t>(v))), static_cast<int>(v));
}

// Empty text passes, as no character fails the test, and scanning stops at an embedded NUL, so the
// x behind it does not spoil "12".
TEST(ValueHelpers, AllCharsMatch) {
    struct Case {
        std::string text;
        int (*test)(int);
        bool result;
    } cases[] = {
        {"", IsDecimalDigit, true},       {"", IsHexDigit, true},          {"12a", IsDecimalDigit, false},
        {"12aF", IsHexDigit, true},       {"12aG", IsHexDigit, false},     {"_a1Z", IsIdentifierChar, true},
        {"a-b", IsIdentifierChar, false}, {std::string("12\0x", 4), IsDecimalDigit, true},
        {"\xC3\xA9", IsIdentifierChar, false},
    };
    for (const Case& c : cases) EXPECT_EQ(AllCharsMatch(c.text, c.test), c.result) << c.text;
}

class FakeTarget : public TargetDataMemory {
public:
    std::map<uint16_t, uint8_t> ram;
    int pointerSize = 2;
    int reads = 0;
    int IsValidRamAddress(uint16_t a) override { return a < 0x100; }
    int GetPointerSize() override { return pointerSize; }
    int ReadRamBlock(uint16_t a, uint8_t* out, int n) override {
        ++reads;
        // Cells the test never set read as 0, since the map creates them on access.
        for (int i = 0; i < n; ++i) out[i] = ram[static_cast<uint16_t>(a + i)];
        return 1;
    }
};

TEST(ValueHelpers, ReadTargetPointer) {
    FakeTarget t;
    // Low byte first: 0x34 at 0x40 and 0x12 at 0x41 make 0x1234.
    t.ram = {{0x40, 0x34}, {0x41, 0x12}};
    uint16_t slot = 0x40;
    EXPECT_EQ(ReadTargetPointer(&slot, t), 0x1234);
    t.pointerSize = 1;
    EXPECT_EQ(ReadTargetPointer(&slot, t), 0x34) << "a 1-byte pointer has no high byte";
    t.pointerSize = 8;
    EXPECT_EQ(ReadTargetPointer(&slot, t), 0x1234) << "never more than two bytes";
    t.reads = 0;
    slot = 0x4000;
    EXPECT_EQ(ReadTargetPointer(&slot, t), 0);
    EXPECT_EQ(t.reads, 0) << "no RAM, no target access";
}

TEST(ValueHelpers, LowestSetBit64) {
    // Zero has no set bit and gives -1, which cannot be mistaken for bit 0.
    std::map<uint64_t, int> cases{{0, -1}, {1, 0}, {0x00F0, 4}, {1ull << 63, 63}, {0x8000, 15}};
    for (auto [x, bit] : cases) EXPECT_EQ(LowestSetBit64(x), bit) << x;
}

} // namespace
