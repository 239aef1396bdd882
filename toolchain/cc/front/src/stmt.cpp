// Statements and the code list.
#include "kcc/dialect.h"
#include "kcc/stmt.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kcc/dag.h"
#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/simp.h"
#include "kcc/string.h"

namespace kcc {
namespace {

// Parses C statements and turns them into a doubly linked list of code entries: expression trees,
// labels, jumps, switch dispatches and source positions. ParseStatement chooses by the current
// token, and the routines for if, loops and switch call it again for their bodies. They pass trees
// to FlushTree, place labels with DefineLabel and jump with Branch, which append at the tail
// through AddCode. Shared state is the tail pointer, the table of named labels, the reference
// increment and each label symbol's weight, a count of references that lets unneeded labels and
// jumps be dropped. ResetCodeList has to run before entries are added, because it marks the head
// as the start and puts the tail back on it.
const CcBasicTypes& B() { return BasicTypes(); }

// A static sentinel, not an arena entry: the list always has this one element, so g_end can be
// dereferenced without a null check and walks back through prev end here.
CcCode g_head;
CcCode* g_end = &g_head;
CcSymbolTable* g_statementLabels = nullptr;

// After a statement: the statement keywords, identifiers and '}'.
const char kStatementStop[] = {static_cast<char>(kTokIf), static_cast<char>(kTokId), static_cast<char>(kTokRBrace), 0};

int Suffix(const CcType* t) { return OpTypeCode(TypeSuffix(t)); }

// Builds the node in the function arena and then puts the caller's arena back. Label and jump
// nodes hang on the code list, so they must outlast the statement arena, which is released after
// each flushed statement.
CcTree* FuncTree(int op, CcType* type, CcTree* kid, CcSymbol* sym) {
    int saved = TreeArena();
    SetTreeArena(kFuncArena);
    CcTree* t = MakeTree(op, type, kid, nullptr);
    SetTreeArena(saved);
    t->sym = sym;
    return t;
}

// The copies made of a tree's nodes, so that a node shared in the tree is copied once. A
// statement's tree has a few nodes: they are searched in a short list, and a large tree moves
// them into a hashed map.
class CopiedNodes {
public:
    CcTree* Find(const CcTree* t) const {
        if (!map_.empty()) {
            auto it = map_.find(t);
            return it != map_.end() ? it->second : nullptr;
        }
        for (const auto& [from, to] : list_)
            if (from == t) return to;
        return nullptr;
    }
    void Add(const CcTree* t, CcTree* c) {
        if (map_.empty() && list_.size() < kListed) {
            list_.emplace_back(t, c);
            return;
        }
        // Reached by the 65th distinct node: the map takes over the 64 listed pairs, and Find no
        // longer reads the list once the map has an entry.
        if (map_.empty()) map_.insert(list_.begin(), list_.end());
        map_[t] = c;
    }

private:
    static constexpr size_t kListed = 64;
    std::vector<std::pair<const CcTree*, CcTree*>> list_;
    std::unordered_map<const CcTree*, CcTree*> map_;
};

CcTree* CopyTree(const CcTree* t, CopiedNodes& done, int depth) {
    if (t == nullptr) return nullptr;
    if (CcTree* copied = done.Find(t)) return copied;
    CcTree* c = new (Allocate(sizeof(CcTree), kFuncArena)) CcTree(*t);
    // Recorded before the kids are visited, so a second path to the same node finds this copy. Two
    // parents that shared one kid still share one kid after copying.
    done.Add(t, c);
    if (depth < 100000) {
        c->kids[0] = CopyTree(t->kids[0], done, depth + 1);
        c->kids[1] = CopyTree(t->kids[1], done, depth + 1);
    }
    return c;
}

// Takes an entry out of the list and moves the tail back if it was last. The entry's own prev and
// next stay as they were.
void Unlink(CcCode* cp) {
    if (cp->prev != nullptr) cp->prev->next = cp->next;
    if (cp->next != nullptr) cp->next->prev = cp->prev;
    if (g_end == cp) g_end = cp->prev;
}

// Compares the target symbol itself: a jump to another label that was merged with p does not
// match.
bool JumpsTo(const CcCode* cp, const CcSymbol* p) {
    if (cp->kind != kCodeJump || cp->tree == nullptr || cp->tree->kids[0] == nullptr) return false;
    const CcTree* a = cp->tree->kids[0];
    int g = OpGeneric(a->op);
    return (g == kADDRG || g == kADDRZ || g == kADDRS) && OpTypeCode(a->op) == kTcP && a->sym == p;
}

// Gives null for the entry that Branch has just added: its kind is kCodeLabel for the moment, but
// its tree is a jump, not a kLABEL node.
CcSymbol* LabelOf(const CcCode* cp) {
    return cp->kind == kCodeLabel && cp->tree != nullptr && OpGeneric(cp->tree->op) == kLABEL ? cp->tree->sym : nullptr;
}

// Tells a label such as "done :" from an expression that starts with an identifier. It peeks at
// the raw input and consumes no token; the end of the data counts as no colon.
bool NextSourceCharIsColon() {
    const InputState& in = Input();
    size_t i = in.cp;
    while (i < in.data.size() && (in.data[i] == ' ' || in.data[i] == '\t')) i++;
    return i < in.data.size() && in.data[i] == ':';
}

// The weight rises in FlushTree, JumpNode and MergeLabels, and falls when DefineLabel or Branch
// discards a jump.
bool HasReferences(int32_t label) { return LabelSymbol(label)->weight > 0; }

// Finds or creates the symbol of a named label. A goto may come before its label, so creation does
// not set kSymDefined; that flag is set in ParseStatement where the label stands, and its absence
// here is no error.
CcSymbol* StatementLabel(const char* name) {
    CcSymbol* p = LookupSymbol(name, g_statementLabels);
    if (p == nullptr) {
        p = InstallSymbol(name, &g_statementLabels, kLevelLabels, kFuncArena);
        p->label = NewLabelNumbers(1);
        p->src = CurrentPosition();
    }
    return p;
}

// ---- the statements ----

void IfStatement(int32_t loop, CcSwitch* sw, int32_t lev) {
    // lab is where a false condition goes (the else part, or the end), and lab + 1 is the end when
    // there is an else.
    int32_t lab = NewLabelNumbers(2);
    GetToken();
    Expect(kTokLParen);
    DefinitionPoint(nullptr);
    FlushTree(ParseCondition(kTokRParen), 0, lab);
    // Each arm is counted as running half the time. Nothing is undone here: the ParseStatement
    // call that led to this routine restores the old increment at its end.
    float w = ReferenceIncrement();
    SetReferenceIncrement(w * 0.5f);
    ParseStatement(loop, sw, lev);
    if (CurrentCode() == kTokElse) {
        // Must come before the else label, or the first arm would run into the second. If the
        // first arm ends in a return, Branch finds this jump unreachable and drops it with its
        // reference, so lab + 1 may end up without references and is then not defined.
        Branch(lab + 1);
        GetToken();
        DefineLabel(lab);
        ParseStatement(loop, sw, lev);
        if (HasReferences(lab + 1)) DefineLabel(lab + 1);
    } else {
        DefineLabel(lab);
    }
}

void WhileStatement(CcSwitch* sw, int32_t lev) {
    // Loops share one numbering: lab is the body, lab + 1 the place continue goes to and lab + 2
    // the place break goes to. ParseStatement computes the targets from lab alone, so the three
    // must be consecutive.
    int32_t lab = NewLabelNumbers(3);
    GetToken();
    Expect(kTokLParen);
    FlushTree(nullptr, 0, 0);
    CcSourcePos pt = CurrentPosition();
    // The condition is parsed now but flushed after the body. It is built in the function arena
    // because the body's statements release the statement arena in between.
    CcTree* e = TreeInArena(ParseCondition, kTokRParen, kFuncArena);
    // The test sits at the bottom, so entry jumps over the body to it. Each further round then
    // costs one conditional jump back to lab.
    Branch(lab + 1);
    SetReferenceIncrement(ReferenceIncrement() * 10.0f);
    DefineLabel(lab);
    ParseStatement(lab, sw, lev);
    DefineLabel(lab + 1);
    // Gives the test the position saved at the top of the loop, since the current position is by
    // now past the body.
    DefinitionPoint(&pt);
    FlushTree(e, lab, 0);
    if (HasReferences(lab + 2)) DefineLabel(lab + 2);
}

void DoStatement(CcSwitch* sw, int32_t lev) {
    int32_t lab = NewLabelNumbers(3);
    GetToken();
    SetReferenceIncrement(ReferenceIncrement() * 10.0f);
    DefineLabel(lab);
    ParseStatement(lab, sw, lev);
    // The target of continue stands before the condition, so continue still evaluates the test. No
    // entry jump is needed, as the body runs at least once.
    DefineLabel(lab + 1);
    Expect(kTokWhile);
    Expect(kTokLParen);
    DefinitionPoint(nullptr);
    FlushTree(ParseCondition(kTokRParen), lab, 0);
    if (HasReferences(lab + 2)) DefineLabel(lab + 2);
}

bool IsAssignedAddress(int op) {
    return IsPlainAddress(op) && OpTypeCode(op) == kTcP;
}

// Works out the first test of a for loop at compile time. For "i = 0; i < 10" it puts 0 in place
// of i, simplifies 0 < 10 and returns 1; for "i = 10; i < 10" it returns 0. Zero also means not
// known: the start must assign a constant to a plain variable, and the test must compare that same
// variable with a constant of the same operator and type.
int32_t FoldInitialTest(CcTree* e1, CcTree* e2) {
    if (e1 == nullptr || e2 == nullptr) return 0;
    if (OpGeneric(e1->op) != kASGN || e1->kids[0] == nullptr || e1->kids[1] == nullptr ||
        !IsAssignedAddress(e1->kids[0]->op) || OpGeneric(e1->kids[1]->op) != kCNST)
        return 0;
    CcSymbol* v = e1->kids[0]->sym;
    CcTree* c = e1->kids[1];
    int g = OpGeneric(e2->op);
    if ((g == kEQ || g == kNE || g == kLT || g == kLE || g == kGT || g == kGE) && e2->kids[0] != nullptr &&
        e2->kids[1] != nullptr && OpGeneric(e2->kids[0]->op) == kINDIR && e2->kids[0]->kids[0] != nullptr &&
        e2->kids[0]->kids[0]->sym == v && e2->kids[1]->op == c->op) {
        CcTree* r = SimplifyTree(e2->op, e2->type, c, e2->kids[1]);
        if (r != nullptr && r->op == kCNST + kTcI) return r->value.i;
    }
    return 0;
}

void ForStatement(CcSwitch* sw, int32_t lev) {
    // lab is the body, lab + 1 the step expression, lab + 2 the exit and lab + 3 the test. The
    // first three keep the numbering that break and continue rely on.
    int32_t lab = NewLabelNumbers(4);
    CcTree *e1 = nullptr, *e2 = nullptr, *e3 = nullptr;
    GetToken();
    Expect(kTokLParen);
    DefinitionPoint(nullptr);
    // An omitted expression leaves its tree null, and FlushTree ignores a null tree. The trees are
    // built in the function arena because the test and the step are flushed after the body.
    if (TokenKind(CurrentCode()) == kTokId)
        e1 = TreeInArena(ParseExpressionRoot, kTokSemi, kFuncArena);
    else
        Expect(kTokSemi);
    FlushTree(e1, 0, 0);
    CcSourcePos pt2 = CurrentPosition();
    SetReferenceIncrement(ReferenceIncrement() * 10.0f);
    if (TokenKind(CurrentCode()) == kTokId)
        e2 = TreeInArena(ParseCondition, kTokSemi, kFuncArena);
    else
        Expect(kTokSemi);
    CcSourcePos pt3 = CurrentPosition();
    if (TokenKind(CurrentCode()) == kTokId)
        e3 = TreeInArena(ParseExpressionRoot, kTokRParen, kFuncArena);
    else
        Test(kTokRParen, kStatementStop);
    int32_t once = 0;
    if (e2 != nullptr) {
        once = FoldInitialTest(e1, e2);
        // The entry jump is left out when the first test is known to hold. The test is still
        // flushed at the bottom for the later rounds.
        if (once == 0) Branch(lab + 3);
    }
    DefineLabel(lab);
    ParseStatement(lab, sw, lev);
    DefineLabel(lab + 1);
    DefinitionPoint(&pt3);
    FlushTree(e3, 0, 0);
    if (e2 != nullptr) {
        if (once == 0) DefineLabel(lab + 3);
        DefinitionPoint(&pt2);
        FlushTree(e2, lab, 0);
    } else {
        // Without a condition the loop closes with a plain jump, and its exit label is defined
        // only if something such as a break refers to it.
        DefinitionPoint(&pt2);
        Branch(lab);
    }
    if (HasReferences(lab + 2)) DefineLabel(lab + 2);
}

// Tells whether a case value can equal any value of type t. SwitchCode makes no compare for one
// that cannot, such as 256 for a one-byte unsigned type or 128 for a one-byte signed one; -128
// still passes.
bool Representable(int64_t v, const CcType* t) {
    int32_t size = Unqual(t)->size;
    // A case value is held in 32 bits: for a four-byte type those bits are the value converted
    // to the type (0xFFFFFFFFUL reads back as -1).
    if (size >= 4) return true;
    if (IsUnsigned(t)) {
        if (v < 0) return false;
        return size == 1 ? v < 256 : size == 2 ? v < 65536 : true;
    }
    return size == 1 ? v >= -128 && v <= 127 : size == 2 ? v >= -32768 && v <= 32767 : true;
}

// The constant type of a case value: the build's type of the operand's size and signedness (int
// and long differ in size from one build to another).
CcType* CompareType(const CcType* t) {
    int32_t size = Unqual(t)->size;
    if (IsUnsigned(t))
        return size == 1 ? B().unsignedCharType : size == B().unsignedType->size ? B().unsignedType : B().unsignedLongType;
    return size == 1 ? B().charType : size == B().intType->size ? B().intType : B().longType;
}

// A bucket of this many cases or more is dispatched through a jump table.
constexpr int32_t kSwitchTableCases = 65536;

// One range test of the switch variable against a case value, jumping to label when it holds.
void SwitchCompare(int op, CcSymbol* variable, int32_t value, int32_t label) {
    // The constant is made as a long and then converted, so both sides of the compare have the
    // variable's type.
    CcTree* c = ConvertTree(IntegerConstantTree(value, B().longType), variable->type);
    FlushTree(BuildRelational(op, IdentifierTree(variable), c), label, 0);
}

// A bucket of cases l to u dispatched through a table of its labels: values outside the bucket
// go to lo and hi, the others jump through the table entry of (value - first value). The
// Switch entry tells the printing walk to write the table.
void SwitchTable(CcSwitch* sw, int32_t l, int32_t u, int32_t lolab, int32_t hilab) {
    CcSymbol* v = sw->variable;
    // Computed in 64 bits because the ends may lie far apart: from -2147483648 to 2147483647 the
    // range is 4294967296, which does not fit in 32 bits.
    const int64_t range = static_cast<int64_t>(sw->values[u]) - sw->values[l] + 1;
    CcType* at = ArrayOf(B().voidPointerType, u - l + 1, 0);
    CcSymbol* table = GeneratedSymbol(kClassStatic, at, kLevelLabels);
    CallDefineSymbol(table);
    // Both range tests must come before the table jump, which does no checking of its own.
    SwitchCompare(kLT, v, sw->values[l], lolab);
    SwitchCompare(kGT, v, sw->values[u], hilab);
    CcType* signedType = SignedInt(Unqual(v->type));
    CcTree* index = BuildSubtraction(kSUB, ConvertTree(IdentifierTree(v), signedType), IntegerConstantTree(sw->values[l], signedType));
    CcTree* entry = RvalueTree(BuildAddition(kADD, Decay(IdentifierTree(table)), index));
    FlushTree(MakeTree(kJUMP + kTcV, B().voidType, entry, nullptr), 0, 0);
    CcCode* cp = AddCode(kCodeSwitch);
    cp->sym = v;
    cp->table = table;
    cp->defaultLabel = sw->defaultLabel;
    cp->entries = u - l + 1;
    // Points into the arrays in the function arena, not into the CcSwitch, which is a local of
    // SwitchStatement and is gone once that returns.
    cp->firstValue = sw->values + l;
    cp->firstLabel = sw->labels + l;
    if (range > 9999) WarningById(4049, 749);
}

// Emits the middle bucket, then the lower half, then the upper half: buckets 0 to 4 come out as 2,
// 0, 1, 3, 4. The halves get labels of their own, and a side with no buckets uses the default
// label instead.
void SwitchCode(CcSwitch* sw, const int32_t* buckets, int32_t lb, int32_t ub) {
    int32_t k = (lb + ub) / 2;
    int32_t deflab = sw->defaultLabel->label;
    int32_t lolab = lb < k ? NewLabelNumbers(1) : deflab;
    int32_t hilab = k < ub ? NewLabelNumbers(1) : deflab;
    int32_t l = buckets[k], u = buckets[k + 1] - 1;
    if (u - l + 1 >= kSwitchTableCases) {
        SwitchTable(sw, l, u, lolab, hilab);
    } else {
        CcType* ct = CompareType(sw->variable->type);
        // A plain chain of equality tests. A value that matches none falls through into the code
        // that follows, and past the last bucket it meets the jump to the default label that
        // SwitchStatement adds.
        for (int32_t i = l; i <= u; i++) {
            if (!Representable(sw->values[i], sw->variable->type)) continue;
            CcTree* e = BuildEquality(kEQ, IdentifierTree(sw->variable), IntegerConstantTree(sw->values[i], ct));
            FlushTree(e, sw->labels[i]->label, 0);
        }
        FlushTree(nullptr, 0, 0);
    }
    if (lb < k) {
        DefineLabel(lolab);
        SwitchCode(sw, buckets, lb, k - 1);
    }
    if (k < ub) {
        DefineLabel(hilab);
        SwitchCode(sw, buckets, k + 1, ub);
    }
}

// Groups the sorted cases into buckets at least half full. Each case starts a bucket, which is
// merged into the one before while the density stays at 0.5 or more. For 1, 2, 3, 10 the first
// three merge with density 3/3, but adding 10 gives 4/10, so the buckets start at indexes 0 and 3.
// Needs at least one case; SwitchStatement checks the count.
void GenerateSwitch(CcSwitch* sw) {
    int32_t* buckets = static_cast<int32_t*>(AllocateArray(sw->count + 1, sizeof(int32_t), kFuncArena));
    int32_t n = 0;
    for (int32_t k = 0; k < sw->count; k++, n++) {
        buckets[n] = k;
        while (n > 0) {
            int32_t first = buckets[n - 1];
            // Done in double so that the difference of two distant 32-bit values cannot overflow.
            double den = static_cast<double>(k - first + 1) /
                         (static_cast<double>(sw->values[k]) - static_cast<double>(sw->values[first]) + 1.0);
            if (den < 0.5) break;
            n--;
        }
    }
    // An end mark: SwitchCode takes the last case of bucket k as buckets[k + 1] - 1, which must
    // also work for the last bucket. The array has count + 1 places to hold it.
    buckets[n] = sw->count;
    SwitchCode(sw, buckets, 0, n - 1);
}

void SwitchStatement(int32_t loop, int32_t lev) {
    int32_t lab = NewLabelNumbers(2);
    GetToken();
    Expect(kTokLParen);
    DefinitionPoint(nullptr);
    CcTree* e = ParseExpression(kTokRParen);
    // After the error the operand is treated as int, so the body is still parsed and checked.
    if (!IsIntOrUnsigned(e->type)) {
        ErrorById(2096, 303, e->type);
        e = RetypeTree(e, B().intType);
    }
    e = ConvertTree(e, Promote(e->type));
    CcSwitch sw;
    // A plain variable of the right type is compared directly, without a copy. A volatile one is
    // excluded, because each compare would read it again, while the switch expression has to be
    // evaluated once.
    if (OpGeneric(e->op) == kINDIR && e->kids[0] != nullptr && IsPlainAddress(e->kids[0]->op) &&
        e->kids[0]->sym != nullptr && e->kids[0]->sym->type == e->type && !IsVolatileQ(e->kids[0]->sym->type)) {
        sw.variable = e->kids[0]->sym;
        FlushTree(nullptr, 0, 0);
    } else {
        // A register variable of the function, not a forest's temporary: its value is read by
        // the compares that the dispatch flushes after the assignment.
        sw.variable = GeneratedSymbol(kClassRegister, e->type, Level() < kLevelLocal ? kLevelLocal : Level());
        AddLocal(sw.variable);
        FlushTree(RootTree(AssignToSymbol(sw.variable, e)), 0, 0);
    }
    // A temporary entry that marks where the dispatch belongs. While it stands, its kind makes
    // statements ahead of the first case or default label unreachable, so AddCode warns about
    // them.
    CcCode* head = AddCode(kCodeSwitch);
    head->sym = sw.variable;
    sw.labelBase = lab;
    sw.capacity = 512;
    sw.values = static_cast<int32_t*>(AllocateArray(sw.capacity, sizeof(int32_t), kFuncArena));
    sw.labels = static_cast<CcSymbol**>(AllocateArray(sw.capacity, sizeof(CcSymbol*), kFuncArena));
    SetReferenceIncrement(ReferenceIncrement() * 0.1f);
    ParseStatement(loop, &sw, lev);
    // With no default in the body, the default label is placed after it, so a value that matches
    // no case skips the whole body.
    if (sw.defaultLabel == nullptr) {
        sw.defaultLabel = LabelSymbol(lab);
        DefineLabel(lab);
        if (sw.count == 0) WarningById(4047, 747);
    }
    if (HasReferences(lab + 1)) DefineLabel(lab + 1);
    // The dispatch must run before the body, but its cases are known only after the body is
    // parsed. So the body is cut off behind head, head is dropped, the dispatch is appended at
    // that place, and the body is joined on again with the old tail.
    CcCode* tail = g_end;
    CcCode* body = head->next;
    g_end = head->prev;
    g_end->next = nullptr;
    if (sw.count > 0) GenerateSwitch(&sw);
    Branch(lab);
    if (body != nullptr) {
        g_end->next = body;
        body->prev = g_end;
        g_end = tail;
    }
}

// Finds a local or parameter whose address the value may be, following just the parts that supply
// the value: the right side of an assignment, the last operand of kRIGHT, either arm of a
// conditional. A load or a call gives null, since its result is not the address written in its
// operands. For other operators the first kid is searched, then the second.
const CcSymbol* LocalAddressIn(const CcTree* p, int depth) {
    if (p == nullptr || depth > 10000) return nullptr;
    int g = OpGeneric(p->op);
    if (g == kADDRF || g == kADDRL) return p->sym;
    if (g == kARG || g == kINDIR || g == kCALL) return nullptr;
    if (g == kASGN) return LocalAddressIn(p->kids[1], depth + 1);
    if (g == kRIGHT) return LocalAddressIn(p->kids[1] != nullptr ? p->kids[1] : p->kids[0], depth + 1);
    if (g == kCOND) {
        const CcTree* r = p->kids[1];
        if (r == nullptr) return nullptr;
        if (const CcSymbol* s = LocalAddressIn(r->kids[0], depth + 1)) return s;
        return LocalAddressIn(r->kids[1], depth + 1);
    }
    if (const CcSymbol* s = LocalAddressIn(p->kids[0], depth + 1)) return s;
    return LocalAddressIn(p->kids[1], depth + 1);
}

} // namespace

CcCode* CodeHead() { return &g_head; }
CcCode* CodeEnd() { return g_end; }
CcSymbolTable*& StatementLabels() { return g_statementLabels; }

void ResetCodeList() {
    g_head = CcCode{};
    g_head.kind = kCodeStart;
    g_end = &g_head;
}

void ResetStatements() {
    ResetCodeList();
    g_statementLabels = nullptr;
}

// Looks back past the entries of kinds below kCodeLabel, which do not affect control flow here. If
// it meets a jump or a switch, with no label in between, control cannot arrive at the end of the
// list. Kinds up to kCodeStart are not tested and count as reachable.
bool IsReachable(int kind) {
    if (kind > kCodeStart) {
        const CcCode* cp = g_end;
        while (cp->kind < kCodeLabel && cp->prev != nullptr) cp = cp->prev;
        if (cp->kind == kCodeJump || cp->kind == kCodeSwitch) return false;
    }
    return true;
}

// Unreachable code draws a warning but is still added. The entry is value-initialized, so callers
// set just the fields their kind needs.
CcCode* AddCode(int kind) {
    if (!IsReachable(kind)) WarningById(4045, 745);
    CcCode* cp = new (Allocate(sizeof(CcCode), kFuncArena)) CcCode();
    cp->kind = kind;
    cp->prev = g_end;
    g_end->next = cp;
    g_end = cp;
    return cp;
}

// Safe to repeat: the kSymDefined flag keeps a symbol from being listed twice.
void AddLocal(CcSymbol* p) {
    if (p->Has(kSymDefined)) return;
    AddCode(kCodeLocal)->sym = p;
    p->Set(kSymDefined);
    p->scope = Level();
}

void AddAddressEntry(CcSymbol* q, CcSymbol* base, int32_t offset) {
    CcCode* cp = AddCode(kCodeAddress);
    cp->sym = q;
    cp->base = base;
    cp->offset = offset;
}

// Marks the source position of the code that follows. Null means the current position; loops pass
// a saved one for parts flushed after the body.
void DefinitionPoint(const CcSourcePos* pos) {
    CcCode* cp = AddCode(kCodeDefpoint);
    cp->pos = pos != nullptr ? *pos : CurrentPosition();
    cp->point = 0;
}

// The number of nodes on the longest path from the tree's root down, counting a shared node's
// subtree once; it stops counting above `limit`.
int TreeHeight(const CcTree* root, int limit) {
    // Uses a stack of its own instead of recursion, because the tree may be too deep to recurse
    // into. A node is pushed twice: first to queue its kids, then, with kidsDone set, to take
    // their greatest height plus one.
    std::unordered_map<const CcTree*, int> height;
    std::vector<std::pair<const CcTree*, bool>> pending{{root, false}};
    while (!pending.empty()) {
        auto [t, kidsDone] = pending.back();
        pending.pop_back();
        if (t == nullptr || (!kidsDone && height.count(t) != 0)) continue;
        if (!kidsDone) {
            pending.push_back({t, true});
            for (const CcTree* k : t->kids)
                if (k != nullptr && height.count(k) == 0) pending.push_back({k, false});
            continue;
        }
        int h = 0;
        for (const CcTree* k : t->kids)
            if (k != nullptr) h = std::max(h, height[k]);
        height[t] = h + 1;
        if (h + 1 > limit) return h + 1;
    }
    return height[root];
}

// Appends a copy of the tree as a kCodeGen entry, with the labels to go to when it is true or
// false; label 0 means fall through. The caller must not use a statement-arena tree afterwards,
// since that arena is released at the end. A null tree adds nothing and counts no reference.
void FlushTree(CcTree* tree, int32_t trueLabel, int32_t falseLabel) {
    if (tree == nullptr) return;
    // Every later pass walks the tree recursively.
    if (TreeHeight(tree, kMaxTreeHeight) > kMaxTreeHeight) {
        ErrorById(6015, 1015);
        FatalExit();
    }
    CopiedNodes done;
    CcTree* copy = CopyTree(tree, done, 0);
    CcCode* cp = AddCode(kCodeGen);
    cp->tree = copy;
    cp->trueLabel = trueLabel;
    cp->falseLabel = falseLabel;
    // The statement's debug scope, for the roots its forest lists later.
    if (const DebugScope* s = DebugOutput() ? CurrentDebugScope() : nullptr) {
        cp->scopeLine = s->line;
        cp->scopeNumber = s->number;
        cp->scopeParent = s->parent;
        cp->scopeFile = s->file;
    }
    if (trueLabel != 0) LabelSymbol(trueLabel)->weight += 1;
    if (falseLabel != 0) LabelSymbol(falseLabel)->weight += 1;
    if (TreeArena() == kStmtArena) Deallocate(kStmtArena);
}

void DefineLabel(int32_t label) {
    CcSymbol* p = LabelSymbol(label);
    FlushTree(nullptr, 0, 0);
    AddCode(kCodeLabel)->tree = FuncTree(kLABEL + kTcV, B().voidType, nullptr, p);
    CcCode* cp = g_end->prev;
    while (cp->kind <= kCodeLabel && cp->prev != nullptr) cp = cp->prev;
    // A jump to the label that now follows it does nothing, so "goto L; L:" loses the jump and its
    // reference. The loop goes on backwards, as removing one jump may bring another to the end.
    while (JumpsTo(cp, p)) {
        CcCode* before = cp->prev;
        Unlink(cp);
        p->weight -= 1;
        cp = before;
        while (cp->kind <= kCodeLabel && cp->prev != nullptr) cp = cp->prev;
    }
}

// Counts a reference each time it is called, so a caller that discards the jump must take 1 off
// the label's weight again.
CcTree* JumpNode(int32_t label) {
    CcSymbol* p = LabelSymbol(label);
    p->weight += 1;
    CcSymbol* f = CurrentFunction();
    // The version-1 compilers jump to the exit label as to any other: with several ROM banks it lies
    // in the function's bank, which only the ROM-bank-0 mode says is bank 0.
    const bool version1 = Dialect().version1AddressClause;
    bool page = (!version1 && f != nullptr && label == f->exitLabel && f->placement != 2) || Pragmas().romBank0;
    CcTree* a = FuncTree((page ? kADDRZ : kADDRG) + kTcP, B().voidPointerType, nullptr, p);
    return FuncTree(kJUMP + kTcV, B().voidType, a, nullptr);
}

void MergeLabels(CcSymbol* from, CcSymbol* to) {
    from->equatedTo = to;
    to->weight += 1;
}

// Follows the chain of merges from b and tells whether it reaches a. The order of arguments
// matters: b forwarding to a counts, a forwarding to b does not. The guard ends the walk even if
// the chain is a ring.
bool LabelsEqual(CcSymbol* a, CcSymbol* b) {
    for (int guard = 0; b != nullptr && guard < 100000; guard++, b = b->equatedTo)
        if (a == b) return true;
    return false;
}

void Branch(int32_t label) {
    CcSymbol* p = LabelSymbol(label);
    FlushTree(nullptr, 0, 0);
    CcTree* jump = JumpNode(label);
    // Added as a label for now; it becomes a jump at the end, if it is kept.
    CcCode* entry = AddCode(kCodeLabel);
    entry->tree = jump;
    // The jump's code stays in the scope of the statement that makes it.
    if (const DebugScope* s = DebugOutput() ? CurrentDebugScope() : nullptr) {
        entry->scopeLine = s->line;
        entry->scopeNumber = s->number;
        entry->scopeParent = s->parent;
        entry->scopeFile = s->file;
    }
    CcCode* cp = entry->prev;
    while (cp->kind < kCodeLabel && cp->prev != nullptr) cp = cp->prev;
    if (JumpsTo(cp, p)) WarningById(4045, 745);
    // A label directly before the jump is only another name for its target: "L1: goto L2" merges
    // L1 into L2 and removes L1's entry. The loop stops at a label that p already forwards to,
    // because merging that one would close a ring, as in "L: goto L", which gets warning 4051
    // below.
    for (CcSymbol* l = LabelOf(cp); l != nullptr && !LabelsEqual(l, p); l = LabelOf(cp)) {
        MergeLabels(l, p);
        CcCode* before = cp->prev;
        Unlink(cp);
        cp = before;
        while (cp->kind < kCodeLabel && cp->prev != nullptr) cp = cp->prev;
    }
    // Tested after the merging, since removed labels may have been all that stood between two
    // jumps. In "goto X; L1: goto L2", L1 becomes L2, and then the second jump is unreachable and
    // is dropped with its reference.
    if (cp->kind == kCodeJump || cp->kind == kCodeSwitch) {
        p->weight -= 1;
        Unlink(entry);
    } else {
        entry->kind = kCodeJump;
        CcSymbol* l = LabelOf(cp);
        if (l != nullptr && LabelsEqual(l, p)) WarningById(4051, 752);
    }
}

CcTree* ParseCondition(int closing) { return TruthValue(ParseExpression(closing)); }

// Inserts the case so that the values stay in ascending order, which GenerateSwitch depends on.
// Adding 4 to 1, 5, 9 moves 9 and 5 up and stores 4 at index 1. A duplicate is reported but still
// inserted.
void AddCaseLabel(CcSwitch* sw, int32_t value, CcSymbol* label) {
    if (sw->count >= sw->capacity) {
        // Full arrays are replaced by ones twice as large, so pointers into them must not be kept
        // while cases are still being added.
        int32_t cap = sw->capacity * 2;
        int32_t* v = static_cast<int32_t*>(AllocateArray(cap, sizeof(int32_t), kFuncArena));
        CcSymbol** l = static_cast<CcSymbol**>(AllocateArray(cap, sizeof(CcSymbol*), kFuncArena));
        for (int32_t i = 0; i < sw->count; i++) {
            v[i] = sw->values[i];
            l[i] = sw->labels[i];
        }
        sw->values = v;
        sw->labels = l;
        sw->capacity = cap;
    }
    int32_t k = sw->count;
    while (k > 0 && sw->values[k - 1] >= value) {
        if (sw->values[k - 1] == value) ErrorById(2097, 304, value);
        sw->values[k] = sw->values[k - 1];
        sw->labels[k] = sw->labels[k - 1];
        k--;
    }
    sw->values[k] = value;
    sw->labels[k] = label;
    sw->count++;
}

// Emits the returned value alone; the caller adds the jump to the exit label. Null, from a plain
// return or one already reported, emits nothing.
void ReturnCode(CcTree* value) {
    if (value == nullptr) return;
    CcSymbol* f = CurrentFunction();
    CcType* rty = f != nullptr ? ReturnType(f->type) : B().intType;
    value = Decay(value);
    if (AssignableType(rty, value) == nullptr) {
        ErrorById(2098, 306, value->type, rty);
        return;
    }
    value = ConvertTree(value, Unqual(rty));
    // When the function has a result pointer, the value is stored through it and no kRET tree is
    // made.
    if (CcSymbol* retv = ResultPointer()) {
        FlushTree(RootTree(BuildAssignment(kASGN, RvalueTree(IdentifierTree(retv)), value)), 0, 0);
        return;
    }
    if (!IsFloat(value->type)) value = ConvertTree(value, Promote(value->type));
    if (IsPointer(value->type)) {
        if (const CcSymbol* s = LocalAddressIn(value, 0)) {
            std::string kind = LoadMessageText(s->scope == kLevelParam ? 2012 : 2013);
            // A generated or computed symbol has no name worth showing, so its message leaves the
            // name out.
            if (s->Has(kSymGenerated) || s->Has(kSymComputed))
                WarningById(4050, 750, kind);
            else
                WarningById(4050, 751, kind, s->name);
        }
    }
    FlushTree(MakeTree(kRET + Suffix(value->type), value->type, value, nullptr), 0, 0);
}

// Collects the block line by line until ReadAsmLine gives null. A line without any characters is
// reported as an error and ends the block, with the text gathered so far kept.
void AsmBlockStatement(const char* firstLine) {
    std::string text;
    for (const char* line = firstLine; line != nullptr; line = ReadAsmLine()) {
        if (*line == '\0') {
            ErrorById(2107, 407);
            break;
        }
        if (DebugOutput())
            text += FormatInterned("#line %d \"%s\"\n", static_cast<int32_t>(Input().line) - 1, Input().file);
        text += line;
    }
    Input().line--;
    // Outside a function (already reported by the pragma reader) the block goes nowhere.
    if (CurrentFunction() == nullptr) return;
    FlushTree(nullptr, 0, 0);
    // Interned because text is a local string, and the code entry needs characters that outlive
    // it.
    AddCode(kCodeAsm)->text = InternCounted(text.data(), text.size());
}

// loop is the label base of the innermost loop, or 0 outside one; sw is the innermost switch, or
// null. Both are handed down unchanged, except that a loop passes its own base and a switch its
// own CcSwitch.
void ParseStatement(int32_t loop, CcSwitch* sw, int32_t lev) {
    static int depth = 0;
    NestingLevel level(depth, kMaxStatementNesting);
    float ref = ReferenceIncrement();
    int t = CurrentCode();
    switch (t) {
    case kTokId:
        if (NextSourceCharIsColon()) {
            CcSymbol* p = StatementLabel(Token().text);
            if (p->Has(kSymDefined)) ErrorById(2095, 302, p->name, p->src);
            p->Set(kSymDefined);
            p->src = CurrentPosition();
            DefineLabel(p->label);
            GetToken();
            Expect(kTokColon);
            // A label may stand directly before the closing brace, with no statement after it.
            if (CurrentCode() != kTokRBrace) ParseStatement(loop, sw, lev);
            SetReferenceIncrement(ref);
            return;
        }
        DefinitionPoint(nullptr);
        FlushTree(ParseExpressionRoot(0), 0, 0);
        Deallocate(kStmtArena);
        Expect(kTokSemi);
        break;
    case kTokCase: {
        int32_t lab = NewLabelNumbers(1);
        if (sw == nullptr) ErrorById(2087, 294);
        DefineLabel(lab);
        // Adjacent cases share one label: "case 1: case 2:" stores both values with the same lab.
        while (CurrentCode() == kTokCase) {
            GetToken();
            CcTree* p = ParseConstantExpression(0);
            if (p != nullptr && OpGeneric(p->op) == kCNST && IsIntOrUnsigned(p->type)) {
                if (sw != nullptr) AddCaseLabel(sw, p->value.i, LabelSymbol(lab));
            } else {
                ErrorById(2088, 295);
            }
            Test(kTokColon, kStatementStop);
        }
        ParseStatement(loop, sw, lev);
        break;
    }
    case kTokDefault:
        if (sw == nullptr) {
            ErrorById(2089, 296);
        } else if (sw->defaultLabel != nullptr) {
            ErrorById(2090, 297);
        } else {
            // The default label takes the number that SwitchStatement reserved, the one its final
            // jump goes to.
            sw->defaultLabel = LabelSymbol(sw->labelBase);
            DefineLabel(sw->labelBase);
        }
        GetToken();
        Expect(kTokColon);
        ParseStatement(loop, sw, lev);
        break;
    case kTokBreak:
        FlushTree(nullptr, 0, 0);
        DefinitionPoint(nullptr);
        // The larger label base belongs to the inner construct, as numbers are handed out in
        // rising order. With a loop at 5 and a switch inside it at 8, break goes to 9; in a loop
        // at 10 within that switch, 8 is not above 10 and break goes to 12.
        if (sw != nullptr && sw->labelBase > loop)
            Branch(sw->labelBase + 1);
        else if (loop != 0)
            Branch(loop + 2);
        else
            ErrorById(2085, 292);
        GetToken();
        Expect(kTokSemi);
        break;
    case kTokContinue:
        FlushTree(nullptr, 0, 0);
        DefinitionPoint(nullptr);
        if (loop != 0)
            Branch(loop + 1);
        else
            ErrorById(2086, 293);
        GetToken();
        Expect(kTokSemi);
        break;
    case kTokGoto:
        FlushTree(nullptr, 0, 0);
        DefinitionPoint(nullptr);
        if (GetToken() == kTokId) {
            CcSymbol* p = StatementLabel(Token().text);
            Branch(p->label);
            GetToken();
        } else {
            ErrorById(2092, 299);
        }
        Expect(kTokSemi);
        break;
    case kTokReturn: {
        CcSymbol* f = CurrentFunction();
        CcType* rty = f != nullptr ? ReturnType(f->type) : B().intType;
        GetToken();
        DefinitionPoint(nullptr);
        if (CurrentCode() == kTokSemi) {
            if (!IsVoid(rty)) WarningById(4015, 716);
            ReturnCode(nullptr);
        } else if (IsVoid(rty)) {
            ErrorById(2091, 298);
            // The value is parsed just to move past it; its tree is dropped.
            ParseExpression(0);
            ReturnCode(nullptr);
        } else {
            ReturnCode(ParseExpression(0));
        }
        if (f != nullptr) Branch(f->exitLabel);
        Expect(kTokSemi);
        break;
    }
    case kTokIf: IfStatement(loop, sw, lev + 1); break;
    case kTokWhile: WhileStatement(sw, lev + 1); break;
    case kTokDo:
        DoStatement(sw, lev + 1);
        Expect(kTokSemi);
        break;
    case kTokFor: ForStatement(sw, lev + 1); break;
    case kTokSwitch: SwitchStatement(loop, lev + 1); break;
    case kTokLBrace:
        PushDebugScope();
        CompoundStatement(loop, sw, lev + 1);
        break;
    case kTokSemi:
        DefinitionPoint(nullptr);
        GetToken();
        break;
    default:
        DefinitionPoint(nullptr);
        if (TokenKind(t) == kTokId) {
            FlushTree(ParseExpressionRoot(0), 0, 0);
            Deallocate(kStmtArena);
        } else {
            ErrorById(2093, 300);
            GetToken();
        }
        Expect(kTokSemi);
        break;
    }
    // A statement has to be followed by something that can start another, a closing brace or the
    // end of input. Otherwise tokens are skipped up to such a place, so one mistake does not set
    // off a string of errors.
    int u = CurrentCode();
    if (TokenKind(u) != kTokIf && TokenKind(u) != kTokId && u != kTokRBrace && u != kTokEoi) {
        ErrorById(2094, 301);
        SkipTo(0, kStatementStop);
    }
    // Undoes whatever scaling the if, loop and switch routines applied; they leave this to the
    // statement that called them.
    SetReferenceIncrement(ref);
}

std::string DumpCodeList(const CcCode* head) {
    std::string out;
    for (const CcCode* cp = head; cp != nullptr; cp = cp->next) {
        switch (cp->kind) {
        case kCodeBlockbeg: out += "blockbeg " + std::to_string(cp->level); break;
        case kCodeBlockend: out += "blockend " + std::to_string(cp->begin != nullptr ? cp->begin->level : 0); break;
        case kCodeLocal: out += std::string("local ") + (cp->sym != nullptr ? cp->sym->name : "?"); break;
        case kCodeAddress:
            out += std::string("address ") + cp->sym->name + "=" + cp->base->name + "+" + std::to_string(cp->offset);
            break;
        case kCodeLabel: {
            const CcSymbol* l = LabelOf(cp);
            out += "label " + std::to_string(l != nullptr ? l->label : 0);
            break;
        }
        case kCodeJump: {
            const CcTree* a = cp->tree != nullptr ? cp->tree->kids[0] : nullptr;
            out += "jump " + std::to_string(a != nullptr && a->sym != nullptr ? a->sym->label : 0);
            break;
        }
        case kCodeGen:
            out += "gen " + DumpTree(cp->tree);
            if (cp->trueLabel != 0) out += " [t " + std::to_string(cp->trueLabel) + "]";
            if (cp->falseLabel != 0) out += " [f " + std::to_string(cp->falseLabel) + "]";
            break;
        case kCodeSwitch: out += std::string("switch ") + (cp->sym != nullptr ? cp->sym->name : "?"); break;
        case kCodeAsm: out += std::string("asm ") + (cp->text != nullptr ? cp->text : ""); break;
        // Kinds with nothing to print, such as definition points, skip the line break too and
        // leave no blank line.
        default: continue;
        }
        out += "\n";
    }
    return out;
}

} // namespace kcc
