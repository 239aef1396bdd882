// The areas of a chip's program memory that an update neither erases nor programs, from the
// [EraseIgnore] section of the settings file, and the page map the update plans with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace targetflash {

struct CIgnoreArea {
    int32_t first = 0, last = 0;  // word addresses, inclusive
};
struct CEraseInfo {
    int32_t start = 0, pages = 0;  // a run of pages to erase or program
};
struct PageMap {
    std::vector<uint8_t> todo;  // one byte per page, 1 = to be done
    int32_t pageSize = 0;       // words
};

// Appends one area per pair of the body's value; false (areas not to be applied) for a missing
// or empty value and for an odd count of numbers.
bool ReadIgnoreAreas(const std::string& settingsFile, const std::string& body, std::vector<CIgnoreArea>& areas);
// Words / page size pages (rounded down), all to be done; no pages for a page size below 1.
PageMap CreatePageMap(int32_t words, int32_t pageSize);

} // namespace targetflash
