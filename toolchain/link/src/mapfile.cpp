// The map file.
#include "mapfile.h"

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "bankedit.h"
#include "bankplace.h"
#include "callview.h"
#include "combine.h"
#include "driver.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "steps.h"

namespace binder {
namespace {

std::string Text(LinkState& ls, uint32_t id, std::initializer_list<plat::MsgArg> args) {
    return FormatText(PlainText(ls, id), std::span<const plat::MsgArg>(args.begin(), args.size()));
}

bool Banked(const LinkState& ls) { return ls.romGroups.size() > 1 || !ls.machine.extraRam.empty(); }

// A library member's sections name its library.
std::string FileText(const LinkState& ls, const Module* m) {
    if (!m || m->input.name.empty()) return "NULL";
    return LibraryNameForMessages(ls, m->input.name);
}

// One section row of the section lists.
std::string Row(LinkState& ls, uint32_t bank, uint32_t start, uint32_t length, const char* cls,
                const std::string& avg, const std::string& name, const std::string& file) {
    uint32_t end = length == 0 ? start : start + length - 1;
    if (Banked(ls))
        return plat::StrPrintf("     %02xh     %04xh     %04xh    %04xh      %s   %s    %s (%s)\n", bank, start, end,
                               length, cls, avg.c_str(), name.c_str(), file.c_str());
    return plat::StrPrintf("     %04xh     %04xh    %04xh      %s   %s    %s (%s)\n", start, end, length, cls,
                           avg.c_str(), name.c_str(), file.c_str());
}

std::string OwnRow(LinkState& ls, const Section& s, const char* cls) {
    uint32_t unit = ls.isClass(s, ls.classData) ? 1 : ls.BytesPerWordOr1();
    uint32_t bank = s.bank == kBankUnassigned ? 0 : s.bank;
    return Row(ls, bank, s.start / unit, s.length / unit, cls, AvgInsText(ls, s, s.length), LocalSectionName(s),
               FileText(ls, s.module));
}

void SectionList(LinkState& ls, std::string& out) {
    const std::string& header = PlainText(ls, Banked(ls) ? 10 : 9);
    out += header;
    for (int pass = 0; pass < 2; ++pass) {
        bool rom = pass == 0;
        uint32_t unit = rom ? ls.BytesPerWordOr1() : 1;
        for (const BankGroup& g : rom ? ls.romGroups : ls.ramGroups) {
            for (const PlacedPiece& p : g.pieces) {
                if (!p.section || (p.section->classId & 0x8000)) continue;
                int comb = p.section->combination();
                if (comb == 6 || comb == 7) continue;
                out += Row(ls, g.bank, p.start / unit, p.length / unit, rom ? "CODE  " : "DATA  ",
                           AvgInsText(ls, *p.section, p.length), LocalSectionName(*p.section), FileText(ls, p.module));
            }
        }
    }
    out += "\n";

    // Local sections: the depth-1 procedures the local-section placement marked, as trees.
    std::vector<const Section*> printed;
    auto wasPrinted = [&](const Section* s) { return std::find(printed.begin(), printed.end(), s) != printed.end(); };
    CallView view(ls);
    bool headed = false;
    std::vector<const Section*> path;
    std::function<void(const CallView::Node&)> tree = [&](const CallView::Node& n) {
        if (n.section && !wasPrinted(n.section)) {
            out += OwnRow(ls, *n.section, "LOCAL ");
            printed.push_back(n.section);
        }
        path.push_back(n.section);
        for (const Section* c : n.callees) {
            if (std::find(path.begin(), path.end(), c) != path.end() || path.size() >= CallView::kPathMax) continue;
            const CallView::Node* own = view.NodeOf(c);
            if (own) {
                tree(*own);
            } else if (!wasPrinted(c)) {
                out += OwnRow(ls, *c, "LOCAL ");
                printed.push_back(c);
            }
        }
        path.pop_back();
    };
    for (const CallView::Node& n : view.nodes()) {
        if (!headed) {
            out += Text(ls, 16, {header});
            headed = true;
        }
        if (n.list->flags & 0x08) tree(n);
    }
    bool first = true;
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections) {
            if (s->combination() != 7) continue;
            if (first) out += Text(ls, 17, {header});
            first = false;
            out += OwnRow(ls, *s, "ILOCAL");
        }
    first = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& m : ls.modules)
            for (const auto& s : m->sections) {
                bool data = ls.isClass(*s, ls.classData);
                if (data != (pass == 1) || s->isMember() || IsDead(*s) || (s->allocFlags & kAllocPlaced)) continue;
                if (first) out += "\n     Unallocated Sections" + header;
                first = false;
                uint32_t unit = data ? 1 : ls.BytesPerWordOr1();
                uint32_t bank = s->bank == kBankUnassigned ? 0 : s->bank;
                out += Row(ls, bank, s->start / unit, s->length / unit, data ? "DATA  " : "CODE  ", "      ",
                           LocalSectionName(*s), FileText(ls, s->module));
            }
    }
    out += "\n";
}

