// The IDE's projects: the workspace with the current project's chip record and its marks since
// the last build, and what is done to a project outside its menu's commands (its opening and its
// making from a request, the chip set-up of every open, close and settings change, the search
// folders, its files joining and leaving, the printf copies, Project Settings). The features
// reach it through the core's services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "core/services.h"
#include "project/workspace.h"

class QWidget;

namespace shellapp {

class CDocumentWnd;
class CProjectPane;
struct ProjectSettingsValues;

// What opening a project asks of the Project menu's commands: the open project closed first (false
// when the user kept it), and the opened path remembered for the next start.
class ProjectClosing {
public:
    virtual bool CloseProject() = 0;
    virtual bool RememberProjectPath(const std::string& path) = 0;

protected:
    ~ProjectClosing() = default;
};

// A project whose path holds a backslash: its file and the tools would take it for a separator
// and build another folder. True (and the user told) when `path` is one.
bool RefusedProjectPath(const std::string& path, QWidget* owner);

class ProjectSetup : public idecore::ProjectService,
                     public idecore::ProjectSetupService,
                     public idecore::BuildStateService {
public:
    // What the main window does for the projects: a message box shown once the window is idle.
    struct WindowParts {
        std::function<void(const std::string& text)> tellLater;
    };

    ProjectSetup(const idecore::FrameServices* services, WindowParts parts);
    // The Project menu's commands, which close the project before another opens.
    void AttachCommands(ProjectClosing* commands) { commands_ = commands; }

    // ProjectService
    project::CQXIdeProject* CurrentProject() override { return workspace_.Current(); }
    bool InWorkspace(const project::CQXIdeProject* project) override { return workspace_.IndexOf(project) >= 0; }
    void AddFileToProject(const std::string& path) override { OnAddProjectFile(path, 1, true); }
    void MarkProjectChanged() override { m_bProjectChanged = 1; }
    void MarkRebuildNeeded() override { m_bRebuildNeeded = 1; }
    uint32_t OpenProject(const std::string& path) override;
    uint32_t CreateProject(const idecore::ProjectRequest& request) override;
    void RefreshProjectTree() override;
    std::string AddLibrariesFromList(const std::string& listFile) override;
    void RemoveLibrariesInList(const std::string& listFile) override;
    project::CProjectWorkspace& Workspace() override { return workspace_; }
    project::WindowHost* DocumentWindows() override {
        return services_->documents ? services_->documents->DocumentWindows() : nullptr;
    }
    void OnProjectsChanged(std::function<void()> changed) override { projectsChanged_.push_back(std::move(changed)); }

    // ProjectSetupService
    void LoadProjectChip(bool refreshDocuments, bool full) override;
    bool ApplyProjectPaths(int32_t vendor) override;
    void SetNewProjectPending(bool on) override { m_bNewProjectPending = on ? 1 : 0; }
    void SyncPrintfFilesOnOpen() override;
    void SyncPrintfFilesOnActivate() override;
    // Project Settings: the sheet opened on a page, and what came back from it brought into the
    // current project and the IDE (followed by the chip set-up).
    void EditProjectSettings(int startPage) override;
    void OnDeleteProject(project::CQXIdeProject* project) override;
    bool OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) override;
    void OnChipRead(std::function<void()> read) override { chipRead_.push_back(std::move(read)); }
    void OnChipLoaded(std::function<void()> loaded) override { chipLoaded_.push_back(std::move(loaded)); }
    void OnProjectSetUp(std::function<void(bool hasChip)> done) override { setUp_.push_back(std::move(done)); }
    void OnProjectOpened(std::function<void()> opened) override { opened_.push_back(std::move(opened)); }
    void OnProjectShown(std::function<void(const project::CQXIdeProject* first)> shown) override {
        shown_.push_back(std::move(shown));
    }

    // BuildStateService
    void InvalidateBuild() override { m_bBuildReady = 0; }
    void BuildSucceeded() override {
        m_bProjectChanged = 0;
        m_bBuildReady = 1;
    }
    bool TakeRebuildNeeded() override;
    chipinfo::CChipInfo* BuildChipRecord() override { return LoadBuildChip() ? &chip_ : nullptr; }
    chipinfo::CChipInfo& BuildChip() override { return chip_; }

    // The chip file read into the chip record (the chip record's ROM limits follow the current
    // project's boot loader); false, said in a message box, when it cannot be.
    bool LoadChip(const std::string& chipName);
    // The start project named on the command line: 1 when none or made the start project.
    int ApplyStartProject();
    bool OnRemoveProjectFile(const std::string& path);
    void ApplyProjectSettings(const ProjectSettingsValues& before, const ProjectSettingsValues& after);
    // The printf copies after the project's printf setting changed from oldType.
    void SyncPrintfFilesForSetting(int32_t oldType);

    // The Work Space pane's project tree (`populate` rebuilds it) and the Documents pane, rebuilt
    // with the project list.
    void AttachProjectPane(CProjectPane* pane, std::function<void()> populate) {
        projectPane_ = pane;
        populatePane_ = std::move(populate);
    }
    CProjectPane* ProjectPane() const { return projectPane_; }
    void AttachDocumentPane(CDocumentWnd* pane) { documentPane_ = pane; }
    CDocumentWnd* DocumentPane() const { return documentPane_; }

    // Changed since it was last built, whether its next build rebuilds all, whether the last build
    // may be debugged, and whether a project the wizard made waits for its first settings.
    int32_t m_bRebuildNeeded = 0, m_bBuildReady = 0, m_bProjectChanged = 0;
    int32_t m_bNewProjectPending = 0;

private:
    bool LoadBuildChip();
    // The chip database's option id of the project's chip, stored (and the project marked
    // changed) when it is another than the project holds.
    void TakeBodyOptionId(project::CQXIdeProject& p);
    QWidget* Window() const;
    void UpdateCommandUi();

    const idecore::FrameServices* services_;
    WindowParts parts_;
    ProjectClosing* commands_ = nullptr;
    project::CProjectWorkspace workspace_;
    chipinfo::CChipInfo chip_;
    std::vector<std::function<void()>> chipRead_, chipLoaded_, projectsChanged_, opened_;
    std::vector<std::function<void(bool)>> setUp_;
    std::vector<std::function<void(const project::CQXIdeProject*)>> shown_;
    CProjectPane* projectPane_ = nullptr;
    std::function<void()> populatePane_;
    CDocumentWnd* documentPane_ = nullptr;
};

} // namespace shellapp
