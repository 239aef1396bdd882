/*
 * Checks that command states and status bar texts can be worked out from a plain FrameState value,
 * without a main window. Each test fills a state, passes it with a command id to FrameCommandUi or
 * IndicatorText, and compares the enabled flag, check mark or text that comes back. The results
 * are optionals, mostly dereferenced unchecked, so the ids used that way need a rule. Several
 * tests keep changing one state from step to step, so the order of their assignments matters. The
 * last test takes its ids from a command registry filled with a null frame.
 */
#include "shellapp/framestate.h"

#include <gtest/gtest.h>

#include "find/findinfiles.h"
#include "options/optioncommands.h"
#include "shellapp/commands.h"
#include "shellapp/features.h"

namespace {

using namespace shellapp;

// A default FrameState counts as the placeholder project, which disables many commands. Tests that
// want those rules to pass start from here; the mixed-case name also serves the menu text test.
FrameState RealProject() {
    FrameState s;
    s.projectIsPlaceholder = false;
    s.projectName = "Demo";
    return s;
}

TEST(EnableRules, BuildCommands) {
    // Each row changes the idle real project in one respect. The monitor flags count together:
    // m_bRunning blocks a build only when m_bConnected is set too.
    struct Case {
        const char* what;
        void (*change)(FrameState&);
        bool enabled;
    } cases[] = {
        {"a real project, nothing running", [](FrameState&) {}, true},
        {"the placeholder project", [](FrameState& s) { s.projectIsPlaceholder = true; }, false},
        {"a build script waits", [](FrameState& s) { s.m_bWaitBuildScript = 1; }, false},
        {"the compiler waits", [](FrameState& s) { s.m_bWaitCompiler = 1; }, false},
        {"the assembler waits", [](FrameState& s) { s.m_bWaitAssembler = 1; }, false},
        {"the target runs", [](FrameState& s) { s.monitor.m_bConnected = s.monitor.m_bRunning = true; }, false},
        {"running but not connected", [](FrameState& s) { s.monitor.m_bRunning = true; }, true},
        {"auto stepping", [](FrameState& s) { s.m_bAutoStep = 1; }, false},
    };
    for (const Case& c : cases) {
        // A fresh state for each row keeps one row's change from leaking into the next.
        FrameState s = RealProject();
        c.change(s);
        for (uint32_t id : {cmd::kBuild, cmd::kRebuildAll, cmd::kClean})
            EXPECT_EQ(FrameCommandUi(id, s)->enabled, c.enabled) << c.what << " " << id;
    }
}

TEST(EnableRules, CompileNeedsASourceOfTheActiveWindow) {
    // The extension is compared without regard to case, as MAIN.ASM and x.As show. It must belong
    // to the file name: in "/p.c/readme" the dot is in the directory, so the command stays
    // disabled.
    struct Case {
        const char* path;
        bool enabled;
    } cases[] = {{"/p/main.c", true}, {"/p/MAIN.ASM", true}, {"/p/x.As", true}, {"/p/t.cd", true},
                 {"/p/main.h", false}, {"/p.c/readme", false}, {"", false}};
    for (const Case& c : cases) {
        FrameState s = RealProject();
        s.activeSourcePath = true;
        s.activeDocumentPath = c.path;
        EXPECT_EQ(FrameCommandUi(cmd::kCompile, s)->enabled, c.enabled) << c.path;
    }
    // The path alone is not enough. The same "/p/main.c" enables the command in the table above,
    // but here activeSourcePath is left unset.
    FrameState s = RealProject();
    s.activeDocumentPath = "/p/main.c";  // not a source-edit window
    EXPECT_FALSE(FrameCommandUi(cmd::kCompile, s)->enabled);
}

TEST(EnableRules, ProjectAndWindowCommands) {
    FrameState none;
    FrameState real = RealProject();
    FrameState busy = RealProject();
    busy.monitor.m_bConnected = busy.monitor.m_bRunning = true;
    FrameState scripted = RealProject();
    scripted.m_bWaitBuildScript = 1;
    // The four flags are the expected results for none, real, busy and scripted, in that order.
    // For example, kEditProject is enabled only for the idle real project, while kSaveProject also
    // stays enabled when the target runs or a script waits.
    struct Case {
        uint32_t id;
        bool placeholder, realProject, targetRuns, scriptWaits;
    } cases[] = {
        {cmd::kNewProject, true, true, false, true},   {cmd::kOpenProject, true, true, false, true},
        {cmd::kCloseProject, false, true, false, true}, {cmd::kBackup, false, true, false, true},
        {cmd::kEditProject, false, true, false, false}, {cmd::kSaveProject, false, true, true, true},
        {cmd::kConfigurationOptions, false, true, true, true}, {cmd::kSaveAll, false, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameCommandUi(c.id, none)->enabled, c.placeholder) << c.id;
        EXPECT_EQ(FrameCommandUi(c.id, real)->enabled, c.realProject) << c.id;
        EXPECT_EQ(FrameCommandUi(c.id, busy)->enabled, c.targetRuns) << c.id;
        EXPECT_EQ(FrameCommandUi(c.id, scripted)->enabled, c.scriptWaits) << c.id;
    }
    // The table has Save All disabled for the placeholder project; an open source document is
    // enough to enable it.
    none.sourceDocumentOpen = true;
    EXPECT_TRUE(FrameCommandUi(cmd::kSaveAll, none)->enabled);
    real.projectPartialLock = true;
    EXPECT_FALSE(FrameCommandUi(cmd::kImportConfigurationOptions, real)->enabled);
    EXPECT_FALSE(FrameCommandUi(cmd::kWindowCloseAll, real)->enabled);
    // Set only after the Close All check, which needs a state without an active child window.
    real.activeMdiChild = true;
    EXPECT_TRUE(FrameCommandUi(cmd::kWindowClose, real)->enabled);
    // An unknown id gives an empty optional rather than a disabled state, so a caller with
    // arbitrary ids must test the result before using it.
    EXPECT_FALSE(FrameCommandUi(12345, real).has_value());
}

// The project name is put in upper case, so "Demo" becomes DEMO.PRJ. A default state has no name
// and leaves just the extension. The ampersand marks the menu's shortcut letter.
TEST(EnableRules, SaveToV6ProjectNamesTheFile) {
    EXPECT_EQ(*FrameCommandUi(cmd::kSaveToV6Project, RealProject())->text, "Save to &V6 Project (DEMO.PRJ)");
    EXPECT_EQ(*FrameCommandUi(cmd::kSaveToV6Project, FrameState{})->text, "Save to &V6 Project (.PRJ)");
}

// historyPos counts from zero. Back needs an entry before it and forward one after it: with three
// entries, position 1 allows both, while position 2 is the last and allows no forward step.
TEST(EnableRules, NavigationAndChecks) {
    FrameState s;
    s.historySize = 1;
    s.historyPos = 0;
    EXPECT_FALSE(FrameCommandUi(cmd::kNavigateBack, s)->enabled);
    EXPECT_FALSE(FrameCommandUi(cmd::kNavigateForward, s)->enabled);
    s.historySize = 3;
    s.historyPos = 1;
    EXPECT_TRUE(FrameCommandUi(cmd::kNavigateBack, s)->enabled);
    EXPECT_TRUE(FrameCommandUi(cmd::kNavigateForward, s)->enabled);
    s.historyPos = 2;
    EXPECT_FALSE(FrameCommandUi(cmd::kNavigateForward, s)->enabled);

    EXPECT_TRUE(*FrameCommandUi(cmd::kViewFullScreen, s)->checked);  // checked in the normal window
    s.fullScreen = true;
    EXPECT_FALSE(*FrameCommandUi(cmd::kViewFullScreen, s)->checked);

    // The state builds up over these steps. Connect kind 4 enables the command at first, but with
    // m_nExecMode 0 it no longer suffices, and debugTargetKind 5 enables it again.
    EXPECT_FALSE(FrameCommandUi(cmd::kViewCycleCount, s)->enabled);
    s.m_nConnectKind = 4;
    EXPECT_TRUE(FrameCommandUi(cmd::kViewCycleCount, s)->enabled);
    s.m_nExecMode = 0;
    EXPECT_FALSE(FrameCommandUi(cmd::kViewCycleCount, s)->enabled);
    s.debugTargetKind = 5;
    EXPECT_TRUE(FrameCommandUi(cmd::kViewCycleCount, s)->enabled);
    EXPECT_FALSE(FrameCommandUi(cmd::kUpdateFirmware, s)->enabled);
    s.m_nConnectState = 2;
    EXPECT_TRUE(FrameCommandUi(cmd::kUpdateFirmware, s)->enabled);
}

TEST(StatusIndicators, Texts) {
    // The connected flag comes before the kind: kind 4 has its own text when connected but reads
    // DISCONNECT when not. Kind 3 reads DISCONNECT even while connected.
    struct Case {
        bool connected;
        int kind;
        const char* text;
    } conn[] = {{true, 0, "LPT1"}, {true, 1, "LPT2"}, {true, 2, "USB"}, {true, 3, "DISCONNECT"},
                {true, 4, "Tracewell"}, {true, 5, "Tapbridge"}, {false, 4, "DISCONNECT"}};
    // Both execution modes must give the same connection text.
    for (const Case& c : conn)
        for (int mode : {1, 0}) {
            FrameState s;
            s.monitor.m_bConnected = c.connected;
            s.m_nConnectKind = c.kind;
            s.m_nExecMode = mode;
            EXPECT_EQ(*IndicatorText(cmd::kIndConnection, s), c.text) << c.kind << " mode " << mode;
        }
    FrameState s;
    EXPECT_EQ(*IndicatorText(cmd::kIndLineCol, s), "Ln 1, Col 1");  // no source or output view
    s.activeSourcePath = true;
    EXPECT_EQ(*IndicatorText(cmd::kIndLineCol, s), "Ln 1, Col 1");
    EXPECT_EQ(*IndicatorText(cmd::kIndExecMode, s), "Emulation");
    EXPECT_EQ(*IndicatorText(cmd::kIndEmu, s), "");
    EXPECT_EQ(*IndicatorText(cmd::kIndPowerDown, s), "");
    // These monitor values are set together before the checks, so the expectations hold for the
    // combination and don't show which value drives which field.
    s.monitor.m_bConnected = true;
    s.monitor.m_bRunning = true;
    s.monitor.m_nUcStatus = 0x80;
    s.monitor.m_bPortBit3 = true;
    EXPECT_EQ(*IndicatorText(cmd::kIndEmu, s), "EMU");
    EXPECT_EQ(*IndicatorText(cmd::kIndPowerDown, s), "PowerDown");
    EXPECT_EQ(*IndicatorText(cmd::kIndTrace, s), "TRACE");
    // Only the mode changes here. The target still counts as connected and running, so the field
    // switches from EMU to SIM instead of going blank.
    s.m_nExecMode = 0;
    EXPECT_EQ(*IndicatorText(cmd::kIndExecMode, s), "Simulation");
    EXPECT_EQ(*IndicatorText(cmd::kIndEmu, s), "SIM");
    // The lock keys' fields show while their keys are on.
    EXPECT_EQ(*IndicatorText(cmd::kIndCap, s), "");
    // lockKeys is a bit mask. The value 5 lights CAP and SCRL and leaves NUM blank, so NUM depends
    // on neither of these two bits.
    s.lockKeys = 1 | 4;
    EXPECT_EQ(*IndicatorText(cmd::kIndCap, s), "CAP");
    EXPECT_EQ(*IndicatorText(cmd::kIndNum, s), "");
    EXPECT_EQ(*IndicatorText(cmd::kIndScrl, s), "SCRL");
}

} // namespace

