// Section address allocation.
#include "allocate.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bankedit.h"
#include "bankplace.h"
#include "callgraph.h"
#include "callview.h"
#include "chipstack.h"
#include "combine.h"
#include "constdata.h"
#include "deadcode.h"
#include "driver.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "startup.h"
#include "steps.h"

namespace binder {
namespace {

bool IsData(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classData); }
bool IsCode(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classCode); }
bool IsCrom(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classCrom); }
bool IsEeprom(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classEeprom); }

// The sections of a phase: DATA in the RAM phase, every other class in the ROM phase.
bool InPhase(const LinkState& ls, const Section& s, bool ram) { return IsData(ls, s) == ram && !IsDead(s); }
// A settled address is marked by this flag; Assigned below says just that the bank number is
// known. A section can thus be assigned and still wait for its start, and PlaceBankedSections
// picks up those.
bool Placed(const Section& s) { return (s.allocFlags & kAllocPlaced) != 0; }
bool Assigned(const Section& s) { return s.bank != kBankUnassigned; }

// In a C-debug link a code section of a call map graph that is placed with its bank known takes only
// the room its planned call edits leave; the words they save are free for the sections after it.
bool GraphedCode(const LinkState& ls, const Section& s) {
    return ls.cLink() && IsCode(ls, s) && !s.isMember() && IsInCallMapGraph(ls, 7, &s);
}

// Whether a section at a fixed address, grown to `grown` bytes, would run past its bank or into
// a section that is placed or that has a fixed address of its own.
bool GrowthMeetsFixed(LinkState& ls, Section& s, uint32_t grown) {
    // The test covers just the added tail. With start 0x100, length 0x20 and grown 0x24 it asks
    // about bytes 0x120 to 0x123; the written part is left to the placement itself.
    const uint32_t from = s.start + s.length, to = s.start + grown;
    const BankGroup& g = FindBankGroup(ls, s, true);
    if (to > static_cast<uint32_t>(g.startOffset) + g.size) return true;
    // Both stretches are half-open, so a section that begins exactly at `to` does not meet the
    // tail, and an empty one meets nothing.
    auto meets = [&](uint32_t start, uint32_t length) { return length != 0 && start < to && start + length > from; };
    for (const PlacedPiece& p : g.pieces)
        if (p.section != &s && meets(p.start, p.length)) return true;
    // The pieces hold what is placed so far. Fixed sections later in module order are not among
    // them yet, so they are looked up here; otherwise the growth would take their room and their
    // own placement would end the link.
    for (const auto& m : ls.modules)
        for (const auto& t : m->sections)
            if (t.get() != &s && t->alignment() == 0 && !t->isMember() && !IsDead(*t) && !IsData(ls, *t) &&
                t->bank == s.bank && meets(t->start, t->ownLength()))
                return true;
    return false;
}

} // namespace

// Places a section with the room its call edits leave it. The length is changed just while `place`
// runs, so the bank group records the planned room while the section keeps its written length for
// the edits to come. A length of 100 with 6 bytes saved is placed as 94; a plan of -4 asks for 104
// first.
void PlaceWithCallEdits(LinkState& ls, Section& s, bool plan, const std::function<void(uint16_t*)>& place) {
    const uint16_t length = s.length;
    int32_t saved = 0;
    if (plan) {
        saved = PlanCallEdits(ls, s, true);
        if (saved < 0) {
            // The bit instructions add words: the section takes them where it fits with them,
            // else it keeps the room it was written with and those calls their selects.
            const uint32_t grown = length + static_cast<uint32_t>(-saved);
            if (grown <= 0xFFFF && s.alignment() == 0 && !GrowthMeetsFixed(ls, s, grown)) {
                s.length = static_cast<uint16_t>(grown);
                // GrowthMeetsFixed has found the tail free, so the growth itself brings no overlap
                // here. The written part can still fail as it would have without the growth.
                place(nullptr);
                s.length = length;
                return;
            }
            if (grown <= 0xFFFF && s.alignment() != 0) {
                uint16_t status = 0;
                s.length = static_cast<uint16_t>(grown);
                // With a status PlaceSection reports a missing gap as 0xFFFF instead of ending the
                // link, and leaves the section as it was, so the smaller room can still be tried
                // below. A status of 1 means placed.
                place(&status);
                s.length = length;
                if (status == 1) return;
            }
            saved = PlanCallEdits(ls, s, false);
        }
    }
    // Without a plan `saved` is 0 and the section takes its full length.
    s.length = static_cast<uint16_t>(length - saved);
    place(nullptr);
    s.length = length;
}

namespace {

// Starts and lengths are kept in bytes for both kinds of memory; dividing by this gives the
// figures for messages, bytes for RAM and program words for ROM.
uint32_t Unit(const LinkState& ls, const Section& s) { return IsData(ls, s) ? 1 : ls.BytesPerWordOr1(); }

// Wraps for an empty piece at address 0, so callers test the length first.
uint32_t LastByte(const PlacedPiece& p) { return p.start + p.length - 1; }

// Keeps the pieces sorted by start, with a new piece after those of equal start. The gap search in
// PlaceSection and the neighbour test in PlaceAbsoluteSection both depend on that order.
void InsertPiece(BankGroup& g, const PlacedPiece& piece) {
    auto at = std::upper_bound(g.pieces.begin(), g.pieces.end(), piece.start,
                               [](uint32_t start, const PlacedPiece& p) { return start < p.start; });
    g.pieces.insert(at, piece);
}

// Visits modules in order and their sections in order, which is the module order spoken of below.
// The sizes are read again on every step and no iterators are held, so `fn` may append sections or
// modules; those are visited too.
template <class Fn>
void ForEachSection(LinkState& ls, Fn fn) {
    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        Module* m = ls.modules[mi].get();
        for (size_t si = 0; si < m->sections.size(); ++si) fn(m, *m->sections[si]);
    }
}

