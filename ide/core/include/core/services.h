// The main frame's services, as the features of mcubench see them: each feature is handed these
// narrow interfaces (the frame implements them) instead of the frame, so that it needs neither the
// frame's class nor another feature's. Any pointer of FrameServices may be null where a feature is
// registered without a window (the enable rules alone).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/framestate.h"

class QAction;
class QDockWidget;
class QMenu;
class QString;
class QToolBar;
class QWidget;

namespace build {
class BuildHost;
}

namespace chipinfo {
class CBodyInfo;
class CChipInfo;
}

namespace debugger {
class CRunControl;
}

namespace editor {
class CBookMarkList;
}

namespace hw {
class CMachine;
}

namespace shellapp {
class IdeSession;
}

namespace project {
class CProjectWorkspace;
class CQXIdeProject;
class WindowHost;
struct DebugOptionValues;
}

namespace idecore {

// The request of a project creation record (ANSI form 0x0400, or UTF-16 form of the code
// configuration tool).
struct ProjectRequest {
    std::string projectPath;
    std::string chip;
    int32_t toolChain = 0;
    std::string sources;  // ';'-separated
    std::string secondText;
    std::string sourceFolder;
    std::string outputFolder;
    bool codeConfig = false;
};

// The Output pane's lines.
class OutputService {
public:
    virtual ~OutputService() = default;
    virtual void AppendOutputText(const std::string& text) = 0;
    // The last line written again (a tool's progress).
    virtual void ReplaceLastOutputLine(const std::string& text) = 0;
    virtual void AppendOutputError(const std::string& text) = 0;
    // The pane emptied, before the lines of a new report.
    virtual void ClearOutput() = 0;
};

// The open source documents.
class DocumentService {
public:
    virtual ~DocumentService() = default;
    // The selection, or else the word at the caret, of the active source view when it has the
    // focus; empty otherwise.
    virtual std::string FocusedSourceWord() = 0;
    // Every modified source view saved to its file.
    virtual void SaveModifiedSources() = 0;
    // The file and line that an output line names opened in a source view, with its message in the
    // status bar; false when the line names none.
    virtual bool OpenOutputLocation(const std::string& line) = 0;
    // The same; marked is called once the line is found to name a place, before it is opened.
    virtual bool OpenOutputLocation(const std::string& line, const std::function<void()>& marked) = 0;
    // The file of the active source view (empty for an untitled one); none when the active window
    // is no source view.
    virtual std::optional<std::string> ActiveSourcePath() = 0;
    // The active source view saved to its file.
    virtual void SaveActiveSource() = 0;
    // Every changed source and the changed current project saved; false (said in the output pane
    // with reportErrors) at the first that could not be. The sources written are added to `saved`.
    virtual bool SaveAll(bool reportErrors, std::vector<std::string>* saved = nullptr) = 0;
    // The build's error marks taken off every view.
    virtual void ClearSourceMarks() = 0;
    // The windows of the file closed (a file that left the project).
    virtual void CloseSource(const std::string& path) = 0;
    // Opened (or brought up) at a line; false when the file cannot be read (said).
    virtual bool OpenSource(const std::string& path, int line) = 0;
    // Each changed source asked about as closing its window would: false for Cancel and for a
    // save that failed; the views whose changes the user gave up (No) added to discarded (null:
    // not kept).
    virtual bool QuerySaveSources(std::vector<QWidget*>* discarded) = 0;
    virtual void DiscardSourceChanges(const std::vector<QWidget*>& discarded) = 0;
    // Every modified source saved; false at the first that could not be.
    virtual bool SaveChangedSources() = 0;
    // The project closed: every source window closes without asking, its backup ends.
    virtual void CloseAllSources() = 0;
    // The places Back and Forward go between forgotten.
    virtual void ForgetPlaces() = 0;
    // The one bookmark list of the IDE, shown in its pane, and its marks shown afresh in every
    // view (after a project brought its own).
    virtual editor::CBookMarkList& BookmarkList() = 0;
    virtual void RefreshBookmarkMarks() = 0;
    // The class view's pane was made (it may be disabled later).
    virtual bool HasClassView() = 0;
    // When the class view is not parsing: what it found of the active project's sources gathered,
    // true; false otherwise.
    virtual bool CollectClassViewSources() = 0;
    // The project files that a parsed source includes; false when the class view has not parsed it.
    virtual bool ProjectFilesIncludedBy(const std::string& path, std::vector<std::string>* out) = 0;
    // The class view is enabled and not parsing now; then, whether a file it parsed includes the
    // path (compared without case).
    virtual bool ClassViewAnswers() = 0;
    virtual bool ClassViewIncludes(const std::string& path) = 0;
    // The source intelligence engine parses every source of the project afresh, and follows a
    // project that became the active one.
    virtual void RequestFullParse() = 0;
    virtual void ProjectActivated() = 0;
    // The class view shows the current project's sources afresh (files left or joined it).
    virtual void RefreshClassView() = 0;
    // The document windows as the project's record of them sees them.
    virtual project::WindowHost* DocumentWindows() = 0;
};

// The current project of the workspace (null when none is open).
class ProjectService {
public:
    virtual ~ProjectService() = default;
    virtual project::CQXIdeProject* CurrentProject() = 0;
    // The project is still one of the workspace's (it may have been closed meanwhile).
    virtual bool InWorkspace(const project::CQXIdeProject* project) = 0;
    // A file joins the current project's sources, as Insert File into Project does.
    virtual void AddFileToProject(const std::string& path) = 0;
    // The project was changed (its files' placement, its settings) since it was last built; and
    // so that its next Build rebuilds all.
    virtual void MarkProjectChanged() = 0;
    virtual void MarkRebuildNeeded() = 0;
    // The project file opened as the workspace (its sources' windows as they were left), or a
    // project made from a request; 0 when it was not (the user was told).
    virtual uint32_t OpenProject(const std::string& path) = 0;
    virtual uint32_t CreateProject(const ProjectRequest& request) = 0;
    // The Work Space pane and the other views of the projects shown afresh.
    virtual void RefreshProjectTree() = 0;
    // The libraries of a library list file (a voice ROM editor's) join the current project, or
    // leave it; the names read, each followed by ",".
    virtual std::string AddLibrariesFromList(const std::string& listFile) = 0;
    virtual void RemoveLibrariesInList(const std::string& listFile) = 0;
    // The projects open together.
    virtual project::CProjectWorkspace& Workspace() = 0;
    // The document windows as the project's record of them sees them.
    virtual project::WindowHost* DocumentWindows() = 0;
    // Called each time the projects or their files changed and their views were shown afresh.
    virtual void OnProjectsChanged(std::function<void()> changed) = 0;
};

// The chip set-up of the current project, the project feature's; the features that follow the
// chip subscribe to it.
class ProjectSetupService {
public:
    virtual ~ProjectSetupService() = default;
    // After every open, close and settings change: the chip file with the debugger's memory
    // images.
    virtual void LoadProjectChip(bool refreshDocuments, bool full) = 0;
    // The tool chain's search folders put into the environment; false when they could not be.
    virtual bool ApplyProjectPaths(int32_t vendor) = 0;
    // A project the wizard made waits for its first settings.
    virtual void SetNewProjectPending(bool on) = 0;
    // The printf copies of a project that became the current one.
    virtual void SyncPrintfFilesOnOpen() = 0;
    // The same for a project made the active one in the Work Space.
    virtual void SyncPrintfFilesOnActivate() = 0;
    // Project Settings opened on a page.
    virtual void EditProjectSettings(int startPage) = 0;
    // The project leaves the workspace with its option file (the user agreeing).
    virtual void OnDeleteProject(project::CQXIdeProject* project) = 0;
    // A file joins the current project: wParam 1 as a source (0: as the tree's drop decides),
    // the views shown afresh with refreshViews; false when it was not added.
    virtual bool OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) = 0;
    // Called, in the order subscribed: each time a chip file was read into the chip record; each
    // time the current project's chip was set up; and at the end of a full set-up (after an open,
    // close or settings change), with hasChip false for the placeholder project, which has none.
    virtual void OnChipRead(std::function<void()> read) = 0;
    virtual void OnChipLoaded(std::function<void()> loaded) = 0;
    virtual void OnProjectSetUp(std::function<void(bool hasChip)> done) = 0;
    // Called, in the order subscribed, after a project file was opened: before its views are shown
    // afresh; and after, with the first project of the workspace.
    virtual void OnProjectOpened(std::function<void()> opened) = 0;
    virtual void OnProjectShown(std::function<void(const project::CQXIdeProject* first)> shown) = 0;
};

