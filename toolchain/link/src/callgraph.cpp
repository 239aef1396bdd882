// Call graphs: every callee of the modules' call lists resolved to the local section of the
// procedure it calls, call depths with recursion stopped, and the call map graphs of a C link with
// the warnings about subroutines that two contexts share.
#include "callgraph.h"

#include <algorithm>
#include <string>
#include <vector>

#include "combine.h"
#include "lookups.h"
#include "messages.h"
#include "platform/text.h"

namespace binder {
namespace {

// The local section a callee entry of kind 1 calls; none when nothing defines it.
Section* CalleeSection(LinkState& ls, Module& m, CallEntry& e, Module** owner) {
    // Indexes of externals count from 1, so 0 and anything past the table give no callee, and
    // ResolveCallGraph then drops the entry.
    if (e.index == 0 || e.index > m.externals.size()) return nullptr;
    if (ls.cLink()) {
        std::string name = UnsignedDivisionName(m.externals[e.index - 1]->name);
        // The entry itself is pointed at the external of the new name, so the lookups below and
        // later readers of e.index see that one. The reference `ext` is taken after this step
        // because AddExternal may grow the table.
        if (name != m.externals[e.index - 1]->name) e.index = AddExternal(m, name);
    }
    const External& ext = *m.externals[e.index - 1];
    uint16_t nameId = GlobalNameIndex(ls, ext.name);
    // A name with a global index is settled here: when no data-class section carries it the answer
    // is null, and the external's own target is not tried.
    if (nameId != 0) return SectionByNameAndClass(ls, nameId, ls.classData, owner);
    if (!ext.target || !ext.targetGroup || !ext.targetModule) return nullptr;
    // An attached group is found by its link-wide section number, any other by its index inside
    // the target's module.
    Section* s = ext.targetGroup->attached ? SectionByNumber(ls, ext.targetGroup->sectionNumber)
                                           : SectionByLocalIndex(*ext.targetModule, ext.targetGroup->sectionIndex);
    s = LocalCompanion(ls, s, 0);
    if (s) *owner = s->module ? s->module : ModuleOfSection(ls, s);
    return s;
}

// Depths over the call lists, with the procedures of the current path kept to catch recursion.
class Depths {
public:
    explicit Depths(LinkState& ls) : ls_(ls) {
        for (const auto& m : ls.modules)
            for (const auto& c : m->callLists) lists_.push_back(c.get());
    }

    // Each list not reached yet starts as a root of depth 1. If a later root turns out to call it,
    // Assign deepens it: with B listed before its caller A, B gets 1 first and 2 once A is walked.
    // A list still at 1 at the end is therefore called by no other list, which BuildCallMapGraphs
    // relies on to find its roots.
    void Run() {
        for (CallList* c : lists_) {
            if (c->flags & kVisited) continue;
            c->flags |= kVisited;
            c->depth = 1;
            path_.assign(1, c);
            for (CallEntry& e : c->entries) {
                if (e.visited && e.depth > 1) continue;
                e.visited = true;
                e.depth = 2;
                path_.resize(1);
                if (CallList* p = Called(e)) e.depth = Assign(p, 2);
            }
            c->flags |= kDone;
        }
    }

private:
    // Both bits live in the call list's own flags: the first is set when a walk reaches the list,
    // the second once all its entries have been walked.
    static constexpr uint8_t kVisited = 0x01;
    static constexpr uint8_t kDone = 0x10;

    // The caller entry of the procedure that the entry calls; a procedure already on the path
    // is a recursion, which ends the link.
    CallList* Called(const CallEntry& e) {
        if (!e.section) return nullptr;
        // The path is searched before the lists, so a call back to any procedure on it, the caller
        // itself included, stops here instead of recursing without end.
        for (const CallList* p : path_)
            if (SameSection(p->section, e.section)) Fatal(ls_, 1061, {LocalSectionName(*e.section)});
        for (CallList* c : lists_)
            if (SameSection(c->section, e.section)) return c;
        return nullptr;
    }

    uint16_t Assign(CallList* p, uint16_t d) {
        if (p->flags & kVisited) {
            // A subtree walked to its end already at this depth or deeper holds no recursion and
            // gains no depth: walking it again would only cost time (a shared helper reached by
            // many paths would be walked once per path).
            if ((p->flags & kDone) && p->depth >= d) return p->depth;
            d = std::max(d, p->depth);
        } else {
            p->flags |= kVisited;
        }
        p->depth = d;
        path_.push_back(p);
        size_t count = path_.size();
        for (CallEntry& e : p->entries) {
            e.depth = static_cast<uint16_t>(d + 1);
            e.visited = true;
            // The entry takes the depth that Assign answers, which can exceed d + 1: a helper
            // already done at depth 5 and now called from depth 2 answers 5, not 3. An entry whose
            // callee has no call list keeps d + 1.
            if (CallList* q = Called(e)) e.depth = Assign(q, static_cast<uint16_t>(d + 1));
            path_.resize(count);
        }
        path_.pop_back();
        p->flags |= kDone;
        return d;
    }

