// The enhanced cores' back end: program frame, function entry and exit with the RAM cells of
// the registers, interrupt handlers, data definitions, assembler names, imports and exports.
#include "kcc/burs/asmnames.h"
#include "kcc/call.h"
#include "kcc/codewalk.h"
#include "kcc/enhanced/target.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kcc/dag.h"
#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/driver.h"
#include "kcc/enhanced/codegen.h"
#include "kcc/enhanced/emit.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/forest.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/stmt.h"

namespace kcc::enhanced {
namespace {

// State of the file being compiled. BeginProgram resets it as a whole, DefineFunction and
// InterruptFunction record in it what they wrote, and EndProgram turns those records into the
// EXTERN lines and the startup code. A handler or main that leaves no record here gets none of its
// externals declared at the end.
TargetState g_t;

// The cells of a function's ?: values. A ?: value is written and read within the forest that
// computes it, so a later forest's ?: value of the same size takes a cell of an earlier one.
struct ConditionalCell {
    const char* name;
    int32_t size;
    // Compared with g_forests, so two ?: values alive in the same forest never share a cell.
    int32_t forest;  // the last forest whose ?: value the cell holds
};
// Filled by DefineLocal when no earlier cell fits and emptied by DefineFunction, so no cell is
// shared between functions.
std::vector<ConditionalCell> g_conditionalCells;
int32_t g_forests = 0;  // the forests of the function generated so far

// The counter goes up before the forest is generated, so any ?: value that DefineLocal names
// during the generation is stamped with this forest's number. The first forest of a function is
// number 1.
CcNode* GenerateCountedForest(CcNode* forest) {
    ++g_forests;
    return GenerateForest(forest);
}

// Gives a ?: value a cell an earlier forest's ?: value had; false when none is free.
bool TakeConditionalCell(CcSymbol* p) {
    // A value without a type counts as one byte, as it does in DefineLocal and the storage
    // writers; the sizes must be reckoned alike for a cell to be found again.
    const int32_t size = p->type != nullptr ? p->type->size : 1;
    for (ConditionalCell& c : g_conditionalCells)
        if (c.size == size && c.forest != g_forests) {
            // Stamping the cell takes it out of reach for the rest of this forest. If forest 3
            // made a two-byte cell, the first two-byte ?: value of forest 4 takes it, and a second
            // one in forest 4 finds it stamped 4 and needs a new cell.
            c.forest = g_forests;
            p->asmname = c.name;
            // The value now lives in a RAM cell, so it can't stay in the register class.
            if (p->sclass == kClassRegister) p->sclass = kClassAuto;
            return true;
        }
    return false;
}

using burs::AsmName;
using burs::SourceName;

bool IsOneBit(const CcType* t) { return IsBitType(t); }

// Callers ask for this operand only when Settings().programBank is not negative; a negative number
// means the chip has no such register.
std::string ProgramBankOperand() { return RegisterOperand(Settings().programBank); }

// A local's storage is a file-scope symbol named after its cell; the debug lines give the
// variable the name of the source.
constexpr int kSourceNameSlot = 2;
// DefineLocal fills the slot with the local's own name. It is null for a symbol that never went
// through there, such as a parameter.
const char* SourceNameOf(const CcSymbol* p) { return static_cast<const char*>(p->backEnd[kSourceNameSlot]); }

bool HasSourceFile(const CcSymbol* p) { return p->src.file != nullptr && p->src.file[0] != '\0'; }

// The first entry with the name wins. Entries without a name, and a null name asked for, match
// nothing, so the result is null for them.
const PlacedFunction* FindPlaced(const std::vector<PlacedFunction>& list, const char* name) {
    for (const PlacedFunction& v : list)
        if (v.name != nullptr && name != nullptr && std::strcmp(v.name, name) == 0) return &v;
    return nullptr;
}

bool IsNoLocal(const CcSymbol* f) {
    for (const char* n : Pragmas().noLocal)
        if (n != nullptr && f->name != nullptr && std::strcmp(n, f->name) == 0) return true;
    return false;
}

// A function's code list holds a statement (not only blocks, locals, addresses, positions, labels).
bool HasStatements() {
    // InterruptFunction uses this to tell an empty handler, which needs only a RETI at its vector,
    // from one that needs registers saved.
    for (const CcCode* cp = CodeHead(); cp != nullptr; cp = cp->next)
        if (cp->kind >= kCodeGen && cp->kind != kCodeScope) return true;
    return false;
}

// The RAM cells of the registers the function used, then their sizes cleared.
void DeclareRegisterCells(const char* prefix) {
    // Index 0 of sizes holds the b cells and index 1 the f cells; a size of 0 means the register
    // was not used. In function 5, a size of 2 for b register 3 gives "b3_5 DB 2 DUP(?)". The
    // function number keeps equal registers of different functions apart.
    CodegenState& cg = Codegen();
    for (int32_t j = 0; j < 32; ++j) {
        const int32_t s = cg.sizes[0][j];
        if (s == 1) OutPrint("%sb%d_%d DB ?\n", prefix, j, g_t.functionNumber);
        else if (s > 1) OutPrint("%sb%d_%d DB %d DUP(?)\n", prefix, j, g_t.functionNumber, s);
        const int32_t f = cg.sizes[1][j];
        if (f == 1) OutPrint("%sf%d_%d DB ?\n", prefix, j, g_t.functionNumber);
        else if (f > 1) OutPrint("%sf%d_%d DB %d DUP(?)\n", prefix, j, g_t.functionNumber, f);
        // Without this the next function would declare these cells again under its own number, and
        // EndProgram would write them once more in CDataTmp.
        cg.sizes[0][j] = cg.sizes[1][j] = 0;
    }
}

void EmitFunctionCode() {
    // Rounds the deepest frame offset up to a multiple of 4: 5 becomes 8, while 8 and 0 stay as
    // they are. GenerateCode must have run, since the offset is taken from its state.
    Emission().frameSize = (Codegen().maxFrameOffset + 3) & ~3;
    EmitCode();
}

void DeclarePendingLocals() {
    // Locals with a fixed address, or already written, are skipped by the walk.
    EmitPendingLocals();
}

// Writes a handler in three places: the vector, which saves A and goes to a stub; the stub, which
// saves the bank and jumps to the handler; and the handler itself, which saves the rest, runs and
// restores everything. DefineFunction calls it for functions with placement 2 and clears the
// pending locals afterwards.
void InterruptFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee) {
    const PlacedFunction* v = FindPlaced(Pragmas().vectors, f->name);
    const char* name = SourceName(f);
    const char* as = AsmName(f);
    bool body = true;
    uint32_t k = 0;
    if (v == nullptr) {
        // Without a vector address no vector or stub can be written. The error is reported and the
        // generation goes on with k at 0.
        ErrorById(2200, 500);
    } else if (!HasStatements()) {
        // An empty handler changes no register, so RETI stands directly at the vector. Neither
        // vectorMask nor someHandler is set, so EndProgram declares no save cells for it.
        OutPrint("ROMBANK 0 @@%s\n@@%s .SECTION AT 0%xH 'CODE'\n", name, name, v->address);
        OutPrint("RETI\n");
        body = false;
    } else {
        // Vectors lie four words apart, so the address gives the vector's number: address 8 gives
        // k = 2, bit 2 of vectorMask and the save cells V2A, V2BP and V2S.
        k = v->address / 4;
        g_t.vectorMask |= 1u << (k & 31);
        // With noVectorNest one set of save cells (VA, VBP, VS) serves all handlers. Otherwise
        // each vector has its own set, numbered by k, so a handler that interrupts another doesn't
        // overwrite what that one saved. The same test must choose the names here, at the exit and
        // in EndProgram.
        if (Pragmas().noVectorNest)
            OutPrint("ROMBANK 0 @@%s\n@@%s .SECTION AT 0%xH 'CODE'\nMOV VA,A\nMOV A, OFFSET ?%s\nMOV [06H],A\n", name, name,
                     v->address, name);
        else
            OutPrint("ROMBANK 0 @@%s\n@@%s .SECTION AT 0%xH 'CODE'\nMOV V%dA,A\nMOV A, OFFSET ?%s\nMOV [06H],A\n", name, name,
                     v->address, k, name);
        // Places the stubs from 4CH on, five words for each vector: address 4 gives 0 / 4 + 4CH =
        // 4CH, and address 8 gives 20 / 4 + 4CH = 51H. The stub below is five instructions long,
        // so one more would run into the next vector's stub.
        const uint32_t stub = ((5 * v->address - 20) / 4) + 0x4C;
        OutPrint("ROMBANK 0 ?%s\n?%s .SECTION AT 0%xH 'CODE'\n?%s:\n", name, name, stub, name);
        // The stub saves the register its jump selects the handler's bank in: [04H], or the PBP
        // register of a chip that has one, which then saves [04H] at the handler's head (the
        // stubs are five words apart).
        const bool pbp = Settings().programBank >= 0;
        const std::string bank = pbp ? ProgramBankOperand() : "[04H]";
        // The bank must be saved before the next line loads [04H] with the handler's bank. A is
        // free to carry it because the vector has already put A away.
        if (Pragmas().noVectorNest) OutPrint("MOV A,%s\nMOV %s,A\n", bank.c_str(), pbp ? "VPBP" : "VBP");
        else OutPrint("MOV A,%s\nMOV V%d%s,A\n", bank.c_str(), k, pbp ? "PBP" : "BP");
        OutPrint("MOV A, BANK %s\nMOV [04H],A\nJMP %s\n", as, as);
        OutPrint("@%s .SECTION 'CODE'\n", name);
        OutPrint("%s PROC\n", as);
        if (pbp) {
            if (Pragmas().noVectorNest) OutPrint("MOV A,[04H]\nMOV VBP,A\n");
            else OutPrint("MOV A,[04H]\nMOV V%dBP,A\n", k);
        }
        g_t.someHandler = true;
    }
    // Runs for an empty handler too, but its code is then not emitted.
    GenerateCode(caller, callee);
    if (!body) return;
    // The survey of the handler's templates: which pointers and scratch bytes it uses.
    EmitState& e = Emission();
    // The survey only adds to these fields, so they are cleared first; otherwise a handler would
    // save what an earlier one used. SurveyCode needs the code GenerateCode has just made, and
    // must finish before the saves below are written, since they stand ahead of the body in the
    // output.
    e.surveyPointer0 = e.surveyPointer1 = false;
    e.surveyScratch = 0;
    e.survey = true;
    SurveyCode();
    e.survey = false;
    const bool mp0 = e.surveyPointer0, mp1 = e.surveyPointer1;
    const int32_t temps = e.surveyScratch;
    if (Pragmas().noVectorNest) {
        // The saves go through A, which the vector has stored already. [0AH] comes first, before
        // any of the handler's own code can change it.
        OutPrint("MOV A,[0AH]\nMOV VS,A\n");
        if (mp0) OutPrint("MOV A,[01H]\nMOV VMP0,A\n");
        if (mp1) OutPrint("MOV A,[03H]\nMOV VMP1,A\n");
        // Scratch byte 1 is RH and the others are T2, T3 and so on: temps = 3 saves RH, T2 and T3
        // in VT1, VT2 and VT3.
        if (temps >= 1) OutPrint("MOV A,RH\nMOV VT1,A\n");
        for (int32_t j = 2; j <= temps; ++j) OutPrint("MOV A,T%d\nMOV VT%d,A\n", j, j);
        // The save cells are shared, so EndProgram needs the union of the pointers and the largest
        // number of scratch bytes over all handlers.
        g_t.handlerMp0 = g_t.handlerMp0 || mp0;
        g_t.handlerMp1 = g_t.handlerMp1 || mp1;
        if (temps > g_t.handlerTempsMax) g_t.handlerTempsMax = temps;
    } else {
        OutPrint("MOV A,[0AH]\nMOV V%dS,A\n", k);
        if (mp0) {
            OutPrint("MOV A,[01H]\nMOV V%dMP0,A\n", k);
            // Recorded for each vector, so that EndProgram declares just the cells that this
            // vector's handler names.
            g_t.mp0Mask |= 1u << (k & 31);
        }
        if (mp1) {
            OutPrint("MOV A,[03H]\nMOV V%dMP1,A\n", k);
            g_t.mp1Mask |= 1u << (k & 31);
        }
        if (temps >= 1) OutPrint("MOV A,RH\nMOV V%dT1,A\n", k);
        for (int32_t j = 2; j <= temps; ++j) OutPrint("MOV A,T%d\nMOV V%dT%d,A\n", j, k, j);
        g_t.vectorTemps[k & 63] = temps;
    }
    EmitFunctionCode();
    if (Pragmas().noVectorNest) {
        // The exit restores exactly what the entry saved, under the same conditions. [0AH] and
        // [04H] follow the scratch bytes and pointers, and A comes last because each of the other
        // moves passes through it.
        if (temps >= 1) OutPrint("MOV A,VT1\nMOV RH,A\n");
        for (int32_t j = 2; j <= temps; ++j) OutPrint("MOV A,VT%d\nMOV T%d,A\n", j, j);
        if (mp0) OutPrint("MOV A,VMP0\nMOV [01H],A\n");
        if (mp1) OutPrint("MOV A,VMP1\nMOV [03H],A\n");
        if (Settings().programBank >= 0) OutPrint("MOV A,VPBP\nMOV %s,A\n", ProgramBankOperand().c_str());
        OutPrint("MOV A,VS\nMOV [0AH],A\nMOV A,VBP\nMOV [04H],A\n");
        OutPrint("MOV A,VA\nRETI\n");
    } else {
        if (temps >= 1) OutPrint("MOV A,V%dT1\nMOV RH,A\n", k);
        for (int32_t j = 2; j <= temps; ++j) OutPrint("MOV A,V%dT%d\nMOV T%d,A\n", k, j, j);
        if (mp0) OutPrint("MOV A,V%dMP0\nMOV [01H],A\n", k);
        if (mp1) OutPrint("MOV A,V%dMP1\nMOV [03H],A\n", k);
        if (Settings().programBank >= 0) OutPrint("MOV A,V%dPBP\nMOV %s,A\n", k, ProgramBankOperand().c_str());
        OutPrint("MOV A,V%dS\nMOV [0AH],A\nMOV A,V%dBP\nMOV [04h],A\n", k, k);
        OutPrint("MOV A,V%dA\nRETI\n", k);
    }
    OutPrint("%s ENDP\n", as);
    // The handler's cells stand after ENDP in a bank 0 data section of their own and so carry no
    // LOCAL prefix.
    OutPrint("RAMBANK 0 @%s\n@%s .SECTION 'DATA'\n", name, name);
    DeclareRegisterCells("");
    EmitPendingVectorLocals();
}

// Tells the pending-locals code which writer to use, DeclareInterruptLocal for a handler's locals
// or DeclareLocalStorage for the others. It is false outside any function.
bool InVectorFunction() {
    const CcSymbol* f = CurrentFunction();
    return f != nullptr && f->placement == 2;
}

} // namespace

