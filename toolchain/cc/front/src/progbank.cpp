// The program-bank selections of the assembly text moved to a chip's own program-bank register.
#include "kcc/main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text.h"

namespace kcc {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The lines of a text, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The operand of "WORD operand" (the word compared without regard to case), or empty.
std::string_view OperandOf(std::string_view line, std::string_view word) {
    line = Trim(line);
    if (line.size() <= word.size() || !plat::IStartsWith(line, word) || (line[word.size()] != ' ' && line[word.size()] != '\t'))
        return {};
    return Trim(line.substr(word.size()));
}

bool Is(std::string_view line, std::string_view text) { return plat::IEquals(Trim(line), text); }

// A line that ends the run of instructions one bank selection serves: a label, a jump, a return,
// another selection, or the end of a procedure or section.
bool EndsSelection(std::string_view line) {
    const std::string t = plat::ToUpperAscii(Trim(line));
    if (t.empty() || t[0] == ';') return false;
    return t.back() == ':' || !OperandOf(t, "JMP").empty() || t.starts_with("RET") || t.find("[04H]") != std::string::npos ||
           t.find(" PROC") != std::string::npos || t.find("ENDP") != std::string::npos || t.find(".SECTION") != std::string::npos;
}

bool IsLabel(std::string_view line) {
    const std::string_view t = Trim(line);
    return !t.empty() && t.back() == ':';
}

bool IsInstruction(std::string_view line) {
    const std::string_view t = Trim(line);
    return !t.empty() && t[0] != ';' && t[0] != '#' && !IsLabel(t);
}

// The mnemonic of an instruction line, in capitals.
std::string Mnemonic(std::string_view line) {
    const std::string_view t = Trim(line);
    return plat::ToUpperAscii(t.substr(0, t.find_first_of(" \t")));
}

bool IsSkip(std::string_view line) {
    static const std::unordered_set<std::string> kSkips = {"SZ", "SNZ", "SZA", "SIZ", "SDZ", "SIZA", "SDZA"};
    return kSkips.count(Mnemonic(line)) != 0;
}

// An instruction that writes the accumulator without reading it: a bank write put in front of it
// costs no value.
bool OverwritesA(std::string_view line) {
    static const std::unordered_set<std::string> kWriters = {"INCA", "DECA", "CPLA", "RRA",  "RLA", "RRCA",
                                                             "RLCA", "SWAPA", "SZA", "SIZA", "SDZA"};
    const std::string_view t = Trim(line);
    if (plat::IStartsWith(t, "MOV A,")) return !plat::IEquals(Trim(t.substr(6)), "A");
    return kWriters.count(Mnemonic(t)) != 0;
}

// A jump relative to its own place ("JMP $+3") in the direction given: forward (+) or back (-).
bool IsRelativeJump(std::string_view line, char direction) {
    std::string_view target = OperandOf(line, "JMP");
    if (target.empty() || target[0] != '$') return false;
    target = Trim(target.substr(1));
    return !target.empty() && target[0] == direction;
}

// A line that gives the function a program word: no label, comment, directive or declaration.
bool TakesAWord(std::string_view line) {
    if (!IsInstruction(line)) return false;
    const std::string m = Mnemonic(line);
    return m != "PUBLIC" && m != "LOCAL" && m != "EXTERN" && plat::ToUpperAscii(line).find(" PROC") == std::string::npos &&
           plat::ToUpperAscii(line).find(" ENDP") == std::string::npos && plat::ToUpperAscii(line).find(".SECTION") == std::string::npos;
}

// The ROM bank of each section a "#pragma rombank" or "rombank" line of the text names.
std::unordered_map<std::string, int> RomBanksOf(const std::vector<std::string_view>& lines) {
    std::unordered_map<std::string, int> banks;
    for (std::string_view l : lines) {
        std::string t = plat::ToUpperAscii(Trim(l));
        if (t.starts_with("#PRAGMA ")) t = std::string(Trim(std::string_view(t).substr(8)));
        if (!t.starts_with("ROMBANK ")) continue;
        std::string_view rest = Trim(std::string_view(t).substr(8));
        const size_t blank = rest.find_first_of(" \t");
        if (blank == std::string_view::npos) continue;
        const int bank = std::atoi(std::string(rest.substr(0, blank)).c_str());
        for (rest = rest.substr(blank); !rest.empty();) {
            const size_t comma = rest.find(',');
            std::string_view name = Trim(rest.substr(0, comma));
            if (!name.empty() && name[0] == '@') name.remove_prefix(1);
            if (!name.empty()) banks[std::string(name)] = bank;
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    }
    return banks;
}

// The name of "MOV A,BANK name" or "OR A,BANK name", in capitals, or empty.
std::string BankOperandOf(std::string_view line) {
    const std::string_view t = Trim(line);
    for (std::string_view w : {std::string_view("MOV A,"), std::string_view("OR A,")})
        if (plat::IStartsWith(t, w))
            if (std::string_view n = OperandOf(Trim(t.substr(w.size())), "BANK"); !n.empty()) return plat::ToUpperAscii(n);
    return {};
}

// A jump relative to its own place keeps its target when text goes in front of (`before`) and
// after (`after`) lines: the new text of each such jump whose distance changes, else empty.
std::vector<std::string> MovedRelativeJumps(const std::vector<std::string_view>& lines, const std::vector<std::string>& before,
                                            const std::vector<std::string>& after) {
    std::vector<std::string> jumps(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view target = OperandOf(lines[i], "JMP");
        if (target.size() < 2 || target[0] != '$') continue;
        const std::string_view rest = Trim(target.substr(1));
        if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) continue;
        const int n = std::atoi(std::string(Trim(rest.substr(1))).c_str());
        const auto words = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); };
        // Forward the target's word is the n-th after the jump's, back the n-th before it; a jump
        // lands on what goes in front of its target.
        int added = 0, w = 0;
        size_t j = i;
        if (rest[0] == '+') {
            added += words(after[i]);
            while (j + 1 < lines.size()) {
                ++j;
                if (TakesAWord(lines[j]) && ++w == n) break;
                added += words(before[j]) + words(after[j]);
            }
        } else {
            added += words(before[i]);
            while (j > 0 && w < n) {
                --j;
                if (!TakesAWord(lines[j])) continue;
                ++w;
                added += words(after[j]) + words(before[j]);
            }
        }
        if (added != 0) jumps[i] = std::string("JMP $") + rest[0] + std::to_string(n + added);
    }
    return jumps;
}

