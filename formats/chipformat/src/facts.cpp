// The facts that the looser readers take from the file: the C compilers' memory limits and table
// pointer, walked word by word over the file's fields, the selectors' memory layout, the IDE's
// format facts, the lines of a section, and the lines that the IDE's copies of the file rewrite.
#include "chipformat/chipformat.h"

#include <algorithm>

#include "platform/numparse.h"
#include "platform/text.h"

namespace chipformat {

namespace {

// The walk over the file's words, a line end as the word "\n".
class Scanner {
public:
    explicit Scanner(std::string_view text) : words_(text) {}

    // The next word; false at the end of the file.
    bool Word(std::string* w) {
        std::string_view field;
        switch (words_.Next(&field)) {
        case FormatWords::Field: *w = field; return true;
        case FormatWords::LineEnd: *w = "\n"; return true;
        case FormatWords::End: break;
        }
        return false;
    }
    bool SkipLine() { return words_.SkipLine(); }
    // The next word of the line as a number.
    bool Number(int32_t* value) {
        std::string w;
        uint32_t v = 0;
        if (!Word(&w) || w == "\n" || !LooseNumber(w, &v)) return false;
        *value = static_cast<int32_t>(v);
        return true;
    }

private:
    FormatWords words_;
};

bool StartsPercent(const std::string& w) { return !w.empty() && w[0] == '%'; }

} // namespace

bool LooseNumber(std::string_view w, uint32_t* value, NumberRules rules) {
    if (w.empty()) return false;
    bool hex = false;
    for (size_t i = 0; i < w.size(); i++) {
        char c = w[i];
        if (c >= '0' && c <= '9') continue;
        hex = true;
        bool lower = c >= 'a' && c <= 'f', upper = c >= 'A' && c <= 'F';
        if (i + 1 < w.size()) {
            if (!lower && !upper) return false;
        } else if (!lower && !(upper && rules.upperHexLast) && c != 'h' && c != 'H') {
            return false;
        }
    }
    std::string_view digits = w;
    if (hex && (w.back() == 'h' || w.back() == 'H')) digits.remove_suffix(1);
    const uint64_t base = hex ? 16 : 10;
    uint32_t v = 0;
    bool overflow = false;
    for (char c : digits) {
        uint64_t n = v * base + static_cast<uint64_t>(plat::HexDigitValue(c));
        if (n > UINT32_MAX) overflow = true;
        v = static_cast<uint32_t>(n);
    }
    if (rules.strict && (digits.empty() || overflow)) return false;
    *value = v;
    return true;
}

bool ReadMemoryLimits(std::string_view text, MemoryLimits* limits) {
    Scanner sc(text);
    std::string w;
    bool romSeen = false;
    // The word that opens a section: its line is skipped, then the section is read.
    std::string pending;
    for (;;) {
        if (pending.empty()) {
            if (!sc.Word(&w)) return false;
            if (w == "\n") continue;
            if (w[0] == ';') {
                if (!sc.SkipLine()) return false;
                continue;
            }
        } else {
            w = pending;
            pending.clear();
        }
        if (!sc.SkipLine()) return false;
        // The last section before the instruction forms: reaching it ends the scan.
        if (plat::IEquals(w, "%mnemonic")) return true;
        if (plat::IEquals(w, "%microcomputer")) {
            bool ramSeen = false;
            for (;;) {
                if (!sc.Word(&w)) return false;
                if (w == "\n") continue;
                if (StartsPercent(w)) {
                    pending = w;
                    break;
                }
                if (w[0] == ';') {
                    if (!sc.SkipLine()) return false;
                    continue;
                }
                if (plat::IEquals(w, "rom")) {
                    int32_t a, b, c;
                    if (!sc.Number(&a) || !sc.Number(&b) || !sc.Number(&c)) return false;
                    if (!romSeen) limits->romLast = b;
                    romSeen = true;
                    if (!sc.SkipLine()) return false;
                } else if (plat::IEquals(w, "ram")) {
                    if (ramSeen) {
                        // Several RAM banks: the rest of the section is skipped.
                        for (;;) {
                            if (!sc.Word(&w)) return false;
                            if (StartsPercent(w)) break;
                        }
                        pending = w;
                        break;
                    }
                    int32_t a, b;
                    if (!sc.Number(&a) || !sc.Number(&b)) return false;
                    limits->ramStart = a;
                    ramSeen = true;
                    if (!sc.SkipLine()) return false;
                } else {
                    if (!sc.SkipLine()) return false;
                }
            }
            continue;
        }
        if (plat::IEquals(w, "%interrupt")) {
            do {
                if (!sc.Word(&w)) return false;
            } while (w == "\n");
            if (w[0] == ';') {
                if (!sc.SkipLine()) return false;
            } else if (plat::IEquals(w, "max")) {
                int32_t m;
                if (!sc.Number(&m)) return false;
                limits->interruptMax = m;
                if (!sc.SkipLine()) return false;
            } else if (StartsPercent(w)) {
                pending = w;
            } else if (!sc.SkipLine()) {
                return false;
            }
            continue;
        }
        if (plat::IEquals(w, "%register_info")) {
            for (;;) {
                if (!sc.Word(&w)) return false;
                if (w == "\n") continue;
                if (w[0] == ';') {
                    if (!sc.SkipLine()) return false;
                    continue;
                }
                if (plat::IEquals(w, "%mnemonic")) return true;
                if (plat::IEquals(w, "TBHP")) {
                    int32_t a, b;
                    return sc.Number(&a) && sc.Number(&b);
                }
                if (!sc.SkipLine()) return false;
            }
        }
        if (plat::IEquals(w, "%register")) {
            for (;;) {
                if (!sc.Word(&w)) return false;
                if (w == "\n") continue;
                if (StartsPercent(w)) {
                    pending = w;
                    break;
                }
                if (!sc.SkipLine()) return false;
            }
            continue;
        }
        if (plat::IEquals(w, "%operand")) {
            for (;;) {
                if (!sc.Word(&w)) return false;
                if (w == "\n") continue;
                if (plat::IEquals(w, "%mnemonic")) return true;
                if (StartsPercent(w)) {
                    pending = w;
                    break;
                }
                if (w[0] == ';') {
                    if (!sc.SkipLine()) return false;
                    continue;
                }
                if (w[0] == '5' || w[0] == '6') return true;
                if (!sc.SkipLine()) return false;
            }
            continue;
        }
        // Any other word: its line is skipped and the scan goes on.
    }
}

std::optional<int32_t> ReadTablePointer(std::string_view text) {
    Scanner sc(text);
    std::string w;
    bool info = false;
    while (sc.Word(&w)) {
        if (w == "\n") continue;
        if (StartsPercent(w)) {
            info = plat::IEquals(w, "%register_info");
        } else if (info && plat::IEquals(w, "TBHP")) {
            int32_t a;
            if (!sc.Number(&a)) return std::nullopt;
            return a;
        }
        if (!sc.SkipLine()) break;
    }
    return std::nullopt;
}

namespace {

// The selectors' and the IDE's numbers.
constexpr NumberRules kSelectorNumbers{.strict = true, .upperHexLast = true};
constexpr NumberRules kFactNumbers{.strict = true};

// Fields 1..count of the line are numbers.
bool LineNumbers(std::span<const std::string_view> line, size_t count, std::vector<uint32_t>* out) {
    out->clear();
    if (line.size() < count + 1) return false;
    for (size_t i = 1; i <= count; ++i) {
        uint32_t v = 0;
        if (!LooseNumber(line[i], &v, kSelectorNumbers)) return false;
        out->push_back(v);
    }
    return true;
}

} // namespace

std::optional<SelectorLayout> ReadSelectorLayout(std::string_view text, SelectorVersion version) {
    enum class Sec { None, Micro, Interrupt, Register, Operand, RegisterInfo, Other };
    const bool v1 = version == SelectorVersion::V1;
    SelectorLayout layout;
    Sec sec = Sec::None;
    bool ramSeen = false, skipSection = false;
    std::vector<uint32_t> n;
    std::vector<std::string_view> line;
    for (const FormatLine& l : ReadFormatLines(text)) {
        CutFields(l.text, line);
        if (line.empty()) continue;
        std::string_view first = line[0];
        if (first[0] == ';') continue;
        if (!SectionName(line).empty()) {
            skipSection = false;
            if (plat::IEquals(first, "%microcomputer")) {
                sec = Sec::Micro;
            } else if (plat::IEquals(first, "%interrupt")) {
                sec = Sec::Interrupt;
            } else if (plat::IEquals(first, "%register")) {
                if (v1) return layout;
                sec = Sec::Register;
            } else if (plat::IEquals(first, "%operand")) {
                sec = Sec::Operand;
            } else if (plat::IEquals(first, "%register_info")) {
                sec = Sec::RegisterInfo;
            } else if (plat::IEquals(first, "%mnemonic")) {
                if (!v1) return layout;
                sec = Sec::Other;
            } else {
                sec = Sec::Other;
            }
            continue;
        }
        if (skipSection) continue;
        switch (sec) {
        case Sec::Micro:
            if (plat::IEquals(first, "rom")) {
                if (!LineNumbers(line, 3, &n)) return std::nullopt;
                if (n[1] > 8191) layout.multiRom = true;
            } else if (plat::IEquals(first, "ram")) {
                if (!LineNumbers(line, 2, &n)) return std::nullopt;
                if (!ramSeen) {
                    ramSeen = true;
                } else {
                    layout.multiRam = true;
                    if (v1) return layout;
                    skipSection = true;
                }
            }
            break;
        case Sec::Interrupt:
            if (plat::IEquals(first, "max") && !LineNumbers(line, 1, &n)) return std::nullopt;
            break;
        case Sec::Operand:
            if (!v1 && (first[0] == '5' || first[0] == '6')) {
                layout.extendedOperands = true;
                return layout;
            }
            break;
        case Sec::RegisterInfo:
            if (plat::IEquals(first, "TBHP") && LineNumbers(line, 2, &n)) return layout;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<FormatFacts> ReadFormatFacts(std::string_view text) {
    FormatFacts facts;
    FormatWords words(text);
    using Words = FormatWords;
    // The next field of the line as a number.
    auto number = [&words](uint32_t* v) {
        std::string_view w;
        return words.Next(&w) == Words::Field && LooseNumber(w, v, kFactNumbers);
    };
    std::string_view w;
    Words::Kind k = words.Next(&w);
    while (k != Words::End) {
        if (k == Words::LineEnd) {
            k = words.Next(&w);
            continue;
        }
        if (w[0] == ';') {
            words.SkipLine();
            k = words.Next(&w);
            continue;
        }
        if (w == "%microcomputer") {
            words.SkipLine();
            int ramLines = 0;
            bool pending = false;  // w holds the word that ended the section, handled next
            for (;;) {
                k = words.Next(&w);
                if (k == Words::End) break;
                if (k == Words::LineEnd) continue;
                if (w[0] == '%') {
                    pending = true;
                    break;
                }
                uint32_t x = 0;
                if (w == "rom") {
                    uint32_t end = 0;
                    if (!number(&x) || !number(&end) || !number(&x)) return std::nullopt;
                    if (end > 8191) facts.bigRom = true;
                } else if (w == "ram") {
                    if (++ramLines == 2) {
                        facts.severalRam = true;
                        words.SkipLine();
                        break;
                    }
                    if (!number(&x) || !number(&x)) return std::nullopt;
                }
                words.SkipLine();
            }
            if (!pending) k = words.Next(&w);
            continue;
        }
        if (w == "%mnemonic") {
            words.Next(&w);  // normally the line end
            for (;;) {
                k = words.Next(&w);
                if (k == Words::End) break;
                uint32_t n = 0;
                if (k != Words::Field || !LooseNumber(w, &n, kFactNumbers)) return std::nullopt;
                if (n == 2) break;
                std::string_view fourth;
                bool lineEnded = false;
                for (int i = 0; i < 3; ++i) {
                    if (words.Next(&w) != Words::Field) {
                        lineEnded = true;
                        break;
                    }
                    fourth = w;
                }
                if (!lineEnded && plat::IStartsWith(fourth, "tabrdc")) {
                    facts.tableRead = true;
                    break;
                }
                if (!lineEnded) words.SkipLine();
            }
            break;  // reading ends after the instruction forms
        }
        words.SkipLine();
        k = words.Next(&w);
    }
    return facts;
}

std::vector<std::string_view> ReadSectionLines(std::string_view text, std::string_view section,
                                               const SectionLineRules& rules) {
    std::vector<std::string_view> out;
    bool in = false;
    for (const FormatLine& l : ReadFormatLines(text, rules.cut)) {
        std::string_view line = l.text;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, line.find(';'));
        size_t b = line.find_first_not_of(rules.blanks);
        line = b == std::string_view::npos ? std::string_view{} : line.substr(b);
        if (rules.trimEnd) line = line.substr(0, line.find_last_not_of(rules.blanks) + 1);
        if (line.empty()) continue;
        if (line[0] == '%') {
            in = rules.wholeName ? plat::IEquals(line, section) : plat::IStartsWith(line, section);
            continue;
        }
        if (in) out.push_back(line);
    }
    return out;
}

MemoryLines SplitMemoryLines(std::string_view text) {
    MemoryLines out;
    std::vector<std::string_view> lines = plat::SplitTextLines(text);
    bool ramSeen = false;
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.find("ram") != std::string_view::npos) {
            out.ram.push_back(line);
            ramSeen = true;
        } else if (line.find("rom") != std::string_view::npos) {
            out.rom.push_back(line);
        } else if (ramSeen) {
            break;
        } else {
            out.before.push_back(line);
        }
    }
    out.after.assign(lines.begin() + static_cast<ptrdiff_t>(i), lines.end());
    return out;
}

std::vector<std::string_view> LinesFrom(std::string_view text, std::string_view opening) {
    std::vector<std::string_view> lines = plat::SplitTextLines(text);
    auto first = std::find_if(lines.begin(), lines.end(), [&](std::string_view l) { return l.starts_with(opening); });
    return {first, lines.end()};
}

} // namespace chipformat
