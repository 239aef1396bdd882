// The builders of the build driver. CBuilder holds what every tool chain shares: the temporary
// files of a build, cleaning, the stamps appended to the finished program file and the checksum
// lines. CQBuilder turns a project of the suite's assembler and linker into a command list of tool
// runs (with their response files, the tool parameter file and the temporary chip format files)
// and a download list; CQEBuilder is its variant for the enhanced C compiler (tool chain 2).
// The tool runner that executes the command list is installed with SetCommandRunner.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builddriver/buildhost.h"
#include "platform/fs.h"

namespace project {
class CQXIdeProject;
struct LibFile;
}
namespace chipinfo {
class CChipInfo;
}
namespace plat {
class Module;
}

namespace build {

// What one Build makes: one C source compiled, one assembly source assembled, the whole project,
// one constant-data source compiled. The tool located for a kind is the compiler, the assembler,
// the build-script runner and the constant-file compiler.
enum class BuildJob : int { kCompile = 0, kAssemble = 1, kProject = 2, kConstFile = 3 };

// The option id of the chip's body in the loaded chip database, 0 when it has none; a database
// without the entries of that walk is told of and gives 0.
uint32_t ForEachBodyOid(plat::Module& chipdb, const std::string& chip);

// The output pane's line when the C source intelligence engine does not stop for a build.
inline constexpr const char* kIntelliSenseNotStopped = "Internal error::failed to stop IntelliSense";

// One build as it was asked for, from the menu or the IDE's command line: made once by the
// caller and kept by the builder for every step of the build.
struct BuildRequest {
    BuildJob job = BuildJob::kProject;
    bool rebuildAll = false;
    std::string file;          // the source of a compile, an assemble or a constant-file compile
    CommandLineRequest asked;  // what the command line asked for (nothing for the menu's build)
};

// One tool run of the command list.
struct QBUILDCMDLINE {
    std::string toolPath;     // the program to start
    std::string commandLine;  // "%s %s": the program's file name, a blank, its arguments
    std::string inputFile;    // empty: the command always runs
    std::string outputFile;
    std::string message;      // written into the output pane before the command starts
    bool operator==(const QBUILDCMDLINE&) const = default;
};

// Names and values added to the environment of each tool a build starts, in order (a later
// pair wins); the IDE's own environment is left as it is.
using ToolEnvironment = std::vector<std::pair<std::string, std::string>>;

// The two lists of one build: the tool commands in the order they run, and the downloader
// argument lines queued for its BOT files, handled after the last command. Both start empty.
struct BuildCommandList {
    std::list<QBUILDCMDLINE> m_listCommands;
    std::list<std::string> m_listDownload;
};

class CBuilder {
public:
    // The host is the caller's way to the window, the output and the command line; the project and
    // chip default to the host's current project and chip record.
    explicit CBuilder(BuildHost& host, project::CQXIdeProject* project = nullptr, chipinfo::CChipInfo* chip = nullptr);
    virtual ~CBuilder();
    CBuilder(const CBuilder&) = delete;
    CBuilder& operator=(const CBuilder&) = delete;

    virtual void Clean(bool all);
    virtual int PrepareCommands() { return 0; }
    virtual int Build(BuildJob /*job*/, bool /*rebuildAll*/, const std::string& /*file*/) { return 0; }
    // The build the request asks for; the request is kept in m_request for the build's steps.
    int Perform(const BuildRequest& request) {
        m_request = request;
        return Build(request.job, request.rebuildAll, request.file);
    }
    virtual int LocateTool(BuildJob /*job*/, std::string* /*name*/) { return 0; }
    void Reserved() {}

    // Stamps appended to the program file: 1 written (or no program file), 0 after a file error.
    int StampPartialLockRange(const std::string& chip, const std::string& library);
    int StampText(const std::string& text);
    int StampMarker();
    int StampIspType();
    int StampUnbondedResult(int value, const std::string& text);
    int ShowChecksums();

    project::CQXIdeProject& Project() const { return *project_; }
    chipinfo::CChipInfo& Chip() const { return *chip_; }
    BuildHost& Host() const { return *host_; }
    // An output the build is about to make again goes first; a run that only programs (it builds
    // nothing) keeps every output as the last build wrote it.
    void DeleteOutputBeforeBuild(const std::string& path) const;

