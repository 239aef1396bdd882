// The binary project file: the current layout (versions 12 and above), the older layout
// (versions below 12) and the ".prj" export in the older layout.
#include <unistd.h>
#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "projectstrings.h"
#include "store/colorset.h"

namespace project {

using store::ArchiveError;
using store::ArchiveIn;
using Part = debugger::ProjectRecords::Part;

// The signature holds zero bytes, so it is handled with its explicit length of 5; building a view
// from the bare pointer would stop at the first zero.
static constexpr char kSignature[5] = {0x51, 0x00, 0x58, 0x00, 0x50};

bool IsProjectFileSignature(std::string_view bytes) {
    return bytes.size() >= 5 && bytes.substr(0, 5) == std::string_view(kSignature, 5);
}

// Both separators are stripped from the end, so "out/\" becomes "out". The size test applies to
// '/' alone: a lone "/" stays, because it names the root folder.
static void StripTrailingBackslashes(std::string& s) {
    while (!s.empty() && (s.back() == '\\' || (s.back() == '/' && s.size() > 1))) s.pop_back();
}

static void WriteStringList(plat::ArchiveWriter& ar, const StringList& list) {
    ar.Count(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) ar.String(s);
}

// Mirrors WriteStringList: the count, then that many strings in order. ReadOldProject also calls
// it just to move past lists it drops.
static StringList ReadStringList(ArchiveIn& ar) {
    StringList list;
    uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) list.push_back(ar.String());
    return list;
}

// The old layout stores 16-bit words for members that are 32 bits wide here. Only the low half is
// replaced and the upper half keeps what the member held: 0x00020000 with v = 1 gives 0x00020001.
static void SetLowHalf(int32_t& member, uint16_t v) {
    member = static_cast<int32_t>((static_cast<uint32_t>(member) & 0xFFFF0000u) | v);
}

// Fields carry no tags or lengths, so their order and widths are the format. ReadCurrentLayout
// reads the same sequence; a field added, moved or widened here must change there too, or
// everything after it is read from the wrong place.
void CQXIdeProject::Serialize(plat::ArchiveWriter& ar) {
    ar.Bytes(std::string_view(kSignature, 5));
    g_wProjectVersion = kProjectVersion;
    ar.U16(g_wProjectVersion);
    ar.String(m_sProjectDirectory);
    ar.String(m_sProjectName);
    ar.I32(m_bDefault);
    ar.String(m_sOutputDir);
    ar.String(m_sTargetChip);
    ar.U16(m_nBuildMode);
    ar.U16(m_bListFile);
    ar.I32(m_bMapFile);
    ar.I32(m_bStandAlone);
    ar.I32(m_bCodFile);
    ar.I32(m_bOtpFile);
    ar.I32(m_bEnterDebugModeAfterBuild);
    ar.U32(m_dwOID);
    ar.U16(m_nSteppingCmd);
    for (uint16_t f : m_bTraceFields) ar.U16(f);
    ar.I32(m_bDisplayVariableValue);
    ar.I32(m_nCrossToolVendor);
    ar.I32(m_bDisplayHexValue);
    m_pDebugRecords->Write(Part::Breaks, ar);
    m_pDebugRecords->Write(Part::Traces, ar);
    // Just the paths of libraries are stored. Their address ranges are lost in this format, and
    // the reader fills in -1 for both ends.
    StringList libs;
    for (const LibFile& l : m_listOfLib) libs.push_back(l.path);
    WriteStringList(ar, libs);
    WriteStringList(ar, m_listOfSecAddr);
    ar.Count(static_cast<uint32_t>(m_listOfSources.size()));
    for (const PRJSOURCEFILE& s : m_listOfSources) ar.String(s.path);
    WriteStringList(ar, m_listOfSymDef);
    m_pDebugRecords->Write(Part::Watches, ar);
    m_WorkSpace.Store(ar);
}

