// The emulated-ISP pages' rules without their widgets: the application start address check, the
// hexadecimal field's key filter, and the review lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace startwiz {

// The boot-loader size rounded up to a multiple of the erase page size (a page size of 0 leaves
// it as it is).
int MinimumStartAddress(int bootloaderSize, int erasePageSize);

struct StartAddressCheck {
    bool ok = false;
    uint32_t address = 0;
    std::string message;  // what the page shows (caption "Error") when not ok
};
// The start address typed in hexadecimal against the chip's sizes (nullopt: not in the description).
StartAddressCheck CheckStartAddress(std::optional<int> bootloaderSize, std::optional<int> erasePageSize,
                                    std::string_view text);

// The hexadecimal field: digit limits from a mask (the characters before and after its first
// "."; -1 no limit), and whether a typed character may replace the selection.
struct MaskLimits {
    int integerDigits = -1;
    int fractionDigits = -1;
};
MaskLimits LimitsOfMask(std::string_view mask);
bool MaskedEditAccepts(const MaskLimits& limits, std::string_view text, size_t selectionStart, size_t selectionEnd,
                       char typed);

// The review page's two lines for a project and chip text.
std::pair<std::string, std::string> IapReviewLines(const std::string& project, const std::string& chipText);

} // namespace startwiz