    // The program file of the project: PND, OTP or MTP by the chip.
    std::string ProgramFileExtension() const;
    // The build's own folder for the work files it names itself (the compiler's error logs, the
    // tool parameter files, the stripped object copies): made on first use (mode 0700), removed
    // with what it holds by Clean. A user's file of such a name in the project stays untouched,
    // and two builds at once never share one. "" when no folder can be made.
    const std::string& WorkFolder();
    // WorkFolder() + "/" + name, or "" when there is no work folder.
    std::string WorkFilePath(const std::string& name);

    std::string m_strToolPath;
    std::string m_strMakeFile;
    std::vector<std::string> m_tempFiles;
    std::string m_strWorkFolder;
    BuildRequest m_request;

protected:
    int AppendStamp(const std::string& record);

private:
    BuildHost* host_;
    project::CQXIdeProject* project_;
    chipinfo::CChipInfo* chip_;
};

// A stamp record: type 0x88, 16-bit length, the payload, its checksum.
std::string MakeStampRecord(std::string_view payload);

int MakeBuilderTempFile(const char* ext, std::string* name, CBuilder* builder, std::string_view prefix);
// The builder's temporary files (response and command files, reduced copies for the tools) last
// one build and are made again by the next: written without waiting for the disk.
inline constexpr plat::Durability kToolInput = plat::Durability::kBuildProduct;
bool IsFileNewerThan(const std::string& input, const std::string& output);
// The partial-lock range of the chip's library, from the table in the tools folder.
int GetPartialLockMemInfo(const std::string& toolsFolder, const std::string& chip, const std::string& library,
                          uint16_t* first, uint16_t* second);
uint32_t ParseNumberH(std::string_view text);

// Whether the chip keeps a boot area at the top of its ROM.
bool ChipHasBootArea(const chipinfo::CChipInfo& chip);

class CQBuilder : public CBuilder {
public:
    using CBuilder::CBuilder;
    ~CQBuilder() override;

    void Clean(bool all) override;
    int PrepareCommands() override;
    int Build(BuildJob job, bool rebuildAll, const std::string& file) override;
    int LocateTool(BuildJob job, std::string* name) override;

    // The make script (the build-script runner's input).
    virtual int WriteLinkRule(std::string& script);
    virtual int WriteObjectRules(std::string& script);
    virtual std::string LocateScriptRunner(const std::string& name) { return SearchToolPath(name); }
    virtual std::string GetScriptRunnerName() { return "scriptrun.EXE"; }
    virtual int GetScriptRunnerArgs(bool all, std::string* args);
    virtual int RunBuild(bool rebuildAll);
    // Stops the C source intelligence engine for the build and queues a new parse of the sources;
    // 0 with the reason in the output pane when a parse did not end in time.
    int StopIntelliSense();
    virtual int CompileFile(const std::string& file);
    virtual int AssembleFile(const std::string& file);
    virtual int CompileConstFile(const std::string& file);
    virtual int WriteChipFormatRule(std::string& script);
    virtual void GetLinkerArgs(const std::string& responseFile, std::string* args, bool hide, bool nologo);
    virtual std::string GetLinkerName();
    virtual std::string GetAssemblerName() { return "mnemox.EXE"; }
    virtual std::string LocateAssembler(const std::string& name) { return SearchToolPath(name); }
    virtual std::string GetCompilerName();
    virtual std::string LocateCompiler(const std::string& name) { return SearchToolPath(name); }
    virtual std::string GetConstParserName() { return "configscan.EXE"; }
    virtual std::string LocateConstParser(const std::string& name) { return SearchToolPath(name); }
    // Runs the command list through the installed runner.
    virtual int RunCommands(bool rebuildAll);

    // Along QXBIN; the name itself when not found.
    static std::string SearchToolPath(const std::string& name);

    // --- preparation steps (command lines) ---
    int AddSourceCommands();
    int AddLinkCommand();
    int AddImageCommands();
    void AddDownloadLines();
    int AddBotCommands();
    void AddBootTaskStamp();
    int PrepareAsmArgs(const std::string& source, bool hide, bool nologo, bool dialect, std::string* args);
    int PrepareCompilerArgs(const std::string& source, bool hide, std::string* args);
    int FormatConstParserArgs(const std::string& source, bool nologo, std::string* args);
    int PrepareLinkerArgs(bool hide, std::string* args);
    // *paramFile: the parameter file's name, for the message when it cannot be written.
    int PrepareImageParams(std::string* args, std::string* paramFile = nullptr);
    int PrepareTargetImageParams(std::string* args);
    int PrepareBotArgs(const std::string& optionFile, const std::string& startup, const std::string& bot,
                       std::string* args);

