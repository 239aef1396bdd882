// Const data of C links.
//
// Without table-read mode the constant data are return-with-value words packed into one table:
// a computed-jump word (ADDM A,[PCL]) opens every page of 256 words, and the data word whose
// place it takes is kept in the read routine instead, so that pointer value 8000H + n still names
// data word n. The routine jumps to the page's first word with the pointer's low byte in A.
//
// In table-read mode:
// A pointer to constant data holds, in its high byte, bit 7 set (program memory), the page value
// v (bits 1-6) and bit 8 of the byte offset in the page; its low byte the rest of that offset. The
// page value is the page's distance from a base page when all pages lie within 64 of each other,
// else its index in the table of pages in use; the read routine turns it back into the page for
// the table pointer (TBHP) with the few instructions that suit where the pages lie.
#include "constdata.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "allocate.h"
#include "combine.h"
#include "fixups.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "platform/text.h"
#include "steps.h"
#include "targets.h"

namespace binder {
namespace {

constexpr uint32_t kBankWords = 8192;
constexpr uint32_t kPageWords = 256;
constexpr uint32_t kBankPages = kBankWords / kPageWords;

bool ReturnTableMode(const LinkState& ls) { return ls.cLink() && !ls.tableReadMode(); }
bool IsCrom(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classCrom); }
bool Placed(const Section& s) { return (s.allocFlags & kAllocPlaced) != 0; }
bool Extended(const LinkState& ls) { return (ls.flags2 & kFlag2ExtendedOperands) != 0; }
uint32_t W(const LinkState& ls) { return ls.BytesPerWordOr1(); }
uint64_t BankBytes(const LinkState& ls) { return uint64_t{W(ls)} * kBankWords; }
uint64_t PageBytes(const LinkState& ls) { return uint64_t{W(ls)} * kPageWords; }
uint64_t Linear(const LinkState& ls, const Section& s) {
    return uint64_t{s.bank == kBankUnassigned ? 0u : s.bank} * BankBytes(ls) + s.start;
}

uint32_t AlignmentWords(int code) {
    switch (code) {
    case 2: return 2;
    case 3: return 16;
    case 4: return 256;
    default: return 1;
    }
}

// The routine's length in words, from where the constant pages lie (and 3 without constant data).
uint32_t RoutineWords(const LinkState& ls, bool copyStep) {
    const ConstPages& cp = ls.constPages;
    uint32_t count;
    if (!(ls.flags2 & kFlag2CromPresent) || !cp.any) {
        count = 3;
    } else {
        uint32_t lo = cp.lowPage / kBankPages, hi = cp.highPage / kBankPages;
        if (hi <= 1 || (lo >= 2 && hi <= 3) || (lo >= 6 && hi <= 7)) count = 16;
        else if (hi - lo < 2) count = 17;
        else if (cp.highPage - cp.lowPage < 64) count = 18;
        else count = 2 * static_cast<uint32_t>(cp.pages.size()) + 19;
        if (cp.pages.size() == 1 && cp.highEnd / 256 == cp.lowStart / 256) count -= 2;
    }
    if (!Extended(ls) && (ls.memoryKind == 2 || ls.memoryKind == 3)) count += ls.memoryKind;
    if (copyStep) count += 2;
    return count;
}

// ---- the pseudo pointers ----

struct Registers {
    uint32_t p = 0x01, q = 0x01, i = 0x00, h = 0x07, b = 0x04;
    uint32_t bankBit0 = 5;
    bool copyStep = false;
};

// The location of a pseudo pointer: its section's bank and start (the symbol's offset is not added).
bool PseudoPointer(const LinkState& ls, const char* name, uint32_t* at) {
    for (const auto& m : ls.modules)
        for (const auto& g : m->publicGroups)
            for (const auto& p : g->publics)
                if (p->name == name) {
                    const Section* s = SectionByLocalIndex(*m, g->sectionIndex);
                    if (!s) return false;
                    *at = (s->bank == kBankUnassigned ? 0u : s->bank) * 256u + s->start;
                    return true;
                }
    return false;
}

Registers RoutineRegisters(const LinkState& ls) {
    Registers r;
    bool extended = Extended(ls);
    bool wide = ls.memoryKind == 2 || ls.memoryKind == 3;
    if (extended) {
        r = {0x03, 0x03, 0x02, 0x04, 0x0B, 0, false};
    } else if (wide) {
        r = {0x03, 0x03, 0x02, static_cast<uint32_t>((ls.flags & kFlagTabrd) ? 0x01 : 0x07), 0x04, 5, false};
    } else {
        r.h = (ls.flags & kFlagTabrd) ? 0x03 : 0x07;
    }
    bool single = !extended && !wide;
    uint32_t mp0 = 0, mp1 = 0;
    bool has0 = PseudoPointer(ls, "pseudo_mp0", &mp0), has1 = PseudoPointer(ls, "pseudo_mp1", &mp1);
    if (single) {
        if (has0) r.p = mp0;
        if (has1) r.h = mp1;
        r.copyStep = has0;
    } else {
        if (has0) r.h = mp0;
        if (has1) r.p = mp1;
        r.copyStep = has1;
    }
    return r;
}

// ---- placement ----

// Free stretches of the ROM as linear byte addresses.
std::vector<std::pair<uint64_t, uint64_t>> FreeRom(const LinkState& ls) {
    std::vector<std::pair<uint64_t, uint64_t>> free;
    for (const BankGroup& g : ls.romGroups) {
        if (g.size == 0) continue;
        uint64_t base = uint64_t{g.bank} * BankBytes(ls);
        uint64_t cur = base + g.startOffset, end = base + g.startOffset + g.size;  // end exclusive
        for (const PlacedPiece& p : g.pieces) {
            if (p.length == 0) continue;
            uint64_t ps = base + p.start, pe = ps + p.length;
            if (ps > cur) free.emplace_back(cur, std::min(ps, end));
            cur = std::max(cur, pe);
        }
        if (cur < end) free.emplace_back(cur, end);
    }
    // Stretches that meet at a bank boundary form one.
    std::vector<std::pair<uint64_t, uint64_t>> joined;
    for (const auto& f : free) {
        if (!joined.empty() && joined.back().second == f.first) joined.back().second = f.second;
        else joined.push_back(f);
    }
    return joined;
}

// Marks the section's bytes in every bank it covers (fatal 1036 outside the banks, 1037 on an
// overlap, as for any absolute section).
void RecordConstPieces(LinkState& ls, Module* m, Section& s) {
    uint64_t first = Linear(ls, s), last = first + s.length - 1;
    for (uint64_t bank = first / BankBytes(ls); bank <= last / BankBytes(ls); ++bank) {
        uint64_t base = bank * BankBytes(ls);
        uint64_t from = std::max(first, base), to = std::min(last, base + BankBytes(ls) - 1);
        BankGroup* g = nullptr;
        for (BankGroup& c : ls.romGroups)
            if (c.bank == bank) g = &c;
        if (!g) Fatal(ls, 1036, {LocalSectionName(s), static_cast<uint32_t>(bank), static_cast<uint32_t>((from - base) / W(ls)),
                                 static_cast<uint32_t>(s.length / W(ls))});
        PlacedPiece piece{static_cast<uint32_t>(from - base), static_cast<uint16_t>(to - from + 1), m, &s};
        for (const PlacedPiece& p : g->pieces)
            if (p.length != 0 && p.start <= piece.start + piece.length - 1 && piece.start <= p.start + p.length - 1)
                Fatal(ls, 1037, {LocalSectionName(s), ModuleFileForMessages(ls, m),
                                 p.section ? LocalSectionName(*p.section) : "", ModuleFileForMessages(ls, p.module)});
        auto at = std::upper_bound(g->pieces.begin(), g->pieces.end(), piece.start,
                                   [](uint32_t v, const PlacedPiece& q) { return v < q.start; });
        g->pieces.insert(at, piece);
    }
}

// Best fit inside [low, high] (linear bytes); the section may run across a bank boundary.
bool PlaceInLinearRange(LinkState& ls, Module* m, Section& s, uint64_t low, uint64_t high, uint64_t* largest) {
    uint64_t align = uint64_t{AlignmentWords(s.alignment())} * W(ls);
    bool found = false;
    uint64_t best = 0, bestFree = 0;
    for (const auto& [fs, fe] : FreeRom(ls)) {
        uint64_t from = std::max(fs, low), to = std::min(fe, high + 1);
        if (from >= to) continue;
        uint64_t cand = (from + align - 1) / align * align;
        if (cand >= to) continue;
        uint64_t size = to - cand;
        *largest = std::max(*largest, size);
        if (size >= s.length && (!found || size < bestFree)) {
            found = true;
            best = cand;
            bestFree = size;
        }
    }
    if (!found) return false;
    s.allocFlags |= kAllocPlaced;
    s.bank = static_cast<uint16_t>(best / BankBytes(ls));
    s.start = static_cast<uint32_t>(best % BankBytes(ls));
    if (s.length != 0) {
        AddConstPages(ls, s);
        RecordConstPieces(ls, m, s);
    }
    return true;
}

} // namespace

