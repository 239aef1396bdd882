// Per-interrupt copies of the run-time helpers and of the scratch registers. The helper library
// gives the multiply, divide and delay routines one module per context ("_isr00" for the main
// program, "_isr08" for the interrupt at vector 8, ...); any other helper called from an interrupt
// is copied by the linker, with every module it needs, under names that end in the context.
#include "helpers.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "callgraph.h"
#include "combine.h"
#include "lookups.h"
#include "platform/text.h"
#include "steps.h"

namespace binder {
namespace {

// Two digits at least, more when needed: 8 gives "08", 0x108 gives "108". The mask limits the text
// to six digits. All context suffixes come from here, so names built in different places agree.
std::string Hex2(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xFFFFFFu);
    return buf;
}

// Multiply, divide and delay helpers: their names go per context.
bool ContextHelperName(std::string_view name) {
    if (plat::IStartsWith(name, "__DELAYY")) return true;
    // The word that decides starts at index 16, right behind a prefix such as "_builtin_varnel_",
    // so a shorter name has nothing to test.
    if (!IsHelperPrefixName(name) || name.size() < 17) return false;
    std::string_view tail = name.substr(16);
    for (const char* s : {"mul", "div", "umul", "udiv", "delay"})
        if (plat::IStartsWith(tail, s)) return true;
    return false;
}

// The name with the two digits after its "isr00" replaced by the context's.
std::string WithContext(const std::string& name, const std::string& digits) {
    // The lower-case copy only serves to find the place; the result keeps the letters of the
    // original. A name ending in "_isr00_2" becomes "_isr08_2" for digits "08", and a name without
    // "isr00" comes back unchanged.
    std::string lower = plat::ToLowerAscii(name);
    size_t at = lower.find("isr00");
    if (at == std::string::npos) return name;
    std::string out = name;
    out.replace(at + 3, 2, digits);
    return out;
}

// The match is exact, including case. The pointer leads into ls.helperNames, which
// RenameModuleHelpers extends, so use it before anything is appended there.
LinkState::HelperName* FindHelper(LinkState& ls, std::string_view name) {
    for (auto& h : ls.helperNames)
        if (h.name == name) return &h;
    return nullptr;
}

void MarkUsed(LinkState& ls, std::string_view name) {
    if (auto* h = FindHelper(ls, name)) h->used = true;
}

// A public of that name in some module, or a name some library read so far lists.
Module* DefiningModule(const LinkState& ls, std::string_view name) {
    // Modules are searched in link order and the first one with the public wins. The result is
    // null when only a library lists the name; Defined covers that case.
    for (const auto& m : ls.modules)
        for (const auto& g : m->publicGroups)
            for (const auto& p : g->publics)
                if (p->name == name) return m.get();
    return nullptr;
}

bool Defined(const LinkState& ls, const std::string& name) {
    // A name in a library index is enough here, even if no module that defines it has been loaded
    // yet.
    return DefiningModule(ls, name) || ls.libraryNames.count(name);
}

bool InMain(const LinkState& ls, const Section* local) { return ls.mainCmg && HasLocal(*ls.mainCmg, local); }

// ---- copying a module for a context ----

class Cloner {
public:
    explicit Cloner(LinkState& ls) : ls_(ls) {}

