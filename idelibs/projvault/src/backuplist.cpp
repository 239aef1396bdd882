/*
 * Keeps a project's backup records in memory and converts them to and from the bytes of the list
 * file. A record is found from its archive name alone: the date key selects the day's list, the
 * number the record in it. Load feeds the file to Deserialize and Save writes what Serialize
 * gives, so additions and removals reach the disk only with Save.
 */
#include "backuplist.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/archive.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace projvault {

namespace {

// Stops at the first character that is no digit: "007x" gives 7, an empty text 0.
int LeadingNumber(std::string_view s) {
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        // A run of digits too long for a backup number stays at the largest one.
        if (n > 99999999) return n;
        // n is at most 99999999 here, so the result has at most nine digits and fits an int.
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

// "demo_x_007.ZIP" gives 7. When the last dot stands before the last '_', as in "a.b_12", the
// digits after the '_' count, here 12.
int BackupNumber(std::string_view name) {
    size_t u = name.rfind('_'), dot = name.rfind('.');
    if (u == std::string_view::npos || dot == std::string_view::npos) return -1;
    return dot > u ? LeadingNumber(name.substr(u + 1, dot - u - 1)) : LeadingNumber(name.substr(u + 1));
}

std::string BackupDateKey(std::string_view name) {
    size_t last = name.rfind('_');
    // With last at 0, last - 1 would wrap around and the search below would find the same '_'
    // again.
    if (last == std::string_view::npos || last == 0) return {};
    size_t before = name.rfind('_', last - 1);
    if (before == std::string_view::npos) return {};
    // For "my_demo_x_007.ZIP" this is "x"; further '_' in the project name do no harm.
    return std::string(name.substr(before + 1, last - before - 1));
}

// Numbers are compared, not names, so "_7" and "_007" count as the same backup.
bool CBackupFileList::Add(CBackupFile file) {
    int number = BackupNumber(file.fileName);
    for (const CBackupFile& f : files_)
        if (BackupNumber(f.fileName) == number) return false;
    files_.push_back(std::move(file));
    return true;
}

bool CBackupFileList::Remove(int number) {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (BackupNumber(it->fileName) != number) continue;
        files_.erase(it);
        return true;
    }
    return false;
}

void CBackupFileListCol::AddBackup(const std::string& fileName, const std::string& description) {
    // Creates the day's list when it is missing. A number the day already has keeps its earlier
    // description.
    days_[BackupDateKey(fileName)].Add({fileName, description});
}

bool CBackupFileListCol::RemoveBackup(const std::string& fileName) {
    auto it = days_.find(BackupDateKey(fileName));
    // A day whose last record goes stays in the map with an empty list, which DaysWithBackups
    // therefore skips.
    return it != days_.end() && it->second.Remove(BackupNumber(fileName));
}

const CBackupFileList* CBackupFileListCol::Lookup(const std::string& dateKey) const {
    auto it = days_.find(dateKey);
    return it == days_.end() ? nullptr : &it->second;
}

bool CBackupFileListCol::DaysWithBackups(int year, int month, std::vector<int>* days) const {
    const std::string head = plat::StrPrintf("%04d%02d", year, month);
    bool any = false;
    for (const auto& [key, list] : days_) {
        if (key.compare(0, head.size(), head) != 0 || list.Files().empty()) continue;
        // The day follows the six characters of year and month, so a key ending in "09" gives 9.
        // The min keeps substr from throwing on a short key.
        days->push_back(LeadingNumber(std::string_view(key).substr(std::min(key.size(), size_t{6}))));
        any = true;
    }
    return any;
}

// Deserialize reads the same fields in the same order, zeros included; change both together.
std::string CBackupFileListCol::Serialize() const {
    plat::ArchiveWriter w;
    w.U32(0);
    w.U32(static_cast<uint32_t>(days_.size()));
    for (const auto& [key, list] : days_) {
        w.StringA(key);
        w.U32(0);
        w.U32(static_cast<uint32_t>(list.Files().size()));
        for (const CBackupFile& f : list.Files()) {
            w.U32(0);
            w.StringA(f.fileName);
            w.StringA(f.description);
        }
    }
    return w.take();
}

bool CBackupFileListCol::Deserialize(std::string_view bytes) {
    days_.clear();
    plat::ArchiveReader r(bytes);
    r.U32();
    uint32_t dayCount = r.U32();
    // Filled apart from days_, so that a stream that breaks off leaves the collection empty and
    // not half read.
    std::map<std::string, CBackupFileList> days;
    // Checking ok() in both loops ends them at the first failed read, whatever count a damaged
    // file claims.
    for (uint32_t d = 0; d < dayCount && r.ok(); ++d) {
        std::string key = r.String();
        r.U32();
        uint32_t count = r.U32();
        CBackupFileList list;
        for (uint32_t i = 0; i < count && r.ok(); ++i) {
            r.U32();
            CBackupFile f;
            f.fileName = r.String();
            f.description = r.String();
            if (r.ok()) list.Add(std::move(f));
        }
        if (r.ok()) days[key] = std::move(list);
    }
    if (!r.ok()) return false;
    days_ = std::move(days);
    return true;
}

bool CBackupFileListCol::Load(std::string* error) {
    days_.clear();
    // Cleared so that an error left by an earlier call is not reported; if the read fails without
    // setting one, EIO is used.
    errno = 0;
    std::optional<std::string> bytes = plat::ReadFileBytes(path_);
    if (!bytes) {
        int cause = errno ? errno : EIO;
        if (cause == ENOENT && missingAllowed_) return true;
        *error = FileErrorText(path_, cause, false);
        return false;
    }
    if (!Deserialize(*bytes)) {
        *error = FileErrorText(path_, 0, false);
        return false;
    }
    return true;
}

bool CBackupFileListCol::Save(std::string* error) const {
    errno = 0;
    if (plat::WriteFileAtomic(path_, Serialize())) return true;
    *error = FileErrorText(path_, errno ? errno : EIO, true);
    return false;
}

// Cause 0 is no errno value: Load passes it for a file that was read but could not be parsed.
std::string FileErrorText(const std::string& path, int cause, bool writing) {
    switch (cause) {
    case 0: return "'" + path + "' is not a backup list file, or it is damaged.";
    case ENOENT: return "'" + path + "' was not found.";
    case EACCES:
    case EPERM: return "Access to '" + path + "' was denied.";
    case ENOSPC: return "The disk is full: '" + path + "' could not be written.";
    default:
        return std::string(writing ? "An error occurred while writing '" : "An error occurred while reading '") + path +
               "': " + std::strerror(cause) + ".";
    }
}

} // namespace projvault
