// Section, name and symbol lookups.
#include "lookups.h"

#include <algorithm>

#include "libsearch.h"
#include "messages.h"
#include "platform/text.h"

namespace binder {
namespace {

uint16_t ClassOf(const Section& s) { return static_cast<uint16_t>(s.classId & 0x7FFF); }

// The leader of a member: the section that bears its number without the member bit.
Section* LeaderOf(const LinkState& ls, Section* s) {
    if (!s || !s->isMember()) return s;
    uint16_t n = static_cast<uint16_t>(s->number & 0x7FFF);
    for (const auto& m : ls.modules)
        for (const auto& sec : m->sections)
            if (sec->number == n) return sec.get();
    return s;
}

void Unchain(DataPiece* p) {
    if (p->chainPrev) p->chainPrev->chainNext = p->chainNext;
    if (p->chainNext) p->chainNext->chainPrev = p->chainPrev;
    p->chainPrev = p->chainNext = nullptr;
}

} // namespace

std::string LocalSectionName(const Section& section) {
    return section.module ? LocalNameText(*section.module, section.nameIndex) : std::string();
}

const NameEntry* SectionNameEntry(const LinkState& ls, const Section& section) {
    for (const auto& m : ls.modules)
        for (const NameEntry& n : m->names)
            if (n.globalId == section.nameId) return &n;
    return nullptr;
}

bool SameSection(const Section* a, const Section* b) {
    return a && b && (a == b || (a->number != 0 && a->number == b->number));
}

Section* SectionByLocalIndex(const Module& module, uint32_t index) {
    if (index == 0 || index > module.sections.size()) return nullptr;
    return module.sections[index - 1].get();
}

Section* SectionByGlobalIndex(LinkState& ls, uint16_t number) {
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (s->number == number) return s.get();
    Fatal(ls, 1039);
}

Module* ModuleOfSection(const LinkState& ls, const Section* section) {
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (s.get() == section) return m.get();
    return nullptr;
}

uint32_t SectionPosition(const Section& section) {
    if (!section.module) return 0;
    const auto& list = section.module->sections;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &section) return static_cast<uint32_t>(i + 1);
    return 0;
}

Section* NeighbourSection(const Section& section, bool next) {
    uint32_t pos = SectionPosition(section);
    if (pos == 0) return nullptr;
    return SectionByLocalIndex(*section.module, next ? pos + 1 : pos - 1);
}

Section* SectionByName(const LinkState& ls, std::string_view name, const Module* module) {
    for (const auto& m : ls.modules) {
        if (module && m.get() != module) continue;
        for (const auto& s : m->sections)
            if (!s->isMember() && plat::IEquals(LocalSectionName(*s), name)) return s.get();
    }
    return nullptr;
}

Section* SectionByNameAndClass(LinkState& ls, uint16_t nameId, uint16_t classId, Module** moduleOut) {
    for (const auto& m : ls.modules) {
        for (const auto& s : m->sections) {
            if (s->nameId != nameId || ClassOf(*s) != classId) continue;
            if (ls.classData != 0 && classId == ls.classData) {
                std::string name = LocalSectionName(*s);
                bool isPublic = false;
                for (const auto& g : m->publicGroups)
                    for (const auto& p : g->publics)
                        if (p->name == name) isPublic = true;
                if (!isPublic) continue;
            }
            if (moduleOut) *moduleOut = m.get();
            return s.get();
        }
    }
    Fatal(ls, 1051);
}

Section* SectionOfPublic(const LinkState& ls, std::string_view name) {
    for (const auto& m : ls.modules)
        for (const auto& g : m->publicGroups)
            for (const auto& p : g->publics)
                if (p->name == name) return SectionByLocalIndex(*m, g->sectionIndex);
    return nullptr;
}

