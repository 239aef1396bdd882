// The XML project file: one project, or a workspace of projects with the others under "Target".
#include <filesystem>
#include <optional>
#include <variant>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "store/xmldom.h"

namespace project {

using xmldom::XmlError;
using Part = debugger::ProjectRecords::Part;

namespace {

using Member = std::variant<std::string*, int32_t*, uint32_t*, uint16_t*, uint8_t*>;
// Ties an XML name to a field of one project. The pointer's type selects how the value is
// converted, and the same table serves writing and reading. The pointers reach into the project,
// so a table must not outlive it.
struct Attribute {
    const char* name;
    Member member;
};

// Attributes 2 to 45 and 56 to 65 of the project element, in writing order; the version, the
// trace-field flags and the current library list are handled around them.
std::vector<Attribute> HeadAttributes(CQXIdeProject& p) {
    // The order here is the order in the file. FileHoldsWhatSaveWrites compares the whole text, so
    // moving an entry makes unchanged projects look different from their files. One new entry
    // makes a field both written and read.
    return {
        {"m_sProjectDirectory", &p.m_sProjectDirectory},
        {"m_sProjectName", &p.m_sProjectName},
        {"m_bDefault", &p.m_bDefault},
        {"m_sOutputDir", &p.m_sOutputDir},
        {"m_sTargetChip", &p.m_sTargetChip},
        {"m_nBuildMode", &p.m_nBuildMode},
        {"m_bListFile", &p.m_bListFile},
        {"m_bGenDisassembly", &p.m_bGenDisassembly},
        {"m_bMapFile", &p.m_bMapFile},
        {"m_bStandAlone", &p.m_bStandAlone},
        {"m_bCodFile", &p.m_bCodFile},
        {"m_bUseBootLoader", &p.m_bUseBootLoader},
        {"m_nBootLoaderMode", &p.m_nBootLoaderMode},
        {"m_bOtpFile", &p.m_bOtpFile},
        {"m_bEnterDebugModeAfterBuild", &p.m_bEnterDebugModeAfterBuild},
        {"m_dwOID", &p.m_dwOID},
        {"m_nSteppingCmd", &p.m_nSteppingCmd},
        {"m_wFIFOSize", &p.m_wFIFOSize},
        {"m_byteBLID", &p.m_byteBLID},
        {"m_strUserBCLPath", &p.m_strUserBCLPath},
        {"m_bUseVarnelID", &p.m_bUseVarnelID},
        {"m_wCustomVID", &p.m_wCustomVID},
        {"m_wCustomPID", &p.m_wCustomPID},
        {"m_nEmulatedISPType", &p.m_nEmulatedISPType},
        {"m_CompilerFlagString", &p.m_CompilerFlagString},
        {"m_LinkFlagString", &p.m_LinkFlagString},
        {"m_AssemblerFlagString", &p.m_AssemblerFlagString},
        {"m_bCustomUsage", &p.m_bCustomUsage},
        {"m_wUsagePage", &p.m_wUsagePage},
        {"m_wUsage", &p.m_wUsage},
        {"m_bPartialLock", &p.m_bPartialLock},
        {"m_strPartialLockLib", &p.m_strPartialLockLib},
        {"m_bIdCode_CheckBox", &p.m_bIdCode_CheckBox},
        {"m_sIdCode_Edit", &p.m_sIdCode_Edit},
        {"m_strEntryFun", &p.m_strEntryFun},
        {"m_bParseEntryFun", &p.m_bParseEntryFun},
        {"m_strGUID", &p.m_strGUID},
        {"m_bPinforge", &p.m_bPinforge},
        {"m_strMCUPackage", &p.m_strMCUPackage},
        {"m_nVersion", &p.m_nVersion},
        {"m_nCodeType", &p.m_nCodeType},
        {"m_bHaveUnpinned", &p.m_bHaveUnpinned},
        {"m_bCheckPin", &p.m_bCheckPin},
        {"m_nPrintfType", &p.m_nPrintfType},
    };
}

// Kept apart from the head table because the ten trace-field flags are written between the two.
std::vector<Attribute> TailAttributes(CQXIdeProject& p) {
    return {
        {"m_bDisplayVariableValue", &p.m_bDisplayVariableValue},
        {"m_nCrossToolVendor", &p.m_nCrossToolVendor},
        {"m_dwIDCompiler", &p.m_dwIDCompiler},
        {"m_bDisplayHexValue", &p.m_bDisplayHexValue},
        {"m_bDisplayHexValueReg", &p.m_bDisplayHexValueReg},
        {"m_bDetectStackOverflow", &p.m_bDetectStackOverflow},
        {"m_bDownLoadEEPROM", &p.m_bDownLoadEEPROM},
        {"m_bRunToMainAfterBuild", &p.m_bRunToMainAfterBuild},
        {"m_bDownLoadVoice", &p.m_bDownLoadVoice},
        {"m_bIgnoreChangeWhenDebugging", &p.m_bIgnoreChangeWhenDebugging},
    };
}

void WriteAttribute(pugi::xml_node e, const Attribute& a) {
    std::visit(
        [&](auto* m) {
            // Text is written as it stands, and each number type is first brought to int32_t. A
            // uint32_t of 4294967295 is therefore written from the value -1, while a uint8_t of
            // 200 stays 200.
            if constexpr (std::is_same_v<decltype(m), std::string*>) xmldom::SetText(e, a.name, *m);
            else xmldom::SetInt(e, a.name, static_cast<int32_t>(*m));
        },
        a.member);
}

void ReadAttribute(pugi::xml_node e, const Attribute& a) {
    std::visit(
        [&](auto* m) {
            // No result is checked, so one attribute that is not there does not end the reading of
            // the others.
            if constexpr (std::is_same_v<decltype(m), std::string*>) xmldom::GetText(e, a.name, m);
            else xmldom::GetNumber(e, a.name, m);
        },
        a.member);
}

// Gives m_bTraceFields0 to m_bTraceFields9, one attribute for each flag.
std::string TraceFieldName(int i) { return "m_bTraceFields" + std::to_string(i); }

// The folder the output folder is written relative to: the current project's of the workspace
// (the project's own when it is the current one or has no workspace).
std::string RelativeBase(const CQXIdeProject& p) {
    // Projects of one workspace share the current project's folder as their base; a project
    // outside any workspace uses its own.
    if (p.m_pWorkspace)
        if (CQXIdeProject* cur = p.m_pWorkspace->Current()) return cur->m_sProjectDirectory;
    return p.m_sProjectDirectory;
}

// The file the breakpoints' paths are written relative to.
std::string WorkspaceFile(const CQXIdeProject& p) {
    // The workspace path is preferred. Before the workspace has one, the project's own file takes
    // its place.
    if (p.m_pWorkspace && !p.m_pWorkspace->m_sPath.empty()) return p.m_pWorkspace->m_sPath;
    return p.GetFilePath();
}

} // namespace

int CQXIdeProject::WriteXml(pugi::xml_node e) {
    try {
        g_wProjectVersion = m_wVersion;
        xmldom::SetInt(e, "g_wProjectVersion", g_wProjectVersion);
        // Both folders are swapped for their relative forms only while the head attributes are
        // written. The full values are kept here to be put back.
        std::string outputDir = m_sOutputDir, projectDir = m_sProjectDirectory;
        // Comes before the project folder is changed, because RelativeBase may return this very
        // project's m_sProjectDirectory and needs it in full.
        if (auto rel = plat::RelativePathTo(RelativeBase(*this), true, m_sOutputDir, true)) m_sOutputDir = *rel;
        // ReadXml sets the flag when the file held a relative folder, so such a file is written
        // back with a relative folder and other files keep the full one.
        if (m_bRelativeFolder)
            if (auto rel = plat::RelativePathTo(plat::DirOf(GetFilePath()), true, m_sProjectDirectory, true))
                m_sProjectDirectory = *rel;
        for (const Attribute& a : HeadAttributes(*this)) WriteAttribute(e, a);
        // Must be restored before the lists are written: XmlSourceListIo needs the full project
        // folder to work out the relative paths of the sources.
        m_sOutputDir = outputDir;
        m_sProjectDirectory = projectDir;
        for (int i = 0; i < 10; ++i) xmldom::SetText(e, TraceFieldName(i).c_str(), IntToXmlText(m_bTraceFields[i]));
        for (const Attribute& a : TailAttributes(*this)) WriteAttribute(e, a);

        std::string wsFile = WorkspaceFile(*this);
        m_pDebugRecords->ExchangeXml(Part::Breaks, e, 0, wsFile);
        m_pDebugRecords->ExchangeXml(Part::Traces, e, 0, wsFile);
        XmlLibFileListIo(m_listOfLib, "m_listOfLib", e, 0);
        xmldom::SetInt(e, "m_CurLibType", m_CurLibType);
        // Only the library list in use is written, and its index goes before it. An index outside
        // 0 to 11, such as -1 for none, writes no list.
        if (m_CurLibType >= 0 && m_CurLibType < 12)
            XmlLibFileListIo(m_SystemLibArr[m_CurLibType], "m_SystemLibArr", e, 0);
        XmlStringListIo(m_listOfSecAddr, "m_listOfSecAddr", e, 0);
        XmlSourceListIo(m_listOfSources, m_sProjectDirectory, "m_listOfSources", e, 0);
        XmlStringListIo(m_listOfSymDef, "m_listOfSymDef", e, 0);
        XmlDocBookListIo(m_DocBook, "m_DocBook", e, 0);
        XmlFolderListIo(m_PrjFolder, "m_PrjFolder", e, 0);
        XmlRamMonitorListIo(m_RamMonList, "m_RamMonList", e, 0);
        m_pDebugRecords->ExchangeXml(Part::Watches, e, 0, wsFile);
        m_WorkSpace.XmlExchange(e, 0);
        // The save forms of the folder lists are separate copies, so writing does not alter the
        // lists the project works with.
        StringList inc = GetIncludeDirsForSave(), lib = GetLibDirsForSave();
        XmlStringListIo(inc, "m_listIncludeDir", e, 0);
        XmlStringListIo(lib, "m_listLibDir", e, 0);
        Host().ExchangeBookmarks(e, 0);
        XmlStringListIo(m_listRamMonVar, "m_listRamMonVar", e, 0);
        return 1;
    } catch (const XmlError& err) {
        xmldom::ReportError("Save Project Error:", err);
        return 0;
    }
}

int CQXIdeProject::ReadXml(pugi::xml_node e) {
    try {
        // Emptied before the element is checked, so a missing element leaves nothing of the
        // earlier contents in these lists. The book and folder lists are not named because ListIo
        // empties them itself.
        m_listOfLib.clear();
        m_listOfSecAddr.clear();
        m_listOfSources.clear();
        m_listOfSymDef.clear();
        m_pDebugRecords->Clear();
        m_WorkSpace.Clear();
        m_listIncludeDir.clear();
        m_listLibDir.clear();
        m_listRamMonVar.clear();
        xmldom::Need(e);

        xmldom::GetNumber(e, "g_wProjectVersion", &g_wProjectVersion);
        for (const Attribute& a : HeadAttributes(*this)) {
            ReadAttribute(e, a);
            // An older file keeps case sensitivity as a flag of its own. It is turned into the
            // assembler option right after the string is read, since an earlier addition would be
            // overwritten: "abc" becomes "abc /case". WriteXml does not write the old flag, so a
            // saved file does not add the option twice.
            if (std::string_view(a.name) == "m_AssemblerFlagString") {
                uint32_t cs = 0;
                if (xmldom::GetU32(e, "m_bCase_sensitive_for_asm", &cs) && cs != 0) m_AssemblerFlagString += " /case";
            }
        }
        // An empty folder does not count as relative. The flag is remembered so that WriteXml can
        // keep the same form.
        m_bRelativeFolder = !m_sProjectDirectory.empty() && !plat::IsAbsolutePath(m_sProjectDirectory);
        if (m_bRelativeFolder) {
            // Relative to the project file: the folder it names is where the file lies, not a move.
            const std::string file = !m_sProjectFilePath.empty() ? m_sProjectFilePath
                                     : m_pWorkspace            ? m_pWorkspace->m_sPath
                                                               : std::string();
            // With neither a project file nor a workspace path known, there is nothing to resolve
            // against and the folder stays relative.
            if (!file.empty()) {
                // The dots are resolved in the text alone, without looking at the disk: file
                // /w/app/demo.x with folder ../lib gives /w/lib. Closing slashes are then cut, but
                // a lone root slash is kept.
                std::string folder = (std::filesystem::path(plat::DirOf(file)) / m_sProjectDirectory).lexically_normal().string();
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                m_sProjectDirectory = folder;
            }
        }
        // Closing separators are cut one by one, so "out//" becomes "out". A single "/" is left
        // alone, as cutting it would turn the root into an empty path.
        while (!m_sOutputDir.empty() && (m_sOutputDir.back() == '\\' || (m_sOutputDir.back() == '/' && m_sOutputDir.size() > 1)))
            m_sOutputDir.pop_back();
        for (int i = 0; i < 10; ++i) {
            xmldom::GetNumber(e, TraceFieldName(i).c_str(), &m_bTraceFields[i]);
            // Field 2 is always on, whatever the file says: the value read for it is overwritten
            // in the same pass.
            m_bTraceFields[2] = 1;
        }
        for (const Attribute& a : TailAttributes(*this)) ReadAttribute(e, a);

        // Taken after the head attributes are read, and built as in WriteXml, so that breakpoint
        // paths are read against the same kind of base they were written against.
        std::string wsFile = WorkspaceFile(*this);
        m_pDebugRecords->ExchangeXml(Part::Breaks, e, 1, wsFile);
        m_pDebugRecords->ExchangeXml(Part::Traces, e, 1, wsFile);
        XmlLibFileListIo(m_listOfLib, "m_listOfLib", e, 1);
        xmldom::GetNumber(e, "m_CurLibType", &m_CurLibType);
        // Twelve lists exist; any other index read from a file means none.
        if (m_CurLibType < -1 || m_CurLibType > 11) m_CurLibType = -1;
        // Follows the range check because the value indexes m_SystemLibArr directly. A stored 12,
        // for example, has become -1 by now and no list is read.
        if (m_CurLibType != -1) XmlLibFileListIo(m_SystemLibArr[m_CurLibType], "m_SystemLibArr", e, 1);
        XmlStringListIo(m_listOfSecAddr, "m_listOfSecAddr", e, 1);
        XmlSourceListIo(m_listOfSources, m_sProjectDirectory, "m_listOfSources", e, 1);
        XmlStringListIo(m_listOfSymDef, "m_listOfSymDef", e, 1);
        XmlDocBookListIo(m_DocBook, "m_DocBook", e, 1);
        XmlFolderListIo(m_PrjFolder, "m_PrjFolder", e, 1);
        XmlRamMonitorListIo(m_RamMonList, "m_RamMonList", e, 1);
        m_pDebugRecords->ExchangeXml(Part::Watches, e, 1, wsFile);
        m_WorkSpace.XmlExchange(e, 1);
        XmlStringListIo(m_listIncludeDir, "m_listIncludeDir", e, 1);
        XmlStringListIo(m_listLibDir, "m_listLibDir", e, 1);
        Host().ExchangeBookmarks(e, 1);
        XmlStringListIo(m_listRamMonVar, "m_listRamMonVar", e, 1);

        // Expansion has to wait until both folder lists are read from the file; it is the reverse
        // of the save forms that WriteXml asks for.
        ExpandIncludeDirs();
        ExpandLibDirs();
        bool printfFloat = false;
        // The symbol list decides over the stored number. PRINTF_FLOAT in any case gives type 2;
        // without it a stored 2 falls to 1, and 0 stays 0.
        for (const std::string& s : m_listOfSymDef) printfFloat = printfFloat || plat::IEquals(s, "PRINTF_FLOAT");
        if (printfFloat) m_nPrintfType = 2;
        else if (m_nPrintfType != 0) m_nPrintfType = 1;
        // The version goes through the global while reading, and the project takes it over only
        // when the whole element has been read.
        m_wVersion = g_wProjectVersion;
        return 1;
    } catch (const XmlError& err) {
        xmldom::ReportError("Open/Save Project Error:", err);
        return 0;
    }
}

static std::string XmlPathOf(std::string path) {
    // Adds the closing x only where it is missing: demo.abc becomes demo.abcx, while demo.abcx and
    // demo.abcX stay as they are.
    if (path.empty() || (path.back() != 'x' && path.back() != 'X')) path += 'x';
    return path;
}

// Saves this project alone, with no Target element, even when it belongs to a workspace.
int CQXIdeProject::SaveXml() {
    std::string path = GetFilePath();
    try {
        // A default project has no file to be saved to.
        if (path.empty()) throw XmlError(xmldom::kErrSave);
        // The check for an empty path has to come first, because XmlPathOf would turn an empty
        // path into a file named "x".
        path = XmlPathOf(path);
        pugi::xml_document doc;
        pugi::xml_node root = xmldom::Append(doc, "QXIDE");
        WriteXml(xmldom::Append(root, "CQXIdeProject"));
        xmldom::Save(doc, path);
        return 1;
    } catch (const XmlError& err) {
        xmldom::ReportError("Save Project Error:", err);
        return 0;
    }
}

int CQXIdeProject::OpenXml(const std::string& path) {
    Reset();
    // Set after Reset and before ReadXml, which resolves a relative project folder against this
    // path.
    m_sProjectFilePath = path;
    pugi::xml_document doc;
    pugi::xml_node root = xmldom::Load(doc, path);
    // The 0 tells Load that this is not a readable XML file, and Load then tries the binary one.
    if (!root) return 0;
    ReadXml(root.child("CQXIdeProject"));
    return 1;
}

std::string CProjectWorkspace::XmlPath() const {
    // The workspace path counts only when it ends in x or X. After opening a file by its binary
    // name, the first project's file path is used instead, and with no projects the result is
    // empty.
    if (m_sPath.empty() || (m_sPath.back() != 'x' && m_sPath.back() != 'X'))
        return m_listProjects.empty() ? std::string() : m_listProjects.front()->GetFilePath();
    return m_sPath;
}

// The first project lies directly under the root, where a single-project file has it too, and the
// others go under Target. SaveXml and FileHoldsWhatSaveWrites share this, so the comparison is
// made with what a save would build. The list must not be empty.
void CProjectWorkspace::WriteXmlDocument(pugi::xml_document& doc) {
    pugi::xml_node root = xmldom::Append(doc, "QXIDE");
    First()->WriteXml(xmldom::Append(root, "CQXIdeProject"));
    size_t n = m_listProjects.size();
    if (n > 1) {
        pugi::xml_node target = xmldom::Append(root, "Target");
        // The first project is not counted: three projects give Count 2 with the children _1 and
        // _2.
        xmldom::SetInt(target, "Count", static_cast<int32_t>(n - 1));
        int cur = IndexOf(m_posCurrent);
        // Current is the index in the whole list, with 0 for the first project. When none is
        // current, the number of projects is written, one past the last index, and OpenXml takes
        // that as no choice.
        xmldom::SetInt(target, "Current", cur < 0 ? static_cast<int32_t>(n) : cur);
        auto it = std::next(m_listProjects.begin());
        for (size_t i = 1; i < n; ++i, ++it)
            (*it)->WriteXml(xmldom::Append(target, xmldom::IndexName(static_cast<int>(i)).c_str()));
    }
}

// A missing path, an unreadable file or an XML error gives false, so in doubt NeedsSave asks for a
// save.
bool CProjectWorkspace::FileHoldsWhatSaveWrites() {
    if (m_listProjects.empty()) return false;
    const std::string path = XmlPath();
    if (path.empty()) return false;
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    try {
        pugi::xml_document doc;
        WriteXmlDocument(doc);
        // The comparison is byte by byte. A file with the same values but other spacing or
        // attribute order counts as different.
        return xmldom::ToText(doc) == *bytes;
    } catch (const XmlError&) {
        return false;
    }
}

int CProjectWorkspace::SaveXml() {
    if (m_listProjects.empty()) return 0;
    try {
        // The first save gives the workspace its path. This precedes the writing, because the
        // breakpoint paths are made relative to m_sPath.
        m_sPath = XmlPath();
        if (m_sPath.empty()) throw XmlError(xmldom::kErrSave);
        pugi::xml_document doc;
        WriteXmlDocument(doc);
        xmldom::Save(doc, m_sPath);
        return 1;
    } catch (const XmlError& err) {
        xmldom::ReportError("Save Project Error:", err);
        return 0;
    }
}

int CProjectWorkspace::OpenXml(const std::string& path) {
    CloseAll();
    // Set before ReadXml, which uses it as the base for breakpoint paths and, for a project
    // without a path of its own, for a relative folder.
    m_sPath = path;
    pugi::xml_document doc;
    pugi::xml_node root = xmldom::Load(doc, path);
    if (!root) return 0;
    if (!Current()->ReadXml(root.child("CQXIdeProject"))) return 1;
    pugi::xml_node target = root.child("Target");
    uint32_t count = 0;
    // A file with no Target, or with no Count in it, holds just the one project already read.
    if (!target || !xmldom::GetU32(target, "Count", &count)) return 1;
    // Starts at 0, so a missing Current value selects the first project.
    uint32_t current = 0;
    xmldom::GetU32(target, "Current", &current);
    // Numbering starts at 1, as in WriteXmlDocument. The first gap ends the loop: with Count 3 and
    // no _2, only _1 is added.
    for (uint32_t l = 1; l <= count; ++l) {
        pugi::xml_node child = target.child(xmldom::IndexName(static_cast<int>(l)).c_str());
        if (!child) break;
        auto p = MakeProject();
        p->ReadXml(child);
        m_listProjects.push_back(std::move(p));
    }
    m_posCurrent = nullptr;
    // The index can be applied only now that the whole list is there. One out of range, such as 3
    // for three projects, leaves null, and Current() then gives the first project.
    if (current < m_listProjects.size()) m_posCurrent = std::next(m_listProjects.begin(), current)->get();
    return 1;
}

} // namespace project