// Needs 7 bytes at least: 5 of signature and 2 of version. The version then picks the layout. Bad
// input is reported by throwing ArchiveError, so callers have to catch it.
void CQXIdeProject::Serialize(std::string_view bytes, const std::string& filePath) {
    if (!IsProjectFileSignature(bytes)) throw ArchiveError(store::kArchiveBadSchema);
    if (bytes.size() < 7) throw ArchiveError(store::kArchiveBadIndex);
    ArchiveIn ar(bytes);
    ar.Bytes(5);
    g_wProjectVersion = ar.U16();
    if (g_wProjectVersion < 12) {
        ReadOldProject(ar);
        // An old project that was moved still names its former folder. When that differs from the
        // folder of the file being read, ignoring case, the project is pointed at the new place.
        if (!plat::IEquals(plat::DirOf(filePath), m_sProjectDirectory)) SetProjectPath(filePath);
        // The project's DSW file is deleted once the old layout has been read. The results of both
        // calls are ignored, so a failed deletion does not fail the load.
        std::string dsw = GetProjectFilePath("DSW");
        if (plat::FileExists(dsw)) {
            ::chmod(dsw.c_str(), 0644);
            ::unlink(dsw.c_str());
        }
        return;
    }
    ReadCurrentLayout(ar);
}

// The lists are cleared first because the reads below append; loading into a project already in
// use would otherwise mix old and new entries. The sequence must match the writing Serialize field
// by field.
void CQXIdeProject::ReadCurrentLayout(ArchiveIn& ar) {
    m_listOfLib.clear();
    m_listOfSecAddr.clear();
    m_listOfSources.clear();
    m_listOfSymDef.clear();
    m_listRamMonVar.clear();
    m_pDebugRecords->Clear();
    m_WorkSpace.Clear();
    m_sProjectDirectory = ar.String();
    m_sProjectName = ar.String();
    m_bDefault = ar.I32();
    m_sOutputDir = ar.String();
    StripTrailingBackslashes(m_sOutputDir);
    m_sTargetChip = ar.String();
    m_nBuildMode = ar.U16();
    m_bListFile = ar.U16();
    m_bMapFile = ar.I32();
    m_bStandAlone = ar.I32();
    m_bCodFile = ar.I32();
    m_bOtpFile = ar.I32();
    m_bEnterDebugModeAfterBuild = ar.I32();
    m_dwOID = ar.U32();
    m_nSteppingCmd = ar.U16();
    for (uint16_t& f : m_bTraceFields) f = ar.U16();
    // This trace field is switched on whatever the file says; the value still has to be read to
    // keep the position.
    m_bTraceFields[2] = 1;
    m_bDisplayVariableValue = ar.I32();
    m_nCrossToolVendor = ar.I32();
    m_bDisplayHexValue = ar.I32();
    m_pDebugRecords->Read(Part::Breaks, ar);
    m_pDebugRecords->Read(Part::Traces, ar);
    for (std::string& p : ReadStringList(ar)) m_listOfLib.push_back({std::move(p), -1, -1});
    m_listOfSecAddr = ReadStringList(ar);
    uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) {
        PRJSOURCEFILE s;
        s.path = ar.String();
        m_listOfSources.push_back(std::move(s));
    }
    m_listOfSymDef = ReadStringList(ar);
    m_pDebugRecords->Read(Part::Watches, ar);
    m_WorkSpace.Load(ar, g_wProjectVersion);
}

