// Bank-switch optimisation.
//
// The compiler surrounds a call with "MOV A,<bank>; MOV [BP],A" (or "CLR [BP]") before it and the
// same for the caller's bank after it. The words of each code section are classified; a call whose
// select sequences lie between it and the neighbouring calls (no jump in between) is edited by
// where the callee lies. Removed or added words shift everything after them in the section: the
// fix-ups, the references into the section, its publics, line and debug entries follow, and so do
// the members folded behind it in its group.
#include "bankedit.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "allocate.h"
#include "combine.h"
#include "lookups.h"
#include "platform/text.h"

namespace binder {
namespace {

enum Class : uint8_t { kOther0 = 0, kClrBp = 1, kMovA = 2, kMovBp = 3, kCall = 4, kJump = 5, kOther = 6 };
// kLengthen: bit 15 set and the bank word inserted after it; kShorten: bit 15 cleared (both keep
// the word's fix-up).
enum Action : uint8_t { kKeep = 0, kDelete = 1, kReplace = 2, kLengthen = 5, kShorten = 7 };

bool Matches(const InstructionEntry& pattern, uint16_t word) { return pattern.mask != 0 && word == pattern.bits; }

// The compilers' delay helpers count their cycles with the bank pointer as the call leaves it: in
// a C-debug link every bank bit the chip has is written around their calls, and in a link of
// objects from the "ECC" compiler their selects stay on a chip of more than one bank.
bool IsDelayHelper(const LinkState& ls, const std::string& name) {
    if (!ls.cLink()) return false;
    return plat::IStartsWith(name, "__DELAY") || plat::IStartsWith(name, "_builtin_varnel_delay");
}
bool IsEccDelayHelper(const LinkState& ls, const std::string& name) {
    return !ls.cLink() && plat::IStartsWith(ls.programTranslator, "ECC") && plat::IStartsWith(name, "__DELAY");
}

class SectionEdit {
public:
    using References = std::unordered_map<const Section*, std::vector<Fixup*>>;

    // `pieces`: the section's data pieces in offset order, one after the other from offset 0,
    // each of whole words; their words are edited as one.
    SectionEdit(LinkState& ls, Module& m, Section& s, std::vector<DataPiece*> pieces, const References& refs)
        : ls_(ls), m_(m), s_(s), pieces_(std::move(pieces)), refs_(refs) {
        w_ = ls.BytesPerWordOr1();
        for (const DataPiece* p : pieces_) {
            size_t n = p->bytes.size() / w_;
            for (size_t i = 0; i < n; ++i)
                words_.push_back(static_cast<uint16_t>(p->bytes[i * w_] | (w_ > 1 ? p->bytes[i * w_ + 1] << 8 : 0)));
        }
        size_t n = words_.size();
        cls_.assign(n, kOther);
        extension_.assign(n, 0);
        ClearPlan();
        extended_ = (ls.flags2 & kFlag2ExtendedOperands) != 0;
        bankPointer_ = extended_ ? 11 : 4;
        Classify();
    }

    Section& section() { return s_; }
    Module& module() { return m_; }

    void ClearPlan() {
        size_t n = words_.size();
        action_.assign(n, kKeep);
        word_.assign(n, 0);
        insert_.assign(n, 0);
        planned_.assign(n, 0);
        used_.assign(n, 0);
    }
    CallEditPlan SavePlan() const { return CallEditPlan{action_, word_, insert_, planned_, used_}; }
    void LoadPlan(const CallEditPlan& p) {
        if (p.action.size() != words_.size()) return;
        action_ = p.action;
        word_ = p.word;
        insert_ = p.insert;
        planned_ = p.planned;
        used_ = p.used;
    }

    // Plans the calls not planned yet, with the section in `callerBank` and the banks its callees
    // have now. Without `grow` no call gets more words than the compiler wrote.
    void PlanCalls(uint16_t callerBank, bool grow) {
        if (callerBank == kBankUnassigned || plat::IStartsWith(s_.translator, "QASM")) return;
        for (size_t k = 0; k < cls_.size(); ++k)
            if (cls_[k] == kCall && !planned_[k]) PlanCall(k, callerBank, grow);
    }

