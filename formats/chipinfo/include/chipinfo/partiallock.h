// The partial-lock chip table (PartialLockMcuInfo.ini in the program folder): for each chip and
// locked library, the ROM and RAM the user's program may still use. One section per chip and
// library, named "<chip>_<library>".
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chipinfo {

class CPartialLockMcuInfo {
public:
    struct CPartialLockMemInfo {
        virtual ~CPartialLockMemInfo() = default;
        std::string m_sRom;                // "ROM", cut before the first ';'
        std::vector<std::string> m_arrRam; // "RAM0" ... "RAM<RAMBlockCount - 1>", each cut before ';'
        std::string m_sSection;
        std::string m_sLibName;  // after the last '_' of the section name (all of it without one)
        std::string m_sMcuName;  // before it ("" without one)
        const std::string& GetLibName() const { return m_sLibName; }
    };

    // Reads the table; folder "" is the running program's folder. A missing file gives an empty table.
    explicit CPartialLockMcuInfo(const std::string& folder = {});
    virtual ~CPartialLockMcuInfo() = default;

    // The records of a chip (looked up in lower case), in file order; null when it offers none.
    const std::vector<CPartialLockMemInfo>* Find(std::string_view chip) const;

    // Chip name in lower case -> its records.
    std::unordered_map<std::string, std::vector<CPartialLockMemInfo>> m_mapMcuLib;
};

} // namespace chipinfo
