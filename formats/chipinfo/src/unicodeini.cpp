/*
 * Turns the bytes of an INI file into sections of ordered values and answers lookups on them.
 * ParseUnicodeIni first brings the bytes to one text, then reads it line by line; the IniBuild
 * argument picks between two grammars for comments and '='. Names are stored in upper case and
 * lookups upper-case their arguments, so matching ignores ASCII case. A section keeps its values
 * in file order beside an index from key to positions, which is how the getters find the first of
 * repeated keys and IniFindValue all of them.
 */
#include "chipinfo/unicodeini.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace chipinfo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimStart(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The file's text as UTF-8 (Ide build), or its bytes (Digest build); false when it cannot be read.
bool TextOf(std::string_view bytes, IniBuild build, std::string* text) {
    // Digest takes the bytes unchanged, marks included; the byte order marks below matter to the
    // other build alone.
    if (build == IniBuild::Digest) {
        *text = std::string(bytes);
        return true;
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return false;  // big-endian UTF-16 is refused, as the run-time does
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string u;
        // Starts behind the mark and needs a full pair, so an odd last byte is dropped: FF FE 41
        // 00 42 gives "A".
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        *text = plat::Utf16ToUtf8(u);
        return true;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    *text = std::string(bytes);
    return true;
}

} // namespace

void UnicodeIni::Clear() {
    sections_.clear();
    index_.clear();
}

// The pointer leads into sections_, so it holds until the list is cleared or gains a section.
const INISECTION* UnicodeIni::Find(std::string_view section) const {
    auto it = index_.find(plat::ToUpperAscii(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

// Finds or creates a section. The name must already be in upper case, because it is looked up as
// given.
INISECTION& UnicodeIni::Section(const std::string& upperName) {
    auto it = index_.find(upperName);
    if (it != index_.end()) return sections_[it->second];
    // The size before push_back is the new section's position; positions stay right when the
    // vector moves its elements, pointers would not.
    index_.emplace(upperName, sections_.size());
    sections_.push_back(INISECTION{upperName, {}, {}});
    return sections_.back();
}

// Text that is refused leaves the list empty without a sign to the caller; LoadUnicodeIniFile
// therefore tests for that mark itself.
void ParseUnicodeIni(UnicodeIni& list, std::string_view bytes, IniBuild build) {
    list.Clear();
    std::string text;
    if (!TextOf(bytes, build, &text)) return;
    INISECTION* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        line = TrimStart(line);
        if (build == IniBuild::Digest) {
            // Here ';' ends the line wherever it stands: "3=7,8 ; x" gives "7,8" once TrimEnd
            // below has run. The other build keeps such a tail as part of the value.
            size_t semi = line.find(';');
            if (semi != std::string_view::npos) line = line.substr(0, semi);
        } else if (!line.empty() && line.front() == ';') {
            continue;
        }
        line = TrimEnd(line);
        if (line.empty()) continue;

        if (line.front() == '[') {
            // The last character closes the name, whatever it is; a lone "[" names nothing.
            if (line.size() < 2) continue;
            size_t sectionIndex = &list.Section(plat::ToUpperAscii(line.substr(1, line.size() - 2))) -
                                  list.sections_.data();
            // A header seen before reopens its section, so later values go behind the earlier
            // ones.
            current = &list.sections_[sectionIndex];
            continue;
        }
        // Lines ahead of the first header belong to no section and are dropped.
        if (!current) continue;

        std::string_view key, value;
        if (build == IniBuild::Digest) {
            // The first '=' splits the line, so "a=b=c" has the value "b=c"; a line without '=' is
            // dropped, while the other build keeps it as a key with an empty value.
            size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            key = line.substr(0, eq);
            value = line.substr(eq + 1);
        } else {
            // A run of '=' is one separator and leading ones are skipped, so the value is the text
            // up to the next '='.
            size_t k = line.find_first_not_of('=');
            if (k == std::string_view::npos) continue;
            size_t kEnd = line.find('=', k);
            key = line.substr(k, kEnd == std::string_view::npos ? std::string_view::npos : kEnd - k);
            if (kEnd != std::string_view::npos) {
                size_t v = line.find_first_not_of('=', kEnd);
                if (v != std::string_view::npos) {
                    size_t vEnd = line.find('=', v);
                    value = line.substr(v, vEnd == std::string_view::npos ? std::string_view::npos
                                                                           : vEnd - v);
                }
            }
        }
        INIVALUE entry{plat::ToUpperAscii(TrimStart(TrimEnd(key))), std::string(TrimStart(value))};
        // Must come before the push: size() is still the position the entry will take, and the
        // move empties entry.key.
        current->index[entry.key].push_back(current->values.size());
        current->values.push_back(std::move(entry));
    }
}

// True means the bytes were read and accepted, even if they hold no section.
bool LoadUnicodeIniFile(UnicodeIni& list, const std::string& path, IniBuild build) {
    list.Clear();
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    if (build == IniBuild::Ide && bytes->size() >= 2 && static_cast<unsigned char>((*bytes)[0]) == 0xFE &&
        static_cast<unsigned char>((*bytes)[1]) == 0xFF)
        return false;
    ParseUnicodeIni(list, *bytes, build);
    return true;
}

namespace {

const INIVALUE* FirstValue(const UnicodeIni& list, std::string_view section, std::string_view key) {
    const INISECTION* s = list.Find(section);
    if (!s) return nullptr;
    auto it = s->index.find(plat::ToUpperAscii(key));
    // The parser creates a key's position list by adding to it, so front() has an element.
    return it == s->index.end() ? nullptr : &s->values[it->second.front()];
}

} // namespace

std::string IniGetString(const UnicodeIni& list, std::string_view section, std::string_view key,
                         std::string_view def, std::string_view) {
    const INIVALUE* v = FirstValue(list, section, key);
    // A key that is present with an empty value gives the empty string, not the default.
    return v ? v->value : std::string(def);
}

// Returns the bytes copied, without the closing zero; a cut text fills at most size - 1.
size_t IniGetStringToBuffer(const UnicodeIni& list, std::string_view section, std::string_view key,
                            char* buf, size_t size, std::string_view path, std::string_view def) {
    if (!buf || size == 0) return 0;
    std::string v = IniGetString(list, section, key, def, path);
    size_t n = std::min(v.size(), size - 1);
    // A cut must not split a UTF-8 character: with C3 A9 and size 2, n starts at 1, v[1] is a
    // continuation byte, and n falls to 0.
    if (n < v.size())
        while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buf, v.data(), n);
    buf[n] = 0;
    return n;
}

int32_t IniGetInt(const UnicodeIni& list, std::string_view section, std::string_view key,
                  int32_t def, std::string_view) {
    // A missing key gives the default exactly (negative ones too); a present one is read with the
    // standard unsigned base-10 conversion.
    const INIVALUE* v = FirstValue(list, section, key);
    if (!v) return def;
    // Values from 2^31 up turn negative: 0xFFFFFFFF becomes -1.
    return static_cast<int32_t>(plat::StrToU32(v->value, 10).value);
}

// Gives the values of a repeated key in file order; the pointers last as long as the list is left
// unchanged.
std::vector<const INIVALUE*> IniFindValue(const UnicodeIni& list, std::string_view section,
                                          std::string_view key) {
    std::vector<const INIVALUE*> r;
    const INISECTION* s = list.Find(section);
    if (!s) return r;
    auto it = s->index.find(plat::ToUpperAscii(key));
    if (it == s->index.end()) return r;
    for (size_t i : it->second) r.push_back(&s->values[i]);
    return r;
}

} // namespace chipinfo
