// The long lines of the project's sources: the editor notes each line longer than the tools take
// when it loads or saves a source, and a build refuses to start while any is noted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace text {

struct LongLine {
    std::string path;
    int32_t line = 0;         // from 1
    int32_t lengthBytes = 0;  // 2 x characters
};
inline constexpr int32_t kLongLineLimitBytes = 2048;
void PathValueTable_Init();
void PathValueTable_Set(const std::string& path, int32_t lineNumber, int32_t lengthInBytes);
// Every entry of the path, compared without regard to case.
void PathValueTable_Remove(const std::string& path);
void PathValueTable_Clear();
const std::vector<LongLine>& PathValueTable();

} // namespace text
