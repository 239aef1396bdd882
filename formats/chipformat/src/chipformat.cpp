#include "chipformat/chipformat.h"

#include <array>

#include "platform/numparse.h"
#include "platform/text.h"

namespace chipformat {

namespace {

// ---- the words of a line ----
//
// A line is cut as an assembler source line is: words (a letter, '_' or '@' first, then letters,
// digits, '_', '@', '?'), numbers (a digit first; the last character picks the radix: b, o, h, d,
// else decimal), strings, and marks of one or two characters; ';' ends it. A number with a
// character that is no digit of its radix and a '$' with digits (a local label) make the file bad.

enum TokKind : uint8_t { kWord, kNumber, kString, kPercent, kComma, kAssign, kAmp, kMark };

struct Tok {
    TokKind kind = kMark;
    uint32_t value = 0;
    std::string_view text;
};

// Character classes, one table look-up each.
enum : uint8_t { kBlankC = 1, kDigitC = 2, kAlnumC = 4, kWordC = 8, kWordStartC = 16 };
constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        bool digit = ch >= '0' && ch <= '9';
        uint8_t k = 0;
        if (ch == ' ' || ch == '\t' || ch == '\v' || ch == '\0') k |= kBlankC;
        if (digit) k |= kDigitC | kAlnumC;
        if (letter) k |= kAlnumC | kWordStartC;
        if (letter || digit || ch == '_' || ch == '@' || ch == '?') k |= kWordC;
        if (ch == '_' || ch == '@') k |= kWordStartC;
        t[static_cast<size_t>(c)] = k;
    }
    return t;
}();
bool Is(char c, uint8_t k) { return (kClass[static_cast<unsigned char>(c)] & k) != 0; }
bool IsDigit(char c) { return Is(c, kDigitC); }
bool IsAlnum(char c) { return Is(c, kAlnumC); }

// The number rule of the scanner: false when a character is no digit of the radix.
bool NumberValue(std::string_view text, uint32_t* value) {
    uint32_t radix = 10;
    switch (text.back()) {
    case 'b': case 'B': radix = 2; break;
    case 'o': case 'O': radix = 8; break;
    case 'h': case 'H': radix = 16; break;
    case 'd': case 'D': radix = 10; break;
    default: radix = 0; break;
    }
    if (radix != 0) text.remove_suffix(1);
    else radix = 10;
    uint32_t v = 0;
    bool ok = true;
    for (char c : text) {
        uint32_t d = IsDigit(c) ? static_cast<uint32_t>(c - '0')
                   : (c >= 'a' && c <= 'z') ? static_cast<uint32_t>(c - 'a' + 10)
                   : (c >= 'A' && c <= 'Z') ? static_cast<uint32_t>(c - 'A' + 10) : 99;
        if (d >= radix) {
            d = 0;
            ok = false;
        }
        v = v * radix + d;
    }
    *value = v;
    return ok;
}

// Cuts the line into toks; false when a token makes the file bad (the line is cut to the end).
bool Cut(std::string_view line, std::vector<Tok>& toks) {
    toks.clear();
    bool ok = true;
    size_t i = 0, n = line.size();
    const char* p = line.data();
    while (true) {
        while (i < n && Is(p[i], kBlankC)) ++i;
        if (i >= n) return ok;
        char c = p[i];
        char next = i + 1 < n ? p[i + 1] : '\n';
        size_t s = i;
        if (Is(c, kWordStartC) || (c == '?' && (IsAlnum(next) || next == '?'))) {
            ++i;
            while (i < n && Is(p[i], kWordC)) ++i;
            toks.push_back({kWord, 0, std::string_view(p + s, i - s)});
            continue;
        }
        if (IsDigit(c)) {
            ++i;
            while (i < n && IsAlnum(p[i])) ++i;
            Tok t{kNumber, 0, std::string_view(p + s, i - s)};
            if (!NumberValue(t.text, &t.value)) ok = false;
            toks.push_back(t);
            continue;
        }
        if (c == ';') return ok;
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n && p[j] != c && p[j] != '\n') ++j;
            if (j < n && p[j] == c) ++j;
            toks.push_back({kString, 0, std::string_view(p + s, j - s)});
            i = j;
            continue;
        }
        if (c == '$' && IsDigit(next)) {
            // A local label has no place in the file: the word stands as "$".
            size_t j = i + 1;
            while (j < n && IsAlnum(p[j])) ++j;
            toks.push_back({kWord, 0, "$"});
            ok = false;
            i = j;
            continue;
        }
        size_t len = 1;
        TokKind kind = kMark;
        switch (c) {
        case '<': case '>': if (next == c || next == '=') len = 2; break;
        case '=': if (next == '=') len = 2; else kind = kAssign; break;
        case '!': if (next == '=') len = 2; break;
        case '&': if (next == '&') len = 2; else kind = kAmp; break;
        case '|': if (next == '|') len = 2; break;
        case '%': kind = kPercent; break;
        case ',': kind = kComma; break;
        default: break;
        }
        toks.push_back({kind, 0, std::string_view(p + s, len)});
        i = s + len;
    }
}

