#include "mnemox/chipfmt.h"

#include "platform/text.h"

namespace mnemox {

namespace {

// Flags what the scanner reports: a bad digit in a number, or a local-label token.
class FmtHooks : public ScanHooks {
public:
    std::string_view LocalLabelName(uint32_t) override {
        bad = true;
        return "$";
    }
    void ScanMessage(uint32_t) override { bad = true; }
    bool bad = false;
};

// Keys and section names match by their leading characters, without regard to case.
bool KeyIs(const Token& t, std::string_view key) {
    return t.kind == kTokWord && plat::IStartsWith(t.text, key);
}

class Loader {
public:
    Loader(std::string_view text, NameStore& names, ChipFormat& out) : names_(names), out_(out) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t e = text.find('\n', pos);
            std::string_view line = e == std::string_view::npos ? text.substr(pos) : text.substr(pos, e - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            pos = e == std::string_view::npos ? text.size() : e + 1;
        }
    }

    ChipLoadResult Run() {
        // Lines before the first "%microcomputer" line (other sections too) are not read.
        size_t i = 0;
        for (; i < lines_.size(); ++i) {
            std::string_view l = lines_[i];
            size_t b = l.find_first_not_of(" \t");
            if (b != std::string_view::npos && plat::IStartsWith(l.substr(b), "%microcomputer")) break;
        }
        if (i == lines_.size()) return ChipLoadResult::Bad;
        line_ = i + 1;
        if (!Microcomputer()) return ChipLoadResult::Bad;
        // %register must follow.
        if (!AtSection() || !SectionIs("register")) return ChipLoadResult::Bad;
        ++line_;
        while (true) {
            if (!Registers()) return ChipLoadResult::Bad;
            if (!AtSection()) return ChipLoadResult::Bad;  // the file ended before %mnemonic
            if (SectionIs("operand")) {
                ++line_;
                if (!Operands()) return ChipLoadResult::Bad;
                if (!AtSection()) return ChipLoadResult::Bad;
                if (SectionIs("register_info")) {
                    if (!SkipRegisterInfo()) return ChipLoadResult::Bad;
                    if (SectionIs("mnemonic")) break;
                    ++line_;  // %register: back to the register lines
                    continue;
                }
                if (SectionIs("mnemonic")) break;
                return ChipLoadResult::Bad;
            }
            if (SectionIs("register_info")) {
                if (!SkipRegisterInfo()) return ChipLoadResult::Bad;
                if (SectionIs("mnemonic")) break;
                ++line_;
                continue;
            }
            if (SectionIs("mnemonic")) break;
            return ChipLoadResult::Bad;
        }
        ++line_;
        if (!Mnemonics()) return ChipLoadResult::Bad;
        if (hooks_.bad) return ChipLoadResult::Bad;
        out_.callMnemonic = names_.Find("call", false, true);
        if (out_.callMnemonic && out_.callMnemonic->kind != kNameMnemonic) out_.callMnemonic = nullptr;
        out_.loaded = true;
        return ChipLoadResult::Ok;
    }

private:
    // Tokens of line_ (without its end token).
    bool Tokens(TokenList& t) {
        t.clear();
        std::string_view l = lines_[line_];
        ScanLine(l, t, &hooks_);
        t.pop_back();
        return !hooks_.bad;
    }

    bool AtEnd() const { return line_ >= lines_.size(); }
    // The current line opens a section: its first token is '%'.
    bool AtSection() {
        if (AtEnd()) return false;
        TokenList t;
        Tokens(t);
        if (t.empty() || t[0].kind != kTokPercent) return false;
        section_ = t.size() > 1 ? t[1] : Token{};
        return true;
    }
    bool SectionIs(std::string_view name) const { return KeyIs(section_, name); }

    // A number token at t[i] (optionally behind a comma, which may be left out), advancing i.
    static bool Number(const TokenList& t, size_t& i, uint32_t& v, bool sepBefore) {
        if (sepBefore && i < t.size() && t[i].kind == kTokComma) ++i;
        if (i >= t.size() || t[i].kind != kTokNumber) return false;
        v = t[i].value;
        ++i;
        return true;
    }