    LinkState& ls_;
    std::vector<CallList*> lists_;
    std::vector<CallList*> path_;
};

// ---- call map graphs ----

bool IsExemptFromCrossWarning(std::string_view name) {
    return plat::IEquals(name, "_Crom2Prom") || IsHelperPrefixName(name) ||
           (name.size() >= 8 && (plat::IEquals(name.substr(0, 8), "__delayx") || plat::IEquals(name.substr(0, 8), "__delayy")));
}

// Fills one graph from its root. A member's id is its index in cmg.members and the root, added
// first, is 0; the relations are stored as these ids, so members must not be reordered or removed
// afterwards.
class CmgBuilder {
public:
    CmgBuilder(LinkState& ls, CmgRecord& cmg) : ls_(ls), cmg_(cmg) {}

    void Walk(CallList* node) {
        uint16_t from = Member(node, node->section, nullptr);
        if (from == kNew) return;
        Expand(from);
    }

private:
    static constexpr uint16_t kNew = 0xFFFF;

    // Each member's callees are walked once: its relations are then all there.
    void Expand(uint16_t id) {
        // The node pointer is copied out because Member appends to cmg_.members during the loop,
        // which may move the members and leave a reference to one dangling.
        CallList* node = cmg_.members[id].node;
        if (!node) return;
        for (const CallEntry& e : node->entries) {
            if (!e.section) continue;
            CallList* own = CallListOfSection(ls_, e.section);
            bool fresh = false;
            // A callee without a call list of its own takes its depth from the entry; it becomes a
            // leaf, as there is nothing to expand.
            uint16_t to = Member(own, e.section, &fresh, own ? own->depth : e.depth);
            Relate(id, to);
            // A member met before gets the new relation but is not walked again, so a subroutine
            // shared by many callers is expanded once.
            if (fresh && own) Expand(to);
        }
    }

    uint16_t Member(CallList* node, Section* local, bool* fresh, uint16_t depth = 1) {
        if (!local) return kNew;
        for (CmgMember& m : cmg_.members) {
            // The local section identifies a procedure within the graph; meeting it again can only
            // raise its depth.
            if (SameSection(m.local, local)) {
                if (m.node) m.node->depth = std::max(m.node->depth, depth);
                if (fresh) *fresh = false;
                return m.id;
            }
        }
        CmgMember m;
        m.id = static_cast<uint16_t>(cmg_.members.size());
        m.local = local;
        m.node = node;
        m.dummy = plat::IStartsWith(LocalSectionName(*local), "@DUMMY");
        // A dummy root stands for no code, so its code section stays unset and the placement of
        // code banks passes over it.
        if (!m.dummy) m.code = LocalCompanion(ls_, local, 1);
        cmg_.members.push_back(m);
        if (fresh) *fresh = true;
        return m.id;
    }

    void Relate(uint16_t caller, uint16_t callee) {
        auto& list = cmg_.members[caller].callees;
        // Several calls from one procedure to another count as one relation, which keeps callees,
        // callers and the relation count in step.
        if (std::find(list.begin(), list.end(), callee) != list.end()) return;
        list.push_back(callee);
        cmg_.members[callee].callers.push_back(caller);
        ++cmg_.relations;
    }