    // Words the planned edits add (negative: remove).
    int32_t Change() const {
        int32_t change = 0;
        for (size_t i = 0; i < action_.size(); ++i) {
            if (action_[i] == kDelete) --change;
            if (action_[i] == kLengthen) ++change;
            if (insert_[i] != 0) ++change;
        }
        return change;
    }
    bool Edited() const {
        for (size_t i = 0; i < action_.size(); ++i)
            if (action_[i] != kKeep || insert_[i] != 0) return true;
        return false;
    }

private:
    void Classify() {
        const StandardPatterns& pt = ls_.instructions.patterns();
        for (size_t i = 0; i < words_.size();) {
            uint16_t w = words_[i];
            if (Matches(pt.jmp, w)) cls_[i] = kJump;
            else if (Matches(pt.clrBankPointer, w)) cls_[i] = kClrBp;
            else if (Matches(pt.call, w)) cls_[i] = kCall;
            else if (i + 1 < words_.size() &&
                     (Matches(pt.movAImmediate, w) || (pt.movARam.mask != 0 && (w & pt.movARam.mask) == pt.movARam.bits)) &&
                     Matches(pt.movBankPointer, words_[i + 1])) {
                cls_[i] = kMovA;
                cls_[i + 1] = kMovBp;
                i += 2;
                continue;
            } else {
                cls_[i] = Matches(pt.nop, w) ? kOther0 : kOther;
            }
            ++i;
        }
    }

    // The fix-up whose word is `index` (its position names the word's first byte).
    Fixup* FixupAt(size_t index) {
        if (fixupAt_.empty() && !words_.empty()) {
            fixupAt_.assign(words_.size(), nullptr);
            for (const DataPiece* p : pieces_)
                for (const auto& f : p->fixups) {
                    if (f->position < p->offset) continue;
                    size_t at = f->position / w_;
                    if (at < fixupAt_.size() && !fixupAt_[at]) fixupAt_[at] = f.get();
                }
        }
        return index < fixupAt_.size() ? fixupAt_[index] : nullptr;
    }

    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Whether the restore after a call of the const-read routine has to cover the banks of the
    // return table it jumps into.
    bool ConstReadRestore() const {
        return !extended_ && ls_.cLink() && (ls_.flags2 & kFlag2CromPresent) && !(ls_.flags & kFlagTabrd) &&
               ls_.returnTable.words != 0;
    }

    // Bits b1 < b2 < b3 ordered by the callee's value c, so that writing them one by one in the
    // order given never passes through a bank that is neither the old nor the new one's neighbour
    // on the way (the first written bit is one c has).
    static std::vector<uint32_t> Ordered(uint32_t c, const std::vector<uint32_t>& bits) {
        if (bits.size() == 2) {
            if ((c >> bits[0]) & 1) return {bits[0], bits[1]};
            return {bits[1], bits[0]};
        }
        if (bits.size() == 3) {
            bool one = (c >> bits[0]) & 1, two = (c >> bits[1]) & 1;
            if (one && two) return {bits[0], bits[1], bits[2]};
            if (one) return {bits[0], bits[2], bits[1]};
            if (two) return {bits[1], bits[2], bits[0]};
            return {bits[2], bits[1], bits[0]};
        }
        return bits;
    }

    // The bits in which two bank values differ, lowest first.
    static std::vector<uint32_t> DifferingBits(uint32_t a, uint32_t b) {
        std::vector<uint32_t> bits;
        int count = DifferingBitCount(a, b);
        for (int at = LowestDifferingBit(static_cast<uint8_t>(a), static_cast<uint8_t>(b)); at < 8 && count > 0;
             at = NextDifferingBit(static_cast<uint8_t>(a), static_cast<uint8_t>(b), at + 1), --count)
            bits.push_back(static_cast<uint32_t>(at));
        return bits;
    }

