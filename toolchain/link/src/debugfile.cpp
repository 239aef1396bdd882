// The debug file.
#include "debugfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "combine.h"
#include "constdata.h"
#include "debugfile/debugfile.h"
#include "driver.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/fs.h"
#include "records.h"
#include "steps.h"

namespace binder {
namespace {

using debugfile::Writer;

// A record whose fields do not fit its length field leaves no debug file: the debugger could not
// read one that names the wrong length. The message says how far the record outgrew the limit.
void End(LinkState& ls, Writer& w) {
    const uint32_t type = w.Type(), size = static_cast<uint32_t>(w.PayloadSize());
    if (!w.End()) Fatal(ls, kFatalDebugRecord, {type, size, static_cast<uint32_t>(debugfile::kMaxPayload)});
}

// Begins another record of the same type when `more` bytes would not fit into the one begun.
void Room(LinkState& ls, Writer& w, size_t more) {
    if (w.PayloadSize() == 0 || w.PayloadSize() + more <= debugfile::kMaxPayload) return;
    const uint8_t type = w.Type();
    End(ls, w);
    w.Begin(type);
}

// The names of a large program fill several records, one after another; the debugger numbers
// them on across the records. More files than an index can count are refused by name and count.
void SourceFiles(LinkState& ls, Writer& w) {
    std::map<uint16_t, std::string> files;
    for (const auto& m : ls.modules)
        for (const SourceFile& f : m->sourceFiles)
            if (f.globalIndex != 0) files.emplace(f.globalIndex, f.name);
    const size_t count = files.empty() ? 0 : std::max<size_t>(files.size(), files.rbegin()->first);
    if (count > debugfile::kMaxSourceFiles)
        Fatal(ls, kFatalDebugFiles, {static_cast<int32_t>(count), static_cast<int32_t>(debugfile::kMaxSourceFiles)});
    w.Begin(debugfile::kRecSourceFiles);
    for (const auto& [index, name] : files) {
        Room(ls, w, 1 + (name.size() & 0xFF));
        w.Name(name);
    }
    End(ls, w);
}

void Types(LinkState& ls, Writer& w) {
    int32_t last = -1;
    for (const auto& m : ls.modules) {
        for (const auto& t : m->types) {
            if (t->globalIndex == 0xFFFF || static_cast<int32_t>(t->globalIndex) <= last) continue;
            last = t->globalIndex;
            w.Begin(debugfile::kRecType);
            w.TypeRef(t->globalIndex);
            w.U8(t->kind);
            w.Name(t->name);
            if (t->kind == 1 || t->kind == 5) {
                w.U16(t->size);
                w.TypeRef(t->globalBase);
            } else if (t->kind == 2 || t->kind == 3) {
                for (const TypeMember& mem : t->members) {
                    w.U8(mem.kind);
                    w.Name(mem.name);
                    if (mem.kind == 1 || mem.kind == 5) {
                        w.U16(mem.second);
                    } else if (mem.kind == 21) {
                        w.U8(static_cast<uint8_t>(mem.second >> 8));
                        w.U8(static_cast<uint8_t>(mem.second & 0xFF));
                    }
                    w.TypeRef(mem.globalType);
                }
            } else {
                w.TypeRef(t->globalBase);
            }
            End(ls, w);
        }
    }
}

void TableReadPages(LinkState& ls, Writer& w) {
    const ConstPages& cp = ls.constPages;
    if (!ls.tableReadMode() || cp.pages.empty()) return;
    w.Begin(debugfile::kRecTableRead);
    w.U8(1);
    for (uint32_t page : cp.pages) {
        w.U16(static_cast<uint16_t>(ConstPageValue(ls, page)));
        w.U16(static_cast<uint16_t>(page << 8));
    }
    End(ls, w);
}

void SymbolPairs(Writer& w, const Block& b) {
    for (size_t i = 0; i + 1 < b.indexes.size(); i += 2) {
        if (b.indexes[i] == 0) break;
        w.Index(b.indexes[i]);
        w.Index(b.indexes[i + 1]);
    }
}

void Blocks(LinkState& ls, Writer& w) {
    NumberBlocks(ls);
    const Block* first = nullptr;
    for (const auto& m : ls.modules)
        for (const auto& b : m->blocks)
            if (!first && b->localId == 1 && b->parentId == 1) first = b.get();
    if (first) {
        w.Begin(debugfile::kRecScope);
        w.U16(first->localId);
        w.U16(first->parentId);
        w.Index(static_cast<uint16_t>(first->startLine));
        w.Index(static_cast<uint16_t>(first->endLine));
        for (const auto& m : ls.modules)
            for (const auto& b : m->blocks)
                if (b->localId == 1 && b->parentId == 1) SymbolPairs(w, *b);
        End(ls, w);
    }
    for (const auto& m : ls.modules) {
        for (const auto& b : m->blocks) {
            if (b->localId == 1 && b->parentId == 1) continue;
            w.Begin(debugfile::kRecScope);
            w.U16(b->globalNumber);
            w.U16(GlobalBlockParent(ls, *m, *b));
            w.Index(static_cast<uint16_t>(b->startLine));
            w.Index(static_cast<uint16_t>(b->endLine));
            SymbolPairs(w, *b);
            End(ls, w);
        }
    }
}

void CodeRanges(LinkState& ls, Writer& w) {
    uint32_t bpw = ls.BytesPerWordOr1();
    w.Begin(debugfile::kRecCodeRanges);
    for (const BankGroup& g : ls.romGroups) {
        for (const PlacedPiece& p : g.pieces) {
            if (!p.section || (p.section->kept & (kKeptFlag | kKeptFolded))) continue;
            uint32_t words = p.length / bpw;
            if (words == 0) continue;
            uint32_t first = p.start / bpw + (static_cast<uint32_t>(g.bank) << 13);
            // The debugger takes the ranges of every such record: a long list goes on in the next.
            Room(ls, w, 4);
            w.U16(static_cast<uint16_t>(first & 0xFFFF));
            w.U16(static_cast<uint16_t>((first + words - 1) & 0xFFFF));
        }
    }
    End(ls, w);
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

    Writer w(ls.modules.empty() ? std::string() : ls.modules.front()->name);
    SourceFiles(ls, w);
    Types(ls, w);
    // Return-table pointers name data words from 8000H on, so no page table goes with them. In
    // table-read mode the debugger turns a pointer's page value into the page's first word through
    // the table-read record.
    TableReadPages(ls, w);
    CheckAccOverlay(ls);
    for (const auto& m : ls.modules)
        for (const auto& g : m->symbolGroups) {
            w.Begin(debugfile::kRecSymbols);
            w.Index(g->fileIndex);
            w.U8(g->memory);
            for (const auto& s : g->symbols) {
                w.Name(s->name);
                w.U16(static_cast<uint16_t>(s->value & 0xFFFF));
                w.TypeRef(s->type);
            }
            End(ls, w);
        }
    for (const auto& m : ls.modules)
        for (const auto& g : m->lineGroups) {
            bool wide = !g->pairs.empty() && g->pairs.front().line > 0xFFFF;
            w.Begin(wide ? debugfile::kRecLinesWide : debugfile::kRecLines);
            w.Index(g->fileIndex);
            w.U8(g->codeFlag);
            for (const LinePair& p : g->pairs) {
                if (wide) {
                    w.U32(p.line);
                    w.U32(p.address);
                } else {
                    w.U16(static_cast<uint16_t>(p.line));
                    w.U16(static_cast<uint16_t>(p.address));
                }
            }
            End(ls, w);
        }
    Blocks(ls, w);
    CodeRanges(ls, w);

    // Through the link's writer, whose messages name a failing write as for every output.
    FdOutputFile out(file.fd());
    RecordWriter& rw = ls.writer;
    rw.Attach(&out, path);
    rw.BeginOutput(0);
    for (char c : w.bytes()) rw.PutByte(static_cast<uint8_t>(c));
    // A debug file whose last bytes could not be written does not match the program: the link
    // fails instead of leaving it behind.
    bool flushed = rw.FlushOutput();
    rw.Detach();
    if (!flushed || !file.Commit()) Fatal(ls, 1018, {path, 0});
}

} // namespace binder
