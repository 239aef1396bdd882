// Expression parsing, identifier trees and conversions.
#include "kcc/call.h"
#include "kcc/expr.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kcc/decl.h"
#include "kcc/dialect.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/simp.h"
#include "kcc/stmt.h"
#include "kcc/string.h"

namespace kcc {
namespace {

// The last post-step of a pointer into a constant table, and a copy of its old value's load as
// it was: the step turns the shared load into a plain read of the pointer's byte.
struct TableStep {
    // Compared by node identity: the step is taken up when the operand of '*' is this very node,
    // so a tree built around it does not match.
    const CcTree* result = nullptr;
    CcTree* oldValue = nullptr;
};
// One slot, not a stack. ParsePostfix fills it, TablePointerPostStepRead empties it when it
// matches, and it is also emptied before the operand of a '*' and by ResetExpressionState.
TableStep g_tableStep;

CcTree* TablePointerPostStepRead(CcTree* p);

const CcBasicTypes& B() { return BasicTypes(); }
// The type part of an operator code. It is added to a generic operator, as in kCNST + Suffix(ty),
// to make the typed one.
int Suffix(const CcType* t) { return OpTypeCode(TypeSuffix(t)); }
bool IsC(const CcTree* t, int tc) { return t != nullptr && t->op == kCNST + tc; }
CcTree* CharConst(int32_t n) { return IntegerConstantTree(n, B().charType); }

// Set by a comma in ParseExpression. It stays set across later assignments until a plain
// assignment ends right before ';' or the state is reset.
bool g_commaSeen = false;
// Set by a postfix step parsed after a comma and inside the right side of an assignment. It lets
// ParseAssignment apply the post-step rewrite although a comma was seen.
bool g_stepSeen = false;
// True while the right side of '=' is parsed. A comma and the end of an inner assignment both
// clear it.
bool g_inAssignment = false;
// A counter and not a flag, because a cast's conversion can run inside another one. Above zero
// means the conversion was asked for explicitly.
int32_t g_explicitDepth = 0;
// What one reference adds to a symbol's weight in IdentifierTree. SetReferenceIncrement changes it
// for the references that follow.
float g_referenceIncrement = 1.0f;

// Whether the value of the assignment being parsed is used. The post-step rewrite changes that
// value (to the stepped one), so it is applied only where the value is discarded: an expression
// statement, or an operand of a comma that is not its last.
enum class Use { Value, CommaOperand, Discarded };
// Starts as Value, the cautious setting: an assignment parsed outside any UseScope keeps its value
// and is not rewritten.
Use g_use = Use::Value;

// Sets g_use for one block and puts the former value back on each way out, so nested parses cannot
// leak their context to the caller.
struct UseScope {
    Use saved;
    explicit UseScope(Use now) : saved(g_use) { g_use = now; }
    ~UseScope() { g_use = saved; }
};

// The stop sets: after a full expression the statement keywords, identifiers and '}'; after an
// assignment the statement keywords and identifiers.
const char kExpressionStop[] = {static_cast<char>(kTokIf), static_cast<char>(kTokId), static_cast<char>(kTokRBrace), 0};
const char kAssignmentStop[] = {static_cast<char>(kTokIf), static_cast<char>(kTokId), 0};

// The source character right after the current token.
char NextChar() {
    // Looks at the raw input and not at the token stream. ParseBinary uses it to see the '=' of a
    // compound assignment while the operator is still the current token. At the end of the data it
    // gives '\0'.
    const InputState& in = Input();
    return in.cp < in.data.size() ? in.data[in.cp] : '\0';
}

bool IsTruthOp(int op) {
    // The range test relies on the comparison operators standing together in the enumeration, from
    // kEQ to kNE.
    int g = OpGeneric(op);
    return (g >= kEQ && g <= kNE) || g == kAND || g == kOR || g == kNOT;
}

// An array whose elements (through nested arrays) are const, `constant` or const volatile.
bool IsArrayOfConstLike(const CcType* t) {
    if (!IsArray(t)) return false;
    const CcType* e = Unqual(t)->type;
    // Goes down through nested arrays to the innermost element type. The counter bounds the walk
    // at 100 levels.
    for (int guard = 0; e != nullptr && e->op == kTyArray && guard < 100; guard++) e = e->type;
    return IsConstLike(e);
}

// An operator node without kids that names a symbol, the form each address in this file takes.
CcTree* Leaf(int op, CcType* type, CcSymbol* sym) {
    CcTree* e = MakeTree(op, type, nullptr, nullptr);
    e->sym = sym;
    return e;
}

// Rewrite 1: a pointer stored through a round trip as unsigned takes the value directly.
CcTree* RewriteRoundTrip(CcTree* p) {
    // The tests match one exact shape, an assignment of CVU(CVP(INDIR(ADDRC))) with these type
    // codes, and leave p alone at the first difference.
    if (p->op != kASGN + kTcP) return p;
    CcTree* cvu = p->kids[1];
    if (cvu == nullptr || cvu->op != kCVU + kTcP) return p;
    CcTree* cvp = cvu->kids[0];
    if (cvp == nullptr || cvp->op != kCVP + kTcU) return p;
    CcTree* indir = cvp->kids[0];
    if (indir == nullptr || indir->op != kINDIR + kTcP) return p;
    CcTree* a = indir->kids[0];
    if (a == nullptr || a->op != kADDRC + kTcP || a->sym == nullptr) return p;
    // Both conversions drop out and the load becomes the assigned value. The address leaf is then
    // changed in place, so other trees that share the leaf see the new operator too.
    p->kids[1] = indir;
    a->op = (a->sym->scope == kLevelGlobal ? kADDRG : kADDRL) + kTcP;
    return p;
}

// Rewrite 2: `a = b++` becomes `b = (a = b) + 1`. Only when the step's arithmetic reads v itself
// (no conversion between), so that nothing but the order changes.
CcTree* RewritePostStep(CcTree* p) {
    // Expects the tree that ParsePostfix builds for a postfix step, RIGHT(RIGHT(read, step),
    // read), as the value of the assignment.
    if (OpGeneric(p->op) != kASGN) return p;
    CcTree* v = p->kids[1];
    if (v == nullptr || OpGeneric(v->op) != kRIGHT || v->kids[0] == nullptr || OpGeneric(v->kids[0]->op) != kRIGHT)
        return p;
    CcTree* inner = v->kids[0];
    CcTree* read = inner->kids[0];
    CcTree* step = inner->kids[1];
    if (read == nullptr || step == nullptr || OpGeneric(step->op) != kASGN || step->kids[1] == nullptr) return p;
    CcTree* arithmetic = step->kids[1];
    // Node identity is the test here: a conversion between the read and the arithmetic makes the
    // two differ, and the assignment then stays as it was.
    if (arithmetic->kids[0] != read) return p;
    // The assignment takes the place of the read inside the arithmetic, and gets the plain read as
    // its value. For a = b++, the step b = b + 1 becomes b = (a = b) + 1. With b at 5, a gets 5
    // and b gets 6, and the whole expression now yields 6, not 5.
    arithmetic->kids[0] = p;
    p->kids[1] = v->kids[1];
    return step;
}

CcType* ParseCastTypeName() {
    CcType* t = ParseTypeName();
    // A type name that gives no type counts as int, so callers need no null check.
    return t != nullptr ? t : B().intType;
}

CcTree* SizeofOrTypecode() {
    // Saved before the token moves on, since sizeof and typecode share this code and are told
    // apart at the end.
    int op = CurrentCode();
    GetToken();
    CcType* ty = nullptr;
    CcTree* p = nullptr;
    if (CurrentCode() == kTokLParen) {
        GetToken();
        if (StartsTypeName()) {
            ty = ParseCastTypeName();
            Expect(kTokRParen);
        } else {
            // After the closing parenthesis postfix operators still apply, so sizeof (a)[0]
            // measures the element and not the array.
            p = ParsePostfix(ParseExpression(kTokRParen));
            // The operand is not decayed, so an array gives its own type here and not that of a
            // pointer to its first element.
            ty = p->type;
        }
    } else {
        p = ParseUnary();
        ty = p->type;
    }
    if (ty == nullptr) ty = B().intType;
    // typecode yields the type's operator number. It returns before the size checks, so a function
    // type or a type of size 0 is accepted.
    if (op == kTokTypecode) return IntegerConstantTree(ty->op, B().intType);
    if (IsFunction(ty) || ty->size == 0)
        ErrorById(2054, 261, ty);
    else if (p != nullptr && OpGeneric(RightmostKid(p)->op) == kFIELD)
        ErrorById(2055, 262);
    // A size of 256 bytes or more does not fit the unsigned char of smaller sizes: it gets the
    // unsigned type that holds it instead of wrapping to its low byte.
    int32_t size = ty->size;
    if (Dialect().version1Expressions) return IntegerConstantTree(size, B().unsignedLongType);
    // For example a size of 200 is an unsigned char constant, 300 an unsigned one and 70000 an
    // unsigned long one.
    CcType* t = size < 256 ? B().unsignedCharType : size <= 65535 ? B().unsignedType : B().unsignedLongType;
    return IntegerConstantTree(size, t);
}

CcTree* Cast() {
    // The '(' is already consumed and the current token starts the type name.
    CcType* T = ParseCastTypeName();
    Expect(kTokRParen);
    CcType* C;
    CcType* R;
    if (IsEnum(T)) {
        // For an enumeration the conversion works on its underlying type. C carries no qualifiers
        // and serves the conversion, while R is the result type with the qualifiers of the written
        // type put back.
        C = Unqual(Unqual(T)->type);
        R = C;
        if (OpHasConst(T->op) || OpHasConstant(T->op)) R = Qualify(kTyConst, R);
        if (OpHasVolatile(T->op)) R = Qualify(kTyVolatile, R);
    } else {
        C = Unqual(T);
        R = T;
    }
    // The operand is a unary expression, so (char)a + b casts a alone.
    CcTree* p = Decay(ParseUnary());
    CcType* S = p->type;
    if (IsEnum(S)) S = Unqual(S)->type;
    if ((IsArith(S) && IsArith(C)) || (IsPointer(S) && IsPointer(C))) {
        // Raises the depth that ExplicitConversionDepth reports while the conversion runs, then
        // lowers it again.
        g_explicitDepth++;
        p = ConvertTree(p, C);
        g_explicitDepth--;
    } else if ((IsPointer(S) && IsIntOrUnsigned(C)) || (IsIntOrUnsigned(S) && IsPointer(C))) {
        // Between a pointer and an integer the depth is not raised, so this conversion does not
        // count as explicit.
        p = ConvertTree(p, C);
    } else if (!IsVoid(C)) {
        // A cast to void skips this branch and needs no conversion. Other pairs of types are
        // reported, and the result is typed int so that parsing can go on.
        ErrorById(2056, 263, p->type, T);
        R = B().intType;
    }
    // LvalueTree accepts a tree whose top is an indirection. Wrapping the load in a RIGHT node
    // hides it, so the result of a cast is a value and not something to take the address of.
    // RightmostKid still finds the operand through the second kid.
    if (OpGeneric(p->op) == kINDIR || C->size == 0) return MakeTree(kRIGHT, R, nullptr, p);
    return RetypeTree(p, R);
}

// An unsigned constant is read as unsigned before it is widened, so a large one stays a large
// positive index and does not turn negative.
int64_t ConstantIndex(const CcTree* t) { return IsC(t, kTcU) ? static_cast<int64_t>(t->value.u()) : t->value.i; }
bool IsIntegerConstant(const CcTree* t) { return IsC(t, kTcI) || IsC(t, kTcU); }

void CheckConstantIndex(const CcTree* base, const CcTree* index) {
    // A pointer has no known element count and a computed index no known value, so both pass
    // unchecked.
    if (!IsArray(base->type) || !IsIntegerConstant(index)) return;
    const CcType* a = Unqual(base->type);
    int64_t i = ConstantIndex(index);
    int32_t count = ArrayCount(a);
    if (IsPointer(a->type)) {
        bool over = i >= a->size;
        if (OpGeneric(base->op) == kADDRC && IsFunction(Unqual(a->type)->type) && i >= count) over = true;
        if (over) ErrorById(2140, 441);
    } else if (a->size > 0 && count > 0 && i >= count) {
        ErrorById(2140, 441);
    }
}

namespace {

// A pointer held in a constant table (const char *const names[] = {m1, m2};) holds its target's
// offset in the table its arrays share. Its value, read as a pointer, is that table's address
// plus the offset's byte, so a read through it reads the table there: kcc2 has no rule for a
// read through a pointer a table read gave.
CcTree* TableHeldPointer(CcTree* v) {
    // On targets without table pointers every value passes through unchanged.
    if (!TargetHasTablePointers() || v == nullptr || !IsPointer(v->type)) return v;
    const int g = OpGeneric(v->op);
    // For p + i or p - i it is the pointer operand that may have come from a table. It is
    // rewritten first and the offset is then applied to the result.
    if ((g == kADD || g == kSUB) && v->kids[0] != nullptr && IsPointer(v->kids[0]->type)) {
        CcTree* k = TableHeldPointer(v->kids[0]);
        // Getting the same node back means nothing was rewritten, so the original tree can stay.
        if (k == v->kids[0]) return v;
        CcTree* q = RetypeTree(v, k->type);
        // RetypeTree returns its argument when the type is already right. A new node is needed
        // then, because v may be shared and its kids are replaced just below.
        if (q == v) q = MakeTree(v->op, v->type, nullptr, nullptr);
        q->kids[0] = k;
        q->kids[1] = v->kids[1];
        return q;
    }
    // What is left must be a load of a pointer to constant data. Pointers to functions are left
    // alone.
    if (g != kINDIR || v->kids[0] == nullptr || !IsConstLike(Unqual(v->type)->type) || IsFunction(Unqual(v->type)->type))
        return v;
    // The table's address, down the pointer operands of the element's address.
    const CcTree* rom = v->kids[0];
    for (int guard = 0; rom != nullptr && guard < 64 && OpGeneric(rom->op) != kADDRC; guard++) {
        const CcTree* next = nullptr;
        // Takes the last kid that has a pointer or array type. A node without one ends the search
        // with null.
        for (const CcTree* k : rom->kids)
            if (k != nullptr && k->type != nullptr && (IsPointer(k->type) || IsArray(k->type))) next = k;
        rom = next;
    }
    // A table pointer variable is addressed in the table's space too: only an array's element counts.
    if (rom == nullptr || rom->sym == nullptr || !IsArray(rom->sym->type)) return v;
    CcSymbol* table = rom->sym;
    // The table may itself lie within a larger one, so the owner links are followed to the
    // outermost symbol.
    for (int guard = 0; table->owner != nullptr && guard < 64; guard++) table = table->owner;
    CcType* bytes = PointerTo(Qualify(kTyConst, B().unsignedCharType));
    // The element is read as one unsigned byte, the offset, and not as a pointer. If names[1]
    // holds 6, the result is the address of the shared table plus 6, given the pointer type v had.
    CcTree* offset = RvalueTree(RetypeTree(v->kids[0], bytes));
    return RetypeTree(BuildAddition(kADD, RetypeTree(Decay(IdentifierTree(table)), bytes), offset), v->type);
}

} // namespace

CcTree* Subscript(CcTree* p) {
    // The current token is '['. A second subscript that follows directly is handled in the same
    // call, so that two constant indexes can be folded into one offset.
    GetToken();
    CcTree* index = ParseExpression(kTokRBracket);
    // Must come before Decay, which would turn the array into a pointer and lose its element
    // count.
    CheckConstantIndex(p, index);
    CcTree* first = BuildAddition(kADD, Decay(p), Decay(index));
    CcTree* result = first;
    if (CurrentCode() == kTokLBracket) {
        GetToken();
        CcTree* second = ParseExpression(kTokRBracket);
        CcType* et = IsPointer(first->type) ? Unqual(first->type)->type : nullptr;
        // With two constant indexes no second addition is built: the constant already in the first
        // one is replaced by the combined offset.
        if (et != nullptr && IsArray(et) && IsIntegerConstant(second) && OpGeneric(first->op) == kADD &&
            IsIntegerConstant(first->kids[1])) {
            int32_t count = ArrayCount(et);
            int64_t j = ConstantIndex(second);
            if (Unqual(et)->size > 0 && j >= count) ErrorById(2140, 441);
            int64_t old = ConstantIndex(first->kids[1]);
            const CcTree* k0 = first->kids[0];
            bool constElements = k0 != nullptr && IsPointer(k0->type) && IsArray(Unqual(k0->type)->type) &&
                                 IsConstLike(Unqual(Unqual(k0->type)->type)->type);
            int64_t offset = constElements ? ArrayElementBytes(Unqual(et)->type) * j + old : old + j;
            CcType* t = offset < 256 ? B().unsignedCharType : B().unsignedType;
            first->kids[1] = IntegerConstantTree(static_cast<int32_t>(offset), t);
            // The folded address is typed as the row and then decayed, which makes it a pointer to
            // the row's element.
            result = Decay(RetypeTree(first, et));
        } else if (et != nullptr) {
            // A row of a two-dimensional array is its address; an element that is a pointer is read.
            CcTree* row = IsArray(et) ? RetypeTree(first, et) : TableHeldPointer(RvalueTree(first));
            result = BuildAddition(kADD, Decay(row), Decay(second));
        } else {
            result = BuildAddition(kADD, first, Decay(second));
        }
    }
    // The result still points at an array, as with one subscript on a two-dimensional array.
    // Nothing is loaded: the address takes the array type, ready for a further subscript or for
    // Decay.
    if (IsPointer(result->type) && IsArray(Unqual(result->type)->type)) return RetypeTree(result, Unqual(result->type)->type);
    // An element of a table of function pointers stays an address. Call accepts that form, a
    // pointer to a function pointer, as it stands.
    if (IsRomFunctionTable(result)) return result;
    return RvalueTree(result);
}

CcTree* Call(CcTree* p) {
    CcTree* f = Decay(p);
    CcType* ft = nullptr;
    if (IsPointer(f->type)) {
        CcType* t1 = Unqual(f->type)->type;
        // Two callee forms are accepted: a pointer to a function, and a pointer to a pointer to a
        // function, which is what Subscript leaves for a table of functions.
        if (IsFunction(t1)) {
            ft = Unqual(t1);
        } else if (IsPointer(t1) && (t1->op == kTyPointer || IsConstLike(t1)) && IsFunction(Unqual(t1)->type)) {
            ft = Unqual(Unqual(t1)->type);
        }
    }
    if (ft == nullptr) {
        ErrorById(2057, 264, f->type);
        // After the error a function type returning void is put in place, so BuildCall gets a
        // valid callee and the parse continues.
        ft = FunctionType(B().voidType, nullptr, true);
        f = RetypeTree(f, PointerTo(ft));
    }
    // The position of the '(' is kept for the call before the token moves on.
    CcSourcePos pos = CurrentPosition();
    GetToken();
    return BuildCall(f, ft, pos);
}

CcTree* UndeclaredIdentifier() {
    // The name and position are taken now, because GetToken below replaces the current token.
    const char* name = Token().text;
    CcSourcePos pos = CurrentPosition();
    int32_t level = Level();
    // A symbol outside any function goes to the permanent arena, and one at a local level to the
    // function's arena.
    CcSymbol* p = InstallSymbol(name, &Tables().identifiers, level, level < kLevelLocal ? kPermArena : kFuncArena);
    p->src = pos;
    GetToken();
    // A following '(' makes the name an implicitly declared function returning int. Otherwise it
    // becomes a variable of type int.
    if (CurrentCode() == kTokLParen) {
        // Tried from left to right, stopping at the first that recognises the name. A recognised
        // built-in is not reported as undeclared.
        bool builtin = RecogniseDelayBuiltin(p) || RecognisePortBuiltin(p) || RecogniseRotateBuiltin(p);
        if (!builtin) {
            CcSourcePos here = CurrentPosition();
            // The token after the name is already current, so the position is set back to the name
            // for the message and then restored.
            SetCurrentPosition(pos);
            ErrorById(2129, 430, name);
            SetCurrentPosition(here);
        }
        p->sclass = kClassExtern;
        p->type = FunctionType(B().intType, nullptr, true);
        p->bank = -1;  // a function, not data of RAM bank 0
        CallDefineSymbol(p);
        // The name also needs an entry among the externals. An existing entry is reused, and its
        // flags are merged into the new local symbol.
        CcSymbol* q = LookupSymbol(p->name, Tables().externals);
        if (q == nullptr) {
            q = InstallSymbol(p->name, &Tables().externals, kLevelGlobal, kPermArena);
            q->src = pos;
            q->type = p->type;
            q->sclass = kClassExtern;
            q->builtin = p->builtin;  // a built-in is never imported
        } else {
            p->flags |= q->flags & (kSymAddressed | kSymDefined | kSymGenerated | kSymTemporary | kSymComputed);
        }
    } else {
        CcSourcePos here = CurrentPosition();
        SetCurrentPosition(pos);
        ErrorById(2129, 430, name);
        SetCurrentPosition(here);
        p->sclass = kClassAuto;
        p->type = B().intType;
        // At file level the variable is defined at once, while inside a function it joins the
        // locals.
        if (p->scope == kLevelGlobal)
            CallDefineSymbol(p);
        else
            AddLocal(p);
    }
    return IdentifierTree(p);
}

CcType* ConstantType(ConstType t) {
    switch (t) {
    case ConstType::Char: return B().charType;
    case ConstType::UnsignedChar: return B().unsignedCharType;
    case ConstType::Int: return B().intType;
    case ConstType::UnsignedInt: return B().unsignedType;
    case ConstType::Long: return B().longType;
    case ConstType::UnsignedLong: return B().unsignedLongType;
    case ConstType::Float: return B().floatType;
    case ConstType::Double: return B().doubleType;
    case ConstType::LongDouble: return B().longDoubleType;
    default: return B().intType;
    }
}

} // namespace

int32_t ExplicitConversionDepth() { return g_explicitDepth; }

// Converts as a cast does, with the explicit depth raised for the length of the conversion.
CcTree* ConvertQuietly(CcTree* p, CcType* ty) {
    g_explicitDepth++;
    p = ConvertTree(p, ty);
    g_explicitDepth--;
    return p;
}
float ReferenceIncrement() { return g_referenceIncrement; }
void SetReferenceIncrement(float weight) { g_referenceIncrement = weight; }

void ResetExpressionState() {
    g_commaSeen = g_stepSeen = g_inAssignment = false;
    g_explicitDepth = 0;
    // The recorded step refers to trees of an earlier expression, so it must not outlive the
    // reset.
    g_tableStep = {};
    g_use = Use::Value;
    g_referenceIncrement = 1.0f;
    // Raising the depth by its own negative brings it back to zero.
    RaiseConstantExpressionDepth(-ConstantExpressionDepth());
}

bool StartsTypeName() {
    int t = CurrentCode();
    // Type keywords share the token kind kTokChar. An identifier starts a type name when its
    // symbol is a typedef.
    if (TokenKind(t) == kTokChar) return true;
    return t == kTokId && Token().symbol != nullptr && Token().symbol->sclass == kClassTypedef;
}

// ---- parsing ----

CcTree* ParseExpression(int stopToken) {
    CcTree* p;
    {
        // Inside an expression statement each operand is discarded. Elsewhere an operand's value
        // is dropped if a comma follows it, which ParseAssignment finds out once the operand has
        // been parsed.
        UseScope use(g_use == Use::Discarded ? Use::Discarded : Use::CommaOperand);
        // A lone operand is not decayed, so a parenthesised array is still an array, as sizeof
        // needs.
        p = ParseAssignment(0);
        while (CurrentCode() == kTokComma) {
            g_commaSeen = true;
            g_inAssignment = false;
            GetToken();
            CcTree* q = Decay(ParseAssignment(0));
            // The left side is kept for its effects and the type comes from the right. Operators
            // group to the left: a, b, c gives RIGHT(RIGHT(a, b), c).
            p = MakeTree(kRIGHT, q->type, RootTree(ValueOf(p)), q);
        }
    }
    // A stop token of 0 leaves the check of the following token to the caller.
    if (stopToken != 0) Test(stopToken, kExpressionStop);
    return p;
}

CcTree* ParseExpressionRoot(int stopToken) {
    CcTree* p;
    {
        // The value of the whole expression is not used, so an assignment such as a = b++ may be
        // rewritten here.
        UseScope use(Use::Discarded);
        p = ParseExpression(stopToken);
    }
    return RootTree(p);
}

CcTree* ParseAssignment(int stopToken) {
    // Must be read before the scope below replaces g_use with Value. That replacement keeps inner
    // assignments unchanged: in a = (b = c++), the value of the inner one is still needed.
    Use context = g_use;
    CcTree* p;
    {
        UseScope use(Use::Value);
        p = ParseConditional();
        int t = CurrentCode();
        int prec = PrecedenceOf(t);
        // Apart from '=', an operator is still current here because ParseBinary stopped at it on
        // seeing '=' as the next character. The precedence ranges pick the operators that have an
        // assigning form.
        if (t == kTokAssign || (prec >= 6 && prec <= 8) || (prec >= 11 && prec <= 13)) {
            GetToken();
            if (t == kTokAssign) {
                g_inAssignment = true;
                // The recursion makes assignment group to the right. ValueOf turns a comparison on
                // the right side into the number 1 or 0 before it is stored.
                CcTree* q = ValueOf(ParseAssignment(0));
                p = BuildAssignment(kASGN, p, q);
                p = RewriteRoundTrip(p);
                // The right side is fully parsed, so the current token tells whether a comma
                // follows and this operand's value is dropped.
                bool discarded = context == Use::Discarded || (context == Use::CommaOperand && CurrentCode() == kTokComma);
                // Must run after RewriteRoundTrip has settled the assigned value. It replaces the
                // assignment with the step, whose value is the stepped one.
                if (discarded && (!g_commaSeen || g_stepSeen)) p = RewritePostStep(p);
                g_stepSeen = false;
                g_inAssignment = false;
                // The semicolon ends the expression, so its commas no longer hold back a rewrite
                // in the next one.
                if (CurrentCode() == kTokSemi) g_commaSeen = false;
            } else {
                // The operator was consumed above and its '=' is a token of its own.
                Expect(kTokAssign);
                p = CompoundAssign(t, p, ParseAssignment(0));
            }
        }
    }
    if (stopToken != 0) Test(stopToken, kAssignmentStop);
    return p;
}

CcTree* CompoundAssign(int token, CcTree* target, CcTree* value) {
    OperatorBuilder build = BuilderOf(token);
    // A token without a builder gives the target back unchanged.
    if (build == nullptr) return target;
    // The target node is used twice, as the destination and as the left operand, so both places
    // share one subtree. ++x becomes x = x + 1 this way.
    return BuildAssignment(kASGN, target, build(TreeOperatorOf(token), target, value));
}

CcTree* ParseConditional() {
    CcTree* p = ParseBinary(4);
    if (CurrentCode() == kTokQuestion) {
        p = Decay(p);
        GetToken();
        // The middle operand may contain commas and runs to the ':'. The last one is again a
        // conditional, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
        CcTree* l = Decay(ParseExpression(kTokColon));
        CcTree* r = Decay(ParseConditional());
        p = BuildConditional(p, l, r);
    }
    return p;
}

CcTree* ParseBinary(int lowest) {
    CcTree* p = ParseUnary();
    // Starts at the precedence of the operator found and goes down to the lowest level allowed.
    // Tighter operators are thus gathered before looser ones, and an operator below the limit is
    // left for the caller.
    for (int k1 = PrecedenceOf(CurrentCode()); k1 >= lowest; k1--) {
        // An operator directly followed by '=' belongs to a compound assignment and is left for
        // ParseAssignment.
        while (PrecedenceOf(CurrentCode()) == k1 && NextChar() != '=') {
            int op = CurrentCode();
            GetToken();
            p = Decay(p);
            // The right operand of most operators starts one level higher, so a - b - c is (a - b)
            // - c. For && and || it starts at the same level, so a && b && c is a && (b && c).
            CcTree* r = op == kTokAndAnd || op == kTokOrOr ? Decay(ParseBinary(k1)) : Decay(ParseBinary(k1 + 1));
            p = BuilderOf(op)(TreeOperatorOf(op), p, r);
        }
    }
    return p;
}

CcTree* ParseUnary() {
    // Parentheses, casts and prefix operators nest through here.
    static int depth = 0;
    NestingLevel level(depth, kMaxExpressionNesting);
    CcTree* p;
    int t = CurrentCode();
    switch (t) {
    case kTokStar: {
        // Only a step inside this operand is read through: one recorded earlier names a tree
        // whose memory a later statement may have taken.
        g_tableStep = {};
        GetToken();
        p = Decay(ParseUnary());
        // A function or an array has no value to load, so the address just takes the type pointed
        // to.
        if (IsPointer(p->type) && (IsFunction(Unqual(p->type)->type) || IsArray(Unqual(p->type)->type)))
            return RetypeTree(p, Unqual(p->type)->type);
        // Must come before TableHeldPointer, which may build another tree, while the recorded step
        // is matched by node identity.
        if (CcTree* read = TablePointerPostStepRead(p)) return read;
        return RvalueTree(TableHeldPointer(p));
    }
    case kTokAnd: {
        GetToken();
        p = ParseUnary();
        // Trees of arrays and functions are addresses already and need just the pointer type.
        // Other operands are loads, and LvalueTree takes the load off again.
        if (IsArray(p->type) || IsFunction(p->type))
            p = RetypeTree(p, PointerTo(p->type));
        else
            p = LvalueTree(p);
        // Taking the address of a named object marks its symbol as addressed. A register variable
        // is reported as an error in its place.
        if (IsPlainAddress(p->op) && OpTypeCode(p->op) == kTcP && p->sym != nullptr) {
            if (p->sym->sclass == kClassRegister)
                ErrorById(2053, 260, p->sym->name);
            else
                p->sym->Set(kSymAddressed);
        }
        return p;
    }
    case kTokPlus:
        GetToken();
        p = Decay(ParseUnary());
        if (IsArith(p->type)) return ConvertTree(p, Promote(p->type));
        ReportTypeError(kADD, p, nullptr);
        return p;
    case kTokMinus: {
        GetToken();
        // A literal without a U suffix that is unsigned only because int cannot hold it: -32768
        // with two-byte ints is the least int, not an unsigned negation.
        const LexToken& operand = Token();
        // The suffix can be seen only in the token's source text, so this is settled before
        // ParseUnary moves past the literal.
        bool literal = operand.code == kTokICon && operand.type != ConstType::CharArray &&
                       std::string_view(operand.src, operand.srcLength).find_first_of("uU") == std::string_view::npos;
        p = Decay(ParseUnary());
        if (!IsArith(p->type)) {
            ReportTypeError(kSUB, p, nullptr);
            return p;
        }
        // The two char types keep their own type and are not promoted to int. Unary ~ below
        // follows the same rule.
        CcType* ty = p->type == B().charType || p->type == B().unsignedCharType ? p->type : Promote(p->type);
        p = ConvertTree(p, ty);
        if (IsC(p, kTcF)) return SimplifyTree(kNEG + kTcF, ty, p, nullptr);
        if (IsUnsigned(ty)) {
            CcType* signedType = ty == B().unsignedType ? B().intType : ty == B().unsignedLongType ? B().longType : nullptr;
            // The constant must be exactly the sign bit of its type. With two-byte ints that is 1u
            // << 15 = 32768, and the result is the int constant -32768.
            if (literal && signedType != nullptr && IsC(p, kTcU) && p->value.u() == 1u << (8 * ty->size - 1))
                return IntegerConstantTree(static_cast<int32_t>(0u - p->value.u()), signedType);
            WarningById(4025, 763);
            // Unsigned negation is built as ~x + 1. For a two-byte 5 that is 65530 + 1 = 65531,
            // which equals 65536 - 5.
            return SimplifyTree(kADD, ty, SimplifyTree(kBCOM, ty, p, nullptr), IntegerConstantTree(1, ty));
        }
        return SimplifyTree(kNEG, ty, p, nullptr);
    }
    case kTokTilde: {
        GetToken();
        p = Decay(ParseUnary());
        if (IsIntOrUnsigned(p->type)) {
            CcType* ty = p->type == B().charType || p->type == B().unsignedCharType ? p->type : Promote(p->type);
            return SimplifyTree(kBCOM, ty, ConvertTree(p, ty), nullptr);
        }
        if (IsBitType(p->type)) return SimplifyTree(kBCOM, B().bitType, p, nullptr);
        ReportTypeError(kBCOM, p, nullptr);
        return p;
    }
    case kTokNot: {
        GetToken();
        p = Decay(ParseUnary());
        int op = UnqualOp(p->type);
        // Relies on the order of the type operators: the range from kTyFloat to kTyPointer holds
        // the types that can be tested for zero, and enumerations are added by hand.
        if (!((op >= kTyFloat && op <= kTyPointer) || op == kTyEnum)) {
            ReportTypeError(kNOT, p, nullptr);
            return p;
        }
        // The result type follows the operand: unsigned char for a bit, long for a float, int for
        // a pointer and char for the rest.
        CcType* ty = op == kTyBit ? B().unsignedCharType : op == kTyFloat ? B().longType
                   : op == kTyPointer ? B().intType : B().charType;
        return SimplifyTree(kNOT, ty, TruthValue(p), nullptr);
    }
    case kTokIncr:
    case kTokDecr:
        GetToken();
        // A prefix step is a compound assignment by 1, and its value is that of the assignment.
        return CompoundAssign(t, Decay(ParseUnary()), CharConst(1));
    case kTokSizeof:
    case kTokTypecode: return SizeofOrTypecode();
    case kTokLParen:
        GetToken();
        // A type name after '(' makes it a cast. Otherwise it is a parenthesised expression, to
        // which postfix operators may still apply.
        if (StartsTypeName()) return Cast();
        return ParsePostfix(ParseExpression(kTokRParen));
    default: return ParsePostfix(ParsePrimary());
    }
}

namespace {

bool IsTablePointerLoad(const CcTree* p) {
    // Matches the load of a pointer variable whose address leaf is of a constant-table or
    // program-word kind, as IdentifierTree makes it.
    if (p == nullptr || !IsPointer(p->type) || OpGeneric(p->op) != kINDIR || p->kids[0] == nullptr) return false;
    const int g = OpGeneric(p->kids[0]->op);
    return g == kADDRC || g == kADDRX || g == kADDRM;
}

// *p++ (or *p--) through a pointer into a constant table: the element is read through a copy of
// the old value's load into a temporary before the step, and the temporary is the value.
CcTree* TablePointerPostStepRead(CcTree* p) {
    // Another node than the recorded one means the operand was more than a plain post-step, and
    // the ordinary read applies.
    if (p == nullptr || p != g_tableStep.result) return nullptr;
    CcTree* old = g_tableStep.oldValue;
    // Emptied before the checks below, so one recorded step serves at most one read.
    g_tableStep = {};
    CcType* element = Unqual(Unqual(old->type)->type);
    // The temporary holds a single scalar. For other element types the caller falls back to the
    // ordinary read.
    if (element == nullptr || !IsScalar(element)) return nullptr;
    CcSymbol* tmp = Temporary(kClassAuto, element);
    CcTree* first = BuildAssignment(kASGN, IdentifierTree(tmp), RvalueTree(old));
    // The order matters: first the element is stored in the temporary, then the recorded read and
    // step run, and last the temporary is read as the value.
    return MakeTree(kRIGHT, element, MakeTree(kRIGHT, element, first, p->kids[0]), IdentifierTree(tmp));
}

} // namespace

CcTree* ParsePostfix(CcTree* p) {
    for (;;) {
        switch (CurrentCode()) {
        case kTokLBracket: p = Subscript(p); break;
        case kTokLParen: p = Call(p); break;
        case kTokDot:
            GetToken();
            // Without a member name nothing is built and the offending token stays current, so the
            // loop looks at it next.
            if (CurrentCode() != kTokId) {
                ErrorById(2059, 265);
                break;
            }
            if (!IsStructOrUnion(p->type)) {
                ErrorById(2128, 429, p->type);
            } else {
                CcTree* a = AddressOf(p);
                p = FieldTree(a, Token().text);
                CcTree* k = RightmostKid(a);
                // A member of a temporary, such as a structure held in one, is wrapped in a RIGHT
                // node. LvalueTree then sees no load and rejects it as an assignable place.
                if (IsSymbolAddress(k->op) && k->sym != nullptr && k->sym->Has(kSymTemporary))
                    p = MakeTree(kRIGHT, p->type, p, nullptr);
            }
            GetToken();
            break;
        case kTokDeref:
            GetToken();
            p = Decay(p);
            if (CurrentCode() != kTokId) {
                ErrorById(2059, 265);
                break;
            }
            if (IsPointer(p->type) && IsStructOrUnion(Unqual(p->type)->type))
                p = FieldTree(p, Token().text);
            else
                ErrorById(2060, 266, p->type);
            GetToken();
            break;
        case kTokIncr:
        case kTokDecr: {
            int t = CurrentCode();
            CcTree* pristine = nullptr;
            if (IsTablePointerLoad(p)) {
                // The leaf and the load are made anew and not shared, and this happens before
                // CompoundAssign, which may change the originals.
                CcTree* a = MakeTree(p->kids[0]->op, p->kids[0]->type, nullptr, nullptr);
                a->sym = p->kids[0]->sym;
                a->value = p->kids[0]->value;
                pristine = MakeTree(p->op, p->type, a, nullptr);
            }
            CcTree* step = CompoundAssign(t, p, CharConst(1));
            // The inner RIGHT reads the old value and then steps the variable, and the outer one
            // yields the same read node. RewritePostStep looks for exactly this shape.
            p = MakeTree(kRIGHT, p->type, MakeTree(kRIGHT, p->type, p, step), p);
            if (pristine != nullptr) g_tableStep = {p, pristine};
            if (g_commaSeen && g_inAssignment) g_stepSeen = true;
            GetToken();
            break;
        }
        default: return p;
        }
    }
}

CcTree* ParsePrimary() {
    // A reference to the current token, so each case must take what it needs before it calls
    // GetToken.
    const LexToken& tk = Token();
    CcTree* p;
    switch (tk.code) {
    case kTokICon:
    case kTokFCon: {
        CcType* ty = ConstantType(tk.type);
        p = MakeTree(kCNST + Suffix(ty), ty, nullptr, nullptr);
        if (IsFloat(ty))
            p->value.d = tk.floatValue;
        else
            p->value.i = static_cast<int32_t>(tk.intValue);
        GetToken();
        return p;
    }
    case kTokSCon: {
        CcType* ty = ArrayOf(B().charType, static_cast<int32_t>(tk.stringLength), 0);
        CcValue v;
        v.p = tk.stringValue != nullptr ? tk.stringValue : InternString("");
        CcSymbol* s = Constant(ty, v);
        // A generated static symbol holds the string's data. A constant that already has one keeps
        // it, so its data is not set up twice.
        if (s->loc == nullptr) s->loc = GeneratedFileSymbol(kClassStatic, ty, kLevelGlobal);
        s->loc->src = CurrentPosition();
        p = IdentifierTree(s->loc);
        GetToken();
        return p;
    }
    case kTokFirstarg: {
        CcSymbol* f = CurrentFunction();
        // There is a first argument only inside the body of a function that has parameters.
        // Elsewhere an error is given and the value is 0.
        CcSymbol* first = Level() > kLevelParam && f != nullptr && f->params != nullptr ? f->params[0] : nullptr;
        if (first != nullptr) {
            p = IdentifierTree(first);
        } else {
            ErrorById(2062, 268, kTokFirstarg);
            p = IntegerConstantTree(0, B().intType);
        }
        GetToken();
        return p;
    }
    case kTokId: {
        CcSymbol* s = tk.symbol;
        // UndeclaredIdentifier moves past the name itself, so GetToken must not be called again
        // here.
        if (s == nullptr) return UndeclaredIdentifier();
        if (s->sclass == kClassEnum) {
            // An enumeration constant becomes a plain number, typed as the underlying type of its
            // enumeration, or int when there is none.
            CcType* t = IsEnum(s->type) && Unqual(s->type)->type != nullptr ? Unqual(s->type)->type : B().intType;
            p = IntegerConstantTree(s->value.i, t);
        } else {
            if (s->sclass == kClassTypedef) ErrorById(2061, 267, s->name);
            p = IdentifierTree(s);
        }
        GetToken();
        return p;
    }
    default:
        ErrorById(2063, 269);
        p = IntegerConstantTree(0, B().intType);
        // The unexpected token is consumed, so the parser moves forward after the error.
        GetToken();
        return p;
    }
}

// ---- tree services ----

bool IsPlainAddress(int op) {
    // Addresses of ordinary storage. IsSymbolAddress adds the constant-table and program-word
    // kinds to these.
    int g = OpGeneric(op);
    return g == kADDRG || g == kADDRF || g == kADDRL || g == kADDRZ || g == kADDRS;
}

bool IsSymbolAddress(int op) {
    int g = OpGeneric(op);
    return IsPlainAddress(op) || g == kADDRC || g == kADDRM || g == kADDRX;
}

CcTree* RightmostKid(CcTree* p) {
    for (int guard = 0; p != nullptr && OpGeneric(p->op) == kRIGHT && guard < 100000; guard++) {
        // The second kid holds the value of a RIGHT node. When it is absent the first one does, as
        // in the wrapper ParsePostfix puts round a member of a temporary.
        if (p->kids[1] != nullptr)
            p = p->kids[1];
        else if (p->kids[0] != nullptr)
            p = p->kids[0];
        else
            break;
    }
    return p;
}

CcTree* ValueOf(CcTree* t) {
    if (t == nullptr) return t;
    // A comparison or logical operator yields a condition and no number, so it becomes c ? 1 : 0.
    // Other trees come back as they are.
    if (IsTruthOp(RightmostKid(t)->op))
        return BuildConditional(t, IntegerConstantTree(1, t->type), IntegerConstantTree(0, t->type));
    return t;
}

CcTree* TruthValue(CcTree* t) {
    // The counterpart of ValueOf: a condition stays as it is and a number is compared with 0, so
    // no second comparison is stacked on the first.
    if (IsTruthOp(RightmostKid(t)->op)) return t;
    return BuildEquality(kNE, Decay(t), CharConst(0));
}

CcTree* Decay(CcTree* t) {
    if (t == nullptr) return t;
    // The tree of an array or function is its address already, so just the type changes and no
    // load is added.
    if (IsArray(t->type)) return RetypeTree(t, ArrayToPointer(t->type));
    if (IsFunction(t->type)) return RetypeTree(t, PointerTo(t->type));
    return t;
}

bool NeedsExtendedAddress(const CcSymbol* p, const CcType* t) {
    const CcType* u = Unqual(t);
    if (u != nullptr && u->op == kTyArray && u->size >= 256) return true;
    if (u != nullptr && u->op == kTyPointer && u->size > 2) return true;
    if (p != nullptr && p->romindex >= 256) return true;
    if (p != nullptr && u != nullptr && (u->op == kTyArray || u->op == kTyPointer)) {
        // A small object inside a large table needs the extended form too. An array of 10 bytes at
        // offset 20 of a 300-byte table passes the tests above, but its outermost owner has 256
        // bytes or more.
        const CcSymbol* last = p;
        for (int guard = 0; last->owner != nullptr && last->owner != last && guard < 64; guard++) last = last->owner;
        if (last != p && last->type != nullptr && last->type->size >= 256) return true;
    }
    return false;
}

CcTree* IdentifierTree(CcSymbol* p) {
    // Each tree made for a symbol counts as a reference and raises its weight, also when it is
    // made by the rewrites in this file.
    p->weight += g_referenceIncrement;
    CcType* ty = p->type != nullptr ? p->type : B().intType;
    // A romindex of 0 means the object is not placed in a ROM table, and its address operator
    // follows from placement, scope and storage class.
    if (p->romindex == 0) {
        int op;
        if (p->placement == 3)
            op = kADDRS;
        else if (p->scope == kLevelGlobal)
            op = p->bank == 0 && p->builtin == 0 ? kADDRZ : kADDRG;
        else if (p->sclass == kClassStatic || p->sclass == kClassExtern)
            op = kADDRG;
        else if (p->scope == kLevelParam)
            op = kADDRF;
        else
            op = kADDRL;
        // These two tests come last on purpose: the kind of element overrides the operator chosen
        // from scope and class, and the second overrides the first.
        if (IsArrayOfConstLike(ty)) op = kADDRC;
        if (IsArray(ty) && ContainsConstant(ty)) op = kADDRM;
        CcType* tt = IsArray(ty) || IsFunction(ty) ? ty : PointerTo(ty);
        CcTree* e = Leaf(op + kTcP, tt, p);
        // Arrays and functions are returned as addresses. For other objects the address has a
        // pointer type and a load is put on top.
        return IsPointer(tt) ? RvalueTree(e) : e;
    }
    // An object of a ROM constant table.
    int op;
    if (NeedsExtendedAddress(p, ty))
        op = kADDRX;
    else if (p->scope == kLevelGlobal || p->sclass == kClassStatic || p->scope >= kLevelLocal)
        op = kADDRC;
    else
        op = kADDRG;
    // Overrides the choice above when the object, or the table that owns it, contains `constant`
    // data.
    if (ContainsConstant(ty) || (p->owner != nullptr && ContainsConstant(p->owner->type))) op = kADDRM;
    CcSymbol* target = p;
    CcType* tt;
    if (IsConstLike(ty)) {
        if (IsPointer(ty) && IsFunction(Unqual(ty)->type))
            tt = Unqual(ty)->type;
        else if (p->sclass == kClassExtern)
            tt = ty;
        else
            tt = PointerTo(ty);
    } else if (IsArray(ty)) {
        tt = ty;
    } else if (IsPointer(ty)) {
        tt = PointerTo(ty);
        if (op == kADDRX && p->scope == kLevelGlobal) tt = ResizedType(tt, 3, tt->sym);
        if (p->owner != nullptr)
            target = FindOrMakeAlias(p, p->owner, p->romindex,
                                     p->scope == kLevelGlobal ? FormatInterned("_%s", p->name) : nullptr);
    } else {
        ErrorById(2141, 443, p->name);
        // No address form exists for other types in a table, so there is no tree to return and
        // compilation stops.
        FatalExit();
    }
    int tc = op == kADDRG ? kTcP : Suffix(ty);
    // A far table object or a program word is addressed as a pointer whatever it holds: the
    // table pointer has no block form.
    if ((op == kADDRX || op == kADDRM) && tc == kTcB) tc = kTcP;
    CcTree* e = Leaf(op + tc, tt, target);
    return IsPointer(tt) ? RvalueTree(e) : e;
}

// The pointer variable a read goes through (p, p + i, p - i), when it points into no constant
// table: its table is settled by the assignments above the read, so a later assignment that points
// it into a table cannot change what this read does.
void MarkDataPointerRead(CcTree* p) {
    for (int guard = 0; p != nullptr && guard < 64; guard++) {
        const int g = OpGeneric(p->op);
        if (g == kADD || g == kSUB || g == kCVP) {
            p = p->kids[0];
            continue;
        }
        if (g != kINDIR || p->kids[0] == nullptr || !IsPlainAddress(p->kids[0]->op)) return;
        CcSymbol* s = p->kids[0]->sym;
        if (s != nullptr && s->romindex == 0 && IsPointer(s->type) && IsConstLike(Unqual(s->type)->type))
            s->Set(kSymReadAsDataPointer);
        return;
    }
}

CcTree* RvalueTree(CcTree* p) {
    // The marking depends on the state of the pointer variable at this moment, so it is done as
    // each read is built.
    MarkDataPointerRead(p);
    CcType* ty = Unqual(Deref(p->type));
    if (ty == nullptr) ty = B().intType;
    return MakeTree(kINDIR + Suffix(ty), ty, p, nullptr);
}

CcTree* LvalueTree(CcTree* p) {
    if (OpGeneric(p->op) != kINDIR) {
        ErrorById(2064, 270);
        // A tree is returned after the error as well, so callers can continue with the operand's
        // value.
        return ValueOf(p);
    }
    if (Unqual(p->type) == B().voidType) WarningById(4027, 727, p->type);
    return p->kids[0];
}

CcTree* RetypeTree(CcTree* p, CcType* t) {
    // An unchanged type gives back the same node, and callers compare nodes to notice that.
    if (p == nullptr || t == nullptr || p->type == t) return p;
    // A changed type makes a new node, so other trees that share the old one keep their type. The
    // kids are shared, and the fields MakeTree does not take are copied one by one.
    CcTree* q = MakeTree(p->op, t, p->kids[0], p->kids[1]);
    q->node = p->node;
    q->value = p->value;
    q->sym = p->sym;
    q->field = p->field;
    return q;
}

bool HasCall(const CcTree* p) {
    // On such targets an integer multiplication, division or remainder counts as a call as well.
    // Floating ones are not matched by this test.
    const bool mulCalls = TargetFlag(kTargetMulOpsAreCalls);
    // Trees share their subtrees (a post-step holds its operand three times): each node is looked
    // at once, so the walk stays linear in the number of distinct nodes.
    // Most trees are small: the nodes seen go to a short list first, to a hashed set beyond it.
    std::vector<const CcTree*> pending, few;
    std::unordered_set<const CcTree*> many;
    auto firstVisit = [&](const CcTree* t) {
        if (many.empty()) {
            if (std::find(few.begin(), few.end(), t) != few.end()) return false;
            if (few.size() < 64) {
                few.push_back(t);
                return true;
            }
            // The 65th distinct node moves the 64 listed ones into the set. From then on the set
            // is not empty and the list is no longer searched.
            many.insert(few.begin(), few.end());
        }
        return many.insert(t).second;
    };
    if (p != nullptr) pending.push_back(p);
    while (!pending.empty()) {
        const CcTree* t = pending.back();
        pending.pop_back();
        if (!firstVisit(t)) continue;
        int g = OpGeneric(t->op);
        if (g == kCALL) return true;
        if (mulCalls && (g == kMUL || g == kDIV || g == kMOD) &&
            (OpTypeCode(t->op) == kTcI || OpTypeCode(t->op) == kTcU))
            return true;
        for (const CcTree* k : t->kids)
            if (k != nullptr) pending.push_back(k);
    }
    return false;
}

CcType* ConversionBase(CcType* t) {
    const CcType* u = Unqual(t);
    if (u == nullptr) return t;
    // Integers narrower than char are worked on as char or unsigned char, and pointers as the
    // unsigned type of their size. Other types are returned with their qualifiers.
    if (u->op == kTyInt && u->size < B().charType->size) return B().charType;
    if (u->op == kTyUnsigned && u->size < B().unsignedCharType->size) return B().unsignedCharType;
    if (u->op == kTyPointer) return B().pointerSizedUnsigned;
    return t;
}

namespace {

// A value that is 0 or 1 already: a truth value, or the conditional that makes one (c ? 1 : 0).
bool IsZeroOrOne(CcTree* t) {
    if (IsTruthOp(RightmostKid(t)->op)) return true;
    if (OpGeneric(t->op) != kCOND || t->kids[1] == nullptr || OpGeneric(t->kids[1]->op) != kRIGHT) return false;
    for (const CcTree* arm : t->kids[1]->kids) {
        // An arm may be an assignment of the constant to a temporary, so its right side is
        // examined. Both arms must be integer constants of 0 or 1.
        const CcTree* v = arm != nullptr && OpGeneric(arm->op) == kASGN ? arm->kids[1] : arm;
        if (!(IsC(v, kTcI) || IsC(v, kTcU)) || (v->value.i != 0 && v->value.i != 1)) return false;
    }
    return true;
}

// An integer as a bit: 1 when it is not zero. A constant folds; a value of one or two bytes gets a
// conversion node, which the code generator makes the bit load that tests all its bytes; a wider
// one is compared with zero, and that truth value is 0 or 1.
CcTree* IntegerAsBit(CcTree* t) {
    // Decided on the whole value: 256 gives 1, though its low byte is 0.
    if (IsC(t, kTcI) || IsC(t, kTcU)) return CharConst(t->value.i != 0 ? 1 : 0);
    const CcType* S = Unqual(t->type);
    if (S->size > 2) return ValueOf(TruthValue(t));
    return SimplifyTree(S->op == kTyInt ? kCVI : kCVU, B().bitType, t, nullptr);
}

} // namespace

CcTree* ConvertTree(CcTree* t, CcType* type) {
    // A value that is not 0 or 1 already is tested against zero where the target asks for it.
    const bool testAsBit =
        t != nullptr && type != nullptr && Unqual(type)->op == kTyBit && TargetFlag(kTargetBitTestsValue) && !IsZeroOrOne(t);
    // A condition becomes a number first, so the steps below work on a value with an arithmetic
    // type.
    t = ValueOf(t);
    if (t == nullptr || type == nullptr || t->type == type) return t;
    CcType* S = Unqual(t->type);
    CcType* D = Unqual(type);
    // Types of the same kind and size need no change of kind. They go straight to the last step,
    // where the new type is put on.
    if (!(S->op == D->op && S->size == D->size)) {
        // 1: normalise the source.
        switch (S->op) {
        case kTyInt:
            if (S->size < B().charType->size) t = SimplifyTree(kCVI, B().charType, t, nullptr);
            break;
        case kTyUnsigned:
            if (S->size < B().charType->size)
                t = SimplifyTree(kCVU, B().charType, t, nullptr);
            else if (S->size < B().unsignedCharType->size)
                t = SimplifyTree(kCVU, B().unsignedCharType, t, nullptr);
            break;
        case kTyPointer:
            // Warns when the integer is smaller than the pointer, since part of the address would
            // be lost.
            if ((D->op == kTyInt || D->op == kTyUnsigned) && D->size < S->size) WarningById(4028, 728, S, D);
            t = SimplifyTree(kCVP, ConversionBase(S), t, nullptr);
            break;
        case kTyEnum: t = RetypeTree(t, B().intType); break;
        case kTyBit:
            // A bit is read as a byte; the grammar widens bytes, not bits.
            if (D->op != kTyBit && (D->size > B().unsignedCharType->size || D->op == kTyFloat))
                t = RetypeTree(t, B().unsignedCharType);
            break;
        default: break;
        }
        // 2: cross the kinds.
        S = Unqual(t->type);
        CcType* d2 = ConversionBase(D);
        if (S->op != d2->op) {
            switch (S->op) {
            case kTyFloat:
                if (d2->op == kTyUnsigned) {
                    // Floating values reach an unsigned type through a signed integer of the
                    // target's size, or through long when there is none.
                    CcType* s = SignedInt(D);
                    if (s == nullptr) s = B().longType;
                    t = SimplifyTree(kCVF, s, t, nullptr);
                    t = SimplifyTree(kCVI, d2, t, nullptr);
                } else if (d2->op == kTyBit && testAsBit) {
                    // Compared with zero: through char, 0.5 and 256.0 would become 0.
                    t = ValueOf(TruthValue(t));
                } else if (d2->op == kTyBit) {
                    // Through char, then as an integer: the grammar converts floating values only
                    // to integers, and an integer becomes a bit without a node.
                    t = SimplifyTree(kCVF, B().charType, t, nullptr);
                } else {
                    t = SimplifyTree(kCVF, d2, t, nullptr);
                }
                break;
            case kTyInt:
                if (d2->op != kTyBit) t = SimplifyTree(kCVI, d2, t, nullptr);
                else if (testAsBit) t = IntegerAsBit(t);
                break;
            case kTyUnsigned:
                if (S->size == 4 && d2->op == kTyFloat) {
                    CcType* s = SignedInt(S);
                    if (s == nullptr) s = B().longType;
                    // A four-byte unsigned may exceed the signed range, so it is converted as 2.0
                    // * (t >> 1) + (t & 1), whose two parts both fit a signed long. For 4294967295
                    // these are 2147483647 and 1, and 2 * 2147483647 + 1 gives the value back.
                    CcTree* half = SimplifyTree(kCVU, s, SimplifyTree(kRSH, S, t, CharConst(1)), nullptr);
                    CcTree* low = SimplifyTree(kCVU, s, SimplifyTree(kBAND, S, t, IntegerConstantTree(1, B().unsignedCharType)), nullptr);
                    CcValue two;
                    two.d = 2.0;
                    t = BuildAddition(kADD, BuildMultiplicative(kMUL, ConstantTree(B().longDoubleType, two), half), low);
                } else if (d2->op != kTyBit) {
                    t = SimplifyTree(kCVU, d2, t, nullptr);
                } else if (testAsBit) {
                    t = IntegerAsBit(t);
                }
                break;
            default: break;
            }
        }
    }
    // 3: adjust the width.
    S = Unqual(t->type);
    CcType* d2 = ConversionBase(D);
    switch (S->op) {
    case kTyFloat:
        if (S->op != d2->op || S->size != d2->size) t = SimplifyTree(kCVF, d2, t, nullptr);
        break;
    case kTyInt:
        // A bit target gets no width conversion. The tree is just retyped at the end.
        if (d2->op != kTyBit && (S->op != d2->op || S->size != d2->size)) t = SimplifyTree(kCVI, d2, t, nullptr);
        break;
    case kTyUnsigned:
        if (d2->op != kTyBit && (S->op != d2->op || S->size != d2->size)) t = SimplifyTree(kCVU, d2, t, nullptr);
        break;
    case kTyPointer:
        if (D->op == kTyPointer) {
            bool fromFunction = IsFunction(S->type);
            bool toFunction = IsFunction(D->type);
            // Mixing function and data pointers draws a warning, except where the source is the
            // address of a table of functions, which is a data pointer by type.
            if ((fromFunction && !toFunction) || (!fromFunction && toFunction && !IsRomFunctionTable(t)))
                WarningById(4026, 726, S, type);
            if (S->size != D->size) t = SimplifyTree(kCVP, D, t, nullptr);
        } else {
            t = SimplifyTree(kCVP, d2, t, nullptr);
        }
        break;
    default: break;
    }
    // The steps above work on unqualified types. This puts on the exact type asked for, with its
    // qualifiers or enumeration.
    return RetypeTree(t, type);
}

CcTree* FieldTree(CcTree* p, const char* name) {
    // p is the address of the structure, so its qualifiers are found on the type it points to.
    CcType* sty = Deref(p->type);
    CcType* u = Unqual(sty);
    CcField* q = IsStructOrUnion(u) ? FindField(name, u) : nullptr;
    if (q == nullptr) {
        ErrorById(2065, 271, name, u);
        // An unknown member is treated as an int at the start of the object, so the caller still
        // gets a load.
        return RvalueTree(RetypeTree(p, PointerTo(B().intType)));
    }
    bool isConst = OpHasConst(sty->op) || OpHasConstant(sty->op);
    bool isVolatile = OpHasVolatile(sty->op);
    auto qualify = [&](CcType* t) {
        // A member of a const or volatile structure inherits the qualifier, unless it already has
        // it.
        if (isConst && !IsConstLike(t)) t = Qualify(kTyConst, t);
        if (isVolatile && !IsVolatileQ(t)) t = Qualify(kTyVolatile, t);
        return t;
    };
    CcType* memberType;
    CcType* addressType;
    if (IsArray(q->type)) {
        // For an array member the qualifiers belong to the elements, so the array type is rebuilt
        // around the qualified element.
        CcType* e = qualify(Unqual(q->type)->type);
        memberType = ArrayOf(e, ArrayCount(q->type), q->type->align);
        addressType = memberType;
    } else {
        memberType = qualify(q->type);
        addressType = PointerTo(memberType);
    }
    // The member's address is the structure's address plus its offset. A member at offset 4 is
    // addressed as p + 4.
    CcTree* a = SimplifyTree(kADD + kTcP, addressType, p, CharConst(q->offset));
    // A member with a width is a bit-field: the load of its storage is wrapped in a kFIELD node,
    // which keeps the field's description. sizeof looks for this node to reject such operands.
    if (q->width != 0) {
        CcTree* f = MakeTree(kFIELD, memberType, RvalueTree(a), nullptr);
        f->field = q;
        return f;
    }
    // An array member stays an address, as IdentifierTree leaves arrays too.
    if (IsArray(q->type)) return a;
    return RvalueTree(a);
}

const char* FunctionName(const CcTree* f) {
    // A callee reached by some other expression has no name to show, so a general text from the
    // messages is used.
    if (f != nullptr && IsSymbolAddress(f->op) && f->sym != nullptr) return FormatInterned("`%s'", f->sym->name);
    return InternString(LoadMessageText(2003).c_str());
}

// Shared subtrees are looked at once.
const CcSymbol* RomFunctionTable(const CcTree* t) {
    std::vector<const CcTree*> pending;
    std::unordered_set<const CcTree*> seen;
    if (t != nullptr) pending.push_back(t);
    while (!pending.empty()) {
        const CcTree* n = pending.back();
        pending.pop_back();
        if (!seen.insert(n).second) continue;
        // Looks for the address of an array in constant space whose elements are pointers to
        // functions, anywhere in the tree, so an indexed element's address counts as well as the
        // table itself.
        if (OpGeneric(n->op) == kADDRC && n->sym != nullptr && IsArray(n->sym->type)) {
            const CcType* e = Unqual(Unqual(n->sym->type)->type);
            if (IsPointer(e) && IsFunction(Unqual(e)->type)) return n->sym;
        }
        for (const CcTree* k : n->kids)
            if (k != nullptr) pending.push_back(k);
    }
    return nullptr;
}

bool IsRomFunctionTable(const CcTree* t) { return RomFunctionTable(t) != nullptr; }

} // namespace kcc
