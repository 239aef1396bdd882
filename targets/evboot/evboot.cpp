// evboot: the power-on-reset table of the EV boards. iceport fills it once from the [EVPOR]
// section of "iceport.INI" and asks it, board by board, whether a reset resets that board.
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/export.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace {

// One entry of the table: the board type and its reset value (0xFFFF: reset the board).
struct EvPorRecord {
    uint16_t key;
    uint16_t reset;
};

class CEVIDPORTbl {
public:
    void Put(uint16_t key, uint16_t reset) {
        std::lock_guard lock(mutex_);
        records_[key] = EvPorRecord{key, reset};
    }
    bool ResetsBoard(uint16_t key) const {
        std::lock_guard lock(mutex_);
        auto it = records_.find(key);
        return it != records_.end() && it->second.reset == 0xFFFF;
    }

private:
    mutable std::mutex mutex_;
    std::map<uint16_t, EvPorRecord> records_;
};

CEVIDPORTbl& Table() {
    static CEVIDPORTbl table;
    return table;
}

} // namespace

// Reads POR0, POR1, ... until the first empty value: "<key>H" or "<key>H,<reset>H", hexadecimal,
// any case, blanks ignored. A later line with the same key replaces the earlier one.
BL_EXPORT void CreateEVPORTable(const char* path) {
    if (!path) return;
    // A key that does not read keeps the one before, as the table has always done.
    unsigned key = 0;
    for (int n = 0;; ++n) {
        std::string value = plat::ini::GetString(path, "EVPOR", plat::StrPrintf("POR%d", n), "", 256);
        if (value.empty()) break;
        std::string text = plat::ToUpperAscii(value);
        std::erase(text, ' ');
        unsigned reset = 0xFFFF;
        if (text.find(',') != std::string::npos)
            std::sscanf(text.c_str(), "%xH,%xH", &key, &reset);
        else
            std::sscanf(text.c_str(), "%xH", &key);
        Table().Put(static_cast<uint16_t>(key), static_cast<uint16_t>(reset));
    }
}

// 1 when the board type is listed with the reset value 0xFFFF.
BL_EXPORT int DoEVPowerOnReset(int key) {
    return Table().ResetsBoard(static_cast<uint16_t>(key)) ? 1 : 0;
}
