// The configuration option commands: the option editor (fusecfg) for the project's option file,
// the import of another option file, the option table viewer (fusesheet), the conversion of the
// option file when the project's chip changes (fuseport), and the options saved before a build.
#include "options/optioncommands.h"

#include <QFileDialog>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "builddriver/builder.h"
#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_MCU_MISMATCHED = 9;
constexpr uint32_t IDS_OPTIONS_LOST = 17;
constexpr uint32_t IDS_SIMULATION_OPTIONS = 80;
constexpr uint32_t IDS_GET_FUNCTION = 38063;
constexpr uint32_t IDS_BUILD_BEFORE_PRINT = 38105;

// A short read counts as failure. Zero bytes succeed without touching the pointer, which a record
// of length 1 relies on: its payload is empty and data() may then be null.
bool ReadExact(std::FILE* f, void* to, size_t n) { return n == 0 || std::fread(to, 1, n, f) == n; }

// The modification time in nanoseconds; nullopt when the file is missing.
std::optional<int64_t> WriteTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Nanoseconds keep files written within the same second distinguishable: 5 s and 20 ns becomes
    // 5000000020. The cast comes before the multiplication so that it is done in 64 bits.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The project's option file, found without regard to case; the name it gets when it is new.
std::string OptionFileOf(const project::CQXIdeProject& p) { return build::ExistingCase(p.GetProjectFilePath("OPT")); }

// A tool-folder module for one command, its failure told: a missing one by name, another by the
// loader's own words.
bool LoadOptionModule(plat::Module& m, const char* file, QWidget* owner) {
    if (m.Load(file)) return true;
    if (m.error().kind == plat::ModuleFailure::NotFound)
        IdeMessageBoxId(IDS_CANNOT_FIND, owner, plat::MB_OK | plat::MB_ICONINFORMATION, {file});
    else
        IdeMessageBox(owner, m.error().text(), plat::MB_OK | plat::MB_ICONINFORMATION);
    return false;
}

// The size of the partial-lock area of the project's library for its chip, in words; 0 when none.
int PartialLockWords(const project::CQXIdeProject& p) {
    uint16_t first = 0, last = 0;
    // Both ends belong to the area, so 0x100 to 0x1FF is 256 words. The subtraction is done in
    // int, so even 0 to 0xFFFF gives 65536 without wrapping. A failed lookup and a reversed range
    // both count as no area.
    if (!build::GetPartialLockMemInfo(p.Host().ToolsFolder(), p.m_sTargetChip, p.m_strPartialLockLib, &first, &last) || last < first) return 0;
    return last - first + 1;
}

QWidget* WindowOf(const idecore::FrameServices* services) {
    return services->window ? services->window->Window() : nullptr;
}

// The current project when it is a real one.
project::CQXIdeProject* RealProject(const idecore::FrameServices* services) {
    // The commands below call this first and return without a message on null, so a missing
    // projects service, no open project and the placeholder project all end the same way.
    project::CQXIdeProject* p = services->projects ? services->projects->CurrentProject() : nullptr;
    return p && !p->m_bDefault ? p : nullptr;
}

} // namespace

// A record is a type byte, a 16-bit length with its low byte first, the payload and a checksum
// byte. The length counts payload and checksum together: 88 05 00 announces four payload bytes and
// one checksum. The checksum is handed on without being compared.
OptionRecord ReadOptionRecord(std::FILE* f) {
    OptionRecord r;
    uint8_t head[3];
    // The result is filled in only after every read has succeeded, so any early return leaves type
    // 255. End of file and a truncated record therefore look alike to the caller.
    if (!ReadExact(f, head, 3)) return r;
    uint16_t length = static_cast<uint16_t>(head[1] | head[2] << 8);
    // A zero length leaves no room for the checksum, and length - 1u would wrap round to a huge
    // payload size.
    if (length == 0) return r;
    std::vector<uint8_t> payload(length - 1u);
    uint8_t sum = 0;
    if (!ReadExact(f, payload.data(), payload.size()) || !ReadExact(f, &sum, 1)) return r;
    r.type = head[0];
    r.payload = std::move(payload);
    r.checksum = sum;
    return r;
}

