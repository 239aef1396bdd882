// What the generator pages share: the program's texts in its three languages and its messages,
// the name check, the number readers, the type sizes and the entry list of a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace snippetgen {

inline constexpr char kProgramName[] = "snippetgen";
// The mark of a set flag in a list column.
inline constexpr char kTick[] = "\xE2\x88\x9A";

// The text of an id in the current UI language ("" for an unknown id).
std::string Text(uint32_t id);
bool HasText(uint32_t id);
// A message box with OK, the program's name as its caption.
void ShowMessage(const std::string& text);
void ShowMessageId(uint32_t id);

// A generated text with the platform's line breaks (LF), as its files and the code box take it.
std::string WithLineFeeds(std::string_view text);

// The ten C types the type fields offer, in their order.
const std::vector<std::string>& VariableTypes();

// The identifier part of a name: leading '*', blanks, tabs and line feeds dropped, the rest cut
// at the first blank, tab, line feed or square bracket.
std::string BaseName(std::string_view text);
// Letters and digits (any script), '_' and, when allowed, '[' and ']'; no digit first; no base
// name of `names` equal to the name's. Shows its message (2000, 2007, 2001) and says false.
bool CheckName(const std::vector<std::string>& names, const std::string& name, bool allowBrackets);
// "0x" hexadecimal, "0b" binary, else decimal, after trimming and lowering; read up to the first
// character that is no digit of the base, 0 when nothing is read.
int32_t ParseNumber(std::string_view text);
// A hexadecimal text (a leading "0x" accepted) read up to the first character that is no
// hexadecimal digit; 0 when nothing is read. Values wrap at 32 bits.
uint32_t HexValue(std::string_view text);
// A decimal text with an optional sign, read up to the first non-digit; 0 when nothing is read.
int32_t DecimalValue(std::string_view text);
// The decimal text of a whole field as a number, or nullopt when it is no integer.
std::optional<int32_t> IntegerField(std::string_view text);

// A typed character the hexadecimal fields take: a hexadecimal digit, backspace or '.'.
bool HexEditAccepts(char32_t c);

// The bytes of one element of a type: the type size table, 2 for a pointer, 0 when unknown.
int32_t TypeLength(std::string_view type);
// The elements a name declares: the product of the numbers after each '[', 1 without any.
uint32_t ElementCount(std::string_view name);

// Where a failed check puts the focus.
enum class Focus {
    None,
    Type,
    Name,
    Addr,
    Init,
    BitNum,
    Vector,
    Location,
    ParamType,
    ParamName,
    ByteVarName
};

// The rows of a page's list as its columns show them, and the names the duplicate check compares.
struct EntryList {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;

    void Append(std::vector<std::string> row, const std::string& name);
    // Removes the rows of the indexes given (any order) and their names.
    void DeleteSelected(std::vector<int> selected);
    void DeleteAll();
    // The names of every row but `row`: a modify dialog's own row is no duplicate.
    std::vector<std::string> NamesWithout(int row) const;
    // A column's text, "" when the row has fewer columns.
    std::string Column(size_t row, size_t column) const;
    size_t size() const { return rows.size(); }
};

} // namespace snippetgen
