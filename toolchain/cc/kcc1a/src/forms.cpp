// The operator forms kcc1a's labeller accepts, and their names in the grammar files.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kcc/dag.h"
#include "kcc/kcc1a/grammar.h"

namespace kcc::kcc1a {
namespace {

// Generic operators by number; the numbers this build gives 47 and 48 are its own.
constexpr const char* kGenericNames[] = {
    "",      "CNST",   "ARG",   "ASGN",  "INDIR", "CVC",   "CVD",    "CVF",   "CVI",   "CVP",   "CVS",
    "CVU",   "NEG",    "CALL",  "LOAD",  "RET",   "ADDRG", "ADDRF",  "ADDRL", "ADD",   "SUB",   "LSH",
    "MOD",   "RSH",    "BAND",  "BCOM",  "BOR",   "BXOR",  "DIV",    "MUL",   "EQ",    "GE",    "GT",
    "LE",    "LT",     "NE",    "JUMP",  "LABEL", "AND",   "NOT",    "OR",    "COND",  "RIGHT", "FIELD",
    "VREG",  "INC",    "DEC",   "PINC",  "PDEC",  "IOCALL", "IOARG", "ADDRC", "ADDRZ", "CVT",   "SCALL",
    "SARG",  "DCALL",  "DARG",  "ADDRS",
};
// A letter's position is its type code, so the order is fixed; the blank fills code 0.
constexpr char kTypeLetters[] = " FDCSITUPVB";

// Each generic operator with the types and sizes it is accepted in.
struct Accepted {
    // Both strings are lists parted by blanks, and every generic in the first combines with every
    // form in the second.
    const char* generics;
    const char* forms;
};
constexpr Accepted kAccepted[] = {
    {"CNST", "I1 U1 P1 I2 U2 P2"},
    {"ARG ASGN INDIR", "B I1 T1 U1 P1 I2 U2 P2"},
    {"CVF", "I1 I2"},
    {"CVI", "I1 T1 U1 I2 U2"},
    {"CVP", "U1 U2"},
    {"CVU ADD SUB INC DEC PINC PDEC CVT SARG", "I1 U1 P1 I2 U2 P2"},
    {"NEG BAND BCOM BOR BXOR EQ NE", "I1 T1 U1 I2 U2"},
    {"CALL", "V B I1 T1 U1 P1 I2 U2 P2"},
    {"LOAD", "B I1 T1 U1 P1 I2 T2 U2 P2"},
    {"RET", "V I1 T1 U1 P1 I2 U2 P2"},
    {"ADDRG ADDRF ADDRL ADDRZ ADDRS", "P1 P2"},
    {"LSH MOD RSH DIV MUL GE GT LE LT IOARG", "I1 U1 I2 U2"},
    {"JUMP LABEL DCALL", "V"},
    {"VREG", "P P1 P2"},
    {"IOCALL SCALL", "V I1 U1 I2 U2"},
    {"ADDRC", "B I1 U1 P1 B1 I2 U2 P2 B2"},
    {"DARG", "U1 U2"},
};

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> out;
    std::string w;
    // The terminator is handled like a blank, so the last word is stored before the loop ends.
    // Empty words are dropped.
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (!*c) break;
        } else {
            w += *c;
        }
    }
    return out;
}

int GenericNumber(const std::string& name) {
    // The search starts at 1 because entry 0 is the empty name; 0 is the answer for an unknown
    // name.
    for (int g = 1; g < static_cast<int>(std::size(kGenericNames)); ++g)
        if (name == kGenericNames[g]) return g;
    return 0;
}

struct Forms {
    // The codes stay in table order, which gives each form its index, while the sorted copy exists
    // for the binary search.
    std::vector<int> codes;
    std::vector<int> sorted;
    Forms() {
        for (const Accepted& a : kAccepted)
            for (const std::string& g : Words(a.generics))
                for (const std::string& f : Words(a.forms)) {
                    const int type = static_cast<int>(std::string(kTypeLetters).find(f[0]));
                    const int size = f.size() > 1 ? f[1] - '0' : 0;
                    // Size, generic and type occupy separate digits of the code: CNST with "I2" is
                    // 2 * 1024 + 1 * 16 + 5 = 2069. Generic numbers must stay below 64 and types
                    // below 16, or the parts would run into each other.
                    codes.push_back(size * 1024 + GenericNumber(g) * 16 + type);
                }
        sorted = codes;
        std::sort(sorted.begin(), sorted.end());
    }
};

const Forms& F() {
    // The lists are built once, at the first call, and do not change afterwards.
    static const Forms f;
    return f;
}

} // namespace

int32_t AcceptedFormCount() { return static_cast<int32_t>(F().codes.size()); }

int AcceptedForm(int32_t index) {
    // An index outside the list gives -1, so a caller can step through the forms without asking
    // for the count.
    if (index < 0 || index >= AcceptedFormCount()) return -1;
    return F().codes[static_cast<size_t>(index)];
}

bool IsAcceptedForm(int op) { return std::binary_search(F().sorted.begin(), F().sorted.end(), op); }

std::string FormName(int op) {
    // OpGeneric leaves the number in its place within the code, so it is divided by 16 to index
    // the names.
    const int g = OpGeneric(op) / 16;
    const int type = OpTypeCode(op);
    const int size = OpSize(op);
    std::string name = g > 0 && g < static_cast<int>(std::size(kGenericNames)) ? kGenericNames[g] : "?";
    // The array's size includes the terminator, hence the minus one. Code 2069 comes out as
    // "CNSTI2"; type 0 and size 0 add nothing.
    if (type > 0 && type < static_cast<int>(std::size(kTypeLetters)) - 1) name += kTypeLetters[type];
    if (size) name += std::to_string(size);
    return name;
}

} // namespace kcc::kcc1a