bool PlaceConstInRange(LinkState& ls, Module* m, Section& s, uint64_t low, uint64_t high, uint64_t* largest) {
    uint64_t met = 0;
    return PlaceInLinearRange(ls, m, s, low, high, largest ? largest : &met);
}

namespace {

// Windows near the pages in use, tried in order until one holds the section.
void PlaceConstNearPages(LinkState& ls) {
    uint64_t P = PageBytes(ls);
    for (const auto& mp : ls.modules) {
        for (const auto& sp : mp->sections) {
            Section& s = *sp;
            if (!IsCrom(ls, s) || IsDead(s) || s.alignment() == 0 || s.isMember() || Placed(s)) continue;
            const ConstPages& cp = ls.constPages;
            uint64_t a = cp.lowStart, b = cp.highEnd;
            uint64_t lp = cp.lowPage, hp = cp.highPage, g1 = lp / kBankPages, g2 = hp / kBankPages;
            uint64_t hb = uint64_t{s.highest} * W(ls) + W(ls) - 1;
            uint64_t h = ((uint64_t{s.highest} + 1) / P) * 2;
            auto cut = [&](uint64_t v) { return std::min(v, hb); };
            std::vector<std::pair<uint64_t, uint64_t>> windows;
            // All the data in one 256-byte window lets the routine leave the high byte alone.
            if (a / 256 == b / 256) windows.emplace_back(a / 256 * 256, a / 256 * 256 + 255);
            if (g1 == g2) {
                uint64_t e = std::min((g2 / 2 + 1) * 64, h);
                if (g1 <= 1) windows.emplace_back(0, e * P - 1);
                else if (g1 <= 3) windows.emplace_back(64 * P, e * P - 1);
                else if (g1 == 6 || g1 == 7) windows.emplace_back(192 * P, e * P - 1);
                else {
                    windows.emplace_back((g1 - 1) * kBankPages * P, cut((g2 + 1) * kBankPages * P - 1));
                    windows.emplace_back(g1 * kBankPages * P, cut((g2 + 2) * kBankPages * P - 1));
                }
            }
            if (g2 == g1 + 1) windows.emplace_back(g1 * kBankPages * P, cut((g2 + 1) * kBankPages * P - 1));
            windows.emplace_back(hp >= 63 ? (hp - 63) * P : 0, cut((lp + 64) * P - 1));
            windows.emplace_back(0, cut(256 * P - 1));
            uint64_t largest = 0;
            bool placed = false;
            for (const auto& [lo, hi] : windows)
                if (lo <= hi && PlaceInLinearRange(ls, mp.get(), s, lo, hi, &largest)) {
                    placed = true;
                    break;
                }
            if (!placed)
                Fatal(ls, 1038, {"ROM", "", static_cast<uint32_t>(largest / 2), LocalSectionName(s),
                                 static_cast<uint32_t>(s.length / 2), ModuleFileForMessages(ls, mp.get())});
        }
    }
}

Public* TranslatePublic(const LinkState& ls, const char* name) {
    if (!ls.translateModule) return nullptr;
    for (const auto& g : ls.translateModule->publicGroups)
        for (const auto& p : g->publics)
            if (p->name == name) return p.get();
    return nullptr;
}

// ---- the routine ----

class RoutineWriter {
public:
    RoutineWriter(LinkState& ls, Section& s) : ls_(ls), s_(s) {}

