// The IDE's project: the target chip, folders and names, every build, download and debug switch,
// the tool flags, the file lists, RAM monitors, the saved window states and the debugger's records
// (breakpoints, trace settings, watch lists); stored as the XML project file (".pjtx") and the
// binary project file (".pjt", older versions and the ".prj" export included).
//
// Paths are joined with '/'; paths read from files may use either separator.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "debugger/projectrecords.h"
#include "platform/archive.h"
#include "project/projecthost.h"
#include "project/windowstate.h"
#include "store/archiveio.h"

namespace project {

class CProjectWorkspace;

using StringList = std::vector<std::string>;

struct PRJSOURCEFILE {
    std::string path;       // absolute in memory
    int32_t Attribute = 0;  // 1: excluded from the build
    int64_t time = 0;       // recorded last-write time in seconds; 0 until recorded
    int32_t StartAddr = -1;
    int32_t EndAddr = -1;
    bool operator==(const PRJSOURCEFILE&) const = default;
};

struct LibFile {
    std::string path;
    int32_t StartAddr = -1;
    int32_t EndAddr = -1;
    bool operator==(const LibFile&) const = default;
};

struct PRJFOLDER {
    std::string Path;    // levels separated by backslashes
    std::string Filter;  // patterns, each followed by ';'
    bool operator==(const PRJFOLDER&) const = default;
};

struct DOCUMENTBOOK {
    std::string Title;
    std::string Path;
    bool operator==(const DOCUMENTBOOK&) const = default;
};

using SourceList = std::list<PRJSOURCEFILE>;
using LibList = std::list<LibFile>;

// The version of the project file most recently read or written.
extern uint16_t g_wProjectVersion;
inline constexpr uint16_t kProjectVersion = 22;

class CQXIdeProject {
public:
    struct _RAMMONITOR {
        int32_t AddrFrom = -1;
        int32_t AddrTo = -1;
        int32_t bEnable = 0;
        int32_t reserved = 0;
        void* window = nullptr;  // the monitor window while open; never stored
        bool operator==(const _RAMMONITOR&) const = default;
    };

    // A project answers to the host it is given (the default one when none).
    CQXIdeProject();
    explicit CQXIdeProject(ProjectHost& host);
    ~CQXIdeProject();
    CQXIdeProject(const CQXIdeProject&) = delete;
    CQXIdeProject& operator=(const CQXIdeProject&) = delete;

    ProjectHost& Host() const { return *m_pHost; }
    // Another host from now on (the workspace moves its projects with its own).
    void SetHost(ProjectHost& host) { m_pHost = &host; }

    // --- lifecycle ---
    void Reset();
    void InitNewProject(const std::string& folder);
    void CopyFrom(const CQXIdeProject& other);
    static CQXIdeProject* Clone(const CQXIdeProject& other);

    // --- paths ---
    std::string GetFilePath() const;
    std::string GetProjectFilePath(std::string_view ext) const;
    std::string GetOutputFilePath(std::string_view ext) const;
    std::string MakeSiblingPath(std::string_view ext, std::string_view file) const;
    std::string GetOutputPathFor(std::string_view ext, std::string_view file) const;
    void SetProjectPath(const std::string& path);
    void MoveSourcesToFolder(const std::string& folder);
    void Relocate(const std::string& folder);

    // --- saving ---
    int SaveAs(const std::string* path);
    // Writes the binary form to the file (atomically); raises store::ArchiveError on failure.
    void WriteBinaryFile(const std::string& path);

    // --- binary form ---
    void Serialize(plat::ArchiveWriter& ar);
    // Reads a binary project file's bytes; `filePath` is the file they came from. Raises
    // store::ArchiveError.
    void Serialize(std::string_view bytes, const std::string& filePath);
    void ReadOldProject(store::ArchiveIn& ar);
    int WriteV6Project(plat::ArchiveWriter& ar);
    int SaveBinaryCopy();

    // --- XML form ---
    int SaveXml();
    int WriteXml(pugi::xml_node element);
    int ReadXml(pugi::xml_node element);
    // 1 read (a damaged part said in a message and read as far as it goes); 0 not an XML
    // project file.
    int OpenXml(const std::string& path);

