// The project object: lifecycle, the names of its files, moving and relocating, save-as.
#include "project/project.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/projecthost.h"
#include "projectstrings.h"

namespace project {

// This starts at kProjectVersion but can be changed at run time. InitNewProject stamps m_wVersion
// from the constant, so a change here does not reach new projects.
uint16_t g_wProjectVersion = kProjectVersion;

CQXIdeProject::CQXIdeProject() : CQXIdeProject(DefaultHost()) {}

// The host is stored before Reset runs, because Reset asks Host() for the tools folder.
// m_bResetLibPlacement is set here alone: neither Reset nor CopyFrom touches it, so a clone starts
// with 1 as well.
CQXIdeProject::CQXIdeProject(ProjectHost& host) {
    m_pWorkspace = nullptr;
    m_pHost = &host;
    Reset();
    m_bResetLibPlacement = 1;
}

// Reset calls the host once more, so the host has to outlive each project made with it.
CQXIdeProject::~CQXIdeProject() { Reset(); }

// Puts the options back through InitNewProject, then clears what that method leaves alone: the
// modified and moved flags, the explicit file path, the folders and the partial lock.
void CQXIdeProject::Reset() {
    InitNewProject(Host().ToolsFolder());
    m_bModified = 0;
    m_bMoved = 0;
    m_bRelativeFolder = false;
    m_sProjectFilePath.clear();
    m_DocBook.clear();
    m_PrjFolder.clear();
    m_bPartialLock = 0;
    m_strPartialLockLib.clear();
}

void CQXIdeProject::InitNewProject(const std::string& folder) {
    m_sProjectDirectory = folder;
    m_sProjectName.clear();
    // While this is set, GetFilePath returns an empty string and the project tree does not show
    // the project. SetProjectPath clears it.
    m_bDefault = 1;
    m_listOfSources.clear();
    m_sOutputDir.clear();
    m_bUseBootLoader = 0;
    m_nBootLoaderMode = 0;
    m_sTargetChip.clear();
    m_nBuildMode = 0;
    m_bListFile = 1;
    m_bGenDisassembly = 1;
    m_bMapFile = 1;
    m_bStandAlone = 0;
    m_bCodFile = 0;
    m_bOtpFile = 0;
    m_bEnterDebugModeAfterBuild = 1;
    m_dwOID = 0;
    m_listOfSymDef.clear();
    m_wFIFOSize = 0;
    m_byteBLID = 0;
    m_strUserBCLPath.clear();
    m_bUseVarnelID = 1;
    m_wCustomVID = 0;
    m_wCustomPID = 0;
    m_bCustomUsage = 0;
    m_wUsagePage = 0xFF00;
    m_wUsage = 0x0020;
    m_nEmulatedISPType = -1;
    m_listOfLib.clear();
    m_bIdCode_CheckBox = 0;
    m_sIdCode_Edit.clear();
    m_strEntryFun.clear();
    m_bParseEntryFun = 0;
    m_bPinforge = 0;
    m_strGUID.clear();
    m_strMCUPackage.clear();
    m_nVersion = 0;
    m_nCodeType = 1;
    m_bHaveUnpinned = 0;
    m_wVersion = kProjectVersion;
    m_bCheckPin = 1;
    m_nPrintfType = 0;
    m_CompilerFlagString.clear();
    m_LinkFlagString.clear();
    m_AssemblerFlagString.clear();
    m_listOfSecAddr.clear();
    m_pDebugRecords->Reset();
    m_bDetectStackOverflow = 1;
    m_nSteppingCmd = 0;
    m_bTraceFields = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    m_bDisplayVariableValue = 1;
    m_bDisplayHexValue = 0;
    m_bDisplayHexValueReg = 0;
    m_bDownLoadEEPROM = 0;
    m_bRunToMainAfterBuild = 1;
    m_bDownLoadVoice = 0;
    m_bIgnoreChangeWhenDebugging = 0;
    m_RamMonList.resize(4);  // the first four keep their values
    m_listRamMonVar.clear();
    m_CurLibType = -1;
    m_nCrossToolVendor = 2;
    m_dwIDCompiler = 0;
}

// The fields are listed by hand, so a new member has to be added here as well as in
// InitNewProject. m_sProjectFilePath is not copied: a fresh clone that is not a default project
// gets its path from directory and name.
void CQXIdeProject::CopyFrom(const CQXIdeProject& o) {
    // Both pointers are copied as they are, so the two projects then refer to the same workspace
    // and host.
    m_pWorkspace = o.m_pWorkspace;
    m_pHost = o.m_pHost;
    m_bCodFile = o.m_bCodFile;
    m_bUseBootLoader = o.m_bUseBootLoader;
    m_nBootLoaderMode = o.m_nBootLoaderMode;
    m_bDefault = o.m_bDefault;
    m_bDetectStackOverflow = o.m_bDetectStackOverflow;
    m_bDisplayHexValue = o.m_bDisplayHexValue;
    m_bDisplayHexValueReg = o.m_bDisplayHexValueReg;
    m_bDisplayVariableValue = o.m_bDisplayVariableValue;
    m_bEnterDebugModeAfterBuild = o.m_bEnterDebugModeAfterBuild;
    m_bListFile = o.m_bListFile;
    m_bGenDisassembly = o.m_bGenDisassembly;
    m_bMapFile = o.m_bMapFile;
    m_bModified = o.m_bModified;
    m_bOtpFile = o.m_bOtpFile;
    m_bMoved = o.m_bMoved;
    m_bRelativeFolder = o.m_bRelativeFolder;
    m_bStandAlone = o.m_bStandAlone;
    m_bTraceFields = o.m_bTraceFields;
    m_dwOID = o.m_dwOID;
    m_wFIFOSize = o.m_wFIFOSize;
    m_byteBLID = o.m_byteBLID;
    m_strUserBCLPath = o.m_strUserBCLPath;
    m_bUseVarnelID = o.m_bUseVarnelID;
    m_wCustomVID = o.m_wCustomVID;
    m_wCustomPID = o.m_wCustomPID;
    m_nEmulatedISPType = o.m_nEmulatedISPType;
    m_bIdCode_CheckBox = o.m_bIdCode_CheckBox;
    m_sIdCode_Edit = o.m_sIdCode_Edit;
    m_strEntryFun = o.m_strEntryFun;
    m_bParseEntryFun = o.m_bParseEntryFun;
    m_strGUID = o.m_strGUID;
    m_bPinforge = o.m_bPinforge;
    m_CompilerFlagString = o.m_CompilerFlagString;
    m_LinkFlagString = o.m_LinkFlagString;
    m_AssemblerFlagString = o.m_AssemblerFlagString;
    m_bDownLoadEEPROM = o.m_bDownLoadEEPROM;
    m_bDownLoadVoice = o.m_bDownLoadVoice;
    m_bIgnoreChangeWhenDebugging = o.m_bIgnoreChangeWhenDebugging;
    m_bRunToMainAfterBuild = o.m_bRunToMainAfterBuild;
    m_CurLibType = o.m_CurLibType;
    m_bPartialLock = o.m_bPartialLock;
    m_strPartialLockLib = o.m_strPartialLockLib;
    m_bCustomUsage = o.m_bCustomUsage;
    m_wUsagePage = o.m_wUsagePage;
    m_wUsage = o.m_wUsage;
    m_strMCUPackage = o.m_strMCUPackage;
    m_nVersion = o.m_nVersion;
    m_nCodeType = o.m_nCodeType;
    m_bHaveUnpinned = o.m_bHaveUnpinned;
    m_bCheckPin = o.m_bCheckPin;
    m_nPrintfType = o.m_nPrintfType;
    m_nBuildMode = o.m_nBuildMode;
    m_nCrossToolVendor = o.m_nCrossToolVendor;
    m_dwIDCompiler = o.m_dwIDCompiler;
    m_nSteppingCmd = o.m_nSteppingCmd;
    m_sOutputDir = o.m_sOutputDir;
    m_sProjectDirectory = o.m_sProjectDirectory;
    m_sProjectName = o.m_sProjectName;
    m_sTargetChip = o.m_sTargetChip;
    m_listOfLib = o.m_listOfLib;
    m_listOfSecAddr = o.m_listOfSecAddr;
    m_listOfSources = o.m_listOfSources;
    m_listOfSymDef = o.m_listOfSymDef;
    m_listRamMonVar = o.m_listRamMonVar;
    m_listExternalFiles = o.m_listExternalFiles;
    m_listIncludeDir = o.m_listIncludeDir;
    m_listLibDir = o.m_listLibDir;
    m_DocBook = o.m_DocBook;
    m_SystemLibArr = o.m_SystemLibArr;
    // The contents are copied into this project's own records object; the pointer is not replaced,
    // so later changes to one project's records do not show in the other.
    m_pDebugRecords->CopyFrom(*o.m_pDebugRecords);
    m_RamMonList = o.m_RamMonList;
}

// The clone is allocated with new and handed over, so the caller has to delete it.
CQXIdeProject* CQXIdeProject::Clone(const CQXIdeProject& other) {
    auto* p = new CQXIdeProject(other.Host());
    p->CopyFrom(other);
    return p;
}

// --- paths ---

std::string JoinProjectPath(std::string_view folder, std::string_view name, std::string_view ext) {
    // The extension is given without its dot: "/p", "app" and "opt" make "/p/app.opt". Nothing is
    // normalised, so a folder that ends in a separator yields a double one.
    std::string r(folder);
    r += '/';
    r += name;
    r += '.';
    r += ext;
    return r;
}

// A default project has no path, an explicitly set path comes next, and otherwise the path is
// built from directory, name and the host's extension.
std::string CQXIdeProject::GetFilePath() const {
    if (m_bDefault) return {};
    if (!m_sProjectFilePath.empty()) return m_sProjectFilePath;
    return JoinProjectPath(m_sProjectDirectory, m_sProjectName, Host().ProjectFileExtension());
}

std::string CQXIdeProject::GetProjectFilePath(std::string_view ext) const {
    return JoinProjectPath(m_sProjectDirectory, m_sProjectName, ext);
}

// Uses m_sOutputDir as it stands; SetProjectPath is what turns a relative setting into a folder
// below the project.
std::string CQXIdeProject::GetOutputFilePath(std::string_view ext) const {
    return JoinProjectPath(m_sOutputDir, m_sProjectName, ext);
}

// Just the stem of the given file counts, not its folder, so two files with the same stem in
// different folders lead to the same path.
std::string CQXIdeProject::MakeSiblingPath(std::string_view ext, std::string_view file) const {
    return JoinProjectPath(m_sProjectDirectory, plat::StemOf(file), ext);
}

std::string CQXIdeProject::GetOutputPathFor(std::string_view ext, std::string_view file) const {
    return JoinProjectPath(m_sOutputDir, plat::StemOf(file), ext);
}

static bool IsSep(char c) { return c == '/' || c == '\\'; }

// The size test keeps a lone "/" whole: "/out//" becomes "/out", but the root does not become
// empty.
static void StripTrailingSeparators(std::string& s) {
    while (s.size() > 1 && IsSep(s.back())) s.pop_back();
}

// A path without a separator gives an empty string, and so does a file directly under the root,
// such as "/x".
std::string GetDirectoryPart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p));
}