    void Word(int32_t mnemonic, int32_t kind1, int32_t kind2, uint32_t value) {
        static const std::vector<FixupMethod> kNone;
        const std::vector<FixupMethod>& methods = ls_.referenceModule ? ls_.referenceModule->fixupMethods : kNone;
        // The chip's read instruction may be written "tabrd"; else its "tabrdc" form serves.
        if (mnemonic == kTabrd && !ls_.instructions.Find(kTabrd, kind1, kind2)) mnemonic = kTabrdc;
        words_.push_back(ls_.instructions.Encode(mnemonic, kind1, kind2, value, methods).bits);
    }
    void Mem(int32_t mnemonic, uint32_t m) { Word(mnemonic, kOpField1, kOpNone, m); }
    void MovAFrom(uint32_t m) { Word(kMov, kOpA, kOpField1, m); }
    void MovToFromA(uint32_t m) { Word(kMov, kOpField1, kOpA, m); }
    void Imm(int32_t mnemonic, uint32_t v) { Word(mnemonic, kOpA, kOpField2, v & 0xFF); }
    void Bit(int32_t mnemonic, uint32_t m, uint32_t b) { Word(mnemonic, kOpField4, kOpNone, m * 8 + b); }
    void Jmp(uint32_t x) { Word(kJmp, kOpField3, kOpNone, x); }
    void Ret() { Word(kRet, kOpNone, kOpNone, 0); }
    void Raw(uint16_t word) { words_.push_back(word); }
    uint32_t Here() const { return static_cast<uint32_t>(words_.size()); }
    uint32_t Base() const { return s_.start / ls_.BytesPerWordOr1(); }
    const std::vector<uint16_t>& words() const { return words_; }

private:
    LinkState& ls_;
    Section& s_;
    std::vector<uint16_t> words_;
};

void BankSetup(const LinkState& ls, RoutineWriter& w, const Registers& r, const Section& s) {
    if (Extended(ls)) return;
    if (ls.memoryKind == 3) {
        w.MovAFrom(r.h);
        w.Imm(kOr, static_cast<uint32_t>(s.bank == kBankUnassigned ? 0 : s.bank) << 5);
        w.MovToFromA(r.b);
    } else if (ls.memoryKind == 2) {
        w.MovAFrom(r.h);
        w.MovToFromA(r.b);
    }
}

void CopyStep(RoutineWriter& w, const Registers& r) {
    if (!r.copyStep) return;
    w.MovAFrom(r.p);
    w.MovToFromA(r.q);
}

// No constant data in ROM: the pointer always names RAM.
void VariantA(const LinkState& ls, RoutineWriter& w, const Registers& r, const Section& s) {
    w.Mem(kInc, r.p);
    BankSetup(ls, w, r, s);
    CopyStep(w, r);
    w.MovAFrom(r.i);
    w.Ret();
}

// Table-read mode: RAM through indirect addressing, ROM through the table-read instruction.
void VariantE(LinkState& ls, RoutineWriter& w, const Registers& r, const Section& s) {
    const ConstPages& cp = ls.constPages;
    w.Mem(kInc, r.p);
    bool onePage = cp.pages.size() == 1 && cp.highEnd / 256 == cp.lowStart / 256;
    if (onePage) {
        if (Public* p = TranslatePublic(ls, "_Crom2Prom")) p->value = 1;
    } else {
        w.Bit(kSz, 0x0A, 2);
        w.Mem(kInc, r.h);
    }
    uint32_t e = w.Here();
    w.Bit(kSz, r.h, 7);
    uint32_t setup = Extended(ls) ? 0 : ls.memoryKind == 3 ? 3 : ls.memoryKind == 2 ? 2 : 0;
    uint32_t rom = e + 4 + (r.copyStep ? 2 : 0) + setup;
    w.Jmp(w.Base() + rom);
    CopyStep(w, r);
    if (setup) BankSetup(ls, w, r, s);
    w.MovAFrom(r.i);
    w.Ret();
    uint32_t lo = cp.lowPage / kBankPages, hi = cp.highPage / kBankPages;
    if (hi <= 1) {
        w.Mem(kRrca, r.h);
        w.Imm(kAnd, 0x3F);
    } else if (lo >= 2 && hi <= 3) {
        w.Mem(kRrca, r.h);
        w.Imm(kAnd, 0x7F);
    } else if (lo >= 6 && hi <= 7) {
        w.Mem(kRrca, r.h);
        w.Imm(kOr, 0x80);
    } else if (lo >= 1 && hi <= 2) {
        w.Mem(kRra, r.h);
        w.Imm(kAdd, 0x60);
        w.Imm(kAnd, 0x7F);
    } else if (lo >= 3 && hi <= 4) {
        w.MovAFrom(r.h);
        w.Imm(kSub, 0xC0);
        w.Mem(kRrc, 0x05);
    } else if (lo >= 4 && hi <= 5) {
        w.Mem(kRrca, r.h);
        w.Imm(kAnd, 0x3F);
        w.Imm(kOr, 0x80);
    } else if (lo >= 5 && hi <= 6) {
        w.Mem(kRra, r.h);
        w.Imm(kAdd, 0x60);
        w.Imm(kOr, 0x80);
    } else if (cp.highPage - cp.lowPage < 64) {
        w.Mem(kRrca, r.h);
        w.Imm(kAnd, 0x3F);
        w.Imm(kAdd, cp.lowPage);
    } else {
        // A computed jump into one pair per page of the table.
        w.Mem(kRrca, r.h);
        w.Imm(kAnd, 0x3F);
        w.Mem(kRl, 0x05);
        w.Word(kAddm, kOpA, kOpField1, 0x06);
        uint32_t z = rom + 4 + 2 * static_cast<uint32_t>(cp.pages.size());
        for (uint32_t p : cp.pages) {
            w.Imm(kMov, p);
            w.Jmp(w.Base() + z);
        }
    }
    w.MovToFromA(ls.tbhp);
    if (hi - lo > 1) w.Mem(kRrca, r.h);
    w.Mem(kRrca, r.p);
    w.MovToFromA(0x07);
    w.Mem(kTabrd, 0x05);
    w.Bit(kSz, 0x0A, 0);
    w.MovAFrom(0x08);
    w.Ret();
}

// ---- the return table ----

bool TableLeader(const LinkState& ls, const Section& s) {
    return IsCrom(ls, s) && !IsDead(s) && !s.isMember() && s.alignment() != 0;
}

bool LeadsInTable(const ReturnTable& t, const Section* s) {
    return std::any_of(t.leaders.begin(), t.leaders.end(), [&](const ReturnTable::Leader& e) { return e.section == s; });
}

// The relocatable constant leaders in module order, each with the word where its data begin.
ReturnTable GatherReturnTable(const LinkState& ls) {
    ReturnTable t;
    if (!ReturnTableMode(ls) || !(ls.flags2 & kFlag2CromPresent)) return t;
    for (const auto& m : ls.modules)
        for (const auto& sp : m->sections)
            if (TableLeader(ls, *sp)) {
                t.leaders.push_back({sp.get(), t.words});
                t.words += (sp->length + W(ls) - 1) / W(ls);
            }
    return t;
}

// Words of the packed table: a computed-jump word in front, the displaced words kept apart.
uint32_t PackedWords(uint32_t words) { return words == 0 ? 0 : words % kPageWords ? words + 1 : words; }
// Where data word n stands in the packed table (its page's displaced word: none).
uint32_t PackedPosition(uint32_t n) { return n + 1; }
bool ShortTable(uint32_t words) { return PackedWords(words) < kPageWords; }

// Return-table mode: the pointer's bit 7 of its high byte tells ROM from RAM; RAM is read through
// indirect addressing, ROM by a jump to the page's computed-jump word with the low byte in A.
void ReturnTableRoutine(LinkState& ls, RoutineWriter& w, const Registers& r, const Section& s, uint32_t words,
                        const Section* table, const std::vector<uint16_t>& overflow) {
    uint32_t packed = PackedWords(words);
    uint64_t length = uint64_t{packed} * W(ls);
    bool banked = ls.memoryKind == 1 || ls.memoryKind == 3;
    uint32_t setup = ls.memoryKind == 3 ? 3 : ls.memoryKind == 2 ? 2 : 0;
    uint32_t copy = r.copyStep ? 2 : 0;
    uint32_t tableBank = table && table->bank != kBankUnassigned ? table->bank : 0;
    uint32_t c = table ? table->start / W(ls) : 0;
    auto bankBits = [&](uint32_t bank) {
        for (uint32_t b = 0; b < 3; ++b) w.Bit((bank >> b) & 1 ? kSet : kClr, r.b, 5 + b);
    };
    auto ramPart = [&](uint32_t rom) {
        w.Jmp(w.Base() + rom);
        CopyStep(w, r);
        BankSetup(ls, w, r, s);
        w.MovAFrom(r.i);
        w.Ret();
    };
    auto pageEntry = [&](uint32_t page) {
        w.MovAFrom(r.p);
        w.Jmp((c + kPageWords * page) % kBankWords);
    };
    w.Mem(kInc, r.p);
    if (ShortTable(words)) {
        w.Bit(kSz, r.h, 7);
        ramPart(w.Here() + 3 + copy + setup);
        if (banked) bankBits(tableBank);
        pageEntry(0);
        return;
    }
    w.Bit(kSz, 0x0A, 2);
    w.Mem(kInc, r.h);
    w.Bit(kSz, r.h, 7);
    ramPart(w.Here() + 3 + copy + setup);
    // A low byte of FFH is the page's displaced word, kept here in page order.
    uint32_t h = static_cast<uint32_t>(overflow.size());
    uint32_t y = w.Here() + 5 + h;
    w.Mem(kSiza, r.p);
    w.Jmp(w.Base() + y);
    w.MovAFrom(r.h);
    w.Imm(kAnd, 0x7F);
    w.Word(kAddm, kOpA, kOpField1, 0x06);
    for (uint16_t word : overflow) w.Raw(word);
    uint32_t pages = static_cast<uint32_t>((length - 2) / (uint64_t{kPageWords} * W(ls))) + 1;
    if (!banked || length < uint64_t{kBankWords} * W(ls)) {
        if (banked) bankBits(tableBank);
        w.Bit(kClr, 0x0A, 0);
        w.Mem(kRlca, r.h);
        w.Word(kAddm, kOpA, kOpField1, 0x06);
        for (uint32_t k = 0; k < pages; ++k) pageEntry(k);
        return;
    }
    if (length >= uint64_t{4} * kBankWords * W(ls)) return;  // refused by the placement
    // One group of 32 pages per bank, chosen by bits 5 and 6 of the page.
    if (length < uint64_t{2} * kBankWords * W(ls)) {
        w.Bit(kSz, r.h, 5);
        w.Jmp(w.Base() + y + 72);
    } else {
        w.Bit(kSz, r.h, 6);
        w.Jmp(w.Base() + y + 144);
        w.Bit(kSz, r.h, 5);
        w.Jmp(w.Base() + y + 74);
    }
    for (uint32_t j = 0; j < pages; ++j) {
        if (j % kBankPages == 0) {
            uint32_t t = j / kBankPages;
            if (t == 2 && (pages - 1) / kBankPages * kBankPages >= 96) {
                w.Bit(kSz, r.h, 5);
                w.Jmp(w.Base() + y + 216);
            }
            bankBits(tableBank + t);
            w.Mem(kRla, r.h);
            w.Imm(kAnd, 0x3E);
            w.Word(kAddm, kOpA, kOpField1, 0x06);
        }
        pageEntry(j);
    }
}

// The routine's length in bytes for a table of that many data words (the words it writes do not
// depend on where the table and the routine lie).
uint32_t ReturnTableRoutineBytes(LinkState& ls, uint32_t words) {
    Section dummy;
    dummy.start = 0;
    RoutineWriter w(ls, dummy);
    std::vector<uint16_t> overflow(words / kPageWords, 0);
    ReturnTableRoutine(ls, w, RoutineRegisters(ls), dummy, words, nullptr, overflow);
    return static_cast<uint32_t>(w.words().size()) * W(ls);
}

// A section longer than one bank's free space: a run that begins in a bank holding nothing yet
// and goes on into the banks after it (best fit; the earlier wins a tie).
bool PlaceAcrossBanks(LinkState& ls, Module* m, Section& s) {
    std::vector<BankGroup>& groups = ls.romGroups;
    uint64_t align = uint64_t{AlignmentWords(s.alignment())} * W(ls);
    bool found = false;
    size_t bestGroup = 0;
    uint64_t bestStart = 0, bestRun = 0, largest = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const BankGroup& g = groups[gi];
        if (!g.pieces.empty() || g.size == 0 || (g.flags & 0x80)) continue;
        uint64_t end = uint64_t{g.startOffset} + g.size;
        uint64_t cand = (uint64_t{g.startOffset} + align - 1) / align * align;
        if (cand >= end) continue;
        uint64_t run = end - cand;
        for (size_t gj = gi + 1; gj < groups.size(); ++gj) {
            const BankGroup& next = groups[gj];
            if (next.bank != groups[gj - 1].bank + 1 || (next.flags & 0x80)) break;
            run += next.pieces.empty() ? next.size : next.pieces.front().start > next.startOffset ? next.pieces.front().start - next.startOffset : 0;
            largest = std::max(largest, run);
            if (run >= s.length && (!found || run < bestRun)) {
                found = true;
                bestGroup = gi;
                bestStart = cand;
                bestRun = run;
            }
            if (!next.pieces.empty()) break;
        }
    }
    ls.largestFree = static_cast<uint32_t>(std::max<uint64_t>(largest, ls.largestFree));
    if (!found) return false;
    s.bank = groups[bestGroup].bank;
    s.start = static_cast<uint32_t>(bestStart);
    s.allocFlags |= kAllocPlaced;
    uint64_t left = s.length;
    for (size_t gi = bestGroup; left > 0 && gi < groups.size(); ++gi) {
        BankGroup& g = groups[gi];
        uint64_t from = gi == bestGroup ? bestStart : g.startOffset;
        uint64_t take = std::min<uint64_t>(left, uint64_t{g.startOffset} + g.size - from);
        PlacedPiece piece{static_cast<uint32_t>(from), static_cast<uint16_t>(take), m, &s};
        auto at = std::upper_bound(g.pieces.begin(), g.pieces.end(), piece.start,
                                   [](uint32_t v, const PlacedPiece& q) { return v < q.start; });
        g.pieces.insert(at, piece);
        left -= take;
    }
    return true;
}

