// The code-list walks: a function's forests to the code generator, to the printer, and the survey
// of an interrupt function's resources.
#include "kcc/codewalk.h"

#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/forest.h"
#include "kcc/lex.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/types.h"

namespace kcc {
namespace {

// The entry's tree as a forest (made once).
CcNode* EntryForest(CcCode* cp) {
    // The forest is kept in the entry, so a later request returns it without converting the tree
    // again. An entry that already has a forest and no tree, such as the parameter assignments
    // from GenerateCode, passes straight through.
    if (cp->forest == nullptr && cp->tree != nullptr) {
        DebugScope scope;
        scope.line = cp->scopeLine;
        scope.number = cp->scopeNumber;
        scope.parent = cp->scopeParent;
        scope.file = cp->scopeFile;
        cp->forest = ForestOfTree(cp->tree, cp->trueLabel, cp->falseLabel, cp->scopeNumber != 0 ? &scope : nullptr);
    }
    return cp->forest;
}

// With debug output, the scope entry of a block goes before the first statement that follows.
void InsertScopeEntry(CcCode* block) {
    // Labels are passed over, and a block with no statement after it gets no entry. For nested
    // blocks that open before the same statement, the outer entry is inserted first and the inner
    // one lands between it and the statement, so the scopes appear outermost first.
    for (CcCode* cp = block->next; cp != nullptr; cp = cp->next)
        if (cp->kind == kCodeGen || cp->kind == kCodeJump) {
            auto* s = new (Allocate(sizeof(CcCode), kFuncArena)) CcCode();
            s->kind = kCodeScope;
            s->scopeLine = block->scopeLine;
            s->scopeNumber = block->scopeNumber;
            s->scopeParent = block->scopeParent;
            s->scopeFile = block->scopeFile;
            s->prev = cp->prev;
            s->next = cp;
            cp->prev->next = s;
            cp->prev = s;
            return;
        }
}

CcSymbol* EquatedLabel(CcSymbol* l) {
    // A label can be equated to another that is itself equated, so the chain is followed to its
    // end. The guard bounds the walk if the chain ever closes on itself.
    for (int guard = 0; l->equatedTo != nullptr && guard < 100000; guard++) l = l->equatedTo;
    return l;
}

// A switch's jump table: one entry per value from the first case to the last, the default
// label for the values no case names.
void WriteSwitchTable(const CcCode* cp) {
    // Expects firstValue in ascending order, with firstLabel in step. Cases 2, 3 and 6 write five
    // addresses: the labels of 2 and 3, the default twice for 4 and 5, then the label of 6.
    const CcTargetInterface* target = Target();
    if (target == nullptr || target->defineAddress == nullptr || cp->table == nullptr || cp->entries <= 0) return;
    DefineData(cp->table, 4);
    CcSymbol* deflab = EquatedLabel(cp->defaultLabel);
    target->defineAddress(EquatedLabel(cp->firstLabel[0]));
    for (int32_t i = 1; i < cp->entries; i++) {
        // The 64-bit counter keeps the + 1 from overflowing when a case value is the largest
        // 32-bit integer.
        for (int64_t k = static_cast<int64_t>(cp->firstValue[i - 1]) + 1; k < cp->firstValue[i]; k++) target->defineAddress(deflab);
        target->defineAddress(EquatedLabel(cp->firstLabel[i]));
    }
}

void PrintWalk(bool survey) {
    const CcSourcePos saved = CurrentPosition();
    for (CcCode* cp = CodeHead(); cp != nullptr && ErrorCount() <= 0; cp = cp->next) {
        switch (cp->kind) {
        case kCodeDefpoint: SetCurrentPosition(cp->pos); break;
        case kCodeLabel:
        case kCodeGen:
        case kCodeJump:
            if (cp->forest == nullptr) break;
            if (!survey && DebugOutput() && cp->kind != kCodeLabel) {
                const CcSourcePos& pos = CurrentPosition();
                OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(pos.line), pos.file != nullptr ? pos.file : "");
                for (const CcNode* n = cp->forest; n != nullptr; n = n->next)
                    if (n->debugScope[3] != 0) {
                        EmitScopePragma(n->debugScope[1], n->debugScope[2]);
                        break;
                    }
            }
            if (Target() != nullptr && Target()->emit != nullptr) Target()->emit(cp->forest);
            break;
        case kCodeSwitch:
            if (!survey) WriteSwitchTable(cp);
            break;
        case kCodeAsm:
            // The text goes through "%s" because inline assembly may contain percent signs, which
            // would otherwise be read as a format.
            if (!survey && cp->text != nullptr) OutPrint("%s", cp->text);
            break;
        case kCodeScope:
            if (!survey && DebugOutput()) EmitScopePragma(cp->scopeNumber, cp->scopeParent);
            break;
        default: break;
        }
    }
    SetCurrentPosition(saved);
}

} // namespace

