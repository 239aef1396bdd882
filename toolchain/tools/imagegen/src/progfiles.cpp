// The programming record files: OTP, MTP and PND files, sequences of chip-information (0xC0),
// address-and-data (0x65) and comment (0x88) records. Each is built in memory and written in one
// piece, so a failed writer leaves nothing behind.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "records/cfgcodec.h"
#include "imagegen.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "progrecords/records.h"

namespace imagegen {

namespace {

constexpr size_t kChunk = 49152;
constexpr uint32_t kChunkWords = 0x6000;
constexpr int kMaxProgramRecords = 50;
constexpr uint32_t kVoiceAddress = 0x300000;
constexpr uint32_t kMemoryAddress = 0x80000000u;
constexpr size_t kSmartChunk = 4096;
// The option modules read mask bytes up to offset 170; they get a block at least this long so that
// a short option record never makes them read past it.
constexpr size_t kMaskBlock = 256;
// The largest option image an option module writes.
constexpr size_t kModuleImage = 32;

using MaskToOtpFn = void (*)(const unsigned char*, unsigned char*);
using CheckIfIo2ItemFn = int (*)(const char*, int);

class RecordOut {
public:
    bool Add(progrec::CMemRecord& r) {
        progrec::MemoryArchive ar(&bytes_);
        return r.Serialize(ar) == 1;
    }
    bool Comment(uint8_t subkind, std::string_view data) {
        progrec::CComentRecord c;
        return c.SetRecord(subkind, data.size(), data.data()) && Add(c);
    }
    // False when the data does not fit one record.
    bool Bin(uint32_t address, std::string_view data) {
        progrec::CBinRecord b;
        return b.SetAddressData(address, data.data(), data.size()) && Add(b);
    }
    size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

std::string U16(uint16_t v) {
    std::string s;
    plat::AppendU16LE(s, v);
    return s;
}
std::string U32(uint32_t v) {
    std::string s;
    plat::AppendU32LE(s, v);
    return s;
}

uint16_t ByteSum16(std::string_view b) {
    uint32_t s = 0;
    for (unsigned char c : b)
        s += c;
    return static_cast<uint16_t>(s);
}

// Which comment records a writer puts after the chip information.
struct Comments {
    bool partialLock;
};

// The chip-information record and the chip record; 0 or the message number.
int ChipHead(Run& run, RecordOut& out, OIDINFO* info) {
    uint32_t id = run.params.chipId;
    int32_t size = run.db.GetInfoStructSize(id);
    if (size > 0) {
        std::string s(static_cast<size_t>(size), '\0');
        if (!run.db.GetInfoStruct(id, s.data(), size)) return run.Fail(29, {run.db.McuinfoFilePath()});
        progrec::CMemRecord r;
        std::string payload = U16(static_cast<uint16_t>(id >> 16)) + s;
        if (!r.SetRecord(progrec::kTypeHead, payload.size(), payload.data()) || !out.Add(r))
            return run.Fail(1, {});
    }
    std::memset(info, 0, sizeof *info);
    if (!run.db.GetOidInfo(id, info)) return run.Fail(29, {run.db.McuinfoFilePath()});
    return 0;
}

void HeadComments(Run& run, RecordOut& out, const TaskImage& t, Comments which) {
    const Params& p = run.params;
    if (t.hasToolName) out.Comment(9, t.toolName + std::string(2, '\0'));
    if (!t.version.empty()) out.Comment(10, t.version + std::string(2, '\0'));
    out.Comment(11, U16(p.toolVersion));
    if (p.agentId || p.agentVersion) out.Comment(8, U16(p.agentId) + U16(p.agentVersion));
    if (which.partialLock && p.partialLock)
        out.Comment(15, std::string(1, '\0') + U32(p.partialLock1) +
                            U16(static_cast<uint16_t>(p.partialLock2)) + std::string(2, '\0'));
    if (!p.idCode.empty()) out.Comment(16, std::string(1, static_cast<char>(p.idCode.size())) + p.idCode);
    if (p.emulatedIsp != -1) out.Comment(26, std::string(1, static_cast<char>(p.emulatedIsp & 0xFF)));
}

// 0x65 records of `total` bytes from the code (zero-filled past its end), in chunks of 49152
// bytes from the start address.
int ProgramRecords(Run& run, RecordOut& out, const OIDINFO& info, const std::string& code, uint64_t total,
                   const std::string& path) {
    if (info.BinSize <= 0) return 0;
    uint64_t records = (total + kChunk - 1) / kChunk;
    if (records > kMaxProgramRecords)
        return run.FailText(
            plat::StrPrintf("Error(): %llu bytes of program data need more than %d records in '%s'",
                            static_cast<unsigned long long>(total), kMaxProgramRecords, path.c_str()),
            6);
    uint32_t address = static_cast<uint32_t>(info.BinStart);
    for (uint64_t pos = 0; pos < total; pos += kChunk, address += kChunkWords) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, total - pos));
        std::string chunk(n, '\0');
        if (pos < code.size())
            chunk.replace(0, std::min(n, code.size() - static_cast<size_t>(pos)), code,
                          static_cast<size_t>(pos), n);
        if (!out.Bin(address, chunk)) return run.Fail(6, {path});
    }
    return 0;
}

