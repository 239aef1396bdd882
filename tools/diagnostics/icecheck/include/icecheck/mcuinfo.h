// What the USB ICE self-test needs to know of the emulated chip: the ROM line (code words and the
// bit a code word leaves out), the RAM banks, the special RAM ranges of the chip format file that
// are never tested, and the EV option blocks that configure the emulator and name the real chip
// expected on it. Gathered at start from the chip configuration file, the chip format file beside
// it and an option file that fusecfg writes for the chip.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace icecheck {

// A bank (word 0 the bank, 1 start, 2 end; special 0) or a special range (word 0 the bank, 1 and
// 2 the low bytes of its start and end; special 1).
struct RAMInfo {
    uint16_t w[3] = {};
    int special = 0;
};

// Bank number -> its record; a later BANK line of the same bank replaces the earlier one.
using CRamMap = std::map<uint16_t, RAMInfo>;

struct EVOPT {
    std::vector<uint8_t> bytes;
    // The real chip the block is made for: bytes 64 and 65, low byte first (0 when shorter).
    uint16_t RealChipId() const;
};

class CMcuInfoException : public std::runtime_error {
public:
    enum Code { kNoCfg = 1, kBadCfg = 2, kNoFusecfg = 3, kLoadFusecfg = 4, kNoEvSection = 5, kOther = 6 };
    CMcuInfoException(int code, const std::string& chip);
    int code() const { return code_; }

private:
    int code_;
};

class CMcuInfo {
public:
    // Builds everything from the chip name or throws CMcuInfoException.
    explicit CMcuInfo(const std::string& chip);
    // For tests: the readers' results given directly.
    CMcuInfo(std::string chip, uint16_t rom0, uint16_t rom1, uint16_t rom2, CRamMap banks,
             std::vector<RAMInfo> specials, std::vector<EVOPT> blocks);

    const std::string& chip() const { return chip_; }
    uint16_t rom(int i) const { return rom_[i]; }
    // The words the code test writes: the whole ROM range, so 0 to 0xFFFF is 65536 words.
    uint32_t CodeWords() const;
    const CRamMap& banks() const { return banks_; }
    const std::vector<RAMInfo>& specials() const { return specials_; }
    const std::vector<EVOPT>& blocks() const { return blocks_; }

private:
    std::string chip_;
    uint16_t rom_[3] = {};
    CRamMap banks_;
    std::vector<RAMInfo> specials_;
    std::vector<EVOPT> blocks_;
};

// The readers, each on the text or bytes of its file.
// The decoded chip configuration's [PROGRAM] section: its BANK lines (while three values read)
// and its ROM line; missing ones leave the values as they are.
void ReadChipConfig(std::string_view plainText, CRamMap* banks, uint16_t rom[3]);
// The chip format file's "ram ... Special" lines after its "%microcomputer" line.
std::vector<RAMInfo> ReadChipFormat(std::string_view text);
// The option file's EV option blocks: records of type 0x60 whose first byte has bit 7 set, each
// giving the bytes from 11 on, as many as the length at bytes 9-10 says (a block claiming more
// than its record holds is refused, and a record cut short ends the reading: both set *ok false).
std::vector<EVOPT> ReadEvOptions(std::string_view bytes, bool* ok = nullptr);

} // namespace icecheck
