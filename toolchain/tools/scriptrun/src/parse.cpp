#include "scriptrun.h"

#include "platform/text.h"
#include "toolchan/toolchan.h"

namespace scriptrun {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes "-All" and "/All" out of the text where they stand outside double quotes.
std::string RemoveAllOption(std::string_view text, bool* found) {
    std::string out;
    out.reserve(text.size());
    bool inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') inQuotes = !inQuotes;
        if (!inQuotes && (c == '-' || c == '/') && text.substr(i + 1, 3) == "All") {
            *found = true;
            i += 3;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

CommandLineError ParseCommandLine(std::string_view text, Options* out) {
    *out = Options{};
    std::string rest = RemoveAllOption(text, &out->rebuildAll);

    toolchan::HideArg hide = toolchan::ParseHide(rest, toolchan::HideMatch::ExactCase);
    if (hide.status == toolchan::HideStatus::Malformed) return CommandLineError::BadHide;
    // The null handle names no window: such a run has no receiver.
    if (hide.found() && hide.hwnd != 0) {
        out->hasReceiver = true;
        out->receiver = hide.hwnd;
    }

    size_t close = rest.rfind('"');
    if (close == std::string::npos || close == 0) return CommandLineError::NoScript;
    size_t open = rest.rfind('"', close - 1);
    if (open == std::string::npos) return CommandLineError::NoScript;
    out->scriptPath = rest.substr(open + 1, close - open - 1);
    return CommandLineError::None;
}

LineKind ClassifyLine(std::string_view line) {
    if (line.empty()) return LineKind::Blank;
    if (line[0] == '#') return LineKind::Comment;
    if (line[0] == ':') return LineKind::Control;
    if (line.find(" : ") != std::string_view::npos) return LineKind::Rule;
    if (TrimBlanks(line).empty()) return LineKind::Blank;
    return LineKind::Command;
}

bool IsCheckBreak(std::string_view line) { return plat::IEquals(TrimBlanks(line), ":CheckBreak"); }

bool ParseNames(std::string_view text, std::vector<std::string>* names, bool* more) {
    *more = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            names->emplace_back(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '/') {
            *more = true;
            return true;
        }
    }
    return true;
}

bool ParseRuleLine(std::string_view line, RuleHead* rule) {
    *rule = RuleHead{};
    size_t sep = line.find(" : ");
    if (sep == std::string_view::npos) return false;
    rule->target = std::string(TrimBlanks(line.substr(0, sep)));
    return ParseNames(line.substr(sep + 3), &rule->deps, &rule->more);
}

bool SplitCommand(std::string_view line, CommandParts* parts) {
    *parts = CommandParts{};
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    size_t end;
    if (!line.empty() && line.front() == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string_view::npos) return false;
        parts->program = std::string(line.substr(1, close - 1));
        parts->quoted = true;
        end = close + 1;
    } else {
        end = 0;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        parts->program = std::string(line.substr(0, end));
    }
    // One blank or tab separates the program from its arguments; the rest is theirs as it stands.
    if (end < line.size() && IsBlank(line[end])) ++end;
    parts->args = std::string(line.substr(end));
    return true;
}

} // namespace scriptrun
