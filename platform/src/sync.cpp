/*
 * Gives the processes of one user named locks, shared memory blocks and debug lines on stderr. The
 * locks are flock calls on files or folders, polled until a deadline. A SharedMemory block
 * outlives its mappings until its name is removed, whereas SharedSection tracks its users through
 * a shared lock on a presence file and lets the last one remove the block. It opens and closes
 * under a NamedMutex, so that presence and block change in one turn.
 */
#include "platform/sync.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tempfile.h"

namespace plat {

namespace {

// The name becomes part of a file name and of a shared memory name, so anything that would lead to
// another folder is refused. The length limit leaves room for the prefixes and suffixes added
// later.
bool PlainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos &&
           n.find('\0') == std::string::npos && n.size() < 200;
}

std::string ShmName(const std::string& name) {
    return "/benchline-" + std::to_string(getuid()) + "-" + name;
}

std::string FolderTag(const std::string& dir);

// A plain block's name is its runtime folder's, as the presence files beside it are: a printout
// in another folder neither reads this folder's block nor removes it.
std::string BlockName(const std::string& name) {
    const std::string dir = RuntimeDirectory();
    return ShmName(dir.empty() ? name : FolderTag(dir) + "-" + name);
}

} // namespace

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock too
}

bool NamedMutex::Open(const std::string& name) {
    // Closing gives up any lock held through the old descriptor, so the depth has to be reset with
    // it; otherwise Lock would report a lock the new file does not have.
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    depth_ = 0;
    if (!PlainName(name)) return false;
    std::string dir = RuntimeDirectory();
    if (dir.empty()) return false;
    // O_CLOEXEC matters for the lock: a program started with an inherited descriptor would keep it
    // held after this process closes its own.
    fd_ = ::open((dir + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

bool NamedMutex::OpenFolder(const std::string& folder) {
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    depth_ = 0;
    // A folder opened for reading can be locked itself, so no lock file is created in it.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0;
}

NamedMutex::Wait NamedMutex::Lock(int timeoutMs) {
    if (fd_ < 0) return Wait::Failed;
    // The holding thread enters again by counting, and must call Unlock once for each Lock that
    // succeeded.
    if (depth_ > 0 && owner_ == std::this_thread::get_id()) {
        ++depth_;
        return Wait::Acquired;
    }
    // Zero still makes one attempt, since the lock is tried before the clock is read. A negative
    // timeout waits without limit and ignores this deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int pauseMs = 1;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            owner_ = std::this_thread::get_id();
            depth_ = 1;
            return Wait::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return Wait::Failed;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return Wait::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        // Pauses grow from 1 to 10 ms: a short wait ends soon, a long one costs little processor
        // time.
        if (pauseMs < 10) ++pauseMs;
    }
}

void NamedMutex::Unlock() {
    if (fd_ < 0 || depth_ == 0 || owner_ != std::this_thread::get_id()) return;
    if (--depth_ == 0) {
        owner_ = {};
        ::flock(fd_, LOCK_UN);
    }
}

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Open(const std::string& name, size_t size) {
    Close();
    if (!PlainName(name) || size == 0) return false;
    std::string n = BlockName(name);
    created_ = false;
    // O_EXCL shows whether this call made the block, which created_ records; an existing name
    // leads to the second open.
    int fd = ::shm_open(n.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        created_ = true;
    } else if (errno == EEXIST) {
        fd = ::shm_open(n.c_str(), O_RDWR, 0600);
    }
    if (fd < 0) return false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
        ::close(fd);
        return false;
    }
    // Growing never shrinks a block another process already maps.
    if (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return false;
    }
    // The mapping stays valid after the descriptor is closed.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    data_ = p;
    size_ = size;
    return true;
}

void SharedMemory::Close() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

bool SharedMemory::Remove(const std::string& name) {
    // Unlinking removes just the name: existing mappings live on, and a later Open creates a new
    // block.
    return PlainName(name) && ::shm_unlink(BlockName(name).c_str()) == 0;
}

namespace {

// FNV-1a of the runtime folder: one block name per folder.
std::string FolderTag(const std::string& dir) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : dir) h = (h ^ c) * 1099511628211ull;
    // Sixteen hex digits, padded with zeros, plus the terminator.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

} // namespace

std::string SharedSection::ObjectName(const std::string& name) {
    std::string dir = RuntimeDirectory();
    if (!PlainName(name) || dir.empty()) return {};
    return ShmName(FolderTag(dir) + "-" + name);
}

bool SharedSection::Open(const std::string& name, size_t size, Layout layout) {
    Close();
    std::string object = ObjectName(name);
    if (object.empty() || size == 0) return false;
    std::string usersPath = RuntimeDirectory() + "/" + name + ".users";
    // Openers and closers of one name take turns, so presence and the block change together.
    if (!guard_.Open(name + ".section")) return false;
    NamedLock turn(guard_, 10000);
    if (!turn.held()) return false;
    int users = ::open(usersPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (users < 0) return false;
    // Nobody else holds presence: whatever block is there was left by the dead.
    bool fresh = ::flock(users, LOCK_EX | LOCK_NB) == 0;
    if (fresh) ::shm_unlink(object.c_str());
    // Turns the exclusive lock into a shared one, or joins the users already present. It lasts as
    // long as users stays open and makes the exclusive attempts of others fail.
    if (::flock(users, LOCK_SH) != 0) {
        ::close(users);
        return false;
    }
    int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat st{};
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == getuid();
    if (ok && static_cast<size_t>(st.st_size) < size) {
        // A block shorter than ours is new (size 0) or not of our layout; it grows zero-filled.
        fresh = fresh || st.st_size == 0;
        ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    }
    void* p = ok ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (fd >= 0) ::close(fd);
    if (p == MAP_FAILED) {
        if (fresh) ::shm_unlink(object.c_str());
        ::close(users);
        return false;
    }
    usersPath_ = usersPath;
    object_ = object;
    data_ = p;
    size_ = size;
    users_ = users;
    // Runs before the turn ends, so the next opener meets a block whose layout is complete.
    if (layout) layout(data_, size_, fresh);
    return true;
}

void SharedSection::Close() {
    // data_ is set once Open can no longer fail, so closing an unopened section or closing twice
    // does nothing.
    if (!data_) return;
    {
        // Without the turn, mapping and presence are still given up but the names stay, as another
        // process may be opening them. A later opener that finds no users clears the block.
        NamedLock turn(guard_, 10000);
        ::munmap(data_, size_);
        // Only the last user gets the lock exclusively: it takes the block and its presence file along.
        if (turn.held() && ::flock(users_, LOCK_EX | LOCK_NB) == 0) {
            ::shm_unlink(object_.c_str());
            ::unlink(usersPath_.c_str());
        }
        ::close(users_);
    }
    users_ = -1;
    data_ = nullptr;
    size_ = 0;
}

bool DebugTracesOn() {
    const char* v = std::getenv("QXDEBUG");
    // Unset, empty or exactly "0" means off; other values, even "00", turn traces on.
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

void DebugOutput(const std::string& text) {
    if (!DebugTracesOn()) return;
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    // Text and line break go out in one unbuffered write, so nothing waits in a stdio buffer if
    // the process dies.
    ssize_t r = ::write(STDERR_FILENO, line.data(), line.size());
    (void)r;
}

} // namespace plat
