// The response files of the assembler, the C compiler and the linker, the BOT generator's
// argument file, and the make script that the build-script runner executes.
#include <cerrno>
#include <cstring>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/fmcuinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

namespace {

// Writes the text files that the build tools take their arguments from. Each response writer
// gathers its whole text from the project's settings, deletes old outputs where needed and writes
// the file in one go, returning 0 after a message if the write fails. The make script grows in a
// string instead: WriteObjectRules fills m_objects while it adds the compile rules, and
// WriteLinkRule then lists those objects, so the two have to run in that order.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Relies on the caller having set errno to 0 just before the write. Otherwise the text could give
// the reason of some older, unrelated failure.
std::string WriteError(const std::string& file) {
    return plat::FormatMessageText("An error occurred while writing '%1!s!'.", {file}) +
           (errno ? std::string(" ") + std::strerror(errno) : std::string());
}


// A value of -1 at either end means no fixed placement, and the path stands alone. Start 0x1000
// and end 0x1fff add a second quoted item, "/start_addr=1000 /end_addr=1fff", in hex without a
// prefix.
std::string LinkEntry(const std::string& path, int32_t start, int32_t end) {
    if (start == -1 || end == -1) return Quoted(path);
    return plat::StrPrintf("\"%s\" \"/start_addr=%x /end_addr=%x\"", path.c_str(), static_cast<uint32_t>(start),
                           static_cast<uint32_t>(end));
}

} // namespace

// The match is case sensitive and may lie anywhere in the path, so my_startup0.asm counts too.
bool IsStartupFile(const std::string& path) {
    for (const char* s : {"startup0_l.asm", "startup1_l.asm", "startup1.asm", "startup0.asm"})
        if (path.find(s) != std::string::npos) return true;
    return false;
}

// With cleanQuotes a backslash and quote pair becomes a plain quote, and a quote without a
// backslash is dropped. The definition S=\"x\" gives -DS="x", while "A" in bare quotes gives -DA.
// Tabs become spaces in both modes.
std::string BuildDefineArgs(const std::vector<std::string>& defs, bool cleanQuotes) {
    std::string raw;
    for (const std::string& d : defs) raw += " -D" + d;
    for (char& c : raw)
        if (c == '\t') c = ' ';
    if (!cleanQuotes) return raw;
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size() && raw[i + 1] == '"') {
            out += '"';
            // Steps over the quote already written, which the next pass would otherwise look at
            // again.
            ++i;
        } else if (c != '"') {
            out += c;
        }
    }
    return out;
}

int CQBuilder::WriteAsmResponse(const std::string& file, const std::string& source, bool dialect) {
    const project::CQXIdeProject& p = Project();
    const chipinfo::CChipInfo& chip = Chip();
    std::string line = "/CHIP=" + plat::ToUpperAscii(p.m_sTargetChip) + " ";
    for (const std::string& d : p.m_listOfSymDef) line += "/D" + d + " ";
    if (p.m_bUseBootLoader) line += "/D_BL_ ";
    line += p.m_AssemblerFlagString + " ";
    if (dialect) {
        // 15 is the length of the option text. Every occurrence goes, whether it came from a
        // symbol or from the flag string, and the loop ends because each pass shortens the line.
        for (size_t at; (at = line.find("/combine_string")) != std::string::npos;) line.erase(at, 15);
        uint16_t tbhp = 0;
        if (p.m_CompilerFlagString.find("-mtabrd-const") != std::string::npos) {
            chip.FindWordByName("TBHP", &tbhp);
            // The value is written as four hex digits in brackets: 0x9 gives /Dtbhp=[0009h].
            line += plat::StrPrintf("/tabrd /Dtbhp=[%04xh] ", tbhp);
        }
        if (!chip.m_sGccAssembler.empty()) line += chip.m_sGccAssembler + " ";
    }
    // Startup sources need facts from the chip's format file. If it cannot be loaded the whole
    // response fails, whereas other sources never open it.
    if (IsStartupFile(source)) {
        line += "/case ";
        bool bigRom = false, severalRam = false, tabrdc = false;
        std::string error;
        if (!chipinfo::CFmtFile::Load(p.m_sTargetChip, &bigRom, &severalRam, &tabrdc, &error)) {
            Host().AppendOutputText(error);
            return 0;
        }
        if (!tabrdc) line += "/DUSE_TABRD ";
    }
    if (p.m_nBuildMode == 0) line += "/Z ";
    line += Quoted(source) + "," + Quoted(p.GetOutputPathFor("OBJ", source));
    if (p.m_bListFile) {
        std::string listing = p.GetOutputPathFor("LST", source);
        // The listing is the last, optional field before the closing semicolon, and an old one is
        // removed so that it cannot pass for the result of this run.
        DeleteOutputBeforeBuild(listing);
        line += "," + Quoted(listing);
    }
    line += ";\r\n";
    errno = 0;
    if (!plat::WriteFileAtomic(file, line, kToolInput)) {
        Host().AppendOutputText(WriteError(file));
        return 0;
    }
    return 1;
}

