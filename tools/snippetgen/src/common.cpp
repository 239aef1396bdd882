/*
 * Supplies the name checks, number parsing, type sizes and entry list that the generator pages
 * build on. Number readers mostly take the leading digits and ignore the rest, while one strict
 * reader refuses such text. The entry list keeps display rows and base names side by side, and the
 * name check compares against those names.
 */
#include "snippetgen/common.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/text.h"

namespace snippetgen {

const std::vector<std::string>& VariableTypes() {
    static const std::vector<std::string> kTypes = {"char",  "unsigned char", "short", "unsigned short",
                                                    "int",   "unsigned int",  "long",  "unsigned long",
                                                    "float", "double"};
    return kTypes;
}

std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Only a CR directly before an LF is dropped, so "a\r\nb" becomes "a\nb" and a lone CR stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Skips leading stars and blanks and cuts at the first blank or bracket: "*buf[4]" gives "buf".
std::string BaseName(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == '*' || text[at] == ' ' || text[at] == '\t' || text[at] == '\n'))
        ++at;
    std::string_view rest = text.substr(at);
    const size_t cut = rest.find_first_of(" \t\n[]");
    return std::string(rest.substr(0, cut));
}

// Shows a message for the first rule broken: empty, bad characters, then duplicate. The empty test
// must come first because q[0] is read next.
bool CheckName(const std::vector<std::string>& names, const std::string& name, bool allowBrackets) {
    if (name.empty()) {
        ShowMessageId(2000);
        return false;
    }
    const QString q = QString::fromStdString(name);
    bool valid = !(q[0] >= u'0' && q[0] <= u'9');
    for (QChar c : q) {
        const bool bracket = c == u'[' || c == u']';
        if (!(c.isLetterOrNumber() || c == u'_' || (bracket && allowBrackets))) valid = false;
    }
    if (!valid) {
        ShowMessageId(2007);
        return false;
    }
    // Duplicates are judged by base name, so "a[2]" clashes with "a".
    const std::string key = BaseName(name);
    for (const std::string& entry : names) {
        if (BaseName(entry) == key) {
            ShowMessageId(2001);
            return false;
        }
    }
    return true;
}

namespace {

// strtol/strtoul of a copy, 32 bits kept.
int64_t ReadLong(const std::string& text, int base, bool isSigned) {
    errno = 0;
    if (isSigned) return std::strtoll(text.c_str(), nullptr, base);
    return static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, base));
}

} // namespace

// Handles "0x10" as 16 and "0b101" as 5, and stops at the first character that is no digit of the
// base. ElementCount depends on that to read "4]" as 4.
int32_t ParseNumber(std::string_view text) {
    std::string t = plat::ToLowerAscii(plat::TrimView(text));
    int base = 10;
    if (t.starts_with("0x")) {
        base = 16;
        t.erase(0, 2);
    } else if (t.starts_with("0b")) {
        base = 2;
        t.erase(0, 2);
    }
    return static_cast<int32_t>(ReadLong(t, base, true));
}

uint32_t HexValue(std::string_view text) {
    std::string t(text);
    // Signs and blanks are no part of a hexadecimal field.
    if (t.empty() || !std::isxdigit(static_cast<unsigned char>(t[0]))) return 0;
    return static_cast<uint32_t>(ReadLong(t, 16, false));
}

int32_t DecimalValue(std::string_view text) {
    return static_cast<int32_t>(ReadLong(std::string(text), 10, true));
}

std::optional<int32_t> IntegerField(std::string_view text) {
    const std::string t = plat::Trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is cleared first because strtoll sets it on overflow but does not reset it on success.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // The whole text must be a number that fits 32 bits: "12a" is refused here, while DecimalValue
    // reads it as 12.
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(v);
}

bool HexEditAccepts(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 8 || c == '.';
}

int32_t TypeLength(std::string_view type) {
    static const std::pair<const char*, int32_t> kSizes[] = {
        {"char", 1},  {"unsigned char", 1}, {"short", 2}, {"unsigned short", 2},
        {"int", 2},   {"unsigned int", 2},  {"long", 4},  {"unsigned long", 4},
        {"float", 3}, {"double", 4}};
    const std::string t = plat::Trim(type);
    int32_t length = 0;
    for (const auto& [name, size] : kSizes)
        if (t == name) length = size;
    // A star overrides the table, so "char *" has length 2; an unknown type without one gives 0.
    if (t.find('*') != std::string::npos) length = 2;
    return length;
}

// Multiplies all bracketed dimensions: "a[2][3]" gives 6, and a name without brackets gives 1.
uint32_t ElementCount(std::string_view name) {
    uint32_t count = 1;
    for (size_t at = name.find('['); at != std::string_view::npos; at = name.find('[', at + 1))
        count *= static_cast<uint32_t>(ParseNumber(name.substr(at + 1)));
    return count;
}

// rows and names must stay parallel, because the same index is used for both when deleting and
// replacing.
void EntryList::Append(std::vector<std::string> row, const std::string& name) {
    rows.push_back(std::move(row));
    names.push_back(BaseName(name));
}

void EntryList::DeleteSelected(std::vector<int> selected) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // Deleting from the highest index down keeps the lower ones valid, and duplicates were removed
    // so that no row is deleted twice.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int row = *it;
        if (row < 0 || static_cast<size_t>(row) >= rows.size()) continue;
        rows.erase(rows.begin() + row);
        if (static_cast<size_t>(row) < names.size()) names.erase(names.begin() + row);
    }
}

void EntryList::DeleteAll() {
    rows.clear();
    names.clear();
}

// Leaves out one row's name, so that row can be checked against the others without clashing with
// itself.
std::vector<std::string> EntryList::NamesWithout(int row) const {
    std::vector<std::string> out = names;
    if (row >= 0 && static_cast<size_t>(row) < out.size()) out.erase(out.begin() + row);
    return out;
}

// A row or column out of range reads as empty text.
std::string EntryList::Column(size_t row, size_t column) const {
    if (row >= rows.size() || column >= rows[row].size()) return {};
    return rows[row][column];
}

} // namespace snippetgen