// The Work Space pane's project tree as the class view sees it: the files a source includes are
// shown below it.
class ProjectTreeService {
public:
    virtual ~ProjectTreeService() = default;
    // The project's include files found afresh.
    virtual void ResetExternalFiles(project::CQXIdeProject* project) = 0;
    // The include files of the project's parsed sources.
    virtual void BuildExternalFiles(project::CQXIdeProject* project, const std::vector<std::string>& files) = 0;
    // The files that a source of the project includes.
    virtual void FileIncludes(project::CQXIdeProject* project, const std::string& path,
                              const std::vector<std::string>& paths) = 0;
    // The class view is off: the tree shows no include files.
    virtual void DisableIncludeDependencies() = 0;
};

// The frame's state behind the enable rules, its panes and its window channel.
class FrameStateService {
public:
    virtual ~FrameStateService() = default;
    virtual FrameState State() const = 0;
    // The enable rules run again over the state.
    virtual void UpdateCommandUi() = 0;
    // The pane of a View command (null for none).
    virtual QDockWidget* Pane(uint32_t command) const = 0;
    // The window through which the tools send their lines to the IDE.
    virtual uint32_t ChannelWindow() const = 0;
};

// The main window as a feature's dialogs and menus see it.
class WindowService {
public:
    virtual ~WindowService() = default;
    // The parent of a feature's dialogs and message boxes.
    virtual QWidget* Window() = 0;
    // A menu by its path ("&Help", "&View/Watc&h"); null for none.
    virtual QMenu* Menu(const std::string& path) const = 0;
    // A command's action and a toolbar by its resource id; null for none.
    virtual QAction* Action(uint32_t id) const = 0;
    virtual QToolBar* ToolBar(int resourceId) const = 0;
    // A command run as its menu item runs it.
    virtual void RunCommand(uint32_t id) = 0;
    // The File menu's lists of recent projects and backups made afresh.
    virtual void RebuildRecentMenus() = 0;
    // The title names the workspace file (empty: none).
    virtual void UpdateFrameTitle(const std::string& workspacePath) = 0;
    // The menus' font set back to the default one.
    virtual void ResetMenuFont() = 0;
};

