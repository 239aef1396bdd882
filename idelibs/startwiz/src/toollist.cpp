/*
 * Reads the installed language tools from the toolchain file and keeps the list the user picks
 * from in step with the chip. All tools found stay in entries; box holds indexes into entries in
 * display order, and selection is a position in box, or -1 for none. LoadLanguageTools fills all
 * three, after which FollowChip takes the tools of kind 3 out of box or puts them back.
 */
#include "startwiz/toollist.h"

#include <cstdlib>
#include <pugixml.hpp>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/toolfolders.h"

namespace startwiz {

// Two steps lead to the tool: with box {2, 5} and selection 1 the result is entries[5].
const CComboxData* LanguageTools::Selected() const {
    if (selection < 0 || selection >= static_cast<int>(box.size())) return nullptr;
    return &entries[static_cast<size_t>(box[static_cast<size_t>(selection)])];
}

// Returns the position in box, not the index in entries.
int LanguageTools::FindKind3Tool() const {
    for (size_t i = 0; i < box.size(); ++i)
        if (entries[static_cast<size_t>(box[i])].kind == 3) return static_cast<int>(i);
    return -1;
}

void LanguageTools::RemoveKind3Tools() {
    // Going backwards keeps the positions still to visit valid after an erase. The selection stays
    // on its tool: if it is 3 and position 1 goes, it becomes 2. If its own tool goes, it becomes
    // -1.
    for (int i = static_cast<int>(box.size()) - 1; i >= 0; --i) {
        if (entries[static_cast<size_t>(box[static_cast<size_t>(i)])].kind != 3) continue;
        box.erase(box.begin() + i);
        if (selection == i)
            selection = -1;
        else if (selection > i)
            --selection;
    }
}

// Appends without looking for duplicates, so box must hold no kind 3 tool beforehand; FollowChip
// checks that. Returns the position of the default one, or 0 when none is marked.
int LanguageTools::RestoreKind3Tools() {
    int result = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].kind != 3) continue;
        box.push_back(static_cast<int>(e));
        if (entries[e].isDefault) result = static_cast<int>(box.size()) - 1;
    }
    return result;
}

void LanguageTools::SelectLastKind2Tool() {
    for (int i = static_cast<int>(box.size()) - 1; i >= 0; --i)
        if (entries[static_cast<size_t>(box[static_cast<size_t>(i)])].kind == 2) {
            selection = i;
            return;
        }
}

// Searches entries rather than box, so it also finds tools that are currently not offered. On
// false, id is left untouched.
bool LanguageTools::DefaultToolIdOfKind(int kind, int& id) const {
    for (const CComboxData& e : entries)
        if (e.kind == kind && e.isDefault) {
            id = e.id;
            return true;
        }
    return false;
}

void LanguageTools::FollowChip(int mpWidth) {
    if (mpWidth == 8) {
        if (FindKind3Tool() == -1) selection = RestoreKind3Tools();
        // RestoreKind3Tools returns 0 even for an empty box; this turns that into -1.
        if (selection >= static_cast<int>(box.size())) selection = box.empty() ? -1 : 0;
    } else {
        if (FindKind3Tool() != -1) RemoveKind3Tools();
        // The selection is -1 here when the selected tool was among those just removed, or nothing
        // was selected before.
        if (selection == -1) SelectLastKind2Tool();
    }
}

bool LanguageToolExists(int kind, const std::string& program, const std::string& ideSettingsFile) {
    std::string path;
    // Kind 1 takes its path from the IDE settings and ignores program. The cut to 260 characters
    // comes before the quotes are removed, so they count towards it.
    if (kind == 1) {
        path = plat::ini::GetString(ideSettingsFile, "Trident", "COMPILER", "");
        if (path.size() > 260) path.resize(260);
        std::erase(path, '"');
    } else {
        path = plat::FindInToolFolders(program).value_or("");
    }
    return !path.empty() && plat::FileExists(plat::ToSlashes(path));
}

std::string ToolDisplayText(const std::string& family, const std::string& version) {
    std::string text = family;
    if (version.empty()) return text;
    // The version goes before the last slash: "A/B" with version 5 becomes "A(V5)/B".
    std::string mark = "(V" + version + ")";
    size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        text += mark;
    else
        text.insert(slash, mark);
    return text;
}

// Expects empty tools, because it appends to both lists. If the file cannot be loaded or has no
// LanguageTool element, tools stays as it was.
void LoadLanguageTools(const std::string& toolchainFile, const std::string& ideSettingsFile, LanguageTools& tools) {
    pugi::xml_document doc;
    if (!doc.load_file(toolchainFile.c_str())) return;
    pugi::xml_node list = doc.document_element().child("LanguageTool");
    if (!list) return;
    auto number = [](const pugi::xml_node& n, const char* name) {
        const char* text = n.attribute(name).value();
        return *text ? static_cast<int>(plat::ParseSettingsNumber(text, 0).value) : 0;
    };
    for (pugi::xml_node family = list.first_child(); family; family = family.next_sibling()) {
        if (family.type() != pugi::node_element) continue;
        std::string name = family.attribute("Name").value();
        int kind = plat::AtoI32(family.attribute("ToolID").value());
        // Kinds outside the ten slots still offer their versions; they just have no support flag.
        if (kind >= 0 && kind < static_cast<int>(tools.longInstr.size()))
            tools.longInstr[static_cast<size_t>(kind)] = plat::AtoI32(family.attribute("SupportLongInstr").value());
        int familyDefault = number(family, "Default");
        int found = 0;
        for (pugi::xml_node v = family.first_child(); v; v = v.next_sibling()) {
            if (v.type() != pugi::node_element) continue;
            std::string program = v.attribute("ExeName").value();
            int id = number(v, "ID");
            if (!LanguageToolExists(kind, program, ideSettingsFile)) continue;
            CComboxData e;
            e.text = ToolDisplayText(name, v.attribute("Version").value());
            e.kind = kind;
            e.id = id;
            // A family default of 0 marks the first installed version; otherwise the version with
            // that ID is marked, and none is if it is not installed.
            e.isDefault = familyDefault != 0 ? id == familyDefault : found == 0;
            ++found;
            tools.entries.push_back(std::move(e));
        }
    }
    // At this point positions in box equal indexes in entries, which lets the loop below use i as
    // a selection. The last default of kind 3 wins.
    for (size_t i = 0; i < tools.entries.size(); ++i) tools.box.push_back(static_cast<int>(i));
    tools.selection = tools.box.empty() ? -1 : 0;
    for (size_t i = 0; i < tools.entries.size(); ++i)
        if (tools.entries[i].kind == 3 && tools.entries[i].isDefault) tools.selection = static_cast<int>(i);
}

} // namespace startwiz
