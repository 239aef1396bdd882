// Initialisers and ROM constant tables.
#include "kcc/init.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kcc/dag.h"
#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/dialect.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/fnptr.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/simp.h"
#include "kcc/string.h"

namespace kcc {
namespace {

const CcBasicTypes& B() { return BasicTypes(); }

std::string g_table;
std::string g_stubs;
int32_t g_count = 0;
bool g_paged = false;
CcSymbol* g_tableSym = nullptr;
uint8_t g_stubNumber = 0;
bool g_scalar = false;
// The one-bank build's scalar constant: folded into its uses and written to its table as well.
bool g_scalarTable = false;
// While a RAM variable's initialiser is read: its bytes, each a table entry's line.
std::vector<std::string>* g_ramBytes = nullptr;
// With debug output, the later objects of the current table and the labels their debug lines
// name: the word before each one's first byte.
struct TableObject {
    CcSymbol* sym;
    const char* label;
};
std::vector<TableObject> g_tableObjects;

struct WordTable {
    CcSymbol* sym = nullptr;
    CcSourcePos pos;
    std::vector<uint16_t> values;
};
std::vector<WordTable> g_words;

constexpr size_t kWordTableMax = 256;

const char kFollow[] = {static_cast<char>(kTokIf), static_cast<char>(kTokChar), static_cast<char>(kTokStatic), 0};

const char* AsmName(const CcSymbol* p) { return p->asmname != nullptr ? p->asmname : p->name; }

void Byte(int32_t v) { PutTableByte(FormatInterned("RET A,%d\n", v & 255)); }

void ZeroBytes(const CcSymbol* p, int32_t n) {
    if (ContainsConstant(p->type)) {
        for (int32_t i = 0; i + 1 < n; i += 2)
            if (!g_words.empty() && g_words.back().values.size() < kWordTableMax) g_words.back().values.push_back(0);
        return;
    }
    for (int32_t i = 0; i < n; i++) Byte(0);
}

bool IsConstFunctionPointer1(const CcSymbol* p) {
    const CcType* t = p->type;
    return IsConstLike(t) && IsPointer(t) && Unqual(t)->size == 1 && IsFunction(Unqual(t)->type);
}

// The position of the first entry line of the table text.
size_t FirstEntry(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, 6, "RET A,") == 0 || text.compare(pos, 4, "JMP ") == 0) return pos;
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return text.size();
}