// Expects the signature and version to be consumed and g_wProjectVersion set. Data that is no
// longer wanted must still be read, since each field is found only by having read all those before
// it. The tests on v select fields that exist only in some versions.
void CQXIdeProject::ReadOldProject(ArchiveIn& ar) {
    const uint16_t v = g_wProjectVersion;
    m_bModified = 0;
    m_listOfLib.clear();
    m_listOfSecAddr.clear();
    m_listOfSources.clear();
    m_listOfSymDef.clear();
    m_listRamMonVar.clear();
    m_pDebugRecords->Clear();

    m_pDebugRecords->Read(Part::OldWatches, ar);
    for (std::string& p : ReadStringList(ar)) {
        PRJSOURCEFILE s;
        s.path = std::move(p);
        m_listOfSources.push_back(std::move(s));
    }
    // Versions up to 6 carry three more string lists at this point, which are read and dropped.
    if (v <= 6)
        for (int i = 0; i < 3; ++i) ReadStringList(ar);
    m_listOfSymDef = ReadStringList(ar);
    for (std::string& p : ReadStringList(ar)) m_listOfLib.push_back({std::move(p), -1, -1});
    m_listOfSecAddr = ReadStringList(ar);
    m_pDebugRecords->Read(Part::Breaks, ar);
    store::COLORSET::Read(ar);  // the editor's colours are its own settings
    m_pDebugRecords->Read(Part::Traces, ar);
    // The saved window states are loaded and thrown away. They cannot be skipped by a fixed size,
    // because their layout depends on the version.
    uint32_t objects = ar.Count();
    for (uint32_t i = 0; i < objects; ++i) {
        ar.Object("CFrameState", 0);
        CFrameState dropped;
        dropped.Load(ar, v);
    }
    // The main window's placement is skipped too, 44 bytes from version 6 on and 22 before; Reset
    // supplies a fresh window state instead.
    ar.Bytes(v >= 6 ? 44 : 22);
    m_WorkSpace.Reset(Host().Windows());
    SetLowHalf(m_bDefault, ar.U16());
    m_sProjectName = ar.String();
    m_sProjectDirectory = ar.String();
    ar.String();  // the option file's path
    m_sOutputDir = ar.String();
    StripTrailingBackslashes(m_sOutputDir);
    m_sTargetChip = ar.String();
    // The stored build mode is read past, and the project starts in mode 0.
    ar.U16();
    m_nBuildMode = 0;
    m_bListFile = ar.U16();
    SetLowHalf(m_bMapFile, ar.U16());
    SetLowHalf(m_bCodFile, ar.U16());
    SetLowHalf(m_bStandAlone, ar.U16());
    // Three words of editor settings, which WriteV6Project fills with save-before-running, tab
    // size and 100.
    ar.Bytes(6);
    m_nSteppingCmd = ar.U16();
    for (uint16_t& f : m_bTraceFields) f = ar.U16();
    m_bTraceFields[2] = 1;
    // The editor font. From version 6 it is the block WriteV6Project writes: 5 * 4 + 8 + 32 * 2 =
    // 92 bytes. Versions 2 to 5 use 50 bytes, and earlier ones have none.
    if (v >= 6) ar.Bytes(92);
    else if (v >= 2) ar.Bytes(50);
    if (v >= 3) m_pDebugRecords->Read(Part::SimOptions, ar);
    m_pDebugRecords->LoadTimerPorts(m_sTargetChip);
    if (v >= 4) SetLowHalf(m_bOtpFile, ar.U16());
    else m_bOtpFile = 0;
    m_dwOID = v >= 5 ? ar.U32() : 0;
    // Only versions 9 and 10 store the vendor; for others the member keeps its value. The choice
    // falls back to 0 when the host does not find the compiler installed.
    if (v == 9 || v == 10) {
        SetLowHalf(m_nCrossToolVendor, ar.U16());
        if (!Host().IsCompilerInstalled(1, 0)) m_nCrossToolVendor = 0;
    }
    if (v == 10) ar.U32();
    m_bDisplayVariableValue = 0;
    m_bDisplayHexValue = 0;
    m_bDisplayHexValueReg = 0;
}

