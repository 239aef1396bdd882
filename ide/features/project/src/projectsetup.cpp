// What the project commands do to a project besides opening and closing it, as far as it needs
// no window.
#include "projectfeature/projectsetup.h"

#include <algorithm>
#include <cstdlib>

#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shellapp/idestrings.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_COMPILER_REPLACED = 236;
// Applies to each joined list on its own, separators included. A list of exactly this length still
// passes.
constexpr size_t kEnvironmentLimit = 13000;

// After a replacement the search goes on behind the inserted text, so a `to` that contains `from`
// ("*.asm" to "*.asm;*.cd") is not replaced again. `from` must not be empty: it would be found at
// each position.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

} // namespace

// Gives no value when the file can't be read or is shorter than 128 bytes. With 128 to 131 bytes
// there is no room for the count, and the list is empty instead.
std::optional<std::vector<std::string>> ReadLibraryListFile(const std::string& path) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes || bytes->size() < 128) return std::nullopt;
    std::vector<std::string> names;
    const std::string& b = *bytes;
    if (b.size() < 132) return names;
    auto u8 = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
    // The count is little-endian: bytes 02 01 00 00 give 258. The top byte is widened to unsigned
    // before the shift, as a set high bit would otherwise go into the sign of an int.
    uint32_t count = u8(128) | u8(129) << 8 | u8(130) << 16 | static_cast<uint32_t>(u8(131)) << 24;
    size_t at = 132;
    // The count is only an upper bound; the end of the data stops the loop too.
    for (uint32_t i = 0; i < count && at < b.size(); ++i) {
        size_t n = u8(at++);
        // A length that runs past the end drops this entry and ends the reading, while the names
        // before it are kept.
        if (at + n > b.size()) break;
        const std::string_view entry(b.data() + at, n);
        at += n;
        // The voice ROM editor stores 8-bit text ending in a zero; an entry of even length whose
        // every second byte is zero is UTF-16 text.
        bool wide = n >= 2 && n % 2 == 0;
        // A one-letter name with its ending zero, such as 41 00, also passes this test, but both
        // branches then give "A".
        for (size_t k = 1; wide && k < n; k += 2) wide = entry[k] == '\0';
        std::string name;
        if (wide) {
            std::u16string text;
            for (size_t k = 0; k < n && entry[k] != '\0'; k += 2) text += static_cast<char16_t>(uint8_t(entry[k]));
            name = plat::Utf16ToUtf8(text);
        } else {
            name = std::string(entry.substr(0, entry.find('\0')));
        }
        // An encode type without a library stores an empty name: nothing to link.
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The returned text has a comma behind each name, the last one included. It is empty when the list
// can't be read or names nothing.
std::string AddProjectLibraries(project::CQXIdeProject& project, const std::string& listFile) {
    auto names = ReadLibraryListFile(listFile);
    if (!names) return {};
    std::string out;
    for (const std::string& name : *names) {
        out += name + ",";
        bool present = std::any_of(project.m_listOfLib.begin(), project.m_listOfLib.end(),
                                   [&](const project::LibFile& l) { return plat::IEquals(l.path, name); });
        if (present) break;
        project.m_listOfLib.push_back({name, -1, -1});
        project.m_bModified = 1;
    }
    return out;
}

// Takes out the first library that matches a listed name, ignoring case. The project counts as
// modified only if something was really removed.
void RemoveProjectLibraries(project::CQXIdeProject& project, const std::string& listFile) {
    auto names = ReadLibraryListFile(listFile);
    if (!names) return;
    for (const std::string& name : *names) {
        auto it = std::find_if(project.m_listOfLib.begin(), project.m_listOfLib.end(),
                               [&](const project::LibFile& l) { return plat::IEquals(l.path, name); });
        if (it != project.m_listOfLib.end()) {
            project.m_listOfLib.erase(it);
            project.m_bModified = 1;
        }
    }
}

// Order and duplicates are kept. An entry that is absolute already only has its slashes changed.
std::vector<std::string> MakePathListAbsolute(const std::string& projectFolder, const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& entry : list) {
        std::string e = plat::ToSlashes(entry);
        out.push_back(plat::IsAbsolutePath(e) ? e : plat::CombinePath(projectFolder, e));
    }
    return out;
}

