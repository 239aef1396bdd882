// Placement by call map graph.
//
// Local sections are placed graph by graph, the deepest procedures first. Before a procedure's
// local section is placed, the ranges of everything it can call are marked as used, so that it
// never shares RAM with a procedure that is active while it is; once placed, its own mark is taken
// away again, so that procedures of other branches may reuse the space. The marks of an interrupt's
// procedures stay, so that no other context shares RAM with an interrupt.
#include "bankplace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "allocate.h"
#include "bankedit.h"
#include "callgraph.h"
#include "combine.h"
#include "lookups.h"
#include "messages.h"
#include "driver.h"
#include "libsearch.h"
#include "platform/text.h"

namespace binder {
namespace {

constexpr uint8_t kLocalProcedure = 12;  // attribute AND 0x1E of a placed local section
constexpr uint8_t kCallNodeTopLevel = 0x08;

bool Placed(const Section& s) { return (s.allocFlags & kAllocPlaced) != 0; }
bool Assigned(const Section& s) { return s.bank != kBankUnassigned; }
bool PlacedLocal(const Section& s) {
    uint8_t a = s.attributes & 0x1E;
    return a == kLocalProcedure || a == 18;
}

Module* OwnerOf(const LinkState& ls, const Section& s) { return s.module ? s.module : ModuleOfSection(ls, &s); }

std::vector<const CmgRecord*> AllGraphs(const LinkState& ls) {
    std::vector<const CmgRecord*> all;
    if (ls.mainCmg) all.push_back(ls.mainCmg.get());
    for (const auto& g : ls.interruptCmgs) all.push_back(g.get());
    for (const auto& g : ls.otherRootCmgs) all.push_back(g.get());
    return all;
}

// The members of a graph in depth-first preorder from its root, each once.
std::vector<uint16_t> Preorder(const CmgRecord& cmg) {
    std::vector<uint16_t> order;
    if (cmg.members.empty()) return order;
    std::vector<bool> seen(cmg.members.size(), false);
    std::function<void(uint16_t)> walk = [&](uint16_t id) {
        if (seen[id]) return;
        seen[id] = true;
        order.push_back(id);
        for (uint16_t c : cmg.members[id].callees) walk(c);
    };
    walk(0);
    return order;
}

// Each member's depth in its graph: 1 for the root, else one more than its deepest caller, so that
// a procedure always lies deeper than everything that calls it.
std::vector<uint32_t> Depths(const CmgRecord& cmg) {
    size_t n = cmg.members.size();
    std::vector<uint16_t> post;
    std::vector<uint8_t> state(n, 0);
    std::function<void(uint16_t)> walk = [&](uint16_t id) {
        if (state[id]) return;
        state[id] = 1;
        for (uint16_t c : cmg.members[id].callees) walk(c);
        post.push_back(id);
    };
    for (uint16_t id = 0; id < n; ++id) walk(id);
    std::vector<uint32_t> depth(n, 1);
    for (auto it = post.rbegin(); it != post.rend(); ++it)
        for (uint16_t c : cmg.members[*it].callees) depth[c] = std::max(depth[c], depth[*it] + 1);
    return depth;
}

class LocalPlacement {
public:
    // `rootsApart`: every other root is a context of its own, as an interrupt is (a link of the
    // objects kcc2 writes, whose interrupt handlers are such roots).
    LocalPlacement(LinkState& ls, bool rootsApart) : ls_(ls) {
        for (const auto& g : ls_.interruptCmgs)
            if (g->vector != 0) apart_.push_back(g.get());
        if (rootsApart)
            for (const auto& g : ls_.otherRootCmgs) apart_.push_back(g.get());
        rootsApart_ = rootsApart;
    }

