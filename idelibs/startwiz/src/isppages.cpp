/*
 * Holds the rules behind the emulated-ISP pages as plain functions without widgets: where the
 * application may start, what a masked hex field takes, and the text of the review lines.
 * CheckStartAddress builds on MinimumStartAddress, and MaskedEditAccepts works with the limits
 * made by LimitsOfMask.
 */
#include "startwiz/isppages.h"

#include <algorithm>

#include "platform/numparse.h"
#include "platform/strings.h"

namespace startwiz {

// Rounds the bootloader size up to a whole erase page. With size 2304 and page 512 the remainder
// is 256, so the result is (4 + 1) * 512 = 2560; size 2560 is returned unchanged. A page size of
// zero or less skips the rounding and so avoids a division by zero.
int MinimumStartAddress(int bootloaderSize, int erasePageSize) {
    if (erasePageSize <= 0 || bootloaderSize % erasePageSize == 0) return bootloaderSize;
    return (bootloaderSize / erasePageSize + 1) * erasePageSize;
}

StartAddressCheck CheckStartAddress(std::optional<int> bootloaderSize, std::optional<int> erasePageSize,
                                    std::string_view text) {
    StartAddressCheck c;
    if (!bootloaderSize) {
        c.message = "Failed to get bootloader size!";
        return c;
    }
    if (!erasePageSize) {
        c.message = "Failed to get erase page size!";
        return c;
    }
    uint32_t address = plat::StrToU32(text, 16).value;
    auto minimum = static_cast<uint32_t>(MinimumStartAddress(*bootloaderSize, *erasePageSize));
    if (address < minimum) {
        c.message = plat::StrPrintf("The application start address must be greater than or equal to 0x%X", minimum);
        return c;
    }
    // The minimum is itself a multiple of the page size, so this test matches the "minimum + page
    // * n" of the message. With page 512, 0xB00 (2816) leaves 256 and is refused, while 0xC00
    // (3072) passes.
    if (*erasePageSize > 0 && address % static_cast<uint32_t>(*erasePageSize) != 0) {
        c.message = plat::StrPrintf(
            "The application start address must be 0x%X + erase page size * n. (erase page size: %d words)", minimum,
            *erasePageSize);
        return c;
    }
    c.ok = true;
    c.address = address;
    return c;
}

// "DD.DDD" gives two integer and three fraction digits.
MaskLimits LimitsOfMask(std::string_view mask) {
    size_t dot = mask.find('.');
    if (dot == std::string_view::npos) return {static_cast<int>(mask.size()), 0};
    return {static_cast<int>(dot), static_cast<int>(mask.size() - dot - 1)};
}

bool MaskedEditAccepts(const MaskLimits& limits, std::string_view text, size_t selectionStart, size_t selectionEnd,
                       char typed) {
    if (typed == '\b') return true;
    if (plat::HexDigitValue(typed) < 0) return false;
    selectionStart = std::min(selectionStart, text.size());
    selectionEnd = std::clamp(selectionEnd, selectionStart, text.size());
    // The limits are applied to the text as it would be after the key, so typing over a selection
    // works in a full field: with four digits allowed, "1A00" refuses a fifth but lets one
    // selected digit be replaced.
    std::string after = std::string(text.substr(0, selectionStart)) + typed + std::string(text.substr(selectionEnd));
    size_t dot = after.find('.');
    size_t integer = dot == std::string::npos ? after.size() : dot;
    size_t fraction = dot == std::string::npos ? 0 : after.size() - dot - 1;
    // A negative limit means that part is not limited.
    if (limits.integerDigits >= 0 && integer > static_cast<size_t>(limits.integerDigits)) return false;
    if (limits.fractionDigits >= 0 && fraction > static_cast<size_t>(limits.fractionDigits)) return false;
    return true;
}

std::pair<std::string, std::string> IapReviewLines(const std::string& project, const std::string& chipText) {
    return {plat::StrPrintf("a)Bootloader project(%s_BL): %s_UART_IAP_BL.c System_init()", project.c_str(),
                            chipText.c_str()),
            plat::StrPrintf("b)Application project(%s_AP): %s_AP.c main_AP() && UART_init()", project.c_str(),
                            chipText.c_str())};
}

} // namespace startwiz
