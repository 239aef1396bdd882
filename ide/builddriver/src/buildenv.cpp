/*
 * Prepares what the tools and pages need around a build: symbol lists, include and library
 * folders, temporary files, folders and a few facts read from files. The define helpers edit a
 * caller's list in place, with one function adding what its counterparts take out again. The path
 * collectors change the project's own folder lists and report whether they did, and
 * BuildIncludeDirArgs later turns the include list into switches. File helpers mostly ignore
 * system errors, so callers learn of a failure only where a bool comes back.
 */
#include "builddriver/buildenv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "builddriver/vendor.h"
#include "platform/module.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/userdir.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

namespace {

// The tool id is the index. Id 1 has an empty text, which the adding side skips, and an id outside
// 0 to 3 gives null.
const char* VersionDefine(int32_t toolId) {
    static const char* const kTable[] = {"__V1__", "", "__V2__", "__V3__"};
    return toolId >= 0 && toolId <= 3 ? kTable[toolId] : nullptr;
}

// Takes out one entry at most; a second match further down stays in the list.
void RemoveFirst(StringList& list, auto match) {
    auto it = std::find_if(list.begin(), list.end(), match);
    if (it != list.end()) list.erase(it);
}

void RemoveFirstPrefixed(StringList& list, std::string_view prefix) {
    RemoveFirst(list, [&](const std::string& s) { return s.starts_with(prefix); });
}

} // namespace

// Each bit of flags asks for one define: 1 version, 2 __PBP__, 4 Disable_Bit_Initial, 8
// USE_LINEAR. The last three are given to tool 3 only. Entries are appended without looking for an
// existing one, so remove the old define first or it appears twice.
void AddStandardCompilerDefines(int32_t toolId, uint32_t romWords, std::string_view compilerSwitches,
                                uint32_t flags, StringList& list) {
    if ((flags & 1) && toolId != 1) {
        const char* v = VersionDefine(toolId);
        if (v && *v) list.emplace_back(v);
    }
    // 8192 words give no define, 8193 to 16384 give 1, up to 32768 give 2, and more gives 3.
    if ((flags & 2) && toolId == 3 && romWords > 8192)
        list.emplace_back(romWords <= 0x4000 ? "__PBP__=1" : romWords <= 0x8000 ? "__PBP__=2" : "__PBP__=3");
    if ((flags & 4) && toolId == 3) list.emplace_back("Disable_Bit_Initial");
    if ((flags & 8) && toolId == 3 && compilerSwitches.find("-mlinear-ram") != std::string_view::npos)
        list.emplace_back("USE_LINEAR");
}

void RemoveVersionDefine(int32_t toolId, StringList& list) {
    const char* v = VersionDefine(toolId);
    if (!v) return;
    // Typed by hand as often as added by the page: "__v2__" is the same define.
    RemoveFirst(list, [&](const std::string& s) { return plat::IEquals(s, v); });
}

// Kinds 0 and 1 drop the define and kind 2 adds it once; another value leaves the list alone.
void ApplyPrintfFloatDefine(int32_t printfKind, StringList& list) {
    if (printfKind == 0 || printfKind == 1) {
        RemoveFirst(list, [](const std::string& s) { return s == "PRINTF_FLOAT"; });
    } else if (printfKind == 2) {
        if (std::find(list.begin(), list.end(), "PRINTF_FLOAT") == list.end()) list.emplace_back("PRINTF_FLOAT");
    }
}

// Matching by prefix removes the define whatever its value, "__PBP__=1" as well as "__PBP__=3".
void RemovePbpDefine(StringList& list) { RemoveFirstPrefixed(list, "__PBP__="); }
void RemoveDisableBitInitialDefine(StringList& list) { RemoveFirstPrefixed(list, "Disable_Bit_Initial"); }
void RemoveUseLinearDefine(StringList& list) { RemoveFirstPrefixed(list, "USE_LINEAR"); }

std::string SuiteFolder(project::ProjectHost& host, std::string_view name) {
    return host.InstallFolder() + "/" + std::string(name);
}

