// The builder of another vendor's C compiler: the project's command file, the compile command,
// and a single-file compile through the build-script runner.
#include <chrono>
#include <thread>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "builddriver/builder.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"

namespace build {

namespace {

// The file is written in text mode: every line feed becomes CR LF.
std::string TextMode(const std::string& text) {
    // Expects bare line feeds: "a\n" comes out as "a\r\n", while a text that already holds CR LF
    // would get a second carriage return.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A path for a command line: in quotes when a blank would split it.
std::string CommandWord(const std::string& path) {
    return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

} // namespace

// Blocks the calling thread for the wait before anything is deleted. Only a full clean removes the
// three extra outputs; the base class cleans in both cases.
void CTridentBuilder::Clean(bool all) {
    std::this_thread::sleep_for(std::chrono::milliseconds(s_cleanWaitMs));
    if (all)
        for (const char* ext : {"SYM", "RLF", "SDB"}) DeleteFileForce(Project().GetOutputFilePath(ext));
    CQBuilder::Clean(all);
}

// Returns 1 with m_strCompilerPath filled, or 0 with it left empty. The setting is cut to 260
// characters before its quotes are removed, and whether the file exists is not checked here.
int CTridentBuilder::GetTridentCompilerPath(int /*kind*/) {
    m_strCompilerPath.clear();
    std::string path = Host().TridentCompilerSetting().substr(0, 260);
    // The quotes must go because CommandWord puts its own around a path with blanks; keeping both
    // would double them.
    std::erase(path, '"');
    if (path.empty()) return 0;
    m_strCompilerPath = path;
    return 1;
}

// Builds the option text the compiler reads from its command file. General options stand one to a
// line, symbols share a line, and sources and libraries follow in project order. The text ends
// without a line feed.
std::string CTridentBuilder::TridentCommandText(bool rebuildAll, int type) {
    const project::CQXIdeProject& p = Project();
    // For a chip named ABC with a boot area the option reads --chip=ABC_BL, without one
    // --chip=ABC.
    std::string t = "--chip=" + p.m_sTargetChip + (ChipHasBootArea(Chip()) ? "_BL" : "") + " \n";
    t += "\"--outdir=" + p.m_sOutputDir + "\" \n";
    t += "\"-O" + p.m_sProjectName + "\" \n";
    if (rebuildAll) t += "--rebuildall \n";
    t += "--double=32\n";
    if (p.m_bListFile) t += "--asmlist \n";
    if (p.m_bMapFile) t += "\"--mapfile=" + p.m_sProjectName + ".map\" \n";
    if (!p.m_listOfSymDef.empty()) {
        for (const std::string& d : p.m_listOfSymDef) t += "-D" + d + " ";
        t += " \n";
    }
    // A project build passes type 0 and gets neither switch.
    if (type == 1) t += "-S ";
    if (type == 2) t += "-C ";
    bool anySource = false;
    for (const auto& s : p.m_listOfSources) {
        int kind = GetSourceFileType(s.path);
        // Project entries of other kinds, such as headers, may stand in the source list but must
        // not reach the compiler.
        if (kind != kSrcAsm && kind != kSrcC && kind != kSrcObj) continue;
        t += "\"" + s.path + "\" ";
        anySource = true;
    }
    // Libraries start a line of their own only when sources precede them; otherwise they follow
    // the options directly.
    if (anySource && !p.m_listOfLib.empty()) t += " \n";
    for (const auto& l : p.m_listOfLib) t += "\"" + l.path + "\" ";
    return t;
}

// On success returns 1, with the new file's path in `path` and the file listed in m_tempFiles. On
// failure it reports the problem itself, so callers just return 0.
int CTridentBuilder::WriteTempText(const char* ext, const char* prefix, const std::string& text, std::string* path) {
    if (!MakeBuilderTempFile(ext, path, this, prefix) || !plat::WriteFileAtomic(*path, TextMode(text), kToolInput)) {
        Host().AppendOutputText("Unable to create the command file.");
        return 0;
    }
    // CompileFile takes its files out of this list again once another process depends on them.
    m_tempFiles.push_back(*path);
    return 1;
}

int CTridentBuilder::WriteTridentCommandFile(std::string* path, bool rebuildAll, int type) {
    return WriteTempText("cmd", "~CMD", TridentCommandText(rebuildAll, type), path);
}

// Fills the command list in the order it will run: compile, boot stamp, then image and download
// steps. An exception on the way becomes an output line and a 0, so none of these steps throws
// into the caller.
int CTridentBuilder::PrepareCommands() {
    try {
        m_strMakeFile = Project().GetOutputFilePath("MAK");
        DeleteFileForce(m_strMakeFile);
        std::string commandFile;
        if (!WriteTridentCommandFile(&commandFile, m_bRebuildAll != 0, 0)) return 0;
        // Each path is quoted on its own, leaving the "<" between them outside the quotes: a
        // compiler in "/my tools/cc" gives "/my tools/cc" < file.
        if (GetTridentCompilerPath(0))
            AddCommand(m_strCompilerPath, CommandWord(m_strCompilerPath) + " < " + CommandWord(commandFile));
        if (ChipHasBootArea(Chip())) AddBootTaskStamp();
        return AddImageAndDownloadSteps(true);
    } catch (const std::exception& e) {
        Host().AppendOutputText(e.what());
        return 0;
    }
}

// Stores the job and the main window before anything else, since the later steps read them:
// CompileFile passes m_hMainWnd to the script runner. A job without a case here returns 0.
int CTridentBuilder::Build(BuildJob job, bool rebuildAll, const std::string& file) {
    m_htBuildJob = job;
    m_hMainWnd = Host().MainWindow();
    if (!CheckProjectNames()) return 0;
    switch (job) {
    case BuildJob::kCompile:
    case BuildJob::kAssemble:
        return CheckCommandName(file) ? CompileFile(file) : 0;
    case BuildJob::kProject:
        m_nEvConvert = ConvertEvOptions();
        return RunBuild(rebuildAll);
    case BuildJob::kConstFile:
        return CheckCommandName(file) ? CompileConstFile(file) : 0;
    default:
        return 0;
    }
}

int CTridentBuilder::RunBuild(bool rebuildAll) {
    // Must be set before PrepareCommands, which reads it to decide on --rebuildall.
    m_bRebuildAll = rebuildAll ? 1 : 0;
    if (!PrepareCommands()) return 0;
    // Comes after the preparation, so a build that fails there leaves the previous debug file in
    // place.
    if (Project().m_nBuildMode == 1) DeleteOutputBeforeBuild(Project().GetOutputFilePath("DBG"));
    Host().PumpMessages();
    return RunCommands(rebuildAll);
}

// Writes a command file and a script that calls the compiler with it, then starts the script
// runner. A result of 1 means the runner was started, not that the source compiled.
int CTridentBuilder::CompileFile(const std::string& file) {
    m_strToolPath = LocateScriptRunner(GetScriptRunnerName());
    if (m_strToolPath.empty() || !GetTridentCompilerPath(0)) return 0;
    if (!plat::FileExists(m_strToolPath)) {
        Host().AppendOutputText(FormatBuildErrorText(1002, m_strToolPath));
        return 0;
    }
    try {
        const project::CQXIdeProject& p = Project();
        std::string commandFile, script;
        // Here the output folder is the project folder, not the project's output folder that a
        // full build uses.
        if (!WriteTempText("cmd", "~CMD",
                           plat::StrPrintf("--chip=%s\n-C\n--outdir=%s\n--double\n\"%s\"", p.m_sTargetChip.c_str(),
                                           p.m_sProjectDirectory.c_str(), file.c_str()),
                           &commandFile))
            return 0;
        if (!WriteTempText("mak", "~mak",
                           CommandWord(m_strCompilerPath) + " < " + CommandWord(commandFile) + "\n:CheckBreak\n",
                           &script))
            return 0;
        // Started without waiting: the runner reports its progress through the tool channel.
        std::string args = plat::StrPrintf("/HIDE=%08x < \"%s\"", m_hMainWnd, script.c_str());
        plat::SpawnOptions spawn;
        plat::PassCommandText(spawn, args);
        // Shared ownership keeps the process object alive in the detached thread after this
        // function has returned.
        auto child = std::make_shared<plat::Process>();
        // When the start fails, both files are still in m_tempFiles and so remain the builder's.
        if (!child->Start(plat::CommandTextArgv(m_strToolPath, args), spawn)) {
            Host().AppendOutputText(FormatBuildErrorText(1002, m_strToolPath));
            return 0;
        }
        // The builder is gone long before the runner has read the two files: they are the
        // runner's now, deleted once it has ended.
        std::erase_if(m_tempFiles, [&](const std::string& f) { return f == commandFile || f == script; });
        // The thread captures copies of the paths and touches nothing of the builder, which may no
        // longer exist. It reads the output and drops it, so the runner can't stall on a full
        // pipe.
        std::thread([child, commandFile, script] {  // drained and reaped when it ends
            while (child->ReadSome(plat::Process::kMaxRead, -1).status == plat::ReadStatus::Data) {
            }
            child->Wait(-1);
            DeleteFileForce(commandFile);
            DeleteFileForce(script);
        }).detach();
        return 1;
    } catch (const std::exception& e) {
        Host().AppendOutputText(e.what());
        return 0;
    }
}

} // namespace build
