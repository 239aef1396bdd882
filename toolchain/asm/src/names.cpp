#include "mnemox/names.h"

#include <bit>
#include <cstring>

#include "mnemox/chipfmt.h"
#include "platform/text.h"

namespace mnemox {

bool NameEntry::IsLabelKind() const {
    switch (kind) {
    case kNameCodeLabel:
    case kNameBit:
    case kNameKind100:
    case kNameByteData:
    case kNameWordData:
    case kNameKind800:
    case kNameConstData:
        return true;
    default:
        return false;
    }
}

namespace {

constexpr uint64_t kHashStep = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

uint64_t LoadWord(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The hash of n characters taken eight at a time from a buffer that holds zeros after them up to
// the next multiple of eight.
uint64_t PaddedHash(const char* p, size_t n) {
    uint64_t h = n * kHashStep;
    for (size_t i = 0; i < n; i += 8) {
        h = (h ^ LoadWord(p + i)) * kHashStep;
        h ^= h >> 32;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

// The word with its letters from 'a' to 'z' made upper case (the sums stay inside their bytes;
// bytes from 0x80 up are left as they are).
uint64_t UpperOf(uint64_t w) {
    uint64_t seven = w & ~kHigh;
    uint64_t lower = (seven + 0x1F1F1F1F1F1F1F1Full) & ~(seven + 0x0505050505050505ull) & ~w & kHigh;
    return w ^ (lower >> 2);
}

// PaddedHash of n characters (up to eight) given as one word, zeros after them.
uint64_t WordHash(uint64_t word, size_t n) {
    uint64_t h = (n * kHashStep ^ word) * kHashStep;
    h ^= h >> 32;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

} // namespace

uint64_t NameStore::Hash(std::string_view text) {
    char padded[kLongNameLength + 8];
    size_t n = text.size() < kLongNameLength ? text.size() : kLongNameLength;
    std::memcpy(padded, text.data(), n);
    std::memset(padded + n, 0, 8);
    return PaddedHash(padded, n);
}

NameStore::Cell* NameStore::Slot(std::string_view text, uint32_t hash) {
    size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Cell& c = table_[i];
        if (!c.entry || (c.hash == hash && EntryAt(c.entry - 1).name == text)) return &c;
    }
}

void NameStore::Grow() { Resize(table_.size() * 2); }

void NameStore::Resize(size_t cells) {
    absent_.length = 0;
    std::vector<Cell> old(cells);
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (const Cell& c : old) {
        if (!c.entry) continue;
        size_t i = c.hash & mask;
        while (table_[i].entry) i = (i + 1) & mask;
        table_[i] = c;
    }
}

void NameStore::Reserve(size_t names) {
    size_t cells = table_.size();
    while (cells < 2 * names) cells *= 2;
    if (cells != table_.size()) Resize(cells);
}

NameEntry* NameStore::NewEntry() {
    if (count_ == UINT32_MAX) return nullptr;
    absent_.length = 0;
    const size_t inBlock = count_ & ((size_t{1} << kBlockBits) - 1);
    if (inBlock == 0) blocks_.push_back(std::make_unique<NameEntry[]>(size_t{1} << kBlockBits));
    return &blocks_.back()[inBlock];
}

NameEntry* NameStore::FindWord(uint64_t raw, size_t n, bool create, Recent& recent) {
    const uint64_t word = UpperOf(raw);
    uint32_t hash;
    Cell* slot = nullptr;
    if (absent_.length == n && absent_.word == word) {
        if (!create) return nullptr;
        hash = absent_.hash;
        slot = &table_[absent_.cell];
    } else {
        // The whole upper-case name is one word padded with zeros, as the general path loads it
        // on a little-endian machine: the hash is the same, and a stored name of up to eight
        // characters (kept inline) compares as one masked load.
        hash = static_cast<uint32_t>(WordHash(word, n));
        const uint64_t mask = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
        const size_t tableMask = table_.size() - 1;
        for (size_t i = hash & tableMask;; i = (i + 1) & tableMask) {
            Cell& c = table_[i];
            if (!c.entry) {
                slot = &c;
                break;
            }
            if (c.hash == hash) {
                NameEntry& e = EntryAt(c.entry - 1);
                if (e.name.size() == n && (LoadWord(e.name.data()) & mask) == word) {
                    recent = Recent{raw, &e};
                    return &e;
                }
            }
        }
        if (!create) {
            absent_ = Absent{word, n, static_cast<size_t>(slot - table_.data()), hash};
            return nullptr;
        }
    }
    NameEntry* e = NewEntry();
    if (!e) return nullptr;
    std::memcpy(e->inlineName, &word, sizeof word);
    e->name = std::string_view(e->inlineName, n);
    *slot = Cell{++count_, hash};
    recent = Recent{raw, e};
    if (size_t{count_} * 2 > table_.size()) Grow();
    return e;
}

NameEntry* NameStore::FindOther(std::string_view name, bool create, bool anyKind) {
    if (name.size() > maxLength_) name = name.substr(0, maxLength_);
    if (name.empty()) return nullptr;
    const bool plain = anyKind || !caseSensitive_;  // found by the upper-case spelling alone
    Recent* recent = nullptr;
    uint64_t word = 0;
    if (plain && name.size() <= 8) {
        word = ShortWord(name.data(), name.size());
        recent = &recent_[(word * kRecentStep) >> (64 - kRecentBits)];
        if (recent->word == word && recent->entry->name.size() == name.size()) return recent->entry;
        if constexpr (std::endian::native == std::endian::little) return FindWord(word, name.size(), create, *recent);
    }
    return FindSpelled(name, create, anyKind, recent, word);
}

// (Out of line: its buffer of a whole name stays off the short names' path.)
[[gnu::noinline]] NameEntry* NameStore::FindSpelled(std::string_view name, bool create, bool anyKind, Recent* recent,
                                                    uint64_t word) {
    const bool plain = anyKind || !caseSensitive_;
    // The upper-case spelling, eight characters at a time: a byte from 'a' to 'z' loses its 0x20
    // bit (the sums stay inside their bytes, and bytes from 0x80 up are left as they are).
    char up[kLongNameLength + 8];
    const size_t n = name.size();
    std::memcpy(up, name.data(), n);
    std::memset(up + n, 0, 8);
    uint64_t lowers = 0;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w = LoadWord(up + i);
        uint64_t seven = w & ~kHigh;
        uint64_t lower = (seven + 0x1F1F1F1F1F1F1F1Full) & ~(seven + 0x0505050505050505ull) & ~w & kHigh;
        lowers |= lower;
        w ^= lower >> 2;
        std::memcpy(up + i, &w, sizeof w);
    }
    const bool hasLower = lowers != 0;
    uint32_t hash = static_cast<uint32_t>(PaddedHash(up, n));
    std::string_view upper(up, n);
    std::string_view last = upper;
    Cell* slot = Slot(upper, hash);
    if (slot->entry) {
        NameEntry* e = &EntryAt(slot->entry - 1);
        if (plain) {
            if (recent) *recent = Recent{word, e};
            return e;
        }
        if (e->kind == kNameKeyword || e->kind == kNameOperator || e->kind == kNameRegister ||
            e->kind == kNameMnemonic)
            return e;
        if (!hasLower) return e;  // its own spelling is the upper-case one
    }
    if (caseSensitive_ && !anyKind) {
        last = name;
        if (hasLower) {
            hash = static_cast<uint32_t>(Hash(name));
            slot = Slot(name, hash);
            if (slot->entry) return &EntryAt(slot->entry - 1);
        }
    }
    if (!create) return nullptr;
    std::string_view stored;
    if (last.size() > NameEntry::kInlineName) {
        bool ok = true;
        stored = arena_.Copy(last, &ok);
        if (!ok) return nullptr;
    }
    NameEntry* e = NewEntry();
    if (!e) return nullptr;
    if (last.size() <= NameEntry::kInlineName) {
        std::memcpy(e->inlineName, last.data(), last.size());
        stored = std::string_view(e->inlineName, last.size());
    }
    e->name = stored;
    *slot = Cell{++count_, hash};
    if (recent) *recent = Recent{word, e};
    if (size_t{count_} * 2 > table_.size()) Grow();
    return e;
}

uint16_t NamesList::Add(NameEntry* e) {
    if (uint16_t i = IndexOf(e)) return i;
    entries_.push_back(e);
    return static_cast<uint16_t>(entries_.size() + 1);
}

uint16_t NamesList::IndexOf(const NameEntry* e) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == e) return static_cast<uint16_t>(i + 2);
    }
    return 0;
}