Section* LocalCompanion(LinkState& ls, Section* section, int direction) {
    if (!section) return nullptr;
    uint16_t wanted = direction == 1 ? ls.classCode : ls.classData;
    if (ClassOf(*section) == wanted) return LeaderOf(ls, section);
    std::string name = LocalSectionName(*section);
    // The run-time helpers share one companion section of a fixed name.
    struct Helper {
        const char* names[2];
        const char* target;
    };
    static const Helper kHelpers[] = {
        {{"_builtin_varnel_udiv", nullptr}, "_builtin_varnel_div"},
        {{"_builtin_varnel_itof", "_builtin_varnel_uitof"}, "itofaz"},
        {{"_builtin_varnel_ltof", "_builtin_varnel_ultof"}, "ltofaz"},
        {{"_builtin_varnel_itod", "_builtin_varnel_uitod"}, "itodaz"},
        {{"_builtin_varnel_ltod", "_builtin_varnel_ultod"}, "ltodaz"},
    };
    for (const Helper& h : kHelpers) {
        for (const char* n : h.names) {
            if (n && plat::IEquals(name, n)) {
                Section* found = nullptr;
                for (const auto& m : ls.modules)
                    for (const auto& s : m->sections)
                        if (!found && !s->isMember() && plat::IEquals(LocalSectionName(*s), h.target) &&
                            ClassOf(*s) == wanted)
                            found = s.get();
                if (!found) found = SectionByName(ls, h.target);
                return LeaderOf(ls, found);
            }
        }
    }
    if (name.empty()) return nullptr;
    std::string_view tail = std::string_view(name).substr(1);
    for (const auto& m : ls.modules) {
        for (const auto& s : m->sections) {
            if (ClassOf(*s) != wanted) continue;
            std::string other = LocalSectionName(*s);
            if (other.size() == name.size() && (other[0] == '@' || other[0] == '_') &&
                std::string_view(other).substr(1) == tail)
                return LeaderOf(ls, s.get());
        }
    }
    // The compiler writes main's code into "@MAINCODE" of main's own module.
    if (direction == 1 && section->module && plat::IEquals(name, "_main")) {
        for (const auto& s : section->module->sections)
            if (ClassOf(*s) == wanted && plat::IEquals(LocalSectionName(*s), "@MAINCODE")) return LeaderOf(ls, s.get());
    }
    return nullptr;
}

uint16_t GlobalNameIndex(const LinkState& ls, std::string_view name) {
    for (const auto& m : ls.modules)
        for (const NameEntry& n : m->names)
            if (n.name == name) return n.globalId;
    return 0;
}

std::string GlobalNameText(const LinkState& ls, uint16_t id) {
    for (const auto& m : ls.modules)
        for (const NameEntry& n : m->names)
            if (n.globalId == id) return n.name;
    return {};
}

std::string LocalNameText(const Module& module, uint32_t position) {
    if (position == 0 || position > module.names.size()) return {};
    return module.names[position - 1].name;
}

uint32_t AddSectionName(Module& module, std::string_view name) {
    for (size_t i = 0; i < module.names.size(); ++i)
        if (module.names[i].name == name) return static_cast<uint32_t>(i + 1);
    module.names.push_back({std::string(name), 0});
    return static_cast<uint32_t>(module.names.size());
}

uint16_t GlobalNameIdOf(const Module& module, uint32_t position) {
    if (position == 0 || position > module.names.size()) return 0;
    return module.names[position - 1].globalId;
}

void SetClass(LinkState& ls, Section* section, uint16_t classId) {
    if (!section) Fatal(ls, 4001);
    if (classId == 0x8000) {
        section->classId |= 0x8000;
    } else if (classId != 0 && (classId == ls.classCode || classId == ls.classData || classId == ls.classCrom)) {
        section->classId = static_cast<uint16_t>((section->classId & 0x8000) | classId);
    } else {
        section->classId = classId;
    }
}

uint32_t RomBankCount(const LinkState& ls) {
    if (!ls.machine.present) return 0;
    uint32_t words = ls.machine.romEnd / ls.BytesPerWordOr1() + 1;
    return (words + 8191) / 8192;
}

uint32_t RamBankCount(const LinkState& ls) {
    if (!ls.machine.present) return 0;
    uint32_t highest = ls.machine.mainRam.end >> 8;
    for (const RamRange& r : ls.machine.extraRam) highest = std::max<uint32_t>(highest, r.end >> 8);
    return highest + 1;
}

void BankFromAddress(LinkState& ls, Section* section, bool relative) {
    if (!section || section->bank != kBankUnassigned) return;
    bool code = ls.classCode != 0 && ClassOf(*section) == ls.classCode;
    uint32_t bankBytes = code ? 8192 * ls.BytesPerWordOr1() : 256;
    uint32_t bank = section->start / bankBytes;
    if (code && bank >= RomBankCount(ls)) {
        Module* m = section->module;
        Fatal(ls, 1038, {"ROM", std::to_string(bank), 0x2000, LocalSectionName(*section),
                         static_cast<uint32_t>(section->length / ls.BytesPerWordOr1()),
                         ModuleFileForMessages(ls, m)});
    }
    if (ls.classData != 0 && ClassOf(*section) == ls.classData && bank >= RamBankCount(ls))
        Fatal(ls, 1064, {section->start, section->length});
    section->bank = static_cast<uint16_t>(bank);
    if (relative) section->start -= bank * bankBytes;
}

