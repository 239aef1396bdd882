// Dead procedure removal: in a link of compiled objects with bit 4 of /OptimizeParam= set, the
// code and local sections of procedures that no call map graph reaches take neither ROM nor RAM.
// A removed section stays in its module's list (local indexes must not move) with the dead mark,
// which the allocation, the image and the map pass over.
#include "deadcode.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "callgraph.h"
#include "combine.h"
#include "lookups.h"
#include "messages.h"
#include "platform/text.h"

namespace binder {
namespace {

struct Prefix {
    const char* text;
    size_t length;
};

constexpr Prefix kFloatHelpers[] = {
    {"_builtin_varnel_ft", 18},    {"@builtin_varnel_ft", 18},   {"_builtin_varnel_ultof", 21},
    {"_builtin_varnel_uitof", 21}, {"_builtin_varnel_itof", 20}, {"_builtin_varnel_ltof", 20},
    {"itofaz", 6},                 {"ltofaz", 6},
};
constexpr Prefix kDoubleHelpers[] = {
    {"_builtin_varnel_dt", 18},    {"@builtin_varnel_dt", 18},   {"_builtin_varnel_ultod", 21},
    {"_builtin_varnel_uitod", 21}, {"_builtin_varnel_itod", 20}, {"_builtin_varnel_ltod", 20},
    {"itodaz", 6},                 {"ltodaz", 6},
};

template <size_t N>
bool BeginsWithAny(std::string_view name, const Prefix (&list)[N]) {
    for (const Prefix& p : list)
        if (name.size() >= p.length && plat::IEquals(name.substr(0, p.length), std::string_view(p.text, p.length)))
            return true;
    return false;
}

bool FloatHelper(std::string_view name) { return BeginsWithAny(name, kFloatHelpers); }
bool DoubleHelper(std::string_view name) { return BeginsWithAny(name, kDoubleHelpers); }

bool EndsWith(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// Combinations (with the big bit) of sections that stay where they are whatever calls them.
bool FixedCombination(const Section& s) {
    int code = (s.attributes >> 1) & 0xF;
    return code == 0 || code == 4 || code == 8 || code == 10;
}

class DeadCode {
public:
    explicit DeadCode(LinkState& ls) : ls_(ls) {}

    void Run() {
        Index();
        FindUsage();
        for (const auto& m : ls_.modules)
            for (const auto& s : m->sections)
                if (ls_.isClass(*s, ls_.classCode) && !KeptCode(*m, *s)) Remove(s.get());
        for (const auto& cmg : ls_.otherRootCmgs)
            for (const CmgMember& mb : cmg->members)
                if (Fixed(mb) && !IsHelperPrefixName(Name(mb.code))) Keep(*cmg, mb.id);
        for (const auto& cmg : ls_.otherRootCmgs)
            for (const CmgMember& mb : cmg->members) RemoveOtherRoot(mb);
        if (!dead_.empty()) CheckReferences();
    }

private:
    static std::string Name(const Section* s) { return s ? LocalSectionName(*s) : std::string(); }

    static bool Fixed(const CmgMember& mb) { return mb.code && (mb.code->alignment() == 0 || FixedCombination(*mb.code)); }

    // Usage mode: bit 0 a float helper is used, bit 1 a double helper.
    void FindUsage() {
        auto look = [&](const CmgRecord& cmg, bool fromAbsolute) {
            bool looking = !fromAbsolute;
            for (const CmgMember& mb : cmg.members) {
                if (!mb.code) continue;
                if (!looking && mb.code->alignment() == 0) looking = true;
                if (!looking) continue;
                std::string name = Name(mb.code);
                if (FloatHelper(name)) usage_ |= 1;
                if (DoubleHelper(name)) usage_ |= 2;
            }
        };
        if (ls_.mainCmg) look(*ls_.mainCmg, false);
        for (const auto& cmg : ls_.otherRootCmgs) look(*cmg, true);
    }

    // A helper family stays whole once one of its members is used.
    bool HelperKept(std::string_view name) const {
        return ((usage_ & 1) && FloatHelper(name)) || ((usage_ & 2) && DoubleHelper(name));
    }

    bool KeptCode(const Module& m, Section& s) {
        if (m.plainAssembly || IsDead(s)) return true;
        // The linker's own const-read routine: code reaches it through fix-ups that no call list
        // needs to name, and a program without const reads does not have it.
        if (&s == ls_.translateSection) return true;
        // A member of a combined section, or a leader with members, cannot go on its own.
        if (s.isMember() || HasMembers(s)) return true;
        if ((s.alignment() != 1 && s.alignment() != 2) || FixedCombination(s)) return true;
        if (IsInCallMapGraph(ls_, 7, &s)) return true;
        std::string name = Name(&s);
        if (name.size() >= 5 && EndsWith(name, "_@b0")) return true;
        if (plat::ToLowerAscii(name).find("isr") != std::string::npos &&
            plat::ToLowerAscii(name).find("isr00") == std::string::npos)
            return true;
        return HelperKept(name);
    }

    bool HasMembers(const Section& s) const { return s.number != 0 && !s.isMember() && withMembers_.count(s.number) != 0; }

    // What the removal looks up for every section, gathered once: the leaders that have members,
    // the call lists by their procedure's local section, and the local sections by the name
    // after their first character (the first in module order).
    void Index() {
        for (const auto& m : ls_.modules) {
            for (const auto& t : m->sections) {
                if (t->isMember()) withMembers_.insert(static_cast<uint16_t>(t->number & 0x7FFF));
                if (!ls_.isClass(*t, ls_.classData)) continue;
                std::string name = LocalSectionName(*t);
                if (name.size() > 1 && (name[0] == '@' || name[0] == '_')) locals_.emplace(name.substr(1), t.get());
            }
            for (const auto& c : m->callLists)
                if (c->section) callLists_[c->section].push_back(c.get());
        }
    }

    // The procedure's local section: the companion search of the lookups, through the index.
    Section* LocalOf(Section* code) {
        std::string name = LocalSectionName(*code);
        if (name.size() > 1 && !IsHelperPrefixName(name)) {
            auto it = locals_.find(name.substr(1));
            if (it != locals_.end()) return LeaderOf(ls_, it->second);
        }
        return LocalCompanion(ls_, code, 0);
    }

    void Keep(const CmgRecord& cmg, uint16_t id) {
        const CmgMember& mb = cmg.members[id];
        if (!mb.code || !keep_.insert(mb.code).second) return;
        for (uint16_t c : mb.callees) Keep(cmg, c);
    }

    void RemoveOtherRoot(const CmgMember& mb) {
        Section* c = mb.code;
        Section* l = mb.local;
        if (!c || !l || IsDead(*c) || c == ls_.translateSection) return;
        Module* lm = l->module ? l->module : ModuleOfSection(ls_, l);
        if (!lm || lm->plainAssembly) return;
        if (keep_.count(c) || IsInCallMapGraph(ls_, 3, l)) return;
        std::string name = Name(c);
        if (EndsWith(name, "_@b0") || HelperKept(name)) return;
        if (c->isMember() || HasMembers(*c)) return;
        Remove(c, l);
    }

    void Remove(Section* code, Section* local = nullptr) {
        if (!local) local = LocalOf(code);
        for (Section* s : {code, local}) {
            if (!s || IsDead(*s) || (s == local && (s->isMember() || HasMembers(*s)))) continue;
            s->allocFlags |= kAllocPassOver;
            dead_.insert(s);
        }
        // Its calls leave the graph with it.
        if (local) {
            auto it = callLists_.find(local);
            if (it != callLists_.end())
                for (CallList* c : it->second) c->entries.clear();
        }
    }

    // Code that is kept and still calls or jumps to a removed procedure would run into nothing.
    void CheckReferences() {
        const StandardPatterns& p = ls_.instructions.patterns();
        for (const auto& m : ls_.modules) {
            for (const auto& piece : m->pieces) {
                if (!piece->section || IsDead(*piece->section)) continue;
                for (const auto& f : piece->fixups) {
                    if (!f->target || !dead_.count(f->target)) continue;
                    std::string target = Name(f->target);
                    if (FloatHelper(target) || DoubleHelper(target)) continue;
                    uint16_t word = 0;
                    if (f->position + 1u < piece->bytes.size())
                        word = static_cast<uint16_t>(piece->bytes[f->position] | piece->bytes[f->position + 1] << 8);
                    if (p.call.mask != 0 && (word & p.call.mask) == p.call.bits)
                        Fatal(ls_, 1066, {Name(piece->section), target});
                    Fatal(ls_, 1067, {target});
                }
            }
        }
    }

    LinkState& ls_;
    uint32_t usage_ = 0;
    std::set<const Section*> keep_;
    std::set<const Section*> dead_;
    std::unordered_set<uint16_t> withMembers_;
    std::unordered_map<const Section*, std::vector<CallList*>> callLists_;
    std::unordered_map<std::string, Section*> locals_;
};

} // namespace

void RemoveDeadProcedures(LinkState& ls) {
    if ((ls.inputFlags & kInputPlainAssembly) || !(ls.flags & kFlagOptBit4)) return;
    if (!ls.mainCmg && ls.interruptCmgs.empty() && ls.otherRootCmgs.empty()) return;
    DeadCode(ls).Run();
}

} // namespace binder
