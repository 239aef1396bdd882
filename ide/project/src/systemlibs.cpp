// The system libraries of a project (one of twelve lists, by tool chain and chip memory layout)
// and the start-up sources of the GCC-based tool chain.
#include <cstdio>
#include <map>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/fmcuinfo.h"
#include "project/buildhelpers.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "projectstrings.h"

namespace project {

namespace {

const std::vector<std::string> kSystemLibs[12] = {
    {"MATH6.LIB"},
    {"MATH6.LIB", "time_srsc.lib", "ctype_srsc.lib", "math_srsc.lib", "stdlib_srsc.lib", "string_srsc.lib"},
    {"MATH6.LIB", "time_mrsc.lib", "ctype_mrsc.lib", "math_mrsc.lib", "stdlib_mrsc.lib", "string_mrsc.lib"},
    {"MATH6.LIB", "time_zare.lib", "ctype_zare.lib", "math_zare.lib", "stdlib_zare.lib", "string_zare.lib"},
    {"LIBVARNELGCC.LIB", "v3_srsc.lib"},
    {"LIBVARNELGCC.LIB", "v3_mrsc.lib"},
    {"LIBVARNELGCC.LIB", "v3_srmc.lib"},
    {"LIBVARNELGCC.LIB", "v3_zare.lib"},
    {"LIBVARNELGCC.LIB", "v3_lmrsc.lib"},
    {"LIBVARNELGCC.LIB", "v3_lmrmc.lib"},
    {"LIBVARNELGCC.LIB", "v3_lmrsc.lib"},
    {"LIBVARNELGCC.LIB", "v3_lmrmc.lib"},
};

// The plain library of lists 4 to 7 and its table-read variant.
const char* const kPlain[4] = {"v3_srsc.lib", "v3_mrsc.lib", "v3_srmc.lib", "v3_zare.lib"};
const char* const kTabrd[4] = {"v3_tabrd_srsc.lib", "v3_tabrd_mrsc.lib", "v3_tabrd_srmc.lib", "v3_tabrd_zare.lib"};

const char* const kStartupFiles[4] = {"startup0_l.asm", "startup1_l.asm", "startup1.asm", "startup0.asm"};

int ChooseList(int32_t vendor, bool severalRam, bool bigRom, bool longInstr) {
    if (vendor == 2) return bigRom ? 3 : (severalRam ? 2 : 1);
    if (vendor != 3) return 0;
    if (!longInstr) return (severalRam ? 1 : 0) + (bigRom ? 2 : 0) + 4;
    if (severalRam) return bigRom ? 9 : 8;
    return bigRom ? 11 : 10;
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

} // namespace

LibList::iterator FindLibFile(LibList& list, std::string_view path, LibList::iterator start) {
    for (auto it = start; it != list.end(); ++it)
        if (plat::IEquals(it->path, path)) return it;
    return list.end();
}

void CQXIdeProject::FillSystemLibraryList(const std::vector<std::string>& names, LibList& list) {
    if (m_bResetLibPlacement) {
        list.clear();
        for (const std::string& n : names) list.push_back({n.substr(0, 100), -1, -1});
        return;
    }
    std::map<std::string, std::pair<int32_t, int32_t>> kept;
    for (const LibFile& l : list)
        for (const std::string& n : names)
            if (plat::IEquals(l.path, n)) kept.emplace(l.path, std::make_pair(l.StartAddr, l.EndAddr));
    list.clear();
    for (const std::string& n : names) {
        auto it = kept.find(n);
        if (it == kept.end()) list.push_back({n, -1, -1});
        else list.push_back({n, it->second.first, it->second.second});
    }
}

void CQXIdeProject::SelectSystemLibraries() {
    bool bigRom = false, severalRam = false, tabrdc = false;
    std::string message;
    if (!chipinfo::CFmtFile::Load(m_sTargetChip, &bigRom, &severalRam, &tabrdc, &message)) {
        IdeMessageBox(message, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    bool longInstr = false;
    StringList bootLibs;
    if (m_nCrossToolVendor == 3 || m_bUseBootLoader) {
        chipinfo::CChipInfo chip;
        if (chip.LoadCfg(m_sTargetChip) == 0) {
            longInstr = chip.m_bLongInstr != 0;
            bootLibs = chip.m_listBootLoaderLibs;
        }
    }
    int index = ChooseList(m_nCrossToolVendor, severalRam, bigRom, longInstr);
    FillSystemLibraryList(kSystemLibs[index], m_SystemLibArr[index]);
    m_CurLibType = index;
    if (m_bUseBootLoader) ApplyBootLoaderLibraries(true, bootLibs);
    if (Contains(m_CompilerFlagString, "-mtabrd-const")) SwitchTabrdLibrary(true);
}

void CQXIdeProject::ApplyBootLoaderLibraries(bool add, const StringList& names) {
    if (m_CurLibType < 0 || m_CurLibType > 11) return;
    LibList& list = m_SystemLibArr[m_CurLibType];
    if (add) {
        for (const std::string& n : names) list.push_back({n, -1, -1});
        return;
    }
    for (auto it = list.end(); it != list.begin();) {
        --it;
        bool listed = false;
        for (const std::string& n : names) listed = listed || it->path == n;
        if (listed) it = list.erase(it);
    }
}

void CQXIdeProject::SwitchTabrdLibrary(bool tabrd) {
    if (m_CurLibType < 4 || m_CurLibType > 7) return;
    int k = m_CurLibType - 4;
    LibList& list = m_SystemLibArr[m_CurLibType];
    auto it = FindLibFile(list, tabrd ? kPlain[k] : kTabrd[k], list.begin());
    if (it != list.end()) it->path = tabrd ? kTabrd[k] : kPlain[k];
}

void CQXIdeProject::UpdateLibraryList() {
    LibList old;
    if (m_CurLibType != -1) old = m_SystemLibArr[m_CurLibType];
    SelectSystemLibraries();
    if (old.empty() || m_CurLibType < 0) return;
    std::string added, removed;
    int removedCount = 0;
    bool placed = false;
    for (LibFile& l : m_SystemLibArr[m_CurLibType]) {
        auto it = FindLibFile(old, l.path, old.begin());
        if (it != old.end()) {
            l.StartAddr = it->StartAddr;
            l.EndAddr = it->EndAddr;
            old.erase(it);
        } else {
            if (!added.empty()) added += ",";
            added += l.path;
        }
    }
    for (const LibFile& l : old) {
        if (!removed.empty()) removed += ",";
        removed += l.path;
        ++removedCount;
        placed = placed || l.StartAddr != -1;
    }
    if (!added.empty() && placed) {
        IdeMessageBox(kProjectStrings.Format(removedCount == 1 ? IDS_LIB_REPLACED_ONE : IDS_LIB_REPLACED_MANY,
                                             {removed, added}),
                      plat::MB_OK | plat::MB_ICONINFORMATION);
        Host().OpenProgramLocationManager();
        m_bModified = 1;
    }
}

int CQXIdeProject::CollectStartupSources(std::string out[2]) const {
    int n = 0;
    for (const PRJSOURCEFILE& s : m_listOfSources) {
        if (n == 2) break;
        for (const char* f : kStartupFiles)
            if (Contains(s.path, f)) {
                out[n++] = s.path;
                break;
            }
    }
    return n;
}

void CQXIdeProject::UpdateStartupFile() {
    std::string found[2];
    int count = CollectStartupSources(found);
    std::vector<std::string> left(found, found + count);
    if (m_nCrossToolVendor != 3 || !HasCSource()) {
        for (const std::string& s : left) RemoveSourceFile(s);
        if (count) m_bModified = 1;
        return;
    }
    chipinfo::CChipInfo chip;
    if (chip.LoadCfg(m_sTargetChip) != 0) {
        IdeMessageBox(kProjectStrings.Load(IDS_NO_CHIP_INFO), plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    bool l = chip.m_bLongInstr != 0;
    bool t = Contains(m_CompilerFlagString, "-mtabrd-const");
    bool s0 = Contains(m_LinkFlagString, "Startup0");
    std::vector<std::string> wanted;
    if (!l && !t) {
        wanted.push_back("startup1.asm");
        if (s0) wanted.push_back("startup0.asm");
    } else {
        wanted.push_back(s0 ? "startup0_l.asm" : "startup1_l.asm");
    }
    for (const std::string& w : wanted) {
        std::string path = m_sProjectDirectory + "/" + w;
        bool had = false;
        for (auto it = left.begin(); it != left.end(); ++it)
            if (plat::IEquals(*it, path)) {
                left.erase(it);
                had = true;
                break;
            }
        if (had) continue;
        std::string suite = Host().InstallFolder() + "/INCLUDE_V3/" + w;
        if (!plat::FileExists(path))
            if (auto bytes = plat::ReadFileBytes(suite)) plat::WriteFileAtomic(path, *bytes);
        AddSourceFile(path);
    }
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        RemoveSourceFile(*it);
        m_bModified = 1;
    }
}

void CQXIdeProject::OfferStartupFileUpdates() {
    std::string found[2];
    int count = CollectStartupSources(found);
    for (int i = 0; i < count; ++i) {
        std::string suite;
        if (!build::ResolveIncludeV3Path(Host(), found[i], &suite)) continue;
        if (IdeMessageBox(kProjectStrings.Format(IDS_NEWER_STARTUP, {found[i]}), plat::MB_YESNO | plat::MB_ICONQUESTION) !=
            plat::IDYES)
            continue;
        if (auto mine = plat::ReadFileBytes(found[i])) plat::WriteFileAtomic(found[i] + ".bak", *mine);
        if (auto theirs = plat::ReadFileBytes(suite)) plat::WriteFileAtomic(found[i], *theirs);
    }
}

} // namespace project
