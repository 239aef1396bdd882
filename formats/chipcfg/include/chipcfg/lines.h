// The chip configuration file as read line by line, before any reader's rules: its lines, a line's
// content without its comment, the section a line opens and the fields between its commas. The
// readers that take the file looser than the tokenizer (the option digest, the register header
// converter, iceport's chip checks, the chip description, the option port's conversion check, the
// start wizard) read these and keep their own rules for numbers and quotes on top.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace chipcfg {

// The decoded text's lines without their line ends ('\n' and one '\r' before it); the empty rest
// after a last '\n' is no line.
std::vector<std::string_view> ReadConfigLines(std::string_view text);

// The line up to its first ';', without the blanks around it.
std::string_view LineContent(std::string_view line);

// The name of the section a line opens, as written: after spaces and tabs a '[', then the text up
// to the first ']'. None for a line that opens no section.
std::optional<std::string_view> SectionName(std::string_view line);

// The lines of a section: [begin, end) of the file's lines, from the one after its section line to
// the next line that opens a section (or the end of the file).
struct SectionRange {
    size_t begin = 0;
    size_t end = 0;
};

// The first section named `name` (no case) whose section line is at or after `from`; nullopt
// without one. Every reader of [PROGRAM], [BODY] and the other sections finds them here.
std::optional<SectionRange> FindSection(std::span<const std::string_view> lines, std::string_view name, size_t from = 0);

// The fields of a line between its commas, as written; a line without a comma is one field.
void CutCommaFields(std::string_view line, std::vector<std::string_view>& fields);

} // namespace chipcfg
