/*
 * Answers questions about the compiler vendors the IDE knows: their names, versions, program
 * files, default options and whether they are installed. LoadLanguageTools fills a table from the
 * settings XML, and the vendor lookups search that table, so it has to run before them. The option
 * functions don't use the table; they load the settings file anew on each call. The prefix that
 * names this file and the path of the compiler with tool ID 1 are set from outside. All of this is
 * process-wide state without a lock.
 */
#include "builddriver/vendor.h"

#include <cstdlib>

#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/toolfolders.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"

namespace build {

namespace {

// Part of the settings file's name, so it has to be set before the first load to have an effect on
// it.
std::string g_prefix = "QX";
std::string g_tridentCompiler;
// FindVendor and FindItem return pointers into this vector; they dangle once it grows or is
// changed through VendorTable.
std::vector<CVendor> g_vendors;

// A path below the current element; "/" and "\" both separate the steps; the first child of
// each name counts.
pugi::xml_node Child(pugi::xml_node node, std::string_view path) {
    // For "LinkFlags\Values" the first pass takes characters 0 to 8, the second starts at 10 and
    // ends at the size, 16, and i = 17 stops the loop. A step that isn't found makes the node
    // null, which stops it too.
    size_t i = 0;
    while (node && i <= path.size()) {
        size_t j = path.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = path.size();
        std::string step(path.substr(i, j - i));
        // Empty steps are passed over, so a doubled or trailing separator changes nothing.
        if (!step.empty()) node = node.child(step.c_str());
        i = j + 1;
    }
    return node;
}

// A missing attribute reads as an empty string, the same as one that is present but empty.
std::string Text(pugi::xml_node node, const char* name) { return node.attribute(name).value(); }

bool LoadSettings(const std::string& toolsFolder, pugi::xml_document& doc) {
    return static_cast<bool>(doc.load_file(ToolChainSettingsPath(toolsFolder).c_str()));
}

pugi::xml_node Root(const pugi::xml_document& doc) { return doc.document_element(); }

// With duplicate tool IDs the first entry wins.
const CVendor* FindVendor(int32_t toolId) {
    for (const CVendor& v : g_vendors)
        if (v.m_nToolID == toolId) return &v;
    return nullptr;
}

// Null means either an unknown vendor or an unknown item; FindVendorItem tells the two apart.
const CVendorItem* FindItem(int32_t toolId, uint32_t itemId) {
    const CVendor* v = FindVendor(toolId);
    if (!v) return nullptr;
    for (const CVendorItem& it : v->m_items)
        if (static_cast<uint32_t>(it.m_nID) == itemId) return &it;
    return nullptr;
}

bool HasRegisterNoCase(const chipinfo::CChipInfo& chip, std::string_view name) {
    for (const auto& r : chip.m_listRegisters)
        if (plat::IEquals(r.name, name)) return true;
    return false;
}

} // namespace

void SetCompanyPrefix(std::string prefix) { g_prefix = prefix.empty() ? "QX" : std::move(prefix); }
const std::string& CompanyPrefix() { return g_prefix; }

std::string ToolChainSettingsPath(const std::string& toolsFolder) {
    const std::string name = g_prefix + "IDE.xml";
    const std::string beside = toolsFolder + "/" + name;
    // A program outside the tool folder (a bench, a test) finds it in the tool folders.
    if (plat::FileExists(beside)) return beside;
    // When no folder has the file, the path beside the tools is returned anyway, and loading it
    // then fails.
    return plat::FindInToolFolders(name).value_or(beside);
}

// Reads decimal, 0x or h for hexadecimal, and 0b or b for binary: "0x1F" and "1Fh" give 31,
// "0b101" and "101b" give 5. The default stands in for a missing or blank attribute only.
int32_t XmlNumber(pugi::xml_node node, const char* name, int32_t def) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return def;
    std::string t = plat::Trim(a.value());
    if (t.empty()) return def;
    int base = 10;
    // Prefixes are tested before suffixes: "0x1b" is hexadecimal 27, though its last letter would
    // otherwise mark it as binary.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t = t.substr(2);
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'b' || t[1] == 'B')) {
        base = 2;
        t = t.substr(2);
    } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
        base = 16;
        t.pop_back();
    } else if (t.size() > 1 && (t.back() == 'b' || t.back() == 'B')) {
        base = 2;
        t.pop_back();
    }
    if (base == 10) return plat::StrToI32(t, 10).value;
    // Read as unsigned, then converted, so 0xFFFFFFFF becomes -1.
    return static_cast<int32_t>(plat::StrToU32(t, base).value);
}

