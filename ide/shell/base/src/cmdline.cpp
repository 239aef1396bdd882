#include "shellapp/cmdline.h"

#include <cstring>
#include <filesystem>

#include "platform/cmdline.h"
#include "platform/text.h"
#include "shellapp/idestrings.h"
#include "shellapp/program.h"

namespace shellapp {

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool MakeDirectoryTree(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

bool UnquoteArgument(std::string_view value, std::string* out) {
    if (!value.empty() && value[0] == '"') {
        size_t close = value.find('"', 1);
        if (close == std::string_view::npos) return false;
        *out = std::string(value.substr(1, close - 1));
        return true;
    }
    *out = std::string(value);
    return true;
}

void IdeCommandLine::CloseLog() {
    if (m_fileLog && std::fclose(m_fileLog) != 0) {
        m_fileLog = nullptr;
        LogFailed();
    }
    m_fileLog = nullptr;
}

void IdeCommandLine::LogFailed() {
    if (m_fileLog) std::fclose(m_fileLog);
    m_fileLog = nullptr;
    if (m_bLogFailed) return;
    m_bLogFailed = true;
    Report(IdeFormat(IDS_UNABLE_TO_WRITE, {m_strLogPath}), ProgramStem());
}

void IdeCommandLine::Reset() {
    CloseLog();
    m_strProjectPath.clear();
    m_buildKind = BuildKind::kNone;
    m_strLogPath.clear();
    m_bLogFailed = false;
    m_bSilent = 0;
    m_bProgram = 0;
    m_nExitCode = 0;
    m_dVoltage = 0.0;
    m_nPowerMode = 64;
    m_strPinforgeArg.clear();
    m_strStartProject.clear();
}

namespace {

std::string JoinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

// Whether the first word names the program itself: it holds "<stem>.exe", or the bare stem ends
// the word. The last occurrence counts, so that a folder named like the program
// (/work/mcubench-2/bin/mcubench) does not make the program's own path a project path.
bool IsProgramWord(std::string_view word, std::string_view stem) {
    if (stem.empty()) return false;
    std::string w = plat::ToLowerAscii(word);
    std::string s = plat::ToLowerAscii(stem);
    if (w.find(s + ".exe") != std::string::npos) return true;
    size_t at = w.rfind(s);
    return at != std::string::npos && w.size() >= s.size() && at >= w.size() - s.size();
}

} // namespace

bool IdeCommandLine::Parse(const std::vector<std::string>& words, std::string_view programStem,
                           const std::string& currentDir) {
    if (words.empty()) return true;
    size_t first = IsProgramWord(words[0], programStem) ? 1 : 0;
    if (first >= words.size()) return true;

    auto fail = [this, programStem](uint32_t id, std::initializer_list<plat::MsgArg> args = {}) {
        Report(IdeFormat(id, args), programStem);
        return false;
    };

    for (size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Options are matched in lower case; values keep the case they were typed in, since the
        // file system tells names apart by case.
        std::string arg = plat::ToLowerAscii(word);
        auto valueAfter = [&](std::string_view option) { return std::string_view(word).substr(option.size()); };
        auto prefix = [&](std::string_view option) { return arg.rfind(option, 0) == 0; };

        if (arg == "--rebuildall" || arg == "-r") {
            m_buildKind = BuildKind::kRebuildAll;
        } else if (arg == "--build" || arg == "-b") {
            if (m_buildKind == BuildKind::kNone) m_buildKind = BuildKind::kBuild;
        } else if (prefix("--output") || prefix("-o")) {
            std::string_view raw = valueAfter(prefix("--output") ? "--output" : "-o");
            std::string value;
            if (!UnquoteArgument(raw, &value) || value.empty()) return fail(IDS_OUTPUT_FORMAT);
            m_strLogPath = value;
            if (IsAbsolutePath(value) && !OpenConsoleLog({})) return false;
        } else if (prefix("--active") || prefix("-a")) {
            std::string_view raw = valueAfter(prefix("--active") ? "--active" : "-a");
            std::string value;
            if (!UnquoteArgument(raw, &value)) return fail(IDS_ACTIVE_FORMAT);
            if (value.empty()) return fail(IDS_ACTIVE_MISSING);
            m_strStartProject = value;
        } else if (arg == "--silence" || arg == "-s") {
            m_bSilent = 1;
        } else if (arg == "--download" || arg == "-d") {
            m_bProgram = 1;
        } else if (prefix("-pinforge")) {
            std::string value;
            if (!UnquoteArgument(valueAfter("-pinforge"), &value)) return fail(IDS_PINFORGE_FORMAT);
            m_strPinforgeArg = value;
        } else if (prefix("--program:") || prefix("-p:")) {
            std::string volts = arg.substr(arg.find(':') + 1);
            if (volts == "3v") {
                m_dVoltage = 3.0;
            } else if (volts == "5v") {
                m_dVoltage = 5.0;
            } else if (m_dVoltage == 0.0) {
                return fail(IDS_PROGRAM_FORMAT);
            }
            m_bProgram = 1;
        } else if (prefix("--poweron")) {
            m_nPowerMode = 256;
        } else if (prefix("--poweroff")) {
            m_nPowerMode = 0;
        } else if (arg.rfind('-', 0) == 0 || !m_strProjectPath.empty()) {
            return fail(IDS_UNRECOGNIZED, {arg});
        } else {
            m_strProjectPath = word;
        }
    }
    if (!Validate(programStem)) return false;
    if (!m_strProjectPath.empty() && !IsAbsolutePath(m_strProjectPath))
        m_strProjectPath = JoinPath(currentDir, m_strProjectPath);
    return true;
}

bool IdeCommandLine::Validate(std::string_view programStem) {
    if (!m_strPinforgeArg.empty()) return true;
    if (m_strProjectPath.empty()) {
        Report(IdeString(IDS_MISS_PROJECT), programStem);
        return false;
    }
    if (m_buildKind != BuildKind::kNone || m_bProgram) return true;
    if (!m_strLogPath.empty() || m_bSilent) {
        Report(IdeString(IDS_MISS_BUILD), programStem);
        return false;
    }
    return true;
}

void IdeCommandLine::Report(const std::string& text, std::string_view programStem) {
    if (m_fileLog) {
        WriteConsoleLine(text);
        return;
    }
    // Without a log a person at a shell still learns why nothing happened.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(programStem.size()), programStem.data(), text.c_str());
}

bool IdeCommandLine::OpenConsoleLog(const std::string& baseDir) {
    if (m_fileLog || m_strLogPath.empty()) return true;
    if (!IsAbsolutePath(m_strLogPath)) m_strLogPath = JoinPath(baseDir, m_strLogPath);
    m_fileLog = std::fopen(m_strLogPath.c_str(), "wb");
    if (!m_fileLog) {
        Report(IdeFormat(IDS_UNABLE_TO_OPEN, {m_strLogPath}), ProgramStem());  // not into the log: it is not open
        return false;
    }
    static const unsigned char kBom[] = {0xFF, 0xFE};
    if (std::fwrite(kBom, 1, sizeof kBom, m_fileLog) != sizeof kBom || std::fflush(m_fileLog) != 0) {
        LogFailed();
        return false;
    }
    return true;
}

void IdeCommandLine::WriteConsoleLog(std::string_view text) {
    if (!m_fileLog) return;
    std::u16string units = plat::Utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_fileLog) != bytes.size() || std::fflush(m_fileLog) != 0)
        LogFailed();
}