void PublicList(LinkState& ls, std::string& out) {
    std::vector<MapPublic> list = MapPublics(ls);
    if (list.empty()) return;
    auto rows = [&]() {
        for (const MapPublic& p : list) {
            if (p.kind == 2)
                out += plat::StrPrintf("     %04xh[%1d]           ", p.address >> 3, p.address & 7);
            else
                out += plat::StrPrintf("     %04xh              ", p.address);
            out += p.name + "\n";
        }
        out += "\n";
    };
    out += PlainText(ls, 6);
    out += PlainText(ls, 7);
    SortPublicsByName(list);
    rows();
    out += PlainText(ls, 8);
    SortPublicsByValue(list);
    rows();
}

int32_t Percent(uint32_t used, uint32_t size) {
    return size == 0 ? 0 : static_cast<int32_t>(static_cast<uint64_t>(used) * 100 / size);
}

void Usage(LinkState& ls, std::string& out) {
    uint32_t bpw = ls.BytesPerWordOr1();
    auto table = [&](bool rom, bool several) {
        out += PlainText(ls, several ? 12 : 11);
        uint32_t totalSize = 0, totalUsed = 0;
        for (const BankGroup& g : rom ? ls.romGroups : ls.ramGroups) {
            if (!rom && (g.flags & 0x80)) continue;
            uint32_t size = rom ? g.size / bpw : g.size, used = 0;
            for (const PlacedPiece& p : g.pieces)
                if (rom)
                    used += p.length / bpw;
                else if (p.start >= g.startOffset)
                    used += p.length;
            totalSize += size;
            totalUsed += used;
            if (several)
                out += plat::StrPrintf("     %02xh       %04xh     %04xh    %d%%\n", g.bank, size, used, Percent(used, size));
            else
                out += plat::StrPrintf("     %04xh     %04xh    %d%%\n", size, used, Percent(used, size));
        }
        if (several && totalSize != 0)
            out += Text(ls, 13, {totalSize, totalUsed, Percent(totalUsed, totalSize)});
    };
    out += PlainText(ls, 14);
    table(true, ls.romGroups.size() > 1);
    out += PlainText(ls, 15);
    table(false, !ls.machine.extraRam.empty());
}

void CallTrees(LinkState& ls, std::string& out) {
    CallView view(ls);
    out += "\nUse Stack Count\n";
    for (const CallView::Node& n : view.nodes()) {
        if (!view.IsRoot(n)) continue;
        std::string name = view.NameOf(n.section);
        const CallView::Node* start = &n;
        if (plat::IStartsWith(name, "@DUMMY") && !n.callees.empty()) {
            name = view.NameOf(n.callees.front());
            start = view.NodeOf(n.callees.front());
        }
        out += plat::StrPrintf("%s: %d\n", name.c_str(), view.Stack(start) - 1);
    }
    out += "\nCall Tree\n";
    std::vector<const CallView::Node*> path;
    std::function<void(const CallView::Node*, int)> tree = [&](const CallView::Node* n, int level) {
        if (!n) return;
        // A procedure already on the path is named but not followed again.
        bool again = std::find(path.begin(), path.end(), n) != path.end() || path.size() >= CallView::kPathMax;
        if (again) return;
        path.push_back(n);
        for (const Section* c : n->callees) {
            out += std::string(static_cast<size_t>(4 * level), ' ');
            out += plat::StrPrintf("%s (%d)\n", view.NameOf(c).c_str(), level - 2);
            tree(view.NodeOf(c), level + 1);
        }
        path.pop_back();
    };
    for (const CallView::Node& n : view.nodes()) {
        if (!view.IsRoot(n)) continue;
        out += plat::StrPrintf("    %s\n", view.NameOf(n.section).c_str());
        tree(&n, 2);
    }
}

} // namespace