// Places the packed table as one section at its first leader (in the bank one of the leaders
// was given, if any); the other leaders take their places inside it.
void PlaceReturnTable(LinkState& ls) {
    ls.returnTable = GatherReturnTable(ls);
    const ReturnTable& t = ls.returnTable;
    if (t.words == 0) return;
    Section& first = *t.leaders.front().section;
    Module* m = first.module;
    for (const auto& [leader, at] : t.leaders)
        if (first.bank == kBankUnassigned && leader->bank != kBankUnassigned) first.bank = leader->bank;
    uint32_t packed = PackedWords(t.words);
    uint64_t bytes = uint64_t{packed} * W(ls);
    bool banked = ls.memoryKind == 1 || ls.memoryKind == 3;
    uint64_t bank = uint64_t{kBankWords} * W(ls);
    // Computed jumps stay inside their page: a short table keeps to one page, a long one starts
    // on a page.
    first.attributes = static_cast<uint8_t>((first.attributes & 0x1F) | ((ShortTable(t.words) ? 5 : 4) << 5));
    first.length = first.lengthRead = static_cast<uint16_t>(std::min<uint64_t>(bytes, 0xFFFF));
    if (bytes > 0xFFFF || (banked && bytes >= 4 * bank) || (bytes > bank && !banked))
        Fatal(ls, 1038, {"ROM", "", static_cast<uint32_t>(bank / W(ls)), LocalSectionName(first), packed,
                         ModuleFileForMessages(ls, m)});
    if (bytes <= bank) {
        // One bank holds the whole table (the routine selects one bank for it).
        PlaceSection(ls, m, first, first.bank == kBankUnassigned ? kBankAny : kBankOwn, nullptr, false);
    } else if (!PlaceAcrossBanks(ls, m, first)) {
        std::string bankText = first.bank == kBankUnassigned ? std::string() : std::to_string(first.bank);
        Fatal(ls, 1038, {"ROM", bankText, ls.largestFree / W(ls), LocalSectionName(first), packed,
                         ModuleFileForMessages(ls, m)});
    }
    for (const auto& [leader, at] : t.leaders) {
        if (leader == &first) continue;
        uint64_t linear = Linear(ls, first) + uint64_t{PackedPosition(at)} * W(ls);
        leader->bank = static_cast<uint16_t>(linear / bank);
        leader->start = static_cast<uint32_t>(linear % bank);
        leader->allocFlags |= kAllocPlaced;
    }
}