    // --- file lists and build bookkeeping ---
    int AddSourceFile(const std::string& path);
    int RemoveSourceFile(const std::string& path);
    int FindSourceFile(const std::string& path, SourceList::iterator* pos, bool alsoExternal);
    int IsAcceptedSourceType(const std::string& path) const;
    int HasBuildableSources() const;
    int HasCSource() const;
    int HasCdSource() const;
    int AddExternalFile(const std::string& path);
    void ReplaceExternalFiles(const SourceList& list);
    void StatAllFiles();
    void UpdateFileTimes();
    int GetRecordedFileTime(const std::string& path, int64_t* time) const;
    int ExternalFilesChanged() const;
    int IsFileOutdated(const std::string& path) const;
    int IsNewerThanAllFiles(const std::string& path) const;
    void SetAllAddressRanges(int32_t start, int32_t end);
    int SetSourceAddressRange(const std::string& fileName, int32_t start, int32_t end);
    PRJFOLDER* FindFolder(const std::string& path);
    int RenameFolder(const std::string& path, const std::string& name, std::string* newPath);
    int AddFolderFilter(const std::string& path, const std::string& pattern);
    int RemoveFolderFilter(const std::string& path, const std::string& pattern);
    void RemoveFolderTree(const std::string& path);
    int AddRamMonitor(int32_t from, int32_t to, int32_t enable, int32_t reserved, void* window);
    StringList GetIncludeDirsForSave() const;
    void ExpandIncludeDirs();
    StringList GetLibDirsForSave() const;
    void ExpandLibDirs();

    // --- system libraries and start-up files ---
    void SelectSystemLibraries();
    void UpdateLibraryList();
    void FillSystemLibraryList(const std::vector<std::string>& names, LibList& list);
    void ApplyBootLoaderLibraries(bool add, const StringList& names);
    void SwitchTabrdLibrary(bool tabrd);
    void UpdateStartupFile();
    int CollectStartupSources(std::string out[2]) const;
    void OfferStartupFileUpdates();

    // --- upkeep ---
    int UpdateUnbondedInit();
    // Names ended by NUL each, the list ended by an empty name.
    void AddFileList(const char* names, bool firstOnly);

    // --- the debugger's records: breakpoints, trace settings, watch lists ---
    debugger::ProjectRecords& DebugRecords() { return *m_pDebugRecords; }
    const debugger::ProjectRecords& DebugRecords() const { return *m_pDebugRecords; }

