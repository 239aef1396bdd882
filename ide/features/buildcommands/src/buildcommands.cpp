// The Build menu: Assembler/Compiler, Build, Rebuild All and Clear. The builders write and run
// the tool commands; the commands check the project first, save what must be saved, reset the
// panes, make and delete the builder and write the summary line counted over the output pane.
#include "buildfeature/buildcommands.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "builddriver/buildcheck.h"
#include "builddriver/builder.h"
#include "builddriver/buildhost.h"
#include "builddriver/chipservices.h"
#include "builddriver/toolreport.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "builddriver/buildenv.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "grepper/grepper.h"
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "project/project.h"
#include "shelllib/chipattrs.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "shellapp/outputpane.h"
#include "shellapp/session.h"

namespace shellapp {

// ---------------------------------------------------------------- free helpers

void CountBuildMessages(const std::vector<std::string>& lines, int* errors, int* warnings) {
    int e = 0, w = 0;
    for (const std::string& line : lines) build::CountBuildMessage(line, &e, &w);
    *errors = e;
    *warnings = w;
}

std::string FormatBuildSummary(const std::string& name, const std::vector<std::string>& lines) {
    int errors = 0, warnings = 0;
    CountBuildMessages(lines, &errors, &warnings);
    return plat::StrPrintf("'%s' - Total %d error(s), %d warning(s)", name.c_str(), errors, warnings);
}

uint16_t ReadOptionFileVersion(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) {
        IdeMessageBox(nullptr, plat::FormatMessageText("Unable to open '%1!s!'", {path}), plat::MB_OK | plat::MB_ICONINFORMATION);
        return 0;
    }
    // The walk takes the records the editor writes before the version and stops at any other.
    optfile::Reader reader(*bytes);
    for (optfile::Record r; reader.Next(&r);) {
        if (r.type == optfile::kRecHeader || r.type == optfile::kRecOptionBytes || r.type == optfile::kRecClock ||
            r.type == optfile::kRecEnd)
            continue;
        if (r.type != optfile::kRecComent) break;
        if (optfile::ComentClass(r) != optfile::kComentVersion) continue;
        std::optional<optfile::Version> version = optfile::ComentVersion(r);
        // Compared with the chip description's version: major in the high byte.
        return version ? version->Number() : 0;
    }
    return 0;
}

bool ReadOptionFileChipName(const std::string& path, std::string* name) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    optfile::Reader reader(*bytes, optfile::Sums::Check, chipdata::EmptyRecord::Take);
    for (optfile::Record r; reader.Next(&r);) {
        std::optional<std::string_view> chip = optfile::ComentChipName(r, optfile::Count::Whole);
        if (!chip) continue;
        *name = plat::ToUpperAscii(std::string(*chip));
        return true;
    }
    return false;
}

bool OptionFileIntact(std::string_view bytes) {
    optfile::Reader reader(bytes, optfile::Sums::Check);
    if (!reader.ReadHeader()) return false;
    for (optfile::Record r; reader.Next(&r);)
        if (r.type == optfile::kRecEnd) return true;
    return false;
}

// ---------------------------------------------------------------- the checks before a build

namespace {

// What the IDE's command line asked of this run, for the builder (nothing when it was started
// without a build).
build::CommandLineRequest AskedBy(const IdeCommandLine& line) {
    const double v = line.m_dVoltage;
    return {.build = line.m_buildKind != BuildKind::kNone,
            .silence = line.m_bSilent != 0,
            .download = line.m_bProgram != 0,
            .programVoltage = v == 3.0 ? "3V" : v == 5.0 ? "5V" : ""};
}

bool IsTridentInstalled(const std::string& iniPath) {
    std::string path = plat::ini::GetString(iniPath, "Trident", "COMPILER", {}, 260);
    std::erase(path, '"');
    return !path.empty() && plat::FileExists(plat::ToSlashes(path));
}

} // namespace

BuildCommands::BuildCommands(const idecore::FrameServices* services, build::BuildHost& host)
    : services_(services), host_(host), writer_(services) {}

BuildCommands::~BuildCommands() { DeleteBuilder(); }

