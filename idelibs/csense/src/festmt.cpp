// The statement checks the grammar's actions call: labels and goto, switch contexts with their
// case and default labels, loops with break and continue, an empty loop body, a declaration in a
// for header; what is checked when a function body ends, and the braces a body leaves open.
#include <map>
#include <vector>

#include "csense/engine.h"
#include "feinternal.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

struct SwitchContext {
    bool defaultSeen = false;
};

struct Label {
    bool defined = false;
    SourceSpan src;  // the definition, or the first goto while undefined
};

std::vector<SwitchContext> gSwitches;  // the innermost open switch last
int gLoopDepth = 0;
std::map<const char*, Label> gLabels;  // the current function's, by interned name
std::vector<const char*> gLabelOrder;  // the order the labels were first met
bool gBodyOpen = false;
SourceSpan gFunctionSpan;  // the name of the function whose body is open

} // namespace

int& LoopDepth() { return gLoopDepth; }

void ResetStatementState() {
    gSwitches.clear();
    gLoopDepth = 0;
    gLabels.clear();
    gLabelOrder.clear();
    gBodyOpen = false;
}

void BeginSwitch() { gSwitches.emplace_back(); }

void EndSwitch() {
    if (!gSwitches.empty()) gSwitches.pop_back();
}

void CheckCaseLabel(const SourceSpan& span, const SemVal*) {
    if (gSwitches.empty()) {
        ReportAtSpan(span, "ERR_C_CASEUNINSWITCH");
        return;
    }
    SourceSpan pending;
    if (TakeErrorSpan(pending)) ReportAtSpan(pending, "ERR_C_EXPECTCONSTEXPR2");
}

void CheckDefaultLabel(const SourceSpan& span) {
    if (gSwitches.empty()) {
        ReportAtSpan(span, "ERR_C_DEFAULTUNINSWITCH");
        return;
    }
    if (gSwitches.back().defaultSeen) {
        ReportAtSpan(span, "ERR_C_DEFAULTREDEF");
        return;
    }
    gSwitches.back().defaultSeen = true;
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
    if (gLoopDepth == 0 && gSwitches.empty()) ReportAtSpan(span, "ERR_C_BREAK");
}

void CheckContinue(const SourceSpan& span) {
    if (gLoopDepth == 0) ReportAtSpan(span, "ERR_C_CONTINUE");
}

namespace {

Label& FindLabel(const SemVal& label, bool& added) {
    auto [it, inserted] = gLabels.try_emplace(label.name);
    if (inserted) gLabelOrder.push_back(label.name);
    added = inserted;
    return it->second;
}

} // namespace

void DefineLabel(const SemVal& label) {
    if (!label.name) return;
    bool added;
    Label& l = FindLabel(label, added);
    if (l.defined) {
        const char* file = l.src.start.file ? l.src.start.file : CurrentUnit().c_str();
        ReportFormattedAtSpan(label.span, "ERR_C_LABELREDEF", 0,
                              {{0, file}, {l.src.start.line, nullptr}, {l.src.start.column, nullptr}});
        return;
    }
    l.src = label.span;
    l.defined = true;
}

void UseLabel(const SemVal& label) {
    if (!label.name) return;
    bool added;
    Label& l = FindLabel(label, added);
    if (added) l.src = label.span;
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

void CheckOpenBodyAtEnd() {
    if (gBodyOpen) ReportUnbalancedBraces(Scan().braceDepth, gFunctionSpan);
}

void BeginFunctionBody(const SemVal& declarator) {
    ResetStatementState();
    gBodyOpen = true;
    gFunctionSpan = declarator.nameSpan;
}

void EndFunctionBody() {
    gBodyOpen = false;
    for (const char* name : gLabelOrder) {
        const Label& l = gLabels[name];
        if (!l.defined) ReportAtSpan(l.src, "ERR_C_UNDEFLABEL");
    }
    ResetStatementState();
}

} // namespace csense::fe
