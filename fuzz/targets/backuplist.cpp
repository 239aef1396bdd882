// A project's backup list file: the list read, written again and read back, and its days looked up.
#include <cstdlib>

#include "backuplist.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    projvault::CBackupFileListCol list("unused.BFL", false);
    if (!list.Deserialize(fuzz::Bytes(data, size))) return 0;
    std::string again = list.Serialize();
    projvault::CBackupFileListCol back("unused.BFL", false);
    if (!back.Deserialize(again) || back.Serialize() != again) std::abort();
    std::vector<int> days;
    for (int month = 1; month <= 12; ++month) list.DaysWithBackups(2026, month, &days);
    return 0;
}
