// The chip set-up that every open, close and settings change runs, the search folders, the files
// joining and leaving the current project, its deletion and its printf copies.
#include "projectfeature/projectstate.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "build/buildenv.h"
#include "build/toolrunner.h"
#include "build/vendor.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/printffiles.h"
#include "projectfeature/projectsetup.h"
#include "projectfeature/documentpane.h"
#include "projectfeature/projectpane.h"
#include "shellapp/cmdline.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_START_PROJECT_MISSING = 240;
constexpr uint32_t IDS_START_PROJECT_REFUSED = 241;
constexpr uint32_t IDS_DELETE_PROJECT = 2;
constexpr uint32_t IDS_CHIP_LOAD_FAILED = 38047;

bool IsCPath(const std::string& path) {
    // The letter after the first dot of the file name decides ("main.C.bak" counts as C).
    std::string name = plat::FileNameOf(path);
    size_t dot = name.find('.');
    return dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'c' || name[dot + 1] == 'C');
}

class SetupPrintfHost : public PrintfHost {
public:
    explicit SetupPrintfHost(ProjectSetup* setup) : setup_(setup) {}
    project::CQXIdeProject* ActiveProject() override { return setup_->CurrentProject(); }
    bool AddProjectFile(const std::string& path, bool refreshViews) override {
        return setup_->OnAddProjectFile(path, 1, refreshViews);
    }
    bool RemoveProjectFile(const std::string& path) override { return setup_->OnRemoveProjectFile(path); }
    bool AskYesNo(const std::string& text) override {
        return plat::MessageBox(text, "", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    void Tell(const std::string& text) override { plat::MessageBox(text, "", plat::MB_OK); }

private:
    ProjectSetup* setup_;
};

} // namespace

ProjectSetup::ProjectSetup(const idecore::FrameServices* services, WindowParts parts)
    : services_(services), parts_(std::move(parts)) {}

QWidget* ProjectSetup::Window() const { return services_->window ? services_->window->Window() : nullptr; }

void ProjectSetup::UpdateCommandUi() {
    if (services_->frame) services_->frame->UpdateCommandUi();
}

bool ProjectSetup::TakeRebuildNeeded() { return std::exchange(m_bRebuildNeeded, 0) != 0; }

// ---------------------------------------------------------------- chip set-up

bool ProjectSetup::LoadChip(const std::string& chipName) {
    if (chip_.LoadCfg(chipName) != 0) {
        IdeMessageBoxId(IDS_CHIP_LOAD_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    project::CQXIdeProject* p = CurrentProject();
    chip_.UpdateRomLimits(p && p->m_bUseBootLoader);
    for (const auto& read : chipRead_) read();
    return true;
}

bool ProjectSetup::LoadBuildChip() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return false;
    if (chip_.LoadCfg(p->m_sTargetChip) == 0) return true;
    services_->output->ClearOutput();
    services_->output->AppendOutputText(build::FormatBuildErrorText(1001, p->m_sTargetChip + ".CFG"));
    return false;
}

bool ProjectSetup::ApplyProjectPaths(int32_t vendor) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return false;
    // The chain's own folders first: its header folder, the suite's library folder and the tool
    // folder that holds the run-time libraries; then the project's lists.
    std::vector<std::string> includes{build::SuiteFolder(vendor == 3 ? "INCLUDE_V3" : "INCLUDE")};
    std::vector<std::string> libraries{build::SuiteFolder("LIB"), plat::SelfExeDir()};
    const char* qxbin = std::getenv("QXBIN");
    for (const std::string& d : plat::SplitPathList(qxbin ? qxbin : ""))
        if (std::find(libraries.begin(), libraries.end(), d) == libraries.end()) libraries.push_back(d);
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, p->m_listIncludeDir))
        if (std::find(includes.begin(), includes.end(), d) == includes.end()) includes.push_back(d);
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, p->m_listLibDir))
        if (std::find(libraries.begin(), libraries.end(), d) == libraries.end()) libraries.push_back(d);
    if (!SetSearchPathEnvironment(includes, libraries)) {
        IdeMessageBoxId(IDS_SET_ENV_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void ProjectSetup::LoadProjectChip(bool refreshDocuments, bool full) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return;
    if (!p->m_bDefault) p->UpdateUnbondedInit();
    if (full) {
        m_bProjectChanged = 1;
        m_bBuildReady = 0;
        if (services_->tools) services_->tools->LeaveDebugMode();
    }
    std::string folder = p->m_bDefault ? plat::SelfExeDir() : p->m_sProjectDirectory;
    if (services_->window) services_->window->UpdateFrameTitle(workspace_.m_sPath);
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    (void)refreshDocuments;  // the documents of a project are reopened by the editor's restore
    if (p->m_bDefault) {
        if (full)
            for (const auto& done : setUp_) done(false);
        return;
    }
    if (!LoadChip(p->m_sTargetChip)) return;
    for (const auto& loaded : chipLoaded_) loaded();
    if (full) {
        m_bRebuildNeeded = 0;
        for (const auto& done : setUp_) done(true);
    }
}

// ---------------------------------------------------------------- the file list

void ProjectSetup::RefreshProjectTree() {
    if (projectPane_) projectPane_->Populate();
    if (documentPane_) documentPane_->Refresh();
    if (parts_.projectsChanged) parts_.projectsChanged();
    for (const auto& changed : projectsChanged_) changed();
}

bool ProjectSetup::OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return false;
    bool c = IsCPath(path);
    bool firstC = c && !p->HasCSource();
    int added = p->AddSourceFile(path);
    if (added) RefreshProjectTree();
    if (!added || (wParam != 1 && wParam != 2)) return added != 0;
    if (firstC) p->UpdateStartupFile();
    p->m_bModified = 1;
    (void)refreshViews;
    UpdateCommandUi();
    return true;
}

