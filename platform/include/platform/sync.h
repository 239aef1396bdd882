// Named locks and shared data between the suite's processes, in place of named mutexes and shared
// data sections. Locks are flock()ed files in the per-user runtime folder: the kernel drops a lock
// when its owner dies, so a dead owner never leaves others waiting forever.
#pragma once

#include <cstddef>
#include <string>
#include <thread>

namespace plat {

class NamedMutex {
public:
    enum class Wait { Acquired, Timeout, Failed };

    NamedMutex() = default;
    explicit NamedMutex(const std::string& name) { Open(name); }
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // The name must be a plain name (no separator, no ".."); false when it is not or the folder is missing.
    bool Open(const std::string& name);
    bool is_open() const { return fd_ >= 0; }
    // Waits at most timeoutMs (negative: without limit). Re-entrant for the owning thread, as the
    // platform's mutexes are: each Acquired needs one Unlock.
    Wait Lock(int timeoutMs);
    void Unlock();

private:
    int fd_ = -1;
    std::thread::id owner_;
    int depth_ = 0;
};

// Holds a NamedMutex for a scope.
class NamedLock {
public:
    NamedLock(NamedMutex& m, int timeoutMs) : m_(m), held_(m.Lock(timeoutMs) == NamedMutex::Wait::Acquired) {}
    ~NamedLock() {
        if (held_) m_.Unlock();
    }
    bool held() const { return held_; }

private:
    NamedMutex& m_;
    bool held_;
};

// A named block of memory shared by every process of this user that opens the same name.
// A new block is zero-filled; `created()` tells the first opener so it can lay out the contents
// (callers do that under a NamedMutex).
class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    bool Open(const std::string& name, size_t size);
    void Close();
    void* data() const { return data_; }
    size_t size() const { return size_; }
    bool created() const { return created_; }
    // Removes the name; processes that have it open keep their mapping.
    static bool Remove(const std::string& name);

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    bool created_ = false;
};

// In place of the platform's debugger output: one line on standard error.
void DebugOutput(const std::string& text);

} // namespace plat