    LinkState& ls_;
    CmgRecord& cmg_;
};

// Reads the digits behind the six characters of "@DUMMY": "@DUMMY24" gives 24, and a name with no
// digit there gives 0.
uint32_t RootNumber(std::string_view name) {
    uint32_t n = 0;
    for (size_t i = 6; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
    return n;
}

} // namespace

bool HasLocal(const CmgRecord& cmg, const Section* local) {
    for (const CmgMember& m : cmg.members)
        if (SameSection(m.local, local)) return true;
    return false;
}

void ResolveCallGraph(LinkState& ls, bool keepKinds) {
    for (const auto& m : ls.modules) {
        for (auto& c : m->callLists) {
            if (!c->section) c->section = SectionByLocalIndex(*m, c->caller);
            std::vector<CallEntry> kept;
            kept.reserve(c->entries.size());
            for (CallEntry& e : c->entries) {
                // Entries resolved earlier are kept untouched. This test must come first: an entry
                // whose kind was changed to 0 below still holds the index of an external, which
                // must not be read as a section index.
                if (e.section) {
                    kept.push_back(e);
                    continue;
                }
                if (e.kind == 0) {
                    e.section = SectionByLocalIndex(*m, e.index);
                    e.module = m.get();
                } else {
                    Module* owner = nullptr;
                    e.section = CalleeSection(ls, *m, e, &owner);
                    e.module = owner;
                    if (e.section && !keepKinds) e.kind = 0;
                }
                // A callee that nothing defines leaves the graph; pass 1 reported the external.
                if (e.section) kept.push_back(e);
            }
            c->entries = std::move(kept);
        }
    }
    // Depths match callees to call lists across modules, so they wait until every module's entries
    // have their sections.
    Depths(ls).Run();
}

// Needs the sections and depths that ResolveCallGraph leaves. The graphs of an earlier call are
// discarded first.
void BuildCallMapGraphs(LinkState& ls) {
    ls.mainCmg.reset();
    ls.interruptCmgs.clear();
    ls.otherRootCmgs.clear();
    // Limits the vectors handed to roots numbered above 76: with vectorTableNext at 0 such a root
    // gets 4, at 18 it gets 76, and from 19 on it keeps its own number.
    static constexpr uint32_t kVectorTableSize = 19;
    for (const auto& m : ls.modules) {
        for (const auto& c : m->callLists) {
            // A procedure that neither calls anything nor is called gets no graph, so
            // IsInCallMapGraph answers false for it.
            if (c->depth != 1 || c->entries.empty() || !c->section) continue;
            auto cmg = std::make_unique<CmgRecord>();
            std::string name = LocalSectionName(*c->section);
            // The record's address is kept because ownership moves into the link state before the
            // walk fills the graph.
            CmgRecord* made = cmg.get();
            if (plat::IStartsWith(name, "@DUMMY")) {
                cmg->root = RootNumber(name);
                const Section* first = c->entries.front().section;
                if (first && plat::IEquals(LocalSectionName(*first), "_MAIN")) {
                    ls.mainCmg = std::move(cmg);
                } else {
                    // Roots above the last vector take the table's vectors in order; past its
                    // end the root number itself stands as the vector.
                    if (cmg->root <= 76) cmg->vector = cmg->root;
                    else if (ls.vectorTableNext < kVectorTableSize) cmg->vector = 4 * ++ls.vectorTableNext;
                    else cmg->vector = cmg->root;
                    // A root numbered 0 keeps vector 0; its graph is stored here, but the
                    // shared-subroutine check and the placement of locals treat it like the main
                    // program and not as an interrupt.
                    ls.interruptCmgs.push_back(std::move(cmg));
                }
            } else {
                ls.otherRootCmgs.push_back(std::move(cmg));
            }
            CmgBuilder(ls, *made).Walk(c.get());
        }
    }
    // With the level cleared, the code placement that follows the graphs does nothing, since it
    // tests optimizeLevel() first.
    if (!ls.mainCmg && !ls.cLink()) ls.flags &= ~kFlagOptLevelMask;
}

// The mask adds up the graphs to search: 1 for main, 2 for the interrupts, 4 for the other roots,
// so 7 means all. A code section is compared with the members' code and a data section with their
// locals; a section of any other class is in no graph.
bool IsInCallMapGraph(const LinkState& ls, uint32_t mask, const Section* section) {
    if (!section) return false;
    bool code = ls.isClass(*section, ls.classCode);
    if (!code && !ls.isClass(*section, ls.classData)) return false;
    auto in = [&](const CmgRecord& cmg) {
        for (const CmgMember& m : cmg.members)
            if (SameSection(code ? m.code : m.local, section)) return true;
        return false;
    };
    if ((mask & 1) && ls.mainCmg && in(*ls.mainCmg)) return true;
    if (mask & 2)
        for (const auto& g : ls.interruptCmgs)
            if (in(*g)) return true;
    if (mask & 4)
        for (const auto& g : ls.otherRootCmgs)
            if (in(*g)) return true;
    return false;
}

void WarnSharedSubroutines(LinkState& ls) {
    if (ls.flags & kFlagFwCrossCmg) return;
    // The graphs of vector 0 stand beside the main graph here, and each is compared with every
    // real interrupt. A subroutine used by main and by two interrupts is thus reported twice, once
    // per vector.
    std::vector<const CmgRecord*> mains;
    if (ls.mainCmg) mains.push_back(ls.mainCmg.get());
    for (const auto& g : ls.interruptCmgs)
        if (g->vector == 0) mains.push_back(g.get());
    for (const CmgRecord* main : mains) {
        for (const auto& isr : ls.interruptCmgs) {
            if (isr->vector == 0) continue;
            for (const CmgMember& im : isr->members) {
                for (const CmgMember& mm : main->members) {
                    if (!SameSection(mm.local, im.local)) continue;
                    std::string name = LocalSectionName(*im.local);
                    if (!IsExemptFromCrossWarning(name)) ReportMessage(ls, 3009, {isr->vector, name});
                }
            }
        }
    }
    // Two interrupts can be active together only when they nest, so without nesting the pairs
    // below need no check.
    if (ls.flags & kFlagNoVectorNest) return;
    for (size_t i = 0; i < ls.interruptCmgs.size(); ++i) {
        const CmgRecord& a = *ls.interruptCmgs[i];
        if (a.vector == 0) continue;
        // Starting at i + 1 reports each pair of interrupts once and never compares a graph with
        // itself.
        for (size_t j = i + 1; j < ls.interruptCmgs.size(); ++j) {
            const CmgRecord& b = *ls.interruptCmgs[j];
            if (b.vector == 0) continue;
            for (const CmgMember& am : a.members) {
                std::string name = LocalSectionName(*am.local);
                if (!IsExemptFromCrossWarning(name) && HasLocal(b, am.local))
                    ReportMessage(ls, 3008, {a.vector, b.vector, name});
            }
        }
    }
}

} // namespace binder
