// Instruction encoding: the operands of a statement are matched against the instruction forms of
// the chip format file; the value of the last operand goes into the code words through its bit
// fields, or becomes a fix-up when only the linker knows it.
#include <cstdio>

#include "mnemox/assembler.h"

namespace mnemox {

namespace {

bool InRamRange(const MachineDesc& m, uint32_t v) {
    for (const RamRange& r : m.ram) {
        if (v >= r.start && v <= r.end) return true;
    }
    return false;
}

struct Pending {
    Pending() {}  // (id and r are written before they are read: only when set)
    bool set = false;
    uint32_t id;
    union {
        ExprResult r;
    };
};

class Encoder {
public:
    Encoder(Asm& a, bool pass1) : a_(a), pass1_(pass1), toks_(a.toks.data()) {}

    void Run(NameEntry* mn) {
        const size_t start = a_.cur + 1;
        const uint32_t entryMsg = a_.msg;
        // Each form starts from the statement's message as it came: mostly none, and no name to
        // copy back for each form.
        const Form* matched =
            a_.msgName.empty() ? TryForms(mn->forms, start, entryMsg) : TryFormsNamed(mn->forms, start, entryMsg);
        if (!matched) {
            NoMatch(mn);
        } else {
            Matched(mn, *matched);
        }
        // An undefined name in a data section is neither deferred nor reported.
        if (!a_.IsCode() && a_.msg == kMsgUndefined) a_.msg = 0;
    }

private:
    // The cursor never passes the end token: every step over a token is over one of a kind that
    // the end token is not, and the evaluator stops on the end token.
    const Token& T(size_t i) const { return toks_[i]; }

    // Evaluate, with its commonest operand done here: a number before a token that ends it (the
    // end of the line, ',', ':', '.' or the terminator).
    int Eval(uint8_t term) {
        const Token& t = toks_[a_.cur];
        if (t.kind == kTokNumber && term != kTokNumber) {
            const uint8_t next = toks_[a_.cur + 1].kind;
            constexpr uint64_t kEnds = (uint64_t{1} << kTokEol) | (uint64_t{1} << kTokComma) |
                                       (uint64_t{1} << kTokColon) | (uint64_t{1} << kTokDot);
            if (next == term || (next < 64 && ((kEnds >> next) & 1))) {
                a_.er = ExprResult{};
                a_.er.value = static_cast<int32_t>(t.value);
                ++a_.cur;
                return 0;
            }
        }
        return a_.Evaluate(term);
    }

    const Form* TryForms(const Form* f, size_t start, uint32_t entryMsg) {
        for (; f; f = f->next) {
            a_.cur = start;
            a_.msg = entryMsg;
            if (!a_.msgName.empty()) a_.msgName.clear();
            pending_.set = false;  // (its other fields are read only when it is set)
            if (Match(*f)) return f;
        }
        return nullptr;
    }

    [[gnu::noinline]] const Form* TryFormsNamed(const Form* f, size_t start, uint32_t entryMsg) {
        const std::string entryName = a_.msgName;
        for (; f; f = f->next) {
            a_.cur = start;
            a_.msg = entryMsg;
            a_.msgName = entryName;
            pending_.set = false;
            if (Match(*f)) return f;
        }
        return nullptr;
    }

    bool Match(const Form& f) {
        for (const PatternItem& it : f.items) {
            switch (it.kind) {
            case kItemWord: {
                const Token& t = T(a_.cur);
                if (t.kind != kTokWord || a_.NameOf(t) != it.entry) return false;
                ++a_.cur;
                break;
            }
            case kItemNumber:
                // No token is read for a fixed number: the rest of the form counts as matched.
                return true;
            case kItemOperand: {
                const OperandDesc& d = *a_.chip.operands[it.value];
                lastOp_ = &d;
                switch (it.cls) {
                case 1:
                case 3:
                    if (!Value(d, it.value, it.term)) return false;
                    break;
                case 5:
                    if (!Bit(d, it.value, it.term)) return false;
                    break;
                case 7:
                    if (!Byte(d, it.value)) return false;
                    break;
                case 2:
                case 4:
                case 6:
                    return true;  // nothing is read; the form counts as matched from here
                default:
                    a_.Fatal(kStrInternal);
                }
                break;
            }
            default:
                if (T(a_.cur).kind != it.kind) return false;
                ++a_.cur;
            }
        }
        return true;
    }

    bool Relocatable(uint32_t id, const ExprResult& r) {
        // (The C-debug build leaves every displacement to the linker.)
        if (!a_.cdebug && (r.offset < 0 || static_cast<int64_t>(r.offset) + r.value < 0)) {
            a_.SetMsg(kMsgSyntax);
        } else {
            pending_.set = true;
            pending_.id = id;
            pending_.r = r;
        }
        return true;
    }

