// The assembly declaration scanner: labels, procedures, equates and data definitions, line by line.
#include "debugger/token.h"
#include "internal.h"
#include "platform/text.h"

namespace symbols {

// Runs for assembly sources only. Each record lives on the stack for one pass of the loop, so
// AddSymbol gets copy 1; ParseAsmDeclarations hands over heap records with 0.
void CFunInfo::AddSystemSymbols(bool assembly) {
    if (!assembly) return;
    for (const char16_t* name : {u"A", u"WDT"}) {
        SYSSYMBOL s;
        s.name = name;
        AddSymbol(&s, nullptr, 1);
    }
}

namespace {

// The words of one line; false when the line is dropped (a word begins with "#"). A comment ends
// the words, and the words before it still count.
bool SplitAsmLine(const std::string& text, std::vector<std::string>* words) {
    // "loop: nop ; wait" gives "loop", ":", "nop". The colon becomes a word of its own because the
    // caller recognises a label by ":" standing where a directive would.
    debugger::Ctoken tk(text);
    for (;;) {
        int more = tk.NextToken(" \t:;");
        const std::string& w = tk.Token();
        if (!w.empty()) {
            if (w[0] == '#') return false;
            words->push_back(w);
            if (tk.Delimiter() == ':') words->push_back(":");
        }
        if (!more || tk.Delimiter() == ';') return true;
    }
}

} // namespace

void CFunInfo::ParseAsmDeclarations() {
    // Set before the first AddSymbol, so that names are filed in upper case.
    caseRule = 0;
    // Code is assumed until a .SECTION line says otherwise. Labels and procedures count only in
    // code, db, dw and dc only in data, equ in both.
    int section = 1;
    if (buffers.empty()) return;
    TOKEN cur = StartOf(buffers.front().get());
    for (;;) {
        statement.clear();
        if (!RestOfLine(cur)) return;
        std::vector<std::string> words;
        if (cur.length > 0 && SplitAsmLine(plat::Utf16ToUtf8(cur.GetText(true)), &words) && !words.empty()) {
            size_t at = 0;
            bool named = true;
            if (plat::IEquals(words[0], "local")) {
                named = words.size() > 1;
                at = 1;
            }
            if (named) {
                const std::string& name = words[at];
                const std::string directive = at + 1 < words.size() ? words[at + 1] : std::string();
                SYMBOL* made = nullptr;
                if (plat::IEquals(directive, ".SECTION")) {
                    size_t c = at + 2;
                    // "at" takes an operand, so both are stepped over: in "S .SECTION at 100h
                    // 'code'" c goes from 2 to 4. With nothing after the operand, the section
                    // stays as it was.
                    if (c < words.size() && plat::IEquals(words[c], "at")) c = words.size() >= c + 3 ? c + 2 : words.size();
                    if (c < words.size()) {
                        if (plat::IEquals(words[c], "'code'")) section = 1;
                        else if (plat::IEquals(words[c], "'data'")) section = 0;
                    }
                } else if (plat::IEquals(directive, "equ")) {
                    made = new DEFINES;
                } else if (section == 1 && directive == ":") {
                    made = new LABELS;
                } else if (section == 1 && plat::IEquals(directive, "proc")) {
                    made = new FUNS;
                } else if (section == 0 && (plat::IEquals(directive, "db") || plat::IEquals(directive, "dw") ||
                                            plat::IEquals(directive, "dc"))) {
                    made = new VARS;
                }
                if (made) {
                    made->name = plat::Utf8ToUtf16(name);
                    made->line = cur.line;
                    made->file = cur.file;
                    made->token = cur;
                    AddSymbol(made, nullptr, 0);
                }
            }
        }
        // Steps to the next line's first token, then sets it back with length 0 so that RestOfLine
        // takes that line whole, first word included.
        if (!NextToken(cur)) return;
        cur.length = 0;
        cur.kind = kTokNone;
    }
}

} // namespace symbols
