// Debug-pragma records.
#include "kcc/debugrec.h"

#include <vector>

#include "kcc/dialect.h"
#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/main.h"
#include "kcc/output.h"

namespace kcc {
namespace {

std::vector<DebugScope> g_scopes;  // [0] the sentinel
int32_t g_nextScope = 2;
int32_t g_lastScopeWritten = 0;
int32_t g_nextRecord = kFirstDebugRecord;
// The structure or union type of each record number (room up to the last record number).
std::vector<const CcType*> g_numbered;
// The structures whose record is being written (outermost first), each with the number reserved
// for a pointer member that leads back to it (0 while none does).
struct OpenRecord {
    const CcType* type;
    int32_t reserved;
};
std::vector<OpenRecord> g_open;

int32_t StructRecord(CcType* t, bool viaPointer);

int32_t NextRecord() { return g_nextRecord++; }

int32_t NumberOf(const CcType* t) {
    for (size_t i = 0; i < g_numbered.size(); i++)
        if (g_numbered[i] == t) return kFirstDebugRecord + static_cast<int32_t>(i);
    return 0;
}

void Enter(int32_t number, const CcType* t) {
    size_t i = static_cast<size_t>(number - kFirstDebugRecord);
    // Past the table's room a structure is described again at each use.
    if (number < kFirstDebugRecord || number > kLastDebugRecord) return;
    if (g_numbered.size() <= i) g_numbered.resize(i + 1, nullptr);
    g_numbered[i] = t;
}

const CcType* Stripped(const CcType* t) { return Unqual(t); }

// The element of an array as the lines describe it: a record number for structures, unions and
// pointers to them, an array line for an inner array, else its code.
int32_t ElementCode(const CcType* array, int32_t scope, bool* wroteLine) {
    const CcType* e = Stripped(Unqual(array)->type);
    int c = DebugTypeCode(e);
    if (c == 33 || c == 34) return EmitStructRecord(const_cast<CcType*>(e));
    if (c == 36 || c == 37) return StructRecord(Unqual(e->type), true);
    if (c == 32) {
        int inner = DebugTypeCode(Stripped(Unqual(e)->type));
        int32_t n = NextRecord();
        OutPrint("#pragma debug array %d %d %d %d\n", n, inner, ArrayCount(e), scope);
        if (wroteLine != nullptr) *wroteLine = true;
        return n;
    }
    return c;
}

} // namespace

void EmitStartupLine(const char* file) { OutPrint("#line 0 \"%s\"\n", file); }

void ResetDebugRecords() {
    g_scopes.clear();
    g_nextScope = 2;
    g_lastScopeWritten = 0;
    g_nextRecord = kFirstDebugRecord;
    g_numbered.clear();
    g_open.clear();
}

void PushDebugScope() {
    if (!DebugOutput()) return;
    const CcSourcePos& pos = CurrentPosition();
    if (g_scopes.empty()) g_scopes.push_back(DebugScope{1, 0, 1, pos.file});
    DebugScope s;
    s.number = g_nextScope++;
    s.parent = g_scopes.back().number;
    s.line = static_cast<int32_t>(pos.line);
    s.file = pos.file;
    g_scopes.push_back(s);
}

void PopDebugScope() {
    if (g_scopes.size() > 1) g_scopes.pop_back();
}

const DebugScope* CurrentDebugScope() {
    if (!DebugOutput() || g_scopes.empty()) return nullptr;
    return &g_scopes.back();
}

void EmitScopePragma(int32_t number, int32_t parent) {
    if (!DebugOutput() || number == 0 || number == g_lastScopeWritten) return;
    const CcSourcePos& pos = CurrentPosition();
    OutPrint("#pragma debug scope %d %d ; %d \"%s\"\n", number, parent, pos.line, pos.file);
    g_lastScopeWritten = number;
}

int DebugTypeCode(const CcType* t) {
    if (t == nullptr) return 4;
    const CcBasicTypes& b = BasicTypes();
    auto basic = [&b](const CcType* x) -> int {
        if (x == b.bitType) return 2;
        if (x == b.charType || x == b.signedCharType) return 7;
        if (x == b.unsignedCharType) return 8;
        // The version-1 compilers' short and int are a byte and their long two: the codes give the
        // debugger those sizes.
        const bool v1 = Dialect().version1DebugCodes;
        if (x == b.shortType || x == b.intType) return v1 ? 7 : x == b.shortType ? 9 : 11;
        if (x == b.unsignedShortType || x == b.unsignedType) return v1 ? 8 : x == b.unsignedShortType ? 10 : 12;
        if (x == b.longType) return v1 ? 11 : 13;
        if (x == b.unsignedLongType) return v1 ? 12 : 14;
        if (x == b.floatType) return 15;
        if (x == b.doubleType) return 16;
        return 0;
    };
    if (int c = basic(t)) return c;
    const CcType* u = Unqual(t);
    if (u->op == kTyArray) return 32;
    if (u->op == kTyUnion) return 33;
    if (u->op == kTyStruct) return 34;
    if (t->op == kTyPointer) {
        const CcType* p = Unqual(t->type);
        if (p == nullptr) return 4;
        if (int c = basic(p)) return c == 2 ? 17 : c + 11;
        if (p->op == kTyArray) return 35;
        if (p->op == kTyUnion) return 36;
        if (p->op == kTyStruct) return 37;
    }
    return 4;
}

namespace {

// A pointer member back to a structure whose record is being written takes the number reserved
// for that record. A structure that holds itself (an error reported with its declaration) gets
// no record for the inner member.
int32_t StructRecord(CcType* t, bool viaPointer) {
    t = Unqual(t);
    if (int32_t n = NumberOf(t)) {
        // Reserved or written already; a reserved number's record is being written by a caller.
        return n;
    }
    for (OpenRecord& open : g_open) {
        if (open.type != t) continue;
        if (!viaPointer) return 0;
        if (open.reserved == 0) {
            open.reserved = NextRecord();
            Enter(open.reserved, t);
        }
        return open.reserved;
    }
    CcSymbol* tag = t->sym;
    if (tag == nullptr || tag->fields == nullptr) {
        if (Dialect().version1DebugCodes) ErrorById(2014, 404);
        else ErrorById(2014, 214, t, tag != nullptr ? tag->name : "");
        return 0;
    }
    bool isUnion = t->op == kTyUnion;
    std::string fields;
    g_open.push_back({t, 0});
    for (CcField* f = tag->fields; f != nullptr; f = f->link) {
        int c = DebugTypeCode(f->type);
        const CcType* ft = Unqual(f->type);
        // The version-1 records give a mask to unsigned bit-fields only.
        if ((c == 8 || (c == 7 && !Dialect().version1DebugCodes)) && f->width > 0) {
            int32_t mask = ((1 << f->width) - 1) << (f->lowbit - 1);
            fields += FormatInterned("#pragma debug field %d %d %d %s\n", 5, c, mask, f->name);
        } else if (c == 33 || c == 34) {
            int32_t r = StructRecord(const_cast<CcType*>(ft), false);
            fields += FormatInterned("#pragma debug field %d %d %s\n", c == 33 ? 3 : 2, r, f->name);
        } else if (c == 36 || c == 37) {
            int32_t r = StructRecord(Unqual(ft->type), true);
            fields += FormatInterned("#pragma debug field %d %d %s\n", c == 36 ? 8 : 7, r, f->name);
        } else if (c == 32) {
            int32_t e = ElementCode(ft, tag->debugscope, nullptr);
            fields += FormatInterned("#pragma debug field %d %d %d %s\n", 1, e, ArrayCount(ft), f->name);
        } else if (c == 35) {
            const CcType* a = Unqual(ft->type);
            int32_t e = ElementCode(a, tag->debugscope, nullptr);
            int32_t n = NextRecord();
            OutPrint("#pragma debug array %d %d %d %d\n", n, e, ArrayCount(a), tag->debugscope);
            fields += FormatInterned("#pragma debug field 4 %d %s\n", n, f->name);
        } else {
            fields += FormatInterned("#pragma debug field %d %d %s\n", 0, c, f->name);
        }
    }
    const int32_t reserved = g_open.back().reserved;
    g_open.pop_back();
    int32_t number = reserved != 0 ? reserved : NextRecord();
    OutPrint("#pragma debug %s %d %s\n", isUnion ? "union_begin" : "struct_begin", number, tag->name);
    OutPrint("%s", fields);
    OutPrint(isUnion ? "#pragma debug union_end\n" : "#pragma debug struct_end\n");
    if (reserved == 0) Enter(number, t);
    return number;
}

} // namespace

int32_t EmitStructRecord(CcType* t) { return StructRecord(t, false); }

void EmitDebugVariable(CcSymbol* p, const char* name, const char* at) {
    const CcType* t = p->type;
    int c = DebugTypeCode(t);
    int32_t S = p->debugscope;
    const char* A = at != nullptr ? at : p->asmname != nullptr ? p->asmname : "";
    const char* N = name != nullptr ? name : p->name != nullptr ? p->name : "";
    if (c == 33 || c == 34) {
        int32_t r = EmitStructRecord(Unqual(p->type));
        OutPrint(c == 33 ? "#pragma debug union %d %d %d %s %s\n" : "#pragma debug struct %d %d %d %s %s\n",
                 NextRecord(), r, S, A, N);
    } else if (c == 36 || c == 37) {
        int32_t r = EmitStructRecord(Unqual(t->type));
        OutPrint(c == 36 ? "#pragma debug punion %d %d %d %s %s\n" : "#pragma debug pstruct %d %d %d %s %s\n",
                 NextRecord(), r, S, A, N);
    } else if (c == 32) {
        int32_t e = ElementCode(t, S, nullptr);
        OutPrint("#pragma debug array %d %d %d %d %s %s\n", NextRecord(), e, ArrayCount(t), S, A, N);
    } else if (c == 35) {
        const CcType* a = Unqual(t->type);
        int32_t e = ElementCode(a, S, nullptr);
        int32_t n = NextRecord();
        OutPrint("#pragma debug array %d %d %d %d %s %s\n", n, e, ArrayCount(a), S, A, N);
        OutPrint("#pragma debug parray %d %d %d %s %s\n", NextRecord(), n, S, A, N);
    } else {
        OutPrint("#pragma debug variable %d %d %s %s\n", c, S, A, N);
    }
}

} // namespace kcc
