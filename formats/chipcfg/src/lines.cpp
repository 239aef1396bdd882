/*
 * Cuts decoded text into lines, sections and comma fields. The results are views of the input, so
 * the text must outlive them. FindSection uses SectionName both to find the opening line and to
 * see where the section ends.
 */
#include "chipcfg/lines.h"

#include "platform/text.h"

namespace chipcfg {

std::vector<std::string_view> ReadConfigLines(std::string_view text) { return plat::SplitTextLines(text); }

std::string_view LineContent(std::string_view line) { return plat::TrimView(line.substr(0, line.find(';'))); }

std::optional<std::string_view> SectionName(std::string_view line) {
    size_t open = line.find_first_not_of(" \t");
    if (open == std::string_view::npos || line[open] != '[') return std::nullopt;
    size_t close = line.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return line.substr(open + 1, close - open - 1);
}

std::optional<SectionRange> FindSection(std::span<const std::string_view> lines, std::string_view name, size_t from) {
    for (size_t i = from; i < lines.size(); ++i) {
        std::optional<std::string_view> n = SectionName(lines[i]);
        if (!n || !plat::IEquals(*n, name)) continue;
        // A '[' without its ']' does not end the section. Passing the returned end as `from` finds
        // the next section of that name.
        SectionRange r{i + 1, i + 1};
        while (r.end < lines.size() && !SectionName(lines[r.end])) ++r.end;
        return r;
    }
    return std::nullopt;
}

void CutCommaFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    for (;;) {
        size_t comma = line.find(',');
        // Without a comma, npos takes the whole rest; a trailing comma leaves an empty last field.
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return;
        line.remove_prefix(comma + 1);
    }
}

} // namespace chipcfg
