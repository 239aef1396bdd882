// Command mode.
#include "archivist/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "archivist/messages.h"
#include "archivist/parse.h"
#include "archivist/session.h"
#include "platform/fs.h"
#include "platform/strings.h"

namespace archivist {

bool IsCommandMode(std::string_view text) { return text.find_first_not_of(" \t") != std::string_view::npos; }

ReportWriter::~ReportWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void ReportWriter::Start() {
    if (path_.empty() || started_) return;
    started_ = true;
    if (replace_) ::unlink(path_.c_str());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) failed_ = true;
}

void ReportWriter::WriteLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    Start();
    if (!path_.empty() && !failed_) {
        if (plat::WriteAll(fd_, text)) return;
        failed_ = true;
    }
    plat::WriteAll(STDERR_FILENO, text);
}

namespace {

// Runs one command; false when it reported an error (the line stops there).
bool RunCommand(Session& s, const CParseCommandLine& cmd, const ParsedLine& line, ReportWriter& report) {
    if (cmd.action == CMD_SHOW && !line.hasOutput) {
        s.ReportId(kMsgMissingO);
        return false;
    }
    // Every command makes the library it names when it is missing; a delete or get then finds no module.
    if (!s.Open(cmd.library, false)) return false;
    switch (cmd.action) {
    case CMD_ADD:
        s.removeDebug = cmd.HasModifier(CMD_REMOVE);
        for (const std::string& object : cmd.objects)
            if (!s.AddObject(object)) return false;
        return true;
    case CMD_DELETE:
        for (const std::string& name : cmd.deleteNames)
            if (!s.DeleteModule(name)) return false;
        return true;
    case CMD_GET:
        for (size_t i = 0; i < cmd.getNames.size(); ++i) {
            if (!s.GetModule(cmd.getNames[i], cmd.getPaths[i])) return false;
            if (cmd.HasModifier(CMD_REMOVE) && !s.DeleteModule(cmd.getNames[i])) return false;
        }
        return true;
    case CMD_SHOW:
        report.Start();
        if (cmd.showNames.empty()) {
            for (const std::string& name : s.ModuleNames()) report.WriteLine(name);
            return true;
        }
        for (const std::string& name : cmd.showNames) {
            std::vector<std::string> lines;
            if (name == "/?") {
                lines = s.InformationLines();
            } else {
                int index = s.library().IndexOf(name);
                if (index < 0) {
                    s.ReportId(kMsgNoModule);
                    return false;
                }
                lines = s.InformationLines(s.library().modules[static_cast<size_t>(index)]);
            }
            for (const std::string& l : lines) report.WriteLine(l);
        }
        return true;
    default: return true;
    }
}

} // namespace

int RunCommandLine(std::string_view text) {
    ParsedLine line = ParseCommandLine(text);
    ReportWriter report(line.reportFile, line.replaceReport);
    Session s([&](const std::string& message) { report.WriteLine(message); });
    if (line.errorId != 0) {
        if (line.errorId == kMsgUnsupported || line.errorId == kMsgDestinationExists ||
            line.errorId == kMsgReportIsInput || line.errorId == kMsgLibraryIsObject)
            s.ReportArg(line.errorId, line.errorArg);
        else
            s.ReportId(line.errorId);
        return ProcessExitCode(s.exitCode());
    }
    // Command mode starts with the debug records kept; an add command's -r leaves them out.
    s.removeDebug = false;
    bool failed = false;
    for (const CParseCommandLine& cmd : line.commands) {
        if (cmd.action == CMD_OUTPUT) continue;
        failed = !RunCommand(s, cmd, line, report);
        if (failed || s.fatal()) break;
    }
    int code = s.exitCode();
    if (failed && code == 0) code = 1;  // a command that stopped the line never passes for a success
    if (report.failed()) {
        // Nowhere to say it but the debugger output; the run must not pass for a success.
        std::fprintf(stderr, "archivist: the report file %s cannot be written\n", line.reportFile.c_str());
        if (code == 0) code = 1;
    }
    return ProcessExitCode(code);
}

} // namespace archivist
