// In-circuit programming through the debug adapter: the Tools menu's "ICP (for development)",
// where the engine library (icpengine) shows its own dialog, the programming step of a build,
// which reports into the output pane, and the silent MTP download of command-line programming.
// Each run loads icpengine and fusecfg afresh from the tool folder and unloads them at its end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/commandregistry.h"
#include "core/services.h"
#include "icpapi/icpengine.h"
#include "platform/window.h"

namespace chipinfo {
class CBodyInfo;
class CChipInfo;
}
namespace project {
class CQXIdeProject;
}

namespace shellapp {

// The entries of icpengine as the IDE binds them (icpapi/icpengine.h). The engine tells its
// progress to the window it is given by WM_COPYDATA with dwData kIcpProgressMessage, wParam the
// progress code and the text (an error's) as the data; it calls the window on the thread that
// called it. The adapter handle is the one iceport's OpenTapbridge gave.
namespace icpengine = ::icpengine::exports;
static_assert(std::is_same_v<plat::Hwnd, icpengine::Window>);

inline constexpr uint32_t kIcpProgressMessage = 0x4C8;
inline constexpr uint32_t kIcpDevelopment = 38356;

// The program file the menu command checks, its data file, and the file the engine is given
// (extensions); refused: the chip is not programmed in circuit from the menu.
struct IcpFiles {
    std::string program, data, engine;
    bool refused = false;
};
IcpFiles ChooseIcpFiles(const chipinfo::CChipInfo& chip);

// The adapter model flags of an adapter kind and its hardware id (none: not read).
uint32_t AdapterModelFlags(int adapterKind, std::optional<uint8_t> hardwareId);
// 0x0A00 for the cores of the short jump, else 0x2800.
uint32_t GetJumpOpcode(uint16_t coreKind);
// The engine's question whether to leave an EEPROM byte unverified, answered from the chip's list
// of such bytes; none when the chip names none (every byte is verified).
icpengine::EeSkipFn NoVerifyCallback(const chipinfo::CChipInfo& chip);
// The output-pane line of a progress message, none for a code that has no line.
std::optional<std::string> IcpProgressLine(uint32_t code, std::string_view text, const std::string& optionFile,
                                           const std::string& taskFile);
// The chip's EV identification table holds the id at the version (or above). *lastId: the id of
// the table's last entry, the id read when the table is empty.
bool EvTableAccepts(const std::array<uint32_t, 16>& table, uint16_t id, uint8_t version, uint16_t* lastId);

// The chip file's [ROMEXT] table.
struct RomExtension {
    struct CopySection {
        uint32_t kind = 0, first = 0, second = 0, third = 0;
    };
    uint32_t end = 0;
    std::vector<uint32_t> evIds;
    std::vector<CopySection> sections;
};
// Parses the plain chip file text; true without a table (end 0), false when it is malformed.
bool ParseRomExtension(std::string_view text, RomExtension* out);
// The table of the chip's file along QXCFG; false when the file cannot be read or is malformed.
bool LoadRomExtension(const std::string& chip, RomExtension* out);

// What the programming asks of the IDE and the hardware. The frame's host answers over the
// debugger's iceport link; the defaults answer as an IDE without an adapter.
class IcpHost {
public:
    virtual ~IcpHost() = default;
    // A line for the output pane; a message box with the information icon.
    virtual void Output(const std::string& text) = 0;
    virtual void Message(const std::string& text) = 0;
    virtual chipinfo::CChipInfo& Chip() = 0;
    virtual project::CQXIdeProject* Project() = 0;
    // The programming-body database (body types, programming indices).
    virtual chipinfo::CBodyInfo& Bodies() = 0;
    // The ids of the adapter iceport holds, opening it (handle for the engine), its firmware
    // version and hardware id, its kind (-1 unknown), whether the IDE's adapter table lists it,
    // and its name as shown.
    virtual bool AdapterIds(uint16_t* vendor, uint16_t* product) = 0;
    virtual bool OpenAdapter(uint16_t vendor, uint16_t product, uint32_t timeoutMs, void** handle) = 0;
    virtual bool FirmwareVersion(uint16_t* version) = 0;
    virtual std::optional<uint8_t> HardwareId() = 0;
    virtual int AdapterKind(uint16_t vendor, uint16_t product) = 0;
    virtual bool AdapterListed(uint16_t vendor, uint16_t product) = 0;
    virtual std::string AdapterName() = 0;
    // The target reports its own supply; none when iceport cannot tell.
    virtual std::optional<bool> ExternalVdd() = 0;
    virtual bool OcdConnected() = 0;
    // The adapter firmware against the newest firmware file; false with the text to show.
    virtual bool CheckFirmwareFile(std::string* message) = 0;
    // The bound debug target: whether it recognised an EV, its identification record, the
    // control requests (code 4 the supply with a double, 16 before reconnecting, 17 the EV's
    // programming block), its voltage request, a stop request and one status poll (whether it
    // still runs); the MTP timing.
    virtual bool EvRecognised() = 0;
    virtual bool ReadIdRecord(std::array<uint8_t, 12>* record) = 0;
    virtual void Control(int32_t code, void* data) = 0;
    virtual void SetVoltage(double volts) = 0;
    virtual void StopTarget() = 0;
    virtual bool PollRunning() = 0;
    virtual void ApplyMtpTiming() = 0;
    // Leaves debug mode before the engine takes the target over.
    virtual void LeaveDebug() = 0;
    // After a menu run: the connection kind probed again and, when it changed, the target bound anew.
    virtual void ReprobeConnection() = 0;
    virtual void PumpOneMessage() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // The IDE's voice volume, the UI code page, the command line's voltage (0 none) and power
    // switch, and its exit code.
    virtual int32_t VoiceVolume() = 0;
    virtual int32_t UiCodePage() = 0;
    virtual double CommandLineVoltage() = 0;
    virtual uint32_t CommandLinePowerSwitch() = 0;
    virtual void SetExitCode(int code) = 0;
    // The IDE's program-memory image that a build-mode run sends and gets back.
    virtual std::vector<uint16_t>& ProgramImage() = 0;
    // The chip is in the tool chain's NotSupportICP set with a non-zero value.
    virtual bool IcpRefused(const std::string& chip) = 0;
    // The program file is newer than every source and library file of the project.
    virtual bool ProgramNewerThanSources(const std::string& programFile) = 0;
};

// The programming of one frame: its flags and the three runs.
class CIcpProgramming {
public:
    explicit CIcpProgramming(IcpHost& host) : host_(host) {}

