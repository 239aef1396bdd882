// The facts that the looser readers take from the file: the C compilers' memory limits and table
// pointer, walked word by word over the file's fields, and the lines of a section.
#include "chipformat/chipformat.h"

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
        if (!Word(&w)) return false;
        return w != "\n" && LooseNumber(w, value);
    }

private:
    FormatWords words_;
};

bool StartsPercent(const std::string& w) { return !w.empty() && w[0] == '%'; }

uint32_t HexDigits(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) {
        int d = plat::HexDigitValue(c);
        if (d < 0) break;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

} // namespace

bool LooseNumber(std::string_view w, int32_t* value) {
    if (w.empty()) return false;
    bool letter = false;
    for (size_t i = 0; i < w.size(); i++) {
        char c = w[i];
        bool digit = c >= '0' && c <= '9';
        bool lowerHex = c >= 'a' && c <= 'f';
        bool upperHex = c >= 'A' && c <= 'F';
        if (i + 1 < w.size()) {
            if (!digit && !lowerHex && !upperHex) return false;
        } else if (!digit && !lowerHex && c != 'h' && c != 'H') {
            return false;
        }
        if (!digit) letter = true;
    }
    uint32_t v = 0;
    if (letter) {
        v = HexDigits(w);
    } else {
        for (char c : w) v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    *value = static_cast<int32_t>(v);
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

} // namespace chipformat
