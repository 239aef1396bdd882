// The program-bank selections of the assembly text moved to a chip's own program-bank register.
#include "kcc/main.h"

#include <cstdio>
#include <string>
#include <string_view>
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

} // namespace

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
    return out;
}

} // namespace kcc
