// The checks a build of the project passes before any tool runs: plain answers with the reason a
// build is refused, which the IDE shows in its output pane (and, where told, in a message box).
#pragma once

#include <cstdint>
#include <string>

namespace chipinfo {
class CChipInfo;
}
namespace project {
class CQXIdeProject;
} // namespace project

namespace build {

// Why a build is refused; an empty reason when it is not.
struct BuildRefusal {
    std::string reason;
    bool tellUser = false;  // shown in a message box before the output pane takes it
    explicit operator bool() const { return !reason.empty(); }
};

// What the project's source list holds for a build: a source a build can start from (".asm",
// ".c", ".as", ".obj"), and a source in C (an extension beginning with "C").
struct SourceSummary {
    bool buildable = false;
    bool hasC = false;
};
SourceSummary SummarizeSources(const project::CQXIdeProject& project);

// Whether the tool chain may build C for chips with long instructions; a chain the tool-chain
// settings do not list is not refused.
bool VendorSupportsLongInstructions(int32_t vendor);

// The project's tool chain against its chip: C for a chip of long instructions that the chain
// cannot build, C for a chip without C (cDisabled: the tool-chain settings say so, or its ROM is
// 12 or 13 bits wide), the V3 compiler for a chip of 7-bit program words.
BuildRefusal CheckToolChain(const project::CQXIdeProject& project, const chipinfo::CChipInfo& chip, bool cDisabled);

// The V3 compiler refused for a chip of 7-bit program words (also the check of a single compile).
BuildRefusal CheckV3Compiler(const project::CQXIdeProject& project, const chipinfo::CChipInfo& chip);

// What a build needs besides the chip: a source to start from, and an ICE whose version the IDE
// knows (iceBoardType below 0: it does not).
BuildRefusal CheckBuildInputs(const project::CQXIdeProject& project, int32_t iceBoardType);

} // namespace build