// Tool 3 uses its own include folder. The first entry that names either suite folder decides: the
// right one means no change, the other is overwritten in its place so that the search order holds.
// Only when neither is listed does `place` matter. True means the list was changed.
bool CollectIncludePaths(project::CQXIdeProject& project, int32_t toolId, IncludePlace place) {
    std::string wanted = SuiteFolder(project.Host(), toolId == 3 ? "INCLUDE_V3" : "INCLUDE");
    std::string other = SuiteFolder(project.Host(), toolId == 3 ? "INCLUDE" : "INCLUDE_V3");
    for (std::string& dir : project.m_listIncludeDir) {
        if (plat::IEquals(dir, wanted)) return false;
        if (plat::IEquals(dir, other)) {
            dir = wanted;
            return true;
        }
    }
    auto& dirs = project.m_listIncludeDir;
    dirs.insert(place == IncludePlace::kAtEnd ? dirs.end() : dirs.begin(), wanted);
    return true;
}

bool CollectLibraryPaths(project::CQXIdeProject& project) {
    std::string lib = SuiteFolder(project.Host(), "LIB");
    for (const std::string& dir : project.m_listLibDir)
        if (plat::IEquals(dir, lib)) return false;
    project.m_listLibDir.insert(project.m_listLibDir.begin(), lib);
    return true;
}

void BuildIncludeDirArgs(const project::CQXIdeProject& project, std::string* text) {
    text->clear();
    for (const std::string& entry : project.m_listIncludeDir) {
        std::string dir = plat::IsAbsolutePath(plat::ToSlashes(entry))
                              ? plat::ToSlashes(entry)
                              : plat::JoinPath(project.m_sProjectDirectory, entry);
        // A backslash left before the closing quote could be read as escaping it. The size test
        // keeps a lone "/" whole.
        if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
        *text += "-I \"" + dir + "\" ";
    }
}

// Takes the text from the first capital V up to the last underscore and puts dots before its last
// and its third last character. "ToolV310_x" gives "V310", then "V31.0", then "V3.1.0". False
// leaves *text untouched.
bool ParseVersionFromFileName(std::string_view name, std::string* text) {
    size_t v = name.find('V');
    size_t u = name.rfind('_');
    if (name.empty() || v == std::string_view::npos || u == std::string_view::npos || u <= v) return false;
    std::string s(name.substr(v, u - v));
    if (s.size() >= 2) s.insert(s.size() - 1, ".");
    if (s.size() >= 4) s.insert(s.size() - 3, ".");
    *text = s;
    return true;
}

void MakeTempFileName(std::string* name, std::string_view prefix) {
    std::string folder;
    chipinfo::GetTempDirectory(folder);
    std::string made = plat::CreateGuidTempFile(prefix, folder);
    if (made.empty()) made = plat::CreateTempFileName(prefix, folder);
    *name = made;
}

bool MakeGuidTempPath(std::string* buffer, std::string_view prefix) {
    if (!buffer) return false;
    // A GUID in text form has 36 characters, so cutting the prefix to 27 keeps both within 63.
    std::string made = plat::CreateGuidTempFile(prefix.substr(0, 63 - 36));
    if (made.empty() || made.size() >= 260) {
        // The file already exists under the name being rejected, so it is removed before another
        // is made.
        if (!made.empty()) ::unlink(made.c_str());
        made = plat::CreateTempFileName(prefix);
    }
    if (made.empty()) return false;
    *buffer = made;
    return true;
}

void DeleteFileForce(const std::string& path) {
    struct stat st{};
    // lstat looks at a link itself, not its target, so a link to a folder is unlinked while a real
    // folder is left alone.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    if (!(st.st_mode & S_IWUSR)) ::chmod(path.c_str(), st.st_mode | S_IWUSR);
    ::unlink(path.c_str());
}

