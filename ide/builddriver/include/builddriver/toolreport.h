// What one tool run said: its error and warning lines, counted as the build's summary counts the
// output pane's lines, and the end status it sent over the tool channel. The runner decides from
// it whether a failed tool told the user why.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace build {

// Adds the markers of one output line to the counts: a line counts once for every marker it holds.
void CountBuildMessage(std::string_view line, int* errors, int* warnings);

struct ToolReport {
    int errors = 0;
    int warnings = 0;
    // The worst end status sent (0 success, 1 failure, 2 the tool could not set itself up); none
    // when no end message came.
    std::optional<uint16_t> endStatus;

    // One text as the output pane takes it: each of its lines.
    void CountText(std::string_view text);
    void TakeEndStatus(uint16_t status);
    bool Failed() const { return endStatus.value_or(0) != 0; }
};

} // namespace build
