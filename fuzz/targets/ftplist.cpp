// FTP LIST answers as the update check reads a server's folder: each line in the Unix or the DOS
// form.
#include <string_view>

#include "platform/net.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (auto e = plat::ParseFtpListLine(text.substr(at, end - at))) {
            // A name is never empty nor a folder's own link.
            if (e->name.empty() || e->name == "." || e->name == "..") __builtin_trap();
        }
        at = end + 1;
    }
    return 0;
}
