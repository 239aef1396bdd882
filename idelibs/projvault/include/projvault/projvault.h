// The entries of projvault, the project backup library, as the IDE binds them by name. Texts are
// UTF-8; a file list is names each ended by a zero byte, with its size in bytes.
//
// A numbered backup is the zip archive "<name>_<yyyymmdd>_<nnn>.ZIP" in the project's BACKUP
// folder (the day's next number from 000), recorded with the user's description in the backup
// list file "<name>.BFL" beside it; "<name>_last.ZIP" keeps the state saved just before a
// restore and is not recorded. Files under the project folder keep their path below it in the
// archive; others are stored under their file name.
#pragma once

namespace projvault {

// Modes of BackupQProject.
inline constexpr int kNumberedBackup = 0;
inline constexpr int kLastBackup = 1;

// Results of BackupQProject.
inline constexpr int kBackupDone = 0;
inline constexpr int kBackupCancelled = 1;
inline constexpr int kBackupFailed = 2;          // the archive could not be written
inline constexpr int kBackupListUnreadable = 3;  // the backup list file could not be read (the user was told)

// Results of RestoreQProject.
inline constexpr int kRestoreDone = 0;
inline constexpr int kRestoreCancelled = 1;
inline constexpr int kRestoreFailed = 2;   // the archive could not be opened or unpacked
inline constexpr int kRestoreMissing = 3;  // the chosen archive or the backup list file does not exist

// Size of the path buffer BackupQProject fills.
inline constexpr int kPathBufferSize = 260;

using BackupQProjectFn = int (*)(const char* folder, const char* name, const char* list, int listSize, int mode,
                                 char* outPath);
// backupPath null: the user picks the backup in the Restore project dialog. The out list (the
// unpacked files, each ended by a zero byte; every file unpacked since the last clean-up) belongs
// to the library.
using RestoreQProjectFn = int (*)(const char* folder, const char* name, const char* backupPath, const char** outList,
                                  int* outSize);
// Deletes the unpacked files and their folder; always 1.
using CleanRestoreTempFilesFn = int (*)();
// The folder below which the last restore put its files, each at its path in the archive; ""
// when none. Lets the caller put files of subfolders back in place.
using GetRestoreRootFn = const char* (*)();

// The name of the backup folder inside the project folder.
inline constexpr const char kBackupFolder[] = "BACKUP";

} // namespace projvault