// The start of the text's last entry line, or the text's size when it has none.
size_t LastEntry(const std::string& text) {
    size_t last = text.size();
    for (size_t pos = 0; pos < text.size();) {
        if (text.compare(pos, 6, "RET A,") == 0 || text.compare(pos, 4, "JMP ") == 0) last = pos;
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return last;
}

bool HasSourcePosition(const CcSymbol* p) { return p->src.file != nullptr && p->src.file[0] != '\0'; }

void Write(const std::string& text) {
    if (!text.empty()) OutPrint("%s", text);
}

// The target's head of a table of one object, when every object is its own table.
auto OwnTableHead() -> void (*)(CcSymbol*) { return Target() != nullptr ? Target()->romTableHead : nullptr; }

// Writes the pending stubs and empties the table state.
void WriteStubsAndEmpty() {
    Write(g_stubs);
    g_stubs.clear();
    g_table.clear();
    g_count = 0;
    g_paged = false;
    g_tableSym = nullptr;
    g_tableObjects.clear();
}

// Skips an initialiser that is not used: up to a ',' or ';' outside braces and parentheses.
void SkipInitializer() {
    int depth = 0;
    while (CurrentCode() != kTokEoi) {
        int t = CurrentCode();
        if (depth == 0 && (t == kTokComma || t == kTokSemi)) break;
        if (t == kTokLBrace || t == kTokLParen) depth++;
        if (t == kTokRBrace || t == kTokRParen) {
            if (depth == 0) break;
            depth--;
        }
        GetToken();
    }
}

void InitEnd(int32_t depth) {
    if (depth == 0 && CurrentCode() == kTokComma) GetToken();
    Test(kTokRBrace, kFollow);
}

CcTree* ReadValue() {
    SetReadingInitializer(true);
    CcTree* e = ParseConstantExpression(0);
    SetReadingInitializer(false);
    return e;
}

// A conversion of an initial value folds as in a constant expression.
CcTree* ConvertValue(CcTree* e, CcType* t) {
    RaiseConstantExpressionDepth(1);
    e = ConvertTree(e, t);
    RaiseConstantExpressionDepth(-1);
    return e;
}

void PlaceConstant(CcSymbol* p, CcTree* e, CcType* t) {
    // The version-1 compilers' tables and start-up stores hold integer bytes only: a floating
    // value (wider than its one-byte type there), a pointer or a bit constant is refused.
    if (Dialect().version1IntegerInit && (IsFloat(t) || IsPointer(t) || IsBitType(t))) {
        ErrorById(2132, 433);
        FatalExit();
    }
    if (g_scalar) {
        // Folded into every use: the code generators read the value as an immediate.
        p->value = e->value;
        // The table's head still names the object: the name takes the value once it is written.
        if (g_scalarTable) {
            if (InFunctionDefinition()) p->asmname = InternDecimal(e->value.i);
        } else {
            p->asmname = IsFloat(e->type) ? FormatInterned("%f", e->value.d) : InternDecimal(e->value.i);
            return;
        }
    }
    if (ContainsConstant(p->type)) {
        if (!g_words.empty() && g_words.back().values.size() < kWordTableMax)
            g_words.back().values.push_back(static_cast<uint16_t>(e->value.u() & 0xFFFF));
        return;
    }
    if (IsFloat(t)) {
        float f = static_cast<float>(e->value.d);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; i++) Byte(static_cast<int32_t>(bits >> (8 * i)));
        return;
    }
    int32_t size = Unqual(t)->size;
    uint32_t v = e->value.u();
    if (Dialect().version1IntegerInit) {
        // The version-1 entries: a signed byte as its value, the bytes of a wider signed value in
        // decimal, unsigned bytes in hexadecimal; a start-up store takes the decimal value.
        const bool isUnsigned = IsUnsigned(t);
        if (size == 1 && !isUnsigned) {
            PutTableByte(FormatInterned("RET A,%d\n", static_cast<int32_t>(static_cast<int8_t>(v & 255))));
            return;
        }
        const char* form = isUnsigned && g_ramBytes == nullptr ? "RET A,0%xh\n" : "RET A,%d\n";
        for (int32_t i = 0; i < size && i < 4; i++) PutTableByte(FormatInterned(form, static_cast<int32_t>((v >> (8 * i)) & 255)));
        return;
    }
    for (int32_t i = 0; i < size && i < 4; i++) Byte(static_cast<int32_t>(v >> (8 * i)));
}

int32_t InitValue(CcSymbol* p, CcType*& t, int32_t depth);

