#include "toolsfeature/companions.h"

#include <QDockWidget>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "machine/icerecords.h"
#include "project/project.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/commands.h"
#include "shellapp/language.h"
#include "shellapp/outputpane.h"
#include "shellapp/runandwait.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

constexpr uint32_t kToolsDiagnose = 32819, kToolsLcdSimulator = 32825, kToolsLibraryManager = 32822, kToolsPeripherals = 32826,
                   kToolsVmfWriter = 38182, kToolsSnippetgen = 38345;
constexpr uint32_t kUnableToExecute = 38033;
constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

// The program along QXBIN; told to the user in the system's words when it is not there.
std::optional<std::string> FindCompanion(QWidget* window, const std::string& name) {
    std::string found = build::SearchAlongQxbin(name);
    if (found.empty()) {
        IdeMessageBoxId(IDS_CANNOT_FIND, window, kInfo, {name});
        return std::nullopt;
    }
    return found;
}

void ReportNotStarted(QWidget* window, const std::string& name) {
    IdeMessageBoxId(kUnableToExecute, window, kInfo, {name});
}

// A self-test has let go of the emulator. It opened the emulator itself, so the session's own
// connection may be gone: the monitor looks at once, before the user's next command would find it
// lost (a download refused), and a second look makes it again as a later tick would.
void AfterSelfTest(const idecore::FrameServices& s) {
    s.tools->SetMonitorBusy(false);
    if (s.target->HasDebugSession() && !s.target->PollTarget()) s.target->PollTarget();
}

// Whether this session started the LCD simulator: it shows this session's target, so it closes
// with the session.
bool& LcdSimulatorStarted() {
    static bool started = false;
    return started;
}

// The peripheral manager, once a command has loaded it; it stays loaded.
plat::Module& PeripheralHub() {
    static plat::Module hub;
    return hub;
}

// One LCD mask rule: when the option byte's condition holds, the row byte loses the bits.
struct LcdMask {
    int optionByte;
    uint8_t testMask;
    bool whenSet;  // the condition: the tested bits set (else clear)
    int rowByte;
    uint8_t clearBits;
};

const std::vector<LcdMask>* MasksOf(const std::string& chip) {
    static const std::vector<LcdMask> k4031 = {
        {19, 0x80, true, 2, 0x01}, {19, 0x40, true, 1, 0x80}, {19, 0x20, true, 1, 0x40},
        {19, 0x10, true, 1, 0x20}, {23, 0x01, true, 2, 0x02}, {23, 0x02, true, 2, 0x0C},
    };
    static const std::vector<LcdMask> k4052 = {
        {19, 0x80, true, 4, 0x10}, {19, 0x40, true, 4, 0x08}, {19, 0x20, true, 4, 0x04},
        {19, 0x10, true, 4, 0x02}, {23, 0x01, true, 4, 0x20}, {23, 0x02, true, 4, 0xC0},
    };
    static const std::vector<LcdMask> k4093 = [] {
        std::vector<LcdMask> m;
        for (int k = 0; k < 6; ++k) m.push_back({31, uint8_t(1 << k), false, 7, uint8_t(1 << k)});
        for (int k = 0; k < 8; ++k) m.push_back({33, uint8_t(1 << k), false, 6, uint8_t(1 << k)});
        for (int k = 0; k < 8; ++k) m.push_back({35, uint8_t(1 << k), false, 5, uint8_t(1 << k)});
        return m;
    }();
    if (plat::IEquals(chip, "QXK4031")) return &k4031;
    if (plat::IEquals(chip, "QXK4052")) return &k4052;
    if (plat::IEquals(chip, "QXK4093")) return &k4093;
    return nullptr;
}

// Where the walk of the option file's records meets the type-0x50 record; nullopt when it meets
// another type or the end first.
std::optional<size_t> FindOptionRecord(const std::string& file) {
    size_t at = 0;
    while (at < file.size()) {
        const uint8_t type = static_cast<uint8_t>(file[at]);
        if (type == 0x50) return at;
        if (type != 0x48 && type != 0x60 && type != 0x88 && type != 0x8A) return std::nullopt;
        if (at + 3 > file.size()) return std::nullopt;
        const uint16_t length = plat::GetU16LE(reinterpret_cast<const unsigned char*>(file.data() + at + 1));
        at += 3 + size_t(length);
    }
    return std::nullopt;
}

} // namespace

