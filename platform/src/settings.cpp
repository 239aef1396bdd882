/*
 * Keeps typed values in an ini file: a key path becomes a section name, and the form of the stored
 * text carries the type, quoted for strings and prefixed with dword: or hex: for the rest. Readers
 * load the file and test that form, so a value of another type reads as absent. Writers build the
 * text and hand it to ini::WriteString. Key operations walk the section names instead and compare
 * them as normalised paths. AppProfile puts a company and profile prefix before its section and
 * forwards to Settings.
 */
#include "platform/settings.h"

#include <algorithm>

#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/text.h"
#include "platform/userdir.h"

namespace plat {

namespace {

constexpr std::string_view kDword = "dword:";
constexpr std::string_view kHex = "hex:";

// "a/b\\\\c\\" -> "a\\b\\c"; nullopt when nothing is left or a line break would break the file.
std::optional<std::string> KeyPath(std::string_view key) {
    if (key.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    std::string out;
    size_t i = 0;
    while (i < key.size()) {
        // Either slash ends a part and blank parts are dropped, so "/a//b " becomes a\b.
        size_t j = key.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = key.size();
        std::string_view part = TrimView(key.substr(i, j - i));
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += part;
        }
        i = j + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// A leading ';' or '[' would make the line a comment or a section header, and '=' would end the
// name early. The first character is tested after trimming, so blanks before it do not hide it.
bool ValidName(std::string_view name) {
    std::string_view t = TrimView(name);
    return !t.empty() && t.front() != ';' && t.front() != '[' &&
           name.find_first_of("=\r\n") == std::string_view::npos;
}

// The outer quotes mark the text as a string: dword:5 passed to SetString is stored with a quote
// in front, so the prefix tests do not take it for a number. Inner quotes need no escape, as
// ReadString strips just the first and last character.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    out += '"';
    return out;
}

std::string Unquote(std::string_view s) {
    std::string out;
    // Escapes are taken as pairs from left to right, so two backslashes and an n give a backslash
    // and an n, not a line break. An unknown pair or a final backslash is copied unchanged.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == '\\' || n == 'n' || n == 'r') {
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::optional<std::string> Raw(const std::string& file, std::string_view key, std::string_view name) {
    auto k = KeyPath(key);
    if (!k || !ValidName(name)) return std::nullopt;
    IniFile f;
    // Loaded anew for each read, so a change written in the meantime is seen, at the cost of a
    // parse per value.
    f.Load(file);
    return f.Find(*k, name);
}

bool WriteRaw(const std::string& file, std::string_view key, std::string_view name,
              const std::string& raw) {
    auto k = KeyPath(key);
    if (!k || !ValidName(name)) return false;
    return ini::WriteString(file, k->c_str(), std::string(name).c_str(), raw.c_str());
}

// The section names of the file with their paths normalised, paired with the names as written.
std::vector<std::pair<std::string, std::string>> Sections(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& s : ini::SectionNames(file)) {
        if (auto k = KeyPath(s)) out.emplace_back(*k, s);
    }
    return out;
}

// The character after the key must be a backslash, or a\bc would count as below a\b. For a\b\c and
// a\b, path[3] is that backslash. Both arguments have to be normalised by KeyPath first.
bool IsSameOrBelow(std::string_view path, std::string_view key) {
    if (path.size() == key.size()) return IEquals(path, key);
    return path.size() > key.size() && path[key.size()] == '\\' && IStartsWith(path, key);
}

} // namespace

Settings Settings::User() {
    std::string dir = AppDataDir();
    return Settings(dir.empty() ? std::string() : dir + "/registry.ini");
}

std::optional<std::string> Settings::ReadString(std::string_view key, std::string_view name) const {
    auto raw = Raw(path_, key, name);
    if (!raw || IStartsWith(*raw, kDword) || IStartsWith(*raw, kHex)) return std::nullopt;
    // The length test keeps a lone quote from matching at both ends, where size() - 2 would wrap
    // around. Text without quotes or a type prefix is returned as written.
    if (raw->size() >= 2 && raw->front() == '"' && raw->back() == '"')
        return Unquote(std::string_view(*raw).substr(1, raw->size() - 2));
    return raw;
}

std::optional<uint32_t> Settings::ReadDword(std::string_view key, std::string_view name) const {
    auto raw = Raw(path_, key, name);
    if (!raw || !IStartsWith(*raw, kDword)) return std::nullopt;
    std::string_view digits = TrimView(std::string_view(*raw).substr(kDword.size()));
    // Eight hex digits fill 32 bits, so the shift below loses nothing. Shorter values are
    // accepted: dword:1f gives 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : digits) {
        int d = plat::HexDigitValue(c);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
}

std::optional<std::vector<uint8_t>> Settings::ReadBinary(std::string_view key,
                                                         std::string_view name) const {
    auto raw = Raw(path_, key, name);
    if (!raw || !IStartsWith(*raw, kHex)) return std::nullopt;
    std::vector<uint8_t> out;
    // Holds the first digit of a byte until the second arrives; -1 means between bytes. In
    // hex:0a,ff the 0 waits for a to give 10, and the comma is then allowed. Separators are
    // optional, so the unbroken digits from SetBinary read back too.
    int high = -1;
    for (char c : std::string_view(*raw).substr(kHex.size())) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (high >= 0) return std::nullopt;  // a separator inside a byte
            continue;
        }
        int d = plat::HexDigitValue(c);
        if (d < 0) return std::nullopt;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    // An odd digit count fails the whole value. No digits at all is a valid empty block, distinct
    // from an absent value.
    if (high >= 0) return std::nullopt;
    return out;
}

std::string Settings::GetString(std::string_view key, std::string_view name, std::string_view def) const {
    auto v = ReadString(key, name);
    return v ? *v : std::string(def);
}

uint32_t Settings::GetDword(std::string_view key, std::string_view name, uint32_t def) const {
    return ReadDword(key, name).value_or(def);
}

bool Settings::SetString(std::string_view key, std::string_view name, std::string_view value) {
    return WriteRaw(path_, key, name, Quote(value));
}

bool Settings::SetDword(std::string_view key, std::string_view name, uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string raw(kDword);
    // Writes eight digits, highest first: 31 becomes dword:0000001f.
    for (int shift = 28; shift >= 0; shift -= 4) raw += digits[(value >> shift) & 0xF];
    return WriteRaw(path_, key, name, raw);
}

bool Settings::SetBinary(std::string_view key, std::string_view name, std::span<const uint8_t> data) {
    static const char digits[] = "0123456789abcdef";
    std::string raw(kHex);
    for (uint8_t b : data) {
        raw += digits[b >> 4];
        raw += digits[b & 0xF];
    }
    return WriteRaw(path_, key, name, raw);
}

bool Settings::DeleteValue(std::string_view key, std::string_view name) {
    auto k = KeyPath(key);
    if (!k || !ValidName(name)) return false;
    return ini::WriteString(path_, k->c_str(), std::string(name).c_str(), nullptr);
}

bool Settings::DeleteKey(std::string_view key) {
    auto k = KeyPath(key);
    if (!k) return false;
    bool ok = true;
    for (auto& [path, written] : Sections(path_)) {
        // Deletes by the name as written, since a section [a/b] is not spelled like its path a\b.
        // The call stands left of && so that one failure does not skip the remaining sections.
        // With no match the result is true.
        if (IsSameOrBelow(path, *k)) ok = ini::WriteString(path_, written.c_str(), nullptr, nullptr) && ok;
    }
    return ok;
}

bool Settings::KeyExists(std::string_view key) const {
    auto k = KeyPath(key);
    if (!k) return false;
    for (auto& s : Sections(path_)) {
        // A section further down is enough: a\b exists in a file that holds just [a\b\c].
        if (IsSameOrBelow(s.first, *k)) return true;
    }
    return false;
}

std::vector<std::string> Settings::ValueNames(std::string_view key) const {
    auto k = KeyPath(key);
    if (!k) return {};
    return ini::KeyNames(path_, *k);
}

std::vector<std::string> Settings::SubKeys(std::string_view key) const {
    std::vector<std::string> out;
    auto k = KeyPath(key);
    if (!k) return out;
    for (auto& s : Sections(path_)) {
        const std::string& path = s.first;
        if (path.size() <= k->size() || !IsSameOrBelow(path, *k)) continue;
        // For key a\b and section a\b\c\d, the text from index 4 is c\d, and cutting at the
        // backslash leaves c. Several sections can yield the same child; the first spelling met is
        // kept.
        std::string child = path.substr(k->size() + 1);
        child = child.substr(0, child.find('\\'));
        bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& o) { return IEquals(o, child); });
        if (!seen) out.push_back(child);
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    return out;
}