    // --- response files ---
    int WriteAsmResponse(const std::string& file, const std::string& source, bool dialect);
    int WriteCompilerResponse(const std::string& file, const std::string& source);
    int WriteLinkerResponse(const std::string& file);
    int WriteBotArgs(const std::string& file, const std::string& optionFile, const std::string& startup,
                     const std::string& bot);
    // The object file without its debug records, in the temporary folder; "" on failure.
    std::string StripObjectDebugRecords(const std::string& objectFile);
    std::list<project::LibFile> ResolveLibraryPaths(const std::list<project::LibFile>& libs);

    // --- tool parameter file ---
    int WriteToolParamFile(const std::string& file, const chipinfo::CChipInfo& chip, bool cod, bool program,
                           bool voice, bool cv, bool rem, uint32_t value, bool target);
    int WriteDefaultConstBlock();

    // --- temporary chip format files ---
    int PrepareReducedFormat(uint32_t bootSize, uint32_t fifoSize);
    bool PreparePartialLockFormat();
    // The tools find the chip's own format file again; a partial-lock copy is deleted unless
    // the user keeps it.
    void DropChipFormatCopy();
    // What each tool of the build finds in its environment beside the IDE's.
    ToolEnvironment ToolEnv() const;

    // The EV option conversion before the preparation; 1 when a target option file was made.
    int ConvertEvOptions();

    std::string GetCfgSuffix() const;
    std::string GetPartialLockLibName() const;
    uint32_t ForEachBodyOid(const std::string& chip);

    int m_bHeaderChanged = 0;
    uint32_t m_hMainWnd = 0;
    BuildCommandList m_cmdList;
    // The preparation steps and the runner name the two lists directly.
    std::list<QBUILDCMDLINE>& m_commands = m_cmdList.m_listCommands;
    std::list<std::string>& m_downloadLines = m_cmdList.m_listDownload;
    // QXLIB with the project's folder during a project build; QXCFG naming the temporary
    // folder while a chip format copy of this build stands there.
    std::string m_strToolLib;
    std::string m_strToolChipFolder;
    int m_bScriptAll = 0;
    int m_bVoiceCopied = 0;
    int m_nEvConvert = 0;
    std::string m_strTargetOpt;
    std::string m_strTargetTsk;
    std::string m_strTempFmt;
    std::string m_strConstBlock;
    int m_nUnbondedResult = -1;
    std::vector<std::string> m_objects;

protected:
    void AddCommand(const std::string& toolPath, const std::string& commandLine, const std::string& input = {},
                    const std::string& output = {});
    // The chip format adjustment that step 3 of the preparation makes; 1 when none was needed.
    int AdjustChipFormat();
    // The project's linker flags with "/Stack" given the chip's stack depth.
    std::string LinkFlagsWithStack() const;
    // "/ADDR:" and the section addresses joined by ",", and a blank; "" without any.
    std::string SectionAddressArg() const;
    // The steps after the compile and link commands: the program images, the download lines and,
    // for a stand-alone project when `bot`, the BOT file.
    int AddImageAndDownloadSteps(bool bot);
    int RunSingleFile(BuildJob job, const std::string& file);
    // A name that is to stand in quotes or as one word on a tool's command line: a double quote
    // or a line break in it would change the command, so it is refused with a message.
    bool CheckCommandName(const std::string& name);
    bool CheckProjectNames();
    bool Nologo() const;
};

class CQEBuilder : public CQBuilder {
public:
    using CQBuilder::CQBuilder;
};

// The parser object of the entry-function scanner module ("entryscan.dll", export
// GetIntelliSense): the five operations the C-compiler builder uses, in their order.
class IEntryScan {
public:
    virtual ~IEntryScan() = default;
    // The entry functions found: their names one after the other, each ended by a zero byte.
    virtual int GetEntryFunctions(int size, char* buffer) = 0;
    virtual void ClearResults() = 0;
    // -1 when the source cannot be processed / the work file cannot be parsed.
    virtual int PrepareSource(const char* source, const char* workFile, const char* options) = 0;
    virtual int ParseWorkFile(const char* workFile) = 0;
    virtual const char* LastError() = 0;
};

// The builder of the suite's C compiler for the newer cores (tool chain 3): each C source is
// compiled to assembly and then assembled by the compiler-dialect assembler.
class CQGCCBuilder : public CQBuilder {
public:
    explicit CQGCCBuilder(BuildHost& host, project::CQXIdeProject* project = nullptr, chipinfo::CChipInfo* chip = nullptr);
    ~CQGCCBuilder() override;

