/*
 * Saves copies of modified editor documents, keeps an index file of those copies, and leaves one
 * note file per process so that a later start can tell a crash from an editor that still runs.
 * EnsureFolder sets the folder for copies of untitled documents, so it has to come before
 * SaveModified. SaveModified fills index_, which maps the path of a copy to its kind; a discarded
 * copy leaves the disk together with its entry there. A run note holds boot id, process number and
 * project folder, and CrashedOn looks for a note on the same project whose process is gone.
 */
#include "editor/sourcebackup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "platform/archive.h"
#include "platform/fs.h"
#include "store/archiveio.h"

namespace editor {

namespace {

constexpr const char* kNotePrefix = "backup-run-";

// The kernel makes a new id at every boot, so a note written before a restart no longer matches.
// The trailing line break is trimmed because the id is stored as one line of the note.
std::string BootId() {
    std::string id = plat::ReadFileBytes("/proc/sys/kernel/random/boot_id").value_or("");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

// The folder as one spelling: a project opened through a link or with "./" is the same project.
std::string SameFolder(const std::string& folder) {
    // weakly_canonical accepts a path whose tail does not exist; on an error the folder is
    // compared as it was given.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(folder, ec);
    return ec ? folder : p.lexically_normal().string();
}

// The result is empty when the link cannot be read, for example for another user's process.
std::string Exe(long pid) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

void RemoveAll(std::string& s, const std::string& what) {
    if (what.empty()) return;
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

} // namespace

bool CSourceBackup::EnsureFolder(const std::string& projectFolder) {
    folder_ = projectFolder + "/" + kFolderName;
    struct stat st{};
    // An existing folder counts as success. mkdir makes one level, so the project folder itself
    // must already be there.
    if (::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    return ::mkdir(folder_.c_str(), 0777) == 0;
}

std::string CSourceBackup::GetBackupPath(const BackupDocument& doc, int* kind) const {
    // The copy of a named document lies beside it (kind 1); an untitled one goes into the backup
    // folder under its title (kind 0).
    if (!doc.path.empty()) {
        *kind = 1;
        return doc.path + kSuffix;
    }
    *kind = 0;
    return folder_ + "/" + doc.title + kSuffix;
}

std::string CSourceBackup::GetDocumentName(const std::string& backupPath, int kind) const {
    std::string name = backupPath;
    RemoveAll(name, kSuffix);
    if (kind == 0) RemoveAll(name, folder_ + "/");
    return name;
}

bool CSourceBackup::SaveModified(const std::vector<BackupDocument>& docs) {
    if (!enabled_) return false;
    for (const BackupDocument& d : docs) {
        // The flag belongs to the caller and is reached through a pointer. It is cleared after a
        // successful copy, so an unchanged document is not written again.
        if (!d.buffer || !d.backupPending || !*d.backupPending) continue;
        int kind = 0;
        std::string path = GetBackupPath(d, &kind);
        // A copy that cannot be written is tried again at the next pass.
        if (!d.buffer->SaveCopy(path)) continue;
        *d.backupPending = false;
        index_[path] = kind;
    }
    if (!index_.empty()) WriteIndex();
    return true;
}

std::string CSourceBackup::StoreIndex(const std::map<std::string, int>& index) {
    plat::ArchiveWriter ar;
    ar.Count(static_cast<uint32_t>(index.size()));
    for (const auto& [path, kind] : index) {
        ar.String(path);
        ar.I32(kind);
    }
    return ar.take();
}

bool CSourceBackup::LoadIndex(std::string_view bytes, std::map<std::string, int>* index) {
    try {
        store::ArchiveIn ar(bytes);
        uint32_t n = ar.Count();
        // Each entry takes at least seven bytes: a count beyond that is no index.
        if (n > ar.remaining() / 7) return false;
        // An entry cut short ends in ArchiveError and so in false.
        for (uint32_t i = 0; i < n; ++i) {
            std::string path = ar.String();
            (*index)[path] = ar.I32();
        }
        return true;
    } catch (const store::ArchiveError&) {
        return false;
    }
}

bool CSourceBackup::WriteIndex() const { return plat::WriteFileAtomic(GetIndexPath(), StoreIndex(index_)); }

bool CSourceBackup::ReadIndex() {
    auto bytes = plat::ReadFileBytes(GetIndexPath());
    return bytes && LoadIndex(*bytes, &index_);
}

bool CSourceBackup::UpdateIndex() {
    if (!index_.empty()) return WriteIndex();
    ::unlink(GetIndexPath().c_str());
    return true;
}

void CSourceBackup::DiscardFile(const std::string& backupPath) {
    // A path that is not in the index is left alone, so a wrong argument cannot delete some other
    // file.
    if (index_.erase(backupPath) == 0) return;
    ::unlink(backupPath.c_str());
    UpdateIndex();
}

void CSourceBackup::DiscardBackup(const BackupDocument& doc, bool updateIndex) {
    int kind = 0;
    std::string path = GetBackupPath(doc, &kind);
    if (index_.erase(path) == 0) return;
    ::unlink(path.c_str());
    if (doc.backupPending) *doc.backupPending = false;
    // With updateIndex false the index file on disk still lists this path until it is written
    // again.
    if (updateIndex) UpdateIndex();
}

void CSourceBackup::DeleteAll() {
    for (const auto& [path, kind] : index_) ::unlink(path.c_str());
    index_.clear();
    if (!folder_.empty()) ::unlink(GetIndexPath().c_str());
}

bool BackupRunNotes::Note(const std::string& projectFolder) {
    if (folder_.empty()) return false;
    const std::string text = BootId() + "\n" + std::to_string(::getpid()) + "\n" + SameFolder(projectFolder) + "\n";
    // The process number in the file name keeps two running editors from overwriting each other's
    // note; a second Note by the same process replaces its first.
    return plat::WriteFileAtomic(folder_ + "/" + kNotePrefix + std::to_string(::getpid()), text);
}

void BackupRunNotes::Drop() {
    if (!folder_.empty()) ::unlink((folder_ + "/" + kNotePrefix + std::to_string(::getpid())).c_str());
}

std::vector<BackupRunNotes::Run> BackupRunNotes::Runs() const {
    std::vector<Run> out;
    DIR* d = folder_.empty() ? nullptr : ::opendir(folder_.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(kNotePrefix, 0) != 0) continue;
        Run r;
        r.file = folder_ + "/" + name;
        const std::string text = plat::ReadFileBytes(r.file).value_or("");
        // Two line breaks are needed to separate the three fields; a note with fewer is skipped.
        const size_t a = text.find('\n'), b = a == std::string::npos ? a : text.find('\n', a + 1);
        if (b == std::string::npos) continue;
        r.boot = text.substr(0, a);
        r.pid = std::atol(text.substr(a + 1, b - a - 1).c_str());
        r.folder = text.substr(b + 1);
        if (!r.folder.empty() && r.folder.back() == '\n') r.folder.pop_back();
        out.push_back(std::move(r));
    }
    ::closedir(d);
    return out;
}

bool BackupRunNotes::Gone(const Run& r) const {
    // A number that does not parse comes out of atol as 0. This test must precede kill, which
    // takes 0 and negative numbers as process groups.
    if (r.pid <= 0 || r.boot != BootId()) return true;
    if (r.pid == ::getpid()) return false;
    // Signal 0 delivers nothing and just tests for existence. EPERM means that the process exists
    // but belongs to someone else.
    if (::kill(static_cast<pid_t>(r.pid), 0) != 0 && errno != EPERM) return true;
    // A process of another program that took the number since.
    const std::string exe = Exe(r.pid);
    // An unreadable link proves nothing, so such a process counts as still running.
    return !exe.empty() && exe != Exe(::getpid());
}

bool BackupRunNotes::CrashedOn(const std::string& projectFolder) const {
    const std::string folder = SameFolder(projectFolder);
    for (const Run& r : Runs())
        if (r.folder == folder && Gone(r)) return true;
    return false;
}

void BackupRunNotes::DropCrashed(const std::string& projectFolder) {
    const std::string folder = SameFolder(projectFolder);
    for (const Run& r : Runs())
        if (r.folder == folder && Gone(r)) ::unlink(r.file.c_str());
}

} // namespace editor
