// The generator models that read the chip: where the chip format files are, the bank variables
// placed first-fit into the chip's RAM banks, and the routine that clears chosen RAM banks with
// its check-box panel of the banks. The files are read through the chip format reader's lines.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "snippetgen/common.h"
#include "snippetgen/pages.h"

namespace snippetgen {

// ---- chip folders ----

// The suite's install folder as the settings store gives it ("Dir" of the first sub-key of the
// first "Varnel Benchline V..." key under "SOFTWARE\Varnel Inc."); "" without one.
std::string InstallFolder();
// The chip folders, ';'-separated: QXCFG, else the install folder's "MCU"; the bundled chip
// folder comes last.
std::string ChipFolders(const std::string& installDir);
// The first item of the list, trimmed, and the list without it and its ';'.
std::string SplitFirstFolder(std::string& list);
// The chips of the folders: every "*.fmt" file's title, once (without regard to case), sorted
// without regard to case.
std::vector<std::string> ListChips(const std::string& chipDirs);
// The text of the chip's format file from the first folder that has one that reads; nullopt for
// none, or for a name that is no plain file name.
std::optional<std::string> ReadChipText(const std::string& chipDirs, const std::string& chip);

// ---- variables in RAM banks ----

struct RAM {
    int32_t bank = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t special = 0;
    uint32_t next = 0;
};

struct BankFields : TypedFields {
    std::string bank;
};

class BankModel {
public:
    std::string m_chipDirs;
    std::string chip;                  // the loaded chip's name
    std::vector<RAM> ranges;           // in the file's order
    std::vector<std::string> bankList; // the general banks, in decimal, each once
    EntryList list;
    std::string m_strCode;

    // Reads the chip's RAM lines; false (nothing changed) when no folder has its file.
    bool LoadChip(const std::string& name);
    // The general ranges of a bank as the range label shows them.
    std::string RangeLabel(int32_t bank) const;
    Focus Add(const BankFields& f);
    BankFields FieldsOf(int row) const;
    void Replace(int row, const BankFields& f);
    int GenerateCode();
};

// ---- clearing RAM banks ----

struct OneRAM {
    int bank = 0;
    std::string bankName;
    int startAddr = 0;
    int endAddr = 0;
    int thirdValue = 0;
};

// A hexadecimal word of the chip file: 'h', 'H' and ',' deleted, then read in base 16.
int HexWordToInt(std::string_view word);
// "0x" and the value in lower-case hexadecimal.
std::string IntToHexText(int value);

// The check boxes of the banks: ids 4000 to 4063, five to a row.
class BankPanelModel {
public:
    static constexpr int kFirstId = 4000;
    static constexpr int lastBtnID = 4063;
    struct Box {
        int id = 0;
        int left = 0, top = 0, width = 70, height = 20;
        std::string caption;
        bool checked = false;
    };

    std::map<int, OneRAM> banks;
    std::vector<Box> boxes;
    int contentRight = 1, contentBottom = 1;

    // One box per bank in bank order (unticked); more than 64 banks are told once and cut.
    void CreateBoxes();
    void Clear();
    bool AllTicked() const;
};

class RamClearModel {
public:
    std::string m_installDir, m_chipDirs;
    std::string m_strChip;
    std::vector<std::string> m_fmtLines, m_ramLines;
    std::map<int, OneRAM> m_banks;
    bool m_extended = false, m_bigRom = false;
    BankPanelModel panel;
    std::string m_strCode;

    bool ReadChipFile(const std::string& chip);
    void TestOperandCount();
    void TestRomSize();
    void CollectRamLines();
    void ParseRamBanks();
    void ClearChipData();
    // Reads the chip and ticks every bank; false (the chip data cleared) when its file is not found.
    bool SelectChip(const std::string& chip);
    void TickAll(bool ticked);

    int CountTickedBanks() const;
    std::map<int, OneRAM> CollectTickedBanks() const;
    int DetermineWhetherBanksAreContinuous() const;
    int CompareBankRanges() const;
    // The routine for the ticked banks; `chip` names the header it includes.
    int GenerateCode(const std::string& chip);
};

} // namespace snippetgen