TargetState& Targeting() { return g_t; }

// Must run before any other output of a file. Marks left from an earlier file would make
// EndProgram declare routines, scratch bytes or save cells that this file doesn't use.
void BeginProgram() {
    MakeRegisterFile();
    RoutineFlags() = CcRoutineFlags{};
    EmitState& e = Emission();
    e.scratchCount = 0;
    e.wideScratch = false;
    e.surveyScratchMax = 0;
    e.argumentConsumed = false;
    e.delay = e.delayX = e.delayY = false;
    // The reset comes before staticNumber is set, or it would wipe the number that keeps this
    // file's statics apart.
    g_t = TargetState{};
    g_t.staticNumber = NextStaticNameNumber();
    if (DebugOutput()) OutPrint("#pragma debug scope 1 1\n");
}

namespace {

// One symbol of the global table at the end of the file. A parameter cell of a callee this file
// does not define is the callee's, outside. Data that no definition, import or storage line of
// the compilation has written is defined here.
void DeclareUndefinedOne(CcSymbol* p, void* table) {
    if (p->address >= 0) return;
    // This test comes before the one for kSymDefined: RegisterArgumentSymbol creates its cells
    // with both placement 1 and that flag, so in the other order they would never get their EXTERN
    // line.
    if (p->placement == 1) {
        if (p->asmname == nullptr || IsNameEmitted(p->asmname)) return;
        // If another symbol of the table carries the same assembler name, that symbol answers for
        // the cell and an EXTERN line here would clash with it.
        const CcSymbol* other = LookupSymbolByAsmName(p->asmname, static_cast<const CcSymbolTable*>(table));
        if (other != nullptr && other != p) return;
        MarkNameEmitted(p->asmname);
        OutPrint(IsOneBit(p->type) ? "EXTERN %s:BIT\n" : "EXTERN %s:BYTE\n", p->asmname);
        return;
    }
    if (IsOneBit(p->type) || p->Has(kSymDefined)) return;
    // Functions, outside objects, types and enumeration constants are the imports' or nobody's;
    // vector functions and special registers have no storage.
    if (p->type == nullptr || IsFunction(p->type) || (p->sclass != kClassAuto && p->sclass != kClassStatic)) return;
    // Set before the remaining tests, so a symbol that gets no storage here is not looked at again
    // either.
    p->Set(kSymDefined);
    if (p->placement == 2 || p->placement == 3) return;
    if (p->asmname == nullptr || IsNameEmitted(p->asmname)) return;
    // The section is opened by the first variable that needs it and holds all later ones; a file
    // with none gets no empty section.
    if (!g_t.undefinedSection) OutPrint("data_0 .SECTION 'data'\n");
    g_t.undefinedSection = true;
    if (!HasSourceFile(p)) {
        p->src.file = CurrentPosition().file;
        p->src.line = 1;
    }
    if (DebugOutput()) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(p->src.line), p->src.file);
    MarkNameEmitted(p->asmname);
    if (p->asmname[0] != 'T') OutPrint("PUBLIC %s\n", p->asmname);
    const int32_t s = p->type->size;
    if (s < 2) OutPrint("%s DB ? ; %s\n", p->asmname, SourceName(p));
    else OutPrint("%s DB %d DUP (?) ; %s\n", p->asmname, s, SourceName(p));
    if (DebugOutput()) EmitDebugVariable(p);
}

} // namespace

