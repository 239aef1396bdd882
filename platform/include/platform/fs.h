// Whole-file reading and safe writing, and the program's own folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Writes all bytes to the descriptor, going on after interruptions; false on any failure.
bool WriteAll(int fd, std::string_view bytes);

// Reads the whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// A whole file's bytes for reading only, and what keeps them. A large regular file is mapped
// (taken from the system's cache without a copy) when zero bytes follow its end inside its last
// page, so that a reader may look a few bytes past the end as it may past a string's; any other
// file is read.
struct SharedBytes {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};
std::optional<SharedBytes> ReadFileShared(const std::string& path);

// Whether a safe write waits for its bytes to reach the disk before the rename. Either way the
// destination is never half-written while the system runs; the sync also keeps a crash of the
// whole machine from leaving an empty file under the name, and costs a wait on a busy disk that
// can be longer than the tool's own work.
enum class Durability {
    // What the user wrote or cannot make again: projects, saved sources, settings, option and
    // parameter files, chip data edits.
    kSynced,
    // What the tools make again on the next build (objects, listings, maps, symbol files,
    // libraries, task, program and debug files): no sync, as compilers and linkers commonly do.
    kBuildProduct,
};

// A file that is there and may not be written: no write bit in its mode, or no write access.
bool IsReadOnlyFile(const std::string& path);

// Writes the file through a temporary file in the same folder and a rename, so that the
// destination is never left half-written. Returns false (destination unchanged) on any failure,
// and refuses a read-only destination (IsReadOnlyFile) as a write in place would.
// The file mode of an existing destination is kept; a new file gets 0644 less the umask.
bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     Durability durability = Durability::kSynced);
// The same, but a file that already holds exactly these bytes is left as it is (its time, its
// mode, no sync): true then as well.
bool WriteChangedFileAtomic(const std::string& path, std::string_view bytes,
                            Durability durability = Durability::kSynced);

// The mode an output written to `path` through a temporary file and a rename is given: that of
// the file there now, else 0644 less the umask.
unsigned OutputFileMode(const std::string& path);

// Streams a file into place the same way: write to a temporary file beside it, then Commit().
// Destroying an uncommitted AtomicFile removes the temporary file and leaves the destination alone.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::string& path, Durability durability = Durability::kSynced);
    bool Write(std::string_view bytes);
    bool Commit();  // fsync (when kSynced), close, rename; false and no change on failure
    void Abort();
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0 && !failed_; }

private:
    std::string path_;
    std::string tmp_;
    int fd_ = -1;
    bool failed_ = false;
    Durability durability_ = Durability::kSynced;
};

// Whether two names are one file: the same file on disk (links followed) when both are there,
// else the same path once made absolute and lexically normal. A tool checks with it that no
// output of a run is one of its inputs.
bool SameFile(const std::string& a, const std::string& b);

bool FileExists(const std::string& path);       // a regular file (or link to one)
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents with the given mode; true when it exists afterwards.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);

// The running program's file and folder (from /proc/self/exe).
std::string SelfExePath();
std::string SelfExeDir();
// The chip data that ships beside the programs: the folder "chips" in the tool folder. Tools look
// there after the folders of QXCFG, so that they work with no environment set.
std::string BundledChipDir();

// The folder of the shared object that holds the given address (dladdr), or the program's
// folder when it cannot be told.
std::string ModuleDirOf(const void* addressInModule);

} // namespace plat
