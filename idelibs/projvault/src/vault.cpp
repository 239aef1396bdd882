/*
 * Packs a project's files into a zip archive in its backup folder and unpacks archives into
 * private temporary folders. A numbered backup asks for a description, loads the list, writes the
 * archive and then records it; the automatic one skips dialog and list and replaces its
 * predecessor. A restore takes the archive the caller names or lets the user choose one from the
 * list. What restores unpack is gathered in one process-wide state, which grows until CleanRestore
 * deletes the files and forgets them. That state has no lock, so restores and clean-ups must not
 * overlap.
 */
#include "vault.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "projvault/projvault.h"

namespace fs = std::filesystem;

namespace projvault {

namespace {

// Turns backslashes into slashes and strips trailing slashes, so that paths compare as text; a
// lone "/" is kept.
std::string Normal(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string FileNameOf(const std::string& path) {
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The name a file has inside the archive: its path below the project folder, so that a file of a
// subfolder goes back to it; else its file name.
std::string EntryName(const std::string& folder, const std::string& file) {
    std::string f = Normal(file);
    // The added slash keeps a sibling from matching: "/p2/a.asm" is not below "/p", while
    // "/p/src/a.asm" gives "src/a.asm".
    std::string base = Normal(folder) + "/";
    if (f.size() > base.size() && f.compare(0, base.size(), base) == 0) return f.substr(base.size());
    return FileNameOf(f);
}

// An entry name that stays inside the folder it is unpacked to.
bool SafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    size_t at = 0;
    for (;;) {
        size_t end = name.find('/', at);
        std::string_view part = name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // An empty part comes from a doubled or a trailing slash. Unpack skips folder entries
        // before it asks here, so their trailing slash is not refused.
        if (part == ".." || part == "." || part.empty()) return false;
        if (end == std::string_view::npos) return true;
        at = end + 1;
    }
}

// Shared by Restore, Unpack, CleanRestore and RestoreRoot for the life of the process.
struct RestoreState {
    std::vector<std::string> files;
    std::vector<std::string> holders;  // the folders made for the restores, each holding one root
    std::string root;
};

RestoreState& State() {
    static RestoreState s;
    return s;
}

// Writes the archive beside its final name and renames it over that name when it is complete.
bool WriteArchive(const std::string& folder, const std::string& target, const std::vector<std::string>& files) {
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system.
    std::string temp = plat::CreateTempFile(FileNameOf(target) + "_", ".tmp", plat::DirOf(target));
    if (temp.empty()) return false;
    int error = 0;
    // The temporary file already exists, so ZIP_TRUNCATE makes libzip ignore its content and begin
    // a new archive.
    zip_t* za = zip_open(temp.c_str(), ZIP_TRUNCATE, &error);
    if (!za) {
        std::remove(temp.c_str());
        return false;
    }
    auto fail = [&] {
        zip_discard(za);
        std::remove(temp.c_str());
        return false;
    };
    std::set<std::string> names;
    for (const std::string& file : files) {
        if (!plat::FileExists(file)) continue;  // a listed output that was never made
        std::string entry = EntryName(folder, file);
        // The first file to take an entry name keeps it, so a file listed twice is stored once.
        if (!names.insert(entry).second) continue;
        zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
        if (!src) return fail();
        if (zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns the source only once zip_file_add succeeds; until then it is freed
            // here.
            zip_source_free(src);
            return fail();
        }
    }
    if (names.empty()) return fail();
    // libzip reads the added files and writes the archive only now, so a file that cannot be read
    // shows up here. After a failed close the handle is still open, and fail() discards it.
    if (zip_close(za) != 0) return fail();
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) std::remove(temp.c_str());
    return !ec;
}

// Unpacks every entry into the folder, appending each file written to the restore list.
bool Unpack(const std::string& archive, const std::string& root) {
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) return false;
    bool ok = true;
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char* entry = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!entry) {
            ok = false;
            break;
        }
        std::string_view en(entry);
        // Folders are made from the paths of the files in them, so an empty folder in the archive
        // is not restored.
        if (!en.empty() && en.back() == '/') continue;  // a folder entry
        if (!SafeEntryName(en)) {
            ok = false;
            break;
        }
        std::string to = root + "/" + std::string(en);
        if (!plat::MakeDirectories(plat::DirOf(to))) {
            ok = false;
            break;
        }
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) {
            ok = false;
            break;
        }
        std::string bytes;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(zf, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        // A negative count is a read error. The entry is closed before the loop is left, and
        // nothing is written for it.
        if (n < 0) ok = false;
        zip_fclose(zf);
        if (!ok || !plat::WriteFileAtomic(to, bytes)) {
            ok = false;
            break;
        }
        // Recorded as soon as it is written, so CleanRestore also finds the files of a restore
        // that fails at a later entry.
        State().files.push_back(to);
    }
    zip_discard(za);
    return ok;
}

} // namespace

