// flashfeed.dll: the downloader as the IDE's build loads it, in the IDE's own process. It takes
// the argument line the program takes; 0 after a successful download.
#include <algorithm>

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

// What the build hands over before its downloads; each holds for the later downloads of the process.
BL_EXPORT int SetProgrammingIdx(int index) {
    flashfeed::Settings().programmingIndex = index;
    return 1;
}
BL_EXPORT int SetPartialLockIceFlag(int on) {
    flashfeed::Settings().partialLock = on == 1;
    return 1;
}
// The voltage table has one entry per LDO option code (null: all 0).
BL_EXPORT int SetTrimLDOInfo(int value, const double* table, int byte) {
    flashfeed::BuildSettings& s = flashfeed::Settings();
    s.trimValue = value, s.trimByte = byte;
    s.trimVolts.fill(0);
    if (table) std::copy(table, table + s.trimVolts.size(), s.trimVolts.begin());
    return 1;
}
BL_EXPORT int SetJmpIns(int word) {
    flashfeed::Settings().jumpInstruction = static_cast<uint16_t>(word);
    return 1;
}
