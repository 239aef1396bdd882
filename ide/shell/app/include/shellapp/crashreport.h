// Crash reports of the IDE: written into "DPFiles" of the per-user folder.
#pragma once

#include <ctime>
#include <string>

namespace shellapp {

// "<folder>/DPFiles/<%Y_%m_%d_%H_%M_%S>b<build date with '/' as '_'>.<dmp|inpar>" for the time;
// kind 0 a crash dump, 1 an invalid-argument report. The folder is created.
std::string BuildReportPath(const std::string& appDataFolder, int kind, std::time_t when);

// Installs the crash handler of the process (the report names the program file). After a crash
// the path of the report goes to the error output, with the company to send it to.
bool InstallCrashReports(const std::string& appDataFolder, const std::string& programFile);

// Makes the notice again with the brand's company, once the brand is known.
void UpdateCrashReportNotice();

} // namespace shellapp