// The table is handed over a second time as the walk's argument, because DeclareUndefinedOne
// searches it for other owners of a name.
void DeclareUndefinedData(CcSymbolTable* globals) { ForEachSymbol(globals, kLevelGlobal, DeclareUndefinedOne, globals); }

// Writes what is known only once all functions are done: the remaining register cells, externals
// for the helpers and save cells in use, and the code at address 0. It reads what DefineFunction,
// InterruptFunction and the emitter have recorded.
void EndProgram() {
    const CodegenState& cg = Codegen();
    bool opened = false;
    for (int32_t j = 0; j < 32; ++j) {
        for (int set = 0; set < 2; ++set) {
            const int32_t s = cg.sizes[set][j];
            // DeclareRegisterCells zeroes the sizes it writes, so only cells that no function has
            // declared turn up here. Their names carry no function number.
            if (s == 0) continue;
            if (!opened) OutPrint("RAMBANK 0 CDataTmp\nCDataTmp .SECTION 'data'\n");
            opened = true;
            const char* letter = set == 0 ? "b" : "f";
            if (s == 1) OutPrint("%s%d DB ?\n", letter, j);
            else OutPrint("%s%d DB %d DUP(?)\n", letter, j, s);
        }
    }
    const EmitState& e = Emission();
    // scratchCount is the highest count asked for through useTemporaries. Scratch byte 1 is RH, so
    // a count of 3 declares RH, T2 and T3.
    if (e.scratchCount >= 1) OutPrint("EXTERN RH:BYTE\n");
    if (e.wideScratch) OutPrint("EXTERN RM:BYTE\nEXTERN RU:BYTE\n");
    for (int32_t i = 2; i <= e.scratchCount; ++i) OutPrint("EXTERN T%d:BYTE\n", i);
    if (g_t.someHandler) {
        // Must follow the naming of InterruptFunction: shared cells with noVectorNest, otherwise
        // one set for each bit in vectorMask.
        if (Pragmas().noVectorNest) {
            OutPrint("EXTERN VA:BYTE\nEXTERN VBP:BYTE\nEXTERN VS:BYTE\n");
            if (Settings().programBank >= 0) OutPrint("EXTERN VPBP:BYTE\n");
            if (g_t.handlerMp0) OutPrint("EXTERN VMP0:BYTE\n");
            if (g_t.handlerMp1) OutPrint("EXTERN VMP1:BYTE\n");
            for (int32_t i = 1; i <= g_t.handlerTempsMax; ++i) OutPrint("EXTERN VT%d:BYTE\n", i);
        } else {
            for (int32_t i = 0; i < 32; ++i) {
                if ((g_t.vectorMask & (1u << i)) == 0) continue;
                OutPrint("EXTERN V%dA:BYTE\nEXTERN V%dBP:BYTE\nEXTERN V%dS:BYTE\n", i, i, i);
                if (Settings().programBank >= 0) OutPrint("EXTERN V%dPBP:BYTE\n", i);
                if (g_t.mp0Mask & (1u << i)) OutPrint("EXTERN V%dMP0:BYTE\n", i);
                if (g_t.mp1Mask & (1u << i)) OutPrint("EXTERN V%dMP1:BYTE\n", i);
                for (int32_t j = 1; j <= g_t.vectorTemps[i]; ++j) OutPrint("EXTERN V%dT%d:BYTE\n", i, j);
            }
        }
    }
    // One flag for each runtime routine; only the routines that were flagged are declared, so the
    // linker need not bring in the others.
    const CcRoutineFlags& f = RoutineFlags();
    const std::pair<bool, const char*> routines[] = {
        {f.muli, "MULI"},   {f.mull, "MULL"},    {f.mull4, "MULL4"},   {f.divi, "DIVI"},    {f.divui, "DIVUI"},
        {f.divl, "DIVL"},   {f.divul, "DIVUL"},  {f.divl4, "DIVL4"},   {f.divul4, "DIVUL4"}, {f.fadd, "Q_FADD"},
        {f.fsub, "Q_FSUB"}, {f.fmul, "Q_FMUL"},  {f.fdiv, "Q_FDIV"},   {f.fmod, "Q_FMOD"},  {f.ftol, "Q_FTOL"},
        {f.ltof, "Q_LTOF"}, {f.wtof, "Q_WTOF"},
    };
    for (const auto& [set, name] : routines)
        if (set) OutPrint("EXTERN %s:NEAR\n", name);
    if (e.delay)
        for (int32_t i = 0; i <= 3; ++i) OutPrint("EXTERN __DELAY%d:NEAR\n", i);
    if (e.delayX)
        for (int32_t i = 0; i <= 6; ++i) OutPrint("EXTERN __DELAYX%d:NEAR\n", i);
    if (e.delayY)
        for (int32_t i = 0; i <= 5; ++i) OutPrint("EXTERN __DELAYY%d:NEAR\n", i);
    if (g_t.mainWritten) {
        if (DebugOutput()) EmitStartupLine(MainPosition().file);
        OutPrint("ROMBANK 0 @CODE\n@CODE .SECTION AT 0 'CODE'\n");
        // The code at address 0 is four instructions long and so ends just before a vector at 4;
        // the rest of the startup sequence goes to @MAINCODE. @STARTUP calls the user's STARTUP
        // and then loads the bank of begin before it returns, so the JMP begin that follows the
        // call reaches the right bank.
        if (StartupWritten()) {
            OutPrint("MOV A,BANK @STARTUP\nMOV [04H],A\nCALL @STARTUP\nJMP begin\n");
            OutPrint("@MAINCODE .SECTION 'CODE'\n");
            OutPrint("@STARTUP:\n");
            OutPrint("MOV A,BANK STARTUP\nMOV [04H],A\nCALL STARTUP\n");
            OutPrint("MOV A,BANK begin\nMOV [04H],A\nRET\n");
        } else {
            OutPrint("MOV A,BANK begin\nMOV [04H],A\nJMP begin\n");
        }
    }
}

