// The statement checks the grammar's actions call: labels and goto, switch contexts with their
// case and default labels, loops with break and continue, an empty loop body, a declaration in a
// for header; what is checked when a function body ends, and the braces a body leaves open.
#include <algorithm>
#include <vector>

#include "csense/engine.h"
#include "feinternal.h"
#include "feexpr.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

struct SwitchContext {
    std::vector<int> values;  // the case values so far
    bool defaultSeen = false;
};

struct StatementState {
    std::vector<SwitchContext> switches;  // the innermost open switch last
};
StatementState& St() {
    static StatementState state;
    return state;
}
int gLoopDepth = 0;
bool gBodyOpen = false;
SourceSpan gFunctionSpan;  // the name of the function whose body is open
bool gReturnsVoid = false;
bool gHasReturn = false;

} // namespace

int& LoopDepth() { return gLoopDepth; }

void ResetStatementState() {
    St().switches.clear();
    gLoopDepth = 0;
    gBodyOpen = false;
}

void BeginSwitch() { St().switches.emplace_back(); }

void CheckSwitchExpression(const SemVal& value) {
    BeginSwitch();
    TypeRec* t = Unqualified(value.type ? value.type : Basic().intType);
    if (!t || (t->kind != TK_INT && t->kind != TK_UNSIGNED)) ReportAtSpan(value.span, "ERR_C_BITNOTTYPE");
}

void EndSwitch() {
    if (!St().switches.empty()) St().switches.pop_back();
}

void CheckCaseLabel(const SourceSpan& span, const SemVal* value) {
    if (St().switches.empty()) {
        ReportAtSpan(span, "ERR_C_CASEUNINSWITCH");
        return;
    }
    SourceSpan pending;
    if (TakeErrorSpan(pending)) {
        ReportAtSpan(pending, "ERR_C_EXPECTCONSTEXPR2");
        return;
    }
    int v;
    if (!value || !IntegerConstant(*value, v)) return;
    std::vector<int>& seen = St().switches.back().values;
    if (std::find(seen.begin(), seen.end(), v) != seen.end()) ReportAtSpan(value->span, "ERR_C_CASEVALUE");
    else seen.push_back(v);
}

void CheckDefaultLabel(const SourceSpan& span) {
    if (St().switches.empty()) {
        ReportAtSpan(span, "ERR_C_DEFAULTUNINSWITCH");
        return;
    }
    if (St().switches.back().defaultSeen) {
        ReportAtSpan(span, "ERR_C_DEFAULTREDEF");
        return;
    }
    St().switches.back().defaultSeen = true;
}

void EnterLoop() {
    ++gLoopDepth;
    Coord at;
    if (PeekNextChar(&at) != ';') return;
    if (Scan().expansion) {
        ReportAtSpan(Scan().tokenSpan, "ERR_C_LOOPSEM", 1);
        return;
    }
    ReportAtSpan({at, at}, "ERR_C_LOOPSEM", 1);
}

void LeaveLoop() {
    if (gLoopDepth > 0) --gLoopDepth;
}

void CheckBreak(const SourceSpan& span) {
    if (gLoopDepth == 0 && St().switches.empty()) ReportAtSpan(span, "ERR_C_BREAK");
}

void CheckContinue(const SourceSpan& span) {
    if (gLoopDepth == 0) ReportAtSpan(span, "ERR_C_CONTINUE");
}

namespace {

// The label of the name in the current function's label table, installed there when it is not
// yet; null outside a function body.
SymbolRec* FindLabel(const SemVal& label, bool& added) {
    added = false;
    SymbolRec* f = FrontEnd().currentFunction;
    if (!f || !f->labels || !label.name) return nullptr;
    if (SymbolRec* l = LookupSymbol(f->labels, label.name)) return l;
    added = true;
    SymbolRec* l = InstallSymbol(f->labels, LEVEL_LABELS, label.name);
    l->src = label.span;
    return l;
}

} // namespace

void DefineLabel(const SemVal& label) {
    bool added;
    SymbolRec* l = FindLabel(label, added);
    if (!l) return;
    if (l->flags & SYM_DEFINED) {
        const char* file = l->src.start.file ? l->src.start.file : CurrentUnit().c_str();
        ReportFormattedAtSpan(label.span, "ERR_C_LABELREDEF", 0,
                              {{0, file}, {l->src.start.line, nullptr}, {l->src.start.column, nullptr}});
        return;
    }
    l->src = label.span;
    l->flags |= SYM_DEFINED;
}

void UseLabel(const SemVal& label) {
    bool added;
    if (SymbolRec* l = FindLabel(label, added)) l->uses.push_back(label.span.start);
}

namespace {

// The braces left open, at the open function or else at the declarator.
void ReportUnbalancedBraces(int open, const SourceSpan& fallback) {
    const SourceSpan& at = gBodyOpen ? gFunctionSpan : fallback;
    if (open == 0) {
        ReportAtSpan(at, "ERR_C_PARENTMISSMATCH1");
        return;
    }
    ReportFormattedAtSpan(at, "ERR_C_PARENTMISSMATCH", 0, {{open, nullptr}});
    Scan().braceDepth = 0;
    Scan().reread = 0;
}

} // namespace