    void Run() {
        for (const CmgRecord* g : apart_) Place(*g, true);
        // Whatever an interrupt uses stays apart from every other context.
        MarkPlacedLocals();
        for (const auto& g : ls_.interruptCmgs)
            if (g->vector == 0) Place(*g, false);
        if (ls_.mainCmg) Place(*ls_.mainCmg, false);
        if (!rootsApart_)
            for (const auto& g : ls_.otherRootCmgs) Place(*g, false);
        // The sections placed later must not take the RAM of any procedure.
        MarkPlacedLocals();
    }

private:
    void Place(const CmgRecord& cmg, bool interrupt) {
        std::vector<uint32_t> depth = Depths(cmg);
        uint32_t deepest = 0;
        for (uint32_t d : depth) deepest = std::max(deepest, d);
        std::set<const Section*> keep = ApartLocals(&cmg);
        bool nested = !(ls_.flags & kFlagNoVectorNest);
        for (uint32_t d = deepest; d >= 1; --d) {
            for (const CmgMember& mb : cmg.members) {
                if (depth[mb.id] != d) continue;
                Section* local = mb.local;
                if (!local || !taken_.insert(local).second) continue;
                takenOrder_.push_back(local);
                if (IsDead(*local) || local->isMember()) continue;
                if (d == 1 && mb.node) mb.node->flags |= kCallNodeTopLevel;
                if (PlacedLocal(*local)) continue;
                std::set<uint16_t> seen;
                MarkCallees(cmg, mb.id, seen);
                PlaceOne(*local);
                if (!(d == 1 && interrupt && nested)) ReleaseLocalPieces(keep);
            }
        }
    }

    // The locals of every context apart but `current`: their RAM is never given back.
    std::set<const Section*> ApartLocals(const CmgRecord* current) const {
        std::set<const Section*> out;
        for (const CmgRecord* g : apart_) {
            if (g == current) continue;
            for (const CmgMember& mb : g->members)
                if (mb.local) out.insert(mb.local);
        }
        return out;
    }

    void MarkCallees(const CmgRecord& cmg, uint16_t id, std::set<uint16_t>& seen) {
        for (uint16_t c : cmg.members[id].callees) {
            if (!seen.insert(c).second) continue;
            Section* s = cmg.members[c].local;
            if (s && PlacedLocal(*s) && Placed(*s) && !IsDead(*s))
                PlaceOverlayPiece(ls_, OwnerOf(ls_, *s), *s);
            else if (s && !IsDead(*s)) {
                // A callee whose locals have no place yet: said, and what it calls is kept apart all the same.
                const std::string name = LocalSectionName(*s);
                PrintText(ls_, FormatText(PlainText(ls_, 3), std::array<plat::MsgArg, 1>{name}));
            }
            MarkCallees(cmg, c, seen);
        }
    }

    void PlaceOne(Section& s) {
        Module* m = OwnerOf(ls_, s);
        // On the extended core the run-time helpers' locals may go to any bank.
        if ((ls_.flags2 & kFlag2ExtendedOperands) && IsHelperPrefixName(LocalSectionName(s))) s.bank = kBankUnassigned;
        if (!Assigned(s)) {
            s.bank = 0;
            uint16_t status = 0;
            PlaceSection(ls_, m, s, kBankOwn, &status, false);
            if (status != 1) {
                s.bank = kBankUnassigned;
                PlaceSection(ls_, m, s, kBankAny, nullptr, false);
            }
        } else if (s.bank == 0 && PlaceLocalsOfBankZero(ls_, m, s)) {
            // Locals that bank 0 has no room for went to another bank where every access to them
            // keeps its bank; failing there too, the overflow below names bank 0 as before.
        } else {
            PlaceSection(ls_, m, s, kBankOwn, nullptr, false);
        }
        s.attributes = static_cast<uint8_t>((s.attributes & 0xED) | kLocalProcedure);
    }

    void ReleaseLocalPieces(const std::set<const Section*>& keep) {
        for (BankGroup& g : ls_.ramGroups)
            std::erase_if(g.pieces, [&](const PlacedPiece& p) {
                return p.section && (p.section->attributes & 0x1E) == kLocalProcedure && !keep.count(p.section);
            });
    }