// Data records in chunks of 49152 bytes from the address.
bool ChunkRecords(RecordOut& out, uint32_t address, std::string_view data) {
    for (size_t pos = 0; pos < data.size(); pos += kChunk, address += kChunkWords)
        if (!out.Bin(address, data.substr(pos, kChunk))) return false;
    return true;
}

struct OptionModule {
    plat::Module module;
    bool use = false;
};

// The option module decision and its load: 0 or the message number.
int DecideModule(Run& run, const OptInfo& o, const TaskImage& t, bool* useModule, std::string* modulePath) {
    int r = CheckOtpNoDll(run, o.bodyName);
    if (r < 0) return 26;
    *useModule = false;
    if (r == 1) return 0;
    // The chip name comes from the task file: it may name a module only as a plain name.
    if (!plat::IsPlainModuleName(t.chip)) return run.Fail(13, {plat::JoinPath(run.ownDir, t.chip + ".DLL")});
    std::string path = plat::JoinPath(run.ownDir, t.chip + ".DLL");
    if (auto found = plat::FindModule(path)) {
        *useModule = true;
        *modulePath = *found;
    }
    return 0;
}

int LoadModule(Run& run, bool use, const std::string& path, OptionModule* m) {
    m->use = use;
    if (!use) return 0;
    if (!m->module.Load(path)) return run.Fail(13, {path});
    return 0;
}

// The option record (OTP and PND): through the module, or the option bytes after the
// second-level I/O items.
int OptionRecord(Run& run, RecordOut& out, const OptInfo& o, const TaskImage& t, const OIDINFO& info,
                 OptionModule& m, const std::string& path) {
    uint32_t address = static_cast<uint32_t>(info.OptStart);
    if (m.use) {
        if (info.OptSize <= 0) return 0;
        auto fn = m.module.Symbol<MaskToOtpFn>("MaskToOTP");
        if (!fn) return run.Fail(14, {"MaskToOTP"});
        std::string mask = o.optionBytes;
        if (mask.size() < kMaskBlock) mask.resize(kMaskBlock, '\0');
        std::string image(std::max<size_t>(static_cast<size_t>(info.OptSize), kModuleImage), '\0');
        fn(reinterpret_cast<const unsigned char*>(mask.data()),
           reinterpret_cast<unsigned char*>(image.data()));
        m.module.Unload();
        image.resize(static_cast<size_t>(info.OptSize));
        if (!out.Bin(address, image)) return run.Fail(6, {path});
        return 0;
    }
    if (o.optionBytes.empty()) return 0;
    std::string bytes = o.optionBytes;
    ApplyIo2Items(&bytes, t.chip, run.ownDir);
    if (!out.Bin(address, bytes)) return run.Fail(6, {path});
    return 0;
}

// Voice data records from 0x300000 and the comment that says where they begin.
int VoiceRecords(Run& run, RecordOut& out, const OptInfo& o, const std::string& third,
                 const std::string& path) {
    std::string voice;
    if (int r = ReadDataFile(run, third, o.voiceSize, DataKind::Voice, true, &voice)) return r;
    uint32_t at = static_cast<uint32_t>(out.size());
    if (!ChunkRecords(out, kVoiceAddress, voice)) return run.Fail(6, {path});
    out.Comment(5, U32(at) + U32(o.voiceSize));
    return 0;
}