// Writes one whole function: section and PROC lines, parameter cells, code, exit, then the RAM
// cells. Handlers branch off to InterruptFunction. On each way out the pending locals are cleared,
// so none leak into the next function.
void DefineFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t) {
    // The special registers the file has named so far get their equates before the code uses them.
    ForEachSymbol(Tables().globals, kLevelGlobal, [](CcSymbol* p, void*) { EmitRegisterEquates(p); }, nullptr);
    // Counted before anything is written, because the register cells take this number into their
    // names.
    g_t.functionNumber++;
    // Must be set before nameParameters runs, as DeclareLocalStorage decides by it whether a cell
    // is a LOCAL line.
    g_t.noLocal = IsNoLocal(f);
    g_conditionalCells.clear();
    g_forests = 0;
    StartFunctionRegisters(g_t.functionNumber);
    // A function without an assembler name gets no code.
    if (f->asmname == nullptr) {
        ClearPendingLocals();
        return;
    }
    const char* name = SourceName(f);
    const char* as = AsmName(f);
    const bool bankLine = f->bank >= 0 && FindBankOf(f->name) >= 0;
    const bool isMain = std::strcmp(as, "_main") == 0;
    const PlacedFunction* placed = FindPlaced(Pragmas().functions, f->name);
    // The parameters' cells are named after the function.
    auto nameParameters = [&] {
        for (int32_t i = 0; caller != nullptr && caller[i] != nullptr; ++i) {
            // The cells of a function foo are foo0, foo1 and so on. ImportSymbol builds the same
            // names for callers in other files, so the two formats must stay alike or the link
            // fails.
            caller[i]->asmname = FormatInterned("%s%d", name, i);
            if (callee != nullptr && callee[i] != nullptr) {
                // The caller's and the callee's view of a parameter share one cell: what a call
                // stores there is what the body reads.
                callee[i]->asmname = caller[i]->asmname;
                callee[i]->backEnd[1] = caller[i]->backEnd[1];
            }
            if (DebugOutput() && i == 0) OutPrint("#pragma debug scope %d 1\n", caller[i]->debugscope);
            // For a static function the cells are not made PUBLIC, since no other file can call
            // it.
            DeclareLocalStorage(callee != nullptr && callee[i] != nullptr ? callee[i] : caller[i], f->sclass != kClassStatic);
        }
    };
    if (f->placement == 2) {
        nameParameters();
        InterruptFunction(f, caller, callee);
        ClearPendingLocals();
        return;
    }
    if (isMain) {
        if (!bankLine) OutPrint("ROMBANK 0 @MAINCODE\n");
        OutPrint("@MAINCODE .SECTION 'CODE'\n");
        OutPrint("@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n");
        // The label begin is where the startup code written by EndProgram jumps.
        OutPrint("_main PROC\nbegin:\n");
        SetDefinesMain(f->bodyPos);
        g_t.mainWritten = true;
    } else {
        if (placed != nullptr) {
            // Splits a placed address into a bank of 2000H words and the offset in it: 2345H gives
            // bank 1 and offset 345H. An address up to 1FFFH gets no ROMBANK line.
            if (placed->address > 0x1FFF) OutPrint("ROMBANK 0%xH @%s\n", placed->address >> 13, name);
            OutPrint("@%s .SECTION AT 0%xH 'CODE'\n", name, placed->address & 0x1FFF);
        } else {
            if (!bankLine) OutPrint("ROMBANK 0 @%s\n", name);
            OutPrint("@%s .SECTION 'CODE'\n", name);
        }
        if (f->scope == kLevelGlobal && f->sclass != kClassStatic) OutPrint("PUBLIC %s\n", as);
        OutPrint("%s PROC\n", as);
    }
    // Comes after the PROC line because the parameters' cells may be LOCAL lines, which belong
    // inside the procedure.
    nameParameters();
    GenerateCode(caller, callee);
    // The code goes out before the register cells, whose sizes are complete only by then.
    EmitFunctionCode();
    if (!isMain) {
        OutPrint("RET\n");
    } else {
        // main has no caller to return to, so it ends in a jump to itself. [04H] is loaded first,
        // since the body may have left another bank there and the jump would then go astray.
        OutPrint("MOV A,BANK begin\nMOV [04H],A\n");
        if (DebugOutput()) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(CurrentPosition().line), CurrentPosition().file);
        OutPrint("JMP $\n");
    }
    // With noLocal the procedure is closed first and its cells go to an ordinary data section.
    // Otherwise they are LOCAL lines and ENDP has to wait until they are written.
    if (g_t.noLocal) {
        OutPrint("%s ENDP\n", as);
        OutPrint("RAMBANK 0 @%s\n@%s .SECTION 'DATA'\n", name, name);
        for (int32_t i = 0; callee != nullptr && callee[i] != nullptr; ++i) {
            CcSymbol* p = callee[i];
            // The flag is cleared so that the parameter counts as not yet written when its storage
            // line is produced in the new section.
            p->Clear(kSymDefined);
            DeclareLocalStorage(p, false);
        }
    }
    DeclareRegisterCells(g_t.noLocal ? "" : "LOCAL ");
    DeclarePendingLocals();
    if (!g_t.noLocal) OutPrint("%s ENDP\n", as);
    ClearPendingLocals();
}

