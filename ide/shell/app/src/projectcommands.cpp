// The project commands that hand their work to libraries loaded for one command: the new-project
// wizard (startwiz) and the backup and restore of a project (projvault); and closing and saving
// the workspace, which they and the other project commands share.
#include "projectfeature/projectcommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "build/buildenv.h"
#include "build/chipservices.h"
#include "build/vendor.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projvault/projvault.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceview.h"
#include "startwiz/wizardinfo.h"
#include "editorfeature/sourcewindows.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_GET_FUNCTION_FAILED = 38063;
constexpr uint32_t IDS_SAVE_PROJECT_FAILED_INFO = 38064;
constexpr uint32_t IDS_BACKUP_FAILED = 38166;
constexpr uint32_t IDS_BACKUP_DONE = 38168;
constexpr uint32_t IDS_RESTORE_DONE = 38169;
constexpr uint32_t IDS_RESTORE_WARNING = 38170;

// A suite module loaded for one command, its failure told in the IDE's words.
bool LoadCommandModule(plat::Module& module, const char* file, QWidget* owner) {
    if (module.Load(file)) return true;
    // A file that was not found gets its own message; other load failures share the general one.
    // The caller only has to return on false.
    uint32_t id = module.error().kind == plat::ModuleFailure::NotFound ? IDS_CANNOT_FIND : IDS_UNABLE_TO_LOAD;
    IdeMessageBoxId(id, owner, plat::MB_OK | plat::MB_ICONINFORMATION, {file});
    return false;
}

// A wizard file list with its relative names made full paths in the project's folder
// (libraries keep their names).
std::string InProjectFolder(const project::CQXIdeProject& p, const char* list) {
    // list is a run of null-terminated names ended by an empty one, and a null list gives an empty
    // result. The result is packed the same way: "main.c" and "math.lib" become the full path of
    // main.c, a null, "math.lib", a null. The terminator that c_str() adds then serves as the
    // closing empty name.
    std::string out;
    for (const char* f = list; f && *f; f += std::strlen(f) + 1) {
        std::string name(f);
        if (!plat::IEquals(plat::ExtensionOf(name), ".lib")) name = plat::CombinePath(p.m_sProjectDirectory, name);
        out += name;
        out += '\0';
    }
    return out;
}