namespace {

TEST(EnableRules, FindInFilesIsCheckedWhileSearchingAndWaitsForTheTools) {
    using namespace shellapp;
    FrameState s;
    EXPECT_TRUE(FrameCommandUi(cmd::kFindInFiles, s)->enabled);
    EXPECT_FALSE(*FrameCommandUi(cmd::kFindInFiles, s)->checked);
    s.searching = true;
    EXPECT_TRUE(*FrameCommandUi(cmd::kFindInFiles, s)->checked);
    // The member pointers let the loop raise one wait flag at a time on a fresh state, which shows
    // that each alone disables the command.
    for (int32_t FrameState::*flag : {&FrameState::m_bWaitBuildScript, &FrameState::m_bWaitCompiler, &FrameState::m_bWaitAssembler}) {
        FrameState t;
        t.*flag = 1;
        EXPECT_FALSE(FrameCommandUi(cmd::kFindInFiles, t)->enabled);
    }
}

} // namespace

namespace {

// The rules registered without a frame answer for every command over a plain and a busy state:
// a rule that reads the frame would crash here.
TEST(EnableRules, EveryRuleAnswersWithoutAFrame) {
    using namespace shellapp;
    idecore::CommandRegistry r;
    RegisterFeatures(r, nullptr);
    // The two states differ in project, connection and execution mode, so rules that branch on
    // these take different paths.
    FrameState plain, busy = RealProject();
    busy.monitor.m_bConnected = busy.monitor.m_bRunning = true;
    busy.m_nExecMode = 0;
    // The results are dropped on purpose: returning at all is the check. An id without a rule
    // gives an empty optional and passes as well.
    for (const idecore::Command& c : r.Commands()) {
        SCOPED_TRACE(c.id);
        (void)FrameCommandUi(c.id, plain);
        (void)FrameCommandUi(c.id, busy);
    }
}

} // namespace
