// Instruction table and encoder for generated code.
#include "insttable.h"

#include <cstdlib>

#include "chipformat/chipformat.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "pools.h"

namespace binder {
namespace {

// A name's index is its number in enum Mnemonic, and MnemonicNumber takes the first name that the
// text starts with. A name must therefore stand before its own prefixes: with "add" ahead of
// "addm", every "addm" line would be read as "add".
constexpr const char* kMnemonicNames[kMnemonicCount] = {
    "ICNON", "tabrdc", "tabrdl", "swapa", "rrca", "addm", "andm", "adcm", "rlca", "subm", "reti",
    "xorm",  "cpla",   "swap",   "sbcm",  "halt", "siza", "sdza", "deca", "inca", "nop",  "clr",
    "ret",   "cpl",    "sub",    "add",   "xor",  "orm",  "and",  "mov",  "sza",  "sbc",  "adc",
    "inc",   "dec",    "siz",    "sdz",   "rla",  "rra",  "rlc",  "rrc",  "daa",  "set",  "jmp",
    "call",  "snz",    "or",     "rr",    "rl",   "sz",   "tabrd",
};

// Indexed by OperandKind, so the order must stay that of the enum; OperandKindName relies on
// kOpWdt2 being the last entry.
constexpr const char* kKindNames[] = {"", "a", "&1", "&2", "&3", "&4", "wdt", "wdt1", "wdt2"};

// Returns s.size() when only blanks are left, which is still a valid start for substr. p must not
// be past the end.
size_t SkipBlanks(std::string_view s, size_t p) {
    while (p < s.size() && IsBlank(s[p])) ++p;
    return p;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The hexadecimal number at p ("%x"); nullopt when none stands there.
std::optional<uint32_t> HexAt(std::string_view s, size_t p) {
    plat::U32Result r = plat::StrToU32(s.substr(p), 16);
    if (r.end == 0) return std::nullopt;
    return r.value;
}

// Takes a line of the form "name, bits, mask, mnemonic operands"; the first field is ignored. From
// "x, 2300, FF00, mov a, &2" come bits 0x2300, mask 0xFF00, kMov, kOpA and kOpField2. A line with
// fewer than three commas, or without a number in either hexadecimal field, adds no entry.
void ParseMnemonicLine(std::string_view line, std::vector<InstructionEntry>& out) {
    size_t c1 = line.find(',');
    if (c1 == std::string_view::npos) return;
    auto bits = HexAt(line, SkipBlanks(line, c1 + 1));
    size_t c2 = line.find(',', c1 + 1);
    if (!bits || c2 == std::string_view::npos) return;
    auto mask = HexAt(line, SkipBlanks(line, c2 + 1));
    size_t c3 = line.find(',', c2 + 1);
    if (!mask || c3 == std::string_view::npos) return;
    InstructionEntry e;
    e.bits = static_cast<uint16_t>(*bits);
    e.mask = static_cast<uint16_t>(*mask);
    size_t p = SkipBlanks(line, c3 + 1);
    // An unknown mnemonic gives kIcNon, and the entry is still added.
    e.mnemonic = InstructionTable::MnemonicNumber(line.substr(p));
    while (p < line.size() && IsLetter(line[p])) ++p;
    if (p < line.size() && IsBlank(line[p])) {
        p = SkipBlanks(line, p);
        e.kind1 = InstructionTable::OperandKindOf(line.substr(p));
        // The second operand is taken only when a blank follows the comma: "a, &2" sets kind2,
        // "a,&2" leaves it kOpNone.
        size_t comma = line.find(',', p);
        if (comma != std::string_view::npos && comma + 1 < line.size() && IsBlank(line[comma + 1]))
            e.kind2 = InstructionTable::OperandKindOf(line.substr(SkipBlanks(line, comma + 1)));
    }
    out.push_back(e);
}

} // namespace

// The result 0 stands both for a match of "ICNON" and for no match; only *length tells them apart,
// 5 against 0.
int32_t InstructionTable::MnemonicNumber(std::string_view text, size_t* length) {
    for (int32_t i = 0; i < kMnemonicCount; ++i) {
        if (plat::IStartsWith(text, kMnemonicNames[i])) {
            if (length) *length = std::string_view(kMnemonicNames[i]).size();
            return i;
        }
    }
    if (length) *length = 0;
    return kIcNon;
}

int32_t InstructionTable::OperandKindOf(std::string_view text, int32_t current) {
    static const struct {
        const char* text;
        int32_t kind;
    } kOrder[] = {{"a", kOpA},       {"wdt1", kOpWdt1},   {"wdt2", kOpWdt2},   {"wdt", kOpWdt},
                  {"&1", kOpField1}, {"&2", kOpField2}, {"&3", kOpField3}, {"&4", kOpField4}};
    // The first hit wins, so "wdt1" and "wdt2" are tried before "wdt", which is a prefix of both.
    for (const auto& k : kOrder)
        if (plat::IStartsWith(text, k.text)) return k.kind;
    return current;
}

std::string InstructionTable::MnemonicName(int32_t mnemonic) {
    if (mnemonic < 0 || mnemonic >= kMnemonicCount) return {};
    return kMnemonicNames[mnemonic];
}

std::string InstructionTable::OperandKindName(int32_t kind) {
    if (kind < 0 || kind > kOpWdt2) return {};
    return kKindNames[kind];
}

void InstructionTable::Clear() {
    entries_.clear();
    patterns_ = StandardPatterns{};
    width_ = 0;
}

void InstructionTable::LoadText(std::string_view text) {
    Clear();
    // A line is read into a 128-byte buffer: the rest of a longer line is dropped.
    const chipformat::SectionLineRules rules{.cut = 127};
    for (std::string_view line : chipformat::ReadSectionLines(text, "%microcomputer", rules)) {
        // The third field of the "rom" line is the code word mask: 3FFF gives a width of 14. An
        // unreadable mask gives 0, and a later "rom" line with enough fields replaces the width.
        if (!plat::IStartsWith(line, "rom")) continue;
        size_t c1 = line.find(',');
        size_t c2 = c1 == std::string_view::npos ? c1 : line.find(',', c1 + 1);
        if (c2 != std::string_view::npos) {
            auto mask = HexAt(line, SkipBlanks(line, c2 + 1));
            width_ = mask ? BitCount(*mask) : 0;
        }
    }
    for (std::string_view line : chipformat::ReadSectionLines(text, "%mnemonic", rules)) ParseMnemonicLine(line, entries_);
    // Must follow the mnemonic lines, because the patterns are encoded from entries_.
    ComputeStandardPatterns({}, false);
}

bool InstructionTable::Load(const std::string& path) {
    auto bytes = plat::ReadFileBytes(path);
    // Returns before LoadText clears anything, so a failed read keeps the previous table.
    if (!bytes) return false;
    LoadText(*bytes);
    return true;
}

// Searches backwards so that a later line overrides an earlier one. The pointer goes into entries_
// and is no longer valid after Add, LoadText or Clear.
const InstructionEntry* InstructionTable::Find(int32_t mnemonic, int32_t kind1, int32_t kind2) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->mnemonic == mnemonic && it->kind1 == kind1 && it->kind2 == kind2) return &*it;
    return nullptr;
}

