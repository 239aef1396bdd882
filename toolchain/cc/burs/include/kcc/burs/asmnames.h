// What both back ends write for the front end's symbols: their assembly names (statics, generated
// symbols, constants, locals' "CR" cells, an object's address plus an offset) and the plain data
// lines (a string's ROM table, an address, an export). Each back end gives the rules where the
// two differ.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kcc/output.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::burs {

inline const char* AsmName(const CcSymbol* p) { return p->asmname != nullptr ? p->asmname : (p->name != nullptr ? p->name : ""); }
inline const char* SourceName(const CcSymbol* p) { return p->name != nullptr ? p->name : ""; }

// A back end's rules for the names of DefineSymbolName.
struct SymbolNaming {
    // A file-scope static's name; null: named as other file-scope symbols.
    const char* (*fileStatic)(const CcSymbol* p) = nullptr;
    // A constant written in hexadecimal is named "0...H" (otherwise by its source text).
    bool (*hexadecimal)(const CcSymbol* p) = nullptr;
    // A built-in function's operand.
    void (*builtin)(CcSymbol* p) = nullptr;
};

// "L%d" for a static local, "L%s" for a generated symbol, "0%sH" for a constant written in
// hexadecimal, the source text for other constants and locals, "_%s" at file scope.
inline void DefineSymbolName(CcSymbol* p, const SymbolNaming& rules) {
    if (p->scope >= kLevelLocal && p->sclass == kClassStatic) {
        p->asmname = FormatInterned("L%d", NewLabelNumbers(1));
    } else if (p->scope == kLevelGlobal && p->sclass == kClassStatic && rules.fileStatic != nullptr) {
        p->asmname = rules.fileStatic(p);
    } else if (p->Has(kSymGenerated)) {
        p->asmname = FormatInterned("L%s", SourceName(p));
    } else if (p->scope == kLevelConstants) {
        const char* text = SourceName(p);
        if (rules.hexadecimal(p) && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            p->asmname = FormatInterned("0%sH", text + 2);
        else
            p->asmname = text;
    } else if (p->scope != kLevelGlobal && p->sclass != kClassExtern) {
        p->asmname = SourceName(p);
    } else if (p->builtin != 0) {
        rules.builtin(p);
    } else {
        p->asmname = FormatInterned("_%s", SourceName(p));
    }
}

// A back end's rules for an object's address plus an offset.
struct OffsetNaming {
    int32_t romEntryBase = 0;  // added to a ROM table's entry position
    bool lastIndex = false;    // an element name's index is its last bracket's (else its first's)
    bool keepsBank = false;    // a fixed address plus the offset stays in the object's bank
};

// The assembly name of base's address plus n: a ROM table's entry position and its call; an
// element name's index raised; the name with an index; a fixed address plus the offset.
inline const char* OffsetName(const CcSymbol* base, int32_t n, const OffsetNaming& rules) {
    const char* b = AsmName(base);
    const size_t len = std::strlen(b);
    if (base->romindex != 0) return FormatInterned("%d\nCALL l_%s", base->romindex + n + rules.romEntryBase, SourceName(base));
    if (len > 0 && b[len - 1] == ']') {
        const char* open = rules.lastIndex ? std::strrchr(b, '[') : std::strchr(b, '[');
        const std::string x(b, open != nullptr ? static_cast<size_t>(open - b) : len);
        const int32_t i = open != nullptr ? std::atoi(open + 1) : 0;
        return FormatInterned("%s[%d]", x.c_str(), i + n);
    }
    if (base->address < 0) return FormatInterned("%s[%d]", b, n);
    // Like a named object's address plus an offset, the sum may keep the object's bank: pointer
    // steps never carry into the bank byte, so the address one past an object at the end of a
    // bank is offset 00H of that bank.
    const int32_t a = base->address;
    return FormatInterned("[%d]", rules.keepsBank ? (a & ~0xFF) | ((a + n) & 0xFF) : a + n);
}

// Names a local after its cell, "CR%d" by the file's count, once; the user's register variables
// live in RAM like other locals. False when the local was named before.
inline bool NameLocalCell(CcSymbol* p, int32_t& count) {
    if (p->asmname != nullptr && std::strncmp(p->asmname, "CR", 2) == 0) return false;
    p->asmname = FormatInterned("CR%d", ++count);
    if (p->sclass == kClassRegister && !p->Has(kSymTemporary)) p->sclass = kClassAuto;
    return true;
}

// A string's ROM table: one RET A,n per byte.
inline void DefineString(int32_t length, const char* bytes) {
    for (int32_t i = 0; i < length; ++i) OutPrint("RET A,%d\n", static_cast<int32_t>(static_cast<uint8_t>(bytes[i])));
}
inline void DefineAddress(CcSymbol* p) { OutPrint("DD %s\n", AsmName(p)); }
inline void ExportSymbol(CcSymbol* p) { OutPrint("PUBLIC %s\n", AsmName(p)); }

// The slots of the shared writers, and of the pending locals' walk: a local is skipped when its
// storage is written or it has a fixed address.
inline void SetDataSlots(CcTargetInterface& x) {
    x.defineString = DefineString;
    x.defineAddress = DefineAddress;
    x.exportSymbol = ExportSymbol;
    x.pendingLocals.storageWritten = [](const CcSymbol* p) { return IsNameEmitted(p->asmname); };
    x.pendingLocals.hasFixedAddress = [](const CcSymbol* p) { return p->address >= 0; };
}

} // namespace kcc::burs
