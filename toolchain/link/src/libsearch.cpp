// Library search and reading.
#include "libsearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "records/record.h"
#include "libfile/libfile.h"
#include "driver.h"
#include "messages.h"
#include "records.h"
#include "objread.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "steps.h"

namespace binder {
namespace {

// A module name comes from the library file: only this much of it goes into a file name.
constexpr size_t kMemberPrefixMax = 64;

// The whole file from its descriptor; false on a read error.
bool ReadAll(int fd, std::string* out) {
    char buffer[kRecordBufferSize];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(buffer, static_cast<size_t>(n));
    }
}

// The plain file-name part of a module name, for the start of a temporary file's name: the part
// after the last separator, without control characters and without "..".
std::string SafeMemberPrefix(const std::string& moduleName) {
    size_t sep = moduleName.find_last_of("/\\");
    std::string_view base = sep == std::string::npos ? std::string_view(moduleName)
                                                     : std::string_view(moduleName).substr(sep + 1);
    std::string out;
    for (char c : base) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        if (c == '.' && !out.empty() && out.back() == '.') continue;
        out += c;
    }
    if (out.size() > kMemberPrefixMax) {
        size_t keep = kMemberPrefixMax;
        while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
        out.resize(keep);
    }
    if (out.empty()) out = "member";
    return out + "-";
}

size_t LibraryOfMember(const LinkState& ls, const std::string& file) {
    for (const MemberFile& f : ls.memberFiles)
        if (f.entry.name == file) return f.library;
    return ls.libraries.size();
}

bool DirectoryRead(const LinkState& ls, size_t library) {
    for (const LibraryDirectory& d : ls.libraryDirectories)
        if (d.library == library) return true;
    return false;
}

// The record writer points at the files of one step only.
struct WriterDetach {
    RecordWriter& w;
    ~WriterDetach() { w.Detach(); }
};

// One library member into its temporary file: the records from its THEADR up to and including
// the first MODEND, each checksum checked.
FileEntry ExtractOne(LinkState& ls, Extraction& x) {
    const LibraryDirectory& dir = ls.libraryDirectories[x.directory];
    const FileEntry& library = ls.libraries[dir.library];
    const LibraryMember& member = dir.modules[x.module];

    std::string folder = MemberFolder();
    std::string prefix = SafeMemberPrefix(member.name);
    std::string path = plat::CreateTempFile(prefix, {}, folder);
    if (path.empty()) Fatal(ls, 1016, {plat::JoinPath(folder, prefix)});
    // Known before anything else can fail, so that every way out removes it.
    ls.extractedFiles.push_back(path);
    MemberFile file;
    file.entry.temporary = 1;
    file.entry.startAddr = library.startAddr;
    file.entry.endAddr = library.endAddr;
    file.entry.name = path;
    file.library = dir.library;
    ls.memberFiles.push_back(file);

    Fd out(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) Fatal(ls, 1016, {path});

    std::string object;
    libfile::ModuleFault fault;
    switch (libfile::ExtractModuleAt(dir.bytes, member.position, &object, &fault)) {
    case libfile::Status::Ok: break;
    case libfile::Status::BadChecksum: Fatal(ls, 1011, {library.name, fault.type.value_or(0)});
    default:
        // A record cut off before its type byte is named by the record before it.
        Fatal(ls, 1009, {library.name, fault.type.value_or(fault.previous.value_or(ls.reader.recordType()))});
    }

    // Written record by record, so that a failing write names the record as it did when copied.
    RecordWriter& w = ls.writer;
    WriterDetach detach{w};
    FdOutputFile sink(out.get());
    w.Attach(&sink, path);
    w.BeginOutput(0);
    size_t pos = 0;
    chipdata::RecordView record;
    while (chipdata::NextRecord(object, &pos, &record) == chipdata::RecordStatus::Ok) {
        ls.reader.SetRecordType(record.type);
        w.BeginRecord(record.type);
        for (char c : record.payload) w.PutByte(static_cast<uint8_t>(c));
        w.EndRecord();
    }
    bool flushed = w.FlushOutput();
    if (!flushed || !out.Close()) Fatal(ls, 1016, {path});
    x.done = true;
    return file.entry;
}

void Search(LinkState& ls) {
    for (size_t li = 0; li < ls.libraries.size(); ++li) {
        if (!DirectoryRead(ls, li)) ReadLibraryDirectory(ls, li);
        for (;;) {
            ls.flags &= ~kFlagUnresolved;
            bool loaded = false;
            if (MatchLibraryExternals(ls)) {
                std::vector<FileEntry> batch = ExtractMembers(ls);
                loaded = !batch.empty();
                if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
                ls.members = batch;
                // Each member is read with the member flag of its own library: a round of one
                // library also pulls modules from the libraries before it.
                for (const FileEntry& e : batch) {
                    size_t lib = LibraryOfMember(ls, e.name);
                    bool system = lib < ls.libraries.size() && IsSystemLibrary(ls.libraries[lib]);
                    ReadModuleFile(ls, e, true, system);
                }
                CombineSections(ls);  // numbers the new names and classes first
                MergeTypes(ls);
                RenameHelperReferences(ls);
                ResolveExternals(ls, 1);
            }
            if (!(ls.flags & kFlagUnresolved)) return;
            // A round that loaded modules may have brought new needs: the same library again.
            if (!loaded) break;
        }
    }
}

} // namespace

