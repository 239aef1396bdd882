// The FTP folder listing of the documentation update lookup, as the option dialog's warning
// dialog reads it to find the newest documentation setup.
#include <algorithm>

#include "fusecfg/pagelogic.h"
#include "support.h"

static bool quiet = [] {
    fuzz::QuietOutput();
    return true;
}();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string listing(fuzz::Bytes(data, size));
    std::vector<std::string> names = fusecfg::SetupNamesInListing(listing);
    std::string winner = fusecfg::NewestDocumentSetup(names);
    // The winner is one of the names listed.
    if (!winner.empty() && std::find(names.begin(), names.end(), winner) == names.end()) __builtin_trap();
    return 0;
}
