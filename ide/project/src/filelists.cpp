// The project's file lists: sources, external files and their recorded times, program-location
// ranges, the project tree's folders and RAM monitors.
#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/buildhelpers.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace project {

// Whole seconds, or -1 when the file cannot be examined. Callers test for a negative value before
// recording the time.
static int64_t WriteTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

static std::string UpperExtension(const std::string& path) {
    std::string ext;
    if (!GetFileExtension(path, &ext)) return {};
    return plat::ToUpperAscii(ext);
}

// A .cd file is accepted only while HasCdSource finds none, so the answer depends on the current
// list as well as the path.
int CQXIdeProject::IsAcceptedSourceType(const std::string& path) const {
    std::string ext;
    if (!GetFileExtension(path, &ext)) return 0;
    ext = plat::ToUpperAscii(ext);
    for (const char* t : {"ASM", "C", "H", "INC", "AS", "OBJ"})
        if (ext == t) return 1;
    return ext == "CD" && !HasCdSource() ? 1 : 0;
}

int CQXIdeProject::AddSourceFile(const std::string& path) {
    if (FindSourceFile(path, nullptr, false) || !IsAcceptedSourceType(path)) return 0;
    PRJSOURCEFILE s;
    s.path = path;
    m_listOfSources.push_back(std::move(s));
    m_bModified = 1;
    return 1;
}

int CQXIdeProject::RemoveSourceFile(const std::string& path) {
    SourceList::iterator pos;
    if (!FindSourceFile(path, &pos, false)) return 0;
    m_listOfSources.erase(pos);
    m_bModified = 1;
    return 1;
}

// Paths are compared without regard to case. With alsoExternal the iterator may belong to either
// list, so a caller that erases through it must know which; RemoveSourceFile passes false for that
// reason. pos may be null and is left untouched when nothing is found.
int CQXIdeProject::FindSourceFile(const std::string& path, SourceList::iterator* pos, bool alsoExternal) {
    for (SourceList* list : {&m_listOfSources, &m_listExternalFiles}) {
        if (list == &m_listExternalFiles && !alsoExternal) break;
        for (auto it = list->begin(); it != list->end(); ++it)
            if (plat::IEquals(it->path, path)) {
                if (pos) *pos = it;
                return 1;
            }
    }
    return 0;
}

// Headers, .inc and .cd files do not count, so a project holding only those has nothing to build.
int CQXIdeProject::HasBuildableSources() const {
    for (const PRJSOURCEFILE& s : m_listOfSources) {
        std::string e = UpperExtension(s.path);
        if (e == "ASM" || e == "C" || e == "AS" || e == "OBJ") return 1;
    }
    return 0;
}

// Only the first letter of the extension is tested, so a .cd source counts as well as a .c one.
int CQXIdeProject::HasCSource() const {
    for (const PRJSOURCEFILE& s : m_listOfSources) {
        std::string e;
        if (GetFileExtension(s.path, &e) && !e.empty() && (e[0] == 'c' || e[0] == 'C')) return 1;
    }
    return 0;
}

// Sources whose Attribute is 1 are passed over, so such a .cd file does not stop another from
// being added.
int CQXIdeProject::HasCdSource() const {
    for (const PRJSOURCEFILE& s : m_listOfSources) {
        std::string e;
        if (GetFileExtension(s.path, &e) && plat::IStartsWith(e, "cd") && s.Attribute != 1) return 1;
    }
    return 0;
}

int CQXIdeProject::AddExternalFile(const std::string& path) {
    for (const PRJSOURCEFILE& s : m_listExternalFiles)
        if (plat::IEquals(s.path, path)) return 0;
    PRJSOURCEFILE s;
    s.path = path;
    m_listExternalFiles.push_back(std::move(s));
    return 1;
}

// A file already listed keeps its recorded time, so a change made since then is still noticed:
// recorded 100 and now 200 on disk stays 100, and ExternalFilesChanged returns 1. Only new files
// take the present time. Working on a copy allows the member itself to be passed in.
void CQXIdeProject::ReplaceExternalFiles(const SourceList& list) {
    SourceList copy = list;
    for (PRJSOURCEFILE& n : copy) {
        bool found = false;
        for (auto it = m_listExternalFiles.begin(); it != m_listExternalFiles.end(); ++it)
            if (it->path == n.path) {
                n.time = it->time;
                // Each old entry is used up by its first match; a duplicate in the new list is
                // then treated as a new file.
                m_listExternalFiles.erase(it);
                found = true;
                break;
            }
        if (!found)
            if (int64_t t = WriteTime(n.path); t >= 0) n.time = t;
    }
    m_listExternalFiles = std::move(copy);
}

