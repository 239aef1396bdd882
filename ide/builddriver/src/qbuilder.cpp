// The assembler and linker builder: the road of a build, single-file compiles, cleaning and the
// EV option conversion.
#include <cstdlib>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "chipdb/chipdb.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

namespace {

// Turns one build request into a queue of tool commands and runs it. Build clears the previous
// queue and checks the names that go on command lines, then either runs one tool on one file or
// prepares a whole project: option conversion, source and link commands, chip format, image and
// download steps. The commands gather in m_commands, and RunCommands hands the builder to the
// runner held below or, when none is set, to RunToolCommands. In the builder's int results zero
// means failure.
CommandRunner g_runner;

// An unset variable becomes an empty string, because building a std::string from the null that
// getenv returns would be undefined.
std::string GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

// One runner serves every CQBuilder in the process. Setting an empty one brings back
// RunToolCommands, since RunCommands tests it on each call.
void SetCommandRunner(CommandRunner runner) { g_runner = std::move(runner); }

// An unknown vendor number gives a null pointer and no message, so the caller has to test the
// result.
std::unique_ptr<CBuilder> CreateBuilder(BuildHost& host, int32_t vendor, project::CQXIdeProject* project,
                                        chipinfo::CChipInfo* chip) {
    switch (vendor) {
    case 0:
        return std::make_unique<CQBuilder>(host, project, chip);
    case 1:
        return std::make_unique<CTridentBuilder>(host, project, chip);
    case 2:
        return std::make_unique<CQEBuilder>(host, project, chip);
    case 3:
        return std::make_unique<CQGCCBuilder>(host, project, chip);
    default:
        return nullptr;
    }
}

// RunBuild drops the chip format copy only when the tools fail. After a successful run it may
// still exist, and it goes at the latest with the builder.
CQBuilder::~CQBuilder() {
    DropChipFormatCopy();
}

std::string CQBuilder::SearchToolPath(const std::string& name) {
    std::string found = SearchAlongQxbin(name);
    return found.empty() ? name : found;
}

std::string CQBuilder::GetLinkerName() {
    std::string name;
    if (!GetVendorItemLinkerExeName(Project().m_nCrossToolVendor, Project().m_dwIDCompiler, &name)) name = "binder.EXE";
    return name;
}

std::string CQBuilder::GetCompilerName() {
    std::string name;
    GetVendorItemExeName(Project().m_nCrossToolVendor, Project().m_dwIDCompiler, &name);
    return name;
}

std::string CQBuilder::GetCfgSuffix() const { return "." + chipinfo::ChipFileExtension(); }
std::string CQBuilder::GetPartialLockLibName() const { return Project().m_strPartialLockLib; }

bool CQBuilder::Nologo() const { return !Host().OwnBrand(); }

void CQBuilder::AddCommand(const std::string& toolPath, const std::string& commandLine, const std::string& input,
                           const std::string& output) {
    m_commands.push_back({toolPath, commandLine, input, output, {}});
}

// Names are put between double quotes in command lines and response files without any escaping. A
// quote inside a name would end the argument early and a line break would end the line, while
// spaces are harmless.
bool CQBuilder::CheckCommandName(const std::string& name) {
    if (name.find_first_of("\"\r\n") == std::string::npos) return true;
    Host().AppendOutputText(plat::FormatMessageText("Error: '%1!s!': a file name with a double quote or a line "
                                                    "break cannot be passed to the tools",
                                                    {name}));
    return false;
}

bool CQBuilder::CheckProjectNames() {
    const project::CQXIdeProject& p = Project();
    // The chip name is also written without quotes, as in /CHIP=name, so blanks and tabs are
    // refused for it as well.
    if (!chipinfo::IsPlainChipName(p.m_sTargetChip) ||
        p.m_sTargetChip.find_first_of(" \t\"") != std::string::npos) {
        Host().AppendOutputText(plat::FormatMessageText("Error: '%1!s!' is not a chip name", {p.m_sTargetChip}));
        return false;
    }
    if (!CheckCommandName(p.m_sOutputDir) || !CheckCommandName(p.m_sProjectDirectory) ||
        !CheckCommandName(p.m_sProjectName))
        return false;
    for (const auto& s : p.m_listOfSources)
        if (!CheckCommandName(s.path)) return false;
    for (const auto& l : p.m_listOfLib)
        if (!CheckCommandName(l.path)) return false;
    return true;
}

void CQBuilder::Clean(bool all) {
    if (all) {
        for (const auto& s : Project().m_listOfSources) {
            std::string ext = plat::ToUpperAscii(plat::ExtensionOf(s.path));
            // An object file listed as a source is the user's own input and has to survive a
            // clean. Only a .C source has a generated ASM file to delete; for .ASM that is the
            // source type itself.
            if (ext != ".C" && ext != ".ASM") continue;
            DeleteFileForce(Project().GetOutputPathFor("OBJ", s.path));
            if (ext == ".C") DeleteFileForce(Project().GetOutputPathFor("ASM", s.path));
        }
    }
    CBuilder::Clean(all);
}

// Fills in the tool's name even when the tool is not found, so that the caller can report it. The
// path goes to m_strToolPath, which is cleared first so that an earlier job's tool is never
// reused.
int CQBuilder::LocateTool(BuildJob job, std::string* name) {
    m_strToolPath.clear();
    std::string file;
    switch (job) {
    case BuildJob::kCompile:
        file = GetCompilerName();
        m_strToolPath = LocateCompiler(file);
        break;
    case BuildJob::kAssemble:
        file = GetAssemblerName();
        m_strToolPath = LocateAssembler(file);
        break;
    case BuildJob::kProject:
        file = GetScriptRunnerName();
        m_strToolPath = LocateScriptRunner(file);
        break;
    case BuildJob::kConstFile:
        file = GetConstParserName();
        m_strToolPath = LocateConstParser(file);
        break;
    default:
        break;
    }
    if (name) *name = file;
    return m_strToolPath.empty() ? 0 : 1;
}

int CQBuilder::Build(BuildJob job, bool rebuildAll, const std::string& file) {
    m_commands.clear();
    m_downloadLines.clear();
    m_hMainWnd = Host().MainWindow();
    if (!CheckProjectNames()) return 0;
    switch (job) {
    case BuildJob::kCompile:
        return CheckCommandName(file) ? CompileFile(file) : 0;
    case BuildJob::kAssemble:
        return CheckCommandName(file) ? AssembleFile(file) : 0;
    case BuildJob::kConstFile:
        return CheckCommandName(file) ? CompileConstFile(file) : 0;
    case BuildJob::kProject:
        break;
    default:
        return 0;
    }
    m_bHeaderChanged = 0;
    // Runs before the commands are prepared because it sets the paths of the converted option and
    // task files, which the tool parameter file can name as its input. A zero result is kept but
    // does not stop the build.
    m_nEvConvert = ConvertEvOptions();
    if (!PrepareCommands()) return 0;
    // The header flag is reset before the preparation and can be judged only after it. The project
    // is asked about external files only if a full rebuild is not already settled.
    if (m_bHeaderChanged || (!rebuildAll && Project().ExternalFilesChanged())) rebuildAll = true;
    int result = RunBuild(rebuildAll);
    Project().StatAllFiles();
    return result;
}

// The first case that applies wins. With a boot area of 0x400 and a FIFO size of 64 the call is
// PrepareReducedFormat(0x400, 64), and the partial lock is not looked at. When no case applies the
// format needs no change, which counts as success.
int CQBuilder::AdjustChipFormat() {
    const project::CQXIdeProject& p = Project();
    if (ChipHasBootArea(Chip())) return PrepareReducedFormat(Chip().m_wBootLoaderSize, p.m_wFIFOSize);
    if (p.m_wFIFOSize != 0) return PrepareReducedFormat(0, p.m_wFIFOSize);
    if (p.m_bPartialLock) return PreparePartialLockFormat() ? 1 : 0;
    return 1;
}

int CQBuilder::AddImageAndDownloadSteps(bool bot) {
    if (!AddImageCommands()) return 0;
    AddDownloadLines();
    if (bot && Project().m_bStandAlone) AddBotCommands();
    return 1;
}

int CQBuilder::PrepareCommands() {
    try {
        m_strMakeFile = Project().GetOutputFilePath("MAK");
        // The old script goes first, so a preparation that fails later cannot leave it to be run.
        // The path stays in m_strMakeFile, which GetScriptRunnerArgs requires.
        DeleteFileForce(m_strMakeFile);
        if (!AddSourceCommands() || !AddLinkCommand()) return 0;
        if (!AdjustChipFormat()) return 0;
        return AddImageAndDownloadSteps(true);
    } catch (const std::exception& e) {
        Host().AppendOutputText(e.what());
        return 0;
    }
}

int CQBuilder::RunCommands(bool rebuildAll) {
    if (!g_runner) return RunToolCommands(*this, rebuildAll);
    return g_runner(*this, rebuildAll);
}

int CQBuilder::RunBuild(bool rebuildAll) {
    // The linker looks for libraries along QXLIB: the project's folder after the user's own.
    std::string lib = GetEnv("QXLIB");
    // The separator is added only where it is missing: QXLIB "a" with project folder "p" gives
    // "a;p;", and an unset QXLIB gives "p;".
    if (!lib.empty() && lib.back() != ';') lib += ';';
    lib += plat::DirOf(Project().GetFilePath()) + ";";
    // WriteLinkerResponse names a debug file only in mode 0, so in mode 1 no link would replace an
    // old one.
    if (Project().m_nBuildMode == 1) DeleteOutputBeforeBuild(Project().GetOutputFilePath("DBG"));
    m_hMainWnd = Host().MainWindow();
    m_strToolLib = lib;
    // The tools read the sources the engine may be reading; its result does not stop the build.
    StopIntelliSense();
    int result = RunCommands(rebuildAll);
    m_strToolLib.clear();
    if (result) return 1;
    // These are the two conditions under which AdjustChipFormat calls PrepareReducedFormat.
    if (ChipHasBootArea(Chip()) || Project().m_wFIFOSize != 0) DropChipFormatCopy();
    return 0;
}

int CQBuilder::StopIntelliSense() {
    if (!Host().ResetSourceIntelligence()) {
        Host().AppendOutputText(kIntelliSenseNotStopped);
        return 0;
    }
    Host().RestartSourceIntelligence();
    return 1;
}

// One tool run for one file, always rebuilt: the C compiler, the assembler or the constant-file
// compiler.
int CQBuilder::RunSingleFile(BuildJob job, const std::string& file) {
    // The constant-file compiler is the one job that runs without an adjusted chip format.
    if (job != BuildJob::kConstFile && !AdjustChipFormat()) return 0;
    std::string name;
    if (!LocateTool(job, &name)) {
        Host().AppendOutputText(plat::FormatMessageText("Cannot find '%1!s!'", {plat::HostFileName(name)}));
        return 0;
    }
    std::string args;
    int ok = job == BuildJob::kCompile    ? PrepareCompilerArgs(file, true, &args)
             : job == BuildJob::kAssemble ? PrepareAsmArgs(file, true, Nologo(), false, &args)
                         : FormatConstParserArgs(file, Nologo(), &args);
    if (!ok) return 0;
    AddCommand(m_strToolPath, name + " " + args);
    return RunCommands(true);
}

int CQBuilder::CompileFile(const std::string& file) { return RunSingleFile(BuildJob::kCompile, file); }
int CQBuilder::AssembleFile(const std::string& file) { return RunSingleFile(BuildJob::kAssemble, file); }
int CQBuilder::CompileConstFile(const std::string& file) { return RunSingleFile(BuildJob::kConstFile, file); }

// Converts the project's options for the first target chip of the host. It returns 0 without a
// message when the chip's configuration is not found, its path has no slash or there are no
// targets.
int CQBuilder::ConvertEvOptions() {
    const project::CQXIdeProject& p = Project();
    std::string cfg = Host().FindMcuCfgByName(p.m_sTargetChip);
    std::vector<std::string> targets = Host().TargetChips();
    if (cfg.empty() || cfg.find('/') == std::string::npos || targets.empty()) return 0;
    // Project "demo" gives demo_OTP.opt and demo_OTP.tsk, so these stay apart from the project's
    // own option and task files.
    m_strTargetOpt = project::JoinProjectPath(p.m_sOutputDir, p.m_sProjectName + "_OTP", "opt");
    m_strTargetTsk = project::JoinProjectPath(p.m_sOutputDir, p.m_sProjectName + "_OTP", "tsk");
    const std::string& target = targets.front();
    DeleteFileForce(m_strTargetOpt);
    std::string fuseport = SearchAlongQxbin(plat::ModuleFileName("fuseport.DLL"));
    if (fuseport.empty()) {
        project::IdeMessageBox(plat::FormatMessageText("Unable to load '%1!s!'", {"fuseport.DLL"}), 0);
        return 0;
    }
    plat::Module conv;
    if (!conv.Load("fuseport.DLL")) {
        project::IdeMessageBox(plat::FormatMessageText("Unable to load '%1!s!'", {fuseport}), 0);
        return 0;
    }
    auto saveAs = conv.Symbol<int (*)(const char*, const char*, const char*, const char*)>("FuseportSaveAs");
    if (!saveAs) return 0;
    std::string option = p.GetProjectFilePath("OPT");
    if (saveAs(option.c_str(), m_strTargetOpt.c_str(), p.m_sTargetChip.c_str(), target.c_str()) != 1) return 0;
    plat::Module editor;
    // This second step is optional: the conversion counts as done even if the library or its
    // function is absent.
    if (editor.Load("fusecfg.DLL")) {
        if (auto save = editor.Symbol<int (*)(const char*, const char*, int)>("SaveOption"))
            save(target.c_str(), m_strTargetOpt.c_str(), Host().ChipIceType());
    }
    return 1;
}

// Despite the loop in its name it makes a single step: it gets the first cursor, passes its
// address to the second function once and returns that result. Zero also stands for a missing
// function or a null cursor.
uint32_t ForEachBodyOid(plat::Module& db, const std::string& chip) {
    auto first = db.Symbol<chipdata::GetBodyFirstOIDFn>("GetBodyFirstOID");
    auto next = db.Symbol<chipdata::GetBodyNextOIDFn>("GetBodyNextOID");
    if (!first || !next) {
        project::IdeMessageBox(db.errorText(), 0);
        return 0;
    }
    char* cursor = first(chip.c_str());
    return cursor ? next(&cursor) : 0;
}

uint32_t CQBuilder::ForEachBodyOid(const std::string& chip) {
    plat::Module db;
    if (!db.Load("chipdb.dll")) {
        project::IdeMessageBox(db.errorText(), 0);
        return 0;
    }
    // The namespace is needed because the member of the same name hides the free function.
    return build::ForEachBodyOid(db, chip);
}

} // namespace build
