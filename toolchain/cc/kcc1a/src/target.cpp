// kcc1a's target interface record.
#include "kcc/kcc1a/target.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kcc/burs/asmnames.h"
#include "kcc/call.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/forest.h"
#include "kcc/kcc1a/codegen.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/function.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/model.h"
#include "kcc/kcc1a/program.h"
#include "kcc/output.h"
#include "kcc/sym.h"

namespace kcc::kcc1a {
namespace {

int32_t g_localNumber = 0;  // the "CR" counter, over the source file

void BeginProgram() {
    ResetEmission();
    ResetProgram();
    MakeRegisterFile();
    RoutineFlags() = CcRoutineFlags{};
    g_localNumber = 0;
    // The file's outermost debug scope, the parent of every function's.
    if (Settings().debugInfo) OutPrint("#pragma debug scope 1 1\n");
}

using burs::SourceName;

// A built-in function is its operand: a port built-in names the port's data register 12H + 2p
// (control register 13H + 2p for the forms with C), an instruction built-in its instruction, a
// rotate its own name; _delay has none. The rotates take this build's codes, _swap after _lrlc.
void NameBuiltin(CcSymbol* p) {
    const int32_t c = p->builtin;
    if (c == kBuiltinDelay) {
        p->asmname = nullptr;
    } else if (c >= kBuiltinRotate) {
        const char* n = SourceName(p);
        if (std::strcmp(n, "_swap") == 0) p->builtin = kRotateSwap;
        else if (c > kBuiltinRotate + 7) p->builtin = kRotateSwap + 1 + (c - kBuiltinRotate - 8);  // not this build's
        p->asmname = FormatInterned("_%s", n);
    } else if (c >= kBuiltinClrWdt) {
        static const char* const kInstructions[] = {"CLR WDT", "CLR WDT1", "CLR WDT2", "HALT", "NOP"};
        p->asmname = kInstructions[c - kBuiltinClrWdt];
    } else {
        // 10H-8FH: a family of 16 per kind, the control-register kinds odd; from 100H the bit forms,
        // 16 per port, kinds 100H (data) and 200H (control), then the clearing kinds 300H and 400H.
        const int32_t port = c < 0x100 ? c % 16 : (c % 0x100) / 16;
        const bool control = c < 0x100 ? (c / 16) % 2 == 0 : (c / 0x100) % 2 == 0;
        p->asmname = FormatInterned("[0%XH]", 0x12 + 2 * port + (control ? 1 : 0));
    }
}

// Every constant written in hexadecimal is named as the assembler writes it; file-scope statics
// are named as other file-scope symbols.
void DefineSymbolName(CcSymbol* p) {
    static const burs::SymbolNaming kNaming = {
        .fileStatic = nullptr, .hexadecimal = [](const CcSymbol*) { return true; }, .builtin = NameBuiltin};
    burs::DefineSymbolName(p, kNaming);
}

// Every local is named "CR%d"; the user's register variables live in RAM like other locals, the
// compiler's register temporaries stay in registers.
void NameLocal(CcSymbol* s) {
    if (!burs::NameLocalCell(s, g_localNumber)) return;
    if (s->sclass != kClassRegister) AddPendingLocal(s);
}

// A ROM table's entries count from 1; a fixed address plus the offset is a plain sum.
void DefineAddressSymbol(CcSymbol* p, CcSymbol* base, int32_t n) { p->asmname = burs::OffsetName(base, n, {}); }

// A string literal's ROM table and, in STARTUP, the loop that copies it into its RAM copy up to and
// with its terminating zero: the table position runs in RH, the RAM address in [01H] (with banks,
// in [03H], the byte in T2 while the bank register selects the table's ROM bank, the copy's RAM
// bank and STARTUP's ROM bank in turn).
void CopyString(CcSymbol* copy, CcSymbol* c) {
    const char* a = copy->asmname ? copy->asmname.get() : SourceName(copy);
    OutPrint("@%s .SECTION ", SourceName(copy));
    if (c->type != nullptr && c->type->size > 0) OutPrint("INPAGE ");
    else ErrorById(2123, 424);
    OutPrint("'CODE'\nl_%s:\nMOV [06h],A\n", a);
    if (c->type != nullptr && IsArray(c->type) && Target()->defineString != nullptr)
        Target()->defineString(c->type->size, c->value.p);
    OutPrint("STARTSEC .SECTION 'CODE'\n");
    if (kMultiRom) {
        OutPrint("MOV A,OFFSET %s\nMOV [03H],A\nMOV A,OFFSET l_%s+1\nMOV RH,A\nm_%s:\nMOV A,BANK l_%s\nMOV [04H],A\nMOV A,RH\n", a,
                 a, a, a);
        OutPrint("CALL l_%s\nMOV T2,A\nMOV A,BANK %s\nMOV [04H],A\nMOV A,T2\nMOV [02H],A\nINC [03H]\nMOV A,BANK STARTUP\n"
                 "MOV [04H],A\nMOV A,T2\nINC RH\nSZ [05H]\nJMP m_%s\n",
                 a, a, a);
        if (Emission().temporaries < 2) Emission().temporaries = 2;
        Program().startup = true;
        return;
    }
    OutPrint("MOV A,OFFSET %s\nMOV [01H],A\nMOV A,OFFSET l_%s+1\nMOV RH,A\nm_%s:\nMOV A,RH\n", a, a, a);
    OutPrint("CALL l_%s\nMOV [00H],A\nINC [01H]\nINC RH\nSZ [05H]\nJMP m_%s\n", a, a);
    if (Emission().temporaries < 1) Emission().temporaries = 1;
    Program().startup = true;
}

} // namespace

const CcTargetInterface& Kcc1aTarget() {
    static const CcTargetInterface t = [] {
        // char, short and int 1 byte, long 2, the floating types 1 byte kept out of line,
        // pointers 1 byte (2 with banks: offset and bank); everything aligned to 1.
        CcTargetInterface x;
        x.charMetric = {1, 1, 0};
        x.shortMetric = {1, 1, 0};
        x.intMetric = {1, 1, 0};
        x.longMetric = {2, 1, 0};
        x.floatMetric = {1, 1, 1};
        x.doubleMetric = {1, 1, 1};
        x.longDoubleMetric = {1, 1, 1};
        x.pointerMetric = {kMultiRom ? 2 : 1, 1, 0};
        x.structMetric = {0, 1, 0};
        // A value stored into a bit tests all its bytes: 100H makes it 1.
        x.flags = kTargetLittleEndian | kTargetStructArgs | kTargetLeftToRight | kTargetBitTestsValue;
        x.address = DefineAddressSymbol;
        // A ROM table is called with the entry's position in A: the head sets the program
        // counter's low byte to it, so the table lies within one page (with banks the declaration
        // places it in ROM bank 0, which the table reads select).
        x.romTableHead = [](CcSymbol* p) {
            OutPrint("%s .SECTION INPAGE'CODE'\nl_%s:\nMOV [06h],A\n_%s:\n", p->asmname.get(), SourceName(p), SourceName(p));
        };
        x.stringCopy = CopyString;
        x.startupUsed = [] { Program().startup = true; };
        x.global = EmitGlobalVariable;
        x.importSymbol = EmitImport;
        x.programBegin = BeginProgram;
        x.programEnd = EndProgram;
        x.local = NameLocal;
        x.defineSymbol = DefineSymbolName;
        x.function = EmitFunction;
        burs::SetDataSlots(x);
        x.pendingLocals.writeVariableStorage = DeclareParameter;
        x.pendingLocals.inVectorFunction = InInterruptRoutine;
        x.pendingLocals.writeVectorLocalStorage = DeclareInterruptLocal;
        x.gen = GenerateForest;
        x.emit = EmitForest;
        x.blockBegin = BlockBegin;
        x.blockEnd = BlockEnd;
        x.registerMap = RegisterSetFor;
        x.segment = [](int32_t) {};
        x.space = [](int32_t) {};
        x.label = LabelTree;
        x.rule = RuleOf;
        x.kids = RuleKids;
        GrammarRules::SetSlots(x);
        return x;
    }();
    return t;
}

} // namespace kcc::kcc1a
