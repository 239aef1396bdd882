// The name store (a hash of the whole name over a table that grows) and the ordered tables from which the object file's
// header records are written: names list, sections, externals, publics, call lists, debug blocks
// and the source file list.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mnemox/arena.h"
#include "mnemox/tokens.h"

namespace mnemox {

// Name kinds.
inline constexpr uint16_t kNameKeyword = 1;
inline constexpr uint16_t kNameMacro = 2;
inline constexpr uint16_t kNameTextSub = 4;
inline constexpr uint16_t kNameRegister = 8;
inline constexpr uint16_t kNameMnemonic = 0x10;
inline constexpr uint16_t kNameCodeLabel = 0x40;
inline constexpr uint16_t kNameBit = 0x80;
inline constexpr uint16_t kNameKind100 = 0x100;
inline constexpr uint16_t kNameByteData = 0x200;
inline constexpr uint16_t kNameWordData = 0x400;
inline constexpr uint16_t kNameKind800 = 0x800;
inline constexpr uint16_t kNameOperator = 0x1000;
inline constexpr uint16_t kNameConstData = 0x2000;  // C-debug build: a name defined by "name DC"
inline constexpr uint16_t kNameUndefined = 0x8000;

inline constexpr size_t kMaxNameLength = 31;
inline constexpr size_t kLongNameLength = 255;  // the C-debug build's names

// A label's value: kind 8 section-relative (section = section index) or 1 external (section =
// external number); base is the section's base when it is absolute.
inline constexpr uint8_t kLabelSection = 8;
inline constexpr uint8_t kLabelExternal = 1;
struct LabelRec {
    uint8_t kind = 0;
    uint16_t section = 0;
    uint32_t offset = 0;
    uint32_t base = 0;
};

struct MacroDef;
struct Form;

// A text substitution's definition: tokens whose texts live in the arena.
struct TextDef {
    std::vector<Token> tokens;
};

struct NameEntry {
    // The name and the fields a lookup reads next come first, with a short name's characters, so
    // that finding a name mostly touches one cache line of its entry.
    std::string_view name;  // as stored (upper case unless names are case-sensitive)
    uint16_t kind = kNameUndefined;
    uint8_t subkind = 0;  // labels: 1 relocatable, 2 absolute; text substitutions: 3 EQU, 4 /d
    uint32_t number = 0;  // keyword id, register address
    static constexpr size_t kInlineName = 24;
    char inlineName[kInlineName];  // the characters of a name this long or shorter
    LabelRec label;       // labels, data names, externals
    const TextDef* def = nullptr;
    MacroDef* macro = nullptr;
    Form* forms = nullptr;       // mnemonic: head of its form list
    uint16_t procSection = 0;    // a procedure's local data section (0: none)

    bool IsLabelKind() const;    // code label, bit, byte or word data (and 0x100, 0x800)
};

class NameStore {
public:
    explicit NameStore(StorageArena& arena) : arena_(arena) {}
    void SetCaseSensitive(bool on) {
        caseSensitive_ = on;
        SetShortLimits();
    }
    bool caseSensitive() const { return caseSensitive_; }
    // How many characters of a name are stored and compared (31, or up to kLongNameLength).
    void SetMaxLength(size_t n) {
        maxLength_ = n < kLongNameLength ? n : kLongNameLength;
        SetShortLimits();
    }
    size_t maxLength() const { return maxLength_; }

