// The Project menu's commands, handed the frame's services, and their helpers that need no
// window: the backup's file list, the restore target named by a backup file, the EEPROM data file
// set aside for a new project, the chip name of a wizard answer, the address ranges of an
// application and boot-loader pair, a copy's name and the project path the settings file
// remembers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "core/services.h"
#include "project/workspace.h"
#include "projectfeature/projectstate.h"

class QWidget;

namespace shellapp {

// The files a backup holds, without duplicates (compared in lower case): the current project's
// ".pjt" path, the workspace file, every project's option file and sources, and per project
// folder its ".DAV" files, ".VOC" with a voice ROM, ".LCD" with an LCD.
std::vector<std::string> CollectBackupFiles(project::CProjectWorkspace& workspace, const chipinfo::CChipInfo& chip);
// Entries each ended by a zero byte.
std::string PackFileList(const std::vector<std::string>& files);

// The project a backup file belongs to: the folder that holds its backup folder, and its name
// (the file name before its last "_", the backup's number or "last").
void RestoreTargetOf(const std::string& backupPath, std::string* folder, std::string* name);

// The output folder's "<project>.MEM" copied to "<...>.MEM.bak" and deleted; false when none.
bool SetAsideEepromDataFile(const project::CQXIdeProject& project);

// A trailing "_BL" switches the boot-loader on and is cut off; the remaining name.
std::string ApplyProjectChipName(project::CQXIdeProject& project, const std::string& chipName);

// The program ranges of a pair: boot-loader area B words, signature area S words, ROM of R words.
void AssignSplitAddressRanges(project::CQXIdeProject& application, project::CQXIdeProject& bootLoader, int32_t B,
                              int32_t S, int32_t R);

// The name of a copy of the project: "<name>_<n>" with the first n from 1 that no project of the
// workspace bears.
std::string CloneProjectName(const std::vector<std::string>& taken, const std::string& name);

// The project path as the settings file keeps it: an old ".pjt" path gets its "x".
std::string RememberedProjectPath(const std::string& path);

// The commands of the Project menu on the workspace and its current project.
class ProjectCommands final : public ProjectClosing {
public:
    explicit ProjectCommands(const idecore::FrameServices* services);

    // Open Project (a file dialog), Add Files to Project (the chosen files join the sources; true
    // when one was new), Save to V6 Project.
    void OnOpenProject();
    void OnEditProject();
    bool AddFilesToProject(const std::vector<std::string>& files);
    void OnSaveV6Project();

    // Project > Save Project: the current project written to its file.
    void OnSaveProject();
    // The project path kept as the start project of the next run.
    bool RememberProjectPath(const std::string& path) override;
    // A copy of the project (its option file too) appended to the workspace; null on failure.
    project::CQXIdeProject* OnCloneProject(project::CQXIdeProject* source);
    // Closing (false when the user cancels or a failed save is not passed), saving the workspace,
    // the wizard's new project, and backup and restore.
    bool CloseProject() override;
    bool SaveProject(bool saveDocuments, bool goOnAfterFailure);
    void NewProjectWithWizard();
    void OnBackupProject();
    // backupPath empty: the library offers the project's own backups.
    void OnRestoreProject(const std::string& backupPath = {});
    void RestoreFromRecentBackup(int index);

private:
    // The project the commands work on; null for none or the placeholder.
    project::CQXIdeProject* RealProject() const;
    // The project's files changed: its tree shown afresh and the commands' states.
    void ProjectFilesChanged(bool rebuild);
    QWidget* Window() const;
    project::CProjectWorkspace& Workspace() const;
    chipinfo::CChipInfo& Chip() const;

    const idecore::FrameServices* services_;
};

} // namespace shellapp
