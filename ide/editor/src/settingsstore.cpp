/*
 * Gives the editor its settings through the CSettingsStore interface, backed by a map in memory, a
 * profile object or an ini file. Two global pointers decide which store EditorProfile and
 * EditorSettingsFile hand out. They start at the memory stores, and SetEditorStores points them
 * elsewhere.
 */
#include "editor/settingsstore.h"

#include <cctype>
#include <charconv>

namespace editor {

// Names are lower-cased, so lookups ignore case. The separator keeps section "ab" with key "c"
// apart from section "a" with key "bc". The cast to unsigned char is needed because tolower is
// undefined for other negative values.
std::string CMemoryStore::KeyOf(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    k += '\x01';
    for (char c : key) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

int32_t CMemoryStore::GetInt(std::string_view section, std::string_view key, int32_t def) const {
    auto it = values_.find(KeyOf(section, key));
    if (it == values_.end()) return def;
    int64_t v = 0;
    const std::string& s = it->second;
    // Reads the number at the front and ignores what follows: "12abc" gives 12, while an empty
    // text or one with a leading blank gives the default.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p == s.data()) return def;
    // Parsing in 64 bits lets an unsigned 32-bit text through: 4294967295 comes out as -1.
    return static_cast<int32_t>(v);
}

bool CMemoryStore::WriteInt(std::string_view section, std::string_view key, int32_t value) {
    values_[KeyOf(section, key)] = std::to_string(value);
    return true;
}

std::string CMemoryStore::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    auto it = values_.find(KeyOf(section, key));
    // The default stands in only for a missing key; a stored empty text is returned as it is.
    return it == values_.end() ? std::string(def) : it->second;
}

bool CMemoryStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    values_[KeyOf(section, key)] = std::string(value);
    return true;
}

bool CMemoryStore::Has(std::string_view section, std::string_view key) const {
    return values_.count(KeyOf(section, key)) != 0;
}

namespace {
CMemoryStore g_profileMemory, g_fileMemory;
CSettingsStore* g_profile = &g_profileMemory;
CSettingsStore* g_file = &g_fileMemory;
} // namespace

CSettingsStore& EditorProfile() { return *g_profile; }
CSettingsStore& EditorSettingsFile() { return *g_file; }
// The stores are not owned here and must outlive their use. A null pointer brings back the memory
// store, with whatever was written to it earlier, so the two getters always have an object to
// return.
void SetEditorStores(CSettingsStore* profile, CSettingsStore* settingsFile) {
    g_profile = profile ? profile : &g_profileMemory;
    g_file = settingsFile ? settingsFile : &g_fileMemory;
}

} // namespace editor

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/settings.h"

namespace editor {

int32_t CProfileStore::GetInt(std::string_view section, std::string_view key, int32_t def) const {
    return profile_.GetInt(section, key, def);
}
bool CProfileStore::WriteInt(std::string_view section, std::string_view key, int32_t value) {
    return profile_.WriteInt(section, key, value);
}
std::string CProfileStore::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    return profile_.GetString(section, key, def);
}
bool CProfileStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A string_view need not end in a zero character, so copies are made to get valid C strings.
    std::string k(key), v(value);
    return profile_.WriteString(section, k.c_str(), v.c_str());
}

int32_t CIniFileStore::GetInt(std::string_view section, std::string_view key, int32_t def) const {
    return plat::ini::GetInt(path_, section, key, def);
}
bool CIniFileStore::WriteInt(std::string_view section, std::string_view key, int32_t value) {
    // Numbers are stored as plain digits and take the same path as texts; digits never need the
    // quotes added there.
    return WriteString(section, key, std::to_string(value));
}
std::string CIniFileStore::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    return plat::ini::GetString(path_, section, key, def);
}
bool CIniFileStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string s(section), k(key), v(value);
    // Outer blanks survive reading only inside quotes.
    if (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '"')) v = '"' + v + '"';
    return plat::ini::WriteString(path_, s.c_str(), k.c_str(), v.c_str());
}
// Loads the file anew on each call, so changes made on disk are seen. A file that is missing or
// fails to load counts as having no section, which sends ReadEditorPage to the profile.
bool CIniFileStore::HasSection(std::string_view section) const {
    if (!plat::FileExists(path_)) return false;
    plat::IniFile ini;
    return ini.Load(path_) && ini.HasSection(section);
}

} // namespace editor
