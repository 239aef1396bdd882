// Section combination and symbol resolution.
#include "combine.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "steps.h"
#include "targets.h"

namespace binder {
namespace {

// Lengths are kept in 16 bits; a group that grows beyond that stays at the largest value, which
// the size check of the allocation then refuses, instead of wrapping round to a small length.
uint16_t Saturate(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }

// Sections of combinations 1, 4 and 5 may join one group although their values differ; other
// combinations need an equal one.
bool Among145(int c) { return c == 1 || c == 4 || c == 5; }

// The alignment sits in the top three bits of the attributes, and the low five must survive:
// alignment 3 sets 0x60.
void SetAlignment(Section& s, int alignment) {
    s.attributes = static_cast<uint8_t>((s.attributes & 0x1F) | (alignment << 5));
}

bool DefinesPublic(const Module& m, std::string_view name) {
    for (const auto& g : m.publicGroups)
        for (const auto& p : g->publics)
            if (p->name == name) return true;
    return false;
}

std::string BaseName(const std::string& path) { return plat::FileNameOf(plat::ToSlashes(path)); }

// A step of 0 or 1 leaves the value alone, which also avoids a division by zero; 5 rounded to 2
// gives 6.
uint32_t RoundUp(uint32_t v, uint32_t to) { return to <= 1 ? v : (v + to - 1) / to * to; }

// The result counts words for code and bytes for the DATA class, since Fold applies it to a length
// already divided by its unit.
uint32_t AlignmentUnits(int alignment) {
    switch (alignment) {
    case 2: return 2;
    case 3: return 16;
    case 4: return 256;
    default: return 1;
    }
}

// A section with its place in module order, as the partner search meets them.
struct Candidate {
    size_t position;
    Section* section;
};

// The sections of one name and class that have a number, in module order.
using PartnerIndex = std::unordered_map<uint32_t, std::vector<Candidate>>;
// The key is built from the global ids, so it is meaningful for a section only after CombineOne
// has set them.
uint32_t PartnerKey(const Section& s) { return static_cast<uint32_t>(s.nameId) << 16 | s.classOf(); }

// The section becomes the leader of P's group; P and its members move back behind it.
void LeadInFront(LinkState& ls, Module& m, Section& s, Section& p, const std::string& name) {
    // A section of combination 4 has to lead its group, so two of them cannot share one.
    if (p.combination() == 4)
        Fatal(ls, 1063, {name.empty() ? name : name.substr(1), ModuleFileForMessages(ls, &m), ModuleFileForMessages(ls, p.module)});
    uint16_t number = p.number;
    uint32_t own = s.length;
    uint32_t old = p.length;
    for (const auto& mod : ls.modules)
        for (const auto& t : mod->sections) {
            // Fold has already given s the member number of this group, so s is left out by
            // address. For the other members `length` is the offset within the group, and each
            // offset grows by the size put in front.
            if (t.get() == &s || t.get() == &p || t->number != (number | kMemberBit)) continue;
            t->length = Saturate(t->length + own);
            t->kept |= kKeptFolded;
        }
    // The group keeps its number and only the leader changes, so references by number stay good.
    // With s 10 long and the old group 30, s ends with the total 40, p becomes a member at offset
    // 10, and a member at 12 moves to 22.
    s.number = number;
    p.number = static_cast<uint16_t>(number | kMemberBit);
    p.length = static_cast<uint16_t>(own);
    p.kept |= kKeptFolded;
    s.length = Saturate(own + old);
}

// `before`: the sections ahead of s in module order by name and class; `trailers`: all sections
// of combination 5, in module order.
void Fold(LinkState& ls, Module& m, Section& s, Section& p, const std::string& name, const PartnerIndex& before,
          const std::vector<Section*>& trailers) {
    // Combinations 0 and 3 have no way to join a partner, so finding one is fatal; with alignment
    // 5 the message names both modules.
    int comb = s.combination();
    if (comb == 0) {
        if (s.alignment() == 5)
            Fatal(ls, 1062, {name.empty() ? name : name.substr(1), ModuleFileForMessages(ls, &m), ModuleFileForMessages(ls, p.module)});
        Fatal(ls, 1048, {name});
    }
    if (comb == 3) Fatal(ls, 1048, {name});
    // An unassigned bank takes the other side's. Two different assigned banks cannot share a
    // group, so s takes a fresh number and leads its own.
    if (s.bank != p.bank) {
        if (s.bank == kBankUnassigned) {
            s.bank = p.bank;
        } else if (p.bank == kBankUnassigned) {
            p.bank = s.bank;
        } else {
            s.number = ls.nextSectionNumber++;
            return;
        }
    }
    // The number has to be set before the steps below: the search for a trailing section compares
    // it, and LeadInFront replaces it when s is to lead.
    s.number = static_cast<uint16_t>(p.number | kMemberBit);
    bool data = ls.isClass(s, ls.classData);
    // The group must fit both address ranges, so both sections take the overlap. If that lies
    // within one 8K-word bank, the bank is fixed too: 0x2000 to 0x3FFF gives bank 1. Combination 4
    // on either side leaves the ranges as they are.
    if (comb != 4 && p.combination() != 4) {
        uint32_t lo = std::max(s.lowest, p.lowest), hi = std::min(s.highest, p.highest);
        p.lowest = s.lowest = lo;
        p.highest = s.highest = hi;
        if (!data && (lo >> 13) == (hi >> 13)) p.bank = s.bank = static_cast<uint16_t>(lo >> 13);
    }
    // Sections of combination 2 lie on top of each other: the leader's length becomes the largest
    // one, and s keeps its own length instead of an offset. For each pair with a section ahead,
    // the smaller alignment value is raised to the larger.
    if (comb == 2) {
        p.length = std::max(p.length, s.length);
        auto ahead = before.find(PartnerKey(s));
        if (ahead == before.end()) return;
        for (const Candidate& c : ahead->second) {
            Section& t = *c.section;
            if (t.nameId != s.nameId || t.classOf() != s.classOf() || t.combination() != comb) continue;
            if (t.alignment() < s.alignment())
                SetAlignment(t, s.alignment());
            else if (s.alignment() < t.alignment())
                SetAlignment(s, t.alignment());
        }
        return;
    }
    // Combination 4 has to come first and combination 5 last, so in both cases s goes in front of
    // the present leader.
    if (comb == 4 || p.combination() == 5) {
        LeadInFront(ls, m, s, p, name);
        return;
    }
    // From here on s.length turns from a size into an offset within the group, so the size is
    // saved first.
    uint32_t own = s.length;
    Section* trailing = nullptr;
    for (Section* t : trailers)
        if (t != &s && (t->number & 0x7FFF) == (s.number & 0x7FFF)) {
            trailing = t;
            break;
        }
    // The new section takes the place of the trailing one, which moves back. In a group of 40 with
    // the trailer at offset 30, a section of 6 goes to 30, the trailer to 36, and the total
    // becomes 46. The trailer is never the leader here, as that case returned above.
    if (trailing) {
        s.length = trailing->length;
        trailing->length = Saturate(trailing->length + own);
        p.length = Saturate(p.length + own);
        return;
    }
    // A code group that ends in half a word counts that word as used.
    uint32_t unit = data ? 1 : ls.BytesPerWordOr1();
    // Lengths are in bytes, but alignment counts words for code. With 2 bytes per word, a group of
    // 5 bytes counts as 3 words, alignment 2 makes that 4, so s starts at byte 8; if s is 6 long,
    // the group becomes 14.
    uint32_t offset = RoundUp((p.length + unit - 1) / unit, AlignmentUnits(s.alignment())) * unit;
    s.length = Saturate(offset);
    p.length = Saturate(offset + own);
}


// The first section before or after this one (at `position` in module order) among the
// candidates that it combines with.
Section* PartnerAmong(LinkState& ls, Section& section, size_t position, const std::vector<Candidate>& candidates) {
    // The first match in module order wins, so the candidates must come in that order. The search
    // can also mark the section as kKeptFolded, so it is not a pure query.
    bool code = ls.isClass(section, ls.classCode);
    int comb = section.combination();
    std::string name;
    bool haveName = false;
    for (const Candidate& c : candidates) {
        Section* t = c.section;
        if (t == &section) continue;
        bool passed = c.position > position;
        // Only leaders with a number qualify. Name and class are tested here as well because
        // FindPartner passes the sections of all names.
        if (t->number == 0 || t->isMember() || t->nameId != section.nameId || t->classOf() != section.classOf())
            continue;
        int tc = t->combination();
        if (tc != comb) {
            if (Among145(tc) && Among145(comb)) {
                // The mark is set only when the partner comes later in module order and the two
                // combinations differ.
                if (passed) section.kept |= kKeptFolded;
                return t;
            }
            continue;
        }
        bool take;
        // For code, the candidate's neighbour decides: one of combination 3 bars the candidate
        // unless the test below admits it. For other classes the section's own combination
        // decides.
        if (code) {
            Section* next = NeighbourSection(*t, true);
            take = !next || next->combination() != 3;
        } else {
            take = comb != 3;
        }
        // A barred pair still combines when both sections are in one module, or when both modules
        // define a public with the section's local name. The name is fetched at most once per
        // search.
        if (!take) {
            if (!haveName) {
                name = LocalSectionName(section);
                haveName = true;
            }
            take = t->module == section.module ||
                   (section.module && t->module && DefinesPublic(*section.module, name) &&
                    DefinesPublic(*t->module, name));
        }
        if (take) return t;
    }
    return nullptr;
}

void CombineOne(LinkState& ls, Module& m, Section& s, const PartnerIndex& index, const PartnerIndex& before,
                const std::vector<Section*>& trailers, size_t position) {
    // The name and class ids come from the global numbering, so NumberNamesAndClasses has to run
    // first. The top bit of the class id is kept, as it is not part of the id.
    s.nameId = GlobalNameIdOf(m, s.nameIndex);
    s.classId = static_cast<uint16_t>((s.classId & 0x8000) | GlobalNameIdOf(m, s.classIndex));
    bool data = ls.isClass(s, ls.classData);
    uint32_t bpw = ls.BytesPerWordOr1();
    uint32_t romLow = ls.machine.romStart / bpw, romHigh = ls.machine.romEnd / bpw;
    bool relocatable = s.alignment() != 0;

    // A relocatable code range narrower than the ROM and within one 8K-word bank implies that
    // bank: 0x2800 to 0x2FFF means bank 1. A different bank already assigned is a fatal conflict.
    // A range that covers the whole ROM implies nothing.
    if (!data && relocatable && (s.lowest > romLow || s.highest < romHigh) && (s.lowest >> 13) == (s.highest >> 13)) {
        uint16_t bank = static_cast<uint16_t>(s.lowest >> 13);
        if (s.bank != kBankUnassigned && s.bank != bank)
            Fatal(ls, 1073, {BaseName(ModuleFileForMessages(ls, &m)), s.lowest, s.highest});
        s.bank = bank;
    }
    // The range is cut to the assigned bank, so bank 2 allows 0x4000 to 0x5FFF at most.
    if (!data && relocatable && s.bank != kBankUnassigned) {
        s.lowest = std::max<uint32_t>(s.lowest, s.bank * 8192u);
        s.highest = std::min<uint32_t>(s.highest, s.bank * 8192u + 8191u);
    }
    // The start of an absolute section is in bytes, and whole banks in it are carried into the
    // bank number. With 2 bytes per word, start 0x5000 in bank 0 becomes bank 1, start 0x1000. If
    // the section comes through here again, the start is already below one bank and nothing more
    // is added.
    if (!relocatable) {
        if (s.bank == kBankUnassigned) s.bank = 0;
        uint32_t bankBytes = bpw * 8192;
        s.bank = static_cast<uint16_t>(s.bank + s.start / bankBytes);
        s.start %= bankBytes;
    }

    std::string name = LocalNameText(m, s.nameIndex);
    if (plat::IEquals(name, "_MAIN")) {
        ls.mainCompiled = m.plainAssembly == 0;
        if (m.plainAssembly && !ls.cLink()) ls.flags &= ~kFlagOptLevelMask;
    }
    if (plat::IEquals(name, "@ROMDATA_BASE")) s.kept |= kKeptFlag;

    // The start-up routines are combined only once their pruning has run (the placement repeat).
    if (m.startupPresent && !(ls.flags2 & kFlag2SecondPlacement)) return;

    // In table-read mode these sections are not folded: each takes its own number. An empty
    // @QCCINIT section gets a number but sets no flag, and the longer name @QCCINIT0 is tested
    // first because the shorter one is a prefix of it.
    if (ls.tableReadMode() && (ls.isClass(s, ls.classCrom) || name.compare(0, 8, "@QCCINIT") == 0)) {
        s.number = ls.nextSectionNumber++;
        if (s.length != 0 && name.compare(0, 8, "@QCCINIT") == 0) {
            if (name.compare(0, 9, "@QCCINIT0") == 0)
                ls.qccinit0Present = true;
            else
                ls.qccinitPresent = true;
        }
        return;
    }
    if (s.length != 0 && name.compare(0, 11, "@BITDATASEC") == 0) ls.bitDataPresent = true;
    auto candidates = index.find(PartnerKey(s));
    Section* p = candidates == index.end() ? nullptr : PartnerAmong(ls, s, position, candidates->second);
    // Without a partner the section starts a group of its own, which later sections can then join.
    if (!p) {
        s.number = ls.nextSectionNumber++;
        return;
    }
    Fold(ls, m, s, *p, name, before, trailers);
}

} // namespace

// The whole number is compared, member bit included, so a plain number finds the leader of a group
// and not its members.
Section* SectionByNumber(const LinkState& ls, uint16_t number) {
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (s->number == number) return s.get();
    return nullptr;
}

// Null and leaders come back unchanged, and a member whose leader is not found stands for itself.
Section* LeaderOf(const LinkState& ls, Section* section) {
    if (!section || !section->isMember()) return section;
    Section* leader = SectionByNumber(ls, static_cast<uint16_t>(section->number & 0x7FFF));
    return leader ? leader : section;
}

void NumberNamesAndClasses(LinkState& ls) {
    // The first equal name (exact case) over all modules gives its id; a name met for the first
    // time takes the next one. Every name before the one numbered has its id, so a map of the
    // names seen so far gives the same result as the scan.
    std::unordered_map<std::string, uint16_t> seen;
    for (const auto& m : ls.modules) {
        for (NameEntry& n : m->names) {
            // An id from an earlier run is kept and still entered in the map, so later modules
            // with the same name share it. Zero means not yet numbered.
            if (n.globalId == 0) {
                auto it = seen.find(n.name);
                n.globalId = it != seen.end() ? it->second : ls.nextNameId++;
            }
            seen.emplace(n.name, n.globalId);
            // Ids tell upper and lower case apart, but the class names are matched without regard
            // to case; the first spelling met sets the class id.
            if (n.name.size() == 4) {
                if (plat::IEquals(n.name, "CODE") && ls.classCode == 0) ls.classCode = n.globalId;
                if (plat::IEquals(n.name, "DATA") && ls.classData == 0) ls.classData = n.globalId;
                if (plat::IEquals(n.name, "CROM") && ls.classCrom == 0) ls.classCrom = n.globalId;
            }
            if (plat::IEquals(n.name, "EEPROM") && ls.classEeprom == 0) ls.classEeprom = n.globalId;
        }
    }
}

void CombineSections(LinkState& ls) {
    // Later runs (library members, the placement repeat) number the names that came since.
    NumberNamesAndClasses(ls);
    // The partner search looks only at the sections of the same name and class: an index of
    // those that have a number, kept in module order as sections take theirs; the alignment of a
    // common group looks at all the sections ahead, the trailing partner of a group at the few
    // sections of combination 5.
    PartnerIndex index, before;
    std::vector<Section*> trailers;
    // The position of each module's first section in the overall order, so that a section's place
    // is this plus its index in the module.
    std::vector<size_t> first(ls.modules.size());
    size_t at = 0;
    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        first[mi] = at;
        for (const auto& t : ls.modules[mi]->sections) {
            if (t->number != 0) index[PartnerKey(*t)].push_back({at, t.get()});
            if (t->combination() == 5) trailers.push_back(t.get());
            ++at;
        }
    }
    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        Module& m = *ls.modules[mi];
        for (size_t si = 0; si < m.sections.size(); ++si) {
            Section& s = *m.sections[si];
            size_t position = first[mi] + si;
            // Sections numbered in an earlier run keep their group, so the function can be called
            // again after modules are added.
            bool combine = s.number == 0 && !(s.allocFlags & kAllocPassOver);
            if (combine) CombineOne(ls, m, s, index, before, trailers, position);
            // The entry is made after CombineOne, when the ids in the key are set, and so that a
            // section does not find itself among those ahead of it.
            before[PartnerKey(s)].push_back({position, &s});
            // A start-up section still waiting for its pruning has number 0 and must not be
            // offered as a partner.
            if (!combine || s.number == 0) continue;
            std::vector<Candidate>& list = index[PartnerKey(s)];
            // The insertion keeps the list in module order, which decides the partner: a section
            // numbered in this run can belong ahead of ones numbered before. Members stay in the
            // list and are skipped by the search, so a change of leader needs no update here.
            auto after = std::upper_bound(list.begin(), list.end(), position,
                                          [](size_t p, const Candidate& c) { return p < c.position; });
            list.insert(after, Candidate{position, &s});
        }
    }
}