// Keys and section names match by their leading characters, without regard to case.
bool KeyIs(const Tok& t, std::string_view key) { return t.kind == kWord && plat::IStartsWith(t.text, key); }

// ---- the sections ----

class Reader {
public:
    Reader(std::string_view text, ChipFormat& out) : out_(out) {
        std::vector<FormatLine> lines = ReadFormatLines(text);
        lines_.reserve(lines.size());
        for (const FormatLine& l : lines) {
            std::string_view line = l.text;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
        }
    }

    bool Run() {
        // Lines before the first "%microcomputer" line (other sections too) are not read.
        size_t i = 0;
        for (; i < lines_.size(); ++i) {
            std::string_view l = lines_[i];
            size_t b = l.find_first_not_of(" \t");
            if (b != std::string_view::npos && plat::IStartsWith(l.substr(b), "%microcomputer")) break;
        }
        if (i == lines_.size()) return false;
        line_ = i + 1;
        if (!Microcomputer()) return false;
        // %register must follow.
        if (!AtSection() || !SectionIs("register")) return false;
        ++line_;
        while (true) {
            if (!Registers()) return false;
            if (!AtSection()) return false;  // the file ended before %mnemonic
            if (SectionIs("operand")) {
                ++line_;
                if (!Operands()) return false;
                if (!AtSection()) return false;
                if (SectionIs("register_info")) {
                    if (!SkipRegisterInfo()) return false;
                    if (SectionIs("mnemonic")) break;
                    ++line_;  // %register: back to the register lines
                    continue;
                }
                if (SectionIs("mnemonic")) break;
                return false;
            }
            if (SectionIs("register_info")) {
                if (!SkipRegisterInfo()) return false;
                if (SectionIs("mnemonic")) break;
                ++line_;
                continue;
            }
            if (SectionIs("mnemonic")) break;
            return false;
        }
        ++line_;
        out_.forms.reserve(lines_.size() - line_);
        out_.items.reserve((lines_.size() - line_) * 4);
        if (!Mnemonics()) return false;
        return good_;
    }

private:
    // Tokens of line_; false when one of them makes the file bad.
    bool Tokens(std::vector<Tok>& t) {
        if (!Cut(lines_[line_], t)) good_ = false;
        return good_;
    }

    bool AtEnd() const { return line_ >= lines_.size(); }
    // The current line opens a section: its first token is '%'.
    bool AtSection() {
        if (AtEnd()) return false;
        std::vector<Tok>& t = sectionToks_;
        Tokens(t);
        if (t.empty() || t[0].kind != kPercent) return false;
        section_ = t.size() > 1 ? t[1] : Tok{};
        return true;
    }
    bool SectionIs(std::string_view name) const { return KeyIs(section_, name); }

    // A number token at t[i] (optionally behind a comma, which may be left out), advancing i.
    static bool Number(const std::vector<Tok>& t, size_t& i, uint32_t& v, bool sepBefore) {
        if (sepBefore && i < t.size() && t[i].kind == kComma) ++i;
        if (i >= t.size() || t[i].kind != kNumber) return false;
        v = t[i].value;
        ++i;
        return true;
    }