InstructionEntry InstructionTable::Encode(int32_t mnemonic, int32_t kind1, int32_t kind2, uint32_t value,
                                          const std::vector<FixupMethod>& methods) const {
    const InstructionEntry* found = Find(mnemonic, kind1, kind2);
    if (!found) return InstructionEntry{};
    InstructionEntry e = *found;
    if (value == 0) return e;
    int field = 0;
    auto either = [&](int32_t k) { return kind1 == k || kind2 == k; };
    // When both operands are fields, the higher field number wins, since each test overwrites the
    // one before.
    if (either(kOpField1)) field = 1;
    if (either(kOpField2)) field = 2;
    if (either(kOpField3)) field = 3;
    if (either(kOpField4)) field = 4;
    // The bits that the mask does not fix: mask 0xFF00 leaves 0x00FF open. Operand bits outside it
    // are dropped, so a value cannot change the opcode.
    uint32_t open = static_cast<uint32_t>(~e.mask) & 0xFFFF;
    uint32_t word = e.bits;
    if (!methods.empty()) {
        for (const FixupMethod& m : methods) {
            if (m.id != field) continue;
            for (const FixupBitField& f : m.fields) {
                if (f.source >= 32 || f.dest >= 32) continue;
                // The mask counts from the source bit. With mask 1, source 7 and dest 14, value
                // 0x80 yields 0x80, which moves left by 7 to 0x4000. The 64-bit type keeps high
                // bits from being lost before the shift.
                uint64_t piece = (static_cast<uint64_t>(f.mask) << f.source) & value;
                if (f.source >= f.dest)
                    piece >>= (f.source - f.dest);
                else
                    piece <<= (f.dest - f.source);
                word |= static_cast<uint32_t>(piece) & open;
            }
        }
    } else {
        // Without methods the value goes in unshifted: bits 0x2300, mask 0xFF00 and value 0x85
        // give 0x2385.
        word |= value & open;
    }
    e.bits = static_cast<uint16_t>(word);
    return e;
}