uint8_t SectionKindOfClass(uint16_t classIndex) {
    if (classIndex == kClassData) return kKindData;
    if (classIndex == kClassEeprom) return kKindEeprom;
    if (classIndex == kClassCrom) return kKindCrom;
    return kKindCode;
}

namespace {
void SetOnce(uint32_t* code, uint32_t value) {
    if (code && *code == 0) *code = value;
}
} // namespace

uint16_t ModuleTables::OpenSection(NameEntry* name, std::string_view written, uint16_t nameIndex,
                                   uint16_t classIndex, uint8_t attr, uint16_t address, uint32_t* messageCode) {
    for (size_t i = 0; i < sections.size(); ++i) {
        Section& s = sections[i];
        if (s.nameIndex != nameIndex || s.classIndex != classIndex) continue;
        uint16_t index = static_cast<uint16_t>(i + 1);
        if (!s.defined) {
            s.defined = true;
            s.attr = attr;
            s.address = address;
            return index;
        }
        if (s.attr == attr && s.address == address) return index;
        uint8_t base = attr & static_cast<uint8_t>(~0x1C);
        if (s.attr == (base | MakeAttr(0, kCombPrivate)) || s.attr == (base | MakeAttr(0, kCombComL)) ||
            s.attr == (base | MakeAttr(0, kCombComE)))
            continue;
        SetOnce(messageCode, 20);
        return 0;
    }
    Section s;
    s.name = std::string(written);
    s.nameEntry = name;
    s.defined = true;
    s.attr = attr;
    s.address = address;
    s.nameIndex = nameIndex;
    s.classIndex = classIndex;
    sections.push_back(s);
    return static_cast<uint16_t>(sections.size());
}

