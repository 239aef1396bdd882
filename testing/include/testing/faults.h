// Faults a test injects for one scope: a folder that cannot be written, a disk that fills up.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

namespace bltest {

// Makes a folder read-only (mode 0555). Root writes through any mode, so for root the calling
// thread also gives up the capabilities that override file modes until the scope ends.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string path_;
    unsigned mode_ = 0755;
    bool dropped_ = false;
    unsigned savedEffective_ = 0;
};

// A full disk: no file of this process grows beyond `bytes` (a write past it fails with EFBIG
// instead of raising SIGXFSZ) until the scope ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace bltest