// Writes version 10, so the order must satisfy ReadOldProject with v == 10: no extra string lists,
// 44-byte placement, 92-byte font, a vendor word and four closing bytes. g_wProjectVersion is left
// alone.
int CQXIdeProject::WriteV6Project(plat::ArchiveWriter& ar) {
    ar.Bytes(std::string_view(kSignature, 5));
    ar.U16(10);
    m_pDebugRecords->Write(Part::OldWatches, ar);
    StringList sources, libs;
    for (const PRJSOURCEFILE& s : m_listOfSources) sources.push_back(s.path);
    for (const LibFile& l : m_listOfLib) libs.push_back(l.path);
    WriteStringList(ar, sources);
    WriteStringList(ar, m_listOfSymDef);
    WriteStringList(ar, libs);
    WriteStringList(ar, m_listOfSecAddr);
    m_pDebugRecords->Write(Part::Breaks, ar);
    store::COLORSET::ProjectDefault().Write(ar);
    m_pDebugRecords->Write(Part::Traces, ar);
    // The count of 0 and the placement written here are what the reader takes as its object count
    // and the 44 bytes after it.
    m_WorkSpace.SerializeEmpty(ar);
    ar.U16(static_cast<uint16_t>(m_bDefault));
    ar.String(m_sProjectName);
    ar.String(m_sProjectDirectory);
    ar.String(GetProjectFilePath("OPT"));
    ar.String(m_sOutputDir);
    ar.String(m_sTargetChip);
    ProjectHost& h = Host();
    // Eight 16-bit words. The cod flag comes before the stand-alone flag here, the reverse of the
    // current layout.
    for (int32_t w : {static_cast<int32_t>(m_nBuildMode), static_cast<int32_t>(m_bListFile), m_bMapFile, m_bCodFile,
                      m_bStandAlone, h.EditorSaveBeforeRunning(), h.EditorTabSize(), 100})
        ar.U16(static_cast<uint16_t>(w));
    ar.U16(m_nSteppingCmd);
    for (uint16_t f : m_bTraceFields) ar.U16(f);
    // The wide font description: height, width, escapement, orientation, weight; italic,
    // underline, strike-out, character set 1, precisions, quality, pitch; the face name.
    ar.I32(-h.EditorFontSize());
    for (int i = 0; i < 4; ++i) ar.I32(0);
    for (uint8_t b : {0, 0, 0, 1, 0, 0, 0, 0}) ar.U8(b);
    std::u16string face = plat::Utf8ToUtf16(h.EditorFontFace());
    // At most 31 characters of the name are written and the rest of the 32 places are zero, so a
    // 40-character name is cut but still ends in a zero.
    for (size_t i = 0; i < 32; ++i) ar.U16(i < face.size() && i < 31 ? static_cast<uint16_t>(face[i]) : 0);
    m_pDebugRecords->Write(Part::SimOptions, ar);
    ar.U16(static_cast<uint16_t>(m_bOtpFile));
    ar.U32(m_dwOID);
    ar.U16(static_cast<uint16_t>(m_nCrossToolVendor));
    ar.U32(0);
    return 1;
}

// Returns 1 also when nothing was written: for the default project and when the user declines to
// overwrite. Only a failed write gives 0 here, after an error message.
int CQXIdeProject::SaveBinaryCopy() {
    if (m_bDefault) return 1;
    std::string path = JoinProjectPath(m_sProjectDirectory, m_sProjectName, "prj");
    if (plat::FileExists(path) &&
        IdeMessageBox(kProjectStrings.Load(IDS_FILE_EXISTS), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO)
        return 1;
    plat::ArchiveWriter ar;
    int result = WriteV6Project(ar);
    if (result == 1 && !plat::WriteFileAtomic(path, ar.data())) {
        IdeMessageBox(FileErrorText(path, true), plat::MB_OK | plat::MB_ICONERROR);
        return 0;
    }
    IdeMessageBox(kProjectStrings.Format(result == 1 ? IDS_SAVED_TO : IDS_UNABLE_TO_SAVE, {path}),
                  plat::MB_OK | plat::MB_ICONINFORMATION);
    return result;
}

} // namespace project