int CQBuilder::WriteCompilerResponse(const std::string& file, const std::string& source) {
    const project::CQXIdeProject& p = Project();
    // Definitions go through the quote cleaning of BuildDefineArgs, unlike in the assembler
    // response. The order of the file names is fixed: the generated assembly, the source, the
    // object and then the optional listing.
    std::string line = plat::StrPrintf(
        " /CHIP=%s %s %s%s%s /asm=\"%s\" \"%s\" \"%s\"", p.m_sTargetChip.c_str(), Nologo() ? "/NOLOGO" : "",
        p.m_nBuildMode == 0 ? "/Z " : "",
        p.m_sTargetChip.find("QX83") != std::string::npos || p.m_sTargetChip.find("QX86") != std::string::npos ? "/U "
                                                                                                             : "",
        BuildDefineArgs(p.m_listOfSymDef, true).c_str(), p.GetOutputPathFor("ASM", source).c_str(), source.c_str(),
        p.GetOutputPathFor("OBJ", source).c_str());
    if (p.m_bListFile) line += " " + Quoted(p.GetOutputPathFor("LST", source));
    line += "\r\n";
    errno = 0;
    if (!plat::WriteFileAtomic(file, line, kToolInput)) {
        Host().AppendOutputText(WriteError(file));
        return 0;
    }
    return 1;
}

// Copies an object file without its debug records and returns the path of the copy, or an empty
// string on failure. The user's own file is not changed.
std::string CQBuilder::StripObjectDebugRecords(const std::string& objectFile) {
    auto bytes = plat::ReadFileBytes(objectFile);
    if (!bytes) {
        project::IdeMessageBox(plat::FormatMessageText("Cannot find '%1!s!'", {objectFile}), 0);
        return {};
    }
    const std::string& b = *bytes;
    std::string out;
    size_t pos = 0;
    while (pos < b.size()) {
        // A record is a type byte, a two-byte little-endian length and that many bytes, so a
        // length of 4 makes 7 bytes in all. Both bounds are tested before anything is read, and a
        // record cut short is reported like a bad checksum.
        bool ok = pos + 3 <= b.size();
        size_t len = ok ? plat::GetU16LE(reinterpret_cast<const unsigned char*>(b.data() + pos + 1)) : 0;
        ok = ok && pos + 3 + len <= b.size();
        uint8_t sum = 0;
        if (ok)
            for (size_t i = pos; i < pos + 3 + len; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b[i]));
        // All bytes of a record, its checksum included, have to add up to 0 modulo 256: 01 02 00
        // 05 F8 is valid because the sum is 0x100.
        if (!ok || sum != 0) {
            project::IdeMessageBox("CheckSumErr", 0);
            return {};
        }
        uint8_t type = static_cast<uint8_t>(b[pos]);
        bool debug = type == 0x70 || type == 0x76 || type == 0x78 || type == 0x7A || type == 0x94 || type == 0xC2;
        if (!debug) out.append(b, pos, 3 + len);
        pos += 3 + len;
    }
    // In the build's own folder: two builds at once, each with its own object of one name, must
    // not take each other's copy, nor a user's file of that name in the temporary folder.
    std::string copy = WorkFilePath(plat::FileNameOf(objectFile));
    if (copy.empty() || !plat::WriteFileAtomic(copy, out, kToolInput)) return {};
    m_tempFiles.push_back(copy);
    return copy;
}

