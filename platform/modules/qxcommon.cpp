// Stands in for the maker's support library: gives the per-user application-data folder.
#include <cstring>

#include "platform/export.h"
#include "platform/userdir.h"

BL_EXPORT int GetAppDataPath_IDE(char* buffer, int kind) {
    (void)kind;
    if (!buffer) return 0;
    std::string dir = plat::AppDataDir();
    if (dir.empty()) return 0;
    // Callers hand a path buffer of the platform's path size.
    constexpr size_t kMaxPath = 260;
    if (dir.size() >= kMaxPath) return 0;
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return 1;
}