// The lines with their text in front and after, relative jumps moved to keep their targets.
std::string JoinWithInsertions(std::string_view text, const std::vector<std::string_view>& lines, const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
    const std::vector<std::string> jumps = MovedRelativeJumps(lines, before, after);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < lines.size(); ++i) {
        out += before[i];
        if (!jumps[i].empty()) out += jumps[i];
        else out.append(lines[i]);
        if (i + 1 < lines.size() || (!text.empty() && text.back() == '\n') || !after[i].empty()) out += '\n';
        out += after[i];
    }
    return out;
}

// A call leaves the program bank at the callee's, and the local jumps of an instruction rule
// (JMP $+3, a loop of a shift) take no selection of their own: after each call the function's own
// bank is written back, in front of the first instruction that overwrites the accumulator (so a
// result in it is kept) and that no skip guards. A label on the way is passed (a jump to it comes
// with its bank chosen); a jump, call, return or a write of the bank register ends the search. In a
// function of bank 0 a run-time routine's call (bank 0) needs none. The binder drops the pair where
// caller and callee share their bank. Where no such place comes before the next jump or return (a
// call's value returned or kept in A over a jump), the bank is written back at once after the
// call with bit instructions, which keep A and the flags and which the binder leaves alone.
std::string RestoreBankAfterCalls(std::string_view text, const std::string& reg) {
    const std::vector<std::string_view> lines = SplitLines(text);
    const std::unordered_map<std::string, int> banks = RomBanksOf(lines);
    std::unordered_set<std::string> bankZero;  // sections and functions placed in bank 0
    for (std::string_view l : lines) {
        std::string t = plat::ToUpperAscii(Trim(l));
        for (std::string_view w : {std::string_view("#PRAGMA ROMBANK 0 "), std::string_view("ROMBANK 0 ")})
            if (t.starts_with(w)) bankZero.insert(std::string(Trim(std::string_view(t).substr(w.size()))));
    }
    // The names some selection names the bank of: a callee that none names is a run-time
    // routine (a delay too, whose clear stands before the load of its count), called in bank 0.
    std::unordered_set<std::string> selected;
    for (std::string_view l : lines)
        if (std::string n = BankOperandOf(l); !n.empty()) selected.insert(n);
    const std::string write = "MOV " + reg + ",A", clear = "CLR " + reg;
    std::vector<std::string> before(lines.size()), after(lines.size());
    std::string function, section;
    int bank = 0;  // the function's own
    bool knownBank = false;  // named by a rombank line
    // The function's bank written without A: the register cleared, then its bits set.
    const auto bitsText = [&] {
        std::string out = clear + "\n";
        for (int k = 0; k < 8; ++k)
            if ((bank >> k) & 1) out += "SET " + reg + "." + std::to_string(k) + "\n";
        return out;
    };
    // The bank register holds the function's own bank: from its start, after a jump's selection
    // and after a call that got its write. A call without one leaves the callee's bank, and the
    // binder's edit of a later call's selection (made for a caller in its own bank) would go
    // wrong: no call after it gets a write pair until a jump's selection.
    bool own = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = plat::ToUpperAscii(Trim(lines[i]));
        if (const size_t p = t.find(" PROC"); p != std::string::npos) {
            function = std::string(Trim(Trim(lines[i]).substr(0, p)));
            const std::string s = section.starts_with("@") ? section.substr(1) : section;
            const auto at = banks.find(s);
            bank = at != banks.end() ? at->second : 0;
            knownBank = at != banks.end();
            own = true;
        }
        if (const size_t p = t.find(" .SECTION"); p != std::string::npos) section = t.substr(0, p);
        if (t.find(" ENDP") != std::string::npos) function.clear();
        if (Is(lines[i], write) && i > 0 && plat::IStartsWith(Trim(lines[i - 1]), "MOV A,"))
            for (size_t j = i + 1; j < lines.size(); ++j) {
                if (!IsInstruction(lines[j])) continue;
                if (!OperandOf(lines[j], "CALL").empty() || plat::ToUpperAscii(lines[j]).find(reg) != std::string::npos) break;
                if (!OperandOf(lines[j], "JMP").empty()) {
                    own = true;
                    break;
                }
            }
        if (function.empty() || OperandOf(lines[i], "CALL").empty()) continue;
        const bool wasOwn = own;
        own = false;
        // The call's bank: a run-time routine's is 0 (cleared before it).
        size_t prev = i;
        while (prev > 0 && !IsInstruction(lines[prev - 1])) --prev;
        const bool routine = prev > 0 && Is(lines[prev - 1], clear);
        if (routine && (bankZero.count(section) || bankZero.count(plat::ToUpperAscii(function)))) {
            own = wasOwn;
            continue;
        }
        // A relative jump in front of the call may reach past the write.
        bool relative = false;
        for (size_t j = i, n = 0; j > 0 && n < 6; --j) n += IsInstruction(lines[j - 1]), relative |= IsRelativeJump(lines[j - 1], '+');
        // What ends the search: a place for the write pair, a selection of the bank register (a
        // later jump's or call's own), or a jump, call or return that needs the function's bank.
        bool selection = false;
        size_t place = lines.size();
        const std::string_view* last = &lines[i];  // the instruction before the candidate
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const std::string_view l = lines[j];
            if (!IsInstruction(l)) continue;
            const std::string u = plat::ToUpperAscii(Trim(l));
            if (u.find(reg) != std::string::npos) {
                selection = true;
                break;
            }
            if (!OperandOf(l, "JMP").empty() || !OperandOf(l, "CALL").empty() || u.starts_with("RET") || u.find(" ENDP") != std::string::npos ||
                u.find(".SECTION") != std::string::npos)
                break;
            if (OverwritesA(l) && !IsSkip(*last)) {
                // A selection of a program bank for a jump or call of its own needs no write in front
                // of it (a data bank's, for [04H], does).
                if (plat::IStartsWith(Trim(l), "MOV A,") && !OperandOf(Trim(Trim(l).substr(6)), "BANK").empty() &&
                    j + 1 < lines.size() && Is(lines[j + 1], write)) {
                    selection = true;
                    break;
                }
                place = j;
                break;
            }
            last = &lines[j];
        }
        if (selection) continue;
        if (place < lines.size() && wasOwn && !relative) {
            // Nor may a relative jump just after it reach back over the write.
            bool back = false;
            for (size_t k = place + 1, n = 0; k < lines.size() && n < 8; ++k) n += IsInstruction(lines[k]), back |= IsRelativeJump(lines[k], '-');
            if (!back) {
                before[place] += "MOV A,BANK " + function + "\n" + write + "\n";
                own = true;
                continue;
            }
        }
        // A callee of this file in the same bank gives it back as it found it.
        const std::string called = plat::ToUpperAscii(OperandOf(lines[i], "CALL"));
        std::string callee = called;
        if (callee.starts_with("_")) callee.erase(0, 1);
        // A run-time routine called by a function whose bank no line names, or by one of bank 0.
        const auto at = banks.find(callee);
        if ((routine || selected.count(called) == 0) && (!knownBank || bank == 0)) continue;
        if (!routine && at != banks.end() && at->second == bank) {
            own = true;
            continue;
        }
        after[i] += bitsText();
        own = true;
    }
    return JoinWithInsertions(text, lines, before, after);
}