// The packed table's words and the words its page starts displaced, from the data pieces of its
// sections (their fix-ups applied first, at their own places); the pieces give up their bytes to
// one piece of the first leader.
std::vector<uint16_t> PackReturnTable(LinkState& ls) {
    const ReturnTable& t = ls.returnTable;
    std::vector<uint16_t> overflow;
    if (t.words == 0) return overflow;
    uint32_t w = W(ls);
    std::vector<uint8_t> data(uint64_t{t.words} * w, 0);
    for (const auto& mp : ls.modules) {
        ls.currentModule = mp.get();
        for (const auto& p : mp->pieces) {
            if (!p->section || !IsCrom(ls, *p->section) || IsDead(*p->section)) continue;
            const Section* leader = LeaderOf(ls, p->section);
            if (!LeadsInTable(t, leader)) continue;
            for (const auto& f : p->fixups)
                if (!f->applied) ApplyFixup(ls, *mp, *p, *f);
            uint64_t at = uint64_t{FindRecordValue(t.leaders, leader)} * w + p->section->memberOffset() + p->offset;
            for (size_t i = 0; i < p->bytes.size() && at + i < data.size(); ++i) data[at + i] = p->bytes[i];
            p->bytes.clear();
        }
    }
    static const std::vector<FixupMethod> kNone;
    const std::vector<FixupMethod>& methods = ls.referenceModule ? ls.referenceModule->fixupMethods : kNone;
    uint16_t jump = ls.instructions.Encode(kAddm, kOpA, kOpField1, 0x06, methods).bits;
    std::vector<uint16_t> out;
    for (uint32_t n = 0; n < t.words; ++n) {
        uint16_t word = static_cast<uint16_t>(data[uint64_t{n} * w] | (w > 1 ? data[uint64_t{n} * w + 1] << 8 : 0));
        if (out.size() % kPageWords == 0) {
            out.push_back(jump);
            if (out.size() != 1) {
                overflow.push_back(word);
                continue;
            }
        }
        out.push_back(word);
    }
    // A page that would hold nothing but its computed-jump word is not needed.
    if (out.size() % kPageWords == 1 && out.size() > 1) out.pop_back();
    Section& first = *t.leaders.front().section;
    auto piece = std::make_unique<DataPiece>();
    piece->module = first.module;
    piece->section = &first;
    piece->sectionIndex = static_cast<uint16_t>(SectionPosition(first));
    for (uint16_t word : out) {
        piece->bytes.push_back(static_cast<uint8_t>(word));
        if (w > 1) piece->bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    first.module->pieces.push_back(std::move(piece));
    return overflow;
}

// ---- the translate module ----

void CreateTranslateModule(LinkState& ls) {
    if (ls.translateModule) return;
    Module* m = NewModule(ls, "CROM2PROM");
    m->name = "CROM2PROM";
    m->mcuName = ls.mcuName;
    for (const char* n : {"NULL", "CODE", "DATA", "CROM", "_CROM2PROM", "_Crom2Prom", "_Crom2PromNext"})
        m->names.push_back(NameEntry{n, 0});
    bool crom = (ls.flags2 & kFlag2CromPresent) != 0;
    uint32_t tableWords = GatherReturnTable(ls).words;
    uint32_t bytes;
    // The copy of the pointer into the hardware register takes two words more.
    const uint32_t copyBytes = RoutineRegisters(ls).copyStep ? 4 : 0;
    if (!crom || (!ls.tableReadMode() && tableWords == 0)) {
        bytes = (Extended(ls) ? 6 : ls.memoryKind == 3 ? 12 : ls.memoryKind == 2 ? 10 : 6) + copyBytes;
    } else if (!ls.tableReadMode()) {
        bytes = ReturnTableRoutineBytes(ls, tableWords);
    } else {
        bool big = ls.machine.romEnd > 32766;
        bytes = ((ls.flags & kFlagTabrd) && !Extended(ls) ? (big ? 300 : 38) : (big ? 294 : 32)) + copyBytes;
    }
    auto code = std::make_unique<Section>();
    code->module = m;
    code->nameIndex = 5;
    code->classIndex = 2;
    code->attributes = 0x22;  // byte aligned, relocatable
    code->bank = kBankUnassigned;
    code->kept = kKeptFlag;
    code->length = code->lengthRead = static_cast<uint16_t>(bytes);
    code->lowest = ls.machine.romStart / W(ls);
    code->highest = ls.machine.romEnd / W(ls);
    code->translator = ls.programTranslator;
    auto local = std::make_unique<Section>();
    local->module = m;
    local->nameIndex = 6;
    local->classIndex = 3;
    local->attributes = 0x22;
    local->bank = kBankUnassigned;
    local->kept = kKeptFlag;
    local->translator = ls.programTranslator;
    // The second entry point has a local section of its own too, so that a procedure's call
    // list may name either entry.
    auto next = std::make_unique<Section>(*local);
    next->nameIndex = 7;
    Section* codeSection = code.get();
    m->sections.push_back(std::move(code));
    m->sections.push_back(std::move(local));
    m->sections.push_back(std::move(next));
    // Code labels, as the callers' externals declare them (NEAR).
    PublicGroup* g = PublicGroupFor(*m, 1);
    AppendPublic(*g, "_Crom2PromNext", 0, 0);
    bool shortTable = !ls.tableReadMode() && ShortTable(tableWords);
    AppendPublic(*g, "_Crom2Prom", crom && !shortTable ? 3 : 1, 0);
    auto piece = std::make_unique<DataPiece>();
    piece->module = m;
    piece->sectionIndex = 1;
    piece->section = codeSection;
    piece->bytes.assign(bytes, 0);
    m->pieces.push_back(std::move(piece));
    ls.translateModule = m;
}


} // namespace

