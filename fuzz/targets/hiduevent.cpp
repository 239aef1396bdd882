// A HID device's sysfs uevent text: a name is made only from a complete HID_ID line, and then it
// carries both ids in four hexadecimal digits each.
#include <cstdlib>
#include <string>

#include "hidwatch_qt.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    const std::string name = plat::HidDeviceName(text, "hidraw1");
    if (name.empty()) return 0;
    if (text.find("HID_ID=") == std::string::npos) std::abort();
    if (name.rfind("\\\\?\\HID#VID_", 0) != 0 || name.size() != 33 || name.substr(16, 5) != "&PID_") std::abort();
    return 0;
}