// Where the program bank stands in [04H] at a point of a function above bank 0: its own bits,
// none (after a write of a data bank, a clear, a call), either (where a label joins a path of
// each), or a selection for the named call.
enum class BankBits { Own, Zero, Either, Selected };


} // namespace

std::string KeepProgramBanksInBankPointer(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    const std::unordered_map<std::string, int> banks = RomBanksOf(lines);
    bool any = false;
    for (const auto& [name, bank] : banks) any = any || bank > 0;
    if (!any) return std::string(text);
    // Names of code: what is called or jumped to, and the labels.
    std::unordered_set<std::string> code = {"$"}, selected, jumpedTo;
    for (std::string_view l : lines) {
        for (std::string_view w : {std::string_view("CALL"), std::string_view("JMP")})
            if (std::string_view n = OperandOf(l, w); !n.empty()) code.insert(plat::ToUpperAscii(n));
        if (std::string_view n = OperandOf(l, "JMP"); !n.empty()) jumpedTo.insert(plat::ToUpperAscii(n));
        if (IsLabel(l)) code.insert(plat::ToUpperAscii(Trim(Trim(l).substr(0, Trim(l).size() - 1))));
        if (std::string n = BankOperandOf(l); !n.empty()) selected.insert(n);
    }
    // What goes in front of and after each line.
    std::vector<std::string> before(lines.size()), after(lines.size());
    std::string section, function;
    int bank = 0;
    BankBits bits = BankBits::Own;
    std::string selection;  // the name a selection of a program bank chose
    size_t changed = 0;     // the line after which the bank last stopped being the function's own
    std::unordered_set<std::string> labels;  // the function's own
    // The text that sets or clears the function's bank bits.
    const auto bitsText = [&](const char* op) {
        std::string out;
        for (int k = 0; k < 3; ++k)
            if ((bank >> k) & 1) out += std::string(op) + " [04H]." + std::to_string(5 + k) + "\n";
        return out;
    };
    // The line in front of which an instruction goes that must also be done where a skip before
    // it skips: in front of the skips.
    const auto beforeSkips = [&](size_t i) {
        for (size_t j = i; j > 0;) {
            size_t k = j - 1;
            while (k > 0 && !IsInstruction(lines[k])) --k;
            if (!IsInstruction(lines[k]) || !IsSkip(lines[k])) return i;
            i = j = k;
        }
        return i;
    };
    const auto own = [&](const std::string& name) { return name == "$" || labels.count(name) != 0 || name == plat::ToUpperAscii(function); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        const std::string t = plat::ToUpperAscii(Trim(l));
        if (const size_t p = t.find(" .SECTION"); p != std::string::npos) section = t.substr(0, p);
        if (const size_t p = t.find(" PROC"); p != std::string::npos) {
            function = std::string(Trim(Trim(l).substr(0, p)));
            const std::string s = section.starts_with("@") ? section.substr(1) : section;
            const auto at = banks.find(s);
            bank = at != banks.end() ? at->second : 0;
            bits = BankBits::Own;
            selection.clear();
            changed = i;
            labels.clear();
            // The function's labels, for the jumps that stay in it.
            for (size_t j = i + 1; j < lines.size() && plat::ToUpperAscii(lines[j]).find(" ENDP") == std::string::npos; ++j)
                if (IsLabel(lines[j])) labels.insert(plat::ToUpperAscii(Trim(Trim(lines[j]).substr(0, Trim(lines[j]).size() - 1))));
            continue;
        }
        if (t.find(" ENDP") != std::string::npos) {
            function.clear();
            bank = 0;
            continue;
        }
        if (function.empty() || bank <= 0) continue;
        if (IsLabel(l)) {
            // Every jump to a label of the function arrives with the function's bank.
            if ((bits == BankBits::Zero || bits == BankBits::Selected) && jumpedTo.count(plat::ToUpperAscii(Trim(t.substr(0, t.size() - 1)))) != 0)
                bits = BankBits::Either;
            continue;
        }
        if (!IsInstruction(l)) continue;
        if (Is(l, "MOV [04H],A")) {
            size_t k = i;
            while (k > 0 && !IsInstruction(lines[k - 1])) --k;
            const std::string name = k > 0 ? BankOperandOf(lines[k - 1]) : std::string();
            if (!name.empty() && code.count(name) != 0) {
                // An "OR A,BANK label" keeps the data bank that the line before it loaded.
                bits = own(name) ? BankBits::Own : BankBits::Selected;
                selection = name;
            } else {
                bits = BankBits::Zero;
            }
            changed = i;
            continue;
        }
        if (Is(l, "CLR [04H]")) {
            bits = BankBits::Zero;
            changed = i;
            continue;
        }
        if (const std::string_view callee = OperandOf(l, "CALL"); !callee.empty()) {
            const std::string name = plat::ToUpperAscii(callee);
            const bool itsOwn = bits == BankBits::Selected && selection == name;
            // A run-time routine or table lies in bank 0.
            if (!itsOwn && bits != BankBits::Zero && selected.count(name) == 0) before[beforeSkips(i)] += bitsText("CLR");
            // Every function returns with bank 0 in [04H].
            bits = BankBits::Zero;
            changed = i;
            continue;
        }
        if (!OperandOf(l, "JMP").empty()) {
            const std::string target = plat::ToUpperAscii(OperandOf(l, "JMP"));
            if (bits != BankBits::Own && !(bits == BankBits::Selected && selection == target)) {
                after[changed] += bitsText("SET");
                bits = BankBits::Own;
            }
            continue;
        }
        if (Mnemonic(l) == "RET" && bits != BankBits::Zero) {
            before[beforeSkips(i)] += bitsText("CLR");
            bits = BankBits::Zero;
        }
    }
    return JoinWithInsertions(text, lines, before, after);
}