void RemoveSectionPair(LinkState& ls, Section* code, Section* data) {
    for (const auto& m : ls.modules) {
        std::vector<const Section*> gone;
        for (const auto& s : m->sections)
            if (SameSection(s.get(), code) || SameSection(s.get(), data)) gone.push_back(s.get());
        if (gone.empty()) continue;
        auto isGone = [&](const Section* s) { return std::find(gone.begin(), gone.end(), s) != gone.end(); };
        std::vector<const DataPiece*> pieces;
        for (const auto& p : m->pieces)
            if (isGone(p->section)) pieces.push_back(p.get());
        for (const DataPiece* p : pieces) RemoveDataPiece(ls, p);
        for (const Section* s : gone) UnlinkFrom(ls, m->sections, s);
    }
}

External* ExternalByPosition(LinkState& ls, uint32_t position) {
    Module* m = ls.currentModule;
    if (!m || position == 0 || position > m->externals.size()) Fatal(ls, 1049, {position});
    return m->externals[position - 1].get();
}

uint32_t RemoveExternal(LinkState& ls, std::string_view name, Module& module) {
    for (size_t i = 0; i < module.externals.size(); ++i) {
        const std::string& n = module.externals[i]->name;
        if (n.size() == name.size() && plat::IEquals(n, name)) {
            UnlinkFrom(ls, module.externals, module.externals[i].get());
            return static_cast<uint32_t>(i + 1);
        }
    }
    return 0;
}

void UnlinkExternal(LinkState& ls, const External* entry) {
    for (const auto& m : ls.modules)
        if (UnlinkFrom(ls, m->externals, entry)) return;
}

void RenumberFixups(Module& module, int32_t delta, uint32_t position, uint32_t selector) {
    auto matches = [&](uint8_t kind) {
        switch (selector) {
        case 0xFFFE: return kind == 0 || kind == 8;
        case 0xFFFD: return kind == 1 || kind == 9;
        case 0xFFFF: return true;
        default: return kind == selector;
        }
    };
    for (const auto& p : module.pieces)
        for (const auto& f : p->fixups)
            if (f->targetIndex > position && matches(f->targetKind))
                f->targetIndex = static_cast<uint16_t>(f->targetIndex + delta);
}

void RenumberCallLists(Module& module, int32_t delta, uint32_t position, uint32_t kind) {
    for (const auto& c : module.callLists) {
        // Callers are local sections.
        if ((kind == 0 || kind == 0xFF) && c->caller > position) c->caller = static_cast<uint16_t>(c->caller + delta);
        for (CallEntry& e : c->entries)
            if ((kind == 0xFF || e.kind == kind) && e.index > position)
                e.index = static_cast<uint16_t>(e.index + delta);
    }
}

CallList* CallListOfSection(const LinkState& ls, const Section* section) {
    for (const auto& m : ls.modules)
        for (const auto& c : m->callLists)
            if (SectionByLocalIndex(*m, c->caller) == section) return c.get();
    return nullptr;
}

TypeEntry* TypeEntryByLocalIndex(const Module& module, uint16_t index) {
    for (const auto& t : module.types)
        if (t->localIndex == index) return t.get();
    return nullptr;
}

Module* NewModule(LinkState& ls, std::string_view name) {
    auto m = std::make_unique<Module>();
    m->input.name = std::string(name);
    m->input.flag = 1;
    ls.modules.push_back(std::move(m));
    return ls.modules.back().get();
}

PublicGroup* PublicGroupOf(const Module& module, uint16_t sectionIndex) {
    for (const auto& g : module.publicGroups)
        if (g->sectionIndex == sectionIndex) return g.get();
    return nullptr;
}

PublicGroup* PublicGroupFor(Module& module, uint16_t sectionIndex) {
    if (PublicGroup* g = PublicGroupOf(module, sectionIndex)) return g;
    auto g = std::make_unique<PublicGroup>();
    g->sectionIndex = sectionIndex;
    module.publicGroups.push_back(std::move(g));
    return module.publicGroups.back().get();
}

Public* AppendPublic(PublicGroup& group, std::string_view name, uint32_t value, uint16_t type) {
    auto p = std::make_unique<Public>();
    p->name = std::string(name);
    p->value = value;
    p->type = type;
    group.publics.push_back(std::move(p));
    return group.publics.back().get();
}

size_t PublicCount(const Module& module) {
    size_t n = 0;
    for (const auto& g : module.publicGroups) n += g->publics.size();
    return n;
}

DebugSymbolGroup* SymbolGroupOf(const Module& module, uint16_t owner) {
    for (const auto& g : module.symbolGroups)
        if (g->sectionIndex == owner) return g.get();
    return nullptr;
}

