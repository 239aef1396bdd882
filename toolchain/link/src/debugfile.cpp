// The debug file.
#include "debugfile.h"

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "combine.h"
#include "driver.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/fs.h"
#include "records.h"
#include "steps.h"

namespace binder {
namespace {

void PutName(RecordWriter& w, const std::string& name) {
    w.PutByte(static_cast<uint8_t>(name.size() & 0xFF));
    for (size_t i = 0; i < (name.size() & 0xFF); ++i) w.PutByte(static_cast<uint8_t>(name[i]));
}

// The low byte, then the high byte with bit 7 set when it is not 0.
void PutTypeRef(RecordWriter& w, uint16_t type) {
    w.PutByte(static_cast<uint8_t>(type & 0xFF));
    if (type >> 8) w.PutByte(static_cast<uint8_t>((type >> 8) | 0x80));
}

void SourceFiles(LinkState& ls, RecordWriter& w) {
    std::map<uint16_t, std::string> files;
    for (const auto& m : ls.modules)
        for (const SourceFile& f : m->sourceFiles) files.emplace(f.globalIndex, f.name);
    w.BeginRecord(0x70);
    for (const auto& [index, name] : files)
        if (index != 0) PutName(w, name);
    w.EndRecord();
}

void Types(LinkState& ls, RecordWriter& w) {
    int32_t last = -1;
    for (const auto& m : ls.modules) {
        for (const auto& t : m->types) {
            if (t->globalIndex == 0xFFFF || static_cast<int32_t>(t->globalIndex) <= last) continue;
            last = t->globalIndex;
            w.BeginRecord(0x7A);
            PutTypeRef(w, t->globalIndex);
            w.PutByte(t->kind);
            PutName(w, t->name);
            if (t->kind == 1 || t->kind == 5) {
                w.PutWord(t->size);
                PutTypeRef(w, t->globalBase);
            } else if (t->kind == 2 || t->kind == 3) {
                for (const TypeMember& mem : t->members) {
                    w.PutByte(mem.kind);
                    PutName(w, mem.name);
                    if (mem.kind == 1 || mem.kind == 5) {
                        w.PutWord(mem.second);
                    } else if (mem.kind == 21) {
                        w.PutByte(static_cast<uint8_t>(mem.second >> 8));
                        w.PutByte(static_cast<uint8_t>(mem.second & 0xFF));
                    }
                    PutTypeRef(w, mem.globalType);
                }
            } else {
                PutTypeRef(w, t->globalBase);
            }
            w.EndRecord();
        }
    }
}

void SymbolPairs(RecordWriter& w, const Block& b) {
    for (size_t i = 0; i + 1 < b.indexes.size(); i += 2) {
        if (b.indexes[i] == 0) break;
        w.PutIndex(b.indexes[i]);
        w.PutIndex(b.indexes[i + 1]);
    }
}

void Blocks(LinkState& ls, RecordWriter& w) {
    NumberBlocks(ls);
    const Block* first = nullptr;
    for (const auto& m : ls.modules)
        for (const auto& b : m->blocks)
            if (!first && b->localId == 1 && b->parentId == 1) first = b.get();
    if (first) {
        w.BeginRecord(0xC2);
        w.PutWord(first->localId);
        w.PutWord(first->parentId);
        w.PutIndex(static_cast<uint16_t>(first->startLine));
        w.PutIndex(static_cast<uint16_t>(first->endLine));
        for (const auto& m : ls.modules)
            for (const auto& b : m->blocks)
                if (b->localId == 1 && b->parentId == 1) SymbolPairs(w, *b);
        w.EndRecord();
    }
    for (const auto& m : ls.modules) {
        for (const auto& b : m->blocks) {
            if (b->localId == 1 && b->parentId == 1) continue;
            w.BeginRecord(0xC2);
            w.PutWord(b->globalNumber);
            w.PutWord(GlobalBlockParent(ls, *m, *b));
            w.PutIndex(static_cast<uint16_t>(b->startLine));
            w.PutIndex(static_cast<uint16_t>(b->endLine));
            SymbolPairs(w, *b);
            w.EndRecord();
        }
    }
}

void CodeRanges(LinkState& ls, RecordWriter& w) {
    uint32_t bpw = ls.BytesPerWordOr1();
    w.BeginRecord(0xCA);
    for (const BankGroup& g : ls.romGroups) {
        for (const PlacedPiece& p : g.pieces) {
            if (!p.section || (p.section->kept & (kKeptFlag | kKeptFolded))) continue;
            uint32_t words = p.length / bpw;
            if (words == 0) continue;
            uint32_t first = p.start / bpw + (static_cast<uint32_t>(g.bank) << 13);
            w.PutWord(static_cast<uint16_t>(first & 0xFFFF));
            w.PutWord(static_cast<uint16_t>((first + words - 1) & 0xFFFF));
        }
    }
    w.EndRecord();
}

} // namespace

void CheckAccOverlay(LinkState& ls) {
    if (ls.flags & kFlagNoVectorNest) return;
    struct Acc {
        const std::string* name;
        uint32_t address;
    };
    std::vector<Acc> all;
    for (const auto& m : ls.modules)
        for (const auto& g : m->symbolGroups)
            for (const auto& s : g->symbols)
                if (s->name.compare(0, 3, "acc") == 0) all.push_back({&s->name, s->value});
    auto number = [](const std::string& n) { return static_cast<int32_t>(std::strtol(n.c_str() + 3, nullptr, 10)); };
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (all[i].address != all[j].address) continue;
            int32_t a = number(*all[i].name), b = number(*all[j].name);
            if (a != b) ReportMessage(ls, 3016, {a, b, all[i].address});
        }
}

