// INI files with the private-profile rules the suite's programs were written against.
//
// Reading:
// - Section and key names match without regard to ASCII case; names given by callers are trimmed.
//   When a section or a key occurs twice, the first one counts (later duplicates are never read).
// - Blanks (space, tab, CR) around keys, values and section names are removed. A value enclosed in
//   one pair of matching quotes ("..." or '...') is returned without them.
// - A line whose first non-blank character is ';' is a comment. Inside a section, a line without '='
//   is not a key (GetSection still returns it). Lines before the first section header belong to no
//   section. A header is '[' ... the last ']' on the line; a line without ']' is not a header.
// - A file that cannot be read reads as empty: every query gives its default.
// - Files: 8-bit or UTF-8 (with or without a UTF-8 mark; bytes are handed through unchanged), or
//   UTF-16LE with its mark (returned as UTF-8). LF and CR LF line ends. No line length limit.
//
// Buffer forms copy as the Windows functions do: a value is cut to size - 1 bytes and the count
// copied is returned; a list (section names, key names, section lines) is a block of NUL-terminated
// strings with one more NUL after the last, and when it does not fit, the last string is cut and
// followed by two NULs and size - 2 is returned. A cut never splits a UTF-8 character of valid UTF-8
// text (the count is then a little smaller). A null or zero-sized buffer gets nothing and 0.
//
// Writing (WriteString, WriteSection) changes only the lines it must: every other line keeps its
// bytes, its order and its line end; a new line takes the file's first line end (LF for a new file).
// The file is replaced atomically, and writers serialise on an flock()ed lock file in the user's
// runtime folder (named after the file's folder and name, left in place; beside the file as
// ".<name>.lock" only without a runtime folder), so concurrent writers in several processes lose
// no update.
// A write that cannot complete returns false and leaves the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

// The encoding of a file that a write creates. An existing file keeps its own: a UTF-16LE file
// (even one holding only its mark) stays UTF-16LE, a UTF-8 mark is kept, 8-bit text stays as is.
enum class IniEncoding { Utf8, Utf16Le };

// A parsed INI file for readers that ask many keys: load once, query many times, same rules as the
// file functions below.
class IniFile {
public:
    // Reads the file; false (and an empty object) when it cannot be read.
    bool Load(const std::string& path);
    // Parses file bytes held in memory (marks and encodings as for a file).
    void Parse(std::string_view bytes);

    bool HasSection(std::string_view section) const;
    // The value as it stands in the file (trimmed, quotes kept); nullopt when the section or the key
    // is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // The value with one pair of enclosing quotes removed, or the default (trailing spaces of the
    // default removed, as the Windows function does).
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def = {}) const;
    // The same, cut as a read into a buffer of bufChars characters would be: at most bufChars - 1
    // characters (UTF-8 characters when the text is valid UTF-8, else bytes); "" when bufChars is 0.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          size_t bufChars) const;
    // The Windows form: a null section gives the list of section names, a null key the list of the
    // section's key names (the default is not used for lists); a null default is "".
    size_t GetString(const char* section, const char* key, const char* def, char* buf,
                     size_t size) const;

    // Decimal with an optional sign, read up to the first other character, wrapping to 32 bits:
    // "12abc" gives 12, "0x10" gives 0, "abc" gives 0, "-3" gives -3. A missing key or an empty
    // value gives the default.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const;

    // Each name once (the first spelling), in file order.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // The lines of the (first) section, in file order: "key=value" for keys (trimmed, quotes kept)
    // and the trimmed text of lines without '='; comments and blank lines left out.
    std::vector<std::string> GetSection(std::string_view section) const;
    // The same lines as a NUL-separated block (list rules above).
    size_t GetSection(std::string_view section, char* buf, size_t size) const;

private:
    friend class IniDocument;

    enum class Kind : uint8_t { Blank, Comment, Header, Entry, Other };
    enum class Eol : uint8_t { None, Lf, CrLf };
    struct Line {
        std::string text;  // without its line end; UTF-8 for a UTF-16 file
        Eol eol = Eol::None;
        Kind kind = Kind::Blank;
        std::string name;   // header name or key, trimmed
        std::string value;  // value of an entry, trimmed
    };
    struct Section {
        std::string name;
        size_t header = 0;  // index of the header line
        size_t end = 0;     // one past the last line of the section
        std::unordered_map<std::string, size_t> keys;  // lower-case key -> first entry line
    };
    enum class Format : uint8_t { Bytes, Utf8Bom, Utf16Le };

    static void Classify(Line& line);
    void Index();
    const Section* FindSection(std::string_view section) const;
    const Line* FindEntry(std::string_view section, std::string_view key) const;

    Format format_ = Format::Bytes;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> firstSection_;  // lower-case name -> sections_ index
};

// The private-profile functions on a file path. Each call reads the file afresh.
namespace ini {

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def = {});
std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def, size_t bufChars);
size_t GetString(const std::string& file, const char* section, const char* key, const char* def,
                 char* buf, size_t size);
int32_t GetInt(const std::string& file, std::string_view section, std::string_view key, int32_t def);
std::vector<std::string> SectionNames(const std::string& file);
std::vector<std::string> KeyNames(const std::string& file, std::string_view section);
std::vector<std::string> GetSection(const std::string& file, std::string_view section);
size_t GetSection(const std::string& file, std::string_view section, char* buf, size_t size);

// Sets key = value in the section (the value is written as given; since reading trims it, callers
// that need outer blanks or quotes kept write it inside an extra pair of quotes): the first line of that key in the first such section gets the new
// value (the text up to '=' and the blanks after it are kept); a missing key is added after the
// section's last entry, a missing section at the end of the file, a missing file is created.
// A null value deletes every line of the key in that section; a null key deletes every section of
// that name (its header and lines, but not the comments and blank lines that end it, which usually
// introduce the next section). Deleting what is not there succeeds and creates no file.
// Refused (false, nothing written): a null or empty section, a key that is empty, holds '=' or
// starts with ';' or '[', and any name or value that holds a line break.
bool WriteString(const std::string& file, const char* section, const char* key, const char* value,
                 IniEncoding newFile = IniEncoding::Utf8);

// Sets each key = value of the section, in order, as that many WriteString calls would, in one
// write of the file (a first start writes its defaults so). Refused as a whole, nothing written,
// when any of them would be.
bool WriteStrings(const std::string& file, const char* section,
                  const std::vector<std::pair<std::string, std::string>>& values, IniEncoding newFile = IniEncoding::Utf8);

// Replaces the lines of the (first) section with the given lines ("key=value", or comments), or
// adds the section. Refused: a line that holds a line break or would start a section.
bool WriteSection(const std::string& file, std::string_view section,
                  const std::vector<std::string>& lines, IniEncoding newFile = IniEncoding::Utf8);

} // namespace ini

} // namespace plat