DebugSymbolGroup* SymbolGroupFor(LinkState&, Module& module, uint16_t owner) {
    if (DebugSymbolGroup* g = SymbolGroupOf(module, owner)) return g;
    auto g = std::make_unique<DebugSymbolGroup>();
    g->sectionIndex = owner;
    g->hasSection = owner != 0;
    module.symbolGroups.push_back(std::move(g));
    return module.symbolGroups.back().get();
}

DebugSymbol* AppendSymbol(LinkState& ls, DebugSymbolGroup& group, std::string_view name, uint32_t value,
                          uint16_t type) {
    auto s = std::make_unique<DebugSymbol>();
    s->id = ls.nextSymbolId++;
    s->name = std::string(name);
    s->value = value;
    s->type = type;
    group.symbols.push_back(std::move(s));
    return group.symbols.back().get();
}

size_t SymbolCount(const Module& module) {
    size_t n = 0;
    for (const auto& g : module.symbolGroups) n += g->symbols.size();
    return n;
}

DebugSymbol* SymbolByName(const Module& module, std::string_view name) {
    for (const auto& g : module.symbolGroups)
        for (const auto& s : g->symbols)
            if (s->name == name) return s.get();
    return nullptr;
}

std::string SymbolSourcePosition(const Module& module, std::string_view name) {
    for (const auto& g : module.symbolGroups) {
        for (const auto& s : g->symbols) {
            if (s->name != name) continue;
            std::string file;
            if (g->fileIndex >= 1 && g->fileIndex <= module.sourceFiles.size())
                file = module.sourceFiles[g->fileIndex - 1].name;
            if (g->lineGroup && !g->lineGroup->pairs.empty())
                return file + ":" + std::to_string(g->lineGroup->pairs.back().line) + ":";
            return file + ":";
        }
    }
    return {};
}

void RemoveDataPiece(LinkState& ls, const DataPiece* piece) {
    for (const auto& m : ls.modules) {
        for (const auto& p : m->pieces) {
            if (p.get() != piece) continue;
            Unchain(p.get());
            std::vector<const BankFixupList*> lists;
            for (const auto& b : m->bankFixups)
                if (b->piece == piece) lists.push_back(b.get());
            for (const BankFixupList* b : lists) UnlinkFrom(ls, m->bankFixups, b);
            UnlinkFrom(ls, m->pieces, piece);
            return;
        }
    }
}

void RemoveBankFixupList(LinkState& ls, const BankFixupList* list) {
    for (const auto& m : ls.modules)
        if (UnlinkFrom(ls, m->bankFixups, list)) return;
}

DataPiece* FirstDataPiece(const LinkState& ls, const Section* section) {
    for (const auto& m : ls.modules)
        for (const auto& p : m->pieces)
            if (p->section == section && p->offset == 0) return p.get();
    return nullptr;
}

Section* TrailingPartner(const LinkState& ls, const Section* section) {
    if (!section) return nullptr;
    uint16_t n = static_cast<uint16_t>(section->number & 0x7FFF);
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (s.get() != section && s->combination() == 5 && (s->number & 0x7FFF) == n) return s.get();
    return nullptr;
}

// ---- names ----

bool IsHelperPrefixName(std::string_view name) {
    static const char* const kSix[] = {"itofaz", "ltofaz", "itodaz", "ltodaz"};
    if (name.size() >= 15 &&
        (plat::IEquals(name.substr(0, 15), "_builtin_varnel") || plat::IEquals(name.substr(0, 15), "@builtin_varnel")))
        return true;
    if (name.size() >= 6)
        for (const char* s : kSix)
            if (plat::IEquals(name.substr(0, 6), s)) return true;
    return false;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (plat::IEquals(text.substr(i, part.size()), part)) return true;
    return false;
}

uint16_t AddExternal(Module& m, const std::string& name, uint16_t helperKind) {
    for (size_t i = 0; i < m.externals.size(); ++i)
        if (m.externals[i]->name == name) return static_cast<uint16_t>(i + 1);
    auto e = std::make_unique<External>();
    e->name = name;
    e->helperKind = helperKind;
    m.externals.push_back(std::move(e));
    return static_cast<uint16_t>(m.externals.size());
}

std::string UnsignedDivisionName(const std::string& name) {
    if (!IsHelperPrefixName(name) || ContainsNoCase(name, "mul")) return name;
    if (name.size() < 19 || (name[16] | 0x20) == 'u' || !plat::IEquals(name.substr(16, 3), "div"))
        return name;
    std::string out = name;
    out.insert(16, 1, 'u');
    return out;
}

} // namespace binder
