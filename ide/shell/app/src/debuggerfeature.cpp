// The debugger's panes and commands in the frame: the program, register, stack, disassembly,
// memory, watch, variable and trace panes with their View commands, the Debug toolbar, the cycle
// count, the firmware update, the key that hides the debug information and the target's fields of
// the status bar.
#include "shellapp/commands.h"
#include "shellapp/features.h"
#include "shellapp/idestrings.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"

namespace shellapp {

// Only fills the registry. The rule and text functions capture nothing and work from the
// FrameState passed to them, so they may be called long after this function has returned.
void RegisterDebuggerFeature(idecore::CommandRegistry& r, CMainFrame*) {
    using namespace cmd;
    using idecore::CommandUi;
    using idecore::Enabled;
    using idecore::FrameState;
    r.AddToolBar({168, 38016, 30});

    constexpr int kRight = Qt::RightDockWidgetArea;
    // A pane's tabOf names the pane whose tab group it joins. Program and RAM have none and so
    // start their groups, and they are added before the panes that name them.
    r.AddPane({.command = kPaneProgram, .titleId = 136, .controlId = 136, .side = kRight, .name = "Program", .weight = 300});
    r.AddPane({.command = kPaneRegister, .titleId = 127, .controlId = 127, .side = kRight, .tabOf = kPaneProgram,
               .name = "Register", .weight = 310});
    r.AddPane({.command = kPaneStack, .titleId = 149, .controlId = 159, .side = kRight, .tabOf = kPaneProgram,
               .name = "Stack", .weight = 320});
    r.AddPane({.command = kPaneDisassembly, .titleId = 150, .controlId = 150, .side = kRight, .tabOf = kPaneProgram,
               .name = "Disassembly", .weight = 330});
    r.AddPane({.command = kPaneRam, .titleId = 151, .controlId = 151, .side = kRight, .name = "RAM", .weight = 340});
    r.AddPane({.command = kPaneRom, .titleId = 153, .controlId = 153, .side = kRight, .tabOf = kPaneRam, .name = "ROM",
               .weight = 350});
    static const char* const kWatchNames[] = {"Watch1", "Watch2", "Watch3", "Watch4"};
    // The four watches share one title id and differ in command, control id, name and weight: i =
    // 2 gives kPaneWatchFirst + 2, control 8644, "Watch3" and weight 362.
    for (int i = 0; i < 4; ++i)
        r.AddPane({.command = kPaneWatchFirst + static_cast<uint32_t>(i), .titleId = IDS_WATCH, .controlId = 8642 + i,
                   .side = Qt::BottomDockWidgetArea, .tabOf = kPaneOutput, .name = kWatchNames[i], .weight = 360 + i});
    r.AddPane({.command = kPaneAuto, .titleId = 143, .secondField = true, .controlId = 143, .side = kRight,
               .tabOf = kPaneOutput, .name = "Auto", .weight = 370});
    r.AddPane({.command = kPaneLocal, .titleId = 144, .secondField = true, .controlId = 144, .side = kRight,
               .tabOf = kPaneOutput, .name = "Local", .weight = 380});
    r.AddPane({.command = kPaneTrace, .titleId = 141, .secondField = true, .controlId = 141, .side = kRight,
               .tabOf = kPaneProgram, .name = "Trace", .weight = 400});

    // Each of the pane commands below has the same id as its pane's command field above; a changed
    // id has to change in both places.
    r.Add({.id = kPaneRam, .menu = "&View", .weight = 200, .text = "R&AM", .shortcut = QKeySequence("Ctrl+Shift+A"),
           .checkable = true});
    r.Add({.id = kPaneRom, .menu = "&View", .weight = 210, .text = "R&OM", .shortcut = QKeySequence("Ctrl+Shift+O"),
           .checkable = true});
    // The trace list only with a connection kind of 3 or below.
    r.Add({.id = kPaneTrace, .menu = "&View", .weight = 220, .text = "&Trace List", .shortcut = QKeySequence("Ctrl+Shift+T"),
           .checkable = true, .rule = [](const FrameState& s) { return std::optional(Enabled(s.m_nConnectKind <= 3)); }});
    r.Add({.id = kPaneRegister, .menu = "&View", .weight = 230, .text = "&Register",
           .shortcut = QKeySequence("Ctrl+Shift+R"), .checkable = true});
    // The items name their submenu by this same path, mnemonic marks included, so the strings must
    // stay equal.
    r.AddMenu({"&View/&Variable", 240});
    r.Add({.id = kPaneAuto, .menu = "&View/&Variable", .weight = 100, .text = "&Auto", .checkable = true});
    r.Add({.id = kPaneLocal, .menu = "&View/&Variable", .weight = 110, .text = "&Local", .checkable = true});
    r.AddMenu({"&View/&Watch", 250, kWatchMenu});
    // This loop counts from 1 for the visible number, while the panes were counted from 0, hence
    // the 1 taken off the id. The mark before the digit makes it the mnemonic: i = 3 ends the text
    // in "&3" and opens the third watch.
    for (int i = 1; i <= 4; ++i)
        r.Add({.id = kPaneWatchFirst + static_cast<uint32_t>(i) - 1, .menu = "&View/&Watch", .weight = 100,
               .text = IdeString(IDS_WATCH) + "&" + std::to_string(i), .checkable = true});
    r.Add({.id = kPaneStack, .menu = "&View", .weight = 260, .text = "&Stack", .shortcut = QKeySequence("Ctrl+Shift+S"),
           .checkable = true});
    r.Add({.id = kPaneProgram, .menu = "&View", .weight = 270, .text = "&Program", .shortcut = QKeySequence("Ctrl+Shift+P"),
           .checkable = true});
    r.Add({.id = kPaneDisassembly, .menu = "&View", .weight = 280, .text = "Disassembly",
           .shortcut = QKeySequence("Ctrl+Shift+D"), .checkable = true});

    r.Add({.id = kViewCycleCount, .menu = "&View", .weight = 420, .text = "&Cycle Count", .checkable = true,
           .rule = [](const FrameState& s) {
               // Any one of three conditions is enough. Connection kind 4 counts only together
               // with execution mode 1: kind 4 in mode 0, with another target kind and a core
               // version of 0, leaves the command disabled.
               CommandUi ui = Enabled((s.m_nConnectKind == 4 && s.m_nExecMode == 1) || s.debugTargetKind == 5 ||
                                      s.monitor.coreVersion != 0);
               // The tick follows the state even while the command is disabled.
               ui.checked = s.cycleCountOpen;
               return std::optional(ui);
           }});
    // Goes by m_nConnectState, not by the monitor's m_bConnected that the status fields below
    // test.
    r.Add({.id = kUpdateFirmware, .menu = "&Tools", .weight = 100, .text = "&Update Firmware...",
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.m_nConnectState != 0)); }});
    // Has no menu and no text, so what is registered here is reached by its key.
    r.Add({.id = kHideDebugInfo, .weight = 200, .shortcut = QKeySequence("Ctrl+Alt+Shift+F8")});

    // The status bar's fields of the debug target.
    r.AddIndicator({.id = kIndConnection, .weight = 200, .text = [](const FrameState& s) {
                        // The kind is looked at only once the monitor is connected: with kind 2
                        // chosen but no connection the field still reads "DISCONNECT" and not
                        // "USB".
                        std::string text = "DISCONNECT";
                        if (s.monitor.m_bConnected) {
                            // These are the same numbers the trace command's rule tests: kinds 0
                            // to 2 leave the trace list enabled, 4 and 5 disable it.
                            switch (s.m_nConnectKind) {
                            case 0: text = "LPT1"; break;
                            case 1: text = "LPT2"; break;
                            case 2: text = "USB"; break;
                            case 4: text = "Tracewell"; break;
                            case 5: text = "Tapbridge"; break;
                            default: break;
                            }
                        }
                        // Under the IDE's own brand the name is shown as it stands; otherwise it
                        // goes through BrandText first.
                        return std::optional(s.ownBrand ? text : BrandText(text));
                    }});
    // The indicator's id is also the id of its string, as for the power-down, emulation and trace
    // fields below. This field does not depend on a connection: any mode but 1 reads as
    // simulation.
    r.AddIndicator({.id = kIndExecMode, .weight = 210, .text = [](const FrameState& s) {
                        return std::optional(IdeString(s.m_nExecMode == 1 ? kIndExecMode : IDS_SIMULATION));
                    }});
    // This field and kIndReset are given an id and a weight but no text function.
    r.AddIndicator({.id = kIndPc, .weight = 220});
    r.AddIndicator({.id = kIndPowerDown, .weight = 230, .text = [](const FrameState& s) {
                        // Only bit 7 of the status counts, and only while connected: 0x80 shows
                        // the text, 0x7F does not. Otherwise the result holds an empty string and
                        // is not an empty optional.
                        bool down = s.monitor.m_bConnected && (s.monitor.m_nUcStatus & 0x80);
                        return std::optional(down ? IdeString(kIndPowerDown) : std::string());
                    }});
    r.AddIndicator({.id = kIndEmu, .weight = 240, .text = [](const FrameState& s) {
                        // Filled only while connected and running, so a stopped target leaves it
                        // blank; the mode then chooses between the two texts.
                        if (!s.monitor.m_bConnected || !s.monitor.m_bRunning) return std::optional(std::string());
                        return std::optional(IdeString(s.m_nExecMode == 1 ? kIndEmu : IDS_SIM));
                    }});
    r.AddIndicator({.id = kIndTrace, .weight = 250, .text = [](const FrameState& s) {
                        // The port bit is tested only with a connection, so a bit left set after
                        // disconnecting shows nothing.
                        bool trace = s.monitor.m_bConnected && s.monitor.m_bPortBit3;
                        return std::optional(trace ? IdeString(kIndTrace) : std::string());
                    }});
    r.AddIndicator({.id = kIndReset, .weight = 260});
}

} // namespace shellapp
