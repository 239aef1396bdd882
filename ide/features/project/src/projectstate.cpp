// The opening of a project file and the making of a project from a parameter set, the chip set-up
// that every open, close and settings change runs, the search folders, the files joining and
// leaving the current project, its deletion and its printf copies.
#include "projectfeature/projectstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/printffiles.h"
#include "projectfeature/projectsetup.h"
#include "projectfeature/documentpane.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/waitdlg.h"

namespace shellapp {

namespace {

// A build from the command line: nobody is at the window to answer.
bool CommandLineRun(const idecore::FrameServices* services) {
    return services->session->CommandLine().IsCommandLineMode();
}

} // namespace

namespace {

constexpr uint32_t IDS_START_PROJECT_MISSING = 240;
constexpr uint32_t IDS_START_PROJECT_REFUSED = 241;
constexpr uint32_t IDS_DELETE_PROJECT = 2;
constexpr uint32_t IDS_CHIP_LOAD_FAILED = 38047;
constexpr uint32_t IDS_DEBUG_DISABLED = 187;
constexpr uint32_t IDS_OPEN_PROJECT_FAILED = 38070;

// Both ends belong to the ROM: 0 to 0x7FFF gives 0x8000.
uint32_t RomWords(const chipinfo::CChipInfo& chip) { return chip.m_nRomEnd - chip.m_nRomStart + 1; }

bool IsCPath(const std::string& path) {
    // The letter after the first dot of the file name decides ("main.C.bak" counts as C).
    std::string name = plat::FileNameOf(path);
    size_t dot = name.find('.');
    // A name that ends in its first dot has no letter to look at and is not C.
    return dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'c' || name[dot + 1] == 'C');
}

// Lets the printf file functions act on the project through ProjectSetup, so that adding and
// removing take the same path as the project's own commands. It keeps a plain pointer and must not
// outlive the setup object; the Sync methods below create it as a local for one call.
class SetupPrintfHost : public PrintfHost {
public:
    explicit SetupPrintfHost(ProjectSetup* setup) : setup_(setup) {}
    project::CQXIdeProject* ActiveProject() override { return setup_->CurrentProject(); }
    bool AddProjectFile(const std::string& path, bool refreshViews) override {
        // The 1 makes OnAddProjectFile mark the project as modified when the file was added.
        return setup_->OnAddProjectFile(path, 1, refreshViews);
    }
    bool RemoveProjectFile(const std::string& path) override { return setup_->OnRemoveProjectFile(path); }
    bool AskYesNo(const std::string& text) override {
        return plat::MessageBox(text, "", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    void Tell(const std::string& text) override { plat::MessageBox(text, "", plat::MB_OK); }

private:
    ProjectSetup* setup_;
};

// A project made from parameters starts from the settings of the one before it: its build,
// output, debug and tool switches. What belongs to that project's program stays the new one's own
// (its files, libraries, defines, placements, folders, breakpoints, watches, document book and
// identity); what belongs to its chip or its tool chain carries over only to the same chip and
// tool chain.
void TakeSettingsOf(project::CQXIdeProject& p, const project::CQXIdeProject& old, const std::string& chip,
                    int32_t toolChain) {
    // The new project's own values are saved in a clone first, because CopyFrom overwrites them;
    // the lines below put back what must not come from the old project. A field added to the
    // project class later follows the old project if CopyFrom copies it, unless it is restored
    // here.
    std::unique_ptr<project::CQXIdeProject> own(project::CQXIdeProject::Clone(p));
    p.CopyFrom(old);
    const project::CQXIdeProject& o = *own;
    p.m_pWorkspace = o.m_pWorkspace;
    p.m_bDefault = o.m_bDefault;
    p.m_bModified = o.m_bModified;
    p.m_bMoved = o.m_bMoved;
    p.m_bRelativeFolder = o.m_bRelativeFolder;
    p.m_sProjectDirectory = o.m_sProjectDirectory;
    p.m_sProjectName = o.m_sProjectName;
    p.m_strGUID = o.m_strGUID;
    p.m_listOfSources = o.m_listOfSources;
    p.m_listExternalFiles = o.m_listExternalFiles;
    p.m_listOfLib = o.m_listOfLib;
    p.m_listOfSymDef = o.m_listOfSymDef;
    p.m_listOfSecAddr = o.m_listOfSecAddr;
    p.m_listRamMonVar = o.m_listRamMonVar;
    p.m_RamMonList = o.m_RamMonList;
    p.m_DocBook = o.m_DocBook;
    p.m_listIncludeDir = o.m_listIncludeDir;
    p.m_listLibDir = o.m_listLibDir;
    // The contents are copied, not the pointer, which would leave p sharing its records with the
    // temporary clone.
    p.m_pDebugRecords->CopyFrom(*o.m_pDebugRecords);
    p.m_bHaveUnpinned = o.m_bHaveUnpinned;
    p.m_nPrintfType = o.m_nPrintfType;  // its copies are files of the project before
    // An output folder inside the old project's folder becomes the same folder inside the new one's.
    p.m_sOutputDir = o.m_sOutputDir;
    // With the old project in "/a/old" and its output in "/a/old/out", the relative path is "out"
    // or "./out", and "out" is stored. A path that contains "..", or the project folder itself,
    // leaves the new project's own output folder in place.
    if (!old.m_bDefault && !old.m_sOutputDir.empty())
        if (auto rel = plat::RelativePathTo(old.m_sProjectDirectory, true, old.m_sOutputDir, true);
            rel && rel->find("..") == std::string::npos && *rel != "." && *rel != "./")
            p.m_sOutputDir = rel->substr(rel->starts_with("./") ? 2 : 0);
    // The new chip and tool chain come in as parameters, since the caller writes them into p only
    // after this function has run.
    const bool sameChip = plat::IEquals(old.m_sTargetChip, chip), sameTools = old.m_nCrossToolVendor == toolChain;
    if (!sameChip) {
        p.m_dwOID = o.m_dwOID;
        p.m_strMCUPackage = o.m_strMCUPackage;
        p.m_bUseBootLoader = o.m_bUseBootLoader;
        p.m_nBootLoaderMode = o.m_nBootLoaderMode;
        p.m_bPartialLock = o.m_bPartialLock;
        p.m_strPartialLockLib = o.m_strPartialLockLib;
        p.m_nEmulatedISPType = o.m_nEmulatedISPType;
        p.m_bIdCode_CheckBox = o.m_bIdCode_CheckBox;
        p.m_sIdCode_Edit = o.m_sIdCode_Edit;
    }
    if (!sameTools) p.m_dwIDCompiler = o.m_dwIDCompiler;
    // The library choice depends on both chip and tool chain, so a change of either one brings
    // back the new project's own.
    if (!sameChip || !sameTools) {
        p.m_CurLibType = o.m_CurLibType;
        p.m_SystemLibArr = o.m_SystemLibArr;
    }
}

} // namespace

// `services` is kept as a plain pointer and has to stay valid as long as this object.
ProjectSetup::ProjectSetup(const idecore::FrameServices* services, WindowParts parts)
    : services_(services), parts_(std::move(parts)) {}

QWidget* ProjectSetup::Window() const { return services_->window ? services_->window->Window() : nullptr; }

void ProjectSetup::UpdateCommandUi() {
    if (services_->frame) services_->frame->UpdateCommandUi();
}

// Reading the flag also clears it, so a second call gives false until an opening sets it again.
bool ProjectSetup::TakeRebuildNeeded() { return std::exchange(m_bRebuildNeeded, 0) != 0; }

// ---------------------------------------------------------------- chip set-up

bool ProjectSetup::LoadChip(const std::string& chipName) {
    // LoadCfg reports success with 0. On failure the user is told and the chipRead_ callbacks
    // don't run.
    if (chip_.LoadCfg(chipName) != 0) {
        IdeMessageBoxId(IDS_CHIP_LOAD_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    project::CQXIdeProject* p = CurrentProject();
    // The limits are adjusted after the load and before the callbacks, so that these see the final
    // ROM range. Without a current project no boot loader is assumed.
    chip_.UpdateRomLimits(p && p->m_bUseBootLoader);
    for (const auto& read : chipRead_) read();
    return true;
}

// Unlike LoadChip, this reports a failure as a build error in the output pane instead of a message
// box, and neither updates the ROM limits nor runs callbacks. The pane is cleared only on failure.
bool ProjectSetup::LoadBuildChip() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return false;
    if (chip_.LoadCfg(p->m_sTargetChip) == 0) return true;
    services_->output->ClearOutput();
    services_->output->AppendOutputText(build::FormatBuildErrorText(1001, p->m_sTargetChip + ".CFG"));
    return false;
}

// The vendor is a parameter and not read from the project here; it chooses only the header folder.
// False means that no project is current or that the environment could not be set, and in the
// second case the user has been told.
bool ProjectSetup::ApplyProjectPaths(int32_t vendor) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return false;
    // The chain's header folder first, then the project's include folders. The project's library
    // folders with the suite's "LIB" at their head unless they name it, the tool folder that holds
    // the run-time libraries right after it; the project's own lists are left as they are.
    std::vector<std::string> includes{build::SuiteFolder(p->Host(), vendor == 3 ? "INCLUDE_V3" : "INCLUDE")};
    // A folder that is already in the list is skipped by exact comparison, so the first mention
    // decides its place in the search order.
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, p->m_listIncludeDir))
        if (std::find(includes.begin(), includes.end(), d) == includes.end()) includes.push_back(d);
    // CollectLibraryPaths works on a scratch project that holds a copy of the library folders, so
    // what it changes doesn't reach the real project and is not saved with it.
    project::CQXIdeProject scratch(p->Host());
    scratch.m_listLibDir = p->m_listLibDir;
    build::CollectLibraryPaths(scratch);
    const std::string suiteLib = build::SuiteFolder(p->Host(), "LIB");
    // The program's own folder comes before the folders named in QXBIN; an unset QXBIN counts as
    // an empty list.
    std::vector<std::string> tools{plat::SelfExeDir()};
    const char* qxbin = std::getenv("QXBIN");
    for (const std::string& d : plat::SplitPathList(qxbin ? qxbin : "")) tools.push_back(d);
    std::vector<std::string> libraries;
    auto add = [&](const std::string& d) {
        if (std::find(libraries.begin(), libraries.end(), d) == libraries.end()) libraries.push_back(d);
    };
    for (const std::string& d : MakePathListAbsolute(p->m_sProjectDirectory, scratch.m_listLibDir)) {
        add(d);
        // With the folders "/s/LIB" and "/p/lib", the suite folder "/s/LIB" and the tool folder
        // "/s/bin", the result is "/s/LIB", "/s/bin", "/p/lib".
        if (plat::IEquals(d, suiteLib))
            for (const std::string& t : tools) add(t);
    }
    // Matters only when the suite folder did not turn up in the loop; otherwise `add` finds the
    // tool folders there already and drops them.
    for (const std::string& t : tools) add(t);
    if (!SetSearchPathEnvironment(includes, libraries)) {
        IdeMessageBoxId(IDS_SET_ENV_FAILED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Brings the program in line with the current project: title, working folder, chip and callbacks.
// `full` also resets the build state, leaves debug mode and runs the setUp_ callbacks, with false
// for the default project and true for a real one whose chip was loaded.
void ProjectSetup::LoadProjectChip(bool refreshDocuments, bool full) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return;
    if (!p->m_bDefault) p->UpdateUnbondedInit();
    if (full) {
        m_bProjectChanged = 1;
        m_bBuildReady = 0;
        if (services_->tools) services_->tools->LeaveDebugMode();
    }
    std::string folder = p->m_bDefault ? plat::SelfExeDir() : p->m_sProjectDirectory;
    if (services_->window) services_->window->UpdateFrameTitle(workspace_.m_sPath);
    std::error_code ec;
    // Changes the working folder of the whole process, so relative paths used later start from the
    // project. With the error code given, a folder that can't be entered raises no exception and
    // the former one stays.
    std::filesystem::current_path(folder, ec);
    (void)refreshDocuments;  // the documents of a project are reopened by the editor's restore
    if (p->m_bDefault) {
        if (full)
            for (const auto& done : setUp_) done(false);
        return;
    }
    // When the chip can't be loaded, the rest is left out: neither the chipLoaded_ nor the setUp_
    // callbacks run, and m_bRebuildNeeded keeps its value.
    if (!LoadChip(p->m_sTargetChip)) return;
    for (const auto& loaded : chipLoaded_) loaded();
    if (full) {
        // Cleared here, so a caller that wants a rebuild has to set the flag after this method, as
        // OpenProject does for a moved project.
        m_bRebuildNeeded = 0;
        for (const auto& done : setUp_) done(true);
    }
    TakeBodyOptionId(*p);
}

void ProjectSetup::TakeBodyOptionId(project::CQXIdeProject& p) {
    // The id the program files of the chip carry. A database that the start could not load was
    // told of then.
    plat::Module* db = services_->session ? services_->session->chipDatabase : nullptr;
    // An id of 0 stands for no database, one that isn't loaded, or no id for the chip; the project
    // then keeps the id it has. The project is marked as modified only when the id really differs.
    if (uint32_t oid = db && db->loaded() ? build::ForEachBodyOid(*db, p.m_sTargetChip) : 0;
        oid != 0 && oid != p.m_dwOID) {
        p.m_dwOID = oid;
        p.m_bModified = 1;
    }
}

// ---------------------------------------------------------------- opening and making

bool RefusedProjectPath(const std::string& path, QWidget* owner) {
    // A single backslash anywhere in the path is enough. OpenProject and CreateProject ask this
    // before they close anything, so a refusal leaves the current project untouched.
    if (path.find('\\') == std::string::npos) return false;
    IdeMessageBoxId(IDS_BACKSLASH_PROJECT, owner, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
    return true;
}

// Returns 1 when the project is open at the end, also when it was open before, and 0 when it was
// refused, not found or not readable, or when the project before was not closed.
uint32_t ProjectSetup::OpenProject(const std::string& path) {
    // Opening the path that is open already does nothing at all: no reload and no callbacks.
    if (!workspace_.m_sPath.empty() && plat::IEquals(path, workspace_.m_sPath)) return 1;
    if (RefusedProjectPath(path, Window())) return 0;
    std::string ext = "." + workspace_.Host().ProjectFileExtension();
    bool xml = plat::IEquals(plat::ExtensionOf(path), ext);
    // The path without its last letter is tried when the named file is missing: for "a.pjtx" that
    // is "a.pjt". The path itself still goes to Open unchanged.
    bool binarySibling = xml && !plat::FileExists(path) && plat::FileExists(path.substr(0, path.size() - 1));
    if (path.empty() || (!plat::FileExists(path) && !binarySibling)) {
        IdeMessageBoxId(IDS_FILE_NOT_FOUND, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {path});
        return 0;
    }
    m_bNewProjectPending = 0;
    // The project before goes first, with its windows, once its changes are answered for.
    if (!commands_->CloseProject()) return 0;
    m_bBuildReady = 0;
    std::unique_ptr<CWaitDlg> wait;
    if (!CommandLineRun(services_)) {
        wait = std::make_unique<CWaitDlg>(38119, Window());
        wait->show();
    }
    // The wait window goes first, so that it doesn't stand over the message. The workspace is then
    // emptied, and tree and title follow it. On a command-line run the message is shown at once;
    // otherwise it is handed to tellLater.
    if (!workspace_.Open(path)) {
        wait.reset();
        workspace_.CloseAll();
        RefreshProjectTree();
        services_->window->UpdateFrameTitle({});
        std::string text = IdeFormat(IDS_OPEN_PROJECT_FAILED, {path});
        if (CommandLineRun(services_)) IdeMessageBox(Window(), text, plat::MB_OK | plat::MB_ICONINFORMATION);
        else parts_.tellLater(text);
        UpdateCommandUi();
        return 0;
    }
    // The remembered path is the file that exists, so the recent list and the copy made below
    // don't point to the missing one.
    std::string remembered = binarySibling ? path.substr(0, path.size() - 1) : path;
    commands_->RememberProjectPath(remembered);
    services_->session->Recent().projects.Add(remembered);
    services_->window->RebuildRecentMenus();
    project::CQXIdeProject* p = CurrentProject();
    // The result is not used: if the search folders can't be set, the user has been told and the
    // opening goes on.
    if (p && !p->m_bDefault) ApplyProjectPaths(p->m_nCrossToolVendor);
    LoadProjectChip(!CommandLineRun(services_), true);
    // Must follow LoadProjectChip, whose full run clears the flag.
    if (p && p->m_bMoved) m_bRebuildNeeded = 1;
    if (p && !p->m_bDefault) {
        SyncPrintfFilesOnOpen();
        // The wait window is closed before the questions and messages that follow.
        wait.reset();
        if (p->m_nBuildMode == 1) IdeMessageBoxId(IDS_DEBUG_DISABLED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        std::string message;
        // Needs the chip that LoadProjectChip read, as the ROM size goes into the defines.
        UpgradeProjectSettings(*p, RomWords(chip_), &message);
        if (!message.empty()) IdeMessageBox(Window(), message, plat::MB_OK | plat::MB_ICONINFORMATION);
        // Newer start-up sources of the suite are offered; a command-line build asks nobody.
        if (!CommandLineRun(services_)) p->OfferStartupFileUpdates();
        // A copy of the project file as it was read (one that is there already is kept as it is).
        if (auto bytes = plat::ReadFileBytes(remembered)) plat::WriteChangedFileAtomic(remembered + ".bak", *bytes);
    }
    // Closes the wait window for the default project, which skips the block above; for the others
    // it is gone already and this does nothing.
    wait.reset();
    services_->documents->ForgetPlaces();
    // The opened_ callbacks run before the tree is filled, and the shown_ callbacks after it.
    for (const auto& opened : opened_) opened();
    RefreshProjectTree();
    for (const auto& shown : shown_) shown(workspace_.First());
    services_->documents->ProjectActivated();
    UpdateCommandUi();
    return 1;
}

// Builds the new project on the one that is current after the close: settings of the project
// before, then the request's values over them, then sources, search folders, chip options and
// defines, and last the saving. Returns 0 only before anything has been set up; later failures are
// told to the user, and the project is made all the same.
uint32_t ProjectSetup::CreateProject(const idecore::ProjectRequest& request) {
    if (RefusedProjectPath(request.projectPath, Window())) return 0;
    // A clone is taken because the project itself does not have to survive CloseProject, while its
    // settings are needed afterwards.
    std::unique_ptr<project::CQXIdeProject> old;
    if (project::CQXIdeProject* before = CurrentProject()) old.reset(project::CQXIdeProject::Clone(*before));
    if (!commands_->CloseProject()) return 0;
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return 0;
    if (old) TakeSettingsOf(*p, *old, request.chip, request.toolChain);
    // Comes after TakeSettingsOf, so a folder named in the request wins over the one carried over.
    if (!request.outputFolder.empty()) p->m_sOutputDir = request.outputFolder;
    // Set before the sources are read, since relative ones are joined to the project folder.
    p->SetProjectPath(request.projectPath);
    p->m_sTargetChip = request.chip;
    p->m_nCrossToolVendor = request.toolChain;
    p->m_bDefault = 0;
    std::string first;
    size_t at = 0;
    // Splits at the semicolons and skips empty pieces: "a.c;;b.asm" gives "a.c" and "b.asm". For
    // the last piece `at` ends up one past the length, which stops the loop.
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
    ApplyProjectPaths(p->m_nCrossToolVendor);
    // The compiler options and the standard defines depend on chip data, so they are left out when
    // the chip can't be loaded. The project then keeps the flags it has so far and is saved like
    // that.
    if (LoadChip(p->m_sTargetChip)) {
        build::LoadCompilerOptionsXml(p->Host().ToolsFolder(), &p->m_LinkFlagString, &p->m_AssemblerFlagString, p->m_nCrossToolVendor,
                                      &p->m_CompilerFlagString, chip_, p->m_dwIDCompiler);
        build::AddStandardCompilerDefines(p->m_nCrossToolVendor, RomWords(chip_), p->m_CompilerFlagString, 0xF,
                                          p->m_listOfSymDef);
        // Exactly one of the two output files is switched on: OTP for a chip that is OTP only, COD
        // for the others.
        p->m_bOtpFile = chip_.m_bOtpOnly ? 1 : 0;
        p->m_bCodFile = chip_.m_bOtpOnly ? 0 : 1;
    }
    // The result is ignored, because usually there is no such file.
    std::remove(p->GetProjectFilePath("DWS").c_str());
    p->m_bPinforge = request.codeConfig ? 1 : 0;
    if (request.codeConfig) ApplyPinforgeToolFlags(*p, request.secondText, true, Window());
    workspace_.m_sPath = p->GetProjectFilePath(p->Host().ProjectFileExtension());
    // Set before SaveAll, so that the new project counts as changed when it is saved.
    p->m_bModified = 1;
    // The saved file holds the chip's option id already: the new project opens unchanged.
    TakeBodyOptionId(*p);
    if (!workspace_.SaveAll()) IdeMessageBoxId(38064, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
    // Not a full run: debug mode, the build flags and the setUp_ callbacks are left alone. The
    // chip is read again and the working folder moves to the new project.
    LoadProjectChip(false, false);
    if (!first.empty() && plat::FileExists(first)) services_->documents->OpenSource(first, 0);
    services_->session->Recent().projects.Add(p->GetProjectFilePath("pjt"));
    services_->window->RebuildRecentMenus();
    services_->window->UpdateFrameTitle(workspace_.m_sPath);
    // A relative output folder depends on the working folder, which LoadProjectChip has just set
    // to the project's; this step must stay behind it.
    std::string out = p->m_sOutputDir.empty() ? p->m_sProjectDirectory : p->m_sOutputDir;
    MakeDirectoryTree(out);
    RefreshProjectTree();
    services_->documents->ProjectActivated();
    UpdateCommandUi();
    return 1;
}

// ---------------------------------------------------------------- the file list

void ProjectSetup::RefreshProjectTree() {
    // The project pane is filled only when both the pane and its fill function are there, while
    // the projectsChanged_ callbacks run in either case.
    if (projectPane_ && populatePane_) populatePane_();
    if (documentPane_) documentPane_->Refresh();
    for (const auto& changed : projectsChanged_) changed();
}

// With a wParam of 1 or 2 an added file also marks the project as modified and updates the
// commands. With another value only the list and the tree change. The default project takes no
// files. The result tells whether the file was added.
bool ProjectSetup::OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return false;
    bool c = IsCPath(path);
    // Has to be asked before the file is added; afterwards HasCSource would count the new file
    // itself, and the start-up file would not be updated for the first C source.
    bool firstC = c && !p->HasCSource();
    int added = p->AddSourceFile(path);
    if (added) RefreshProjectTree();
    if (!added || (wParam != 1 && wParam != 2)) return added != 0;
    if (firstC) p->UpdateStartupFile();
    p->m_bModified = 1;
    // The code intelligence and the class view take the new source in.
    if (refreshViews) services_->documents->ProjectActivated();
    UpdateCommandUi();
    return true;
}

bool ProjectSetup::OnRemoveProjectFile(const std::string& path) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return false;
    // The path must match exactly, case included; otherwise nothing is removed and the result is
    // false.
    auto it = std::find_if(p->m_listOfSources.begin(), p->m_listOfSources.end(),
                           [&](const project::PRJSOURCEFILE& s) { return s.path == path; });
    if (it == p->m_listOfSources.end()) return false;
    p->m_listOfSources.erase(it);
    p->m_bModified = 1;
    m_bProjectChanged = 1;
    RefreshProjectTree();
    return true;
}

// The last project of the workspace can't be deleted, and the user has to confirm. Of the
// project's files on disk, this method itself deletes only the OPT file.
void ProjectSetup::OnDeleteProject(project::CQXIdeProject* project) {
    if (!project || workspace_.m_listProjects.size() <= 1) return;
    if (IdeMessageBoxId(IDS_DELETE_PROJECT, Window(), plat::MB_YESNO | plat::MB_ICONQUESTION,
                        {project->m_sProjectName}) != plat::IDYES)
        return;
    // The path is asked for before RemoveProject, after which the project should no longer be
    // used.
    build::DeleteFileForce(build::ExistingCase(project->GetProjectFilePath("OPT")));
    workspace_.RemoveProject(project);
    workspace_.m_bModified = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

// ---------------------------------------------------------------- the start project and libraries

int ProjectSetup::ApplyStartProject() {
    // Returns 1 when the command line names no start project or when it could be made current. A
    // missing project and a refused one set different exit codes, so that a calling script can
    // tell them apart.
    IdeCommandLine& line = services_->session->CommandLine();
    const std::string& name = line.m_strStartProject;
    if (name.empty()) return 1;
    project::CQXIdeProject* p = project::FindProjectByName(workspace_, name);
    if (!p) {
        IdeMessageBoxId(IDS_START_PROJECT_MISSING, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        line.SetExitCode(kExitStartProjectMissing);
        return 0;
    }
    if (!workspace_.SetCurrentProject(p)) {
        IdeMessageBoxId(IDS_START_PROJECT_REFUSED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {name});
        line.SetExitCode(kExitStartProjectRefused);
        return 0;
    }
    return 1;
}

// Gives an empty string without a project or for the default one, the same as for a list that
// can't be read.
std::string ProjectSetup::AddLibrariesFromList(const std::string& listFile) {
    project::CQXIdeProject* p = CurrentProject();
    return p && !p->m_bDefault ? AddProjectLibraries(*p, listFile) : std::string();
}

void ProjectSetup::RemoveLibrariesInList(const std::string& listFile) {
    if (project::CQXIdeProject* p = CurrentProject(); p && !p->m_bDefault) RemoveProjectLibraries(*p, listFile);
}

// ---------------------------------------------------------------- printf copies

void ProjectSetup::SyncPrintfFilesOnOpen() {
    SetupPrintfHost host(this);
    PrintfFiles files;
    SyncPrintfCopiesOnOpen(files, host);
}

void ProjectSetup::SyncPrintfFilesOnActivate() {
    SetupPrintfHost host(this);
    PrintfFiles files;
    SyncPrintfCopiesOnActivate(files, host);
}

// Called after m_nPrintfType has its new value, with the former one in `oldType`.
void ProjectSetup::SyncPrintfFilesForSetting(int32_t oldType) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    SetupPrintfHost host(this);
    PrintfFiles files;
    if (p->m_nPrintfType != 0) {
        if (!files.OfferNewerPrintfFiles(host)) p->m_nPrintfType = 0;
        if (files.ProjectUsesPrintfFiles(host) == 0) files.SyncPrintfFileMembership(host, true);
    }
    // Compares after the step above may have set the type back to 0. Going from 2 to 0, by choice
    // or by a declined offer, calls this with false; an unchanged type calls nothing here.
    if (p->m_nPrintfType != oldType) files.SyncPrintfFileMembership(host, p->m_nPrintfType != 0);
}

} // namespace shellapp
