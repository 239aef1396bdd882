// The backup and the restore of a project, below the dialogs: the archive names and their
// numbers, the zip archive written and unpacked, the list file kept, the restored files listed.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "backuplist.h"

namespace projvault {

// What the user is asked and told.
class VaultUi {
public:
    virtual ~VaultUi() = default;
    // The Backup project dialog: false when cancelled.
    virtual bool AskDescription(const std::string& archiveName, std::string* description) = 0;
    // The Restore project dialog over the list: the chosen archive's file name; false when cancelled.
    virtual bool ChooseBackup(CBackupFileListCol& list, const std::string& backupFolder, std::string* archiveName) = 0;
    virtual void Message(const std::string& text) = 0;
};

std::string BackupFolderOf(const std::string& projectFolder);
std::string ListFileOf(const std::string& projectFolder, const std::string& projectName);
// "<name>_<yyyymmdd>_<nnn>.ZIP" with the next free number of that day in the backup folder.
std::string NextArchiveName(const std::string& backupFolder, const std::string& projectName, const std::tm& day);
// "Cannot find '<name>'".
std::string CannotFind(const std::string& name);

// Results of Backup and Restore as the exports return them.
int Backup(VaultUi& ui, const std::string& folder, const std::string& name, const std::vector<std::string>& files,
           bool automatic, std::string* archivePath);
int Restore(VaultUi& ui, const std::string& folder, const std::string& name, const std::string& archivePath,
            std::vector<std::string>* unpacked);
// Deletes the restored files and their folders; forgets them.
void CleanRestore();
// The folder the last restore unpacked into; "" when none.
const std::string& RestoreRoot();

// The Restore button's step: true when the chosen archive is in the backup folder; otherwise it
// is named to the user, dropped from the list, and the list saved when a record went.
bool TakeChosenBackup(VaultUi& ui, CBackupFileListCol& list, const std::string& backupFolder,
                      const std::string& archiveName);

} // namespace projvault
