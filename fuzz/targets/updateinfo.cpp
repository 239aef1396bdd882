// The update information a live-update server gives, as the programmer's dialog shows it.
#include <string_view>

#include "burnstation/liveupdate.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = burnstation::UpdateInfoText(std::string_view(reinterpret_cast<const char*>(data), size));
    // What is shown holds no control character but line ends and tabs.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) __builtin_trap();
    return 0;
}