std::string GetOptionFileChipName(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string name;
    OptionRecord head = ReadOptionRecord(f);
    // The file must open with a type 0x48 record whose payload bytes 1 to 7 spell the signature,
    // in either case. Otherwise the loop is skipped and the name stays empty.
    bool header = head.type == 0x48 && head.payload.size() >= 8 &&
                  plat::IEquals(std::string(head.payload.begin() + 1, head.payload.begin() + 8), "QCONFIG");
    while (header) {
        OptionRecord r = ReadOptionRecord(f);
        // Type 255 ends the search at the end of the file or at a broken record, and so guarantees
        // that the loop stops. A 0x8A record ends it as well, even if more records follow.
        if (r.type == 255 || r.type == 0x8A) break;
        // The name is in a 0x88 record whose second payload byte is 1. The size check makes sure
        // that there is at least one byte after the three that precede the name.
        if (r.type != 0x88 || r.payload.size() < 4 || r.payload[1] != 1) continue;
        // The name runs from payload byte 3 to the first byte with its high bit set, or to the end
        // of the payload: 00 01 00 41 42 80 gives "AB". The first record that qualifies settles
        // the answer.
        for (size_t i = 3; i < r.payload.size() && !(r.payload[i] & 0x80); ++i) name += static_cast<char>(r.payload[i]);
        break;
    }
    std::fclose(f);
    return name;
}

bool OptionChipMatches(const std::string& fileChip, const std::string& projectChip) {
    size_t slash = projectChip.find('/');
    if (slash == std::string::npos) return plat::IEquals(fileChip, projectChip);
    // Only the first slash splits the name, so a project chip "X1/X2" accepts a file made for x1
    // or for x2.
    return plat::IEquals(fileChip, projectChip.substr(0, slash)) || plat::IEquals(fileChip, projectChip.substr(slash + 1));
}

// The order of the tests decides: a brand extension wins over the chip, and a nonzero
// m_nFlashValue2 wins over m_bOtpOnly. With m_nFlashValue2 0 and m_bOtpOnly set, m_nEepromKind 0
// gives "MTP" and 1 gives "OTP".
std::string ViewerProgramKind(const chipinfo::CChipInfo& chip, const std::string& brandExtension) {
    if (!brandExtension.empty()) return brandExtension;
    if (chip.m_nFlashValue2 != 0) return "PND";
    if (chip.m_bOtpOnly) return chip.m_nEepromKind == 0 ? "MTP" : "OTP";
    return "COD";
}

bool ViewerNeedsBuild(const std::string& optionFile, const std::string& programFile, const std::string& taskFile) {
    auto options = WriteTime(optionFile);
    if (!options) return false;
    for (const std::string& f : {programFile, taskFile}) {
        auto t = WriteTime(f);
        // Equal times count as up to date. With options at 100, a program at 100 passes, but a
        // task file at 99 or a missing one asks for a build.
        if (!t || *t < *options) return true;
    }
    return false;
}

// ---------------------------------------------------------------- the commands

