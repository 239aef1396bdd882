// The Project menu's commands that hand their work to libraries loaded for one command: the
// new-project wizard (startwiz) and the backup and restore of a project (projvault); closing,
// saving and cloning the workspace's projects, which they and the other project commands share;
// and their helpers that need no window.
#include "projectfeature/projectcommands.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "builddriver/buildenv.h"
#include "builddriver/chipservices.h"
#include "builddriver/vendor.h"
#include "editor/bookmarks.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/projectstate.h"
#include "projvault/projvault.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"
#include "startwiz/wizardinfo.h"

namespace shellapp {

namespace {

// Files of a folder whose extension is ext (any case).
std::vector<std::string> FilesWithExtension(const std::string& folder, std::string_view ext) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the iterator
    // then equals the end and the result is an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        // The dot is put in front here, so callers pass "DAV" and not ".DAV".
        if (plat::IEquals(plat::ExtensionOf(name), std::string(".") + std::string(ext))) out.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting makes the same folder give the same list each
    // time.
    std::sort(out.begin(), out.end());
    return out;
}

// The files of a folder (no folders), by name.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Whatever is not a folder is taken, which is wider than the regular-file test in
    // FilesWithExtension.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Builds the list in a fixed order: the current project's pjt file, the workspace file, the option
// files, the sources, then the extra files found in each project folder. Placeholder projects
// (m_bDefault) contribute nothing. The chip record must already describe the project's chip,
// because its voice and LCD flags decide which extra files are looked for; both callers run
// LoadCfg just before.
std::vector<std::string> CollectBackupFiles(project::CProjectWorkspace& workspace, const chipinfo::CChipInfo& chip) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    // Paths that differ only in ASCII case count as one file, and the first spelling wins: after
    // "/w/Main.c", a later "/w/main.c" is dropped. Empty paths are skipped, so a workspace without
    // a path adds no entry.
    auto add = [&](const std::string& path) {
        if (!path.empty() && seen.insert(plat::ToLowerAscii(path)).second) out.push_back(path);
    };
    project::CQXIdeProject* current = workspace.Current();
    if (current && !current->m_bDefault) add(current->GetProjectFilePath("pjt"));
    add(workspace.m_sPath);
    for (const auto& p : workspace.m_listProjects)
        if (!p->m_bDefault) add(build::ExistingCase(p->GetProjectFilePath("OPT")));
    // Projects of one workspace can share a folder; the set makes sure that each folder is scanned
    // once.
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

// Gives each path its own closing NUL: {"a.c", "b.h"} becomes the 8 bytes a.c, NUL, b.h, NUL. The
// result holds NULs inside, so it has to be handed on with data() and size(); reading it as a
// plain C string would stop after the first path.
std::string PackFileList(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) {
        out += f;
        out += '\0';
    }
    return out;
}

// Works from the path alone, without opening the backup. The file is expected one level below the
// project folder, hence the two DirOf calls: "/w/Lamp/bak/My_Lamp_12345678_2.x" gives the folder
// "/w/Lamp" and the name "My_Lamp".
void RestoreTargetOf(const std::string& backupPath, std::string* folder, std::string* name) {
    *folder = plat::DirOf(plat::DirOf(backupPath));
    std::string file = plat::StemOf(backupPath);
    // The text after the last '_' is taken as the backup's own suffix, so "My_Lamp_last" gives
    // "My_Lamp", and a stem without '_' is the name as it stands. The search for an earlier '_'
    // starts at u - 1, which would wrap around for u == 0, so that case is excluded first.
    size_t u = file.rfind('_');
    *name = u == std::string::npos ? file : file.substr(0, u);
    // A numbered backup ends in "_<yyyymmdd>_<n>": a project name may hold '_' itself.
    size_t before = u == std::string::npos || u == 0 ? std::string::npos : file.rfind('_', u - 1);
    // The distance 9 is one '_' plus eight digits. In "My_Lamp_12345678_2" the underscores stand
    // at 7 and 16, so the difference is 9, the characters 8 to 15 are digits, and the name is cut
    // at 7.
    if (before != std::string::npos && u - before == 9 &&
        std::all_of(file.begin() + static_cast<long>(before) + 1, file.begin() + static_cast<long>(u),
                    [](char c) { return c >= '0' && c <= '9'; }))
        *name = file.substr(0, before);
}