std::string BackupFolderOf(const std::string& projectFolder) {
    std::string folder = Normal(projectFolder);
    // A folder of that name in another letter case is the same folder to the user.
    std::error_code ec;
    if (auto found = plat::FindNoCase(folder, kBackupFolder); found && fs::is_directory(*found, ec)) return *found;
    return folder + "/" + kBackupFolder;
}

std::string ListFileOf(const std::string& projectFolder, const std::string& projectName) {
    return BackupFolderOf(projectFolder) + "/" + projectName + ".BFL";
}

std::string CannotFind(const std::string& name) { return "Cannot find '" + name + "'"; }

// Takes one more than the highest number of that day, not the first gap: with 000 and 003 present
// the result is 004. Names are compared in lower case, so "demo_20261227_003.zip" counts too.
std::string NextArchiveName(const std::string& backupFolder, const std::string& projectName, const std::tm& day) {
    const std::string date = plat::StrPrintf("%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    const std::string head = plat::ToLowerAscii(projectName + "_" + date + "_");
    int next = 0;
    std::error_code ec;
    for (fs::directory_iterator it(backupFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        std::string lower = plat::ToLowerAscii(file);
        // The length test comes first: the name must hold the head and the four characters of
        // ".zip" without overlap.
        if (lower.size() < head.size() + 4 || lower.compare(0, head.size(), head) != 0 ||
            lower.compare(lower.size() - 4, 4, ".zip") != 0)
            continue;
        size_t u = file.rfind('_');
        int n = 0;
        // The bound stops after nine digits, at most 999999999, so neither n nor n + 1 overflows
        // an int. A name without digits there counts as 0.
        for (size_t i = u + 1; i < file.size() && file[i] >= '0' && file[i] <= '9' && n < 100000000; ++i)
            n = n * 10 + (file[i] - '0');
        next = std::max(next, n + 1);
    }
    return plat::StrPrintf("%s_%s_%03d.ZIP", projectName.c_str(), date.c_str(), next);
}

int Backup(VaultUi& ui, const std::string& folder, const std::string& name, const std::vector<std::string>& files,
           bool automatic, std::string* archivePath) {
    if (folder.empty() || name.empty() || !plat::IsPlainFileName(name)) return kBackupFailed;
    const std::string dir = BackupFolderOf(folder);
    if (!plat::MakeDirectories(dir)) return kBackupFailed;
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const std::string archive = automatic ? name + "_last.ZIP" : NextArchiveName(dir, name, today);
    const std::string target = dir + "/" + archive;
    if (archivePath) *archivePath = target;
    std::string description;
    if (!automatic && !ui.AskDescription(archive, &description)) return kBackupCancelled;
    // The list is read before the archive is written, so that no archive is left unrecorded.
    CBackupFileListCol list(ListFileOf(folder, name), true);
    std::string error;
    // An unreadable list ends the backup before WriteArchive, so the damaged list file is not
    // overwritten by Save.
    if (!automatic && !list.Load(&error)) {
        ui.Message(error);
        return kBackupListUnreadable;
    }
    if (!WriteArchive(folder, target, files)) return kBackupFailed;
    if (!automatic) {
        list.AddBackup(archive, description);
        // The archive is already in place, so a list that cannot be saved is reported but the
        // backup still counts as done.
        if (!list.Save(&error)) ui.Message(error);
    }
    return kBackupDone;
}

bool TakeChosenBackup(VaultUi& ui, CBackupFileListCol& list, const std::string& backupFolder,
                      const std::string& archiveName) {
    if (plat::FileExists(backupFolder + "/" + archiveName)) return true;
    ui.Message(CannotFind(archiveName));
    std::string error;
    if (list.RemoveBackup(archiveName) && !list.Save(&error)) ui.Message(error);
    return false;
}

int Restore(VaultUi& ui, const std::string& folder, const std::string& name, const std::string& archivePath,
            std::vector<std::string>* unpacked) {
    std::string archive = archivePath;
    if (archive.empty()) {
        // With false a missing list file is an error, since there would be nothing to choose from;
        // Backup passes true because the first backup starts the list.
        CBackupFileListCol list(ListFileOf(folder, name), false);
        std::string error;
        if (!list.Load(&error)) {
            ui.Message(error);
            ui.Message(CannotFind(list.path()));
            return kRestoreMissing;
        }
        std::string chosen;
        if (!ui.ChooseBackup(list, BackupFolderOf(folder), &chosen)) return kRestoreCancelled;
        archive = BackupFolderOf(folder) + "/" + chosen;
        // Checked again here, because a VaultUi may return a name whose archive has gone.
        if (!plat::FileExists(archive)) {
            ui.Message(CannotFind(archive));
            return kRestoreMissing;
        }
    }
    // Each archive unpacks into a folder of its own name, inside a folder of its own in the user's
    // private temporary folder: two restores of archives of one name never meet.
    const std::string base = plat::PrivateTempDirectory();
    const std::string file = FileNameOf(archive);
    if (base.empty() || !plat::IsPlainFileName(file)) return kRestoreFailed;
    const std::string holder = plat::CreateTempDirectory("restore-", base);
    if (holder.empty()) return kRestoreFailed;
    RestoreState& s = State();
    // The holder is noted before anything is made in it, so a failure further down still leaves it
    // to CleanRestore.
    s.holders.push_back(holder);
    const std::string root = holder + "/" + file;
    if (!plat::MakeDirectories(root, 0700)) return kRestoreFailed;
    s.root = root;
    // The caller's list is set only on success, and then to the files of all restores since the
    // last clean-up.
    if (!Unpack(archive, root)) return kRestoreFailed;
    *unpacked = s.files;
    return kRestoreDone;
}

// Deletes files first, then emptied folders, then the holders. Errors are ignored, so a file
// already gone does not stop the rest, and a call without a restore does nothing.
void CleanRestore() {
    RestoreState& s = State();
    std::error_code ec;
    for (const std::string& f : s.files) fs::remove(f, ec);
    // The folders the restores made, deepest first: each only when it is empty.
    std::set<std::string, std::greater<>> folders;
    for (const std::string& f : s.files)
        for (std::string d = plat::DirOf(f); !d.empty(); d = plat::DirOf(d)) {
            bool inside = false;
            // Only folders strictly below a holder qualify, so the walk up ends at the holder. The
            // added slash keeps "restore-1" from matching "restore-12".
            for (const std::string& h : s.holders)
                inside = inside || (d.size() > h.size() && d.compare(0, h.size() + 1, h + "/") == 0);
            if (!inside) break;
            folders.insert(d);
        }
    // In descending order a longer path comes before its own prefix: "h/r/sub" is removed before
    // "h/r", which is empty by then. fs::remove refuses a folder that still has content.
    for (const std::string& d : folders) fs::remove(d, ec);
    for (const std::string& h : s.holders) {
        // What is left in a holder is its root, empty unless someone else put files there.
        std::vector<fs::path> left;
        // The entries are gathered first, so that nothing is removed from the folder while it is
        // being iterated.
        for (fs::directory_iterator it(h, ec), end; !ec && it != end; it.increment(ec)) left.push_back(it->path());
        for (const fs::path& p : left) fs::remove(p, ec);
        fs::remove(h, ec);
    }
    s = {};
}

const std::string& RestoreRoot() { return State().root; }

} // namespace projvault