LcdSegmentBlock MakeLcdSegmentBlock(const std::string& targetChip, const std::string* optionFile) {
    LcdSegmentBlock block;
    block.fill(0xFF);
    if (!optionFile || !plat::IEquals(std::string_view(targetChip).substr(0, 5), "QXK40")) return block;
    const std::optional<size_t> record = FindOptionRecord(*optionFile);
    const std::vector<LcdMask>* masks = MasksOf(targetChip);
    if (!record || !masks) return block;
    auto optionByte = [&](int n) -> std::optional<uint8_t> {
        const size_t at = *record + size_t(n);
        if (at >= optionFile->size()) return std::nullopt;
        return static_cast<uint8_t>((*optionFile)[at]);
    };
    // A record too short for the model's bytes leaves every segment on.
    for (const LcdMask& m : *masks)
        if (!optionByte(m.optionByte)) return block;
    auto clear = [&](int rowByte, uint8_t bits) {
        for (int row = 0; row < 64; ++row) block[size_t(row * 16 + rowByte)] &= static_cast<uint8_t>(~bits);
    };
    for (const LcdMask& m : *masks) {
        const uint8_t v = *optionByte(m.optionByte);
        if (((v & m.testMask) != 0) == m.whenSet) clear(m.rowByte, m.clearBits);
    }
    if (plat::IEquals(targetChip, "QXK4093") && (*optionByte(31) & 0xC0) != 0x40) clear(7, 0xC0);
    return block;
}

std::string LcdMapFileBytes(const LcdSegmentBlock& block, const std::string& chip, uint16_t lcdValue,
                            uint16_t firstAddress, uint16_t lastAddress) {
    std::string out(block.begin(), block.end());
    plat::AppendU32LE(out, static_cast<uint32_t>(chip.size()));
    out += chip;
    plat::AppendU16LE(out, lcdValue);
    plat::AppendU16LE(out, firstAddress);
    plat::AppendU16LE(out, lastAddress);
    return out;
}

std::string LcdSimulatorArguments(int32_t execMode, bool lcdFileExists, const std::string& chip,
                                  const std::string& lcdPath) {
    std::string args = plat::StrPrintf(" %d ", int(execMode));
    if (lcdFileExists) args += chip + " " + lcdPath;
    return args;
}

std::string VmfWriterParameter(const std::string& codPath, const std::string& optPath, const std::string& tskPath) {
    if (!plat::FileExists(codPath)) return {};
    if (build::IsFileNewerThan(codPath, optPath) && build::IsFileNewerThan(codPath, tskPath)) return codPath;
    return {};
}

// ---------------------------------------------------------------- the commands

