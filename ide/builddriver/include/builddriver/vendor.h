// The tool-chain settings file ("QXIDE.xml" beside the IDE program, or "<prefix>IDE.xml" under an
// OEM brand): the tool chains with their compiler releases, the switch catalogue of the
// build-option pages, and the default switch texts of a new project. Read, never written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace chipinfo {
class CChipInfo;
}

namespace build {

struct CVendorItem {
    std::string m_strExeName;        // compiler program, searched along QXBIN
    std::string m_strVersion;        // shown to the user
    int32_t m_nID = 0;               // release id; its low three bytes are the version
    std::string m_strLinkerExeName;  // empty: the suite's own linker
};

struct CVendor {
    int32_t m_nToolID = 0;
    std::string m_strName;
    int32_t m_nSupportLongInstr = 0;
    int32_t m_nDefault = 0;
    std::vector<CVendorItem> m_items;
    void Copy(const CVendor& other) { *this = other; }
};

// The settings file's full path: the tools folder and "QXIDE.xml", or the OEM company prefix
// followed by "IDE.xml"; when the tools folder has none, the one of the suite's tool folders
// (plat::ToolFolders) that has it.
std::string ToolChainSettingsPath(const std::string& toolsFolder);
// The company prefix used in the name; "QX" unless set (the OEM customisation module's
// GetCompanyName). An empty text brings back "QX".
void SetCompanyPrefix(std::string prefix);
const std::string& CompanyPrefix();

// A number attribute: "0x" prefix or trailing "h" hexadecimal, "0b" prefix or trailing "b"
// binary, else decimal; missing or empty gives `def`.
int32_t XmlNumber(pugi::xml_node node, const char* name, int32_t def);

// The vendor table, filled once at start-up from the settings file of the tools folder.
std::vector<CVendor>& VendorTable();
void LoadLanguageTools(const std::string& toolsFolder);

bool GetVendorItemExeName(int32_t toolId, uint32_t itemId, std::string* text);
bool GetVendorItemLinkerExeName(int32_t toolId, uint32_t itemId, std::string* text);
bool GetV3VendorItemVersion(uint32_t itemId, std::string* text);
int32_t GetVendorFlag(int32_t toolId);
bool GetVendorDefaultItem(int32_t toolId, uint32_t* itemId);
bool FindVendorItem(int32_t toolId, uint32_t itemId, int32_t* found);
void GetVendorName(int32_t toolId, std::string* text);
void FormatVendorVersion(int32_t toolId, uint32_t itemId, std::string* text);
bool IsVendorCompilerInstalled(int32_t toolId, uint32_t itemId);

// The other vendor's compiler path ([Trident] COMPILER of the IDE's settings file); set by the shell.
void SetTridentCompilerPath(std::string path);
const std::string& TridentCompilerPath();

// Appends the chain's default switches (the tools folder's settings file) to the three texts of a
// new project.
void LoadCompilerOptionsXml(const std::string& toolsFolder, std::string* linkText, std::string* assemblerText, int32_t toolId,
                            std::string* compilerText, const chipinfo::CChipInfo& chip, uint32_t compilerId);

// The chain's BuildOptions element in a loaded settings document (null when none).
pugi::xml_node FindBuildOptions(const pugi::xml_document& doc, int32_t toolId);
// Whether the chain's catalogue has a LinkFlags\Values list (the linker page is shown).
bool HasLinkerOptions(const std::string& toolsFolder, int32_t toolId);

// Searches a file name along the ';'-separated folders of QXBIN (the program's own folder when
// QXBIN names none); "" when not found.
std::string SearchAlongQxbin(const std::string& name);

} // namespace build
