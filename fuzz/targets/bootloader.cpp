// The bootloader file's image as the bootloader dialogs read it: any file gives either exactly the
// bootloader's words or a message, never both.
#include <cstdlib>

#include "projectfeature/bootloaderdlg.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: the bootloader's size in 16-word units; second: the limit in 64-word units.
    const uint32_t words = uint32_t(data[0]) * 16, limit = uint32_t(data[1]) * 64;
    shellapp::BootloaderImage image = shellapp::ParseBootloaderImage(fuzz::Bytes(data + 2, size - 2), limit, words, "f.BCL");
    if (image.message.empty() == image.words.empty() && words != 0) std::abort();
    if (image.message.empty() && image.words.size() != words) std::abort();
    return 0;
}
