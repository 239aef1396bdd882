#include "app.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "bodylist.h"
#include "files.h"
#include "iap.h"
#include "image.h"
#include "ispset.h"
#include "machine.h"
#include "session.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace targetflash {

namespace {

constexpr char kInstanceName[] = "QX8_UART_IAP";

std::unique_ptr<plat::NamedMutex> g_instance;
std::function<void()> g_window;

struct FileMark {
    bool written = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
};
FileMark g_mcuInfo;

std::string McuInfoPath() { return plat::JoinPath(ProgramFolder(), "mcuinfo.ini"); }

// A C-notation unsigned number that must be the whole word.
bool WholeNumber(const std::string& text, int base, uint32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (*end != 0 || errno || v > 0xFFFFFFFFull || text[0] == '-') return false;
    value = static_cast<uint32_t>(v);
    return true;
}

std::string Unquoted(std::string text) {
    text = plat::Trim(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// True when another instance holds the name; the first keeps it until the process ends.
bool AnotherInstanceRuns() {
    if (g_instance) return false;
    auto m = std::make_unique<plat::NamedMutex>();
    if (!m->Open(kInstanceName) || m->Lock(0) != plat::NamedMutex::Wait::Acquired) return true;
    g_instance = std::move(m);
    return false;
}

bool StartupChecks() {
    if (!LoadIspDescriptions(ProgramFolder())) {
        plat::MessageBox(Text("IDS_ERR37"), "targetflash");
        return false;
    }
    if (!BindOptdigest(ProgramFolder())) {
        plat::MessageBox(Text("IDS_ERR2"), "targetflash");
        return false;
    }
    // One library serves the SPI and I2C transports (the UART transport does not use it here).
    if (!BindBridgeLibrary(ProgramFolder())) {
        plat::MessageBox(Text("IDS_ERR_LOADDLL_TAPBRIDGE"), "targetflash");
        return false;
    }
    return true;
}

// The line a person at a shell sees for a command-line run that did not update the target.
int Fail(int code, std::string_view key, std::string_view arg = {}) {
    std::string text = arg.empty() ? Text(key) : TextWith(key, arg);
    std::fprintf(stderr, "targetflash: %s\n", text.c_str());
    return code;
}

int RunCommandLine(const std::vector<std::string>& words, size_t first) {
    CommandLineOptions o = ParseOptions(words, first);
    if (!o.valid) return Fail(kExitInvalid, "IDS_CMD_INVALID");
    if (AnotherInstanceRuns()) return Fail(kExitRunning, "IDS_CMD_RUNNING");
    if (!StartupChecks()) return kExitStartup;  // the check's message is out already
    bool damaged = false;
    if (!LoadBodyList(ProgramFolder(), &damaged))
        return Fail(kExitBodyList, damaged ? "IDS_CMD_BADBODYLIST" : "IDS_CMD_NOBODYLIST");
    if (!LoadProgramImage(o.file)) return Fail(kExitFile, "IDS_ERR3", o.file);
    const std::string& chip = LoadedImage().chipName;
    if (!IspChipKnown(chip)) return Fail(kExitChip, "IDS_CMD_UNKNOWNCHIP", chip);
    // The port by its device name: a bare name is one of /dev.
    if (!o.port.empty() && o.port.find('/') == std::string::npos) o.port = "/dev/" + o.port;
    if (!SelectTransport(o.mode, o.port, uint32_t(o.baudRate))) return Fail(kExitBodyList, "IDS_CMD_NOTRANSPORT");
    CMachine* m = CurrentTransport();
    if (!m || !IapConnect(*m)) return Fail(kExitNoTarget, "IDS_CMD_NOTARGET");
    std::string text;
    const bool ok = IapSession(*m, uint16_t(o.startAddress), {}, &text);
    m->Close();
    // The session's own words on a shell; its progress has no window to go to. A chip that the
    // transport's description does not name ends the session without a text of its own.
    if (text.empty()) text = TextWith("IDS_CMD_NOTFORMODE", chip);
    std::fprintf(ok ? stdout : stderr, "targetflash: %s\n", text.c_str());
    return ok ? kExitOk : kExitSession;
}

} // namespace

void SetWindowRunner(std::function<void()> run) { g_window = std::move(run); }

bool SelectTransport(int mode, const std::string& port, uint32_t baudRate) {
    if (CMachine* current = CurrentTransport()) current->Close();
    SetCurrentTransport(nullptr);
    if (mode == kUart) {
        SelectIspDescription(kUart);
        CMachine_UART& uart = UartTransport();
        SetCurrentTransport(&uart);
        uart.SetPort(port);
        uart.SetBaudRate(baudRate);
        uart.Open();  // the connect that follows tells whether the port opened
        return true;
    }
    if (mode != kSpi && mode != kIic) return true;
    SelectIspDescription(mode);
    CMachine_Bridge& bridge = mode == kSpi ? SpiTransport() : IicTransport();
    if (mode == kIic) {
        // No option names the device address: the description's default.
        const ispdesc::IspModeRecord* r = CurrentIspDescription();
        bridge.iicAddress = uint16_t(r ? r->iic.address : 0);
    }
    SetCurrentTransport(&bridge);
    return bridge.Open() != 0;
}

int FirstOptionWord(const std::vector<std::string>& words) {
    if (words.empty()) return -1;
    // Word 0 is the program, by whatever name and from whatever folder it was started; a list
    // that begins with an option holds the options alone.
    if (!words[0].empty() && words[0][0] == '-') return 0;
    return words.size() > 1 ? 1 : -1;
}

CommandLineOptions ParseOptions(const std::vector<std::string>& words, size_t first) {
    CommandLineOptions o;
    for (size_t i = first; i < words.size(); i += 2) {
        std::string name = plat::ToLowerAscii(words[i]);
        if (i + 1 >= words.size()) return o;
        const std::string& value = words[i + 1];
        if (name == "-f" || name == "--file") {
            o.file = Unquoted(value);
        } else if (name == "-m" || name == "--mode") {
            if (plat::IEquals(value, "UART"))
                o.mode = 0;
            else if (plat::IEquals(value, "SPI"))
                o.mode = 1;
            else if (plat::IEquals(value, "IIC"))
                o.mode = 2;
            else
                return o;
        } else if (name == "-c" || name == "--comport") {
            o.port = value;
        } else if (name == "-b" || name == "--baudrate") {
            uint32_t v = 0;
            if (!WholeNumber(value, 10, v) || v > 0x7FFFFFFF) return o;
            o.baudRate = static_cast<int32_t>(v);
        } else if (name == "-a" || name == "--address") {
            if (!WholeNumber(value, 0, o.startAddress)) return o;
        } else {
            return o;
        }
    }
    o.valid = !o.file.empty() && o.mode >= 0 && o.startAddress != 0 && plat::FileExists(o.file) &&
              (o.mode != 0 || (!o.port.empty() && o.baudRate != 0));
    return o;
}

void NoteMcuInfoWritten() {
    struct stat st {};
    if (stat(McuInfoPath().c_str(), &st) != 0) return;
    g_mcuInfo = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

void RemoveOwnMcuInfo() {
    if (!g_mcuInfo.written) return;
    g_mcuInfo.written = false;
    struct stat st {};
    std::string path = McuInfoPath();
    if (stat(path.c_str(), &st) != 0) return;
    if (st.st_dev == g_mcuInfo.dev && st.st_ino == g_mcuInfo.ino && st.st_size == g_mcuInfo.size &&
        st.st_mtim.tv_sec == g_mcuInfo.mtime.tv_sec && st.st_mtim.tv_nsec == g_mcuInfo.mtime.tv_nsec)
        unlink(path.c_str());
}

int RunApplication(const std::vector<std::string>& words) {
    // The texts are wanted before the checks run: for the messages of an invalid command line.
    SetUpFiles(plat::SelfExeDir(), plat::SystemLanguage());
    int first = FirstOptionWord(words);
    int code = kExitOk;
    if (first >= 0) {
        code = RunCommandLine(words, static_cast<size_t>(first));
    } else if (!AnotherInstanceRuns() && StartupChecks()) {
        // The window where there is a display to show it on; without one only the checks ran.
        if (g_window)
            g_window();
        else
            plat::MessageBox(Text("IDS_CMD_NOWINDOW"), "targetflash", plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    FreeIspDescriptions();
    RemoveOwnMcuInfo();
    return code;
}

} // namespace targetflash
