// The tool runner: executes a builder's command list, one console tool at a time, each on a worker
// thread that owns the tool's process and pipe and hands its output, line-complete, to the UI
// thread, which writes it into the output pane while it waits. After the last command come the
// post-build steps (program-file stamps, checksum lines, the unbonded-pin check) and the download
// to the connected target.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "builddriver/builder.h"
#include "platform/module.h"

namespace build {

// The build error texts "Error(Q%04d) : " with 1001 to 1008.
std::string FormatBuildErrorText(int code, const std::string& insert = {});

// 1 when every command succeeded and the download phase succeeded or was not needed, else 0.
int RunToolCommands(CQBuilder& builder, bool rebuildAll);

// Runs one command and delivers its output through `deliver` (called on the worker thread, once
// per forwarded block, which ends in a line feed except for the last one). The tool's exit code;
// -1 when the process could not be started. A raised `stop` ends the tool's whole process group;
// the result is then its exit status after the signal. `env` is added to the tool's environment
// (ours is left as it is).
int ToolWorkerProc(const QBUILDCMDLINE& command, const std::function<void(const std::string&)>& deliver,
                   const std::atomic<bool>* stop = nullptr, const ToolEnvironment& env = {});

// Ends the command that is running (and its process group) and fails the build; callable from any
// thread. A request made while no build runs is dropped by the next build's start.
void CancelBuild();

// The longest run of one command, from its start (40000 ms unless changed).
void SetToolTimeLimit(int milliseconds);
int ToolTimeLimit();

// Post-link steps and download, in the runner's order.
void RunPostBuildSteps(CQBuilder& builder, bool anyRan);
int RunDownloadPhase(CQBuilder& builder);
// While it lives, the downloader module `feed` hands the reports of its DLL_QLOAD to the build
// host: they are for the main window, which waits inside that call and cannot take messages.
class DownloaderReports {
public:
    DownloaderReports(plat::Module& feed, BuildHost& host);
    ~DownloaderReports();
    DownloaderReports(const DownloaderReports&) = delete;
    DownloaderReports& operator=(const DownloaderReports&) = delete;

private:
    using ReportFn = void (*)(uint32_t dwData, const char* bytes, uint32_t size);
    void (*set_)(ReportFn) = nullptr;
    BuildHost* previous_;
};
// Whether the call tree of a map file names the unbonded-pin initialisation function (kind 2:
// "INIT_UNBONDED_PINS", else "_Init_Unbonded_Pins"); 0 when the file cannot be opened.
int MapCallsUnbondedInit(int kind, const std::string& mapFile);
// Encodes the project's task file after the link; false after "Error: Failed to encode tsk file".
bool EncodeProjectTaskFile(CQBuilder& builder);

} // namespace build
