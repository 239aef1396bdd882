// The debugger of the main window, made of parts a reader can take one at a time:
//   TargetConnection  the execution mode, the connection and the debug target bound for them;
//   StatusMonitor     the status poll, the device notices and the engine's stop notice;
//   SessionRunHost    the window as the run control (debugger::CRunControl) sees it;
//   PaneRefresher     the refresh and the resets of the debugger's panes, the Cycle Count dialog;
//   TraceRecorder     the trace records taken from the target;
//   WatchMemory       the memory images the watch and variable panes read;
//   BreakSettings     the Breakpoints and Trace dialogs of the Debug menu.
// The session owns them with the run control and the debug information of the last build, answers
// what they ask of one another (SessionContext), and sees the build start and end. The Debug
// menu's commands call it.
#pragma once

#include <QObject>

#include <memory>

#include "core/services.h"
#include "debugger/debuginfo.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/breaksettings.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/panerefresher.h"
#include "debuggerfeature/sessioncontext.h"
#include "debuggerfeature/sessionrunhost.h"
#include "debuggerfeature/statusmonitor.h"
#include "debuggerfeature/targetconnection.h"
#include "debuggerfeature/tracerecorder.h"
#include "debuggerfeature/watchmemory.h"
#include "shelllib/consolelink.h"

namespace shellapp {

class DebugSession;
// The host through which the debugger console's requests reach the session.
std::unique_ptr<shell::console::ConsoleHost> MakeSessionConsoleHost(const idecore::FrameServices& services,
                                                                    DebugSession* session);

// The features reach it through the frame as their debug target (idecore::TargetService), never by
// its class.
class DebugSession : public QObject, public SessionContext {
public:
    // Made for the window of the services, whose child it is; the services stay the frame's.
    DebugSession(const idecore::FrameServices& services, std::unique_ptr<DebugHost> host);
    ~DebugSession() override;

    // The session of a main window (made by the debugger feature); null before.
    static DebugSession* Of(const QObject* window);

    // The parts.
    TargetConnection& Connection() { return connection_; }
    StatusMonitor& Monitor() { return monitor_; }
    SessionRunHost& RunHost() { return runHost_; }
    PaneRefresher& Panes() { return panes_; }
    TraceRecorder& Trace() { return trace_; }
    WatchMemory& Watches() { return watches_; }
    BreakSettings& Breaks() { return breaks_; }

    // iceport's side of the debugger; a stand-in replaces it (the binding is made again, the
    // memory images made anew).
    void SetIceLink(std::unique_ptr<IceLink> link);

    // The build: its start, and its end with the result.
    void OnBuildStarting();
    void OnBuildFinished(bool succeeded);
    // One source translated: the program and disassembly panes emptied, the breakpoints set again.
    void OnFileCompiled();
    // The Debug menu's Command Mode: the debugger console started, or the running one told to close.
    void OnDebugCommandMode();

    // SessionContext
    QObject& SessionObject() override { return *this; }
    const idecore::FrameServices& Services() override { return services_; }
    DebugHost& Host() override { return *host_; }
    QWidget* Window() override;
    bool Alive() override { return alive_; }
    project::CQXIdeProject* CurrentProject() override;
    const chipinfo::CChipInfo& BuildChip() override;
    debugger::CRunControl& Run() override { return run_; }
    debugger::CDebugInfo& Info() override { return info_; }
    shell::console::ConsoleLink& Console() override { return *console_; }
    hw::CMachine* Target() override { return connection_.Target(); }
    int32_t ConnectionKind() override { return connection_.ConnectionKind(); }
    int32_t ExecMode() override { return connection_.ExecMode(); }
    debugger::RunChipFacts Chip() override;
    debugger::TargetMemory& Memory() override { return watches_.Memory(); }
    debugger::CBreakpoint* Breakpoints() override { return breaks_.Breakpoints(); }
    debugger::CTraces* Traces() override { return breaks_.Traces(); }
    int MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args = {}) override;
    void SendCommand(uint32_t id, bool post) override;
    void PaneRefresh(uint32_t mask, int32_t lParam, bool post) override {
        panes_.PaneRefresh(mask, lParam, post);
    }
    void ShowProgramCounter(uint16_t pc) override { runHost_.ShowProgramCounter(pc); }
    void ResetTrace() override { trace_.ResetTrace(); }
    void PublishState() override;

private:
    const idecore::FrameServices& services_;
    std::unique_ptr<DebugHost> host_;
    debugger::CDebugInfo info_;
    debugger::CRunControl run_{runHost_};
    std::unique_ptr<shell::console::ConsoleHost> consoleHost_;
    std::unique_ptr<shell::console::ConsoleLink> console_;
    TargetConnection connection_{*this};
    StatusMonitor monitor_{*this, connection_};
    SessionRunHost runHost_{*this, connection_, monitor_, panes_};
    PaneRefresher panes_{*this};
    TraceRecorder trace_{*this};
    BreakSettings breaks_{*this};
    WatchMemory watches_{*this};
    int32_t publishedKind_ = 3;
    bool alive_ = true;
};

} // namespace shellapp