// Does not descend: subfolders stay, and rmdir then fails and leaves the folder standing. The
// result is 1 in either case.
int DeleteFolderFiles(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (!e.is_directory(ec)) std::filesystem::remove(e.path(), ec);
    ::rmdir(folder.c_str());
    return 1;
}

// Creates missing parents first, by recursion. A relative name without a slash is accepted only if
// it exists already. The second existence test covers a folder that appeared in the meantime and a
// path ending in a slash, whose recursion has just created it.
bool EnsureFolderExists(const std::string& path) {
    if (path.empty()) return false;
    if (plat::DirectoryExists(path)) return true;
    size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return false;
    if (sep > 0 && !EnsureFolderExists(path.substr(0, sep))) return false;
    return ::mkdir(path.c_str(), 0755) == 0 || plat::DirectoryExists(path);
}

void StripTrailingBackslashes(std::string& path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
}

void CreateDirectoryPath(std::string path) {
    path = plat::ToSlashes(path);
    StripTrailingBackslashes(path);
    // Each slash ends a prefix to create, and so does the end of the text: "/a/b" makes "/a" at 2
    // and "/a/b" at 4. Starting at 1 skips the root. Failures are not reported.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        struct stat st{};
        if (::stat(prefix.c_str(), &st) != 0) ::mkdir(prefix.c_str(), 0755);
    }
}

void GetActualFileName(const std::string& path, std::string* text) {
    *text = path;
    if (auto found = plat::ResolveNoCase(path)) *text = *found;
}

// The two bytes are the UTF-16 little-endian mark; they become the file's whole content.
bool WriteUnicodeBom(const std::string& path) { return plat::WriteFileAtomic(path, "\xFF\xFE"); }

int FindStringIndexNoCase(const std::string* texts, int count, std::string_view text) {
    for (int i = 0; i < count; ++i)
        if (plat::IEquals(texts[i], text)) return i;
    return -1;
}

std::string GetLocalSettingIniPath() {
    std::string dir = plat::AppDataDir();
    // Without a data folder the result stays empty instead of pointing at "/setting.ini" in the
    // root.
    return dir.empty() ? std::string() : dir + "/setting.ini";
}

bool IniSectionExists(std::string_view section, const std::string& file) {
    char buf[256];
    // Only whether text came back counts, so a section longer than the buffer does no harm.
    return plat::ini::GetSection(file, section, buf, sizeof buf) > 0;
}

// The exact spelling wins over a match that differs in case. When no file is found the path comes
// back unchanged, so callers still have to test for it.
std::string ExistingCase(const std::string& path) {
    if (plat::FileExists(path)) return path;
    auto found = plat::ResolveNoCase(path);
    return found && plat::FileExists(*found) ? *found : path;
}

int GetSourceFileType(std::string_view path) {
    std::string ext = plat::ToUpperAscii(plat::ExtensionOf(path));
    if (ext == ".ASM" || ext == ".AS") return kSrcAsm;
    if (ext == ".C") return kSrcC;
    if (ext == ".OBJ") return kSrcObj;
    if (ext == ".H") return kSrcHeader;
    if (ext == ".INC") return kSrcInclude;
    if (ext == ".CD") return kSrcConst;
    return kSrcInvalid;
}

bool IsEncodedSourceFile(const std::string& path) {
    size_t dot = path.rfind('.');
    // The extension is tested first, so other files are never read.
    if (dot == std::string::npos || !plat::IEquals(std::string_view(path).substr(dot + 1), "enc")) return false;
    auto bytes = plat::ReadFileBytes(path);
    // The header is six 8-bit characters.
    return bytes && bytes->size() >= 6 && plat::IEquals(std::string_view(*bytes).substr(0, 6), "varnel");
}