// Memory data as one record at the address. One record carries at most 65530 bytes: more is an
// error, never a record whose length wraps.
int MemoryRecord(Run& run, RecordOut& out, const std::string& file, uint32_t size, uint32_t address,
                 const std::string& path) {
    std::string mem;
    if (int r = ReadDataFile(run, file, size, DataKind::Memory, true, &mem)) return r;
    if (mem.size() > progrec::kMaxBinData)
        return run.FailText(
            plat::StrPrintf("Error(C0099) : The memory file %s holds %zu bytes, more than one record "
                            "of %zu bytes can carry.",
                            file.c_str(), mem.size(), progrec::kMaxBinData),
            99);
    if (!out.Bin(address, mem)) return run.Fail(6, {path});
    return 0;
}

int SmartRecords(Run& run, RecordOut& out) {
    const std::string& sp = run.params.smartProgram;
    if (sp.empty()) return 0;
    auto bytes = plat::ReadFileBytes(sp);
    if (!bytes) return run.Fail(28, {});
    for (size_t pos = 0; pos < bytes->size(); pos += kSmartChunk)
        out.Comment(19, std::string_view(*bytes).substr(pos, kSmartChunk));
    return 0;
}

int AppendCdb(Run& run, TaskImage& t) {
    if (run.params.cdbWords <= 0) return 0;
    std::string cdb;
    if (int r = ReadCdbData(run, t, &cdb)) return r;
    t.code += cdb;
    t.codeSize += static_cast<int32_t>(cdb.size());
    return 0;
}

int Commit(Run& run, const RecordOut& out, const std::string& path) {
    plat::AtomicFile f;
    if (!f.Open(path, plat::Durability::kBuildProduct)) return run.Fail(2, {path});
    if (!f.Write(out.bytes())) return run.Fail(6, {path});
    if (!f.Commit()) return run.Fail(4, {path});
    return 0;
}

int ReadBoth(Run& run, const std::string& task, const std::string& option, TaskImage* t, OptInfo* o) {
    if (int r = ReadTaskImage(run, task, t)) return r;
    if (int r = ReadOptInfo(run, option, o)) return r;
    if (!plat::IEquals(o->bodyName, t->chip)) return run.Fail(10, {option, o->bodyName, task, t->chip});
    return 0;
}

// Whether the output can be made at all: a folder that does not exist fails at once.
int CanCreate(Run& run, const std::string& path) {
    std::string dir = plat::DirOf(path);
    if (!dir.empty() && !plat::DirectoryExists(dir)) return run.Fail(2, {path});
    return 0;
}

// ---- the programming description, bootloaders ----

struct Programming {
    std::string iniPath;
    plat::TempFile decoded; // the decoded driver file, removed after use
};

// A number of a driver file name: decimal, or hexadecimal after "0x".
std::optional<uint32_t> NameNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (plat::IStartsWith(s, "0x")) s.remove_prefix(2), base = 16;
    plat::U32Result r = plat::StrToU32(s, base);
    if (!r.ok || r.end != s.size() || s.front() == '+' || s.front() == '-' || s.front() == ' ')
        return std::nullopt;
    return r.value;
}

std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MTime(const std::string& path, timespec* t) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    *t = st.st_mtim;
    return true;
}

void LocateProgrammingDescription(Run& run, Programming* out) {
    std::string best;
    std::pair<uint32_t, uint32_t> bestVersion{0, 0};
    for (const std::string& name : FolderNames(run.ownDir)) {
        std::string stem = plat::StemOf(name);
        std::string ext = plat::ExtensionOf(name);
        if (!plat::IEquals(ext, "." + run.suffixes.drv)) continue;
        size_t first = stem.find('_'), last = stem.rfind('_');
        if (first == std::string::npos || first == last || !plat::IEquals(stem.substr(0, first), "DriverMCU"))
            continue;
        auto major = NameNumber(std::string_view(stem).substr(first + 1, last - first - 1));
        auto minor = NameNumber(std::string_view(stem).substr(last + 1));
        if (!major || !minor) continue;
        std::pair<uint32_t, uint32_t> v{*major, *minor};
        if (best.empty() || v > bestVersion) best = name, bestVersion = v;
    }
    std::string spec =
        plat::FindNoCase(run.ownDir, "PROGSPEC.ini").value_or(plat::JoinPath(run.ownDir, "PROGSPEC.ini"));
    if (!best.empty()) {
        std::string drv = plat::JoinPath(run.ownDir, best);
        timespec td{}, ts{};
        bool specNewer = MTime(spec, &ts) && MTime(drv, &td) &&
                         (ts.tv_sec > td.tv_sec || (ts.tv_sec == td.tv_sec && ts.tv_nsec > td.tv_nsec));
        if (!specNewer && out->decoded.Create("drv", ".ini") &&
            chipdata::DecodeCfgFile(drv.c_str(), out->decoded.path().c_str()) == chipdata::CFG_OK) {
            out->iniPath = out->decoded.path();
            return;
        }
        out->decoded.Remove();
    }
    out->iniPath = spec;
}

