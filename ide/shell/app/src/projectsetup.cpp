// The project commands that change a project without its dialogs (a project made from a
// parameter set, the start project, the libraries of the voice ROM editor), the chip set-up that
// every open, close and settings change runs, and the upgrade of an older project.
#include "projectfeature/projectsetup.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/codeconfig.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "build/buildenv.h"
#include "build/vendor.h"
#include "debugger/projectdebug.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "hardware/dataeditors.h"
#include "shellapp/frameicphost.h"
#include "icpfeature/icp.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/documentstate.h"
#include "shellapp/mainframe.h"
#include "projectfeature/printffiles.h"
#include "shellapp/waitdlg.h"
#include "platform/msgbox.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourceview.h"
#include "hardware/voicetools.h"
#include "editorfeature/sourcewindows.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_START_PROJECT_MISSING = 240;
constexpr uint32_t IDS_START_PROJECT_REFUSED = 241;
constexpr uint32_t IDS_DELETE_PROJECT = 2;
constexpr uint32_t IDS_DEBUG_DISABLED = 187;
constexpr uint32_t IDS_CHIP_LOAD_FAILED = 38047;
constexpr uint32_t IDS_OPEN_PROJECT_FAILED = 38070;

// The end address belongs to the ROM, hence the + 1: a start of 0 and an end of 0x7FF give 0x800
// words. The ROM image, the settings upgrade and the standard compiler defines all take their size
// from here.
uint32_t RomWords(const chipinfo::CChipInfo& chip) { return chip.m_nRomEnd - chip.m_nRomStart + 1; }

bool IsCPath(const std::string& path) {
    // The letter after the first dot of the file name decides ("main.C.bak" counts as C).
    std::string name = plat::FileNameOf(path);
    // A name without a dot, or with nothing after the first one, is not C. "main.cpp" counts as C,
    // while "boot.v2.c" does not, because its first dot is followed by a v.
    size_t dot = name.find('.');
    return dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'c' || name[dot + 1] == 'C');
}

} // namespace

// ---------------------------------------------------------------- chip set-up

