// The names an update server lists, as the live update sorts them into categories and reads the
// versions of drivers, firmware, LCD data and software packages from them: one name a line.
#include <string_view>

#include "burnstation/liveupdate.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string name(text.substr(at, end - at));
        burnstation::ParsePackageVersion(name);
        if (auto n = burnstation::ClassifyServerName(name)) {
            // A name taken never leaves the folder it is written to.
            if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) __builtin_trap();
            if (n->category < 0 || n->category > burnstation::kPackageCategory) __builtin_trap();
        }
        at = end + 1;
    }
    return 0;
}