std::string AvgInsText(const LinkState& ls, const Section& section, uint32_t length) {
    if (!ls.isClass(section, ls.classData)) return "      ";
    double v = length == 0 ? 0.0 : static_cast<double>(section.refCountNot2) / length;
    std::string s = plat::StrPrintf("%.5g", v);
    s.resize(6, ' ');
    return s;
}

std::vector<MapPublic> MapPublics(LinkState& ls) {
    std::vector<MapPublic> list;
    uint32_t bpw = ls.BytesPerWordOr1();
    for (const auto& m : ls.modules) {
        for (const auto& g : m->publicGroups) {
            Section* s = SectionByLocalIndex(*m, g->sectionIndex);
            if (!s) continue;
            uint16_t number = static_cast<uint16_t>(s->number & 0x7FFF);
            const PlacedPiece* piece = nullptr;
            uint16_t bank = 0;
            bool ram = false;
            for (int pass = 0; pass < 2 && !piece; ++pass)
                for (const BankGroup& bg : pass == 0 ? ls.romGroups : ls.ramGroups) {
                    for (const PlacedPiece& p : bg.pieces)
                        if (p.section && p.section->number == number && number != 0) {
                            piece = &p;
                            bank = bg.bank;
                            ram = pass == 1;
                            break;
                        }
                    if (piece) break;
                }
            // A procedure's local section may keep no piece of its own: its mark fills only what the
            // procedures marked before it left free.
            const Section* holder = piece ? piece->section : nullptr;
            if (!holder && number != 0) {
                const Section* own = SectionByNumber(ls, number);
                if (own && own->length != 0 && IsPlacedLocalProcedure(*own) && ls.isClass(*own, ls.classData)) {
                    holder = own;
                    bank = own->bank == kBankUnassigned ? 0 : own->bank;
                    ram = true;
                }
            }
            if (!holder) continue;
            // The section's own start: a piece may be only the part of it that was still free.
            bool crom = !ram && ls.isClass(*holder, ls.classCrom);
            uint32_t base = ram ? holder->start + bank * 256u : holder->start / bpw + bank * 8192u;
            for (const auto& p : g->publics) {
                MapPublic e;
                e.name = p->name;
                if (ram && p->type == 2) {
                    e.address = p->value + base * 8;
                    e.kind = 2;
                } else if (crom && ls.tableReadMode()) {
                    e.address = base + p->value / bpw;
                } else {
                    e.address = base + p->value;
                }
                list.push_back(std::move(e));
            }
        }
    }
    return list;
}

namespace {

// Counts per slot, with sums over the slots below one and the slot of the k-th count (a binary
// indexed tree).
class SlotCounts {
public:
    explicit SlotCounts(size_t n) : t_(n + 1, 0) {}
    void Add(size_t slot, int32_t d) {
        for (size_t i = slot + 1; i < t_.size(); i += i & (~i + 1)) t_[i] += d;
    }
    int32_t Below(size_t slot) const {
        int32_t s = 0;
        for (size_t i = slot; i > 0; i -= i & (~i + 1)) s += t_[i];
        return s;
    }
    // The slot that holds the k-th (from 0) of the counted entries.
    size_t Nth(int32_t k) const {
        size_t pos = 0;
        size_t step = 1;
        while (step * 2 < t_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step < t_.size() && t_[pos + step] <= k) {
                pos += step;
                k -= t_[pos];
            }
        }
        return pos;
    }

private:
    std::vector<int32_t> t_;
};

