/*
 * Sorts single lines into directives, comment edges and ordinary text, splits code from comments,
 * and turns assembly into inline-assembly statements. The functions see one line at a time:
 * whether an assembly block or a comment is already open is for the caller to track. What carries
 * over between calls is the caller's list of EQU names, which FindCOperand extends and
 * ConvertAsmLine consults, so lines must come in source order.
 */
#include "asmblock/asmblock.h"

#include "platform/text.h"

namespace asmblock {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The directive test for one keyword on a trimmed line.
bool IsDirective(std::string_view t, std::string_view keyword, std::string& comment) {
    comment.clear();
    if (t == keyword) return true;
    if (t.substr(0, keyword.size()) != keyword) return false;
    bool inComment = false;
    // After the keyword come blanks, then at most a comment, which is kept from its opening slash
    // on. "#asm x", "#asmx" and a lone "#asm /" therefore fail.
    for (size_t i = keyword.size(); i < t.size(); ++i) {
        char c = t[i];
        if (inComment) {
            comment += c;
        } else if (IsBlank(c)) {
            continue;
        } else if (c == '/') {
            if (i + 1 >= t.size()) return false;
            if (t[i + 1] == '*' || t[i + 1] == '/') {
                inComment = true;
                comment += c;
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool OpensComment(std::string_view text) {
    size_t p = text.find("/*");
    if (p == std::string_view::npos) return false;
    size_t line = text.find("//");
    if (line != std::string_view::npos && line < p) return false;
    return text.find("*/", p + 2) == std::string_view::npos;
}

bool ClosesComment(std::string_view text) {
    size_t q = text.find("*/");
    if (q == std::string_view::npos) return false;
    size_t p = text.find("/*");
    return p == std::string_view::npos || p > q;
}

Classified ClassifyLine(std::string_view line) {
    Classified c;
    std::string_view t = Trim(line);
    if (IsDirective(t, "#asm", c.comment)) {
        c.kind = LineClass::Asm;
    } else if (IsDirective(t, "#endasm", c.comment)) {
        c.kind = LineClass::EndAsm;
    } else {
        c.comment.clear();
        c.kind = OpensComment(t) ? LineClass::OpensComment : ClosesComment(t) ? LineClass::ClosesComment : LineClass::Ordinary;
        return c;
    }
    c.commentOpens = OpensComment(c.comment);
    return c;
}

Split SplitComment(std::string_view line) {
    Split out;
    std::string s(line);
    for (;;) {
        if (s.empty()) {
            out.code.clear();
            return out;
        }
        if (OpensComment(s)) {
            size_t b = s.find("/*");
            out.code = s.substr(0, b);
            out.comments = s.substr(b);
            return out;
        }
        size_t c = s.find("//"), b = s.find("/*");
        if (c == 0) {
            out.code.clear();
            out.comments += s;
            return out;
        }
        if (c == std::string::npos && b == std::string::npos) {
            out.code = s;
            return out;
        }
        if (c != std::string::npos && (b == std::string::npos || c < b)) {
            out.code = s.substr(0, c);
            out.comments += s.substr(c);
            return out;
        }
        out.code = s.substr(0, b);
        out.comments += "/*";
        size_t end = s.find("*/", b + 2);
        out.comments += s.substr(b + 2, end + 2 - (b + 2));
        out.code += s.substr(end + 2);
        if (out.code.find("//") == std::string::npos && out.code.find("/*") == std::string::npos) return out;
        s = out.code;
        out.code.clear();
    }
}

std::optional<std::string> FindCOperand(std::string_view s, LocalNames& locals) {
    if (s.empty()) return std::nullopt;
    // Only the first "_" counts, and past the line's start it must follow a blank or a comma: "mov
    // a, _count" names count, "mov a, [_p]" names nothing.
    size_t p = s.find('_');
    if (p == std::string_view::npos) return std::nullopt;
    if (p > 0) {
        std::string upper = plat::ToUpperAscii(s);
        if (upper.find("CALL") != std::string::npos || upper.find("JMP") != std::string::npos) return std::nullopt;
        char before = s[p - 1];
        if (before != ' ' && before != '\t' && before != ',') return std::nullopt;
        std::string_view rest = s.substr(p + 1);
        std::string name(rest.substr(0, rest.find_first_of(" \t;:,[")));
        if (name.empty()) return std::nullopt;
        return name;
    }
    // A line that starts with "_" is a label or a declaration: a name declared with EQU ("_name EQU
    // value") is the assembly's own and binds no C object later.
    std::string upper = plat::ToUpperAscii(s);
    size_t e = upper.find("EQU");
    // For "_limit EQU 10" e is 7: blanks stand at 6 and 10, at least one character follows, and
    // "limit" is stored without its underscore.
    if (e != std::string::npos && e >= 2 && IsBlank(s[e - 1]) && s.size() >= e + 5 && IsBlank(s[e + 3])) {
        std::string_view head = s.substr(1, e - 1);
        locals.emplace_back(head.substr(0, head.find_first_of(" \t")));
    }
    return std::nullopt;
}

std::string ConvertAsmLine(std::string_view code, LocalNames& locals, bool& continuation) {
    continuation = false;
    size_t blanks = 0;
    while (blanks < code.size() && IsBlank(code[blanks])) ++blanks;
    std::string indent(code.substr(0, blanks));
    // The trim also matters to FindCOperand, which recognises a declaration by "_" at position 0.
    std::string s(Trim(code));
    if (s.empty()) return indent;
    if (s[0] == '#') return std::string(code);
    std::string asmComment, prefix;
    if (size_t semi = s.find(';'); semi != std::string::npos) {
        asmComment = s.substr(semi);
        s.resize(semi);
        prefix = "//";
    }
    std::string opener, closer;
    if (!s.empty()) {
        opener = "asm volatile(\"";
        closer = "\");";
    }
    if (auto name = FindCOperand(s, locals)) {
        bool local = false;
        for (const std::string& l : locals) local = local || plat::IEquals(l, *name);
        // The object becomes a memory operand of the statement, unless EQU declared the name
        // earlier. Case is ignored, so "limit" covers _LIMIT.
        if (!local) closer = " ;;%0\" : \"=m\"(" + *name + "));";
    }
    return indent + opener + s + closer + prefix + asmComment;
}

} // namespace asmblock
