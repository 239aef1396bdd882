// Fix-up targets, reference counts and debug type merging.
#include "targets.h"

#include "helpers.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/text.h"
#include "steps.h"

namespace binder {
namespace {

// Marks a type entry that has no global index yet. MergeTypes skips entries with any other value,
// so a repeated run leaves merged entries alone.
constexpr uint16_t kUnmerged = 0xFFFF;
// Nested member lists are compared this deep at most: a structure that holds a pointer to its own
// kind must not make the comparison run without end.
constexpr int kTypeCompareDepth = 16;

// Case is ignored in both tests. The first matches a prefix, so "__delay_ms" passes, while the
// second needs the whole name.
bool IsDelayHelper(std::string_view name) {
    return plat::IStartsWith(name, "__DELAY") || plat::IEquals(name, "_builtin_varnel_delay_2");
}

// The position counts from 1, as a fix-up's targetIndex does for target kinds 1 and 9.
bool RefersToExternal(const Module& m, uint32_t position) {
    for (const auto& p : m.pieces)
        for (const auto& f : p->fixups)
            if ((f->targetKind == 1 || f->targetKind == 9) && f->targetIndex == position) return true;
    return false;
}

// Returns a position counted from 1, so 0 is free to mean that the module has no such external.
// The name must match in case.
uint32_t ExternalPosition(const Module& m, std::string_view name) {
    for (size_t i = 0; i < m.externals.size(); ++i)
        if (m.externals[i]->name == name) return static_cast<uint32_t>(i + 1);
    return 0;
}

// The first type entry (modules in order) that has this global index.
const TypeEntry* TypeByGlobalIndex(const LinkState& ls, uint16_t index) {
    for (const auto& m : ls.modules)
        for (const auto& t : m->types)
            if (t->globalIndex == index) return t.get();
    return nullptr;
}

bool SameMembers(const LinkState& ls, const TypeEntry& a, const TypeEntry& b, int depth);

// Equal global types settle the match at once. When they differ, only kinds 2 and 3 get a second
// chance, by comparing the member lists behind the two indexes.
bool SameMember(const LinkState& ls, const TypeMember& x, const TypeMember& y, int depth) {
    if (x.kind != y.kind || x.name.size() != y.name.size() || !plat::IEquals(x.name, y.name)) return false;
    if ((x.kind == 1 || x.kind == 5) && x.second != y.second) return false;
    if (x.globalType == y.globalType) return true;
    if (x.kind != 2 && x.kind != 3) return false;
    const TypeEntry* tx = TypeByGlobalIndex(ls, x.globalType);
    const TypeEntry* ty = TypeByGlobalIndex(ls, y.globalType);
    // At the depth limit the answer is "different", so two very deeply nested types stay separate
    // rather than being merged unproven.
    return tx && ty && depth < kTypeCompareDepth && SameMembers(ls, *tx, *ty, depth + 1);
}

bool SameMembers(const LinkState& ls, const TypeEntry& a, const TypeEntry& b, int depth) {
    if (a.members.size() != b.members.size()) return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (!SameMember(ls, a.members[i], b.members[i], depth)) return false;
    return true;
}

// Compares through global indexes, so the base and member types of both entries must have been
// translated first.
bool SameType(const LinkState& ls, const TypeEntry& a, const TypeEntry& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == 1 || a.kind == 5) return a.size == b.size && a.globalBase == b.globalBase;
    if (a.kind == 2 || a.kind == 3) return SameMembers(ls, a, b, 0);
    return a.globalBase == b.globalBase;
}

} // namespace

void CheckReferenceModule(LinkState& ls) {
    Module* ref = ls.referenceModule;
    if (!ref) Fatal(ls, 1068);
    bool extended = false;
    for (const FixupMethod& f : ref->fixupMethods)
        if (f.id >= 5) extended = true;
    // Every module ends up with the reference module's fix-up methods, replacing its own.
    for (const auto& m : ls.modules)
        if (m.get() != ref) m->fixupMethods = ref->fixupMethods;
    if (extended) ls.flags2 |= kFlag2ExtendedOperands;
    ls.instructions.ComputeStandardPatterns(ref->fixupMethods, extended);
}

// Indexes below 32 and from 241 to 255 are the same in all modules and pass through: 31 and 250
// come back unchanged, while 32 is looked up in the module. The result is still kUnmerged if that
// entry has not been merged yet.
uint16_t GetGlobalTypeIndex(LinkState& ls, const Module& module, uint16_t localIndex) {
    if (localIndex < 32 || (localIndex >= 241 && localIndex <= 255)) return localIndex;
    const TypeEntry* t = TypeEntryByLocalIndex(module, localIndex);
    if (!t) Fatal(ls, 1033);
    return t->globalIndex;
}

