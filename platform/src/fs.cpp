/*
 * Reads whole files, replaces files in one step and answers questions about paths. A write goes
 * through AtomicFile in the order Open, Write, Commit: the bytes collect in a temporary file
 * beside the target, and a rename puts it in place, so the target holds either the old or the new
 * content. Whatever is not committed is removed by the destructor.
 */
#include "platform/fs.h"
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// "a" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string DirName(const std::string& p) {
    auto pos = p.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

} // namespace

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // No progress and no error would otherwise loop for ever.
        if (w == 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    // A file read whole is taken in one allocation rather than through every doubling on the way.
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    // The size above is only a hint: reading goes on to the end of the file, so files that report
    // size 0 or grow meanwhile are still taken in.
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return out;
}

std::optional<SharedBytes> ReadFileShared(const std::string& path) {
    // Below this a copy costs less than setting up the mapping.
    constexpr off_t kMapFrom = 256 * 1024;
    constexpr off_t kSlack = 64;  // zero bytes wanted after the end inside the last page
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st{};
        const off_t page = ::sysconf(_SC_PAGESIZE);
        // The rest of a mapping's last page reads as zero. With 4096-byte pages a size of 300000
        // uses 992 bytes of the last page and leaves 3104, enough to map; an exact multiple leaves
        // none and is copied instead.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kMapFrom && page > 0 &&
            st.st_size % page != 0 && page - st.st_size % page >= kSlack) {
            const size_t size = static_cast<size_t>(st.st_size);
            // A mapping stays valid after its descriptor is closed.
            void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            ::close(fd);
            if (at != MAP_FAILED) {
                // The last copy of the owner unmaps the file, so the view may be used only while
                // an owner is held.
                std::shared_ptr<const void> owner(at, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
                return SharedBytes{std::move(owner), std::string_view(static_cast<const char*>(at), size)};
            }
        } else {
            ::close(fd);
        }
    }
    std::optional<std::string> text = ReadFileBytes(path);
    if (!text) return std::nullopt;
    // The string moves to its final place before the view is taken, since moving a short string
    // moves its bytes.
    auto kept = std::make_shared<const std::string>(std::move(*text));
    std::string_view bytes = *kept;
    return SharedBytes{std::move(kept), bytes};
}

AtomicFile::~AtomicFile() { Abort(); }

bool IsReadOnlyFile(const std::string& path) {
    struct stat st{};
    // A path that cannot be examined, such as a new file, does not count as read-only.
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mode bits count for root too, who could write anyway: a file its owner marked
    // read-only stays as it is.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

unsigned OutputFileMode(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is put back at once. A new file gets 0644
    // under mask 022 and 0600 under 077.
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

bool AtomicFile::Open(const std::string& path, Durability durability) {
    // An object used again first drops its uncommitted temporary file.
    Abort();
    path_ = path;
    failed_ = false;
    durability_ = durability;
    // The rename would replace a read-only file, which no write in place may do.
    if (IsReadOnlyFile(path)) {
        errno = EACCES;
        return false;
    }
    // The temporary file lies in the target's folder because a rename cannot cross file systems.
    std::string dir = DirName(path);
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The temporary name stays one the file system takes (NAME_MAX) for the longest name a user
    // may give: a long name is cut in it.
    constexpr size_t kNameMax = 255;
    // The 8 are the leading dot and the seven characters of ".XXXXXX".
    if (base.size() + 8 > kNameMax) base.resize(kNameMax - 8);
    tmp_ = dir + "/." + base + ".XXXXXX";
    fd_ = mkostemp(tmp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        tmp_.clear();
        return false;
    }
    // mkostemp creates the file as 0600, and the rename carries the mode along, so it is set to
    // the target's own.
    fchmod(fd_, static_cast<mode_t>(OutputFileMode(path)));
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    // A failure sticks: later writes are refused and Commit will not put a partial file in place.
    if (!WriteAll(fd_, bytes)) failed_ = true;
    return !failed_;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) return false;
    // The data must reach the disk before the rename, or a power loss could leave the new name
    // without its content. Build products go without this wait.
    bool ok = !failed_ && (durability_ == Durability::kBuildProduct || ::fsync(fd_) == 0);
    // close stands first so that it runs even when ok is already false.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok) ok = ::rename(tmp_.c_str(), path_.c_str()) == 0;
    if (!ok) ::unlink(tmp_.c_str());
    // With fd_ and tmp_ cleared, the Abort in the destructor has nothing left to remove.
    tmp_.clear();
    return ok;
}

void AtomicFile::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, Durability durability) {
    AtomicFile f;
    if (!f.Open(path, durability)) return false;
    if (!f.Write(bytes)) return false;
    return f.Commit();
}

bool WriteChangedFileAtomic(const std::string& path, std::string_view bytes, Durability durability) {
    // Equal content leaves the file untouched, time stamp included, and succeeds even if the file
    // is read-only.
    if (std::optional<std::string> old = ReadFileBytes(path); old && *old == bytes) return true;
    return WriteFileAtomic(path, bytes, durability);
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa{}, sb{};
    // Device and inode also match across hard and symbolic links.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // If either path cannot be examined, the names are compared instead, made absolute and
    // normalized.
    char cwd[PATH_MAX];
    const std::string here = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
    return NormalizePath(JoinPath(here, a)) == NormalizePath(JoinPath(here, b));
}

bool FileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    std::string cur;
    size_t i = 0;
    if (path[0] == '/') cur = "/", i = 1;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        // Empty pieces from doubled or trailing slashes are skipped.
        if (j > i) {
            if (!cur.empty() && cur.back() != '/') cur += '/';
            cur.append(path, i, j - i);
            // An existing name passes even if it is no folder; the next mkdir or the final check
            // then fails.
            if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        i = j + 1;
    }
    return DirectoryExists(path);
}

std::string SelfExePath() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

std::string SelfExeDir() {
    std::string p = SelfExePath();
    return p.empty() ? std::string(".") : DirName(p);
}

std::string BundledChipDir() { return SelfExeDir() + "/chips"; }

std::string ModuleDirOf(const void* addressInModule) {
    Dl_info info{};
    // The main program's name may be relative; the folder of the executable then serves instead.
    if (dladdr(addressInModule, &info) && info.dli_fname && info.dli_fname[0] == '/') {
        char resolved[PATH_MAX];
        // Resolving links gives the folder where the module really lies.
        if (realpath(info.dli_fname, resolved)) return DirName(resolved);
        return DirName(info.dli_fname);
    }
    return SelfExeDir();
}

} // namespace plat