// Runs the code list through the target's generator and leaves the result in each entry for
// EmitCode and SurveyCode. Caller and callee are parallel lists ended by null; passing null for
// either skips the parameter assignments.
void GenerateCode(CcSymbol** caller, CcSymbol** callee) {
    const CcSourcePos saved = CurrentPosition();
    // A parameter the call delivers in another class or type is assigned to its own at the start.
    if (caller != nullptr && callee != nullptr) {
        CcCode* head = CodeHead();
        CcCode* rest = head->next;
        std::vector<CcCode*> entries;
        for (int32_t i = 0; caller[i] != nullptr && callee[i] != nullptr; ++i) {
            CcSymbol* p = callee[i];
            CcSymbol* q = caller[i];
            if (p->sclass == q->sclass && p->type == q->type) continue;
            CcTree* t = RootTree(AssignToSymbol(p, IdentifierTree(q)));
            auto* cp = new (Allocate(sizeof(CcCode), kFuncArena)) CcCode();
            cp->kind = kCodeGen;
            cp->forest = ForestOfTree(t, 0, 0);
            // An assignment that yields no forest is dropped, so no empty entry is linked into the
            // list.
            if (cp->forest != nullptr) entries.push_back(cp);
        }
        // The new entries are linked right after the head in parameter order, ahead of the
        // function's own code. The loop below then generates them like any other entry.
        CcCode* at = head;
        for (CcCode* cp : entries) {
            cp->prev = at;
            at->next = cp;
            at = cp;
        }
        at->next = rest;
        if (rest != nullptr) rest->prev = at;
    }
    const CcTargetInterface* target = Target();
    for (CcCode* cp = CodeHead(); cp != nullptr && ErrorCount() <= 0; cp = cp->next) {
        switch (cp->kind) {
        case kCodeBlockbeg:
            if (target != nullptr && target->blockBegin != nullptr) target->blockBegin(&cp->env);
            // Locals with zero weight are not passed to CallLocal.
            if (cp->locals != nullptr)
                for (CcSymbol** p = cp->locals; *p != nullptr; ++p)
                    if ((*p)->weight != 0) CallLocal(*p);
            // The scope entry is inserted ahead of the current position, so this loop meets it
            // later and ignores it; PrintWalk is what writes it.
            if (DebugOutput()) InsertScopeEntry(cp);
            break;
        case kCodeBlockend:
            // The state saved by blockBegin lives in the opening entry, so the closing one reaches
            // back through begin to restore that same block's env.
            if (target != nullptr && target->blockEnd != nullptr && cp->begin != nullptr) target->blockEnd(&cp->begin->env);
            break;
        case kCodeLocal: CallLocal(cp->sym); break;
        case kCodeAddress: CallAddress(cp->sym, cp->base, cp->offset); break;
        case kCodeDefpoint: SetCurrentPosition(cp->pos); break;
        case kCodeLabel:
        case kCodeGen:
        case kCodeJump: {
            CcNode* f = EntryForest(cp);
            if (f == nullptr) break;
            f = SplitDagForest(f);
            RedirectEquatedJumps(f);
            // The target's result replaces the input forest. With no gen hook the entry is left
            // null, which PrintWalk skips.
            cp->forest = target != nullptr && target->gen != nullptr && f != nullptr ? target->gen(f) : nullptr;
            break;
        }
        default: break;
        }
    }
    SetCurrentPosition(saved);
    // Sharing must wait until all forests are generated, since it counts the cells they refer to,
    // and must come before printing, since it changes assembly names.
    if (ErrorCount() <= 0) ShareForestCells();
}

