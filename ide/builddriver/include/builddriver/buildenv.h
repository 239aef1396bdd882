// Helpers that the builders, the project code, the editor and the class view share: a tool chain's
// compiler defines, the suite's include and library folders of a project, the include arguments,
// header versions, unique temporary names, the long-line register, file and folder helpers, the
// kinds of source files and the system frequency of an option file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/buildhelpers.h"

namespace project {
class CQXIdeProject;
class ProjectHost;
}

namespace chipinfo {
class CChipInfo;
}

namespace build {

using StringList = std::vector<std::string>;

// --- compiler defines ---
// flags: bit 0 version define, bit 1 __PBP__, bit 2 Disable_Bit_Initial, bit 3 USE_LINEAR.
void AddStandardCompilerDefines(int32_t toolId, uint32_t romWords, std::string_view compilerSwitches,
                                uint32_t flags, StringList& list);
void RemoveVersionDefine(int32_t toolId, StringList& list);
void ApplyPrintfFloatDefine(int32_t printfKind, StringList& list);
void RemovePbpDefine(StringList& list);
void RemoveDisableBitInitialDefine(StringList& list);
void RemoveUseLinearDefine(StringList& list);

// --- folders ---
// The suite's header folder of the chain ("INCLUDE_V3" for chain 3, else "INCLUDE") and "LIB",
// in the host's installation folder.
std::string SuiteFolder(project::ProjectHost& host, std::string_view name);
// Makes the project's include list name the chain's header folder: the other chain's folder is
// replaced in place; a list holding neither gets it at `place` (the settings page's list, once the
// user has seen it, at its end, after their own folders). False when the folder was there already.
enum class IncludePlace { kAtHead, kAtEnd };
bool CollectIncludePaths(project::CQXIdeProject& project, int32_t toolId, IncludePlace place = IncludePlace::kAtHead);
bool CollectLibraryPaths(project::CQXIdeProject& project);
// -I "folder" per include folder, relative ones combined with the project folder.
void BuildIncludeDirArgs(const project::CQXIdeProject& project, std::string* text);
// ResolveIncludeV3Path, ReadIncFileVersion and ReadFileVersionLine: project/buildhelpers.h.
bool ParseVersionFromFileName(std::string_view name, std::string* text);

// --- temporary names ---
// A new empty file "<temp folder>/<prefix><32 hex digits>.tmp"; its name. Always gives a name
// unless the temporary folder cannot be written at all ("" then).
void MakeTempFileName(std::string* name, std::string_view prefix);
// The same in the system's temporary folder; false when no name could be made.
bool MakeGuidTempPath(std::string* buffer, std::string_view prefix);

// --- files and folders ---
void DeleteFileForce(const std::string& path);
int DeleteFolderFiles(const std::string& folder);
bool EnsureFolderExists(const std::string& path);
void CreateDirectoryPath(std::string path);
void StripTrailingBackslashes(std::string& path);
void GetActualFileName(const std::string& path, std::string* text);
// IsFileNewerByWriteTime: project/buildhelpers.h.
bool WriteUnicodeBom(const std::string& path);
int FindStringIndexNoCase(const std::string* texts, int count, std::string_view text);

// The per-user settings file "<settings folder>/setting.ini".
std::string GetLocalSettingIniPath();
bool IniSectionExists(std::string_view section, const std::string& file);

// A project file named with the build's extension ("demo.OPT"): the file of that name in another
// case when only such a one exists ("demo.opt"), else the name itself.
std::string ExistingCase(const std::string& path);

// --- source files ---
enum SourceKind : int {
    kSrcInvalid = 0,
    kSrcAsm = 1,
    kSrcC = 2,
    kSrcObj = 3,
    kSrcHeader = 4,
    kSrcInclude = 5,
    kSrcConst = 6,
};
int GetSourceFileType(std::string_view path);
bool IsEncodedSourceFile(const std::string& path);

// SimulatorDllExists: project/buildhelpers.h.

// Whether the chip's default options can be written by the option editor and carried over to the
// first chip of its conversion list: an EV chip (its chip-list entry holds a '/') with a
// conversion list. The probe's files are removed again.
bool SaveDefaultOption(const chipinfo::CChipInfo& chip, const std::string& chipListEntry, int32_t iceType);

// The code configuration tool: "<Dir>/BIN/Pinforge.exe" with the value "Dir" of the settings key
// "SOFTWARE\\Varnel Inc.\\Varnel Pinforge"; false (path unchanged) when the value is missing.
bool GetPinforgeExePath(std::string* path);

// The SYSFREQ of an option file, in kHz.
bool ReadSysFreqFromFile(const std::string& optionFile, uint32_t* kHz);

} // namespace build