// The order the map lists its publics in: for each entry, every later smaller one is swapped with
// it. Keys come out sorted, but equal keys not in their input order, and links with thousands of
// publics made that quadratic exchange the slowest step of the map. The same order in O(n log n):
// entries of one key move only while smaller ones remain, and then only the first of them in the
// remaining list, when no smaller entry stands before it; it is carried to the place of the next
// smaller entry. So one key's entries behave as a queue that takes them in input order and, at
// every smaller entry after its first one, moves its head to its tail; they leave it head first.
template <class Less>
void ExchangeOrderSort(std::vector<MapPublic>& list, Less less) {
    const size_t n = list.size();
    if (n < 2) return;
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(list[a], list[b]); });
    // The key's rank of every entry, and where each key's entries begin in the sorted order.
    std::vector<uint32_t> rank(n);
    std::vector<size_t> begins{0};
    for (size_t k = 1; k < n; ++k) {
        if (less(list[order[k - 1]], list[order[k]])) begins.push_back(k);
        rank[order[k]] = static_cast<uint32_t>(begins.size() - 1);
    }
    rank[order[0]] = 0;
    begins.push_back(n);
    // The smaller entries in front of each entry in the input.
    std::vector<int32_t> smallerBefore(n);
    {
        SlotCounts seen(begins.size() - 1);
        for (size_t i = 0; i < n; ++i) {
            smallerBefore[i] = seen.Below(rank[i]);
            seen.Add(rank[i], 1);
        }
    }
    std::vector<MapPublic> out;
    out.reserve(n);
    std::vector<size_t> place, slot, at;
    for (size_t g = 0; g + 1 < begins.size(); ++g) {
        const uint32_t* members = order.data() + begins[g];
        const size_t m = begins[g + 1] - begins[g];
        if (m == 1) {
            out.push_back(std::move(list[members[0]]));
            continue;
        }
        // The queue as a ring: an entry joins just before the head, a move advances the head.
        // place[k] is where entry k was inserted into the ring's list of k entries.
        const int32_t smallerTotal = static_cast<int32_t>(begins[g]);
        place.assign(m, 0);
        size_t head = 0;
        for (size_t k = 0; k < m; ++k) {
            const size_t size = k + 1;
            place[k] = head;
            head = (head + 1) % size;
            int32_t next = k + 1 < m ? smallerBefore[members[k + 1]] : smallerTotal;
            head = (head + static_cast<size_t>(next - smallerBefore[members[k]]) % size) % size;
        }
        // The final list: the last insertion keeps its place; each earlier one takes its place
        // among the slots the later ones left.
        SlotCounts free(m);
        for (size_t s = 0; s < m; ++s) free.Add(s, 1);
        slot.assign(m, 0);
        for (size_t k = m; k-- > 0;) {
            slot[k] = free.Nth(static_cast<int32_t>(place[k]));
            free.Add(slot[k], -1);
        }
        at.assign(m, 0);
        for (size_t k = 0; k < m; ++k) at[slot[k]] = members[k];
        for (size_t s = 0; s < m; ++s) out.push_back(std::move(list[at[(head + s) % m]]));
    }
    list = std::move(out);
}

} // namespace

void SortPublicsByName(std::vector<MapPublic>& list) {
    ExchangeOrderSort(list, [](const MapPublic& a, const MapPublic& b) { return a.name < b.name; });
}

void SortPublicsByValue(std::vector<MapPublic>& list) {
    ExchangeOrderSort(list, [](const MapPublic& a, const MapPublic& b) { return a.address < b.address; });
}