int32_t InitScalar(CcSymbol* p, CcType* t, int32_t depth) {
    CcTree* e;
    if (CurrentCode() == kTokLBrace) {
        GetToken();
        e = ReadValue();
        InitEnd(depth);
    } else {
        e = ReadValue();
    }
    e = Decay(e);
    CcType* aty = AssignableType(t, e);
    if (aty == nullptr) {
        ErrorById(2069, 274, e->type, t);
    } else {
        if (IsPointer(e->type) && IsConstLike(Unqual(e->type)->type) && IsPointer(t) && !IsConstLike(Unqual(t)->type))
            WarningById(2069, 274, e->type, t);
        e = ConvertValue(e, aty);
    }
    if (Level() == kLevelGlobal && IsConstLike(p->type) && IsPointer(p->type) && IsConstLike(Unqual(p->type)->type)) {
        CcTree* k = RightmostKid(e);
        if (k != nullptr && k->sym != nullptr) p->owner = k->sym;
    }
    int g = OpGeneric(e->op);
    if ((g == kADDRC || g == kADDRX) && !TargetHasTablePointers() && IsPointer(t)) {
        const CcSymbol* table = e->sym;
        for (int guard = 0; table != nullptr && table->owner != nullptr && guard < 64; guard++) table = table->owner;
        ErrorById(6018, 1018, table != nullptr ? table->name : "?");
        return 1;
    }
    const CcType* pt = p->type;
    if (IsConstLike(pt) && IsPointer(pt) && !IsFunction(Unqual(pt)->type)) return 1;
    if (g == kADDRC || g == kADDRX) {
        int32_t v = e->sym != nullptr ? e->sym->romindex - 1 : 0;
        const char* form = g == kADDRC ? "RET A,0%xH\n" : "RET A,%d\n";
        PutTableByte(FormatInterned(form, v & 255));
        PutTableByte(FormatInterned(form, (v >> 8) & 255));
        return 1;
    }
    if (g == kCNST) {
        PlaceConstant(p, e, t);
        return 1;
    }
    if (g == kADDRG && e->sym != nullptr && IsFunction(e->sym->type)) {
        if (IsConstFunctionPointer1(p)) {
            p->owner = e->sym;
            return 1;
        }
        PutTableByte(FormatInterned("JMP l_%s_%d\n", p->name, g_stubNumber));
        if (g_stubs.empty()) {
            g_stubs += FormatInterned("#line %d \"%s\"\n", CurrentPosition().line, CurrentPosition().file);
            g_stubs += FormatInterned("\nrombank 0 @%s\n", AsmName(p));
            g_stubs += FormatInterned("@%s .SECTION INPAGE PRIVATE 'CODE'\n", AsmName(p));
        }
        const char* placed = PlacedStubTarget(e->sym);
        const char* target = placed != nullptr ? placed : AsmName(e->sym);
        g_stubs += FormatInterned("l_%s_%d:\nMOV A,BANK %s\nMOV [04h],A\nJMP %s\n", p->name, g_stubNumber, target, target);
        g_stubNumber++;
        return 1;
    }
    if (g_scalar) {
        // To the version-1 compilers a value that is no constant at all is error 2067, as in RAM.
        if (Dialect().version1IntegerInit)
            ErrorById(2067, 272);
        else
            ErrorById(2132, 433);
        FatalExit();
    }
    // An address (a string's, a variable's) is no constant to the version-1 compilers.
    if (Dialect().version1IntegerInit && IsPointer(t) && !(g == kADDRG && e->sym != nullptr && IsFunction(e->sym->type))) {
        ErrorById(2067, 272);
        FatalExit();
    }
    // A string's bytes would have to join the table being written.
    if (g == kADDRG && e->sym != nullptr && e->sym->Has(kSymGenerated) && IsArray(e->sym->type) && IsPointer(t)) {
        ErrorById(6020, 1020);
        FatalExit();
    }
    ErrorById(2067, 272);
    FatalExit();
}

// One byte value of a character array's list.
int32_t CharValue(CcType* elem) {
    CcTree* e = ReadValue();
    if (AssignableType(elem, e) == nullptr) {
        ErrorById(2069, 274, e->type, elem);
        return 0;
    }
    // To the element's own type: 0x80 in an unsigned char table is a byte, not an overflow.
    e = ConvertValue(e, Unqual(elem));
    if (OpGeneric(e->op) != kCNST) {
        ErrorById(2067, 272);
        return 0;
    }
    return e->value.i;
}

int32_t CharList(int32_t len, CcType* elem) {
    int32_t n = 0;
    do {
        Byte(CharValue(elem));
        n++;
        if ((len > 0 && n >= len) || CurrentCode() != kTokComma) break;
        GetToken();
    } while (CurrentCode() != kTokRBrace);
    return n;
}

