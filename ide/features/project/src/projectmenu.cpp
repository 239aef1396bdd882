// The Project menu's file commands: Open Project, the project's file list (Add Files to Project)
// and Save to V6 Project.
#include <QFileDialog>
#include <QWidget>

#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/projectcommands.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"
#include "projectfeature/projectsetup.h"
#include "projectfeature/sourcelistdialog.h"
#include "shelllib/chipattrs.h"

namespace shellapp {

project::CQXIdeProject* ProjectCommands::RealProject() const {
    project::CQXIdeProject* p = services_->projects ? services_->projects->CurrentProject() : nullptr;
    return p && !p->m_bDefault ? p : nullptr;
}

void ProjectCommands::ProjectFilesChanged(bool rebuild) {
    if (rebuild) services_->projects->MarkRebuildNeeded();
    services_->projects->MarkProjectChanged();
    services_->projects->RefreshProjectTree();
    if (services_->frame) services_->frame->UpdateCommandUi();
}

void ProjectCommands::OnOpenProject() {
    std::string filter =
        ApplyBrandProjectFilter(IdeString(IDS_PROJECT_FILTER), OwnBrand() ? std::string() : Brand().m_strPrjSuffix);
    std::string title = IdeString(IDS_OPEN_PROJECT_TITLE).substr(0, 64);
    // The dialog starts where the user's projects are: the open project's folder, else the last
    // project's, else the folder the IDE was started in.
    std::string folder;
    if (project::CQXIdeProject* p = RealProject()) folder = p->m_sProjectDirectory;
    else if (services_->session && services_->session->Recent().projects.size() > 0)
        folder = plat::DirOf(services_->session->Recent().projects[0]);
    QString file = QFileDialog::getOpenFileName(services_->window ? services_->window->Window() : nullptr,
                                                QString::fromStdString(title), QString::fromStdString(folder),
                                                QtFilter(filter));
    if (!file.isEmpty()) services_->projects->OpenProject(file.toStdString());
}

bool ProjectCommands::AddFilesToProject(const std::vector<std::string>& files) {
    project::CQXIdeProject* p = RealProject();
    if (!p) return false;
    bool changed = false;
    for (const std::string& f : files) changed = p->AddSourceFile(f) != 0 || changed;
    p->UpdateStartupFile();
    p->m_bModified = 1;
    ProjectFilesChanged(changed);
    return changed;
}

void ProjectCommands::OnEditProject() {
    project::CQXIdeProject* p = RealProject();
    if (!p) return;
    const chipinfo::CChipInfo* chip = services_->buildState->BuildChipRecord();
    if (!chip) return;
    std::string filter = EditProjectFilter(shell::ToolChainChips().IsCDisabled(p->m_sTargetChip) != 0, chip->m_nCdrom != 0);
    std::vector<std::string> before;
    for (const project::PRJSOURCEFILE& f : p->m_listOfSources) before.push_back(f.path);
    project::CSourceListEditor editor(p->m_listOfSources);
    CEditProjectDialog dialog(
        editor, [&editor](const std::vector<std::string>& files) { editor.AddFiles(files); },
        QString::fromStdString(IdeString(IDS_PROJECT_EDIT_TITLE)), QString::fromStdString(p->m_sProjectDirectory),
        QtFilter(filter), services_->window->Window());
    dialog.setObjectName("EditProjectDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    // The files taken out of the list close in the editor.
    for (const std::string& removed : editor.Accept()) services_->documents->CloseSource(removed);
    std::vector<std::string> after;
    for (const project::PRJSOURCEFILE& f : p->m_listOfSources) after.push_back(f.path);
    p->UpdateStartupFile();
    p->m_bModified = 1;
    // Only a changed list needs a full build; the code intelligence reads the sources again.
    ProjectFilesChanged(after != before);
    services_->documents->ProjectActivated();
}

void ProjectCommands::OnSaveProject() {
    project::CQXIdeProject* p = RealProject();
    if (!p) return;
    // The first project's file is the workspace's and lists its other projects: written alone, it
    // would lose them.
    project::CProjectWorkspace& workspace = services_->projects->Workspace();
    if (workspace.m_listProjects.size() > 1 && p == workspace.First()) {
        workspace.m_bModified = 1;
        workspace.SaveAll();
        return;
    }
    p->SaveAs(nullptr);
}

void ProjectCommands::OnSaveV6Project() {
    if (project::CQXIdeProject* p = RealProject()) p->SaveBinaryCopy();
}

} // namespace shellapp
