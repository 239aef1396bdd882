// The emulated-ISP pages' rules: the start address against the boot-loader and erase page sizes,
// the hexadecimal field's limits, and the review lines.
#include <gtest/gtest.h>

#include "startwiz/isppages.h"

using namespace startwiz;

namespace {

TEST(IspPages, StartAddress) {
    EXPECT_EQ(MinimumStartAddress(0x1F0, 64), 0x200);
    EXPECT_EQ(MinimumStartAddress(0x400, 32), 0x400);
    EXPECT_EQ(MinimumStartAddress(0x1F0, 0), 0x1F0);
    struct Case {
        std::optional<int> size, page;
        const char* text;
        bool ok;
        uint32_t address;
        const char* message;
    } cases[] = {
        {0x1F0, 64, "200", true, 0x200, ""},
        {0x1F0, 64, "240", true, 0x240, ""},
        {0x1F0, 64, "1F0", false, 0, "The application start address must be greater than or equal to 0x200"},
        {0x1F0, 64, "220", false, 0,
         "The application start address must be 0x200 + erase page size * n. (erase page size: 64 words)"},
        {0x1F0, 64, "240z", true, 0x240, ""},
        {std::nullopt, 64, "200", false, 0, "Failed to get bootloader size!"},
        {0x1F0, std::nullopt, "200", false, 0, "Failed to get erase page size!"},
        {0x1F0, 0, "1F1", true, 0x1F1, ""},
    };
    for (const Case& c : cases) {
        StartAddressCheck r = CheckStartAddress(c.size, c.page, c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.address, c.address) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

TEST(IspPages, MaskedField) {
    MaskLimits four = LimitsOfMask("DDDD");
    EXPECT_EQ(four.integerDigits, 4);
    EXPECT_EQ(four.fractionDigits, 0);
    MaskLimits split = LimitsOfMask("DD.D");
    EXPECT_EQ(split.integerDigits, 2);
    EXPECT_EQ(split.fractionDigits, 1);
    EXPECT_TRUE(MaskedEditAccepts(four, "1F", 2, 2, 'a'));
    EXPECT_TRUE(MaskedEditAccepts(four, "1FA", 3, 3, 'B'));
    EXPECT_FALSE(MaskedEditAccepts(four, "1FAB", 4, 4, '0')) << "a fifth digit";
    EXPECT_TRUE(MaskedEditAccepts(four, "1FAB", 1, 3, '0')) << "replacing the selection";
    EXPECT_FALSE(MaskedEditAccepts(four, "1", 1, 1, 'g'));
    EXPECT_FALSE(MaskedEditAccepts(four, "1", 1, 1, '.'));
    EXPECT_TRUE(MaskedEditAccepts(four, "1FAB", 4, 4, '\b'));
    EXPECT_TRUE(MaskedEditAccepts(MaskLimits{}, std::string(40, 'F'), 40, 40, 'F')) << "no limits";
}

TEST(IspPages, ReviewLines) {
    auto [bootloader, application] = IapReviewLines("P", "QX66X50");
    EXPECT_EQ(bootloader, "a)Bootloader project(P_BL): QX66X50_UART_IAP_BL.c System_init()");
    EXPECT_EQ(application, "b)Application project(P_AP): QX66X50_AP.c main_AP() && UART_init()");
}

} // namespace
