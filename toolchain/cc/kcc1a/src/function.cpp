// kcc1a's function operation: the heading of a function, its parameter areas, its code, its end
// and the storage of its register slots and locals.
#include "kcc/kcc1a/function.h"

#include <cstring>
#include <vector>

#include "kcc/codewalk.h"
#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/kcc1a/codegen.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/model.h"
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
    if (debug) EmitDebugVariable(p);
}

namespace {

const PlacedFunction* FindPlaced(const std::vector<PlacedFunction>& list, const char* name) {
    for (const PlacedFunction& v : list)
        if (v.name != nullptr && name != nullptr && std::strcmp(v.name, name) == 0) return &v;
    return nullptr;
}

bool g_inInterruptRoutine = false;

// The register slots the function filled: "LOCAL" lines inside an ordinary procedure, plain data
// lines in an interrupt routine's own section.
void DeclareSlots(const char* prefix) {
    for (int32_t k = 0; k < kSlots; ++k) {
        int32_t& size = Codegen().slotSizes[k];
        if (size == 1) OutPrint("%sb%d_%d DB ?\n", prefix, k, Codegen().function);
        else if (size > 1) OutPrint("%sb%d_%d DB %d DUP(?)\n", prefix, k, Codegen().function, size);
        size = 0;
    }
}

// An interrupt routine's body between the save and the restore of what its code uses: A, the
// status, the pointers and the scratch bytes the scan of its templates found.
void EmitInterruptBody(const char* as) {
    EmissionState& e = Emission();
    e.routineScan = RoutineScan{};
    e.scanMode = true;
    SurveyCode();
    e.scanMode = false;
    const RoutineScan scan = e.routineScan;
    // With banks the vector has saved A and its stub the bank register.
    OutPrint(kMultiRom ? "MOV A,[0AH]\nMOV VS,A\n" : "MOV VA,A\nMOV A,[0AH]\nMOV VS,A\n");
    if (scan.pointer0Used) OutPrint("MOV A,[01H]\nMOV VMP0,A\n");
    if (scan.pointer1Used) OutPrint("MOV A,[03H]\nMOV VMP1,A\n");
    if (scan.temporaries >= 1) OutPrint("MOV A,RH\nMOV VT1,A\n");
    for (int32_t j = 2; j <= scan.temporaries; ++j) OutPrint("MOV A,T%d\nMOV VT%d,A\n", j, j);
    EmitCode();
    if (scan.temporaries >= 1) OutPrint("MOV A,VT1\nMOV RH,A\n");
    for (int32_t j = 2; j <= scan.temporaries; ++j) OutPrint("MOV A,VT%d\nMOV T%d,A\n", j, j);
    if (scan.pointer0Used) OutPrint("MOV A,VMP0\nMOV [01H],A\n");
    if (scan.pointer1Used) OutPrint("MOV A,VMP1\nMOV [03H],A\n");
    OutPrint("MOV A,VS\nMOV [0AH],A\n");
    if (kMultiRom) OutPrint("MOV A,VBP\nMOV [04H],A\n");
    OutPrint("MOV A,VA\nRETI\n%s ENDP\n", as);
}

} // namespace

bool InInterruptRoutine() { return g_inInterruptRoutine; }

void DefineFixedGlobals() {
    ForEachSymbol(Tables().globals, kLevelGlobal, [](CcSymbol* p, void*) { EmitRegisterEquates(p); }, nullptr);
}

void DeclareInterruptLocal(CcSymbol* p) {
    const bool debug = Settings().debugInfo && HasSourceFile(p);
    if (debug) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(p->src.line), p->src.file);
    MarkNameEmitted(Asm(p));
    if (SizeOf(p) > 1) OutPrint("%s DB %d DUP (?) ; %s\n", Asm(p), SizeOf(p), Src(p));
    else if (IsBit(p) && HasSourceFile(p)) OutPrint("%s DBIT ; %s\n", Asm(p), Src(p));
    else OutPrint("%s DB ? ; %s\n", Asm(p), Src(p));
}

void EmitFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t) {
    StartFunctionRegisters(Codegen().function + 1);
    DefineFixedGlobals();
    const char* name = Src(f);
    const char* as = Asm(f);
    const bool isMain = std::strcmp(as, "_main") == 0;
    const bool interrupt = f->placement == 2;
    if (isMain) {
        if (kMultiRom && f->bank == 0) OutPrint("ROMBANK 0 @MAINCODE\n");
        if (kMultiRom) OutPrint("@MAINCODE .SECTION 'CODE'\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n_main PROC\nbegin:\n");
        else OutPrint("@MAIN .SECTION 'CODE'\n_main PROC\nbegin:\n");
        Program().mainPosition = f->bodyPos;
        Program().mainPositionKnown = true;
        Program().mainSeen = true;
        SetDefinesMain(f->bodyPos);  // the file's STARTUP routine, which copies its string literals
    } else if (interrupt) {
        if (const PlacedFunction* v = FindPlaced(Pragmas().vectors, f->name)) {
            if (kMultiRom) {
                // The vector saves A and jumps within its page to a stub, which saves the bank
                // register and selects the routine's ROM bank: the stubs follow the vectors, five
                // words for every four vector addresses.
                const uint32_t stub = (5 * v->address - 20) / 4 + 76;
                OutPrint("ROMBANK 0 @@%s\n@@%s .SECTION AT 0%xH 'CODE'\nMOV VA,A\nMOV A, OFFSET ?%s\nMOV [06H],A\n", name, name,
                         v->address, name);
                OutPrint("ROMBANK 0 ?%s\n?%s .SECTION AT 0%xH 'CODE'\n?%s:\n", name, name, stub, name);
                OutPrint("MOV A,[04H]\nMOV VBP,A\nMOV A, BANK %s\nMOV [04H],A\nJMP %s\n@%s .SECTION 'CODE'\n%s PROC\n", as, as, name,
                         as);
            } else {
                OutPrint("@@%s .SECTION AT 0%xH 'CODE'\nJMP %s\n@%s .SECTION 'CODE'\n%s PROC\n", name, v->address, as, name, as);
            }
            Program().interruptSeen = true;
        } else {
            ErrorById(2200, 500);
        }
    } else if (f->placement == 4) {
        if (const PlacedFunction* v = FindPlaced(Pragmas().functions, f->name)) {
            OutPrint("@%s .SECTION AT 0%xH 'CODE'\n", name, v->address);
            if (f->scope == kLevelGlobal) OutPrint("PUBLIC %s\n", as);
            OutPrint("%s PROC\n", as);
        } else {
            ErrorById(2200, 500);
        }
    } else {
        // A function of the ROM-bank-0 mode jumps to its labels with ROM bank 0 selected: it lies there.
        if (kMultiRom && f->bank == 0) OutPrint("ROMBANK 0 @%s\n", name);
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
    g_inInterruptRoutine = interrupt;
    GenerateCode(caller, callee);
    Emission().frameSize = (Codegen().largestLocalOffset + 3) & ~3;
    if (interrupt) {
        EmitInterruptBody(as);
        if (kMultiRom) OutPrint("RAMBANK 0 @%s\n", name);
        OutPrint("@%s .SECTION 'DATA'\n", name);
        DeclareSlots("");
        EmitPendingVectorLocals();
        ClearPendingLocals();
        g_inInterruptRoutine = false;
        return;
    }
    EmitCode();
    if (isMain) {
        if (kMultiRom) OutPrint("MOV A,BANK begin\nMOV [04H],A\n");
        if (Settings().debugInfo)
            OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(CurrentPosition().line), CurrentPosition().file);
        OutPrint("JMP $\n");
    } else {
        OutPrint("RET\n");
    }
    DeclareSlots("LOCAL ");
    EmitPendingLocals();
    OutPrint("%s ENDP\n", as);
    ClearPendingLocals();
}

} // namespace kcc::kcc1a