int32_t ArrayList(CcSymbol* p, int32_t len, CcType* elem, int32_t depth) {
    int32_t n = 0;
    int32_t bytes = ArrayElementBytes(elem);
    do {
        CcType* et = elem;
        InitValue(p, et, depth);
        n += bytes;
        if ((len > 0 && n >= len) || CurrentCode() != kTokComma) break;
        GetToken();
    } while (CurrentCode() != kTokRBrace);
    return n;
}

// Zero bytes for the members from f on (a member's own size; bit-field groups once).
int32_t ZeroMembers(CcSymbol* p, CcField* f, int32_t n) {
    for (; f != nullptr; f = f->link) {
        if (f->offset < n) continue;
        int32_t size = f->width > 0 ? f->type->size : f->type->size;
        ZeroBytes(p, size);
        n = f->offset + size;
    }
    return n;
}

int32_t Members(CcSymbol* p, CcType* st, int32_t limit, int32_t depth) {
    CcType* s = Unqual(st);
    bool isUnion = s->op == kTyUnion;
    int32_t n = 0;
    CcField* f = s->sym->fields;
    while (f != nullptr) {
        if (f->offset > n) {
            CallSpace(f->offset - n);
            n = f->offset;
        }
        if (f->width > 0) {
            int32_t off = f->offset;
            uint32_t bits = 0;
            int32_t highest = 0;
            CcField* q = f;
            for (;;) {
                int32_t v = IntegerConstantExpression(0, 0);
                int32_t w = q->width;
                bool over = IsUnsigned(q->type) ? w < 32 && (static_cast<uint32_t>(v) >> w) != 0
                                                 : w < 32 && (v < -(1 << (w - 1)) || v >= (1 << (w - 1)));
                if (over) WarningById(4030, 730);
                uint32_t cut = static_cast<uint32_t>(v) & (w >= 32 ? 0xFFFFFFFFu : ((1u << w) - 1));
                bits |= cut << (q->lowbit - 1);
                if (q->lowbit - 1 + w > highest) highest = q->lowbit - 1 + w;
                q = q->link;
                if (q == nullptr || q->offset != off || CurrentCode() != kTokComma) break;
                GetToken();
            }
            int32_t groupBytes = (highest + 7) / 8;
            for (int32_t i = 0; i < groupBytes; i++) Byte(static_cast<int32_t>(bits >> (8 * i)));
            n = off + groupBytes;
            f = q;
            while (f != nullptr && f->offset == off) f = f->link;
        } else {
            CcType* mt = f->type;
            InitValue(p, mt, depth + 1);
            n = f->offset + f->type->size;
            f = f->link;
        }
        if (isUnion) {
            if (s->size > n) ZeroBytes(p, s->size - n);
            n = s->size;
            break;
        }
        if ((limit > 0 && n >= limit) || CurrentCode() != kTokComma) break;
        GetToken();
        if (CurrentCode() == kTokRBrace) break;
    }
    // A RAM variable's own members are not made up: a short list is refused by the count check.
    bool ramTop = g_ramBytes != nullptr && depth == 0;
    if (!isUnion && !ramTop && f != nullptr && CurrentCode() == kTokRBrace) n = ZeroMembers(p, f, n);
    return n;
}

