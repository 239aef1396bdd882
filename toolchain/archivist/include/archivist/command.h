// Command mode: the commands of a non-empty command line run in order, without a display, and
// their messages and listings go to the report file of the -o command (without one, the messages
// go to standard error).
#pragma once

#include <string>
#include <string_view>

namespace archivist {

// True when the command text holds anything but blanks and tabs: the program then runs its
// commands instead of showing its dialog.
bool IsCommandMode(std::string_view text);

// Parses and runs the line; returns the process exit status (see ProcessExitCode).
int RunCommandLine(std::string_view text);

// The report file: created when missing, else appended to; with `replace` the old file is removed
// before the first line is written. Every line is followed by a line feed. Without a report file
// (no -o), or once it cannot be written, the lines go to standard error.
class ReportWriter {
public:
    ReportWriter(std::string path, bool replace) : path_(std::move(path)), replace_(replace) {}
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Creates (or opens) the file before any line is there: a listing without lines still
    // leaves its report.
    void Start();
    void WriteLine(std::string_view line);
    bool failed() const { return failed_; }

private:
    std::string path_;
    bool replace_;
    int fd_ = -1;
    bool started_ = false;
    bool failed_ = false;
};

} // namespace archivist
