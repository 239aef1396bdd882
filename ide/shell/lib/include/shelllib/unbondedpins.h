// The process-wide tables of the unbonded-pin description the build driver reads for the current
// chip, and the list routines its reader uses. The tables live from start to exit; the reader
// empties and refills them for each chip.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct UnbondedPinTables {
    std::string descriptionPath;
    int32_t version = 0;
    std::string loadedName;
    int32_t loaded = 0;  // 1 once loading finished
    std::map<std::string, std::vector<std::string>> pinMap;  // pin name -> its texts
    std::vector<std::string> pinNames;                       // in CompareByLeadingNumber order
};

UnbondedPinTables& GetUnbondedPinTables();

// Empties `out`, then appends every comma-separated piece, trimmed, that is not empty.
void SplitCommaListToArray(std::string_view text, std::vector<std::string>& out);
// Empties the pin map with every list it holds.
void DeleteMapOfObjects();
// The value of the decimal digits the text begins with; 0 without any.
int ParseLeadingNumber(std::string_view text);
// Negative, 0 or positive as a's leading number is below, equal to or above b's.
int CompareByLeadingNumber(const std::string* a, const std::string* b);
// Orders pin names by their leading numbers (names without one count as 0).
void SortByLeadingNumber(std::vector<std::string>& names);

} // namespace shell