namespace {

void OnToolsLcdSimulator(const idecore::FrameServices& s) {
    QWidget* frame = s.window->Window();
    project::CQXIdeProject* p = s.projects->CurrentProject();
    if (!p) return;
    const chipinfo::CChipInfo& chip = s.buildState->BuildChip();
    // An open RAM monitor gives the LCD its share of the mirror, or refuses when it watches there.
    bool reserved = false;
    std::string refusal;
    if (!s.target->ReserveMonitorLcdRange(&reserved, &refusal)) {
        IdeMessageBox(frame, refusal, kInfo);
        return;
    }
    // A simulator that does not start never tells its end: the share comes back at once.
    struct Unreserve {
        idecore::TargetService* target;
        bool armed;
        ~Unreserve() {
            if (armed) target->ReleaseMonitorLcdRange();
        }
    } unreserve{s.target, reserved};
    // The panel file is the project's name with .LCD, in whatever case the user saved it.
    const std::string lcdPath = build::ExistingCase(p->GetOutputFilePath("LCD"));
    const std::string program = "panelsim.EXE";
    const std::optional<std::string> found = FindCompanion(frame, program);
    if (!found) return;
    std::optional<std::string> options;
    if (plat::IEquals(std::string_view(p->m_sTargetChip).substr(0, 5), "QXK40"))
        options = plat::ReadFileBytes(p->GetProjectFilePath("OPT"));
    const LcdSegmentBlock block = MakeLcdSegmentBlock(p->m_sTargetChip, options ? &*options : nullptr);
    uint16_t bank = 0, first = 0, last = 0;
    chip.FindFlaggedRamRange(&bank, &first, &last);
    const std::string map = LcdMapFileBytes(block, p->m_sTargetChip, chip.m_wLcdParam,
                                            static_cast<uint16_t>(bank * 256 + first),
                                            static_cast<uint16_t>(bank * 256 + last));
    const std::string mapPath =
        plat::JoinPath(s.session->Stores().appDataFolder, plat::ReplaceExtension(program, ".MAP"));
    if (!plat::WriteFileAtomic(mapPath, map)) {
        IdeMessageBoxId(IDS_UNABLE_TO_CREATE, frame, kInfo, {mapPath});
        return;
    }
    const std::string args = LcdSimulatorArguments(s.frame->State().m_nExecMode, plat::FileExists(lcdPath),
                                                   p->m_sTargetChip, lcdPath);
    if (!plat::StartDetached(plat::CommandTextArgv(*found, args))) {
        ReportNotStarted(frame, program);
        return;
    }
    unreserve.armed = false;
    LcdSimulatorStarted() = true;
}

void OnToolsLibraryManager(QWidget* frame) {
    const std::string program = "archivist.EXE";
    const std::optional<std::string> found = FindCompanion(frame, program);
    if (found && !plat::StartDetached({*found})) ReportNotStarted(frame, program);
}

void OnToolsPeripherals(QWidget* frame) {
    const std::string library = "periphhub.DLL";
    // An open manager is shown normally, before anything is looked for.
    if (plat::FindOwnChannelWindow("VPMCLASS") && PeripheralHub().loaded()) {
        if (auto create = PeripheralHub().Symbol<int (*)()>("CreateDAV")) {
            create();
            return;
        }
    }
    // A library's own name is looked up as this system names its shared libraries.
    const std::string found = build::SearchAlongQxbin(plat::ModuleFileName(library));
    if (found.empty()) {
        IdeMessageBoxId(IDS_CANNOT_FIND, frame, kInfo, {library});
        return;
    }
    // The manager reads its list of device plug-ins from the current folder.
    std::error_code ignored;
    std::filesystem::current_path(plat::SelfExeDir(), ignored);
    plat::Module& hub = PeripheralHub();
    if (!hub.loaded()) {
        plat::LoadOptions from;
        from.ownDir = plat::DirOf(found);
        if (!hub.Load(library, from)) {
            IdeMessageBoxId(IDS_UNABLE_TO_LOAD, frame, kInfo, {found});
            return;
        }
    }
    // A manager that is open already comes forward.
    auto create = hub.Symbol<int (*)()>("CreateDAV");
    if (!create) {
        IdeMessageBoxId(38063, frame, kInfo, {"CreateDAV", library});
        return;
    }
    create();
}

void OnToolsVmfWriter(const idecore::FrameServices& s) {
    QWidget* frame = s.window->Window();
    project::CQXIdeProject* p = s.projects->CurrentProject();
    if (!p) return;
    const std::string program = "QX-VMF-Writer-02.exe";
    const std::optional<std::string> found = FindCompanion(frame, program);
    if (!found) return;
    const std::string parameter =
        VmfWriterParameter(p->GetOutputFilePath("COD"),
                           p->GetProjectFilePath("OPT"),
                           p->GetOutputFilePath("TSK"));
    std::vector<std::string> argv = {*found};
    if (!parameter.empty()) argv.push_back(parameter);
    plat::StartDetached(argv);
}

void OnToolsSnippetgen(const idecore::FrameServices& s) {
    QWidget* frame = s.window->Window();
    project::CQXIdeProject* p = s.projects->CurrentProject();
    if (!p) return;
    const std::string program = "snippetgen.exe";
    const std::optional<std::string> found = FindCompanion(frame, program);
    if (!found) return;
    const std::vector<std::string> argv = {*found, "/outdir=" + p->m_sOutputDir,
                                           plat::StrPrintf("/lang=%d", int(GetUiCodePage(Languages().m_nUiLanguage))),
                                           "/mcu=" + s.buildState->BuildChip().m_sMcuName};
    if (!plat::StartDetached(argv)) ReportNotStarted(frame, program);
}

// The self-test program of the connection kind for the chip: the USB ICE's runs on while the IDE
// waits with its window disabled; the classic ICE's through RunAndWait. The monitor leaves the
// hardware alone meanwhile.
void RunIceDiagnostics(const idecore::FrameServices& s, int32_t kind, const std::string& chip) {
    QWidget* frame = s.window->Window();
    s.tools->SetMonitorBusy(true);
    const bool usbIce = kind == hw::kKindUsbIce;
    const std::string program = usbIce ? "icecheck.exe" : "icecheck32.EXE";
    const std::string args = usbIce ? plat::StrPrintf(" /MCU=%s", chip.c_str())
                                    : plat::StrPrintf(" /PORT=%d /MCU=%s", int(kind), chip.c_str());
    const std::optional<std::string> found = FindCompanion(frame, program);
    if (!found) {
        s.tools->SetMonitorBusy(false);
        return;
    }
    const std::vector<std::string> argv = plat::CommandTextArgv(*found, args);
    if (!usbIce) {
        RunAndWait(frame, argv);
        AfterSelfTest(s);
        return;
    }
    auto child = std::make_shared<plat::Process>();
    if (!child->Start(argv)) {
        s.tools->SetMonitorBusy(false);
        ReportNotStarted(frame, program);
        return;
    }
    frame->setEnabled(false);
    auto* wait = new QTimer(frame);
    QObject::connect(wait, &QTimer::timeout, frame, [s, frame, child, wait] {
        while (child->ReadSome(plat::Process::kMaxRead, 0).status == plat::ReadStatus::Data) {
        }
        if (child->running()) return;
        wait->stop();
        wait->deleteLater();
        AfterSelfTest(s);
        BackToWindow(frame);
    });
    wait->start(50);
}

void OnToolsDiagnose(const idecore::FrameServices& services) {
    idecore::TargetService& target = *services.target;
    if (!target.HasDebugSession()) return;
    const idecore::FrameState s = services.frame->State();
    if (s.m_nConnectKind == 3 && s.m_nExecMode == 1) {
        if (const std::optional<std::string> name = target.OpenSessionAdapter(6000))
            target.TargetMessage(85, kInfo, *name);
        else
            target.TargetMessage(38062, kInfo);
        return;
    }
    target.HandOverTarget();
    // The marks of the messages go too; the breakpoints' stay, they are the user's.
    services.documents->ClearSourceMarks();
    services.find->ClearFoundMark();
    if (QDockWidget* dock = services.frame->Pane(cmd::kPaneOutput))
        if (auto* output = dynamic_cast<OutputPane*>(dock->widget())) output->MarkLine(-1);
    project::CQXIdeProject* p = services.projects->CurrentProject();
    RunIceDiagnostics(services, s.m_nConnectKind, p ? p->m_sTargetChip : std::string());
    services.buildState->InvalidateBuild();
    target.PublishDebugState();
}

} // namespace