void InstructionTable::ComputeStandardPatterns(const std::vector<FixupMethod>& methods, bool extendedOperands) {
    uint32_t bankPointer = extendedOperands ? 11 : 4;
    StandardPatterns& p = patterns_;
    // Value 0 leaves the plain opcode. Patterns with an address carry it in bits, but their mask
    // remains the table entry's and does not cover it. An instruction absent from the table gives
    // an all-zero pattern.
    p.call = Encode(kCall, kOpField3, kOpNone, 0, methods);
    p.clrBankPointer = Encode(kClr, kOpField1, kOpNone, bankPointer, methods);
    p.movBankPointer = Encode(kMov, kOpField1, kOpA, bankPointer, methods);
    p.movAImmediate = Encode(kMov, kOpA, kOpField2, 0, methods);
    p.movARam = Encode(kMov, kOpA, kOpField1, 0, methods);
    p.setBit = Encode(kSet, kOpField4, kOpNone, 0, methods);
    p.jmp = Encode(kJmp, kOpField3, kOpNone, 0, methods);
    p.nop = Encode(kNop, kOpNone, kOpNone, 0, methods);
    p.tabrdc = Encode(kTabrdc, kOpField1, kOpNone, 5, methods);
    p.ret = Encode(kRet, kOpNone, kOpNone, 0, methods);
    p.addmA = Encode(kAddm, kOpA, kOpField1, 6, methods);
}

std::optional<std::string> FindChipFormatFile(std::string_view chip) { return FindChipFile(chip, ".fmt"); }

std::optional<std::string> FindChipFile(std::string_view chip, std::string_view extension) {
    // A chip name comes from a command line or an object file: it must name a file, not a path.
    if (chip.empty() || chip.find('/') != std::string_view::npos || chip.find('\\') != std::string_view::npos ||
        chip.find("..") != std::string_view::npos)
        return std::nullopt;
    const char* cfg = std::getenv("QXCFG");
    std::vector<std::string> dirs = plat::SplitPathList(cfg ? cfg : "");
    // Added last, so a file in a QXCFG folder takes precedence over the bundled one, which still
    // serves when QXCFG is unset.
    dirs.push_back(plat::BundledChipDir());
    std::string name = std::string(chip) + std::string(extension);
    for (const std::string& dir : dirs)
        if (auto f = plat::FindNoCase(dir, name); f && plat::FileExists(*f)) return f;
    return std::nullopt;
}

} // namespace binder
