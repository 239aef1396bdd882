// The IDE's command line: the one record of what the command line asked for, its parser, the
// console log (UTF-16LE with a byte-order mark, LF line ends) and the exit code of the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace shellapp {

// Exit codes of the IDE; the last one set wins.
enum IdeExitCode : int {
    kExitSuccess = 0,
    kExitBadCommandLine = 1,
    kExitProjectNotOpened = 2,
    kExitLogNotOpened = 3,
    kExitBuildError = 4,
    kExitNoEmulator = 5,
    kExitIcpFailed = 6,
    kExitStartProjectMissing = 7,
    kExitStartProjectRefused = 8,
};

// What a command-line run builds before it ends: nothing, the changed files, or everything.
enum class BuildKind { kNone, kBuild, kRebuildAll };

struct IdeCommandLine {
    std::string m_strProjectPath;
    BuildKind m_buildKind = BuildKind::kNone;
    std::string m_strLogPath;
    int m_bSilent = 0;
    int m_bProgram = 0;
    int m_nExitCode = 0;
    double m_dVoltage = 0.0;
    int m_nPowerMode = 64;  // "--poweron" 256, "--poweroff" 0
    std::string m_strPinforgeArg;
    std::string m_strStartProject;
    FILE* m_fileLog = nullptr;
    bool m_bLogFailed = false;  // a write to the log failed: the run cannot end as a success

    IdeCommandLine() = default;
    ~IdeCommandLine() { CloseLog(); }
    IdeCommandLine(const IdeCommandLine&) = delete;
    IdeCommandLine& operator=(const IdeCommandLine&) = delete;

    // Back to the state of a fresh record (the log closed).
    void Reset();
    void CloseLog();
    bool IsCommandLineMode() const { return m_buildKind != BuildKind::kNone || m_bSilent || m_bProgram; }

    // Parses the words of the command line, the program name first when the text has it (the
    // stem tells it). False when the line is invalid; the reason went to the log if it was open.
    bool Parse(const std::vector<std::string>& words, std::string_view programStem,
               const std::string& currentDir);
    // Opens the log when a log path is set and it is not open yet (a relative path against
    // baseDir); true also when there is nothing to open.
    bool OpenConsoleLog(const std::string& baseDir);
    void WriteConsoleLine(std::string_view text);
    void WriteConsoleLog(std::string_view text);
    void WriteConsoleMessageId(uint32_t id);
    void SetExitCode(int code) { m_nExitCode = code; }
    // The code the process ends with: a log that lost lines fails a run that did not fail already.
    int FinalExitCode() const { return m_bLogFailed && m_nExitCode == kExitSuccess ? kExitLogNotOpened : m_nExitCode; }

private:
    bool Validate(std::string_view programStem);
    // A reason the line is invalid: into the log when it is open, else on standard error.
    void Report(const std::string& text, std::string_view programStem);
    // Said once on standard error; later lines are not written.
    void LogFailed();
};

// The process command line parsed into line.
bool ParseIdeCommandLine(IdeCommandLine& line);

// The value of a prefix option: a value that starts with a double quote is the text up to the
// next one (none: failure); any other value unchanged.
bool UnquoteArgument(std::string_view value, std::string* out);

// The suite's paths: absolute when they start with '/'.
bool IsAbsolutePath(std::string_view path);
// Creates the folder and every missing parent; existing folders are no error.
bool MakeDirectoryTree(const std::string& folder);

// Keeps argv and rebuilds the command text in the shell form of the IDE's options (call first).
void InitIdeCommandLine(int argc, char** argv);

} // namespace shellapp