std::vector<std::string> Fields(std::string_view s) {
    std::vector<std::string> f;
    size_t pos = 0;
    for (;;) {
        size_t c = s.find(',', pos);
        f.push_back(
            plat::Trim(s.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos)));
        if (c == std::string_view::npos) return f;
        pos = c + 1;
    }
}

struct Isp {
    std::string makerFile;
    uint8_t lockAddress = 0, lockMask = 0;
};

// 1 with an entry, 0 without one (no merge), -1 on failure (message in run.error).
int ReadIspData(Run& run, const std::string& chip, Isp* isp) {
    Programming desc;
    LocateProgrammingDescription(run, &desc);
    plat::IniFile ini;
    ini.Load(desc.iniPath);
    desc.decoded.Remove();

    if (run.params.userBcl.empty()) {
        std::string entry = ini.GetString("ISPData", chip, "");
        if (entry.empty()) return 0;
        if (entry.find(',') == std::string::npos) return run.Fail(42, {}), -1;
        auto misc = plat::FindNoCase(run.ownDir, "Misc");
        if (!misc || !plat::DirectoryExists(*misc))
            return run.Fail(34, {plat::JoinPath(run.ownDir, "Misc")}), -1;
        std::string prefix = Fields(entry).back();
        std::string name = FindNewestBcl(*misc, prefix);
        if (name.empty()) return run.Fail(30, {}), -1;
        isp->makerFile = plat::JoinPath(*misc, name);
    }
    std::string ignore = ini.GetString("Ignore", chip, "");
    if (ignore.empty()) return run.Fail(31, {}), -1;
    std::vector<std::string> f = Fields(ignore);
    if (f.size() < 2) return run.Fail(33, {}), -1;
    if (f.size() < 3) return run.Fail(32, {}), -1;
    uint32_t mask = plat::StrToU32(f.back(), 16).value;
    if (mask >= 256) mask >>= 8;
    isp->lockMask = static_cast<uint8_t>(mask);
    isp->lockAddress = static_cast<uint8_t>(plat::StrToU32(f[f.size() - 2], 16).value);
    return 1;
}

int CheckUserBcl(Run& run, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return run.Fail(34, {path});
    progrec::FileArchive ar(f, progrec::FileArchive::Load);
    progrec::CMemRecord r;
    int got = r.Serialize(ar);
    std::fclose(f);
    if (!got || !r.TestChecksum() || r.GetPayloadSize() < 2) return run.Fail(5, {path});
    const unsigned char* p = r.GetPayload();
    uint32_t oid = run.db.QueryOid(plat::GetU16LE(p), p + 2, static_cast<int32_t>(r.GetPayloadSize() - 2));
    if (oid == 0) return run.Fail(29, {run.db.McuinfoFilePath()});
    if (oid == run.params.chipId) return 0;
    OIDINFO ours{}, theirs{};
    if (run.db.GetOidInfo(run.params.chipId, &ours) && run.db.GetOidInfo(oid, &theirs))
        return run.Fail(10,
                        {std::string(ours.Body), "CFG file", std::string(theirs.Body), "Bootloader file"});
    return run.Fail(44, {"CFG file", "Bootloader file"});
}