// Works in two steps through temporary files: fusecfg writes the chip's options to the first,
// fuseport converts that into the second under the first convert name. True needs a result of 1
// from the conversion. Both files are deleted on the way out.
bool SaveDefaultOption(const chipinfo::CChipInfo& chip, const std::string& chipListEntry, int32_t iceType) {
    if (chipListEntry.empty() || chipListEntry.find('/') == std::string::npos || chip.m_listConvertNames.empty())
        return false;
    std::string first, second;
    if (!MakeGuidTempPath(&first, "~opt")) return false;
    if (!MakeGuidTempPath(&second, "~opt")) {
        DeleteFileForce(first);
        return false;
    }
    bool converted = false;
    plat::Module editor;
    if (editor.Load("fusecfg.DLL")) {
        if (auto save = editor.Symbol<int (*)(const char*, const char*, int)>("SaveOption")) {
            // Making the name also created a file, so it is removed to let the module write to a
            // free path.
            DeleteFileForce(first);
            save(chip.m_sMcuName.c_str(), first.c_str(), iceType);
            DeleteFileForce(second);
            std::string fuseport = SearchAlongQxbin(plat::ModuleFileName("fuseport.DLL"));
            // A module not found along QXBIN is passed over silently; one that is found but will
            // not load is reported to the user.
            if (!fuseport.empty()) {
                plat::Module conv;
                if (!conv.Load("fuseport.DLL")) {
                    project::IdeMessageBox(plat::FormatMessageText("Unable to load '%1!s!'", {fuseport}), 0);
                } else if (auto saveAs =
                               conv.Symbol<int (*)(const char*, const char*, const char*, const char*)>("FuseportSaveAs")) {
                    converted = saveAs(first.c_str(), second.c_str(), chip.m_sMcuName.c_str(),
                                       chip.m_listConvertNames.front().c_str()) == 1;
                }
            }
        }
    }
    DeleteFileForce(first);
    DeleteFileForce(second);
    return converted;
}

// Only builds the path from the stored folder, cut to 260 characters; whether the program exists
// is not checked.
bool GetPinforgeExePath(std::string* path) {
    auto dir = plat::Settings::User().ReadString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir");
    if (!dir) return false;
    *path = plat::JoinPath(plat::ToSlashes(dir->substr(0, 520 / 2)), "BIN/Pinforge.exe");
    return true;
}

// Walks records made of a type byte, a 16-bit little-endian length and the payload. A payload of 5
// bytes puts the next record 8 bytes further on. The first text containing SYSFREQ ends the
// search.
bool ReadSysFreqFromFile(const std::string& optionFile, uint32_t* kHz) {
    auto bytes = plat::ReadFileBytes(optionFile);
    if (!bytes) {
        project::IdeMessageBox("Unable to open '" + optionFile + "'.", 0);
        return false;
    }
    const std::string& b = *bytes;
    size_t pos = 0;
    while (pos + 3 <= b.size()) {
        uint8_t type = static_cast<uint8_t>(b[pos]);
        size_t len = static_cast<uint8_t>(b[pos + 1]) | (static_cast<uint8_t>(b[pos + 2]) << 8);
        // A record that claims more bytes than the file holds ends the walk, which keeps the reads
        // below inside the buffer.
        if (pos + 3 + len > b.size()) break;
        // The payload's last byte is left out of the texts; the length test keeps len - 1 from
        // wrapping round on an empty record.
        if (type == 0x62 && len > 0) {
            std::string_view payload(b.data() + pos + 3, len - 1);
            size_t i = 0;
            while (i < payload.size()) {
                // Each text follows its own length byte. substr shortens a length that runs past
                // the payload, and the loop then ends.
                size_t n = static_cast<uint8_t>(payload[i]);
                std::string s = plat::ToUpperAscii(payload.substr(i + 1, n));
                i += 1 + n;
                size_t at = s.find("SYSFREQ");
                if (at == std::string::npos) continue;
                float f = 0;
                // The text is upper-cased already, so the pattern can be too. "SysFreq=8000KHz"
                // stores 8000, and a fraction is cut off.
                if (std::sscanf(s.c_str(), "SYSFREQ=%fKHZ", &f) == 1) *kHz = static_cast<uint32_t>(f);
                return true;
            }
        }
        pos += 3 + len;
    }
    return false;
}

} // namespace build