int32_t InitValue(CcSymbol* p, CcType*& t, int32_t depth) {
    CcType* ty = Unqual(t);
    int32_t n = 0;
    if (IsScalar(ty)) {
        // kcc2 makes a pointer given a string its array; the version-1 compilers hold only
        // integer bytes and refuse the address (below).
        if (CurrentCode() == kTokSCon && !IsArray(p->type) && t == p->type && IsPointer(ty) && !Dialect().version1IntegerInit) {
            p->type = ArrayOf(Unqual(ty)->type, 0, 0);
            CcType* at = p->type;
            n = InitValue(p, at, depth);
            p->type = at;
            return n;
        }
        return InitScalar(p, t, depth);
    }
    if (IsStructOrUnion(ty) && ty->size == 0) {
        ErrorById(2070, 275, t);
        while (CurrentCode() != kTokSemi && CurrentCode() != kTokEoi) GetToken();
        return 0;
    }
    if (ty->op == kTyUnion) {
        int32_t first = ty->sym->fields != nullptr ? ty->sym->fields->type->size : 0;
        if (CurrentCode() == kTokLBrace) {
            GetToken();
            n = Members(p, ty, first, depth);
            InitEnd(depth);
        } else {
            if (depth == 0) ErrorById(2071, 276, t);
            n = Members(p, ty, first, depth);
        }
    } else if (ty->op == kTyStruct) {
        if (CurrentCode() == kTokLBrace) {
            GetToken();
            n = Members(p, ty, 0, depth);
            Test(kTokRBrace, kFollow);
        } else if (depth > 0) {
            n = Members(p, ty, ty->size, depth);
        } else {
            ErrorById(2071, 276, t);
            n = Members(p, ty, ty->sym->fields != nullptr ? ty->sym->fields->type->size : 0, depth);
        }
    } else if (ty->op == kTyArray) {
        CcType* elem = Unqual(ty->type);
        bool chars = IsIntOrUnsigned(elem) && elem->size == 1;
        if (chars && CurrentCode() == kTokSCon) {
            const char* s = Token().stringValue != nullptr ? Token().stringValue : "";
            int32_t len = static_cast<int32_t>(Token().stringLength);
            if (ty->size > 0 && ty->size == len - 1) len--;
            for (int32_t i = 0; i < len; i++) Byte(static_cast<unsigned char>(s[i]));
            n = len;
            GetToken();
        } else if (chars && CurrentCode() == kTokLBrace) {
            GetToken();
            if (CurrentCode() == kTokSCon) {
                n = InitValue(p, t, depth + 1);
                InitEnd(depth);
                return n;
            }
            n = CharList(0, ty->type);
            Test(kTokRBrace, kFollow);
        } else if (chars) {
            if (depth > 0 && ty->size > 0) {
                n = CharList(ty->size, ty->type);
            } else {
                ErrorById(2071, 276, t);
                n = CharList(1, ty->type);
            }
        } else if (CurrentCode() == kTokLBrace) {
            GetToken();
            n = ArrayList(p, 0, ty->type, depth + 1);
            InitEnd(depth);
        } else if (depth > 0 && ty->size > 0) {
            n = ArrayList(p, ty->size, ty->type, depth + 1);
        } else {
            ErrorById(2071, 276, t);
            n = ArrayList(p, ArrayElementBytes(ty->type), ty->type, depth + 1);
        }
    }
    if (ty->size == 0) {
        if (ty->op == kTyArray && ty->type != nullptr && ty->type->size > 0) {
            int32_t eb = ArrayElementBytes(ty->type);
            t = ArrayOf(ty->type, eb > 0 ? n / eb : 0, 0);
            if (IsQualified(t) != IsQualified(ty) && IsQualified(ty)) t = Qualify(ty->op, t);
        } else {
            t = ResizedType(t, n, Unqual(t)->sym);
        }
    } else if (n != ty->size) {
        int op = ty->op;
        bool scalarOne = n == 1 && (op == kTyInt || op == kTyUnsigned || op == kTyFloat || op == kTyPointer);
        if (!scalarOne) {
            // A RAM variable's start-up code sets only what its initialiser gives, so a short
            // one is refused rather than left half set.
            if (n < ty->size && (g_ramBytes == nullptr || depth > 0))
                ZeroBytes(p, ty->size - n);
            else
                ErrorById(2072, 277);
        }
    }
    // A version-1 table is read with a one-byte index within its page.
    if (Dialect().version1IntegerInit && depth == 0 && std::max(n, ty->size) > 255) ErrorById(2139, 440, std::max(n, ty->size));
    return n;
}

} // namespace