bool ProjectSetup::OnRemoveProjectFile(const std::string& path) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return false;
    auto it = std::find_if(p->m_listOfSources.begin(), p->m_listOfSources.end(),
                           [&](const project::PRJSOURCEFILE& s) { return s.path == path; });
    if (it == p->m_listOfSources.end()) return false;
    p->m_listOfSources.erase(it);
    p->m_bModified = 1;
    m_bProjectChanged = 1;
    RefreshProjectTree();
    return true;
}

void ProjectSetup::OnDeleteProject(project::CQXIdeProject* project) {
    if (!project || workspace_.m_listProjects.size() <= 1) return;
    if (IdeMessageBoxId(IDS_DELETE_PROJECT, Window(), plat::MB_YESNO | plat::MB_ICONQUESTION,
                        {project->m_sProjectName}) != plat::IDYES)
        return;
    build::DeleteFileForce(build::ExistingCase(project->GetProjectFilePath("OPT")));
    workspace_.RemoveProject(project);
    workspace_.m_bModified = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

// ---------------------------------------------------------------- the start project and libraries

int ProjectSetup::ApplyStartProject() {
    const std::string& name = CommandLine().m_strStartProject;
    if (name.empty()) return 1;
    project::CQXIdeProject* p = project::FindProjectByName(workspace_, name);
    if (!p) {
        IdeMessageBoxId(IDS_START_PROJECT_MISSING, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        CommandLine().SetExitCode(kExitStartProjectMissing);
        return 0;
    }
    if (!workspace_.SetCurrentProject(p)) {
        IdeMessageBoxId(IDS_START_PROJECT_REFUSED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        CommandLine().SetExitCode(kExitStartProjectRefused);
        return 0;
    }
    return 1;
}

std::string ProjectSetup::AddLibrariesFromList(const std::string& listFile) {
    project::CQXIdeProject* p = CurrentProject();
    return p && !p->m_bDefault ? AddProjectLibraries(*p, listFile) : std::string();
}

void ProjectSetup::RemoveLibrariesInList(const std::string& listFile) {
    if (project::CQXIdeProject* p = CurrentProject(); p && !p->m_bDefault) RemoveProjectLibraries(*p, listFile);
}

// ---------------------------------------------------------------- printf copies

void ProjectSetup::SyncPrintfFilesOnOpen() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    if (p->m_nCodeType == 2) {
        p->m_nPrintfType = 0;
        return;
    }
    SetupPrintfHost host(this);
    PrintfFiles files;
    int uses = files.ProjectUsesPrintfFiles(host);
    if (uses == 1 && p->m_nPrintfType == 0 && files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 1;
    if (p->m_nPrintfType == 1 || p->m_nPrintfType == 2) {
        files.OfferNewerPrintfFiles(host);
        if (uses == 0) files.SyncPrintfFileMembership(host, true);
    }
}

void ProjectSetup::SyncPrintfFilesForSetting(int32_t oldType) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    SetupPrintfHost host(this);
    PrintfFiles files;
    if (p->m_nPrintfType != 0) {
        if (!files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 0;
        if (files.ProjectUsesPrintfFiles(host) == 0) files.SyncPrintfFileMembership(host, true);
    }
    if (p->m_nPrintfType != oldType) files.SyncPrintfFileMembership(host, p->m_nPrintfType != 0);
}

} // namespace shellapp
