// kcc1a's template expander, operand forms, special sequences and delay table.
#include "kcc/kcc1a/emit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kcc/burs/select.h"
#include "kcc/dag.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/model.h"
#include "kcc/kcc1a/program.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::kcc1a {
namespace {

// Shared by the whole expander. ExpandTemplate reads scanMode to choose between writing and
// scanning, DelaySequence sets the flags of the delay routines it calls, and special sequences 41
// and 42 tell 43 through rotateDone that the rotation is written.
EmissionState g_emission;

// The format must take exactly one unsigned value, and the text is cut at 63 characters. The
// formats put a 0 before the digits so that a value such as FF reads as the number 0FFH and not as
// a name.
std::string Hex(const char* format, uint32_t value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

const char* NameOf(const CcSymbol* s) { return s && s->asmname.get() ? s->asmname.get() : ""; }

// Only the first character decides, so "-5" and "12" are numbers, while an empty name or "_x" is
// not.
bool IsNumeric(const char* n) { return n[0] && (std::isdigit(static_cast<unsigned char>(n[0])) || n[0] == '+' || n[0] == '-'); }

// "_buf[2]" as its base "_buf" and index 2; false when the name has no index.
bool SplitIndex(const std::string& n, std::string* base, int32_t* index) {
    if (n.empty() || n.back() != ']') return false;
    const size_t open = n.find('[');
    if (open == std::string::npos) return false;
    *base = n.substr(0, open);
    *index = static_cast<int32_t>(std::strtol(n.c_str() + open + 1, nullptr, 10));
    return true;
}

// The first ROM table of the node's tree: the node itself, else its second kid's tree, then its
// first kid's.
const CcNode* FindRomTable(const CcNode* p) {
    if (!p) return nullptr;
    // Only pointer and B forms of ADDRC count. The second kid is searched before the first, so
    // with a table on both sides the second kid's wins.
    if (OpGeneric(p->op) == kADDRC && (OpTypeCode(p->op) == kTcP || OpTypeCode(p->op) == kTcB)) return p;
    if (const CcNode* q = FindRomTable(p->kids[1])) return q;
    return FindRomTable(p->kids[0]);
}

// Any letter other than L or H hands back the form given as plain.
int FormOfLetter(char c, int plain, int low, int high) { return c == 'L' ? low : c == 'H' ? high : plain; }

// The assembly name of a node's first symbol, and the built-in code of that symbol.
std::string NodeName(const CcNode* p) { return p ? NameOf(p->syms[0]) : ""; }
int32_t BuiltinCode(const CcNode* p) { return p && p->syms[0] ? p->syms[0]->builtin : 0; }

// The one instruction of a port or system built-in, chosen by the range its code lies in; the
// instruction built-ins carry their instruction as their name.
std::string PortInstruction(const CcNode* f) {
    const int32_t c = BuiltinCode(f);
    const std::string n = NodeName(f);
    if (c < 48) return "MOV A," + n + "\n";
    if (c < 80) return "MOV " + n + ",A\n";
    if (c < 112) return "SET " + n + "\n";
    if (c < 256) return "CLR " + n + "\n";
    // Both bit ranges start at a multiple of 8 (256 and 768), so the remainder is the bit number:
    // code 259 gives bit 3 of the named register.
    if (c < 768) return "SET " + n + "." + std::to_string(c % 8) + "\n";
    if (c < 1280) return "CLR " + n + "." + std::to_string(c % 8) + "\n";
    return n + "\n";
}

// In the word cases the order carries the bits. RRCA puts its result in A and so only loads the
// carry with the high byte's bit 0. RRC of the low byte then takes that bit in and passes its own
// bit 0 on to the high byte: 0001H becomes carry 0, low 00H with carry 1, high 80H, which is
// 8000H. Cases 3 and 7 rotate through the incoming carry and need no such first step.
std::string RotateAtAddress(int32_t code, uint32_t address) {
    const std::string a = Hex("[0%XH]", address & 0xFF), a1 = Hex("[0%XH]", (address + 1) & 0xFF);
    switch (code - kRotateFirst) {
    case 0: return "RR " + a + "\n";
    case 1: return "RRC " + a + "\n";
    case 2: return "RRCA " + a1 + "\nRRC " + a + "\nRRC " + a1 + "\n";
    case 3: return "RRC " + a1 + "\nRRC " + a + "\n";
    case 4: return "RL " + a + "\n";
    case 5: return "RLC " + a + "\n";
    case 6: return "RLCA " + a1 + "\nRLC " + a + "\nRLC " + a1 + "\n";
    case 7: return "RLC " + a + "\nRLC " + a1 + "\n";
    case 8: return "SWAP " + a + "\n";
    default: return "";
    }
}

// The high byte of an indexed name is the next index; of a plain name, the name with [1].
std::string HighByteName(const std::string& n) {
    // The last bracket is taken, so in a name with several indexes only the final one moves up:
    // "_w[2]" gives "_w[3]".
    const size_t open = n.rfind('[');
    if (!n.empty() && n.back() == ']' && open != std::string::npos)
        return n.substr(0, open) + "[" + std::to_string(std::strtol(n.c_str() + open + 1, nullptr, 10) + 1) + "]";
    return n + "[1]";
}

std::string RotateNamed(int32_t code, const std::string& n) {
    const std::string h = HighByteName(n);
    switch (code - kRotateFirst) {
    case 0: return "RR " + n + "\n";
    case 1: return "RRC " + n + "\n";
    case 2: return "RRCA " + h + "\nRRC " + n + "\nRRC " + h + "\n";
    case 3: return "RRC " + h + "\nRRC " + n + "\n";
    case 4: return "RL " + n + "\n";
    case 5: return "RLC " + n + "\n";
    case 6: return "RLCA " + h + "\nRLC " + n + "\nRLC " + h + "\n";
    case 7: return "RLC " + n + "\nRLC " + h + "\n";
    case 8: return "SWAP " + n + "\n";
    default: return "";
    }
}

// A byte or word outside RAM bank 0 at a constant address: bank b, the offset of the byte the
// sequence starts at (the high byte's for the right rotations of words) written to [03H].
std::string RotateAtBankedAddress(int32_t code, uint32_t address) {
    const int32_t c = code - kRotateFirst;
    // Case 6, a left rotation, also starts at the high byte, because it first fetches that byte's
    // top bit into the carry. For address 1A3H, case 2 selects bank 1 and starts at offset 0A4H,
    // while case 0 starts at 0A3H.
    const uint32_t offset = (c == 2 || c == 3 || c == 6) ? (address + 1) & 0xFF : address & 0xFF;
    // The bodies are indexed by the distance from kRotateFirst and reach memory through [02H],
    // with [03H] as its pointer. INC and DEC leave the carry alone, so the pointer can move
    // between two rotations without losing the bit in transit.
    static const char* const kBodies[] = {
        "RR [02H]\n",
        "RRC [02H]\n",
        "MOV [03H],A\nRRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n",
        "MOV [03H],A\nRRC [02H]\nDEC [03H]\nRRC [02H]\n",
        "MOV [03H],A\nRL [02H]\n",
        "MOV [03H],A\nRLC [02H]\n",
        "MOV [03H],A\nRLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n",
        "MOV [03H],A\nRLC [02H]\nINC [03H]\nRLC [02H]\n",
        "SWAP [02H]\n",
    };
    if (c < 0 || c > 8) return "";
    return Hex("MOV A,0%XH\nMOV [04H],A\n", (address >> 8) & 0xFF) + Hex("MOV A,0%XH\nMOV [03H],A\n", offset) + kBodies[c];
}

// A file-scope or static variable, which may lie outside RAM bank 0: through [03H] in its bank.
std::string RotateBanked(int32_t code, const std::string& n) {
    const std::string h = HighByteName(n);
    // The assembler works out the bank and the offset of the name, so unlike the constant-address
    // case nothing is computed here. The head ends in an open "MOV A,OFFSET ", which each case
    // completes with the low or the high byte's name.
    const std::string head = "MOV A,BANK " + n + "\nMOV [04H],A\nMOV A,OFFSET ";
    switch (code - kRotateFirst) {
    case 0: return head + n + "\nMOV [03H],A\nRR [02H]\n";
    case 1: return head + n + "\nMOV [03H],A\nRRC [02H]\n";
    case 2: return head + h + "\nMOV [03H],A\nRRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n";
    case 3: return head + h + "\nMOV [03H],A\nRRC [02H]\nDEC [03H]\nRRC [02H]\n";
    case 4: return head + n + "\nMOV [03H],A\nRL [02H]\n";
    case 5: return head + n + "\nMOV [03H],A\nRLC [02H]\n";
    case 6: return head + h + "\nMOV [03H],A\nRLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 7: return head + n + "\nMOV [03H],A\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
    case 8: return head + n + "\nMOV [03H],A\nSWAP [02H]\n";
    default: return "";
    }
}

// Through the pointer that the argument left in [01H] (with banks, in [03H] and [04H]).
std::string RotateIndirect(int32_t code) {
    // The pointer arrives at the low byte, so the word cases that must begin at the high byte step
    // it up first. Both tables hold the same steps and differ only in the register pair, [03H]
    // with [02H] or [01H] with [00H].
    if (kMultiRom) {
        switch (code - kRotateFirst) {
        case 0: return "RR [02H]\n";
        case 1: return "RRC [02H]\n";
        case 2: return "INC [03H]\nRRCA [02H]\nDEC [03H]\nRRC [02H]\nINC [03H]\nRRC [02H]\n";
        case 3: return "INC [03H]\nRRC [02H]\nDEC [03H]\nRRC [02H]\n";
        case 4: return "RL [02H]\n";
        case 5: return "RLC [02H]\n";
        case 6: return "INC [03H]\nRLCA [02H]\nDEC [03H]\nRLC [02H]\nINC [03H]\nRLC [02H]\n";
        case 7: return "RLC [02H]\nINC [03H]\nRLC [02H]\n";
        case 8: return "SWAP [02H]\n";
        default: return "";
        }
    }
    switch (code - kRotateFirst) {
    case 0: return "RR [00H]\n";
    case 1: return "RRC [00H]\n";
    case 2: return "INC [01H]\nRRCA [00H]\nDEC [01H]\nRRC [00H]\nINC [01H]\nRRC [00H]\n";
    case 3: return "INC [01H]\nRRC [00H]\nDEC [01H]\nRRC [00H]\n";
    case 4: return "RL [00H]\n";
    case 5: return "RLC [00H]\n";
    case 6: return "INC [01H]\nRLCA [00H]\nDEC [01H]\nRLC [00H]\nINC [01H]\nRLC [00H]\n";
    case 7: return "RLC [00H]\nINC [01H]\nRLC [00H]\n";
    case 8: return "SWAP [00H]\n";
    default: return "";
    }
}

} // namespace

EmissionState& Emission() { return g_emission; }
// This also drops the delay flags and the count of temporaries, so it must not run before whatever
// depends on them has read them.
void ResetEmission() { g_emission = EmissionState{}; }

int32_t FixedFunctionAddress(const std::string& name) {
    for (const PlacedFunction& f : Pragmas().functions)
        if (f.name != nullptr && name == f.name) return static_cast<int32_t>(f.address);
    return -1;
}

std::string SymbolOperand(const CcSymbol* s, int form) {
    if (!s) return form == kFormPlain ? "NULL" : "";
    const std::string n = NameOf(s);
    const uint32_t v = s->value.u();
    const int32_t sv = s->value.i;
    switch (form) {
    case kFormPlain:
        if (!n.empty()) {
            // The first character is dropped, so "_tick" is looked up as "tick". The test for an
            // empty name must come first, since substr(1) throws on an empty string.
            const int32_t at = FixedFunctionAddress(n.substr(1));
            if (at >= 0) return Hex("0%xH", static_cast<uint32_t>(at));
        }
        return n;
    case kFormSignFlipped:
        return Hex("0%x", (static_cast<uint32_t>(std::strtol(n.c_str(), nullptr, 10)) & 0xFF) ^ 0x80);
    case kFormLow:
        // A number's byte comes from the symbol's value and not from the text of its name. A
        // variable's plain name already stands for its low byte.
        return IsNumeric(n.c_str()) ? Hex("0%xh", v & 0xFF) : n;
    case kFormHigh: {
        if (IsNumeric(n.c_str())) return Hex("0%xh", static_cast<uint32_t>(sv >> 8) & 0xFF);
        std::string base;
        int32_t index = 0;
        if (SplitIndex(n, &base, &index)) return base + "[" + std::to_string(index + 1) + "]";
        return n + "[1]";
    }
    // The whole value is negated before a byte is taken, so that the borrow reaches the high byte:
    // 0105H gives 0FBH here and 0FEH in the high form.
    case kFormNegatedLow: return Hex("0%xH", (0u - v) & 0xFF);
    // Widening to 64 bits lets the most negative 32-bit value be negated without overflow.
    case kFormNegatedHigh: return Hex("0%xH", static_cast<uint32_t>(-static_cast<int64_t>(sv) >> 8) & 0xFF);
    // Flipping the sign bit maps the signed range onto the unsigned one in the same order: 80H
    // becomes 0, 0 becomes 80H and 7FH becomes 0FFH. An unsigned comparison then orders signed
    // values rightly.
    case kFormFlippedLow: return Hex("0%xH", (v & 0xFF) ^ 0x80);
    case kFormFlippedHigh: return Hex("0%xH", ((static_cast<uint32_t>(sv >> 8)) & 0xFF) ^ 0x80);
    // For "[102H]" the digits between the bracket and the H are read as hexadecimal, giving
    // "OFFSET [258]". For a negative index such as "_buf[-1]" the operand carries a second line,
    // "ADD A,-1", so it fits only where the address is being loaded into A.
    case kFormAddress: {
        // A predefined banked register name ("[102H]") is its address within the bank's offsets.
        if (kMultiRom && s->placement == 6 && n.size() > 3 && n.front() == '[' && n.back() == ']')
            return "OFFSET [" + std::to_string(std::strtol(n.substr(1, n.size() - 3).c_str(), nullptr, 16)) + "]";
        std::string base;
        int32_t index = 0;
        if (SplitIndex(n, &base, &index))
            return index < 0 ? "OFFSET " + base + "\nADD A," + std::to_string(index)
                             : "OFFSET " + base + "[" + std::to_string(index) + "]";
        return "OFFSET " + n;
    }
    case kFormBitRegister: {
        const std::string src = s->name ? s->name : "";
        // The register's two digits are read from fixed places in the source name and the bit
        // number from the fifth character: "_12_5" gives "[012H]" here and "5" in the bit-number
        // form. A shorter name yields no digits.
        return "[0" + (src.size() >= 3 ? src.substr(1, 2) : std::string()) + "H]";
    }
    case kFormBitNumber: {
        const std::string src = s->name ? s->name : "";
        return src.size() >= 5 ? src.substr(4, 1) : std::string();
    }
    default: return n;
    }
}

namespace {

// A symbol of const type has its number in its name's text, any other symbol in its value field.
int32_t ConstantValue(const CcSymbol* c) {
    return c->type && c->type->op == kTyConst ? static_cast<int32_t>(std::strtol(NameOf(c), nullptr, 10)) : c->value.i;
}

// A one-byte constant operand (a constant, a conversion or load of one, a byte read of a `const`
// scalar) stands for its low byte's value: its high byte extends that byte by the operand's own
// sign, never a wider constant's next byte or an unconverted value's. False when the form is no
// high form or the operand has no constant under it.
bool ConstantByteHigh(const CcNode* p, int form, std::string& out) {
    // On false nothing has been added to out, so ExpandTemplate can go on with the ordinary
    // template.
    if (form != kFormHigh && form != kFormFlippedHigh) return false;
    const CcNode* c = p;
    while (c && OpGeneric(c->op) != kCNST && OpGeneric(c->op) != kADDRC) c = c->kids[0];
    if (!c || !c->syms[0]) return false;
    const uint32_t byte = static_cast<uint32_t>(ConstantValue(c->syms[0])) & 0xFF;
    // The byte 0C8H extends to 0FFH for a signed operand and to 0 for any other type. The flipped
    // form turns these into 7FH and 80H.
    uint32_t high = OpTypeCode(p->op) == kTcI && (byte & 0x80) ? 0xFF : 0;
    if (form == kFormFlippedHigh) high ^= 0x80;
    out += Hex("0%xh", high);
    return true;
}

} // namespace

std::string ConstantOperand(const CcSymbol* c, int form) {
    if (!c) return "";
    const int32_t w = ConstantValue(c);
    // A form not tested below yields the plain low byte. For the value -2 that is 0FEH, and the
    // high form gives 0FFH.
    uint32_t byte = static_cast<uint32_t>(w) & 0xFF;
    if (form == kFormHigh) byte = static_cast<uint32_t>(w >> 8) & 0xFF;
    else if (form == kFormFlippedHigh) byte = (static_cast<uint32_t>(w >> 8) & 0xFF) ^ 0x80;
    else if (form == kFormSignFlipped) byte ^= 0x80;
    return Hex("0%xh", byte);
}

// With banks every delay routine is called with ROM bank 0 selected, and each threshold is one
// higher: the bank selection takes a cycle.
std::string BankedDelaySequence(uint32_t n) {
    // A delay of 0 is a jump to itself, so the program stays there.
    if (n == 0) return "JMP $\n";
    if (n <= 4) {
        std::string text;
        for (uint32_t i = 0; i < n; ++i) text += "NOP\n";
        return text;
    }
    if (n <= 8) {
        g_emission.shortDelay = true;
        return "CLR [04H]\nCALL __DELAY" + std::to_string(n - 5) + "\n";
    }
    if (n <= 1035) g_emission.mediumDelay = true;
    // Counts 9 to 1028 split into a loop count in A and one of four entry points: 9 gives A=1 with
    // __DELAYX0, and 1028 gives A=255 with __DELAYX3. The next seven counts use A=0 with __DELAYX0
    // to __DELAYX6.
    if (n <= 1028) return Hex("CLR [04H]\nMOV A,0%XH\n", (n - 5) / 4) + "CALL __DELAYX" + std::to_string((n - 1) % 4) + "\n";
    if (n <= 1035) return "CLR [04H]\nMOV A,0\nCALL __DELAYX" + std::to_string(n - 1029) + "\n";
    g_emission.longDelay = true;
    // Past the medium range the count splits into rounds of 1026 in RH and a rest. The shortest
    // case, 1036, gives m=1026, so RH=1, A=1 and __DELAYY0.
    const uint32_t m = n - 10, q = m / 1026, r = m % 1026;
    uint32_t x = r / 4 + 1, k = r % 4;
    // A rest of 1024 or 1025 makes x 257, which does not fit the byte. It shares A=0 with x=256
    // and is told apart by the suffix, 4 or 5, where the other rests use 0 to 3.
    if (x > 256) {
        x = 0;
        k = r % 6;
    }
    return Hex("CLR [04H]\nMOV A,0%XH\nMOV RH,A\n", q) + Hex("MOV A,0%XH\n", x % 256) + "CALL __DELAYY" + std::to_string(k) + "\n";
}

std::string DelaySequence(uint32_t n) {
    if (kMultiRom) return BankedDelaySequence(n);
    if (n == 0) return "JMP $\n";
    if (n == 1) return "NOP\n";
    if (n <= 3) {
        // A jump to the very next line spends two cycles in one instruction. The label takes a
        // fresh number so that repeated delays never define the same label twice.
        const int32_t label = NewLabelNumbers(1);
        std::string text = "JMP L" + std::to_string(label) + "\nL" + std::to_string(label) + ":\n";
        return n == 3 ? text + "NOP\n" : text;
    }
    if (n <= 7) {
        g_emission.shortDelay = true;
        return "CALL __DELAY" + std::to_string(n - 4) + "\n";
    }
    if (n <= 1034) g_emission.mediumDelay = true;
    // The ranges start one lower than with banks: 8 gives A=1 with __DELAYX0, and 1027 gives A=255
    // with __DELAYX3.
    if (n <= 1027) return Hex("MOV A,0%XH\n", (n - 4) / 4) + "CALL __DELAYX" + std::to_string(n % 4) + "\n";
    if (n <= 1034) return "MOV A,0\nCALL __DELAYX" + std::to_string(n - 1028) + "\n";
    g_emission.longDelay = true;
    const uint32_t m = n - 9, q = m / 1026, r = m % 1026;
    uint32_t x = r / 4 + 1, k = r % 4;
    if (x > 256) {
        x = 0;
        k = r % 6;
    }
    return Hex("MOV A,0%XH\nMOV RH,A\n", q) + Hex("MOV A,0%XH\n", x % 256) + "CALL __DELAYY" + std::to_string(k) + "\n";
}

CcNode* ReuseRecalculated(CcNode* p, int32_t goal) { return burs::RecomputedValue<LabelState>(p, goal); }

int32_t RuleForGoal(CcNode* p, int32_t goal) {
    const int32_t rule = RuleOf(p->state, goal);
    // Rule 0 means that the labeller found no way to derive this goal from the node. Stopping here
    // keeps the callers from expanding a meaningless entry of kRules.
    if (rule == 0) {
        ErrorById(6001, 1002);
        FatalExit();
    }
    return rule;
}

namespace {

// The kid that a kid escape starting at t (just past the "%") names, and the escape's length.
bool KidEscape(const char* t, int* kid, int* length) {
    // A "-" must be followed by L or H, while "~" may stand directly before the digit, and S, T
    // and V take no sign. This must accept the same kid escapes as ExpandTemplate, or the scan
    // would miss kids whose code is written later.
    int at = 0;
    if (t[at] == '-' || t[at] == '~') ++at;
    if (t[at] == 'L' || t[at] == 'H') ++at;
    else if (at == 0 && (t[at] == 'S' || t[at] == 'T' || t[at] == 'V')) ++at;
    else if (t[0] == '-') return false;
    if (!std::isdigit(static_cast<unsigned char>(t[at]))) return false;
    *kid = t[at] - '0';
    *length = at + 1;
    return true;
}

} // namespace

// This follows the same rules and kids as ExpandTemplate but writes nothing; it only notes which
// pointers and temporaries the code will use. EmitInterruptBody relies on it to save those before
// the body is written.
void ScanTemplate(CcNode* p, int32_t goal, int form) {
    if (p->op == 0) return;
    p = ReuseRecalculated(p, goal);
    const int32_t rule = RuleForGoal(p, goal);
    const RuleInfo& info = kRules[rule];
    const char* t = info.templ;
    RoutineScan& routine = g_emission.routineScan;
    ProgramState& program = Program();
    while (t[0] == '&' && t[1]) {
        if (t[1] == '1') {
            // The routine's record is cleared before each interrupt routine's scan, while the
            // program's record gathers the needs of all of them.
            routine.pointer0Used = program.pointer0Used = true;
        } else if (t[1] == '2') {
            routine.pointer1Used = program.pointer1Used = true;
        } else {
            // The letter gives the number of temporaries, as 96 is one below 'a': "&a" needs one
            // and "&c" three. The highest number seen is kept.
            const int32_t n = static_cast<unsigned char>(t[1]) - 96;
            if (n > routine.temporaries) routine.temporaries = n;
            if (n > program.interruptTemporaries) program.interruptTemporaries = n;
        }
        t += 2;
    }
    // The marks above are counted before this return, so "#" and "@" templates still report what
    // they use although their kids are not walked.
    if ((info.isInstruction && p->Has(kNodeEmitted)) || t[0] == '#' || t[0] == '@') return;
    if (*t == '+') ++t;
    CcNode* kids[10] = {};
    RuleKids(p, rule, kids);
    const int16_t* nts = info.leaves;
    for (; *t; ++t) {
        if (*t == '?') {
            // A line that ExpandTemplate would leave out must be passed over here too, kids
            // included.
            if (kids[0] && p->syms[2] && p->syms[2] == kids[0]->syms[2]) {
                while (*t && *t != '\n') ++t;
                if (!*t) break;
            }
            continue;
        }
        if (*t != '%' || !t[1]) continue;
        int k = 0, length = 0;
        if (KidEscape(t + 1, &k, &length)) {
            if (kids[k]) ScanTemplate(kids[k], nts[k], form);
            t += length;
        } else {
            ++t;
        }
    }
}

void ExpandTemplate(CcNode* p, int32_t goal, int form, std::string& out) {
    // The same walk over the code serves both passes: with scanMode set, each call only records
    // and leaves out untouched.
    if (g_emission.scanMode) {
        ScanTemplate(p, goal, form);
        return;
    }
    if (p->op == 0) return;  // a scope marker: its line is written with the forest
    p = ReuseRecalculated(p, goal);
    const int32_t rule = RuleForGoal(p, goal);
    const RuleInfo& info = kRules[rule];
    const char* t = info.templ;
    while (t[0] == '&' && t[1]) {
        // Only the letter marks count here; the pointer marks "&1" and "&2" matter to the scan
        // alone and are stepped over.
        if (std::islower(static_cast<unsigned char>(t[1])) && t[1] - 'a' + 1 > g_emission.temporaries)
            g_emission.temporaries = t[1] - 'a' + 1;
        t += 2;
    }
    // The node's code is already written and its value sits in its register, so the parent gets
    // that register's name. Expanding it again would repeat the instruction.
    if (info.isInstruction && p->Has(kNodeEmitted)) {
        out += NameOf(p->syms[2]);
        if (form == kFormHigh) out += "[1]";
        return;
    }
    // "#" templates read or write a register the allocator already placed: nothing to write.
    if (t[0] == '#') return;
    if (t[0] == '@') {
        EmitSpecial(static_cast<int32_t>(std::strtol(t + 1, nullptr, 10)), p, out);
        return;
    }
    if (*t == '+') ++t;
    static const int32_t conGoal = NonterminalNumber("con");
    // This must come before the template is expanded, because the ordinary high form would take
    // the next byte of a wider constant instead of extending the low one.
    if (goal == conGoal && ConstantByteHigh(p, form, out)) return;
    CcNode* kids[10] = {};
    RuleKids(p, rule, kids);
    const int16_t* nts = info.leaves;
    // "?": a line that copies the first kid's register into the node's own is left out when the
    // two are one register.
    auto skipsLine = [&] { return kids[0] && p->syms[2] && p->syms[2] == kids[0]->syms[2]; };
    // A kid is expanded for the nonterminal its place in the rule asks for. A digit without a kid
    // writes nothing.
    auto kid = [&](char digit, int kidForm) {
        const int k = digit - '0';
        if (k >= 0 && k <= 9 && kids[k]) ExpandTemplate(kids[k], nts[k], kidForm, out);
    };
    for (; *t; ++t) {
        if (*t == '=') {
            // Later "%B" escapes print this number, so one template can jump to and define the
            // same label. The number is shared state: a kid expanded in between whose template
            // also holds "=" replaces it.
            g_emission.currentLabel = NewLabelNumbers(1);
            continue;
        }
        if (*t == '?') {
            // The skip ends on the newline, which the loop then steps over, so the whole line
            // disappears. At the end of the text the loop must stop, or it would run past the
            // terminator.
            if (skipsLine()) {
                while (*t && *t != '\n') ++t;
                if (!*t) break;
            }
            continue;
        }
        if (*t != '%' || !t[1]) {
            out += *t;
            continue;
        }
        const char e = *++t;
        if (std::isdigit(static_cast<unsigned char>(e))) {
            // A bare digit passes on the form this node was asked for, so a request for the high
            // byte travels down to the operand at the leaf.
            kid(e, form);
        } else if (e >= 'a' && e <= 'd') {
            out += SymbolOperand(p->syms[e - 'a'], form);
        } else if (e == 'A') {
            out += std::to_string(p->syms[0] ? p->syms[0]->romindex : 0);
        } else if (e == 'B') {
            out += std::to_string(g_emission.currentLabel);
        } else if (e == 'C') {
            out += ConstantOperand(p->syms[0], form);
        } else if (e == 'D') {
            const CcNode* table = FindRomTable(p);
            // A template with "%D" needs a ROM table somewhere below the node; without one there
            // is no label to write.
            if (!table || !table->syms[0]) FatalUnsupported();
            // A function's own table is the constant copy its array names as owner.
            const CcSymbol* own = table->syms[0]->owner;
            const CcSymbol* named = own != nullptr && own->Has(kSymGenerated) ? own : table->syms[0];
            out += std::string("l_") + (named->name ? named->name : "");
        } else if (e == 'F') {
            out += std::to_string(g_emission.frameSize);
        } else if ((e == 'L' || e == 'H') && t[1]) {
            kid(*++t, FormOfLetter(e, form, kFormLow, kFormHigh));
        } else if (e == '-') {
            if (!t[1]) break;
            const char f = *++t;
            if ((f == 'L' || f == 'H') && t[1]) kid(*++t, FormOfLetter(f, form, kFormNegatedLow, kFormNegatedHigh));
        } else if (e == '~' && t[1]) {
            const char f = *++t;
            // "%~H1" asks kid 1 for its high byte with the sign bit flipped, while "%~1" without a
            // letter asks for the sign-flipped form.
            if ((f == 'L' || f == 'H') && t[1]) kid(*++t, FormOfLetter(f, form, kFormFlippedLow, kFormFlippedHigh));
            else kid(f, kFormSignFlipped);
        } else if ((e == 'S' || e == 'T' || e == 'V') && t[1]) {
            // With a kid named "_12_5", "%T0.%V0" writes "[012H].5".
            kid(*++t, e == 'S' ? kFormAddress : e == 'T' ? kFormBitRegister : kFormBitNumber);
        } else {
            // Any other character stands for itself, so "%%" writes one percent sign.
            out += e;
        }
    }
}

// The number is the one after "@" in the template. r is the register of the node's own result and
// s that of its first kid; a number without a case writes nothing.
void EmitSpecial(int32_t number, CcNode* p, std::string& out) {
    const std::string r = NameOf(p->syms[2]);
    const CcNode* k0 = p->kids[0];
    const CcNode* k1 = p->kids[1];
    const std::string s = k0 ? NameOf(k0->syms[2]) : "";
    switch (number) {
    case 21: {
        const int32_t mark = k0 && k0->syms[0] ? k0->syms[0]->romindex : 0;
        const int32_t value = k1 && k1->syms[0] ? k1->syms[0]->value.i : 0;
        // The constant and the symbol's romindex are added here, so the program loads a single
        // number: 3 with a romindex of 10 gives "MOV A,13".
        out += "MOV A," + std::to_string(value + mark) + "\n";
        break;
    }
    case 31:
        out += "MOV A," + NodeName(k1 ? k1->kids[0] : nullptr) + "\nMOV " + NodeName(k0) + ",A\n";
        break;
    case 32: out += PortInstruction(k0); break;
    case 33:
        out += "MOV A," + NodeName(k1 && k1->kids[0] ? k1->kids[0]->kids[0] : nullptr) + "\nMOV " + NodeName(k0) + ",A\n";
        break;
    case 34: {
        const int32_t code = BuiltinCode(k0);
        // These are built-ins whose result is used. A read goes through A into the result
        // register; a write stores A in the port and then in the result, so the expression has the
        // value written. Other codes have no value to give.
        if (code < 48) out += "MOV A," + NodeName(k0) + "\nMOV " + r + ",A\n";
        else if (code < 80) out += "MOV " + NodeName(k0) + ",A\nMOV " + r + ",A\n";
        else ErrorById(6001, 1002);
        break;
    }
    case 41:
    case 42: {
        const CcNode* call = p->link;
        // The rotation's kind is known only from the linked call node, so that node must be a
        // direct call without a second kid. Otherwise nothing is written and rotateDone stays as
        // it was, which leaves the work to sequence 43.
        if (!call || call->op != MakeOp(kSCALL, kTcV) || !call->kids[0] ||
            OpWithoutSize(call->kids[0]->op) != MakeOp(kADDRG, kTcP) || call->kids[1])
            break;
        const int32_t code = BuiltinCode(call->kids[0]);
        const uint32_t address = k0 && k0->syms[0] ? k0->syms[0]->value.u() : 0;
        // Constant addresses from 256 up lie outside bank 0 and need the bank register. For names
        // only an ADDRG operand takes the banked way; others are rotated directly by name.
        if (kMultiRom && number == 41 && address >= 256)
            out += RotateAtBankedAddress(code, address);
        else if (kMultiRom && number == 42 && k0 && OpWithoutSize(k0->op) == MakeOp(kADDRG, kTcP))
            out += RotateBanked(code, NodeName(k0));
        else
            out += number == 41 ? RotateAtAddress(code, address) : RotateNamed(code, NodeName(k0));
        g_emission.rotateDone = true;
        break;
    }
    case 43:
        // The argument's sequence has already written the rotation when rotateDone is set. The
        // flag is cleared either way, so that it cannot suppress the next rotation.
        if (!g_emission.rotateDone) out += RotateIndirect(BuiltinCode(k0));
        g_emission.rotateDone = false;
        break;
    case 44: out += DelaySequence(k0 && k0->syms[0] ? k0->syms[0]->value.u() : 0); break;
    case 200:
        // Sign extension: the high byte is cleared, and SZ skips the SET when bit 7 is zero, so
        // 05H gives 0005H and 85H gives 0FF85H. When the registers differ the bit is tested in
        // [05H], the accumulator, which still holds the copied byte.
        if (r == s) out += "CLR " + r + "[1]\nSZ " + r + ".7\nSET " + r + "[1]\n";
        else out += "MOV A," + s + "\nMOV " + r + ",A\nCLR " + r + "[1]\nSZ [05H].7\nSET " + r + "[1]\n";
        break;
    case 201:
        if (r == s) out += "CLR " + r + "[1]\n";
        else out += "MOV A," + s + "\nMOV " + r + ",A\nCLR " + r + "[1]\n";
        break;
    case 202:
        if (r != s) out += "MOV A," + s + "\nMOV " + r + ",A\n";
        break;
    case 203:
        // When both names are one register the copy is left out; otherwise both bytes pass through
        // A, low byte first.
        if (r != s) out += "MOV A," + s + "\nMOV " + r + ",A\nMOV A," + s + "[1]\nMOV " + r + "[1],A\n";
        break;
    default: break;
    }
}

} // namespace kcc::kcc1a