std::vector<CVendor>& VendorTable() { return g_vendors; }

// Appends to the table without clearing it. A missing file or section leaves it as it was.
void LoadLanguageTools(const std::string& toolsFolder) {
    pugi::xml_document doc;
    if (!LoadSettings(toolsFolder, doc)) return;
    pugi::xml_node tools = Root(doc).child("LanguageTool");
    if (!tools) return;
    for (pugi::xml_node e = tools.first_child(); e; e = e.next_sibling()) {
        // Comments and text between the elements are nodes as well and must not become vendors.
        if (e.type() != pugi::node_element) continue;
        CVendor v;
        v.m_nToolID = XmlNumber(e, "ToolID", 0);
        v.m_strName = Text(e, "Name");
        v.m_nSupportLongInstr = XmlNumber(e, "SupportLongInstr", 0);
        v.m_nDefault = XmlNumber(e, "Default", 0);
        for (pugi::xml_node i = e.first_child(); i; i = i.next_sibling()) {
            if (i.type() != pugi::node_element) continue;
            CVendorItem item;
            item.m_strExeName = Text(i, "ExeName");
            item.m_strVersion = Text(i, "Version");
            item.m_nID = XmlNumber(i, "ID", 0);
            item.m_strLinkerExeName = Text(i, "LinkerEXEName");
            v.m_items.push_back(std::move(item));
        }
        CVendor copy;
        copy.Copy(v);
        g_vendors.push_back(std::move(copy));
    }
}

// Like the other bool lookups here, leaves the output untouched when it returns false.
bool GetVendorItemExeName(int32_t toolId, uint32_t itemId, std::string* text) {
    const CVendorItem* it = FindItem(toolId, itemId);
    if (!it) return false;
    *text = it->m_strExeName;
    return true;
}

// An item without a linker name gets the default one. RunToolCommands recognises the linker by
// "binder" in its file name, so the default has to keep that word.
bool GetVendorItemLinkerExeName(int32_t toolId, uint32_t itemId, std::string* text) {
    const CVendorItem* it = FindItem(toolId, itemId);
    if (!it) return false;
    *text = it->m_strLinkerExeName.empty() ? "binder.EXE" : it->m_strLinkerExeName;
    return true;
}

bool GetV3VendorItemVersion(uint32_t itemId, std::string* text) {
    const CVendorItem* it = FindItem(3, itemId);
    if (!it) return false;
    *text = it->m_strVersion;
    return true;
}

// An unknown vendor gives 0, just like one without the flag.
int32_t GetVendorFlag(int32_t toolId) {
    const CVendor* v = FindVendor(toolId);
    return v ? v->m_nSupportLongInstr : 0;
}

// A default of 0 means none was set, and the first item is taken instead. A set default isn't
// checked against the items.
bool GetVendorDefaultItem(int32_t toolId, uint32_t* itemId) {
    const CVendor* v = FindVendor(toolId);
    if (!v) return false;
    if (v->m_nDefault != 0) {
        *itemId = static_cast<uint32_t>(v->m_nDefault);
        return true;
    }
    if (v->m_items.empty()) return false;
    *itemId = static_cast<uint32_t>(v->m_items.front().m_nID);
    return true;
}

// The result says whether the vendor is known, `found` whether it has the item.
bool FindVendorItem(int32_t toolId, uint32_t itemId, int32_t* found) {
    if (!FindVendor(toolId)) return false;
    *found = FindItem(toolId, itemId) ? 1 : 0;
    return true;
}

void GetVendorName(int32_t toolId, std::string* text) {
    const CVendor* v = FindVendor(toolId);
    std::string name = v ? v->m_strName : std::string();
    // Only the part before the first slash is the display name: "Abc/Def" gives "Abc".
    size_t slash = name.find('/');
    *text = slash == std::string::npos ? name : name.substr(0, slash);
}