// What a debugger view offers the Edit commands (clear, copy, cut, find, paste, select all, undo,
// redo ...): a focused view that implements it gets them.
class DebugViewCommands {
public:
    virtual ~DebugViewCommands() = default;
    virtual bool IsEditCommandEnabled(uint32_t id) = 0;
    virtual void OnEditCommand(uint32_t id) = 0;
};

// The debug session as the other features reach it: the debug hardware it holds (the frame
// offers it over the debugger's session; what needs the session does nothing without one).
class TargetService {
public:
    virtual ~TargetService() = default;
    // The debug target; null before one is made.
    virtual hw::CMachine* Target() = 0;
    // The on-chip debug adapter on the bus: its vendor and product ids.
    virtual bool ProbeAdapter(uint16_t* vendor, uint16_t* product) = 0;
    // The chip's MTP timing sent to the on-chip debug adapter the target runs on (0 when it runs
    // on none).
    virtual int ApplyMtpTiming() = 0;
    // The chip bodies the debugger reads.
    virtual chipinfo::CBodyInfo& Bodies() = 0;
    // The debugger's message box with its text of the id.
    virtual int TargetMessage(uint32_t id, uint32_t flags) = 0;
    // The same with the one argument of its text.
    virtual int TargetMessage(uint32_t id, uint32_t flags, const std::string& arg) = 0;
    // For the programs that take the emulator themselves (the self-tests): whether there is a debug
    // session; the on-chip debug adapter it is set for opened (its name; none when it does not
    // answer within the time); the run's line marks cleared and the LCD link stopped before the
    // emulator is handed over; the device monitor's look at the emulator now (whether it is
    // connected after it); the session's state shown afresh.
    virtual bool HasDebugSession() = 0;
    virtual std::optional<std::string> OpenSessionAdapter(uint32_t timeoutMs) = 0;
    virtual void HandOverTarget() = 0;
    virtual bool PollTarget() = 0;
    virtual void PublishDebugState() = 0;
    // The LCD range of the RAM monitor's mirror, for the LCD simulator: taken (with `taken` set when
    // it was not held before), or refused when the monitor watches there (false with the reason);
    // true when no monitor is open. Given back when the simulator did not start.
    virtual bool ReserveMonitorLcdRange(bool* taken, std::string* refusal) = 0;
    virtual void ReleaseMonitorLcdRange() = 0;
    // The run control over the target (only while there is a session), the execution mode
    // (1 emulation) and the bound target's connection kind.
    virtual debugger::CRunControl& Run() = 0;
    virtual int32_t ExecMode() = 0;
    virtual int32_t ConnectionKind() = 0;
    // One pending event served, and a pause, while a long transfer holds the window.
    virtual void PumpOneMessage() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Called at each refresh of the debugger's panes whose mask meets `mask`.
    virtual void AddPaneRefresher(uint32_t mask, std::function<void()> refresh) = 0;
    // The adapter the debugger works with: opened within the time (false when it does not answer),
    // its name and its firmware version (false without a link).
    virtual bool OpenAdapter(uint32_t timeoutMs) = 0;
    virtual std::string AdapterName() = 0;
    virtual bool AdapterFirmware(uint16_t* version) = 0;
    // What iceport takes for the data EEPROM: the byte of cells not written, and the emulated
    // EEPROM's page size (HasEmulatedRomPageSize false when this iceport cannot take it).
    virtual void SetFillByte(uint8_t byte) = 0;
    virtual bool HasEmulatedRomPageSize() = 0;
    virtual void SetEmulatedRomPageSize(uint32_t size) = 0;
    // The board type the emulator reported at its last image download.
    virtual int32_t IceBoardType() = 0;
    virtual void SetIceBoardType(int32_t type) = 0;
    // After a tool took the adapter over for in-circuit work: the connection chosen again and,
    // when its kind changed, the target bound anew for the execution mode.
    virtual void ChooseConnectionAgain() {}
};