// The same search without the index: it walks all sections to find this one's position and leaves
// the choice to PartnerAmong.
Section* FindPartner(LinkState& ls, Section& section) {
    std::vector<Candidate> all;
    size_t position = 0, at = 0;
    for (const auto& m : ls.modules)
        for (const auto& t : m->sections) {
            if (t.get() == &section) position = at;
            all.push_back({at++, t.get()});
        }
    return PartnerAmong(ls, section, position, all);
}

// Has to follow CombineSections, because it reads the group numbers and the offsets that members
// hold in `length`.
void AttachPublics(LinkState& ls) {
    // Every public of every module by name, in module, group and entry order: the duplicate
    // check takes the first of them that the scan over the earlier entries would meet.
    struct Entry {
        size_t module;
        const PublicGroup* group;
        size_t index;
    };
    // The keys are views of the publics' own names, so those names must stay unchanged while the
    // map is in use.
    std::unordered_map<std::string_view, std::vector<Entry>> byName;
    for (size_t mi = 0; mi < ls.modules.size(); ++mi)
        for (const auto& g : ls.modules[mi]->publicGroups)
            for (size_t k = 0; k < g->publics.size(); ++k) byName[g->publics[k]->name].push_back({mi, g.get(), k});
    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        Module& m = *ls.modules[mi];
        for (const auto& g : m.publicGroups) {
            // The mark keeps a later run from shifting the same values twice; only groups added
            // since are handled.
            if (g->attached) continue;
            g->attached = true;
            Section* s = SectionByLocalIndex(m, g->sectionIndex);
            if (!s) continue;
            // The member bit is dropped, so the public refers to its group by the leader's number.
            g->sectionNumber = static_cast<uint16_t>(s->number & 0x7FFF);
            for (size_t pi = 0; pi < g->publics.size(); ++pi) {
                Public& p = *g->publics[pi];
                // Met before p: the entries of the modules up to this one, but in p's own group
                // only those ahead of p.
                for (const Entry& e : byName.at(p.name)) {
                    // Entries were added in module order, so the first one of a later module ends
                    // the check.
                    if (e.module > mi) break;
                    if (e.group == g.get() && e.index >= pi) continue;
                    const Module& m2 = *ls.modules[e.module];
                    const Public& q = *e.group->publics[e.index];
                    auto where = [&ls](const Module& mod, const std::string& sym) {
                        std::string at = SymbolSourcePosition(mod, sym);
                        return at.empty() ? ModuleFileForMessages(ls, &mod) : at;
                    };
                    Fatal(ls, 1031, {where(m2, q.name), q.name, ModuleFileForMessages(ls, &m2), where(m, p.name), p.name,
                                     ModuleFileForMessages(ls, &m)});
                }
            }
            // Only members move: a leader starts at offset 0, and sections of combination 2 all
            // start at the group's beginning.
            bool shift = s->isMember() && s->combination() != 2;
            uint32_t units = ls.isClass(*s, ls.classData) ? s->length : s->length / ls.BytesPerWordOr1();
            for (const auto& p : g->publics) {
                // Values count bytes in DATA and words in code, and type 2 counts bits. A code
                // member at byte 8 with 2 bytes per word adds 4; a type 2 public in a DATA member
                // at byte 8 adds 64. The shift must come before the next line, which replaces the
                // type by its global index.
                if (shift) p->value += p->type == 2 ? units * 8 : units;
                p->type = GetGlobalTypeIndex(ls, m, p->type);
            }
        }
    }
}

