// voicebench's command line, as the IDE writes it: /c<body>=<n> <kHz> "<project>" <n>, or with
// /NP and the connection number in the last place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

struct BenchCommandLine {
    bool given = false;
    std::string body;
    uint32_t frequency = 0;  // Hz
    std::string project;
    bool noProject = false;
    uint16_t connection = 0;
};

BenchCommandLine ParseBenchCommandLine(std::string_view text);
// The command text of arguments typed at a shell, whose quotes the shell took: the project path
// (the third word) quoted again. Text with quotes is taken as it stands.
std::string BenchShellText(const std::vector<std::string>& args);
// The project path with the suffix "VTP": the text from its last dot replaced, or ".VTP" appended.
std::string ProjectFileOf(std::string_view path);

} // namespace voice
