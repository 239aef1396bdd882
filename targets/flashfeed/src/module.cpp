// flashfeed.dll: the downloader as the IDE's build loads it, in the IDE's own process. It takes
// the argument line the program takes; 0 after a successful download.
#include "flashfeed.h"
#include "platform/export.h"

namespace {
using ReportFn = void (*)(uint32_t dwData, const char* bytes, uint32_t size);
ReportFn g_report = nullptr;
} // namespace

BL_EXPORT int DLL_QLOAD(const char* line) {
    flashfeed::Args args;
    if (!line || !flashfeed::ParseCommandLine(line, &args)) return 1;
    args.inProcess = true;
    // The caller's window waits inside this call: its messages are handed to the caller's
    // receiver when it named one, else they go to the debugger output.
    if (g_report && args.receiver)
        args.localDelivery = [](uint32_t dwData, std::string_view bytes) {
            g_report(dwData, bytes.data(), static_cast<uint32_t>(bytes.size()));
        };
    else
        args.receiver = 0;
    return flashfeed::Run(args);
}

// The caller's receiver of the reports of DLL_QLOAD (null: none).
BL_EXPORT void SetReportReceiver(ReportFn report) { g_report = report; }

// The chip's programming index, which the build hands over before an on-chip debug download. The
// adapter's target takes program memory the same way for every index: it selects nothing here.
BL_EXPORT int SetProgrammingIdx(int /*index*/) { return 1; }
