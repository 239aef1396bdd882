// The two stores the editor keeps its settings in: the application profile (colours, page margins,
// the replace dialog's last entries) and the settings file named by the profile name (find options
// and find history). The application puts its own in place at start; tests use the memory store.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace editor {

class CSettingsStore {
public:
    virtual ~CSettingsStore() = default;
    virtual int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const = 0;
    virtual bool WriteInt(std::string_view section, std::string_view key, int32_t value) = 0;
    virtual std::string GetString(std::string_view section, std::string_view key, std::string_view def) const = 0;
    virtual bool WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// Values in a map, section and key compared without case, as the profile compares them.
class CMemoryStore : public CSettingsStore {
public:
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const override;
    bool WriteInt(std::string_view section, std::string_view key, int32_t value) override;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const override;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    bool Has(std::string_view section, std::string_view key) const;
    size_t Size() const { return values_.size(); }

private:
    static std::string KeyOf(std::string_view section, std::string_view key);
    std::map<std::string, std::string> values_;
};

// The stores in use; both start as memory stores of their own.
CSettingsStore& EditorProfile();
CSettingsStore& EditorSettingsFile();
void SetEditorStores(CSettingsStore* profile, CSettingsStore* settingsFile);

} // namespace editor

namespace plat {
class AppProfile;
}

namespace editor {

// The application profile as a store.
class CProfileStore : public CSettingsStore {
public:
    explicit CProfileStore(plat::AppProfile& profile) : profile_(profile) {}
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const override;
    bool WriteInt(std::string_view section, std::string_view key, int32_t value) override;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const override;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;

private:
    plat::AppProfile& profile_;
};

// A settings file read and written with the private-profile functions; integers as decimal text.
class CIniFileStore : public CSettingsStore {
public:
    explicit CIniFileStore(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const override;
    bool WriteInt(std::string_view section, std::string_view key, int32_t value) override;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const override;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    bool HasSection(std::string_view section) const;

private:
    std::string path_;
};

} // namespace editor
