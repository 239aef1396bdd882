/*
 * Runs the external voice programs for the current project and chip. The editor command picks its
 * program by whether the chip has a voice record, waits for it, and for such chips brings the
 * project's library list in line with what the program left. The download command checks the
 * program, the connection and the data file in turn, then starts the downloader without waiting.
 * The chip tables both rely on belong to the main window and are refilled on each chip load, while
 * the voice templates are one object for the whole process.
 */
#include "hardware/voicetools.h"

#include <QObject>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <sstream>

#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/runandwait.h"

namespace shellapp {

namespace {

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;
// This is 1,048,576 + 1,024 = 1,049,600 bytes. The comparison is strict, so a file of exactly this
// length still passes.
constexpr uint64_t kQxIceVoiceLimit = 0x100400;
// A library list file holds at least its header before the count of its entries.
constexpr size_t kLibraryListHeader = 128;

// Ties the tables to the window's lifetime: as its child, the holder is deleted with it. The class
// has no Q_OBJECT, so VoiceTablesOf() finds it by object name, which no other direct child of the
// window may use.
class VoiceTablesHolder : public QObject {
public:
    explicit VoiceTablesHolder(QObject* window) : QObject(window) { setObjectName("VoiceChipTables"); }
    VoiceChipTables tables;
};

// The first folder of a ';' list in an environment variable that holds the file (no case).
std::optional<std::string> FindAlong(const char* variable, const std::string& name) {
    // An unset variable counts as an empty list, since a std::string cannot be built from a null
    // pointer.
    const char* list = std::getenv(variable);
    for (const std::string& dir : plat::SplitPathList(list ? list : ""))
        if (auto hit = plat::FindNoCase(plat::ToSlashes(dir), name); hit && plat::FileExists(*hit)) return hit;
    return std::nullopt;
}

// A program named without a folder, as the system looks it up: the IDE's own folder first, then
// the folders of PATH. Not found, the bare name: starting it then fails with the system's reason.
std::string SystemProgramPath(const std::string& name) {
    if (auto hit = plat::FindProgramNoCase(plat::SelfExeDir(), name)) return *hit;
    const char* path = std::getenv("PATH");
    std::string_view list = path ? path : "";
    while (true) {
        // An empty entry stands for the current folder, so "/usr/bin::/opt" is searched as
        // /usr/bin, ".", /opt. An unset PATH gives one empty entry and therefore one look into
        // ".". The last entry has no colon after it, and substr then takes the rest of the list.
        const size_t colon = list.find(':');
        const std::string dir(list.substr(0, colon));
        if (auto hit = plat::FindProgramNoCase(dir.empty() ? "." : dir, name)) return *hit;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return name;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

} // namespace

// The name is compared without case and the first match wins. The pointer leads into the table
// itself, so it must not be kept across LoadVoiceChipTables(), which empties that table.
const shell::VoiceMcuBody* VoiceChipTables::VoiceBody(const std::string& chip) const {
    for (const shell::VoiceMcuBody& b : voice)
        if (plat::IEquals(b.name, chip)) return &b;
    return nullptr;
}

const chipinfo::FMCUBody* VoiceChipTables::FlashBody(const std::string& chip) const {
    return chipinfo::FindMcuRecord(flash.m_arrBodies, chip);
}

// Creates the holder on first use, so callers always get a table, though it stays empty until
// LoadVoiceChipTables() has run. The window must not be null.
VoiceChipTables& VoiceTablesOf(QObject* window) {
    auto* holder = window->findChild<VoiceTablesHolder*>("VoiceChipTables", Qt::FindDirectChildrenOnly);
    if (!holder) holder = new VoiceTablesHolder(window);
    return holder->tables;
}

void LoadVoiceChipTables(QObject* window) {
    VoiceChipTables& t = VoiceTablesOf(window);
    // Both tables are emptied first, so a reload cannot leave rows of the previous read behind.
    t.voice.clear();
    t.flash.m_arrBodies.clear();
    shell::LoadVMCUInfo(t.voice, plat::SelfExeDir());
    chipinfo::LoadFMCUInfoIni(t.flash);
}

shell::CMCUInVocTempl& VoiceTemplates() {
    static shell::CMCUInVocTempl templates;
    return templates;
}

// The type is the fifth word, compared without case: "a b c d spi" is an SPI line, while "a b c
// SPI" has only four words and is not.
bool IsSpiTemplateLine(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    return words.size() >= 5 && plat::IEquals(words[4], "SPI");
}

// One of the three conditions is enough for "DAT"; "VOC" is left for a chip with none of them.
std::string VoiceDataExtension(bool flash, bool voiceRecord, bool spi) { return flash || voiceRecord || spi ? "DAT" : "VOC"; }

// The limit holds only if every condition is met. A file of 0x100401 bytes with board type 0, no
// flash, connection kind 0 and no voice record is too long; with connection kind 2, or a record
// whose values[11] is 1, the same file is accepted.
bool VoiceDataTooLong(uint64_t length, int32_t iceBoardType, bool flash, int32_t connectionKind,
                      const shell::VoiceMcuBody* record) {
    return length > kQxIceVoiceLimit && iceBoardType < 1 && !flash && connectionKind < 2 &&
           (!record || record->values[11] != 1);
}

void OnToolsVoiceRomEditor(const idecore::FrameServices& services) {
    project::CQXIdeProject* p = services.projects->CurrentProject();
    if (!p) return;
    QWidget* window = services.window->Window();
    const chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    if (const shell::VoiceMcuBody* r = VoiceTablesOf(window).VoiceBody(chip.m_sMcuName)) {
        const std::string project = p->GetFilePath();
        // The editor writes the project's name with ".VTP"; an older file may spell it otherwise.
        const std::string vtpName = plat::StemOf(project) + ".VTP";
        const std::string vtpDir = plat::DirOf(project);
        // Looked up anew on each call, because the program may create the file, or write it under
        // another spelling, between the first use and the last. If none exists yet, the result is
        // the path it would have.
        auto vtp = [&] { return plat::FindNoCase(vtpDir, vtpName).value_or(plat::JoinPath(vtpDir, vtpName)); };
        // The libraries the bench lists leave the project while it runs and join it again from
        // what it lists then. One that did not start, or that left no list to read, took nothing:
        // the project keeps its libraries as they were.
        const auto libraries = p->m_listOfLib;
        // Both copies must be taken before the removal below, which changes the project; they are
        // what the failure branch puts back, so a failed run does not mark the project as
        // modified.
        const int modified = p->m_bModified;
        services.projects->RemoveLibrariesInList(vtp());
        const int ran = RunAndWait(window, plat::CommandTextArgv(SystemProgramPath("voicebench.exe"),
                                                                 plat::StrPrintf("/c%s=%d %d \"%s\" 0", chip.m_sMcuName.c_str(),
                                                                                 int(r->values[3]), 4000, project.c_str())));
        // A missing or unreadable list counts as 0 bytes and so falls to the restoring branch, as
        // does one shorter than 128 bytes.
        if (ran && plat::ReadFileBytes(vtp()).value_or("").size() >= kLibraryListHeader) {
            services.projects->AddLibrariesFromList(vtp());
        } else {
            p->m_listOfLib = libraries;
            p->m_bModified = modified;
        }
        return;
    }
    uint32_t kHz = 0;
    // From here on the chip has no voice record. The manager takes the system frequency as an
    // argument, so an option file without it ends the command before any program is looked for.
    if (!build::ReadSysFreqFromFile(p->GetProjectFilePath("OPT"), &kHz)) {
        IdeMessageBoxId(IDS_CANNOT_FIND, window, kInfo, {"SysFreq"});
        return;
    }
    const std::string args = plat::StrPrintf("/c%s=%d %d \"%s\" %d", p->m_sTargetChip.c_str(), int(chip.m_nVoiceValue),
                                             int(kHz), p->GetOutputFilePath("VMF").c_str(),
                                             int(services.frame->State().m_nConnectKind));
    // The voice ROM manager ships with the voice templates; without them there is none to run.
    std::optional<std::string> manager;
    if (FindAlong("QXVOCBIN", "QX-VOICETEM.INI")) manager = FindAlong("QXVOCBIN", "QX-VRMM.exe");
    if (!manager) {
        IdeMessageBoxId(IDS_CANNOT_FIND, window, plat::MB_OK | plat::MB_ICONERROR, {"QX-VRMM.exe"});
        return;
    }
    RunAndWait(window, plat::CommandTextArgv(*manager, args));
}

// Returns 1 once the downloader has started, which says nothing about the transfer itself, and 0
// after any refusal. Refusals are reported to the user, except for a missing project.
int OnToolsVoiceDownload(const idecore::FrameServices& services) {
    project::CQXIdeProject* p = services.projects->CurrentProject();
    if (!p) return 0;
    QWidget* window = services.window->Window();
    const chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    const shell::VoiceMcuBody* r = VoiceTablesOf(window).VoiceBody(chip.m_sMcuName);
    // The template line is asked for only when the chip has a template; otherwise spi is false and
    // does not affect the file's extension.
    const bool spi = VoiceTemplates().HasVoiceTemplate(chip.m_sMcuName) &&
                     IsSpiTemplateLine(VoiceTemplates().FindVoiceTemplateBodyLine(chip.m_sMcuName));
    const std::string program = "voiceload.EXE";
    const std::string found = build::SearchAlongQxbin(program);
    if (found.empty()) {
        IdeMessageBoxId(IDS_CANNOT_FIND, window, kInfo, {program});
        return 0;
    }
    const idecore::FrameState state = services.frame->State();
    hw::CMachine* target = services.target->Target();
    // Emulation with no ICE bound: the adapter that answers is named, as Diagnose names it.
    if (state.m_nExecMode == 1 && (state.m_nConnectKind == 3 || !target)) {
        if (const std::optional<std::string> adapter = services.target->OpenSessionAdapter(6000))
            services.target->TargetMessage(85, kInfo, *adapter);
        else
            services.target->TargetMessage(38062, kInfo);
        return 0;
    }
    const bool flash = chip.m_nFlashValue2 != 0;
    const std::string data = p->GetOutputFilePath(VoiceDataExtension(flash, r != nullptr, spi));
    std::error_code ec;
    // With the error code given, file_size does not throw; a missing data file sets ec and ends in
    // the message below.
    const uint64_t length = std::filesystem::file_size(data, ec);
    if (ec) {
        IdeMessageBox(window, plat::StrPrintf("%s could not be opened.", data.c_str()), plat::MB_OK | plat::MB_ICONWARNING);
        return 0;
    }
    // The downloader always reaches the hardware: while the session simulates, the connection it
    // has chosen for the hardware, not the simulator's 0 (the first parallel port).
    const int32_t kind = target && state.m_nExecMode == 1 ? target->GetConnectionKind() : state.m_nConnectKind;
    // This is only a warning: the download goes on with the same file.
    if (VoiceDataTooLong(length, services.target->IceBoardType(), flash, kind, r))
        IdeMessageBox(window, "Maximum Voice ROM supported by QX-ICE is 1Mx8\nVoice data exceeds the limit will be ignored!",
                      plat::MB_OK | plat::MB_ICONWARNING);
    services.window->RunCommand(32803);
    services.tools->SetMonitorBusy(true);
    // The window handle goes over as eight hexadecimal digits, so 0x1A2B is written 00001a2b. The
    // data path stands in quotes because folder names may hold spaces.
    const std::string args = plat::StrPrintf("%s \"%s\" %d %08x %d %d %d", chip.m_sMcuName.c_str(), data.c_str(), 0,
                                             unsigned(services.frame->ChannelWindow()), int(kind), 0, 0);
    const bool started = plat::StartDetached(plat::CommandTextArgv(found, args));
    if (!started) IdeMessageBoxId(38033, window, kInfo, {program});
    services.tools->SetMonitorBusy(false);
    return started ? 1 : 0;
}

void RegisterVoiceTools(idecore::CommandRegistry& r, const idecore::FrameServices* s) {
    r.Add({.id = kToolsVoiceRomEditor, .menu = "&Tools", .weight = 103, .text = "V&oice ROM Editor",
           .handler = [s] { OnToolsVoiceRomEditor(*s); },
           .rule = [s](const idecore::FrameState&) -> std::optional<idecore::CommandUi> {
               if (!s) return std::nullopt;
               const std::string& chip = s->buildState->BuildChip().m_sMcuName;
               project::CQXIdeProject* p = s->projects->CurrentProject();
               const bool apiHead = p && !p->m_bDefault && plat::FileExists(plat::JoinPath(p->m_sProjectDirectory, "API_HEAD"));
               // A voice record alone enables the editor. A chip with only a template also needs
               // an open, non-default project whose folder holds API_HEAD.
               return std::optional(idecore::Enabled(VoiceTablesOf(s->window->Window()).VoiceBody(chip) ||
                                                     (VoiceTemplates().HasVoiceTemplate(chip) && apiHead)));
           }});
    r.Add({.id = kToolsVoiceDownload, .menu = "&Tools", .weight = 103, .text = "Voice && &Flash Download",
           .handler = [s] { OnToolsVoiceDownload(*s); },
           .rule = [s](const idecore::FrameState&) -> std::optional<idecore::CommandUi> {
               if (!s) return std::nullopt;
               const std::string& chip = s->buildState->BuildChip().m_sMcuName;
               const VoiceChipTables& tables = VoiceTablesOf(s->window->Window());
               const shell::VoiceMcuBody* body = tables.VoiceBody(chip);
               // A voice record whose values[0] is 0 does not enable the download by itself, but a
               // flash record or a template for the same chip still does.
               return std::optional(idecore::Enabled((body && body->values[0] != 0) || tables.FlashBody(chip) ||
                                                     VoiceTemplates().HasVoiceTemplate(chip)));
           }});
    // The chip tables are read afresh with every chip the project set-up loads.
    r.AddSetup([s] {
        // Without services, project set-up or window there is nothing to attach to, and the tables
        // stay empty. The callback keeps the plain pointer s, so the services must outlive the
        // project set-up's callbacks.
        if (!s || !s->projectSetup || !s->window) return;
        s->projectSetup->OnChipLoaded([s] { LoadVoiceChipTables(s->window->Window()); });
    });
}

} // namespace shellapp