void ModuleTables::AssignBank(NameEntry* name, std::string_view written, uint16_t nameIndex, uint16_t classIndex,
                              uint32_t bank, const MachineDesc& machine, uint32_t* messageCode, bool localFree) {
    bool exists = false;
    if (classIndex == kClassCode) {
        exists = bank < machine.romBanks;
    } else {
        for (const RamRange& r : machine.ram) {
            if ((r.start >> 8) == bank) exists = true;
        }
    }
    if (!exists) {
        SetOnce(messageCode, 50);
        bank = 0;
    }
    for (Section& s : sections) {
        if (s.nameIndex != nameIndex || s.classIndex != classIndex) continue;
        if (s.defined && !(localFree && s.attr == MakeAttr(kAlignByte, kCombLocal))) {
            if (s.bank != bank) SetOnce(messageCode, 54);
        } else if (s.bank != kNoBank && s.bank != bank) {
            SetOnce(messageCode, 49);
        } else {
            s.bank = bank;
        }
        return;
    }
    Section s;
    s.name = std::string(written);
    s.nameEntry = name;
    s.defined = false;
    s.bank = bank;
    s.attr = MakeAttr(kAlignByte, kCombPrivate);
    s.nameIndex = nameIndex;
    s.classIndex = classIndex;
    sections.push_back(s);
}

void ModuleTables::SetBank(uint16_t index, uint32_t bank, uint32_t* messageCode) {
    if (!HasSection(index)) return;
    Section& s = section(index);
    if (s.bank == kNoBank) s.bank = bank;
    else if (s.bank != bank) SetOnce(messageCode, 49);
}

uint16_t ModuleTables::SourceFileIndex(std::string_view name) {
    for (size_t i = 0; i < sourceFiles.size(); ++i) {
        if (sourceFiles[i].size() == name.size() && sourceFiles[i] == name) return static_cast<uint16_t>(i + 1);
    }
    sourceFiles.emplace_back(name);
    return static_cast<uint16_t>(sourceFiles.size());
}

CallList& ModuleTables::CallListOf(uint16_t sec) {
    for (CallList& c : callLists) {
        if (c.section == sec) return c;
    }
    callLists.push_back(CallList{sec, {}});
    return callLists.back();
}

uint32_t CheckDataSpace(const MachineDesc& m, uint32_t address, uint32_t bank, bool absolute, uint32_t base) {
    uint32_t a = absolute ? address + base : address;
    if (a > 256) return 35;
    for (const RamRange& r : m.ram) {
        if ((r.start >> 8) != bank) continue;
        uint32_t full = absolute ? bank * 256 + a : r.start + a;
        if (full >= r.start && full <= static_cast<uint32_t>(r.end) + 1) return 0;
    }
    return 35;
}

uint32_t CheckCodeSpace(const MachineDesc& m, uint32_t address, uint32_t bank) {
    if (address >= 8193) return 36;
    uint32_t full = address + bank * 8192;
    if (full >= m.romStart && full <= m.romEnd + 1) return 0;
    return 36;
}

} // namespace mnemox