bool CMainFrame::LoadChip(const std::string& chipName) {
    // On a failed load the memory images below are left as they were, and the caller gets false
    // after the message.
    if (chip_.LoadCfg(chipName) != 0) {
        IdeMessageBoxId(IDS_CHIP_LOAD_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    project::CQXIdeProject* p = GetCurrentProject();
    // This has to run before the ROM image is created further down, because RomWords reads the
    // limits that may change here. Without a project the limits are those for no boot loader.
    chip_.UpdateRomLimits(p && p->m_bUseBootLoader);
    // A register can lie in a bank above m_nMaxBank, so the RAM images are sized to cover both.
    // With m_nMaxBank 3 and a register at 0x512 the highest bank is 5, and the images get (5 + 1)
    // * 256 = 1536 bytes.
    uint32_t highestBank = chip_.m_nMaxBank;
    for (const chipinfo::ChipRegister& r : chip_.m_listRegisters) highestBank = std::max<uint32_t>(highestBank, r.address >> 8);
    int ramBytes = static_cast<int>((highestBank + 1) * 256);
    images_.ram = debugger::CByteMemory(0xCD);
    images_.ram2 = debugger::CByteMemory(0xCD);
    images_.ram.Create(ramBytes);
    images_.ram2.Create(ramBytes);
    // The trace holds either a fixed 0x4000 records of 2 bytes (32768 bytes) or a number of 5-byte
    // records that follows the project's depth setting. Depth 0, which also stands in when there
    // is no project, gives 2048 records and 10240 bytes; depth 3 gives 8192 records and 40960
    // bytes.
    int64_t records = 0, recordSize = 5;
    if (state_.m_nExecMode == 1 && state_.m_nConnectKind == 4) {
        records = 0x4000;
        recordSize = 2;
    } else {
        records = (static_cast<int64_t>(p ? debugger::RecordsOf(*p).m_Traces.m_byDepth : 0) + 1) * 2048;
    }
    // The product is formed in 64 bits and cut to INT32_MAX, since Create takes an int and
    // traceRecords is a 32-bit field.
    int64_t bytes = std::min<int64_t>(records * recordSize, INT32_MAX);
    images_.traceRecords = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
    images_.trace = debugger::CByteMemory(0xCD);
    images_.trace.Create(static_cast<int>(bytes));
    images_.rom = debugger::CWordMemory(0xCDCD);
    images_.rom.Create(static_cast<int>(RomWords(chip_)));
    images_.stack = debugger::CWordMemory(0xFFFF);
    // Two words are kept for each level, so a stack depth of 8 gives 16 words.
    images_.stack.Create(chip_.m_wStackDepth * 2);
    images_.stackLevel = -1;
    return true;
}

// Builds the header and library search lists and hands them on together. Vendor 3 has its own
// header folder, INCLUDE_V3; other values share INCLUDE. The result is false without a project or
// when the lists could not be set, and both OpenProject and CreateProject carry on in that case.
bool CMainFrame::ApplyProjectPaths(int32_t vendor) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return false;
    // The chain's own folders first: its header folder, the suite's library folder and the tool
    // folder that holds the run-time libraries; then the project's lists.
    std::vector<std::string> includes{build::SuiteFolder(vendor == 3 ? "INCLUDE_V3" : "INCLUDE")};
    std::vector<std::string> libraries{build::SuiteFolder("LIB"), plat::SelfExeDir()};
    const char* qxbin = std::getenv("QXBIN");
    // An unset QXBIN counts as an empty list. Here and in the two loops below, a folder that is
    // already listed keeps its earlier place and is not added again, so a project cannot move the
    // chain's own folders back by repeating them.
    for (const std::string& d : plat::SplitPathList(qxbin ? qxbin : ""))
        if (std::find(libraries.begin(), libraries.end(), d) == libraries.end()) libraries.push_back(d);
    // Entries of the project's lists may be relative; they are resolved against the project
    // folder, not against the current directory.
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, p->m_listIncludeDir))
        if (std::find(includes.begin(), includes.end(), d) == includes.end()) includes.push_back(d);
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, p->m_listLibDir))
        if (std::find(libraries.begin(), libraries.end(), d) == libraries.end()) libraries.push_back(d);
    if (!SetSearchPathEnvironment(includes, libraries)) {
        IdeMessageBoxId(IDS_SET_ENV_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Brings the frame in line with the current project's chip. A full run, as on opening, also resets
// the build and debug state and informs the data editors; CreateProject passes false and gets only
// the title, the working folder and the chip data.
void CMainFrame::LoadProjectChip(bool refreshDocuments, bool full) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return;
    if (!p->m_bDefault) p->UpdateUnbondedInit();
    // These flags are reset before the chip is loaded, so they hold even when LoadChip fails and
    // the method returns early.
    if (full) {
        m_bProjectChanged = 1;
        m_bBuildReady = 0;
        state_.m_bDebugMode = 0;
    }
    // The default project has no folder of its own, so the program's folder becomes the working
    // directory.
    std::string folder = p->m_bDefault ? plat::SelfExeDir() : p->m_sProjectDirectory;
    UpdateFrameTitle(workspace_.m_sPath);
    std::error_code ec;
    // The error code overload keeps a missing folder from throwing; the working directory then
    // stays as it was.
    std::filesystem::current_path(folder, ec);
    (void)refreshDocuments;  // the documents of a project are reopened by the editor's restore
    // The default project loads no chip. Only the data editor of kind 0 is notified, and
    // onProjectChipLoaded is not called.
    if (p->m_bDefault) {
        if (full) NotifyDataEditor(Services(), 0);
        return;
    }
    // After a failed load the voice tables, the editors and the callback are left alone, and
    // m_bRebuildNeeded keeps its value.
    if (!LoadChip(p->m_sTargetChip)) return;
    LoadVoiceChipTables(this);
    OnIcePresent();
    if (full) {
        m_bRebuildNeeded = 0;
        for (int kind : {0, 2, 3}) NotifyDataEditor(Services(), kind);
        if (onProjectChipLoaded) onProjectChipLoaded();
    }
}

// ---------------------------------------------------------------- opening and the file list

uint32_t CMainFrame::OpenProject(const std::string& path) {
    // Asking for the project that is already open is a success with nothing done: no close, no
    // reload. Case is ignored in the comparison.
    if (!workspace_.m_sPath.empty() && plat::IEquals(path, workspace_.m_sPath)) return 1;
    std::string ext = "." + build::GetProjectFileExtension();
    bool xml = plat::IEquals(plat::ExtensionOf(path), ext);
    // Accepts a path with the current project extension whose file is missing, as long as a file
    // exists under the same path without its last letter. The path is still passed to the
    // workspace as given; only the remembered name is shortened.
    bool binarySibling = xml && !plat::FileExists(path) && plat::FileExists(path.substr(0, path.size() - 1));
    if (path.empty() || (!plat::FileExists(path) && !binarySibling)) {
        IdeMessageBoxId(IDS_FILE_NOT_FOUND, this, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
        return 0;
    }
    m_bNewProjectPending = 0;
    // The project before goes first, with its windows, once its changes are answered for.
    if (!project_->CloseProject()) return 0;
    m_bBuildReady = 0;
    // The wait window exists only outside command line mode. It is released before the message
    // boxes below, so that none of them has to compete with it.
    std::unique_ptr<CWaitDlg> wait;
    if (!IsCommandLineMode()) {
        wait = std::make_unique<CWaitDlg>(38119, this);
        wait->show();
    }
    // After a failed open the workspace is emptied again, so that nothing partly read stays behind
    // as the current project. By then the previous project is already closed, and the frame ends
    // up without one.
    if (!workspace_.Open(path)) {
        wait.reset();
        workspace_.CloseAll();
        RefreshProjectTree();
        UpdateFrameTitle({});
        std::string text = IdeFormat(IDS_OPEN_PROJECT_FAILED, {path});
        if (IsCommandLineMode()) IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION);
        else PostWorkerMessage(text);
        UpdateCommandUi();
        return 0;
    }
    // This is the name of the file that really exists. The recent list and the .bak copy both need
    // it, as the path asked for may not be on disk.
    std::string remembered = binarySibling ? path.substr(0, path.size() - 1) : path;
    project_->RememberProjectPath(remembered);
    Recent().projects.Add(remembered);
    RebuildRecentMenus();
    project::CQXIdeProject* p = GetCurrentProject();
    if (p && !p->m_bDefault) ApplyProjectPaths(p->m_nCrossToolVendor);
    LoadProjectChip(!IsCommandLineMode(), true);
    // This must follow LoadProjectChip, whose full run clears the flag; set earlier, the mark for
    // a moved project would be lost.
    if (p && p->m_bMoved) m_bRebuildNeeded = 1;
    if (p && !p->m_bDefault) {
        SyncPrintfFilesOnOpen();
        wait.reset();
        if (p->m_nBuildMode == 1) IdeMessageBoxId(IDS_DEBUG_DISABLED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        std::string message;
        // The upgrade needs the ROM size of this project's chip, so it can run only after
        // LoadProjectChip has filled chip_.
        UpgradeProjectSettings(*p, RomWords(chip_), &message);
        if (!message.empty()) IdeMessageBox(this, message, plat::MB_OK | plat::MB_ICONINFORMATION);
        // A copy of the project file as it was read.
        if (auto bytes = plat::ReadFileBytes(remembered)) plat::WriteFileAtomic(remembered + ".bak", *bytes);
    }
    wait.reset();
    sources_->ClearHistory();
    if (CIcpProgramming* icp = IcpOf(this)) icp->UpdateIcpSupport();
    RefreshProjectTree();
    // The documents open when the project was last closed, before the backup copies of their edits.
    if (p && !p->m_bDefault && !IsCommandLineMode()) ReopenProjectDocuments(this, *workspace_.First());
    SourceBackupProjectOpened(sources_.get());
    SourceIntelligenceProjectActivated(sources_.get());
    UpdateCommandUi();
    return 1;
}

// With wParam 1 or 2 the project is also marked as modified and its start-up file may be updated.
// Other values only add the file and refresh the tree. The result tells whether the file was
// added.
bool CMainFrame::OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return false;
    bool c = IsCPath(path);
    // Asked before the file goes in, because afterwards the new file would itself count as a C
    // source. The start-up file is thus updated only when a project gains its first one.
    bool firstC = c && !p->HasCSource();
    int added = p->AddSourceFile(path);
    if (added) RefreshProjectTree();
    if (!added || (wParam != 1 && wParam != 2)) return added != 0;
    if (firstC) p->UpdateStartupFile();
    p->m_bModified = 1;
    (void)refreshViews;
    UpdateCommandUi();
    return true;
}

bool CMainFrame::OnRemoveProjectFile(const std::string& path) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return false;
    // The path must match the stored one exactly, including case. Without a match no flag changes
    // and the result is false.
    auto it = std::find_if(p->m_listOfSources.begin(), p->m_listOfSources.end(),
                           [&](const project::PRJSOURCEFILE& s) { return s.path == path; });
    if (it == p->m_listOfSources.end()) return false;
    p->m_listOfSources.erase(it);
    p->m_bModified = 1;
    m_bProjectChanged = 1;
    RefreshProjectTree();
    return true;
}