    void PlanCall(size_t k, uint16_t callerBank, bool grow) {
        Fixup* f = FixupAt(k);
        if (!f || !f->target) return;
        // The selects before the call: after the previous call or jump.
        size_t bf = kNone, bs = kNone, af = kNone, as = kNone;
        for (size_t j = k; j-- > 0;) {
            if (cls_[j] == kCall || cls_[j] == kJump) break;
            if (cls_[j] == kClrBp) {
                bf = j;
                break;
            }
            if (cls_[j] == kMovBp) {
                if (j > 0 && cls_[j - 1] == kMovA) bf = j - 1, bs = j;
                break;
            }
        }
        // The restore after it: the first write of the bank pointer (a CLR there restores bank 0
        // and leaves the selects of a later call alone).
        for (size_t j = k + 1; j < cls_.size(); ++j) {
            if (cls_[j] == kCall || cls_[j] == kJump || cls_[j] == kClrBp) break;
            if (cls_[j] == kMovBp) {
                if (cls_[j - 1] == kMovA && j - 1 > k) af = j - 1, as = j;
                break;
            }
        }
        // A select that a call or jump follows at once is that one's own (code that selects the
        // bank before every call and jump and restores nothing), never this call's restore.
        for (size_t j = as == kNone ? cls_.size() : as + 1; j < cls_.size() && cls_[j] != kOther; ++j) {
            if (cls_[j] == kCall || cls_[j] == kJump) af = as = kNone;
            if (cls_[j] != kOther0) break;
        }
        if (bf == kNone || af == kNone) return;
        if (Taken(bf) || Taken(bs) || Taken(af) || Taken(as)) return;
        const Section* callee = LeaderOf(ls_, f->target);
        if (!callee || callee->bank == kBankUnassigned) return;
        const bool constRead = f->target == ls_.translateSection || callee == ls_.translateSection;
        // The restore after the const-read routine depends on where its table lies: planned once
        // the table has its bank.
        if (constRead && ConstReadRestore() && ls_.returnTable.leaders.front().section->bank == kBankUnassigned) return;
        uint32_t banks = RomBankCount(ls_);
        uint32_t cv = Value(callee->bank), sv = Value(callerBank);
        uint32_t diff = (cv ^ sv) & 0xFF;
        std::vector<uint32_t> bits = DifferingBits(cv, sv);
        size_t u = bits.size();
        if (IsDelayHelper(ls_, LocalSectionName(*callee))) {
            u = banks <= 1 ? 0 : banks == 2 ? 1 : banks <= 4 ? 2 : 3;
            uint32_t first = extended_ ? 0 : 5;
            bits = {first, first + 1, first + 2};
            bits.resize(u);
        }
        const bool eccDelay = IsEccDelayHelper(ls_, LocalSectionName(*callee));
        if (eccDelay) u = banks > 1 ? 2 : 0;
        bool level2 = ls_.optimizeLevel() >= 2;
        // Three bit instructions need a word more each side: left for a plan that may grow.
        if (u == 3 && level2 && ls_.cLink() && !grow) return;
        planned_[k] = 1;
        // A NOP that follows each select goes in any case.
        if (bs != kNone && as != kNone) {
            if (bs + 1 < cls_.size() && cls_[bs + 1] == kOther0 && bs + 1 != k) Mark(bs + 1, kDelete);
            if (as + 1 < cls_.size() && cls_[as + 1] == kOther0) Mark(as + 1, kDelete);
        }
        if (u == 0) {
            for (size_t n : {bf, bs, af, as}) Mark(n, kDelete);
        } else if (u == 1 && level2) {
            uint16_t before = BitWord(cv, bits[0]), after = BitWord(sv, bits[0]);
            if (before != 0 && after != 0) {  // else the chip has no bit instruction to write
                Replace(bf, before);
                Mark(bs, kDelete);
                Replace(af, after);
                Mark(as, kDelete);
            }
        } else if (u == 2 && level2 && !eccDelay) {
            std::vector<uint32_t> xy = Ordered(cv, bits);
            uint16_t b1 = BitWord(cv, xy[1]), b2 = BitWord(cv, xy[0]), a1 = BitWord(sv, xy[0]), a2 = BitWord(sv, xy[1]);
            if (b1 != 0 && b2 != 0 && a1 != 0 && a2 != 0) {
                if (bs != kNone && cls_[bf] != kClrBp) {
                    Replace(bf, b1);
                    Replace(bs, b2);
                }
                Replace(af, a1);
                Replace(as, a2);
            }
        } else if (u == 3 && level2 && ls_.cLink() && grow && as != kNone) {
            // Three bit instructions each side: one word more than the select pair.
            std::vector<uint32_t> pqr = Ordered(cv, bits);
            uint16_t bp = BitWord(cv, pqr[0]), bq = BitWord(cv, pqr[1]), br = BitWord(cv, pqr[2]);
            uint16_t ap = BitWord(sv, pqr[0]), aq = BitWord(sv, pqr[1]), ar = BitWord(sv, pqr[2]);
            if (bp != 0 && bq != 0 && br != 0 && ap != 0 && aq != 0 && ar != 0) {
                if (bs != kNone && cls_[bf] != kClrBp) {
                    Replace(bf, br);
                    Replace(bs, bq);
                    insert_[bs] = bp;
                }
                Replace(af, ap);
                Replace(as, aq);
                insert_[as] = ar;
            }
        }
        if (constRead) PlanConstReadRestore(diff, sv, af, as, grow);
        for (size_t n : {bf, bs, af, as})
            if (n != kNone) used_[n] = 1;
    }