// What the build, the debugger and the tools share: the flags by which one waits for another.
class ToolStateService {
public:
    virtual ~ToolStateService() = default;
    // A tool's window of its own is open (the option editor): the commands that start tools wait.
    virtual void SetToolWindowOpen(bool open) = 0;
    // The device monitor leaves the hardware alone meanwhile.
    virtual void SetMonitorBusy(bool on) = 0;
    // The build tools run (the assembler or compiler on one file, or the build of the project):
    // the commands that start tools wait.
    virtual void SetCompilerRunning(bool on) = 0;
    virtual void SetBuildScriptRunning(bool on) = 0;
    // A build starts: the frame is out of debug mode.
    virtual void LeaveDebugMode() = 0;
    // The project went: the debug panes show nothing of its program any more.
    virtual void ResetDebugPanes() = 0;
};

// The current project's state as built, and its chip record, which the build, the debugger and
// the tools read.
class BuildStateService {
public:
    virtual ~BuildStateService() = default;
    // The last build no longer fits its inputs: the next debug run builds first.
    virtual void InvalidateBuild() = 0;
    // A build ended well: the project is as built and the next debug run takes the build.
    virtual void BuildSucceeded() = 0;
    // Whether the project's settings changed so that its next Build rebuilds all; forgotten then.
    virtual bool TakeRebuildNeeded() = 0;
    // The current project's chip record, loaded afresh; null (the reason in the output pane) when
    // it cannot be. The record stays where it is for the IDE's life.
    virtual chipinfo::CChipInfo* BuildChipRecord() = 0;
    // The same record as it was last loaded.
    virtual chipinfo::CChipInfo& BuildChip() = 0;
};