void CMainFrame::OnDeleteProject(project::CQXIdeProject* project) {
    // The last project of a workspace cannot be deleted, so there is still one left to become
    // current.
    if (!project || workspace_.m_listProjects.size() <= 1) return;
    if (IdeMessageBoxId(IDS_DELETE_PROJECT, this, plat::MB_YESNO | plat::MB_ICONQUESTION, {project->m_sProjectName}) !=
        plat::IDYES)
        return;
    // The file name is derived from the project object, so this comes before RemoveProject, after
    // which the pointer is no longer used.
    build::DeleteFileForce(build::ExistingCase(project->GetProjectFilePath("OPT")));
    workspace_.RemoveProject(project);
    workspace_.m_bModified = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

// ---------------------------------------------------------------- projects from parameters

uint32_t CMainFrame::CreateProject(const ProjectRequest& request) {
    // The project that is current after the close is turned into the new one in place, by giving
    // it a path, chip and tool chain and clearing m_bDefault. If the close is refused, nothing has
    // changed yet.
    if (!project_->CloseProject()) return 0;
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return 0;
    if (!request.outputFolder.empty()) p->m_sOutputDir = request.outputFolder;
    p->SetProjectPath(request.projectPath);
    p->m_sTargetChip = request.chip;
    p->m_nCrossToolVendor = request.toolChain;
    p->m_bDefault = 0;
    std::string first;
    size_t at = 0;
    // Splits the list at semicolons and skips empty pieces: "a.c;;b.c" gives two files. Relative
    // names are joined to the project folder, which is why SetProjectPath runs before this loop.
    while (at < request.sources.size()) {
        size_t end = request.sources.find(';', at);
        if (end == std::string::npos) end = request.sources.size();
        std::string source = request.sources.substr(at, end - at);
        at = end + 1;
        if (source.empty()) continue;
        source = plat::ToSlashes(source);
        if (!plat::IsAbsolutePath(source)) source = plat::CombinePath(p->m_sProjectDirectory, source);
        p->AddSourceFile(source);
        // The first source is kept so that it can be opened in the editor at the end.
        if (first.empty()) first = source;
    }
    ApplyProjectPaths(p->m_nCrossToolVendor);
    // The tool options and defines depend on the chip data, so they are filled in only after a
    // successful load. If the chip fails to load, the project is still created and saved without
    // them, and the result is still 1.
    if (LoadChip(p->m_sTargetChip)) {
        build::LoadCompilerOptionsXml(&p->m_LinkFlagString, &p->m_AssemblerFlagString, p->m_nCrossToolVendor,
                                      &p->m_CompilerFlagString, chip_, p->m_dwIDCompiler);
        build::AddStandardCompilerDefines(p->m_nCrossToolVendor, RomWords(chip_), p->m_CompilerFlagString, 0xF,
                                          p->m_listOfSymDef);
        // Exactly one of the two output kinds is switched on: OTP for a chip that is OTP only, COD
        // for the others.
        p->m_bOtpFile = chip_.m_bOtpOnly ? 1 : 0;
        p->m_bCodFile = chip_.m_bOtpOnly ? 0 : 1;
    }
    // A DWS file left under the same name must not be taken up by the new project. It is fine if
    // there is none, since the result is ignored.
    std::remove(p->GetProjectFilePath("DWS").c_str());
    p->m_bPinforge = request.codeConfig ? 1 : 0;
    if (request.codeConfig) ApplyPinforgeToolFlags(*p, request.secondText, true, this);
    // The workspace needs its path before SaveAll. A failed save is reported, but the set-up goes
    // on with the project in memory.
    workspace_.m_sPath = p->GetProjectFilePath(build::GetProjectFileExtension());
    p->m_bModified = 1;
    if (!workspace_.SaveAll()) IdeMessageBoxId(38064, this, plat::MB_OK | plat::MB_ICONINFORMATION);
    LoadProjectChip(false, false);
    if (!first.empty() && plat::FileExists(first)) sources_->OpenSourceAt(first, 0);
    Recent().projects.Add(p->GetProjectFilePath("pjt"));
    RebuildRecentMenus();
    UpdateFrameTitle(workspace_.m_sPath);
    std::string out = p->m_sOutputDir.empty() ? p->m_sProjectDirectory : p->m_sOutputDir;
    MakeDirectoryTree(out);
    RefreshProjectTree();
    SourceIntelligenceProjectActivated(sources_.get());
    UpdateCommandUi();
    return 1;
}

// Selects the project named on the command line. No name counts as success. An unknown name and a
// refused switch each set their own exit code, so a calling script can tell them apart.
int CMainFrame::ApplyStartProject() {
    const std::string& name = CommandLine().m_strStartProject;
    if (name.empty()) return 1;
    project::CQXIdeProject* p = project::FindProjectByName(workspace_, name);
    if (!p) {
        IdeMessageBoxId(IDS_START_PROJECT_MISSING, this, plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        CommandLine().SetExitCode(kExitStartProjectMissing);
        return 0;
    }
    if (!workspace_.SetCurrentProject(p)) {
        IdeMessageBoxId(IDS_START_PROJECT_REFUSED, this, plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        CommandLine().SetExitCode(kExitStartProjectRefused);
        return 0;
    }
    return 1;
}

std::string CMainFrame::AddLibrariesFromList(const std::string& listFile) {
    project::CQXIdeProject* p = GetCurrentProject();
    return p && !p->m_bDefault ? AddProjectLibraries(*p, listFile) : std::string();
}

void CMainFrame::RemoveLibrariesInList(const std::string& listFile) {
    if (project::CQXIdeProject* p = GetCurrentProject(); p && !p->m_bDefault) RemoveProjectLibraries(*p, listFile);
}

} // namespace shellapp

namespace shellapp {

namespace {

// Lets PrintfFiles work on the frame's current project without knowing the frame. It does not own
// the frame; the methods below create it on the stack for a single call.
class FramePrintfHost : public PrintfHost {
public:
    explicit FramePrintfHost(CMainFrame* frame) : frame_(frame) {}
    project::CQXIdeProject* ActiveProject() override { return frame_->GetCurrentProject(); }
    bool AddProjectFile(const std::string& path, bool refreshViews) override {
        // The 1 selects the full form of adding, which marks the project as modified and updates
        // the start-up file when needed.
        return frame_->OnAddProjectFile(path, 1, refreshViews);
    }
    bool RemoveProjectFile(const std::string& path) override { return frame_->OnRemoveProjectFile(path); }
    bool AskYesNo(const std::string& text) override {
        return plat::MessageBox(text, "", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    void Tell(const std::string& text) override { plat::MessageBox(text, "", plat::MB_OK); }

private:
    CMainFrame* frame_;
};

} // namespace

void CMainFrame::SyncPrintfFilesOnOpen() {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    // Code type 2 forces the printf setting to 0 and asks the user nothing.
    if (p->m_nCodeType == 2) {
        p->m_nPrintfType = 0;
        return;
    }
    FramePrintfHost host(this);
    PrintfFiles files;
    // Membership is read once, before any offer, and both decisions below rest on that answer. If
    // the files are in the project while the setting is 0, the setting becomes 1 only when the
    // offer succeeds. If the setting is 1 or 2 and the files are absent, they are added.
    int uses = files.ProjectUsesPrintfFiles(host);
    if (uses == 1 && p->m_nPrintfType == 0 && files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 1;
    if (p->m_nPrintfType == 1 || p->m_nPrintfType == 2) {
        files.OfferNewerPrintfFiles(host);
        if (uses == 0) files.SyncPrintfFileMembership(host, true);
    }
}

// Runs after the setting has changed; oldType is the value before.
void CMainFrame::SyncPrintfFilesForSetting(int32_t oldType) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    FramePrintfHost host(this);
    PrintfFiles files;
    if (p->m_nPrintfType != 0) {
        if (!files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 0;
        if (files.ProjectUsesPrintfFiles(host) == 0) files.SyncPrintfFileMembership(host, true);
    }
    // Membership follows the setting only when it really differs from before. Going from 1 to 0
    // skips the block above and ends here with false, which takes the files out.
    if (p->m_nPrintfType != oldType) files.SyncPrintfFileMembership(host, p->m_nPrintfType != 0);
}

} // namespace shellapp