// Each changed source is offered for saving before its file is copied: Yes saves it, No copies
// the file as it is on disk; false for Cancel and for a save that failed.
bool OfferToSaveSources(QMdiArea* mdi) {
    // Windows that hold no SourceView are passed over. The value QuerySave puts into keepEdits is
    // not read, because a backup leaves the editor's contents alone; only a false return stops the
    // command.
    for (QMdiSubWindow* w : mdi->subWindowList()) {
        bool keepEdits = false;
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && !v->QuerySave(&keepEdits)) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- closing and saving

bool CMainFrame::RememberProjectPath(const std::string& path) {
    return plat::ini::WriteString(Stores().iniPath, "project", "path", RememberedProjectPath(path).c_str(),
                                  plat::IniEncoding::Utf16Le);
}

// Adds a copy of source to the workspace and returns it, or null when there is no source or it is
// the placeholder. The workspace owns the copy, so the caller must not delete the returned
// pointer.
project::CQXIdeProject* CMainFrame::OnCloneProject(project::CQXIdeProject* source) {
    if (!source || source->m_bDefault) return nullptr;
    // The names of the workspace's projects are gathered first, because CloneProjectName chooses
    // the copy's name in view of them.
    std::vector<std::string> taken;
    for (const auto& p : workspace_.m_listProjects) taken.push_back(p->m_sProjectName);
    std::string name = CloneProjectName(taken, source->m_sProjectName);
    std::unique_ptr<project::CQXIdeProject> copy(project::CQXIdeProject::Clone(*source));
    copy->m_sProjectName = name;
    copy->m_bModified = 1;
    // The option file goes with the copy, under the new name; an older one there is replaced.
    std::string from = source->GetProjectFilePath("opt");
    // When the exact name does not exist, the folder is searched again without regard to case, so
    // "Demo.OPT" is still found for project "Demo".
    if (!plat::FileExists(from))
        if (auto found = plat::FindNoCase(source->m_sProjectDirectory, source->m_sProjectName + ".opt")) from = *found;
    // A source without a readable option file is cloned without one. A failed write is reported,
    // but the clone is still added.
    if (auto bytes = plat::ReadFileBytes(from)) {
        std::string to = copy->GetProjectFilePath("opt");
        if (!plat::WriteFileAtomic(to, *bytes))
            IdeMessageBox(this, plat::FormatMessageText("Unable to write '%1!s!'", {to}), plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    // The raw pointer is taken before the move, which leaves copy empty.
    project::CQXIdeProject* made = copy.get();
    workspace_.m_listProjects.push_back(std::move(copy));
    workspace_.m_bModified = 1;
    RefreshProjectTree();
    UpdateCommandUi();
    return made;
}

void CMainFrame::UpdateFrameTitle(const std::string& workspacePath) {
    // The title grows from left to right, and empty parts are left out: brand "X", special name
    // "Y" and path "/work/demo" give "X-IDE for Y - /work/demo".
    std::string title = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    // A chip encoder module may name the product the IDE is for.
    std::string special;
    if (build::LoadEncodeDllInfo(&special) && !special.empty()) title += " for " + special;
    if (!workspacePath.empty()) title += " - " + workspacePath;
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

// True means the caller may go on, also when there was nothing to save. goOnAfterFailure concerns
// only the workspace's files: the failure is still shown, but the documents get their turn. A
// document that fails to save returns false in either case.
bool CMainFrame::SaveProject(bool saveDocuments, bool goOnAfterFailure) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return true;
    if (workspace_.SaveAll()) {
        if (!workspace_.m_sPath.empty()) {
            // The remembered path and the title change only after a successful save, and only when
            // the workspace has a path.
            RememberProjectPath(workspace_.m_sPath);
            UpdateFrameTitle(workspace_.m_sPath);
        }
    } else {
        IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED_INFO, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        if (!goOnAfterFailure) return false;
    }
    if (!saveDocuments) return true;
    // The first failed save ends the loop, so modified documents after it stay unsaved.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && v->IsModified() && !v->Save()) return false;
    return true;
}

// Closes the workspace in two stages: first the questions, which can still stop it, then the
// teardown, which no longer asks. False means the user cancelled or a save failed, and the project
// is still open. With only the placeholder there is nothing to close and the answer is true, so
// callers may call this without checking first.
bool CMainFrame::CloseProject() {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return true;
    workspace_.SaveState();
    // A changed source is asked about, as closing its window would.
    std::vector<SourceView*> discarded;
    // Sources whose edits are to be dropped are only collected here. A Cancel at a later window or
    // at the workspace question then leaves their edits untouched, though sources already answered
    // with Yes have been saved.
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        auto* v = dynamic_cast<SourceView*>(w->widget());
        bool discard = false;
        if (v && !v->QuerySave(&discard)) return false;
        if (discard) discarded.push_back(v);
    }
    if (workspace_.NeedsSave()) {
        // No goes straight on to the teardown. Yes saves, and when that fails a second question
        // asks whether to close all the same; an answer other than Yes keeps the project open.
        int answer = IdeMessageBox(this, plat::FormatMessageText(IdeString(IDS_SAVE_CHANGES), {workspace_.m_sPath}),
                                   plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION);
        if (answer == plat::IDCANCEL) return false;
        if (answer == plat::IDYES && !SaveProject(true, false) &&
            IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED, this, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return false;
    }
    RememberProjectPath(workspace_.m_sPath);
    // No return lies between here and the end, so the edits can now be given up.
    for (SourceView* v : discarded) v->DiscardChanges();
    // The debug session of its program ends with it.
    if (State().m_bDebugReady) OnCommand(32803);  // Debug > Stop Debugging
    SourceBackupProjectClosed();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        // The modified mark is cleared before close() so that a window whose question was already
        // answered has no edits left to ask about.
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Buffer().SetModified(false);
        w->close();
    }
    m_bBuildReady = 0;
    // Projects are released here, so pointers obtained from GetCurrentProject before the call must
    // not be used after it; callers fetch the current project again.
    workspace_.CloseAll();
    RefreshProjectTree();
    // The chip-dependent state follows the placeholder.
    LoadProjectChip(false, false);
    sources_->ClearHistory();
    UpdateFrameTitle({});
    UpdateCommandUi();
    return true;
}

// ---------------------------------------------------------------- backup and restore

void CMainFrame::OnBackupProject() {
    // Sources are offered for saving before anything else, since the backup takes the files from
    // disk. The module is loaded next, so the file list is not collected when the library cannot
    // be used.
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    if (!OfferToSaveSources(mdi_)) return;
    plat::Module vault;
    if (!LoadCommandModule(vault, "projvault.dll", this)) return;
    auto backup = vault.Symbol<projvault::BackupQProjectFn>("BackupQProject");
    if (!backup) {
        IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION,
                        {"BackupQProject", "projvault.dll"});
        return;
    }
    // CollectBackupFiles reads chip_, so the data of the project's own chip has to be loaded
    // first.
    chip_.LoadCfg(p->m_sTargetChip);
    std::string list = PackFileList(CollectBackupFiles(workspace_, chip_));
    // The library writes the backup's path into this buffer of kPathBufferSize characters. It
    // starts zeroed and is read only after kBackupDone.
    char path[projvault::kPathBufferSize] = {};
    // The packed list contains null characters, so its size goes along with the pointer; a plain
    // string length would stop at the first name.
    int result = backup(p->m_sProjectDirectory.c_str(), p->m_sProjectName.c_str(), list.data(),
                        static_cast<int>(list.size()), projvault::kNumberedBackup, path);
    if (result == projvault::kBackupDone) {
        Recent().backups.Add(path);
        RebuildRecentMenus();
        AppendOutputText(IdeFormat(IDS_BACKUP_DONE, {std::string(path)}));
    } else if (result != projvault::kBackupCancelled) {
        // A cancelled backup ends silently, because the user already knows; other results count as
        // a failure.
        IdeMessageBoxId(IDS_BACKUP_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
    }
}

void CMainFrame::RestoreFromRecentBackup(int index) {
    // An index outside the list is ignored, so a menu entry that no longer matches the list does
    // nothing.
    if (index < 0 || index >= Recent().backups.size()) return;
    OnRestoreProject(Recent().backups[index]);
}

// An empty path restores the current project and leaves the choice of backup to the library; a
// given path decides the folder and the project name itself, so the project need not be open. The
// order is: unpack aside, warn, back up the present state, close, copy, clean up, reopen. Once
// restore has succeeded, each way out calls clean().
void CMainFrame::OnRestoreProject(const std::string& backupPath) {
    plat::Module vault;
    if (!LoadCommandModule(vault, "projvault.dll", this)) return;
    if (!backupPath.empty() && !plat::FileExists(backupPath)) return;
    project::CQXIdeProject* p = GetCurrentProject();
    std::string folder, name;
    if (!backupPath.empty()) {
        RestoreTargetOf(backupPath, &folder, &name);
    } else {
        if (!p || p->m_bDefault) return;
        // Folder and name are copied as strings because they are needed after CloseProject, when p
        // is no longer usable.
        folder = p->m_sProjectDirectory;
        name = p->m_sProjectName;
    }
    auto backup = vault.Symbol<projvault::BackupQProjectFn>("BackupQProject");
    auto restore = vault.Symbol<projvault::RestoreQProjectFn>("RestoreQProject");
    auto clean = vault.Symbol<projvault::CleanRestoreTempFilesFn>("CleanRestoreTempFiles");
    // The three entry points are checked together before anything is unpacked: without clean the
    // temporary files could not be removed, and without backup the present state could not be
    // kept.
    for (auto [entry, present] : {std::pair{"BackupQProject", backup != nullptr}, {"RestoreQProject", restore != nullptr},
                                  {"CleanRestoreTempFiles", clean != nullptr}}) {
        if (!present) {
            IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION, {entry, "projvault.dll"});
            return;
        }
    }
    // The backup is chosen (and unpacked aside) first: the warning then speaks of a choice made.
    const char* files = nullptr;
    int size = 0;
    // On success files points to size characters of packed temporary paths. A result other than 0
    // ends the command without a message from here.
    if (restore(folder.c_str(), name.c_str(), backupPath.empty() ? nullptr : backupPath.c_str(), &files, &size) != 0)
        return;
    if (IdeMessageBoxId(IDS_RESTORE_WARNING, this, plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES) {
        clean();
        return;
    }
    // A last backup is made only when the restore would overwrite the open project. Folder and
    // name must both match, without regard to case, since one folder may hold several projects.
    bool isCurrent = p && !p->m_bDefault && plat::IEquals(p->m_sProjectDirectory, folder) && plat::IEquals(p->m_sProjectName, name);
    if (isCurrent) {
        chip_.LoadCfg(p->m_sTargetChip);
        std::string list = PackFileList(CollectBackupFiles(workspace_, chip_));
        // The null takes the place of the path buffer, as this backup's name is not shown or
        // remembered. If the backup is not completed, the restore stops before any project file is
        // touched.
        if (backup(folder.c_str(), name.c_str(), list.data(), static_cast<int>(list.size()), projvault::kLastBackup,
                   nullptr) != projvault::kBackupDone) {
            IdeMessageBoxId(IDS_BACKUP_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
            clean();
            return;
        }
    }
    // The project is closed before its files are replaced, so the editor and the workspace do not
    // go on with the old contents. A Cancel here still leaves the files as they were.
    if (!CloseProject()) {
        clean();
        return;
    }
    // Files of subfolders go back to their subfolder when the library tells where it unpacked.
    auto rootOf = vault.Symbol<projvault::GetRestoreRootFn>("GetRestoreRoot");
    // The entry point is optional; without it root stays empty and the files go straight into the
    // project folder.
    std::string root = rootOf ? rootOf() : "";
    bool failed = false;
    // The view shrinks by one name and its null each time: "a", null, "b", null has size 4, then
    // 2, then 0. A last name without a null takes all that is left, and empty names are skipped.
    for (std::string_view all(files ? files : "", static_cast<size_t>(size)); !all.empty();) {
        size_t end = all.find('\0');
        std::string temp(all.substr(0, end));
        all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
        if (temp.empty()) continue;
        // With root "/tmp/r" the file "/tmp/r/src/a.c" gives "src/a.c"; a file outside root, or an
        // empty root, gives just "a.c". The slash is part of the comparison, so "/tmp/r2/a.c" does
        // not count as lying under root.
        std::string rel = !root.empty() && temp.compare(0, root.size() + 1, root + "/") == 0 ? temp.substr(root.size() + 1)
                                                                                            : plat::FileNameOf(temp);
        std::string to = folder + "/" + rel;
        auto bytes = plat::ReadFileBytes(temp);
        // The subfolder is made before the write. The first failure stops the copying; files
        // written before it stay in place, and the project is not reopened.
        if (!bytes || !plat::MakeDirectories(plat::DirOf(to)) || !plat::WriteFileAtomic(to, *bytes)) {
            IdeMessageBoxId(IDS_RESTORE_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
            failed = true;
            break;
        }
    }
    clean();
    if (failed) return;
    AppendOutputText(IdeFormat(IDS_RESTORE_DONE, {folder}));
    OpenProject(folder + "/" + name + "." + build::GetProjectFileExtension());
}

// ---------------------------------------------------------------- the new-project wizard

void CMainFrame::NewProjectWithWizard() {
    // Runs the wizard, closes the old project and turns the placeholder into the new one. Both the
    // wizard's entry and its release function must exist before it runs, because the memory it
    // returns has to go back through the library.
    plat::Module wizard;
    if (!LoadCommandModule(wizard, "startwiz.dll", this)) return;
    auto run = wizard.Symbol<startwiz::QStartwizardFn>("QStartwizard");
    auto release = wizard.Symbol<startwiz::FreePrjMemFn>("FreePrjMem");
    if (!run || !release) {
        IdeMessageBoxId(IDS_GET_FUNCTION_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION,
                        {run ? "FreePrjMem" : "QStartwizard", "startwiz.dll"});
        return;
    }
    // This entry point is optional, and it is called before the wizard opens so that the wizard
    // can use the language.
    if (auto language = wizard.Symbol<startwiz::SetLanguageFn>("SetLanguage"))
        language(GetUiCodePage(Languages().m_nUiLanguage));
    int iceBoard = 0;
    startwiz::WizardProjectInfo* info = nullptr;
    if (!run(static_cast<QWidget*>(this), &iceBoard, &info) || !info) {
        // A run that failed may still have returned a structure, which is given back here because
        // the guard below does not exist yet.
        if (info) release(&info);
        return;
    }
    // Gives info back on each later return, including a cancelled close. It is declared after
    // wizard and therefore destroyed before it, so the release function is called while the module
    // object still exists.
    struct Release {
        startwiz::FreePrjMemFn f;
        startwiz::WizardProjectInfo** info;
        ~Release() { f(info); }
    } releaseAtEnd{release, &info};
    if (!CloseProject()) return;

    auto text = [](const char* s) { return std::string(s ? s : ""); };
    // After the close the current project is the placeholder. It is reset and filled in place, and
    // becomes a real project when m_bDefault is cleared below.
    project::CQXIdeProject* p = GetCurrentProject();
    p->Reset();
    m_nIceBoardType = iceBoard;
    p->m_sTargetChip = ApplyProjectChipName(*p, text(info->chipName));
    p->m_sOutputDir = plat::DirOf(text(info->outputPath));
    // The project path comes before the file list, whose relative names are joined to
    // m_sProjectDirectory.
    p->SetProjectPath(text(info->projectPath));
    p->m_nCrossToolVendor = info->vendor;
    // The wizard counts start modes from one lower than the project does: 0 is stored as 1.
    p->m_nBootLoaderMode = info->startMode + 1;
    // The pointer decides, not the text: a library name that is present but empty still sets the
    // flag.
    p->m_bPartialLock = info->partialLockLib != nullptr;
    p->m_strPartialLockLib = text(info->partialLockLib);
    p->m_dwIDCompiler = info->compilerId;
    p->m_strMCUPackage = text(info->package);
    p->m_nCodeType = info->codeType;
    p->m_nPrintfType = info->printfType;
    p->m_bDefault = 0;
    p->AddFileList(InProjectFolder(*p, info->fileList).c_str(), false);
    ApplyProjectPaths(p->m_nCrossToolVendor);
    m_bNewProjectPending = 1;
    // Without chip data the project is still created, but the options and symbol definitions that
    // depend on the chip are left out.
    if (chip_.LoadCfg(p->m_sTargetChip) != 0) {
        IdeMessageBox(this, "Failed to load chip information!", plat::MB_OK | plat::MB_ICONINFORMATION);
    } else {
        chip_.UpdateRomLimits(p->m_bUseBootLoader != 0);
        build::LoadCompilerOptionsXml(&p->m_LinkFlagString, &p->m_AssemblerFlagString, p->m_nCrossToolVendor,
                                      &p->m_CompilerFlagString, chip_, p->m_dwIDCompiler);
        // Both ROM bounds are inclusive, hence the + 1: 0x0000 to 0x0FFF gives 0x1000.
        build::AddStandardCompilerDefines(p->m_nCrossToolVendor, chip_.m_nRomEnd - chip_.m_nRomStart + 1,
                                          p->m_CompilerFlagString, 0xF, p->m_listOfSymDef);
        build::ApplyPrintfFloatDefine(p->m_nPrintfType, p->m_listOfSymDef);
    }
    // Removes a DWS file that already lies under the new project's name. The result is ignored, as
    // the file normally does not exist.
    std::remove(p->GetProjectFilePath("DWS").c_str());
    if (p->m_CurLibType == -1) p->SelectSystemLibraries();
    p->m_bPinforge = info->pinforge;

    project::CQXIdeProject* second = nullptr;
    if (info->secondProjectPath) {
        // The copy is made after the options and symbol definitions are set, so it inherits them,
        // but before _CROM2PROM is added, so each project gets only its own value. Sources and
        // name are cleared because they belong to the first project.
        std::unique_ptr<project::CQXIdeProject> copy(project::CQXIdeProject::Clone(*p));
        copy->m_listOfSources.clear();
        copy->m_sProjectName.clear();
        copy->m_sOutputDir = plat::DirOf(text(info->outputPath));
        copy->SetProjectPath(text(info->secondProjectPath));
        copy->AddFileList(InProjectFolder(*copy, info->secondFileList).c_str(), false);
        copy->UpdateStartupFile();
        SetAsideEepromDataFile(*copy);
        copy->m_pWorkspace = &workspace_;
        // The raw pointer is kept because the workspace takes over ownership on the next line.
        second = copy.get();
        workspace_.m_listProjects.push_back(std::move(copy));
        p->m_nEmulatedISPType = 1;
        second->m_nEmulatedISPType = 0;
        // The value is written in hexadecimal without a prefix: 26 gives "_CROM2PROM=1A".
        p->m_listOfSymDef.push_back(plat::StrPrintf("_CROM2PROM=%X", static_cast<unsigned>(info->crom2prom1)));
        second->m_listOfSymDef.push_back(plat::StrPrintf("_CROM2PROM=%X", static_cast<unsigned>(info->crom2prom2)));
    }
    // The address split comes after both projects have their sources and an updated startup file.
    p->UpdateStartupFile();
    if (second)
        AssignSplitAddressRanges(*p, *second, info->bootLoaderWords, info->signatureWords,
                                 static_cast<int32_t>(chip_.m_nRomEnd - chip_.m_nRomStart + 1));
    // The body ends in break, so only the first name of the list is looked at; it is opened when
    // the file exists, and no other is tried.
    for (const char* f = info->fileList; f && *f; f += std::strlen(f) + 1) {
        std::string first = plat::CombinePath(p->m_sProjectDirectory, f);
        if (plat::FileExists(first)) sources_->OpenSourceAt(first, 0);
        break;
    }
    // The workspace takes its path from the first project, and needs it before SaveAll and before
    // the path is remembered below.
    workspace_.m_sPath = p->GetProjectFilePath(build::GetProjectFileExtension());
    p->m_bModified = 1;
    if (!workspace_.SaveAll())
        IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED_INFO, this, plat::MB_OK | plat::MB_ICONINFORMATION);
    // The second project's file is written separately, after the workspace and even when SaveAll
    // failed.
    if (second) second->SaveXml();
    RememberProjectPath(workspace_.m_sPath);
    Recent().projects.Add(workspace_.m_sPath);
    RebuildRecentMenus();
    UpdateFrameTitle(workspace_.m_sPath);
    SetAsideEepromDataFile(*p);
    sources_->ClearHistory();
    m_bNewProjectPending = 0;
    // The Work Space shows the new project.
    RefreshProjectTree();
    UpdateCommandUi();
}

} // namespace shellapp
