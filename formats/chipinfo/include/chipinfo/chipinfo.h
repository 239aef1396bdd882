// The IDE's description of the project's chip, read from the chip's configuration file
// ("<chip>.CFG", stored encoded) found in the current folder or along QXCFG: RAM banks, ROM range,
// stack, EEPROM, registers, emulation-chip option codes, in-circuit programming lists, boot loader
// and capability flags. One global instance is reloaded whenever the project's chip changes; other
// parts of the IDE make local instances for other chips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chipinfo {

// --- the chip file as the readers walk it ---

// The decoded text as lines of at most 255 characters (a longer line comes in pieces, as a
// line reader with a 256-byte buffer sees it), with a read position that lookups move forward.
class CfgText {
public:
    static constexpr size_t kLineMax = 255;

    struct Value {
        uint32_t n = 0;
        std::string s;
    };

    explicit CfgText(std::string_view bytes);

    void Rewind() { pos_ = 0; }
    size_t Tell() const { return pos_; }
    void Seek(size_t pos) { pos_ = std::min(pos, lines_.size()); }
    bool AtEnd() const { return pos_ >= lines_.size(); }
    // The next line (without its line end), or nullptr at the end.
    const std::string* Next();
    const std::vector<std::string>& lines() const { return lines_; }

    // A section line: first character after blanks '[', and a ']' after it; its name in *name.
    static bool IsSectionLine(std::string_view line, std::string* name = nullptr);

    // From the current position: stops with 0 after the next section line or at the end;
    // otherwise takes the first line that begins (after blanks) with `key` (no case, over the
    // key's length) and reads one value per format letter, each after a comma: B (8 bits),
    // W (16 bits), L (32 bits), S (the text between the next two apostrophes). Returns the number
    // of values read before the first failure (1 for an empty format); out[i] holds each value read.
    int ReadKey(std::string_view key, std::string_view format, Value* out = nullptr);
    // From the current position: true after the matching section line, false at the end.
    bool FindSection(std::string_view name);

private:
    std::vector<std::string> lines_;
    size_t pos_ = 0;
};

// --- in-circuit programming lists (the USEICP line) ---

struct CEVICP {
    uint32_t m_nEvId = 0;
    std::vector<uint32_t> m_arrValues;
};

struct CTypeICP {
    uint32_t m_nType = 0;
    std::vector<CEVICP> m_arrEvIcp;
};

struct CIcpInfo {
    int32_t m_bUseIcp = 0;
    std::vector<CTypeICP> m_arrTypes;
    void Clear() {
        m_bUseIcp = 0;
        m_arrTypes.clear();
    }
};

// Reads the USEICP line of the section that starts at the current position. Always 1.
int ReadUseIcpLine(CfgText& file, CIcpInfo& icp);
// Parses the text of a USEICP line into the lists (the lists are cleared first).
void ParseUseIcpLine(std::string_view line, CIcpInfo& icp);

// --- the chip description ---

struct RamRange {
    uint16_t start = 0;
    uint16_t end = 0;
    int32_t special = 0;  // the LCD memory
};

// Bank number -> its ranges, in the order of the insertion rule (sorted by start for ranges that
// do not overlap).
class CRamMap : public std::map<uint16_t, std::vector<RamRange>> {
public:
    void Insert(uint16_t bank, const RamRange& range);
};

struct ChipRegister {
    std::string name;
    uint16_t address = 0;
    std::array<std::optional<std::string>, 8> bits;  // bit names, by bit number
};

struct CRegReadSeq {
    uint16_t m_wAddr = 0;
};
using CRegReadSeqArray = std::vector<CRegReadSeq>;

// Status values of LoadCfg.
enum CfgLoadStatus : int32_t {
    CFGLOAD_OK = 0,
    CFGLOAD_NO_ROM = 0x4,
    CFGLOAD_NO_STACK = 0x8,
    CFGLOAD_BAD_REGBITS = 0x10,   // alone: a malformed register bit-name list
    CFGLOAD_NOT_FOUND = 0x40,     // not found on the search path, or the file failed to decode
    CFGLOAD_BAD_CDROM = 0x200,
    CFGLOAD_SEEK_ICP = 0x400,
    CFGLOAD_BAD_NOVERIFY = 0x800,
    CFGLOAD_SEEK_SLEEP = 0x1000,
    CFGLOAD_SEEK_RAMMON = 0x2000,
    CFGLOAD_BAD_FILE = 0xFF,      // no usable [Version], [BODY] or [PROGRAM]
};