void DeclareLocalStorage(CcSymbol* p, bool withPublic) {
    if (DebugOutput() && HasSourceFile(p)) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(p->src.line), p->src.file);
    // Keeps DeclareUndefinedOne from giving the same name an EXTERN line or a second definition.
    MarkNameEmitted(AsmName(p));
    if (withPublic) {
        OutPrint("PUBLIC %s\n", AsmName(p));
        // With noLocal only the PUBLIC line is written now; DefineFunction calls again with
        // withPublic false once its data section is open, and that call writes the storage.
        if (g_t.noLocal) return;
    }
    const char* prefix = g_t.noLocal ? "" : "LOCAL ";
    const int32_t s = p->type != nullptr ? p->type->size : 1;
    if (s < 2) {
        if (IsOneBit(p->type) && HasSourceFile(p)) OutPrint("%s%s DBIT ; %s\n", prefix, AsmName(p), SourceName(p));
        else OutPrint("%s%s DB ? ; %s\n", prefix, AsmName(p), SourceName(p));
    } else if (IsPointer(p->type) && s == 3) {
        OutPrint("%s%s DB 2 DUP (?) ; %s\n", prefix, AsmName(p), SourceName(p));
    } else {
        OutPrint("%s%s DB %d DUP (?) ; %s\n", prefix, AsmName(p), s, SourceName(p));
    }
    if (DebugOutput() && HasSourceFile(p)) EmitDebugVariable(p, SourceNameOf(p));
    p->Set(kSymDefined);
}