void ResetRomTables() {
    g_table.clear();
    g_stubs.clear();
    g_table.reserve(kRomTableBufferSize);
    g_count = 0;
    g_paged = false;
    g_tableSym = nullptr;
    g_scalar = false;
    g_words.clear();
    g_tableObjects.clear();
}

int32_t RomTableCount() { return g_count; }
CcSymbol* RomTableSymbol() { return g_tableSym; }

void PutTableByte(const std::string& line) {
    if (g_ramBytes != nullptr) {
        g_ramBytes->push_back(line);
        return;
    }
    if (!g_paged) {
        if (g_count > 254) {
            SwitchToPagedTable();
            Write(line);
            g_paged = true;
        } else {
            g_table += line;
        }
    } else if (g_count % 256 == 0) {
        g_table += line;
    } else {
        if (g_count % 256 == 1) {
            OutPrint("l_%s%d:\nADDM A,[06h]\n", PageName(), g_count / 256);
            if (g_count == 1 && g_tableSym != nullptr) OutPrint("_%s:\n", g_tableSym->name);
        }
        Write(line);
    }
    g_count++;
}

void SwitchToPagedTable() {
    size_t first = FirstEntry(g_table);
    Write(g_table.substr(0, first));
    const char* name = g_tableSym != nullptr ? g_tableSym->name : "";
    const char* asmName = g_tableSym != nullptr ? AsmName(g_tableSym) : "";
    OutPrint("%s .SECTION PAGE PRIVATE 'CODE'\nPUBLIC l_%s0\nl_%s0:\nADDM A,[06h]\n_%s:\n", asmName, PageName(), PageName(),
             name);
    size_t end = g_table.find('\n', first);
    end = end == std::string::npos ? g_table.size() : end + 1;
    Write(g_table.substr(end));
    g_table = g_table.substr(first, end - first);
}

void FlushRomTable() {
    if (g_count != 0 && g_tableSym != nullptr) {
        CcSymbol* p = g_tableSym;
        if (g_count <= 255) {
            size_t first = FirstEntry(g_table);
            Write(g_table.substr(0, first));
            if (auto head = OwnTableHead())
                head(p);
            else
                OutPrint("%s .SECTION INPAGE PRIVATE 'CODE'\nPUBLIC l_%s\nl_%s:\nADDM A,[06h]\n_%s:\n", AsmName(p),
                         p->name, p->name, p->name);
            // The debugger reads an object's bytes one per word after the word its debug line
            // names: the table's label for the first.
            if (DebugOutput() && HasSourcePosition(p)) EmitDebugVariable(p, nullptr, FormatInterned("l_%s", p->name));
            Write(g_table.substr(first));
            for (const TableObject& o : g_tableObjects) EmitDebugVariable(o.sym, nullptr, o.label);
        } else {
            const CcType* e = IsArray(p->type) ? Unqual(p->type)->type : nullptr;
            if (e != nullptr && IsConstLike(e) && IsPointer(e) && IsFunction(Unqual(e)->type)) ErrorById(2016, 911);
            const char* G = GetConstName();
            CcSymbol* g = InstallSymbol(G, &Tables().globals, kLevelGlobal, kPermArena);
            g->type = ArrayOf(B().unsignedCharType, g_count, 1);
            g->src = p->src;
            g->sclass = p->sclass;
            g->bank = p->bank;
            g->romindex = p->romindex;
            g->flags |= p->flags & kSymDefined;
            g->asmname = FormatInterned("_%s", G);
            p->owner = g;
            OutPrint("\nrombank 0 _%s\n", G);
            OutPrint("_%s .SECTION PRIVATE 'CODE'\nPUBLIC l_%s\nl_%s:\n", G, G, G);
            OutPrint("SZ [07h]\nJMP lbl_%s\nADDM A,[06h]\n", G);
            Write(g_table);
            OutPrint("lbl_%s:\n", G);
            if (g_count != 256) OutPrint("ADD A,[05h]\nADDM A,[06h]\n");
            for (int32_t i = 0; i < (g_count + 254) / 256; i++) OutPrint("DECA [07h]\nJMP l_%s%d\n", PageName(), i);
        }
    }
    WriteStubsAndEmpty();
}

