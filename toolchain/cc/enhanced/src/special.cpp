// The back end's printers of "#" templates and of the numbered "@" sequences.
#include <cstdlib>
#include <string>

#include "kcc/call.h"
#include "kcc/dag.h"
#include "kcc/enhanced/emit.h"
#include "kcc/error.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::enhanced {
namespace {

// Symbol 2 of a node is its result register. A missing node, register or assembler name gives an
// empty string instead of null, so callers can build a std::string from the result without a test.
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
    // When both nodes share a register the low bytes are already in place, so the same-register
    // variants only fill the upper bytes, or emit nothing for plain copies.
    const bool same = s == d;
    const char* S = s.c_str();
    const char* D = d.c_str();
    switch (code) {
    // Sign extension of one byte to two. In the copying variant [05H] is the accumulator seen as a
    // memory byte. It still holds the byte just moved, because CLR on the destination does not
    // touch it, so its bit 7 is the sign.
    case 200:
        return same ? F("CLR %s[1]\nSZ %s.7\nSET %s[1]\n", D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nSZ [05H].7\nSET %s[1]\n", S, D, D, D);
    case 201: return same ? F("CLR %s[1]\n", D) : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\n", S, D, D);
    case 202: return !same && !s.empty() ? F("MOV A,%s\nMOV %s,A\n", S, D) : "";
    case 203: return same ? "" : F("MOV A,%s\nMOV %s,A\nMOV A,%s[1]\nMOV %s[1],A\n", S, D, S, D);
    // Narrowing to one byte needs only the low byte. An operand without a register name also emits
    // nothing, since there would be no source to put in the MOV.
    case 204:
        // SZ skips a single instruction, so the in-place variant repeats the sign test before each
        // SET. The copying variant tests once: a negative value skips the JMP, any other jumps
        // over the three SETs. The $+4 counts those SETs and must change with them.
        return same ? F("CLR %s[1]\nCLR %s[2]\nCLR %s[3]\nSZ %s.7\nSET %s[1]\n", D, D, D, D, D) +
                          F("SZ %s.7\nSET %s[2]\nSZ %s.7\nSET %s[3]\n", D, D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nCLR %s[2]\nCLR %s[3]\nSNZ [05H].7\n", S, D, D, D, D) +
                          F("JMP $+4\nSET %s[1]\nSET %s[2]\nSET %s[3]\n", D, D, D);
    case 205:
        return same ? F("CLR %s[1]\nCLR %s[2]\nCLR %s[3]\n", D, D, D)
                    : F("MOV A,%s\nMOV %s,A\nCLR %s[1]\nCLR %s[2]\nCLR %s[3]\n", S, D, D, D, D);
    case 206:
        // The sign here is in the second byte. The copying variant moves that byte last so that
        // the accumulator holds it when [05H].7 is tested; moving the low byte last would extend
        // the wrong bit. The $+3 passes the two SETs.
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

const char* AsmOf(const CcSymbol* s) { return s == nullptr ? "" : s->asmname != nullptr ? s->asmname : s->name != nullptr ? s->name : ""; }

// Null passes through, so nested uses such as Kid(Kid(p, 1), 0) yield null when a level is absent
// instead of dereferencing it.
CcNode* Kid(CcNode* p, int k) { return p != nullptr ? p->kids[k] : nullptr; }

// The assigned variable of a store.
const char* Dst(CcNode* p) { return AsmOf(Kid(p, 0) != nullptr ? Kid(p, 0)->syms[0] : nullptr); }

// The table a program-memory object belongs to (its outermost holder) and its label.
const CcSymbol* TableOf(const CcSymbol* s) {
    while (s != nullptr && s->owner != nullptr) s = s->owner;
    return s;
}

// A table entry ADDP(table object, constant): its index and table.
struct Entry {
    int32_t index = 0;
    const CcSymbol* table = nullptr;
};
// The position comes from the object itself, while the label comes from its outermost holder, so
// romindex has to count from the start of the whole table. It is one-based: romindex 5 and a
// constant of 2 give entry 6. A missing symbol or constant counts as 0.
Entry EntryOf(CcNode* add) {
    Entry e;
    const CcNode* base = Kid(add, 0);
    const CcNode* offset = Kid(add, 1);
    const CcSymbol* s = base != nullptr ? base->syms[0] : nullptr;
    const int32_t c = offset != nullptr && offset->syms[0] != nullptr ? offset->syms[0]->value.i : 0;
    e.index = (s != nullptr ? s->romindex : 0) + c - 1;
    e.table = TableOf(s);
    return e;
}
const char* TableName(const Entry& e) { return e.table != nullptr && e.table->name != nullptr ? e.table->name : ""; }

// The table is read by calling its label with the low byte of the index in [07h] and the high byte
// in the accumulator: entry 300 loads 44 and then 1. The CLR can stand between the load and the
// CALL because it leaves the accumulator alone. The callers take the entry from the accumulator
// afterwards.
std::string ReadEntry(const Entry& e, bool clearBank) {
    return F("MOV A,%d\nMOV [07h],A\nMOV A,%d\n", e.index & 0xFF, (e.index >> 8) & 0xFF) +
           (clearBank ? "CLR [04h]\n" : "") + F("CALL l_%s\n", TableName(e));
}

int32_t BuiltinCode(const CcNode* addr) { return addr != nullptr && addr->syms[0] != nullptr ? addr->syms[0]->builtin : 0; }

// The operation of a rotate, swap or table-read built-in on "[02H]", the address already in
// memory pointer 1 (and for the two-byte rotates at the low byte).
std::string OnPointer1(int32_t code) {
    switch (code - kBuiltinRotate) {
    case 0: return "RR [02H]\n";
    case 1: return "RRC [02H]\n";
    // A plain 16-bit rotate needs the high byte's bit 0 in the carry before the low byte is
    // rotated. RRCA supplies it by leaving its result in the accumulator and memory unchanged.
    // With 0101H the carry becomes 1, the low byte turns into 80H with carry 1, and the high byte
    // into 80H, giving 8080H. Case 6 does the same leftwards.
    case 2: return "INC [03H]\nRRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n";
    // Rotating through the carry takes the old carry in at the top, so the right rotate starts at
    // the high byte and the left rotate in case 7 at the low byte. The order decides which way the
    // bit travels between the bytes.
    case 3: return "INC [03H]\nRRC [02H]\nDEC [03H]\nRRC [02H]\n";
    case 4: return "RL [02H]\n";
    case 5: return "RLC [02H]\n";
    case 6: return "INC [03H]\nRLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 7: return "RLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 8: return "TABRDC [02H]\n";
    case 9: return "TABRDL [02H]\n";
    case 10: return "SWAP [02H]\n";
    default: return "";
    }
}

// The built-in on a constant RAM address.
std::string OnAddress(int32_t code, uint32_t a) {
    const uint32_t l = a & 0xFF, l1 = (a + 1) & 0xFF, h = (a >> 8) & 0xFF;
    const int k = code - kBuiltinRotate;
    // Addresses up to 255 can be named directly in the instruction. Higher ones go through memory
    // pointer 1, with the upper byte in [04H] and the lower in [03H]: 1A0H loads 1 and A0H.
    if (a <= 255) {
        switch (k) {
        case 0: return F("RR [0%XH]\n", a);
        case 1: return F("RRC [0%XH]\n", a);
        case 2: return F("RRCA [0%XH]\nRRC [0%XH]\nRRC [0%XH]\n", l1, a, l1);
        case 3: return F("RRC [0%XH]\nRRC [0%XH]\n", l1, a);
        case 4: return F("RL [0%XH]\n", a);
        case 5: return F("RLC [0%XH]\n", a);
        case 6: return F("RLCA [0%XH]\nRLC [0%XH]\nRLC [0%XH]\n", l1, a, l1);
        case 7: return F("RLC [0%XH]\nRLC [0%XH]\n", a, l1);
        case 8: return F("TABRDC [0%XH]\n", a);
        case 9: return F("TABRDL [0%XH]\n", a);
        case 10: return F("SWAP [0%XH]\n", a);
        default: return "";
        }
    }
    const std::string at = F("MOV A,0%XH\nMOV [04H],A\nMOV A,0%XH\nMOV [03H],A\n", h, l);
    // Sequences 2, 3 and 6 touch the high byte first, so the pointer starts there and steps down.
    // This saves the leading INC [03H] that OnPointer1 needs when it is given the low byte.
    const std::string atHigh = F("MOV A,0%XH\nMOV [04H],A\nMOV A,0%XH\nMOV [03H],A\n", h, l1);
    switch (k) {
    case 0: return at + "RR [02H]\n";
    case 1: return at + "RRC [02H]\n";
    case 4: return at + "RL [02H]\n";
    case 5: return at + "RLC [02H]\n";
    case 10: return at + "SWAP [02H]\n";
    case 2: return atHigh + "RRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n";
    case 3: return atHigh + "RRC [02H]\nDEC [03H]\nRRC [02H]\n";
    case 6: return atHigh + "RLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 7: return at + "RLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 8: return "TABRDC [02H]\n";
    case 9: return "TABRDL [02H]\n";
    default: return "";
    }
}

// The next byte of a variable: x[i+1] for an indexed name, else the name and [1].
std::string NextByte(const std::string& n) {
    const size_t open = n.rfind('[');
    // The npos test must come first: it also keeps back() from being called on an empty name.
    // "buf[9]" becomes "buf[10]", with atoi stopping at the closing bracket.
    if (open != std::string::npos && n.back() == ']')
        return n.substr(0, open) + "[" + std::to_string(std::atoi(n.c_str() + open + 1) + 1) + "]";
    return n + "[1]";
}

// The built-in on a variable: banked through memory pointer 1, or directly.
std::string OnVariable(int32_t code, const CcNode* arg) {
    const std::string n = AsmOf(arg->syms[0]);
    const std::string nn = NextByte(n);
    const int k = code - kBuiltinRotate;
    if (OpGeneric(arg->op) == kADDRG) {
        if (k == 8 || k == 9)
            return F("MOV A,OFFSET %s\nMOV [03H],A\n", n.c_str()) + (k == 8 ? "TABRDC [02H]\n" : "TABRDL [02H]\n");
        // These three begin with the high byte, so the pointer is aimed at the next byte of the
        // variable.
        const bool high = k == 2 || k == 3 || k == 6;
        std::string head = F("MOV A,BANK %s\nMOV [04H],A\nMOV A,OFFSET %s\nMOV [03H],A\n", n.c_str(), high ? nn.c_str() : n.c_str());
        switch (k) {
        case 2: return head + "RRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n";
        case 3: return head + "RRC [02H]\nDEC [03H]\nRRC [02H]\n";
        case 6: return head + "RLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
        case 7: return head + "RLC [02H]\nINC [03H]\nRLC [02H]\n";
        // Only one-byte operations reach OnPointer1 from here. Its versions of 2, 3 and 6 expect
        // the pointer at the low byte and would step past the variable.
        default: return head + OnPointer1(code);
        }
    }
    const char* N = n.c_str();
    const char* NN = nn.c_str();
    switch (k) {
    case 0: return F("RR %s\n", N);
    case 1: return F("RRC %s\n", N);
    case 2: return F("RRCA %s\nRRC %s\nRRC %s\n", NN, N, NN);
    case 3: return F("RRC %s\nRRC %s\n", NN, N);
    case 4: return F("RL %s\n", N);
    case 5: return F("RLC %s\n", N);
    case 6: return F("RLCA %s\nRLC %s\nRLC %s\n", NN, N, NN);
    case 7: return F("RLC %s\nRLC %s\n", N, NN);
    case 8: return F("TABRDC %s\n", N);
    case 9: return F("TABRDL %s\n", N);
    case 10: return F("SWAP %s\n", N);
    default: return "";
    }
}

// The built-in call that follows a built-in's argument root, or null.
const CcNode* FollowingBuiltinCall(const CcNode* arg) {
    const CcNode* next = arg->link;
    if (next == nullptr || OpGeneric(next->op) != kSCALL || next->kids[0] == nullptr) return nullptr;
    if (next->kids[0]->op != MakeOp(kADDRG, kTcP, 2)) return nullptr;
    const int32_t c = BuiltinCode(next->kids[0]);
    return c >= kBuiltinRotate && c <= kBuiltinRotate + 10 ? next : nullptr;
}

// Picks the shortest form for a count and sets the flag of the helper family it calls. A count of
// 0 becomes a jump to itself, which never ends.
std::string Delay(uint32_t c) {
    EmitState& e = Emission();
    if (c == 0) return "JMP $\n";
    if (c <= 4) {
        std::string s;
        for (uint32_t i = 0; i < c; ++i) s += "NOP\n";
        return s;
    }
    if (c <= 8) {
        e.delay = true;
        return F("CLR [04H]\nCALL __DELAY%d\n", static_cast<int32_t>(c - 5));
    }
    if (c <= 1028) {
        e.delayX = true;
        // Four consecutive counts share one accumulator value and differ in the routine: 9 to 12
        // all load 1 and call routines 0 to 3. The last count, 1028, loads 255 and calls routine
        // 3.
        return F("CLR [04H]\nMOV A,0%XH\nCALL __DELAYX%d\n", (c - 5) >> 2, static_cast<int32_t>((c - 1) & 3));
    }
    if (c <= 1035) {
        e.delayX = true;
        // The next step of the accumulator value would be 256, which as a byte is 0. Counts 1029
        // to 1035 therefore load 0 and select routines 0 to 6.
        return F("CLR [04H]\nMOV A,0\nCALL __DELAYX%d\n", static_cast<int32_t>(c - 1029));
    }
    e.delayY = true;
    const uint32_t x = c - 10, q = x / 1026, r = x % 1026;
    uint32_t byte = 0, routine = 0;
    // A remainder of 1020 to 1023 gives 256, stored as byte 0, with routines 0 to 3. The two
    // remainders left, 1024 and 1025, also use byte 0 but take routines 4 and 5 through the modulo
    // 6. Count 1036 gives q 1, byte 1 and routine 0.
    if ((r >> 2) + 1 <= 256) {
        byte = ((r >> 2) + 1) & 0xFF;
        routine = r & 3;
    } else {
        routine = r % 6;
    }
    return F("CLR [04H]\nMOV A,0%XH\nMOV RH,A\nMOV A,0%XH\nCALL __DELAYY%d\n", q, byte, static_cast<int32_t>(routine));
}

} // namespace

// Appends the text of one numbered sequence to out. Numbers without a case of their own fall to
// Conversion, which adds nothing for those it does not know.
void EmitSpecialSequence(CcNode* p, int32_t code, std::string& out) {
    // "#": register-variable reads and writes; the value is already in the variable.
    if (code < 0) return;
    const CcSymbol* s = p->syms[0];
    // romindex is one-based, so the entry number is one less; -1 stands for a node without a
    // symbol.
    const int32_t index = s ? s->romindex - 1 : -1;
    EmitState& e = Emission();
    switch (code) {
    case 19: {
        const Entry t = EntryOf(Kid(Kid(p, 1), 0));
        Entry t1 = t;
        t1.index++;
        out += ReadEntry(t, true) + F("MOV %s,A\n", Dst(p));
        // The second byte is read without another CLR [04h], relying on the one in the first read.
        // The first byte must be stored before this, as the new index overwrites the accumulator.
        out += F("MOV A,%d\nMOV [07h],A\nMOV A,%d\nCALL l_%s\nMOV %s[1],A\n", t1.index & 0xFF, (t1.index >> 8) & 0xFF,
                 TableName(t1), Dst(p));
        break;
    }
    case 21: {
        const CcNode* base = Kid(p, 0);
        const CcSymbol* b = base != nullptr ? base->syms[0] : nullptr;
        const int32_t c = Kid(p, 1) != nullptr && Kid(p, 1)->syms[0] != nullptr ? Kid(p, 1)->syms[0]->value.i : 0;
        // For an extern constant array the position is written as an offset from its label, not as
        // a number worked out from romindex.
        if (b != nullptr && b->sclass == kClassExtern && IsArray(b->type) && ContainsConstant(b->type))
            out += F("MOV A,OFFSET l_%s+%d\n", b->name != nullptr ? b->name : "", c);
        else
            out += F("MOV A,%d\n", c + (b != nullptr ? b->romindex : 0) - 1);
        break;
    }
    case 23: out += ReadEntry(EntryOf(Kid(Kid(p, 1), 0)), true) + F("MOV %s,A\n", Dst(p)); break;
    case 24: {
        const Entry t = EntryOf(Kid(Kid(p, 1), 0));
        out += F("MOV A,BANK %s\nMOV [04h],A\nMOV A,OFFSET %s\nMOV [03h],A\n", Dst(p), Dst(p));
        // [04h] is not cleared for this read, because it already holds the bank of the destination
        // that the final MOV [02h],A writes to.
        out += F("MOV A,%d\nMOV [07h],A\nMOV A,%d\nCALL l_%s\nMOV [02h],A\n", t.index & 0xFF, (t.index >> 8) & 0xFF, TableName(t));
        break;
    }
    case 26:
    case 27: {
        // Stores the entry's number, not its contents. Code 26 has the entry directly as kid 1,
        // code 27 one level deeper. Entry 300 is stored as 44 and 1; up to 255 the high byte is
        // just cleared.
        const Entry t = EntryOf(code == 26 ? Kid(p, 1) : Kid(Kid(p, 1), 0));
        if (t.index <= 255) out += F("MOV A,%d\nMOV %s,A\nCLR %s[1]\n", t.index & 0xFF, Dst(p), Dst(p));
        else out += F("MOV A,%d\nMOV %s,A\nMOV A,%d\nMOV %s[1],A\n", t.index & 0xFF, Dst(p), (t.index >> 8) & 0xFF, Dst(p));
        break;
    }
    case 28:
    case 29: {
        // The nesting is the reverse of the pair above: here the higher code, 29, has the entry
        // directly. SurveyTemplate lists 24, 28 and 29 by number as users of memory pointer 1, so
        // another sequence storing through [02h] has to be added there too.
        const Entry t = EntryOf(code == 29 ? Kid(p, 1) : Kid(Kid(p, 1), 0));
        out += F("MOV A,BANK %s\nMOV [04h],A\nMOV A,OFFSET %s\nMOV [03h],A\n", Dst(p), Dst(p));
        if (t.index > 255) out += F("MOV A,%d\nMOV [02h],A\nINC [03h]\nMOV A,%d\nMOV [02h],A\n", t.index & 0xFF, (t.index >> 8) & 0xFF);
        else out += F("MOV A,%d\nMOV [02h],A\nINC [03h]\nCLR [02h]\n", t.index & 0xFF);
        break;
    }
    case 30: {
        const Entry t = EntryOf(p);
        out += F("MOV A,%d\nMOV [07h],A\nMOV A,%d\n", t.index & 0xFF, (t.index >> 8) & 0xFF);
        break;
    }
    case 31: out += F("MOV A,%s\nMOV %s,A\n", AsmOf(Kid(Kid(p, 1), 0) != nullptr ? Kid(Kid(p, 1), 0)->syms[0] : nullptr), Dst(p)); break;
    case 33: {
        CcNode* call = Kid(Kid(p, 1), 0);
        out += F("MOV A,%s\nMOV %s,A\n", AsmOf(Kid(call, 0) != nullptr ? Kid(call, 0)->syms[0] : nullptr), Dst(p));
        break;
    }
    case 32: {
        const CcNode* a = Kid(p, 0);
        const int32_t c = BuiltinCode(a);
        const char* r = AsmOf(a != nullptr ? a->syms[0] : nullptr);
        // The built-in's code selects the instruction by range, and for the bit forms its low
        // three bits are the bit number: 259 prints SET with bit 3. From 1280 on, the name itself
        // is the instruction.
        if (c < 48) out += F("MOV A,%s\n", r);
        else if (c < 80) out += F("MOV %s,A\n", r);
        else if (c < 112) out += F("SET %s\n", r);
        else if (c < 256) out += F("CLR %s\n", r);
        else if (c < 768) out += F("SET %s.%d\n", r, c & 7);
        else if (c < 1280) out += F("CLR %s.%d\n", r, c & 7);
        else out += F("%s\n", r);
        break;
    }
    case 34: {
        const CcNode* a = Kid(p, 0);
        const int32_t c = BuiltinCode(a);
        const char* r = AsmOf(a != nullptr ? a->syms[0] : nullptr);
        // The same two lowest ranges as in case 32, but the value is also kept in the node's
        // result register. The other ranges leave no value in the accumulator, so using them as
        // one is reported as an error.
        if (c <= 47) out += F("MOV A,%s\nMOV %s,A\n", r, RegName(p));
        else if (c <= 79) out += F("MOV %s,A\nMOV %s,A\n", r, RegName(p));
        else ErrorById(6007, 1008);
        break;
    }
    case 40: {
        const CcNode* v = Kid(Kid(p, 0), 0);
        const CcSymbol* var = v != nullptr ? v->syms[0] : nullptr;
        // Climbs one owner link only, unlike TableOf, which goes to the outermost holder.
        out += F("CALL %s\n", AsmOf(var != nullptr && var->owner != nullptr ? var->owner : var));
        break;
    }
    case 41:
    case 42:
        if (const CcNode* call = FollowingBuiltinCall(p)) {
            const int32_t c = BuiltinCode(call->kids[0]);
            const CcNode* arg = Kid(p, 0);
            if (code == 41) out += OnAddress(c, arg != nullptr && arg->syms[0] != nullptr ? arg->syms[0]->value.u() & 0xFFFF : 0);
            else if (arg != nullptr) out += OnVariable(c, arg);
            // Tells case 43, reached for the call itself, that the operation is already printed.
            // Without it the call would emit the operation a second time.
            e.argumentConsumed = true;
        }
        break;
    case 43:
        if (e.argumentConsumed) {
            // The flag covers one call and is cleared here, or the next built-in would lose its
            // code. When it is not set, the address is already in memory pointer 1.
            e.argumentConsumed = false;
        } else {
            out += OnPointer1(BuiltinCode(Kid(p, 0)));
        }
        break;
    case 44: {
        const CcNode* c = Kid(p, 0);
        out += Delay(c != nullptr && c->syms[0] != nullptr ? c->syms[0]->value.u() : 0);
        break;
    }
    case 45: break;
    case 20: out += F("MOV A,%d\n", index); break;
    case 22:
        if (index == 0) out += "CLR [07H]\nCLR [05h]\n";
        else if (index > 255) out += F("MOV A,%d\nMOV [07H],A\nMOV A,%d\n", index & 0xFF, (index >> 8) & 0xFF);
        else out += F("MOV A,%d\nMOV [07H],A\nCLR [05h]\n", index);
        // The high byte of the table pointer occupies the first scratch, the count an "&a" mark
        // would set. The sequence has no such mark, so the count is raised here, never lowered;
        // SurveyTemplate does the same for its own counters.
        if (Emission().scratchCount < 1) Emission().scratchCount = 1;
        break;
    default: out += Conversion(code, p); break;
    }
}

} // namespace kcc::enhanced
