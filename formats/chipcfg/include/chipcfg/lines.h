// The chip configuration file as read line by line, before any reader's rules: its lines, a line's
// content without its comment, the section a line opens and the fields between its commas. The
// readers that take the file looser than the tokenizer (the option digest, the register header
// converter, iceport's chip checks, the linker's stack depth, the chip description) read these and
// keep their own rules for numbers, quotes and section ends on top.
#pragma once

#include <optional>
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

// The fields of a line between its commas, as written; a line without a comma is one field.
void CutCommaFields(std::string_view line, std::vector<std::string_view>& fields);

} // namespace chipcfg
