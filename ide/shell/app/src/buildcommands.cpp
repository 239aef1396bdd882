// The Build menu: Assembler/Compiler, Build, Rebuild All and Clear. The builders write and run
// the tool commands; the frame checks the project first, saves what must be saved, resets the
// panes, makes and deletes the builder and writes the summary line counted over the output pane.
#include "shellapp/buildcommands.h"
#include "shellapp/companions.h"
#include "shellapp/dataeditors.h"
#include "shellapp/icp.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "build/buildcheck.h"
#include "build/builder.h"
#include "build/chipservices.h"
#include "build/buildhost.h"
#include "build/toolrunner.h"
#include "build/vendor.h"
#include "build/buildenv.h"
#include "grepper/grepper.h"
#include "machine/icerecords.h"
#include "chipinfo/bodyinfo.h"
#include "shelllib/chipattrs.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/projecthost.h"
#include "optfile/optfile.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"
#include "editorfeature/editorcommands.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"

namespace shellapp {

// ---------------------------------------------------------------- free helpers

void CountBuildMessages(const std::vector<std::string>& lines, int* errors, int* warnings) {
    // The search is case-sensitive and the marks do not overlap: ": fatal error: x" does not hold
    // ": error:", so a fatal error counts once.
    static const char* const kErrorParts[] = {": fatal error: ", ": internal compiler error:", ": error:"};
    // Notes count as warnings here: "a.c:3: note: declared here" adds one to the warning total.
    static const char* const kWarningParts[] = {"sorry, unimplemented:", ": warning:", "anachronism:", ": note:",
                                                "debug:"};
    int e = 0, w = 0;
    // Example: "Error: a.c:3: error: x" adds two errors, one for its start and one for the ":
    // error:" inside it. A line may also add to both totals.
    for (const std::string& line : lines) {
        // A line counts once for every marker it holds.
        if (plat::IStartsWith(line, "Error")) ++e;
        for (const char* m : kErrorParts)
            if (line.find(m) != std::string::npos) ++e;
        if (plat::IStartsWith(line, "Warning")) ++w;
        for (const char* m : kWarningParts)
            if (line.find(m) != std::string::npos) ++w;
    }
    *errors = e;
    *warnings = w;
}

std::string FormatBuildSummary(const std::string& name, const std::vector<std::string>& lines) {
    int errors = 0, warnings = 0;
    CountBuildMessages(lines, &errors, &warnings);
    return plat::StrPrintf("'%s' - Total %d error(s), %d warning(s)", name.c_str(), errors, warnings);
}

// Gives 0 when the file cannot be read or the walk finds no version. BuildProject compares the
// result with the chip's version, so 0 sends the user to the option dialog unless the chip's own
// version is 0 too.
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
        // A comment record of another class does not end the walk; the version may still follow
        // it.
        if (optfile::ComentClass(r) != optfile::kComentVersion) continue;
        std::optional<optfile::Version> version = optfile::ComentVersion(r);
        // Compared with the chip description's version: major in the high byte.
        return version ? version->Number() : 0;
    }
    return 0;
}

// Takes the first record that holds a chip name and gives it in upper case. Unlike the version
// walk, this one passes over records of other types. On false, *name is left as it was.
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

// A file that breaks off before its end record is not intact, even if the records up to there can
// be read. Whatever follows the end record is not looked at.
bool OptionFileIntact(std::string_view bytes) {
    optfile::Reader reader(bytes, optfile::Sums::Check);
    if (!reader.ReadHeader()) return false;
    for (optfile::Record r; reader.Next(&r);)
        if (r.type == optfile::kRecEnd) return true;
    return false;
}

// Two spellings of one folder, through ".." or a symbolic link, must give the same name, or two
// builds would not see each other's lock. If the path cannot be resolved, its text is used as
// given.
std::string BuildFolderLockName(const std::string& folder) {
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(folder, ec).string();
    if (ec || key.empty()) key = folder;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    // The hash gives a name of fixed length without slashes, and the same one in every process,
    // which std::hash does not promise. Two folders that happened to share a hash would merely
    // wait for each other.
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return plat::StrPrintf("build-%016llx", static_cast<unsigned long long>(h));
}

