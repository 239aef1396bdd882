// A small in-memory INI reader: the whole file is parsed into sections and their entries, kept in
// file order with a name index, and looked up without touching the file again. The IDE reads the
// programming-format file and some of its Unicode settings files with it.
//
// Two builds of one design:
// - Ide: UTF-16LE and UTF-8 files with their byte-order mark, 8-bit files without one (a file that
//   starts with the big-endian mark cannot be read). A ';' only starts a comment as the first
//   character of a line; an entry's value is the text between the first and the second '=' (a
//   line without '=' is an entry with an empty value).
// - Digest (the option-digest library's build): every file is 8-bit text, marks are not
//   recognised; a ';' anywhere ends the line; the value is all the text after the first '=';
//   a line without '=' is ignored.
//
// Text in memory is UTF-8. Section names and keys are upper-cased (ASCII) at load and lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chipinfo {

enum class IniBuild { Ide, Digest };

struct INIVALUE {
    std::string key;    // upper case, trimmed
    std::string value;  // blanks and tabs removed at its start; may be empty
};

struct INISECTION {
    std::string name;  // upper case
    std::vector<INIVALUE> values;                                     // file order
    std::unordered_map<std::string, std::vector<size_t>> index;      // key -> entries, file order
};

// The parsed file (the IDE's hash list of sections): sections in file order, a section named
// twice is one section.
class UnicodeIni {
public:
    void Clear();
    const INISECTION* Find(std::string_view section) const;  // upper-cases the name
    const std::vector<INISECTION>& sections() const { return sections_; }

private:
    friend bool LoadUnicodeIniFile(UnicodeIni& list, const std::string& path, IniBuild build);
    friend void ParseUnicodeIni(UnicodeIni& list, std::string_view bytes, IniBuild build);
    INISECTION& Section(const std::string& upperName);

    std::vector<INISECTION> sections_;
    std::unordered_map<std::string, size_t> index_;
};

// Empties the list, then reads the file: 1 when it was read, 0 when it cannot be opened or read
// (the list stays empty).
bool LoadUnicodeIniFile(UnicodeIni& list, const std::string& path, IniBuild build = IniBuild::Ide);
// The same on file bytes held in memory.
void ParseUnicodeIni(UnicodeIni& list, std::string_view bytes, IniBuild build = IniBuild::Ide);

// The first value stored under section/key, else the default. The path is not used; it mirrors the
// platform's profile functions.
std::string IniGetString(const UnicodeIni& list, std::string_view section, std::string_view key,
                         std::string_view def, std::string_view path = {});
// Copies the value (or the default) into buf, cut to size - 1 bytes (never inside a UTF-8
// character), and returns the length copied. A null buffer or size 0 gets nothing and 0.
size_t IniGetStringToBuffer(const UnicodeIni& list, std::string_view section, std::string_view key,
                            char* buf, size_t size, std::string_view path, std::string_view def);
// The value read as an unsigned decimal number up to the first non-digit ("0x10" gives 0,
// "12ab" 12, a text without a leading digit 0); the default when the key is missing.
int32_t IniGetInt(const UnicodeIni& list, std::string_view section, std::string_view key,
                  int32_t def, std::string_view path = {});
// Every entry stored under the key in that section, in file order; empty when missing.
std::vector<const INIVALUE*> IniFindValue(const UnicodeIni& list, std::string_view section,
                                          std::string_view key);

} // namespace chipinfo