// A file that cannot be examined keeps its earlier time.
void CQXIdeProject::StatAllFiles() {
    for (PRJSOURCEFILE& s : m_listOfSources)
        if (int64_t t = WriteTime(s.path); t >= 0) s.time = t;
    UpdateFileTimes();
}

void CQXIdeProject::UpdateFileTimes() {
    for (PRJSOURCEFILE& s : m_listExternalFiles)
        if (int64_t t = WriteTime(s.path); t >= 0) s.time = t;
}

// The path must match exactly, case included, unlike in FindSourceFile. *time is not written when
// 0 is returned.
int CQXIdeProject::GetRecordedFileTime(const std::string& path, int64_t* time) const {
    for (const SourceList* list : {&m_listOfSources, &m_listExternalFiles})
        for (const PRJSOURCEFILE& s : *list)
            if (s.path == path) {
                *time = s.time;
                return 1;
            }
    return 0;
}

// Any difference counts, so a file replaced by an older copy is reported as well; so is a missing
// one.
int CQXIdeProject::ExternalFilesChanged() const {
    for (const PRJSOURCEFILE& s : m_listExternalFiles) {
        int64_t t = WriteTime(s.path);
        if (t < 0 || t != s.time) return 1;
    }
    return 0;
}

// A header that the class view says is not included cannot make the build outdated. That test
// applies only while the class view can answer. A file with no recorded time counts as outdated.
int CQXIdeProject::IsFileOutdated(const std::string& path) const {
    std::string ext;
    GetFileExtension(path, &ext);
    if ((plat::IEquals(ext, "h") || plat::IEquals(ext, "inc")) && Host().ClassViewAnswers() &&
        !Host().ClassViewIncludes(path))
        return 0;
    int64_t recorded = 0;
    if (!GetRecordedFileTime(path, &recorded)) return 1;
    int64_t t = WriteTime(path);
    return t < 0 || t != recorded ? 1 : 0;
}

// The file must be strictly newer than each listed one. An equal time or a listed file that cannot
// be read gives 0; with both lists empty an existing file gives 1.
int CQXIdeProject::IsNewerThanAllFiles(const std::string& path) const {
    if (path.empty() || WriteTime(path) < 0) return 0;
    for (const SourceList* list : {&m_listOfSources, &m_listExternalFiles})
        for (const PRJSOURCEFILE& s : *list)
            if (!build::IsFileNewerByWriteTime(path, s.path)) return 0;
    return 1;
}

// System libraries are set only for the current library type, and the range test keeps the index
// inside the array when no valid type is chosen.
void CQXIdeProject::SetAllAddressRanges(int32_t start, int32_t end) {
    for (PRJSOURCEFILE& s : m_listOfSources) s.StartAddr = start, s.EndAddr = end;
    for (LibFile& l : m_listOfLib) l.StartAddr = start, l.EndAddr = end;
    if (m_CurLibType >= 0 && m_CurLibType < 12)
        for (LibFile& l : m_SystemLibArr[m_CurLibType]) l.StartAddr = start, l.EndAddr = end;
}

// Stored paths may use backslashes, which are cut here: "src\main.asm" is compared as "main.asm".
// Paths without one go through FileNameOf. The match is exact, and only the first source with that
// name is changed.
int CQXIdeProject::SetSourceAddressRange(const std::string& fileName, int32_t start, int32_t end) {
    for (PRJSOURCEFILE& s : m_listOfSources) {
        size_t p = s.path.find_last_of('\\');
        std::string name = p == std::string::npos ? plat::FileNameOf(s.path) : s.path.substr(p + 1);
        if (name == fileName) {
            s.StartAddr = start;
            s.EndAddr = end;
            return 1;
        }
    }
    return 0;
}

// The result points into m_PrjFolder and must not be used after that folder is erased.
PRJFOLDER* CQXIdeProject::FindFolder(const std::string& path) {
    for (PRJFOLDER& f : m_PrjFolder)
        if (f.Path == path) return &f;
    return nullptr;
}

