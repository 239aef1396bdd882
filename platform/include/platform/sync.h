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
    // The lock of a folder itself, whatever the runtime folder of the processes that take it: every
    // process that opens the same folder shares it, and nothing is written into the folder. False
    // when the folder cannot be opened.
    bool OpenFolder(const std::string& folder);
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

// A named block of memory shared by every process of this user and runtime folder that opens the
// same name.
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

// A shared data section: a named block that exists while some process has it open, as a module's
// shared data does. The first opener among the live ones gets a zero-filled block (a block left
// behind by processes that died is dropped), and the last one to close removes the name. Presence
// is an flock()ed file in the runtime folder, which the kernel releases when a process dies; the
// block's name is derived from that folder too, so that separate runtime folders (tests) never
// meet. Open is serialised with other openers and closers of the same name: `layout` runs under
// that lock, with `fresh` true for a new block, so the caller sets initial values or repairs a
// block it finds damaged before anyone else looks at it. A child made by fork() without exec shares
// the parent's presence; it opens the section itself when it needs its own.
class SharedSection {
public:
    SharedSection() = default;
    ~SharedSection() { Close(); }
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    using Layout = void (*)(void* data, size_t size, bool fresh);
    // False when the name is not plain, the runtime folder is missing, or the block cannot be had.
    bool Open(const std::string& name, size_t size, Layout layout = nullptr);
    void Close();
    void* data() const { return data_; }
    size_t size() const { return size_; }
    // The block's shared-memory name, for tests that look at or damage it.
    static std::string ObjectName(const std::string& name);

private:
    // Kept from Open, so that Close finds the same files when the environment has changed since.
    std::string usersPath_;
    std::string object_;
    NamedMutex guard_;
    void* data_ = nullptr;
    size_t size_ = 0;
    int users_ = -1;  // presence: held shared while open
};

// The debug setting: QXDEBUG set in the environment to anything but "" or "0". Traces meant for a
// developer (in place of the platform's debugger output) appear only with it.
bool DebugTracesOn();
// In place of the platform's debugger output: one line on standard error, with the debug setting.
void DebugOutput(const std::string& text);

} // namespace plat