    // The const-read routine leaves the bank pointer at the bank of the return table it jumped
    // into: the restore after its call writes every bit in which one of the table's banks differs
    // from the caller's, or stays as the compiler wrote it.
    void PlanConstReadRestore(uint32_t diff, uint32_t sv, size_t af, size_t as, bool grow) {
        if (!ConstReadRestore() || as == kNone) return;
        const Section* table = ls_.returnTable.leaders.front().section;
        if (table->bank == kBankUnassigned) return;
        uint64_t bankBytes = uint64_t{w_} * 8192;
        uint32_t b0 = table->bank;
        uint32_t b1 = static_cast<uint32_t>((bankBytes * b0 + table->length + table->start) / bankBytes);
        uint32_t m = diff;
        for (uint32_t b = b0; b <= b1; ++b) m |= (Value(b) ^ sv) & 0xFF;
        if (m == diff) return;
        std::vector<uint32_t> bits = DifferingBits(m, 0);
        action_[af] = action_[as] = kKeep;
        insert_[as] = 0;
        if (bits.size() == 1) {
            Replace(af, BitWord(sv, bits[0]));
            if (action_[af] == kReplace) Mark(as, kDelete);
        } else if (bits.size() == 2) {
            std::vector<uint32_t> xy = Ordered(sv, bits);
            uint16_t first = BitWord(sv, xy[1]), second = BitWord(sv, xy[0]);
            if (first == 0 || second == 0) return;
            Replace(af, first);
            Replace(as, second);
        } else if (bits.size() == 3 && grow) {
            std::vector<uint32_t> pqr = Ordered(sv, bits);
            uint16_t r = BitWord(sv, pqr[2]), q = BitWord(sv, pqr[1]), p = BitWord(sv, pqr[0]);
            if (r == 0 || q == 0 || p == 0) return;
            Replace(af, r);
            Replace(as, q);
            insert_[as] = p;
        }
    }

    bool Taken(size_t n) const { return n != kNone && used_[n] != 0; }

    uint32_t Value(uint32_t bank) const { return extended_ ? bank : bank * 32; }

    uint16_t BitWord(uint32_t value, uint32_t bit) const {
        static const std::vector<FixupMethod> kNoMethods;
        const std::vector<FixupMethod>& methods = ls_.referenceModule ? ls_.referenceModule->fixupMethods : kNoMethods;
        int32_t mnemonic = (value >> bit) & 1 ? kSet : kClr;
        return ls_.instructions.Encode(mnemonic, kOpField4, kOpNone, bankPointer_ * 8 + bit, methods).bits;
    }

    void Mark(size_t n, Action a) {
        if (n != kNone) action_[n] = a;
    }
    void Replace(size_t n, uint16_t word) {
        if (n == kNone || word == 0) return;
        action_[n] = kReplace;
        word_[n] = word;
    }

    // Where word `at` of the section stands once the edits are applied.
    uint32_t NewIndex(uint32_t at) const {
        size_t n = words_.size();
        return at < n ? newIndex_[at] : newIndex_[n] + (at - static_cast<uint32_t>(n));
    }

public:
    // Two-word forms of the extended core: a one-word access to data outside RAM bank 0 gets bit
    // 15 and the bank as its second word; with `OptimizeLInst=1` a two-word access to bank 0 loses
    // its second word. CALL and JMP use bit 15 for their address and stay as they are. Only the
    // operand fields of a data address or a bit of it (fix-up methods 1 and 4) are lengthened, so
    // that data words in code are never changed.
    bool PlanLongWords() {
        const StandardPatterns& pt = ls_.instructions.patterns();
        auto jumpOrCall = [&](uint16_t w) {
            return (pt.call.mask != 0 && (w & pt.call.mask) == pt.call.bits) || (pt.jmp.mask != 0 && (w & pt.jmp.mask) == pt.jmp.bits);
        };
        bool shorten = (ls_.flags & kFlagOptimizeLInst) != 0;
        bool any = false;
        for (size_t i = 0; i < words_.size(); ++i) {
            uint16_t w = words_[i];
            if (jumpOrCall(w)) continue;
            Fixup* f = FixupAt(i);
            const Section* target = f ? LeaderOf(ls_, f->target) : nullptr;
            uint16_t bank = target && target->bank != kBankUnassigned ? target->bank : 0;
            if (w & 0x8000) {
                if (shorten && i + 1 < words_.size() && words_[i + 1] == 0 && bank == 0) {
                    action_[i] = kShorten;
                    word_[i] = static_cast<uint16_t>(w & 0x7FFF);
                    action_[i + 1] = kDelete;
                    any = true;
                }
                ++i;  // the second word of a two-word form
                continue;
            }
            if (!f || (f->method != 1 && f->method != 4) || !target || !ls_.isClass(*target, ls_.classData) || bank == 0)
                continue;
            action_[i] = kLengthen;
            word_[i] = static_cast<uint16_t>(w | 0x8000);
            extension_[i] = bank;
            any = true;
        }
        return any;
    }

