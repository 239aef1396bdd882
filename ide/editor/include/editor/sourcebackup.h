// The source backup: while a project is open, every source document changed since its last copy
// is copied (UTF-8, CR LF) beside its file as "<file>.$$bak$$", or for a document that has no file
// yet into the project's "$$BackupFiles$$" folder under its title; an index of the copies,
// "BackupFiles.info" in that folder, lets the next start offer to restore them after the IDE did
// not end normally. A normal end deletes the copies and the index.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/textbuffer.h"

namespace editor {

// A source document as the backup sees it.
struct BackupDocument {
    std::string path;   // empty for a document that was never saved
    std::string title;  // the name the document goes by when it has no path
    CCrystalTextBuffer* buffer = nullptr;
    bool* backupPending = nullptr;  // set by every change; cleared when the copy is written or discarded
};

class CSourceBackup {
public:
    static constexpr const char* kSuffix = ".$$bak$$";
    static constexpr const char* kFolderName = "$$BackupFiles$$";
    static constexpr const char* kIndexName = "BackupFiles.info";

    // The project's backup folder, made when it is not there; false when it cannot be made.
    bool EnsureFolder(const std::string& projectFolder);
    const std::string& Folder() const { return folder_; }
    void Start() { enabled_ = true; }
    void Stop() { enabled_ = false; }
    bool Enabled() const { return enabled_; }

    // The copy of a document: beside its file (kind 1) or in the folder under its title (kind 0).
    std::string GetBackupPath(const BackupDocument& doc, int* kind) const;
    // The path (kind 1) or title (kind 0) a copy was made for.
    std::string GetDocumentName(const std::string& backupPath, int kind) const;
    std::string GetIndexPath() const { return folder_ + "/" + kIndexName; }

    // One pass: a copy of every document whose backup is pending; the index written when it holds
    // anything. False when backup is not enabled.
    bool SaveModified(const std::vector<BackupDocument>& docs);
    bool WriteIndex() const;
    bool ReadIndex();
    // Writes the index, or deletes its file when the index is empty.
    bool UpdateIndex();
    void DiscardFile(const std::string& backupPath);
    // A document's copy removed (after it was saved or its changes were thrown away).
    void DiscardBackup(const BackupDocument& doc, bool updateIndex = true);
    void DeleteAll();
    void ClearIndex() { index_.clear(); }
    const std::map<std::string, int>& Index() const { return index_; }

    // The index file's bytes: a count, then per entry the path (UTF-16) and its kind.
    static std::string StoreIndex(const std::map<std::string, int>& index);
    static bool LoadIndex(std::string_view bytes, std::map<std::string, int>* index);

private:
    std::string folder_;
    bool enabled_ = false;
    std::map<std::string, int> index_;
};

// Which runs of the IDE keep a project's backup going: while a project is open, a note of the run
// (its process, the boot it runs in, the project's folder) lies in the user's settings folder,
// never in the project's. A normal end or a closed project takes the note away; a note left by a
// run that is gone is the one sign that the IDE crashed on that project, so the copies an index
// lists (after Restore, or in a folder copied with them) are offered only then.
class BackupRunNotes {
public:
    explicit BackupRunNotes(std::string folder) : folder_(std::move(folder)) {}
    // This run keeps the backup of the project in `projectFolder`; false when no note could be written.
    bool Note(const std::string& projectFolder);
    // This run's note taken away.
    void Drop();
    // A run that is gone left its note for `projectFolder`: it did not end normally.
    bool CrashedOn(const std::string& projectFolder) const;
    // The notes of runs that are gone, for `projectFolder`, taken away once their copies were offered.
    void DropCrashed(const std::string& projectFolder);

private:
    struct Run {
        std::string file, boot, folder;
        long pid = 0;
    };
    std::vector<Run> Runs() const;
    bool Gone(const Run& r) const;
    std::string folder_;
};

} // namespace editor
