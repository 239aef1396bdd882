// The project copies of the printf library files.
#include "projectfeature/printffiles.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "builddriver/buildenv.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace shellapp {

namespace {

// These messages are the library's own fixed texts, not string-table entries.
constexpr const char kNoInstallPath[] = "找不到安裝路徑";
constexpr const char kNoMasterFolder[] = "安裝路徑中找不到資料夾 %s";
constexpr const char kCopyFailed[] = "複製檔案 %s 失敗";
constexpr const char kNewerFound[] = "偵測到比目前版本更新的檔案 %s，是否更新並取代？";

// The master folder's files, in the order the file system lists them; nullopt when it cannot
// be listed.
std::optional<std::vector<std::string>> MasterFiles(const std::string& folder) {
    // The error_code forms keep file system errors from throwing. A folder that cannot be opened
    // gives nullopt, whereas an error while stepping on ends the loop and returns the names found
    // so far. Subfolders are skipped.
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> out;
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().filename().string());
    return out;
}

// Compares the path as plain text, so callers must spell it as the project stores it; they build
// it as project directory, "/" and name.
bool IsMember(const project::CQXIdeProject& p, const std::string& path) {
    return std::any_of(p.m_listOfSources.begin(), p.m_listOfSources.end(),
                       [&](const project::PRJSOURCEFILE& s) { return s.path == path; });
}

// The source is read completely before anything is written, so a failed read leaves the target as
// it was.
bool CopyFile(const std::string& from, const std::string& to) {
    auto bytes = plat::ReadFileBytes(from);
    return bytes && plat::WriteFileAtomic(to, *bytes);
}

} // namespace

// The minor number counts only when the major numbers are equal: 2.0 is newer than 1.9, and 1.2 is
// not newer than 1.2.
bool IsNewerVersion(uint16_t major, uint16_t minor, uint16_t thanMajor, uint16_t thanMinor) {
    return major > thanMajor || (major == thanMajor && minor > thanMinor);
}

PrintfFiles::PrintfFiles(std::string folderText, std::string programDir)
    : folderText_(std::move(folderText)), programDir_(std::move(programDir)) {}

// Without a given program directory the executable's own is used. An empty result means that
// neither is known, and the callers stop on it.
std::string PrintfFiles::MasterFolder() const {
    std::string dir = programDir_.empty() ? plat::SelfExeDir() : programDir_;
    if (dir.empty()) return {};
    return plat::NormalizePath(plat::CombinePath(dir, plat::ToSlashes(folderText_)));
}

// Returns 0 when there is no usable project, no master folder or the copy fails, and
// OfferNewerPrintfFiles stops at that. The file joins the project only after it has been written,
// so a failed copy adds no member.
int PrintfFiles::CopyPrintfFileToProject(PrintfHost& host, const std::string& name) {
    project::CQXIdeProject* p = host.ActiveProject();
    if (!p || p->m_bDefault) return 0;
    std::string master = MasterFolder();
    if (master.empty()) {
        host.Tell(kNoInstallPath);
        return 0;
    }
    if (!plat::DirectoryExists(master)) {
        host.Tell(plat::StrPrintf(kNoMasterFolder, master.c_str()));
        return 0;
    }
    std::string from = master + "/" + name;
    // A name without a master file is nothing to copy and counts as success, so the caller goes on
    // with its next file.
    if (!plat::FileExists(from)) return 1;
    std::string to = p->m_sProjectDirectory + "/" + name;
    if (!CopyFile(from, to)) {
        host.Tell(plat::StrPrintf(kCopyFailed, from.c_str()));
        return 0;
    }
    host.AddProjectFile(to, false);
    return 1;
}

void PrintfFiles::AddRefreshedFileToProject(PrintfHost& host, const std::string& name) {
    project::CQXIdeProject* p = host.ActiveProject();
    if (!p || p->m_bDefault) return;
    std::string copy = p->m_sProjectDirectory + "/" + name;
    // Checking membership first keeps a file that was merely refreshed from being added twice.
    if (plat::FileExists(copy) && !IsMember(*p, copy)) host.AddProjectFile(copy, true);
}