    bool Microcomputer() {
        std::vector<Tok> t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kPercent) return true;
            if (t[0].kind != kWord) return false;
            size_t i = 1;
            uint32_t v = 0;
            Machine& m = out_.machine;
            if (KeyIs(t[0], "version")) {
                if (!Number(t, i, v, false) || i != t.size()) return false;
                m.version = static_cast<uint8_t>(v);
            } else if (KeyIs(t[0], "date")) {
                m.date.clear();
                for (; i < t.size(); ++i) m.date += t[i].text;
            } else if (KeyIs(t[0], "type")) {
                if (t.size() != 2 || t[1].kind != kWord) return false;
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
                m.wordMask = static_cast<uint16_t>(c);
                m.rom4 = static_cast<uint16_t>(d);
            } else if (KeyIs(t[0], "ram")) {
                uint32_t a, b, c;
                if (!Number(t, i, a, false) || !Number(t, i, b, true) || !Number(t, i, c, true)) return false;
                RamRange r{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint8_t>(c)};
                if (i < t.size()) {
                    if (t[i].kind != kComma || i + 2 != t.size() || !KeyIs(t[i + 1], "special")) return false;
                    r.attr = static_cast<uint8_t>(r.attr | 0x80);
                }
                m.ram.push_back(r);
            } else {
                return false;
            }
        }
        return true;
    }

    bool Registers() {
        std::vector<Tok> t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kPercent) return true;
            size_t i = 0;
            while (i < t.size()) {
                if (i > 0 && t[i].kind == kComma) ++i;
                if (i >= t.size() || t[i].kind != kWord) return false;
                Register r{std::string(t[i].text), 0};
                ++i;
                if (i < t.size() && t[i].kind == kAssign) {
                    ++i;
                    if (i >= t.size() || t[i].kind != kNumber) return false;
                    address_ = t[i].value;
                    ++i;
                    r.address = address_;
                } else {
                    r.address = address_++;
                }
                out_.registers.push_back(std::move(r));
            }
        }
        return true;
    }

    bool Operands() {
        std::vector<Tok> t;
        for (; !AtEnd(); ++line_) {
            if (!Tokens(t)) return false;
            if (t.empty()) continue;
            if (t[0].kind == kPercent) return true;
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
            Operand d;
            d.cls = nums[1];
            d.min = nums[2];
            d.max = nums[3];
            for (size_t g = 0; g < groups; ++g) {
                BitField f{nums[4 + g * 4], nums[5 + g * 4], nums[6 + g * 4], nums[7 + g * 4]};
                // A field must land in one of the four code words of a form.
                if (f.index > 3 || f.source > 31 || f.dest > 31) return false;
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
        std::vector<Tok> t;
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
            f.firstItem = static_cast<uint32_t>(out_.items.size());
            f.line = static_cast<uint32_t>(line_ + 1);
            for (uint32_t w = 0; w < count; ++w) {
                uint32_t tv, mv;
                if (!Number(t, i, tv, true) || !Number(t, i, mv, true)) return false;
                f.templ[w] = static_cast<uint16_t>(tv);
                f.fixedMask[w] = static_cast<uint16_t>(mv);
            }
            if (i < t.size() && t[i].kind == kComma) ++i;
            if (i >= t.size() || t[i].kind != kWord) return false;
            f.mnemonic = std::string(t[i].text);
            ++i;
            for (; i < t.size(); ++i) {
                PatternItem item;
                const Tok& k = t[i];
                if (k.kind == kWord) {
                    item.kind = PatternItem::Word;
                    item.text = std::string(k.text);
                } else if (k.kind == kNumber) {
                    item.kind = PatternItem::Number;
                    item.value = k.value;
                } else if (k.kind == kAmp) {
                    if (i + 1 >= t.size() || t[i + 1].kind != kNumber) return false;
                    ++i;
                    // An operand needs its descriptor: without one no encoding is possible.
                    if (t[i].value >= kOperandSlots || !out_.operands[t[i].value]) return false;
                    item.kind = PatternItem::Operand;
                    item.value = t[i].value;
                } else if (k.kind == kString) {
                    return false;
                } else {
                    item.kind = PatternItem::Mark;
                    item.text = std::string(k.text);
                }
                if (f.itemCount >= kMaxPatternItems) return false;
                out_.items.push_back(std::move(item));
                ++f.itemCount;
            }
            out_.forms.push_back(std::move(f));
        }
        return true;
    }

    ChipFormat& out_;
    std::vector<std::string_view> lines_;
    size_t line_ = 0;
    Tok section_;
    std::vector<Tok> sectionToks_;
    uint32_t address_ = 0;
    bool good_ = true;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A number of the register list and the interrupt line: hexadecimal with a trailing H, else decimal.
std::optional<uint32_t> ListNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (s.back() == 'H' || s.back() == 'h') {
        base = 16;
        s.remove_suffix(1);
    }
    plat::U32Result r = plat::StrToU32(s, base);
    if (r.end != s.size()) return std::nullopt;
    return r.value;
}

} // namespace

