// Bank-switch optimisation.
//
// The compiler surrounds a call with "MOV A,<bank>; MOV [BP],A" (or "CLR [BP]") before it and the
// same for the caller's bank after it. The words of each code section are classified; a call whose
// select sequences lie between it and the neighbouring calls (no jump in between) is edited by
// where the callee lies. Removed words shift everything after them in the section: the fix-ups,
// the references into the section, its publics, line and debug entries follow.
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

bool IsDelayHelper(const LinkState& ls, const std::string& name) {
    if (!ls.cLink()) return false;
    return plat::IStartsWith(name, "__DELAY") || plat::IStartsWith(name, "_builtin_varnel_delay");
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
        action_.assign(n, kKeep);
        word_.assign(n, 0);
        extension_.assign(n, 0);
        extended_ = (ls.flags2 & kFlag2ExtendedOperands) != 0;
        bankPointer_ = extended_ ? 11 : 4;
    }

    // True when some word changed.
    bool Run() {
        Classify();
        for (size_t k = 0; k < cls_.size(); ++k)
            if (cls_[k] == kCall) PlanCall(k);
        if (std::find(action_.begin(), action_.end(), kDelete) == action_.end() &&
            std::find(action_.begin(), action_.end(), kReplace) == action_.end())
            return false;
        Apply();
        return true;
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

    void PlanCall(size_t k) {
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
        if (!callee || callee->bank == kBankUnassigned || s_.bank == kBankUnassigned) return;
        uint32_t banks = RomBankCount(ls_);
        // A NOP that follows each select goes in any case.
        if (bs != kNone && as != kNone) {
            if (bs + 1 < cls_.size() && cls_[bs + 1] == kOther0 && bs + 1 != k) Mark(bs + 1, kDelete);
            if (as + 1 < cls_.size() && cls_[as + 1] == kOther0) Mark(as + 1, kDelete);
        }
        uint32_t cv = Value(callee->bank), sv = Value(s_.bank);
        uint32_t diff = (cv ^ sv) & 0xFF;
        std::vector<uint32_t> bits;
        for (uint32_t b = 0; b < 8; ++b)
            if (diff & (1u << b)) bits.push_back(b);
        size_t u = bits.size();
        if (IsDelayHelper(ls_, LocalSectionName(*callee))) {
            u = banks <= 1 ? 0 : banks == 2 ? 1 : banks <= 4 ? 2 : 3;
            uint32_t first = extended_ ? 0 : 5;
            bits = {first, first + 1, first + 2};
            bits.resize(u);
        }
        bool level2 = ls_.optimizeLevel() >= 2;
        if (u == 0) {
            for (size_t n : {bf, bs, af, as}) Mark(n, kDelete);
        } else if (u == 1 && level2) {
            uint16_t before = BitWord(cv, bits[0]), after = BitWord(sv, bits[0]);
            if (before == 0 || after == 0) return;  // the chip has no bit instruction to write
            Replace(bf, before);
            Mark(bs, kDelete);
            Replace(af, after);
            Mark(as, kDelete);
        } else if (u == 2 && level2) {
            uint32_t x = (cv >> bits[0]) & 1 ? bits[0] : bits[1];
            uint32_t y = x == bits[0] ? bits[1] : bits[0];
            uint16_t b1 = BitWord(cv, y), b2 = BitWord(cv, x), a1 = BitWord(sv, x), a2 = BitWord(sv, y);
            if (b1 == 0 || b2 == 0 || a1 == 0 || a2 == 0) return;
            if (bs != kNone && cls_[bf] != kClrBp) {
                Replace(bf, b1);
                Replace(bs, b2);
            }
            Replace(af, a1);
            Replace(as, a2);
        }
        // Three differing bits would need a word inserted; no chip of this family has the banks.
        if (f->target == ls_.translateSection || callee == ls_.translateSection) PlanConstReadRestore(diff, sv, af, as);
        for (size_t n : {bf, bs, af, as})
            if (n != kNone) used_.push_back(n);
    }

    // The const-read routine leaves the bank pointer at the bank of the return table it jumped
    // into: the restore after its call writes every bit in which one of the table's banks differs
    // from the caller's, or stays as the compiler wrote it.
    void PlanConstReadRestore(uint32_t diff, uint32_t sv, size_t af, size_t as) {
        if (extended_ || !ls_.cLink() || !(ls_.flags2 & kFlag2CromPresent) ||
            (ls_.flags & kFlagTabrd) || ls_.returnTable.words == 0 || as == kNone)
            return;
        const Section* table = ls_.returnTable.leaders.front().first;
        if (table->bank == kBankUnassigned) return;
        uint64_t bankBytes = uint64_t{w_} * 8192;
        uint32_t b0 = table->bank;
        uint32_t b1 = static_cast<uint32_t>((bankBytes * b0 + table->length + table->start) / bankBytes);
        uint32_t m = diff;
        for (uint32_t b = b0; b <= b1; ++b) m |= (Value(b) ^ sv) & 0xFF;
        if (m == diff) return;
        std::vector<uint32_t> bits;
        for (uint32_t b = 0; b < 8; ++b)
            if (m & (1u << b)) bits.push_back(b);
        action_[af] = action_[as] = kKeep;
        if (bits.size() == 1) {
            Replace(af, BitWord(sv, bits[0]));
            if (action_[af] == kReplace) Mark(as, kDelete);
        } else if (bits.size() == 2) {
            uint16_t first = BitWord(sv, bits[1]), second = BitWord(sv, bits[0]);
            if (first == 0 || second == 0) return;
            Replace(af, first);
            Replace(as, second);
        }
    }

    bool Taken(size_t n) const { return n != kNone && std::find(used_.begin(), used_.end(), n) != used_.end(); }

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

    void Apply() {
        size_t n = words_.size();
        newIndex_.assign(n + 1, 0);
        uint32_t deleted = 0, inserted = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t here = action_[i] == kDelete ? 0 : action_[i] == kLengthen ? 2 : 1;
            newIndex_[i + 1] = newIndex_[i] + here;
            deleted += action_[i] == kDelete;
            inserted += action_[i] == kLengthen;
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
                if (action_[i] == kDelete) continue;
                put(action_[i] == kKeep ? words_[i] : word_[i]);
                if (action_[i] == kLengthen) put(extension_[i]);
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
                for (const auto& pub : g->publics) pub->value = NewIndex(pub->value);
        for (const auto& g : m_.lineGroups)
            if (g->sectionIndex == index)
                for (LinePair& pair : g->pairs) pair.address = NewIndex(pair.address);
        for (const auto& g : m_.symbolGroups)
            if (g->hasSection && g->sectionIndex == index && g->memory != 0)
                for (const auto& sym : g->symbols) sym->value = NewIndex(sym->value);
        int32_t change = (static_cast<int32_t>(inserted) - static_cast<int32_t>(deleted)) * static_cast<int32_t>(w_);
        s_.length = static_cast<uint16_t>(s_.length + change);
        s_.lengthRead = s_.length;
        for (BankGroup& g : ls_.romGroups)
            for (PlacedPiece& piece : g.pieces)
                if (piece.section == &s_) piece.length = static_cast<uint16_t>(piece.length + change);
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
    std::vector<uint16_t> words_, word_;
    std::vector<uint8_t> cls_, action_;
    std::vector<size_t> used_;
    std::vector<uint32_t> newIndex_;
    std::vector<Fixup*> fixupAt_;  // the first fix-up in each word
    std::vector<uint16_t> extension_;
};

// The global numbers of the leaders that have members.
std::unordered_set<uint16_t> LeadersWithMembers(const LinkState& ls) {
    std::unordered_set<uint16_t> leaders;
    for (const auto& m : ls.modules)
        for (const auto& t : m->sections)
            if (t->isMember()) leaders.insert(static_cast<uint16_t>(t->number & 0x7FFF));
    return leaders;
}

// The data pieces of a code section the edits may change, one after the other from offset 0, each
// of whole words; none for a section left alone: a dead one, a member, a leader with members (its
// members keep their offsets), the translate section, or one whose pieces leave gaps or overlap.
std::vector<DataPiece*> EditablePieces(const LinkState& ls, const Module& m, const Section& s, const std::unordered_set<uint16_t>& withMembers) {
    if (!ls.isClass(s, ls.classCode) || IsDead(s) || s.isMember()) return {};
    if (&s == ls.translateSection || plat::IEquals(LocalSectionName(s), "@ROMDATA_BASE")) return {};
    if (s.number != 0 && withMembers.count(s.number)) return {};
    std::vector<DataPiece*> pieces;
    for (const auto& p : m.pieces)
        if (p->section == &s) pieces.push_back(p.get());
    std::stable_sort(pieces.begin(), pieces.end(), [](const DataPiece* a, const DataPiece* b) { return a->offset < b->offset; });
    uint32_t next = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k]->offset != next || (k + 1 != pieces.size() && pieces[k]->bytes.size() % ls.BytesPerWordOr1() != 0)) return {};
        next += static_cast<uint32_t>(pieces[k]->bytes.size());
    }
    return pieces;
}

