/*
 * Looks after what a build leaves on disk: it creates the work folder at first use, records
 * temporary files, and deletes both, along with the outputs when asked. It also appends records to
 * the finished program file: the Stamp methods build a payload, MakeStampRecord frames it, and
 * AppendStamp writes it to the end of the file that ProgramFileExtension selects. m_strWorkFolder
 * is shared state, and an empty value means that no folder is in use. The free functions parse
 * table numbers, compare file times and look up lock ranges.
 */
#include "builddriver/builder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "builddriver/chipservices.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/partiallock.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

// A null project or chip falls back to the host's current one. The host is held by pointer and
// must outlive the builder.
CBuilder::CBuilder(BuildHost& host, project::CQXIdeProject* project, chipinfo::CChipInfo* chip)
    : host_(&host), project_(project ? project : host.CurrentProject()), chip_(chip ? chip : &host.Chip()) {}

// Gives up the work folder only; the files listed in m_tempFiles are deleted by Clean.
CBuilder::~CBuilder() {
    if (!m_strWorkFolder.empty()) DeleteFolderFiles(m_strWorkFolder);
}

void CBuilder::Clean(bool all) {
    for (const std::string& f : m_tempFiles) DeleteFileForce(f);
    if (!m_strWorkFolder.empty()) {
        DeleteFolderFiles(m_strWorkFolder);
        // Clearing the name makes the next WorkFolder call create a new folder instead of reusing
        // the one given up here.
        m_strWorkFolder.clear();
    }
    if (!all) return;
    // The tools spell some of these in lower case (imagegen writes ".bin"): every spelling of the
    // name is the one output file, as it is where names know no case.
    for (const char* ext : {"TSK", "COD", "OTP", "MAK", "LST", "CV", "DBG", "BIN", "BOT", "MAP"}) {
        const std::string path = Project().GetOutputFilePath(ext);
        DeleteFileForce(path);
        const std::string name = plat::FileNameOf(path);
        // With an error code, a folder that cannot be opened gives an empty range, so the loop is
        // skipped rather than ended by an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(plat::DirOf(path), ec))
            if (plat::IEquals(e.path().filename().string(), name)) DeleteFileForce(e.path().string());
    }
}

// Created at first use. If the name is still empty after an attempt, the next call tries again,
// and WorkFilePath passes the failure on as an empty path.
const std::string& CBuilder::WorkFolder() {
    if (m_strWorkFolder.empty()) {
        // Inside the process's own temporary folder when there is one: what a killed build leaves
        // goes with it.
        std::string parent = plat::ProcessTempDirectory();
        if (parent.empty()) chipinfo::GetTempDirectory(parent);
        m_strWorkFolder = plat::CreateTempDirectory("build-", parent);
    }
    return m_strWorkFolder;
}

std::string CBuilder::WorkFilePath(const std::string& name) {
    const std::string& folder = WorkFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

// A download-only request makes no new output, so the existing file has to stay.
void CBuilder::DeleteOutputBeforeBuild(const std::string& path) const {
    if (!m_request.asked.DownloadOnly()) DeleteFileForce(path);
}

// The order of the tests matters: a nonzero m_nFlashValue2 wins over the rest, and "MTP" is left
// for a chip that is OTP-only and has m_nEepromKind 0.
std::string CBuilder::ProgramFileExtension() const {
    if (Chip().m_nFlashValue2 != 0) return "PND";
    if (!Chip().m_bOtpOnly || Chip().m_nEepromKind != 0) return "OTP";
    return "MTP";
}

// The length counts the payload plus the checksum byte, and the checksum brings the sum of all
// record bytes to 0 modulo 256. Payload 00 11 00 gives 88 04 00 00 11 00, which sums to 0x9D, so
// the last byte is 0x63.
std::string MakeStampRecord(std::string_view payload) {
    std::string r;
    plat::AppendU8(r, 0x88);
    plat::AppendU16LE(r, static_cast<uint16_t>(payload.size() + 1));
    r += payload;
    uint8_t sum = 0;
    for (unsigned char c : r) sum = static_cast<uint8_t>(sum + c);
    plat::AppendU8(r, static_cast<uint8_t>(-sum));
    return r;
}

int CBuilder::AppendStamp(const std::string& record) {
    std::string path = Project().GetOutputFilePath(ProgramFileExtension());
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // No program file means there is nothing to stamp, which counts as success; the file is
        // never created here.
        if (errno == ENOENT) return 1;
        project::IdeMessageBox(path + ": " + std::strerror(errno), 0);
        return 0;
    }
    bool ok = ::lseek(fd, 0, SEEK_END) >= 0 && plat::WriteAll(fd, record);
    // errno is saved at once because close can overwrite it, and the message must name the first
    // failure.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        project::IdeMessageBox(path + ": " + std::strerror(err), 0);
        return 0;
    }
    return 1;
}

int CBuilder::StampPartialLockRange(const std::string& chip, const std::string& library) {
    uint16_t first = 0, second = 0;  // no entry: the range is written as 0, 0
    GetPartialLockMemInfo(Host().ToolsFolder(), chip, library, &first, &second);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    std::string p("\0\x0F\0", 3);
    plat::AppendU32LE(p, first);
    plat::AppendU32LE(p, second);
    return AppendStamp(MakeStampRecord(p));
}