void ResolveExternals(LinkState& ls, int mode) {
    // The flag is worked out anew in each run, so it can go away once added modules define what
    // was missing.
    ls.flags &= ~kFlagUnresolved;
    bool cdebug = ls.cLink();
    struct Definition {
        Module* module;
        PublicGroup* group;
        Public* pub;
    };
    std::unordered_map<std::string, Definition> publics;
    // The first definition in module order wins, as emplace leaves an existing entry alone.
    for (const auto& m : ls.modules)
        for (const auto& g : m->publicGroups)
            for (const auto& p : g->publics) publics.emplace(p->name, Definition{m.get(), g.get(), p.get()});

    for (size_t mi = 0; mi < ls.modules.size(); ++mi) {
        Module& m = *ls.modules[mi];
        for (size_t i = 0; i < m.externals.size();) {
            External& e = *m.externals[i];
            if (e.resolved) {
                ++i;
                continue;
            }
            // Fix-ups and call lists refer to externals by position from 1, so after a removal the
            // later positions move down by one. The loop index stays, because the next external
            // has slid into this place.
            if (cdebug && DelayHelperUnreferenced(ls, e.name, m) == 0) {
                uint32_t pos = static_cast<uint32_t>(i + 1);
                UnlinkFrom(ls, m.externals, &e);
                RenumberFixups(m, -1, pos, 0xFFFD);
                RenumberCallLists(m, -1, pos, 1);
                continue;
            }
            // An external can stay open over several runs, so the mark ensures that its type is
            // converted only once.
            if (!e.typeGlobal) {
                e.type = GetGlobalTypeIndex(ls, m, e.type);
                e.typeGlobal = true;
            }
            // This symbol is defined on demand, on the first leading @ROMDATA_BASE section found
            // from the current module onwards. It goes into the map as well, so that the lookup
            // below finds it at once.
            if (ls.tableReadMode() && plat::IEquals(e.name, "startup_value_1")) {
                for (size_t mj = mi; mj < ls.modules.size(); ++mj) {
                    Module& m2 = *ls.modules[mj];
                    Section* base = nullptr;
                    for (const auto& s : m2.sections)
                        if (!s->isMember() && plat::IEquals(LocalSectionName(*s), "@ROMDATA_BASE")) {
                            base = s.get();
                            break;
                        }
                    if (!base) continue;
                    PublicGroup* g = PublicGroupFor(m2, static_cast<uint16_t>(SectionPosition(*base)));
                    bool has = false;
                    for (const auto& p : g->publics)
                        if (plat::IEquals(p->name, e.name)) has = true;
                    if (!has) {
                        Public* p = AppendPublic(*g, e.name, 0xFFFFFFFFu, 0);
                        publics.emplace(e.name, Definition{&m2, g, p});
                    }
                    break;
                }
            }
            auto it = publics.find(e.name);
            if (it != publics.end()) {
                const Definition& d = it->second;
                e.target = d.pub;
                e.targetGroup = d.group;
                e.targetModule = d.module;
                e.resolved = true;
                // A type mismatch is only reported; the external stays resolved.
                if (d.pub->type != e.type)
                    ReportMessage(ls, 2002, {d.pub->name, ModuleFileForMessages(ls, d.module), e.name, ModuleFileForMessages(ls, &m)});
                ++i;
                continue;
            }
            // An external of any type that nothing defines fails the link (a const-ROM table of
            // type 30 as well: its references would otherwise point at address 0).
            bool unresolved;
            if (mode == 1) {
                unresolved = true;
            } else {
                // The test asks whether the external's name is a non-empty beginning of the given
                // one, so a shortened name matches too.
                auto named = [&](std::string_view n) { return e.name.size() <= n.size() && n.compare(0, e.name.size(), e.name) == 0 && !e.name.empty(); };
                bool constRead = named("_Crom2Prom") || named("_Crom2PromNext");
                // The two const-read routines may stay open when there is no CROM data or the
                // instruction width is below 16. Mode 1 makes no such exception.
                bool tolerated = constRead && (!(ls.flags2 & kFlag2CromPresent) || ls.instructions.width() < 16);
                unresolved = !tolerated;
            }
            if (unresolved) ls.flags |= kFlagUnresolved;
            ++i;
        }
    }
}

