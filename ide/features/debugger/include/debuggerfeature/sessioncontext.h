// What the parts of a main window's debug session share: the window and its services, the run
// control and the debug information, and the few requests one part makes of another (the bound
// target, a message box, a pane refresh, the state published to the enable rules). The session
// answers them; each part sees the others only through here.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "debugger/debuginfo.h"
#include "debugger/memimage.h"
#include "debugger/runcontrol.h"
#include "platform/strings.h"

class QObject;
class QWidget;

namespace chipinfo {
class CChipInfo;
}
namespace idecore {
struct FrameServices;
}
namespace project {
class CQXIdeProject;
}
namespace shell::console {
class ConsoleLink;
}

namespace shellapp {

class DebugHost;

class SessionContext {
public:
    virtual ~SessionContext() = default;

    // The session's object: the context of its timers and posted calls.
    virtual QObject& SessionObject() = 0;
    virtual const idecore::FrameServices& Services() = 0;
    virtual DebugHost& Host() = 0;
    virtual QWidget* Window() = 0;
    // False once the window is closing.
    virtual bool Alive() = 0;
    virtual project::CQXIdeProject* CurrentProject() = 0;
    // The chip of the last build.
    virtual const chipinfo::CChipInfo& BuildChip() = 0;

    virtual debugger::CRunControl& Run() = 0;
    virtual debugger::CDebugInfo& Info() = 0;
    // The channel to the debugger console.
    virtual shell::console::ConsoleLink& Console() = 0;

    // The bound debug target (null when none), the frame's connection kind and execution mode
    // (1 emulation, 0 simulation), and the chip's facts the run control reads.
    virtual hw::CMachine* Target() = 0;
    virtual int32_t ConnectionKind() = 0;
    virtual int32_t ExecMode() = 0;
    virtual debugger::RunChipFacts Chip() = 0;
    // The memory images of the bound target.
    virtual debugger::TargetMemory& Memory() = 0;
    // The project's breakpoint list and trace settings; null without a project.
    virtual debugger::CBreakpoint* Breakpoints() = 0;
    virtual debugger::CTraces* Traces() = 0;

    // A message by string id with the message-box flags; the answer (IDOK, IDYES ...).
    virtual int MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args = {}) = 0;
    // A command sent (post false) or posted to the window.
    virtual void SendCommand(uint32_t id, bool post) = 0;
    // The pane-refresh message: sent (post false) or posted.
    virtual void PaneRefresh(uint32_t mask, int32_t lParam, bool post) = 0;
    // The status bar's program counter.
    virtual void ShowProgramCounter(uint16_t pc) = 0;
    // The trace the session recorded, and the target's, emptied.
    virtual void ResetTrace() = 0;
    // The state the enable rules read, copied into the frame's.
    virtual void PublishState() = 0;
};

} // namespace shellapp
