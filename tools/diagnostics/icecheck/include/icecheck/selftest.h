// icecheck's work without a window: the start-up checks (iceport, the debug target, the IDE's
// window, the USB ICE, the chip description) and the test run of the emulator's spaces (code with
// a program run, break, trace, data RAM, area), each written with the five patterns through
// iceport, read back and compared. The window and the terminal mode differ only in the Host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "icecheck/mcuinfo.h"
#include "platform/module.h"
#include "platform/window.h"

namespace hw {
class CMachine;
struct IceConnectStatus;
} // namespace hw

namespace icecheck {

// Test mask bits, as the dialog's boxes set them.
enum : uint32_t {
    kTestCode = 0x01,
    kTestBreak = 0x02,
    kTestTrace = 0x04,
    kTestOption = 0x08,
    kTestData = 0x10,
    kTestArea = 0x20,
    kTestAll = 0x37,  // Test All: every test but the option space's
};

// The IDE's monitor message: wParam 10, lParam 0 turns the ICE status monitor off, 1 on.
inline constexpr uint32_t kMonitorMessage = plat::WM_USER + 4;
inline constexpr uint32_t kMonitorPause = 10;

class Host {
public:
    virtual ~Host() = default;
    virtual void Log(const std::string& line) = 0;  // one line of the log
    virtual void ClearLog() = 0;
    virtual void Pump() = 0;                         // between patterns: repaint, one message
    virtual void Sleep(int ms) = 0;
    virtual void Busy(bool on) = 0;                  // buttons off and the wait cursor, or back
};

// The chip name of a command line: after leading blanks "/MCU=" and the word up to the next blank.
std::string ChipOfCommandLine(const std::string& line);

// Where the self-test looks for the suite: QXBIN and QXCFG, when not set, become the tool folder
// and its chip data. False (with the variable's last path part in *failed) when that fails.
bool PrepareEnvironment(std::string* failed);

class SelfTest {
public:
    SelfTest();
    ~SelfTest();

    // The start-up checks in order; "" when all passed, else the message that ends the program.
    // Without `needIde` a missing IDE window is no error (a run at the terminal).
    std::string Start(const std::string& chip, bool needIde = true);
    // For tests: a chip description given directly in place of the one Start builds.
    void SetChip(std::unique_ptr<CMcuInfo> chip) { chip_ = std::move(chip); }
    const CMcuInfo* chip() const { return chip_.get(); }
    plat::Hwnd ideWindow() const { return ide_; }

    // The Test button's run: monitor off, the tests of `mask`, monitor on. Test All calls Run.
    int TestButton(uint32_t mask, Host& host);
    // The run itself; the number of failed tests, or -1 when an error ended it.
    int Run(uint32_t mask, Host& host);

private:
    bool Bind();
    void PrepareOptions(Host& host);
    bool WordTest(Host& host, int space, uint32_t words, uint32_t mask);
    bool ByteTest(Host& host, int space, uint32_t count, uint32_t start, bool area);
    bool RunTest(Host& host, uint32_t words);
    bool DataTest(Host& host);
    std::vector<uint8_t> PatchedOptions() const;

    plat::Module iceport_;
    hw::CMachine* (*setExecMode_)(const char*) = nullptr;
    int32_t (*connected_)() = nullptr;
    int32_t (*readX_)(int32_t, int32_t, int32_t, void*) = nullptr;
    int32_t (*writeX_)(int32_t, int32_t, int32_t, const void*) = nullptr;
    int32_t (*getport_)() = nullptr;
    hw::CMachine* target_ = nullptr;
    plat::Hwnd ide_ = 0;
    std::unique_ptr<CMcuInfo> chip_;
};

} // namespace icecheck