    // Rewrites the words. `oldBase` and `newBase` are the section's word offsets in its leader
    // before and after the edits of the whole group: the publics of a member count from the
    // leader's start.
    void Apply(uint32_t oldBase, uint32_t newBase) {
        size_t n = words_.size();
        newIndex_.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            uint32_t here = action_[i] == kDelete ? 0 : action_[i] == kLengthen ? 2 : 1;
            newIndex_[i + 1] = newIndex_[i] + here + (insert_[i] != 0 ? 1 : 0);
        }
        // The fix-ups of removed or rewritten words go (a lengthened or shortened word keeps its
        // own); the others move with their words.
        size_t first = 0;  // the piece's first word
        for (DataPiece* p : pieces_) {
            size_t count = p->bytes.size() / w_, last = first + count;
            std::vector<const Fixup*> drop;
            for (const auto& f : p->fixups) {
                if (f->position < p->offset) continue;
                size_t index = f->position / w_;
                if (index < n && (action_[index] == kDelete || action_[index] == kReplace)) {
                    drop.push_back(f.get());
                } else {
                    uint32_t within = static_cast<uint32_t>(f->position - index * w_);
                    f->position = static_cast<uint16_t>(w_ * NewIndex(static_cast<uint32_t>(index)) + within);
                }
            }
            for (const Fixup* f : drop) UnlinkFrom(ls_, p->fixups, f);
            std::vector<uint8_t> bytes;
            auto put = [&](uint16_t w) {
                bytes.push_back(static_cast<uint8_t>(w));
                if (w_ > 1) bytes.push_back(static_cast<uint8_t>(w >> 8));
            };
            for (size_t i = first; i < last; ++i) {
                if (action_[i] != kDelete) put(action_[i] == kKeep ? words_[i] : word_[i]);
                if (action_[i] == kLengthen) put(extension_[i]);
                if (insert_[i] != 0) put(insert_[i]);
            }
            for (size_t i = count * w_; i < p->bytes.size(); ++i) bytes.push_back(p->bytes[i]);
            p->bytes = std::move(bytes);
            uint32_t base = NewIndex(static_cast<uint32_t>(first));
            p->offset = static_cast<uint16_t>(w_ * base);
            // The bank fix-ups name words of the piece: they follow their words, and go with them.
            for (const auto& list : m_.bankFixups) {
                if (list->piece != p) continue;
                std::vector<uint16_t> kept;
                for (uint16_t at : list->positions) {
                    size_t word = first + at;
                    if (word < last && (action_[word] == kDelete || action_[word] == kReplace)) continue;
                    kept.push_back(static_cast<uint16_t>(NewIndex(static_cast<uint32_t>(word)) - base));
                }
                list->positions = std::move(kept);
            }
            first = last;
        }
        // References into the section and its own entries take the new word offsets.
        if (auto it = refs_.find(&s_); it != refs_.end())
            for (Fixup* f : it->second) f->displacement = static_cast<uint16_t>(NewIndex(f->displacement));
        uint32_t index = SectionPosition(s_);
        for (const auto& g : m_.publicGroups)
            if (g->sectionIndex == index)
                for (const auto& pub : g->publics)
                    if (pub->value >= oldBase) pub->value = newBase + NewIndex(pub->value - oldBase);
        for (const auto& g : m_.lineGroups)
            if (g->sectionIndex == index)
                for (LinePair& pair : g->pairs) pair.address = NewIndex(pair.address);
        for (const auto& g : m_.symbolGroups)
            if (g->hasSection && g->sectionIndex == index && g->memory != 0)
                for (const auto& sym : g->symbols) sym->value = NewIndex(sym->value);
        ClearPlan();
        words_.clear();
    }

private:
    LinkState& ls_;
    Module& m_;
    Section& s_;
    std::vector<DataPiece*> pieces_;
    const References& refs_;
    uint32_t w_ = 2;
    bool extended_ = false;
    uint32_t bankPointer_ = 4;
    std::vector<uint16_t> words_, word_, insert_;
    std::vector<uint8_t> cls_, action_, planned_, used_;
    std::vector<uint32_t> newIndex_;
    std::vector<Fixup*> fixupAt_;  // the first fix-up in each word
    std::vector<uint16_t> extension_;
};

// The sections of every group that has members, by the leader's global number.
using Groups = std::unordered_map<uint16_t, std::vector<Section*>>;
Groups MembersByLeader(const LinkState& ls) {
    Groups groups;
    for (const auto& m : ls.modules)
        for (const auto& t : m->sections)
            if (t->isMember()) groups[static_cast<uint16_t>(t->number & 0x7FFF)].push_back(t.get());
    return groups;
}

// The data pieces of a code section the edits may change, one after the other from offset 0, each
// of whole words; false for a section left alone: a dead one, the translate section, or one whose
// pieces leave gaps or overlap.
bool SectionPieces(const LinkState& ls, const Section& s, std::vector<DataPiece*>* out) {
    if (!ls.isClass(s, ls.classCode) || IsDead(s) || s.combination() == 2) return false;
    if (&s == ls.translateSection || plat::IEquals(LocalSectionName(s), "@ROMDATA_BASE")) return false;
    const Module* m = s.module ? s.module : ModuleOfSection(ls, &s);
    if (!m) return false;
    std::vector<DataPiece*> pieces;
    for (const auto& p : m->pieces)
        if (p->section == &s) pieces.push_back(p.get());
    std::stable_sort(pieces.begin(), pieces.end(), [](const DataPiece* a, const DataPiece* b) { return a->offset < b->offset; });
    uint32_t next = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k]->offset != next || (k + 1 != pieces.size() && pieces[k]->bytes.size() % ls.BytesPerWordOr1() != 0))
            return false;
        next += static_cast<uint32_t>(pieces[k]->bytes.size());
    }
    if (out) *out = std::move(pieces);
    return true;
}

