// Data placement: RAM data, special-register equates, data at fixed addresses, the bit-data
// section, references to other files, and the definitions written at the end of the file.
#include "kcc/decl.h"

#include <cstring>
#include <vector>

#include "kcc/dag.h"
#include "kcc/debugrec.h"
#include "kcc/dialect.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/fnptr.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/string.h"

namespace kcc {
namespace {

bool g_bitSectionOpen = false;
bool g_definesMain = false;
bool g_startupOpen = false;
std::string g_startupStores;
CcSourcePos g_mainPos;
int32_t g_segment = -1;

const CcTargetInterface* T() { return Target(); }

bool KnownFile(const CcSymbol* p) { return p->src.file != nullptr && p->src.file[0] != '\0'; }

void LineMarker(const CcSymbol* p) {
    if (DebugOutput() && KnownFile(p)) OutPrint("#line %d \"%s\"\n", p->src.line, p->src.file);
}

// An array of unknown size whose element has a size becomes an array of one element.
void CompleteArray(CcSymbol* p) {
    if (IsArray(p->type) && p->type->size == 0 && Unqual(p->type)->type != nullptr && Unqual(p->type)->type->size > 0)
        p->type = ArrayOf(Unqual(p->type)->type, 1, 0);
}

bool HasFixedAddress(const CcSymbol* p) { return p->address >= 0; }

void GlobalPass(CcSymbol* p, void*) {
    if (HasFixedAddress(p) || IsBitType(p->type) || p->sclass == kClassTypedef || p->sclass == kClassEnum) return;
    if (p->Has(kSymDefined)) return;
    if (p->sclass == kClassExtern || (IsFunction(p->type) && p->sclass == kClassAuto)) {
        CallImport(p);
    } else if (!IsFunction(p->type) && (p->sclass == kClassAuto || p->sclass == kClassStatic)) {
        CompleteArray(p);
        if (p->type->size > 0) {
            DefineData(p, 2);
            CallSpace(p->type->size);
        } else if (Dialect().version1Declarations && IsStructOrUnion(p->type)) {
            // A structure never completed, reported at its declaration, which the message names (a
            // void one was reported there already).
            const CcSourcePos here = CurrentPosition();
            SetCurrentPosition(p->src);
            ErrorById(2014, 214, p->type, p->name);
            SetCurrentPosition(here);
        }
        p->Set(kSymDefined);
    }
}

void FixedPass(CcSymbol* p, void*) { DefineFixedData(p); }
void BitPass(CcSymbol* p, void*) {
    if (IsBitType(p->type) && p->sclass != kClassTypedef) DefineBitData(p);
}

void ReferencePass(CcSymbol* p, void*) {
    if (p->scope == kLevelGlobal && p->sclass == kClassStatic && IsFunction(p->type) && p->weight > 0 &&
        !p->Has(kSymDefined))
        ErrorById(2035, 235, p->type, p->name);
}

void ResolveExternal(CcSymbol* p, void*) {
    CcSymbol* q = LookupSymbol(p->name, Tables().globals);
    if (q != nullptr && q != p) {
        q->weight += p->weight;
    } else if (q == nullptr) {
        CallDefineSymbol(p);
        CallImport(p);
    }
}

// A string literal used as an object in RAM: its ROM image and the start-up copy into RAM.
void StringCopy(CcSymbol* c, void*) {
    CcSymbol* loc = c->loc;
    if (loc == nullptr) return;
    if (T() != nullptr && T()->stringCopy != nullptr) {
        // The copy runs from STARTUP, which only the file that defines main has.
        if (!g_definesMain) {
            const CcSourcePos here = CurrentPosition();
            SetCurrentPosition(loc->src);
            ErrorById(2122, 423);
            SetCurrentPosition(here);
            return;
        }
        loc->src = CurrentPosition();
        DefineData(loc, 4);
        T()->stringCopy(loc, c);
        c->loc = nullptr;
        return;
    }
    loc->src = CurrentPosition();
    DefineData(loc, 4);
    const char* s = loc->asmname != nullptr ? loc->asmname : loc->name;
    OutPrint("@%s .SECTION ", s);
    if (c->type != nullptr && c->type->size > 0)
        OutPrint("INPAGE PRIVATE ");
    else
        ErrorById(2123, 424);
    OutPrint("'CODE'\nl_%s:\nADDM A,[06h]\n", s);
    if (IsArray(c->type)) {
        if (T() != nullptr && T()->defineString != nullptr) T()->defineString(c->type->size, c->value.p);
    } else if (T() != nullptr && T()->defineConstant != nullptr) {
        T()->defineConstant(OpTypeCode(TypeSuffix(c->type)), c->type->size, c->value);
    }
    if (g_definesMain && !g_startupOpen) {
        OutPrint("STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\n");
        g_startupOpen = true;
    } else {
        OutPrint("STARTSEC .SECTION 'CODE'\n");
    }
    OutPrint("MOV A,OFFSET %s\nMOV [03H],A\nCLR RH\nm_%s:\nMOV A,BANK l_%s\nMOV [04H],A\nMOV A,RH\n", s, s, s);
    OutPrint("CALL l_%s\nMOV T2,A\nMOV A,BANK %s\nMOV [04H],A\nMOV A,T2\nMOV [02H],A\nINC [03H]\n"
             "MOV A,BANK m_%s\nMOV [04H],A\nINC RH\nSZ T2\nJMP m_%s\n",
             s, s, s, s);
    if (T() != nullptr && T()->useTemporaries != nullptr) T()->useTemporaries(2);
    c->loc = nullptr;
}

} // namespace

void CallSegment(int32_t segment) {
    if (T() != nullptr && T()->segment != nullptr) T()->segment(segment);
}
void CallSpace(int32_t bytes) {
    if (T() != nullptr && T()->space != nullptr) T()->space(bytes);
}
void CallExport(CcSymbol* p) {
    if (T() != nullptr && T()->exportSymbol != nullptr) T()->exportSymbol(p);
}
void CallImport(CcSymbol* p) {
    if (T() != nullptr && T()->importSymbol != nullptr) T()->importSymbol(p);
}
void CallGlobal(CcSymbol* p) {
    if (T() != nullptr && T()->global != nullptr) T()->global(p);
}

bool StartupWritten() { return g_startupOpen; }
const CcSourcePos& MainPosition() { return g_mainPos; }

void SetDefinesMain(const CcSourcePos& pos) {
    g_definesMain = true;
    g_mainPos = pos;
}
bool DefinesMain() { return g_definesMain; }

void DefineData(CcSymbol* p, int32_t segment) {
    if (HasFixedAddress(p) || IsBitType(p->type)) return;
    if (IsConstLike(p->type) && UnqualOp(p->type) == kTyPointer) return;
    if (segment != g_segment) {
        g_segment = segment;
        CallSegment(segment);
    }
    LineMarker(p);
    if (p->sclass != kClassStatic) CallExport(p);
    CallGlobal(p);
    p->Set(kSymDefined);
}

void EmitRegisterEquates(CcSymbol* p) {
    if (!HasFixedAddress(p) || p->asmname == nullptr || p->Has(kSymDefined)) return;
    CompleteArray(p);
    if (p->type->size < 1) {
        ErrorById(2014, 214, p->type, p->name);
        p->Set(kSymDefined);
    } else if (p->address < Settings().ramStart) {
        OutPrint("%s EQU [0%xH]\n", p->asmname, p->address);
        p->Set(kSymDefined);
    }
    CallSpace(p->type->size);
}

void DefineFixedData(CcSymbol* p) {
    if (!HasFixedAddress(p) || p->asmname == nullptr || p->Has(kSymDefined)) return;
    if (p->sclass == kClassTypedef || IsFunction(p->type)) return;
    CompleteArray(p);
    if (p->sclass == kClassExtern) CallImport(p);
    if (p->type->size < 1) {
        ErrorById(2014, 214, p->type, p->name);
        p->Set(kSymDefined);
    } else if (p->address >= Settings().ramStart) {
        LineMarker(p);
        // One RAM bank has nothing to place it in.
        if (!Dialect().version1OneBank) OutPrint("rambank %d @%s\n", p->address / 256, p->name);
        OutPrint("@%s .SECTION AT 0%xH 'DATA'\n", p->name, p->address & 255);
        if (p->asmname[0] == '_' && p->sclass != kClassStatic) CallExport(p);
        CallGlobal(p);
        p->Set(kSymDefined);
    }
    CallSpace(p->type->size);
}

void DefineBitData(CcSymbol* p) {
    if (p->sclass == kClassExtern) {
        CallImport(p);
        return;
    }
    if (p->placement == 3 || p->placement == 6 || p->Has(kSymDefined)) return;
    LineMarker(p);
    if (!g_bitSectionOpen) {
        if (p->bank == 0) OutPrint("RAMBANK 0 BITDATASEC\n");
        OutPrint("BITDATASEC .SECTION 'DATA'\n");
        g_bitSectionOpen = true;
    }
    if (p->asmname != nullptr && p->asmname[0] == '_' && p->sclass != kClassStatic) CallExport(p);
    CallGlobal(p);
    p->Set(kSymDefined);
    CallSpace(p->type->size);
}

void AddStartupStores(const std::string& text) { g_startupStores += text; }

void Finalize() {
    ForEachSymbol(Tables().externals, kLevelGlobal, ResolveExternal, nullptr);
    if (T() != nullptr && T()->localStorage != nullptr) T()->localStorage(Tables().localStorage->newest);
    ForEachSymbol(Tables().globals, kLevelGlobal, GlobalPass, nullptr);
    ForEachSymbol(Tables().globals, kLevelGlobal, FixedPass, nullptr);
    ForEachSymbol(Tables().globals, kLevelGlobal, BitPass, nullptr);
    ForEachSymbol(Tables().globals, kLevelGlobal, ReferencePass, nullptr);
    if (g_definesMain && DebugOutput()) EmitStartupLine(g_mainPos.file);
    if (T() != nullptr && T()->stringCopy != nullptr) {
        // One STARTUP routine over the files: the file that defines main leads it with its label
        // and ends it with RET, and the stores of initialised RAM variables of every file linked
        // stand between them, so the reset code calls it whatever this file holds. Where no RAM
        // variable has an initial value (a dialect that refuses them), only this file's string
        // copies are in it, and it is called for them alone.
        const bool everyFile = Dialect().version1OneBank;
        if (g_definesMain) OutPrint(everyFile ? "STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\n" : "STARTSEC .SECTION 'CODE'\nSTARTUP:\n");
        if (!g_startupStores.empty()) {
            if (!g_definesMain) OutPrint("STARTSEC .SECTION 'CODE'\n");
            OutPrint("%s", g_startupStores);
        }
        ForEachSymbol(Tables().constants, kLevelConstants, StringCopy, nullptr);
        if (g_definesMain) {
            OutPrint(everyFile ? "STARTSEC .SECTION  COM_E 'CODE'\nRET\n" : "RET\n");
            if (everyFile && T()->startupUsed != nullptr) T()->startupUsed();
        }
        g_startupOpen = g_definesMain;
    } else {
        ForEachSymbol(Tables().constants, kLevelConstants, StringCopy, nullptr);
    }
    if (g_definesMain && !(T() != nullptr && T()->stringCopy != nullptr)) {
        if (!g_startupOpen) OutPrint("STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\n");
        g_startupOpen = true;
        OutPrint("STARTSEC .SECTION  COM_E 'CODE'\n");
        OutPrint("RET\n");
    }
    ForEachSymbol(Tables().localStorage, kLevelGlobal, FixedPass, nullptr);
    WriteDispatchSection();
    CcSourcePos here = CurrentPosition();
    // The version-1 compilers write a vector with its routine's definition: a pragma for a routine
    // of another file (a shared header's) writes nothing here.
    for (const PlacedFunction& v : Pragmas().vectors)
        if (!Dialect().version1Pragmas && !VectorDefined(v.name)) {
            SetCurrentPosition(v.pos);
            ErrorById(4059, 760, v.name);
        }
    SetCurrentPosition(here);
    if (T() != nullptr && T()->undefinedData != nullptr) T()->undefinedData(Tables().globals);
}

void ResetPlacement() {
    g_bitSectionOpen = g_definesMain = g_startupOpen = false;
    g_startupStores.clear();
    g_mainPos = CcSourcePos{};
    g_segment = -1;
}

} // namespace kcc