    // In the order the sections were met, never by their addresses in memory: a mark fills only
    // what earlier marks left free, and which procedure holds a shared stretch must be the same
    // in every run.
    void MarkPlacedLocals() {
        for (const Section* s : takenOrder_) {
            Section& t = const_cast<Section&>(*s);
            if (IsPlacedLocalProcedure(t)) PlaceOverlayPiece(ls_, OwnerOf(ls_, t), t);
        }
    }

    LinkState& ls_;
    std::vector<const CmgRecord*> apart_;  // the interrupts' graphs, with rootsApart the other roots'
    bool rootsApart_ = false;
    std::set<const Section*> taken_;
    std::vector<const Section*> takenOrder_;  // taken_ in the order met
};

class CodeBanks {
public:
    CodeBanks(const CodeBanks&) = delete;
    CodeBanks& operator=(const CodeBanks&) = delete;
    ~CodeBanks() {
        if (uint32_t sizeClass = ls_.pools.Find(triedArea_)) ls_.pools.Free(triedArea_, sizeClass);
    }

    explicit CodeBanks(LinkState& ls) : ls_(ls) {
        uint32_t n = RomBankCount(ls);
        if (ls.flags & kFlagCompactRom)
            for (uint16_t b = 0; b < n; ++b) order_.push_back(b);
        else
            order_ = BankOrder(n);
    }

    void Run() {
        for (const CmgRecord* g : AllGraphs(ls_))
            for (uint16_t id : Preorder(*g))
                if (Section* s = g->members[id].code) Place(*s);
    }

    // One section alone, held to its allowed words when `ranged`.
    void PlaceAlone(Section& s, bool ranged) {
        ranged_ = ranged;
        Place(s);
        ranged_ = false;
    }

private:
    void Place(Section& s) {
        if (IsDead(s) || s.isMember() || !ls_.isClass(s, ls_.classCode)) return;
        if (Assigned(s) || s.alignment() == 0) {
            if (ls_.cLink()) PlaceAgainShorter(s);
            return;
        }
        if (Placed(s)) return;
        if (order_.empty()) return;
        // The banks tried for this section: a work list of the allocator's pool, given back with
        // the others once the banks are placed.
        uint16_t* tried = WorkList<uint16_t>(triedArea_, order_.size());
        size_t triedCount = 0;
        uint32_t largest = 0;
        auto attempt = [&](uint16_t bank) {
            if (std::find(tried, tried + triedCount, bank) != tried + triedCount) return false;
            tried[triedCount++] = bank;
            s.bank = bank;
            uint16_t status = 0;
            PlaceSection(ls_, OwnerOf(ls_, s), s, kBankOwn, &status, ranged_);
            if (status == 1) return true;
            largest = std::max(largest, ls_.largestFree);
            s.bank = kBankUnassigned;
            return false;
        };
        if (attempt(order_[0])) return;
        for (uint16_t b : Preferred(s))
            if (attempt(b)) return;
        for (size_t k = 1; k < order_.size(); ++k)
            if (attempt(order_[k])) return;
        uint32_t bpw = ls_.BytesPerWordOr1();
        if (ranged_)
            Fatal(ls_, 1072, {s.lowest, s.highest, LocalSectionName(s), s.length / bpw,
                              ModuleFileForMessages(ls_, OwnerOf(ls_, s))});
        Fatal(ls_, 1038, {"ROM", "", largest / bpw, LocalSectionName(s), static_cast<uint32_t>(s.length / bpw),
                          ModuleFileForMessages(ls_, OwnerOf(ls_, s))});
    }