class CChipInfo {
public:
    CChipInfo();

    // Loads the chip `name`; 0 when the file was read completely (see CfgLoadStatus).
    // A name that holds a path separator or ".." is refused (0x40) before it becomes a file name.
    int32_t LoadCfg(std::string_view name);
    // The same on a plain chip file's text (the steps after decoding); used by LoadCfg.
    int32_t LoadCfgText(std::string_view name, std::string_view plainText);
    // The depth of the hardware stack alone: the STACK line of a plain chip file's [PROGRAM]
    // section, as LoadCfgText reads it into m_wStackDepth; nullopt when there is none or its
    // value is no 16-bit number. For the tools that need no more of the file.
    static std::optional<uint16_t> StackDepthOf(std::string_view plainText);

    bool FindWordByName(std::string_view name, uint16_t* word) const;
    const char* FindFieldByName(std::string_view name, int index) const;
    void CopyNameListNames(std::vector<std::string>& list) const;
    std::string GetRegNameByAddr(uint16_t address) const;
    // The bank numbers in ascending order; their count.
    int32_t GetSortedRamBanks(std::vector<uint16_t>& banks) const;
    bool IsInRamBank(uint16_t bank, uint32_t address) const;
    bool OverlapsRamBank(uint16_t bank, uint32_t low, uint32_t high) const;
    // The first range with the special flag (banks in ascending order), else the first range of
    // the bank passed in; false when that bank is absent.
    bool FindFlaggedRamRange(uint16_t* bank, uint16_t* start, uint16_t* end) const;
    // Gaps between neighbouring ranges as (first, last) pairs; the number of pairs.
    int32_t GetRamBankGaps(uint16_t bank, std::vector<int32_t>& gaps) const;
    bool IsSmallSingleBankChip() const;
    void UpdateRomLimits(bool useBootLoader);
    // 1 when an option line of [BODY] carries an odd option byte index of at most 15.
    int ReadCfgOptionCode() const;

    // Finds an identity in the lists: its type and values (type 0 and values untouched if none).
    static void FindEvIcp(const CIcpInfo& icp, uint32_t evId, uint32_t* type, std::vector<uint32_t>* values);
    static void FindIcpType(uint32_t evId, const CIcpInfo& icp, uint32_t* type);