bool SetSearchPathEnvironment(const std::vector<std::string>& includes, const std::vector<std::string>& libraries) {
    auto joined = [](const std::vector<std::string>& list) {
        std::string v;
        for (const std::string& f : list) v += f + ";";
        return v;
    };
    std::string inc = joined(includes), lib = joined(libraries);
    // Both lengths are checked before either variable is set, so a list that is too long leaves
    // QXINCLUDE and QXLIB as they were.
    if (inc.size() > kEnvironmentLimit || lib.size() > kEnvironmentLimit) return false;
    return setenv("QXINCLUDE", inc.c_str(), 1) == 0 && setenv("QXLIB", lib.c_str(), 1) == 0;
}

void DeleteProjectObjectFiles(const project::SourceList& sources) {
    for (const project::PRJSOURCEFILE& s : sources) {
        std::string ext = plat::ToUpperAscii(plat::ExtensionOf(s.path));
        if (ext != ".ASM" && ext != ".C" && ext != ".AS") continue;
        // The object name is formed beside the source, so "/p/main.c" gives "/p/main.OBJ".
        // Upper-casing `ext` keeps its length, which is what the cut relies on.
        std::string obj = s.path.substr(0, s.path.size() - ext.size()) + ".OBJ";
        build::DeleteFileForce(build::ExistingCase(obj));
    }
}

// `message` must point to a string; it stays empty unless a compiler the project named has been
// replaced.
void ValidateCompilerId(project::CQXIdeProject& project, std::string* message) {
    message->clear();
    uint32_t old = project.m_dwIDCompiler;
    // A project that names no compiler takes one at every open: that alone is no change of the
    // user's to save. A named compiler that is not installed is replaced, and the user told.
    if (old == 0) project.m_dwIDCompiler = 0x30600;
    int32_t found = 0;
    if (build::FindVendorItem(project.m_nCrossToolVendor, project.m_dwIDCompiler, &found) && found) return;
    uint32_t fallback = 0;
    // Without a default to fall back on, the id stays as it is, and no message is given.
    if (!build::GetVendorDefaultItem(project.m_nCrossToolVendor, &fallback)) return;
    if (old != 0) {
        std::string before, after;
        build::FormatVendorVersion(project.m_nCrossToolVendor, old, &before);
        build::FormatVendorVersion(project.m_nCrossToolVendor, fallback, &after);
        *message = IdeFormat(IDS_COMPILER_REPLACED, {before, after});
    }
    project.m_dwIDCompiler = fallback;
    if (old != 0) project.m_bModified = 1;
}

void UpgradeProjectSettings(project::CQXIdeProject& project, uint32_t romWords, std::string* message) {
    // m_wVersion is not raised here, so the conditions hold again on another call with the same
    // project. A version 12 project of vendor 3 meets this test and can meet the next one as well.
    if (project.m_wVersion < 15 && project.m_nCrossToolVendor == 3) {
        build::StringList& defines = project.m_listOfSymDef;
        defines.erase(std::remove_if(defines.begin(), defines.end(),
                                     [](const std::string& d) { return d.rfind("__PBP__=", 0) == 0; }),
                      defines.end());
        build::AddStandardCompilerDefines(3, romWords, project.m_CompilerFlagString, 2, defines);
    }
    // The search for "/Startup0" keeps the switch from being added twice to flags that hold it
    // already.
    if (project.m_wVersion < 13 && project.m_nCrossToolVendor == 3 && project.HasCSource() &&
        project.m_LinkFlagString.find("/Startup0") == std::string::npos) {
        project.m_LinkFlagString += " /Startup0 ";
        project.UpdateStartupFile();
    }
    project.UpdateLibraryList();
    ValidateCompilerId(project, message);
}

std::string ApplyBrandProjectFilter(const std::string& filter, const std::string& brandExtension) {
    if (brandExtension.empty()) return filter;
    std::string out = filter;
    // The cut keeps the first pattern with its bar, 7 characters, and closes the list. With the
    // extension "abc", "Project (*.pjtx)|*.pjtx|All|*.*||" becomes "Project (*.abc)|*.abc||".
    size_t cut = out.find("*.pjtx|");
    if (cut != std::string::npos) out = out.substr(0, cut + 7) + "|";
    ReplaceAll(out, "pjtx", brandExtension);
    return out;
}

std::string EditProjectFilter(bool chipWithoutC, bool hasCdRom) {
    std::string filter = IdeString(IDS_SOURCES_FILTER);
    // This has to come before "*.cd" is added: in "*.asm;*.cd" the text ";*.c" would match as well
    // and leave "*.asmd".
    if (chipWithoutC) ReplaceAll(filter, ";*.c", "");
    if (hasCdRom) ReplaceAll(filter, "*.asm", "*.asm;*.cd");
    return filter;
}

} // namespace shellapp