bool InReturnTable(const LinkState& ls, const Section& s) {
    if (!ReturnTableMode(ls) || !(ls.flags2 & kFlag2CromPresent) || !IsCrom(ls, s) || IsDead(s)) return false;
    const Section* leader = LeaderOf(ls, const_cast<Section*>(&s));
    return leader && TableLeader(ls, *leader);
}

uint32_t ReturnTableIndex(const LinkState& ls, const Section& s) {
    const Section* leader = LeaderOf(ls, const_cast<Section*>(&s));
    if (!LeadsInTable(ls.returnTable, leader)) return 0;
    return FindRecordValue(ls.returnTable.leaders, leader) + (leader == &s ? 0 : s.memberOffset() / W(ls));
}

void PlaceAbsoluteConstSection(LinkState& ls, Module* m, Section& s) {
    if (s.bank == kBankUnassigned) BankFromAddress(ls, &s, true);
    s.allocFlags |= kAllocPlaced;
    uint32_t len = s.ownLength();
    if (len == 0) return;
    uint64_t last = Linear(ls, s) + len - 1;
    uint64_t lastBank = last / BankBytes(ls);
    if (lastBank >= ls.romGroups.size())
        Fatal(ls, 1038, {"ROM", std::to_string(lastBank), 0u, LocalSectionName(s), len / W(ls), ModuleFileForMessages(ls, m)});
    RecordConstPieces(ls, m, s);
}