    bool IcpSupport() const { return icpSupport_; }
    uint32_t ModelFlags() const { return modelFlags_; }
    bool Busy() const { return busy_; }

    void UpdateIcpSupport();
    void UpdateAdapterModelFlags(bool connected);
    // The menu command and its enable rule's part of the chip and the adapter.
    void OnIcpProgramming();
    bool CommandAllowed();
    bool IcpFilesUpToDate();
    bool CheckIcpFirmware();
    // 1 on success.
    int RunIcpProgramming(bool buildMode);
    int DownloadMtpSilently();
    // The handler of the progress message; 1.
    uint32_t OnIcpProgress(uint32_t code, std::string_view text);

private:
    struct Libraries;
    // Runs an engine call that shows no window of its own, serving its progress meanwhile; a
    // failure it gave no error for is written with its last step text.
    int32_t WhilePumping(const std::function<int32_t()>& call);
    void Report(bool buildMode, const std::string& text);
    bool SetupRomExtension(Libraries& libs, uint16_t evId, bool buildMode);
    bool CheckEvCompatibility(uint16_t* evId);
    bool PassVoiceVolume(Libraries& libs);
    void SetTargetSupplyForIcp(double volts, uint16_t evId);
    void PowerThroughEvIcp(double volts, uint16_t evId);
    bool ReconnectAfterIcp(double volts);
    std::string OutputFile(const std::string& extension);

    IcpHost& host_;
    bool icpSupport_ = false;
    bool busy_ = false;
    uint32_t modelFlags_ = 0;
    uint16_t vendor_ = 0, product_ = 0;
    // What the engine told during the call under way: its last step text, and whether it gave
    // an error.
    std::string lastStep_;
    bool errorTold_ = false;
};

// Tools > ICP (for development) and what the build asks of the programming, over the frame's
// services and the host the window's assembly gives.
class IcpCommands {
public:
    // The services may be null where only the rules are registered.
    IcpCommands(const idecore::FrameServices* services, IcpHost& host) : services_(services), icp_(host) {}

    const idecore::FrameServices& Services() const { return *services_; }
    // The programming, once the window was made (null before).
    CIcpProgramming* Made();
    void MarkMade() { made_ = true; }
    // The same with its ICP-support flag worked out afresh (the chip, the adapter on line); the
    // adapter model flags follow the connection.
    CIcpProgramming* Refreshed();
    void OnIcpDevelopment();
    // Under another brand whose module does not ask for it, the Build Bar has no ICP button.
    void ApplyButtonBrand();
    // What the build asks: the silent MTP download, the ICP-support flag, a build-mode run (mode
    // 1); the flags are worked out afresh first but for the run.
    int DownloadMtpSilently();
    bool IcpSupport();
    int RunIcpProgramming(int mode);

private:
    const idecore::FrameServices* services_;
    CIcpProgramming icp_;
    bool made_ = false;
};

// Tools > ICP (for development), also a button of the Build Bar; commands may be null (the rules
// alone).
void RegisterIcpFeature(idecore::CommandRegistry& registry, IcpCommands* commands);

} // namespace shellapp