// Every code section the edits may change, with its data pieces.
template <class Fn>
void ForEachEditable(LinkState& ls, Fn fn) {
    std::unordered_set<uint16_t> withMembers = LeadersWithMembers(ls);
    // The fix-ups that name a place in a section, by that section (only sections without members
    // are edited, so a member's references never move).
    SectionEdit::References refs;
    for (const auto& m : ls.modules)
        for (const auto& piece : m->pieces)
            for (const auto& f : piece->fixups)
                if ((f->targetKind == 0 || f->targetKind == 8) && f->target) refs[f->target].push_back(f.get());
    for (const auto& mp : ls.modules) {
        Module& m = *mp;
        for (const auto& sp : m.sections) {
            Section& s = *sp;
            std::vector<DataPiece*> pieces = EditablePieces(ls, m, s, withMembers);
            if (pieces.empty()) continue;
            SectionEdit edit(ls, m, s, std::move(pieces), refs);
            fn(m, s, edit);
        }
    }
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

void OptimiseBankSwitches(LinkState& ls) {
    if (ls.optimizeLevel() == 0 || ls.bytesPerWord == 0) return;
    ForEachEditable(ls, [](Module&, Section& s, SectionEdit& edit) {
        if (!plat::IStartsWith(s.translator, "QASM")) edit.Run();
    });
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
    const std::unordered_set<uint16_t> withMembers = LeadersWithMembers(ls);
    const std::unordered_set<const Module*> graphed = GraphModules(ls);
    for (const auto& m : ls.modules)
        for (const auto& piece : m->pieces)
            for (const auto& f : piece->fixups) {
                if (!Targets(ls, *f, data)) continue;
                if (!LongWordsEdit(*m, graphed) || !piece->section || EditablePieces(ls, *m, *piece->section, withMembers).empty())
                    return false;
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
    ForEachEditable(ls, [&](Module& m, Section&, SectionEdit& edit) {
        if (LongWordsEdit(m, graphed) && edit.PlanLongWords()) edit.Apply();
    });
}

} // namespace binder
