// The XML document service of the IDE's stored files (project, window-state and list files), on
// pugixml. Failing DOM steps raise an XmlError carrying a result code, as the stored-file code
// expects; each exchange catches it and reports its own prefix followed by ErrorText().
//
// Numbers are written as signed decimal text and read with the standard unsigned conversion
// (leading blanks, an optional sign, digits up to the first non-digit; 0 without digits,
// 4294967295 on overflow, a negative value wraps modulo 2^32).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace xmldom {

// Result codes of the failures the stored-file code can meet.
inline constexpr uint32_t kErrNullElement = 0x80004003;  // a required element is missing
inline constexpr uint32_t kErrConversion = 0x80020005;   // a required attribute is missing
inline constexpr uint32_t kErrSave = 0x80070005;         // the file could not be written

class XmlError : public std::runtime_error {
public:
    explicit XmlError(uint32_t code, std::string detail = {});
    uint32_t code() const { return code_; }
    // What the report adds after the code's text (which element, which numbers); may be empty.
    const std::string& detail() const { return detail_; }

private:
    uint32_t code_;
    std::string detail_;
};

// The text shown for a result code.
std::string ErrorText(uint32_t code);

// Shows prefix + ErrorText(code) in the IDE's message box with the information icon (and the
// error's detail in parentheses).
void ReportError(std::string_view prefix, const XmlError& error);
void ReportError(std::string_view prefix, uint32_t code);

// The first child element of that name; raises kErrNullElement when there is none.
pugi::xml_node Need(pugi::xml_node parent, const char* name);
// A null node raises kErrNullElement (using a missing element fails as an invalid pointer).
pugi::xml_node Need(pugi::xml_node node);

// Creates an element; it is appended to `parent` at once (pugixml has no detached elements, and
// appending at once keeps the writing order).
pugi::xml_node Append(pugi::xml_node parent, const char* name);

void SetInt(pugi::xml_node node, const char* name, int32_t value);
void SetText(pugi::xml_node node, const char* name, std::string_view value);

// The standard unsigned conversion of a text, 32 bits.
uint32_t ToU32(std::string_view text);

// Present attributes are converted into *out and give true; an absent one leaves *out alone.
bool GetU32(pugi::xml_node node, const char* name, uint32_t* out);
bool GetText(pugi::xml_node node, const char* name, std::string* out);
// Stores the low bits of the conversion into a member of another width.
template <class T>
bool GetNumber(pugi::xml_node node, const char* name, T* out) {
    uint32_t v = 0;
    if (!GetU32(node, name, &v)) return false;
    *out = static_cast<T>(v);
    return true;
}
// Required attributes: absent raises kErrConversion.
uint32_t RequireU32(pugi::xml_node node, const char* name);
std::string RequireText(pugi::xml_node node, const char* name);

// The "_%d" name of list entry i.
std::string IndexName(int i);

// Loads a file; the document element, or a null node when the file is missing, unreadable or
// not well-formed.
pugi::xml_node Load(pugi::xml_document& doc, const std::string& path);
// Saves the document (no declaration, UTF-8, tab-indented) through a temporary file and a
// rename; raises kErrSave (with the system's reason as its detail) when it cannot be written,
// leaving an existing file whole.
void Save(const pugi::xml_document& doc, const std::string& path);
// The text Save writes.
std::string ToText(const pugi::xml_document& doc);

using StringList = std::vector<std::string>;

// The string-list form of the stored files: an element named `name` with "Count" and children
// "_0", "_1", ... each with "Value". Direction 0 writes, 1 reads (the list is emptied first; empty
// values and exact repeats are skipped; the older form, an attribute "_%d" of the list element,
// is read first for each index); any other direction does nothing and gives false. False also for
// a missing "Count" and after a failure, which is reported with "Error:".
bool XmlStringListIo(StringList& list, const char* name, pugi::xml_node parent, int direction);

} // namespace xmldom