    // Looks a name up (its first maxLength() characters). With anyKind, or without case-sensitive names,
    // the upper-case spelling is looked for; with case-sensitive names only keywords, registers
    // and mnemonics are found that way, and other names by their own spelling. With create a
    // missing name is entered (kind undefined). Null when not found (or when the arena is full).
    NameEntry* Find(std::string_view name, bool create, bool anyKind = false) {
        // A name of up to eight characters found by its upper-case spelling is mostly one found
        // lately: that is decided here, in the caller.
        const size_t n = name.size();
        if constexpr (std::endian::native == std::endian::little) {
            if (n - 1 < (anyKind ? anyShort_ : plainShort_)) {
                const uint64_t word = ShortWord(name.data(), n);
                Recent& r = recent_[(word * kRecentStep) >> (64 - kRecentBits)];
                if (r.word == word && r.entry->name.size() == n) return r.entry;
                return FindWord(word, n, create, r);
            }
        }
        return FindOther(name, create, anyKind);
    }
    // Room for this many names without growing the table on the way.
    void Reserve(size_t names);

private:
    // Open addressing over a power-of-two table kept at most half full; a stored text is never
    // entered twice, so a lookup is one probe sequence whatever the number of names.
    // A cell is eight bytes (eight to a cache line): its entry's number and the low half of its
    // name's hash, which places it (the table never has more than 2^32 cells) and lets a probe
    // touch the entry only on a likely match.
    struct Cell {
        uint32_t entry = 0;  // entry number + 1; 0: empty
        uint32_t hash = 0;
    };
    static uint64_t Hash(std::string_view text);
    Cell* Slot(std::string_view text, uint32_t hash);
    void Grow();
    void Resize(size_t cells);
    // Entries in blocks that never move, numbered in the order they were made.
    static constexpr size_t kBlockBits = 8;
    NameEntry& EntryAt(uint32_t number) {
        return blocks_[number >> kBlockBits][number & ((size_t{1} << kBlockBits) - 1)];
    }
    NameEntry* NewEntry();  // null when no more can be numbered
    // The short name found missing last and the cell it would take: a statement's words are
    // looked up before its kind is known, and a label's entry is made after, so the next lookup
    // is mostly the same name again. It holds until a name is entered or the table is resized.
    struct Absent {
        uint64_t word = 0;  // upper case
        size_t length = 0;  // 0: none
        size_t cell = 0;
        uint32_t hash = 0;
    };
    Absent absent_;
    // The names of up to eight characters found last by their upper-case spelling, by their
    // characters as written, as one word: the mnemonics, registers and keywords of nearly every
    // statement are found here without folding, hashing and probing. (A name, once stored,
    // always finds its entry.)
    // An empty place holds an entry of no name, which no lookup matches; the entry's own length
    // tells names apart whose words are alike (those with zeros at their end).
    inline static NameEntry noEntry_{};
    struct Recent {
        uint64_t word = 0;
        NameEntry* entry = &noEntry_;
    };
    static constexpr size_t kRecentBits = 10;
    // Find of a name of up to eight characters by its upper-case spelling; raw: its characters as
    // written, as one word.
    NameEntry* FindWord(uint64_t raw, size_t n, bool create, Recent& recent);
    // Up to eight characters as a word, the first in the lowest byte, zeros after them. On a
    // little-endian machine the word comes from two loads that may overlap (the bytes they share
    // are the same).
    static uint64_t ShortWord(const char* p, size_t r) {
        uint64_t w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (r >= 4) {
                uint32_t lo, hi;
                std::memcpy(&lo, p, 4);
                std::memcpy(&hi, p + r - 4, 4);
                w = lo | static_cast<uint64_t>(hi) << (8 * (r - 4));
            } else if (r >= 2) {
                uint16_t lo, hi;
                std::memcpy(&lo, p, 2);
                std::memcpy(&hi, p + r - 2, 2);
                w = lo | static_cast<uint64_t>(hi) << (8 * (r - 2));
            } else if (r == 1) {
                w = static_cast<unsigned char>(p[0]);
            }
        } else {
            for (size_t k = 0; k < r; ++k) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
        }
        return w;
    }
    static constexpr uint64_t kRecentStep = 0x9E3779B97F4A7C15ull;
    // Find of the names that the short path passes by.
    NameEntry* FindOther(std::string_view name, bool create, bool anyKind);
    // Find of any other name (recent and word: the short name's cache cell and its word as
    // written, if any).
    NameEntry* FindSpelled(std::string_view name, bool create, bool anyKind, Recent* recent, uint64_t word);
    std::vector<Recent> recent_ = std::vector<Recent>(size_t{1} << kRecentBits);
    StorageArena& arena_;
    bool caseSensitive_ = false;
    size_t maxLength_ = kMaxNameLength;
    // The lengths up to which a name takes the short path (by its upper-case spelling alone, and
    // otherwise), less one: the short path is for names of one to eight characters.
    size_t anyShort_ = 8;
    size_t plainShort_ = 8;
    void SetShortLimits() {
        anyShort_ = maxLength_ < 8 ? maxLength_ : 8;
        plainShort_ = caseSensitive_ ? 0 : anyShort_;
    }
    std::vector<Cell> table_ = std::vector<Cell>(1024);
    std::vector<std::unique_ptr<NameEntry[]>> blocks_;
    uint32_t count_ = 0;  // entries made
};

// The names list (LNAMES): index 1 is the empty name, 2..5 CODE, DATA, CROM, EEPROM.
inline constexpr uint16_t kClassCode = 2;
inline constexpr uint16_t kClassData = 3;
inline constexpr uint16_t kClassCrom = 4;
inline constexpr uint16_t kClassEeprom = 5;