void WriteDebugFile(LinkState& ls) {
    const std::string& path = ls.debugName;
    bool exists = plat::FileExists(path);
    if (exists && ::access(path.c_str(), W_OK) != 0) Fatal(ls, 1019, {path});
    plat::AtomicFile file;
    if (!file.Open(path, plat::Durability::kBuildProduct)) Fatal(ls, exists ? 1019 : 1022, {path});
    FdOutputFile out(file.fd());
    RecordWriter& w = ls.writer;
    w.Attach(&out, path);
    w.BeginOutput(0);

    w.BeginRecord(0x4A);
    PutName(w, ls.modules.empty() ? std::string() : ls.modules.front()->name);
    w.EndRecord();
    for (uint8_t b : kDebugMarker) w.PutByte(b);
    SourceFiles(ls, w);
    Types(ls, w);
    // The const page table and the table-read record come from the const-data paging, which has
    // no pages or entries in this link.
    CheckAccOverlay(ls);
    for (const auto& m : ls.modules)
        for (const auto& g : m->symbolGroups) {
            w.BeginRecord(0x78);
            w.PutIndex(g->fileIndex);
            w.PutByte(g->memory);
            for (const auto& s : g->symbols) {
                PutName(w, s->name);
                w.PutWord(static_cast<uint16_t>(s->value & 0xFFFF));
                PutTypeRef(w, s->type);
            }
            w.EndRecord();
        }
    for (const auto& m : ls.modules)
        for (const auto& g : m->lineGroups) {
            bool wide = !g->pairs.empty() && g->pairs.front().line > 0xFFFF;
            w.BeginRecord(wide ? 0x75 : 0x74);
            w.PutIndex(g->fileIndex);
            w.PutByte(g->codeFlag);
            for (const LinePair& p : g->pairs) {
                if (wide) {
                    w.PutDword(p.line);
                    w.PutDword(p.address);
                } else {
                    w.PutWord(static_cast<uint16_t>(p.line));
                    w.PutWord(static_cast<uint16_t>(p.address));
                }
            }
            w.EndRecord();
        }
    Blocks(ls, w);
    CodeRanges(ls, w);
    // A debug file whose last bytes could not be written does not match the program: the link
    // fails instead of leaving it behind.
    bool flushed = w.FlushOutput();
    w.Detach();
    if (!flushed || !file.Commit()) Fatal(ls, 1018, {path, 0});
}

} // namespace binder
