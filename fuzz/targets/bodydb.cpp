// The programming-body database (PROGSPEC.ini) in both of its readers, the IDE's whole-file one
// and the option digest's one-body one, and the chip-data lists beside it in the driver folder
// (FMCUInfo.INI, PartialLockMcuInfo.ini), all read from the same text.
#include <filesystem>

#include "chipinfo/bodyinfo.h"
#include "chipinfo/fmcuinfo.h"
#include "chipinfo/partiallock.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view text = fuzz::Bytes(data, size);
    std::string folder = fuzz::ScratchDir() + "/driver";
    std::filesystem::create_directories(folder);
    fuzz::WriteScratch("driver/PROGSPEC.ini", text);
    fuzz::WriteScratch("driver/FMCUInfo.INI", text);
    fuzz::WriteScratch("driver/PartialLockMcuInfo.ini", text);
    std::vector<std::string> names = {"QX48C10", "QX48R30", "QX66X50"};
    {
        chipinfo::CBodyInfo info(folder);
        if (info.LoadAll()) {
            for (const auto& section : info.ini().sections())
                for (const auto& value : section.values)
                    if (names.size() < 24) names.push_back(value.key);
        }
        for (const std::string& name : names) {
            info.FindBody(name, 0);
            info.FindBody(name, 1);
            info.GetMcuEvProgrammingIndex(name);
            info.GetMcuProgrammingIndex(name);
            int32_t flag = 0;
            info.McuBodyTypeIs2Or3(name, &flag);
            info.McuBodyTypeIs1Or9Or14(name, &flag);
            info.GetMcuEepromBlankValue(name);
        }
    }
    PROGSPEC::CBodyInfo digestInfo(folder);
    for (const std::string& name : names) digestInfo.LoadBodyByName(name);
    chipinfo::CFMCUInfo list;
    chipinfo::LoadFMCUInfoIni(list, folder);
    chipinfo::CPartialLockMcuInfo locks(folder);
    for (const std::string& name : names) locks.Find(name);
    return 0;
}