bool IsSystemLibrary(const FileEntry& library) {
    static const char* const kSystem[] = {
        "libvarnelgcc.lib", "v3_lmrmc.lib",      "v3_lmrsc.lib",      "v3_zare.lib",
        "v3_mrsc.lib",      "v3_srmc.lib",       "v3_srsc.lib",       "v3_tabrd_zare.lib",
        "v3_tabrd_mrsc.lib", "v3_tabrd_srmc.lib", "v3_tabrd_srsc.lib",
    };
    const std::string& name = library.name;
    size_t sep = name.find_last_of("\\/");
    std::string_view base = sep == std::string::npos ? std::string_view(name) : std::string_view(name).substr(sep + 1);
    for (const char* s : kSystem)
        if (plat::IEquals(base, s)) return true;
    return false;
}

const std::string& LibraryNameForMessages(const LinkState& ls, const std::string& fileName) {
    size_t lib = LibraryOfMember(ls, fileName);
    return lib < ls.libraries.size() ? ls.libraries[lib].name : fileName;
}

std::string ModuleFileForMessages(const LinkState& ls, const Module* m) {
    return m ? LibraryNameForMessages(ls, m->input.name) : std::string();
}

void ReadLibraryDirectory(LinkState& ls, size_t library) {
    const std::string& name = ls.libraries.at(library).name;
    Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Fatal(ls, 1013, {name});
    std::string bytes;
    if (!ReadAll(fd.get(), &bytes)) Fatal(ls, 1009, {name, ls.reader.recordType()});

    libfile::Library lib;
    libfile::DirectoryFault fault = libfile::ReadDirectory(bytes, &lib);
    using F = libfile::DirectoryFault;
    // A record cut off before its type byte is named by the record before it.
    uint8_t before = fault.record == F::Header ? ls.reader.recordType()
                     : fault.record == F::Names ? lib.headerType
                                                : lib.namesType;
    uint8_t type = fault.type.value_or(before);
    // A library without modules cannot resolve anything: it is refused as a bad file, once the
    // module-name record's entries are read.
    bool entriesRead = fault.kind == F::None || fault.record == F::Dictionary ||
                       (fault.record == F::Names && fault.kind == F::BadSum);
    if (entriesRead && lib.modules.empty()) Fatal(ls, 1009, {name, lib.namesType});
    switch (fault.kind) {
    case F::None: break;
    case F::WrongType: Fatal(ls, fault.record == F::Header ? 1044 : fault.record == F::Names ? 1045 : 1046, {name});
    case F::Short: Fatal(ls, 1009, {name, type});
    case F::BadSum: Fatal(ls, 1011, {name, type});
    }
    if (!fd.Close()) Fatal(ls, 1014, {name});
    // The next read's messages name the last record type read until it reads its own.
    ls.reader.SetRecordType(libfile::kRecLibDictionary);

    LibraryDirectory d;
    d.library = library;
    d.name = std::move(lib.name);
    d.bytes = std::move(bytes);
    for (libfile::ModuleEntry& e : lib.modules) {
        LibraryMember m;
        m.name = std::move(e.name);
        m.position = e.position;
        m.minRom = e.minRom;
        m.maxRom = e.maxRom;
        m.minRam = e.minRam;
        m.maxRam = e.maxRam;
        m.publics = std::move(e.publics);
        d.modules.push_back(std::move(m));
    }
    size_t index = ls.libraryDirectories.size();
    for (size_t mi = 0; mi < d.modules.size(); ++mi)
        for (const std::string& p : d.modules[mi].publics) ls.libraryNames.emplace(p, std::make_pair(index, mi));
    ls.libraryDirectories.push_back(std::move(d));
}

bool MatchLibraryExternals(LinkState& ls) {
    bool found = false;
    for (const auto& m : ls.modules) {
        for (const auto& e : m->externals) {
            if (e->target || e->resolvedSection) continue;
            auto it = ls.libraryNames.find(e->name);
            if (it == ls.libraryNames.end()) {
                ls.flags |= kFlagUnresolved;
                continue;
            }
            e->inLibrary = true;
            found = true;
            auto [dir, module] = it->second;
            LibraryMember& member = ls.libraryDirectories[dir].modules[module];
            if (!member.listed) {
                member.listed = true;
                ls.extractions.push_back({dir, module, false});
            }
        }
    }
    return found;
}

std::vector<FileEntry> ExtractMembers(LinkState& ls) {
    std::vector<FileEntry> out;
    for (size_t i = 0; i < ls.extractions.size(); ++i)
        if (!ls.extractions[i].done) out.push_back(ExtractOne(ls, ls.extractions[i]));
    return out;
}

std::string MemberFolder() {
    const char* tmp = std::getenv("TMP");
    if (tmp && *tmp && plat::DirectoryExists(tmp)) return tmp;
    return plat::TempDirectory();
}

void RemoveTemporaryFiles(LinkState& ls) {
    for (const std::string& f : ls.extractedFiles) ::unlink(f.c_str());
    ls.extractedFiles.clear();
}

void LibraryStep(LinkState& ls) {
    // Every way out of the search, a fatal message included, leaves no member file behind.
    try {
        Search(ls);
    } catch (...) {
        RemoveTemporaryFiles(ls);
        throw;
    }
    RemoveTemporaryFiles(ls);
}

} // namespace binder