    // A C-debug section that has its bank is placed again in it, taking only the room that its call
    // edits leave now that the callees placed before it in the graph have their banks.
    void PlaceAgainShorter(Section& s) {
        for (BankGroup& g : ls_.romGroups)
            for (auto it = g.pieces.begin(); it != g.pieces.end(); ++it)
                if (it->section == &s) {
                    g.pieces.erase(it);
                    break;
                }
        s.allocFlags = static_cast<uint8_t>(s.allocFlags & ~kAllocPlaced);
        Module* m = OwnerOf(ls_, s);
        uint32_t bpw = ls_.BytesPerWordOr1();
        PlaceWithCallEdits(ls_, s, true, [&](uint16_t* tried) {
            if (s.alignment() == 0) {
                PlaceAbsoluteSection(ls_, m, s);
            } else if (s.lowest > ls_.machine.romStart / bpw || s.highest < ls_.machine.romEnd / bpw) {
                uint16_t status = 0;
                PlaceSection(ls_, m, s, kBankOwn, &status, true);
                if (tried) *tried = status;
                else if (status == 0xFFFF)
                    Fatal(ls_, 1072, {s.lowest, s.highest, LocalSectionName(s), s.length / bpw, ModuleFileForMessages(ls_, m)});
            } else {
                PlaceSection(ls_, m, s, kBankOwn, tried, false);
            }
        });
        // The members behind it follow it.
        for (const auto& mod : ls_.modules)
            for (const auto& t : mod->sections)
                if (t->isMember() && (t->allocFlags & kAllocPlaced) && LeaderOf(ls_, t.get()) == &s)
                    t->start = s.start + t->memberOffset();
    }

    // The banks of the main program's callees of `s` that already have one, by the number of
    // references `s` makes to them (most first, the lower bank on a tie).
    std::vector<uint16_t> Preferred(const Section& s) const {
        std::vector<uint16_t> out;
        if (!ls_.mainCmg) return out;
        const CmgRecord& main = *ls_.mainCmg;
        const CmgMember* self = nullptr;
        for (const CmgMember& mb : main.members)
            if (mb.code == &s) self = &mb;
        if (!self) return out;
        // The references to each bank, in a zero-filled area of the pool of class 1, given back
        // once the list is made.
        const size_t banks = order_.size();
        uint8_t* area = ls_.pools.Alloc(static_cast<uint32_t>(banks * sizeof(uint32_t)), 1);
        if (!area) Fatal(ls_, 1003);
        uint32_t* score = reinterpret_cast<uint32_t*>(area);
        for (uint16_t c : self->callees) {
            const Section* callee = main.members[c].code;
            if (!callee || !Assigned(*callee) || callee->bank >= banks) continue;
            score[callee->bank] += References(s, *callee);
        }
        // Most references first, the lower bank on a tie.
        for (;;) {
            size_t best = banks;
            for (size_t b = 0; b < banks; ++b)
                if (score[b] > 0 && (best == banks || score[b] > score[best])) best = b;
            if (best == banks) break;
            out.push_back(static_cast<uint16_t>(best));
            score[best] = 0;
        }
        ls_.pools.Free(area, 1);
        return out;
    }

    // A zero-filled list of n entries in one of the work areas of the pool of class 1, which
    // grows when it is too small (out of memory: fatal 1003).
    template <class T>
    T* WorkList(uint8_t*& area, size_t n) {
        area = ls_.pools.Grow(area, static_cast<uint32_t>(n * sizeof(T)), 1);
        if (!area) Fatal(ls_, 1003);
        std::memset(area, 0, ls_.pools.Size(area));
        return reinterpret_cast<T*>(area);
    }

    uint32_t References(const Section& from, const Section& to) const {
        uint32_t n = 0;
        for (const auto& m : ls_.modules)
            for (const auto& p : m->pieces) {
                if (!p->section || LeaderOf(ls_, p->section) != &from) continue;
                for (const auto& f : p->fixups)
                    if (f->target && LeaderOf(ls_, f->target) == &to) ++n;
            }
        return n;
    }