// The answer comes from the second call, because create_directories also returns false for a
// folder that is already there.
bool MakeDirectoryTree(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// Counts up from 1 to the first free name: with "demo" and "demo_1" taken, a clone of "demo"
// becomes "demo_2". A clone of "demo_1" becomes "demo_1_1", as an older number is not stripped.
// Names that differ in case are different names.
std::string CloneProjectName(const std::vector<std::string>& taken, const std::string& name) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
    }
}

// "/w/a.pjt" becomes "/w/a.pjtx", while "/w/a.pjtx" stays as it is. The search for a slash after
// the dot keeps a dot in a folder name, as in "/w.pjt/a", from being taken for the suffix.
std::string RememberedProjectPath(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
        plat::IEquals(std::string_view(path).substr(dot + 1), "pjt"))
        return path + "x";
    return path;
}

// ---------------------------------------------------------------- the frame's host of the builders

namespace {

// Answers the builders from the frame and the command line at the moment of the call, so a setting
// changed during a build shows in the next answer. It owns neither of them, and both must outlive
// it.
class FrameBuildHost : public build::BuildHost {
public:
    FrameBuildHost(CMainFrame* frame, IdeCommandLine& request) : frame_(frame), request_(request) {}
    project::CQXIdeProject* CurrentProject() override { return frame_->GetCurrentProject(); }
    chipinfo::CChipInfo& Chip() override { return frame_->BuildChip(); }
    void AppendOutputText(const std::string& text) override {
        // A block of lines from a tool arrives whole; the pane takes it line by line.
        size_t at = 0;
        // "a\r\nb\n" gives the lines "a" and "b": the line break at the end adds no empty third
        // line. An empty text does give one empty line. A call always ends its last line, so text
        // cut in the middle of a line shows as two.
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (end == std::string::npos) {
                if (!line.empty() || at == 0) frame_->AppendOutputText(line);
                break;
            }
            frame_->AppendOutputText(line);
            at = end + 1;
        }
    }
    void DebugOutput(const std::string&) override {}
    uint32_t MainWindow() override { return static_cast<uint32_t>(frame_->ChannelHandle()); }
    bool EmulationMode() override { return frame_->Settings().m_nExecMode == 1; }
    int32_t IceConnectionKind() override { return frame_->Settings().m_nConnectKind; }
    bool EmulatorConnected() override { return frame_->Monitor().m_bConnected; }
    // One connected flag serves both kinds of hardware; the connection kind tells the adapter
    // apart. EmulatorConnected looks at the flag alone and so is true for a connected adapter as
    // well.
    bool AdapterConnected() override {
        return frame_->Settings().m_nConnectKind == hw::kKindOnChipDebug && frame_->Monitor().m_bConnected;
    }
    int32_t AdapterState() override { return frame_->Settings().m_nConnectState; }
    void DownloaderMessage(uint32_t dwData, std::string_view bytes) override {
        ShowToolMessageText(*frame_, dwData, bytes);
    }
    bool CommandLineBuild() override { return request_.m_buildKind != BuildKind::kNone; }
    bool CommandLineSilence() override { return request_.m_bSilent != 0; }
    bool CommandLineDownload() override { return request_.m_bProgram != 0; }
    bool OwnBrand() override { return shellapp::OwnBrand(); }
    // Only exactly 3 and 5 volts have a name; any other value gives the empty text.
    std::string CommandLineProgramVoltage() override {
        double v = request_.m_dVoltage;
        return v == 3.0 ? "3V" : v == 5.0 ? "5V" : "";
    }
    void SetCommandLineExitStatus(int status) override { request_.SetExitCode(status); }
    // Counted by the same rule as the summary line, so the two agree: a line with two error marks
    // counts as two here as well. Without an output pane the count is 0.
    int ErrorLinesShown() override {
        std::vector<std::string> lines;
        if (OutputPane* pane = frame_->BuildOutput())
            for (const QString& l : pane->Lines()) lines.push_back(l.toStdString());
        int errors = 0, warnings = 0;
        CountBuildMessages(lines, &errors, &warnings);
        return errors;
    }
    // Handles waiting events for at most about 20 ms. User input is among them, so handlers of the
    // frame can run in the middle of a build.
    void PumpMessages() override { QApplication::processEvents(QEventLoop::AllEvents, 20); }
    // 0 for a file open in a source window, -1 for any other.
    int OpenDocumentEncoding(const std::string& path) override { return frame_->Sources().IsSourceOpen(path) ? 0 : -1; }
    std::string DownloadEepromData(bool emulated, const std::string&) override {
        return DownloadEepromSilently(frame_, emulated);
    }
    bool ResetSourceIntelligence() override { return shellapp::ResetSourceIntelligence(); }
    void RestartSourceIntelligence() override {
        SourceIntelligenceRequestFullParse(&frame_->Sources());
        csclient::Client::Instance().ClearFileMap();
    }
    int DownloadMtpSilently() override { return FrameDownloadMtpSilently(frame_); }
    bool IcpProgrammingEnabled() override { return FrameIcpSupport(frame_); }
    int RunIcpProgramming(int mode) override { return FrameRunIcpProgramming(frame_, mode); }
    // A chip whose chip file lists in-circuit programming types is programmed by the ICP engine.
    bool ChipIcpOnly() override { return frame_->BuildChip().m_Icp.m_bUseIcp != 0; }
    std::string AdapterName() override { return FrameAdapterName(frame_); }
    // What the downloader is told before an on-chip debug download.
    int32_t ChipProgrammingIndex() override {
        return chipinfo::TheBodyInfo().GetMcuEvProgrammingIndex(frame_->BuildChip().m_sMcuName);
    }
    // As for the ICP engine: the chip's core kind is not in its description, every chip takes the long jump.
    uint32_t JumpInstruction() override { return GetJumpOpcode(0); }

private:
    CMainFrame* frame_;
    IdeCommandLine& request_;
};

} // namespace

