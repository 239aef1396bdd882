// Start-up routines and initialised-data tables.
//
// In table-read mode the linker itself gathers the compilers' initialised variables ("@QCCINIT"
// sections) with their initial values (the modules' "@ROMDATA_BASE" pieces) into one ROM table at
// "@ROMDATA_BASE": a run record (byte count, 0, start, bank) for each stretch of adjacent RAM,
// followed by the run's initial bytes; the start-up routine walks it before main. With Startup0 a
// second table of run records names the "@QCCINIT0" variables that the start-up clears.
#include "startup.h"

#include <algorithm>
#include <string>

#include "allocate.h"
#include "combine.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "platform/text.h"
#include "steps.h"
#include "taskfile.h"

namespace binder {
namespace {

// Builds the start-up tables in steps that share ls.initTable and ls.zeroTable.
// PlaceInitialisedData collects the sections, gives them RAM and only then lays out the records,
// because these contain the final addresses. It also sets the length of the ROM base section,
// which must be placed before FinishInitialisedData and WriteStartupTables can do their work.
// Those two rely on the offsets that BuildTable left in the entries. PruneStartupRoutines stands
// apart: it removes start-up code that the link does not need.
constexpr uint32_t kMaxRunBytes = 255;  // a record's count byte

bool Placed(const Section& s) { return (s.allocFlags & kAllocPlaced) != 0; }
bool StartsExactly(const std::string& name, std::string_view prefix) { return name.compare(0, prefix.size(), prefix) == 0; }
// "@QCCINIT" is also a prefix of "@QCCINIT0", so the cleared sections have to be excluded
// explicitly.
bool IsInitName(const std::string& name) { return StartsExactly(name, "@QCCINIT") && !StartsExactly(name, "@QCCINIT0"); }
bool IsZeroName(const std::string& name) { return StartsExactly(name, "@QCCINIT0"); }
bool IsRomData(const Section* s) { return s && plat::IEquals(LocalSectionName(*s), "@ROMDATA_BASE"); }

Section* RomDataBase(const LinkState& ls) {
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (!s->isMember() && !IsDead(*s) && IsRomData(s.get())) return s.get();
    return nullptr;
}

void Collect(LinkState& ls) {
    // Both tables start empty, so collecting again does not double the entries.
    ls.initTable = InitTable{};
    ls.zeroTable = InitTable{};
    for (const auto& mp : ls.modules) {
        Module& m = *mp;
        // Each section takes the module's initial values from where the previous one stopped.
        size_t cursor = 0;
        for (const auto& sp : m.sections) {
            Section& s = *sp;
            if (s.isMember() || IsDead(s) || !ls.isClass(s, ls.classData)) continue;
            std::string name = LocalSectionName(s);
            if (IsZeroName(name)) {
                ls.zeroTable.entries.push_back(InitEntry{&s, &m, 0, {}});
                continue;
            }
            if (!IsInitName(name)) continue;
            size_t first = cursor;
            while (first < m.pieces.size() && !IsRomData(m.pieces[first]->section)) ++first;
            // A section with no initial values left in its module gets no entry, and so no RAM
            // from Allocate.
            if (first == m.pieces.size()) continue;
            InitEntry e{&s, &m, 0, {}};
            uint32_t running = 0;
            for (size_t i = first; i < m.pieces.size(); ++i) {
                DataPiece* p = m.pieces[i].get();
                if (!IsRomData(p->section)) continue;
                // Pieces are taken whole while they fit. A section of 4 bytes facing pieces of 2,
                // 2 and 3 bytes takes the first two at offsets 0 and 2; the third is left for the
                // next section.
                if (running + p->length() > s.length) break;
                e.pieces.emplace_back(static_cast<uint16_t>(running), p);
                running += p->length();
                cursor = i + 1;
            }
            // Counts the section's full length, not the pieces' sum; bytes that no piece covers
            // stay zero in the table.
            ls.initTable.dataBytes += s.length;
            ls.initTable.entries.push_back(std::move(e));
        }
    }
}

// The order in which the entries take RAM: as listed, or with LInsVarOpt the most referenced
// bytes first.
std::vector<InitEntry*> AllocationOrder(LinkState& ls, InitTable& t) {
    std::vector<InitEntry*> order;
    // The pointers go into t.entries, which must not grow while the order is in use.
    for (InitEntry& e : t.entries) order.push_back(&e);
    if (ls.flags & kFlagLInsVarOpt) {
        // References per byte, with 0 for an empty section to avoid dividing by zero. 6 references
        // to 2 bytes (3.0) go before 8 references to 4 bytes (2.0); equal ratios keep their listed
        // order.
        auto ratio = [](const InitEntry* e) {
            return e->section->length == 0 ? 0.0 : static_cast<double>(e->section->refCount) / e->section->length;
        };
        std::stable_sort(order.begin(), order.end(), [&](const InitEntry* a, const InitEntry* b) { return ratio(a) > ratio(b); });
    }
    return order;
}

void Allocate(LinkState& ls, InitTable& t) {
    uint32_t banks = RamBankCount(ls);
    for (InitEntry* e : AllocationOrder(ls, t)) {
        Section& s = *e->section;
        if (Placed(s)) continue;
        if (s.bank != kBankUnassigned) {
            PlaceSection(ls, e->module, s, kBankOwn, nullptr, false);
        } else {
            uint32_t largest = 0;
            bool done = false;
            for (uint32_t b = 0; b < banks && !done; ++b) {
                // Banks are tried from 0 upwards by writing each into the section before the call;
                // the first that reports status 1 keeps it.
                s.bank = static_cast<uint16_t>(b);
                uint16_t status = 0;
                PlaceSection(ls, e->module, s, kBankOwn, &status, false);
                done = status == 1;
                // Remembers the largest free block over all banks tried, for the error message.
                largest = std::max(largest, ls.largestFree);
            }
            if (!done) {
                s.bank = kBankUnassigned;
                Fatal(ls, 1038, {"RAM", "", largest, LocalSectionName(s), static_cast<uint32_t>(s.length),
                                 ModuleFileForMessages(ls, e->module)});
            }
        }
        // Sections folded into this one carry its number plus kMemberBit and may belong to other
        // modules, so every module is searched. With the leader at 0x90, a member at offset 3
        // lands at 0x93.
        for (const auto& m : ls.modules)
            for (const auto& member : m->sections)
                if (member.get() != &s && member->number == (s.number | kMemberBit)) {
                    member->bank = s.bank;
                    member->start = s.start + member->memberOffset();
                    member->allocFlags |= kAllocPlaced;
                }
    }
}

// Only the low byte of the start is stored. The caller provides room up to at + 3.
void PutRecord(std::vector<uint8_t>& b, uint32_t at, uint32_t count, uint32_t start, uint32_t bank) {
    b[at] = static_cast<uint8_t>(count);
    b[at + 1] = 0;
    b[at + 2] = static_cast<uint8_t>(start);
    b[at + 3] = static_cast<uint8_t>(bank);
}

// Lays out the run records (and, for initialised data, where each entry's bytes go).
void BuildTable(InitTable& t, bool withData) {
    std::vector<InitEntry*> order;
    for (InitEntry& e : t.entries)
        if (e.section->length != 0) order.push_back(&e);
    // Sorting by bank and address makes sections that touch in RAM neighbours here, which the
    // joining test below depends on.
    std::stable_sort(order.begin(), order.end(), [](const InitEntry* a, const InitEntry* b) {
        return a->section->bank != b->section->bank ? a->section->bank < b->section->bank
                                                    : a->section->start < b->section->start;
    });
    // An upper bound: four record bytes and at most one padding byte for each entry, the data, and
    // the two end bytes. The surplus is cut off at the end.
    t.bytes.assign(5 * t.entries.size() + (withData ? t.dataBytes : 0) + 2, 0);
    uint32_t record = 0, pos = 4, count = 0, runStart = 0;
    const Section* prev = nullptr;
    for (InitEntry* e : order) {
        const Section& s = *e->section;
        // A run goes on where the previous section ends in the same bank, as long as its count
        // still fits the record's byte.
        bool joins = prev && s.bank == prev->bank && s.start == prev->start + prev->length && count + s.length <= kMaxRunBytes;
        if (prev && !joins) {
            PutRecord(t.bytes, record, count, runStart, prev->bank);
            // Records start at even offsets. A first run of 3 bytes fills 4 to 6, so pos is 7, the
            // next record stands at 8 and its data begin at 12.
            record = (pos + 1) & ~1u;
            pos = record + 4;
            count = 0;
        }
        if (!joins) runStart = s.start;
        // Counted from the start of the table; the later steps add it to the base section's
        // address.
        e->dataOffset = static_cast<uint16_t>(pos);
        // Without data pos stays just behind the record, so the records follow each other every 4
        // bytes.
        if (withData) pos += s.length;
        count += s.length;
        prev = &s;
    }
    // The loop closes a run only when the next one begins, so the last is written here.
    if (prev && count != 0) PutRecord(t.bytes, record, count, runStart, prev->bank);
    // With pos at 7 the size is 8 + 2 = 10; without any entries the table is just the two end
    // bytes.
    uint32_t size = (order.empty() ? 0 : ((pos + 1) & ~1u)) + 2;
    t.bytes.resize(size, 0);
}

bool Startup0(const LinkState& ls) { return (ls.flags & kFlagStartup0) != 0; }

} // namespace

void PlaceInitialisedData(LinkState& ls) {
    if (!ls.tableReadMode()) return;
    Collect(ls);
    Allocate(ls, ls.initTable);
    // The cleared variables need RAM with or without Startup0; the option only decides whether
    // their table is built.
    Allocate(ls, ls.zeroTable);
    BuildTable(ls.initTable, true);
    if (Startup0(ls)) BuildTable(ls.zeroTable, false);
    // The length has to be known before the base section is placed in ROM, and it counts the
    // second table under the same condition as WriteStartupTables.
    if (Section* base = RomDataBase(ls))
        base->length = static_cast<uint16_t>(ls.initTable.bytes.size() + (Startup0(ls) ? ls.zeroTable.bytes.size() : 0));
}

void FinishInitialisedData(LinkState& ls) {
    if (!ls.tableReadMode()) return;
    Section* base = RomDataBase(ls);
    if (!base || !Placed(*base)) return;
    for (const InitEntry& e : ls.initTable.entries) {
        for (const auto& [offset, piece] : e.pieces) {
            Section* s = piece->section;
            // The leader is the table's base itself and must not move. Only a piece at offset 0
            // tells where its member section begins. With the base at 0x200, dataOffset 12 and
            // offset 2, the member starts at 0x20E.
            if (!s || !s->isMember() || piece->offset != 0) continue;
            s->bank = base->bank;
            s->start = base->start + e.dataOffset + offset;
        }
    }
}

void WriteStartupTables(LinkState& ls) {
    if (!ls.tableReadMode()) return;
    Section* base = RomDataBase(ls);
    if (!base || !Placed(*base) || base->length == 0) return;
    // A copy, so the stored table keeps its records with zeros where the values go.
    std::vector<uint8_t> table = ls.initTable.bytes;
    for (const InitEntry& e : ls.initTable.entries)
        for (const auto& [offset, piece] : e.pieces)
            for (size_t i = 0; i < piece->bytes.size() && e.dataOffset + offset + i < table.size(); ++i)
                table[e.dataOffset + offset + i] = piece->bytes[i];
    // The second table follows directly after the end bytes of the first.
    if (Startup0(ls)) table.insert(table.end(), ls.zeroTable.bytes.begin(), ls.zeroTable.bytes.end());
    table.resize(base->length, 0);
    // Widened to 64 bits before multiplying. Bank 1 with 2 bytes per word and start 0x10 gives
    // 16384 + 16 = 16400.
    uint64_t at = static_cast<uint64_t>(base->bank) * ls.BytesPerWordOr1() * 8192 + base->start;
    WriteImage(ls, at, std::move(table));
}

void PruneStartupRoutines(LinkState& ls) {
    bool startup0 = Startup0(ls);
    if (ls.tableReadMode()) {
        bool needed = ls.mainCompiled && (ls.qccinitPresent || (ls.qccinit0Present && startup0) || ls.bitDataPresent);
        if (needed) return;
        // Gathered first, because UnlinkModule erases from the list that the loop walks.
        std::vector<const Module*> drop;
        for (const auto& m : ls.modules)
            if (m->startupPresent) drop.push_back(m.get());
        for (const Module* m : drop) UnlinkModule(ls, m);
        return;
    }
    if (ls.bitDataPresent) return;
    bool initEmpty = false, zeroEmpty = false;
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections) {
            std::string name = LocalSectionName(*s);
            if (s->length != 0) continue;
            // One zero-length section of exactly this name in any module is enough; when no such
            // section exists the flag stays false.
            if (name == "@QCCINIT") initEmpty = true;
            if (name == "@QCCINIT0") zeroEmpty = true;
        }
    auto dropRoutine = [&](const char* name) {
        Section* code = SectionOfPublic(ls, name);
        if (!code) return;
        // The mark makes the code count as dead for the other steps, even if its module is not
        // found in the list.
        code->allocFlags |= kAllocPassOver;
        if (Module* m = ModuleOfSection(ls, code)) UnlinkFrom(ls, ls.modules, m);
    };
    if (!(!zeroEmpty && startup0 && ls.mainCompiled)) dropRoutine("_main_initial0");
    if (initEmpty || !ls.mainCompiled) dropRoutine("_main_startup");
    for (const auto& m : ls.modules) {
        for (auto [name, drop] : {std::pair{"_main_initial0", zeroEmpty}, std::pair{"_main_startup", initEmpty}}) {
            if (!drop) continue;
            uint32_t pos = RemoveExternal(ls, name, *m);
            // Positions count from 1, and 0 means that the module does not refer to the routine.
            if (pos == 0) continue;
            // Removing an external shifts those after it down by one, so the fix-ups and call
            // lists that name them by index must follow.
            RenumberFixups(*m, -1, pos, 0xFFFD);
            RenumberCallLists(*m, -1, pos, 1);
        }
    }
}

} // namespace binder