void ResolveBlockSymbols(LinkState& ls) {
    for (const auto& m : ls.modules) {
        std::vector<DebugSymbol*> all;
        for (const auto& g : m->symbolGroups)
            for (const auto& s : g->symbols) all.push_back(s.get());
        for (const auto& b : m->blocks) {
            b->symbols.clear();
            // Indexes count from 1 through all symbol groups of the module in order. One out of
            // range leaves a null entry, so symbols stay in step with indexes and readers must
            // expect nulls.
            for (uint16_t index : b->indexes) b->symbols.push_back(index >= 1 && index <= all.size() ? all[index - 1] : nullptr);
        }
    }
    if (ls.cLink()) {
        // With cLink the level is set afresh: 2 when bit 0 of memoryKind is set, otherwise 0.
        ls.flags &= ~kFlagOptLevelMask;
        if (ls.memoryKind & 1) ls.flags |= 2u << kOptLevelShift;
    }
}

void MergeDataPieces(LinkState& ls) {
    for (const auto& m : ls.modules) {
        std::vector<DataPiece*> heads;
        for (const auto& p : m->pieces) heads.push_back(p.get());
        for (DataPiece* h : heads) {
            // Only the first piece of a chain, at offset 0 and with a follower, starts a merge.
            if (h->offset != 0 || h->chainPrev || !h->chainNext || !h->section) continue;
            const Section& s = *h->section;
            if (ls.isClass(s, ls.classData) || ls.isClass(s, ls.classCode)) continue;
            // EEPROM pieces keep their own offsets: the image leaves the gaps between them
            // unprogrammed (0xFF) rather than zero.
            if (ls.isClass(s, ls.classEeprom)) continue;
            std::vector<DataPiece*> chain;
            for (DataPiece* p = h->chainNext; p; p = p->chainNext) chain.push_back(p);
            size_t size = h->bytes.size();
            // The merged size reaches the furthest end of any piece. A head of 4 bytes and a piece
            // of 2 at offset 6 give 8 bytes, with bytes 4 and 5 left zero.
            for (DataPiece* p : chain) size = std::max<size_t>(size, static_cast<size_t>(p->offset) + p->bytes.size());
            std::vector<uint8_t> bytes(std::min<size_t>(size, 0xFFFF), 0);
            auto put = [&](const DataPiece& p) {
                // Where pieces overlap, the later one in the chain wins. Bytes beyond the 0xFFFF
                // limit are dropped.
                for (size_t i = 0; i < p.bytes.size() && p.offset + i < bytes.size(); ++i) bytes[p.offset + i] = p.bytes[i];
            };
            put(*h);
            for (DataPiece* p : chain) {
                put(*p);
                // Fix-up positions count from the section's start, so they stay as they are.
                for (auto& f : p->fixups) h->fixups.push_back(std::move(f));
                p->fixups.clear();
            }
            h->bytes = std::move(bytes);
            h->chainNext = nullptr;
            // By now the head holds the bytes and fix-ups of the followers, so these are unlinked
            // from each other before they are removed.
            for (DataPiece* p : chain) {
                p->chainPrev = p->chainNext = nullptr;
                RemoveDataPiece(ls, p);
            }
        }
    }
    if (ls.errorCount != 0) ls.flags &= ~kFlagOptLevelMask;
    for (const auto& m : ls.modules) {
        // The pieces are collected first, so that none is removed during the walk over the
        // module's list.
        std::vector<const DataPiece*> data;
        for (const auto& p : m->pieces)
            if (p->section && ls.isClass(*p->section, ls.classData)) data.push_back(p.get());
        for (const DataPiece* p : data) RemoveDataPiece(ls, p);
    }
    // Runs last, when the chains are merged and the DATA pieces are gone.
    GatherConstData(ls, 1);
}

} // namespace binder
