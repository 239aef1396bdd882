// An update of the target's application: reboot into its boot code, erase the pages the new
// application takes, write the image unit by unit and finish; with the plan of the regions that
// leaves the boot code and the chip's erase-ignore areas alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ignore.h"
#include "machine.h"

namespace targetflash {

// Phase codes of the status text.
inline constexpr uint32_t kPhaseReboot = 151, kPhaseErase = 136, kPhaseProgram = 137;

// What a session tells whoever shows it; each may be empty.
struct SessionEvents {
    std::function<void(uint32_t total)> range;        // range 0..total, position back to 0
    std::function<void(uint32_t code)> phase;
    std::function<void(uint32_t position)> position;
    std::function<void(bool failed, const std::string& text)> ended;
};

// The runs of pages to do for `words` words from the application start `start`, in pages of
// `pageSize` words: a last page that the words only begin counts whole (its rest is filled), the
// boot pages below the start and the ignore areas are left out.
std::vector<CEraseInfo> IapPlanRegions(int32_t start, int32_t words, int32_t pageSize,
                                       const std::vector<CIgnoreArea>& ignore);

// Waits out an erase of `pages` pages, moving the position from `base` in steps of 100 ms.
void IapEraseWait(uint32_t base, uint32_t delayMs, uint32_t pages, const SessionEvents& events);

// The whole update on `m` with the loaded image and the current description; the result text in
// *text (empty when the chip is not described).
bool IapSession(CMachine& m, uint16_t start, const SessionEvents& events, std::string* text = nullptr);

// The pauses of the reboot phase (a second, then a tenth per try); tests shorten them.
struct SessionPauses {
    uint32_t afterReboot = 1000, perTry = 100;
};
SessionPauses& Pauses();

} // namespace targetflash