// The caller owns the host and must drop it before the frame and the command line go.
std::unique_ptr<build::BuildHost> MakeFrameBuildHost(CMainFrame* frame, IdeCommandLine& request) {
    return std::make_unique<FrameBuildHost>(frame, request);
}

// ---------------------------------------------------------------- the checks before a build

const shell::ToolChainChipAttributes& ToolChainChips() {
    // Read once, at the first call, and kept until the program ends; a later change to the
    // settings file is not seen before the next start.
    static const shell::ToolChainChipAttributes attributes = [] {
        shell::ToolChainChipAttributes a;
        a.LoadFile(build::ToolChainSettingsPath());
        return a;
    }();
    return attributes;
}

// The settings file is read anew at each call, so a compiler installed while the IDE runs is
// found. The path may stand in quotes there, which would make the file test fail if they stayed.
bool IsTridentInstalled() {
    std::string path = plat::ini::GetString(Stores().iniPath, "Trident", "COMPILER", {}, 260);
    std::erase(path, '"');
    return !path.empty() && plat::FileExists(plat::ToSlashes(path));
}

// Concerns projects of tool vendor 1; others pass at once. True means that the caller may go on,
// perhaps with another vendor than before, so settings read from the project earlier can be out of
// date.
bool CMainFrame::CheckTridentCompiler(bool build) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_nCrossToolVendor != 1 || IsTridentInstalled()) return true;
    const std::string text = "Trident compiler is not installed, please choose a different compiler";
    IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION);
    OnCommand(cmd::kProjectSettings);
    // The settings command may have changed the vendor or the current project, so the pointer from
    // before it is not used again.
    p = GetCurrentProject();
    if (!p || p->m_nCrossToolVendor != 1) return true;
    // A build starts its pane afresh with an error line; a single compile adds a plain line to
    // what is there.
    if (build) {
        buildOutput_->Clear();
        AppendOutputError(text);
    } else {
        AppendOutputText(text);
    }
    return false;
}