std::string MapText(LinkState& ls) {
    std::string out = PlainText(ls, 23);
    if (ls.flags & kFlagLogo) out += PlainText(ls, 24);
    for (const FileEntry& f : ls.objects) out += Text(ls, 4, {f.name});
    out += "\n";
    for (const FileEntry& f : ls.libraries) out += Text(ls, 5, {f.name});
    SectionList(ls, out);
    if (ls.ramLargestFirst)
        out += "Note: the DATA sections do not fit in the order of their modules: they were placed largest first\n\n";
    for (const std::string& name : ls.selectsAsWritten)
        out += "Note: calls in " + name +
               " keep bank selects as written: the bit instructions they need would overlap the section after it\n\n";
    PublicList(ls, out);
    for (const std::string& t : ls.generalList) out += t;
    for (const std::string& t : ls.symbolErrorList) out += t;
    Usage(ls, out);
    if (ls.lastMessage != 1061) CallTrees(ls, out);
    if (ls.fatalCount + ls.errorCount == 0) out += EntryPointLine(ls);
    return out;
}

void WriteMapFile(LinkState& ls) {
    if (ls.mapName.empty()) return;
    // A link that stops while it reads its command line has not yet given the names their
    // extensions: the map still goes where the finished line would have put it.
    const std::string path = ApplyDefaultExtension(ls.mapName, "MAP", false);
    // A link that stops before its names are checked never writes the map over an input.
    if (RefusedOutput(ls, path, true)) return;
    std::string text = MapText(ls);
    bool exists = plat::FileExists(path);
    // The map is written whole or not at all: it stands in its place from FlushMap on; a map that
    // could not be written fails the link, and nothing more is appended to it. Written anew, it
    // drops what was appended to it before.
    ls.mapFile.reset();
    auto file = std::make_unique<plat::AtomicFile>();
    bool ok = !(exists && ::access(path.c_str(), W_OK) != 0) && file->Open(path, plat::Durability::kBuildProduct) &&
              file->Write(text);
    if (!ok) {
        ls.flags &= ~kFlagMapCreated;
        Fatal(ls, exists ? 1021 : 1024, {path});
    }
    ls.mapFile = std::move(file);
    ls.flags |= kFlagMapCreated;
}

namespace {

// An interrupt handler's locals: a data section named as a code section of its module.
bool HandlerData(const LinkState& ls, const Module& m, const std::string& name) {
    for (const auto& s : m.sections)
        if (ls.isClass(*s, ls.classCode) && LocalSectionName(*s) == name) return true;
    return false;
}

// The names of a hint, with the bytes they hold: the first eight, then "...".
struct HintNames {
    uint32_t bytes = 0;
    std::string names;
    size_t listed = 0;

    void Add(const std::string& name, uint32_t length) {
        bytes += length;
        if (++listed <= 8) names += (names.empty() ? "" : ", ") + name;
        else if (listed == 9) names += ", ...";
    }
    // The hint's two lines, when it names anything.
    void Print(LinkState& ls, uint32_t text, uint32_t advice) const {
        if (bytes == 0) return;
        PrintText(ls, FormatText(PlainText(ls, text), std::vector<plat::MsgArg>{plat::MsgArg(bytes), plat::MsgArg(names)}));
        PrintText(ls, PlainText(ls, advice));
    }
};

// On a core whose direct operands reach every bank, the compiled procedures' locals that stay in
// bank 0 because the code takes an address of bank 0 from them (LongWordsReach).
void PrintBoundLocals(LinkState& ls) {
    if (!(ls.flags2 & kFlag2ExtendedOperands)) return;
    HintNames bound;
    for (const auto& m : ls.modules) {
        if (!CompiledModule(ls, *m)) continue;
        for (const auto& s : m->sections) {
            const int kind = s->attributes & 0x1E;  // a procedure's locals, placed or not
            if (!ls.isClass(*s, ls.classData) || s->bank != 0 || s->length == 0 || IsDead(*s) || s->isMember() ||
                (kind != 6 && kind != 12 && kind != 14 && kind != 18) || LongWordsReach(ls, *s))
                continue;
            const std::string name = LocalSectionName(*s);
            bound.Add(name.size() > 1 && name[0] == '_' ? name.substr(1) : name, s->length);
        }
    }
    bound.Print(ls, 50, 51);
}

} // namespace