// Differs from DeclareLocalStorage in that it writes neither PUBLIC nor LOCAL: InterruptFunction
// has already closed the procedure and opened the data section these lines fall into.
void DeclareInterruptLocal(CcSymbol* p) {
    if (DebugOutput() && HasSourceFile(p)) OutPrint("#line %d \"%s\"\n", static_cast<int32_t>(p->src.line), p->src.file);
    const int32_t s = p->type != nullptr ? p->type->size : 1;
    if (s < 2) {
        if (IsOneBit(p->type)) OutPrint("%s DBIT ; %s\n", AsmName(p), SourceName(p));
        else OutPrint("%s DB ? ; %s\n", AsmName(p), SourceName(p));
    } else {
        OutPrint("%s DB %d DUP (?) ; %s\n", AsmName(p), s, SourceName(p));
    }
    if (DebugOutput() && HasSourceFile(p)) EmitDebugVariable(p, SourceNameOf(p));
    MarkNameEmitted(AsmName(p));
    p->Set(kSymDefined);
}

namespace {

// A built-in function is its operand: a rotate its own name, an instruction built-in its
// instruction, a port built-in its register's address; _delay has none.
void NameBuiltin(CcSymbol* p) {
    const int32_t c = p->builtin;
    if (c >= kBuiltinRotate && c <= kBuiltinRotate + 10) {
        p->asmname = FormatInterned("_%s", SourceName(p));
    } else if (c == kBuiltinDelay) {
        // The null name marks a built-in without an operand.
        p->asmname = nullptr;
    } else if (c >= 1280 && c <= 1284) {
        static const char* const kInstructions[] = {"CLR WDT", "CLR WDT1", "CLR WDT2", "HALT", "NOP"};
        p->asmname = kInstructions[c - 1280];
    } else if (c < 1280) {
        // Each range of codes maps by its own line onto register addresses. Below 256 the address
        // grows by 2 with each code: 16 gives 18, written [012H], and 32 gives 19, written [013H].
        // From 256 on the shift drops the low three bits of the code, so 256 to 263 all give
        // [012H] and 272 gives [014H].
        int32_t a = 0;
        if (c <= 31) a = 2 * c - 14;
        else if (c <= 47) a = 2 * c - 45;
        else if (c <= 63) a = 2 * c - 78;
        else if (c <= 79) a = 2 * c - 109;
        else if (c <= 95) a = 2 * c - 142;
        else if (c <= 111) a = 2 * c - 173;
        else if (c <= 127) a = 2 * c - 206;
        else if (c <= 255) a = 2 * c - 237;
        else if (c <= 511) a = ((2 * c - 512) >> 4) + 18;
        else if (c <= 767) a = ((2 * c - 1024) >> 4) + 19;
        else if (c <= 1023) a = ((2 * c - 1536) >> 4) + 18;
        else a = ((2 * c - 2048) >> 4) + 19;
        // The leading 0 lets the assembler read an address that starts with a letter as a number.
        p->asmname = FormatInterned("[0%XH]", a);
    }
}

// File-scope statics carry the file's number; hexadecimal constants of the integer and pointer
// types are written as the assembler's.
const burs::SymbolNaming kNaming = {
    .fileStatic = [](const CcSymbol* p) { return FormatInterned("_%s@%d", SourceName(p), g_t.staticNumber); },
    .hexadecimal =
        [](const CcSymbol* p) {
            const int op = UnqualOp(p->type);
            return op == kTyInt || op == kTyUnsigned || op == kTyPointer;
        },
    .builtin = NameBuiltin,
};

} // namespace

void DefineSymbol(CcSymbol* p) { burs::DefineSymbolName(p, kNaming); }