class NamesList {
public:
    uint16_t Add(NameEntry* e);      // its index, appending it when new
    uint16_t IndexOf(const NameEntry* e) const;  // 0 when absent
    const std::vector<NameEntry*>& entries() const { return entries_; }  // index 2 onward
private:
    std::vector<NameEntry*> entries_;
};

inline constexpr uint32_t kNoBank = 0xFFFFFFFFu;

// Attribute byte: alignment in bits 5-7, combination in bits 2-4.
inline constexpr uint8_t kAlignAbsolute = 0, kAlignByte = 1, kAlignWord = 2, kAlignPara = 3,
                         kAlignPage = 4, kAlignInPage = 5;
inline constexpr uint8_t kCombPrivate = 1, kCombCommon = 2, kCombLocal = 3, kCombComL = 4,
                         kCombComE = 5;
constexpr uint8_t MakeAttr(uint8_t align, uint8_t comb) {
    return static_cast<uint8_t>((align << 5) | (comb << 2));
}
constexpr uint8_t AlignOf(uint8_t attr) { return attr >> 5; }
constexpr uint8_t CombOf(uint8_t attr) { return (attr >> 2) & 7; }

struct Section {
    std::string name;          // as written (kept for the end check)
    NameEntry* nameEntry = nullptr;
    bool defined = false;
    uint32_t bank = kNoBank;
    uint8_t attr = 0;
    uint16_t address = 0;
    uint16_t length = 0;       // bytes (two per program word in code sections)
    uint16_t nameIndex = 0;
    uint16_t classIndex = 0;
    // The C-debug build keeps these while the section is not current.
    bool halfWord = false;
    uint16_t bitCounter = 0;
};

struct External {
    NameEntry* name = nullptr;
    uint16_t type = 0;  // 0 near, 2 bit, 4 byte, 5 word, 30 const ROM
};

struct CallEntry {
    NameEntry* callee = nullptr;  // a CALL's callee
    std::string made;             // else a name a pragma line gave, resolved by its text alone
};

struct CallList {
    uint16_t section = 0;  // the calling procedure's local data section
    std::vector<CallEntry> callees;
};

struct DebugBlock {
    bool startPending = true;
    bool endPending = false;
    uint16_t id = 0;
    uint16_t parent = 0;
    uint16_t startLine = 0;
    uint16_t endLine = 0;
    std::vector<uint16_t> items;
};

// Section kinds at a statement (the intermediate file and the debug records carry them).
inline constexpr uint8_t kKindData = 0;
inline constexpr uint8_t kKindCode = 1;
inline constexpr uint8_t kKindCrom = 2;  // the C-debug build's const-ROM sections, in program words
inline constexpr uint8_t kKindEeprom = 3;
uint8_t SectionKindOfClass(uint16_t classIndex);

struct MachineDesc;

// Every table of the module.
class ModuleTables {
public:
    NamesList names;
    std::vector<Section> sections;  // index = position + 1
    std::vector<External> externals;
    std::vector<NameEntry*> publics;
    std::vector<CallList> callLists;
    std::vector<DebugBlock> blocks;
    std::vector<std::string> sourceFiles;

    Section& section(uint16_t index) { return sections[index - 1]; }
    bool HasSection(uint16_t index) const { return index >= 1 && index <= sections.size(); }

    // Opens or reopens a section; its index, or 0 with message code 20 (multiple definitions).
    uint16_t OpenSection(NameEntry* name, std::string_view written, uint16_t nameIndex, uint16_t classIndex,
                         uint8_t attr, uint16_t address, uint32_t* messageCode);
    // ROMBANK (CODE) / RAMBANK (DATA) for one section name; sets a message code unless one is set.
    // With localFree a procedure's local data section takes a bank like a section not yet declared.
    void AssignBank(NameEntry* name, std::string_view written, uint16_t nameIndex, uint16_t classIndex,
                    uint32_t bank, const MachineDesc& machine, uint32_t* messageCode, bool localFree = false);
    // An unassigned bank is set; a different assigned bank gives message 49.
    void SetBank(uint16_t index, uint32_t bank, uint32_t* messageCode);
    // The position (from 1) of a file in the source file list, entering it when new.
    uint16_t SourceFileIndex(std::string_view name);
    // The procedure's call list, made at its first call.
    CallList& CallListOf(uint16_t section);
};

// Address checks (the C-debug build calls them): 0 when the address is inside, else the message
// code (35 RAM-space, 36 ROM-space).
uint32_t CheckDataSpace(const MachineDesc& m, uint32_t address, uint32_t bank, bool absolute, uint32_t base);
uint32_t CheckCodeSpace(const MachineDesc& m, uint32_t address, uint32_t bank);

} // namespace mnemox
