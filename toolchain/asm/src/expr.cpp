// Expressions: a precedence parser for the grammar of the assembler's expressions, with the
// relocation classes the object file needs.
#include <climits>
#include <span>

#include "mnemox/assembler.h"
#include "platform/text.h"

namespace mnemox {

uint8_t ExtractionOf(uint8_t cls) {
    switch (cls) {
    case kRelLow: return 4;
    case kRelMid: return 5;
    case kRelHigh: return 6;
    case kRelBank: return 7;
    case kRelLowNibble: return 1;
    case kRelHighNibble: return 2;
    default: return 0;
    }
}

namespace {

// (Inline in the evaluator's fast paths.)
inline ExprResult LabelValueOf(const NameEntry* e) {
    ExprResult r;
    if (e->label.kind == kLabelExternal) {
        r.cls = kRelPlain;
        r.targetKind = kLabelExternal;
        r.targetIndex = e->label.section;
        r.offset = static_cast<int32_t>(e->label.offset);
    } else if (e->subkind == 2) {
        r.cls = kRelAbs;
        r.value = static_cast<int32_t>(e->label.offset + e->label.base);
    } else {
        r.cls = kRelPlain;
        r.targetKind = kLabelSection;
        r.targetIndex = e->label.section;
        r.offset = static_cast<int32_t>(e->label.offset);
    }
    return r;
}

// The BANK of a code label in an absolute section, left to the linker like a relocatable one's:
// the fix-up names the label's section.
inline ExprResult CodeBankOf(const NameEntry* e) {
    ExprResult r;
    r.cls = kRelBank;
    r.targetKind = kLabelSection;
    r.targetIndex = e->label.section;
    return r;
}

} // namespace

ExprResult Asm::LabelValue(const NameEntry* e) const { return LabelValueOf(e); }

namespace {

enum G {
    gEnd, gNumber, gData, gLabel, gDefined, gEq, gNe, gGe, gLe, gShl, gShr, gLow, gMid, gHigh, gOffset, gBank,
    gHnib, gLnib, gPlus, gMinus, gStar, gSlash, gPct, gAmp, gCaret, gBang, gLt, gGt, gLp, gRp, gLb, gRb, gBar,
    gBad,  // a DEFINED without a name behind it: a syntax error
    gRamBank,
};

// The operator words, found without regard to case.
struct OpWord {
    std::string_view text;
    G g;
};
constexpr OpWord kOpWords[] = {
    {"and", gAmp}, {"bank", gBank}, {"defined", gDefined}, {"high", gHigh}, {"high_nibble", gHnib},
    {"low", gLow}, {"low_nibble", gLnib}, {"mid", gMid}, {"mod", gPct}, {"not", gBang},
    {"offset", gOffset}, {"or", gBar}, {"shl", gShl}, {"shr", gShr}, {"xor", gCaret},
};
// The C-debug build's words: RAM_BANK added; DEFINED and the nibble operators are plain names.
constexpr OpWord kCdebugOpWords[] = {
    {"and", gAmp}, {"bank", gBank}, {"high", gHigh}, {"low", gLow}, {"mid", gMid}, {"mod", gPct},
    {"not", gBang}, {"offset", gOffset}, {"or", gBar}, {"RAM_BANK", gRamBank}, {"shl", gShl}, {"shr", gShr},
    {"xor", gCaret},
};

struct Lexed {
    G g = gEnd;
    size_t next = 0;       // the token index after this one
    ExprResult val;        // NUMBER, LABEL, DEFINED
    NameEntry* entry = nullptr;
};

constexpr int kMaxStates = 150;

// The kinds of entry an operator word can have in the name store: its own, a keyword's, or a
// mnemonic's when the chip file took the word for an instruction.
// (Every kind is a bit of its own: one test.)
constexpr bool MayBeOperator(uint16_t kind) { return (kind & (kNameOperator | kNameKeyword | kNameMnemonic)) != 0; }
static_assert(!MayBeOperator(kNameUndefined) && !MayBeOperator(kNameCodeLabel) && !MayBeOperator(kNameRegister) &&
              !MayBeOperator(kNameTextSub) && !MayBeOperator(kNameMacro) && !MayBeOperator(kNameByteData));

// A token kind that ends an expression whatever the nesting, without looking at its text.
bool EndsOperand(uint8_t kind, uint8_t term) {
    switch (kind) {
    case kTokEol: case kTokComma: case kTokColon: case kTokDot: return true;
    default: return kind == term;
    }
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

class Parser {
public:
    Parser(Asm& a, uint8_t term) : a_(a), term_(term), pos_(a.cur), cd_(a.cdebug) {}

    int Run() {
        const Lexed& first = Peek();
        switch (first.g) {
        case gNumber: case gLabel: case gDefined: case gLp: case gMinus: case gPlus: case gBang:
        case gLow: case gMid: case gHigh: case gOffset: case gBank: case gHnib: case gLnib: case gRamBank:
        case gBad:  // DEFINED with no name behind it: a syntax error, reported below
            break;
        default:
            a_.cur = pos_;
            return 1;
        }
        // Most operands are one number or name before the token that ends them: its value is the
        // result, without going through the levels of the grammar.
        if ((first.g == gNumber || first.g == gLabel || first.g == gDefined) && Ends(a_.toks[first.next].kind)) {
            a_.er = first.val;
            a_.cur = first.next;
            return 0;
        }
        ExprResult r;
        bool ok = Binary(10, r) && Peek().g == gEnd;
        if (!ok) {
            if (overflow_) a_.SetMsg(kMsgStackOverflow);
            else a_.SetMsg(kMsgExprSyntax);
            // The rest of the expression is passed over.
            while (Peek().g != gEnd) Take();
            r = ExprResult{};
        }
        a_.er = r;
        a_.cur = pos_;
        return 0;
    }

private:
    // ---- tokens ----
    bool Ends(uint8_t kind) const { return EndsOperand(kind, term_); }
    const Lexed& Peek() {
        if (!have_) {
            la_ = Lex(pos_);
            have_ = true;
        }
        return la_;
    }
    void Take() {
        Peek();
        if (la_.g == gLp) ++paren_;
        if (la_.g == gRp) --paren_;
        if (la_.g == gLb) ++bracket_;
        if (la_.g == gRb) --bracket_;
        pos_ = la_.next;
        have_ = false;
    }

    Lexed Lex(size_t i) {
        Lexed l;
        l.next = i + 1;
        const Token& t = a_.toks[i];
        if (t.kind == kTokEol) return l;
        if (t.kind == term_) {
            if (term_ == kTokRParen ? paren_ == 0 : term_ == kTokRBracket ? bracket_ == 0 : true) return l;
        }
        switch (t.kind) {
        case kTokNumber:
            l.g = gNumber;
            l.val.value = static_cast<int32_t>(t.value);
            return l;
        case kTokSString:
            if (a_.dialect.extensions && CharConstant(i, l)) l.g = gNumber;
            return l;
        case kTokDollar:
            l.g = gNumber;
            if (a_.secAbsolute) {
                l.val.value = static_cast<int32_t>(a_.loc + a_.secBase);
            } else {
                l.val.cls = kRelPlain;
                l.val.targetKind = kLabelSection;
                l.val.targetIndex = a_.secIndex ? a_.secIndex : 1;
                l.val.offset = static_cast<int32_t>(a_.loc);
            }
            return l;
        case kTokWord: return Word(i, l);
        case kTokEqEq: l.g = gEq; return l;
        case kTokNe: l.g = gNe; return l;
        case kTokGe: l.g = gGe; return l;
        case kTokLe: l.g = gLe; return l;
        case kTokShl: l.g = gShl; return l;
        case kTokShr: l.g = gShr; return l;
        case kTokPlus: l.g = gPlus; return l;
        case kTokMinus: l.g = gMinus; return l;
        case kTokStar: l.g = gStar; return l;
        case kTokSlash: l.g = gSlash; return l;
        case kTokPercent: l.g = gPct; return l;
        case kTokAmp: l.g = gAmp; return l;
        case kTokCaret: l.g = gCaret; return l;
        case kTokBang: l.g = gBang; return l;
        case kTokLt: l.g = gLt; return l;
        case kTokGt: l.g = gGt; return l;
        case kTokLParen: l.g = gLp; return l;
        case kTokRParen: l.g = gRp; return l;
        case kTokLBracket: l.g = gLb; return l;
        case kTokRBracket: l.g = gRb; return l;
        case kTokBar: l.g = gBar; return l;
        default: return l;  // every other token ends the expression
        }
    }

    Lexed Word(size_t i, Lexed& l) {
        const Token& t = a_.toks[i];
        if (cd_ && plat::IStartsWith(t.text, "RAM_BANK")) a_.ramBankSeen = true;
        // mnemox's operator words are all in the name store as operators or keywords, or as
        // mnemonics where the chip's instruction set has the same word (and, or, xor): any other
        // word is passed by without comparing it with each of them.
        NameEntry* known = cd_ ? nullptr : a_.NameOf(t);
        if (cd_ || (known && MayBeOperator(known->kind))) {
            for (const OpWord& w : cd_ ? std::span<const OpWord>(kCdebugOpWords) : std::span<const OpWord>(kOpWords)) {
                if (!a_.dialect.extensions && (w.g == gDefined || w.g == gHnib || w.g == gLnib)) continue;
                if (plat::IEquals(t.text, w.text)) {
                    l.g = w.g;
                    if (w.g == gDefined) Defined(i, l);
                    return l;
                }
            }
        }
        NameEntry* e = known ? known : a_.NameOf(t, true);
        if (!e) return l;
        switch (e->kind) {
        case kNameUndefined:
            // Evaluation goes on with the value 1; the statement is deferred to pass 2.
            a_.SetMsgNamed(kMsgUndefined, t.text);
            a_.lastLookup = e;
            l.g = gNumber;
            l.val.value = 1;
            return l;
        case kNameCodeLabel:
            a_.lastLookup = e;
            l.g = gLabel;
            l.entry = e;
            l.val = a_.LabelValue(e);
            if (cd_ && l.val.absolute()) {
                // A code label is relocatable even in an absolute section: the linker places the bank.
                l.val = ExprResult{};
                l.val.cls = kRelPlain;
                l.val.targetKind = kLabelSection;
                l.val.targetIndex = e->label.section;
                l.val.offset = static_cast<int32_t>(e->label.offset);
            }
            return l;
        case kNameKind100:
        case kNameKind800:
            a_.lastLookup = e;
            l.g = cd_ ? gData : gLabel;
            l.entry = e;
            l.val = a_.LabelValue(e);
            return l;
        case kNameConstData:
            if (!cd_) return l;
            [[fallthrough]];
        case kNameBit:
        case kNameByteData:
        case kNameWordData:
            a_.lastLookup = e;
            l.g = gData;
            l.entry = e;
            l.val = a_.LabelValue(e);
            return l;
        default:
            return l;  // keywords, mnemonics, registers, macros, text substitutions
        }
    }

    void Defined(size_t i, Lexed& l) {
        const Token& n = a_.toks[i + 1];
        if (n.kind == kTokEol) {
            a_.SetMsg(kMsgSyntax);
            return;  // DEFINED with value 0; the end of the line follows
        }
        if (n.kind != kTokWord) {
            l.g = gBad;
            return;
        }
        l.next = i + 2;
        const NameEntry* e = a_.NameOf(n);
        l.val.value = (e && e->kind != kNameUndefined) ? 1 : 0;
    }

    // 'c', and the escapes with a backslash; the token holds its quotes.
    bool CharConstant(size_t i, Lexed& l) {
        std::string_view s = a_.toks[i].text;
        if (s.size() < 3 || s.size() > 6 || s.back() != '\'') return false;
        auto sx = [](unsigned char c) { return static_cast<int32_t>(static_cast<int8_t>(c)); };
        if (s.size() == 3) {
            if (s[1] == '\\') {
                // '\'' reaches us as '\' and an unterminated ' token: the pair is the quote.
                const Token& n = a_.toks[i + 1];
                if (n.kind == kTokSString && n.text == "'" && n.blanks == 0) l.next = i + 2;
                l.val.value = 0x27;
                return true;
            }
            l.val.value = sx(static_cast<unsigned char>(s[1]));
            return true;
        }
        if (s[1] != '\\') return false;
        std::string_view body = s.substr(2, s.size() - 3);
        if (body.size() == 1) {
            switch (body[0]) {
            case '"': l.val.value = 0x22; return true;
            case '\'': l.val.value = 0x27; return true;
            case '?': l.val.value = 0x3F; return true;
            case '\\': l.val.value = 0x5C; return true;
            case 'a': l.val.value = 7; return true;
            case 'b': l.val.value = 8; return true;
            case 'f': l.val.value = 0x0C; return true;
            case 'n': l.val.value = 0x0A; return true;
            case 'r': l.val.value = 0x0D; return true;
            case 't': l.val.value = 9; return true;
            case 'v': l.val.value = 0x0B; return true;
            default: break;
            }
        }
        if (body[0] >= '0' && body[0] <= '7') {
            uint32_t v = 0;
            for (char c : body) {
                if (c < '0' || c > '7') return false;
                v = v * 8 + static_cast<uint32_t>(c - '0');
            }
            if (v > 0xFF) return false;
            l.val.value = static_cast<int32_t>(v);
            return true;
        }
        if (body[0] == 'x' && body.size() > 1) {
            uint32_t v = 0;
            for (char c : body.substr(1)) {
                int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (d < 0) return false;
                v = v * 16 + static_cast<uint32_t>(d);
            }
            l.val.value = static_cast<int32_t>(v & 0xFF);
            return true;
        }
        return false;
    }

    // ---- parser ----
    bool Push(int n) {
        depth_ += n;
        if (depth_ > kMaxStates) {
            overflow_ = true;
            return false;
        }
        return true;
    }

    int LevelOf(G g) const {
        if (a_.dialect.compilerOperators) {
            switch (g) {
            case gStar: case gSlash: case gPct: case gShl: case gShr: return 2;
            case gCaret: return 10;
            default: break;
            }
        }
        switch (g) {
        case gStar: case gSlash: case gPct: return 2;
        case gPlus: case gMinus: return 3;
        case gShl: case gShr: return 4;
        case gLt: case gGt: case gLe: case gGe: return 5;
        case gEq: case gNe: return 6;
        case gAmp: return 8;
        case gCaret: return 9;
        case gBar: return 10;
        default: return 0;
        }
    }
    // Messages 24 and 39 of the C-debug build replace one set earlier in the statement.
    void Fault(uint32_t code) {
        if (cd_) a_.msg = 0;
        a_.SetMsg(code);
    }

    bool Binary(int maxLevel, ExprResult& out) {
        if (!Unary(out)) return false;
        while (true) {
            G op = Peek().g;
            int level = LevelOf(op);
            if (level == 0 || level > maxLevel) return true;
            Take();
            if (!Push(2)) return false;
            ExprResult rhs;
            if (!Binary(level - 1, rhs)) return false;
            depth_ -= 2;
            out = Apply(op, out, rhs);
        }
    }

    // A bracketed index or address: '[' e ']'.
    bool Bracket(ExprResult& out) {
        if (Peek().g != gLb) return false;
        Take();
        if (!Push(1)) return false;
        if (!Binary(10, out)) return false;
        if (Peek().g != gRb) return false;
        Take();
        depth_ -= 1;
        return true;
    }

    // '[' e ']', and in the C-debug build an optional second '[' e ']' added to it; both must be
    // absolute.
    bool Brackets(ExprResult& out) {
        if (!Bracket(out)) return false;
        if (!out.absolute()) Fault(kMsgSyntax);
        if (cd_ && Peek().g == gLb) {
            ExprResult second;
            if (!Bracket(second)) return false;
            if (!second.absolute()) Fault(kMsgSyntax);
            out.value = Wrap(static_cast<int64_t>(out.value) + second.value);
        }
        return true;
    }

    bool Unary(ExprResult& out) {
        Lexed l = Peek();
        if (!Push(1)) return false;
        switch (l.g) {
        case gNumber:
        case gDefined:
        case gLabel:
            Take();
            out = l.val;
            break;
        case gLp:
            Take();
            if (!Binary(10, out)) return false;
            if (Peek().g != gRp) return false;
            Take();
            break;
        case gBang: {
            Take();
            ExprResult e;
            // The C-debug build's '!' takes the comparisons along; the compiler's a unary operand.
            bool ok = cd_ ? Binary(5, e) : a_.dialect.compilerOperators ? Unary(e) : Binary(6, e);
            if (!ok) return false;
            out = e;
            if (!e.absolute()) Fault(kMsgConstant);
            out.value = ~e.value;
            break;
        }
        case gMinus:
        case gPlus: {
            Take();
            ExprResult e;
            if (!Unary(e)) return false;
            out = e;
            if (l.g == gMinus) {
                if (!e.absolute()) Fault(kMsgConstant);
                out.value = Wrap(-static_cast<int64_t>(e.value));
            }
            break;
        }
        case gLow: case gMid: case gHigh: case gHnib: case gLnib: {
            Take();
            ExprResult e;
            if (!Unary(e)) return false;
            out = Part(l.g, e);
            break;
        }
        case gOffset: {
            Take();
            if (Peek().g == gLb) {
                ExprResult e;
                if (!Brackets(e)) return false;
                out = ExprResult{};
                out.value = e.value;
            } else if (Peek().g == gData) {
                out = Peek().val;
                const NameEntry* name = Peek().entry;
                Take();
                // A bit's offset counts bits: the byte that holds it is wanted.
                if ((cd_ || a_.dialect.compilerOperators) && name && name->kind == kNameBit) out.offset /= 8;
                if (Peek().g == gLb) {
                    ExprResult idx;
                    if (!Bracket(idx)) return false;
                    if (!idx.absolute()) Fault(kMsgSyntax);
                    out.value = Wrap(static_cast<int64_t>(out.value) + idx.value);
                }
            } else {
                ExprResult e;
                if (!Unary(e)) return false;
                if (e.cls != kRelAbs && e.cls != kRelPlain) Fault(kMsgSyntax);
                if (cd_) a_.offsetUsed = true;
                out = e;
            }
            break;
        }
        case gBank:
        case gRamBank: {
            Take();
            G n = Peek().g;
            if (n == gLb) {
                ExprResult e;
                if (!Brackets(e)) return false;
                out = ExprResult{};
                out.value = (e.value >> 8) & 0xFF;
            } else if ((n == gLabel && l.g == gBank) || n == gData) {
                const NameEntry* named = Peek().entry;
                ExprResult v = Peek().val;
                Take();
                out = v;
                out.value = (v.value >> 8) & 0xFF;
                // A name in an absolute data section has its bank now: no fix-up is left for it.
                if (!(n == gData && v.absolute())) out.cls = kRelBank;
                if (n == gLabel && v.absolute() && named) out = CodeBankOf(named);
                if (n == gData && Peek().g == gLb) {
                    ExprResult idx;
                    if (!Bracket(idx)) return false;
                    if (!idx.absolute()) Fault(kMsgSyntax);
                }
            } else if (n == gNumber && a_.dialect.compilerOperators && l.g == gBank) {
                out = Peek().val;
                Take();
                if (out.absolute()) {
                    out.value = (out.value >> 8) & 0xE0;
                    // With the extended operand set the bank is the page byte's top bits alone,
                    // the number the linker gives BANK of a label there.
                    if (a_.extendedOperands) out.value >>= 5;
                } else {
                    // '$' in a relocatable section: the bank of that place, as for a label.
                    out.cls = kRelBank;
                    out.value = (out.value >> 8) & 0xFF;
                }
            } else {
                return false;  // BANK (label), RAM_BANK label, and BANK 100h outside the C-debug build
            }
            break;
        }
        default:
            return false;  // a data name alone, an operator where an operand belongs, the end
        }
        depth_ -= 1;
        return true;
    }

    ExprResult Part(G g, const ExprResult& e) {
        ExprResult r = e;
        uint8_t from = kRelPlain, to = 0;
        int32_t v = e.value;
        switch (g) {
        case gLow: to = kRelLow; v = v & 0xFF; break;
        case gMid: to = kRelMid; v = (v >> 4) & 0xFF; break;
        case gHigh: to = kRelHigh; v = (v >> 8) & 0xFF; break;
        case gHnib: to = kRelHighNibble; v = (v >> 4) & 0xF; break;
        case gLnib: to = kRelLowNibble; v = v & 0xF; break;
        default: break;
        }
        if (e.absolute()) {
            r.value = v;
        } else if (e.cls == from) {
            r.cls = to;
        } else if (e.cls != to) {
            Fault(kMsgSyntax);
        }
        return r;
    }

    ExprResult Apply(G op, const ExprResult& a, const ExprResult& b) {
        ExprResult r = a;
        if (op == gPlus) {
            if (a.absolute() && b.absolute()) {
                r.value = Wrap(static_cast<int64_t>(a.value) + b.value);
            } else if (a.absolute() && b.cls == kRelPlain) {
                r = b;
                r.offset = Wrap(static_cast<int64_t>(b.offset) + a.value);
            } else if (a.cls == kRelPlain && b.absolute()) {
                r.offset = Wrap(static_cast<int64_t>(a.offset) + b.value);
            } else {
                Fault(kMsgSyntax);
            }
            return r;
        }
        if (op == gMinus) {
            if (a.absolute() && b.absolute()) {
                r.value = Wrap(static_cast<int64_t>(a.value) - b.value);
            } else if (a.cls == kRelPlain && b.absolute()) {
                r.offset = Wrap(static_cast<int64_t>(a.offset) - b.value);
            } else if (a.cls == kRelPlain && b.cls == kRelPlain && a.targetKind == b.targetKind &&
                       a.targetIndex == b.targetIndex) {
                if (a.offset < 0 || b.offset < 0) Fault(kMsgSyntax);
                r = ExprResult{};
                r.value = Wrap(static_cast<int64_t>(a.offset) + a.value - b.offset - b.value);
            } else {
                Fault(kMsgSyntax);
            }
            return r;
        }
        if (!a.absolute() || !b.absolute()) {
            Fault(kMsgConstant);
            return r;
        }
        int32_t x = a.value, y = b.value;
        int32_t v = 0;
        switch (op) {
        case gStar: v = Wrap(static_cast<int64_t>(x) * y); break;
        case gSlash:
        case gPct:
            if (y == 0) {
                Fault(kMsgConstant);
                v = 0;
            } else if (x == INT32_MIN && y == -1) {
                v = op == gSlash ? INT32_MIN : 0;
            } else {
                v = op == gSlash ? x / y : x % y;
            }
            break;
        case gShl: v = static_cast<int32_t>(static_cast<uint32_t>(x) << (static_cast<uint32_t>(y) & 31)); break;
        case gShr: v = x >> (static_cast<uint32_t>(y) & 31); break;
        case gEq: v = x == y; break;
        case gNe: v = x != y; break;
        case gGt: v = x > y; break;
        case gGe: v = x >= y; break;
        case gLt: v = x < y; break;
        case gLe: v = x <= y; break;
        case gAmp: v = x & y; break;
        case gBar: v = x | y; break;
        case gCaret: v = x ^ y; break;
        default: break;
        }
        r = ExprResult{};
        r.value = v;
        return r;
    }

    Asm& a_;
    uint8_t term_;
    size_t pos_;
    Lexed la_;
    bool have_ = false;
    int paren_ = 0;
    int bracket_ = 0;
    int depth_ = 1;
    bool overflow_ = false;
    bool cd_;
};

// Out of line: the fast paths of Evaluate keep a small frame.
[[gnu::noinline]] int Parse(Asm& a, uint8_t terminator) {
    Parser p(a, terminator);
    return p.Run();
}

// A name alone before the token that ends it: the parser's first look at it gives the value.
[[gnu::noinline]] int NameAlone(Asm& a, const Token& t, uint8_t terminator) {
    NameEntry* e = a.NameOf(t);
    if (e && MayBeOperator(e->kind)) return Parse(a, terminator);
    if (!e) e = a.NameOf(t, true);
    if (!e) return 1;
    switch (e->kind) {
    case kNameUndefined:
        // Evaluation goes on with the value 1; the statement is deferred to pass 2.
        a.SetMsgNamed(kMsgUndefined, t.text);
        a.lastLookup = e;
        a.er = ExprResult{};
        a.er.value = 1;
        ++a.cur;
        return 0;
    case kNameCodeLabel:
    case kNameKind100:
    case kNameKind800:
        a.lastLookup = e;
        a.er = LabelValueOf(e);
        ++a.cur;
        return 0;
    case kNameBit:
    case kNameByteData:
    case kNameWordData:
        a.lastLookup = e;  // a data name alone begins no expression
        return 1;
    default:
        return 1;  // named constant data, keywords, mnemonics, registers, macros, texts
    }
}

// Two words before the token that ends them: BANK and the name of a routine or variable (the
// program bank of a callee, the RAM bank of a variable) is valued here as the parser would.
[[gnu::noinline]] int BankOfName(Asm& a, const Token& t, uint8_t terminator) {
    const NameEntry* op = a.NameOf(t);
    if (!op || op->kind != kNameOperator || op->number != kwBank || t.text.size() != 4) return Parse(a, terminator);
    const Token& n = a.toks[a.cur + 1];
    NameEntry* e = a.NameOf(n);
    if (e && MayBeOperator(e->kind)) return Parse(a, terminator);
    if (!e) e = a.NameOf(n, true);
    if (!e) return Parse(a, terminator);
    bool data = false;
    switch (e->kind) {
    case kNameCodeLabel:
    case kNameKind100:
    case kNameKind800:
        break;
    case kNameBit:
    case kNameByteData:
    case kNameWordData:
        data = true;
        break;
    default:
        return Parse(a, terminator);  // an undefined name, a constant, ...: the parser's messages
    }
    a.lastLookup = e;
    ExprResult r = LabelValueOf(e);
    r.value = (r.value >> 8) & 0xFF;
    // A code label in an absolute section has only its address in the bank here: the bank is the
    // section's, which its ROMBANK line gives the linker.
    if (!data && r.absolute()) r = CodeBankOf(e);
    // A name in an absolute data section has its bank now: no fix-up is left for it.
    if (!(data && r.absolute())) r.cls = kRelBank;
    a.er = r;
    a.cur += 2;
    return 0;
}

} // namespace

int Asm::Evaluate(uint8_t terminator) {
    const Token& t = toks[cur];
    // The terminator in front, or a token that no expression begins with: no expression (the
    // parser says the same).
    if (t.kind == terminator || !CanBeginExpression(t.kind)) return 1;
    if (t.kind == kTokNumber) {
        // The commonest operand, a number before the token that ends it, needs no parser; nor
        // does the sum or difference of two numbers.
        const uint8_t next = toks[cur + 1].kind;
        if (EndsOperand(next, terminator)) {
            er = ExprResult{};
            er.value = static_cast<int32_t>(t.value);
            ++cur;
            return 0;
        }
        if ((next == kTokPlus || next == kTokMinus) && toks[cur + 2].kind == kTokNumber &&
            terminator != kTokNumber && EndsOperand(toks[cur + 3].kind, terminator)) {
            const int64_t x = static_cast<int32_t>(t.value);
            const int64_t y = static_cast<int32_t>(toks[cur + 2].value);
            er = ExprResult{};
            er.value = Wrap(next == kTokPlus ? x + y : x - y);
            cur += 3;
            return 0;
        }
    } else if (t.kind == kTokWord && !cdebug) {
        // (The C-debug build has words of its own: it always goes through the parser.)
        const uint8_t next = toks[cur + 1].kind;
        if (EndsOperand(next, terminator)) return NameAlone(*this, t, terminator);
        if (next == kTokWord && terminator != kTokWord && EndsOperand(toks[cur + 2].kind, terminator))
            return BankOfName(*this, t, terminator);
    }
    return Parse(*this, terminator);
}

} // namespace mnemox