// A ROM table's entries count from the table's first; the sum keeps the object's bank.
void AddressOf(CcSymbol* p, CcSymbol* base, int32_t n) {
    p->asmname = burs::OffsetName(base, n, {.romEntryBase = -1, .lastIndex = true, .keepsBank = true});
    SetGlobalAsmName(SourceName(p), p->asmname);
}

// Writes one initialiser in the size asked for, low word first, as the target is little-endian:
// the unsigned four-byte value 12345678H becomes DW 05678H and DW 01234H. A size that a type has
// no case for writes nothing.
void DefineConstant(int tc, int32_t size, CcValue v) {
    const uint32_t u = v.u();
    if (tc == kTcI) {
        if (size == 1) OutPrint("DB %d\n", v.i);
        else if (size == 2) OutPrint("DW %d\n", v.i);
        else if (size == 4) OutPrint("DW %d\nDW %d\n", static_cast<int32_t>(u & 0xFFFF), static_cast<int32_t>(u >> 16));
    } else if (tc == kTcU) {
        if (size == 1) OutPrint("DB 0%xH\n", u & 0xFF);
        else if (size == 2) OutPrint("DW 0%xH\n", u & 0xFFFF);
        else if (size == 4) OutPrint("DW 0%xH\nDW 0%xH\n", u & 0xFFFF, u >> 16);
    } else if (tc == kTcP) {
        // A null pointer initialiser comes with size 2: one word of zero keeps the data in place.
        if (size == 2) OutPrint("DW 0%xH\n", u & 0xFFFF);
        else if (size == 4) OutPrint("DW 0%xH\nDW 0%xH\n", u & 0xFFFF, u >> 16);
    } else if (tc == kTcF) {
        // The value is held as a double and narrowed before its bits are taken; 1.0 is 3F800000H
        // as a float and gives DW 00H and DW 03F80H. The bits are copied with memcpy because
        // reading a float through an integer pointer is undefined.
        const float f = static_cast<float>(v.d);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        if (size == 4) {
            OutPrint("DW 0%xH\nDW 0%xH\n", bits & 0xFFFF, bits >> 16);
        } else if (size == 8) {
            uint64_t d = 0;
            std::memcpy(&d, &v.d, sizeof d);
            const uint32_t lo = static_cast<uint32_t>(d), hi = static_cast<uint32_t>(d >> 32);
            OutPrint("DW 0%xH\nDW 0%xH\nDW 0%xH\nDW 0%xH\n", lo & 0xFFFF, lo >> 16, hi & 0xFFFF, hi >> 16);
        }
    }
}

void ImportSymbol(CcSymbol* p) {
    // Built-ins have no symbol to link, and a name that was declared but never used needs no
    // EXTERN line.
    if (p->builtin != 0 || !(p->weight > 0)) return;
    if (IsFunction(p->type)) {
        if (FindPlaced(Pragmas().functions, p->name) != nullptr) return;
        OutPrint("EXTERN %s:NEAR\n", AsmName(p));
        const CcType* ft = Unqual(p->type);
        // A prototype of (void) holds a single void entry, which must not count as a parameter.
        // Without a prototype the count is 0, and the cells used in calls are declared by
        // DeclareUndefinedOne.
        int32_t count = 0;
        if (ft->proto != nullptr)
            for (CcType** q = ft->proto; *q != nullptr; ++q)
                if (!IsVoid(*q)) count++;
        // The callee's cells are named from its source name, as its own compilation names them.
        for (int32_t i = 0; i < count; ++i) {
            const char* cell = FormatInterned("%s%d", SourceName(p), i);
            // Several sources may announce the same cell; the EXTERN line is written only by the
            // one that marks the name first.
            if (MarkNameEmitted(cell)) OutPrint("EXTERN %s:BYTE\n", cell);
        }
        return;
    }
    if (IsOneBit(p->type)) {
        OutPrint("EXTERN %s:BIT\n", AsmName(p));
        return;
    }
    // Constant data is reached by a label in program memory, with l_ before the source name, and
    // not as a RAM byte.
    if (ContainsConstLike(p->type)) {
        OutPrint("EXTERN l_%s:NEAR\n", SourceName(p));
        return;
    }
    OutPrint("EXTERN %s:BYTE\n", AsmName(p));
}

void DefineGlobal(CcSymbol* p) {
    // A variable at a fixed address, or a single bit, gets no section of its own.
    if (p->address < 0 && !IsOneBit(p->type)) {
        // Only a bank-0 variable is bound to bank 0; the linker places the others in any bank.
        if (p->bank == 0) OutPrint("RAMBANK 0 @%s\n", SourceName(p));
        OutPrint("@%s .SECTION 'DATA'\n", SourceName(p));
    }
    const int32_t s = p->type != nullptr ? p->type->size : 1;
    if (s < 2) {
        if (IsOneBit(p->type) && p->asmname != nullptr) OutPrint("%s DBIT ; %s\n", AsmName(p), SourceName(p));
        else OutPrint("%s DB ? ; %s\n", AsmName(p), SourceName(p));
    } else if (IsPointer(p->type) && s == 3) {
        OutPrint("%s DB 2 DUP (?) ; %s\n", AsmName(p), SourceName(p));
    } else {
        OutPrint("%s DB %d DUP (?) ;%s\n", AsmName(p), s, SourceName(p));
    }
    if (DebugOutput() && HasSourceFile(p) && p->asmname != nullptr) EmitDebugVariable(p);
}