// What the configuration options offer the build and the project settings.
class OptionsService {
public:
    virtual ~OptionsService() = default;
    // The option editor on the current project's option file.
    virtual void OnConfigurationOptions() = 0;
    // The option file converted to the project's new chip (false when the converter failed).
    virtual bool ConvertProjectOptions(const std::string& oldChip) = 0;
    // The options saved by the option editor before a build.
    virtual void SaveProjectOptions() = 0;
};

// The Debug Option page of Project Settings, the debugger's: its values for the current project,
// the page in the sheet, and what OK does with what came back.
class DebugOptionsService {
public:
    virtual ~DebugOptionsService() = default;
    // The project's debug options with the chip's memories, the window's execution mode and
    // connection, and the trace of the target in use.
    virtual project::DebugOptionValues DebugOptionsOf(const project::CQXIdeProject& project,
                                                      const chipinfo::CChipInfo& chip) = 0;
    // The page made as a page of the sheet, and its values as the user left them.
    virtual QWidget* MakeDebugOptionPage(const project::DebugOptionValues& values, QWidget* sheet) = 0;
    virtual project::DebugOptionValues DebugOptionPageValues(QWidget* page) = 0;
    // Another chip (or a chain that cannot be simulated) chosen on the project option page: what
    // the page offers follows it. `opening`: the sheet is not shown yet, so the page keeps its
    // mode unless simulation is not offered.
    virtual void ChipChosen(QWidget* page, const chipinfo::CChipInfo& chip, bool simulationOffered, bool opening) = 0;
    // After OK: the options into the project (none, or the placeholder: nothing), the panes told,
    // and the target bound again when the execution mode changed.
    virtual void ApplyDebugOptions(project::CQXIdeProject* project, const project::DebugOptionValues& before,
                                   const project::DebugOptionValues& after) = 0;
};

// The status bar's message field.
class StatusBarService {
public:
    virtual ~StatusBarService() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual QString StatusText() const = 0;
};

// What find in files offers the other features: the text it proposes and the find history.
class FindService {
public:
    virtual ~FindService() = default;
    virtual std::string FindText() = 0;
    virtual void AddFindHistory(const std::string& text) = 0;
    // The line a jump came from is marked no longer.
    virtual void ClearFoundMark() = 0;
    // While a search runs the output's lines are its own: the line goes to its pane, shown, and
    // true; false when none runs.
    virtual bool TakeSearchLine(const std::string& line) = 0;
};

struct FrameServices {
    OutputService* output = nullptr;
    DocumentService* documents = nullptr;
    ProjectService* projects = nullptr;
    FrameStateService* frame = nullptr;
    StatusBarService* statusBar = nullptr;
    FindService* find = nullptr;
    WindowService* window = nullptr;
    TargetService* target = nullptr;
    ToolStateService* tools = nullptr;
    BuildStateService* buildState = nullptr;
    OptionsService* options = nullptr;
    ProjectTreeService* projectTree = nullptr;
    // The builders' host over the window: the lines of the build tools' modules reach the window through it.
    build::BuildHost* buildHost = nullptr;
    ProjectSetupService* projectSetup = nullptr;
    DebugOptionsService* debugOptions = nullptr;
    // What the run read and asked for: its command line, settings stores, editor settings, recent
    // lists and bookmarks.
    shellapp::IdeSession* session = nullptr;
};

} // namespace idecore
