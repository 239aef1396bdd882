// The chip body list (FMCUInfo.INI in the program folder) and the chip format file readers that sit
// beside the chip description: three facts of a format file, and the in-memory form of its rom and
// ram lines for writing reduced copies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace chipinfo {

struct FMCUBody {
    std::string m_sName;  // upper case
    int32_t m_nValue1 = 0;
    int32_t m_nValue2 = 0;
};

class CFMCUInfo {
public:
    virtual ~CFMCUInfo() = default;
    std::vector<FMCUBody> m_arrBodies;  // file order

    // Trims the text; returns the part before the first separator (trimmed) and leaves the rest
    // (trimmed) in the text; without a separator returns the whole text and empties it.
    static std::string ReadBodyField(std::string& text, char separator);
};

// Reads FMCUInfo.INI of the folder ("" is the running program's folder): true when the file exists
// and every announced entry was read. An empty entry ends reading (entries read so far stay).
bool LoadFMCUInfoIni(CFMCUInfo& list, const std::string& folder = {});

// Trimmed and upper-cased; hexadecimal when it holds "0X", else decimal; a last 'K' multiplies by 1024.
int32_t ParseHexOrDecNumber(std::string_view text);

// The first record whose name equals `name` without regard to case; null when none.
template <class Record>
const Record* FindMcuRecord(const std::vector<Record>& records, std::string_view name) {
    for (const Record& r : records)
        if (plat::IEquals(r.m_sName, name)) return &r;
    return nullptr;
}

class CFmtFile {
public:
    struct CBank {
        uint16_t start = 0;
        uint16_t end = 0;
        int32_t special = 0;
        uint16_t third = 0;
    };
    // Index: the high byte of a range's start address; each list holds its lines in reverse file
    // order (a parsed line goes to the front).
    using Banks = std::vector<std::vector<CBank>>;

    Banks m_arrBanks;
    std::array<uint16_t, 4> m_wRom{};

    // Reads the chip's format file ("<chip>.fmt" in the current folder or along QXCFG) for the
    // facts of chipformat::ReadFormatFacts: whether the ROM ends above 8191, whether there are
    // several ram lines, whether the instruction table has TABRDC. On failure *message is
    // "Error:<chip>.fmt not found!" or "Error:<chip>.fmt format error".
    static bool Load(std::string_view chip, bool* bigRom, bool* severalRam, bool* tabrdc,
                     std::string* message);

    // A "ram start, end, third[, Special]" line: the first three characters are dropped.
    static void ParseBankLine(std::string_view line, Banks& banks);
    // A "rom a, b, c, d" line into m_wRom.
    static void ParseRomLine(std::string_view line, CFmtFile& fmt);
    // Takes `amount` bytes from the plain ranges of the banks in the list (last entry first).
    static void CutBankRanges(Banks& banks, uint32_t amount, const uint8_t* bankList, size_t count);
    // Appends "ram     0%04xH, 0%04xH, 0%04xH[, Special]\n" per range, banks ascending.
    static void WriteRamLines(const Banks& banks, std::string& out);
    static void FreeBanks(Banks& banks) { banks.clear(); }
};

} // namespace chipinfo
