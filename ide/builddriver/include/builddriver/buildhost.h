// What the build driver asks of the main frame: the current project and chip, the output pane,
// the main window's handle, the debug target's state, the command-line state and the brand. Each
// builder is handed its host by its caller (the shell's over its window and the command line's
// request); this class's own answers are those of an IDE in simulation mode with no target and no
// window, its output on standard error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace project {
class CQXIdeProject;
}
namespace chipinfo {
class CChipInfo;
}

namespace build {

struct ToolReport;

// What the IDE's command line asked of a run: a build (--build, --rebuildall), --silence,
// --download, and --program with its voltage ("3V", "5V"; "" without one).
struct CommandLineRequest {
    bool build = false;
    bool silence = false;
    bool download = false;
    std::string programVoltage;
    // A run that only programs what was built before: it builds nothing and so removes nothing.
    bool DownloadOnly() const { return !build && (silence || download || !programVoltage.empty()); }
};

class BuildHost {
public:
    virtual ~BuildHost() = default;

    // The current project (null when none) and the chip record of its target chip.
    virtual project::CQXIdeProject* CurrentProject() { return project_; }
    virtual chipinfo::CChipInfo& Chip();
    void SetCurrentProject(project::CQXIdeProject* p) { project_ = p; }

    // One or more lines for the output pane.
    virtual void AppendOutputText(const std::string& text);
    // A line for the debugger output.
    virtual void DebugOutput(const std::string& text);
    // The main window's handle, given to every tool as its "/HIDE=" window.
    virtual uint32_t MainWindow() { return 0; }

    // Debug target: emulation mode (false: simulation), the ICE connection kind (3, 4 or 5),
    // whether an emulator is connected, the target's identity bytes and port kind.
    virtual bool EmulationMode() { return false; }
    virtual int32_t IceConnectionKind() { return 0; }
    virtual bool EmulatorConnected() { return false; }
    virtual bool ReadIdVer(std::array<uint8_t, 8>* /*bytes*/) { return false; }
    virtual int32_t TargetPortKind() { return 0; }

    // The chip list: a chip's configuration text ("" when not listed; an EV chip's holds '/'),
    // and the target chips of the EV chip.
    virtual std::string FindMcuCfgByName(const std::string& /*chip*/) { return {}; }
    virtual std::vector<std::string> TargetChips() { return {}; }
    // The ICE type of the current chip, passed on to the option editor's SaveOption.
    virtual int32_t ChipIceType() { return 0; }

    // Brand: own brand, the OEM brand's version text ("" for none).
    virtual bool OwnBrand();
    virtual std::string BrandVersionText() { return {}; }
    // The command-line exit status (5: a download was asked for and no target was there).
    virtual void SetCommandLineExitStatus(int /*status*/) {}
    // While a tool runs, what it sends to MainWindow() over the tool channel is counted into
    // `report` (null: the run has ended). Without a main window nothing comes that way.
    virtual void CountToolRun(ToolReport* /*report*/) {}

    // While a tool runs the UI thread keeps serving its window messages through this.
    virtual void PumpMessages() {}
    // While a tool runs the UI thread sleeps here until `wakeFd` is readable (the tool's text or
    // its end), a message for the window came or timeoutMs passed, and serves what came. This
    // one waits on `wakeFd` alone, then calls PumpMessages.
    virtual void WaitForMessages(int wakeFd, int timeoutMs);
    // False once the application has no main window (it is being closed).
    virtual bool HasMainWindow() { return true; }

    // The on-chip debug adapter: connected for debugging, its connection state (2 connected), its
    // error text and its name as shown to the user.
    virtual bool AdapterConnected() { return false; }
    virtual int32_t AdapterState() { return 0; }
    virtual std::string AdapterErrorText() { return {}; }
    // Why no adapter can be found at all (a damaged adapter table, named); "" when nothing is known.
    virtual std::string AdapterTableProblem() { return {}; }
    virtual std::string AdapterName() { return {}; }
    // The adapter's firmware against the firmware files; false with the reason.
    virtual bool CheckAdapterFirmware(std::string* /*error*/) { return true; }

    // The main frame's programming services: silent MTP programming, in-circuit programming (the
    // flag and the run), the MTP programming timing, the timing value of a build and the jump
    // instruction word.
    virtual int DownloadMtpSilently() { return 0; }
    virtual bool IcpProgrammingEnabled() { return false; }
    virtual int RunIcpProgramming(int /*mode*/) { return 0; }
    virtual void ApplyMtpTiming() {}
    virtual int32_t MtpTimingForBuild() { return 0; }
    virtual uint32_t JumpInstruction() { return 0; }
    // A message that the downloader, running inside the main window's thread, sends that window.
    virtual void DownloaderMessage(uint32_t /*dwData*/, std::string_view /*bytes*/) {}
    // The chip facts of the download: programmed in circuit only, the marker word, the programming
    // index, the erase geometry of an emulated-EEPROM chip (false: not listed) and the lock-program
    // values of its programming body (false: no body).
    virtual bool ChipIcpOnly() { return false; }
    virtual uint32_t ChipMarkerWord() { return 0; }
    virtual int32_t ChipProgrammingIndex() { return 0; }
    virtual bool EmulatedEraseEntry(int32_t /*index*/, uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
    virtual bool ProgrammingBodyLock(uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
    // The EEPROM data download through the data editor (emulated: the emulated-memory editor);
    // "" or the editor's error text.
    virtual std::string DownloadEepromData(bool /*emulated*/, const std::string& /*memFile*/) { return {}; }
    // The encoding kind of a source that is open in an editor; -1 when it is not open.
    virtual int OpenDocumentEncoding(const std::string& /*path*/) { return -1; }
    // The C source intelligence engine: stopped before the build reads the sources (false when a
    // parse did not end within its wait), and asked for a new parse of the project's sources.
    virtual bool ResetSourceIntelligence() { return true; }
    virtual void RestartSourceIntelligence() {}

    // After a build that ran a tool, for a project that asks for its listing: the Disassembly
    // pane reads the program the build made and writes its listing into `listFile`; false when
    // the listing could not be written.
    virtual bool ReloadDisassembly(const std::string& /*listFile*/) { return true; }

    // The other vendor's C compiler as the IDE's settings name it ([Trident] COMPILER, possibly
    // in double quotes); "" when none is configured.
    virtual std::string TridentCompilerSetting();

    // [CONNECT] KEEPPLFMT: keep the partial-lock format copy after the build.
    virtual bool KeepPartialLockFormat() { return false; }
    // The folder of the suite's tools (optdigest, QConfigVerify).
    virtual std::string ToolsFolder();

private:
    project::CQXIdeProject* project_ = nullptr;
};

// The IDE's title and version texts (string table 128 and 8631).
inline constexpr const char* kAppTitle = "Benchline";
inline constexpr const char* kIdeVersion = "8.3.4";

} // namespace build