// Returns 0 and leaves ext untouched when there is no dot. The dot is not part of the result, and
// a trailing dot gives 1 with an empty extension.
int GetFileExtension(std::string_view path, std::string* ext) {
    size_t p = path.rfind('.');
    if (p == std::string_view::npos) return 0;
    *ext = std::string(path.substr(p + 1));
    return 1;
}

// Matches the two paths character by character, with either kind of slash equal to the other and
// letter case significant. From base "/p/app", "/p/app/inc" becomes "./inc" and "/p/lib" becomes
// "../lib". Paths with nothing in common come back unchanged.
std::string MakeRelativePath(std::string_view base, std::string_view path) {
    std::string b(base), p(path);
    if (!b.empty() && IsSep(b.back())) b.pop_back();
    if (!p.empty() && IsSep(p.back())) p.pop_back();
    // The separator the result is written with: the base's own.
    char sep = '/';
    if (size_t s = b.find_first_of("/\\"); s != std::string::npos) sep = b[s];
    else if (size_t t = p.find_first_of("/\\"); t != std::string::npos) sep = p[t];
    size_t n = 0;
    while (n < b.size() && n < p.size() && (b[n] == p[n] || (IsSep(b[n]) && IsSep(p[n])))) ++n;
    // The match must end between names, not inside one. "/p/app" and "/p/apple" agree for six
    // characters, but the next one is 'l', so the path is returned as it was.
    bool boundary = (n == b.size() || IsSep(b[n])) && (n == p.size() || IsSep(p[n]));
    if (n == 0 || !(boundary || IsSep(b[n - 1]))) return std::string(path);
    std::string r;
    if (n == b.size()) {
        r = "." + p.substr(n);
    } else {
        size_t from = n;
        if (from < b.size() && IsSep(b[from])) ++from;
        // One step up for the first unmatched name of the base and one more for each separator
        // after it: base "/p/a/b/c" against "/p/x" leaves "a/b/c", so three steps and
        // "../../../x".
        size_t levels = 1;
        for (size_t i = from; i < b.size(); ++i) levels += IsSep(b[i]);
        for (size_t i = 0; i < levels; ++i) {
            r += "..";
            r += sep;
        }
        size_t rest = n;
        if (rest < p.size() && IsSep(p[rest])) ++rest;
        r += p.substr(rest);
    }
    // When the path is a parent of the base, nothing follows the last step: "/p/app" seen from
    // "/p/app/x" gives "../", which is cut to "..".
    if (r.size() > 1 && IsSep(r.back())) r.pop_back();
    return r;
}