void MergeTypes(LinkState& ls) {
    for (const auto& m : ls.modules) {
        for (const auto& t : m->types) {
            if (t->globalIndex != kUnmerged) continue;
            if (t->kind == 2 || t->kind == 3) {
                // A member that refers to its own entry must wait, since the entry's global index
                // is only chosen after the search below.
                for (TypeMember& mem : t->members)
                    if (mem.localType != t->localIndex) mem.globalType = GetGlobalTypeIndex(ls, *m, mem.localType);
            } else {
                t->globalBase = GetGlobalTypeIndex(ls, *m, t->localBase);
            }
            const TypeEntry* same = nullptr;
            for (const auto& m2 : ls.modules) {
                for (const auto& t2 : m2->types) {
                    // The search ends at the entry itself, so only earlier entries are candidates
                    // and the first of a set of equal types supplies the shared index.
                    if (t2.get() == t.get()) goto searched;
                    if (t2->globalIndex != kUnmerged && SameType(ls, *t2, *t)) {
                        same = t2.get();
                        goto searched;
                    }
                }
            }
        searched:
            if (same) {
                t->globalIndex = same->globalIndex;
            } else {
                t->globalIndex = ls.nextTypeIndex++;
                // New indexes step from 240 to 256, keeping clear of the range that
                // GetGlobalTypeIndex passes through untranslated.
                if (ls.nextTypeIndex == 241) ls.nextTypeIndex = 256;
            }
            if (t->kind == 2 || t->kind == 3)
                for (TypeMember& mem : t->members)
                    if (mem.localType == t->localIndex) mem.globalType = t->globalIndex;
        }
    }
}

// Finds the last line pair at or before the fix-up's address. Line addresses count in units of two
// positions: position 10 gives address 5, so with pairs at 3, 5 and 8 the one at 5 is used.
// Returns an empty string if no pair or file name is found.
std::string FixupSourcePosition(const Fixup& fixup, const DataPiece& piece, const Module& module) {
    if (!piece.section) return {};
    const LinePair* last = nullptr;
    uint16_t file = 0;
    for (const auto& g : module.lineGroups) {
        const Section* s = SectionByLocalIndex(module, g->sectionIndex);
        if (!s || s->number != piece.section->number) continue;
        for (const LinePair& p : g->pairs) {
            // Ends the whole search, not just this group, so it relies on the section's pairs
            // coming in ascending address order.
            if (p.address > static_cast<uint32_t>(fixup.position / 2)) goto done;
            last = &p;
            file = g->fileIndex;
        }
    }
done:
    if (!last) return {};
    std::string name = SourceFileName(module, file);
    if (name.empty()) return {};
    return name + ":" + std::to_string(last->line) + ":";
}

void ResolveFixupTargets(LinkState& ls) {
    bool cLink = ls.cLink();
    for (const auto& m : ls.modules) {
        for (const auto& p : m->pieces) {
            for (const auto& f : p->fixups) {
                // Both pointers are cleared first, so a repeated run keeps no target from an
                // earlier resolution.
                f->target = nullptr;
                f->external = nullptr;
                if (f->targetKind == 0 || f->targetKind == 8) {
                    f->target = SectionByLocalIndex(*m, f->targetIndex);
                } else if (f->targetKind == 1 || f->targetKind == 9) {
                    if (f->targetIndex >= 1 && f->targetIndex <= m->externals.size()) {
                        External* e = m->externals[f->targetIndex - 1].get();
                        f->external = e;
                        // An external without a target section keeps the target null, and
                        // CountReferences then skips the fix-up.
                        if (e->target && e->targetGroup) {
                            for (const auto& m2 : ls.modules) {
                                for (const auto& s : m2->sections)
                                    if (s->number == e->targetGroup->sectionNumber) {
                                        f->target = s.get();
                                        break;
                                    }
                                if (f->target) break;
                            }
                        }
                    }
                }
                if (cLink) ScratchRegisterFixup(ls, *m, *p, *f);
            }
        }
    }
    if (!cLink) return;
    // Runs only after all fix-ups have been through ScratchRegisterFixup.
    PruneScratchSections(ls);
    // The interrupts' register copies are sections of their own.
    if (!ls.interruptCmgs.empty()) CombineSections(ls);
}

// Needs the targets set by ResolveFixupTargets. It adds to the counts the sections already hold
// and does not reset them.
void CountReferences(LinkState& ls) {
    for (const auto& m : ls.modules)
        for (const auto& p : m->pieces)
            for (const auto& f : p->fixups) {
                if (!f->target) continue;
                ++f->target->refCount;
                if (f->method != 2) ++f->target->refCountNot2;
            }
}

// Returns 0 only in a C link, for a delay helper that no fix-up in the module refers to, whether
// or not it is listed as an external. All other names give 1.
int DelayHelperUnreferenced(const LinkState& ls, std::string_view name, const Module& module) {
    if (!ls.cLink() || !IsDelayHelper(name)) return 1;
    uint32_t pos = ExternalPosition(module, name);
    return pos != 0 && RefersToExternal(module, pos) ? 1 : 0;
}

// Returns 1 if some module refers to either name. Such a module keeps both externals, even if it
// uses just one.
int RemoveUnreferencedConstReadExternals(LinkState& ls) {
    static const char* const kNames[] = {"_Crom2Prom", "_Crom2PromNext"};
    auto uses = [](const Module& m) {
        for (const char* n : kNames) {
            uint32_t pos = ExternalPosition(m, n);
            if (pos != 0 && RefersToExternal(m, pos)) return true;
        }
        return false;
    };
    int used = 0;
    for (const auto& m : ls.modules) {
        if (uses(*m)) {
            used = 1;
            continue;
        }
        for (const char* n : kNames) {
            uint32_t pos = RemoveExternal(ls, n, *m);
            if (pos == 0) continue;
            // Fix-ups hold externals by position, so the numbers must be adjusted before the next
            // name is looked up and removed.
            RenumberFixups(*m, -1, pos, 0xFFFD);
            RenumberCallLists(*m, -1, pos, 1);
        }
    }
    return used;
}

} // namespace binder
