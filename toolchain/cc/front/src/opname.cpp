// The names of the intermediate operators, as the grammar spells its terminals.
#include "kcc/dag.h"

#include <string>

namespace kcc {
namespace {

// Builds the printable name of an intermediate operator from its code: the generic number picks a
// word from this table, the type code a letter from the next, and a nonzero size follows in
// decimal.
constexpr const char* kGenericNames[kGenericOps + 1] = {
    "",      "CNST",  "ARG",   "ASGN",   "INDIR", "ADDRM", "CVD",   "CVF",   "CVI",   "CVP",   "VREGC",
    "CVU",   "NEG",   "CALL",  "LOAD",   "RET",   "ADDRG", "ADDRF", "ADDRL", "ADD",   "SUB",   "LSH",
    "MOD",   "RSH",   "BAND",  "BCOM",   "BOR",   "BXOR",  "DIV",   "MUL",   "EQ",    "GE",    "GT",
    "LE",    "LT",    "NE",    "JUMP",   "LABEL", "AND",   "NOT",   "OR",    "COND",  "RIGHT", "FIELD",
    "VREG",  "INC",   "DEC",   "VREGM",  "ADDRX", "IOCALL", "IOARG", "ADDRC", "ADDRZ", "CVT",  "SCALL",
    "SARG",  "DCALL", "DARG",  "ADDRS",
};

constexpr const char* kLetters[16] = {"0", "F", "D", "C", "S", "I", "T", "U",
                                      "P", "V", "B", "11", "12", "13", "14", "15"};

} // namespace

const char* GenericName(int number) {
    // The table holds kGenericOps + 1 entries, so kGenericOps itself is still a valid index.
    if (number < 0 || number > kGenericOps) return "";
    return kGenericNames[number];
}

const char* TypeLetter(int typeCode) { return kLetters[typeCode & 0xF]; }

// Generic number 19 with type code 5 and size 2 gives "ADDI2"; with size 0 it stops at "ADDI".
std::string OpName(int op) {
    std::string s = GenericName(OpGeneric(op) >> 4);
    s += TypeLetter(OpTypeCode(op));
    if (OpSize(op) != 0) s += std::to_string(OpSize(op));
    return s;
}

} // namespace kcc
