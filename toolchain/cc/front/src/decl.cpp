// Declarations: the translation unit, specifiers, declarators, parameters, structures, unions,
// enumerations, global, local and parameter declarations, function definitions and blocks.
#include "kcc/decl.h"

#include <cstring>
#include <string>
#include <vector>

#include "kcc/debugrec.h"
#include "kcc/driver.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/fnptr.h"
#include "kcc/init.h"
#include "kcc/dialect.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/simp.h"
#include "kcc/string.h"

namespace kcc {
namespace {

const CcBasicTypes& B() { return BasicTypes(); }

// Set by DefineFunction once the function's symbol is declared and null again when its definition
// has been read. ParseProgram frees the function arena when this is null at file level, so it must
// not stay set after a definition.
CcSymbol* g_cfunc = nullptr;
// Keeps the bank of the last function defined even after its definition ends; ResetDeclarations
// puts it back to -1.
int32_t g_cfuncBank = -1;
// The hidden pointer through which a function returns a structure or union. It stays null for
// other return types, and on targets with kTargetWantsCallB set.
CcSymbol* g_retv = nullptr;
const char* g_getConstName = "";
const char* g_pageName = "";
// The locals of the block being parsed.
List* g_autos = nullptr;
// Like g_autos, filled by DeclareLocal. CompoundStatement saves both lists, empties them for its
// own block and restores them at the end, so that an inner block's locals don't mix with the outer
// one's.
List* g_registers = nullptr;
int32_t g_regcount = 0;
// The vector-table entries this file defines.
std::vector<const char*> g_definedVectors;

// Stop sets: after a declaration the type starters, storage classes and identifiers; after a
// structure body the statement keywords and commas; after the members the statement keywords,
// type starters and '}'.
const char kDeclStop[] = {static_cast<char>(kTokChar), static_cast<char>(kTokStatic), static_cast<char>(kTokId), 0};
const char kFieldsStop[] = {static_cast<char>(kTokIf), static_cast<char>(kTokChar), static_cast<char>(kTokRBrace), 0};
const char kStructStop[] = {static_cast<char>(kTokIf), static_cast<char>(kTokComma), 0};
const char kParamStop[] = {static_cast<char>(kTokChar), static_cast<char>(kTokStatic), static_cast<char>(kTokIf),
                           static_cast<char>(kTokRParen), 0};
const char kEnumStop[] = {static_cast<char>(kTokId), static_cast<char>(kTokComma), static_cast<char>(kTokRBrace), 0};

// Goes by the symbol attached to the current token, so the answer holds until the next GetToken.
bool IsTypedefName() {
    return CurrentCode() == kTokId && Token().symbol != nullptr && Token().symbol->sclass == kClassTypedef;
}
bool IsTypeStart() { return TokenKind(CurrentCode()) == kTokChar || IsTypedefName(); }
bool IsStorageClass() { return TokenKind(CurrentCode()) == kTokStatic; }

// ---- specifiers ----

CcType* ParseFieldsOf(CcType* ty);
CcType* ParseEnumSpecifier();
CcType* StructSpecifier(int op);

// Collects the specifier words in whatever order they come, with one slot for each group of words
// that exclude one another, then works out the type from the filled slots. It stops at the first
// token that fits no slot and leaves it current for the declarator. A null sclass means that the
// context takes no storage class.
CcType* Specifiers(int* sclass) {
    int cls = 0, cons = 0, vol = 0, constant = 0, sign = 0, size = 0, type = 0;
    CcType* ty = nullptr;
    for (;;) {
        int t = CurrentCode();
        int* slot = nullptr;
        CcType* tt = nullptr;
        // The enum and structure parsers have already read past their last token. Reading once
        // more after them would lose the first token of the declarator.
        bool read = true;
        switch (t) {
        case kTokAuto:
        case kTokRegister:
            // The test of cls keeps a repeated word from being reported twice: the second one is
            // reported below as a clash.
            if (Level() <= kLevelGlobal && cls == 0) ErrorById(2002, 202, t);
            slot = sclass != nullptr ? &cls : nullptr;
            break;
        case kTokStatic:
        case kTokExtern:
        case kTokTypedef: slot = sclass != nullptr ? &cls : nullptr; break;
        case kTokConst: slot = &cons; break;
        case kTokVolatile: slot = &vol; break;
        case kTokConstant: slot = &constant; break;
        case kTokSigned:
        case kTokUnsigned: slot = &sign; break;
        // These three share a slot, so `long short` and `long long` are reported as clashes in the
        // same way as `short short`.
        case kTokLong:
        case kTokShort:
        case kTokBit: slot = &size; break;
        case kTokVoid: slot = &type; tt = B().voidType; break;
        case kTokChar: slot = &type; tt = B().charType; break;
        case kTokInt: slot = &type; tt = B().intType; break;
        case kTokFloat: slot = &type; tt = B().floatType; break;
        case kTokDouble: slot = &type; tt = B().doubleType; break;
        case kTokEnum:
            slot = &type;
            tt = ParseEnumSpecifier();
            read = false;
            break;
        case kTokStruct:
        case kTokUnion:
            slot = &type;
            tt = StructSpecifier(t);
            read = false;
            break;
        case kTokId:
            // A typedef name counts as the type while no type, sign or size word has come before
            // it. In `T T;` the second T therefore ends the loop and becomes the declared name,
            // and so does the T of `unsigned T;`.
            if (IsTypedefName() && type == 0 && sign == 0 && size == 0) {
                CcSymbol* p = Token().symbol;
                tt = p->type;
                // A qualified typedef of a structure completed after it: rebuilt from the
                // structure with its qualifiers.
                if (IsQualified(tt) && tt->type != nullptr && tt->size != tt->type->size) {
                    CcType* r = tt->type;
                    if (OpHasConst(tt->op)) r = Qualify(kTyConst, r);
                    if (OpHasVolatile(tt->op)) r = Qualify(kTyVolatile, r);
                    tt = r;
                }
                slot = &type;
                p->weight += ReferenceIncrement();
            }
            break;
        default: break;
        }
        // No slot means either a storage class that the caller doesn't collect, which is reported
        // and passed over so that the rest of the specifiers is still read, or the end of the
        // specifiers.
        if (slot == nullptr) {
            if (t == kTokAuto || t == kTokRegister || t == kTokStatic || t == kTokExtern || t == kTokTypedef) {
                // A storage class where none is collected (a member or a type name).
                ErrorById(2004, 204, t);
                GetToken();
                continue;
            }
            break;
        }
        // A bit takes neither a type word nor a sign, in either order: `bit int` is caught when
        // `int` arrives and finds size set, `int bit` when `bit` arrives and finds type set.
        bool bitClash = (slot == &type || slot == &sign) ? size == kTokBit
                        : (t == kTokBit && (type != 0 || sign != 0));
        // After a clash the earlier word stands. The later one is still read below, so the loop
        // moves on.
        if (*slot != 0 || bitClash) {
            ErrorById(2004, 204, t);
        } else {
            *slot = t;
            if (slot == &type) ty = tt;
        }
        if (read) GetToken();
    }
    if (sclass != nullptr) *sclass = cls;
    // The type defaults to int before the combinations are checked, which is what lets `unsigned
    // long` and plain `short` pass the next test. The warning is for a declaration with no sign or
    // size either, such as `static x;`, while `unsigned x;` and `extern x;` stay silent.
    if (type == 0) {
        type = kTokInt;
        ty = B().intType;
        if (sign == 0 && size == 0 && cls != kTokExtern) WarningById(2146, 448);
    }
    // Rejects pairs such as `short char`, `long float` and `unsigned double`; `long double`
    // passes. After the report a type is still chosen, so that parsing can go on.
    if ((size == kTokShort && type != kTokInt) || (size == kTokLong && type != kTokInt && type != kTokDouble) ||
        (sign != 0 && type != kTokInt && type != kTokChar))
        ErrorById(2005, 205);
    // `short` gives the int types themselves, so `short` and `int` declare the same type here.
    // Plain `char` keeps charType, while `signed char` gets signedCharType.
    if (type == kTokChar && sign != 0)
        ty = sign == kTokUnsigned ? B().unsignedCharType : B().signedCharType;
    else if (size == kTokBit)
        ty = B().bitType;
    else if (size == kTokShort)
        ty = sign == kTokUnsigned ? B().unsignedType : B().intType;
    else if (size == kTokLong && type == kTokDouble)
        ty = B().longDoubleType;
    else if (size == kTokLong)
        ty = sign == kTokUnsigned ? B().unsignedLongType : B().longType;
    else if (sign == kTokUnsigned && type == kTokInt)
        ty = B().unsignedType;
    if (ty == nullptr) ty = B().intType;
    if (cons != 0) {
        if (IsBitType(ty)) ErrorById(2113, 413);
        ty = Qualify(kTyConst, ty);
    }
    // At most one of the three errors is given, and the qualifier is applied even then, so
    // ContainsConstant still sees the declaration as one of a `constant` object. A legal element
    // is a two-byte int or unsigned.
    if (constant != 0) {
        if (!TargetHasTablePointers())
            ErrorById(6019, 1019);  // the one-bank and banked version-1 code reads no program words
        else if (IsBitType(ty))
            ErrorById(2113, 413);
        else if (!(IsIntOrUnsigned(ty) && Unqual(ty)->size == 2))
            ErrorById(4060, 761, ty);
        ty = Qualify(kTyConstant, ty);
    }
    if (vol != 0) ty = Qualify(kTyVolatile, ty);
    return ty;
}

// ---- structures, unions and enumerations ----

// The keyword is the current token: reads it and the tag after it ("" when none).
const char* ReadTag(CcSourcePos* pos) {
    GetToken();
    *pos = CurrentPosition();
    const char* tag = "";
    if (CurrentCode() == kTokId) {
        tag = Token().text;
        GetToken();
    }
    return tag;
}

// Handles three forms: a tag with a body makes a new type, a known tag of the same kind gives the
// existing type, and the rest makes a type with no members yet. The token code in op is also used
// as the type operator, for NewStruct and in the comparison with the found type. The result can be
// used even after an error.
CcType* StructSpecifier(int op) {
    CcSourcePos pos;
    const char* tag = ReadTag(&pos);
    CcType* ty;
    CcSymbol* p;
    if (CurrentCode() == kTokLBrace) {
        ty = NewStruct(op, tag);
        ty->sym->src = pos;
        ty->sym->Set(kSymDefined);
        GetToken();
        if (IsTypeStart())
            ParseFieldsOf(ty);
        else
            ErrorById(2022, 222, op);
        Test(kTokRBrace, kStructStop);
    } else if (tag[0] != '\0' && (p = LookupSymbol(tag, Tables().types)) != nullptr && p->type != nullptr &&
               p->type->op == op) {
        ty = p->type;
        // `struct s;` alone in an inner scope declares a new structure that hides the outer one.
        // Without this case later uses of the tag in the block would still mean the outer type.
        if (CurrentCode() == kTokSemi && p->scope < Level()) ty = NewStruct(op, tag);
    } else {
        if (tag[0] == '\0') ErrorById(2023, 223, op);
        ty = NewStruct(op, tag);
    }
    return ty;
}

// Reads member declarations until a token that can't start a type, then lays the structure out.
// The layout comes last because it needs the full member list.
CcType* ParseFieldsOf(CcType* ty) {
    while (IsTypeStart()) {
        // A member has no bit of its own to live in; the declaration is still read.
        if (CurrentCode() == kTokBit) ErrorById(2118, 419);
        CcType* ty1 = Specifiers(nullptr);
        for (;;) {
            const char* id = nullptr;
            CcType* fty = ParseDeclarator(ty1, &id, nullptr, false);
            // An unnamed bit-field such as `int : 3` comes here with id null, since Declarator1
            // returns at the ':' without reading anything.
            if (CurrentCode() == kTokColon) {
                GetToken();
                int32_t width = IntegerConstantExpression(0, 0);
                AddMember(ty, id, fty, true, width);
            } else {
                AddMember(ty, id, fty, false, 0);
            }
            if (CurrentCode() != kTokComma) break;
            GetToken();
        }
        Test(kTokSemi, kFieldsStop);
    }
    LayoutStruct(ty);
    return ty;
}

// Without a body the tag must name an enumeration that is already known. With one, a new type is
// made and its constants are installed as identifiers of the current scope, not as members of the
// type.
CcType* ParseEnumSpecifier() {
    CcSourcePos pos;
    const char* tag = ReadTag(&pos);
    if (CurrentCode() != kTokLBrace) {
        CcSymbol* p = tag[0] != '\0' ? LookupSymbol(tag, Tables().types) : nullptr;
        if (p != nullptr && p->type != nullptr && p->type->op == kTyEnum) {
            if (CurrentCode() == kTokSemi) ErrorById(2009, 209);
            return p->type;
        }
        // The unknown enumeration is given int's size and alignment, so that variables declared
        // with it have a size and cause no further errors.
        ErrorById(2039, 240, tag);
        CcType* ty = NewStruct(kTyEnum, tag);
        ty->type = B().intType;
        ty->size = B().intType->size;
        ty->align = B().intType->align;
        return ty;
    }
    CcType* ty = NewStruct(kTyEnum, tag);
    ty->sym->src = pos;
    ty->sym->Set(kSymDefined);
    GetToken();
    List* list = nullptr;
    // One below the first value: a first constant with no `=` gets 0, and after `A = 5` the next
    // one gets 6.
    int32_t k = -1;
    const int32_t imin = LimitsOf(B().intType).min.i, imax = LimitsOf(B().intType).max.i;
    if (CurrentCode() != kTokId) ErrorById(2037, 237);
    while (CurrentCode() == kTokId) {
        const char* id = Token().text;
        CcSourcePos s = CurrentPosition();
        CcSymbol* old = LookupIdentifier(id, Tables().identifiers);
        if (old != nullptr && old->scope == Level()) ErrorById(2011, 211, id, old->src);
        GetToken();
        if (CurrentCode() == kTokAssign) {
            GetToken();
            // Evaluated as a long, so that a value outside int's range arrives whole and can be
            // reported, then cut to the nearest limit. With a one-byte int, 300 would become 127.
            int32_t v = LongConstantExpression(0, 0);
            if (v < imin) {
                ErrorById(2038, 238, id);
                v = imin;
            } else if (v > imax) {
                ErrorById(2038, 239, id);
                v = imax;
            }
            k = v;
        } else {
            if (k == imax) ErrorById(2038, 239, id);
            k++;
        }
        // Constants declared below the local level go to the permanent arena. Those of a block go
        // to the function arena, which ParseProgram frees after the definition.
        CcSymbol* p = InstallSymbol(id, &Tables().identifiers, Level(), Level() < kLevelLocal ? kPermArena : kFuncArena);
        p->src = s;
        p->type = ty;
        p->sclass = kClassEnum;
        p->value.i = k;
        list = Append(p, list);
        if (CurrentCode() != kTokComma) break;
        GetToken();
        // Lets a comma stand before the closing brace, as in `{A, B,}`.
        if (CurrentCode() == kTokRBrace) break;
        if (CurrentCode() != kTokId) ErrorById(2037, 237);
    }
    Test(kTokRBrace, kEnumStop);
    CcType* it = k > -128 && k < 127 ? B().charType : B().intType;
    ty->type = it;
    ty->size = it->size;
    ty->align = it->align;
    ty->sym->enumConstants = reinterpret_cast<CcSymbol**>(ListToArray(&list, kPermArena));
    return ty;
}

// ---- declarators ----

struct DNode {
    int op = 0;  // POINTER, FUNCTION, ARRAY, CONST, VOLATILE
    DNode* inner = nullptr;
    // The element count of an array node, 0 for empty brackets.
    int32_t count = 0;
    // The parameter types of a function node, ended by null. It is null itself for an old-style
    // list, but an empty array for `(void)`.
    CcType** proto = nullptr;
    bool oldStyle = false;
};

// Nodes live in the statement arena, which ParseProgram frees after each outer declaration without
// running destructors. They must not own anything that needs one, nor be kept in a type or symbol.
DNode* NewDNode(int op, DNode* inner) {
    DNode* n = new (Allocate(sizeof(DNode), kStmtArena)) DNode();
    n->op = op;
    n->inner = inner;
    return n;
}

CcSymbol** Parameters(DNode* fn);

// Closes the scopes that EnterParams opened, for a parameter list that turns out not to belong to
// a definition. A first parameter still without kSymDefined came from an old-style list of bare
// names, as in `int f(a, b);`, which is allowed in definitions alone.
void ExitParams(CcSymbol** params) {
    if (params != nullptr && params[0] != nullptr && !params[0]->Has(kSymDefined)) ErrorById(2020, 220);
    if (Level() > kLevelParam) ExitScope();
    ExitScope();
}

// A list nested inside another one, or inside a function, opens two scopes where an outermost one
// opens one. ExitParams makes the same test on the level, so the two must be changed together.
void EnterParams() {
    EnterScope();
    if (Level() > kLevelParam) EnterScope();
}

// Builds a chain whose head applies to the base type first and whose inner links lead towards the
// name. `*a[3]` gives pointer, then array, and so an array of three pointers; `(*p)[3]` gives
// array, then pointer, and so a pointer to an array. ParseDeclarator walks the chain and makes the
// types.
DNode* Declarator1(const char** id, CcSymbol*** params, bool abstract) {
    DNode* ty = nullptr;
    switch (CurrentCode()) {
    case kTokId:
        if (id != nullptr)
            *id = Token().text;
        else
            ErrorById(2015, 215, Token().text);
        GetToken();
        break;
    case kTokStar: {
        GetToken();
        if (CurrentCode() == kTokConst || CurrentCode() == kTokVolatile) {
            // The qualifiers after a '*' belong to the pointer. They are placed between the
            // pointer node and the rest of the chain, so ParseDeclarator makes the pointer first
            // and qualifies it next: `* const p` is a constant pointer, not a pointer to a
            // constant.
            DNode* outer = NewDNode(CurrentCode(), nullptr);
            DNode* first = outer;
            while (GetToken() == kTokConst || CurrentCode() == kTokVolatile) outer = NewDNode(CurrentCode(), outer);
            first->inner = Declarator1(id, params, abstract);
            ty = outer;
        } else {
            ty = Declarator1(id, params, abstract);
        }
        ty = NewDNode(kTyPointer, ty);
        break;
    }
    case kTokLParen:
        GetToken();
        // In a type name a parenthesis either groups, as in `int (*)(char)`, or starts a parameter
        // list, as in `int (char)` and `int ()`. A type, `register` or ')' after it means a
        // parameter list, so with T a typedef name `int (T)` is a function taking a T.
        if (abstract && (CurrentCode() == kTokRegister || IsTypeStart() || CurrentCode() == kTokRParen)) {
            ty = NewDNode(kTyFunction, ty);
            EnterParams();
            ExitParams(Parameters(ty));
        } else {
            ty = Declarator1(id, params, abstract);
            Expect(kTokRParen);
            if (abstract && ty == nullptr && (id == nullptr || *id == nullptr)) return NewDNode(kTyFunction, nullptr);
        }
        break;
    case kTokLBracket: break;
    default: return ty;
    }
    // Each suffix wraps the chain read so far, so the last one is applied to the base first. For
    // `a[2][3]` the 3 makes an array of the base type and the 2 then makes an array of those.
    while (CurrentCode() == kTokLParen || CurrentCode() == kTokLBracket) {
        if (CurrentCode() == kTokLParen) {
            GetToken();
            ty = NewDNode(kTyFunction, ty);
            EnterParams();
            CcSymbol** args = Parameters(ty);
            // The first list read is the one nearest the name, so in `int (*f(int a))(char)` the
            // caller gets the list with `a`. Its scope stays open, because a function body may
            // follow; the caller must close it with ExitParams if none does. Later lists are
            // closed at once.
            if (params != nullptr && *params == nullptr)
                *params = args;
            else
                ExitParams(args);
        } else {
            GetToken();
            int32_t n = 0;
            if (TokenKind(CurrentCode()) == kTokId) {
                // Computed wide, as C says: the one-byte int of the one-bank chips would cut 300 to 44.
                n = LongConstantExpression(kTokRBracket, 1);
                // A size of 1 takes the place of a bad one, so the array isn't mistaken for one
                // with empty brackets, whose count is 0.
                if (n <= 0) {
                    ErrorById(2016, 216, n);
                    n = 1;
                }
            } else {
                Expect(kTokRBracket);
            }
            ty = NewDNode(kTyArray, ty);
            ty->count = n;
        }
    }
    return ty;
}

// Reads a list after its '(' and past its ')'. A list that starts with a type or storage class is
// a prototype; a list of bare names, or an empty one, is old-style. The caller must have opened
// the parameter scope, since DeclareParam installs the names at the current level.
CcSymbol** Parameters(DNode* fn) {
    List* list = nullptr;
    CcSymbol** params;
    if (IsTypeStart() || CurrentCode() == kTokRegister || IsStorageClass()) {
        int32_t n = 0;
        CcType* ty1 = nullptr;
        static CcSymbol sentinel;
        bool variadic = false;
        for (;;) {
            // The ellipsis is accepted after at least one parameter, so a list of `...` alone ends
            // in the error below.
            if (ty1 != nullptr && CurrentCode() == kTokEllipsis) {
                if (ty1 == B().voidType) ErrorById(2017, 217);
                variadic = true;
                GetToken();
                break;
            }
            if (!IsTypeStart() && CurrentCode() != kTokRegister) ErrorById(2018, 218);
            n++;
            int sclass = 0;
            CcSourcePos pos = CurrentPosition();
            const char* id = nullptr;
            CcType* ty = ParseDeclarator(Specifiers(&sclass), &id, nullptr, true);
            // `void` may stand only as the sole, unnamed parameter. This catches `(void x)`,
            // `(int, void)` and the parameter after the void in `(void, int)`.
            if ((ty == B().voidType && (ty1 != nullptr || id != nullptr)) || ty1 == B().voidType) ErrorById(2017, 217);
            // An unnamed parameter is given its position as its name, "1", "2" and so on. No C
            // identifier starts with a digit, so IsUnnamed can tell these names from real ones.
            if (id == nullptr) id = InternDecimal(n);
            // A lone `void` isn't added, which leaves the list empty and makes the prototype an
            // array that holds just its terminator.
            if (ty != B().voidType) list = Append(DeclareParam(sclass, id, ty, pos), list);
            if (ty1 == nullptr) ty1 = ty;
            if (CurrentCode() != kTokComma) break;
            GetToken();
        }
        int32_t count = ListLength(list);
        params = reinterpret_cast<CcSymbol**>(ListToArray(&list, kFuncArena));
        // The type array goes to the permanent arena because the function's type outlives the
        // declaration, unlike the parameter symbols. An ellipsis is recorded as a void after the
        // last parameter: `(char *s, ...)` gives char pointer, void, null, which is why two extra
        // places are taken.
        CcType** proto = static_cast<CcType**>(AllocateArray(count + (variadic ? 2 : 1), sizeof(CcType*), kPermArena));
        int32_t i = 0;
        for (; params[i] != nullptr; i++) proto[i] = params[i]->type;
        if (variadic) {
            if (sentinel.type == nullptr || sentinel.type != B().voidType) {
                sentinel.type = B().voidType;
                sentinel.Set(kSymDefined);
            }
            proto[i++] = B().voidType;
        }
        proto[i] = nullptr;
        fn->proto = proto;
        fn->oldStyle = false;
    } else {
        if (CurrentCode() == kTokId)
            for (;;) {
                if (CurrentCode() != kTokId) {
                    ErrorById(2019, 219);
                    break;
                }
                CcSymbol* p = DeclareParam(0, Token().text, B().intType, CurrentPosition());
                // Marks the name as listed but not yet declared. DefineFunction makes such a
                // parameter an int if no declaration follows, and ExitParams reports it when there
                // is no function body.
                p->Clear(kSymDefined);
                list = Append(p, list);
                GetToken();
                if (CurrentCode() != kTokComma) break;
                GetToken();
            }
        params = reinterpret_cast<CcSymbol**>(ListToArray(&list, kFuncArena));
        fn->proto = nullptr;
        fn->oldStyle = true;
    }
    // After the error, skipping to a '{' or another stop token lets a function body that follows a
    // bad list still be parsed.
    if (CurrentCode() != kTokRParen) {
        Expect(kTokRParen);
        SkipTo(kTokLBrace, kParamStop);
    }
    if (CurrentCode() == kTokRParen) GetToken();
    return params;
}

// ---- declarations ----

bool HasName(const CcType* t) { return t != nullptr && t->sym != nullptr && t->sym->name != nullptr &&
                                       !(t->sym->name[0] >= '0' && t->sym->name[0] <= '9'); }

bool IsUnnamed(const char* id) { return id != nullptr && id[0] >= '0' && id[0] <= '9'; }

void SkipToSemicolon() {
    while (CurrentCode() != kTokSemi && CurrentCode() != kTokEoi) GetToken();
}

// The address given with '@' after a declarator, or -1.
int32_t TakeAddress() {
    // The address comes as the value of the '@' token itself, so one GetToken passes both.
    // Marks().hasAddress is cleared on both paths, so that it can't carry over to the next
    // declarator.
    if (CurrentCode() != kTokAt) {
        Marks().hasAddress = false;
        return -1;
    }
    int32_t a = static_cast<int32_t>(Token().intValue);
    Marks().hasAddress = false;
    GetToken();
    return a;
}

// Called for each symbol declared between an old-style list and the body: it puts the declared
// symbol in place of the bare name in the callee list. A declaration of a name that isn't in the
// list is an error.
void OldParam(CcSymbol* p, void* closure) {
    CcSymbol** callee = static_cast<CcSymbol**>(closure);
    // Names are compared by pointer, which relies on equal spellings sharing one interned string.
    for (int32_t i = 0; callee[i] != nullptr; i++)
        if (p->name == callee[i]->name) {
            callee[i] = p;
            return;
        }
    ErrorById(2034, 234, p->name);
}

// The reference checks of a scope's symbols when it closes.
void CheckReference(CcSymbol* p, void*) {
    if (p->scope >= kLevelParam && (IsVolatileQ(p->type) || IsFunction(p->type))) p->Set(kSymAddressed);
    // A block's `extern` symbol goes when its scope closes, so its reference weight is added to
    // the entry for the whole file first.
    if (p->scope > kLevelParam && p->sclass == kClassExtern) {
        if (CcSymbol* q = LookupSymbol(p->name, Tables().externals)) q->weight += p->weight;
    }
}

void CheckLabel(CcSymbol* p, void*) {
    if (!p->Has(kSymDefined)) ErrorById(2036, 236, p->name);
}

// Makes the caller's view of the parameters: copies with the types in which the arguments are
// passed, while the callee's symbols keep their declared types. For an old-style function every
// type is promoted, otherwise the int and unsigned ones are. If proto is given it receives the
// promoted types, and the caller of this function must end it with null.
CcSymbol** CopyParams(CcSymbol** callee, int32_t n, bool promoteAll, CcType** proto) {
    CcSymbol** caller = static_cast<CcSymbol**>(AllocateArray(n + 1, sizeof(CcSymbol*), kFuncArena));
    for (int32_t i = 0; i < n; i++) {
        CcSymbol* q = new (Allocate(sizeof(CcSymbol), kFuncArena)) CcSymbol(*callee[i]);
        q->sclass = kClassAuto;
        if (promoteAll || IsIntOrUnsigned(q->type)) q->type = Promote(q->type);
        if (proto != nullptr) proto[i] = q->type;
        caller[i] = q;
    }
    caller[n] = nullptr;
    return caller;
}

void DefineFunction(int sclass, const char* id, CcType* ty, CcSymbol** params, const CcSourcePos& pos) {
    if (DebugOutput()) OutPrint("#line %d \"%s\"\n", CurrentPosition().line, CurrentPosition().file);
    // Popped at the end of the CompoundStatement call that reads the body, not in this function.
    PushDebugScope();
    CcType* rty = ReturnType(ty);
    if (IsStructOrUnion(rty) && Unqual(rty)->size == 0) ErrorById(2030, 230, rty);
    int32_t n = 0;
    while (params != nullptr && params[n] != nullptr) n++;
    CcSymbol** callee = params != nullptr ? params : static_cast<CcSymbol**>(AllocateArray(1, sizeof(CcSymbol*), kFuncArena));
    CcSymbol** caller;
    if (Unqual(ty)->oldStyle) {
        // ParseDeclaration closed the scope that held the bare names. This one starts empty, so
        // the walk below meets declared parameters, not the placeholders.
        EnterScope();
        while (IsTypeStart() || IsStorageClass()) ParseDeclaration(DeclareParam);
        ForEachSymbol(Tables().identifiers, kLevelParam, OldParam, callee);
        for (int32_t i = 0; i < n; i++)
            if (!callee[i]->Has(kSymDefined)) callee[i] = DeclareParam(0, callee[i]->name, B().intType, callee[i]->src);
        CcSymbol* old = LookupIdentifier(id, Tables().identifiers);
        // An old-style definition after a prototype must agree with it once its parameter types
        // are promoted.
        if (old != nullptr && old->scope == kLevelGlobal && IsFunction(old->type) && Unqual(old->type)->proto != nullptr) {
            CcType** proto = Unqual(old->type)->proto;
            int32_t i = 0;
            for (; proto[i] != nullptr && i < n && proto[i] != B().voidType; i++) {
                CcType* pt = Unqual(proto[i]);
                CcType* at = Unqual(callee[i]->type);
                if (IsEnum(pt) && !IsEnum(at)) WarningById(4013, 713, proto[i], callee[i]->type);
                else if (!EqualTypes(Promote(callee[i]->type), proto[i], true)) break;
            }
            // The void that stands for an ellipsis ends the comparison without an error, provided
            // the parameter counts match. Against `(char *, ...)` a definition with two parameters
            // stops at i = 1, and since 1 < 2 it is reported.
            bool variadic = proto[i] != nullptr && proto[i] == B().voidType && i > 0;
            if ((proto[i] != nullptr && !variadic) || i < n) ErrorById(2031, 231, id);
        }
        CcType** proto = static_cast<CcType**>(AllocateArray(n + 1, sizeof(CcType*), kPermArena));
        caller = CopyParams(callee, n, true, proto);
        proto[n] = nullptr;
        // The type is rebuilt from the promoted parameter types, so it describes how arguments
        // arrive and not how the parameters were declared.
        ty = FunctionType(rty, proto, true);
    } else {
        caller = CopyParams(callee, n, false, nullptr);
        for (int32_t i = 0; i < n; i++) {
            // Declared before the function's scope opened, the parameters belong to it all the same.
            caller[i]->debugscope = CurrentDebugScope() != nullptr ? CurrentDebugScope()->number : 0;
            callee[i]->debugscope = caller[i]->debugscope;
            if (IsUnnamed(callee[i]->name)) ErrorById(2032, 232, i + 1, id);
        }
    }
    for (int32_t i = 0; i < n; i++)
        if (callee[i]->type == nullptr || callee[i]->type->size == 0) {
            ErrorById(2033, 233, callee[i]->type, callee[i]->name);
            // Both lists are changed together, so that the caller's and the callee's views of the
            // parameter still agree after the error.
            callee[i]->type = caller[i]->type = B().intType;
        }
    CcSymbol* old = LookupSymbol(id, Tables().globals);
    // This must come before kSymDefined is set below, or the function would be reported as a
    // second definition of itself.
    if (old != nullptr && IsFunction(old->type) && old->Has(kSymDefined)) ErrorById(2012, 212, id, old->src);
    CcSymbol* f = DeclareGlobal(sclass, id, ty, pos);
    g_cfunc = f;
    f->exitLabel = NewLabelNumbers(1);
    f->params = callee;
    f->bodyPos = CurrentPosition();
    f->callCount = 0;
    f->Set(kSymDefined);
    // A function named as a vector entry takes no parameters and returns nothing. It is recorded
    // so that VectorDefined can tell which entries have a body in this file.
    for (const PlacedFunction& v : Pragmas().vectors)
        if (v.name == f->name) {
            f->placement = 2;
            if (n > 0) ErrorById(2120, 421);
            if (!IsVoid(rty)) ErrorById(2121, 422);
            g_definedVectors.push_back(f->name);
        }
    // This comes after the vector loop, so a function named in both lists ends with placement 4.
    for (const PlacedFunction& v : Pragmas().functions)
        if (v.name == f->name) f->placement = 4;
    if (Pragmas().romBank0) {
        AddBankName(0, f->name);
        f->bank = 0;
    } else {
        f->bank = FindBankOf(f->name);
    }
    g_cfuncBank = f->bank;
    // Labels, reference increment, code list and result pointer start afresh here, before the body
    // is parsed, so that nothing from the previous function reaches this one.
    NewLabelTable();
    StatementLabels() = NewTable(nullptr, kLevelLabels);
    SetReferenceIncrement(1.0f);
    ResetCodeList();
    g_retv = nullptr;
    if (IsStructOrUnion(rty) && !TargetFlag(kTargetWantsCallB)) {
        g_retv = GeneratedSymbol(kClassAuto, PointerTo(rty), kLevelParam);
        g_retv->Set(kSymDefined);
    }
    CompoundStatement(0, nullptr, 0);
    {
        // Looks back past the entries below kCodeLabel for the last one that counts. Unless it is
        // a jump or a switch, control can run off the end of the body, so a return is added, with
        // a warning when the function should give a value.
        CcCode* cp = CodeEnd();
        while (cp != nullptr && cp->kind < kCodeLabel) cp = cp->prev;
        if (cp != nullptr && cp->kind != kCodeJump && cp->kind != kCodeSwitch) {
            if (!IsVoid(rty)) WarningById(4015, 716);
            ReturnCode(nullptr);
        }
    }
    // Comes after the added return, so the label marks the end of all the body's code.
    DefineLabel(f->exitLabel);
    FlushTree(nullptr, 0, 0);
    ExitScope();  // the body's level
    ForEachSymbol(Tables().identifiers, kLevelParam, CheckReference, nullptr);
    // The hidden pointer is put in front of both lists once the body is parsed. Until then n and
    // the indexes count the declared parameters alone, which the checks above depend on.
    if (g_retv != nullptr) {
        auto prepend = [](CcSymbol** list, int32_t count, CcSymbol* first) {
            // Two extra places: one for the new first entry and one for the terminator, which the
            // loop copies by running up to and including count. Two parameters need four places.
            CcSymbol** out = static_cast<CcSymbol**>(AllocateArray(count + 2, sizeof(CcSymbol*), kFuncArena));
            out[0] = first;
            for (int32_t i = 0; i <= count; i++) out[i + 1] = list[i];
            return out;
        };
        caller = prepend(caller, n, g_retv);
        callee = prepend(callee, n, g_retv);
    }
    // Must run after the body is complete and before the parameter scope and f->params go. The
    // weights, the call count and the locals of each block are settled by now.
    if (Target() != nullptr && Target()->function != nullptr) Target()->function(f, caller, callee, f->callCount);
    // A `goto` may come before its label, so a missing label can't be known until the whole body
    // has been read.
    ForEachSymbol(StatementLabels(), kLevelLabels, CheckLabel, nullptr);
    ExitScope();  // the parameters
    FlushFunctionRomTable();
    // Reading past the closing brace reads the directive lines after it, which stand outside.
    Pragmas().inFunction = false;
    Expect(kTokRBrace);
    // The parameter symbols lived in the function arena, which goes after the definition.
    f->params = nullptr;
    g_cfunc = nullptr;
    g_retv = nullptr;
}

void TypedefName(const char* id, CcType* ty, const CcSourcePos& pos) {
    CcSymbol* p = LookupIdentifier(id, Tables().identifiers);
    // A second typedef of a name in the same scope is an error even when the types agree. In an
    // inner scope the new name hides the outer one.
    if (p != nullptr && p->scope == Level()) ErrorById(2008, 208, id);
    p = InstallSymbol(id, &Tables().identifiers, Level(), Level() < kLevelLocal ? kPermArena : kFuncArena);
    p->type = ty;
    p->sclass = kClassTypedef;
    p->src = pos;
}

std::string TableBaseName() {
    // The base name of the compiler's input file: the preprocessed source.
    std::string f = Settings().preprocessed;
    if (f.empty()) f = Input().file != nullptr ? Input().file : "";
    std::string base = PlainBaseName(f);
    if (base.size() > 20) base.resize(20);
    return base;
}

} // namespace

CcSymbol* CurrentFunction() { return g_cfunc; }
void SetCurrentFunction(CcSymbol* f) { g_cfunc = f; }
int32_t CurrentFunctionBank() { return g_cfuncBank; }
bool InFunctionDefinition() { return Pragmas().inFunction; }
CcSymbol* ResultPointer() { return g_retv; }
const char* GetConstName() { return g_getConstName; }
const char* PageName() { return g_pageName; }

// Follows the chain of types through pointers and arrays, so `const char *p` counts although p
// itself can change. The callers that must tell the two apart test the type further. The guard
// ends the walk after 1000 links.
bool ContainsConstLike(const CcType* t) {
    for (int guard = 0; t != nullptr && guard < 1000; guard++, t = t->type)
        if (IsConstLike(t)) return true;
    return false;
}

// Looks through at most two array levels, which matches the limit of two dimensions that
// ParseDeclarator sets.
bool IsArrayOfConstLikeElements(const CcType* t) {
    if (!IsArray(t)) return false;
    const CcType* e = Unqual(t)->type;
    if (IsArray(e)) e = Unqual(e)->type;
    return IsConstLike(e);
}

CcType* ParseSpecifiers(int* sclass) { return Specifiers(sclass); }

// Applies the chain from Declarator1 to the base type, head first. For `int *a[3]` the base goes
// from int to pointer to int to array of three pointers. With empty brackets the count is 0 and
// the array has no size until an initializer or a later declaration gives one.
CcType* ParseDeclarator(CcType* base, const char** id, CcSymbol*** params, bool abstract) {
    DNode* ty = Declarator1(id, params, abstract);
    int arrays = 0;
    for (; ty != nullptr; ty = ty->inner) {
        switch (ty->op) {
        case kTyPointer:
            if (IsBitType(base)) ErrorById(2116, 417);
            base = PointerTo(base);
            break;
        case kTyFunction: base = FunctionType(base, ty->proto, ty->oldStyle); break;
        case kTyArray:
            if (IsBitType(base)) ErrorById(2133, 434);
            // Tested with == so that an array of four or more dimensions is reported once.
            if (++arrays == 3) ErrorById(4061, 762);
            base = ArrayOf(base, ty->count, 0);
            break;
        // These nodes hold the token code of the qualifier, which is handed to Qualify as the type
        // operator as it stands.
        case kTokConst:
        case kTokVolatile: base = Qualify(ty->op, base); break;
        default: break;
        }
    }
    return base;
}

CcType* ParseTypeName() {
    CcType* ty = Specifiers(nullptr);
    // With no id to fill, Declarator1 reports a name found here. A type name followed by another
    // token, such as the ')' of a cast, is the specifiers alone.
    if (CurrentCode() == kTokLParen || CurrentCode() == kTokStar || CurrentCode() == kTokLBracket)
        ty = ParseDeclarator(ty, nullptr, nullptr, true);
    return ty;
}

// Reads one declaration and hands each declared name to `declare`, which is DeclareGlobal,
// DeclareLocal or DeclareParam depending on the caller. Typedefs are handled here. At file level
// it also recognises a function definition and passes it to DefineFunction.
void ParseDeclaration(DeclareOperation declare) {
    CcSourcePos pos = CurrentPosition();
    int sclass = 0;
    CcType* ty1 = Specifiers(&sclass);
    // The marks are set before the declarators are read and cleared after the last one, so they
    // cover the addresses and initial values of the whole declaration.
    Marks().constant = ContainsConstant(ty1);
    Marks().local = Level() >= kLevelParam && sclass != kClassStatic && sclass != kClassExtern;
    int t = CurrentCode();
    if (t == kTokId || t == kTokStar || t == kTokLParen || t == kTokLBracket) {
        const char* id = nullptr;
        pos = CurrentPosition();
        CcType* ty;
        // Function definitions are possible at file level alone, so just this branch asks for the
        // parameter list, whose scope then stays open.
        if (Level() == kLevelGlobal) {
            CcSymbol** params = nullptr;
            ty = ParseDeclarator(ty1, &id, &params, false);
            int u = CurrentCode();
            // A '{' starts the body; a type or a storage class other than typedef starts the
            // parameter declarations of an old-style function. Other tokens, such as ';' or ',',
            // make it a plain declaration.
            if (params != nullptr && id != nullptr && IsFunction(ty) &&
                (u == kTokLBrace || IsTypeStart() || (IsStorageClass() && u != kTokTypedef))) {
                if (sclass == kClassTypedef) {
                    ErrorById(2006, 206);
                    sclass = kClassExtern;
                }
                // Drops the scope with the undeclared names; DefineFunction opens a new one for
                // the real declarations.
                if (Unqual(ty)->oldStyle) ExitScope();
                FlushRomTable();
                Marks() = DeclMarks{};
                Pragmas().inFunction = true;
                DefineFunction(sclass, id, ty, params, pos);
                Pragmas().inFunction = false;
                // A definition ends with its '}', which has been read, so it must not reach the
                // test for a semicolon below.
                return;
            }
            // The parameter scope has to be closed before the name is declared, because
            // TypedefName installs at the current level.
            if (params != nullptr) ExitParams(params);
        } else {
            ty = ParseDeclarator(ty1, &id, nullptr, false);
        }
        for (;;) {
            if (id == nullptr) {
                ErrorById(2007, 207);
                TakeAddress();
            } else if (sclass == kClassTypedef) {
                TypedefName(id, ty, pos);
                TakeAddress();
            } else {
                declare(sclass, id, ty, pos);
            }
            if (CurrentCode() != kTokComma) break;
            GetToken();
            id = nullptr;
            pos = CurrentPosition();
            // Starts again from ty1, not from the previous declarator's type: in `int *a, b;` b is
            // a plain int.
            ty = ParseDeclarator(ty1, &id, nullptr, false);
        }
    } else if (ty1 == nullptr || !(IsEnum(ty1) || (IsStructOrUnion(ty1) && HasName(Unqual(ty1))))) {
        // A declaration without a name must at least declare an enumeration or a tagged structure
        // or union. `int;` and `struct { int a; };` are reported.
        ErrorById(2009, 209);
        Marks().hasAddress = false;
    }
    Marks().constant = Marks().local = false;
    Test(kTokSemi, kDeclStop);
}

// Installs one parameter at the current level. A parameter of function or array type becomes a
// pointer first, as in C, so the prototype built from these symbols holds the pointer types.
CcSymbol* DeclareParam(int sclass, const char* id, CcType* ty, const CcSourcePos& pos) {
    if (IsFunction(ty))
        ty = PointerTo(ty);
    else if (IsArray(ty))
        ty = ArrayToPointer(ty);
    // The name in the messages: " name'", or the piece "' parameter" for an unnamed one.
    std::string second = IsUnnamed(id) ? LoadMessageText(2009) : FormatToString(" %s'", MakeFmtArgs(id));
    if (sclass == 0) {
        sclass = kClassAuto;
    } else if (sclass != kClassRegister) {
        ErrorById(2010, 210, sclass, ty, second);
        sclass = kClassAuto;
    } else if (IsVolatileQ(ty) || IsStructOrUnion(ty)) {
        WarningById(4008, 708, ty, second);
        sclass = kClassAuto;
    }
    CcSymbol* p = LookupIdentifier(id, Tables().identifiers);
    // A bare name from an old-style list has no kSymDefined, so it doesn't count as a duplicate.
    if (p != nullptr && p->scope == Level() && p->Has(kSymDefined))
        ErrorById(2011, 211, id, p->src);
    p = InstallSymbol(id, &Tables().identifiers, Level(), kFuncArena);
    p->sclass = sclass;
    p->src = pos;
    p->type = ty;
    p->Set(kSymDefined);
    TakeAddress();
    if (CurrentCode() == kTokAssign) {
        ErrorById(2021, 221, id);
        // The value is parsed and dropped, so that the next token is the ',' or ')' the caller
        // expects.
        GetToken();
        ParseAssignment(0);
    }
    return p;
}

// Declares a name at file level or merges it with an earlier declaration, then settles its bank
// and reads its initial value if there is one. The caller has left the token after the declarator
// current: '@', '=', ',', ';' or the start of a function body.
CcSymbol* DeclareGlobal(int sclass, const char* id, CcType* ty, const CcSourcePos& pos) {
    if (sclass == 0) {
        sclass = kClassAuto;
    } else if (sclass != kClassExtern && sclass != kClassStatic) {
        ErrorById(2010, 210, sclass, ty, FormatToString(" %s'", MakeFmtArgs(id)));
        sclass = kClassAuto;
    }
    int32_t bank = -1;
    // With one-byte pointers there is one RAM bank, and a bit variable may be anywhere in it.
    const bool oneRamBank = B().voidPointerType != nullptr && B().voidPointerType->size == 1;
    if (Pragmas().ramBank0)
        bank = 0;
    else if (IsBitType(ty) && !oneRamBank)
        ErrorById(2114, 414, id);
    // A local's or an argument's cell of the same name keeps its storage; the global gets its own.
    CcSymbol* p = LookupIdentifier(id, Tables().identifiers);
    if (p != nullptr && p->scope == kLevelGlobal) {
        if (p->sclass != kClassTypedef && EqualTypes(ty, p->type, true)) {
            // The two declarations are combined, so that `extern char t[]; char t[8];` keeps the
            // size whichever comes first.
            ty = CompositeType(ty, p->type);
        } else {
            ErrorById(2011, 211, p->name, p->src);
            p->owner = nullptr;
        }
        if (!IsFunction(ty) && p->Has(kSymDefined) && CurrentCode() == kTokAssign) ErrorById(2011, 211, p->name, p->src);
        if ((p->sclass == kClassExtern && sclass == kClassStatic) || (p->sclass == kClassStatic && sclass == kClassAuto) ||
            (p->sclass == kClassAuto && sclass == kClassStatic))
            WarningById(4004, 705, p->name, p->src);
        // A symbol seen so far as extern takes the class of the later declaration: `extern int x;
        // int x;` makes x a definition. In the other order the class stays as it was.
        if (p->sclass == kClassExtern) p->sclass = sclass;
        if (CurrentCode() == kTokAt && !Dialect().version1Declarations) p->address = TakeAddress();
    } else {
        p = InstallSymbol(id, &Tables().globals, kLevelGlobal, kPermArena);
        p->sclass = sclass;
        if (IsFunction(ty)) p->bank = -1;
        if (Marks().hasAddress || CurrentCode() == kTokAt) {
            p->address = TakeAddress();
            if (p->address >= 0 && p->address < Settings().ramStart) p->placement = 3;
            if (p->address >= 0 && p->address < 256)
                bank = 0;
            else if (p->address >= 256 && Pragmas().ramBank0)
                ErrorById(2130, 431);
        }
        // Called once for a file-level symbol, when it is first installed, and after its address
        // and placement are set. A later declaration of the same name doesn't call it again.
        CallDefineSymbol(p);
    }
    if (!IsFunction(ty)) p->bank = bank;
    p->type = ty;
    p->src = pos;
    // An earlier `extern` inside a block left an entry here. It conflicts if this declaration is
    // static or has another type.
    if (CcSymbol* q = LookupSymbol(id, Tables().externals)) {
        if (p->sclass == kClassStatic || !EqualTypes(ty, q->type, true)) WarningById(4006, 706, id, q->src);
    }
    if (CurrentCode() == kTokAssign) {
        if (IsFunction(p->type)) {
            ErrorById(2013, 213, p->name);
            GetToken();
            ParseAssignment(0);
        } else {
            Marks().globalInitializer = true;
            if (Dialect().version1OneBank && !HasPlainConst(p->type) && !ContainsConstant(p->type)) {
                if (p->sclass == kClassExtern) ErrorById(2119, 420);
                InitRamVariable(p);
            } else if (IsConstLike(p->type) || IsArrayOfConstLikeElements(p->type) ||
                       (Dialect().version1IntegerInit && HasPlainConst(p->type))) {
                // The version-1 compilers take any type with a plain const in it (a pointer to
                // const too) to the constant table, whose initial values are integers.
                if (p->sclass == kClassExtern && !ContainsConstant(p->type)) ErrorById(2119, 420);
                DefineRomConstant(p, false);
            } else {
                ErrorById(2109, 409);
                // kcc1c has no start-up code to give it its value: it stops here.
                if (Dialect().version1IntegerInit) FatalExit();
                SkipToSemicolon();
            }
            Marks().globalInitializer = false;
        }
    } else if (ContainsConstLike(p->type) && !IsFunction(p->type)) {
        if (p->sclass == kClassExtern) {
            if (IsArray(p->type) && ContainsConstant(p->type))
                p->romindex = 1;
            else
                ErrorById(2119, 420);
        } else if (UnqualOp(p->type) != kTyPointer || Dialect().version1Declarations) {
            ErrorById(2110, 410);
        }
    } else if ((p->sclass == kClassStatic || (p->sclass == kClassAuto && IsVoid(p->type))) && !IsFunction(p->type) &&
               p->type->size == 0) {
        // A definition of a void object has no size, like a static one of an incomplete type.
        ErrorById(2014, 214, p->type, p->name);
    } else if (p->sclass == kClassExtern && IsVoid(p->type)) {
        ErrorById(2061, 310, p->name, p->type);
    }
    if (!Dialect().version1Declarations && IsStructOrUnion(p->type) && p->type->size <= 0) ErrorById(2014, 214, p->type, p->name);
    return p;
}

namespace {

// A local array of scalars with a brace list is given its elements one by one each time its
// block starts: a copy from a table in program memory into data memory has no instruction.
bool IsElementwiseLocalArray(const CcSymbol* p, bool constElements) {
    if (constElements || !IsArray(p->type) || ContainsConstant(p->type)) return false;
    const CcType* el = Unqual(p->type)->type;
    return el != nullptr && IsScalar(el) && !IsArray(el);
}

// Stores the values of a brace list with one assignment per element, and each is flushed before
// the next value is parsed, so they are evaluated in source order.
void InitializeElements(CcSymbol* p) {
    CcType* el = Unqual(p->type)->type;
    // -1 stands for empty brackets, where the number of values read sets the size.
    const int32_t declared = Unqual(p->type)->size > 0 ? ArrayCount(p->type) : -1;
    GetToken();
    int32_t n = 0;
    bool tooMany = false;
    auto store = [&](int32_t i, CcTree* v) {
        // The index is a char constant up to 127 and an int from 128 on.
        CcTree* at = RvalueTree(BuildAddition(kADD, Decay(IdentifierTree(p)),
                                              IntegerConstantTree(i, i < 128 ? B().charType : B().intType)));
        FlushTree(RootTree(BuildAssignment(kASGN, at, v)), 0, 0);
    };
    while (CurrentCode() != kTokRBrace && CurrentCode() != kTokEoi) {
        CcTree* v = ParseAssignment(0);
        // Values past the declared size are still parsed, but not stored. They are reported once,
        // after the closing brace.
        if (declared >= 0 && n >= declared) tooMany = true;
        else if (v != nullptr) store(n, v);
        n++;
        if (CurrentCode() != kTokComma) break;
        GetToken();
    }
    Expect(kTokRBrace);
    if (tooMany) ErrorById(2072, 277);
    // `char a[] = {1, 2, 3}` becomes an array of three here, once the values are counted.
    if (declared < 0) p->type = ArrayOf(el, n, 0);
    // The remaining elements are set to 0, as C asks: with `char a[5] = {1, 2}` this stores to
    // elements 2, 3 and 4. For empty brackets declared is -1 and the loop does nothing.
    for (int32_t i = n; i < declared; i++) store(i, IntegerConstantTree(0, B().charType));
}

} // namespace

// Declares a local, adds it to the block's lists, and turns its initial value into code or into a
// table in program memory.
CcSymbol* DeclareLocal(int sclass, const char* id, CcType* ty, const CcSourcePos& pos) {
    if (sclass == 0) {
        sclass = IsFunction(ty) ? kClassExtern : kClassAuto;
    } else if (IsFunction(ty) && sclass != kClassExtern) {
        ErrorById(2010, 210, sclass, ty, FormatToString(" %s'", MakeFmtArgs(id)));
        sclass = kClassExtern;
    } else if (sclass == kClassRegister && (IsVolatileQ(ty) || IsStructOrUnion(ty) || IsArray(ty))) {
        WarningById(4019, 720, ty, id);
        sclass = kClassAuto;
    }
    CcSymbol* q = LookupIdentifier(id, Tables().identifiers);
    // The parameters and the body's outermost block count as one scope for this test, so a local
    // there can't reuse a parameter's name. A deeper block may hide either.
    if (q != nullptr && (q->scope >= Level() || (q->scope == kLevelParam && Level() == kLevelLocal))) {
        if (sclass == kClassExtern && q->sclass == kClassExtern && EqualTypes(q->type, ty, true))
            ty = CompositeType(ty, q->type);
        else
            ErrorById(2011, 211, q->name, q->src);
    }
    if (CurrentCode() == kTokAt) {
        int32_t address = TakeAddress();
        const char* fname = g_cfunc != nullptr ? g_cfunc->name : "";
        // A local given an address gets a second, permanent symbol for its storage, named after
        // the function and the local: i in main gives "main_i", with the assembler name "_main_i".
        CcSymbol* e = InstallSymbolByText(FormatInterned("%s_%s", fname, id), &Tables().localStorage, kLevelGlobal, kPermArena);
        e->address = address;
        e->type = ty;
        e->sclass = sclass;
        e->src = pos;
        e->asmname = FormatInterned("_%s_%s", fname, id);
    }
    CcSymbol* p = InstallSymbol(id, &Tables().identifiers, Level(), kFuncArena);
    p->type = ty;
    p->sclass = sclass;
    p->src = pos;
    switch (sclass) {
    case kClassExtern: {
        // If the file already has a static of this name, the local symbol takes over its assembler
        // name, so both refer to the same object.
        CcSymbol* g = LookupIdentifier(id, Tables().globals);
        if (g != nullptr && g->sclass == kClassStatic) {
            p->asmname = g->asmname;
        } else {
            CallDefineSymbol(p);
        }
        // The externals table holds one entry per name for the whole file. It outlives the block,
        // so `extern` declarations of the same name in different functions can be compared.
        CcSymbol* e = LookupSymbol(id, Tables().externals);
        if (e == nullptr) {
            if (g != nullptr && g->sclass != kClassTypedef && g->sclass != kClassEnum) {
                e = g;
            } else {
                e = InstallSymbol(p->name, &Tables().externals, kLevelGlobal, kPermArena);
                e->type = p->type;
                e->sclass = kClassExtern;
                e->src = pos;
                CallDefineSymbol(e);
            }
        }
        if (!EqualTypes(p->type, e->type, true)) WarningById(4006, 706, e->name, e->src);
        break;
    }
    case kClassStatic:
        CallDefineSymbol(p);
        DefineRomConstant(p, false);
        // The call above may have defined the object from its initial value. If it didn't, the
        // object gets space of its own in data, for which its size must be known.
        if (!p->Has(kSymDefined)) {
            if (p->type->size > 0) {
                DefineData(p, 2);
                CallSpace(p->type->size);
            } else {
                ErrorById(2014, 214, p->type, p->name);
            }
        }
        p->Set(kSymDefined);
        break;
    case kClassRegister:
        g_registers = Append(p, g_registers);
        g_regcount++;
        p->Set(kSymAddressed);
        break;
    default:
        g_autos = Append(p, g_autos);
        p->Set(kSymAddressed);
        break;
    }
    if (CurrentCode() == kTokAssign) {
        if (sclass == kClassExtern) ErrorById(2106, 406, id);
        bool constElements = IsArrayOfConstLikeElements(p->type) && !ContainsConstant(p->type);
        // Set before the initial value is read; the table built below then supplies the real
        // index.
        if (constElements) p->romindex = 1;
        GetToken();
        DefinitionPoint(nullptr);
        CcTree* e = nullptr;
        if (IsElementwiseLocalArray(p, constElements) && CurrentCode() == kTokLBrace) {
            InitializeElements(p);
        } else if (IsScalar(p->type) || (IsStructOrUnion(p->type) && CurrentCode() != kTokLBrace)) {
            if (CurrentCode() == kTokLBrace) {
                GetToken();
                e = ParseAssignment(0);
                Expect(kTokRBrace);
            } else {
                e = ParseAssignment(0);
            }
        } else {
            CcType* t = p->type;
            bool arrayOfConst = IsArrayOfConstLikeElements(t);
            if (!IsConstLike(t) && !arrayOfConst) t = Qualify(kTyConst, t);
            // What is left is an aggregate whose value is written out, such as a structure with a
            // brace list or an array with a string. The value goes into an unnamed static table,
            // qualified const so that it can live in program memory.
            CcSymbol* t1 = GeneratedSymbol(kClassStatic, t, kLevelGlobal);
            t1->src = CurrentPosition();
            DefineRomConstant(t1, true);
            if (IsArray(p->type) && p->type->size == 0 && t1->type->size > 0) {
                CcType* el = Unqual(p->type)->type;
                // With empty brackets the size comes from the table: 8 bytes of two-byte elements
                // give 4 elements. The test of eb avoids a division by zero.
                int32_t eb = ArrayElementBytes(el);
                p->type = ArrayOf(el, eb > 0 ? t1->type->size / eb : 0, 0);
            }
            if (ContainsConstant(p->type)) p->romindex = t1->romindex;
            // An array of const elements isn't copied. The local becomes another name for the
            // table, and CompoundStatement leaves it out of the block's locals.
            if (arrayOfConst) {
                p->asmname = t1->asmname;
                p->romindex = t1->romindex;
                p->owner = t1->owner != nullptr ? t1->owner : t1;
                t1->src = CurrentPosition();
            } else {
                e = IdentifierTree(t1);
            }
        }
        // e is null when the elements were stored one by one or when the local stands for the
        // table itself, so there is nothing left to assign.
        if (e != nullptr) FlushTree(RootTree(AssignToSymbol(p, e)), 0, 0);
        p->weight = 1.0f;
    } else if (IsConstLike(p->type) && sclass != kClassExtern && sclass != kClassStatic) {
        ErrorById(6010, 2016);
    }
    if (!IsFunction(p->type) && p->Has(kSymDefined) && p->type->size <= 0) ErrorById(2014, 214, p->type, id);
    return p;
}

// Parses a block: declarations first, then statements. Its start entry is added to the code list
// at once but completed at the end, because the order of the locals depends on weights that the
// statements build up.
void CompoundStatement(int32_t loop, CcSwitch* sw, int32_t lev) {
    // Writes out pending expressions first, so that their code stands before the block and not
    // inside it.
    FlushTree(nullptr, 0, 0);
    CcCode* cp = AddCode(kCodeBlockbeg);
    if (const DebugScope* s = CurrentDebugScope()) {
        cp->scopeLine = s->line;
        cp->scopeNumber = s->number;
        cp->scopeParent = s->parent;
        cp->scopeFile = s->file;
    }
    EnterScope();
    cp->level = Level();
    List* savedAutos = g_autos;
    List* savedRegisters = g_registers;
    int32_t savedRegcount = g_regcount;
    g_autos = g_registers = nullptr;
    g_regcount = 0;
    Expect(kTokLBrace);
    while (IsTypeStart() || IsStorageClass()) {
        // A typedef name followed by ':' is a statement label.
        if (IsTypedefName()) {
            const InputState& in = Input();
            // Looks ahead in the raw text without reading a token, so the typedef name is still
            // current for ParseStatement if it proves to be a label.
            size_t i = in.cp;
            while (i < in.data.size() && (in.data[i] == ' ' || in.data[i] == '\t')) i++;
            if (i < in.data.size() && in.data[i] == ':') break;
        }
        ParseDeclaration(DeclareLocal);
    }
    // The block's locals: the registers, then the autos, leaving out the ROM objects.
    std::vector<CcSymbol*> locals;
    auto collect = [&locals](List** list) {
        void** items = ListToArray(list, kFuncArena);
        for (int32_t i = 0; items[i] != nullptr; i++) {
            CcSymbol* p = static_cast<CcSymbol*>(items[i]);
            // These arrays are read from their table in program memory and need no storage in the
            // block.
            if (!IsArrayOfConstLikeElements(p->type)) locals.push_back(p);
        }
    };
    int32_t nregs = 0;
    collect(&g_registers);
    // The registers occupy the places below nregs and stay in the order of their declaration; the
    // sort below moves the autos alone.
    nregs = static_cast<int32_t>(locals.size());
    collect(&g_autos);
    while (CurrentCode() != kTokRBrace && CurrentCode() != kTokEoi) ParseStatement(loop, sw, lev);
    // Pending expressions are flushed before the symbols are checked and the weights compared.
    FlushTree(nullptr, 0, 0);
    ForEachSymbol(Tables().identifiers, Level(), CheckReference, nullptr);
    // Stable insertion sort of the locals after the registers by decreasing weight.
    for (size_t i = static_cast<size_t>(nregs) + 1; i < locals.size(); i++) {
        CcSymbol* p = locals[i];
        size_t j = i;
        // The strict comparison keeps locals of equal weight in declaration order: weights 1, 3,
        // 3, 2 become 3, 3, 2, 1, with the two 3s as they were.
        while (j > static_cast<size_t>(nregs) && locals[j - 1]->weight < p->weight) {
            locals[j] = locals[j - 1];
            j--;
        }
        locals[j] = p;
    }
    CcSymbol** arr = static_cast<CcSymbol**>(AllocateArray(locals.size() + 1, sizeof(CcSymbol*), kFuncArena));
    for (size_t i = 0; i < locals.size(); i++) arr[i] = locals[i];
    arr[locals.size()] = nullptr;
    cp->locals = arr;
    // The tables are recorded while the block's scope is still open; after ExitScope the current
    // tables are the outer ones.
    cp->identifiers = Tables().identifiers;
    cp->types = Tables().types;
    CcCode* end = AddCode(kCodeBlockend);
    end->begin = cp;
    // For a function's own body neither step is taken: the scope stays open and the '}' unread,
    // and DefineFunction does both once the function has been generated. An inner block finishes
    // here.
    if (Level() > kLevelLocal) {
        ExitScope();
        Expect(kTokRBrace);
    }
    PopDebugScope();
    g_autos = savedAutos;
    g_registers = savedRegisters;
    g_regcount = savedRegcount;
}

// Parses the whole translation unit, one outer declaration at a time, and frees the memory of each
// before the next. The constant tables still pending are written at the end.
void ParseProgram() {
    SetLevel(kLevelGlobal);
    ResetRomTables();
    std::string base = TableBaseName();
    // The names start with the base name of the source: a file base of `lcd` gives "lcdGetConst"
    // and "lcdPage".
    g_getConstName = InternString((base + "GetConst").c_str());
    g_pageName = InternString((base + "Page").c_str());
    if (CurrentCode() == kTokEoi) WarningById(4002, 702);
    while (CurrentCode() != kTokEoi) {
        int t = CurrentCode();
        if (TokenKind(t) == kTokChar || TokenKind(t) == kTokStatic || t == kTokId || t == kTokStar || t == kTokLParen) {
            ParseDeclaration(DeclareGlobal);
            Deallocate(kStmtArena);
            // The function arena holds parameters, locals and labels, so it may go only when no
            // function is open. Anything that must last longer has to be in the permanent arena.
            if (Level() == kLevelGlobal && g_cfunc == nullptr) {
                Deallocate(kFuncArena);
                NewLabelTable();
            }
        } else if (t == kTokSemi) {
            WarningById(4001, 701);
            GetToken();
        } else {
            ErrorById(2001, 201);
            Marks().hasAddress = false;
            // Reading a token after the error guarantees progress; otherwise the loop would meet
            // the same token again.
            GetToken();
        }
    }
    FlushRomTable();
    WriteConstantWordTables();
}

// Clears what one translation unit leaves behind, here and in the modules that work with this one,
// so that another can be parsed in the same run.
void ResetDeclarations() {
    g_cfunc = nullptr;
    g_cfuncBank = -1;
    g_retv = nullptr;
    g_getConstName = g_pageName = "";
    g_autos = g_registers = nullptr;
    g_regcount = 0;
    g_definedVectors.clear();
    ResetPlacement();
    ResetFunctionPointers();
    ResetStatements();
    ResetRomTables();
    ResetDebugRecords();
}

bool VectorDefined(const char* name) {
    for (const char* n : g_definedVectors)
        if (n == name) return true;
    return false;
}

} // namespace kcc
