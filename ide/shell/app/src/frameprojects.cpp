// The main window's part in opening a project and in making one from a parameter set.
#include "shellapp/mainframe.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "build/buildenv.h"
#include "build/vendor.h"
#include "debugger/projectdebug.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourcewindows.h"
#include "icpfeature/icp.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectsetup.h"
#include "projectfeature/projectstate.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/documentstate.h"
#include "shellapp/frameicphost.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/waitdlg.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_DEBUG_DISABLED = 187;
constexpr uint32_t IDS_OPEN_PROJECT_FAILED = 38070;

uint32_t RomWords(const chipinfo::CChipInfo& chip) { return chip.m_nRomEnd - chip.m_nRomStart + 1; }

} // namespace

uint32_t CMainFrame::OpenProject(const std::string& path) {
    project::CProjectWorkspace& workspace = Workspace();
    if (!workspace.m_sPath.empty() && plat::IEquals(path, workspace.m_sPath)) return 1;
    std::string ext = "." + build::GetProjectFileExtension();
    bool xml = plat::IEquals(plat::ExtensionOf(path), ext);
    bool binarySibling = xml && !plat::FileExists(path) && plat::FileExists(path.substr(0, path.size() - 1));
    if (path.empty() || (!plat::FileExists(path) && !binarySibling)) {
        IdeMessageBoxId(IDS_FILE_NOT_FOUND, this, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
        return 0;
    }
    setup_->m_bNewProjectPending = 0;
    // The project before goes first, with its windows, once its changes are answered for.
    if (!project_->CloseProject()) return 0;
    setup_->m_bBuildReady = 0;
    std::unique_ptr<CWaitDlg> wait;
    if (!IsCommandLineMode()) {
        wait = std::make_unique<CWaitDlg>(38119, this);
        wait->show();
    }
    if (!workspace.Open(path)) {
        wait.reset();
        workspace.CloseAll();
        RefreshProjectTree();
        UpdateFrameTitle({});
        std::string text = IdeFormat(IDS_OPEN_PROJECT_FAILED, {path});
        if (IsCommandLineMode()) IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION);
        else PostWorkerMessage(text);
        UpdateCommandUi();
        return 0;
    }
    std::string remembered = binarySibling ? path.substr(0, path.size() - 1) : path;
    project_->RememberProjectPath(remembered);
    Recent().projects.Add(remembered);
    RebuildRecentMenus();
    project::CQXIdeProject* p = GetCurrentProject();
    if (p && !p->m_bDefault) setup_->ApplyProjectPaths(p->m_nCrossToolVendor);
    LoadProjectChip(!IsCommandLineMode(), true);
    if (p && p->m_bMoved) setup_->m_bRebuildNeeded = 1;
    if (p && !p->m_bDefault) {
        setup_->SyncPrintfFilesOnOpen();
        wait.reset();
        if (p->m_nBuildMode == 1) IdeMessageBoxId(IDS_DEBUG_DISABLED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        std::string message;
        UpgradeProjectSettings(*p, RomWords(BuildChip()), &message);
        if (!message.empty()) IdeMessageBox(this, message, plat::MB_OK | plat::MB_ICONINFORMATION);
        // A copy of the project file as it was read.
        if (auto bytes = plat::ReadFileBytes(remembered)) plat::WriteFileAtomic(remembered + ".bak", *bytes);
    }
    wait.reset();
    sources_->ClearHistory();
    if (CIcpProgramming* icp = IcpOf(this)) icp->UpdateIcpSupport();
    RefreshProjectTree();
    // The documents open when the project was last closed, before the backup copies of their edits.
    if (p && !p->m_bDefault && !IsCommandLineMode()) ReopenProjectDocuments(this, *workspace.First());
    SourceBackupProjectOpened(sources_.get());
    SourceIntelligenceProjectActivated(sources_.get());
    UpdateCommandUi();
    return 1;
}

uint32_t CMainFrame::CreateProject(const ProjectRequest& request) {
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
    while (at < request.sources.size()) {
        size_t end = request.sources.find(';', at);
        if (end == std::string::npos) end = request.sources.size();
        std::string source = request.sources.substr(at, end - at);
        at = end + 1;
        if (source.empty()) continue;
        source = plat::ToSlashes(source);
        if (!plat::IsAbsolutePath(source)) source = plat::CombinePath(p->m_sProjectDirectory, source);
        p->AddSourceFile(source);
        if (first.empty()) first = source;
    }
    setup_->ApplyProjectPaths(p->m_nCrossToolVendor);
    if (setup_->LoadChip(p->m_sTargetChip)) {
        const chipinfo::CChipInfo& chip = BuildChip();
        build::LoadCompilerOptionsXml(&p->m_LinkFlagString, &p->m_AssemblerFlagString, p->m_nCrossToolVendor,
                                      &p->m_CompilerFlagString, chip, p->m_dwIDCompiler);
        build::AddStandardCompilerDefines(p->m_nCrossToolVendor, RomWords(chip), p->m_CompilerFlagString, 0xF,
                                          p->m_listOfSymDef);
        p->m_bOtpFile = chip.m_bOtpOnly ? 1 : 0;
        p->m_bCodFile = chip.m_bOtpOnly ? 0 : 1;
    }
    std::remove(p->GetProjectFilePath("DWS").c_str());
    p->m_bPinforge = request.codeConfig ? 1 : 0;
    if (request.codeConfig) ApplyPinforgeToolFlags(*p, request.secondText, true, this);
    project::CProjectWorkspace& workspace = Workspace();
    workspace.m_sPath = p->GetProjectFilePath(build::GetProjectFileExtension());
    p->m_bModified = 1;
    if (!workspace.SaveAll()) IdeMessageBoxId(38064, this, plat::MB_OK | plat::MB_ICONINFORMATION);
    LoadProjectChip(false, false);
    if (!first.empty() && plat::FileExists(first)) sources_->OpenSourceAt(first, 0);
    Recent().projects.Add(p->GetProjectFilePath("pjt"));
    RebuildRecentMenus();
    UpdateFrameTitle(workspace.m_sPath);
    std::string out = p->m_sOutputDir.empty() ? p->m_sProjectDirectory : p->m_sOutputDir;
    MakeDirectoryTree(out);
    RefreshProjectTree();
    SourceIntelligenceProjectActivated(sources_.get());
    UpdateCommandUi();
    return 1;
}

} // namespace shellapp
