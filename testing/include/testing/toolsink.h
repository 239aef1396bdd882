// Test side of the tool progress channel: starts the toolsink receiver in a process of its own,
// hands out its window handle for "/HIDE=", and collects what it recorded. Also runs faketool.
// (Library bltoolsink; the programs are built beside the tests.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/window.h"

namespace bltest {

std::string ToolSinkPath();
std::string FakeToolPath();

// One message as toolsink recorded it.
struct SinkRecord {
    uint32_t msg = 0;
    uint32_t wParam = 0;
    uint32_t dwData = 0;
    uint32_t cbData = 0;
    std::string bytes;  // the payload, decoded from its hex pairs
    std::string line;   // the recorded line itself, without its line feed
};

// Reads one recorded line; nullopt when it is not of toolsink's form.
std::optional<SinkRecord> ParseSinkLine(std::string_view line);

struct ToolSinkOptions {
    std::string title = "BlToolSinkTest";
    int count = 0;          // > 0: ends after that many messages
    bool untilEnd = false;  // ends after an end message
    int idleMs = 5000;      // ends after this long without messages
    uint32_t answer = 1;    // the result of every sent message
};

class ToolSink {
public:
    ToolSink() = default;
    ~ToolSink() = default;  // a sink that still runs is ended with its process
    ToolSink(const ToolSink&) = delete;
    ToolSink& operator=(const ToolSink&) = delete;

    // Starts toolsink and waits up to 10 s for its handle. False when it does not come; error()
    // says why.
    bool Start(const ToolSinkOptions& options = {});
    plat::Hwnd hwnd() const { return hwnd_; }
    // "/HIDE=" and the handle as a starter writes it ("%08x").
    std::string HideArg() const;

    // Waits up to timeoutMs for the sink to end by its own rule (then kills it) and returns every
    // message it recorded, in order.
    std::vector<SinkRecord> Finish(int timeoutMs = 10000);
    bool timedOut() const { return timedOut_; }  // Finish had to kill it
    int exitCode() const { return process_.exitCode(); }
    const std::string& error() const { return error_; }

private:
    plat::Process process_;
    std::string out_;  // standard output not yet taken apart
    plat::Hwnd hwnd_ = 0;
    bool timedOut_ = false;
    std::string error_;
};

// Runs faketool with these arguments (the "/HIDE=" word first when there is one) and collects its
// standard output and, apart, its standard error (the "debugger output").
plat::RunResult RunFakeTool(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& env = {},
                            int timeoutMs = 10000);

} // namespace bltest
