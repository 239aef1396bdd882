// Crash reports: when the program dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, a short text
// report (program, pid, thread, signal, fault address, time, backtrace) is written into the
// crash-dump folder before the process ends with the same signal.
//
// Everything the handler needs (folder, names, stack) is prepared at install time: the handler
// itself only uses async-signal-safe calls and allocates nothing. It runs on an alternate stack,
// so a stack overflow is reported too (on the thread that installed the handler; other threads
// use their own stack, which is fine for every fault but an overflow).
//
// The report is named "<local time %Y_%m_%d_%H_%M_%S>b<build stamp>_<pid>.dmp" in the folder and
// written through a temporary ".tmp" file and a rename, so a report is there whole or not at all.
#pragma once

#include <string>

namespace plat {

struct CrashOptions {
    // The build's date text ("2024/02/20"); '/' and every other character that is not a letter,
    // a digit, '.', '-' or '_' becomes '_', and it is cut to 64 characters. Empty: no "b" part.
    std::string buildStamp;
    // Called in the handler after the report was written, with its full path (the file is missing
    // when it could not be written), before the process ends: the place to save what can still be
    // saved. It runs in signal context on the crashing
    // thread; the crash handling is off by then, so a second fault inside it ends the process.
    void (*afterReport)(const char* reportPath) = nullptr;
};

// Installs the handler for the whole process, replacing any handler installed before (also an
// earlier call of this). The folder is created (mode 0700) when missing, and again at crash time
// if it was removed meanwhile. The program name appears in the report (cut to 255 bytes).
// False when the folder is empty, too long or cannot be created, or a handler could not be put
// in place (a sanitizer that keeps its own fault handler); handlers that could be set stay set.
bool InstallCrashHandler(const std::string& folder, const std::string& programName,
                         const CrashOptions& options = {});

// The program's own last save (its open texts' backup copies), run by the handler after the
// report and afterReport, on the crashing thread in signal context, so it is a best effort: the
// process ends by SIGALRM when it has not returned within ten seconds. Null clears it; the
// context is handed to the pass. CrashSaveContext gives the context last set.
void SetCrashSavePass(void (*pass)(void*), void* context);
void* CrashSaveContext();

// For a signal handler (async-signal-safe): puts back the default action of sig and raises it, so
// that the process ends by that signal once the handler returns.
void RaiseWithDefaultAction(int sig);

} // namespace plat
