// The option table viewer's body identification: the body list (plain, or as an encoded driver
// file) and a program file's records up to its head record. Part 0 is the list, part 1 the
// program file.
#include <filesystem>

#include "records/cfgcodec.h"
#include "fusesheet/bodyid.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    std::string_view list = fuzz::Part(input, 0), file = fuzz::Part(input, 1);
    for (bool encoded : {false, true}) {
        std::string folder = fuzz::ScratchDir() + (encoded ? "/drv" : "/plain");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (encoded)
            fuzz::WriteScratch("drv/DriverMCU_1_0.DRV", chipdata::EncodeCfgBytes(list));
        else
            fuzz::WriteScratch("plain/PROGSPEC.ini", list);
        fusesheet::BodyLookup lookup;
        lookup.LoadBodyTable(folder);
        std::string name;
        lookup.ReadBodyName(file, &name);
    }
    return 0;
}
