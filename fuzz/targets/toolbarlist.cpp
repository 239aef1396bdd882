// A bar's stored button list from the settings file: every token kept names a separator, a
// control or a command, and the kept list reads back as itself.
#include <cstdlib>

#include "shellapp/toolbarcustom.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> buttons = shellapp::ParseBarButtons(std::string(fuzz::Bytes(data, size)));
    for (const std::string& b : buttons)
        if (b.empty() || (b != "-" && b[0] != 'w' && b.find_first_not_of("0123456789") != std::string::npos)) std::abort();
    if (shellapp::ParseBarButtons(shellapp::JoinBarButtons(buttons)) != buttons) std::abort();
    return 0;
}
