// projvault: project backups as zip archives, and their restore into temporary files.
#include "projvault/projvault.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/fs.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitList(const char* list, int size) {
    std::vector<std::string> out;
    if (!list || size <= 0) return out;
    std::string_view all(list, static_cast<size_t>(size));
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\0', at);
        if (end == std::string_view::npos) end = all.size();
        if (end > at) out.emplace_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string Normal(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The name a file has inside the archive: its path below the project folder, else its file name.
std::string EntryName(const std::string& folder, const std::string& file) {
    std::string f = Normal(file);
    std::string base = Normal(folder) + "/";
    if (f.size() > base.size() && f.compare(0, base.size(), base) == 0) return f.substr(base.size());
    return f.substr(f.rfind('/') + 1);
}

// An entry name that stays inside the folder it is unpacked to.
bool SafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        std::string_view part = name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (part == ".." || part == "." || (part.empty() && end != std::string_view::npos)) return false;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return true;
}

// The number of a numbered backup "<name>_<digits>.zip", or -1.
long BackupNumber(const std::string& file, const std::string& name) {
    std::string lower = plat::ToLowerAscii(file);
    std::string head = plat::ToLowerAscii(name) + "_";
    if (lower.size() <= head.size() + 4 || lower.compare(0, head.size(), head) != 0 ||
        lower.compare(lower.size() - 4, 4, ".zip") != 0)
        return -1;
    std::string digits = lower.substr(head.size(), lower.size() - head.size() - 4);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stol(digits);
}

std::vector<std::pair<long, std::string>> NumberedBackups(const std::string& dir, const std::string& name) {
    std::vector<std::pair<long, std::string>> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        long n = BackupNumber(it->path().filename().string(), name);
        if (n >= 0) out.emplace_back(n, it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct RestoreState {
    std::string root;
    std::string list;
} g_restore;

void RemoveRestoreFiles() {
    if (!g_restore.root.empty()) {
        std::error_code ec;
        fs::remove_all(g_restore.root, ec);
    }
    g_restore = {};
}

} // namespace

BL_EXPORT int BackupQProject(const char* folder, const char* name, const char* list, int listSize, int mode,
                             char* outPath) {
    using namespace projvault;
    if (!folder || !name || !*folder || !*name || !plat::IsPlainFileName(name)) return kBackupFailed;
    std::vector<std::string> files = SplitList(list, listSize);
    std::string dir = Normal(folder) + "/" + kBackupFolder;
    if (!plat::MakeDirectories(dir)) return kBackupFailed;
    std::string target;
    if (mode == kLastBackup) {
        target = dir + "/" + name + "_last.zip";
    } else {
        auto taken = NumberedBackups(dir, name);
        long n = taken.empty() ? 1 : taken.back().first + 1;
        char number[24];
        std::snprintf(number, sizeof number, "%03ld", n);
        target = dir + "/" + name + "_" + number + ".zip";
    }
    // The archive is written beside its final name and renamed over it when complete.
    std::string temp = plat::CreateTempFile(std::string(name) + "_", ".tmp", dir);
    if (temp.empty()) return kBackupFailed;
    int error = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_TRUNCATE, &error);
    if (!za) {
        std::remove(temp.c_str());
        return kBackupFailed;
    }
    std::set<std::string> names;
    for (const std::string& file : files) {
        if (!plat::FileExists(file)) continue;  // a listed output that was never made
        std::string entry = EntryName(folder, file);
        if (!names.insert(entry).second) continue;
        zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
        if (!src || zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            std::remove(temp.c_str());
            return kBackupFailed;
        }
    }
    if (names.empty()) {
        zip_discard(za);
        std::remove(temp.c_str());
        return kBackupFailed;
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        std::remove(temp.c_str());
        return kBackupFailed;
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        return kBackupFailed;
    }
    if (outPath) {
        std::snprintf(outPath, kPathBufferSize, "%s", target.c_str());
        if (target.size() >= static_cast<size_t>(kPathBufferSize)) outPath[0] = '\0';
    }
    return kBackupDone;
}

BL_EXPORT int RestoreQProject(const char* folder, const char* name, const char* backupPath, const char** outList,
                              int* outSize) {
    RemoveRestoreFiles();
    if (outList) *outList = nullptr;
    if (outSize) *outSize = 0;
    if (!folder || !name) return 2;
    std::string archive;
    if (backupPath && *backupPath) {
        archive = backupPath;
    } else {
        auto found = NumberedBackups(Normal(folder) + "/" + projvault::kBackupFolder, name);
        if (found.empty()) return 2;
        archive = found.back().second;
    }
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) return 2;
    std::string privateDir = plat::PrivateTempDirectory();
    std::string root = privateDir.empty() ? std::string() : plat::CreateTempDirectory("restore-", privateDir);
    if (root.empty()) {
        zip_discard(za);
        return 2;
    }
    g_restore.root = root;
    bool ok = true;
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char* entry = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!entry) { ok = false; break; }
        std::string_view en(entry);
        if (!en.empty() && en.back() == '/') continue;  // a folder entry
        if (!SafeEntryName(en)) { ok = false; break; }
        std::string to = root + "/" + std::string(en);
        if (!plat::MakeDirectories(to.substr(0, to.rfind('/')))) { ok = false; break; }
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) { ok = false; break; }
        std::string bytes;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(zf, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        if (n < 0) ok = false;
        zip_fclose(zf);
        if (!ok || !plat::WriteFileAtomic(to, bytes)) { ok = false; break; }
        g_restore.list += to;
        g_restore.list += '\0';
    }
    zip_discard(za);
    if (!ok || g_restore.list.empty()) {
        RemoveRestoreFiles();
        return 2;
    }
    if (outList) *outList = g_restore.list.data();
    if (outSize) *outSize = static_cast<int>(g_restore.list.size());
    return 0;
}

BL_EXPORT void CleanRestoreTempFiles() { RemoveRestoreFiles(); }

BL_EXPORT const char* GetRestoreRoot() { return g_restore.root.c_str(); }