// A code section and the members folded behind it, edited together: the members' offsets in the
// leader and the leader's length follow the words removed or added ahead of them.
class GroupEdit {
public:
    struct Unit {
        Section* section;
        uint32_t offset;  // bytes in the leader
        uint32_t own;     // the section's own length, bytes
        std::unique_ptr<SectionEdit> edit;
    };

    // An empty group (`ok()` false) when one of its sections is left alone.
    GroupEdit(LinkState& ls, Section& leader, const std::vector<Section*>& members, const SectionEdit::References& refs)
        : ls_(ls), leader_(leader) {
        w_ = ls.BytesPerWordOr1();
        std::vector<Section*> all{&leader};
        all.insert(all.end(), members.begin(), members.end());
        for (Section* s : all) {
            std::vector<DataPiece*> pieces;
            if (!SectionPieces(ls, *s, &pieces)) return;
            uint32_t offset = s == &leader ? 0 : s->memberOffset();
            uint32_t own = s == &leader ? (members.empty() ? s->length : s->lengthRead) : s->ownLength();
            Module* m = s->module ? s->module : ModuleOfSection(ls, s);
            units_.push_back({s, offset, own, std::make_unique<SectionEdit>(ls, *m, *s, std::move(pieces), refs)});
        }
        std::stable_sort(units_.begin(), units_.end(), [](const Unit& a, const Unit& b) { return a.offset < b.offset; });
        uint32_t end = 0;
        for (const Unit& u : units_) {
            if (u.offset < end || u.offset % w_ != 0) {  // overlaid, or not on a word
                units_.clear();
                return;
            }
            end = u.offset + u.own;
        }
        if (leader.length < end) {
            units_.clear();
            return;
        }
        tail_ = leader.length - end;
    }

    bool ok() const { return !units_.empty(); }
    std::vector<Unit>& units() { return units_; }
    uint32_t length() const { return leader_.length; }

    // The group's length once the planned edits are made, and the new offset of each unit.
    uint32_t NewLayout(std::vector<uint32_t>* offsets) const {
        uint32_t oldEnd = 0, newEnd = 0;
        for (const Unit& u : units_) {
            uint32_t at = newEnd + (u.offset - oldEnd);
            uint32_t align = AlignmentWords(u.section->alignment()) * w_;
            if (at != u.offset && u.section != &leader_ && align > 1) at = (at + align - 1) / align * align;
            if (offsets) offsets->push_back(at);
            oldEnd = u.offset + u.own;
            int64_t own = static_cast<int64_t>(u.own) + int64_t{u.edit->Change()} * w_;
            newEnd = at + static_cast<uint32_t>(std::max<int64_t>(own, 0));
        }
        return newEnd + tail_;
    }

    bool Edited() const {
        for (const Unit& u : units_)
            if (u.edit->Edited()) return true;
        return false;
    }

    void PlanCalls(bool grow) {
        for (Unit& u : units_) u.edit->PlanCalls(leader_.bank, grow);
    }
    void LoadPlans() {
        for (Unit& u : units_) {
            u.edit->ClearPlan();
            if (auto it = ls_.callEditPlans.find(u.section); it != ls_.callEditPlans.end()) u.edit->LoadPlan(it->second);
        }
    }
    void SavePlans() {
        for (Unit& u : units_) ls_.callEditPlans[u.section] = u.edit->SavePlan();
    }
    // The map says which sections keep selects the bit instructions had no room to replace.
    void NoteSelectsAsWritten() {
        std::string name = LocalSectionName(leader_);
        std::vector<std::string>& noted = ls_.selectsAsWritten;
        if (std::find(noted.begin(), noted.end(), name) == noted.end()) noted.push_back(std::move(name));
    }

    // The room the leader has where it lies: its placed piece and the free words after it.
    uint32_t Room() const {
        for (const BankGroup& g : ls_.romGroups)
            for (size_t i = 0; i < g.pieces.size(); ++i) {
                if (g.pieces[i].section != &leader_) continue;
                uint32_t end = i + 1 < g.pieces.size() ? g.pieces[i + 1].start : uint32_t{g.startOffset} + g.size;
                return end > g.pieces[i].start ? end - g.pieces[i].start : 0;
            }
        return leader_.length;
    }

