// The inputs that once made a reader crash, hang or leak, kept under a component's tests
// (tests/fuzzcases/<reader>/) so that every test run reads them again.
#pragma once

#include <string>
#include <vector>

namespace bltest {

struct FuzzCase {
    std::string name;   // the file name, for the failure message
    std::string path;
    std::string bytes;
};

// Every file of the folder (relative to the source tree), in name order. A missing or empty
// folder fails the calling test: a table that reads nothing would pass for ever.
std::vector<FuzzCase> FuzzCases(const std::string& folder);

} // namespace bltest