    // Makes one copy of the module per vector and, through its externals, copies of the modules it
    // needs. Afterwards the copy is combined and its types merged like those of a module that was
    // read in.
    void Clone(const Module& src, uint32_t vector) {
        for (const auto& c : ls_.moduleClones)
            if (c.first == &src && c.second == vector) return;
        // Recorded before the externals are followed: two helpers that need each other would
        // otherwise copy one another without end.
        ls_.moduleClones.emplace_back(&src, vector);
        const std::string suffix = "_isr" + Hex2(vector);
        Module* m = NewModule(ls_, src.input.name);
        m->input = src.input;
        m->name = src.name;
        m->mcuName = src.mcuName;
        m->plainAssembly = src.plainAssembly;
        m->startupPresent = src.startupPresent;
        m->fixupMethods = src.fixupMethods;
        m->sourceFiles = src.sourceFiles;
        for (const NameEntry& n : src.names) {
            bool reserved = false;
            // The reserved names keep their meaning in the copy. The others get the suffix so that
            // the copy's sections are not taken for those of the original, and the global id
            // starts at 0 because the name is a new one.
            for (const char* r : {"NULL", "CODE", "DATA", "CROM", "EEPROM"}) reserved |= n.name == r;
            m->names.push_back(NameEntry{reserved ? n.name : n.name + suffix, 0});
        }
        for (const auto& e : src.externals) {
            auto x = std::make_unique<External>();
            // The suffix must match the one Contexts::Examine gives the call. The externals are
            // copied in the same order, so the indexes in the copied fix-ups remain valid.
            x->name = e->name + suffix;
            x->type = e->type;
            x->typeGlobal = e->typeGlobal;
            x->helperKind = e->helperKind;
            m->externals.push_back(std::move(x));
            // What the helper needs goes with it into the context.
            if (const Module* d = DefiningModule(ls_, e->name)) Clone(*d, vector);
        }
        // The sections come before the data, since CopyData looks up each piece's section in the
        // copy by its local index.
        CopySections(src, *m);
        CopyPublics(src, *m, suffix);
        for (const auto& t : src.types) m->types.push_back(std::make_unique<TypeEntry>(*t));
        CopyData(src, *m);
        m->bankDefs = src.bankDefs;
        m->valuePairs = src.valuePairs;
        CombineSections(ls_);
        MergeTypes(ls_);
        RenameModuleHelpers(ls_, *m);
    }

private:
    void CopySections(const Module& src, Module& m) {
        for (const auto& s : src.sections) {
            // The plain copy also brings along what combining had set, so the fields below are put
            // back. The number in particular must not remain, or the copy would pass for the
            // original when a section is looked up by number.
            auto c = std::make_unique<Section>(*s);
            c->module = &m;
            // A leader's length may include its members; the copy starts from its own bytes alone.
            c->length = static_cast<uint16_t>(s->ownLength());
            c->number = 0;
            c->classId = 0;
            c->refCount = c->refCountNot2 = 0;
            c->kept = static_cast<uint8_t>(c->kept & ~kKeptFolded);
            c->allocFlags = static_cast<uint8_t>(c->allocFlags & kAllocPassOver);
            m.sections.push_back(std::move(c));
        }
    }

    void CopyPublics(const Module& src, Module& m, const std::string& suffix) {
        uint32_t bpw = ls_.BytesPerWordOr1();
        for (const auto& g : src.publicGroups) {
            auto c = std::make_unique<PublicGroup>();
            c->sectionIndex = g->sectionIndex;
            const Section* s = SectionByLocalIndex(src, g->sectionIndex);
            // An attached public of a member holds its offset in the leader; the copy's section is
            // a section of its own until it is combined.
            uint32_t offset = 0;
            // Outside data, publics count in words while the member offset is in bytes. A code
            // public at 0x28 in a member at byte 0x40, two bytes per word, becomes 0x28 - 0x20 =
            // 8. Members of combination 2 need no correction.
            if (g->attached && s && s->isMember() && s->combination() != 2)
                offset = ls_.isClass(*s, ls_.classData) ? s->memberOffset() : s->memberOffset() / bpw;
            for (const auto& p : g->publics) {
                // Bit publics (type 2) are corrected by eight times the offset. A value below the
                // correction is kept, as the subtraction would wrap.
                uint32_t lower = p->type == 2 ? offset * 8 : offset;
                AppendPublic(*c, p->name + suffix, p->value >= lower ? p->value - lower : p->value, p->type);
            }
            m.publicGroups.push_back(std::move(c));
        }
    }

    void CopyData(const Module& src, Module& m) {
        std::vector<std::pair<const DataPiece*, DataPiece*>> map;
        for (const auto& p : src.pieces) {
            auto c = std::make_unique<DataPiece>();
            c->module = &m;
            c->sectionIndex = p->sectionIndex;
            c->section = SectionByLocalIndex(m, p->sectionIndex);
            c->offset = p->offset;
            c->bytes = p->bytes;
            c->repeated = p->repeated;
            for (const auto& f : p->fixups) {
                auto x = std::make_unique<Fixup>(*f);
                // The copied target and external belong to the original's module. Clearing them
                // leaves only the index, to be resolved against the copy's own externals.
                x->applied = false;
                x->target = nullptr;
                x->external = nullptr;
                c->fixups.push_back(std::move(x));
            }
            map.emplace_back(p.get(), c.get());
            m.pieces.push_back(std::move(c));
        }
        for (const auto& b : src.bankFixups) {
            auto c = std::make_unique<BankFixupList>(*b);
            // The list was copied with a pointer to the original's piece; the pairs collected
            // above replace it with the matching piece of the copy. A null piece stays null, and
            // FinishModules skips such a list.
            for (const auto& [from, to] : map)
                if (b->piece == from) c->piece = to;
            m.bankFixups.push_back(std::move(c));
        }
    }

