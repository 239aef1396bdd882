// The writer driver-file readers: the programmer's driver table and its body records, and the
// in-circuit engine's body reader with its trim and check sections, over an MCU driver
// (part 0) and an other-chip driver (part 1), each written encoded, or damaged when part 2
// starts with "cut".
#include <filesystem>

#include "records/cfgcodec.h"
#include "drvtable/drvtable.h"
#include "icpbody/icpbody.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    // The section values as they stand, too, so that their grammars are reached at every byte.
    std::string raw(fuzz::Part(input, 0).substr(0, 4000));
    uint8_t trim = 0;
    icpbody::ReadTrimTemperature(raw, &trim);
    icpbody::ParseConditionalCheck(raw);
    icpbody::ParseIcpTrimRc(raw);
    drvtable::DriverBody body;
    drvtable::ParseTrimRc(raw, &body);
    std::string mcu = chipdata::EncodeCfgBytes(fuzz::Part(input, 0));
    if (fuzz::Part(input, 2).starts_with("cut")) mcu.resize(mcu.size() / 2);
    std::string folder = fuzz::ScratchDir() + "/drv";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fuzz::WriteScratch("drv/DriverMCU_1_1.drv", mcu);
    fuzz::WriteScratch("drv/DriverOtherChip_1_1.drv", chipdata::EncodeCfgBytes(fuzz::Part(input, 1)));
    for (bool ev : {false, true}) {
        icpbody::ReadIcpBodyByName("QXA1", folder + "/DriverMCU_1_1.drv", ev);
        icpbody::ReadIcpBodyById(0x10, 0x20, folder + "/DriverMCU_1_1.drv", ev);
    }
    for (const char* chip : {"", "QXA1"}) {
        std::filesystem::remove(folder + "/MCUMap.ini");
        drvtable::CDriverTable table(folder, folder);
        table.Load(chip);
        table.LoadMessage();
        for (const auto& [name, entry] : table.entries()) table.LoadBody(name);
        uint8_t isp[drvtable::CDriverTable::kIspBlockSize];
        table.SetCurrentBody(table.FindChip("QXA1", false, false).body, isp);
        table.FindChipById(0x10, 0x20, false, true);
        for (const char* package : {"SOP8-A", "16ICP(X)-B"}) table.FindDpToAnCode(package);
    }
    return 0;
}
