// The debugger's panes and commands in the main window: the Debug menu (run control, steps,
// breakpoints), the program, register, stack, disassembly, memory, watch, variable and trace panes
// with their View commands, the Debug toolbar, the cycle count, the firmware update, the key that
// hides the debug information and the target's fields of the status bar.
#include "debuggerfeature/debuggerfeature.h"

#include <QAction>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project/project.h"
#include "debuggerfeature/adaptertools.h"
#include "debuggerfeature/debugcommands.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/rammonitor.h"
#include "debuggerfeature/rampane.h"
#include "debuggerfeature/traceview.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "debuggerfeature/valuetip.h"
#include "debuggerfeature/watchpanes.h"

namespace shellapp {

namespace {


using idecore::CommandUi;
using idecore::Enabled;
using idecore::FrameState;

// The terms of the Debug menu's enable rules.
bool Building(const FrameState& s) { return idecore::ToolsRunning(s); }
bool Running(const FrameState& s) { return s.monitor.m_bRunning; }
bool Connected(const FrameState& s) { return s.monitor.m_bConnected; }
// Both terms count: kind 4 in simulation (mode 0) is not treated as the USB ICE.
bool UsbIce(const FrameState& s) { return s.m_nConnectKind == 4 && s.m_nExecMode == 1; }
// Only a stand-alone value of exactly 1 asks for m_bDebugReady; otherwise it is enough that a real
// project is open.
bool Ready(const FrameState& s) { return s.m_bStandAlone == 1 ? s.m_bDebugReady != 0 : !s.projectIsPlaceholder; }

// Takes a plain function pointer, so the rules passed in can't capture anything and depend on the
// frame state alone. The returned rule always holds a value, enabled or disabled.
idecore::EnableRule Rule(bool (*f)(const FrameState&)) {
    return [f](const FrameState& s) { return std::optional(Enabled(f(s))); };
}

void RegisterDebugMenu(idecore::CommandRegistry& r, const DebugWindow* f) {
    r.AddMenu({"&Debug", 550});
    // The handlers run on the session the feature made; without a frame they are never called.
    auto run = [f](auto method) {
        return [f, method] {
            // The session is looked up at each call, not at registration, because it does not
            // exist until the setup step has run.
            if (DebugSession* d = f->Session()) {
                // The order matters: the target has to be there before changed breakpoints are
                // armed, and they have to be armed before the run control method can start the
                // chip. A step added here applies to each command built with run(), resets and
                // trace commands included.
                d->Connection().EnsureTarget();
                d->Breaks().ArmChangedBreakpoints();
                (d->Run().*method)();
                // Published last, so that the enable rules and the status bar see the state the
                // command left behind.
                d->PublishState();
            }
        };
    };
    using debugger::CRunControl;
    const std::string m = "&Debug";
    r.Add({.id = 32799, .menu = m, .weight = 100, .text = "&Go", .shortcut = QKeySequence("F5"),
           .handler = run(&CRunControl::OnDebugGo), .rule = Rule([](const FrameState& s) {
               // Go tests the placeholder project itself instead of using Ready(). In stand-alone
               // mode with m_bDebugReady set but only a placeholder project, Go stays disabled
               // while Run to Cursor can be enabled.
               return !Building(s) && s.projectIsPlaceholder == false && !Running(s) && Connected(s) &&
                      !s.m_bAutoStep && s.m_nBuildMode == 0;
           }),
           .toolBar = 168, .toolWeight = 100});
    r.Add({.id = 32801, .menu = m, .weight = 110, .text = "Ru&n to Cursor", .shortcut = QKeySequence("F7"),
           .handler = run(&CRunControl::OnDebugRunToCursor), .rule = Rule([](const FrameState& s) {
               return !Building(s) && !Running(s) && Connected(s) && !s.m_bAutoStep && Ready(s) && s.m_nBuildMode == 0;
           }),
           .toolBar = 168, .toolWeight = 110});
    r.Add({.id = 32802, .menu = m, .weight = 120, .text = "Jump to Cursor",
           .handler = run(&CRunControl::OnDebugJumpToCursor), .rule = Rule([](const FrameState& s) {
               // Needs m_bDebugReady in both modes, unlike the commands that use Ready(), and does
               // not look at the build mode.
               return s.m_bDebugReady && !Building(s) && !Running(s) && Connected(s) && !s.m_bAutoStep;
           })});
    r.Add({.id = 32800, .menu = m, .weight = 200, .text = "Step &Into", .shortcut = QKeySequence("F8"),
           .handler = run(&CRunControl::OnDebugStepInto), .rule = Rule([](const FrameState& s) {
               // Has no test of m_bAutoStep, so the command stays available during auto stepping
               // whenever the target is between runs. Build mode 1, the hidden debug information,
               // is the only mode that blocks it.
               return !Building(s) && !Running(s) && Connected(s) && Ready(s) && s.m_nBuildMode != 1;
           }),
           .toolBar = 168, .toolWeight = 200});
    r.Add({.id = 32806, .menu = m, .weight = 210, .text = "Step &Over", .shortcut = QKeySequence("F10"),
           .handler = run(&CRunControl::OnDebugStepOver), .rule = Rule([](const FrameState& s) {
               return !Building(s) && !Running(s) && Connected(s) && Ready(s) && s.m_nBuildMode == 0;
           }),
           .toolBar = 168, .toolWeight = 210});
    r.Add({.id = 32807, .menu = m, .weight = 220, .text = "Step O&ut", .shortcut = QKeySequence("Shift+F7"),
           .handler = run(&CRunControl::OnDebugStepOut), .rule = Rule([](const FrameState& s) {
               // Stepping out needs a caller to return to, so a stack level of 0 or below disables
               // it.
               return s.m_bDebugReady && !Building(s) && !Running(s) && Connected(s) && s.m_nStackLevel > 0;
           }),
           .toolBar = 168, .toolWeight = 220});
    r.Add({.id = 38183, .menu = m, .weight = 230, .text = "Instruction Step", .shortcut = QKeySequence("F11"),
           .handler = run(&CRunControl::OnInstructionStep), .rule = Rule([](const FrameState& s) {
               return !Building(s) && !Running(s) && Connected(s) && !s.m_bAutoStep && Ready(s) && s.m_nBuildMode != 1;
           })});
    r.Add({.id = 32808, .menu = m, .weight = 240, .text = "Ste&pping", .handler = run(&CRunControl::OnDebugStepping),
           .rule = Rule([](const FrameState& s) {
               return !Building(s) && !Running(s) && Connected(s) && !s.m_bAutoStep && Ready(s) && s.m_nBuildMode != 1;
           })});
    r.Add({.id = 32804, .menu = m, .weight = 300, .text = "&Stop", .shortcut = QKeySequence("Alt+F5"),
           .handler = run(&CRunControl::OnDebugStop), .rule = Rule([](const FrameState& s) {
               // During auto stepping the target may be halted at the moment the rule is read;
               // m_bAutoStep keeps Stop available then, so the stepping can still be ended.
               return !Building(s) && (Running(s) || s.m_bAutoStep) && Connected(s);
           }),
           .toolBar = 168, .toolWeight = 300});
    // Looks at the debug mode and not at the connection, so debugging can still be ended after the
    // target has been disconnected.
    r.Add({.id = 32803, .menu = m, .weight = 310, .text = "Stop &Debugging", .handler = run(&CRunControl::OnStopDebugging),
           .rule = Rule([](const FrameState& s) { return !Building(s) && s.m_bInDebugMode; })});
    // Reset has no test of Running(), so it can be used on a running target as well as on a halted
    // one.
    r.Add({.id = 32814, .menu = m, .weight = 400, .text = "&Reset", .shortcut = QKeySequence("F4"),
           .handler = run(&CRunControl::OnDebugReset),
           .rule = Rule([](const FrameState& s) { return s.m_bDebugReady && !Building(s); }), .toolBar = 168,
           .toolWeight = 400});
    r.Add({.id = 32816, .menu = m, .weight = 410, .text = "Power on Reset", .handler = run(&CRunControl::OnDebugPowerOnReset),
           .rule = Rule([](const FrameState& s) { return s.m_bDebugReady && !Building(s); })});
    r.Add({.id = 32813, .menu = m, .weight = 420, .text = "&Command Mode", .handler = [f] {
               // Calls the session directly: the target is not ensured, breakpoints are not armed
               // and no state is published from here.
               if (DebugSession* d = f->Session()) d->OnDebugCommandMode();
           },
           .rule = Rule([](const FrameState& s) { return s.m_bDebugReady && !Building(s); })});
    r.Add({.id = 32809, .menu = m, .weight = 500, .text = "&Breakpoints...", .shortcut = QKeySequence("Ctrl+B"),
           .handler = [f] {
               if (DebugSession* d = f->Session()) d->Breaks().OnDebugBreakpoints();
           },
           .rule = Rule([](const FrameState& s) { return !Building(s) && !(UsbIce(s) && Running(s)); })});
    r.Add({.id = 32811, .menu = m, .weight = 510, .text = "Removes All Breakpoints",
           .shortcut = QKeySequence("Ctrl+Shift+F9"), .handler = [f] {
               if (DebugSession* d = f->Session()) {
                   // Not built with run(), so changed breakpoints are not armed just before they
                   // are all removed.
                   d->Run().OnRemoveAllBreakpoints();
                   // The project is marked as modified even if it had no breakpoints.
                   // CurrentProject() may be null, so it is tested although the rule excludes a
                   // placeholder project.
                   if (project::CQXIdeProject* p = f->CurrentProject()) p->m_bModified = 1;
               }
           },
           .rule = Rule([](const FrameState& s) {
               return !Building(s) && !s.projectIsPlaceholder && !(UsbIce(s) && Running(s));
           })});
    r.Add({.id = 32812, .menu = m, .weight = 590, .text = "&Trace...", .shortcut = QKeySequence("Ctrl+T"),
           .handler = [f] {
               if (DebugSession* d = f->Session()) d->Breaks().OnDebugTrace();
           },
           .rule = Rule([](const FrameState& s) { return Connected(s) && !Building(s) && s.m_nConnectKind < 4; })});
    r.Add({.id = 32817, .menu = m, .weight = 600, .text = "R&eset Trace", .handler = run(&CRunControl::OnResetTrace),
           .rule = Rule([](const FrameState& s) { return s.m_bDebugReady && !Building(s) && s.m_nConnectKind < 4; })});
    r.Add({.id = 32805, .menu = m, .weight = 610, .text = "Tr&ace Stop", .handler = run(&CRunControl::OnTraceStop),
           .rule = Rule([](const FrameState& s) {
               // m_bPortBit3 is the same flag that shows the trace field in the status bar, so the
               // command is available only while that field is lit.
               return s.m_bDebugReady && !Building(s) && Connected(s) && s.monitor.m_bPortBit3 && !s.m_bAutoStep &&
                      !UsbIce(s);
           })});
}

} // namespace

// Registers everything the debugger adds to the main window. It runs before there is a session:
// the lambdas keep f and commands and use them later, so both must outlive the registry's use of
// them.
void RegisterDebuggerFeature(idecore::CommandRegistry& r, DebugCommands* commands,
                             std::function<std::unique_ptr<DebugHost>()> makeHost) {
    using namespace cmd;
    // Stays null without commands or a window. The menus, panes and indicators are registered even
    // so, but the setup, the close steps and the watch text update are left out. It has to be set
    // before RegisterDebugMenu, since the handlers copy its value.
    const DebugWindow* f = nullptr;
    if (commands && commands->Services()->window) f = DebugWindow::Register(commands->Services());
    r.AddToolBar({168, 38016, 30});
    RegisterDebugMenu(r, f);
    if (f) {
        // makeHost is called when the setup runs, not now, and the host it makes is handed over to
        // the session.
        r.AddSetup([commands, makeHost] { commands->SetUp(makeHost()); });
        // A target that runs is left running only when the user agrees; its console goes with the IDE.
        r.AddCloseQuestion(idecore::closing::kAskTarget, [f] {
            // The question appears only when the target is busy; an idle target gives true at
            // once. Any answer except No also gives true.
            return !idecore::IsTargetBusy(f->services->frame->State()) ||
                   IdeMessageBoxId(IDS_EMULATION_RUNNING, f->Widget(), plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDNO;
        });
        r.AddCloseStep(idecore::closing::kDebugConsole, [] {
            // With no console window open there is nothing to close, and the step ends without a
            // message.
            if (plat::Hwnd console = plat::FindChannelWindow("dbgconsole", ""))
                plat::PostChannelMessage(console, plat::WM_CLOSE, 0, 0);
        });
    }
    RegisterDebugPanes(r, f);
    RegisterTraceText(r, f);
    auto pane = [f](uint32_t command) {
        return [f, command](QWidget* parent) -> QWidget* {
            QWidget* w = MakeDebugPane(command, f, parent);
            // A command for which MakeDebugPane gives null still gets an empty widget, so the dock
            // never receives a null content.
            return w ? w : new QWidget(parent);
        };
    };

    constexpr int kRight = Qt::RightDockWidgetArea;
    r.AddPane({.command = kPaneProgram, .titleId = 136, .controlId = 136, .side = kRight, .name = "Program", .weight = 300,
               .content = pane(kPaneProgram)});
    // tabOf puts the pane in the same tab group as the one named. Here Register, Stack,
    // Disassembly and Trace join Program, while ROM and EVOption join RAM.
    r.AddPane({.command = kPaneRegister, .titleId = 127, .controlId = 127, .side = kRight, .tabOf = kPaneProgram,
               .name = "Register", .weight = 310,
               .content = pane(kPaneRegister)});
    r.AddPane({.command = kPaneStack, .titleId = 149, .controlId = 159, .side = kRight, .tabOf = kPaneProgram,
               .name = "Stack", .weight = 320,
               .content = pane(kPaneStack)});
    r.AddPane({.command = kPaneDisassembly, .titleId = 150, .controlId = 150, .side = kRight, .tabOf = kPaneProgram,
               .name = "Disassembly", .weight = 330,
               .content = pane(kPaneDisassembly)});
    RegisterRamPane(r, f);
    RegisterRamMonitor(r, f);
    r.AddPane({.command = kPaneRom, .titleId = 153, .controlId = 153, .side = kRight, .tabOf = kPaneRam, .name = "ROM",
               .weight = 350,
               .content = pane(kPaneRom)});
    RegisterWatchPanes(r, f);
    r.AddPane({.command = kPaneTrace, .titleId = 141, .secondField = true, .controlId = 141, .side = kRight,
               .tabOf = kPaneProgram, .name = "Trace", .weight = 400,
               .content = pane(kPaneTrace)});

    r.AddPane({.command = kPaneEvOption, .titleId = 38262, .controlId = 38262, .side = kRight, .tabOf = kPaneRam,
               .name = "EVOption", .weight = 410, .content = pane(kPaneEvOption)});

    // The View entries for panes have no handler of their own. Their id is the pane's command
    // value, which is what links the two, so an id must change in both places.
    r.Add({.id = kPaneRam, .menu = "&View", .weight = 200, .text = "R&AM", .shortcut = QKeySequence("Ctrl+Shift+A"),
           .checkable = true});
    r.Add({.id = kPaneRom, .menu = "&View", .weight = 210, .text = "R&OM", .shortcut = QKeySequence("Ctrl+Shift+O"),
           .checkable = true});
    // The trace list only with a connection kind of 3 or below.
    r.Add({.id = kPaneTrace, .menu = "&View", .weight = 220, .text = "&Trace List", .shortcut = QKeySequence("Ctrl+Shift+T"),
           .checkable = true, .rule = [](const FrameState& s) { return std::optional(Enabled(s.m_nConnectKind <= 3)); }});
    r.Add({.id = kPaneRegister, .menu = "&View", .weight = 230, .text = "Re&gister",
           .shortcut = QKeySequence("Ctrl+Shift+R"), .checkable = true});
    r.AddMenu({"&View/&Variable", 240});
    r.Add({.id = kPaneAuto, .menu = "&View/&Variable", .weight = 100, .text = "&Auto", .checkable = true});
    r.Add({.id = kPaneLocal, .menu = "&View/&Variable", .weight = 110, .text = "&Local", .checkable = true});
    r.AddMenu({"&View/Watc&h", 250, kWatchMenu});
    // The ampersand stands before the digit and makes it the access key: i = 3 ends in "&3". The
    // string is fetched at each call, so calling it again after a language change gives the new
    // text.
    auto watchText = [](uint32_t i) { return IdeString(IDS_WATCH) + "&" + std::to_string(i); };
    // The four watch panes have consecutive ids, i = 1 giving kPaneWatchFirst and i = 4 giving
    // kPaneWatchFirst + 3.
    for (uint32_t i = 1; i <= 4; ++i)
        r.Add({.id = kPaneWatchFirst + i - 1, .menu = "&View/Watc&h", .weight = 100, .text = watchText(i),
               .checkable = true});
    // The watch panes' View commands in the UI language.
    if (f)
        r.AddTextsChanged([f, watchText] {
            for (uint32_t i = 1; i <= 4; ++i)
                if (QAction* a = f->services->window->Action(kPaneWatchFirst + i - 1))
                    a->setText(QString::fromStdString(watchText(i)));
        });
    r.Add({.id = kPaneStack, .menu = "&View", .weight = 260, .text = "Stack", .shortcut = QKeySequence("Ctrl+Shift+S"),
           .checkable = true});
    r.Add({.id = kPaneProgram, .menu = "&View", .weight = 270, .text = "&Program", .shortcut = QKeySequence("Ctrl+Shift+P"),
           .checkable = true});
    r.Add({.id = kPaneDisassembly, .menu = "&View", .weight = 280, .text = "Disassembly",
           .shortcut = QKeySequence("Ctrl+Shift+D"), .checkable = true});
    r.Add({.id = kPaneEvOption, .menu = "&View", .weight = 290, .text = "EV Optio&n", .checkable = true});

    r.Add({.id = kViewCycleCount, .menu = "&View", .weight = 420, .text = "Cycle Count", .checkable = true,
           .handler = [f] {
               if (DebugSession* d = f->Session()) d->Panes().ToggleCycleCount();
           },
           .rule = [](const FrameState& s) {
               // One of three conditions is enough: the USB ICE in emulation, target kind 5, or a
               // core version other than 0.
               CommandUi ui = Enabled((s.m_nConnectKind == 4 && s.m_nExecMode == 1) || s.debugTargetKind == 5 ||
                                      s.monitor.coreVersion != 0);
               // The check mark follows the published state, not the click, so it also stays right
               // when the cycle count is closed in another way.
               ui.checked = s.cycleCountOpen;
               return std::optional(ui);
           }});
    // Among the Help commands, after the manuals (their places in the menu are the document table's),
    // where the adapter's messages send the user.
    r.Add({.id = kUpdateFirmware, .menu = "&Help", .weight = 75, .text = "Update &Firmware...",
           .handler = [f] { OnUpdateFirmware(f->Widget()); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.m_nConnectState != 0)); }});
    // The shortcut alone reaches it: a build of a project with its debug information hidden makes
    // no debug information and enters no debug mode.
    r.Add({.id = kHideDebugInfo, .weight = 200, .shortcut = QKeySequence("Ctrl+Alt+Shift+F8"), .handler = [f] {
               project::CQXIdeProject* p = f->CurrentProject();
               // The default project is left alone, and no message is shown for it.
               if (!p || p->m_bDefault) return;
               // A switch between 0 and 1: mode 1 becomes 0, and any other value becomes 1. The
               // message below reads the mode after the change, so it reports the new setting.
               p->m_nBuildMode = p->m_nBuildMode == 1 ? 0 : 1;
               p->m_bModified = 1;
               IdeMessageBoxId(p->m_nBuildMode == 1 ? IDS_HIDE_DEBUG : IDS_SHOW_DEBUG, f->Widget(),
                               plat::MB_OK | plat::MB_ICONINFORMATION);
           }});