    bool Microcomputer() {
        TokenList t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kTokPercent) return true;
            if (t[0].kind != kTokWord) return false;
            size_t i = 1;
            uint32_t v = 0;
            MachineDesc& m = out_.machine;
            if (KeyIs(t[0], "version")) {
                if (!Number(t, i, v, false) || i != t.size()) return false;
                m.version = static_cast<uint8_t>(v);
            } else if (KeyIs(t[0], "date")) {
                m.date.clear();
                for (; i < t.size(); ++i) m.date += t[i].text;
            } else if (KeyIs(t[0], "type")) {
                if (t.size() != 2 || t[1].kind != kTokWord) return false;
                if (plat::IEquals(t[1].text, "word")) m.codeUnit = 1;
                else if (plat::IEquals(t[1].text, "byte")) m.codeUnit = 0;
                else return false;
            } else if (KeyIs(t[0], "rom")) {
                uint32_t a, b, c, d;
                if (!Number(t, i, a, false) || !Number(t, i, b, true) || !Number(t, i, c, true) ||
                    !Number(t, i, d, true) || i != t.size())
                    return false;
                m.romStart = a;
                m.romEnd = b;
                m.romBanks = (b + 8191) / 8192;
                m.wordMask = static_cast<uint16_t>(c);
                m.rom4 = static_cast<uint16_t>(d);
            } else if (KeyIs(t[0], "ram")) {
                uint32_t a, b, c;
                if (!Number(t, i, a, false) || !Number(t, i, b, true) || !Number(t, i, c, true)) return false;
                RamRange r{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint8_t>(c)};
                if (i < t.size()) {
                    if (t[i].kind != kTokComma || i + 2 != t.size() || !KeyIs(t[i + 1], "special")) return false;
                    r.attr = static_cast<uint8_t>(r.attr | 0x80);
                }
                m.ram.push_back(r);
                uint32_t banks = static_cast<uint32_t>(r.end >> 8) + 1;
                if (banks > m.ramBanks) m.ramBanks = banks;
            } else {
                return false;
            }
        }
        return true;
    }

    bool Registers() {
        TokenList t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kTokPercent) return true;
            size_t i = 0;
            while (i < t.size()) {
                if (i > 0 && t[i].kind == kTokComma) ++i;
                if (i >= t.size() || t[i].kind != kTokWord) return false;
                NameEntry* e = names_.Find(t[i].text, true, true);
                if (!e || (e->kind != kNameRegister && e->kind != kNameUndefined)) return false;
                ++i;
                if (i < t.size() && t[i].kind == kTokAssign) {
                    ++i;
                    if (i >= t.size() || t[i].kind != kTokNumber) return false;
                    address_ = t[i].value;
                    ++i;
                    e->kind = kNameRegister;
                    e->number = address_;
                } else {
                    e->kind = kNameRegister;
                    e->number = address_++;
                }
            }
        }
        return true;
    }

    bool Operands() {
        TokenList t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kTokPercent) return true;
            std::vector<uint32_t> nums;
            size_t i = 0;
            while (i < t.size()) {
                uint32_t v;
                if (!Number(t, i, v, !nums.empty())) return false;
                nums.push_back(v);
            }
            if (nums.size() < 4 || (nums.size() - 4) % 4 != 0) return false;
            size_t groups = (nums.size() - 4) / 4;
            if (groups > kMaxOperandGroups) return false;
            // Only ids 0-35 have a slot and reach the object file's method records.
            if (nums[0] >= kOperandSlots || out_.operands[nums[0]]) return false;
            OperandDesc d;
            d.cls = nums[1];
            d.min = nums[2];
            d.max = nums[3];
            // A value operand's range is checked on its low 16 bits.
            if (d.cls == 1 || d.cls == 3) d.checkMask = 0xFFFF;
            for (size_t g = 0; g < groups; ++g) {
                BitField f{nums[4 + g * 4], nums[5 + g * 4], nums[6 + g * 4], nums[7 + g * 4]};
                // A field must land in one of the four code words of a form.
                if (f.index > 3 || f.source > 31 || f.dest > 31) return false;
                f.sourceMask = f.mask << f.source;
                f.left = static_cast<uint8_t>(f.dest >= f.source ? f.dest - f.source : 0);
                f.right = static_cast<uint8_t>(f.dest >= f.source ? 0 : f.source - f.dest);
                d.fields.push_back(f);
            }
            out_.operands[nums[0]] = std::move(d);
        }
        return true;
    }

    // Skips the lines up to the next '%' line, which must be %register or %mnemonic.
    bool SkipRegisterInfo() {
        ++line_;
        for (; !AtEnd(); ++line_) {
            if (AtSection()) {
                if (SectionIs("operand")) return false;
                return SectionIs("register") || SectionIs("mnemonic");
            }
        }
        return false;
    }

    bool Mnemonics() {
        TokenList t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            size_t i = 0;
            uint32_t count;
            if (!Number(t, i, count, false)) return false;
            // A form holds at most four code words.
            if (count < 1 || count > 4) return false;
            Form f;
            f.words = static_cast<uint8_t>(count);
            for (uint32_t w = 0; w < count; ++w) {
                uint32_t tv, mv;
                if (!Number(t, i, tv, true) || !Number(t, i, mv, true)) return false;
                f.templ[w] = static_cast<uint16_t>(tv);
                f.fixedMask[w] = static_cast<uint16_t>(mv);
            }
            if (i < t.size() && t[i].kind == kTokComma) ++i;
            if (i >= t.size() || t[i].kind != kTokWord) return false;
            NameEntry* mn = names_.Find(t[i].text, true, true);
            if (!mn) return false;
            ++i;
            for (; i < t.size(); ++i) {
                PatternItem item;
                const Token& k = t[i];
                if (k.kind == kTokWord) {
                    NameEntry* e = names_.Find(k.text, false, true);
                    if (!e || e->kind == kNameUndefined) return false;
                    item.kind = kItemWord;
                    item.entry = e;
                } else if (k.kind == kTokNumber) {
                    item.kind = kItemNumber;
                    item.value = k.value;
                } else if (k.kind == kTokAmp) {
                    if (i + 1 >= t.size() || t[i + 1].kind != kTokNumber) return false;
                    ++i;
                    // An operand needs its descriptor: without one no encoding is possible.
                    if (t[i].value >= kOperandSlots || !out_.operands[t[i].value]) return false;
                    item.kind = kItemOperand;
                    item.value = t[i].value;
                } else if (k.kind == kTokSString || k.kind == kTokDString || k.kind == kTokLocal ||
                           k.kind == kTokEol) {
                    return false;
                } else {
                    item.kind = k.kind;
                }
                if (f.items.size() >= kMaxPatternItems) return false;
                f.items.push_back(item);
            }
            // An operand ends at the token kind of the item after it (the end of the line after the
            // last); an operand item (42) never stands as a token, so nothing ends there.
            for (size_t k = 0; k < f.items.size(); ++k) {
                PatternItem& it = f.items[k];
                if (it.kind != kItemOperand) continue;
                uint32_t cls = out_.operands[it.value]->cls;
                it.cls = static_cast<uint8_t>(cls <= 7 ? cls : 0);
                it.term = k + 1 < f.items.size() ? f.items[k + 1].kind : static_cast<uint8_t>(kTokEol);
            }
            if (mn->kind != kNameMnemonic) {
                mn->kind = kNameMnemonic;
                mn->forms = nullptr;
                mn->def = nullptr;
                mn->macro = nullptr;
            }
            Form& stored = out_.forms.emplace_back(std::move(f));
            stored.next = mn->forms;
            stored.mnemonic = mn;
            mn->forms = &stored;
        }
        return true;
    }

    NameStore& names_;
    ChipFormat& out_;
    std::vector<std::string_view> lines_;
    size_t line_ = 0;
    Token section_;
    uint32_t address_ = 0;
    FmtHooks hooks_;
};

} // namespace

ChipLoadResult LoadChipFormat(std::string_view text, NameStore& names, ChipFormat& out) {
    Loader l(text, names, out);
    return l.Run();
}

} // namespace mnemox
