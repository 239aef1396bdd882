// Calls: the arguments checked against the prototype, and the built-in functions.
#include "kcc/call.h"

#include <cstring>
#include <string>

#include "kcc/dialect.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/fnptr.h"
#include "kcc/lex.h"
#include "kcc/simp.h"
#include "kcc/string.h"
#include "enodeops.h"

namespace kcc {
namespace {

// The ROM table of function pointers a callee is read from: directly, or through a pointer
// variable that was pointed into it.
const CcSymbol* CalledFunctionTable(CcTree* f) {
    // A direct read of a constant table is settled here. What follows handles a callee that
    // reaches the table through a ROM address elsewhere in its tree.
    if (const CcSymbol* table = RomFunctionTable(f)) return table;
    CcTree* a = FindNode(f, [](const CcTree* t) { return IsRomAddress(t->op) && t->sym != nullptr; });
    const CcSymbol* root = a != nullptr ? TableOf(a->sym) : nullptr;
    if (root == nullptr || !IsArray(root->type)) return nullptr;
    // The root counts as a table only when its elements are pointers to functions, so a constant
    // array of data pointers gives null.
    const CcType* e = Unqual(Unqual(root->type)->type);
    return IsPointer(e) && IsFunction(Unqual(e)->type) ? root : nullptr;
}

// A call through a function pointer that data memory holds (kcc2 dispatches it): the callee is a
// pointer read or computed from function values, with no constant table in it. An address made
// from an integer is no function's value (and a callee of another type is an error already).
bool IsDataFunctionPointerCall(CcTree* f) {
    // The address of a symbol is an ordinary direct call, and the version 1 dialect does not use
    // dispatch at all, so both are turned away before the tree is searched.
    if (Dialect().version1FunctionPointers || f == nullptr || !IsPointer(f->type) || IsSymbolAddress(f->op)) return false;
    if (CalledFunctionTable(f) != nullptr) return false;
    // A cast keeps its operand under a RIGHT: a read of an integer is no function's value.
    const CcTree* v = f;
    while (OpGeneric(v->op) == kRIGHT && v->kids[0] == nullptr && v->kids[1] != nullptr) v = v->kids[1];
    // After the casts are peeled off, the value underneath must be a pointer or carry no type
    // code. An integer read that was cast to a function pointer stops here.
    const int tc = OpTypeCode(v->op);
    if (tc != kTcP && tc != 0) return false;
    // One ROM address, pointer constant or integer-to-pointer conversion anywhere in the tree is
    // enough to rule the call out, even below an arithmetic node.
    return FindNode(f, [](const CcTree* t) {
               return IsRomAddress(t->op) || t->op == kCNST + kTcP || t->op == kCVU + kTcP || t->op == kCVI + kTcP;
           }) == nullptr;
}

// Parses the remaining arguments and throws their trees away, so the parser stands at the closing
// parenthesis for the caller's Expect. It also stops at a semicolon or the end of input without
// consuming it, which keeps an unclosed call from swallowing the next statement.
void DropArguments() {
    while (CurrentCode() != kTokRParen && CurrentCode() != kTokEoi && CurrentCode() != kTokSemi) {
        ParseAssignment(0);
        if (CurrentCode() != kTokComma) break;
        GetToken();
    }
}

// A further ',' after the one argument: error 2041 and the rest dropped.
void ExtraArguments(const char* name) {
    // With no comma there is nothing to report. The caller therefore runs this after its one
    // argument without looking at the token first.
    if (CurrentCode() != kTokComma) return;
    ErrorById(2041, 245, name);
    GetToken();
    DropArguments();
}

// Applied after the conversion to the parameter type, so a narrow integer still travels at
// promoted width: an unsigned char argument becomes an int-sized one where int is wider than char.
// Pointers, floats and integers already of int's size come back unchanged.
CcTree* WidenLikeArgument(CcTree* q) {
    if ((IsIntOrUnsigned(q->type) || IsEnum(q->type)) && q->type->size != B().intType->size)
        q = ConvertTree(q, Promote(q->type));
    return q;
}

// Parses and builds a call to a port or control built-in, entered with the opening parenthesis
// already consumed. After an error the node is still built, so the surrounding expression has a
// typed operand to go on with.
CcTree* PortCall(CcTree* f) {
    const char* name = FunctionName(f);
    int32_t code = f->sym->builtin;
    // This range covers the two pokeP groups, 0x30 for data and 0x40 for control. pokePB has code
    // 0x31 and takes a value; setPA has 0x50 and takes none.
    bool takesArgument = code >= 0x30 && code < 0x50;
    CcTree* ioarg = nullptr;
    bool had = false;
    if (CurrentCode() != kTokRParen) {
        if (!takesArgument) {
            ErrorById(2041, 245, name);
            DropArguments();
        } else {
            had = true;
            CcTree* q = ValueOf(Decay(ParseAssignment(0)));
            CcType* T = AssignableType(B().unsignedType, q);
            // On a type mismatch q keeps its own type and is still wrapped below, and the suffix
            // of the IOARG follows q's type either way.
            if (T == nullptr) {
                ErrorById(2040, 242, 1, name, q->type, B().unsignedType);
            } else {
                q = WidenLikeArgument(ConvertTree(q, T));
            }
            ioarg = MakeTree(kIOARG + Suffix(q->type), q->type, q, nullptr);
            ExtraArguments(name);
        }
    }
    Expect(kTokRParen);
    if (takesArgument && !had) ErrorById(2042, 248, name);
    return BuildPortCallNode(f, PortBuiltinResultType(code), ioarg);
}

// Parses the call of the delay built-in. The count must be a compile-time constant of type int or
// unsigned, since a run-time value is refused with an error.
CcTree* DelayCall(CcTree* f) {
    const char* name = FunctionName(f);
    CcTree* darg = nullptr;
    bool had = false;
    if (CurrentCode() != kTokRParen) {
        had = true;
        CcTree* q = ValueOf(Decay(ParseAssignment(0)));
        // The constant test has to come first, because value holds a number only in a constant
        // node. The limit is then compared as unsigned, so -1 is measured as a very large count
        // and not as a small one.
        if (!IsC(q, kTcI) && !IsC(q, kTcU)) {
            ErrorById(2040, 243, 1, name);
        } else if (q->value.u() > kDelayMaximum) {
            ErrorById(2040, 309, q->value.i);
        } else if (AssignableType(B().unsignedLongType, q) != nullptr) {
            // An accepted count is brought to unsigned long, so the DARG node has one operand type
            // whether the source wrote an int or an unsigned constant.
            q = ConvertTree(q, B().unsignedLongType);
        }
        darg = MakeTree(kDARG + Suffix(q->type), q->type, q, nullptr);
        ExtraArguments(name);
    }
    Expect(kTokRParen);
    if (!had) ErrorById(2042, 247, name, name);
    return BuildDelayCallNode(f, B().voidType, darg);
}

// Handles the built-ins whose code lies above kBuiltinDelay, which RecogniseRotateBuiltin assigns.
// Their one argument must be assignable to a pointer to int.
CcTree* TableCall(CcTree* f) {
    const char* name = FunctionName(f);
    CcTree* sarg = nullptr;
    bool had = false;
    if (CurrentCode() != kTokRParen) {
        had = true;
        CcTree* q = Decay(ParseAssignment(0));
        int g = OpGeneric(q->op);
        // The address of an object in these two address classes is refused outright. No SARG is
        // made then, but had is already set, so the missing-argument error does not follow as a
        // second report.
        if (g == kADDRC || g == kADDRX) {
            ErrorById(2040, 241, 1, name);
        } else {
            CcType* pint = PointerTo(B().intType);
            CcType* T = AssignableType(pint, q);
            if (T == nullptr)
                ErrorById(2040, 242, 1, name, q->type, pint);
            else
                q = WidenLikeArgument(ConvertTree(q, T));
            sarg = MakeTree(kSARG + Suffix(q->type), q->type, q, nullptr);
        }
        ExtraArguments(name);
    }
    Expect(kTokRParen);
    if (!had) ErrorById(2042, 246, name, name);
    return SpecialCallTree(f, B().voidType, sarg);
}

// Tells whether a constant lies outside the range of type p, for the warning in BuildCall. A
// non-constant, or a type whose limits are not known, gives false and so no warning.
bool ConstantOutside(const CcTree* q, CcType* p) {
    if (!IsConst(q)) return false;
    CcLimits lim = LimitsOf(p);
    if (!lim.known) return false;
    if (IsFloat(p)) {
        // The constant's own type code decides which member of value is read, since the same
        // storage can hold a double, an unsigned or a signed number.
        double d = IsC(q, kTcF) ? q->value.d : IsC(q, kTcU) ? static_cast<double>(q->value.u()) : q->value.i;
        return d < lim.min.d || d > lim.max.d;
    }
    // A floating constant is compared with the integer limits as it stands, before any truncation,
    // so 255.5 is outside a range that ends at 255.
    if (IsC(q, kTcF)) return q->value.d < lim.min.i || q->value.d > (IsUnsigned(p) ? lim.max.u() : lim.max.i);
    if (IsUnsigned(p)) {
        // The sign is tested before the unsigned comparison, and a negative constant is outside
        // every unsigned range. For limits 0 to 255, -1 returns true here and 300 returns true on
        // the next line.
        if (IsC(q, kTcI) && q->value.i < 0) return true;
        return q->value.u() > lim.max.u();
    }
    // Compared as unsigned, because an unsigned constant with its top bit set would look negative
    // if it were read through value.i.
    if (IsC(q, kTcU)) return q->value.u() > static_cast<uint32_t>(lim.max.i);
    return q->value.i < lim.min.i || q->value.i > lim.max.i;
}

// An argument that is the bank-0 address of a generated array gets a ROM companion and its own
// assembly name.
CcTree* RomCopyOfGeneratedArray(CcTree* q) {
    // Only a generated array addressed through ADDRZ is changed; other arguments pass through
    // untouched, so BuildCall can apply this to each one.
    if (OpGeneric(q->op) != kADDRZ || q->sym == nullptr || !IsArray(q->sym->type) || !q->sym->Has(kSymGenerated)) return q;
    CcSymbol* s = q->sym;
    CcSymbol* copy = Temporary(kClassAuto, s->type);
    std::string base = CurrentFileBaseName();
    // The file name is cut to eight characters before the symbol name is added. File base
    // "controller" with symbol "12" gives "controll12", and the companion's assembly name is then
    // "G_controll12".
    if (base.size() > 8) base.resize(8);
    const char* name = InternString((base + (s->name != nullptr ? s->name : "")).c_str());
    s->asmname = name;
    copy->name = name;
    copy->asmname = FormatInterned("G_%s", name);
    copy->romindex = 1;
    // The companion takes over the position of the initializer, so both symbols refer to the same
    // initial data.
    copy->initWord = s->initWord;
    s->bank = -1;
    CcTree* t = RetypeTree(q, q->type);
    // RetypeTree can hand back the same node when the type does not change. The operator is
    // overwritten below, so a new node is made first; otherwise the caller's tree would change
    // with it.
    if (t == q) {
        t = MakeTree(q->op, q->type, q->kids[0], q->kids[1]);
        t->sym = q->sym;
        t->value = q->value;
    }
    // Only the generic operator changes from ADDRZ to ADDRG; the type code is carried over.
    t->op = kADDRG + OpTypeCode(q->op);
    return t;
}

} // namespace

CcType* PortBuiltinResultType(int32_t code) {
    // The port reads give unsigned char: the instruction grammar matches a port read only as an
    // IOCALL of one unsigned byte.
    if (code < kBuiltinPoke) return B().unsignedCharType;
    return B().voidType;
}

// A match only records the code in the symbol's builtin field. BuildCall reads that field later
// and picks the matching parser; a symbol that does not match is left as it was.
bool RecogniseDelayBuiltin(CcSymbol* p) {
    if (p == nullptr || p->name == nullptr || std::strcmp(p->name, "_delay") != 0) return false;
    p->builtin = kBuiltinDelay;
    return true;
}

// Decodes a port built-in from its spelling: a family prefix, a port letter A to G, an optional C
// for the control register, and for setP and clrP an optional bit digit 0 to 7. Any leftover
// character makes the name an ordinary function.
bool RecognisePortBuiltin(CcSymbol* p) {
    if (p == nullptr || p->name == nullptr) return false;
    const char* n = p->name;
    struct Fixed {
        const char* name;
        int32_t code;
    };
    static const Fixed kFixed[] = {{"clrWDT", 0x500},  {"_clrwdt", 0x500}, {"clrWDT1", 0x501}, {"_clrwdt1", 0x501},
                                   {"clrWDT2", 0x502}, {"_clrwdt2", 0x502}, {"_halt", 0x503},  {"_nop", 0x504}};
    for (const Fixed& f : kFixed)
        if (std::strcmp(n, f.name) == 0) {
            p->builtin = f.code;
            return true;
        }
    struct Family {
        const char* prefix;
        int32_t data, control;      // codes without a bit digit
        int32_t bitData, bitControl;  // with one (0: no such form)
    };
    static const Family kFamilies[] = {{"peekP", 0x10, 0x20, 0, 0},
                                       {"pokeP", 0x30, 0x40, 0, 0},
                                       {"setP", 0x50, 0x60, 0x100, 0x200},
                                       {"clrP", 0x70, 0x80, 0x300, 0x400}};
    for (const Family& f : kFamilies) {
        size_t len = std::strlen(f.prefix);
        if (std::strncmp(n, f.prefix, len) != 0) continue;
        const char* s = n + len;
        // No prefix here begins another, so a bad port letter can end the search at once. The test
        // also catches a name that stops right after the prefix.
        if (*s < 'A' || *s > 'G') return false;
        int32_t port = *s++ - 'A';
        bool control = false;
        // The port letter has already been consumed, so only a second C means control: peekPC is
        // port C data, 0x12, and peekPCC is port C control, 0x22.
        if (*s == 'C') {
            control = true;
            s++;
        }
        if (*s == '\0') {
            p->builtin = (control ? f.control : f.data) + port;
            return true;
        }
        // Each port has sixteen codes, of which the bit digit uses the first eight. setPB3 gives
        // 0x100 + 16 * 1 + 3 = 0x113, and setPBC3 gives 0x213. peekP and pokeP have a zero base
        // here and so refuse a digit.
        if (*s >= '0' && *s <= '7' && s[1] == '\0' && f.bitData != 0) {
            p->builtin = (control ? f.bitControl : f.bitData) + 16 * port + (*s - '0');
            return true;
        }
        return false;
    }
    return false;
}

bool RecogniseRotateBuiltin(CcSymbol* p) {
    if (p == nullptr || p->name == nullptr) return false;
    // The position in this list is part of the code: _rr gets kBuiltinRotate and _swap gets
    // kBuiltinRotate + 10. Reordering the names renumbers the built-ins, and the loop bound must
    // follow the length.
    static const char* const kNames[] = {"_rr", "_rrc", "_lrr", "_lrrc", "_rl", "_rlc",
                                         "_lrl", "_lrlc", "_tabrdc", "_tabrdl", "_swap"};
    for (int32_t i = 0; i < 11; i++)
        if (std::strcmp(p->name, kNames[i]) == 0) {
            p->builtin = kBuiltinRotate + i;
            return true;
        }
    return false;
}

// Recognises the shape BuildCallNode makes for a structure result: a RIGHT whose left side is the
// call and whose right side reads the temporary. The two must be changed together.
bool IsStructCallResult(const CcTree* p) {
    if (p == nullptr || OpGeneric(p->op) != kRIGHT) return false;
    const CcTree* c = p->kids[0];
    const CcTree* i = p->kids[1];
    if (c == nullptr || c->op != kCALL + kTcB || i == nullptr || i->op != kINDIR + kTcB) return false;
    const CcTree* a = i->kids[0];
    return a != nullptr && IsSymbolAddress(a->op) && a->sym != nullptr && a->sym->Has(kSymTemporary);
}

namespace {

// The arguments go on the left of a RIGHT above the callee, so they are evaluated before it. The
// call node gets the promoted result type, and a narrower declared type is restored by a
// conversion: a function returning char yields an int call converted back to char. A pointer
// result is converted whatever its size.
CcTree* CallNodeOf(int family, CcTree* f, CcType* ty, CcTree* args) {
    if (args != nullptr) f = MakeTree(kRIGHT, f->type, args, f);
    CcType* r = Unqual(ty);
    if (IsEnum(r)) r = Unqual(r)->type;
    if (!IsFloat(r)) r = Promote(r);
    CcTree* p = MakeTree(family + Suffix(r), r, f, nullptr);
    if (IsPointer(ty) || r->size > ty->size) p = ConvertTree(p, ty);
    return p;
}

} // namespace

// A structure does not come back as the value of the call. The address of a temporary is passed as
// the second operand, and the expression's value is a read of that temporary after the call.
// Without a temporary from the caller, one is made here.
CcTree* BuildCallNode(CcTree* f, CcType* ty, CcTree* args, CcSymbol* structTemp) {
    if (IsStructOrUnion(ty)) {
        if (args != nullptr) f = MakeTree(kRIGHT, f->type, args, f);
        if (structTemp == nullptr) structTemp = Temporary(kClassAuto, Unqual(ty));
        CcTree* call = MakeTree(kCALL + kTcB, ty, f, AddressOf(IdentifierTree(structTemp)));
        return MakeTree(kRIGHT, ty, call, IdentifierTree(structTemp));
    }
    return CallNodeOf(kCALL, f, ty, args);
}

CcTree* BuildDelayCallNode(CcTree* f, CcType* ty, CcTree* arg) { return CallNodeOf(kDCALL, f, ty, arg); }
CcTree* BuildPortCallNode(CcTree* f, CcType* ty, CcTree* arg) { return CallNodeOf(kIOCALL, f, ty, arg); }

CcTree* BuildCall(CcTree* f, CcType* fty, const CcSourcePos& pos) {
    (void)pos;
    CcType* rty = Unqual(ReturnType(fty));
    // Only a direct call by name reaches the built-in parsers. They read the arguments themselves,
    // so this must be decided before any argument is consumed.
    if (f->op == kADDRG + kTcP && f->sym != nullptr && f->sym->builtin != 0) {
        int32_t code = f->sym->builtin;
        if (code < kBuiltinDelay) return PortCall(f);
        if (code == kBuiltinDelay) return DelayCall(f);
        return TableCall(f);
    }
    const CcType* ft = IsFunction(fty) ? Unqual(fty) : nullptr;
    bool oldStyle = ft == nullptr || ft->oldStyle;
    CcType** proto = ft != nullptr && !ft->oldStyle ? ft->proto : nullptr;
    // An old-style function whose recorded parameter list is empty: its parameters are known to be
    // none, so an argument is an error although there is no prototype.
    bool knownEmpty = ft != nullptr && ft->oldStyle && ft->proto != nullptr && ft->proto[0] == nullptr;
    const char* name = FunctionName(f);
    // Chain gathers the trees that contain calls, to be evaluated before the arguments are passed.
    // For f(g(), x, h()) it becomes RIGHT(g(), h()); without it a nested call could run while the
    // outer arguments are half delivered. A callee expression with a call in it goes first.
    CcTree* chain = HasCall(f) ? f : nullptr;
    CcSymbol* t3 = nullptr;
    if (IsStructOrUnion(rty)) {
        t3 = Temporary(kClassAuto, rty);
        if (rty->size == 0) ErrorById(2030, 230, rty);
    }
    CcTree* args = nullptr;
    int32_t n = 0;
    if (CurrentCode() != kTokRParen) {
        for (;;) {
            CcTree* q = Decay(ParseAssignment(0));
            n++;
            bool unsupported = false;  // an argument the back ends cannot pass
            if (proto != nullptr && *proto != nullptr && *proto != B().voidType) {
                q = ValueOf(q);
                CcType* T = AssignableType(*proto, q);
                if (T == nullptr) {
                    ErrorById(2040, 242, n, name, q->type, *proto);
                } else {
                    CcType* p = Unqual(*proto);
                    // The range warning is limited to constants going into a narrower arithmetic
                    // type. The conversion itself still takes place.
                    if (p->sym != nullptr && p->sym->hasLimits && IsArith(p) && IsArith(q->type) &&
                        p->size < q->type->size && ConstantOutside(q, p))
                        WarningById(2040, 242, n, name, q->type, *proto);
                    // Noted before ConvertTree, which may put another operator on top and hide the
                    // address. The error is reported later, so that one argument does not draw
                    // two.
                    unsupported = OpGeneric(q->op) == kADDRC;
                    q = ConvertTree(q, T);
                    q = WidenLikeArgument(q);
                }
                proto++;
            } else {
                // Proto is not advanced in this branch. Once the null end or the void entry is
                // reached, each further argument meets the same test again.
                if ((!oldStyle && proto != nullptr && *proto == nullptr) || knownEmpty) ErrorById(2041, 245, name);
                // The callee's parameter cells hold its named parameters only.
                if (proto != nullptr && *proto == B().voidType) ErrorById(6013, 1013, n, name);
                q = ValueOf(q);
                if (IsArray(q->type) || q->type->size == 0)
                    ErrorById(2040, 244, n, name, q->type);
                else
                    q = ConvertTree(q, Promote(q->type));
            }
            // Gives an argument of size zero the type int after its error, so the ARG node below
            // has a type with a size.
            if (q->type->size == 0) q = RetypeTree(q, B().intType);
            // A table pointer is an offset into its table, which the callee cannot know.
            if (IsPointer(q->type) && !IsPointerToFunction(q->type) && FindNode(q, [](const CcTree* t) { return IsRomAddress(t->op); }))
                ErrorById(6011, 1011, n, name);
            else if (unsupported)
                ErrorById(6001, 1002);
            q = RomCopyOfGeneratedArray(q);
            if (HasCall(q)) chain = chain != nullptr ? MakeTree(kRIGHT, B().voidType, chain, q) : q;
            // Each argument is placed in front of the earlier ones, so the finished list starts
            // with the last: f(a, b) gives ARG(b, ARG(a)).
            args = MakeTree(kARG + Suffix(q->type), q->type, q, args);
            if (CurrentCode() != kTokComma) break;
            GetToken();
        }
        // Each function of the table has parameter cells of its own, and the call cannot know
        // which of them the entry picks.
        if (const CcSymbol* table = CalledFunctionTable(f)) ErrorById(6012, 1012, table->name);
        else if (IsDataFunctionPointerCall(f)) ErrorById(6017, 1017);
    }
    Expect(kTokRParen);
    // A parameter still waiting here means too few arguments. The null end and the void entry are
    // both acceptable places to stop.
    if (proto != nullptr && *proto != nullptr && *proto != B().voidType) ErrorById(2042, 248, name);
    // Dispatch covers calls with no arguments and no structure result. A call with arguments was
    // already reported above and only continues to the normal node so that parsing can go on.
    if (IsDataFunctionPointerCall(f)) {
        // The result block of a structure goes to the callee's first parameter cell, as an argument would.
        if (t3 != nullptr && n == 0) ErrorById(6017, 1017);
        else if (n == 0) return DispatchedCall(f, rty);
    }
    if (chain != nullptr) args = MakeTree(kRIGHT, B().voidType, chain, args);
    return BuildCallNode(f, rty, args, t3);
}

// Builds a call from finished trees with no prototype check and no conversion, so the caller must
// supply arguments in the types the function expects. Null entries are skipped, and nested calls
// are chained first as in BuildCall. A null result type means the function's own, or int if the
// symbol is not a function.
CcTree* CallSymbol(CcSymbol* function, CcType* resultType, CcTree* const* argTrees, int32_t count) {
    CcTree* f = Decay(IdentifierTree(function));
    if (resultType == nullptr) resultType = IsFunction(function->type) ? Unqual(ReturnType(function->type)) : B().intType;
    CcTree* chain = nullptr;
    CcTree* args = nullptr;
    for (int32_t i = 0; i < count; i++) {
        CcTree* a = argTrees[i];
        if (a == nullptr) continue;
        if (HasCall(a)) chain = chain != nullptr ? MakeTree(kRIGHT, B().voidType, chain, a) : a;
        args = MakeTree(kARG + Suffix(a->type), a->type, a, args);
    }
    if (chain != nullptr) args = MakeTree(kRIGHT, B().voidType, chain, args);
    return BuildCallNode(f, resultType, args, nullptr);
}

} // namespace kcc
