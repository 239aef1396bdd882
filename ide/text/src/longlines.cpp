/*
 * Keeps the long-line entries in one unlocked global vector, in the order they were added and
 * without merging duplicates.
 */
#include "text/longlines.h"

#include "platform/text.h"

namespace text {

namespace {
std::vector<LongLine> g_longLines;
}

void PathValueTable_Init() { g_longLines.clear(); }

void PathValueTable_Set(const std::string& path, int32_t lineNumber, int32_t lengthInBytes) {
    // Reserving may move the entries, so references taken from PathValueTable() do not outlast a
    // Set.
    if (g_longLines.size() == g_longLines.capacity()) g_longLines.reserve(g_longLines.size() + 64);
    g_longLines.push_back({path, lineNumber, lengthInBytes});
}

void PathValueTable_Remove(const std::string& path) {
    std::erase_if(g_longLines, [&](const LongLine& e) { return plat::IEquals(e.path, path); });
}

void PathValueTable_Clear() { g_longLines.clear(); }

const std::vector<LongLine>& PathValueTable() { return g_longLines; }

} // namespace text