void MakeListRelative(std::string_view base, StringList& list) {
    for (std::string& s : list) s = MakeRelativePath(base, s);
}

// A failed stat gives -1, so callers test for a value of at least 0 to learn both that the file
// exists and when it changed.
static int64_t FileTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

// Takes the path of the project file and makes its folder the project's. Sources are moved over
// first, while m_sProjectDirectory still holds the old folder for the comparison.
void CQXIdeProject::SetProjectPath(const std::string& path) {
    std::string folder = plat::DirOf(path);
    if (!plat::IEquals(folder, m_sProjectDirectory)) MoveSourcesToFolder(folder);
    m_sProjectDirectory = folder;
    std::string out = m_sOutputDir.empty() || m_sOutputDir == "." ? folder : plat::CombinePath(folder, m_sOutputDir);
    StripTrailingSeparators(out);
    m_sOutputDir = out;
    if (!plat::DirectoryExists(m_sOutputDir)) {
        // mkdir makes one level. ENOENT means that the parent is missing, and output then goes to
        // the project folder itself; after other errors the chosen folder is kept.
        if (::mkdir(m_sOutputDir.c_str(), 0755) != 0 && errno == ENOENT) m_sOutputDir = m_sProjectDirectory;
    }
    // A name that is already set wins over the one in the path.
    if (m_sProjectName.empty()) m_sProjectName = plat::StemOf(path);
    m_bDefault = 0;
}