    void Apply() {
        std::vector<uint32_t> offsets;
        uint32_t total = NewLayout(&offsets);
        for (size_t i = 0; i < units_.size(); ++i) {
            Unit& u = units_[i];
            int32_t change = u.edit->Change() * static_cast<int32_t>(w_);
            u.edit->Apply(u.offset / w_, offsets[i] / w_);
            ls_.callEditPlans.erase(u.section);
            uint16_t own = static_cast<uint16_t>(static_cast<int32_t>(u.own) + change);
            Section& s = *u.section;
            if (&s == &leader_) {
                s.lengthRead = own;
                continue;
            }
            s.lengthRead = own;
            s.length = static_cast<uint16_t>(offsets[i]);
            if (s.allocFlags & kAllocPlaced) s.start = leader_.start + offsets[i];
            u.offset = offsets[i];
            u.own = own;
        }
        leader_.length = static_cast<uint16_t>(total);
        if (units_.size() == 1) leader_.lengthRead = leader_.length;
        for (BankGroup& g : ls_.romGroups)
            for (PlacedPiece& piece : g.pieces)
                if (piece.section == &leader_) piece.length = static_cast<uint16_t>(total);
    }

private:
    static uint32_t AlignmentWords(int code) { return code == 2 ? 2 : code == 3 ? 16 : code == 4 ? 256 : 1; }

    LinkState& ls_;
    Section& leader_;
    uint32_t w_ = 2;
    uint32_t tail_ = 0;
    std::vector<Unit> units_;
};

// The fix-ups that name a place in a section, by that section.
SectionEdit::References ReferencesBySection(const LinkState& ls) {
    SectionEdit::References refs;
    for (const auto& m : ls.modules)
        for (const auto& piece : m->pieces)
            for (const auto& f : piece->fixups)
                if ((f->targetKind == 0 || f->targetKind == 8) && f->target) refs[f->target].push_back(f.get());
    return refs;
}

// Every code group the edits may change.
template <class Fn>
void ForEachEditable(LinkState& ls, Fn fn) {
    Groups groups = MembersByLeader(ls);
    SectionEdit::References refs = ReferencesBySection(ls);
    static const std::vector<Section*> kAlone;
    for (const auto& mp : ls.modules)
        for (const auto& sp : mp->sections) {
            Section& s = *sp;
            if (s.isMember() || !ls.isClass(s, ls.classCode)) continue;
            auto it = s.number != 0 ? groups.find(s.number) : groups.end();
            GroupEdit group(ls, s, it != groups.end() ? it->second : kAlone, refs);
            if (group.ok()) fn(group);
        }
}

// Whether the section's words are edited by the long-word step: it lies in an editable group.
bool InEditableGroup(const LinkState& ls, Section& s, const Groups& groups) {
    Section* leader = LeaderOf(ls, &s);
    if (!leader) return false;
    static const std::vector<Section*> kAlone;
    static const SectionEdit::References kNoRefs;
    auto it = leader->number != 0 ? groups.find(leader->number) : groups.end();
    return GroupEdit(const_cast<LinkState&>(ls), *leader, it != groups.end() ? it->second : kAlone, kNoRefs).ok();
}

// The modules whose procedures a call map graph holds: the compiler's own objects, whatever their
// translator name says.
std::unordered_set<const Module*> GraphModules(const LinkState& ls) {
    std::unordered_set<const Module*> out;
    auto add = [&](const CmgRecord* g) {
        if (!g) return;
        for (const CmgMember& mb : g->members)
            if (!mb.dummy && mb.code) out.insert(mb.code->module ? mb.code->module : ModuleOfSection(ls, mb.code));
    };
    add(ls.mainCmg.get());
    for (const auto& g : ls.interruptCmgs) add(g.get());
    for (const auto& g : ls.otherRootCmgs) add(g.get());
    return out;
}

// Whether the module's words get two-word forms: compiled code (plain assembly may count its
// words, in tables and computed jumps).
bool LongWordsEdit(const Module& m, const std::unordered_set<const Module*>& graphed) { return !m.plainAssembly || graphed.count(&m) != 0; }

} // namespace

namespace {

bool CallEditsPlanned(const LinkState& ls) { return ls.optimizeLevel() != 0 && ls.bytesPerWord != 0; }

// The group that `leader` heads, to plan (the references into it are needed only to apply).
template <class Fn>
void WithGroup(LinkState& ls, Section& leader, Fn fn) {
    if (leader.isMember() || !ls.isClass(leader, ls.classCode)) return;
    Groups groups = MembersByLeader(ls);
    static const SectionEdit::References refs;
    static const std::vector<Section*> kAlone;
    auto it = leader.number != 0 ? groups.find(leader.number) : groups.end();
    GroupEdit group(ls, leader, it != groups.end() ? it->second : kAlone, refs);
    if (group.ok()) fn(group);
}

} // namespace