    LinkState& ls_;
    std::vector<uint16_t> order_;
    bool ranged_ = false;
    // The work area of the banks tried, given back to its pool when the placement is done.
    uint8_t* triedArea_ = nullptr;
};

} // namespace

std::vector<uint16_t> BankOrder(uint32_t banks) {
    std::vector<uint16_t> order;
    uint32_t graphBanks = std::min<uint32_t>(banks, 8);
    std::vector<bool> seen(graphBanks, false);
    std::function<void(uint16_t)> walk = [&](uint16_t b) {
        seen[b] = true;
        order.push_back(b);
        std::vector<uint16_t> next;
        for (uint16_t bit = 1; bit < 8; bit <<= 1)
            if ((b ^ bit) < graphBanks) next.push_back(static_cast<uint16_t>(b ^ bit));
        std::sort(next.begin(), next.end());
        for (uint16_t n : next)
            if (!seen[n]) walk(n);
    };
    if (graphBanks > 0) walk(0);
    for (uint32_t b = 8; b < banks; ++b) order.push_back(static_cast<uint16_t>(b));
    return order;
}

bool IsPlacedLocalProcedure(const Section& s) { return PlacedLocal(s) && Placed(s) && !IsDead(s); }

void PlaceOverlayPiece(LinkState& ls, Module* module, Section& s) {
    uint32_t len = s.length;
    if (len == 0) return;
    BankGroup& g = FindBankGroup(ls, s, true);
    uint32_t start = s.start, end = s.start + len - 1;
    std::vector<PlacedPiece> stretches;
    uint32_t cur = start;
    for (const PlacedPiece& p : g.pieces) {
        if (p.length == 0) continue;
        uint32_t pEnd = p.start + p.length - 1;
        if (pEnd < cur) continue;
        if (p.start > end) break;
        if (p.start > cur) stretches.push_back(PlacedPiece{cur, static_cast<uint16_t>(p.start - cur), module, &s});
        cur = pEnd + 1;
        if (cur > end) break;
    }
    if (cur <= end) stretches.push_back(PlacedPiece{cur, static_cast<uint16_t>(end - cur + 1), module, &s});
    for (const PlacedPiece& p : stretches) {
        auto at = std::upper_bound(g.pieces.begin(), g.pieces.end(), p.start,
                                   [](uint32_t v, const PlacedPiece& q) { return v < q.start; });
        g.pieces.insert(at, p);
    }
}

void ReleaseOverlayPieces(LinkState& ls, uint8_t a, uint8_t b) {
    for (BankGroup& g : ls.ramGroups)
        std::erase_if(g.pieces, [&](const PlacedPiece& p) {
            if (!p.section) return false;
            uint8_t code = static_cast<uint8_t>((p.section->attributes >> 1) & 0x0F);
            return (code == a || code == b) && !IsInCallMapGraph(ls, 7, p.section);
        });
}

void PlaceLocalSectionsByCmg(LinkState& ls) {
    // A C-debug link, or one of the objects kcc2 writes itself: a program whose main graph (a
    // "@DUMMY" root calling "_main") shows it compiled C.
    bool cdebug = ls.cLink();
    if (!cdebug && !ls.mainCmg) return;
    if (!ls.mainCmg && ls.interruptCmgs.empty() && ls.otherRootCmgs.empty()) return;
    LocalPlacement(ls, !cdebug).Run();
}

bool PlaceCodeSectionByBankOrder(LinkState& ls, Section& s, bool ranged) {
    if (ls.optimizeLevel() == 0 || RomBankCount(ls) < 2 || s.isMember() || !IsInCallMapGraph(ls, 7, &s)) return false;
    CodeBanks(ls).PlaceAlone(s, ranged);
    return true;
}

void PlaceCodeBanksByCmg(LinkState& ls) {
    if (ls.fatalCount != 0 || ls.errorCount != 0) {
        ls.flags &= ~kFlagOptLevelMask;
        return;
    }
    if (ls.optimizeLevel() == 0) return;
    CodeBanks(ls).Run();
    ls.pools.ReleaseClass(1);
}

} // namespace binder