    LinkState& ls_;
};

// ---- helper contexts ----

class Contexts {
public:
    explicit Contexts(LinkState& ls) : ls_(ls) {}

    // Looks at each call entry under each graph that contains the caller, the main program first.
    // Once an entry names a context other than "isr00", Examine leaves it alone, so with several
    // interrupts the first graph in this order decides.
    void Run() {
        std::vector<const CmgRecord*> graphs;
        if (ls_.mainCmg) graphs.push_back(ls_.mainCmg.get());
        for (const auto& g : ls_.otherRootCmgs) graphs.push_back(g.get());
        for (const auto& g : ls_.interruptCmgs) graphs.push_back(g.get());
        // Copies made on the way are appended; their call lists are empty.
        for (size_t mi = 0; mi < ls_.modules.size(); ++mi) {
            Module& m = *ls_.modules[mi];
            for (size_t ci = 0; ci < m.callLists.size(); ++ci) {
                CallList& c = *m.callLists[ci];
                if (!c.section) continue;
                for (size_t ei = 0; ei < c.entries.size(); ++ei)
                    for (const CmgRecord* g : graphs)
                        if (HasLocal(*g, c.section)) Examine(m, c, c.entries[ei], *g);
            }
        }
    }

private:
    void Examine(Module& m, const CallList& caller, CallEntry& e, const CmgRecord& g) {
        // Kind 1 entries name an external by a position counted from 1; 0 or a position past the
        // end names nothing.
        if (e.kind != 1 || e.index == 0 || e.index > m.externals.size()) return;
        const std::string name = m.externals[e.index - 1]->name;
        if (!IsHelperPrefixName(name) && !ContainsNoCase(name, "isr00")) return;
        uint32_t context = g.vector;
        if (context != 0) {
            // Under kFlagNoVectorNest all interrupts share context 4. A caller that the main
            // program also reaches uses context 0 whatever the flag: vector 8 gives 8 without the
            // flag, 4 with it, and 0 for a shared caller.
            if (ls_.flags & kFlagNoVectorNest) context = 4;
            if (InMain(ls_, caller.section)) context = 0;
        }
        const std::string digits = Hex2(context);
        // Only graphs of vector 0 mark a helper as used; DropUnusedHelpers goes by these marks and
        // removes main-program helpers that did not get one.
        if (g.vector == 0) MarkUsed(ls_, name);
        if (ContainsNoCase(name, "isr00")) {
            const std::string own = WithContext(name, digits);
            uint16_t at = AddExternal(m, own);
            // The signed division calls the unsigned one; a second entry "_2" comes with it.
            const std::string unsignedName = UnsignedDivisionName(own);
            if (unsignedName != own && Defined(ls_, unsignedName)) AddExternal(m, unsignedName);
            e.index = at;
            e.section = nullptr;  // the final resolution finds the copy's procedure
            e.module = nullptr;
            if (Defined(ls_, own + "_2")) AddExternal(m, own + "_2", 4);
            Retarget(m, caller, context, digits);
        } else if (context != 0 && !ContainsNoCase(name, "isr")) {
            e.index = AddExternal(m, name + "_isr" + digits);
            e.section = nullptr;
            e.module = nullptr;
            Retarget(m, caller, context, digits);
            if (const Module* d = DefiningModule(ls_, name)) Cloner(ls_).Clone(*d, context);
        }
    }