std::string AppProfile::KeyOf(std::string_view section) const {
    return "Software\\" + company_ + "\\" + profile_ + "\\" + std::string(section);
}

int32_t AppProfile::GetInt(std::string_view section, std::string_view entry, int32_t def) const {
    // Signed values travel as their 32-bit pattern: -1 is stored as dword:ffffffff and cast back
    // here. The default makes the same round trip unchanged.
    return static_cast<int32_t>(store_.GetDword(KeyOf(section), entry, static_cast<uint32_t>(def)));
}

bool AppProfile::WriteInt(std::string_view section, std::string_view entry, int32_t value) {
    return store_.SetDword(KeyOf(section), entry, static_cast<uint32_t>(value));
}

std::string AppProfile::GetString(std::string_view section, std::string_view entry,
                                  std::string_view def) const {
    return store_.GetString(KeyOf(section), entry, def);
}

bool AppProfile::WriteString(std::string_view section, const char* entry, const char* value) {
    // The order matters: a null entry deletes the section and those below it, and must be caught
    // before entry is turned into a string_view.
    if (!entry) return store_.DeleteKey(KeyOf(section));
    if (!value) return store_.DeleteValue(KeyOf(section), entry);
    return store_.SetString(KeyOf(section), entry, value);
}

std::optional<std::vector<uint8_t>> AppProfile::GetBinary(std::string_view section,
                                                          std::string_view entry) const {
    return store_.ReadBinary(KeyOf(section), entry);
}

bool AppProfile::WriteBinary(std::string_view section, std::string_view entry,
                             std::span<const uint8_t> data) {
    return store_.SetBinary(KeyOf(section), entry, data);
}

} // namespace plat
