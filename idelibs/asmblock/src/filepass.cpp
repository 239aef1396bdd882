/*
 * Converts a file line by line, writing one output line for each input line after a "#line"
 * header. ConvertFile sets up a FilePass, whose Line method remembers between lines whether an
 * assembly block, a block comment or a backslash continuation is open. When an include is found,
 * ResolveInclude calls ConvertFile again for the header. Nested passes share the State, so EQU
 * names and converted copies are known across files, while the open-block flags and search folders
 * belong to one pass. An include list must be set first.
 */
#include <unistd.h>

#include <fstream>

#include "asmblock/asmblock.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace asmblock {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trimmed(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
}

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// The path up to its last separator; a path without one is its own directory.
std::string DirectoryOf(std::string_view path) {
    size_t at = LastSeparator(path);
    return std::string(at == std::string_view::npos ? path : path.substr(0, at));
}

void RemoveAll(std::string& text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

struct FilePass {
    State& state;
    std::string output;
    std::vector<std::string> search;
    bool inAsm = false, inComment = false, continuation = false;

    std::string Asm(const std::string& code) {
        bool more = false;
        std::string out = ConvertAsmLine(code, state.localNames, more);
        if (more) continuation = true;
        return out;
    }

    // The line with a found include pointed at its converted copy; nullopt when none is found.
    std::optional<std::string> ResolveInclude(const Split& sp) {
        std::string name = sp.code;
        // Noted before the brackets are removed: the angle form starts at index 1 and so skips
        // search[0], the folder of the file being read.
        bool angle = name.find('<') != std::string::npos;
        for (std::string_view w : {"#include", "<", ">", "\""}) RemoveAll(name, w);
        name = plat::ToUpperAscii(Trimmed(name));
        size_t dot = name.rfind('.');
        std::string extension = dot != std::string::npos && dot > 0 ? name.substr(dot) : "";
        std::string found;
        for (size_t i = angle ? 1 : 0; i < search.size() && found.empty(); ++i) {
            std::string candidate = JoinSearchPath(search[i], name);
            // The names are upper-cased; the file system here tells letter case apart.
            auto resolved = plat::ResolveNoCase(candidate);
            if (resolved && access(resolved->c_str(), R_OK) == 0) found = *resolved;
        }
        if (found.empty()) return std::nullopt;
        std::string copy;
        for (const auto& [path, file] : state.includeMap)
            if (plat::IEquals(path, found)) copy = file;
        if (copy.empty()) {
            copy = "k" + std::to_string(state.includeCounter) + extension;
            // The counter and the map are both updated before the nested conversion. A header that
            // includes itself then finds its own entry instead of recursing without end, and
            // headers it includes take the next numbers.
            ++state.includeCounter;
            state.includeMap.emplace_back(found, copy);
            size_t at = LastSeparator(output);
            std::string folder = at == std::string::npos ? "" : output.substr(0, at + 1);
            ConvertFile(state, found, folder + copy);
        }
        return "#include \"" + copy + "\"" + sp.comments;
    }

    void Line(std::string text, std::string& out) {
        for (;;) {
            if (continuation) {
                out += text;
                std::string t = Trimmed(text);
                if (t.empty() || t.back() != '\\') continuation = false;
                return;
            }
            if (inComment) {
                if (size_t end = text.find("*/"); end != std::string::npos) {
                    out += text.substr(0, end + 2);
                    inComment = false;
                    text = text.substr(end + 2);
                    continue;
                }
            }
            break;
        }
        Classified c = ClassifyLine(text);
        Split sp;
        if (!inComment)
            sp = SplitComment(text);
        else
            sp.code = text;
        switch (c.kind) {
        case LineClass::Ordinary:
            if (inComment) {
                out += sp.code;
            } else if (!inAsm) {
                std::optional<std::string> rewritten;
                if (sp.code.find("#include") != std::string::npos) rewritten = ResolveInclude(sp);
                out += rewritten ? *rewritten : sp.code + sp.comments;
            } else {
                std::string code = sp.code;
                // Quotes need a backslash because the code ends up inside a C string: db "x"
                // becomes db \"x\". The search resumes at + 2, past the inserted backslash and the
                // quote it shifted. Lines starting with "#" are exempt, as ConvertAsmLine returns
                // them unchanged.
                if (Trimmed(code).rfind('#', 0) != 0)
                    for (size_t at = code.find('"'); at != std::string::npos; at = code.find('"', at + 2))
                        code.insert(at, "\\");
                out += Asm(code) + sp.comments;
                std::string comments = Trimmed(sp.comments);
                // A "//" comment ending in a backslash runs on into the next line in C, so that
                // line is copied raw.
                if (!comments.empty() && comments.back() == '\\') continuation = true;
            }
            break;
        case LineClass::OpensComment:
            out += (inAsm && !sp.code.empty() ? Asm(sp.code) : sp.code) + sp.comments;
            inComment = true;
            break;
        case LineClass::ClosesComment: out += (inAsm ? Asm(sp.code) : sp.code) + sp.comments; break;
        case LineClass::Asm:
        case LineClass::EndAsm:
            // The directive is dropped but its line stays, empty or holding the comment, which
            // keeps line numbers in step.
            out += c.comment;
            inAsm = c.kind == LineClass::Asm;
            if (c.commentOpens) inComment = true;
            break;
        }
    }
};

} // namespace

State& Library() {
    static State state;
    return state;
}

std::vector<std::string> ParseIncludePath(std::string_view text) {
    std::vector<std::string> out;
    size_t quotes = 0;
    for (char c : text) quotes += c == '"';
    size_t at = 0;
    // Quotes count in pairs, so an unpaired last one is ignored: five quotes give 5 / 2 = 2 items.
    // Text without quotes gives an empty list, which ConvertFile still accepts as set.
    for (size_t k = 0; k < quotes / 2; ++k) {
        size_t open = text.find('"', at);
        if (open == std::string_view::npos) break;
        size_t close = text.find('"', open + 1);
        std::string item(text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
        if (!item.empty() && (item.back() == '\\' || item.back() == '/')) item.pop_back();
        out.push_back(std::move(item));
        at = close == std::string_view::npos ? text.size() : close + 1;
    }
    return out;
}

std::string JoinSearchPath(std::string_view dir, std::string_view name) {
    std::vector<std::string> parts;
    auto take = [&](std::string_view text) {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\\' && text[i] != '/') continue;
            std::string_view part = text.substr(start, i - start);
            start = i + 1;
            if (part.empty() || part == ".") continue;
            if (part == ".." && !parts.empty())
                parts.pop_back();
            else
                parts.emplace_back(part);
        }
    };
    take(dir);
    // Both arguments feed one list, so ".." in the name climbs out of `dir`, and a name with a
    // leading separator still lands below it.
    take(name);
    // An absolute search folder stays absolute on this system.
    std::string out = !dir.empty() && dir.front() == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

bool ConvertFile(State& state, const std::string& input, const std::string& output) {
    if (input.empty() || !state.includeDirs) return false;
    FilePass pass{state, output, {DirectoryOf(input)}};
    for (const std::string& d : *state.includeDirs) pass.search.push_back(d);
    // The input is opened first, so a missing source does not truncate an existing output.
    std::ifstream in(input, std::ios::binary);
    if (!in) return false;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string doubled;
    for (char c : input) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    out << "#line 1 \"" << doubled << "\"\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string written;
        pass.Line(line, written);
        out << written << '\n';
    }
    // Closing flushes the buffer, so a late write error shows in fail().
    out.close();
    return !out.fail();
}

} // namespace asmblock
