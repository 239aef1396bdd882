// The operations of the library manager.
#include "archivist/session.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "archivist/messages.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"

namespace archivist {

namespace {

// Writes a new file that appears at `path` complete or not at all, and never in place of an
// existing entry. The file is readable and writable by its owner only. What it holds (an object
// taken out of a library) is a build product, so it is not synced to disk first, as
// plat::Durability::kBuildProduct does for the libraries.
bool CreateNewFile(const std::string& path, std::string_view bytes) {
    // The temporary file is made in the destination's own directory, because neither a rename nor
    // a hard link can cross file systems. A bare file name has no directory part and means the
    // current one.
    std::string dir = plat::DirOf(path);
    if (dir.empty()) dir = ".";
    plat::TempFile tmp;
    if (!tmp.Create(".archivist-", ".tmp", dir)) return false;
    int fd = ::open(tmp.path().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = plat::WriteAll(fd, bytes);
    // close() stands first in the expression so that the descriptor is closed even after a failed
    // write, and an error that shows up only at closing still counts as a failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return false;
    // The kernel tests for an existing entry and renames in one step, so a file that appeared
    // after the command line was checked is still not overwritten.
    if (::renameat2(AT_FDCWD, tmp.path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        // Only this route releases tmp: the rename has used up the temporary name, whereas after
        // the link() below that name still exists beside the new one and stays with tmp.
        tmp.Release();
        return true;
    }
    // File systems without the no-replace rename: a hard link refuses an existing name as well.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    return ::link(tmp.path().c_str(), path.c_str()) == 0;
}

// The file an edit replaces: the one a link points to, so that the link stays a link.
std::string ReplacedFile(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to go back through free(). It
    // fails for a file that does not exist yet, and a new library then keeps the path as given.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out(real);
    std::free(real);
    return out;
}

} // namespace

std::string LibraryFileName(std::string_view name) {
    std::string n(name);
    if (n == "*.lib") return n;
    size_t sep = n.find_last_of("\\/");
    // The search for a dot starts after the last separator, so a dot in a folder name does not
    // count: "v1.2/tools" becomes "v1.2/tools.LIB", while "tools.old" stays as it is.
    size_t dot = n.find('.', sep == std::string::npos ? 0 : sep + 1);
    if (dot == std::string::npos) n += ".LIB";
    return n;
}

// Only the file name is kept, so objs/c.obj becomes the module c.obj, and a name without a dot
// gains .OBJ. Objects of the same name from two folders therefore collide in AddObject.
std::string ModuleNameOf(std::string_view objectPath) {
    size_t sep = objectPath.find_last_of("\\/");
    std::string name(sep == std::string_view::npos ? objectPath : objectPath.substr(sep + 1));
    if (name.find('.') == std::string::npos) name += ".OBJ";
    return name;
}

Session::Session(MessageSink sink) : sink_(std::move(sink)) {}

// A text for which MessageCode gives a nonzero number is an error. The exit code is that of the
// latest error, and errors are counted even when there is no sink to show them.
void Session::Report(const std::string& text) {
    if (int code = MessageCode(text); code != 0) {
        exitCode_ = code;
        ++errors_;
    }
    if (sink_) sink_(text);
}

void Session::ReportId(uint32_t id) { Report(Strings().Load(id)); }

// The loaded text serves as the format string, so a message reported this way must have one string
// placeholder. ReportFile appends the name instead and needs a text without one.
void Session::ReportArg(uint32_t id, const std::string& arg) {
    Report(plat::StrPrintf(Strings().Load(id).c_str(), arg.c_str()));
}

void Session::ReportFile(uint32_t id, const std::string& file) { Report(Strings().Load(id) + " (" + file + ")"); }

// The order matters: ReportId may set exitCode_ from the message, so the special exit code has to
// be assigned after it.
void Session::Fatal() {
    ReportId(kMsgBadObject);
    exitCode_ = kExitReadPastEnd;
    fatal_ = true;
}

void Session::Close() {
    open_ = false;
    path_.clear();
    bytes_.clear();
    lib_ = {};
}

// Asked before an edit is built, since WriteLibrary itself holds no test of the old file's
// permissions.
bool Session::Writable(const std::string& path) {
    if (::access(path.c_str(), W_OK) == 0) return true;
    ReportFile(kMsgOpenLibrary, path);
    return false;
}

// Whatever was open is closed first, so after a failure nothing is open. A missing library is
// created even when asNew is false, and asNew replaces one that exists.
bool Session::Open(std::string_view name, bool asNew) {
    Close();
    if (name.empty()) {
        ReportId(kMsgNoLibraryName);
        return false;
    }
    const std::string path = LibraryFileName(name);
    struct stat st{};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        // Something is there that cannot be reached: never replace it by a new library.
        ReportFile(kMsgOpenLibrary, path);
        return false;
    }
    if (asNew || !exists) {
        if (exists && ::access(path.c_str(), W_OK) != 0) {
            ReportId(kMsgCreateLibrary);
            return false;
        }
        return Create(path);
    }
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) {
        ReportFile(kMsgOpenLibrary, path);
        return false;
    }
    libfile::Library lib;
    uint32_t offset = 0;
    switch (libfile::ReadLibrary(*bytes, &lib, &offset)) {
    case libfile::Status::Ok: break;
    case libfile::Status::BadPosition:
        Report(plat::StrPrintf(Strings().Load(kMsgSeek).c_str(), offset));
        return false;
    default: ReportId(kMsgBadLibrary); return false;
    }
    // The members change only once everything has been read. lib_ holds positions into bytes_, so
    // the two must always come from the same content.
    open_ = true;
    path_ = path;
    bytes_ = std::move(*bytes);
    lib_ = std::move(lib);
    return true;
}

// The new library is written and then read back from disk, and what was read becomes the open
// state. An empty library thus exists on disk before a first module is added.
bool Session::Create(const std::string& path) {
    if (!WriteLibrary(path, libfile::NewLibrary(path, protection), kMsgCreateLibrary, kMsgLibHeader,
                      kMsgCreateLibrary))
        return false;
    std::optional<std::string> back = plat::ReadFileBytes(path);
    libfile::Library lib;
    if (!back || libfile::ReadLibrary(*back, &lib) != libfile::Status::Ok) {
        ReportId(kMsgLibTables);
        return false;
    }
    open_ = true;
    path_ = path;
    bytes_ = std::move(*back);
    lib_ = std::move(lib);
    return true;
}

// The caller passes a message for each stage, so that creating, adding and deleting can word the
// same failure differently. Each early return leaves the file uncommitted.
bool Session::WriteLibrary(const std::string& path, const std::string& bytes, uint32_t createFailure,
                           uint32_t writeFailure, uint32_t commitFailure) {
    plat::AtomicFile f;
    if (!f.Open(ReplacedFile(path), plat::Durability::kBuildProduct)) {
        ReportId(createFailure);
        return false;
    }
    if (!f.Write(bytes)) {
        ReportId(writeFailure);
        return false;
    }
    if (!f.Commit()) {
        ReportId(commitFailure);
        return false;
    }
    return true;
}

// The file is written first and the members follow only after the new bytes have parsed. If the
// write fails, bytes_ and lib_ still describe the library as it was, and further edits can start
// from them.
bool Session::Replace(const std::string& bytes, uint32_t createFailure, uint32_t writeFailure,
                      uint32_t commitFailure) {
    if (!WriteLibrary(path_, bytes, createFailure, writeFailure, commitFailure)) return false;
    libfile::Library lib;
    if (libfile::ReadLibrary(bytes, &lib) != libfile::Status::Ok) {  // cannot happen: we wrote it
        ReportId(kMsgLibTables);
        return false;
    }
    bytes_ = bytes;
    lib_ = std::move(lib);
    return true;
}

// Turns the result of an object operation into a message and a yes or no. An object that ends too
// early also marks the session as fatal; the other failures only count as errors.
bool Session::ObjectRead(libfile::Status st) {
    switch (st) {
    case libfile::Status::Ok: return true;
    case libfile::Status::ObjectEnds: Fatal(); return false;
    case libfile::Status::BadChecksum: ReportId(kMsgChecksum); return false;
    case libfile::Status::TooLarge: ReportId(kMsgOutRecord); return false;
    default: ReportId(kMsgBadObject); return false;
    }
}

// The name and the publics are checked before the library is touched, and the cheap tests come
// before the new image is built. A refusal at any step before Replace leaves both the file and the
// members as they were.
bool Session::AddObject(const std::string& objectPath) {
    if (!open_) {
        ReportId(kMsgNoLibraryName);
        return false;
    }
    const std::string name = ModuleNameOf(objectPath);
    std::optional<std::string> object = plat::ReadFileBytes(objectPath);
    if (!object) {
        ReportFile(kMsgOpenObject, objectPath);
        return false;
    }
    if (lib_.IndexOf(name) >= 0) {
        ReportArg(kMsgSameModule, name);
        return false;
    }
    std::vector<std::string> publics;
    if (!ObjectRead(libfile::PreScanObject(*object, &publics))) return false;
    // Public names must be unique across the whole library. The comparison is exact, and the first
    // clash ends the search, so one message names one public and the module that holds it.
    for (const std::string& p : publics)
        for (const libfile::ModuleEntry& m : lib_.modules)
            for (const std::string& q : m.publics)
                if (p == q) {
                    Report(plat::StrPrintf(Strings().Load(kMsgPublicInModule).c_str(), p.c_str(), m.name.c_str()));
                    return false;
                }
    if (!Writable(path_)) return false;
    libfile::ObjectModule module;
    if (!ObjectRead(libfile::ReadObjectModule(*object, removeDebug, &module))) return false;
    std::string out;
    // The new image is built in out, because bytes_ is the source of the copy and has to stay
    // valid until Replace succeeds.
    if (!ObjectRead(libfile::AddModule(bytes_, lib_, name, module, protection, &out))) return false;
    return Replace(out, kMsgCreateTmp, kMsgOutRecord, kMsgLastData);
}

bool Session::DeleteModule(const std::string& moduleName) {
    // With no library open the index is -1 as well, so both cases give the same message and the
    // cast to size_t below only sees a real index.
    int index = open_ ? lib_.IndexOf(moduleName) : -1;
    if (index < 0) {
        ReportId(kMsgNoModule);
        return false;
    }
    if (!Writable(path_)) return false;
    std::string out;
    if (libfile::RemoveModule(bytes_, lib_, static_cast<size_t>(index), protection, &out) != libfile::Status::Ok) {
        ReportId(kMsgDeleteFails);
        return false;
    }
    return Replace(out, kMsgCreateTmp, kMsgDeleteFails, kMsgDeleteFails);
}

bool Session::GetModule(const std::string& moduleName, const std::string& destination) {
    int index = open_ ? lib_.IndexOf(moduleName) : -1;
    if (index < 0) {
        ReportId(kMsgNoModule);
        return false;
    }
    std::string object;
    switch (libfile::ExtractModule(bytes_, lib_, static_cast<size_t>(index), &object)) {
    case libfile::Status::Ok: break;
    case libfile::Status::ObjectEnds: Fatal(); return false;
    case libfile::Status::BadChecksum: ReportId(kMsgChecksum); return false;
    default: ReportId(kMsgAccessFile); return false;
    }
    // The library is only read here, so no write permission is asked for. An existing destination
    // makes this fail and is not replaced.
    if (!CreateNewFile(destination, object)) {
        ReportId(kMsgCreateObject);
        return false;
    }
    return true;
}

std::vector<std::string> Session::ModuleNames() const {
    std::vector<std::string> out;
    for (const libfile::ModuleEntry& m : lib_.modules) out.push_back(m.name);
    return out;
}

std::vector<std::string> Session::InformationLines(const libfile::ModuleEntry& m) const {
    std::vector<std::string> out;
    out.push_back(m.name);
    // The ROM sizes are held in bytes and shown in words of two bytes, rounded down: 8 and 9 both
    // show as 4. The casts match the argument types the format expects.
    out.push_back(plat::StrPrintf(" Maximum ROM Size : %ld words", static_cast<long>(m.maxRom / 2)));
    out.push_back(plat::StrPrintf(" Minimum ROM Size : %ld words", static_cast<long>(m.minRom / 2)));
    out.push_back(plat::StrPrintf(" Maximum RAM Size : %d bytes", static_cast<int>(m.maxRam)));
    out.push_back(plat::StrPrintf(" Minimum RAM Size : %d bytes", static_cast<int>(m.minRam)));
    for (const std::string& p : m.publics)
        out.push_back(plat::StrPrintf(" Public Name (%s) in module (%s)", p.c_str(), m.name.c_str()));
    return out;
}

// Each module takes five lines plus one for each public, so the row at which a module starts
// depends on the publics of those before it.
std::vector<std::string> Session::InformationLines() const {
    std::vector<std::string> out;
    for (const libfile::ModuleEntry& m : lib_.modules) {
        std::vector<std::string> lines = InformationLines(m);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

// The text describes the state after the change. Nothing is rewritten here; the flag takes effect
// when a library is next created or edited.
std::string Session::ToggleProtection() {
    protection = !protection;
    return protection ? "Generate protected library" : "Generate normal library";
}

} // namespace archivist