    bool Value(const OperandDesc& d, uint32_t id, uint8_t term) {
        if (a_.cdebug) a_.ramBankSeen = false;
        const uint8_t k = T(a_.cur).kind;
        if (k == term || !Asm::CanBeginExpression(k)) return false;  // (as Evaluate would answer)
        if (Eval(term) == 1) return false;
        // The C-debug build's operand may end on '.': an absolute one passes over it and a
        // number after it.
        bool dot = a_.cdebug && T(a_.cur).kind == kTokDot;
        if (T(a_.cur).kind != term && !dot) return false;
        if (a_.cdebug && pass1_ && a_.ramBankSeen) a_.BankFixupHere();
        // (The result is read field by field: it was just stored that way.)
        const bool absolute = a_.er.absolute();
        if (dot && absolute) {
            ++a_.cur;
            if (T(a_.cur).kind == kTokNumber) ++a_.cur;
        }
        if (!absolute) return Relocatable(id, a_.er);
        uint32_t v = static_cast<uint32_t>(a_.er.value);
        uint32_t v16 = v & 0xFFFF;
        if (v16 < d.min || v16 > d.max) {
            if (d.cls == 3 && a_.cdebug) {
                v &= d.max;
            } else if (d.cls == 3) {
                uint32_t low = v & 0xFF;
                if (low > d.max) {
                    // Sent at once: not counted, not listed.
                    char line[64];
                    std::snprintf(line, sizeof line, " %u : value %xh out of range\n", a_.stmtLine, low);
                    a_.Send("Warning(A0034) " + a_.stmtFile + line);
                }
                v &= d.max;
            } else {
                a_.SetMsg(kMsgRange);
            }
        }
        value_ = v;
        return true;
    }

    // An optional [index] after a data name: false when it is there but faulty (message 24).
    bool Index(int32_t& idx) {
        idx = 0;
        if (T(a_.cur).kind != kTokLBracket) return true;
        ++a_.cur;
        if (Eval(kTokRBracket) == 1 || !a_.er.absolute() || T(a_.cur).kind != kTokRBracket) {
            a_.SetMsg(kMsgSyntax);
            if (T(a_.cur).kind == kTokRBracket) ++a_.cur;
            return false;
        }
        idx = a_.er.value;
        ++a_.cur;
        return true;
    }

    // The address of a data name as an absolute value or, relocatable, as the pending fix-up.
    void NameAddress(NameEntry* e, uint32_t id, uint32_t scale, int32_t extra) {
        if (e->subkind == 2) {
            value_ = (e->label.offset + e->label.base) * scale + static_cast<uint32_t>(extra);
            return;
        }
        ExprResult r;
        r.cls = kRelPlain;
        r.targetKind = e->label.kind;
        r.targetIndex = e->label.section;
        r.offset = static_cast<int32_t>(e->label.offset * scale);
        r.value = extra;
        pending_.set = true;
        pending_.id = id;
        pending_.r = r;
    }

    bool Bit(const OperandDesc& d, uint32_t id, uint8_t term) {
        const Token& t = T(a_.cur);
        if (t.kind == kTokWord) {
            NameEntry* e = a_.NameOf(t);
            if (e && e->kind == kNameBit) {
                ++a_.cur;
                if (e->subkind == 2) {
                    // A bit name's offset is a bit address, its base a byte address: the base is
                    // counted in bits too (as the linker does for bit symbols), not added as it is.
                    value_ = e->label.base * 8 + e->label.offset;
                } else {
                    NameAddress(e, id, 1, 0);
                }
                return true;
            }
            if (!e || e->kind != kNameByteData) return false;
            ++a_.cur;
            int32_t idx = 0;
            Index(idx);
            if (T(a_.cur).kind != kTokDot) return false;
            ++a_.cur;
            if (Eval(term) == 1 || T(a_.cur).kind != term) return false;
            int32_t bit = a_.er.value;
            if (bit > 7) {
                a_.SetMsg(kMsgSyntax);
                bit = 7;
            }
            NameAddress(e, id, 8, idx * 8 + bit);
            return true;
        }
        if (t.kind != kTokLBracket) return false;
        ++a_.cur;
        if (Eval(kTokRBracket) == 1 || T(a_.cur).kind != kTokRBracket) return false;
        const bool absolute = a_.er.absolute();
        uint32_t v = (static_cast<uint32_t>(a_.er.value) & 0xFFFF) * 8;
        ++a_.cur;
        if (T(a_.cur).kind != kTokDot) return false;
        ++a_.cur;
        if (!absolute) a_.SetMsg(kMsgSyntax);
        if (Eval(term) == 1 || T(a_.cur).kind != term) return false;
        int32_t bit = a_.er.value;
        if (bit > 7) {
            a_.SetMsg(kMsgRange);
            bit = 7;
        }
        v |= static_cast<uint32_t>(bit);
        if (a_.msg == 0 && (v < d.min || v > d.max)) {
            // The RAM ranges hold byte addresses: the byte of the bit is compared with them.
            a_.SetMsg(InRamRange(a_.chip.machine, v / 8) ? kMsgNotDirect : kMsgRange);
        }
        value_ = v;
        return true;
    }