// A member follows its leader: the leader's bank and start, plus its offset unless it is common.
void FollowLeader(LinkState& ls, Section& s, bool withOffset) {
    // A section without a leader, or one that leads itself, is left untouched. The leader need not
    // be placed yet, in which case its provisional start is copied; the last pass of AllocatePhase
    // repeats the copy.
    Section* leader = LeaderOf(ls, &s);
    if (!leader || leader == &s) return;
    s.bank = leader->bank;
    s.start = leader->start + (withOffset ? s.memberOffset() : 0);
    s.allocFlags |= kAllocPlaced;
}

// The result counts words in ROM and bytes in RAM, so code 3 gives every sixteenth word there.
// Code 5 yields 1 because its rule, staying inside a page of 256, is not an alignment and is kept
// by PlaceSection.
uint32_t AlignmentOf(int code) {
    switch (code) {
    case 2: return 2;
    case 3: return 16;
    case 4: return 256;
    default: return 1;
    }
}

// Call chains deeper than the stack (the stack= option, else the chip's hardware stack) make the
// program run away when their deepest call returns.
void CheckStackLevels(LinkState& ls) {
    if (ls.flags & kFlagNoW3015) return;
    std::string unreadable;
    // The stack option takes precedence, and the chip's depth is not looked up when it is given.
    int64_t levels = ls.stack != 0 ? ls.stack : ChipStackDepth(ls.mcuName, &unreadable);
    if (!unreadable.empty()) {
        // A damaged configuration file must not make the check vanish without a word.
        ++ls.warningCount;
        std::string text = plat::StrPrintf("Warning: Unable to read the stack level of '%s' from '%s': the calls' "
                                           "depth is not checked\n", ls.mcuName.c_str(), unreadable.c_str());
        PrintText(ls, text);
        ls.generalList.push_back(text);
    }
    // Zero levels means that no depth is known, so there is nothing to compare with.
    if (levels == 0) return;
    CallView view(ls);
    for (const CallView::Node& n : view.nodes()) {
        if (!view.IsRoot(n)) continue;
        const CallView::Node* start = &n;
        const Section* named = n.section;
        // A root with such a name is replaced by its first callee, for the measured depth as well
        // as for the name in the warning.
        if (plat::IStartsWith(view.NameOf(n.section), "@DUMMY") && !n.callees.empty()) {
            named = n.callees.front();
            start = view.NodeOf(named);
        }
        // One is taken off the chain's count before the comparison: with 4 levels a count of 5
        // passes and a count of 6 warns.
        if (view.Stack(start) - 1 > levels) ReportMessage(ls, 3015, {view.NameOf(named)});
    }
}

// PlaceSection keeps a section inside one bank group, so one longer than a bank could not be
// placed at all. The limits are 256 bytes of RAM and 8192 words of ROM. Members and constant
// sections are exempt.
void CheckSectionSizes(LinkState& ls) {
    ForEachSection(ls, [&](Module*, Section& s) {
        if (s.isMember() || IsCrom(ls, s)) return;
        if (IsData(ls, s)) {
            if (s.length > 256) Fatal(ls, 1057, {LocalSectionName(s), s.length, "RAM"});
        } else if (s.length / ls.BytesPerWordOr1() > 8192) {
            Fatal(ls, 1057, {LocalSectionName(s), s.length / ls.BytesPerWordOr1(), "ROM"});
        }
    });
}

// Sections with alignment code 0 already have their address and must get it before anything
// movable takes the room. A class other than code, data or constants cannot be placed this way and
// ends the link.
void PlaceAbsoluteSections(LinkState& ls, bool ram) {
    ForEachSection(ls, [&](Module* m, Section& s) {
        if (s.alignment() != 0 || !InPhase(ls, s, ram)) return;
        if (IsCrom(ls, s)) {
            PlaceAbsoluteConstSection(ls, m, s);
            if (ls.tableReadMode()) AddConstPages(ls, s);
        } else if (IsCode(ls, s) || IsData(ls, s)) {
            // The status is ignored since a fixed section has no second place to try; a collision
            // ends the link inside PlaceAbsoluteSection.
            PlaceWithCallEdits(ls, s, GraphedCode(ls, s), [&](uint16_t*) { PlaceAbsoluteSection(ls, m, s); });
        } else
            Fatal(ls, 1034, {LocalSectionName(s), ModuleFileForMessages(ls, m)});
        uint32_t len = s.ownLength();
        if (!IsData(ls, s) && len != 0) {
            uint32_t bpw = ls.BytesPerWordOr1();
            // The range limits are word addresses across the banks. With 2 bytes per word, byte
            // 0x20 of bank 1 is 16 + 8192 = 8208.
            uint32_t first = s.start / bpw + s.bank * 8192u;
            uint32_t words = len / bpw;
            if (first < s.lowest || (words != 0 && first + words - 1 > s.highest))
                Fatal(ls, 1071, {s.lowest, s.highest, LocalSectionName(s), first, words, ModuleFileForMessages(ls, m)});
        }
    });
}

void ReserveAbsoluteRanges(LinkState& ls, bool ram) {
    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        Module* m = ls.modules[mi].get();
        for (const ValuePairTable& t : m->valuePairs) {
            // Tables of program memory wait for the ROM phase, the others are taken in the RAM
            // phase.
            if ((t.program != 0) == ram) continue;
            for (const auto& [address, length] : t.pairs) {
                auto s = std::make_unique<Section>();
                s->module = m;
                s->classId = ram ? ls.classData : ls.classCode;
                s->start = address;
                s->length = s->lengthRead = length;
                // The bank has to be known before the insertion, which looks for the bank group by
                // it.
                BankFromAddress(ls, s.get(), true);
                Section* sec = s.get();
                // The bank group's pieces point at this section, so the link state keeps it alive.
                // Moving the owning pointer does not move the section, and `sec` stays valid.
                ls.fixedRanges.push_back(std::move(s));
                InsertAbsoluteRange(ls, *sec, !ram);
                sec->allocFlags |= kAllocPlaced;
            }
        }
    }
}

