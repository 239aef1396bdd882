#include "platform/sync.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tempfile.h"

namespace plat {

namespace {

bool PlainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos &&
           n.find('\0') == std::string::npos && n.size() < 200;
}

std::string ShmName(const std::string& name) {
    return "/benchline-" + std::to_string(getuid()) + "-" + name;
}

} // namespace

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock too
}

bool NamedMutex::Open(const std::string& name) {
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    depth_ = 0;
    if (!PlainName(name)) return false;
    std::string dir = RuntimeDirectory();
    if (dir.empty()) return false;
    fd_ = ::open((dir + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

NamedMutex::Wait NamedMutex::Lock(int timeoutMs) {
    if (fd_ < 0) return Wait::Failed;
    if (depth_ > 0 && owner_ == std::this_thread::get_id()) {
        ++depth_;
        return Wait::Acquired;
    }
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
    std::string n = ShmName(name);
    created_ = false;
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
    return PlainName(name) && ::shm_unlink(ShmName(name).c_str()) == 0;
}

void DebugOutput(const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    ssize_t r = ::write(STDERR_FILENO, line.data(), line.size());
    (void)r;
}

} // namespace plat