project::CQXIdeProject* BuildCommands::CurrentProject() const { return services_->projects->CurrentProject(); }

QWidget* BuildCommands::Window() const { return services_->window->Window(); }

bool BuildCommands::CheckTridentCompiler(bool build) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_nCrossToolVendor != 1 || IsTridentInstalled(services_->session->Stores().iniPath))
        return true;
    const std::string text = "Trident compiler is not installed, please choose a different compiler";
    IdeMessageBox(Window(), text, plat::MB_OK | plat::MB_ICONINFORMATION);
    services_->window->RunCommand(cmd::kProjectSettings);
    p = CurrentProject();
    if (!p || p->m_nCrossToolVendor != 1) return true;
    if (build) {
        writer_.StartReport();
        services_->output->AppendOutputError(text);
    } else {
        services_->output->AppendOutputText(text);
    }
    return false;
}

void BuildCommands::CheckEepromDataFile() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    std::string path = build::ExistingCase(p->GetOutputFilePath("MEM"));
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return;
    uint32_t have = bytes->size() >= 2 ? static_cast<uint32_t>(bytes->size() - 2) : 0;
    uint32_t expected = 0;
    uint8_t fill = 0;
    if (chip_->m_nEepromSize != 0) {
        expected = chip_->m_nEepromSize;
        chipinfo::CBodyInfo bodies;
        fill = bodies.GetMcuEepromBlankValue(p->m_sTargetChip);
    } else {
        expected = 2 * chip_->m_nEmulatedEeprom;
    }
    if (have == expected) return;
    if (have != 0 && expected != 0 &&
        IdeMessageBoxId(IDS_SAVE_EEDATA, Window(), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES &&
        build::ResizeMemoryFile(path, expected, have, fill))
        return;
    build::DeleteFileForce(path);
}

// ---------------------------------------------------------------- the commands

bool BuildCommands::CreateBuilder() {
    if (!builder_) {
        project::CQXIdeProject* p = CurrentProject();
        if (p) builder_ = build::CreateBuilder(host_, p->m_nCrossToolVendor, p, chip_);
    }
    return builder_ != nullptr;
}

void BuildCommands::DeleteBuilder() {
    if (!builder_) return;
    builder_->Clean(false);
    builder_.reset();
}

std::string BuildCommands::BuildSummary(const std::string& name) const {
    std::vector<std::string> lines;
    for (const QString& l : Output()->Lines()) lines.push_back(l.toStdString());
    return FormatBuildSummary(name, lines);
}

void BuildCommands::FinishCompile(const std::string& fileName) {
    services_->output->AppendOutputText(BuildSummary(fileName));
    DeleteBuilder();
}

void BuildCommands::FinishBuild() {
    project::CQXIdeProject* p = CurrentProject();
    services_->output->AppendOutputText(BuildSummary(p ? p->m_sProjectName : std::string()));
    DeleteBuilder();
    services_->frame->UpdateCommandUi();
}

bool BuildCommands::CheckV3CompilerSupport() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return true;
    if (build::BuildRefusal refused = build::CheckV3Compiler(*p, *chip_)) {
        writer_.StartReport();
        services_->output->AppendOutputError(refused.reason);
        return false;
    }
    return true;
}

bool BuildCommands::LoadBuildChip() {
    chip_ = services_->buildState->BuildChipRecord();
    return chip_ != nullptr;
}

