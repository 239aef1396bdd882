/*
 * Sorts tool output into error and warning totals by matching fixed marker texts, and keeps the
 * worst end status a tool reported.
 */
#include "builddriver/toolreport.h"

#include <algorithm>

#include "platform/text.h"

namespace build {

// The tests are independent, so one line can add to both totals; notes and debug lines count as
// warnings.
void CountBuildMessage(std::string_view line, int* errors, int* warnings) {
    static constexpr std::string_view kErrorParts[] = {": fatal error: ", ": internal compiler error:", ": error:"};
    static constexpr std::string_view kWarningParts[] = {"sorry, unimplemented:", ": warning:", "anachronism:",
                                                         ": note:", "debug:"};
    if (plat::IStartsWith(line, "Error")) ++*errors;
    for (std::string_view m : kErrorParts)
        if (line.find(m) != std::string_view::npos) ++*errors;
    if (plat::IStartsWith(line, "Warning")) ++*warnings;
    for (std::string_view m : kWarningParts)
        if (line.find(m) != std::string_view::npos) ++*warnings;
}

void ToolReport::CountText(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        // A last line without a line feed ends at the text's size.
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        CountBuildMessage(line, &errors, &warnings);
        at = end + 1;
    }
}

// The highest status wins, so a later 0 can't hide an earlier failure.
void ToolReport::TakeEndStatus(uint16_t status) { endStatus = std::max(endStatus.value_or(0), status); }

} // namespace build