    // --- members, in declaration order ---
    std::list<DOCUMENTBOOK> m_DocBook;
    std::list<PRJFOLDER> m_PrjFolder;
    CProjectWorkspace* m_pWorkspace = nullptr;
    ProjectHost* m_pHost = nullptr;
    std::string m_sProjectDirectory;
    std::string m_sProjectName;
    std::string m_sProjectFilePath;
    int32_t m_bDefault = 1;
    SourceList m_listOfSources;
    SourceList m_listExternalFiles;
    std::string m_sOutputDir;
    int32_t m_bUseBootLoader = 0;
    int32_t m_nBootLoaderMode = 0;
    std::string m_sTargetChip;
    uint16_t m_nBuildMode = 0;
    uint16_t m_bListFile = 1;
    int32_t m_bGenDisassembly = 1;
    int32_t m_bMapFile = 1;
    int32_t m_bStandAlone = 0;
    int32_t m_bCodFile = 0;
    int32_t m_bOtpFile = 0;
    int32_t m_bEnterDebugModeAfterBuild = 1;
    uint32_t m_dwOID = 0;
    StringList m_listOfSymDef;
    uint16_t m_wFIFOSize = 0;
    uint8_t m_byteBLID = 0;
    std::string m_strUserBCLPath;
    int32_t m_bUseVarnelID = 1;
    uint16_t m_wCustomVID = 0;
    uint16_t m_wCustomPID = 0;
    int32_t m_bCustomUsage = 0;
    uint16_t m_wUsagePage = 0xFF00;
    uint16_t m_wUsage = 0x0020;
    int32_t m_nEmulatedISPType = -1;
    LibList m_listOfLib;
    int32_t m_bIdCode_CheckBox = 0;
    std::string m_sIdCode_Edit;
    std::string m_strEntryFun;
    int32_t m_bParseEntryFun = 0;
    int32_t m_bPinforge = 0;
    std::string m_strGUID;
    std::string m_strMCUPackage;
    int32_t m_nVersion = 0;
    int32_t m_nCodeType = 1;
    int32_t m_bHaveUnpinned = 0;
    uint16_t m_wVersion = kProjectVersion;
    int32_t m_bCheckPin = 1;
    int32_t m_nPrintfType = 0;
    int32_t m_bResetLibPlacement = 1;
    StringList m_listIncludeDir;
    StringList m_listLibDir;
    std::string m_CompilerFlagString;
    std::string m_LinkFlagString;
    std::string m_AssemblerFlagString;
    StringList m_listOfSecAddr;
    std::unique_ptr<debugger::ProjectRecords> m_pDebugRecords = debugger::NewProjectRecords();
    int32_t m_bDetectStackOverflow = 1;
    uint16_t m_nSteppingCmd = 0;
    std::array<uint16_t, 10> m_bTraceFields{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    int32_t m_bDisplayVariableValue = 1;
    int32_t m_bDisplayHexValue = 0;
    int32_t m_bDisplayHexValueReg = 0;
    int32_t m_bDownLoadEEPROM = 0;
    int32_t m_bRunToMainAfterBuild = 1;
    int32_t m_bDownLoadVoice = 0;
    int32_t m_bIgnoreChangeWhenDebugging = 0;
    std::vector<_RAMMONITOR> m_RamMonList;
    StringList m_listRamMonVar;
    std::array<LibList, 12> m_SystemLibArr;
    int32_t m_CurLibType = -1;
    CWorkSpace m_WorkSpace;
    int32_t m_bModified = 0;
    int32_t m_nCrossToolVendor = 2;
    uint32_t m_dwIDCompiler = 0;
    int32_t m_bMoved = 0;
    // The project file named its folder relative to itself ("."): written so again, so that a
    // folder moved or kept in version control keeps pointing at itself.
    bool m_bRelativeFolder = false;
    int32_t m_bPartialLock = 0;
    std::string m_strPartialLockLib;

private:
    void ReadCurrentLayout(store::ArchiveIn& ar);
};

// --- path helpers ---
std::string GetDirectoryPart(std::string_view path);
int GetFileExtension(std::string_view path, std::string* ext);
std::string MakeRelativePath(std::string_view base, std::string_view path);
void MakeListRelative(std::string_view base, StringList& list);
// "%s\\%s.%s" of folder, name and extension, joined with '/'.
std::string JoinProjectPath(std::string_view folder, std::string_view name, std::string_view ext);

LibList::iterator FindLibFile(LibList& list, std::string_view path, LibList::iterator start);

// The binary file's signature: the first five bytes of "QXPRJ" in UTF-16LE.
bool IsProjectFileSignature(std::string_view bytes);

// The XML list exchanges (direction 0 write, 1 read; other values do nothing and give 0).
int XmlDocBookListIo(std::list<DOCUMENTBOOK>& list, const char* name, pugi::xml_node parent, int direction);
int XmlFolderListIo(std::list<PRJFOLDER>& list, const char* name, pugi::xml_node parent, int direction);
int XmlSourceListIo(SourceList& list, const std::string& folder, const char* name, pugi::xml_node parent,
                    int direction);
int XmlStringListIo(StringList& list, const char* name, pugi::xml_node parent, int direction);
int XmlRamMonitorListIo(std::vector<CQXIdeProject::_RAMMONITOR>& list, const char* name, pugi::xml_node parent,
                        int direction);
int XmlLibFileListIo(LibList& list, const char* name, pugi::xml_node parent, int direction);
std::string IntToXmlText(int32_t v);

} // namespace project
