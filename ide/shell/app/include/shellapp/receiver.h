// The main frame's receiver of WM_COPYDATA: project creation requests, the second instance's
// hand-over, RAM monitor refreshes, the code configuration tool's records, debugger console
// requests, and the tool messages of every console tool (start, text lines, values, end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/services.h"

namespace build {
struct ToolReport;
}

namespace shellapp {

using ProjectRequest = idecore::ProjectRequest;

// What the receiver asks of the frame around it.
class ReceiverHost {
public:
    virtual ~ReceiverHost() = default;
    virtual void AppendOutputText(const std::string& text) = 0;
    virtual void ReplaceLastOutputLine(const std::string& text) = 0;
    virtual uint32_t OpenProject(const std::string& path) = 0;
    virtual uint32_t CreateProject(const ProjectRequest& request) = 0;
    virtual void ImportCodeConfigResults(const ProjectRequest& request) = 0;
    virtual void RefreshRamMonitor() = 0;
    virtual void ConsoleRequest(uint16_t request, std::string_view payload) = 0;
    virtual bool IsSearching() = 0;       // a find in files runs
    virtual bool TargetConnected() = 0;   // the target monitor's connected flag
    virtual uint32_t TickCount() = 0;     // milliseconds
};

// The build commands' waiting state that the receiver keeps.
struct ToolWaitState {
    int32_t m_bBuildReady = 0;
    int32_t m_bWaitAssembler = 0;
    int32_t m_bWaitCompiler = 0;
    int32_t m_bWaitBuildScript = 0;
    uint32_t m_dwToolDeadline = 0;
    // The tool run the build's runner waits on: the lines shown and the end statuses of the tool
    // messages are counted into it (null: none).
    build::ToolReport* report = nullptr;
    bool Waiting() const { return m_bWaitAssembler || m_bWaitCompiler || m_bWaitBuildScript; }
};

// The numbered build error line: "Error(Q%04d) : " with index + 1001 and the index's text.
std::string FormatBuildErrorText(int index, const char* text = nullptr);

// A tool message's text (kinds 2 and 3) in the output pane, its lines counted into `report` when
// one is given; other kinds show nothing.
void ShowToolMessageText(ReceiverHost& host, uint32_t dwData, std::string_view payload,
                         build::ToolReport* report = nullptr);

// Takes one WM_COPYDATA apart; the result goes back to the sender.
uint32_t DispatchCopyData(ReceiverHost& host, ToolWaitState& state, uint32_t dwData, std::string_view payload);

} // namespace shellapp