std::optional<ChipFormat> ReadChipFormat(std::string_view text) {
    ChipFormat out;
    Reader r(text, out);
    if (!r.Run()) return std::nullopt;
    return out;
}

std::optional<std::vector<RegisterInfo>> ReadRegisterList(std::string_view text) {
    std::vector<RegisterInfo> list;
    std::vector<std::string_view> words;
    bool in = false;
    for (std::string_view raw : plat::SplitTextLines(text)) {
        std::string_view l = Trim(raw.substr(0, raw.find(';')));
        if (l.empty()) continue;
        if (l[0] == '%') {
            if (in) break;
            in = plat::IStartsWith(l, "%register_info");
            continue;
        }
        if (!in) continue;
        words.clear();
        size_t p = 0;
        while (p < l.size()) {
            while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
            size_t b = p;
            while (p < l.size() && l[p] != ' ' && l[p] != '\t') ++p;
            if (p > b) words.push_back(l.substr(b, p - b));
        }
        if (words.size() != 3) return std::nullopt;
        auto addr = ListNumber(words[1]);
        auto bits = ListNumber(words[2]);
        if (!addr || !bits || *addr > 0xFF || *bits > 0xFF) return std::nullopt;
        list.push_back({std::string(words[0]), *addr, *bits});
    }
    return list;
}

std::vector<FormatLine> ReadFormatLines(std::string_view text, size_t cut) {
    std::vector<FormatLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        FormatLine l = e == std::string_view::npos ? FormatLine{text.substr(pos), false}
                                                   : FormatLine{text.substr(pos, e - pos), true};
        if (cut && l.text.size() > cut) l.text = l.text.substr(0, cut);
        lines.push_back(l);
        if (e == std::string_view::npos) break;
        pos = e + 1;
    }
    return lines;
}

namespace {
bool IsFieldBreak(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }
} // namespace

void CutFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t i = 0, n = line.size();
    while (true) {
        while (i < n && IsFieldBreak(line[i])) ++i;
        if (i >= n) return;
        size_t s = i;
        while (i < n && !IsFieldBreak(line[i])) ++i;
        fields.push_back(line.substr(s, i - s));
    }
}

std::string_view SectionName(std::span<const std::string_view> fields) {
    if (fields.empty() || fields[0].front() != '%') return {};
    return fields[0];
}

FormatWords::FormatWords(std::string_view text) : lines_(ReadFormatLines(text)) {}

FormatWords::Kind FormatWords::Next(std::string_view* field) {
    if (line_ >= lines_.size()) return End;
    if (!cut_) {
        CutFields(lines_[line_].text, fields_);
        field_ = 0;
        cut_ = true;
    }
    if (field_ < fields_.size()) {
        *field = fields_[field_++];
        return Field;
    }
    bool ended = lines_[line_].ended;
    ++line_;
    cut_ = false;
    return ended ? LineEnd : End;
}

bool FormatWords::SkipLine() {
    if (line_ >= lines_.size()) return false;
    bool ended = lines_[line_].ended;
    ++line_;
    cut_ = false;
    return ended;
}

uint32_t ReadInterruptMax(std::string_view text) {
    for (std::string_view l : plat::SplitTextLines(text)) {
        l = Trim(l);
        if (!plat::IStartsWith(l, "%interrupt")) continue;
        size_t m = l.find("max");
        if (m == std::string_view::npos) return 0;
        auto v = ListNumber(l.substr(m + 3));
        return v ? *v : 0;
    }
    return 0;
}

} // namespace chipformat
