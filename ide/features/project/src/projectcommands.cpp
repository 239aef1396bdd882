// The project commands' helpers that need no window.
#include "projectfeature/projectcommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "build/buildenv.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace shellapp {

namespace {

// Files of a folder whose extension is ext (any case).
std::vector<std::string> FilesWithExtension(const std::string& folder, std::string_view ext) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (plat::IEquals(plat::ExtensionOf(name), std::string(".") + std::string(ext))) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<std::string> CollectBackupFiles(project::CProjectWorkspace& workspace, const chipinfo::CChipInfo& chip) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& path) {
        if (!path.empty() && seen.insert(plat::ToLowerAscii(path)).second) out.push_back(path);
    };
    project::CQXIdeProject* current = workspace.Current();
    if (current && !current->m_bDefault) add(current->GetProjectFilePath("pjt"));
    add(workspace.m_sPath);
    for (const auto& p : workspace.m_listProjects)
        if (!p->m_bDefault) add(build::ExistingCase(p->GetProjectFilePath("OPT")));
    std::set<std::string> folders;
    for (const auto& p : workspace.m_listProjects) {
        if (p->m_bDefault) continue;
        for (const project::PRJSOURCEFILE& s : p->m_listOfSources) add(s.path);
        folders.insert(p->m_sProjectDirectory);
    }
    for (const std::string& folder : folders) {
        for (const std::string& f : FilesWithExtension(folder, "DAV")) add(f);
        if (chip.m_bHasVoice)
            for (const std::string& f : FilesWithExtension(folder, "VOC")) add(f);
        if (chip.m_bHasLcd)
            for (const std::string& f : FilesWithExtension(folder, "LCD")) add(f);
    }
    return out;
}

std::string PackFileList(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) {
        out += f;
        out += '\0';
    }
    return out;
}

void RestoreTargetOf(const std::string& backupPath, std::string* folder, std::string* name) {
    *folder = plat::DirOf(plat::DirOf(backupPath));
    std::string file = plat::StemOf(backupPath);
    size_t u = file.rfind('_');
    *name = u == std::string::npos ? file : file.substr(0, u);
    // A numbered backup ends in "_<yyyymmdd>_<n>": a project name may hold '_' itself.
    size_t before = u == std::string::npos || u == 0 ? std::string::npos : file.rfind('_', u - 1);
    if (before != std::string::npos && u - before == 9 &&
        std::all_of(file.begin() + static_cast<long>(before) + 1, file.begin() + static_cast<long>(u),
                    [](char c) { return c >= '0' && c <= '9'; }))
        *name = file.substr(0, before);
}

bool SetAsideEepromDataFile(const project::CQXIdeProject& project) {
    std::string mem = build::ExistingCase(project.GetOutputFilePath("MEM"));
    auto bytes = plat::ReadFileBytes(mem);
    if (!bytes) return false;
    if (!plat::WriteFileAtomic(mem + ".bak", *bytes)) return false;
    return std::remove(mem.c_str()) == 0;
}

std::string ApplyProjectChipName(project::CQXIdeProject& project, const std::string& chipName) {
    std::string name = chipName;
    chipinfo::CChipInfo record;
    chipinfo::SplitBootloaderSuffix(name, record);
    project.m_bUseBootLoader = record.m_bUseBootLoader;
    return name;
}

void AssignSplitAddressRanges(project::CQXIdeProject& application, project::CQXIdeProject& bootLoader, int32_t B,
                              int32_t S, int32_t R) {
    application.SetAllAddressRanges(B, R - S - 1);
    application.SetSourceAddressRange("AP_Entry.c", 0, B - 1);
    application.SetSourceAddressRange("Signature_Used.c", R - S, R - 1);
    bootLoader.SetAllAddressRanges(0, B - 1);
    bootLoader.m_bCodFile = application.m_bCodFile;
    bootLoader.m_bOtpFile = application.m_bOtpFile;
}

std::string CloneProjectName(const std::vector<std::string>& taken, const std::string& name) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
    }
}

std::string RememberedProjectPath(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
        plat::IEquals(std::string_view(path).substr(dot + 1), "pjt"))
        return path + "x";
    return path;
}

} // namespace shellapp