void CMainFrame::CheckEepromDataFile() {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    std::string path = build::ExistingCase(p->GetOutputFilePath("MEM"));
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return;
    // The first two bytes of the file are not counted as data: a file of 130 bytes holds 128.
    uint32_t have = bytes->size() >= 2 ? static_cast<uint32_t>(bytes->size() - 2) : 0;
    uint32_t expected = 0;
    uint8_t fill = 0;
    if (chip_.m_nEepromSize != 0) {
        expected = chip_.m_nEepromSize;
        chipinfo::CBodyInfo bodies;
        fill = bodies.GetMcuEepromBlankValue(p->m_sTargetChip);
    } else {
        // Without real EEPROM the size comes from the emulated one, doubled: 32 gives 64 bytes.
        // The fill value stays 0 in this case.
        expected = 2 * chip_.m_nEmulatedEeprom;
    }
    if (have == expected) return;
    // With 128 bytes in the file and 64 expected the user is asked, and Yes resizes the file and
    // keeps it. If the answer is No, the resize fails or either size is 0, the file is deleted
    // below.
    if (have != 0 && expected != 0 &&
        IdeMessageBoxId(IDS_SAVE_EEDATA, this, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES &&
        build::ResizeMemoryFile(path, expected, have, fill))
        return;
    build::DeleteFileForce(path);
}

// ---------------------------------------------------------------- the commands

bool CMainFrame::CreateBuilder() {
    // A builder left by an earlier command is used again. The result is false when there is no
    // current project or no builder could be made for its vendor.
    if (!m_pBuilder) {
        project::CQXIdeProject* p = GetCurrentProject();
        if (p) m_pBuilder = build::CreateBuilder(p->m_nCrossToolVendor, p, &chip_);
    }
    return m_pBuilder != nullptr;
}

// Clean(false) has to run while the builder still exists; the commands that remove a project's
// output call Clean(true) instead. Calling this without a builder does nothing.
void CMainFrame::DeleteBuilder() {
    if (!m_pBuilder) return;
    m_pBuilder->Clean(false);
    m_pBuilder.reset();
}

// Counts whatever the pane holds since it was last cleared, not just the lines of the tools. The
// commands therefore clear the pane before they run the builder.
std::string CMainFrame::BuildSummary(const std::string& name) const {
    std::vector<std::string> lines;
    for (const QString& l : buildOutput_->Lines()) lines.push_back(l.toStdString());
    return FormatBuildSummary(name, lines);
}

void CMainFrame::FinishCompile(const std::string& fileName) {
    AppendOutputText(BuildSummary(fileName));
    DeleteBuilder();
}

// Runs after a failed build as well as a good one. The project is asked for again, since events
// are handled during a build and the current project may have changed or gone.
void CMainFrame::FinishBuild() {
    project::CQXIdeProject* p = GetCurrentProject();
    AppendOutputText(BuildSummary(p ? p->m_sProjectName : std::string()));
    DeleteBuilder();
    UpdateCommandUi();
}

// Judges the chip held in chip_, so LoadBuildChip must have succeeded first. Having no project
// counts as passed; the callers test for that themselves.
bool CMainFrame::CheckV3CompilerSupport() {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return true;
    if (build::BuildRefusal refused = build::CheckV3Compiler(*p, chip_)) {
        buildOutput_->Clear();
        AppendOutputError(refused.reason);
        return false;
    }
    return true;
}

// Fills chip_, which the later checks and the builder read, so it comes before them. LoadCfg
// returns 0 for success. On failure the pane is replaced by error 1001 with the file's name,
// "ABC.CFG" for a chip "ABC".
bool CMainFrame::LoadBuildChip() {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return false;
    if (chip_.LoadCfg(p->m_sTargetChip) == 0) return true;
    buildOutput_->Clear();
    AppendOutputText(build::FormatBuildErrorText(1001, p->m_sTargetChip + ".CFG"));
    return false;
}

// InitInstance reads this entry at a start without a project on the command line and opens that
// project again.
bool CMainFrame::RememberProjectPath(const std::string& path) {
    return plat::ini::WriteString(Stores().iniPath, "project", "path", RememberedProjectPath(path).c_str(),
                                  plat::IniEncoding::Utf16Le);
}

// The workspace owns the returned project. Null comes back for no source or for the default
// project, which cannot be cloned.
project::CQXIdeProject* CMainFrame::OnCloneProject(project::CQXIdeProject* source) {
    if (!source || source->m_bDefault) return nullptr;
    std::vector<std::string> taken;
    for (const auto& p : workspace_.m_listProjects) taken.push_back(p->m_sProjectName);
    std::string name = CloneProjectName(taken, source->m_sProjectName);
    std::unique_ptr<project::CQXIdeProject> copy(project::CQXIdeProject::Clone(*source));
    copy->m_sProjectName = name;
    copy->m_bModified = 1;
    // The option file goes with the copy, under the new name; an older one there is replaced.
    std::string from = source->GetProjectFilePath("opt");
    // If the exact name is not there, the folder is searched for the file in any letter case.
    // Without an option file the clone is made all the same, and a failed write is told but does
    // not undo it.
    if (!plat::FileExists(from))
        if (auto found = plat::FindNoCase(source->m_sProjectDirectory, source->m_sProjectName + ".opt")) from = *found;
    if (auto bytes = plat::ReadFileBytes(from)) {
        std::string to = copy->GetProjectFilePath("opt");
        if (!plat::WriteFileAtomic(to, *bytes))
            IdeMessageBox(this, plat::FormatMessageText("Unable to write '%1!s!'", {to}), plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    // The pointer is taken before the move, which leaves copy empty.
    project::CQXIdeProject* made = copy.get();
    workspace_.m_listProjects.push_back(std::move(copy));
    workspace_.m_bModified = 1;
    RefreshProjectTree();
    UpdateCommandUi();
    return made;
}

void CMainFrame::OnBuildCompile() {
    GREPPER_CancelSearching();
    wait_.m_bWaitAssembler = wait_.m_bWaitCompiler = 1;
    UpdateCommandUi();
    // The destructor resets the waiting flags on whichever return is taken below; without it an
    // early return would leave the commands waiting.
    struct Clear {
        CMainFrame* f;
        ~Clear() { f->wait_.m_bWaitAssembler = f->wait_.m_bWaitCompiler = 0; f->UpdateCommandUi(); }
    } clear{this};
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault || !LoadBuildChip() || !CheckTridentCompiler(false) || !CheckV3CompilerSupport()) return;
    if (!CreateBuilder()) {
        AppendOutputText("Unable to create the builder!");
        return;
    }
    buildOutput_->Clear();
    SourceView* view = sources_->ActiveSourceView();
    if (!view) return;  // the builder stays for the next command
    std::string path = view->Path();
    // Without this setting the view is not saved here, and the tool works on the file as it is on
    // disk.
    if (Editor().saveBeforeRunning == 1) view->Save();
    std::string file = path.substr(path.rfind('/') + 1);
    size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : plat::ToUpperAscii(file.substr(dot));
    // "Main.c" gives ".C" and kind 0, "boot.as" gives kind 1. For other extensions, or none, kind
    // is -1: no tool runs, but the summary line is still written.
    int kind = ext == ".C" ? 0 : (ext == ".ASM" || ext == ".AS") ? 1 : ext == ".CD" ? 3 : -1;
    if (kind >= 0) {
        m_bBuildReady = 0;
        if (kind == 0) AppendOutputText("Compiling...");
        if (kind == 1) AppendOutputText("Assembling...");
        // A failed compile ends without a summary line, unlike a failed build of the project.
        if (!m_pBuilder->Build(kind, 0, path)) {
            DeleteBuilder();
            return;
        }
    }
    FinishCompile(file);
}

void CMainFrame::OnBuildBuild() {
    wait_.m_bWaitBuildScript = 1;
    UpdateCommandUi();
    // The flag is taken and cleared before the build, so a request for a rebuild that arrives
    // while it runs is kept for the next one.
    int rebuild = m_bRebuildNeeded;
    m_bRebuildNeeded = 0;
    BuildProject(rebuild);
    wait_.m_bWaitBuildScript = 0;
    UpdateCommandUi();
}

void CMainFrame::OnBuildRebuildAll() {
    wait_.m_bWaitBuildScript = 1;
    UpdateCommandUi();
    BuildProject(1);
    wait_.m_bWaitBuildScript = 0;
    UpdateCommandUi();
}

void CMainFrame::OnBuildClear() {
    GREPPER_CancelSearching();
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault || !LoadBuildChip()) return;
    if (!CreateBuilder()) {
        AppendOutputText("Unable to create the builder!");
        return;
    }
    buildOutput_->Clear();
    m_pBuilder->Clean(true);
    AppendOutputText(plat::FormatMessageText("Deleting intermediate files and output files for project '%1!s!'.",
                                             {p->m_sProjectName}));
    DeleteBuilder();
}

// Refuses as early as it can: chip, compiler, option file and inputs are checked before anything
// is saved from the editors or cleaned. Only then is the builder made and run, under the lock of
// the output folder. With rebuild set, the old output is deleted first.
void CMainFrame::BuildProject(int rebuild) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    GREPPER_CancelSearching();
    state_.m_bDebugMode = 0;
    if (!LoadBuildChip()) return;
    // A refusal: told in a message box where it says so, and after "Error:" in a fresh output pane.
    auto refuse = [this](const build::BuildRefusal& r) {
        if (r.tellUser) IdeMessageBox(this, r.reason, plat::MB_OK | plat::MB_ICONINFORMATION);
        buildOutput_->Clear();
        AppendOutputError(r.reason);
    };
    if (!CheckTridentCompiler(true)) return;
    // The tool-chain chip list is read only for a project with C sources: an assembly project
    // builds without it.
    const bool cDisabled =
        build::SummarizeSources(*p).hasC && ToolChainChips().IsCDisabled(p->m_sTargetChip) != 0;
    if (build::BuildRefusal r = build::CheckToolChain(*p, chip_, cDisabled)) {
        refuse(r);
        return;
    }
    std::string optionFile = build::ExistingCase(p->GetProjectFilePath("OPT"));
    const bool silent = IsCommandLineMode() && CommandLine().m_bSilent;
    // The option file is the user's: one that is there but damaged stops the build and stays as
    // it is, and a silent build opens no option dialog, it stops.
    std::optional<std::string> options = plat::ReadFileBytes(optionFile);
    if (options && !OptionFileIntact(*options)) {
        refuse({plat::FormatMessageText("Invalid OPT format! ('%1!s!')", {optionFile})});
        return;
    }
    // Outside a silent build a missing file goes on to the version check below, which reports it
    // and takes its version as 0.
    if (!options && silent) {
        refuse({plat::FormatMessageText("Unable to open '%1!s!'", {optionFile})});
        return;
    }
    if (ReadOptionFileVersion(optionFile) != chip_.m_wCfgVersion) {
        std::string suffix = OwnBrand() ? std::string("CFG") : Brand().m_strCfgSuffix;
        std::string text = "MCU information (." + suffix + ") updated.\nPlease Review the mask option setting.";
        if (silent) {
            // The line break becomes a space, so that the refusal stays one line in the output.
            refuse({text.replace(text.find('\n'), 1, " ")});
            return;
        }
        IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION);
        services_.options->OnConfigurationOptions();
        wait_.m_bWaitBuildScript = 1;
        // The EEPROM data file is held against the chip's size only here, after the chip
        // description has proved to be of another version than the options.
        CheckEepromDataFile();
    }
    // Saved before the chip name is read back from this file further down; the check there has to
    // see the current options.
    services_.options->SaveProjectOptions();
    if (build::BuildRefusal r = build::CheckBuildInputs(*p, m_nIceBoardType)) {
        if (build::SummarizeSources(*p).buildable) m_bBuildReady = 0;  // the ICE was refused
        refuse(r);
        return;
    }
    // The LCD simulator lets go of the target while the program is built and downloaded again.
    StopLcdSimulator();
    if (Editor().saveBeforeRunning == 1) {
        // If the sources are not all saved, the build stops here, before the marks and the output
        // pane are cleared.
        if (!sources_->SaveAll(true)) return;
        SaveOpenDataEditor(this);
    }
    sources_->ClearSourceMarks();
    // The line a jump came from is marked in no output pane once a build starts.
    if (OutputPane* found = find_->FindOutput()) found->MarkLine(-1);
    buildOutput_->Clear();
    std::string chipName;
    if (!ReadOptionFileChipName(optionFile, &chipName)) {
        AppendOutputText(build::FormatBuildErrorText(1001, optionFile));
        return;
    }
    // The options must belong to the project's chip, whatever the case of the letters; those of
    // another chip end the build with error 1005.
    if (!plat::IEquals(chipName, p->m_sTargetChip)) {
        AppendOutputText(build::FormatBuildErrorText(1005));
        return;
    }
    if (!CreateBuilder()) {
        refuse({"Unable to create the builder!"});
        return;
    }
    // Called after the last refusal: from here the function runs to its end, so onBuildFinished
    // follows each start.
    if (onBuildStarting) onBuildStarting();
    m_bBuildReady = 0;
    std::string outDir = p->m_sOutputDir;
    // In the project folder "/w/demo" the output folder "out" becomes "/w/demo/out", and an empty
    // one is the project folder itself.
    if (!IsAbsolutePath(outDir)) outDir = p->m_sProjectDirectory + (outDir.empty() ? "" : "/" + outDir);
    MakeDirectoryTree(outDir);
    // Builds into one folder take turns, in this and in other processes: two projects of a
    // folder share the objects and listings of their common sources. Without a runtime folder for
    // the lock the build goes on alone, as it always did.
    plat::NamedMutex folderLock(BuildFolderLockName(outDir));
    // The first try does not wait, so the message appears only when another build really holds the
    // folder. After that the wait goes in steps of 100 ms with events handled in between, which
    // keeps the window alive.
    plat::NamedMutex::Wait w = folderLock.Lock(0);
    if (w == plat::NamedMutex::Wait::Timeout) {
        AppendOutputText(plat::FormatMessageText("Waiting for another build in '%1!s!'...", {outDir}));
        while ((w = folderLock.Lock(100)) == plat::NamedMutex::Wait::Timeout)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Done under the lock, since it deletes files that another build into this folder may be
    // using.
    if (rebuild) m_pBuilder->Clean(true);
    // Kind 2 is the whole project and needs no path; OnBuildCompile passes the other kinds with
    // the path of one file.
    int ok = m_pBuilder->Build(2, rebuild, {});
    // Released only if it was acquired, as the build also runs when the lock could not be had.
    // Letting go before the summary spares a waiting build that time.
    if (w == plat::NamedMutex::Wait::Acquired) folderLock.Unlock();
    if (ok && !IsCommandLineMode()) {
        m_bProjectChanged = 0;
        m_bBuildSucceeded = 1;
        m_bBuildReady = 1;
        m_dwToolDeadline = TickCount() + 40000;
    }
    // A command-line build reports false here even when it succeeded, and sets none of the success
    // flags above, so what follows a good build in the IDE is not started for it.
    if (onBuildFinished) onBuildFinished(ok && !IsCommandLineMode());
    FinishBuild();
}

// ---------------------------------------------------------------- source windows

} // namespace shellapp
