// The entries of projvault, the project backup library, as the IDE binds them by name. Texts are
// UTF-8; a file list is names each ended by a zero byte, with its size in bytes.
//
// A backup is a zip archive in the project folder's "Backup" folder: "<name>_<n>.zip" for a
// numbered backup (the first free n from 1, three digits at least), "<name>_last.zip" for the
// state saved just before a restore. Files under the project folder keep their relative path in
// the archive; others are stored under their file name.
#pragma once

namespace projvault {

// Modes of BackupQProject.
inline constexpr int kNumberedBackup = 0;
inline constexpr int kLastBackup = 1;

// Results of BackupQProject.
inline constexpr int kBackupDone = 0;
inline constexpr int kBackupCancelled = 1;
inline constexpr int kBackupFailed = 2;

// Size of the path buffer BackupQProject fills.
inline constexpr int kPathBufferSize = 260;

using BackupQProjectFn = int (*)(const char* folder, const char* name, const char* list, int listSize, int mode,
                                 char* outPath);
// backupPath null: the newest numbered backup of the project. The out list (temporary files,
// each ended by a zero byte) belongs to the library until CleanRestoreTempFiles.
using RestoreQProjectFn = int (*)(const char* folder, const char* name, const char* backupPath, const char** outList,
                                  int* outSize);
using CleanRestoreTempFilesFn = void (*)();
// The folder below which the last restore put its temporary files, each at its path relative to
// the project folder; "" when none. Lets the caller put files of subfolders back in place.
using GetRestoreRootFn = const char* (*)();

// The name of the backup folder inside the project folder.
inline constexpr const char kBackupFolder[] = "Backup";

} // namespace projvault