    // The helper calls in the caller's code name the context's copies.
    void Retarget(Module& m, const CallList& caller, uint32_t context, const std::string& digits) {
        // The graphs are kept by local section, whereas the fix-ups sit in the code section that
        // belongs to it. Without a code companion there is nothing to redirect.
        Section* code = LocalCompanion(ls_, caller.section, 1);
        if (!code) return;
        for (const auto& p : m.pieces) {
            // Leaders are compared, so pieces of sections combined into the caller's code are
            // reached too.
            if (!p->section || LeaderOf(ls_, p->section) != code) continue;
            for (const auto& f : p->fixups) {
                if ((f->targetKind != 1 && f->targetKind != 9) || f->targetIndex == 0 ||
                    f->targetIndex > m.externals.size())
                    continue;
                // The name is copied and the External is held through its own pointer, since
                // AddExternal may enlarge the module's list.
                const External& x = *m.externals[f->targetIndex - 1];
                const std::string name = x.name;
                if (!IsHelperPrefixName(name) && !plat::IStartsWith(name, "__DELAYY")) continue;
                uint16_t at = 0;
                if (ContainsNoCase(name, "isr00")) {
                    const std::string own = WithContext(name, digits);
                    uint16_t kind = plat::IStartsWith(own, "_builtin_varnel_delay") ? 4 : 0;
                    at = AddExternal(m, own, kind);
                } else if (context != 0 && !ContainsNoCase(name, "isr")) {
                    at = AddExternal(m, name + "_isr" + digits, x.helperKind);
                }
                // 0 means the name needs no change, as with one that already carries another
                // context; the fix-up then keeps its index.
                if (at != 0) f->targetIndex = at;
            }
        }
    }

