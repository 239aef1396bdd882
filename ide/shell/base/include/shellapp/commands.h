// Command ids of the main frame's menus, toolbars and accelerators, and the window messages the
// frame answers. The ids are those the other programs and the stored layouts know. Here stand the
// frame's own ids and those more than one feature (or a test of the frame) uses; a feature keeps
// the ids only it uses in its own file.
#pragma once

#include <cstdint>

namespace shellapp::cmd {

// File
inline constexpr uint32_t kFileNew = 57600;
inline constexpr uint32_t kFileOpen = 57601;
inline constexpr uint32_t kFileSave = 57603;
inline constexpr uint32_t kFileSaveAs = 57604;
inline constexpr uint32_t kFilePrint = 57607;
inline constexpr uint32_t kFilePrintDirect = 57608;
inline constexpr uint32_t kFilePageSetup = 57605;
inline constexpr uint32_t kPrintSetup = 57606;
inline constexpr uint32_t kFilePrintPreview = 57609;
inline constexpr uint32_t kAppExit = 57665;
inline constexpr uint32_t kRecentProjectFirst = 32782;  // to 32791
inline constexpr uint32_t kRecentProjectLast = 32791;
inline constexpr uint32_t kRecentBackupFirst = 38161;  // to 38165
inline constexpr uint32_t kRecentBackupLast = 38165;
inline constexpr uint32_t kRecentFileFirst = 57616;  // to 57619
inline constexpr uint32_t kRecentFileLast = 57619;
inline constexpr uint32_t kSaveAll = 37895;

// Edit
inline constexpr uint32_t kEditClear = 57632;
inline constexpr uint32_t kEditClearAll = 57633;
inline constexpr uint32_t kEditCopy = 57634;
inline constexpr uint32_t kEditCut = 57635;
inline constexpr uint32_t kEditFind = 57636;
inline constexpr uint32_t kEditPaste = 57637;
inline constexpr uint32_t kEditPasteLink = 57638;
inline constexpr uint32_t kEditPasteSpecial = 57639;
inline constexpr uint32_t kEditRepeat = 57640;  // find next
inline constexpr uint32_t kEditReplace = 57641;
inline constexpr uint32_t kEditSelectAll = 57642;
inline constexpr uint32_t kEditUndo = 57643;
inline constexpr uint32_t kEditRedo = 57644;

// Project
inline constexpr uint32_t kNewProject = 32776;
inline constexpr uint32_t kOpenProject = 32777;
inline constexpr uint32_t kEditProject = 32778;
inline constexpr uint32_t kCloseProject = 32779;
inline constexpr uint32_t kSaveProject = 38066;
inline constexpr uint32_t kSaveToV6Project = 32846;
inline constexpr uint32_t kCloneProject = 38209;
inline constexpr uint32_t kConfigurationOptions = 32818;
inline constexpr uint32_t kBackup = 38157;
inline constexpr uint32_t kRestore = 38159;
inline constexpr uint32_t kHideDebugInfo = 38175;
inline constexpr uint32_t kProjectSettings = 32828;
inline constexpr uint32_t kEditorSettings = 32829;
inline constexpr uint32_t kRenameProject = 38210;
inline constexpr uint32_t kDeleteProject = 38211;

// Build
inline constexpr uint32_t kCompile = 32794;
inline constexpr uint32_t kBuild = 32796;
inline constexpr uint32_t kRebuildAll = 32797;
inline constexpr uint32_t kClean = 32798;

// View and window
inline constexpr uint32_t kViewFullScreen = 32775;
inline constexpr uint32_t kViewLineNumbers = 32844;
inline constexpr uint32_t kViewCycleCount = 32839;
inline constexpr uint32_t kViewBuildBar = 37896;
inline constexpr uint32_t kViewDebugBar = 37897;
inline constexpr uint32_t kViewToolbar = 59392;
inline constexpr uint32_t kViewStatusBar = 59393;
inline constexpr uint32_t kWindowClose = 32830;
inline constexpr uint32_t kWindowCloseAll = 32831;
inline constexpr uint32_t kWindowManager = 161;
inline constexpr uint32_t kCustomize = 126;
inline constexpr uint32_t kMdiTabs = 38216;
inline constexpr uint32_t kRestoreDefaultLayout = 38268;
inline constexpr uint32_t kNavigateBack = 38203;
inline constexpr uint32_t kNavigateForward = 38207;
inline constexpr uint32_t kWatchMenu = 32836;
inline constexpr uint32_t kLanguageDefault = 38192;
inline constexpr uint32_t kLanguageFirst = 28000;  // + index, to 28099
inline constexpr uint32_t kLanguageLast = 28099;
inline constexpr uint32_t kAppLookFirst = 210;  // to 218
inline constexpr uint32_t kAppLookLast = 218;
inline constexpr uint32_t kAppLookOffice2003 = 213;
inline constexpr uint32_t kAppLookOwn = 214;

// Pane commands
inline constexpr uint32_t kPaneWorkspace = 32849;
inline constexpr uint32_t kPaneClassView = 38239;
inline constexpr uint32_t kPaneDocuments = 38243;
inline constexpr uint32_t kPaneRam = 32832;
inline constexpr uint32_t kPaneRom = 32833;
inline constexpr uint32_t kPaneTrace = 32834;
inline constexpr uint32_t kPaneRegister = 32835;
inline constexpr uint32_t kPaneAuto = 38236;
inline constexpr uint32_t kPaneLocal = 38237;
inline constexpr uint32_t kPaneWatchFirst = 33836;  // to 33839; the range runs on to 33856
inline constexpr uint32_t kPaneWatchRangeLast = 33856;
inline constexpr uint32_t kPaneStack = 32837;
inline constexpr uint32_t kPaneProgram = 32838;
inline constexpr uint32_t kPaneDisassembly = 32840;
inline constexpr uint32_t kPaneEvOption = 38262;
inline constexpr uint32_t kPaneOutput = 32842;
// The output pane's own commands.
inline constexpr uint32_t kOutputClear = 32841;
inline constexpr uint32_t kOutputGoToError = 32843;
inline constexpr uint32_t kPaneFindInFiles = 38231;
inline constexpr uint32_t kPaneBookmark = 38334;

// Bookmarks and the source view's commands
inline constexpr uint32_t kToggleBookmark = 37223;
inline constexpr uint32_t kNextBookmark = 37224;
inline constexpr uint32_t kPrevBookmark = 37225;
inline constexpr uint32_t kClearBookmarks = 37226;
inline constexpr uint32_t kPrevBookmarkInDocument = 38339;
inline constexpr uint32_t kNextBookmarkInDocument = 38340;
inline constexpr uint32_t kGoToLine = 32773;
inline constexpr uint32_t kToggleBreakpoint = 32810;
inline constexpr uint32_t kFoldAll = 38184;
inline constexpr uint32_t kUnfoldAll = 38185;
inline constexpr uint32_t kCommentSelection = 38218;
// The code pages a source is read in: Default (the system's), then one per installed code page.
inline constexpr uint32_t kCodePageDefault = 38188;
inline constexpr uint32_t kEditReadOnly = 32774;
inline constexpr uint32_t kCodePageFirst = 39188;
inline constexpr uint32_t kCodePageLast = 39388;

// Tools and help
inline constexpr uint32_t kUpdateFirmware = 38282;
inline constexpr uint32_t kLaunchPinforge = 38383;
inline constexpr uint32_t kProgramLocationManager = 38309;

// The status bar's fields (their features place them).
inline constexpr uint32_t kIndLineCol = 37903;
inline constexpr uint32_t kIndConnection = 59162;
inline constexpr uint32_t kIndExecMode = 59160;
inline constexpr uint32_t kIndPc = 59155;
inline constexpr uint32_t kIndPowerDown = 59156;
inline constexpr uint32_t kIndEmu = 59157;
inline constexpr uint32_t kIndTrace = 59159;
inline constexpr uint32_t kIndReset = 59163;
inline constexpr uint32_t kIndOvr = 59140;
inline constexpr uint32_t kIndCap = 59137;
inline constexpr uint32_t kIndNum = 59138;
inline constexpr uint32_t kIndScrl = 59139;

} // namespace shellapp::cmd

namespace shellapp::msg {

// Window messages of the main frame.
inline constexpr uint32_t kStatusText = 1046;        // wParam: a UTF-16 text in this process
inline constexpr uint32_t kApplyEditorSettings = 1324;
inline constexpr uint32_t kWorkerMessageBox = 1724;
inline constexpr uint32_t kIntelliSenseDone = 1438;

// dwData of the WM_COPYDATA forms.
inline constexpr uint32_t kHandOver = 0x01160800;
inline constexpr uint32_t kRamMonitorRefresh = 0x01170800;
inline constexpr uint16_t kCodeCreateProject = 0x0400;
inline constexpr uint16_t kCodeIde = 0x0800;
inline constexpr uint16_t kCodeConfig = 0x1000;
inline constexpr uint16_t kCodeConsole = 0x0200;
inline constexpr uint16_t kKindHandOver = 0x0116;
inline constexpr uint16_t kKindRamMonitor = 0x0117;
inline constexpr uint16_t kKindConfigCreate = 0x0119;
inline constexpr uint16_t kKindConfigImport = 0x011A;

// The silence a build step allows between two tool messages.
inline constexpr uint32_t kToolSilenceMs = 40000;

} // namespace shellapp::msg
