// The language tools the chip page offers: the versions of the tool-chain settings file whose
// program is installed, each family's default, and the kind-3 family kept in step with the chip.
// The tool box holds entries of the list by index; the page mirrors it into its combo box.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace startwiz {

struct CComboxData {
    std::string text;
    int kind = 0;
    int id = 0;
    int isDefault = 0;
};

struct LanguageTools {
    std::vector<CComboxData> entries;     // never shrinks while the page lives
    std::array<int, 10> longInstr{};      // long-instruction support per tool kind
    std::vector<int> box;                 // entry index per box item, in box order
    int selection = -1;                   // box item, -1 none

    const CComboxData* Selected() const;
    int FindKind3Tool() const;
    void RemoveKind3Tools();
    int RestoreKind3Tools();
    void SelectLastKind2Tool();
    bool DefaultToolIdOfKind(int kind, int& id) const;
    // The chip change's rule: kind 3 only for a memory-pointer width of 8.
    void FollowChip(int mpWidth);
};

// Kind 1: the "COMPILER" path of the IDE settings file; other kinds: the program along QXBIN.
bool LanguageToolExists(int kind, const std::string& program, const std::string& ideSettingsFile);
// The display text of a version: "(V<version>)" before the family name's last "/", or after it.
std::string ToolDisplayText(const std::string& family, const std::string& version);
// Reads the tool-chain settings file; an unreadable file leaves the list empty.
void LoadLanguageTools(const std::string& toolchainFile, const std::string& ideSettingsFile, LanguageTools& tools);

} // namespace startwiz
