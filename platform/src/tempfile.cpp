#include "platform/tempfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/paths.h"

namespace plat {

namespace {

// A prefix or suffix of a generated name: may be empty, else the plain-name rule.
bool IsNamePart(std::string_view part) { return part.empty() || IsPlainFileName(part); }

std::string FolderOr(std::string_view dir) {
    std::string d = dir.empty() ? TempDirectory() : std::string(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

bool CreateExclusive(const std::string& path, int* err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    ::close(fd);
    return true;
}

bool RandomBytes(void* buf, size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t r = getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The first `count` characters of UTF-8 text (never a split sequence).
std::string_view FirstChars(std::string_view s, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return s.substr(0, i);
}

// Creates the folder 0700 when missing; accepts it only as a real folder of ours with mode 0700.
std::string EnsurePrivateDir(const std::string& path) {
    bool created = ::mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) return {};
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    // The umask may have taken owner bits from a folder we just made; a found one stays as it is.
    if (ok && created && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return {};
    return path;
}

} // namespace

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    if (t && IsAbsolutePath(t) && DirectoryExists(t)) {
        std::string d = t;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    return "/tmp";
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

std::string CreateTempFile(std::string_view prefix, std::string_view suffix, std::string_view dir) {
    if (!IsNamePart(prefix) || !IsNamePart(suffix)) return {};
    std::string tmpl = FolderOr(dir) + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    int fd = mkostemps(tmpl.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    return tmpl;
}

std::string CreateGuidTempFile(std::string_view prefix, std::string_view dir) {
    if (!IsNamePart(prefix)) return {};
    std::string folder = FolderOr(dir);
    // A fresh name collides only by chance; a few draws settle it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint8_t bytes[8];
        if (!RandomBytes(bytes, sizeof bytes)) return {};
        std::string name = folder + "/" + std::string(prefix);
        char hex[8];
        for (uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(b));
            name += hex;
        }
        name += ".tmp";
        int err = 0;
        if (CreateExclusive(name, &err)) return name;
        if (err != EEXIST) return {};
    }
    return {};
}

std::string CreateTempFileName(std::string_view prefix, std::string_view dir) {
    if (!IsNamePart(prefix)) return {};
    std::string head = FolderOr(dir) + "/" + std::string(FirstChars(prefix, 3));
    uint16_t start = 0;
    if (!RandomBytes(&start, sizeof start)) start = static_cast<uint16_t>(::getpid());
    for (uint32_t i = 0; i < 0x10000; ++i) {
        unsigned n = (start + i) & 0xFFFFu;
        if (n == 0) continue;  // 0 is not a unique number in this naming
        char num[8];
        std::snprintf(num, sizeof num, "%04X", n);
        std::string name = head + num + ".tmp";
        int err = 0;
        if (CreateExclusive(name, &err)) return name;
        if (err != EEXIST) return {};
    }
    return {};
}

std::string CreateTempDirectory(std::string_view prefix, std::string_view dir) {
    if (!IsNamePart(prefix)) return {};
    std::string tmpl = FolderOr(dir) + "/" + std::string(prefix) + "XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

std::string PrivateTempDirectory() {
    return EnsurePrivateDir(TempDirectory() + "/benchline-" + std::to_string(::geteuid()));
}

namespace {

struct ProcessFolders {
    std::mutex lock;
    pid_t owner = 0;                   // the process that made them (a forked child leaves them)
    std::vector<std::string> made;     // every folder made, the current one last
    std::string parent;                // the private folder the current one lies in
};

ProcessFolders& Folders() {
    static ProcessFolders* f = new ProcessFolders;  // (outlives every static that may use it)
    return *f;
}

void RemoveProcessFolders() {
    ProcessFolders& f = Folders();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.owner != ::getpid()) return;
    std::error_code ec;
    for (const std::string& d : f.made) std::filesystem::remove_all(d, ec);
    f.made.clear();
}

// Folders "p<pid>-..." of processes that are no longer there.
void RemoveLeftFolders(const std::string& parent) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 3 || name[0] != 'p') continue;
        const size_t dash = name.find('-');
        if (dash == std::string::npos || dash == 1) continue;
        char* stop = nullptr;
        const long pid = std::strtol(name.c_str() + 1, &stop, 10);
        if (stop != name.c_str() + dash || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code gone;
        std::filesystem::remove_all(it->path(), gone);
    }
}

} // namespace

std::string ProcessTempDirectory() {
    const std::string parent = PrivateTempDirectory();
    if (parent.empty()) return {};
    ProcessFolders& f = Folders();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.owner != ::getpid()) {
        // A forked child makes its own.
        f.made.clear();
        f.parent.clear();
        if (f.owner == 0) std::atexit(RemoveProcessFolders);
        f.owner = ::getpid();
    }
    if (!f.made.empty() && f.parent == parent && DirectoryExists(f.made.back())) return f.made.back();
    RemoveLeftFolders(parent);
    std::string made = CreateTempDirectory("p" + std::to_string(::getpid()) + "-", parent);
    if (made.empty()) return {};
    f.made.push_back(made);
    f.parent = parent;
    return made;
}

std::string PrivateTempPath(std::string_view name) {
    if (!IsPlainFileName(name)) return {};
    std::string dir = ProcessTempDirectory();
    if (dir.empty()) return {};
    return dir + "/" + std::string(name);
}

std::string RuntimeDirectory() {
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (x && IsAbsolutePath(x) && DirectoryExists(x)) {
        std::string base = x;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return EnsurePrivateDir(base + "/benchline");
    }
    return PrivateTempDirectory();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

bool TempFile::Create(std::string_view prefix, std::string_view suffix, std::string_view dir) {
    Remove();
    path_ = CreateTempFile(prefix, suffix, dir);
    return !path_.empty();
}

bool TempFile::CreateGuid(std::string_view prefix, std::string_view dir) {
    Remove();
    path_ = CreateGuidTempFile(prefix, dir);
    return !path_.empty();
}

std::string TempFile::Release() {
    std::string p = std::move(path_);
    path_.clear();
    return p;
}

void TempFile::Remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

} // namespace plat