std::list<project::LibFile> CQBuilder::ResolveLibraryPaths(const std::list<project::LibFile>& libs) {
    std::list<project::LibFile> found, rest(libs);
    for (const std::string& dir : Project().m_listLibDir) {
        std::string folder = plat::CombinePath(Project().m_sProjectDirectory, plat::ToSlashes(dir));
        for (auto it = rest.begin(); it != rest.end();) {
            std::string full = plat::JoinPath(folder, plat::FileNameOf(plat::ToSlashes(it->path)));
            if (plat::FileExists(full)) {
                project::LibFile f = *it;
                f.path = full;
                found.push_back(f);
                // A found library leaves the list, so a later folder cannot add it a second time.
                it = rest.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (project::LibFile f : rest) {
        // What was not found keeps only its file name, which leaves the search to the linker along
        // QXLIB.
        f.path = plat::FileNameOf(plat::ToSlashes(f.path));
        found.push_back(f);
    }
    return found;
}

// The response is a list of fields set apart by commas: objects, task file, map file, debug file
// and libraries, ended by a semicolon. Entries within a field are joined by a plus sign at the
// line end.
int CQBuilder::WriteLinkerResponse(const std::string& file) {
    project::CQXIdeProject& p = Project();
    std::string text;
    bool any = false;
    for (const auto& s : p.m_listOfSources) {
        if (s.Attribute == 1) continue;
        std::string ext = plat::ToUpperAscii(plat::ExtensionOf(s.path));
        std::string object;
        if (ext == ".C" || ext == ".ASM") {
            object = p.GetOutputPathFor("OBJ", s.path);
        } else if (ext == ".OBJ") {
            object = StripObjectDebugRecords(s.path);
            if (object.empty()) {
                project::IdeMessageBox("Fail to delete debug infomation of obj file", 0);
                return 0;
            }
        } else {
            continue;
        }
        if (any) text += "+\r\n";
        text += LinkEntry(object, s.StartAddr, s.EndAddr);
        any = true;
    }
    // A project without a single object to link fails before any old output is deleted.
    if (!any) return 0;
    std::string task = p.GetOutputFilePath("TSK"), map = p.GetOutputFilePath("MAP"), dbg = p.GetOutputFilePath("DBG");
    DeleteOutputBeforeBuild(task);
    text += ",\r\n" + Quoted(task);
    DeleteOutputBeforeBuild(map);
    text += ",\r\n" + Quoted(map);
    text += ",\r\n";
    if (p.m_nBuildMode == 0) {
        DeleteOutputBeforeBuild(dbg);
        text += Quoted(dbg);
    }
    // The comma is written even when no debug file is named. Without it the libraries would move
    // into the debug field.
    text += ",\r\n";
    std::list<project::LibFile> libs;
    // An index outside the array, negative ones included, means no system libraries. The project's
    // own libraries follow the system ones.
    if (p.m_CurLibType >= 0 && static_cast<size_t>(p.m_CurLibType) < p.m_SystemLibArr.size())
        libs = p.m_SystemLibArr[static_cast<size_t>(p.m_CurLibType)];
    libs.insert(libs.end(), p.m_listOfLib.begin(), p.m_listOfLib.end());
    if (p.m_wVersion > 18) libs = ResolveLibraryPaths(libs);
    bool first = true;
    for (const auto& l : libs) {
        if (!first) text += "+\r\n";
        text += LinkEntry(l.path, l.StartAddr, l.EndAddr);
        first = false;
    }
    text += ";";
    errno = 0;
    if (!plat::WriteFileAtomic(file, text, kToolInput)) {
        project::IdeMessageBox(WriteError(file), 0);
        return 0;
    }
    return 1;
}

int CQBuilder::WriteBotArgs(const std::string& file, const std::string& optionFile, const std::string& startup,
                            const std::string& bot) {
    errno = 0;
    if (!plat::WriteFileAtomic(file, Quoted(optionFile) + " " + Quoted(startup) + " " + Quoted(bot), kToolInput)) {
        project::IdeMessageBox(WriteError(file), 0);
        return 0;
    }
    return 1;
}

// The rules follow the order of the project's sources, and so does m_objects. For a.c the rule is
// a line with the object, a colon and the quoted source, then a line with the compiler command.
int CQBuilder::WriteObjectRules(std::string& script) {
    m_objects.clear();
    for (const auto& s : Project().m_listOfSources) {
        int kind = GetSourceFileType(s.path);
        if (kind < kSrcAsm || kind > kSrcInclude) {
            // Said as an error: the build stops here, and a build that made nothing must not count as a success.
            Host().AppendOutputText("Error: " + plat::FormatMessageText("%1!s!: Invalid file type!", {s.path}));
            return 0;
        }
        // A ready-made object needs no rule but still has to be linked. Other accepted kinds that
        // are neither assembler nor C are passed over.
        if (kind == kSrcObj) m_objects.push_back(s.path);
        if (kind != kSrcAsm && kind != kSrcC) continue;
        std::string object = Project().GetOutputPathFor("OBJ", s.path);
        m_objects.push_back(object);
        script += plat::StrPrintf("%s : \"%s\"\n", object.c_str(), s.path.c_str());
        std::string args;
        if (kind == kSrcC) {
            if (!PrepareCompilerArgs(s.path, false, &args)) return 0;
            script += GetCompilerName() + " " + args + "\n";
        } else {
            if (!PrepareAsmArgs(s.path, false, true, false, &args)) return 0;
            script += GetAssemblerName() + " " + args + "\n";
        }
    }
    script += ":CheckBreak\n";
    return 1;
}

int CQBuilder::WriteLinkRule(std::string& script) {
    script += Project().GetOutputFilePath("TSK") + " : ";
    for (const std::string& o : m_objects) script += " /\n" + Quoted(o);
    script += "\n";
    std::string args;
    if (!PrepareLinkerArgs(false, &args)) return 0;
    script += GetLinkerName() + " " + args + "\n:CheckBreak\n";
    return 1;
}

int CQBuilder::WriteChipFormatRule(std::string& script) {
    const std::string& chip = Project().m_sTargetChip;
    // A format file that already exists needs no rule, and the script is left as it was.
    if (chipinfo::FindChipFile(chip + ".FMT")) return 1;
    std::string cfg = chipinfo::FindChipFile(chip + GetCfgSuffix()).value_or(std::string());
    // No format file along QXCFG: the converter writes it into the temporary folder.
    std::string folder;
    chipinfo::GetTempDirectory(folder);
    std::string format = folder + "/" + chip + ".FMT";
    m_tempFiles.push_back(format);
    script += plat::StrPrintf("%s %s \"%s\" \"%s\"\n", "descforge.exe", chip.c_str(), cfg.c_str(), format.c_str());
    script += ":CheckBreak\n";
    return 1;
}

// Works only after PrepareCommands has set the script's path; before that it returns 0 and leaves
// args alone.
int CQBuilder::GetScriptRunnerArgs(bool all, std::string* args) {
    if (m_strMakeFile.empty()) return 0;
    *args = std::string(all ? "/All " : "") + Quoted(m_strMakeFile);
    m_bScriptAll = all ? 1 : 0;
    return 1;
}

} // namespace build