void RegisterToolsPrograms(idecore::CommandRegistry& r, const idecore::FrameServices* f) {
    if (f && f->window)
        r.AddCloseStep(idecore::closing::kDebugConsole, [] {
            if (!LcdSimulatorStarted()) return;
            if (plat::Hwnd panel = plat::FindChannelWindow("panelsim", ""))
                plat::PostChannelMessage(panel, plat::WM_CLOSE, 0, 0);
        });
    r.Add({.id = kToolsDiagnose, .menu = "&Tools", .weight = 101, .text = "&Diagnose",
           .handler = [f] { OnToolsDiagnose(*f); },
           .rule = [](const idecore::FrameState& s) {
               return std::optional(idecore::Enabled(s.m_nConnectKind != 3 && s.m_nConnectKind != 5));
           }});
    r.Add({.id = kToolsLcdSimulator, .menu = "&Tools", .weight = 103, .text = "LCD &Simulator",
           .handler = [f] { OnToolsLcdSimulator(*f); },
           .rule = [f](const idecore::FrameState&) -> std::optional<idecore::CommandUi> {
               if (!f) return std::nullopt;
               const chipinfo::CChipInfo& chip = f->buildState->BuildChip();
               return std::optional(
                   idecore::Enabled(chip.m_bHasLcd && !chip.m_sMcuName.empty() && !chip.m_bNoRamMonitor));
           }});
    r.Add({.id = kToolsLibraryManager, .menu = "&Tools", .weight = 104, .text = "&Library Manager",
           .handler = [f] { OnToolsLibraryManager(f->window->Window()); }});
    // The manager is opened by the user, so it gets a menu entry of its own beside the LCD simulator.
    r.Add({.id = kToolsPeripherals, .menu = "&Tools", .weight = 103, .text = "&Virtual Peripherals",
           .handler = [f] { OnToolsPeripherals(f->window->Window()); },
           .rule = [](const idecore::FrameState& s) { return std::optional(idecore::Enabled(s.m_nExecMode == 0)); }});
    // The voice programming file's writer is the user's to start too: a menu entry beside the
    // manager, enabled for a chip with voice.
    r.Add({.id = kToolsVmfWriter, .menu = "&Tools", .weight = 103, .text = "V&MF Writer",
           .handler = [f] { OnToolsVmfWriter(*f); },
           .rule = [f](const idecore::FrameState&) -> std::optional<idecore::CommandUi> {
               if (!f) return std::nullopt;
               return std::optional(idecore::Enabled(f->buildState->BuildChip().m_bHasVoice != 0));
           }});
    r.Add({.id = kToolsSnippetgen, .menu = "&Tools", .weight = 106, .text = "V3 snippetgen",
           .handler = [f] { OnToolsSnippetgen(*f); },
           .rule = [](const idecore::FrameState& s) { return std::optional(idecore::Enabled(!s.projectIsPlaceholder)); }});
}

} // namespace shellapp