void CheckDeclarationEnd(const SemVal& declarator, int token) {
    if (declarator.outer != '(' || token != '{') {
        ReportAtSpan(declarator.nameSpan.start.line ? declarator.nameSpan : declarator.span, "ERR_C_MISSSEM");
        return;
    }
    // A function's body met where a declaration should end: a body before it was not closed.
    ReportUnbalancedBraces(Scan().braceDepth - 1, declarator.nameSpan);
}

namespace {

bool IsUsed(const SymbolRec* s) {
    if (!s->uses.empty()) return true;
    for (const SymbolRec* d : s->refs)
        if (!d->uses.empty()) return true;
    return false;
}

// No other unit can give the body of a static function, so a call of one left without it cannot
// be linked.
void CheckStaticFunctionsDefined() {
    const char* unit = InternedCurrentUnit();
    ScopeTable* g = FrontEnd().globalIds;
    for (SymbolRec* head = g ? g->all : nullptr; head && head->scope == LEVEL_GLOBAL; head = head->up)
        for (SymbolRec* s = head; s; s = s->sameName) {
            if (s->src.start.file != unit) continue;
            TypeRec* t = Unqualified(s->type);
            if (t && t->kind == TK_FUNCTION && s->sclass == SC_STATIC && !s->builtin && !(s->flags & SYM_DEFINED) &&
                IsUsed(s))
                ReportAtSpan(s->src, "ERR_C_FUNNODEFINE");
            break;
        }
}

} // namespace

void CheckEndOfUnit() {
    if (gBodyOpen) ReportUnbalancedBraces(Scan().braceDepth, gFunctionSpan);
    CheckStaticFunctionsDefined();
}

void BeginFunctionBody(const SemVal& declarator, bool returnsVoid) {
    ResetStatementState();
    gBodyOpen = true;
    gFunctionSpan = declarator.nameSpan;
    gReturnsVoid = returnsVoid;
    gHasReturn = false;
}

void CheckReturn(const SourceSpan& statement, const SemVal* value) {
    if (!gBodyOpen) return;
    bool hasValue = value && value->span.start.line != 0;
    if (!hasValue && !gReturnsVoid) {
        ReportAtSpan(statement, "ERR_C_RETURN2", 1);
    } else if (hasValue && gReturnsVoid) {
        ReportAtSpan(value->span, "ERR_C_RETURN1");
    } else if (hasValue) {
        // The value must be one the function's result type takes.
        SymbolRec* f = FrontEnd().currentFunction;
        TypeRec* ft = f ? Unqualified(f->type) : nullptr;
        TypeRec* result = ft && ft->kind == TK_FUNCTION && ft->type ? ft->type : Basic().intType;
        SemVal e = *value;
        e.type = Decay(e.type ? e.type : Basic().intType);
        if (!CheckAssignable(e, result))
            ReportFormattedAtSpan(e.span, "ERR_C_RETURNTYPECONVERT", 0,
                                  {{0, TypeToText(e.type).c_str()}, {0, TypeToText(result).c_str()}});
    }
    gHasReturn = true;
}

namespace {

// A parameter, variable, block typedef or enumeration constant that nothing uses.
void CheckUnused(SymbolRec* s) {
    if (!s->type || s->builtin || s->scope <= LEVEL_GLOBAL || !s->uses.empty()) return;
    TypeRec* t = Unqualified(s->type);
    if (t && t->kind == TK_FUNCTION) {
        if (SymbolRec* e = LookupSymbol(FrontEnd().externIds, s->name))
            for (SymbolRec* d : e->refs)
                if (!d->uses.empty()) return;
    }
    ReportForcedAtSpan(s->realSpan.start.file ? s->realSpan : s->src, "ERR_C_UNUSESYM", 1);
}

} // namespace

void EndFunctionBody() {
    if (SymbolRec* f = FrontEnd().currentFunction)
        for (ScopeTable* t : f->scopeTables)
            for (SymbolRec* s = t->all; s && s->scope == t->level; s = s->up) CheckUnused(s);
    // Any return statement counts, whatever path it is on.
    if (gBodyOpen && !gHasReturn && !gReturnsVoid && gFunctionSpan.start.line)
        ReportAtSpan(gFunctionSpan, "ERR_C_MISSRETURN", 1);
    gBodyOpen = false;
    // The labels never defined, in the order they were first met (the table runs newest first).
    if (SymbolRec* f = FrontEnd().currentFunction; f && f->labels) {
        std::vector<SymbolRec*> undefined;
        for (SymbolRec* l = f->labels->all; l && l->scope == LEVEL_LABELS; l = l->up)
            if (!(l->flags & SYM_DEFINED)) undefined.push_back(l);
        for (auto it = undefined.rbegin(); it != undefined.rend(); ++it)
            ReportAtSpan((*it)->realSpan.start.file ? (*it)->realSpan : (*it)->src, "ERR_C_UNDEFLABEL");
    }
    ResetStatementState();
}

} // namespace csense::fe
