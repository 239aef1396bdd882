/*
 * Builds a small compiler state in memory, so that a test can declare symbols, parse one
 * expression and compare the tree and messages as text. The constructor binds a target whose three
 * replaced slots write into one file-wide record. The declaring methods then put symbols straight
 * into the identifier table without parsing any declaration, and the parse methods read the source
 * text after that. The front end's tables, arenas and bound target are shared by the whole
 * program, so fixtures must live one after another, never overlapping.
 */
#include "exprfixture.h"

#include "kcc/call.h"
#include "kcc/decl.h"
#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/stmt.h"
#include "kcc/string.h"
#include "kcc/token.h"

namespace kcctest {
namespace {

using namespace kcc;

// Cleared when a fixture is constructed but not when one is destroyed, so the recordings stay
// readable until the next fixture starts.
Recorded g_record;

void DefineSymbol(CcSymbol* p) {
    if (p->name != nullptr) g_record.defined.push_back(p->name);
    // As the back end does for file-scope and external names: the built-in recognisers and an
    // assembly name.
    if (p->scope == kLevelGlobal || p->sclass == kClassExtern) {
        // The recognisers are tried in turn and the first that accepts the symbol ends the search.
        if (!RecogniseDelayBuiltin(p) && !RecognisePortBuiltin(p)) RecogniseRotateBuiltin(p);
        // A name set earlier is kept; otherwise x becomes _x. A symbol without a source name gets
        // none.
        if (p->asmname == nullptr && p->name != nullptr) p->asmname = FormatInterned("_%s", p->name);
    }
}

// Records and names a symbol that stands for a place inside another. With q named t, base a
// (assembly name _a) and offset 4, the record gets "t=a+4" and q's assembly name becomes "_a+4". A
// base with no assembly name yet lends its source name.
void Address(CcSymbol* q, CcSymbol* base, int32_t offset) {
    g_record.addresses.push_back(std::string(q->name) + "=" + base->name + "+" + std::to_string(offset));
    q->asmname = FormatInterned("%s+%d", base->asmname != nullptr ? base->asmname : base->name, offset);
}

void LocalSlot(CcSymbol* p) { g_record.locals.push_back(std::string("local ") + p->name); }

CcTargetInterface MakeTarget() {
    CcTargetInterface t = kcctest::TargetMetrics();
    t.defineSymbol = DefineSymbol;
    t.address = Address;
    t.local = LocalSlot;
    return t;
}
// Lives at file scope because the fixture binds its address, which has to stay valid for as long
// as it is bound.
const CcTargetInterface g_target = MakeTarget();

CcSymbol* Install(const char* name, CcType* type, int32_t level, int sclass) {
    // The level picks the lifetime: from kLevelLocal inward the symbol goes in the function arena,
    // otherwise in the permanent one.
    CcSymbol* p = InstallSymbol(InternString(name), &Tables().identifiers, level, level >= kLevelLocal ? kFuncArena : kPermArena);
    p->type = type;
    p->sclass = sclass;
    return p;
}

// The messages on one line: each line end becomes "; ", the last dropped.
std::string WithMessages(const std::string& dump, const std::string& messages) {
    // For example, the dump D with messages "a\nb\n" gives "D | a; b". The trimming also takes
    // blanks and semicolons that ended the last message itself.
    if (messages.empty()) return dump;
    std::string m;
    for (char ch : messages) {
        if (ch == '\n')
            m += "; ";
        else
            m += ch;
    }
    while (!m.empty() && (m.back() == ' ' || m.back() == ';')) m.pop_back();
    return dump + " | " + m;
}

} // namespace

Recorded& Record() { return g_record; }

ExprFixture::ExprFixture(const std::string& text, bool inFunction, const std::string& file) {
    fe_ = std::make_unique<FrontEnd>("#line 1 \"" + file + "\"\n" + text + "\n");
    g_record = Recorded{};
    BindTarget(&g_target);
    ReleaseFrontEndTables();
    InitTypes();
    SetTreeArena(kStmtArena);
    if (inFunction) {
        NewLabelTable();
        EnterScope();
        EnterScope();
    }
}

// The tables are released before the arenas that hold their symbols, and the target is unbound
// last. The permanent arena is not freed here.
ExprFixture::~ExprFixture() {
    ReleaseFrontEndTables();
    Deallocate(kStmtArena);
    Deallocate(kFuncArena);
    fe_.reset();
    BindTarget(nullptr);
}

CcSymbol* ExprFixture::Global(const char* name, CcType* type, int sclass) {
    CcSymbol* p = Install(name, type, kLevelGlobal, sclass);
    p->bank = -1;
    return p;
}

CcSymbol* ExprFixture::Local(const char* name, CcType* type, int sclass) {
    // Inside a deeper open scope the symbol takes that scope's level; without an open function
    // body it still gets kLevelLocal.
    return Install(name, type, Level() > kLevelLocal ? Level() : kLevelLocal, sclass);
}

CcSymbol* ExprFixture::Param(const char* name, CcType* type) {
    CcSymbol* p = Install(name, type, kLevelParam, kClassAuto);
    // Only the call that finds no current function builds one. Later parameters are installed as
    // symbols, but the function's null-terminated list keeps just the first.
    if (CurrentFunction() == nullptr) {
        // The function being defined, with its first parameter, as a definition opens it.
        CcSymbol* f = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
        f->name = InternString("fixture");
        f->type = FunctionType(BasicTypes().intType, nullptr, true);
        f->params = static_cast<CcSymbol**>(AllocateArray(2, sizeof(CcSymbol*), kPermArena));
        f->params[0] = p;
        f->params[1] = nullptr;
        SetCurrentFunction(f);
    }
    return p;
}

std::vector<std::string> ExprFixture::CodeList() const {
    std::vector<std::string> entries;
    // Starts after the list's head entry; entries of other kinds are skipped.
    for (const CcCode* cp = CodeHead()->next; cp != nullptr; cp = cp->next) {
        if (cp->kind == kCodeLocal)
            entries.push_back(std::string("local ") + cp->sym->name);
        else if (cp->kind == kCodeAddress)
            entries.push_back(std::string("address ") + cp->sym->name + "=" + cp->base->name + "+" +
                              std::to_string(cp->offset));
    }
    return entries;
}

CcSymbol* ExprFixture::Typedef(const char* name, CcType* type) {
    CcSymbol* p = Install(name, type, kLevelGlobal, kClassTypedef);
    return p;
}

CcTree* ExprFixture::ParseRoot() {
    // The parser works from the current token, so one must be loaded first. Another parse on the
    // same fixture therefore steps past the token where the previous one stopped.
    GetToken();
    return ParseExpressionRoot(0);
}

CcTree* ExprFixture::ParseExpression() {
    GetToken();
    // The qualifier is needed: the unqualified name would find this member, which takes no
    // argument.
    return kcc::ParseExpression(0);
}

void DeclareStandard(ExprFixture& f) {
    const CcBasicTypes& b = BasicTypes();
    f.Global("c", b.charType);
    f.Global("c2", b.charType);
    f.Global("uc", b.unsignedCharType);
    f.Global("s1", b.shortType);
    f.Global("s2", b.shortType);
    f.Global("i", b.intType);
    f.Global("j", b.intType);
    f.Global("u", b.unsignedType);
    f.Global("l", b.longType);
    f.Global("ul", b.unsignedLongType);
    f.Global("f", b.floatType);
    f.Global("b1", b.bitType);
    f.Global("b2", b.bitType);
    f.Global("p", PointerTo(b.intType));
    f.Global("q", PointerTo(b.intType));
    f.Global("cp", PointerTo(b.charType));
    f.Global("ccp", PointerTo(Qualify(kTyConst, b.charType)));
    f.Global("vp", b.voidPointerType);
    f.Global("vip", PointerTo(Qualify(kTyVolatile, b.intType)));
    f.Global("fp", PointerTo(FunctionType(b.intType, nullptr, true)));
    f.Global("a", ArrayOf(b.intType, 10, 0));
    // The inner array is built first: this is int m[3][4], three rows of four.
    f.Global("m", ArrayOf(ArrayOf(b.intType, 4, 0), 3, 0));
    f.Global("buf", ArrayOf(b.charType, 300, 0));

    CcType* s = NewStruct(kTyStruct, InternString("S"));
    AddMember(s, InternString("x"), b.intType, false, 0);
    AddMember(s, InternString("y"), b.charType, false, 0);
    LayoutStruct(s);
    s->sym->Set(kSymDefined);
    f.Global("st", s);
    f.Global("sp", PointerTo(s));
    CcType* bits = NewStruct(kTyStruct, InternString("B"));
    AddMember(bits, InternString("sa"), b.intType, true, 3);
    AddMember(bits, InternString("ub"), b.unsignedType, true, 6);
    LayoutStruct(bits);
    f.Global("bf", bits);

    // Parameter lists end with a null entry, hence three slots for two types. The list below with
    // only the terminator differs from the nullptr passed for "of", which supplies no list at all.
    CcType** proto = static_cast<CcType**>(AllocateArray(3, sizeof(CcType*), kPermArena));
    proto[0] = b.intType;
    proto[1] = b.charType;
    proto[2] = nullptr;
    f.Global("fn", FunctionType(b.intType, proto, false), kClassExtern);
    CcType** none = static_cast<CcType**>(AllocateArray(1, sizeof(CcType*), kPermArena));
    none[0] = nullptr;
    f.Global("vf", FunctionType(b.voidType, none, false), kClassExtern);
    f.Global("of", FunctionType(b.intType, nullptr, true), kClassExtern);
    f.Global("sf", FunctionType(s, none, false), kClassExtern);
    f.Global("cf", FunctionType(b.charType, none, false), kClassExtern);

    // Global has just set bank to -1, so the 0 has to be stored after it returns.
    f.Global("z", b.intType)->bank = 0;
    CcSymbol* sr = f.Global("sr", b.charType);
    sr->placement = 3;
    f.Global("ctab", ArrayOf(Qualify(kTyConst, b.charType), 4, 0));
    f.Global("ktab", ArrayOf(Qualify(kTyConstant, b.intType), 2, 0));
    f.Typedef("T", b.longType);
    // Objects of ROM constant tables: a near table, a far one, a scalar constant and a pointer
    // held in a table.
    f.Global("rt", ArrayOf(Qualify(kTyConst, b.charType), 10, 0))->romindex = 1;
    f.Global("big", ArrayOf(Qualify(kTyConst, b.charType), 300, 0))->romindex = 11;
    f.Global("rc", Qualify(kTyConst, b.intType))->romindex = 5;
    // The const applies to the pointer, not to the int it points to, the reverse of ccp above. The
    // elements of ftab are const pointers in the same way.
    f.Global("rp", Qualify(kTyConst, PointerTo(b.intType)))->romindex = 7;
    CcType* fnp = PointerTo(FunctionType(b.voidType, none, false));
    f.Global("ftab", ArrayOf(Qualify(kTyConst, fnp), 3, 0))->romindex = 20;

    f.Param("pa", b.intType);
    f.Local("li", b.intType);
    f.Local("lp", PointerTo(b.intType));
    f.Local("rg", b.intType, kClassRegister);
}

std::string DumpStatement(const std::string& source) {
    ExprFixture f(source);
    DeclareStandard(f);
    // Parsing comes in its own statement because it produces the messages; as two arguments of one
    // call, the messages could be read before the parse.
    std::string dump = DumpTree(f.ParseRoot());
    return WithMessages(dump, f.Messages());
}

std::string DumpExpression(const std::string& source) {
    ExprFixture f(source);
    DeclareStandard(f);
    std::string dump = DumpTree(f.ParseExpression());
    return WithMessages(dump, f.Messages());
}

} // namespace kcctest
