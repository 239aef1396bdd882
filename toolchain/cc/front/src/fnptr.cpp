// Calls through function pointers held in data memory: the stubs, the dispatcher and its cell.
#include "kcc/fnptr.h"

#include <cstring>
#include <new>
#include <vector>

#include "kcc/call.h"
#include "kcc/enode.h"
#include "kcc/expr.h"
#include "kcc/input.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/string.h"
#include "kcc/types.h"

namespace kcc {
namespace {

struct Stub {
    CcSymbol* function;
    CcSymbol* stub;
};

struct DispatchState {
    std::vector<Stub> stubs;
    CcSymbol* dispatcher = nullptr;
    CcSymbol* selector = nullptr;
};
DispatchState g_dispatch;

// A symbol of the file that no table holds: its assembly name is its name.
CcSymbol* FileSymbol(const char* name, CcType* type, int32_t bank) {
    auto* s = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
    s->name = name;
    s->asmname = name;
    s->scope = kLevelGlobal;
    s->sclass = kClassStatic;
    s->type = type;
    s->bank = bank;
    s->weight = 1.0f;
    s->Set(kSymGenerated | kSymDefined);
    return s;
}

const char* AsmNameOf(const CcSymbol* s) { return s->asmname != nullptr ? s->asmname.get() : s->name; }

// The names hold an '@', which no C name has: they never meet a name of the program.
CcSymbol* Dispatcher() {
    if (g_dispatch.dispatcher == nullptr) {
        g_dispatch.dispatcher = FileSymbol("fp@call", FunctionType(BasicTypes().voidType, nullptr, true), -1);
        g_dispatch.selector = FileSymbol("fp@sel", BasicTypes().unsignedCharType, 0);
    }
    return g_dispatch.dispatcher;
}

} // namespace

CcSymbol* FunctionValueStub(CcSymbol* f) {
    for (const Stub& s : g_dispatch.stubs)
        if (s.function == f) return s.stub;
    Dispatcher();
    CcSymbol* stub = FileSymbol(FormatInterned("fp@%s", AsmNameOf(f)), f->type, -1);
    g_dispatch.stubs.push_back({f, stub});
    return stub;
}

bool IsDispatchSymbol(const CcSymbol* s) { return s != nullptr && s == g_dispatch.dispatcher; }

CcTree* DispatchedCall(CcTree* f, CcType* rty) {
    CcSymbol* dispatcher = Dispatcher();
    // The pointer's low byte: read where the pointer lies, or cut from a computed pointer.
    CcTree* low;
    if (OpGeneric(f->op) == kINDIR && f->kids[0] != nullptr && !HasCall(f->kids[0]))
        low = RvalueTree(RetypeTree(f->kids[0], PointerTo(BasicTypes().unsignedCharType)));
    else
        low = ConvertQuietly(ConvertQuietly(f, BasicTypes().unsignedType), BasicTypes().unsignedCharType);
    CcTree* select = BuildAssignment(kASGN, IdentifierTree(g_dispatch.selector), low);
    CcTree* callee = MakeTree(kADDRG + kTcP, f->type, nullptr, nullptr);
    callee->sym = dispatcher;
    CcTree* call = BuildCallNode(callee, rty, nullptr, nullptr);
    return MakeTree(kRIGHT, call->type, select, call);
}

void WriteDispatchSection() {
    if (g_dispatch.dispatcher == nullptr) return;
    // The dispatcher comes first in each file's part, so no stub lies at offset 0 of a page (a
    // pointer of value 0 is the null pointer).
    OutPrint("rombank 0 FPCALLSEC\nFPCALLSEC .SECTION INPAGE 'CODE'\n");
    OutPrint("fp@call:\nMOV A,fp@sel\nMOV [06h],A\n");
    for (const Stub& s : g_dispatch.stubs) {
        const char* placed = PlacedStubTarget(s.function);
        const char* target = placed != nullptr ? placed : AsmNameOf(s.function);
        OutPrint("%s:\nMOV A,BANK %s\nMOV [04h],A\nJMP %s\n", AsmNameOf(s.stub), target, target);
    }
    OutPrint("RAMBANK 0 FPSELSEC\nFPSELSEC .SECTION 'DATA'\nfp@sel DB ?\n");
}

const char* PlacedStubTarget(const CcSymbol* f) {
    for (const PlacedFunction& v : Pragmas().functions)
        if (v.name != nullptr && f->name != nullptr && std::strcmp(v.name, f->name) == 0)
            return FormatInterned("0%xH", static_cast<unsigned>(v.address));
    return nullptr;
}

void ResetFunctionPointers() { g_dispatch = DispatchState{}; }

} // namespace kcc