// Only the last part of the path is replaced: "a\b" renamed to "c" becomes "a\c".
int CQXIdeProject::RenameFolder(const std::string& path, const std::string& name, std::string* newPath) {
    PRJFOLDER* f = FindFolder(path);
    if (!f) return 0;
    size_t p = f->Path.rfind('\\');
    f->Path = p == std::string::npos ? name : f->Path.substr(0, p) + "\\" + name;
    if (newPath) *newPath = f->Path;
    m_bModified = 1;
    return 1;
}

// Filter is a run of patterns, each closed by ";". The result 1 means the folder exists, even if
// the pattern was already there; m_bModified is set only on a real addition.
int CQXIdeProject::AddFolderFilter(const std::string& path, const std::string& pattern) {
    PRJFOLDER* f = FindFolder(path);
    if (!f) return 0;
    std::string item = pattern + ";";
    if (f->Filter.find(item) == std::string::npos) {
        f->Filter += item;
        m_bModified = 1;
    }
    return 1;
}

int CQXIdeProject::RemoveFolderFilter(const std::string& path, const std::string& pattern) {
    PRJFOLDER* f = FindFolder(path);
    if (!f) return 0;
    std::string item = pattern + ";";
    for (size_t p; (p = f->Filter.find(item)) != std::string::npos;) {
        f->Filter.erase(p, item.size());
        m_bModified = 1;
    }
    return 1;
}

void CQXIdeProject::RemoveFolderTree(const std::string& path) {
    // The added backslash limits the match to folders below this one: removing "src" takes
    // "src\lib" along but leaves "src2".
    std::string prefix = path + "\\";
    for (auto it = m_PrjFolder.begin(); it != m_PrjFolder.end();) {
        if (it->Path == path || it->Path.compare(0, prefix.size(), prefix) == 0) {
            it = m_PrjFolder.erase(it);
            m_bModified = 1;
        } else {
            ++it;
        }
    }
}

// Returns the new entry's index, 0 for the first. Equal ranges are not merged.
int CQXIdeProject::AddRamMonitor(int32_t from, int32_t to, int32_t enable, int32_t reserved, void* window) {
    m_RamMonList.push_back({from, to, enable, reserved, window});
    m_bModified = 1;
    return static_cast<int>(m_RamMonList.size() - 1);
}

// --- built-in folders: the installation folder's INCLUDE_V3, INCLUDE and LIB ---

static std::string BuiltIn(ProjectHost& host, const char* name) { return host.InstallFolder() + "/" + name; }

// Built-in folders are saved as "*", so the project file does not depend on where the program is
// installed. The replacement is made in a copy; the member keeps the real paths. Slash direction
// and case are ignored in the comparison.
StringList CQXIdeProject::GetIncludeDirsForSave() const {
    StringList out = m_listIncludeDir;
    std::string v3 = BuiltIn(Host(), "INCLUDE_V3"), inc = BuiltIn(Host(), "INCLUDE");
    for (std::string& s : out) {
        std::string n = plat::ToSlashes(s);
        if (plat::IEquals(n, v3) || plat::IEquals(n, inc)) s = "*";
    }
    return out;
}

StringList CQXIdeProject::GetLibDirsForSave() const {
    StringList out = m_listLibDir;
    std::string lib = BuiltIn(Host(), "LIB");
    for (std::string& s : out)
        if (plat::IEquals(plat::ToSlashes(s), lib)) s = "*";
    return out;
}

// Reverses the "*" of GetIncludeDirsForSave. Both built-in folders were saved under the same mark,
// so the vendor decides which one comes back, and m_nCrossToolVendor must be set before this call.
// Only the first "*" is expanded.
void CQXIdeProject::ExpandIncludeDirs() {
    for (std::string& s : m_listIncludeDir)
        if (s == "*") {
            s = BuiltIn(Host(), m_nCrossToolVendor == 3 ? "INCLUDE_V3" : "INCLUDE");
            break;
        }
}

void CQXIdeProject::ExpandLibDirs() {
    for (std::string& s : m_listLibDir)
        if (s == "*") {
            s = BuiltIn(Host(), "LIB");
            break;
        }
}

} // namespace project