// The version is packed one byte per number: 0x030201 gives "V3.21". Bits above the third byte are
// ignored.
void FormatVendorVersion(int32_t toolId, uint32_t itemId, std::string* text) {
    std::string name;
    GetVendorName(toolId, &name);
    *text = plat::StrPrintf("%s(V%d.%d%d)", name.c_str(), static_cast<int>((itemId >> 16) & 0xFF),
                            static_cast<int>((itemId >> 8) & 0xFF), static_cast<int>(itemId & 0xFF));
}

void SetTridentCompilerPath(std::string path) { g_tridentCompiler = std::move(path); }
const std::string& TridentCompilerPath() { return g_tridentCompiler; }

std::string SearchAlongQxbin(const std::string& name) { return plat::FindInToolFolders(name).value_or(""); }

// Tool ID 1 is checked by its configured path, whatever the item; the others by the item's program
// name in the tool folders.
bool IsVendorCompilerInstalled(int32_t toolId, uint32_t itemId) {
    std::string path;
    if (toolId == 1) {
        path = g_tridentCompiler.substr(0, 260);
        std::erase(path, '"');
    } else {
        std::string exe;
        if (GetVendorItemExeName(toolId, itemId, &exe)) path = SearchAlongQxbin(exe);
    }
    return !path.empty() && plat::FileExists(plat::ToSlashes(path));
}

// The node returned belongs to `doc` and is valid only as long as that lives.
pugi::xml_node FindBuildOptions(const pugi::xml_document& doc, int32_t toolId) {
    // The default of -1 keeps an element without a ToolID from matching vendor 0.
    for (pugi::xml_node e = Root(doc).child("BuildOptions"); e; e = e.next_sibling("BuildOptions"))
        if (XmlNumber(e, "ToolID", -1) == toolId) return e;
    return {};
}

bool HasLinkerOptions(const std::string& toolsFolder, int32_t toolId) {
    pugi::xml_document doc;
    if (!LoadSettings(toolsFolder, doc)) return false;
    return static_cast<bool>(Child(FindBuildOptions(doc, toolId), "LinkFlags\\Values"));
}

// Appends to the three texts, each parameter followed by a blank, and keeps what they already
// held. Without a settings file or options for the vendor they stay unchanged.
void LoadCompilerOptionsXml(const std::string& toolsFolder, std::string* linkText, std::string* assemblerText, int32_t toolId,
                            std::string* compilerText, const chipinfo::CChipInfo& chip, uint32_t compilerId) {
    pugi::xml_document doc;
    if (!LoadSettings(toolsFolder, doc)) return;
    pugi::xml_node options = FindBuildOptions(doc, toolId);
    if (!options) return;
    for (pugi::xml_node e = Child(options, "CompilerFlags\\Values").first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        if (Text(e, "Default") != "1") continue;
        std::string reg = Text(e, "Reg");
        std::string id = Text(e, "CompilerID");
        // The ID is read as hexadecimal; an element without one applies to every compiler version.
        if (!id.empty() && plat::StrToU32(plat::Trim(id), 16).value != compilerId) continue;
        std::string param = Text(e, "Parameter") + " ";
        // An option tied to a register goes to the compiler text if the chip has that register and
        // is dropped if not; its category is not looked at.
        if (!reg.empty()) {
            if (HasRegisterNoCase(chip, reg)) *compilerText += param;
        } else if (XmlNumber(e, "Categories", 0) == 1) {
            *assemblerText += param;
        } else {
            *compilerText += param;
        }
    }
    pugi::xml_node links = Child(options, "LinkFlags\\Values");
    // Without a link section the function ends here, before the tool ID 3 step below.
    if (!links) return;
    for (pugi::xml_node e = links.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        if (!Text(e, "Default").empty()) *linkText += Text(e, "Parameter") + " ";
    }
    // The switch is added only if all conditions hold: 16-bit ROM width, no long instructions,
    // TBHP, and either MP1 or MP1L.
    if (toolId == 3 && !chip.m_bLongInstr && chip.m_wRomWidth == 16 && HasRegisterNoCase(chip, "TBHP") &&
        (HasRegisterNoCase(chip, "MP1") || HasRegisterNoCase(chip, "MP1L")))
        *compilerText += "-mtabrd-const ";
}

} // namespace build
