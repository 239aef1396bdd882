// The LCD map file panelsim.MAP: mask, chip name, LCD area, and the chip's type and quirks.
#include "mapfile.h"
#include "state.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    panelsim::ResetShared();
    std::string path = fuzz::WriteScratch("panelsim.MAP", fuzz::Bytes(data, size));
    panelsim::ReadStartUp(path, "QX48R30");
    panelsim::WindowTitle();
    return 0;
}