std::string RegisterOperand(int32_t address) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(address & 0xFF));
    return std::string("[") + (hex[0] > '9' ? "0" : "") + hex + "H]";
}

std::string SelectProgramBanksThrough(std::string_view text, int32_t reg) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            if (at < text.size()) lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The names that are called or jumped to: code, whose BANK is a program bank.
    std::unordered_set<std::string> code;
    for (std::string_view l : lines)
        for (std::string_view w : {std::string_view("CALL"), std::string_view("JMP")})
            if (std::string_view n = OperandOf(l, w); !n.empty()) code.insert(plat::ToUpperAscii(n));
    const std::string name = RegisterOperand(reg);
    const std::string write = "MOV " + name + ",A", clear = "CLR " + name;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // The names whose bank some selection names: the others (the run-time routines) are called in
    // bank 0.
    std::unordered_set<std::string> selected;
    for (std::string_view l : lines) {
        const std::string_view t = Trim(l);
        for (std::string_view w : {std::string_view("MOV A,"), std::string_view("OR A,")})
            if (plat::IStartsWith(t, w))
                if (std::string_view n = OperandOf(Trim(t.substr(w.size())), "BANK"); !n.empty()) selected.insert(plat::ToUpperAscii(n));
    }
    const auto isCode = [&](std::string_view operand) {
        const std::string_view bank = OperandOf(operand, "BANK");
        return !bank.empty() && code.count(plat::ToUpperAscii(bank)) != 0;
    };
    bool bankChosen = false;  // PBP written since the last label, jump, call or return
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        const std::string_view callee = OperandOf(l, "CALL");
        if (!callee.empty()) {
            // A run-time routine called where no selection names a bank: bank 0, which a write of a
            // data bank to [04H] gives where it also holds the program bank.
            if (!bankChosen && selected.count(plat::ToUpperAscii(callee)) == 0) out += clear + "\n";
            bankChosen = false;
        } else if (EndsSelection(l) && !Is(l, "MOV [04H],A") && !Is(l, "CLR [04H]")) {
            bankChosen = false;
        }
        // A data bank ORed with a code bank ("MOV A,x", "OR A,BANK name", "MOV [04H],A", either
        // operand the code's): each goes to its own register.
        if (i + 2 < lines.size() && plat::IStartsWith(Trim(l), "MOV A,") && plat::IStartsWith(Trim(lines[i + 1]), "OR A,") &&
            Is(lines[i + 2], "MOV [04H],A")) {
            const std::string_view first = Trim(Trim(l).substr(6)), second = Trim(Trim(lines[i + 1]).substr(5));
            const bool firstCode = isCode(first), secondCode = isCode(second);
            if (firstCode != secondCode) {
                out += "MOV A," + std::string(firstCode ? first : second) + "\n" + write + "\n";
                out += "MOV A," + std::string(firstCode ? second : first) + "\nMOV [04H],A\n";
                bankChosen = true;
                i += 2;
                continue;
            }
        }
        if (i > 0 && Is(l, "MOV [04H],A")) {
            const std::string_view prev = Trim(lines[i - 1]);
            if (plat::IStartsWith(prev, "MOV A,") && isCode(Trim(prev.substr(6)))) {
                out += write + "\n";
                bankChosen = true;
                continue;
            }
        }
        // Bank 0 cleared for a call of a run-time routine or table: the program bank too. The clear
        // of [04H] stays (what follows may read data memory through it), but before a delay routine
        // the one instruction is replaced, as the delay counts its cycles.
        std::string_view routine;
        if (Is(l, "CLR [04H]"))
            for (size_t j = i + 1; j < lines.size() && !EndsSelection(lines[j]) && routine.empty(); ++j)
                routine = OperandOf(lines[j], "CALL");
        if (!routine.empty()) bankChosen = true;
        if (!routine.empty() && plat::IStartsWith(routine, "__DELAY")) {
            out += clear + "\n";
            continue;
        }
        out.append(l);
        out += '\n';
        if (!routine.empty()) out += clear + "\n";
    }
    if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
    return RestoreBankAfterCalls(out, name);
}

} // namespace kcc
