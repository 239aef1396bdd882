// kcc1a's function operation: the heading of a function, its parameter areas, its code, its end
// and the storage of its register slots and locals.
#include "kcc/kcc1a/function.h"

#include <cstring>

#include "kcc/codewalk.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/kcc1a/codegen.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/program.h"
#include "kcc/lex.h"
#include "kcc/output.h"
#include "kcc/sym.h"

namespace kcc::kcc1a {
namespace {

const char* Src(const CcSymbol* s) { return s->name ? s->name : ""; }
const char* Asm(const CcSymbol* s) { return s->asmname.get() ? s->asmname.get() : ""; }
bool HasSourceFile(const CcSymbol* s) { return s->src.file && s->src.file[0]; }

int32_t SizeOf(const CcSymbol* s) { return s->type != nullptr ? s->type->size : 1; }
bool IsBit(const CcSymbol* s) { return s->type != nullptr && IsBitType(s->type); }

} // namespace

void DeclareParameter(CcSymbol* p, bool withPublic) {
    const bool debug = Settings().debugInfo && HasSourceFile(p);
    if (debug) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(p->src.line), p->src.file);
    MarkNameEmitted(Asm(p));
    if (withPublic) OutPrint("PUBLIC %s\n", Asm(p));
    if (SizeOf(p) > 1) OutPrint("LOCAL %s DB %d DUP (?) ; %s\n", Asm(p), SizeOf(p), Src(p));
    else if (IsBit(p) && HasSourceFile(p)) OutPrint("LOCAL %s DBIT ; %s\n", Asm(p), Src(p));
    else OutPrint("LOCAL %s DB ? ; %s\n", Asm(p), Src(p));
}

void EmitFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t) {
    StartFunctionRegisters(Codegen().function + 1);
    const char* name = Src(f);
    const char* as = Asm(f);
    const bool isMain = std::strcmp(as, "_main") == 0;
    if (isMain) {
        OutPrint("@MAIN .SECTION 'CODE'\n_main PROC\nbegin:\n");
        Program().mainPosition = f->bodyPos;
        Program().mainPositionKnown = true;
        Program().mainSeen = true;
    } else if (f->placement == 2 || f->placement == 4) {
        // Vectors and fixed addresses come from pragmas this build does not read yet: no entry.
        ErrorById(2200, 500);
    } else {
        OutPrint("@%s .SECTION 'CODE'\n", name);
        if (f->scope == kLevelGlobal) OutPrint("PUBLIC %s\n", as);
        OutPrint("%s PROC\n", as);
    }
    // The parameter areas are public, named after the function and the position.
    for (int32_t i = 0; callee != nullptr && callee[i] != nullptr; ++i) {
        if (caller != nullptr && caller[i] != nullptr) {
            caller[i]->asmname = FormatInterned("%s%d", name, i);
            callee[i]->asmname = caller[i]->asmname;
            callee[i]->offset = caller[i]->offset;
        }
        if (i == 0 && Settings().debugInfo) OutPrint("#pragma debug scope %d 1\n", callee[i]->debugscope);
        DeclareParameter(callee[i], true);
    }
    GenerateCode(caller, callee);
    Emission().frameSize = (Codegen().largestLocalOffset + 3) & ~3;
    EmitCode();
    if (isMain) {
        if (Settings().debugInfo)
            OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(CurrentPosition().line), CurrentPosition().file);
        OutPrint("JMP $\n");
    } else {
        OutPrint("RET\n");
    }
    for (int32_t k = 0; k < kSlots; ++k) {
        int32_t& size = Codegen().slotSizes[k];
        if (size == 1) OutPrint("LOCAL b%d_%d DB ?\n", k, Codegen().function);
        else if (size > 1) OutPrint("LOCAL b%d_%d DB %d DUP(?)\n", k, Codegen().function, size);
        size = 0;
    }
    EmitPendingLocals();
    OutPrint("%s ENDP\n", as);
    ClearPendingLocals();
}

} // namespace kcc::kcc1a
