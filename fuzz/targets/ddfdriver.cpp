// The device image builder's description lookup over an MCU driver (part 0) and an other-chip
// driver (part 1), each written encoded, and "Config.ini" (part 2); part 3 is the chip name.
#include <filesystem>

#include "records/cfgcodec.h"
#include "ddfmaker/lookup.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    std::string folder = fuzz::ScratchDir() + "/ddf";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fuzz::WriteScratch("ddf/DriverMCU_1_1.drv", chipdata::EncodeCfgBytes(fuzz::Part(input, 0)));
    fuzz::WriteScratch("ddf/DriverOtherChip_1_1.drv", chipdata::EncodeCfgBytes(fuzz::Part(input, 1)));
    fuzz::WriteScratch("ddf/Config.ini", fuzz::Part(input, 2));
    std::string chip(fuzz::Part(input, 3));
    for (const std::string& name : {chip, std::string("QXA1")}) ddfmaker::loadDescription(folder, name);
    return 0;
}