void AddConstPages(LinkState& ls, const Section& s) {
    uint64_t start = Linear(ls, s), end = start + s.length - 1;
    if (s.length == 0) return;
    ConstPages& cp = ls.constPages;
    uint32_t first = static_cast<uint32_t>(start / PageBytes(ls)), last = static_cast<uint32_t>(end / PageBytes(ls));
    if (!cp.any) {
        cp.any = true;
        cp.lowStart = static_cast<uint32_t>(start);
        cp.highEnd = static_cast<uint32_t>(end);
        cp.lowPage = first;
        cp.highPage = last;
    } else {
        cp.lowStart = std::min<uint32_t>(cp.lowStart, static_cast<uint32_t>(start));
        cp.highEnd = std::max<uint32_t>(cp.highEnd, static_cast<uint32_t>(end));
        cp.lowPage = std::min(cp.lowPage, first);
        cp.highPage = std::max(cp.highPage, last);
    }
    for (uint32_t p = first; p <= last; ++p) cp.pages.push_back(p);
    std::sort(cp.pages.begin(), cp.pages.end());
    cp.pages.erase(std::unique(cp.pages.begin(), cp.pages.end()), cp.pages.end());
    uint32_t lo = cp.lowPage / kBankPages, hi = cp.highPage / kBankPages;
    if (hi <= 1) cp.base = 0;
    else if (lo >= 2 && hi <= 3) cp.base = 64;
    else if (lo >= 6 && hi <= 7) cp.base = 192;
    else if (lo >= 1 && hi <= 2) cp.base = 32;
    else if (lo >= 3 && hi <= 4) cp.base = 96;
    else if (lo >= 4 && hi <= 5) cp.base = 128;
    else if (lo >= 5 && hi <= 6) cp.base = 160;
    else if (cp.highPage - cp.lowPage < 64) cp.base = cp.lowPage;
    if (cp.pages.size() > 64) Fatal(ls, 1070);
}

