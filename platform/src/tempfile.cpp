#include "platform/tempfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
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
    // A prefix made from a long name of the user's is cut so that the name stays one the file
    // system takes (NAME_MAX); the random part and the suffix stay whole.
    constexpr size_t kNameMax = 255;
    const size_t rest = 6 + suffix.size();
    if (prefix.size() + rest > kNameMax) prefix = prefix.substr(0, rest >= kNameMax ? 0 : kNameMax - rest);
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

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat): with the
// pid it names one process, a later one given the same pid apart. "" when it cannot be read.
std::string StartTimeOf(pid_t pid) {
    std::optional<std::string> stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return {};
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) return {};
    size_t field = 2, at = close + 1;  // the state is field 3
    while (at < stat->size() && field < 22) {
        at = stat->find(' ', at);
        if (at == std::string::npos) return {};
        ++at;
        ++field;
    }
    const size_t end = stat->find(' ', at);
    std::string value = stat->substr(at, end == std::string::npos ? std::string::npos : end - at);
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos ? value : std::string();
}

// Whether this code lies in the program itself rather than in a module it loaded: every module
// that compiles the platform layer in has a copy of it, and only the program's copy clears the
// folder at the end (a module may be unloaded while the program still uses the folder).
bool InMainProgram() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&InMainProgram), &self) == 0) return false;
    struct Base {
        const void* address = nullptr;
        bool found = false;
    } main;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* b = static_cast<Base*>(data);
            if (b->found) return 1;
            b->address = reinterpret_cast<const void*>(info->dlpi_addr);
            b->found = true;  // the first object is the program
            return 1;
        },
        &main);
    return main.found && main.address == self.dli_fbase;
}

struct ProcessFolder {
    std::mutex lock;
    pid_t owner = 0;  // the process the name below is for (a forked child makes its own)
    std::string name;  // "p<pid>-<start time>"
    bool removeAtExit = false;
    std::string made;  // the folder as last made (its full path)
};

ProcessFolder& Folder() {
    static ProcessFolder f;
    return f;
}

void RemoveProcessFolder() {
    ProcessFolder& f = Folder();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.owner != ::getpid() || f.made.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(f.made, ec);
    f.made.clear();
}

// Folders "p<pid>-<start time>" of processes that have ended, and one of an earlier process that
// had this process's pid.
void RemoveLeftFolders(const std::string& parent, const std::string& own) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4 || name[0] != 'p' || name == own) continue;
        const size_t dash = name.find('-');
        if (dash == std::string::npos || dash == 1) continue;
        char* stop = nullptr;
        const long pid = std::strtol(name.c_str() + 1, &stop, 10);
        if (stop != name.c_str() + dash || pid <= 0) continue;
        const bool ended = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (!ended && pid != ::getpid()) continue;
        std::error_code gone;
        std::filesystem::remove_all(it->path(), gone);
    }
}

} // namespace

std::string ProcessTempDirectory() {
    const std::string parent = PrivateTempDirectory();
    if (parent.empty()) return {};
    ProcessFolder& f = Folder();
    std::lock_guard<std::mutex> hold(f.lock);
    const pid_t pid = ::getpid();
    if (f.owner != pid) {
        const std::string start = StartTimeOf(pid);
        if (start.empty()) return {};
        if (f.owner == 0 && InMainProgram()) {
            std::atexit(RemoveProcessFolder);
            f.removeAtExit = true;
        }
        f.owner = pid;
        f.name = "p" + std::to_string(pid) + "-" + start;
        f.made.clear();
    }
    // Every copy of this code in the process (the program's, a module's) comes to the same name.
    const std::string path = parent + "/" + f.name;
    if (f.made == path && DirectoryExists(path)) return path;
    RemoveLeftFolders(parent, f.name);
    if (EnsurePrivateDir(path).empty()) return {};
    f.made = path;
    return path;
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