int32_t PlanCallEdits(LinkState& ls, Section& s, bool mayGrow) {
    int32_t saved = 0;
    if (!CallEditsPlanned(ls) || s.bank == kBankUnassigned) return 0;
    WithGroup(ls, s, [&](GroupEdit& group) {
        for (GroupEdit::Unit& u : group.units()) u.edit->ClearPlan();
        group.PlanCalls(true);
        if (!mayGrow && group.NewLayout(nullptr) > group.length()) {
            for (GroupEdit::Unit& u : group.units()) u.edit->ClearPlan();
            group.PlanCalls(false);
        }
        saved = static_cast<int32_t>(group.length()) - static_cast<int32_t>(group.NewLayout(nullptr));
        group.SavePlans();
    });
    return saved;
}

void OptimiseBankSwitches(LinkState& ls) {
    // What was planned when a section was placed is made in any case (the section took only the
    // room those edits leave, even where an error since turned the optimisation off).
    const bool more = CallEditsPlanned(ls);
    if (ls.bytesPerWord != 0 && (more || !ls.callEditPlans.empty()))
        ForEachEditable(ls, [&](GroupEdit& group) {
            // The other calls are planned with the banks all have now; where the words they add
            // would run into what follows, none are added.
            group.LoadPlans();
            if (more) {
                group.PlanCalls(true);
                if (group.NewLayout(nullptr) > group.Room()) {
                    group.LoadPlans();
                    group.PlanCalls(false);
                    group.NoteSelectsAsWritten();
                }
            }
            if (group.Edited()) group.Apply();
        });
    ls.callEditPlans.clear();
}

namespace {

bool Targets(const LinkState& ls, const Fixup& f, const Section& data) {
    return f.target && (f.target == &data || LeaderOf(ls, f.target) == &data);
}

// Whether an immediate fix-up of the data section takes its bank with it: the bank itself, or an
// offset beside the bank of the same section (a banked access, "MOV A,BANK x / MOV [04H],A /
// MOV A,OFFSET x / MOV [03H],A", or a two-byte address of x). An offset alone is an address of
// RAM bank 0 (a memory pointer 0 access, a pointer whose bank byte is cleared).
bool CarriesItsBank(const LinkState& ls, const DataPiece& piece, const Fixup& f, const Section& data) {
    if (f.extraction == 7) return true;
    const uint32_t near = 2u * ls.BytesPerWordOr1();
    for (const auto& b : piece.fixups)
        if (b->extraction == 7 && b->method == f.method && Targets(ls, *b, data) &&
            static_cast<uint32_t>(b->position > f.position ? b->position - f.position : f.position - b->position) <= near)
            return true;
    return false;
}

} // namespace

bool LongWordsReach(const LinkState& ls, const Section& data) {
    if (!(ls.flags2 & kFlag2ExtendedOperands) || ls.bytesPerWord == 0) return false;
    const Groups groups = MembersByLeader(ls);
    const std::unordered_set<const Module*> graphed = GraphModules(ls);
    std::unordered_map<const Section*, bool> editable;  // by leader
    for (const auto& m : ls.modules)
        for (const auto& piece : m->pieces)
            for (const auto& f : piece->fixups) {
                if (!Targets(ls, *f, data)) continue;
                if (!LongWordsEdit(*m, graphed) || !piece->section) return false;
                const Section* leader = LeaderOf(ls, piece->section);
                auto known = editable.find(leader);
                if (known == editable.end())
                    known = editable.emplace(leader, InEditableGroup(ls, *piece->section, groups)).first;
                if (!known->second) return false;
                const bool direct = (f->method == 1 || f->method == 4) && f->extraction != 7;
                if (!direct && !CarriesItsBank(ls, *piece, *f, data)) return false;
            }
    return true;
}

bool CompiledModule(const LinkState& ls, const Module& m) { return LongWordsEdit(m, GraphModules(ls)); }

bool PlaceLocalsOfBankZero(LinkState& ls, Module* m, Section& s) {
    uint16_t status = 0;
    PlaceSection(ls, m, s, kBankOwn, &status, false);
    if (status == 1) return true;
    if (!LongWordsReach(ls, s)) return false;
    s.bank = kBankUnassigned;
    status = 0;
    PlaceSection(ls, m, s, kBankNotZero, &status, false);
    if (status == 1) return true;
    s.bank = 0;
    return false;
}

void PlanLongWords(LinkState& ls) {
    if (!(ls.flags2 & kFlag2ExtendedOperands) || ls.bytesPerWord == 0) return;
    const std::unordered_set<const Module*> graphed = GraphModules(ls);
    ForEachEditable(ls, [&](GroupEdit& group) {
        bool any = false;
        for (GroupEdit::Unit& u : group.units())
            if (LongWordsEdit(u.edit->module(), graphed) && u.edit->PlanLongWords()) any = true;
        if (any) group.Apply();
    });
}

} // namespace binder
