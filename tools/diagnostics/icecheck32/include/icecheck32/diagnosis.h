// icecheck32's work without a window: the classic ICE's self-test. A run connects, names the core
// and trace boards, runs iceport's space tests, loads the FPGA firmware the chip's configuration
// names when the emulator's FPGA is the one named there, and tests each I/O EV board through the
// board test plug-in made for its type and version. The dialog and the terminal mode differ only
// in the Host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module.h"

namespace icecheck32 {

// The command line: "/PORT=" a decimal number (0 LPT1, 1 LPT2, 2 the USB adaptor; 0 without it)
// and "/MCU=" the chip, everything after it up to the line's end, at most 31 characters.
struct CommandLine {
    int port = 0;
    std::string chip;
};
CommandLine ParseCommandLine(const std::string& line);

// A text in the user's language: Simplified Chinese in a Chinese (PRC) locale, else the English
// given; TextPrintf fills the chosen text's conversions.
std::string Text(std::string_view english);
std::string TextPrintf(const char* english, ...) __attribute__((format(printf, 1, 2)));

// "QX-ICE Diagnosis - Connect to USB" or "... - Connect to LPT%d" (port + 1).
std::string Title(int port);

// The firmware step's results and their texts (8 is no text: nothing to load).
enum FirmwareCode : int {
    kFirmwareLoaded = 0,
    kFirmwareOpen = 1,
    kFirmwareMemory = 2,
    kIceNotReady = 3,  // not the step's: the text of a connection that failed
    kFirmwarePhase1 = 4,
    kFirmwarePhase2 = 5,
    kFirmwareDownload = 6,
    kFirmwareFormat = 7,
    kFirmwareNone = 8,
};
std::string FirmwareText(int code);

// The firmware files other than ".MCS" ones are stored with every byte XORed with this.
inline constexpr uint8_t kFirmwareScramble = 0xA5;
// Whether a firmware file is stored plain: ".MCS" anywhere after the path's first character.
bool IsPlainFirmware(std::string_view path);
// The data bytes of a firmware file's Intel HEX text, in file order (addresses are not used), up
// to its end record or the end of the text: kFirmwareLoaded, or kFirmwareFormat for a line that
// does not begin with ':', whose length is not 11 + 2n, or whose data record's sum is not 0.
int ReadFirmwareHex(std::string_view text, std::vector<uint8_t>* data);

// The [PROGRAM] section's FPGA entry of a decoded chip configuration: the firmware file and the
// FPGA identity it is made for; nullopt without both values.
struct FpgaEntry {
    std::string file;
    uint32_t id = 0;
};
std::optional<FpgaEntry> ReadFpgaEntry(std::string_view plainText);

// "pintest_%02X%02X.DLL" of a board type and version.
std::string PluginName(uint8_t type, uint8_t version);

// The dialog's switches. `largeCode` is the "QXG2190" choice (0x10000 code words, else 0x8000).
struct Switches {
    bool resource = false, code = false, trace = false, data = false, system = false;
    bool slot[3] = {false, false, false};
    bool largeCode = false;
};

class Host {
public:
    virtual ~Host() = default;
    virtual void Append(const std::string& text) = 0;  // to the result pane's end
    virtual void Clear() = 0;
    virtual void Busy(bool on) = 0;                     // buttons off and the wait cursor, or back
    virtual void Sleep(int ms) = 0;
    virtual void Message(const std::string& text) = 0;  // a message box of the firmware step
};

class Diagnosis {
public:
    Diagnosis();
    ~Diagnosis();

    // Loads iceport (along QXBIN, then from the program's folder) and binds its 20 entries; "" or
    // the message that says why the tests cannot run.
    std::string Bind();
    bool bound() const { return bound_; }

    void SetPort(int port) { port_ = port; }
    int port() const { return port_; }
    void SetChip(std::string chip) { chip_ = std::move(chip); }
    const std::string& chip() const { return chip_; }
    // Where the plug-ins are looked for; the program's folder unless set.
    void SetPluginDir(std::string dir) { pluginDir_ = std::move(dir); }

    // "&Test" (`all` false: the checked switches) or "Test &All".
    void Run(bool all, const Switches& s, Host& host);
    int errors() const { return errors_; }
    // The last run reached the ICE (false when iceport was not bound or the ICE did not answer).
    bool reached() const { return reached_; }
    int warnings() const { return warnings_; }

    // The firmware step alone (a code of FirmwareCode).
    int LoadFirmware(Host& host);

private:
    void BoardTest(int slot, Host& host);
    std::optional<std::string> ChipConfigPath() const;

    plat::Module iceport_;
    bool bound_ = false;
    int port_ = 0;
    std::string chip_;
    std::string pluginDir_;
    int errors_ = 0, warnings_ = 0;
    bool reached_ = false;

    int32_t (*writeSerial_)(int32_t, int32_t, const char*) = nullptr;
    int32_t (*writeData_)(int32_t, int32_t) = nullptr;
    int32_t (*readIoType_)(int32_t) = nullptr;
    int32_t (*readIoVer_)(int32_t) = nullptr;
    int32_t (*xconnect_)(int32_t) = nullptr;
    int32_t (*powerOnReset_)() = nullptr;
    int32_t (*coreType_)() = nullptr;
    int32_t (*coreVer_)() = nullptr;
    int32_t (*traceType_)() = nullptr;
    int32_t (*traceVer_)() = nullptr;
    int32_t (*testTrace_)() = nullptr;
    int32_t (*testData_)() = nullptr;
    int32_t (*testCode_)() = nullptr;
    int32_t (*testLargeCode_)(int32_t) = nullptr;
    int32_t (*testResource_)() = nullptr;
    int32_t (*testSystem_)() = nullptr;
    int32_t (*emuStop_)() = nullptr;
    int32_t (*beginConfig_)() = nullptr;
    int32_t (*endConfig_)() = nullptr;
    int32_t (*readData_)(int32_t) = nullptr;
};

} // namespace icecheck32