void IdeCommandLine::WriteConsoleLine(std::string_view text) {
    if (!m_fileLog) return;
    std::string line(text);
    line += '\n';
    WriteConsoleLog(line);
}

void IdeCommandLine::WriteConsoleMessageId(uint32_t id) { WriteConsoleLine(IdeString(id)); }

namespace {

using K = plat::ShellOptionKind;
// Every option word of the IDE; the prefix options take their value in the same word only.
constexpr plat::ShellOption kOptions[] = {
    {"--rebuildall", K::Flag}, {"-r", K::Flag},
    {"--build", K::Flag},      {"-b", K::Flag},
    {"--output", K::AttachedQuotedValue}, {"-o", K::AttachedQuotedValue},
    {"--active", K::AttachedQuotedValue}, {"-a", K::AttachedQuotedValue},
    {"--silence", K::Flag},    {"-s", K::Flag},
    {"--download", K::Flag},   {"-d", K::Flag},
    {"-pinforge", K::AttachedQuotedValue},
    {"--program:", K::AttachedQuotedValue}, {"-p:", K::AttachedQuotedValue},
    {"--poweron", K::Flag},    {"--poweroff", K::Flag},
};

} // namespace

void InitIdeCommandLine(int argc, char** argv) {
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    grammar.switches = "-";
    plat::InitCommandLine(argc, argv, grammar);
}

bool ParseIdeCommandLine(IdeCommandLine& line) {
    std::vector<std::string> words = plat::SplitCommandLineWithProgram(plat::FullCommandLineText());
    return line.Parse(words, ProgramStem(), CurrentFolder());
}

} // namespace shellapp
