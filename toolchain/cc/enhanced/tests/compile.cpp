/*
 * Takes a source text through parsing, code generation and output within the test process and
 * returns the text, messages and error count. For forest runs, a copy of the enhanced target with
 * its function hook replaced records dumps instead of code. That hook reaches the caller's result
 * only through a file-level pointer, so one compilation must end before another begins.
 */
#include "compile.h"

#include "kcc/decl.h"
#include "kcc/driver.h"
#include "kcc/enhanced/target.h"
#include "kcc/error.h"
#include "kcc/forest.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/stmt.h"
#include "support.h"

namespace kccbe {
namespace {

using namespace kcc;

std::vector<std::string>* g_forests = nullptr;

// In place of the function emitter: each entry's forest, before and after the split.
void RecordForests(CcSymbol*, CcSymbol**, CcSymbol**, int32_t) {
    for (CcCode* cp = CodeHead(); cp != nullptr; cp = cp->next) {
        if (cp->kind != kCodeGen && cp->kind != kCodeJump && cp->kind != kCodeLabel) continue;
        if (cp->tree == nullptr) continue;
        CcNode* f = ForestOfTree(cp->tree, cp->trueLabel, cp->falseLabel);
        // Dumped before the split, because f is then replaced by the split forest and both texts
        // go into one entry.
        std::string dag = DumpForest(f);
        f = SplitDagForest(f);
        RedirectEquatedJumps(f);
        g_forests->push_back(dag + " | " + DumpForest(f));
    }
    ClearPendingLocals();
}

CcTargetInterface RecordingTarget() {
    CcTargetInterface t = enhanced::EnhancedTarget();
    t.function = RecordForests;
    return t;
}

} // namespace

Compiled Compile(const std::string& source, bool forests, bool debug) {
    // Static, so the pointer given to BindTarget stays valid after this call; the copy is made
    // once, on the first call.
    static const CcTargetInterface recording = RecordingTarget();
    Compiled r;
    g_forests = &r.forests;
    {
        kcctest::FrontEnd fe("#line 1 \"t.c\"\n" + source + "\n", [&] {
            ResetSettings();
            Settings().debugInfo = debug;
            Settings().ramStart = 0x40;
            Settings().interruptMax = 0x1C;
            Settings().romLast = 0x3FFF;
            Settings().preprocessed = "t_cpp.c";
            enhanced::BindEnhancedTarget();
            // Must follow BindEnhancedTarget, so that the recording copy is the one left bound.
            if (forests) BindTarget(&recording);
            ReleaseFrontEndTables();
            // The names an earlier unit wrote are not this one's: its locals' cells are written too.
            ResetOutputLists();
            InitTypes();
        });
        SetDebugOutput(debug);
        if (Target()->programBegin != nullptr) Target()->programBegin();
        try {
            GetToken();
            ParseProgram();
            Finalize();
            if (Target()->programEnd != nullptr) Target()->programEnd();
        } catch (const RunAbort&) {
            r.aborted = true;
        }
        // An aborted run comes here too, so whatever it printed is kept; fe must still exist for
        // these reads.
        r.messages = fe.Messages();
        r.output = fe.Output();
        r.errors = ErrorCount();
        SetDebugOutput(false);
        ReleaseFrontEndTables();
        Deallocate(kStmtArena);
        Deallocate(kFuncArena);
    }
    BindTarget(nullptr);
    g_forests = nullptr;
    return r;
}

} // namespace kccbe