    LinkState& ls_;
};

// Whether some fix-up of the module names its external at that position.
bool Referenced(const Module& m, size_t position) {
    for (const auto& p : m.pieces)
        for (const auto& f : p->fixups)
            if ((f->targetKind == 1 || f->targetKind == 9) && f->targetIndex == position) return true;
    return false;
}

bool DefinesPublic(const Module& m, std::string_view name) {
    for (const auto& g : m.publicGroups)
        for (const auto& p : g->publics)
            if (p->name == name) return true;
    return false;
}

// A module may leave the link when nothing else resolves to it and no section of another module
// lies inside one of its sections.
bool Detachable(const LinkState& ls, const Module& m) {
    // The reference module is kept even if nothing refers to it.
    if (&m == ls.referenceModule) return false;
    for (const auto& o : ls.modules) {
        if (o.get() == &m) continue;
        for (const auto& e : o->externals)
            if (e->targetModule == &m) return false;
        for (const auto& s : o->sections) {
            if (!s->isMember()) continue;
            // A member carries its leader's number in the low 15 bits, so a match means that a
            // section of another module lies inside this one's.
            for (const auto& t : m.sections)
                if (t->number != 0 && (s->number & 0x7FFF) == t->number) return false;
        }
    }
    return true;
}

// The main program's helpers that it does not call leave the link with their modules.
void DropUnusedHelpers(LinkState& ls) {
    // The signed and the unsigned division go together.
    for (size_t i = 0; i < ls.helperNames.size(); ++i) {
        // A copy, since two of the names are edited below. Index 16 is where the helper's own word
        // begins: inserting 'u' there turns "div" into "udiv", and erasing it goes back. The
        // underscore in both tests keeps "_udiv" from matching "_div".
        const auto h = ls.helperNames[i];
        if (!h.used || h.name.size() < 17) continue;
        if (ContainsNoCase(h.name, "_div")) {
            std::string u = h.name;
            u.insert(16, 1, 'u');
            MarkUsed(ls, u);
        }
        if (ContainsNoCase(h.name, "_udiv")) {
            std::string s = h.name;
            s.erase(16, 1);
            MarkUsed(ls, s);
        }
    }
    for (const auto& h : ls.helperNames) {
        if (h.used) continue;
        // Code outside every graph that still calls the helper keeps it: its call must not end
        // up at another name.
        bool called = false;
        for (const auto& m : ls.modules) {
            uint32_t pos = 0;
            for (size_t i = 0; i < m->externals.size(); ++i)
                if (m->externals[i]->name == h.name) pos = static_cast<uint32_t>(i + 1);
            if (pos != 0 && Referenced(*m, pos)) called = true;
        }
        if (called) continue;
        for (const auto& m : ls.modules) {
            // Every position above the removed one moves down by one, so fix-ups and call lists
            // have to follow: if external 3 goes, the old 4 becomes 3.
            uint32_t pos = RemoveExternal(ls, h.name, *m);
            if (pos == 0) continue;
            RenumberFixups(*m, -1, pos, 0xFFFD);
            for (auto& c : m->callLists) {
                // Entries for the removed external go before the renumbering; left in place, they
                // would end up naming its neighbour.
                std::erase_if(c->entries, [&](const CallEntry& e) { return e.kind == 1 && e.index == pos; });
            }
            RenumberCallLists(*m, -1, pos, 1);
        }
        for (size_t mi = 0; mi < ls.modules.size();) {
            Module& m = *ls.modules[mi];
            bool keeps = false;
            for (const auto& g : m.publicGroups)
                for (const auto& p : g->publics)
                    if (auto* other = FindHelper(ls, p->name); other && other->used) keeps = true;
            // The helper's externals are already gone from the modules, so what can still hold the
            // module is a reference to another of its publics or a section combined into it.
            if (DefinesPublic(m, h.name) && !keeps && Detachable(ls, m)) {
                UnlinkModule(ls, &m);
                // No step forward here: the next module has moved into this index, and `m` is no
                // longer to be used.
                continue;
            }
            ++mi;
        }
    }
}

// ---- scratch registers ----

bool Qualifies(const Section& s) {
    int c = s.combination();
    return (s.alignment() != 1 && s.alignment() != 2) || c == 0 || c == 2 || c == 4 || c == 5;
}

// Combinations (with the big bit) that keep a section where it is whatever calls it.
bool FixedCombination(const Section& s) {
    // Reads attribute bits 1 to 4 directly: 0x28 gives 4, a fixed combination, while the 0x22
    // given to scratch copies yields 1, which is not.
    int code = (s.attributes >> 1) & 0xF;
    return code == 0 || code == 4 || code == 8 || code == 10;
}

bool Reaches(const LinkState& ls, const CallList* node, const Section* target, std::set<const CallList*>& seen) {
    // The set of visited lists ends the search when calls form a cycle and spares visiting a list
    // twice. The starting node itself is not compared with the target, only what it calls.
    if (!node || !seen.insert(node).second) return false;
    for (const CallEntry& e : node->entries) {
        if (SameSection(e.section, target)) return true;
        if (Reaches(ls, CallListOfSection(ls, e.section), target, seen)) return true;
    }
    return false;
}

// False when a member that stays where it is (absolute, or of a fixed combination) reaches the
// section through its calls, or when the graphs cannot be trusted (assembly, bit 4 clear).
bool IsOutsideRootTrees(const LinkState& ls, const Section* section, const CmgRecord& g) {
    if ((ls.inputFlags & kInputPlainAssembly) || !(ls.flags & kFlagOptBit4)) return false;
    for (const CmgMember& mb : g.members) {
        // Movable members are passed over; one without a code section is still searched.
        if (mb.code && (mb.code->alignment() == 1 || mb.code->alignment() == 2) && !FixedCombination(*mb.code)) continue;
        std::set<const CallList*> seen;
        if (Reaches(ls, mb.node, section, seen)) return false;
    }
    return true;
}

// The interrupt whose root number is the absolute code section's address in words; 0 for none.
uint32_t CodeVector(const LinkState& ls, const Section& code) {
    if (!ls.isClass(code, ls.classCode) || code.alignment() == 1 || code.alignment() == 2) return 0;
    // Roots are word addresses, section starts are bytes: start 0x10 with two bytes per word is
    // compared as root 8.
    uint32_t root = code.start / ls.BytesPerWordOr1();
    for (const auto& g : ls.interruptCmgs)
        if (g->root == root) return g->vector;
    return 0;
}

Section* ScratchCopySection(LinkState& ls, uint16_t nameIndex, const Section& original) {
    Module& m = *ls.scratchModule;
    // One section per name. The name holds register and context, so all fix-ups of that pair share
    // the copy.
    for (const auto& s : m.sections)
        if (s->nameIndex == nameIndex) return s.get();
    auto s = std::make_unique<Section>();
    s->module = &m;
    s->attributes = 0x22;
    s->length = s->lengthRead = static_cast<uint16_t>(original.ownLength());
    s->nameIndex = nameIndex;
    s->nameId = GlobalNameIdOf(m, nameIndex);
    // Index 3 is "DATA" in the name list that MakeScratchModule sets up; the order of that list
    // must stay as it is.
    s->classIndex = 3;
    s->classId = ls.classData;
    s->number = ls.nextSectionNumber++;
    s->kept = kKeptFlag;
    s->translator = ls.programTranslator;
    // Without extended operands the copy has to lie in bank 0, since ApplyFixup reports direct
    // operands that name data in other banks.
    s->bank = (ls.flags2 & kFlag2ExtendedOperands) ? original.bank : 0;
    m.sections.push_back(std::move(s));
    return m.sections.back().get();
}

// The copy's public (its name less "@data_") and debug symbol, both at offset 0.
Public* ScratchPublic(LinkState& ls, Section& copy, const std::string& name) {
    Module& m = *ls.scratchModule;
    uint16_t index = static_cast<uint16_t>(SectionPosition(copy));
    PublicGroup* g = PublicGroupFor(m, index);
    g->sectionNumber = copy.number;
    g->attached = true;
    // An existing public is reused whatever its letter case; the debug symbol is likewise added
    // only when the module has none of that name.
    for (const auto& p : g->publics)
        if (plat::IEquals(p->name, name)) return p.get();
    if (!SymbolByName(m, name)) AppendSymbol(ls, *SymbolGroupFor(ls, m, index), name, 0, 4);
    return AppendPublic(*g, name, 0, 0);
}

void Redirect(LinkState& ls, Module& m, Fixup& f, Section& copy, Public& pub) {
    if (f.targetKind == 1 || f.targetKind == 9) {
        // Kept at the same distance from the register's start as before.
        if (f.external && f.external->target && f.external->target->type != 2)
            f.displacement = static_cast<uint16_t>(f.displacement + f.external->target->value);
        uint16_t at = AddExternal(m, pub.name);
        External& x = *m.externals[at - 1];
        // The external is resolved on the spot to the scratch module's public. The fix-up gets
        // index and pointer alike, as renumbering works with the one and FixupValue with the
        // other.
        x.target = &pub;
        x.targetGroup = PublicGroupOf(*ls.scratchModule, static_cast<uint16_t>(SectionPosition(copy)));
        x.targetModule = ls.scratchModule;
        x.resolved = true;
        x.typeGlobal = true;
        f.targetIndex = at;
        f.external = &x;
    }
    f.target = &copy;
}

} // namespace

