// kcc1a's definitions of file-scope variables, imports and program end.
#include "kcc/kcc1a/program.h"

#include <string>
#include <utility>

#include "kcc/debugrec.h"
#include "kcc/driver.h"
#include "kcc/forest.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/model.h"
#include "kcc/output.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::kcc1a {
namespace {

ProgramState g_program;

const char* Src(const CcSymbol* s) { return s->name ? s->name : ""; }
const char* Asm(const CcSymbol* s) { return s->asmname.get() ? s->asmname.get() : ""; }
bool HasSourceFile(const CcSymbol* s) { return s->src.file && s->src.file[0]; }

// The parameters a function's prototype names (a lone void names none).
int32_t ParameterCount(const CcType* f) {
    const CcType* ft = Unqual(f);
    // A structure result's place is passed first, in the slot of position 0.
    int32_t count = ft != nullptr && IsStructOrUnion(ft->type) ? 1 : 0;
    if (ft && ft->proto)
        for (CcType** q = ft->proto; *q; ++q)
            if (!IsVoid(*q)) ++count;
    return count;
}

} // namespace

ProgramState& Program() { return g_program; }
void ResetProgram() { g_program = ProgramState{}; }

void EmitGlobalVariable(CcSymbol* s) {
    const bool bit = IsBitType(s->type);
    if (s->address == -1 && !bit) {
        // With banks, a variable of RAM bank 0 is read and written directly: its section stays there.
        if (kMultiRom && s->bank == 0) OutPrint("RAMBANK 0 @%s\n", Src(s));
        OutPrint("@%s .SECTION 'DATA'\n", Src(s));
    }
    const bool debug = Settings().debugInfo && HasSourceFile(s);
    if (debug) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(s->src.line), s->src.file);
    const int32_t size = s->type ? s->type->size : 0;
    if (size > 1) OutPrint("%s DB %d DUP (?) ;%s\n", Asm(s), size, Src(s));
    else if (bit) OutPrint("%s DBIT ; %s\n", Asm(s), Src(s));
    else OutPrint("%s DB ? ; %s\n", Asm(s), Src(s));
    if (debug) EmitDebugVariable(s);
}

void EmitImport(CcSymbol* s) {
    if (s->builtin != 0 || !(s->weight > 0)) return;
    if (IsFunction(s->type)) {
        const std::string a = Asm(s);
        // A banked call selects the callee's bank by its name, a fixed-address one too.
        if (kMultiRom || a.empty() || FixedFunctionAddress(a.substr(1)) < 0) OutPrint("EXTERN %s:NEAR\n", Asm(s));
        // The callee's parameter areas, named from its source name as its own compilation names them.
        const int32_t count = ParameterCount(s->type);
        for (int32_t i = 0; i < count; ++i) OutPrint("EXTERN %s%d:BYTE\n", Src(s), i);
        return;
    }
    if (IsBitType(s->type)) OutPrint("EXTERN %s:BIT\n", Asm(s));
    else OutPrint("EXTERN %s:BYTE\n", Asm(s));
}

void EndProgram() {
    const EmissionState& e = Emission();
    const ProgramState& p = g_program;
    if (e.temporaries >= 1) {
        OutPrint("EXTERN RH:BYTE\n");
        for (int32_t j = 2; j <= e.temporaries; ++j) OutPrint("EXTERN T%d:BYTE\n", j);
    }
    if (p.interruptSeen) {
        OutPrint(kMultiRom ? "EXTERN VA:BYTE\nEXTERN VBP:BYTE\nEXTERN VS:BYTE\n" : "EXTERN VA:BYTE\nEXTERN VS:BYTE\n");
        if (p.pointer0Used) OutPrint("EXTERN VMP0:BYTE\n");
        if (p.pointer1Used) OutPrint("EXTERN VMP1:BYTE\n");
        for (int32_t j = 1; j <= p.interruptTemporaries; ++j) OutPrint("EXTERN VT%d:BYTE\n", j);
    }
    const CcRoutineFlags& f = RoutineFlags();
    const std::pair<bool, const char*> routines[] = {
        {f.muli, "MULI"}, {f.mull, "MULL"}, {f.divi, "DIVI"}, {f.divui, "DIVUI"}, {f.divl, "DIVL"}, {f.divul, "DIVUL"},
    };
    for (const auto& [set, name] : routines)
        if (set) OutPrint("EXTERN %s:NEAR\n", name);
    if (e.shortDelay) OutPrint("EXTERN __DELAY0:NEAR\nEXTERN __DELAY1:NEAR\nEXTERN __DELAY2:NEAR\nEXTERN __DELAY3:NEAR\n");
    if (e.mediumDelay)
        OutPrint("EXTERN __DELAYX0:NEAR\nEXTERN __DELAYX1:NEAR\nEXTERN __DELAYX2:NEAR\nEXTERN __DELAYX3:NEAR\n"
                 "EXTERN __DELAYX4:NEAR\nEXTERN __DELAYX5:NEAR\nEXTERN __DELAYX6:NEAR\n");
    if (e.longDelay)
        OutPrint("EXTERN __DELAYY0:NEAR\nEXTERN __DELAYY1:NEAR\nEXTERN __DELAYY2:NEAR\nEXTERN __DELAYY3:NEAR\n"
                 "EXTERN __DELAYY4:NEAR\nEXTERN __DELAYY5:NEAR\n");
    if (p.mainSeen) {
        if (Settings().debugInfo && p.mainPositionKnown) EmitStartupLine(p.mainPosition.file);
        if (kMultiRom) {
            // The reset code lies in ROM bank 0 and selects the bank of what it calls and jumps to;
            // the dummy caller of main is written with main.
            OutPrint("ROMBANK 0 @CODE\n@CODE .SECTION AT 0 'CODE'\n");
            if (p.startup)
                OutPrint("MOV A,BANK @STARTUP\nMOV [04H],A\nCALL @STARTUP\n@MAINCODE .SECTION 'CODE'\n@STARTUP:\n"
                         "MOV A,BANK STARTUP\nMOV [04H],A\nCALL STARTUP\n");
            OutPrint("MOV A,BANK begin\nMOV [04H],A\nJMP begin\n");
            return;
        }
        OutPrint("@CODE .SECTION AT 0 'CODE'\n");
        if (p.startup) OutPrint("CALL STARTUP\n");
        OutPrint("JMP begin\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n");
    }
}

} // namespace kcc::kcc1a