void BuildCommands::OnBuildCompile() {
    GREPPER_CancelSearching();
    services_->tools->SetCompilerRunning(true);
    services_->frame->UpdateCommandUi();
    struct Clear {
        const idecore::FrameServices* s;
        ~Clear() {
            s->tools->SetCompilerRunning(false);
            s->frame->UpdateCommandUi();
        }
    } clear{services_};
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault || !LoadBuildChip() || !CheckTridentCompiler(false) || !CheckV3CompilerSupport()) return;
    // The pane is cleared only once there is a builder to run: the refusal joins what it shows.
    if (!CreateBuilder()) {
        services_->output->AppendOutputText("Unable to create the builder!");
        return;
    }
    writer_.StartReport();
    std::optional<std::string> active = services_->documents->ActiveSourcePath();
    if (!active) return;  // the builder stays for the next command
    std::string path = *active;
    if (services_->session->Editor().saveBeforeRunning == 1) services_->documents->SaveActiveSource();
    std::string file = path.substr(path.rfind('/') + 1);
    size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : plat::ToUpperAscii(file.substr(dot));
    using build::BuildJob;
    std::optional<BuildJob> job = ext == ".C"                     ? std::optional(BuildJob::kCompile)
                                  : ext == ".ASM" || ext == ".AS" ? std::optional(BuildJob::kAssemble)
                                  : ext == ".CD"                  ? std::optional(BuildJob::kConstFile)
                                                                  : std::nullopt;
    if (job) {
        services_->buildState->InvalidateBuild();
        if (job == BuildJob::kCompile) services_->output->AppendOutputText("Compiling...");
        if (job == BuildJob::kAssemble) services_->output->AppendOutputText("Assembling...");
        // A file the tool refused ends with the tool's own messages.
        if (!builder_->Perform({*job, false, path, AskedBy(services_->session->CommandLine())})) {
            DeleteBuilder();
            return;
        }
        // The marks of the last messages go with them.
        services_->documents->ClearSourceMarks();
        services_->find->ClearFoundMark();
        if (onFileCompiled) onFileCompiled();
    }
    FinishCompile(file);
}

void BuildCommands::OnBuildBuild() {
    services_->tools->SetBuildScriptRunning(true);
    services_->frame->UpdateCommandUi();
    BuildProject(services_->buildState->TakeRebuildNeeded());
    services_->tools->SetBuildScriptRunning(false);
    services_->frame->UpdateCommandUi();
}

void BuildCommands::OnBuildRebuildAll() {
    services_->tools->SetBuildScriptRunning(true);
    services_->frame->UpdateCommandUi();
    BuildProject(true);
    services_->tools->SetBuildScriptRunning(false);
    services_->frame->UpdateCommandUi();
}

void BuildCommands::OnBuildClear() {
    GREPPER_CancelSearching();
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault || !LoadBuildChip()) return;
    if (!CreateBuilder()) {
        services_->output->AppendOutputText("Unable to create the builder!");
        return;
    }
    writer_.StartReport();
    builder_->Clean(true);
    services_->output->AppendOutputText(plat::FormatMessageText("Deleting intermediate files and output files for project '%1!s!'.",
                                             {p->m_sProjectName}));
    DeleteBuilder();
}