void FlushFunctionRomTable() {
    Write(g_table);
    WriteStubsAndEmpty();
}

void WriteConstantWordTables() {
    for (const WordTable& w : g_words) {
        if (w.values.empty()) continue;
        OutPrint("#line %d \"%s\"\n", w.pos.line, w.pos.file);
        OutPrint("%s .SECTION 'CODE'\nPUBLIC l_%s\nl_%s:\n", AsmName(w.sym), w.sym->name, w.sym->name);
        for (uint16_t v : w.values) OutPrint("DC 0%xH\n", v);
    }
    g_words.clear();
}

void OpenRomObject(CcSymbol* p) {
    if (DebugOutput()) {
        const char* line = FormatInterned("#line %d \"%s\"\n", CurrentPosition().line, CurrentPosition().file);
        if (g_paged)
            Write(line);
        else if (!ContainsConstant(p->type))
            g_table += line;
    }
    if (IsArray(p->type) && ContainsConstant(p->type)) {
        WordTable w;
        w.sym = p;
        w.pos = p->src;
        g_words.push_back(std::move(w));
    } else if (!g_scalar || g_scalarTable) {
        const char* a = AsmName(p);
        if (InFunctionDefinition()) {
            g_tableSym = p;
            // A target with a table head of its own reads every table through that head's
            // first instruction, a function's own table too.
            const char* step = OwnTableHead() != nullptr ? "MOV [06h],A" : "ADDM A,[06H]";
            g_table += FormatInterned("rombank 0 @%s\n@%s .SECTION INPAGE 'CODE'\nl_%s:\n%s\n", a, a, p->name, step);
            g_count++;
        } else if (g_count == 0) {
            // One ROM bank: the table needs no bank line.
            if (!Dialect().version1OneBank) g_table += FormatInterned("rombank 0 %s\n", a);
            g_tableSym = p;
            if (IsArray(p->type) && p->type->size > 255) {
                Write(g_table);
                OutPrint("%s .SECTION PAGE PRIVATE 'CODE'\nPUBLIC l_%s\nl_%s:\n", a, p->name, p->name);
                g_table.clear();
                g_paged = true;
            }
        } else if (g_paged || g_count > 255) {
            // A paged table holds only the dispatcher's entries: the label goes out directly.
            OutPrint("_%s:\n", p->name);
        } else {
            // A refused `constant` array before it leaves its bytes in the table without
            // opening it: the compilation fails, and the object gets no debug label.
            if (DebugOutput() && HasSourcePosition(p) && g_tableSym != nullptr) {
                // The word before the object's first byte: the table's first entry, or a label
                // of its own on the entry before it.
                const size_t last = LastEntry(g_table);
                if (last < g_table.size()) {
                    const char* label = FormatInterned("_%s", g_tableSym->name);
                    if (last != FirstEntry(g_table)) {
                        label = FormatInterned("?l_%s", p->name);
                        g_table.insert(last, FormatInterned("%s:\n", label));
                    }
                    g_tableObjects.push_back({p, label});
                }
            }
            g_table += FormatInterned("_%s:\n", p->name);
        }
    }
    CallSegment(1);
    p->Set(kSymDefined);
}