    int PrepareCommands() override;
    int Build(BuildJob job, bool rebuildAll, const std::string& file) override;
    int CompileFile(const std::string& file) override;
    void GetLinkerArgs(const std::string& responseFile, std::string* args, bool hide, bool nologo) override;
    std::string GetAssemblerName() override { return m_buildJob == BuildJob::kAssemble ? "mnemox.EXE" : "mnemoxg.EXE"; }

    int AddGccSourceCommands();
    int AddGccLinkCommand();
    int GetChipCompilerOptions(std::string* options);
    void AddLongInstructionOptions(std::string* options);
    int LoadAsmblock();
    int InitAsmblock();
    int PreprocessAsmBlocks(const std::string& source, std::string* output);
    void CleanupAsmWork();
    int ParseAllEntryFunctions();
    int ParseEntryFunction(const std::string& source);
    int TakeEntryFunction(std::string* name);

    BuildJob m_buildJob = BuildJob::kCompile;
    std::string m_strCompilerFlags;
    std::string m_strIncludeArgs;
    std::string m_strAsmWorkFolder;
    int m_nAsmWorkFile = 0;
    int m_bAsmMarker = 0;
    std::string m_strEntryFunction;
    IEntryScan* m_pEntryScan = nullptr;

private:
    void UpdateAsmMarkerFlag();
    std::string VersionText();
    bool EntryFunctionFor(const std::string* file);

    struct Modules;
    std::unique_ptr<Modules> modules_;
};

// A start-up file of the C compilers, told by its name.
bool IsStartupFile(const std::string& path);

// " -D" and the definition, for each; tabs become blanks. With cleanQuotes, a backslash-quote pair
// stays a quote and other quotes go.
std::string BuildDefineArgs(const std::vector<std::string>& definitions, bool cleanQuotes);

// The builder of another vendor's C compiler (tool chain 1): one command file for the whole
// project, compiled and linked by that compiler in one run, then the suite's own image, boot-stamp,
// download and BOT steps.
class CTridentBuilder : public CQBuilder {
public:
    using CQBuilder::CQBuilder;

    void Clean(bool all) override;
    int PrepareCommands() override;
    int Build(BuildJob job, bool rebuildAll, const std::string& file) override;
    int RunBuild(bool rebuildAll) override;
    int CompileFile(const std::string& file) override;
    virtual int GetTridentCompilerPath(int kind);
    virtual int WriteTridentCommandFile(std::string* path, bool rebuildAll, int type);
    // The command file's text for a build.
    std::string TridentCommandText(bool rebuildAll, int type);

    std::optional<BuildJob> m_htBuildJob;  // the last Build's
    int m_bRebuildAll = 0;
    std::string m_strCompilerPath;
    // The wait of every Clean before it deletes (the compiler may still hold its files).
    static inline int s_cleanWaitMs = 900;

private:
    int WriteTempText(const char* ext, const char* prefix, const std::string& text, std::string* path);
};

// A replacement for the tool runner (RunToolCommands, toolrunner.h); null brings the tool runner back.
using CommandRunner = std::function<int(CQBuilder& builder, bool rebuildAll)>;
void SetCommandRunner(CommandRunner runner);

// The builder of a tool chain over the caller's host: 0 CQBuilder, 1 CTridentBuilder, 2 CQEBuilder,
// 3 CQGCCBuilder; null for a chain whose builder is not available (the caller reports "Unable to
// create the builder!").
std::unique_ptr<CBuilder> CreateBuilder(BuildHost& host, int32_t vendor, project::CQXIdeProject* project = nullptr,
                                        chipinfo::CChipInfo* chip = nullptr);

// The partial-lock format copy of a chip.
bool WritePartialLockFormat(const std::string& chipName, const std::string& rom,
                            const std::vector<std::string>& ram, const std::string& path);

} // namespace build