// Goes through the master files, copies those the project folder lacks and asks before replacing
// older ones. A "no" from the user still ends in 1; 0 means that a precondition or a copy failed.
// A failure stops the loop, but files handled before it stay in place.
int PrintfFiles::OfferNewerPrintfFiles(PrintfHost& host) {
    project::CQXIdeProject* p = host.ActiveProject();
    std::string master = MasterFolder();
    if (!p || p->m_bDefault || master.empty()) return 0;
    auto files = MasterFiles(master);
    if (!files) return 0;
    for (const std::string& name : *files) {
        std::string copy = p->m_sProjectDirectory + "/" + name;
        if (!plat::FileExists(copy)) {
            if (!CopyPrintfFileToProject(host, name)) return 0;
            continue;
        }
        uint16_t cMajor = 0, cMinor = 0, mMajor = 0, mMinor = 0;
        // A copy without a readable version line counts as 0.0, so a master of 1.0 is offered. A
        // master without one has nothing to compare and is skipped.
        if (!build::ReadFileVersionLine(copy, &cMajor, &cMinor)) cMajor = cMinor = 0;
        if (!build::ReadFileVersionLine(master + "/" + name, &mMajor, &mMinor)) continue;
        if (!IsNewerVersion(mMajor, mMinor, cMajor, cMinor)) continue;
        if (!host.AskYesNo(plat::StrPrintf(kNewerFound, name.c_str()))) continue;
        if (!CopyFile(master + "/" + name, copy)) {
            host.Tell(plat::StrPrintf(kCopyFailed, name.c_str()));
            return 0;
        }
        AddRefreshedFileToProject(host, name);
    }
    return 1;
}

// Changes membership only for copies that exist in the project folder, and only where it differs
// from what is wanted, so a repeated call does nothing more. A master folder that cannot be listed
// counts as empty and still gives 1.
int PrintfFiles::SyncPrintfFileMembership(PrintfHost& host, bool add) {
    project::CQXIdeProject* p = host.ActiveProject();
    std::string master = MasterFolder();
    if (!p || p->m_bDefault || master.empty()) return 0;
    for (const std::string& name : MasterFiles(master).value_or(std::vector<std::string>{})) {
        std::string copy = p->m_sProjectDirectory + "/" + name;
        if (!plat::FileExists(copy)) continue;
        bool member = IsMember(*p, copy);
        if (add && !member) host.AddProjectFile(copy, false);
        if (!add && member) host.RemoveProjectFile(copy);
    }
    return 1;
}

namespace {

// The active project whose copies are brought up to date; a project of code type 2 uses no printf
// copies and is set to none.
project::CQXIdeProject* PrintfProject(PrintfHost& host) {
    project::CQXIdeProject* p = host.ActiveProject();
    if (!p || p->m_bDefault) return nullptr;
    if (p->m_nCodeType == 2) {
        p->m_nPrintfType = 0;
        return nullptr;
    }
    return p;
}

} // namespace

// A project of type 0 that already uses the copies moves to type 1 once the offer succeeds. For
// types 1 and 2, copies on disk are made members if the project was not using them; uses is taken
// before any offer, so it describes the project as it was opened.
void SyncPrintfCopiesOnOpen(PrintfFiles& files, PrintfHost& host) {
    project::CQXIdeProject* p = PrintfProject(host);
    if (!p) return;
    int uses = files.ProjectUsesPrintfFiles(host);
    if (uses == 1 && p->m_nPrintfType == 0 && files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 1;
    if (p->m_nPrintfType == 1 || p->m_nPrintfType == 2) {
        files.OfferNewerPrintfFiles(host);
        if (uses == 0) files.SyncPrintfFileMembership(host, true);
    }
}

void SyncPrintfCopiesOnActivate(PrintfFiles& files, PrintfHost& host) {
    project::CQXIdeProject* p = PrintfProject(host);
    if (!p) return;
    int present = files.ProjectUsesPrintfFiles(host);
    // Setting the type to 1 here does not lead to a second round of questions, because the next
    // condition wants present to be 0.
    if (present == 1 && p->m_nPrintfType == 0 && files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 1;
    // Unlike on opening, types 1 and 2 get the offer only when the copies are not in use, and
    // membership is brought in line only if the offer returned 1.
    if ((p->m_nPrintfType == 1 || p->m_nPrintfType == 2) && present == 0 && files.OfferNewerPrintfFiles(host))
        files.SyncPrintfFileMembership(host, true);
}

// Gives 1 when at least one copy is on disk and every copy on disk is a member. With only "a.c"
// there and a member the result is 1; if "b.c" is there too but not a member, it is 0. Master
// files without a copy do not count.
int PrintfFiles::ProjectUsesPrintfFiles(PrintfHost& host) {
    project::CQXIdeProject* p = host.ActiveProject();
    std::string master = MasterFolder();
    if (!p || p->m_bDefault || master.empty()) return 0;
    bool any = false;
    for (const std::string& name : MasterFiles(master).value_or(std::vector<std::string>{})) {
        std::string copy = p->m_sProjectDirectory + "/" + name;
        if (!plat::FileExists(copy)) continue;
        if (!IsMember(*p, copy)) return 0;
        any = true;
    }
    return any ? 1 : 0;
}

} // namespace shellapp