int LoadBootloaderImage(Run& run, uint32_t limit, const std::string& path, std::string* image) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return run.Fail(34, {path});
    const uint32_t words = run.params.bootloaderWords;
    if (words == 0) {
        std::fclose(f);
        return run.Fail(35, {});
    }
    image->assign(2u * words, '\0');
    int64_t remaining = 2 * static_cast<int64_t>(words);
    bool strayByte = false;
    progrec::FileArchive ar(f, progrec::FileArchive::Load);
    for (;;) {
        progrec::CMemRecord rec;
        if (!rec.Serialize(ar)) break;
        if (rec.GetType() != progrec::kTypeBin) continue;
        if (!rec.TestChecksum()) {
            std::fclose(f);
            return run.Fail(36, {path});
        }
        progrec::CBinRecord bin;
        bin.CopyFrom(rec);
        uint32_t a = bin.GetAddress();
        std::string_view data(reinterpret_cast<const char*>(bin.GetPayload()), bin.GetPayloadSize());
        if (a >= limit) continue;
        size_t from = 0;
        if (a < words) {
            // Never past the image: the part of the record beyond the last bootloader word must be 0.
            size_t room = image->size() - 2u * a;
            size_t n = static_cast<size_t>(std::min<int64_t>(
                {static_cast<int64_t>(data.size()), remaining, static_cast<int64_t>(room)}));
            std::copy(data.begin(), data.begin() + static_cast<ptrdiff_t>(n), image->begin() + 2 * a);
            remaining -= static_cast<int64_t>(n);
            from = std::min(data.size(), room);
        }
        for (size_t i = from; i < data.size(); ++i)
            if (data[i] != 0) strayByte = true;
    }
    std::fclose(f);
    if (strayByte || remaining != 0) return run.Fail(37, {path});
    return 0;
}

uint8_t BootloaderCode(int32_t kind, uint16_t words) {
    static const uint16_t kSizes[4] = {512, 1024, 2048, 4096};
    static const uint8_t kKind1[4] = {0x65, 0x71, 0xC1, 0xD5};
    static const uint8_t kOther[4] = {0x66, 0x72, 0xC2, 0xD6};
    for (int i = 0; i < 4; ++i)
        if (words == kSizes[i]) return kind == 1 ? kKind1[i] : kOther[i];
    return 0;
}

// The fourth input names one or two files separated by '/'. Linux paths hold '/' themselves, so
// the separator is the first '/' whose left part names an existing file; when none does, the whole
// text is one name if it exists, else it is split at its first '/' as written.
std::vector<std::string> SplitFourthInput(const std::string& text) {
    for (size_t pos = text.find('/'); pos != std::string::npos; pos = text.find('/', pos + 1))
        if (pos > 0 && plat::FileExists(text.substr(0, pos)))
            return {text.substr(0, pos), text.substr(pos + 1)};
    if (plat::FileExists(text)) return {text};
    size_t slash = text.find('/');
    if (slash == std::string::npos) return {text};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

} // namespace

// ---- exposed helpers ----

int CheckOtpNoDll(Run& run, const std::string& bodyName) {
    std::string name = bodyName + "." + run.suffixes.cfg;
    std::string cfg = name;
    bool found = false;
    if (plat::IsPlainFileName(name)) {
        if (const char* list = std::getenv("QXCFG"))
            for (const std::string& dir : plat::SplitPathList(list))
                if (auto p = plat::FindNoCase(dir, name)) {
                    cfg = *p;
                    found = true;
                    break;
                }
        if (!found)
            if (auto p = plat::FindNoCase(".", name)) cfg = *p, found = true;
        if (!found)
            if (auto p = plat::FindNoCase(plat::BundledChipDir(), name)) cfg = *p;
    }
    plat::TempFile plain;
    bool made = plain.Create("~cfg", ".tmp");
    if (!made && !run.appDataDir.empty()) made = plain.Create("~cfg", ".tmp", run.appDataDir);
    int decoded = made && plat::IsPlainFileName(name)
                      ? chipdata::DecodeCfgFile(cfg.c_str(), plain.path().c_str())
                      : chipdata::CFG_SOURCE_OPEN;
    // The check sends its text at once; the file then fails with that same text.
    if (decoded != chipdata::CFG_OK) {
        std::string text = run.Text(26);
        if (run.suffixes.customised) {
            size_t at = text.find("CFG");
            if (at != std::string::npos) text.replace(at, 3, run.suffixes.cfg);
        }
        run.FailText(text, 26);
        run.Send(text);
        return -1;
    }
    auto text = plat::ReadFileBytes(plain.path());
    plain.Remove();
    if (!text) {
        run.FailText(plat::FormatMessageText(run.Text(3), {cfg}), 3);
        run.Send(run.error);
        return -1;
    }
    size_t pos = 0;
    while (pos < text->size()) {
        size_t e = text->find('\n', pos);
        std::string_view line =
            std::string_view(*text).substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        pos = e == std::string::npos ? text->size() : e + 1;
        if (!line.empty() && line.front() == ';') continue;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, 8) == "OTPNODLL") return 1;
    }
    return 0;
}