void BuildCommands::BuildProject(bool rebuild) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    // A target that stopped answering, or one plugged in since, is known before the build
    // downloads into it.
    if (refreshConnection) refreshConnection();
    GREPPER_CancelSearching();
    services_->tools->LeaveDebugMode();
    if (!LoadBuildChip()) return;
    // A refusal: told in a message box where it says so, and after "Error:" in a fresh output pane.
    auto refuse = [this](const build::BuildRefusal& r) {
        if (r.tellUser) IdeMessageBox(Window(), r.reason, plat::MB_OK | plat::MB_ICONINFORMATION);
        writer_.StartReport();
        services_->output->AppendOutputError(r.reason);
    };
    if (!CheckTridentCompiler(true)) return;
    // The tool-chain chip list is read only for a project with C sources: an assembly project
    // builds without it.
    const bool cDisabled =
        build::SummarizeSources(*p).hasC && shell::ToolChainChips().IsCDisabled(p->m_sTargetChip) != 0;
    if (build::BuildRefusal r = build::CheckToolChain(*p, *chip_, cDisabled)) {
        refuse(r);
        return;
    }
    std::string optionFile = build::ExistingCase(p->GetProjectFilePath("OPT"));
    const IdeCommandLine& line = services_->session->CommandLine();
    const bool silent = line.IsCommandLineMode() && line.m_bSilent;
    // The option file is the user's: one that is there but damaged stops the build and stays as
    // it is, and a silent build opens no option dialog, it stops.
    std::optional<std::string> options = plat::ReadFileBytes(optionFile);
    if (options && !OptionFileIntact(*options)) {
        refuse({plat::FormatMessageText("Invalid OPT format! ('%1!s!')", {optionFile})});
        return;
    }
    if (!options && silent) {
        refuse({plat::FormatMessageText("Unable to open '%1!s!'", {optionFile})});
        return;
    }
    if (ReadOptionFileVersion(optionFile) != chip_->m_wCfgVersion) {
        std::string suffix = OwnBrand() ? std::string("CFG") : Brand().m_strCfgSuffix;
        std::string text = "MCU information (." + suffix + ") updated.\nPlease Review the mask option setting.";
        if (silent) {
            refuse({text.replace(text.find('\n'), 1, " ")});
            return;
        }
        IdeMessageBox(Window(), text, plat::MB_OK | plat::MB_ICONINFORMATION);
        services_->options->OnConfigurationOptions();
        services_->tools->SetBuildScriptRunning(true);
        CheckEepromDataFile();
    }
    services_->options->SaveProjectOptions();
    if (build::BuildRefusal r = build::CheckBuildInputs(*p, services_->target->IceBoardType())) {
        if (build::SummarizeSources(*p).buildable) services_->buildState->InvalidateBuild();  // the ICE was refused
        refuse(r);
        return;
    }
    // The LCD simulator lets go of the target while the program is built and downloaded again.
    if (releaseTarget) releaseTarget();
    // Changed sources are saved only as the editor settings say, and the build says which.
    std::vector<std::string> saved;
    if (services_->session->Editor().saveBeforeRunning == 1) {
        if (!services_->documents->SaveAll(true, &saved)) return;
        if (saveDataEditor) saveDataEditor();
    }
    services_->documents->ClearSourceMarks();
    // The line a jump came from is marked in no output pane once a build starts.
    services_->find->ClearFoundMark();
    writer_.StartReport();
    for (const std::string& path : saved)
        services_->output->AppendOutputText(plat::FormatMessageText("'%1!s!' saved before the build.", {path}));
    std::string chipName;
    if (!ReadOptionFileChipName(optionFile, &chipName)) {
        services_->output->AppendOutputText(build::FormatBuildErrorText(1001, optionFile));
        return;
    }
    if (!plat::IEquals(chipName, p->m_sTargetChip)) {
        services_->output->AppendOutputText(build::FormatBuildErrorText(1005));
        return;
    }
    if (!CreateBuilder()) {
        refuse({"Unable to create the builder!"});
        return;
    }
    if (onBuildStarting) onBuildStarting();
    services_->buildState->InvalidateBuild();
    std::string outDir = p->m_sOutputDir;
    if (!IsAbsolutePath(outDir)) outDir = p->m_sProjectDirectory + (outDir.empty() ? "" : "/" + outDir);
    MakeDirectoryTree(outDir);
    // Builds into one folder take turns, in this and in other processes, whatever their runtime
    // folder: two projects of a folder share the objects and listings of their common sources. The
    // lock is the output folder's own, so nothing is written into it; a folder that cannot be
    // opened builds alone, as it always did.
    plat::NamedMutex folderLock;
    folderLock.OpenFolder(outDir);
    plat::NamedMutex::Wait w = folderLock.Lock(0);
    if (w == plat::NamedMutex::Wait::Timeout) {
        services_->output->AppendOutputText(plat::FormatMessageText("Waiting for another build in '%1!s!'...", {outDir}));
        while ((w = folderLock.Lock(100)) == plat::NamedMutex::Wait::Timeout)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A run that only programs keeps the outputs it programs: nothing is built again.
    const build::CommandLineRequest asked = AskedBy(line);
    if (rebuild && !asked.DownloadOnly()) builder_->Clean(true);
    int ok = builder_->Perform({build::BuildJob::kProject, rebuild, {}, asked});
    if (w == plat::NamedMutex::Wait::Acquired) folderLock.Unlock();
    const bool byHand = !line.IsCommandLineMode();
    if (ok && byHand) {
        services_->buildState->BuildSucceeded();
    }
    if (onBuildFinished) onBuildFinished(ok && byHand);
    // Every open file shows its bookmarks again after what the build marked.
    services_->documents->RefreshBookmarkMarks();
    FinishBuild();
}

} // namespace shellapp