    bool Byte(const OperandDesc& d, uint32_t id) {
        const Token& t = T(a_.cur);
        if (t.kind == kTokWord) {
            NameEntry* e = a_.NameOf(t);
            // (The C-debug build also reads named constant data as bytes.)
            if (!e || !(e->kind == kNameByteData || (a_.cdebug && e->kind == kNameConstData))) return false;
            ++a_.cur;
            int32_t idx = 0;
            Index(idx);
            NameAddress(e, id, 1, idx);
            return T(a_.cur).kind != kTokDot;
        }
        if (t.kind != kTokLBracket) return false;
        ++a_.cur;
        if (Eval(kTokRBracket) == 1 || T(a_.cur).kind != kTokRBracket) return false;
        ++a_.cur;
        if (!a_.er.absolute()) {
            a_.SetMsg(kMsgSyntax);
            return false;
        }
        uint32_t v = static_cast<uint32_t>(a_.er.value) & 0xFFFF;
        if (a_.msg == 0 && (v < d.min || v > d.max)) {
            // (The C-debug build has no "Cannot be addressed directly".)
            a_.SetMsg(InRamRange(a_.chip.machine, v) && !a_.cdebug ? kMsgNotDirect : kMsgRange);
        }
        if (T(a_.cur).kind == kTokLBracket && (a_.cdebug || a_.dialect.compilerOperators)) {
            // "[address][index]": an absolute index is added after the range check. The C
            // compilers write it for the upper bytes of a variable at a register's address.
            ++a_.cur;
            if (Eval(kTokRBracket) == 1 || T(a_.cur).kind != kTokRBracket) return false;
            if (a_.er.absolute()) v += static_cast<uint32_t>(a_.er.value);
            ++a_.cur;
        }
        value_ = v;
        return T(a_.cur).kind != kTokDot;
    }

    void NoMatch(NameEntry* mn) {
        if (a_.dummyMode) return;
        if (pass1_) {
            // Redone in pass 2; placeholders keep the location of what follows.
            a_.SetMsg(kMsgRedo);
            if (!a_.IsCode()) {
                a_.EmitByte(0);
                a_.EmitByte(0);
            } else if (mn->forms) {
                for (int w = 0; w < mn->forms->words; ++w) a_.EmitWord(mn->forms->templ[static_cast<size_t>(w)]);
            }
        } else {
            a_.SetMsg(kMsgSyntax);
            a_.codeFlag = 'E';
            if (!a_.IsCode()) {
                a_.code.SetBytes(true);
                a_.AddListValue(0);
                a_.AddListValue(0);
            } else {
                a_.AddListValue(0);
            }
        }
    }

    void Matched(NameEntry* mn, const Form& f) {
        if (mn == a_.chip.callMnemonic && pass1_ && a_.procOpen && a_.lastLookup) {
            CallList& c = a_.tables.CallListOf(a_.procSection);
            c.callees.push_back({a_.lastLookup, {}});
            a_.tables.names.Add(a_.lastLookup);
        }
        a_.lastLookup = nullptr;
        std::array<uint16_t, 4> words = f.templ;
        if (lastOp_ && !pending_.set && a_.msg == 0) {
            const OperandDesc& d = *lastOp_;
            uint32_t v = value_ & d.checkMask;
            // (The C-debug build checks only while matching.)
            if (!a_.cdebug && (v < d.min || v > d.max)) a_.SetMsg(kMsgRange);
            for (const BitField& b : d.fields) {
                uint32_t bits = ((value_ & b.sourceMask) << b.left) >> b.right;
                words[b.index] = static_cast<uint16_t>(words[b.index] | bits);
            }
        }
        if (a_.dummyMode) return;  // a dummy procedure's code is not kept
        uint32_t at = a_.loc;
        a_.EmitWord(words[0]);  // (a form has one to four words)
        for (size_t w = 1; w < f.words; ++w) a_.EmitWord(words[w]);
        if (pending_.set && a_.msg == 0) a_.EmitFixup(pending_.id, ExtractionOf(pending_.r.cls), pending_.r, at);
    }

    Asm& a_;
    bool pass1_;
    const Token* toks_;  // the statement's tokens (not changed while it is encoded)
    uint32_t value_ = 0;  // kept across the forms tried
    const OperandDesc* lastOp_ = nullptr;  // the operand tried last (kept across the forms tried)
    Pending pending_;
};

} // namespace

void Asm::EncodeInstruction(NameEntry* mnemonic, bool pass1) {
    Encoder e(*this, pass1);
    e.Run(mnemonic);
}

} // namespace mnemox