void ApplyIo2Items(std::string* optionBytes, const std::string& chip, const std::string& moduleDir) {
    plat::Module fuseport;
    if (!fuseport.Load(plat::JoinPath(moduleDir, "fuseport.dll"))) return;
    auto check = fuseport.Symbol<CheckIfIo2ItemFn>("CheckIfIO2Item");
    if (!check) return;
    std::string& b = *optionBytes;
    for (size_t i = 1; i < b.size(); i += 2) {
        if (b[i] == 0) continue;
        if (check(chip.c_str(), static_cast<int>(i - 1)) == 1 && i + 1 < b.size()) {
            b[i + 1] = b[i];
            b[i] = 0;
        }
    }
}

std::string FindNewestBcl(const std::string& folder, std::string_view prefix) {
    if (prefix.empty()) return "";
    std::string best;
    long bestNumber = 0;
    for (const std::string& name : FolderNames(folder)) {
        if (name.size() < prefix.size() || !plat::IStartsWith(name, prefix) || !plat::IEndsWith(name, ".BCL"))
            continue;
        size_t last = name.rfind('_');
        if (last == std::string::npos || last + 1 != prefix.size()) continue;
        long n = std::strtol(name.c_str() + last + 1, nullptr, 10);
        if (n > 0 && n > bestNumber) best = name, bestNumber = n;
    }
    return best;
}

// ---- writers ----

int WriteOtpFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third) {
    TaskImage t;
    OptInfo o;
    if (int r = ReadBoth(run, task, option, &t, &o)) return r;
    bool useModule = false;
    std::string modulePath;
    if (int r = DecideModule(run, o, t, &useModule, &modulePath)) return r;
    if (int r = CanCreate(run, out)) return r;
    OptionModule module;
    if (int r = LoadModule(run, useModule, modulePath, &module)) return r;

    RecordOut rec;
    OIDINFO info;
    if (int r = ChipHead(run, rec, &info)) return r;
    HeadComments(run, rec, t, {true});
    const bool cdb = run.params.cdbWords > 0;
    if (int r = AppendCdb(run, t)) return r;
    uint64_t total =
        cdb ? static_cast<uint64_t>(t.codeSize) : static_cast<uint64_t>(std::max(info.BinSize, 0));
    if (int r = ProgramRecords(run, rec, info, t.code, total, out)) return r;
    if (int r = OptionRecord(run, rec, o, t, info, module, out)) return r;
    rec.Comment(2, U16(o.cfgVersion));
    if (!third.empty()) {
        if (plat::IEndsWith(third, ".VOC")) {
            if (int r = VoiceRecords(run, rec, o, third, out)) return r;
        } else if (plat::IEndsWith(third, ".MEM")) {
            if (int r = MemoryRecord(run, rec, third, o.memorySize, kMemoryAddress, out)) return r;
        }
    }
    if (int r = SmartRecords(run, rec)) return r;
    return Commit(run, rec, out);
}

int WriteMtpFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third) {
    const Params& p = run.params;
    TaskImage t;
    OptInfo o;
    if (int r = ReadBoth(run, task, option, &t, &o)) return r;
    if (int r = CanCreate(run, out)) return r;
    RecordOut rec;
    OIDINFO info;
    if (int r = ChipHead(run, rec, &info)) return r;
    HeadComments(run, rec, t, {true});

    if (p.bootloader) {
        Isp isp;
        int found = ReadIspData(run, t.chip, &isp);
        if (found < 0) return 1;
        if (!p.userBcl.empty() && CheckUserBcl(run, p.userBcl)) return 1;
        std::string file = !p.userBcl.empty() ? p.userBcl : isp.makerFile;
        if (!file.empty()) {
            std::string image;
            if (LoadBootloaderImage(run, static_cast<uint32_t>(info.OptStart), file, &image)) return 1;
            uint16_t value = 0xFFFF;
            const bool maker = p.userBcl.empty();
            if (maker) {
                // The identity fields lie up to byte 0x168 of the image.
                if (image.size() < 0x169) return run.Fail(37, {file});
                auto* u = reinterpret_cast<unsigned char*>(image.data());
                uint16_t w = plat::GetU16LE(u + 0x116);
                value = w;
                // A word with its high byte set carries the bootloader's version there: the low byte
                // takes the option value. (The word 0x0123 with option value 5 gives 0x0105.)
                if (w > 0xFF) {
                    value = static_cast<uint16_t>((w & 0xFF00) | p.bootloaderOption);
                    plat::PutU16LE(u + 0x15C, static_cast<uint16_t>((plat::GetU16LE(u + 0x15C) & 0xFFF0) |
                                                                    p.bootloaderOption));
                }
                if (p.idMode == 0) {
                    plat::PutU16LE(u + 0x112, p.vendorId);
                    plat::PutU16LE(u + 0x114, p.productId);
                }
                u[0x165] = static_cast<unsigned char>(p.usagePage & 0xFF);
                u[0x166] = static_cast<unsigned char>(p.usagePage >> 8);
                u[0x168] = static_cast<unsigned char>(p.usage & 0xFF);
            }
            rec.Comment(18,
                        std::string{static_cast<char>(BootloaderCode(p.bootloaderKind, p.bootloaderWords)),
                                    static_cast<char>(isp.lockAddress), static_cast<char>(isp.lockMask)} +
                            U16(value));
            if (info.BinSize < static_cast<int64_t>(t.codeSize) + 2 * static_cast<int64_t>(p.bootloaderWords))
                return run.Fail(38, {});
            t.code = image + t.code;
            t.codeSize += static_cast<int32_t>(image.size());
            if (maker) {
                rec.Comment(24, std::string(1, static_cast<char>(p.idMode)) + U16(p.vendorId) +
                                    U16(p.productId) + std::string(1, '\0'));
            } else {
                std::string name = p.userBcl.substr(0, 255);
                rec.Comment(21, U16(ByteSum16(image)) + std::string(1, static_cast<char>(name.size())) +
                                    name + std::string(1, '\0'));
            }
        }
    }
    const bool cdb = p.cdbWords > 0;
    if (int r = AppendCdb(run, t)) return r;
    if (static_cast<size_t>(std::max(info.OptSize, 0)) != o.optionBytes.size())
        return run.Fail(
            27, {27, option, static_cast<int32_t>(o.optionBytes.size()), "mcuinfo.enc", info.OptSize});
    uint64_t total =
        cdb ? static_cast<uint64_t>(t.codeSize) : static_cast<uint64_t>(std::max(info.BinSize, 0));
    if (int r = ProgramRecords(run, rec, info, t.code, total, out)) return r;
    if (!o.optionBytes.empty()) {
        std::string bytes = o.optionBytes;
        ApplyIo2Items(&bytes, t.chip, run.ownDir);
        if (!rec.Bin(static_cast<uint32_t>(info.OptStart), bytes)) return run.Fail(6, {out});
    }
    if (!third.empty())
        if (int r = MemoryRecord(run, rec, third, o.memorySize, o.memoryAddress, out)) return r;
    rec.Comment(2, U16(o.cfgVersion));
    if (int r = SmartRecords(run, rec)) return r;
    return Commit(run, rec, out);
}

int WritePndFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third, const std::string& fourth) {
    TaskImage t;
    OptInfo o;
    if (int r = ReadBoth(run, task, option, &t, &o)) return r;
    bool useModule = false;
    std::string modulePath;
    if (int r = DecideModule(run, o, t, &useModule, &modulePath)) return r;
    if (int r = CanCreate(run, out)) return r;
    OptionModule module;
    if (int r = LoadModule(run, useModule, modulePath, &module)) return r;

    RecordOut rec;
    OIDINFO info;
    if (int r = ChipHead(run, rec, &info)) return r;
    HeadComments(run, rec, t, {false});
    if (int r = ProgramRecords(run, rec, info, t.code, static_cast<uint64_t>(std::max(info.BinSize, 0)), out))
        return r;
    if (int r = OptionRecord(run, rec, o, t, info, module, out)) return r;
    rec.Comment(2, U16(o.cfgVersion));
    if (!third.empty())
        if (int r = VoiceRecords(run, rec, o, third, out)) return r;
    if (!fourth.empty()) {
        std::vector<std::string> names = SplitFourthInput(fourth);
        for (const std::string& name : names) {
            if (name.empty()) continue;
            bool memory = plat::ToLowerAscii(name).find(".mem") != std::string::npos;
            std::string data;
            if (int r = ReadDataFile(run, name, memory ? o.memorySize : o.extraSize, DataKind::Memory, true,
                                     &data))
                return r;
            if (!ChunkRecords(rec, memory ? o.memoryAddress : o.extraAddress, data))
                return run.Fail(6, {out});
        }
    }
    return Commit(run, rec, out);
}

} // namespace imagegen