void DefineRomConstant(CcSymbol* p, bool inner) {
    bool eq = CurrentCode() == kTokAssign;
    // The version-1 compilers initialise a static variable as a global: a constant is a table of its
    // own; without const kcc1a sets it in the start-up code and kcc1c refuses it.
    bool version1Static = eq && p->sclass == kClassStatic && !inner && Dialect().version1IntegerInit;
    if (version1Static && !HasPlainConst(p->type) && !ContainsConstant(p->type)) {
        if (Dialect().version1OneBank) {
            InitRamVariable(p);
            return;
        }
        FormatTo(ErrStream(), LoadMessageText(2002).c_str(), static_cast<int>(CurrentPosition().line));
        FatalExit();
    }
    if (eq && p->sclass == kClassStatic && !inner && !version1Static) {
        ErrorById(2109, 408);
        const CcType* e = p->type;
        while (IsArray(e)) e = Unqual(e)->type;
        DefineData(p, IsConstLike(e) ? 4 : 3);
        GetToken();
        SkipInitializer();
        return;
    }
    if (!eq && !inner) {
        if (p->sclass == kClassStatic) return;
    }
    if (OwnTableHead() != nullptr && eq && !InFunctionDefinition() && !ContainsConstant(p->type) && p != g_tableSym) {
        // A table of its own: the one before it is finished first.
        FlushRomTable();
        p->romindex = 1;
        p->owner = nullptr;
    } else if (InFunctionDefinition() || ContainsConstant(p->type) || IsConstFunctionPointer1(p)) {
        p->romindex = 1;
        p->owner = nullptr;
    } else if (p != g_tableSym) {
        p->romindex = g_count + 1;
        if (g_count > 0) p->owner = g_tableSym;
    }
    if (!eq && !inner) return;
    if (eq && !inner) {
        int op = UnqualOp(p->type);
        g_scalar = (IsConstLike(p->type) && (op == kTyInt || op == kTyUnsigned || op == kTyFloat)) ||
                   IsConstFunctionPointer1(p);
        g_scalarTable = g_scalar && Dialect().version1IntegerInit && OwnTableHead() != nullptr &&
                        (op == kTyInt || op == kTyUnsigned) && !IsPointer(p->type);
    }
    OpenRomObject(p);
    if (CurrentCode() == kTokAssign) GetToken();
    CcType* t = p->type;
    InitValue(p, t, 0);
    if (g_scalarTable && !InFunctionDefinition()) {
        // The table is written under the object's name; its uses print the value from now on.
        FlushRomTable();
        p->asmname = InternDecimal(p->value.i);
    }
    g_scalar = false;
    g_scalarTable = false;
    if (IsArray(p->type) && p->type->size == 0) p->type = t;
    if (p->sclass == kClassExtern) p->sclass = kClassAuto;
}

bool HasPlainConst(const CcType* t) {
    for (int guard = 0; t != nullptr && guard < 64; t = t->type, guard++)
        if (IsPlainConst(t)) return true;
    return false;
}

void InitRamVariable(CcSymbol* p) {
    GetToken();
    std::vector<std::string> bytes;
    g_ramBytes = &bytes;
    const bool scalar = g_scalar;
    g_scalar = false;
    CcType* t = p->type;
    InitValue(p, t, 0);
    g_scalar = scalar;
    g_ramBytes = nullptr;
    if (IsArray(p->type) && p->type->size == 0) p->type = t;
    if (p->sclass == kClassExtern) p->sclass = kClassAuto;
    // Each byte is stored by the start-up code: the entry's value goes through A into its place.
    const char* name = AsmName(p);
    const size_t len = std::strlen(name);
    const bool placed = len > 0 && name[len - 1] == ']' && p->address >= 0;
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++) {
        const std::string& b = bytes[i];
        if (b.rfind("RET A,", 0) != 0 || b.size() < 8) {
            // A value that is no number (a function's far jump) has no store.
            ErrorById(2132, 433);
            FatalExit();
        }
        const std::string value = b.substr(6, b.size() - 7);
        const int k = static_cast<int>(i);
        const char* place = placed ? FormatInterned("[0%XH]", static_cast<int>(p->address) + k)
                            : k == 0 ? name
                                     : FormatInterned("%s[%d]", name, k);
        text += FormatInterned("MOV A,%s\nMov %s,A\n", value.c_str(), place);
    }
    AddStartupStores(text);
}

CcType* Initializer(CcSymbol* p, CcType* t, int32_t depth) {
    InitValue(p, t, depth);
    return t;
}

} // namespace kcc