// Lets temporaries that are never needed at the same time use one memory cell. A cell qualifies
// when a single forest refers to it, and it may share with cells of equal size from other forests.
void ShareForestCells() {
    std::vector<CcSymbol*> cells;
    std::unordered_set<const CcSymbol*> candidates;
    for (CcSymbol* p : PendingLocals()) {
        // Only compiler-made cells outside registers qualify, and those with a fixed address, a
        // ROM index, an array type or no assembly name are left out.
        const bool own = (p->Has(kSymTemporary) && p->sclass != kClassRegister) || p->Has(kSymConditionalValue);
        if (!own || p->asmname == nullptr || p->address >= 0 || p->romindex != 0 || p->type == nullptr || IsArray(p->type)) continue;
        // The vector keeps the order in which the locals were found, so names are assigned the
        // same way on each run; the set answers membership and drops duplicates.
        if (candidates.insert(p).second) cells.push_back(p);
    }
    if (cells.empty()) return;
    // A cell named through another entry (an address derived from it, a switch's value) is left alone:
    // the forests' references do not show all of its uses.
    for (CcCode* cp = CodeHead(); cp != nullptr; cp = cp->next)
        if (cp->kind == kCodeAddress || cp->kind == kCodeSwitch) {
            candidates.erase(cp->base);
            candidates.erase(cp->sym);
        }
    // The forests whose code refers to each cell.
    std::unordered_map<const CcSymbol*, std::set<int32_t>> forests;
    int32_t index = 0;
    for (CcCode* cp = CodeHead(); cp != nullptr; cp = cp->next) {
        if ((cp->kind != kCodeLabel && cp->kind != kCodeGen && cp->kind != kCodeJump) || cp->forest == nullptr) continue;
        ++index;
        std::unordered_set<const CcNode*> seen;  // per forest: a node two forests share counts in both
        std::vector<const CcNode*> stack{cp->forest};
        while (!stack.empty()) {
            const CcNode* n = stack.back();
            stack.pop_back();
            if (n == nullptr || !seen.insert(n).second) continue;
            for (const CcSymbol* s : n->syms)
                if (candidates.count(s)) forests[s].insert(index);
            // Operands, link and next are followed as well as kids. A reference missed here would
            // make a cell look confined to one forest and let it be overwritten while still in
            // use.
            stack.insert(stack.end(), {n->kids[0], n->kids[1], n->operands[0], n->operands[1], n->operands[2], n->link, n->next});
        }
    }
    struct Shared {
        const char* name;
        int32_t size;
        std::set<int32_t> forests;
    };
    std::vector<Shared> shared;
    for (CcSymbol* p : cells) {
        auto at = forests.find(p);
        // A cell used in two forests may carry a value from one to the other, so it keeps its own
        // name. A cell found in none is left alone too.
        if (!candidates.count(p) || at == forests.end() || at->second.size() != 1) continue;
        const int32_t forest = *at->second.begin();
        bool taken = false;
        // The first cell of equal size not yet used in this forest is taken. With two-byte cells A
        // and B in forest 1 and C in forest 2, A and B stay apart and C takes A's name.
        for (Shared& c : shared)
            if (c.size == p->type->size && !c.forests.count(forest)) {
                c.forests.insert(forest);
                // Only the assembly name changes; the symbols stay separate, so the forests need
                // no rewriting.
                p->asmname = c.name;
                taken = true;
                break;
            }
        if (!taken) shared.push_back({p->asmname, p->type->size, {forest}});
    }
}

void EmitCode() { PrintWalk(false); }

void SurveyCode() { PrintWalk(true); }

} // namespace kcc