// Whether the local section lies in the call tree below the call list `from`: among its callees
// or, through their own call lists, further down.
bool BelowInCallTree(const LinkState& ls, const CallList& from, const Section* local) {
    // A worklist instead of recursion. The `seen` lists start with `from` itself, so procedures
    // that call each other in a circle are scanned once and the search ends.
    std::vector<const CallList*> todo{&from};
    std::vector<const CallList*> seen{&from};
    while (!todo.empty()) {
        const CallList* list = todo.back();
        todo.pop_back();
        for (const CallEntry& e : list->entries) {
            if (!e.section) continue;
            if (e.section == local) return true;
            // A callee's own call list may be in another module, so the lists of every module are
            // compared.
            for (const auto& m : ls.modules)
                for (const auto& c : m->callLists)
                    if (c->section == e.section && std::find(seen.begin(), seen.end(), c.get()) == seen.end()) {
                        seen.push_back(c.get());
                        todo.push_back(c.get());
                    }
        }
    }
    return false;
}

// The call list that stands for a code section's procedure in its module: the last one whose
// caller is the section's local companion.
const CallList* CallEntryOf(LinkState& ls, Module* m, Section& code) {
    // Returns null when the section has no companion or no list matches. PlaceRangedSections then
    // goes by the ranges alone.
    Section* local = LocalCompanion(ls, &code, 0);
    const CallList* found = nullptr;
    if (local && m)
        for (const auto& c : m->callLists)
            if (c->section == local) found = c.get();
    return found;
}

void PlaceRangedSections(LinkState& ls) {
    uint32_t bpw = ls.BytesPerWordOr1();
    // Word addresses, like the sections' lowest and highest.
    uint32_t romLow = ls.machine.romStart / bpw, romHigh = ls.machine.romEnd / bpw;
    const bool optimised = ls.optimizeLevel() != 0;
    // A section whose range spans the whole ROM is not restricted and is left to the later passes,
    // so that it does not take room that a restricted one needs.
    auto candidate = [&](const Section& s) {
        // EEPROM data never goes into program memory; a removed procedure takes none.
        if (IsData(ls, s) || IsEeprom(ls, s) || IsDead(s) || s.alignment() == 0 || s.isMember() || Placed(s) ||
            (s.allocFlags & kAllocTaken) || InReturnTable(ls, s))
            return false;
        return s.lowest > romLow || s.highest < romHigh;
    };
    // One section is chosen and handled per round. Each choice is marked taken, which removes it
    // from the candidates even if it is not placed, so the loop comes to an end.
    for (;;) {
        // The narrowest range first, of two equal ones the earlier; optimised, a later one that is
        // called below the current choice's procedure is taken instead, whatever its range, so that
        // a caller is placed after its callees.
        Module* bestModule = nullptr;
        Section* best = nullptr;
        const CallList* bestEntry = nullptr;
        ForEachSection(ls, [&](Module* m, Section& s) {
            if (!candidate(s)) return;
            // Signed, so that an inverted range compares as negative, comes out narrowest and is
            // reported soon. A range of 0x100 to 0x1FF counts as 255.
            int64_t range = static_cast<int64_t>(s.highest) - s.lowest;
            int64_t bestRange = best ? static_cast<int64_t>(best->highest) - best->lowest : 0;
            bool take = !best || range < bestRange;
            // The comparison is with the choice so far, not with the first one: if B is called
            // below A and C below B, the scan moves from A to B and on to C.
            if (!take && optimised && bestEntry) {
                Section* local = LocalCompanion(ls, &s, 0);
                take = local && BelowInCallTree(ls, *bestEntry, local);
            }
            if (!take) return;
            best = &s;
            bestModule = m;
            bestEntry = optimised ? CallEntryOf(ls, m, s) : nullptr;
        });
        if (!best) return;
        Section& s = *best;
        // An empty section with an inverted range needs no room and is let through.
        if (s.length != 0 && s.highest < s.lowest)
            Fatal(ls, 1072, {s.lowest, s.highest, LocalSectionName(s), s.length / bpw, ModuleFileForMessages(ls, bestModule)});
        s.allocFlags |= kAllocTaken;
        // A procedure of a call map graph goes to a bank by the graph's bank order.
        if (PlaceCodeSectionByBankOrder(ls, s, true) && Placed(s)) continue;
        if (IsCrom(ls, s) && ls.tableReadMode()) {
            // Through the page summary, so that the read routine and the pointers know its pages.
            if (!PlaceConstInRange(ls, bestModule, s, uint64_t{s.lowest} * bpw, (uint64_t{s.highest} + 1) * bpw - 1))
                Fatal(ls, 1072, {s.lowest, s.highest, LocalSectionName(s), s.length / bpw, ModuleFileForMessages(ls, bestModule)});
        } else if (!Assigned(s) || IsCrom(ls, s)) {
            // The status keeps PlaceSection from ending the link with its general message, so that
            // the failure can be reported with the range.
            uint16_t status = 0;
            PlaceSection(ls, bestModule, s, kBankAny, &status, true);
            if (status == 0xFFFF)
                Fatal(ls, 1072, {s.lowest, s.highest, LocalSectionName(s), s.length / bpw, ModuleFileForMessages(ls, bestModule)});
        } else {
            // The bank is already known, so the search stays inside it; no room there ends the
            // link within PlaceSection.
            PlaceSection(ls, bestModule, s, kBankOwn, nullptr, true);
        }
    }
}