// Gives a local its cell and a file-scope symbol that stands for the cell's storage, then queues
// that symbol so the storage is written after the function's code. A ?: value first tries to take
// over an earlier cell, whose symbol and queue entry then exist already.
void DefineLocal(CcSymbol* p) {
    // The missing assembler name shows that the value is met for the first time; a second call
    // must not take another cell.
    const bool conditional = p->Has(kSymConditionalValue) && !p->Has(kSymTemporary) && p->asmname == nullptr;
    const bool shared = conditional && TakeConditionalCell(p);
    if (!shared) {
        if (!burs::NameLocalCell(p, g_t.localNumber)) return;  // announced already
        if (conditional) g_conditionalCells.push_back({p->asmname, p->type != nullptr ? p->type->size : 1, g_forests});
    }
    // The compiler's register temporaries stay in registers.
    if (p->Has(kSymTemporary) && p->sclass == kClassRegister) return;
    // Temporaries kept in RAM are queued as they are, without a file-scope symbol.
    if (p->Has(kSymTemporary)) {
        AddPendingLocal(p);
        return;
    }
    CcSymbol* g = LookupSymbol(p->asmname, Tables().globals);
    if (g != nullptr && !shared) {
        // The cell's name is the file's own name of something else (a variable or a parameter
        // cell called CR...): sharing it would give the local that symbol's storage.
        ErrorById(2011, 211, g->name, g->src);
        return;
    }
    if (g == nullptr) {
        g = InstallSymbol(p->asmname, &Tables().globals, kLevelGlobal, kPermArena);
        g->sclass = kClassAuto;
        g->type = p->type;
        g->src = p->src;
        g->asmname = p->asmname;
        g->Set(kSymStorageCell);
        // Testing for equality gives the warning once, at the 512th cell, and not again for those
        // after it.
        if (++g_t.externals == 512) WarningById(4029, 729);
    }
    const CcSymbol* f = CurrentFunction();
    // A local can be bound to a fixed address under the text function_local. The address is copied
    // to the cell's symbol below, so that no storage is written for it.
    if (f != nullptr)
        if (const CcSymbol* e = LookupSymbolByText(FormatInterned("%s_%s", SourceName(f), SourceName(p)), Tables().localStorage))
            if (e->address >= 0) p->address = e->address;
    g->address = p->address;
    g->debugscope = p->debugscope;
    g->src = p->src;
    g->backEnd[kSourceNameSlot] = const_cast<char*>(p->name);
    // A shared cell was queued by its first owner; queueing it again would define the same name
    // twice.
    if (!shared) AddPendingLocal(g);
    SetGlobalAsmName(SourceName(p), p->asmname);
}

// Finds or creates the file-scope symbol for a parameter cell used in a call, so that repeated
// calls to the same function use one symbol.
CcSymbol* RegisterArgumentSymbol(CcSymbol* p, const char* name, CcType* type) {
    p->asmname = name;
    CcSymbol* g = LookupSymbol(name, Tables().globals);
    // A variable of the file spelled like the cell is not the cell.
    if (g != nullptr && !g->Has(kSymStorageCell)) g = nullptr;
    if (g == nullptr) g = LookupSymbolByAsmName(name, Tables().globals);
    if (g == nullptr) {
        g = InstallSymbol(name, &Tables().globals, kLevelGlobal, kPermArena);
        g->sclass = kClassAuto;
        g->type = type;
        g->asmname = name;
        // Placement 1 is what DeclareUndefinedOne looks for at the end of the file; if no
        // definition has written the cell by then, it gets an EXTERN line.
        g->placement = 1;
        // Written by the callee's definition, or declared outside at program end.
        g->Set(kSymDefined | kSymStorageCell);
    }
    return g;
}

const CcTargetInterface& EnhancedTarget() {
    // Built on the first call and constant from then on, so every caller sees the same table.
    static const CcTargetInterface t = [] {
        // char 1, short and int 2, long and the floating types 4, pointers 2, all aligned to 1.
        CcTargetInterface x;
        x.charMetric = {1, 1, 0};
        x.shortMetric = {2, 1, 0};
        x.intMetric = {2, 1, 0};
        x.longMetric = {4, 1, 0};
        x.floatMetric = {4, 1, 0};
        x.doubleMetric = {4, 1, 0};
        x.longDoubleMetric = {4, 1, 0};
        x.pointerMetric = {2, 1, 0};
        x.structMetric = {0, 1, 0};
        x.flags = kTargetLittleEndian | kTargetStructArgs | kTargetLeftToRight | kTargetBitTestsValue;
        x.address = AddressOf;
        x.defineSymbol = DefineSymbol;
        x.local = DefineLocal;
        x.defineConstant = DefineConstant;
        x.function = DefineFunction;
        x.global = DefineGlobal;
        x.importSymbol = ImportSymbol;
        x.programBegin = BeginProgram;
        x.programEnd = EndProgram;
        x.undefinedData = DeclareUndefinedData;
        x.useTemporaries = [](int32_t count) {
            // Only ever raises the count, so EndProgram sees the largest need of the whole file.
            if (Emission().scratchCount < count) Emission().scratchCount = count;
        };
        x.blockBegin = BlockBegin;
        x.blockEnd = BlockEnd;
        x.emit = EmitForest;
        // The counting wrapper must be the one bound here. With GenerateForest in its place
        // g_forests would stay 0, each cell would look taken by the current forest, and no ?:
        // value would ever reuse one.
        x.gen = GenerateCountedForest;
        x.argumentCell = RegisterArgumentSymbol;
        x.label = LabelTree;
        x.rule = RuleOf;
        x.kids = RuleKids;
        GrammarRules::SetSlots(x);
        x.registerMap = RegisterSetFor;
        x.emitSpecial = EmitSpecialSequence;
        x.argumentHook = PlaceArgument;
        x.nodeHook = NarrowTableOffsets;
        x.clobberHook = ClobberRegisters;
        // Locals of the code list count as defined there; their storage is written once, by name.
        burs::SetDataSlots(x);
        x.pendingLocals.inVectorFunction = InVectorFunction;
        x.pendingLocals.writeVariableStorage = DeclareLocalStorage;
        x.pendingLocals.writeVectorLocalStorage = DeclareInterruptLocal;
        return x;
    }();
    return t;
}

void BindEnhancedTarget() { BindTarget(&EnhancedTarget()); }

} // namespace kcc::enhanced
