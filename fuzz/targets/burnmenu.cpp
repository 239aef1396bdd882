// The programmer's product configuration: Config.ini read into the main menu (every popup and
// item key, the speed names, the buzzer, VDD detection and security mode values), then the menu
// walked as the window shows it.
#include "burnstation/mainmenu.h"
#include "support.h"

namespace {

size_t Walk(const burnstation::MenuNode& node) {
    size_t n = node.text.size();
    for (const burnstation::MenuNode& child : node.items)
        if (!child.removed) n += Walk(child);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    const std::string path = fuzz::WriteScratch("Config.ini", fuzz::Bytes(data, size));
    const std::vector<std::string> speeds{"slow", "normal", "fast"};
    for (int selected : {-1, 0, 2}) {
        burnstation::MenuNode menu;
        burnstation::MenuSettings settings;
        if (!burnstation::BuildMainMenu(path, [](const std::string& t) { return t; }, speeds, selected, &menu, &settings))
            continue;
        volatile size_t keep = Walk(menu) + (menu.Find(burnstation::kCmdExit) ? 1 : 0);
        (void)keep;
    }
    return 0;
}
