/*
 * Loads the regular files of one folder whole, as binary, into a table that tests can loop over.
 */
#include "testing/fuzzcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bltest {

std::vector<FuzzCase> FuzzCases(const std::string& folder) {
    std::vector<FuzzCase> cases;
    std::string dir = std::string(BL_SOURCE_DIR) + "/" + folder;
    std::error_code ec;
    // With ec given, a missing folder yields no entries instead of throwing, and the check for an
    // empty table below reports it.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        cases.push_back({entry.path().filename().string(), entry.path().string(),
                         std::string(std::istreambuf_iterator<char>(in), {})});
    }
    // Directory iteration has no specified order; sorting keeps runs comparable.
    std::sort(cases.begin(), cases.end(), [](const FuzzCase& a, const FuzzCase& b) { return a.name < b.name; });
    EXPECT_FALSE(cases.empty()) << "no inputs in " << dir;
    return cases;
}

} // namespace bltest
