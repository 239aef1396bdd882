// The settings store in place of the registry: one INI file, one section per key path.
//
// A key path is a registry-style path such as "Software\\Varnel\\Benchline\\Settings"; '\' and '/'
// both separate, empty components are dropped, and names match without regard to ASCII case. The
// file writes paths with '\'. A key exists while it has a section or a sub-key with one.
//
// Values are INI keys of the section, stored by kind:
//   Name="text"            a string (\\, \n and \r escaped inside the quotes)
//   Name=dword:0000002a    a 32-bit number
//   Name=hex:0a0b0c        binary data
// A hand-written value that is none of these reads as a string as written. Reading a value as the
// wrong kind finds nothing (the default), as the registry does. Value names must be non-empty,
// without '=' or a line break, and must not start with ';' or '['; other names are refused.
// Writes go through the INI store (atomic, safe against concurrent writers in other processes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Settings {
public:
    explicit Settings(std::string iniPath) : path_(std::move(iniPath)) {}

    // The user's store: "registry.ini" in AppDataDir() (so $XDG_CONFIG_HOME moves it). With no
    // such folder the path is empty: reads find nothing and writes fail.
    static Settings User();

    const std::string& path() const { return path_; }

    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    std::optional<uint32_t> ReadDword(std::string_view key, std::string_view name) const;
    std::optional<std::vector<uint8_t>> ReadBinary(std::string_view key, std::string_view name) const;

    std::string GetString(std::string_view key, std::string_view name, std::string_view def = {}) const;
    uint32_t GetDword(std::string_view key, std::string_view name, uint32_t def) const;

    // Each creates the key (and the file) when missing; false when refused or not written.
    bool SetString(std::string_view key, std::string_view name, std::string_view value);
    bool SetDword(std::string_view key, std::string_view name, uint32_t value);
    bool SetBinary(std::string_view key, std::string_view name, std::span<const uint8_t> data);

    // True unless the file could not be written (a missing value or key is no failure).
    bool DeleteValue(std::string_view key, std::string_view name);
    bool DeleteKey(std::string_view key);  // the key and all its sub-keys

    bool KeyExists(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;  // file order
    // The names of the direct sub-keys, each once, sorted without regard to case (the registry's
    // order).
    std::vector<std::string> SubKeys(std::string_view key) const;

private:
    std::string path_;
};

// The class library's application profile: section S of the profile is the key
// "Software\<company>\<profile name>\S"; integers are DWORD values, strings string values.
class AppProfile {
public:
    AppProfile(std::string company, std::string profileName, Settings store = Settings::User())
        : company_(std::move(company)), profile_(std::move(profileName)), store_(std::move(store)) {}

    std::string KeyOf(std::string_view section) const;

    // A missing value, or one of another kind, gives the default.
    int32_t GetInt(std::string_view section, std::string_view entry, int32_t def) const;
    bool WriteInt(std::string_view section, std::string_view entry, int32_t value);
    std::string GetString(std::string_view section, std::string_view entry,
                          std::string_view def = {}) const;
    // A null entry deletes the section's key (with its sub-keys); a null value deletes the entry.
    bool WriteString(std::string_view section, const char* entry, const char* value);
    std::optional<std::vector<uint8_t>> GetBinary(std::string_view section, std::string_view entry) const;
    bool WriteBinary(std::string_view section, std::string_view entry, std::span<const uint8_t> data);

private:
    std::string company_;
    std::string profile_;
    Settings store_;
};

} // namespace plat