void RenameModuleHelpers(LinkState& ls, Module& module) {
    for (auto& e : module.externals) {
        // Names that already hold "isr" are passed over, so running this again over the same
        // module changes nothing.
        if (!ContextHelperName(e->name) || ContainsNoCase(e->name, "isr")) continue;
        // A trailing "_2" stays at the end, so a name in "mul_2" becomes "mul_isr00_2", the form
        // Examine looks for when it adds second entries.
        std::string renamed = ContainsNoCase(e->name, "_2") ? e->name.substr(0, e->name.size() - 2) + "_isr00_2"
                                                            : e->name + "_isr00";
        e->name = renamed;
        // Any earlier resolution belonged to the old name. It is cleared and the link flagged as
        // unresolved, so that the new name is looked up.
        e->resolved = false;
        e->target = nullptr;
        e->targetGroup = nullptr;
        e->targetModule = nullptr;
        ls.flags |= kFlagUnresolved;
        // Listed once and not yet used; AssignHelperContexts decides later whether the main
        // program needs it.
        if (!FindHelper(ls, renamed)) ls.helperNames.push_back({renamed, false});
    }
}

// Has to come before AssignHelperContexts, which recognises the helpers with library versions by
// the "isr00" given here.
void RenameHelperReferences(LinkState& ls) {
    if (!ls.cLink()) return;
    for (const auto& m : ls.modules) RenameModuleHelpers(ls, *m);
}

void AssignHelperContexts(LinkState& ls) {
    // The marks set by this pass decide what the next call removes, so the order is fixed.
    Contexts(ls).Run();
    DropUnusedHelpers(ls);
}

void MakeScratchModule(LinkState& ls) {
    // Later calls keep the first module, so all scratch copies end up in one place.
    if (ls.scratchModule) return;
    Module* m = NewModule(ls, "isr:ra~rh");
    m->name = "isr:ra~rh";
    m->mcuName = ls.mcuName;
    for (const char* n : {"NULL", "CODE", "DATA", "CROM"}) m->names.push_back(NameEntry{n, 0});
    NumberNamesAndClasses(ls);
    ls.scratchModule = m;
}