    // Members, as the IDE reads them.
    int32_t m_nLoadStatus = 0;
    std::string m_sMcuName;
    int32_t m_bHasVoice = 0;
    uint32_t m_nVoiceValue = 0;
    uint32_t m_nCdrom = 0;
    CIcpInfo m_Icp;
    int32_t m_nLdoSelection = -1;
    std::array<double, 255> m_dLdoVoltage{};
    uint8_t m_byTrimLdoBit = 0;
    std::vector<uint8_t> m_pNoVerifyMap;  // one byte per EEPROM address, 1 = excluded; empty = none
    int32_t m_bHasLcd = 0;
    uint16_t m_wLcdBank = 0;
    uint16_t m_wLcdParam = 0;
    int32_t m_bHasOcdsShiftBit = 0;
    std::array<uint8_t, 6> m_byOcdsShiftBit{};
    std::string m_sGccCompiler, m_sGccAssembler;
    int32_t m_bHasFpga = 0;
    std::string m_szFpgaName;  // at most 259 characters
    uint16_t m_wFpgaValue = 0;
    int32_t m_bHasRemote = 0;
    uint32_t m_nRemoteValue = 0;
    uint8_t m_byMpWidth = 8;
    int32_t m_bLongInstr = 0;
    int32_t m_bOtpNoDll = 0;
    int32_t m_bOcdsSelectable = 0;
    double m_dSysVolt = 3.3;
    std::string m_sBootLoaderMcuName;
    int32_t m_bUseBootLoader = 0;
    int32_t m_bBootOptionValid = 0;
    uint16_t m_wBootLoaderInfo = 0;
    uint16_t m_wBootLoaderSize = 0;
    uint32_t m_nRomSize = 0;
    uint16_t m_wBootOptionAddr = 0, m_wBootOptionClear = 0, m_wBootOptionSet = 0;
    std::vector<std::string> m_listBootLoaderLibs;
    int32_t m_bOtpOnly = 0;
    int32_t m_bPadRegInit = 0;
    uint8_t m_byCpuSysClk = 4;
    int32_t m_nEepromKind = -1;
    uint16_t m_wEepromWord3 = 0;
    std::array<uint32_t, 16> m_nEvChipId;
    std::array<std::vector<uint8_t>, 16> m_pEvOptionCode;
    std::array<int32_t, 16> m_nEvOptionCodeLen{};
    std::vector<std::string> m_listConvertNames;
    int32_t m_nRegisterLayout = 1;
    int32_t m_bSpecialFamily = 0;
    int32_t m_bNoSleepWarning = 0;
    int32_t m_bNoRamMonitor = 0;
    int32_t m_nTapbridgeFw = -1, m_nTapbridgePro2Fw = -1;
    CRegReadSeqArray m_arrRegReadSeq;
    uint16_t m_wUsbFifoCount = 0;
    std::array<uint8_t, 256> m_byUsbFifoBank{};
    CRamMap m_RamMap;
    std::vector<ChipRegister> m_listRegisters;
    std::string m_sOptionEditor = "FUSECFG.EXE";
    uint32_t m_nRomStart = 0, m_nRomEnd = 0;
    uint16_t m_wRomWidth = 0;
    uint16_t m_wStackDepth = 0;
    uint32_t m_nEepromSize = 0;
    uint32_t m_nEepromWord2 = 0;
    uint32_t m_nFlashValue1 = 0, m_nFlashValue2 = 0;
    std::array<uint16_t, 4> m_wEedp{320, 0, 0, 0};
    uint32_t m_nEmulatedEeprom = 0;
    std::array<uint16_t, 3> m_wEedpEv{0, 19, 1};
    uint8_t m_byEepromPortKind = 1;
    int32_t m_bHasRegReadOnly = 0;
    std::unordered_map<uint16_t, uint16_t> m_mapRegReadOnly;
    uint32_t m_nMaxBank = 0;
    uint16_t m_wCfgVersion = 0;
    int32_t m_nVersionKind = 2;
    int32_t m_bHasSetVolume = 0;

private:
    static std::optional<uint16_t> ReadStackDepth(CfgText& f);
    void Reset();
    void ReadEeprom(CfgText& f);
    void ReadEvChips(CfgText& f);
    void ReadLdoTable(CfgText& f);
    void ReadNoVerifyMap(CfgText& f);
};

// The suffix of chip configuration files: "CFG" unless the customisation module names another.
const std::string& ChipFileExtension();
void SetChipFileExtension(std::string extension);

// Finds a chip data file ("<chip>.CFG", "<chip>.fmt") in the current folder, then in each folder of
// QXCFG; names compared without regard to case. nullopt when absent or when the name is not a plain
// file name.
std::optional<std::string> FindChipFile(std::string_view fileName);

// A chip name that may become part of a file name: not empty, no separator, no "..".
bool IsPlainChipName(std::string_view name);

// The register-layout table that the tool-chain settings file gives the debugger
// ("MCU_REPEAT_READ_REG"): per chip the number of times each read of data memory from the target
// is made. The first entry of a chip counts; chips are compared without regard to case.
void ClearRegisterLayouts();
void AddRegisterLayout(std::string chip, int32_t count);
// The count of the chip's entry; 1 when the chip has none.
int32_t FindRegisterLayout(std::string_view chip);

// Cuts "_BL" (exact case) off the name and switches the boot-loader variant on.
void SplitBootloaderSuffix(std::string& name, CChipInfo& info);

// The temporary folder when it exists, else the program's own folder; its length.
size_t GetTempDirectory(std::string& folder);

// The IDE's one description of the current chip.
CChipInfo& TheChipInfo();

} // namespace chipinfo