static void ReportMissing(const std::string& missing) {
    if (missing.empty()) return;
    IdeMessageBox(kProjectStrings.Format(IDS_FILES_NOT_FOUND, {missing}), plat::MB_OK | plat::MB_ICONINFORMATION);
}

// Rewrites the paths in the list and moves nothing on disk. A missing file is reported but stays
// listed, unlike in Relocate. m_bMoved is set even for an empty list, and Relocate reads it later.
void CQXIdeProject::MoveSourcesToFolder(const std::string& folder) {
    std::string missing;
    for (PRJSOURCEFILE& s : m_listOfSources) {
        std::string name = plat::FileNameOf(s.path);
        s.path = folder + "/" + name;
        if (!plat::FileExists(s.path)) missing += name + "\n";
    }
    ReportMissing(missing);
    m_bMoved = 1;
}

// Looks for each source at its stored path combined with the new folder, then by bare file name
// directly in that folder. A source found in neither place is dropped from the list and reported.
void CQXIdeProject::Relocate(const std::string& folder) {
    std::string old = m_sProjectDirectory;
    m_sProjectDirectory = folder;
    std::string missing;
    // The loop has no step of its own: each branch either advances the iterator or takes the one
    // erase returns.
    for (auto it = m_listOfSources.begin(); it != m_listOfSources.end();) {
        it->path = plat::CombinePath(folder, it->path);
        if (int64_t t = FileTime(it->path); t >= 0) {
            it->time = t;
            ++it;
            continue;
        }
        std::string second = folder + "/" + plat::FileNameOf(it->path);
        // From here on the list differs from what was stored, by a new path or a dropped entry, so
        // the project needs saving.
        m_bModified = 1;
        if (int64_t t = FileTime(second); t >= 0) {
            it->path = second;
            it->time = t;
            ++it;
        } else {
            missing += second + "\n";
            it = m_listOfSources.erase(it);
        }
    }
    ReportMissing(missing);
    // The directory lists are made relative to the old folder, which is why it was kept before
    // m_sProjectDirectory changed.
    if (m_bMoved) {
        MakeListRelative(old, m_listIncludeDir);
        MakeListRelative(old, m_listLibDir);
    }
}

// --- saving ---

void CQXIdeProject::WriteBinaryFile(const std::string& path) {
    // The whole project is serialized in memory first, so an exception from Serialize leaves the
    // file on disk untouched.
    plat::ArchiveWriter ar;
    Serialize(ar);
    if (!plat::WriteFileAtomic(path, ar.data())) throw store::ArchiveError(store::kArchiveGeneric);
}

// A null path saves under the current one. Returns 0 after a failed binary write, without trying
// the XML, and otherwise the result of SaveXml.
int CQXIdeProject::SaveAs(const std::string* path) {
    if (path) m_sProjectFilePath = *path;
    // Declared outside the try block so that the error message can name the file.
    std::string binary;
    try {
        if (WindowHost* w = Host().Windows()) m_WorkSpace.CaptureState(*w, GetFilePath());
        if (Host().OwnBrand()) {
            binary = GetFilePath();
            std::string ext;
            // The binary form takes the project's path less its last character: with extension
            // "abcd", "app.abcd" is written as "app.abc". Under a different extension the path is
            // used whole.
            if (GetFileExtension(binary, &ext) && plat::IEquals(ext, Host().ProjectFileExtension())) binary.pop_back();
            // A default project has an empty path; it fails here and is reported like a write
            // error.
            if (binary.empty()) throw store::ArchiveError(store::kArchiveGeneric);
            WriteBinaryFile(binary);
        }
    } catch (const store::ArchiveError&) {
        IdeMessageBox(FileErrorText(binary, true), plat::MB_OK | plat::MB_ICONERROR);
        return 0;
    }
    return SaveXml();
}

} // namespace project