// Moves the project's MEM file to the same name with ".bak" added, replacing an older copy. The
// original is removed only after the copy has been written, so a failed write leaves it in place.
// False also covers the ordinary case that there is no such file; the wizard code ignores the
// result.
bool SetAsideEepromDataFile(const project::CQXIdeProject& project) {
    std::string mem = build::ExistingCase(project.GetOutputFilePath("MEM"));
    auto bytes = plat::ReadFileBytes(mem);
    if (!bytes) return false;
    if (!plat::WriteFileAtomic(mem + ".bak", *bytes)) return false;
    return std::remove(mem.c_str()) == 0;
}

// The split works on a local copy of the name and on a scratch chip record. Only the boot loader
// flag goes into the project; the caller has to store the returned name itself.
std::string ApplyProjectChipName(project::CQXIdeProject& project, const std::string& chipName) {
    std::string name = chipName;
    chipinfo::CChipInfo record;
    chipinfo::SplitBootloaderSuffix(name, record);
    project.m_bUseBootLoader = record.m_bUseBootLoader;
    return name;
}

// Divides R words of ROM between two projects, with all ranges inclusive. For R = 4096, S = 16 and
// B = 512 the application gets 512 to 4079, its Signature_Used.c 4080 to 4095, and the boot loader
// 0 to 511. AP_Entry.c belongs to the application but gets 0 to 511 as well.
void AssignSplitAddressRanges(project::CQXIdeProject& application, project::CQXIdeProject& bootLoader, int32_t B,
                              int32_t S, int32_t R) {
    application.SetAllAddressRanges(B, R - S - 1);
    // The ranges of single sources come after the project-wide one, as exceptions to it.
    application.SetSourceAddressRange("AP_Entry.c", 0, B - 1);
    application.SetSourceAddressRange("Signature_Used.c", R - S, R - 1);
    bootLoader.SetAllAddressRanges(0, B - 1);
    bootLoader.m_bCodFile = application.m_bCodFile;
    bootLoader.m_bOtpFile = application.m_bOtpFile;
}

// Tries the suffixes _1, _2 and so on until one is free: with "Lamp" and "Lamp_1" taken, "Lamp"
// gives "Lamp_2". The suffix is added to the name as it is, so cloning "Lamp_1" gives "Lamp_1_1".
// The comparison is case-sensitive.
std::string CloneProjectName(const std::vector<std::string>& taken, const std::string& name) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
    }
}

// Turns a path ending in .pjt, in any case, into its .pjtx form and keeps the rest as written:
// "/w/Lamp.PJT" becomes "/w/Lamp.PJTx". Other extensions, .pjtx included, pass unchanged.
std::string RememberedProjectPath(const std::string& path) {
    size_t dot = path.rfind('.');
    // The search for '/' after the dot rejects a dot that belongs to a folder, as in
    // "/w/v1.0/Lamp".
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
        plat::IEquals(std::string_view(path).substr(dot + 1), "pjt"))
        return path + "x";
    return path;
}

// Only the pointer is kept, so the services must outlive this object.
ProjectCommands::ProjectCommands(const idecore::FrameServices* services) : services_(services) {}

QWidget* ProjectCommands::Window() const { return services_->window ? services_->window->Window() : nullptr; }

project::CProjectWorkspace& ProjectCommands::Workspace() const { return services_->projects->Workspace(); }

// This is the build state's own record, not a copy: a LoadCfg through it changes the chip that the
// build state holds.
chipinfo::CChipInfo& ProjectCommands::Chip() const { return services_->buildState->BuildChip(); }