namespace {

// After ROM bank 0 overflowed while another ROM bank has room: the functions that the compiler
// left in bank 0 (every one that no #pragma rombank places), the largest first, and the pragma
// that moves one to that bank.
void PrintRomBankZeroHint(LinkState& ls) {
    int roomy = -1;
    for (const BankGroup& g : ls.romGroups) {
        if (g.bank == 0 || (g.flags & 0x80) || roomy >= 0) continue;
        uint32_t used = 0;
        for (const PlacedPiece& p : g.pieces) used += p.length;
        if (used < g.size) roomy = static_cast<int>(g.bank);
    }
    if (roomy < 0) return;
    std::vector<std::pair<uint32_t, std::string>> functions;
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections) {
            if (!ls.isClass(*s, ls.classCode) || s->bank != 0 || s->length == 0 || IsDead(*s) || s->isMember()) continue;
            // The compilers name a function's section "@" and the function, of byte alignment: the
            // reset code at address 0, tables within a page and main's section (which no pragma
            // moves) are not named.
            const std::string name = LocalSectionName(*s);
            if (name.size() < 2 || name[0] != '@' || plat::IEquals(name, "@MAINCODE") || s->alignment() != 1) continue;
            functions.emplace_back(s->length / ls.BytesPerWordOr1(), name.substr(1));
        }
    if (functions.empty()) return;
    std::stable_sort(functions.begin(), functions.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    HintNames names;
    for (const auto& [words, name] : functions) names.Add(name, words);
    PrintText(ls, FormatText(PlainText(ls, 52), std::vector<plat::MsgArg>{plat::MsgArg(names.bytes), plat::MsgArg(names.names)}));
    PrintText(ls, FormatText(PlainText(ls, 53), std::vector<plat::MsgArg>{plat::MsgArg(static_cast<uint32_t>(roomy)),
                                                                          plat::MsgArg(functions.front().second),
                                                                          plat::MsgArg(static_cast<uint32_t>(roomy))}));
}

} // namespace

void PrintBankZeroHint(LinkState& ls) {
    if (ls.lastMessageText.find(" : ROM bank0 ") != std::string::npos) {  // in every language
        PrintRomBankZeroHint(ls);
        return;
    }
    if (ls.lastMessageText.find(" : RAM bank0 ") == std::string::npos) return;  // in every language
    bool room = false;
    for (const BankGroup& g : ls.ramGroups) {
        if (g.bank == 0 || (g.flags & 0x80)) continue;
        uint32_t used = 0;
        for (const PlacedPiece& p : g.pieces) used += p.length;
        room = room || used < g.size;
    }
    if (!room) return;
    // The compilers name a variable's section "@" and the variable; #pragma rambank0 gives it bank 0.
    HintNames pragma;
    for (const auto& m : ls.modules)
        for (const BankDef& d : m->bankDefs) {
            if (d.rom || d.bank != 0) continue;
            for (uint16_t index : d.sections) {
                const Section* s = SectionByLocalIndex(*m, index);
                if (!s || !ls.isClass(*s, ls.classData) || s->alignment() == 0 || s->length == 0 || IsDead(*s)) continue;
                const std::string name = LocalSectionName(*s);
                if (name.size() < 2 || name[0] != '@' || HandlerData(ls, *m, name)) continue;
                pragma.Add(name.substr(1), s->length);
            }
        }
    pragma.Print(ls, 48, 49);
    PrintBoundLocals(ls);
}

void PrintUnallocatedSections(LinkState& ls) {
    bool ram = ls.lastMessageText.find(" : RAM") != std::string::npos;
    PrintText(ls, ram ? "Unallocated DATA Section List:\n" : "Unallocated CODE/CROM Section List:\n");
    PrintText(ls, "Class\tLength\t\t\tName\n");
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections) {
            bool data = ls.isClass(*s, ls.classData);
            if (data != ram || s->isMember() || IsDead(*s) || (s->allocFlags & kAllocPlaced)) continue;
            const char* cls = data ? "DATA" : ls.isClass(*s, ls.classCode) ? "CODE" : "CROM";
            uint32_t units = s->length / (data ? 1 : ls.BytesPerWordOr1());
            PrintText(ls, plat::StrPrintf("%s\t%4d [%xh]\t\t%s\n", cls, units, units, LocalSectionName(*s).c_str()));
        }
}

} // namespace binder
