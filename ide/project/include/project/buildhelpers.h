// Build environment helpers that the project model needs too, so they live with it: version lines
// of the suite's header files, write times of files and the simulator engine's presence.
#pragma once

#include <cstdint>
#include <string>

namespace project {
class ProjectHost;
}

namespace build {

// The suite's copy of a file in "INCLUDE_V3" when both have a version line (";" ... "Version:")
// and the suite's is higher (major, then minor): true and its path.
bool ResolveIncludeV3Path(project::ProjectHost& host, const std::string& path, std::string* newerPath);
// The first line that starts with ";" (assembler include files) or "/" (C headers) and holds
// "Version:" gives "major.minor"; false when there is none or it lacks either number.
bool ReadIncFileVersion(const std::string& path, uint16_t* major, uint16_t* minor);
bool ReadFileVersionLine(const std::string& path, uint16_t* major, uint16_t* minor);
// Both named and readable, and a written after b.
bool IsFileNewerByWriteTime(const std::string& a, const std::string& b);
// The simulator engine "Simulator.dll" where the execution mode finds it: the program's folder or QXBIN.
bool SimulatorDllExists();

} // namespace build