// Bits 1 to 4 of the attributes hold the combine code, so the masked values are twice the code: 0,
// 2, 8 and 10 are codes 0, 1, 4 and 5. Common sections have code 2, and code 3 is taken first in
// AllocateByAlignment.
bool Concatenating(const Section& s) {
    int bits = s.attributes & 0x1E;
    return bits == 0 || bits == 2 || bits == 8 || bits == 10;
}
bool Common(const Section& s) { return (s.attributes & 0x1E) == 4; }

// Places sections whose bank is fixed but not their address, before those that may go to several
// banks. Concatenating sections go first, common ones in a second walk.
void PlaceBankedSections(LinkState& ls, bool ram) {
    ForEachSection(ls, [&](Module* m, Section& s) {
        if (!InPhase(ls, s, ram) || s.alignment() == 0 || !Assigned(s) || Placed(s) || !Concatenating(s) ||
            IsEeprom(ls, s) || InReturnTable(ls, s))
            return;
        if (s.isMember()) {
            // A member whose leader has no bank yet stays unplaced here and is met again in
            // AllocateRelocatable or at the end of the phase.
            Section* leader = LeaderOf(ls, &s);
            if (leader && Assigned(*leader)) FollowLeader(ls, s, true);
            return;
        }
        if (IsCrom(ls, s) && ls.tableReadMode()) {
            // Inside its own bank, through the page summary like every constant section.
            uint32_t bpw = ls.BytesPerWordOr1();
            uint64_t bankBytes = 8192ull * bpw, largest = 0;
            // The bounds are the first and last byte of the bank: for bank 1 and 2 bytes per word,
            // 16384 to 32767. `largest` is wanted for the message only.
            if (!PlaceConstInRange(ls, m, s, s.bank * bankBytes, (s.bank + 1) * bankBytes - 1, &largest))
                Fatal(ls, 1038, {"ROM", std::to_string(s.bank), static_cast<uint32_t>(largest / bpw), LocalSectionName(s),
                                 static_cast<uint32_t>(s.length / bpw), ModuleFileForMessages(ls, m)});
            return;
        }
        PlaceWithCallEdits(ls, s, GraphedCode(ls, s),
                           [&](uint16_t* status) { PlaceSection(ls, m, s, kBankOwn, status, false); });
    });
    ForEachSection(ls, [&](Module* m, Section& s) {
        if (!InPhase(ls, s, ram) || s.alignment() == 0 || !Assigned(s) || Placed(s) || !Common(s) || IsEeprom(ls, s) ||
            InReturnTable(ls, s))
            return;
        if (s.isMember()) {
            Section* leader = LeaderOf(ls, &s);
            // Members of a common section share the leader's start, hence no offset.
            if (leader && Assigned(*leader)) FollowLeader(ls, s, false);
            return;
        }
        PlaceSection(ls, m, s, kBankOwn, nullptr, false);
    });
}

// How AllocateByAlignment takes its sections: in module order with a failure fatal, or on trial,
// where a failure is only noted, and then largest first too.
struct Packing {
    bool trial = false;
    bool largestFirst = false;
    bool failed = false;
};

// Places the sections of one alignment code in three rounds: combine code 3, then concatenating,
// then common sections. Constant and EEPROM sections are left out. On trial the first failure
// stops the rounds and leaves a partial placement, which the caller must take back.
void AllocateByAlignment(LinkState& ls, bool ram, int code, Packing& packing) {
    auto eligible = [&](const Section& s) {
        return s.alignment() == code && InPhase(ls, s, ram) && !IsEeprom(ls, s) && !IsCrom(ls, s) && !Placed(s);
    };
    // Each kind in module order, or its largest section first (equal ones in module order).
    auto each = [&](auto wanted, auto fn) {
        // The list is built before anything is placed, so that it can be sorted; `wanted` is asked
        // again before each call because an earlier placement may have changed a section
        // meanwhile.
        std::vector<std::pair<Module*, Section*>> list;
        ForEachSection(ls, [&](Module* m, Section& s) {
            if (wanted(s)) list.emplace_back(m, &s);
        });
        if (packing.largestFirst)
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second->length > b.second->length; });
        for (auto [m, s] : list) {
            if (packing.failed) return;
            if (wanted(*s)) fn(m, *s);
        }
    };
    auto place = [&](Module* m, Section& s, int bankMode) {
        if (!packing.trial) {
            PlaceSection(ls, m, s, bankMode, nullptr, false);
            return;
        }
        uint16_t status = 0;
        PlaceSection(ls, m, s, bankMode, &status, false);
        if (status == 0xFFFF) packing.failed = true;
    };
    bool released = false;
    each([&](const Section& s) { return eligible(s) && (s.attributes & 0x1E) == 6; }, [&](Module* m, Section& s) {
        // Locals of bank 0 go to another bank only where the placement that linked before fails.
        if (packing.trial || s.bank != 0 || !PlaceLocalsOfBankZero(ls, m, s)) place(m, s, Assigned(s) ? kBankOwn : kBankAny);
        // Combine code 3 becomes 7, so that ReleaseOverlayPieces finds the section and it is no
        // longer eligible here; the other bits stay. An attribute byte of 0x26 becomes 0x2E.
        s.attributes = static_cast<uint8_t>((s.attributes & ~0x1E) | 0x0E);
        // Nothing is known to be active together with such a procedure (no call map graph holds
        // it), so the next one may take the same RAM.
        ReleaseOverlayPieces(ls, 7, 8);
        released = true;
    });
    if (released)
        // Marked used again, every one (of earlier alignments too), so that no other data takes their RAM.
        ForEachSection(ls, [&](Module* m, Section& s) {
            uint8_t code = static_cast<uint8_t>((s.attributes >> 1) & 0x0F);
            if ((code == 7 || code == 8) && InPhase(ls, s, ram) && Placed(s) && !s.isMember()) PlaceOverlayPiece(ls, m, s);
        });
    each([&](const Section& s) { return eligible(s) && Concatenating(s) && !Assigned(s); }, [&](Module* m, Section& s) {
        if (s.isMember()) {
            // Folded members are held back until the rounds are over and follow their leaders in
            // the last loop.
            if (!(s.kept & kKeptFolded)) FollowLeader(ls, s, true);
            return;
        }
        place(m, s, kBankAny);
    });
    each([&](const Section& s) { return eligible(s) && Common(s) && !Assigned(s); }, [&](Module* m, Section& s) {
        if (s.isMember()) {
            FollowLeader(ls, s, false);
            return;
        }
        place(m, s, kBankAny);
    });
    // The folded marks are not touched after a failure, since the caller restores the snapshot or
    // ends the attempt anyway.
    if (packing.failed) return;
    ForEachSection(ls, [&](Module*, Section& s) {
        if (!s.isMember() || !(s.kept & kKeptFolded) || !InPhase(ls, s, ram)) return;
        FollowLeader(ls, s, true);
        // Clearing the mark makes this happen once, although the function runs for several
        // alignment codes.
        s.kept = static_cast<uint8_t>(s.kept & ~kKeptFolded);
    });
}

