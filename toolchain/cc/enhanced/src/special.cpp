// The back end's printers of "#" templates and of the numbered "@" sequences.
#include <string>

#include "kcc/enhanced/emit.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"

namespace kcc::enhanced {
namespace {

const char* RegName(const CcNode* n) {
    return n && n->syms[2] && n->syms[2]->asmname ? n->syms[2]->asmname : "";
}

// printf-like formatting for the fixed sequences, with only %s and %d arguments.
template <typename... A>
std::string F(const char* format, const A&... a) {
    return FormatToString(format, MakeFmtArgs(a...));
}

// Widening and narrowing copies between result registers (s the operand's, d the node's).
std::string Conversion(int32_t code, const CcNode* p) {
    const std::string s = RegName(p->kids[0]);
    const std::string d = RegName(p);
    const bool same = s == d;
    const char* S = s.c_str();
    const char* D = d.c_str();
    switch (code) {
    case 200:
        return same ? F("CLR %s[1]\nSZ %s.7\nSET %s[1]\n", D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nSZ [05H].7\nSET %s[1]\n", S, D, D, D);
    case 201: return same ? F("CLR %s[1]\n", D) : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\n", S, D, D);
    case 202: return !same && !s.empty() ? F("MOV A,%s\nMOV %s,A\n", S, D) : "";
    case 203: return same ? "" : F("MOV A,%s\nMOV %s,A\nMOV A,%s[1]\nMOV %s[1],A\n", S, D, S, D);
    case 204:
        return same ? F("CLR %s[1]\nCLR %s[2]\nCLR %s[3]\nSZ %s.7\nSET %s[1]\n", D, D, D, D, D) +
                          F("SZ %s.7\nSET %s[2]\nSZ %s.7\nSET %s[3]\n", D, D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nCLR %s[2]\nCLR %s[3]\nSNZ [05H].7\n", S, D, D, D, D) +
                          F("JMP $+4\nSET %s[1]\nSET %s[2]\nSET %s[3]\n", D, D, D);
    case 205:
        return same ? F("CLR %s[1]\nCLR %s[2]\nCLR %s[3]\n", D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nCLR %s[2]\nCLR %s[3]\n", S, D, D, D, D);
    case 206:
        return same ? F("CLR %s[2]\nCLR %s[3]\nSZ %s[1].7\nSET %s[2]\nSZ %s[1].7\nSET %s[3]\n", D, D, D, D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nMOV A,%s[1]\nMOV %s[1],A\n", S, D, S, D) +
                          F("CLR %s[2]\nCLR %s[3]\nSNZ [05H].7\nJMP $+3\nSET %s[2]\nSET %s[3]\n", D, D, D, D);
    case 207:
        return (same ? std::string() : F("MOV A,%s\nMOV %s,A\nMOV A,%s[1]\nMOV %s[1],A\n", S, D, S, D)) +
               F("CLR %s[2]\nCLR %s[3]\n", D, D);
    case 208:
        return same ? ""
                    : F("MOV A,%s\nMOV %s,A\nMOV A,%s[1]\nMOV %s[1],A\n", S, D, S, D) +
                          F("MOV A,%s[2]\nMOV %s[2],A\nMOV A,%s[3]\nMOV %s[3],A\n", S, D, S, D);
    default: return "";
    }
}

} // namespace

void EmitSpecialSequence(CcNode* p, int32_t code, std::string& out) {
    // "#": register-variable reads and writes; the value is already in the variable.
    if (code < 0) return;
    const CcSymbol* s = p->syms[0];
    const int32_t index = s ? s->romindex - 1 : -1;
    switch (code) {
    case 20: out += F("MOV A,%d\n", index); break;
    case 22:
        if (index == 0) out += "CLR [07H]\nCLR [05h]\n";
        else if (index > 255) out += F("MOV A,%d\nMOV [07H],A\nMOV A,%d\n", index & 0xFF, (index >> 8) & 0xFF);
        else out += F("MOV A,%d\nMOV [07H],A\nCLR [05h]\n", index);
        if (Emission().scratchCount < 1) Emission().scratchCount = 1;
        break;
    default: out += Conversion(code, p); break;
    }
}

} // namespace kcc::enhanced
