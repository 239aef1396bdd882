// panelsim's settings file: the window placement and the floating LCD window's position; and its
// command line, from the same bytes.
#include "app.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string path = fuzz::WriteScratch("panelsim.ini", fuzz::Bytes(data, size));
    panelsim::ReadPlacement(path);
    panelsim::ReadPanelPosition(path, 1920, 1080);
    panelsim::ParseCommandLine(fuzz::Bytes(data, size));
    return 0;
}