// What the relocatable placement of a phase changes, to be taken back when an order fails.
struct PlacementSnapshot {
    // Bank and attributes are saved along with the address because a placement gives a bank to a
    // section that had none and rewrites the combine code of code 3 sections.
    struct Saved {
        Section* section;
        uint32_t start;
        uint16_t bank;
        uint8_t attributes, kept;
        uint8_t allocFlags;
    };
    std::vector<Saved> sections;
    // Just the RAM groups are kept, so the snapshot suits the RAM phase alone. The saved section
    // pointers require that no section is destroyed before Restore.
    std::vector<BankGroup> groups;

    explicit PlacementSnapshot(LinkState& ls) : groups(ls.ramGroups) {
        ForEachSection(ls, [&](Module*, Section& s) { sections.push_back({&s, s.start, s.bank, s.attributes, s.kept, s.allocFlags}); });
    }
    // Leaves the snapshot intact, as AllocateRelocatable may restore from it twice.
    void Restore(LinkState& ls) const {
        ls.ramGroups = groups;
        for (const Saved& v : sections) {
            v.section->start = v.start;
            v.section->bank = v.bank;
            v.section->attributes = v.attributes;
            v.section->kept = v.kept;
            v.section->allocFlags = v.allocFlags;
        }
    }
};

void AllocateRelocatable(LinkState& ls, bool ram) {
    auto run = [&](Packing& p) {
        // The strict demands come first: 256, inside a page, 16, 2, and then the codes without
        // alignment, which can fill the gaps left between the others.
        for (int code : {4, 5, 3, 2, 6, 1}) {
            AllocateByAlignment(ls, ram, code, p);
            if (p.failed) return false;
        }
        return true;
    };
    // In ROM this is the single attempt and a failure is fatal. In RAM it is a trial.
    Packing inOrder{.trial = ram};
    if (!ram) {
        run(inOrder);
        return;
    }
    // Data that the module order leaves no room for may still fit: the largest sections first, each
    // into the smallest gap that holds it. A set that fits in neither order fails in module order.
    PlacementSnapshot before(ls);
    if (run(inOrder)) return;
    before.Restore(ls);
    Packing largest{.trial = true, .largestFirst = true};
    if (run(largest)) {
        ls.ramLargestFirst = true;
        return;
    }
    before.Restore(ls);
    // The last attempt is no trial: code 3 sections of bank 0 go through PlaceLocalsOfBankZero
    // first, and a section that finds no room ends the link with its message.
    Packing asBefore;
    run(asBefore);
}

// Runs one phase from the least movable to the freest: fixed addresses, reserved ranges, address
// ranges (ROM), known banks, call graph placement and then the rest. A freer section placed
// earlier could occupy the one spot a restricted one can use.
void AllocatePhase(LinkState& ls, bool ram) {
    PlaceAbsoluteSections(ls, ram);
    ReserveAbsoluteRanges(ls, ram);
    if (!ram) PlaceRangedSections(ls);
    PlaceBankedSections(ls, ram);
    if (!ram) FinishTranslateSection(ls);
    if (ram)
        PlaceLocalSectionsByCmg(ls);
    else
        PlaceCodeBanksByCmg(ls);
    if (ram) PlaceInitialisedData(ls);
    AllocateRelocatable(ls, ram);
    // A member placed before its leader (a leading section met later, say) took the leader's start
    // while the leader had none yet: every member follows its leader once the phase is over.
    ForEachSection(ls, [&](Module*, Section& s) {
        if (!s.isMember() || !InPhase(ls, s, ram)) return;
        Section* leader = LeaderOf(ls, &s);
        if (leader && leader != &s && Placed(*leader)) FollowLeader(ls, s, !Common(s));
    });
}

} // namespace