    // The status bar's fields of the debug target.
    r.AddIndicator({.id = kIndConnection, .weight = 200, .text = [](const FrameState& s) {
                        // This text stays unless the monitor is connected and the kind has a case
                        // below. Kind 3 has none, so it shows DISCONNECT even when connected.
                        std::string text = "DISCONNECT";
                        if (s.monitor.m_bConnected) {
                            switch (s.m_nConnectKind) {
                            case 0: text = "LPT1"; break;
                            case 1: text = "LPT2"; break;
                            case 2: text = "USB"; break;
                            case 4: text = "Tracewell"; break;
                            case 5: text = "Tapbridge"; break;
                            default: break;
                            }
                        }
                        // BrandText gets the finished text, DISCONNECT included, whenever the
                        // frame does not run under its own brand.
                        return std::optional(s.ownBrand ? text : BrandText(text));
                    }});
    r.AddIndicator({.id = kIndExecMode, .weight = 210, .text = [](const FrameState& s) {
                        // kIndExecMode serves both as the field's id and as the id of its
                        // emulation text; kIndPowerDown, kIndEmu and kIndTrace are used in the
                        // same two ways.
                        return std::optional(IdeString(s.m_nExecMode == 1 ? kIndExecMode : IDS_SIMULATION));
                    }});
    // Registered without a text function, as is kIndReset, so its text is not worked out from the
    // frame state here.
    r.AddIndicator({.id = kIndPc, .weight = 220});
    r.AddIndicator({.id = kIndPowerDown, .weight = 230, .text = [](const FrameState& s) {
                        // Bit 7 of the status marks power down: 0x91 & 0x80 is 0x80 and shows the
                        // field, 0x11 gives 0 and clears it. The connection is tested first, so a
                        // status left from an earlier connection is not shown.
                        bool down = s.monitor.m_bConnected && (s.monitor.m_nUcStatus & 0x80);
                        return std::optional(down ? IdeString(kIndPowerDown) : std::string());
                    }});
    r.AddIndicator({.id = kIndEmu, .weight = 240, .text = [](const FrameState& s) {
                        // Returns an empty string, not an empty optional: the field has a text,
                        // and that text is blank.
                        if (!s.monitor.m_bConnected || !s.monitor.m_bRunning) return std::optional(std::string());
                        return std::optional(IdeString(s.m_nExecMode == 1 ? kIndEmu : IDS_SIM));
                    }});
    r.AddIndicator({.id = kIndTrace, .weight = 250, .text = [](const FrameState& s) {
                        bool trace = s.monitor.m_bConnected && s.monitor.m_bPortBit3;
                        return std::optional(trace ? IdeString(kIndTrace) : std::string());
                    }});
    r.AddIndicator({.id = kIndReset, .weight = 260});
}

} // namespace shellapp