namespace {

constexpr uint32_t IDS_GET_FUNCTION_FAILED = 38063;
constexpr uint32_t IDS_SAVE_PROJECT_FAILED_INFO = 38064;
constexpr uint32_t IDS_BACKUP_FAILED = 38166;
constexpr uint32_t IDS_BACKUP_DONE = 38168;
constexpr uint32_t IDS_RESTORE_DONE = 38169;
constexpr uint32_t IDS_RESTORE_WARNING = 38170;

// A suite module loaded for one command, its failure told in the IDE's words.
bool LoadCommandModule(plat::Module& module, const char* file, QWidget* owner) {
    // Only a module that is not there gets the "cannot find" text; any other load failure is told
    // as "unable to load". The user has been informed when false comes back, so callers just
    // return.
    if (module.Load(file)) return true;
    uint32_t id = module.error().kind == plat::ModuleFailure::NotFound ? IDS_CANNOT_FIND : IDS_UNABLE_TO_LOAD;
    IdeMessageBoxId(id, owner, plat::MB_OK | plat::MB_ICONINFORMATION, {file});
    return false;
}

// A wizard file list with its relative names made full paths in the project's folder
// (libraries keep their names).
std::string InProjectFolder(const project::CQXIdeProject& p, const char* list) {
    // The wizard's lists are names that each end in a NUL, closed by an empty name; a null list
    // gives an empty result. With the folder "/w/Lamp", the names main.c and math.lib become
    // "/w/Lamp/main.c" and "math.lib". The result has no empty name of its own at the end: the
    // terminator that c_str() guarantees closes the list.
    std::string out;
    for (const char* f = list; f && *f; f += std::strlen(f) + 1) {
        std::string name(f);
        if (!plat::IEquals(plat::ExtensionOf(name), ".lib")) name = plat::CombinePath(p.m_sProjectDirectory, name);
        out += name;
        out += '\0';
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- closing and saving

bool ProjectCommands::RememberProjectPath(const std::string& path) {
    // The closing step for the start project in projectfeature.cpp writes the same ini key when
    // the window closes, so this value holds until then.
    return plat::ini::WriteString(services_->session->Stores().iniPath, "project", "path",
                                  RememberedProjectPath(path).c_str(), plat::IniEncoding::Utf16Le);
}

// Returns the new project, which the workspace's list owns, or nullptr when there is no real
// project to copy. Apart from the option file nothing is written here: the modified flags leave
// the rest to the next save.
project::CQXIdeProject* ProjectCommands::OnCloneProject(project::CQXIdeProject* source) {
    if (!source || source->m_bDefault) return nullptr;
    std::vector<std::string> taken;
    for (const auto& p : Workspace().m_listProjects) taken.push_back(p->m_sProjectName);
    std::string name = CloneProjectName(taken, source->m_sProjectName);
    // Clone hands over a raw pointer; the unique_ptr owns it at once, until the list takes it
    // over.
    std::unique_ptr<project::CQXIdeProject> copy(project::CQXIdeProject::Clone(*source));
    // The new name has to be set before the copy is asked for its option file path below, or the
    // file would not go under that name.
    copy->m_sProjectName = name;
    copy->m_bModified = 1;
    // The option file goes with the copy, under the new name; an older one there is replaced.
    std::string from = source->GetProjectFilePath("opt");
    // On a case-sensitive file system the file may be stored as ".OPT" or in another spelling, so
    // the folder is searched again without regard to case.
    if (!plat::FileExists(from))
        if (auto found = plat::FindNoCase(source->m_sProjectDirectory, source->m_sProjectName + ".opt")) from = *found;
    if (auto bytes = plat::ReadFileBytes(from)) {
        std::string to = copy->GetProjectFilePath("opt");
        // A failed copy of the option file is reported, but the clone is still added.
        if (!plat::WriteFileAtomic(to, *bytes))
            IdeMessageBox(Window(), plat::FormatMessageText("Unable to write '%1!s!'", {to}), plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    // Taken before the move, which leaves copy empty.
    project::CQXIdeProject* made = copy.get();
    Workspace().m_listProjects.push_back(std::move(copy));
    Workspace().m_bModified = 1;
    services_->projects->RefreshProjectTree();
    services_->frame->UpdateCommandUi();
    return made;
}

// True means the caller may go on, and this includes having only the placeholder, where there is
// nothing to save. With goOnAfterFailure a failed workspace save is still reported, but the
// sources are saved all the same and their result decides.
bool ProjectCommands::SaveProject(bool saveDocuments, bool goOnAfterFailure) {
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!p || p->m_bDefault) return true;
    if (Workspace().SaveAll()) {
        if (!Workspace().m_sPath.empty()) {
            RememberProjectPath(Workspace().m_sPath);
            services_->window->UpdateFrameTitle(Workspace().m_sPath);
        }
    } else {
        IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED_INFO, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        if (!goOnAfterFailure) return false;
    }
    return !saveDocuments || services_->documents->SaveChangedSources();
}

// False means that the user stopped the closing and the project is still open; the restore and the
// wizard give up in that case. With no real project open it returns true at once, so they can call
// it without asking first. The questions come before the steps that close sources and projects.
bool ProjectCommands::CloseProject() {
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!p || p->m_bDefault) return true;
    // The debug session of its program ends before anything else.
    if (services_->frame->State().m_bDebugReady) services_->window->RunCommand(32803);  // Debug > Stop Debugging
    // This runs before the questions, so the state is written even if the user then cancels.
    Workspace().SaveState();
    // A changed source is asked about, as closing its window would.
    std::vector<QWidget*> discarded;
    // Windows whose changes the user gives up are only collected here. Their changes are dropped
    // further down, after the workspace question, so a Cancel there leaves the edits intact.
    if (!services_->documents->QuerySaveSources(&discarded)) return false;
    if (Workspace().NeedsSave()) {
        int answer = IdeMessageBox(Window(), plat::FormatMessageText(IdeString(IDS_SAVE_CHANGES), {Workspace().m_sPath}),
                                   plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION);
        if (answer == plat::IDCANCEL) return false;
        // If the save fails after Yes, a second question asks whether to close anyway; only Yes
        // goes on.
        if (answer == plat::IDYES && !SaveProject(true, false) &&
            IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED, Window(), plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return false;
    }
    // The path is read from the workspace, so it is stored before CloseAll.
    RememberProjectPath(Workspace().m_sPath);
    services_->documents->DiscardSourceChanges(discarded);
    services_->documents->CloseAllSources();
    services_->buildState->InvalidateBuild();
    if (services_->tools) services_->tools->ResetDebugPanes();
    Workspace().CloseAll();
    services_->projects->RefreshProjectTree();
    // The chip-dependent state follows the placeholder.
    services_->projectSetup->LoadProjectChip(false, false);
    services_->documents->ForgetPlaces();
    services_->window->UpdateFrameTitle({});
    services_->frame->UpdateCommandUi();
    return true;
}

// ---------------------------------------------------------------- backup and restore

void ProjectCommands::OnBackupProject() {
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!p || p->m_bDefault) return;
    // Each changed source is offered for saving before its file is copied: No copies the file as it
    // is on disk.
    if (!services_->documents->QuerySaveSources(nullptr)) return;
    plat::Module vault;
    if (!LoadCommandModule(vault, "projvault.dll", Window())) return;
    auto backup = vault.Symbol<projvault::BackupQProjectFn>("BackupQProject");
    if (!backup) {
        IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION,
                        {"BackupQProject", "projvault.dll"});
        return;
    }
    // CollectBackupFiles reads the voice and LCD flags of this record, so it is loaded for the
    // project's chip first.
    Chip().LoadCfg(p->m_sTargetChip);
    std::string list = PackFileList(CollectBackupFiles(Workspace(), Chip()));
    char path[projvault::kPathBufferSize] = {};
    int result = backup(p->m_sProjectDirectory.c_str(), p->m_sProjectName.c_str(), list.data(),
                        static_cast<int>(list.size()), projvault::kNumberedBackup, path);
    // There are three outcomes: a finished backup enters the recent list and the output pane, a
    // cancelled one ends silently, and anything else is reported as a failure. The path buffer is
    // used only in the first case.
    if (result == projvault::kBackupDone) {
        services_->session->Recent().backups.Add(path);
        services_->window->RebuildRecentMenus();
        services_->output->AppendOutputText(IdeFormat(IDS_BACKUP_DONE, {std::string(path)}));
    } else if (result != projvault::kBackupCancelled) {
        IdeMessageBoxId(IDS_BACKUP_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
    }
}

void ProjectCommands::RestoreFromRecentBackup(int index) {
    if (index < 0 || index >= services_->session->Recent().backups.size()) return;
    OnRestoreProject(services_->session->Recent().backups[index]);
}

// An empty path restores the current project and leaves the choice of the backup to the library;
// otherwise folder and name come from the path, and the project need not be open. The library
// unpacks to temporary files, the open project is closed, the files are copied into place, and the
// project is opened again.
void ProjectCommands::OnRestoreProject(const std::string& backupPath) {
    plat::Module vault;
    if (!LoadCommandModule(vault, "projvault.dll", Window())) return;
    if (IdeMessageBoxId(IDS_RESTORE_WARNING, Window(), plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES) return;
    if (!backupPath.empty() && !plat::FileExists(backupPath)) return;
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    std::string folder, name;
    if (!backupPath.empty()) {
        RestoreTargetOf(backupPath, &folder, &name);
    } else {
        if (!p || p->m_bDefault) return;
        folder = p->m_sProjectDirectory;
        name = p->m_sProjectName;
    }
    auto backup = vault.Symbol<projvault::BackupQProjectFn>("BackupQProject");
    auto restore = vault.Symbol<projvault::RestoreQProjectFn>("RestoreQProject");
    auto clean = vault.Symbol<projvault::CleanRestoreTempFilesFn>("CleanRestoreTempFiles");
    // The three entries are checked before anything is unpacked, so a library lacking one of them
    // changes nothing. GetRestoreRoot is looked up later and is optional.
    for (auto [entry, present] : {std::pair{"BackupQProject", backup != nullptr}, {"RestoreQProject", restore != nullptr},
                                  {"CleanRestoreTempFiles", clean != nullptr}}) {
        if (!present) {
            IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {entry, "projvault.dll"});
            return;
        }
    }
    const char* files = nullptr;
    int size = 0;
    // Zero means success. On success files and size describe a NUL-separated list of the unpacked
    // files, and each way out from here on calls clean().
    if (restore(folder.c_str(), name.c_str(), backupPath.empty() ? nullptr : backupPath.c_str(), &files, &size) != 0)
        return;
    // The open project's present state is kept as its "last" backup before anything is overwritten:
    // after the chosen backup is unpacked aside, so that restoring the "last" backup itself brings
    // back what it held rather than the state it is about to replace.
    bool isCurrent = p && !p->m_bDefault && plat::IEquals(p->m_sProjectDirectory, folder) && plat::IEquals(p->m_sProjectName, name);
    // When the backup belongs to a project that is not open, this step is skipped. Folder and name
    // are compared without regard to case.
    if (isCurrent) {
        Chip().LoadCfg(p->m_sTargetChip);
        std::string list = PackFileList(CollectBackupFiles(Workspace(), Chip()));
        // No path buffer is passed, and this backup is not added to the recent list. If it fails,
        // the restore stops before the project is closed or a file is replaced.
        if (backup(folder.c_str(), name.c_str(), list.data(), static_cast<int>(list.size()), projvault::kLastBackup,
                   nullptr) != projvault::kBackupDone) {
            IdeMessageBoxId(IDS_BACKUP_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
            clean();
            return;
        }
    }
    // The target folder and name are strings of this function, so they stay valid after the close;
    // p is not used again.
    if (!CloseProject()) {
        clean();
        return;
    }
    // Files of subfolders go back to their subfolder when the library tells where it unpacked.
    auto rootOf = vault.Symbol<projvault::GetRestoreRootFn>("GetRestoreRoot");
    std::string root = rootOf ? rootOf() : "";
    bool failed = false;
    // Walks the list by its NULs; a last entry without one is still taken, and empty entries are
    // skipped.
    for (std::string_view all(files ? files : "", static_cast<size_t>(size)); !all.empty();) {
        size_t end = all.find('\0');
        std::string temp(all.substr(0, end));
        all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
        if (temp.empty()) continue;
        // With the root "/t/r", "/t/r/src/a.c" keeps "src/a.c" and lands in the src folder of the
        // project. Without a root, or for a file outside it, only "a.c" is kept and the file goes
        // directly into the project folder. The added "/" stops "/t/r2/a.c" from matching.
        std::string rel = !root.empty() && temp.compare(0, root.size() + 1, root + "/") == 0 ? temp.substr(root.size() + 1)
                                                                                            : plat::FileNameOf(temp);
        std::string to = folder + "/" + rel;
        auto bytes = plat::ReadFileBytes(temp);
        // The first file that cannot be read or written ends the copying, and the project is then
        // not opened.
        if (!bytes || !plat::MakeDirectories(plat::DirOf(to)) || !plat::WriteFileAtomic(to, *bytes)) {
            IdeMessageBoxId(IDS_RESTORE_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
            failed = true;
            break;
        }
    }
    // The temporary files are the source of the copying, so they are cleaned up only after the
    // loop, whether it succeeded or not.
    clean();
    if (failed) return;
    services_->output->AppendOutputText(IdeFormat(IDS_RESTORE_DONE, {folder}));
    services_->projects->OpenProject(folder + "/" + name + "." + Workspace().Host().ProjectFileExtension());
}

// ---------------------------------------------------------------- the new-project wizard

void ProjectCommands::NewProjectWithWizard() {
    // Runs the wizard first and touches the open project only when the wizard has delivered a
    // usable description. The placeholder that is current after CloseProject is then filled in and
    // becomes the new project, with an optional second project cloned from it. Settings, saving
    // and the refresh of the window follow.
    plat::Module wizard;
    if (!LoadCommandModule(wizard, "startwiz.dll", Window())) return;
    auto run = wizard.Symbol<startwiz::QStartwizardFn>("QStartwizard");
    auto release = wizard.Symbol<startwiz::FreePrjMemFn>("FreePrjMem");
    // FreePrjMem is required up front because the wizard's record could not be given back without
    // it. If both entries are missing, the message names QStartwizard.
    if (!run || !release) {
        IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION,
                        {run ? "FreePrjMem" : "QStartwizard", "startwiz.dll"});
        return;
    }
    // Optional, and called before the wizard runs so that it can take effect there.
    if (auto language = wizard.Symbol<startwiz::SetLanguageFn>("SetLanguage"))
        language(GetUiCodePage(Languages().m_nUiLanguage));
    int iceBoard = 0;
    startwiz::WizardProjectInfo* info = nullptr;
    // A record that comes with a failed result is still released.
    if (!run(Window(), &iceBoard, &info) || !info) {
        if (info) release(&info);
        return;
    }
    // Releases the record on each return below. It is declared after the module, so it is
    // destroyed first and the library's function is still loaded when it is called.
    struct Release {
        startwiz::FreePrjMemFn f;
        startwiz::WizardProjectInfo** info;
        ~Release() { f(info); }
    } releaseAtEnd{release, &info};
    // Both paths are checked before CloseProject, so a refused path leaves the open project alone.
    if (RefusedProjectPath(info->projectPath ? info->projectPath : "", Window()) ||
        (info->secondProjectPath && RefusedProjectPath(info->secondProjectPath, Window())))
        return;
    if (!CloseProject()) return;

    // The wizard's strings may be null, and they end with the record; the copy made here turns
    // null into an empty string.
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    p->Reset();
    services_->target->SetIceBoardType(iceBoard);
    p->m_sTargetChip = ApplyProjectChipName(*p, text(info->chipName));
    p->m_sOutputDir = plat::DirOf(text(info->outputPath));
    p->SetProjectPath(text(info->projectPath));
    p->m_nCrossToolVendor = info->vendor;
    // The wizard counts from 0 and the project from 1: start mode 0 is stored as 1.
    p->m_nBootLoaderMode = info->startMode + 1;
    p->m_bPartialLock = info->partialLockLib != nullptr;
    p->m_strPartialLockLib = text(info->partialLockLib);
    p->m_dwIDCompiler = info->compilerId;
    p->m_strMCUPackage = text(info->package);
    p->m_nCodeType = info->codeType;
    p->m_nPrintfType = info->printfType;
    p->m_bDefault = 0;
    // The project path is set above, because InProjectFolder builds on the project's folder.
    p->AddFileList(InProjectFolder(*p, info->fileList).c_str(), false);
    services_->projectSetup->ApplyProjectPaths(p->m_nCrossToolVendor);
    // Stays set until the project has been saved and is cleared near the end; there is no return
    // in between.
    services_->projectSetup->SetNewProjectPending(true);
    // Zero is success. After a failure the project is still created, only without the compiler
    // options and defines set in the other branch.
    if (Chip().LoadCfg(p->m_sTargetChip) != 0) {
        IdeMessageBox(Window(), "Failed to load chip information!", plat::MB_OK | plat::MB_ICONINFORMATION);
    } else {
        Chip().UpdateRomLimits(p->m_bUseBootLoader != 0);
        build::LoadCompilerOptionsXml(p->Host().ToolsFolder(), &p->m_LinkFlagString, &p->m_AssemblerFlagString, p->m_nCrossToolVendor,
                                      &p->m_CompilerFlagString, Chip(), p->m_dwIDCompiler);
        // The ROM end is inclusive, hence the + 1: 0 to 4095 gives 4096.
        build::AddStandardCompilerDefines(p->m_nCrossToolVendor, Chip().m_nRomEnd - Chip().m_nRomStart + 1,
                                          p->m_CompilerFlagString, 0xF, p->m_listOfSymDef);
        build::ApplyPrintfFloatDefine(p->m_nPrintfType, p->m_listOfSymDef);
    }
    // The code intelligence starts afresh on the new project.
    p->Host().RestartSourceIntelligence();
    std::remove(p->GetProjectFilePath("DWS").c_str());
    if (p->m_CurLibType == -1) p->SelectSystemLibraries();
    p->m_bPinforge = info->pinforge;
    // The code configuration tool's settings for the project: its identity, flags and clocks.
    if (info->pinforgeSettings) ApplyPinforgeToolFlags(*p, info->pinforgeSettings, true, Window());
    // The documents the project folder keeps in its "doc" folder make up its document book.
    p->m_DocBook.clear();
    for (const std::string& doc : FilesOf(plat::CombinePath(p->m_sProjectDirectory, "doc")))
        p->m_DocBook.push_back({plat::FileNameOf(doc), doc});
    // The bookmarks of the project closed before are not the new one's (its sources have no
    // window yet, so no line mark is touched).
    services_->documents->BookmarkList().RemoveAllBookmarks(nullptr);

    project::CQXIdeProject* second = nullptr;
    if (info->secondProjectPath) {
        // Cloned only now, so that the second project starts with the chip, compiler options and
        // defines set above. Its sources, name, paths and files are then replaced by its own.
        std::unique_ptr<project::CQXIdeProject> copy(project::CQXIdeProject::Clone(*p));
        copy->m_listOfSources.clear();
        copy->m_sProjectName.clear();
        copy->m_sOutputDir = plat::DirOf(text(info->outputPath));
        copy->SetProjectPath(text(info->secondProjectPath));
        copy->AddFileList(InProjectFolder(*copy, info->secondFileList).c_str(), false);
        copy->UpdateStartupFile();
        SetAsideEepromDataFile(*copy);
        copy->m_pWorkspace = &Workspace();
        second = copy.get();
        Workspace().m_listProjects.push_back(std::move(copy));
        p->m_nEmulatedISPType = 1;
        second->m_nEmulatedISPType = 0;
        // Both projects define the same symbol with their own values, in hexadecimal without a
        // prefix: 4096 gives "_CROM2PROM=1000".
        p->m_listOfSymDef.push_back(plat::StrPrintf("_CROM2PROM=%X", static_cast<unsigned>(info->crom2prom1)));
        second->m_listOfSymDef.push_back(plat::StrPrintf("_CROM2PROM=%X", static_cast<unsigned>(info->crom2prom2)));
    }
    // The user reviews the new project at once: the settings give it its program files and chip
    // id; their Cancel brings the start-up sources in line as their OK does.
    services_->window->RunCommand(cmd::kProjectSettings);
    // The settings may have changed the chip, so it is loaded again before the address ranges are
    // computed from its ROM size.
    services_->projectSetup->LoadProjectChip(false, true);
    if (second)
        AssignSplitAddressRanges(*p, *second, info->bootLoaderWords, info->signatureWords,
                                 static_cast<int32_t>(Chip().m_nRomEnd - Chip().m_nRomStart + 1));
    // Only the first file of the list is opened, if it exists; the loop form merely covers a null
    // or empty list.
    for (const char* f = info->fileList; f && *f; f += std::strlen(f) + 1) {
        std::string first = plat::CombinePath(p->m_sProjectDirectory, f);
        if (plat::FileExists(first)) services_->documents->OpenSource(first, 0);
        break;
    }
    // The workspace has no file of its own name here: it takes the first project's path, which is
    // then saved, remembered and shown in the title.
    Workspace().m_sPath = p->GetProjectFilePath(p->Host().ProjectFileExtension());
    p->m_bModified = 1;
    if (!Workspace().SaveAll())
        IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED_INFO, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
    if (second) second->SaveXml();
    RememberProjectPath(Workspace().m_sPath);
    services_->session->Recent().projects.Add(Workspace().m_sPath);
    services_->window->RebuildRecentMenus();
    services_->window->UpdateFrameTitle(Workspace().m_sPath);
    SetAsideEepromDataFile(*p);
    services_->documents->ForgetPlaces();
    services_->projectSetup->SetNewProjectPending(false);
    // The Work Space shows the new project, the class view its sources.
    services_->projects->RefreshProjectTree();
    services_->documents->ProjectActivated();
    services_->frame->UpdateCommandUi();
}

} // namespace shellapp