// Starts from empty groups, which drops earlier pieces, so it must run before anything is placed.
// Without a machine description no group exists and a fixed section that needs one ends the link
// in FindBankGroup.
void BuildBankGroups(LinkState& ls) {
    ls.romGroups.clear();
    ls.ramGroups.clear();
    if (!ls.machine.present) return;
    uint32_t bpw = ls.BytesPerWordOr1();
    // romEnd is the last byte, not one past it: 0x7FFF with 2 bytes per word gives 16384 words and
    // so two banks.
    uint32_t words = ls.machine.romEnd / bpw + 1;
    uint32_t take = ls.codeOffset;
    for (uint16_t bank = 0; words > 0; ++bank) {
        uint32_t n = std::min<uint32_t>(words, 8192);
        // The code offset takes words off the front, across banks if need be. With an offset of
        // 8200, bank 0 loses its 8192 words and has size 0, and bank 1 starts 8 words in.
        uint32_t taken = std::min(take, n);
        BankGroup g;
        g.bank = bank;
        g.startOffset = static_cast<uint16_t>(taken * bpw);
        // The size field has 16 bits, so a larger value is capped instead of wrapping.
        g.size = static_cast<uint16_t>(std::min<uint32_t>((n - taken) * bpw, 0xFFFF));
        ls.romGroups.push_back(std::move(g));
        take -= taken;
        words -= n;
    }
    // The high byte of a RAM address is the bank and the low byte the offset: 0x180 to 0x1FF
    // becomes bank 1, offset 0x80, size 0x80. A range that ends before it starts gets size 0 and
    // is skipped by the searches. Groups with flag 0x80 are passed over in the own-bank and
    // any-bank searches.
    auto ram = [&](const RamRange& r) {
        BankGroup g;
        g.startOffset = static_cast<uint16_t>(r.start & 0xFF);
        g.size = static_cast<uint16_t>(r.end >= r.start ? r.end - r.start + 1 : 0);
        g.bank = static_cast<uint16_t>(r.start >> 8);
        g.flags = static_cast<uint8_t>(r.attribute & 0x80);
        ls.ramGroups.push_back(std::move(g));
    };
    ram(ls.machine.mainRam);
    for (const RamRange& r : ls.machine.extraRam) ram(r);
}

// Several RAM groups can share a bank number, so with `checkAddress` the start decides which one
// is meant; without it the first of the bank is returned. There is no null result: a miss ends the
// link.
BankGroup& FindBankGroup(LinkState& ls, Section& s, bool checkAddress) {
    bool data = IsData(ls, s);
    for (BankGroup& g : data ? ls.ramGroups : ls.romGroups) {
        if (g.bank != s.bank) continue;
        if (checkAddress && !(s.start >= g.startOffset && s.start < static_cast<uint32_t>(g.startOffset) + g.size)) continue;
        return g;
    }
    uint32_t unit = Unit(ls, s);
    Fatal(ls, 1036, {LocalSectionName(s), s.bank, s.start / unit, s.ownLength() / unit});
}

void PlaceAbsoluteSection(LinkState& ls, Module* m, Section& s) {
    if (!Assigned(s)) BankFromAddress(ls, &s, true);
    uint32_t unit = Unit(ls, s);
    uint32_t len = s.ownLength();
    BankGroup& g = FindBankGroup(ls, s, true);
    // FindBankGroup has checked the first byte; this checks the last one.
    if (len != 0 && s.start + len - 1 >= static_cast<uint32_t>(g.startOffset) + g.size)
        Fatal(ls, 1036, {LocalSectionName(s), s.bank, s.start / unit, len / unit});
    // The pieces are sorted, so an overlap shows in one of two neighbours: the first piece that
    // starts after the section, or the one just before it.
    auto at = std::upper_bound(g.pieces.begin(), g.pieces.end(), s.start,
                               [](uint32_t start, const PlacedPiece& p) { return start < p.start; });
    if (len != 0) {
        const PlacedPiece* other = nullptr;
        if (at != g.pieces.end() && at->length != 0 && s.start + len - 1 >= at->start) other = &*at;
        if (!other && at != g.pieces.begin()) {
            const PlacedPiece& prev = *(at - 1);
            if (prev.length != 0 && LastByte(prev) >= s.start) other = &prev;
        }
        if (other)
            Fatal(ls, 1037, {LocalSectionName(s), ModuleFileForMessages(ls, m), other->section ? LocalSectionName(*other->section) : "",
                             ModuleFileForMessages(ls, other->module)});
    }
    s.allocFlags |= kAllocPlaced;
    // An empty section counts as placed but leaves no piece.
    if (len == 0) return;
    // The position found above still holds because the pieces have not changed since.
    g.pieces.insert(at, PlacedPiece{s.start, static_cast<uint16_t>(len), m, &s});
    // Code that starts at the code offset serves as the entry; the mark suppresses warning 3005 at
    // the end of AllocateSections.
    if (IsCode(ls, s) && s.start / ls.BytesPerWordOr1() + s.bank * 8192u == ls.codeOffset)
        ls.inputFlags |= kInputEntryFound;
}