// Stores one byte per UTF-16 unit, keeping the low eight bits: "AB" gives the payload 00 10 02 41
// 42. Text of 256 units or more returns 0 and writes nothing.
int CBuilder::StampText(const std::string& text) {
    std::u16string u = plat::Utf8ToUtf16(text);
    if (u.size() >= 256) return 0;  // the length byte cannot count it
    std::string p("\0\x10", 2);
    plat::AppendU8(p, static_cast<uint8_t>(u.size()));
    for (char16_t c : u) plat::AppendU8(p, static_cast<uint8_t>(c & 0xFF));
    return AppendStamp(MakeStampRecord(p));
}

int CBuilder::StampMarker() { return AppendStamp(MakeStampRecord(std::string("\0\x11\0", 3))); }

int CBuilder::StampIspType() {
    std::string p("\0\x1A", 2);
    plat::AppendU8(p, static_cast<uint8_t>(Project().m_nEmulatedISPType & 0xFF));
    return AppendStamp(MakeStampRecord(p));
}

int CBuilder::StampUnbondedResult(int value, const std::string& text) {
    std::string p("\0\x1D", 2);
    plat::AppendU8(p, static_cast<uint8_t>(value & 0xFF));
    plat::AppendU8(p, 0);
    p += text;
    // The checksum is counted too, so payload and checksum together must fit the 16-bit length
    // field.
    if (p.size() + 1 > 0xFFFF) return 0;
    return AppendStamp(MakeStampRecord(p));
}

// Returns 0 without any output when the module or its function is missing, or when neither a
// program file nor emulation mode applies. The COD file is the last choice, and it alone passes 1
// as the first argument.
int CBuilder::ShowChecksums() {
    plat::Module digest;
    plat::LoadOptions where;
    where.ownDir = Host().ToolsFolder();
    if (!digest.Load("optdigest.dll", where)) return 0;
    auto getCheckSum = digest.Symbol<int (*)(int, const char*, const char*, char*)>("GetCheckSum");
    if (!getCheckSum) return 0;
    std::string path;
    bool cod = false;
    if (Chip().m_nFlashValue2 != 0) {
        path = Project().GetOutputFilePath("PND");
    } else if (Project().m_bOtpFile == 1) {
        path = Project().GetOutputFilePath(Chip().m_nEepromKind == 0 ? "MTP" : "OTP");
    } else {
        if (!Host().EmulationMode()) return 0;
        path = Project().GetOutputFilePath("COD");
        cod = true;
    }
    char buf[1024] = {};
    getCheckSum(cod ? 1 : 0, path.c_str(), Chip().m_sMcuName.c_str(), buf);
    buf[sizeof buf - 1] = '\0';
    SendBuildOutputLine(Host(), buf);
    return 1;
}

// The list receives the name without the extension, while the caller gets the name with it. A
// caller that wants the extended file cleaned up has to record it as well, as PrepareLinkerArgs
// does.
int MakeBuilderTempFile(const char* ext, std::string* name, CBuilder* builder, std::string_view prefix) {
    MakeTempFileName(name, prefix);
    if (name->empty()) return 0;
    builder->m_tempFiles.push_back(*name);
    if (ext) *name += std::string(".") + ext;
    return 1;
}

// Empty names and a missing output count as outdated, but a missing input does not. Equal times,
// compared down to nanoseconds, return false.
bool IsFileNewerThan(const std::string& input, const std::string& output) {
    if (input.empty() || output.empty()) return true;
    struct stat si{}, so{};
    if (::stat(input.c_str(), &si) != 0) return false;
    if (::stat(output.c_str(), &so) != 0) return true;
    if (si.st_mtim.tv_sec != so.st_mtim.tv_sec) return si.st_mtim.tv_sec > so.st_mtim.tv_sec;
    return si.st_mtim.tv_nsec > so.st_mtim.tv_nsec;
}

// An "h" anywhere in the text selects base 16, and reading stops at the first character that is no
// digit of the base. "1F00h" gives 0x1F00, "100" gives 100, and "1F" without the "h" gives 1.
uint32_t ParseNumberH(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    text.remove_prefix(i);
    if (text.find_first_of("hH") != std::string_view::npos) {
        uint32_t v = 0;
        for (char c : text) {
            int d = plat::HexDigitValue(c);
            if (d < 0) break;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return v;
    }
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return v;
}

// The first record whose library name matches, ignoring case, decides. On a 0 return both outputs
// keep the caller's values, which StampPartialLockRange relies on for its zeros.
int GetPartialLockMemInfo(const std::string& toolsFolder, const std::string& chip, const std::string& library,
                          uint16_t* first, uint16_t* second) {
    chipinfo::CPartialLockMcuInfo table(toolsFolder);
    const auto* records = table.Find(chip);
    if (!records) return 0;
    for (const auto& r : *records) {
        if (!plat::IEquals(r.GetLibName(), library)) continue;
        std::string_view rom = r.m_sRom;
        size_t c1 = rom.find(',');
        *first = static_cast<uint16_t>(ParseNumberH(rom.substr(0, c1)));
        uint16_t s = 0;
        if (c1 != std::string_view::npos) {
            size_t c2 = rom.find(',', c1 + 1);
            // The second number is read only when another comma closes it: "100h,1FFh,x" gives
            // 0x100 and 0x1FF, while "100h,1FFh" gives 0x100 and 0.
            if (c2 != std::string_view::npos) s = static_cast<uint16_t>(ParseNumberH(rom.substr(c1 + 1, c2 - c1 - 1)));
        }
        *second = s;
        return 1;
    }
    return 0;
}

bool ChipHasBootArea(const chipinfo::CChipInfo& chip) {
    return chip.m_bUseBootLoader != 0 && chip.m_wBootLoaderSize != 0;
}

} // namespace build
