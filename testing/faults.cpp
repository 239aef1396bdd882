/*
 * Each class changes process or thread state in its constructor and puts the saved state back in
 * its destructor. ReadOnlyFolder pairs a chmod with a drop of capabilities, read and written
 * through one system call wrapper. FileSizeLimit pairs a resource limit with the handling of
 * SIGXFSZ, ignored before the limit falls and restored after it rises.
 */
#include "testing/faults.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace bltest {

namespace {

constexpr unsigned kModeOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Version 3 of the interface splits each set into two 32-bit words, hence the array of two; pid 0
// means the calling thread.
bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) throw std::runtime_error("no folder " + path_);
    mode_ = st.st_mode & 07777;
    ::chmod(path_.c_str(), 0555);
    if (::geteuid() != 0) return;
    __user_cap_data_struct data[2]{};
    if (!Capabilities(data, false)) throw std::runtime_error("cannot read the capabilities");
    savedEffective_ = data[0].effective;
    data[0].effective &= ~kModeOverrides;
    if (!Capabilities(data, true)) throw std::runtime_error("cannot give up the mode overrides");
    dropped_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // The capabilities come back first, because the chmod below can need CAP_FOWNER when the
    // folder belongs to another user.
    if (dropped_) {
        __user_cap_data_struct data[2]{};
        if (Capabilities(data, false)) {
            data[0].effective = savedEffective_;
            Capabilities(data, true);
        }
    }
    ::chmod(path_.c_str(), mode_);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("cannot read the file size limit");
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    // Only the soft limit drops; with the hard one kept, the destructor can raise it again without
    // privilege.
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("cannot set the file size limit");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace bltest