// Decides for one fix-up on a scratch register whether the original register must stay and, for
// interrupt code, moves the fix-up to a copy of its own. PruneScratchSections reads the collected
// scratchNeeded flags, so all fix-ups must have passed through here before it runs.
void ScratchRegisterFixup(LinkState& ls, Module& module, DataPiece& piece, Fixup& f) {
    if (!f.target || !piece.section) return;
    const std::string name = LocalSectionName(*f.target);
    if (!plat::IStartsWith(name, "@data_r")) return;
    // "@data_r" has seven characters, so the register letter is at index 7, and 0 stands for the
    // plain "r". The mask keeps the index below 128, the range PruneScratchSections goes through.
    const unsigned char letter = name.size() > 7 ? static_cast<unsigned char>(name[7]) & 0x7F : 0;
    Section& code = *piece.section;
    Section* local = LocalCompanion(ls, &code, 0);
    const uint32_t codeVector = CodeVector(ls, code);
    bool& needed = ls.scratchNeeded[letter];

    bool inGraph = false;
    for (const auto& g : ls.otherRootCmgs) {
        if (!local || !HasLocal(*g, local)) continue;
        inGraph = true;
        // Code under another root needs the original only if a member that stays where it is can
        // reach it, or if the graphs cannot tell.
        if (!IsOutsideRootTrees(ls, local, *g)) needed = true;
    }
    for (const auto& g : ls.interruptCmgs) {
        if (!local || !HasLocal(*g, local)) continue;
        inGraph = true;
        if (g->vector == 0) needed = true;
    }
    if (InMain(ls, local)) {
        needed = true;
        // For letters a to h main-program code keeps the original even when an interrupt reaches
        // it too. With other letters the search for a copy goes on.
        if (letter >= 'a' && letter <= 'h') return;
        inGraph = true;
    }
    // Code in no graph and not at an interrupt's address: the original is kept when there are no
    // reliable graphs or the section qualifies.
    if (!inGraph && codeVector == 0 &&
        ((ls.inputFlags & kInputPlainAssembly) || !(ls.flags & kFlagOptBit4) || Qualifies(code)))
        needed = true;

    bool copied = false;
    for (const auto& g : ls.interruptCmgs) {
        if (g->vector == 0 || !ls.scratchModule) continue;
        if (!(local && HasLocal(*g, local)) && !(codeVector != 0 && g->vector == codeVector)) continue;
        // "@data_rb" under vector 8 becomes "@data_rb08"; under kFlagNoVectorNest all interrupts
        // share "@data_rb00". The base is the name read at the start, because Redirect changes
        // f.target.
        const std::string copyName = name + Hex2((ls.flags & kFlagNoVectorNest) ? 0 : g->vector);
        Module& sm = *ls.scratchModule;
        uint32_t index = AddSectionName(sm, copyName);
        // A name new to the scratch module takes the global id already given to that text, or else
        // the next free one, so that equal names keep equal ids.
        if (sm.names[index - 1].globalId == 0) {
            uint16_t id = GlobalNameIndex(ls, copyName);
            sm.names[index - 1].globalId = id != 0 ? id : ls.nextNameId++;
        }
        Section* copy = ScratchCopySection(ls, static_cast<uint16_t>(index), *f.target);
        // Dropping the six characters of "@data_" leaves the symbol, such as "rb08".
        Public* pub = ScratchPublic(ls, *copy, copyName.substr(6));
        Redirect(ls, module, f, *copy, *pub);
        copied = true;
    }
    // The fix-up still points to the original here, so assembly modules and qualifying code keep
    // it.
    if (!copied && (module.plainAssembly || Qualifies(code))) needed = true;
}

void PruneScratchSections(LinkState& ls) {
    for (unsigned c = 0; c < 128; ++c) {
        std::string name = "@data_r";
        if (c != 0) name += static_cast<char>(c);
        uint16_t id = GlobalNameIndex(ls, name);
        if (id == 0) continue;
        for (const auto& m : ls.modules) {
            // The copies stay whatever the flags say, as interrupt code has been pointed at them.
            if (m.get() == ls.scratchModule) continue;
            for (const auto& s : m->sections) {
                if (s->nameId != id) continue;
                if (!ls.scratchNeeded[c]) {
                    // The index of the section in its module must not move: it stays, marked.
                    s->allocFlags |= kAllocPassOver;
                    continue;
                }
                std::string symbol = "r";
                if (c != 0) symbol += static_cast<char>(c);
                // A register that stays gets a debug symbol, such as "rb", unless its module
                // already has one of that name.
                if (!SymbolByName(*m, symbol))
                    AppendSymbol(ls, *SymbolGroupFor(ls, *m, static_cast<uint16_t>(SectionPosition(*s))), symbol, 0, 4);
            }
        }
    }
}

} // namespace binder