uint32_t ConstPageValue(const LinkState& ls, uint32_t page) {
    const ConstPages& cp = ls.constPages;
    if (cp.highPage - cp.lowPage < 64) return page - cp.base;
    auto it = std::find(cp.pages.begin(), cp.pages.end(), page);
    return it == cp.pages.end() ? 0 : static_cast<uint32_t>(it - cp.pages.begin());
}

uint32_t ConstPointer(const LinkState& ls, const Section& s) {
    uint64_t a = s.start;
    uint32_t page = static_cast<uint32_t>(a / PageBytes(ls)) + kBankPages * (s.bank == kBankUnassigned ? 0u : s.bank);
    uint32_t v = ConstPageValue(ls, page);
    return static_cast<uint32_t>(a % PageBytes(ls) + (uint64_t{v} * W(ls) + 128) * 256);
}

// Return-table mode: the table is placed and the routine sized for it (without a table, the
// routine of RAM reads keeps its length).
void FinishReturnTable(LinkState& ls) {
    PlaceReturnTable(ls);
    uint32_t words = ls.returnTable.words;
    Section* s = ls.translateSection;
    if (!s || IsDead(*s) || Placed(*s) || words == 0) return;
    s->length = s->lengthRead = static_cast<uint16_t>(ReturnTableRoutineBytes(ls, words));
    if (!ShortTable(words) && s->alignment() != 0) {
        // The routine's computed jumps must stay inside one page.
        s->attributes = static_cast<uint8_t>((s->attributes & 0x1F) | (4 << 5));
    }
    if (Public* p = TranslatePublic(ls, "_Crom2Prom")) p->value = ShortTable(words) ? 1 : 3;
    if (ls.translateModule && !ls.translateModule->pieces.empty()) ls.translateModule->pieces.front()->bytes.assign(s->length, 0);
}

void FinishTranslateSection(LinkState& ls) {
    if (ReturnTableMode(ls)) {
        FinishReturnTable(ls);
        return;
    }
    if (!ls.tableReadMode()) return;
    PlaceConstNearPages(ls);
    Section* s = ls.translateSection;
    if (!s || IsDead(*s) || Placed(*s)) return;
    uint32_t count = RoutineWords(ls, RoutineRegisters(ls).copyStep);
    if ((ls.flags2 & kFlag2CromPresent) && ls.constPages.any && count > 19 && s->alignment() != 0) {
        // The computed jump of the page table must stay inside one page.
        s->attributes = static_cast<uint8_t>((s->attributes & 0x1F) | (5 << 5));
    }
    s->length = s->lengthRead = static_cast<uint16_t>(count * W(ls));
    if (ls.translateModule && !ls.translateModule->pieces.empty()) ls.translateModule->pieces.front()->bytes.assign(s->length, 0);
}

void GatherConstData(LinkState& ls, int mode) {
    if (mode == 0) {
        for (const auto& m : ls.modules)
            for (const auto& s : m->sections)
                if (IsCrom(ls, *s) && s->length != 0) ls.flags2 |= kFlag2CromPresent;
        if (!ls.cLink()) return;
        bool referred = RemoveUnreferencedConstReadExternals(ls) != 0;
        if ((ls.flags2 & kFlag2CromPresent) || referred) CreateTranslateModule(ls);
        return;
    }
    ls.translateSection = nullptr;
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (ls.isClass(*s, ls.classCode) && plat::IEquals(LocalSectionName(*s), "_CROM2PROM")) ls.translateSection = s.get();
    if (!ls.translateSection && ls.cLink() && (ls.flags2 & kFlag2CromPresent))
        Fatal(ls, 1065, {"_CROM2PROM"});
}

void WriteConstReadRoutine(LinkState& ls) {
    Section* s = ls.translateSection;
    if (!ls.cLink() || !s || IsDead(*s) || !ls.translateModule || ls.translateModule->pieces.empty()) return;
    Registers r = RoutineRegisters(ls);
    RoutineWriter w(ls, *s);
    const ReturnTable& table = ls.returnTable;
    if (ReturnTableMode(ls) && table.words != 0) {
        std::vector<uint16_t> overflow = PackReturnTable(ls);
        ReturnTableRoutine(ls, w, r, *s, table.words, table.leaders.front().section, overflow);
    } else if ((ls.flags2 & kFlag2CromPresent) && ls.tableReadMode() && ls.constPages.any) {
        VariantE(ls, w, r, *s);
    } else {
        VariantA(ls, w, r, *s);
    }
    std::vector<uint8_t>& bytes = ls.translateModule->pieces.front()->bytes;
    bytes.assign(s->length, 0);
    for (size_t i = 0; i < w.words().size() && 2 * i + 1 < bytes.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(w.words()[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(w.words()[i] >> 8);
    }
}

} // namespace binder