// Unlike PlaceAbsoluteSection this accepts overlaps: it warns about some of them and enters just
// the stretches that are still free. With a piece at 0x84 to 0x87, a range of 0x80 to 0x8F adds
// 0x80 to 0x83 and 0x88 to 0x8F.
void InsertAbsoluteRange(LinkState& ls, Section& s, bool rom) {
    uint32_t len = s.length;
    if (len == 0) return;
    uint32_t unit = rom ? 8192 : 256;
    uint32_t address = s.bank * unit + (rom ? s.start / ls.BytesPerWordOr1() : s.start);
    uint32_t start = s.start, end = s.start + len - 1;
    BankGroup* g = nullptr;
    for (BankGroup& c : rom ? ls.romGroups : ls.ramGroups) {
        // In bank 0 a range may begin below the group's start, down to address 0; in other banks
        // it must lie inside the group.
        uint32_t low = c.bank == 0 ? 0 : c.startOffset;
        uint32_t last = static_cast<uint32_t>(c.startOffset) + c.size - 1;
        if (c.bank == s.bank && c.size != 0 && start >= low && end <= last) {
            g = &c;
            break;
        }
    }
    if (!g) Fatal(ls, 1064, {address, len});
    if (g->pieces.empty()) {
        g->pieces.push_back(PlacedPiece{start, static_cast<uint16_t>(len), s.module, &s});
        return;
    }
    std::vector<PlacedPiece> stretches;
    // The first byte of the range not yet covered by a piece or a stretch.
    uint32_t cur = start;
    const std::vector<PlacedPiece> pieces = g->pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PlacedPiece& p = pieces[i];
        if (p.length == 0) continue;
        uint32_t pEnd = LastByte(p);
        uint32_t pAddress = g->bank * unit + (rom ? p.start / ls.BytesPerWordOr1() : p.start);
        bool warn = false;
        if (p.start >= start && p.start <= end) {
            // A piece that starts inside the range warns, but one covering exactly the same bytes
            // does so only under kFlagWVarOverlay. Groups with flag 0x80 and ranges that begin
            // below the group's start stay silent.
            warn = (p.start != start || pEnd != end || (ls.flags & kFlagWVarOverlay)) && !(g->flags & 0x80) &&
                   start >= g->startOffset;
        } else if (p.start < start && pEnd >= start) {
            warn = i + 1 == pieces.size() || pEnd >= g->startOffset;
        }
        if (warn) ReportMessage(ls, 3010, {address, len, pAddress, p.length});
        if (p.start > end) break;
        // The piece ends before the uncovered part, so it neither splits nor shortens it.
        if (pEnd < cur) continue;
        if (p.start > cur) stretches.push_back(PlacedPiece{cur, static_cast<uint16_t>(p.start - cur), s.module, &s});
        cur = pEnd + 1;
        if (cur > end) break;
    }
    // What remains after the last piece that reaches into the range.
    if (cur <= end) stretches.push_back(PlacedPiece{cur, static_cast<uint16_t>(end - cur + 1), s.module, &s});
    for (const PlacedPiece& p : stretches) InsertPiece(*g, p);
}

// Finds the smallest gap that holds the section in the bank groups `bankMode` allows; with gaps of
// 20, 8 and 12 bytes a section of 10 goes into the 12. Of equal gaps the earlier wins. Without
// room it sets `status` to 0xFFFF, or ends the link if there is no `status`.
void PlaceSection(LinkState& ls, Module* m, Section& s, int bankMode, uint16_t* status, bool rangeFlag) {
    bool data = IsData(ls, s);
    uint32_t bpw = ls.BytesPerWordOr1();
    // The unit of a ROM section is one program word of the chip's width.
    uint32_t unit = data ? 1 : bpw;
    uint32_t align = AlignmentOf(s.alignment());
    bool inPage = s.alignment() == 5;
    uint64_t len = s.length;
    uint64_t lenUnits = (len + unit - 1) / unit;
    // A section too long for one page is reported and still placed.
    if (inPage && lenUnits > 256) ReportMessage(ls, 3011, {LocalSectionName(s)});
    // For ROM this flag turns the search into first fit: the first gap that is large enough ends
    // it.
    bool compact = (ls.flags & kFlagCompactRom) && !data;

    std::vector<BankGroup>& groups = data ? ls.ramGroups : ls.romGroups;
    bool found = false;
    size_t bestGroup = 0;
    uint64_t bestStart = 0, bestFree = 0;
    uint64_t largest = 0, lastFree = 0, lastPieceStart = 0;
    bool examined = false;
    size_t lastGroup = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const BankGroup& g = groups[gi];
        if (bankMode == kBankOwn && (g.bank != s.bank || (g.flags & 0x80))) continue;
        if (bankMode == kBankAny && (g.flags & 0x80)) continue;
        if (bankMode == kBankNotZero && g.bank == 0) continue;
        if (g.size == 0) continue;
        uint64_t ws = g.startOffset, we = static_cast<uint64_t>(g.startOffset) + g.size - 1;
        if (rangeFlag && !data) {
            // Limits in bytes over the whole ROM: with 2 bytes per word, words 0x100 to 0x1FF are
            // bytes 0x200 to 0x3FF.
            uint64_t lo = static_cast<uint64_t>(s.lowest) * bpw, hi = static_cast<uint64_t>(s.highest) * bpw + 1;
            uint64_t base = static_cast<uint64_t>(g.bank) * 8192 * bpw, bankEnd = base + 8192ull * bpw - 1;
            if (hi < base + ws || lo > base + we) continue;
            // A limit narrows the window only if it falls inside this bank; a range that runs
            // through the bank leaves its bounds as they are.
            if (lo >= base && lo <= bankEnd) ws = std::max(ws, lo - base);
            if (hi >= base && hi <= bankEnd) we = std::min(we, hi - base);
            if (ws > we) continue;
        }
        examined = true;
        lastGroup = gi;
        uint64_t gapStart = ws;
        bool stop = false;
        for (size_t k = 0;; ++k) {
            bool atEnd = k >= g.pieces.size();
            // Pieces that end before the window, or lie within one already passed, are skipped so
            // that `gapStart` does not move backwards.
            if (!atEnd && static_cast<uint64_t>(g.pieces[k].start) + g.pieces[k].length <= gapStart) continue;
            uint64_t next = atEnd ? we + 1 : std::min<uint64_t>(g.pieces[k].start, we + 1);
            // The gap's start is rounded up to a whole unit and then to the alignment: with 2-byte
            // words, byte 0x1F1 becomes word 0xF9, and alignment 16 makes it word 0x100.
            uint64_t cu = (gapStart + unit - 1) / unit;
            cu = (cu + align - 1) / align * align;
            // A section that would cross a page of 256 moves to the next page: 0x20 words at 0xF0
            // would end at 0x10F, so it starts at 0x100.
            if (inPage && lenUnits > 0 && cu / 256 != (cu + lenUnits - 1) / 256) cu = (cu / 256 + 1) * 256;
            uint64_t cand = cu * unit;
            // Measured from the aligned start, so the bytes lost to alignment do not count as
            // room.
            uint64_t free = next > cand ? next - cand : 0;
            largest = std::max(largest, free);
            lastFree = free;
            lastPieceStart = atEnd ? (g.pieces.empty() ? ws : g.pieces.back().start) : g.pieces[k].start;
            if (free != 0 && free >= len && (!found || free < bestFree)) {
                found = true;
                bestGroup = gi;
                bestStart = cand;
                bestFree = free;
                if (compact) {
                    stop = true;
                    break;
                }
            }
            if (atEnd || g.pieces[k].start > we) break;
            gapStart = std::max<uint64_t>(gapStart, static_cast<uint64_t>(g.pieces[k].start) + g.pieces[k].length);
        }
        if (stop) break;
        // Best fit across banks is for kBankAny. In the other modes code stays with the first
        // group examined.
        if (bankMode != kBankAny && IsCode(ls, s)) break;
    }
    ls.largestFree = static_cast<uint32_t>(std::min<uint64_t>(largest, 0xFFFFFFFFu));
    // Success is noted early, so the empty-section exit below reports it too; a failure overwrites
    // it.
    if (status) *status = 1;
    if (!found) {
        // An empty section needs no room, so when the last gap examined had none it takes the
        // start of the last piece looked at and adds no piece.
        if (len == 0 && lastFree == 0 && examined) {
            s.allocFlags |= kAllocPlaced;
            s.start = static_cast<uint32_t>(lastPieceStart);
            if (!Assigned(s)) s.bank = groups[lastGroup].bank;
            return;
        }
        if (status) {
            *status = 0xFFFF;
            return;
        }
        std::string bank = Assigned(s) ? std::to_string(s.bank) : std::string();
        Fatal(ls, 1038, {data ? "RAM" : "ROM", bank, static_cast<uint32_t>(largest / unit), LocalSectionName(s),
                         static_cast<uint32_t>(data ? len : len / bpw), ModuleFileForMessages(ls, m)});
    }
    s.allocFlags |= kAllocPlaced;
    s.start = static_cast<uint32_t>(bestStart);
    // A bank that was already known is kept, which is why the own-bank search passes over groups
    // of other banks.
    if (!Assigned(s)) s.bank = groups[bestGroup].bank;
    if (len != 0) InsertPiece(groups[bestGroup], PlacedPiece{s.start, static_cast<uint16_t>(len), m, &s});
}

