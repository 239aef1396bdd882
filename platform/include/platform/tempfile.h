// Temporary files and the per-user private folders.
//
// Unique files are created exclusively (mode 0600) in the temporary folder, so a name is never
// shared with another process or taken over through a planted link. A fixed name that a caller
// gives ("~SIP_COM.ini", "spc.tmp") lives in a folder of the process's own inside the private
// per-user temporary folder instead, where neither another user nor another process reaches it.
// Every function answers "" on failure.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// $TMPDIR when it is an absolute path naming an existing folder, else "/tmp"; no trailing '/'.
std::string TempDirectory();

// A plain file name: not empty, no '/' or '\', no NUL, no "..".
bool IsPlainFileName(std::string_view name);

// Creates a new empty file "<dir>/<prefix><6 random characters><suffix>" (mkstemps) and
// returns its path. `dir` empty: TempDirectory(). Prefix and suffix may be empty but must not
// hold a separator, NUL or "..".
std::string CreateTempFile(std::string_view prefix, std::string_view suffix = {},
                           std::string_view dir = {});

// The GUID-style name: "<dir>/<prefix>" followed by eight random bytes each written "%04x"
// (32 hexadecimal digits) and ".tmp", created exclusively. "" when no random bytes are to be
// had or the name cannot be created.
std::string CreateGuidTempFile(std::string_view prefix, std::string_view dir = {});

// The system temporary-file naming: "<dir>/<first 3 characters of prefix><4 hex digits>.tmp",
// created exclusively; the number is advanced past names already in use.
std::string CreateTempFileName(std::string_view prefix, std::string_view dir = {});

// Creates a new folder "<dir>/<prefix><6 random characters>" with mode 0700 (mkdtemp).
std::string CreateTempDirectory(std::string_view prefix, std::string_view dir = {});

// The private per-user temporary folder, TempDirectory() + "/benchline-<uid>", mode 0700. It is
// created when missing and refused ("") when it exists but is not a folder of ours (a link, a
// file, another owner) or its mode is not exactly 0700.
std::string PrivateTempDirectory();

// A folder of this process's own inside PrivateTempDirectory(), "p<pid>-<start time>" (mode
// 0700, the start time telling a later process of the same pid apart), made on first use and
// removed with all it holds when the program ends normally. The program and the modules it loads
// come to the same folder. Folders that ended processes left behind (a kill, a crash) go when a
// new one is made. "" when the private folder is refused or nothing can be made there.
std::string ProcessTempDirectory();

// ProcessTempDirectory() + "/" + name for a fixed name, so that two processes using the same
// fixed name never share the file; "" when the name is not plain or the folder is refused. The
// file itself is not created.
std::string PrivateTempPath(std::string_view name);

// The per-user runtime folder: $XDG_RUNTIME_DIR/benchline (mode 0700, same checks) when
// XDG_RUNTIME_DIR names an existing absolute folder, else PrivateTempDirectory().
std::string RuntimeDirectory();

// Owns a temporary file and removes it when it goes, unless released.
class TempFile {
public:
    TempFile() = default;
    explicit TempFile(std::string path) : path_(std::move(path)) {}  // takes the file over
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempFile& operator=(TempFile&& other) noexcept;

    // Remove what is held, then create as the free functions above do; false on failure.
    bool Create(std::string_view prefix, std::string_view suffix = {}, std::string_view dir = {});
    bool CreateGuid(std::string_view prefix, std::string_view dir = {});

    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // Keeps the file and gives up ownership; returns its path.
    std::string Release();
    // Removes the file now (a file already gone is fine); the object then holds nothing.
    void Remove();

private:
    std::string path_;
};

} // namespace plat
