// targetflash's other readers of outside input on the same bytes: the body list of a
// programming-format file, the head record of a program file, and the erase-ignore areas of its
// settings file.
#include <filesystem>

#include "bodylist.h"
#include "ignore.h"
#include "image.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string folder = fuzz::ScratchDir() + "/targetflash";
    std::filesystem::create_directories(folder);
    fuzz::WriteScratch("targetflash/PROGSPEC.ini", bytes);
    std::string settings = fuzz::WriteScratch("targetflash/targetflashConfin.ini", bytes);
    targetflash::ClearBodyList();
    targetflash::LoadBodyList(folder);
    std::string chip;
    targetflash::ReadHeadChip(bytes, chip);
    for (const char* body : {"QX48C10", "QX48R30", "QX66X50"}) {
        std::vector<targetflash::CIgnoreArea> areas;
        targetflash::ReadIgnoreAreas(settings, body, areas);
    }
    return 0;
}