void OptionCommands::OnConfigurationOptions() {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return;
    QWidget* window = WindowOf(services_);
    plat::Module editor;
    if (!LoadOptionModule(editor, "fusecfg.DLL", window)) return;
    auto micfig = editor.Symbol<MicFigFn>("MicFig");
    if (!micfig) {
        IdeMessageBox(window, editor.error().text(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // A warning only: the editor still opens.
    if (services_->frame->State().m_nExecMode == 0) IdeMessageBoxId(IDS_SIMULATION_OPTIONS, window, plat::MB_OK);
    // The editor has to know the partial-lock area before MicFig runs. An editor without
    // SetPartialInfo is still used, just without that information.
    if (p->m_bPartialLock)
        if (auto partial = editor.Symbol<SetPartialInfoFn>("SetPartialInfo")) partial(1, PartialLockWords(*p));
    std::string option = OptionFileOf(*p);
    // Taken before the editor runs, as the comparison after it needs the old time; it is empty
    // when the project has no option file yet.
    std::optional<int64_t> before = WriteTime(option);
    idecore::ToolStateService* tools = services_->tools;
    // Both states are set around the editor's call and cleared in reverse order once it returns,
    // so no return may be added between here and the clearing.
    tools->SetToolWindowOpen(true);
    tools->SetMonitorBusy(true);
    // The answer is not used: a target that is absent or silent does not keep the editor from
    // opening.
    if (hw::CMachine* target = services_->target->Target()) target->IsIceAlive();
    micfig(services_->frame->ChannelWindow(), p->m_sTargetChip.c_str(), option.c_str(), services_->target->IceBoardType());
    tools->SetMonitorBusy(false);
    tools->SetToolWindowOpen(false);
    // Options that changed need a new build before the next debug run.
    std::optional<int64_t> after = WriteTime(option);
    // A file the editor has just created counts as a change; an unchanged time, or no file at all,
    // leaves the build valid.
    if (after && (!before || *after > *before)) services_->buildState->InvalidateBuild();
    services_->frame->UpdateCommandUi();
}

bool OptionCommands::ImportConfigurationOptions(const std::string& path) {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return false;
    QWidget* window = WindowOf(services_);
    std::string chip = GetOptionFileChipName(path);
    if (chip.empty()) return false;
    if (!OptionChipMatches(chip, p->m_sTargetChip)) {
        IdeMessageBoxId(IDS_MCU_MISMATCHED, window, plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    // The question comes after the chip check and before anything is written, so a mismatch or any
    // answer but Yes leaves the project's options as they were.
    if (IdeMessageBoxId(IDS_OPTIONS_LOST, window, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return false;
    auto bytes = plat::ReadFileBytes(path);
    std::string to = OptionFileOf(*p);
    if (!bytes || !plat::WriteFileAtomic(to, *bytes)) {
        IdeMessageBoxId(IDS_UNABLE_TO_CREATE, window, plat::MB_OK | plat::MB_ICONINFORMATION, {to});
        return false;
    }
    // From here the result is true whether or not the editor opens, because the option file has
    // already been replaced.
    OnConfigurationOptions();
    return true;
}

void OptionCommands::OnImportConfigurationOptions() {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return;
    QString file = QFileDialog::getOpenFileName(WindowOf(services_), {}, QString::fromStdString(p->m_sProjectDirectory),
                                                "*.opt");
    if (!file.isEmpty()) ImportConfigurationOptions(file.toStdString());
}

void OptionCommands::OnOptionTableViewer() {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return;
    const chipinfo::CChipInfo* chip = services_->buildState->BuildChipRecord();
    if (!chip) return;
    QWidget* window = WindowOf(services_);
    // The brand's suffix is passed only when the brand is not the own one; an empty suffix leaves
    // the choice to the chip.
    std::string kind = ViewerProgramKind(*chip, OwnBrand() ? std::string() : Brand().m_strXtpSuffix);
    std::string program = build::ExistingCase(p->GetOutputFilePath(kind));
    std::string task = build::ExistingCase(p->GetOutputFilePath("TSK"));
    if (ViewerNeedsBuild(OptionFileOf(*p), program, task)) {
        IdeMessageBoxId(IDS_BUILD_BEFORE_PRINT, window, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    std::string viewer = build::SearchAlongQxbin("fusesheet.EXE");
    if (viewer.empty()) {
        IdeMessageBoxId(IDS_CANNOT_FIND, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"fusesheet.EXE"});
        return;
    }
    // The viewer runs on by itself, so only a failure to start it can be told here.
    if (!plat::StartDetached({viewer, program}))
        IdeMessageBoxId(IDS_UNABLE_TO_EXECUTE, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"fusesheet.EXE"});
}

bool OptionCommands::ConvertProjectOptions(const std::string& oldChip) {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return false;
    QWidget* window = WindowOf(services_);
    std::string option = OptionFileOf(*p);
    plat::Module converter;
    if (!converter.Load("fuseport.DLL")) {
        if (converter.error().kind == plat::ModuleFailure::NotFound) {
            // The next Configuration Options starts from the new chip's defaults.
            build::DeleteFileForce(option);
            return true;
        }
        // A converter that is present but cannot be loaded leaves the option file alone and
        // reports failure, unlike a missing one, which counts as success.
        IdeMessageBoxId(IDS_UNABLE_TO_LOAD, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"fuseport.DLL"});
        return false;
    }
    auto convert = converter.Symbol<FuseportFn>("Fuseport");
    if (!convert) {
        IdeMessageBoxId(IDS_GET_FUNCTION, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"Fuseport", "fuseport.DLL"});
        build::DeleteFileForce(option);
        return false;
    }
    // A negative result means the file was not converted. It is deleted so that options of the old
    // chip do not stay with the new one, and the change of chip still counts as done.
    if (convert(option.c_str(), oldChip.c_str(), p->m_sTargetChip.c_str()) < 0) build::DeleteFileForce(option);
    return true;
}

void OptionCommands::SaveProjectOptions() {
    project::CQXIdeProject* p = RealProject(services_);
    if (!p) return;
    QWidget* window = WindowOf(services_);
    plat::Module editor;
    if (!editor.Load("fusecfg.DLL")) {
        uint32_t id = editor.error().kind == plat::ModuleFailure::NotFound ? IDS_CANNOT_FIND : IDS_UNABLE_TO_LOAD;
        IdeMessageBoxId(id, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"fusecfg.DLL"});
        return;
    }
    auto save = editor.Symbol<SaveOptionFn>("SaveOption");
    if (!save) {
        IdeMessageBoxId(IDS_UNABLE_TO_EXECUTE, window, plat::MB_OK | plat::MB_ICONINFORMATION, {"fusecfg.DLL"});
        return;
    }
    std::string chip = p->m_sTargetChip;
    std::string option = OptionFileOf(*p);
    // Saving the options must not make the file look newer than the program built from it.
    std::error_code ec;
    bool existed = std::filesystem::exists(option, ec);
    struct stat st {};
    // Without the old times there is nothing to restore, so the file is treated as new; the zeroed
    // st would otherwise date it to 1970.
    if (existed && ::stat(option.c_str(), &st) != 0) existed = false;
    if (p->m_bPartialLock)
        if (auto partial = editor.Symbol<SetPartialInfoFn>("SetPartialInfo")) partial(1, PartialLockWords(*p));
    save(chip.c_str(), option.c_str(), services_->target->IceBoardType());
    if (existed) {
        // utimensat takes the access time first, then the modification time. For a program built
        // at 200 from options of 100, a save at 300 would otherwise make ViewerNeedsBuild ask for
        // a build.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, option.c_str(), times, 0);
        ::chmod(option.c_str(), st.st_mode & 07777);
    }
}

// ---------------------------------------------------------------- registration

void RegisterOptionsFeature(idecore::CommandRegistry& r, OptionCommands* o) {
    using namespace cmd;
    using idecore::Enabled;
    using idecore::FrameState;
    // The handlers capture the pointer as it is, so when it is null only the rules may be used and
    // no handler may run.
    r.Add({.id = kConfigurationOptions, .menu = "&Tools", .weight = 5, .text = "&Configuration Options...",
           .handler = [o] { o->OnConfigurationOptions(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(!s.projectIsPlaceholder)); }});
    r.Add({.id = kImportConfigurationOptions, .menu = "&Tools", .weight = 6, .text = "&Import Configuration Options...",
           .handler = [o] { o->OnImportConfigurationOptions(); }, .rule = [](const FrameState& s) {
               // Import is also disabled for a project with a partial lock, while the editor stays
               // available to it.
               return std::optional(Enabled(!s.projectIsPlaceholder && !s.projectPartialLock));
           }});
    r.Add({.id = kOptionTableViewer, .menu = "&Project", .weight = 220, .text = "Option &Table Viewer",
           .handler = [o] { o->OnOptionTableViewer(); }, .rule = [](const FrameState& s) {
               // A connected target that is halted and not auto-stepping does not block the
               // viewer.
               const bool runningOrStepping = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep);
               return std::optional(Enabled(!s.projectIsPlaceholder && !runningOrStepping));
           }});
}

} // namespace shellapp