// Gives sections the addresses asked for by name. An unknown name or an address outside the memory
// is a warning and skips the entry; a conflict with a fixed address or bank ends the link.
// Addresses count bytes in RAM and words in ROM, with the bank included.
void ApplyExplicitAddresses(LinkState& ls) {
    uint32_t bpw = ls.BytesPerWordOr1();
    for (const SectionAddressEntry& e : ls.sectionAddresses) {
        Section* s = SectionByName(ls, e.name);
        if (!s) {
            ReportMessage(ls, 3001, {e.name});
            continue;
        }
        uint32_t a = e.address;
        bool data = IsData(ls, *s);
        uint32_t unit;
        if (data) {
            if (!RamAddressValid(ls, static_cast<uint16_t>(a), false)) {
                ReportMessage(ls, 3003, {a, e.name});
                continue;
            }
            unit = 256;
        } else {
            if (a < ls.machine.romStart / bpw || a > ls.machine.romEnd / bpw) {
                ReportMessage(ls, 3002, {a, e.name});
                continue;
            }
            unit = 8192;
        }
        uint32_t scale = data ? 1 : bpw;
        // A section that is already fixed may be named only with the address it has: bank 1, byte
        // 0x20 with 2 bytes per word must be given as 0x2010.
        if (s->alignment() == 0) {
            if (!Assigned(*s)) s->bank = static_cast<uint16_t>(s->start / scale / unit);
            if (s->bank * unit + s->start / scale != a) Fatal(ls, 1058, {a, e.name});
        }
        if (Assigned(*s) && s->bank != a / unit) Fatal(ls, 1059, {a, e.name});
        if (IsCrom(ls, *s) && !(ls.flags & kFlagNoW3002)) {
            uint32_t words = s->length / bpw;
            // True when the section's last word would lie in a later bank than its first.
            bool crosses = a != 0 && words != 0 && (a + words - 1) / unit != a / unit;
            // Constants must start on a page of 256 words and stay in one bank, else the entry is
            // skipped and the section remains movable.
            if (a % 256 != 0 || crosses) {
                ReportMessage(ls, 3002, {a, e.name});
                continue;
            }
        }
        // Word 0x2010 is split into bank 1 and, with 2 bytes per word, byte 0x20.
        s->bank = static_cast<uint16_t>(a / unit);
        s->start = (a % unit) * scale;
        // Clears the top three bits, which makes the alignment code 0, so that
        // PlaceAbsoluteSections takes the section. The combine code is kept.
        s->attributes &= 0x1F;
    }
}

// The stack and size checks come after the removal of dead procedures, so that removed code does
// not count, and the bank groups are built before the RAM and ROM phases fill them.
void AllocateSections(LinkState& ls) {
    // Addresses first: a procedure given one is fixed, and no removal of unreached code takes it.
    if (!ls.sectionAddresses.empty()) ApplyExplicitAddresses(ls);
    RemoveDeadProcedures(ls);
    CheckStackLevels(ls);
    CheckSectionSizes(ls);
    BuildBankGroups(ls);
    AllocatePhase(ls, true);
    PlanLongWords(ls);
    AllocatePhase(ls, false);
    FinishInitialisedData(ls);
    OptimiseBankSwitches(ls);
    // Asked last because the entry mark is set while the ROM phase places fixed code.
    if (!(ls.flags & kFlagNoW3005) && !(ls.inputFlags & kInputEntryFound) &&
        (ls.inputFlags & (kInputCompiled | kInputManyObjects)))
        ReportMessage(ls, 3005);
}

} // namespace binder
