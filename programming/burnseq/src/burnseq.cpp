#include "programming/burnseq.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "programming/burncmd.h"

namespace burnseq {

using programming::DataArea;
using programming::ProgrammerStateBlock;

namespace {

struct Sequencer {
    ProgrammerStateBlock* block = nullptr;
    plat::Hwnd window = 0;
    std::mutex listenerMutex;  // the listener may change while an operation's thread reports
    StatusListenerFn listener = nullptr;
    void* listenerContext = nullptr;
    bool debugMonitor = false;
    int lastFailure = 0;  // of the operation running or last run, told or not
    CommandLog log{CommandLog::DefaultPath()};
};

Sequencer& S() {
    static Sequencer s;
    return s;
}

std::string Format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* f, ...) {
    char b[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(b, sizeof b, f, ap);
    va_end(ap);
    return b;
}

// --- the status window ---------------------------------------------------------------------

constexpr int kSendTimeoutMs = 5000;
constexpr const char* kWriterDisconnected = "Writer is Disconnected";

// No answer from a writer whose device has gone is a disconnect, not a time-out.
bool WriterGone(int code) { return code == burncmd::kNoAnswer && !burncmd::CurrentWriterPresent(); }

bool Showing() { return S().block && S().block->showStatus; }

void SendBytes(uint32_t code, std::string_view bytes) {
    if (S().window) plat::SendCopyData(S().window, code, kStatusMessage, bytes, nullptr, kSendTimeoutMs);
    StatusListenerFn listener;
    void* context;
    {
        std::lock_guard lock(S().listenerMutex);
        listener = S().listener;
        context = S().listenerContext;
    }
    if (listener) listener(context, code, bytes.data(), uint32_t(bytes.size()));
}

void SendInt(uint32_t code, int32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    SendBytes(code, std::string_view(reinterpret_cast<const char*>(b), 4));
}

// A status text: to standard output (the part before any "@@@") in command-line mode, else to
// the window.
void SendTextAlways(const std::string& text) {
    if (S().block && S().block->runMode == 2) {
        std::printf("%s\n", text.substr(0, text.find("@@@")).c_str());
        std::fflush(stdout);
        return;
    }
    SendBytes(kText, text);
}

void SendText(const std::string& text) {
    if (Showing()) SendTextAlways(text);
}

void SendRange() {
    if (!Showing()) return;
    const uint8_t b[8] = {0, 0, 0, 0, 100, 0, 0, 0};
    SendBytes(kProgressRange, std::string_view(reinterpret_cast<const char*>(b), 8));
}

void SendPosition(int32_t position) {
    if (Showing()) SendInt(kProgressPosition, position);
}

void ReportErrorAlways(int code, const uint8_t* status) {
    S().lastFailure = code;
    if (WriterGone(code)) {
        SendTextAlways(kWriterDisconnected);
        return;
    }
    SendTextAlways(status ? StatusErrorText(code, status) : ErrorText(code));
    if (code == 38) SendInt(kNeedsUser, 2);
    if (code == 50) SendInt(kNeedsUser, 21);
}

void ReportError(int code, const uint8_t* status = nullptr) {
    S().lastFailure = code;
    if (Showing()) ReportErrorAlways(code, status);
}

void CompletionText() { SendText(S().block && S().block->writerModel == 5 ? "Complete" : "Complete and ok"); }

void Pump() { plat::PumpMessages(0); }

void Sleep1() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// --- the logged calls ----------------------------------------------------------------------

CommandLog& L() { return S().log; }

int Logged(const char* name, int (*call)()) {
    L().Before(name);
    int r = call();
    L().After(name, uint32_t(r));
    return r;
}

int LoggedStatus(uint8_t status[8]) {
    std::memset(status, 0xFE, 8);
    L().Before("GetWriterStatus");
    int r = burncmd::GetWriterStatus(status);
    L().After("GetWriterStatus", uint32_t(r), {}, status, 8);
    return r;
}

std::string TransferParameters(uint8_t kind, uint32_t size, uint8_t sub) {
    std::string p = Format("  Data Type: %Xh\n  Size: %Xh\n  Sub-Data Type: %Xh\n", kind, size, sub);
    if (!CommandLog::Dumpable(kind)) p += "  Data: not logged\n";
    return p;
}

int LoggedTransfer(bool download, uint8_t kind, uint32_t size, uint8_t* data, uint8_t sub) {
    const char* name = download ? "DownloadToFlash" : "UploadToPC";
    const bool dump = CommandLog::Dumpable(kind);
    L().Before(name, TransferParameters(kind, size, sub), download && dump ? data : nullptr, size);
    int r = download ? burncmd::DownloadToFlash(kind, size, data, sub) : burncmd::UploadToPC(kind, size, data, sub);
    L().After(name, uint32_t(r), {}, !download && dump ? data : nullptr, size);
    return r;
}

int LoggedProgress() {
    L().Before("GetTransProgress");
    int r = burncmd::GetTransProgress();
    L().After("GetTransProgress", uint32_t(r));
    return r;
}

int LoggedArea(const char* name, int (*call)(uint8_t, uint32_t, uint32_t), uint8_t type, uint32_t offset,
               uint32_t size) {
    L().Before(name, Format("  Data Type: %XH\n  Offset: %XH\n  Size: %XH\n", type, offset, size));
    int r = call(type, offset, size);
    L().After(name, uint32_t(r));
    return r;
}

int LoggedRomFlag(uint8_t* flags) {
    L().Before("GetRomFlag");
    int r = burncmd::GetRomFlag(flags);
    L().After("GetRomFlag", uint32_t(r), Format("  ROM Flag: %XH\n", *flags));
    return r;
}

// --- operations ------------------------------------------------------------------------------

// The command of an area row, in its part form and its whole-chip form.
struct AreaCommand {
    const char* name;
    int (*part)(uint8_t, uint32_t, uint32_t);
    const char* allName;
    int (*all)();
};

// Step 1 of every operation: the writer must be idle. 0, or the result to return.
int IdleCheck() {
    uint8_t status[8];
    int r = LoggedStatus(status);
    if (r == 0 && status[0] == 0) return 0;
    if (r == 0) r = status[0];
    ReportError(r);
    return r;
}

int WaitOperation(int budget, int code) {
    SendRange();
    SendPosition(0);
    int counter = 0;
    uint32_t last = 0;
    while (true) {
        Pump();
        uint8_t status[8];
        int r;
        uint32_t percent = last;
        if (counter >= budget) {
            r = burncmd::kNoAnswer;
        } else {
            Sleep1();
            ++counter;
            r = LoggedStatus(status);
            if (r == 0) r = status[0];
            if (Showing() && r != burncmd::kNoAnswer) {
                if (status[1] == uint8_t(code)) {
                    percent = S().block->icRecord ? Percentage(*S().block, status) : 0;
                    SendPosition(int32_t(percent));
                } else if (status[1] != 0) {
                    continue;  // another operation is reported
                }
            }
        }
        if (percent != last) {
            last = percent;
            counter = 0;
        }
        if (r == 255) continue;
        if (r != 0) {
            ReportError(r, r == burncmd::kNoAnswer ? nullptr : status);
            return r;
        }
        CompletionText();
        return 0;
    }
}

int RunCall(const std::string& text, int budget, int code, const std::function<int()>& call) {
    if (int r = IdleCheck()) return r;
    int r = call();
    if (r != 0) {
        SendText(text);
        ReportError(r);
        SendPosition(0);
        return r;
    }
    if (!text.empty()) SendText(text);
    r = WaitOperation(budget, code);
    SendPosition(0);
    return r;
}

int RunArea(const AreaCommand& cmd, const char* text, int budget, int code, int type, int offset, int size) {
    const bool whole = uint8_t(type) == 0xFF;
    return RunCall(text, budget, whole ? code + 1 : code, [&] {
        if (whole) return Logged(cmd.allName, cmd.all);
        return LoggedArea(cmd.name, cmd.part, uint8_t(type), uint32_t(offset), uint32_t(size));
    });
}

int RunPlain(const char* name, int (*call)(), const char* text, int budget, int code) {
    return RunCall(text, budget, code, [&] { return Logged(name, call); });
}

// --- transfers ---------------------------------------------------------------------------------

struct Kind {
    uint8_t kind;
    const char* down;
    const char* up;
};

const char* DownText(uint8_t kind, bool flag) {
    switch (kind) {
    case 0: case 25: case 17: return "Downloading File ......";
    case 1: return flag ? "Programming data ......" : "Downloading data ......";
    case 24: return "Downloading Clone MCU ROM data ......";
    case 2: return "Downloading Partial Lock Map ......";
    case 3: return "Downloading Flash Data ......";
    case 4: case 26: return "Downloading Device Description ......";
    case 5: case 29: return "Downloading Auto Command ......";
    case 6: return "Downloading User Specified Data ......";
    case 7: return "Downloading Statistic Data ......";
    case 8: return "Downloading File Information ......";
    case 12: return "Uploading Current User Specified Data ......";
    case 14: return "Downloading Smart Adapter Data ......";
    case 15: return "Downloading Writer Information ......";
    case 16: case 27: return "Downloading RC Calibration ......";
    case 21: return "Downloading Writer Configuration ......";
    case 23: return "Downloading Encrypt Data ......";
    case 28: case 32: return "Downloading ASIC Data ......";
    case 33: return "Downloading LCD Data ......";
    case 35: return "Downloading LDO Calibration ......";
    case 40: return "Downloading Temperature Calibration ......";
    default: return "";
    }
}

const char* UpText(uint8_t kind) {
    switch (kind) {
    case 0: case 25: case 24: return "Uploading File ......";
    case 1: return "Uploading data ......";
    case 17: return "Uploading Checksum data ......";
    case 2: return "Downloading Partial Lock Map ......";
    case 3: return "Uploading Flash Data ......";
    case 4: case 26: return "Uploading Device Description ......";
    case 5: case 29: return "Uploading Auto Command ......";
    case 6: return "Uploading User Specified Data ......";
    case 7: return "Uploading Statistic Data ......";
    case 8: return "Uploading File Information ......";
    case 12: return "Uploading Current User Specified Data ......";
    case 14: return "Uploading Smart Adapter Data ......";
    case 15: return "Uploading Writer Information ......";
    case 16: case 27: return "Uploading RC Calibration ......";
    case 21: return "Uploading Writer Configuration ......";
    case 23: return "Uploading Encrypt Data ......";
    case 28: case 32: return "Uploading ASIC Data ......";
    case 33: return "Uploading LCD Data ......";
    case 40: return "Uploading Temperature Calibration ......";
    default: return "";
    }
}

// The state block's area of a kind.
DataArea AreaOf(const ProgrammerStateBlock& b, uint8_t kind) {
    switch (kind) {
    case 0: case 1: case 17: case 24: case 25: return b.programData;
    case 2: return b.partialLockMap;
    case 3: return b.flashData();
    case 4: case 26: return b.deviceDescription;
    case 5: case 29: return b.autoCommand;
    case 6: return b.userData;
    case 7: return b.statisticData;
    case 8: return b.fileInformation;
    case 12: return b.currentUserData;
    case 14: return b.smartAdapterData;
    case 15: return b.writerInformation;
    case 16: case 27: return b.rcCalibration;
    case 21: case 23: case 28: case 32: case 33: return b.generalBuffer;
    case 35: return {const_cast<uint8_t*>(b.ldoCalibration), b.ldoCalibration ? b.ldoCalibration[0] : 0};
    case 40: return b.temperatureCalibration;
    default: return {};
    }
}

void DebugMonitorCopy(uint8_t kind, const DataArea& area) {
    if (!S().debugMonitor || !area.data) return;
    plat::Hwnd monitor = plat::FindChannelWindow("#32770", "DebugMonitor");
    if (!monitor) return;
    std::string bytes(reinterpret_cast<const char*>(area.data), size_t(std::max(0, area.size)));
    bytes.push_back('\0');
    plat::SendCopyData(monitor, 0, kind, bytes, nullptr, kSendTimeoutMs);
}

int TransferStep(bool download, uint8_t kind, bool show, uint8_t sub, bool flag = false) {
    if (int r = IdleCheck()) return r;
    DataArea area = AreaOf(*S().block, kind);
    if (show) SendText(download ? DownText(kind, flag) : UpText(kind));
    std::atomic<int> result{255};
    std::thread worker([&] { result = LoggedTransfer(download, kind, uint32_t(area.size), area.data, sub); });
    SendRange();
    SendPosition(0);
    int r;
    while (true) {
        Pump();
        Sleep1();
        r = result;
        if (r == 255) {
            if (Showing()) SendPosition(LoggedProgress());
            continue;
        }
        break;
    }
    worker.join();
    if (r == 0) {
        DebugMonitorCopy(kind, area);
        // A transfer ends so on every writer: "Complete" ends only a writer operation of model 5.
        if (show) SendText("Complete and ok");
    } else {
        ReportError(r);
    }
    SendPosition(0);
    return r;
}

// A stand-in block put into the state block for one step and taken out again on every path.
class StandIn {
public:
    StandIn(DataArea& field, size_t size) : field_(field), old_(field), zeros_(size, 0) {
        if (!field.present()) field_ = {zeros_.data(), int32_t(size)};
    }
    ~StandIn() { field_ = old_; }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    DataArea& field_;
    DataArea old_;
    std::vector<uint8_t> zeros_;
};

int DownloadDriverAndFile(bool full, bool flag) {
    ProgrammerStateBlock& b = *S().block;
    bool show = true;
    if (full && b.stepTexts == 0 && Showing()) {
        SendText("Downloading Driver and File ......");
        show = false;
    }
    int r = 0;
    if (full) {
        if (b.deviceDescription.present() && TransferStep(true, 4, show, 0)) return 1;
        {
            StandIn rc(b.rcCalibration, 2);
            if ((r = TransferStep(true, 16, show, 0))) return r;
        }
        if (b.ldoCalibration && (r = TransferStep(true, 35, show, 0))) return r;
        if (b.temperatureCalibration.present() && (r = TransferStep(true, 40, show, 0))) return r;
        if (b.partialLockMap.present() && TransferStep(true, 2, show, 0)) return 1;
        if (b.fileInformation.present() && TransferStep(true, 8, show, 0)) return 1;
        if (b.programData.present() && (r = TransferStep(true, 0, show, 0))) return r;
        if (!flag && b.flashData().present() && (r = TransferStep(true, 3, show, 0))) return r;
    }
    {
        StandIn autoCommand(b.autoCommand, 2);
        if ((r = TransferStep(true, 5, show, 0))) return r;
    }
    {
        StandIn user(b.userData, 16);
        if ((r = TransferStep(true, 6, show, 0))) return r;
    }
    if (show) return 0;
    if (b.icRecord) {
        const char* text = "Complete and ok";
        if (std::strncmp(reinterpret_cast<const char*>(b.icRecord), "VOICE", 6) == 0) {
            text = "Complete and configure intelligent burn(Blank,Program,Verify)";
        } else {
            switch (b.icRecord[16]) {
            case 2: case 3: text = "Complete and configure intelligent burn(Blank,Program,Verify,Lock)"; break;
            case 1: text = "Complete and configure intelligent burn(Blank,Program,Verify)"; break;
            default: break;
            }
        }
        SendText(text);
    }
    return 0;
}

int Download(int kind, int flag, int sub) {
    ProgrammerStateBlock& b = *S().block;
    const uint8_t k = uint8_t(kind);
    if (kind == 0xFF || kind == 0xFD) return DownloadDriverAndFile(kind == 0xFF, flag != 0);
    switch (k) {
    case 1:
        if (b.programData.size <= 0) return kUnknownOperation;
        return TransferStep(true, 1, true, 0, flag != 0);
    case 2: case 4: case 6: case 7: case 8: case 14: case 15: case 16: case 21: case 26: case 27:
        if (AreaOf(b, k).size <= 0) return kUnknownOperation;
        return TransferStep(true, k, true, 0);
    case 3: return TransferStep(true, 3, flag != 0, 0);
    case 23: case 25: case 28: case 32:
        if (AreaOf(b, k).size <= 0) return kUnknownOperation;
        return TransferStep(true, k, flag != 0, 0);
    case 33:
        if (b.generalBuffer.size <= 0) return kUnknownOperation;
        return TransferStep(true, 33, flag != 0, uint8_t(sub));
    case 24:
        if (!b.programData.data) return kUnknownOperation;
        return TransferStep(true, 24, false, 0);
    case 29: {
        StandIn autoCommand(b.autoCommand, 2);
        return TransferStep(true, 29, false, 0);
    }
    case 40:
        if (!b.temperatureCalibration.present()) return kUnknownOperation;
        return TransferStep(true, 40, false, 0);
    default: return kUnknownOperation;
    }
}

int Upload(int kind, int flag, int sub) {
    ProgrammerStateBlock& b = *S().block;
    uint8_t rom = 0;
    int r = LoggedRomFlag(&rom);
    uint8_t status[8];
    LoggedStatus(status);
    if (r != 0) {
        ReportErrorAlways(r, nullptr);
        return r;
    }
    bool show = true;
    switch (kind) {
    case 3: case 4: case 5: case 6: case 8: case 14: case 15: case 16: case 21: case 23: case 32: case 33: case 0xFE:
        show = b.stepTexts != 0;
        break;
    default: break;
    }
    if (kind == 4 && b.stepTexts == 0 && Showing()) SendText("Uploading Driver and File ......");
    switch (kind) {
    case 1: case 2: case 7: case 12: case 14: case 15: case 16: case 17: case 21: case 23: case 32: case 33:
        return TransferStep(false, uint8_t(kind), show, uint8_t(sub)) ? 1 : 0;
    case 4: case 5: case 6: case 8: {
        const int bit = kind == 4 ? 1 : kind == 5 ? 2 : kind == 6 ? 3 : 4;
        if (!(rom >> bit & 1)) return kNotHeld;
        return TransferStep(false, uint8_t(kind), show, uint8_t(sub)) ? 1 : 0;
    }
    case 0xFE:
        if (b.programData.present()) {
            if (!(rom & 1)) return kNotHeld;
            if ((r = TransferStep(false, 0, show, 0))) return r;
        }
        if (flag == 0 && b.flashData().present() && (r = TransferStep(false, 3, show, 0))) return r;
        return 0;
    case 0xF0:
        SendTextAlways("Complete and ok");
        return 0;
    default: return kUnknownOperation;
    }
}

int FirmwarePages(int op) {
    ProgrammerStateBlock& b = *S().block;
    DataArea& g = b.generalBuffer;
    auto ok = [](uint32_t r) { return r == 0 ? 0 : kUnknownOperation; };
    switch (op) {
    case 50: {
        if (!g.data || g.size < 8) return kUnknownOperation;
        L().Before("GetDeviceInfo");
        uint32_t r = burncmd::GetDeviceInfo(g.data);
        L().After("GetDeviceInfo", r, {}, g.data, 8);
        return ok(r);
    }
    case 51:
    case 54:
        for (uint32_t page = op == 51 ? 9 : 124; page <= (op == 51 ? 123u : 124u); ++page) {
            L().Before("EraseFWPage", Format("  PageNum:%d\n", int(page)));
            uint32_t r = burncmd::EraseFWPage(page);
            L().After("EraseFWPage", r);
            if (r) return kUnknownOperation;
        }
        return 0;
    case 52: {
        if (!g.data || g.size < 0xE800) return kUnknownOperation;
        uint32_t n = 0;
        for (uint32_t i = 0xE600; i > 0; --i)
            if (g.data[i - 1] != 0xFF) {
                n = i;
                break;
            }
        auto write = [](uint32_t address, uint32_t size, const uint8_t* data) {
            L().Before("WriteFW", Format("  Address:%d\n  Size:%d\n", int(address), int(size)), data, size);
            uint32_t r = burncmd::WriteFW(address, size, data);
            L().After("WriteFW", r);
            return r;
        };
        if (write(0x1200, n, g.data)) return kUnknownOperation;
        return ok(write(0xF800, 0x200, g.data + 0xE600));
    }
    case 53: {
        if (!g.data) return kUnknownOperation;
        const uint32_t size = uint32_t(std::max(0, g.size));
        L().Before("ReadFW", Format("  Address:%d\n  Size:%d\n", 0x1200, int(size)));
        uint32_t r = burncmd::ReadFW(0x1200, size, g.data);
        L().After("ReadFW", r, {}, g.data, size);
        return ok(r);
    }
    case 55: {
        L().Before("WriteSignature", Format("  Sig0:%d\n  Sig1:%d\n", kFirmwareSignature[0], kFirmwareSignature[1]));
        uint32_t r = burncmd::WriteSignature(kFirmwareSignature[0], kFirmwareSignature[1]);
        L().After("WriteSignature", r);
        return ok(r);
    }
    default: return kUnknownOperation;
    }
}

int WriterStatusCheck() {
    uint8_t status[8];
    int r = LoggedStatus(status);
    ProgrammerStateBlock& b = *S().block;
    if (r != 0) {
        if (r == burncmd::kNoAnswer) b.writerState = 1;
        return r;
    }
    const int s = status[0];
    if (s != 0 && s != 81 && s != 253 && s != 254 && s != 255) ReportError(s);
    b.writerState = s == 80 || s == 81 ? 3 : 0;
    return s;
}

int Version(bool ex) {
    ProgrammerStateBlock& b = *S().block;
    uint16_t version = 0, purpose = 0;
    uint8_t type = 0, extra = 0, minimum = 0;
    L().Before("GetWriterVersion");
    int r = ex ? burncmd::GetWriterVersionEX(&version, &purpose, &type, &extra, &minimum)
               : burncmd::GetWriterVersion(&version, &purpose, &type, &extra);
    L().After(ex ? "GetWriterVersionEx" : "GetWriterVersion", uint32_t(r),
              ex ? Format("  F/W Version: %XH  Type:%d,  Purpose: %XH, MinVer:%d\n", version, type, purpose, minimum)
                 : Format("  F/W Version: %XH  Type:%d,  Purpose: %XH\n", version, type, purpose));
    // A writer that did not answer leaves what the block knew of it.
    if (r != 0) return r;
    b.firmwareVersion = version;
    b.writerPurpose = purpose;
    b.writerType = type;
    b.versionByte5 = extra;
    if (ex) b.minimumVersion = minimum;
    return r;
}

} // namespace

int LastFailure() { return S().lastFailure; }

std::string ErrorText(int code) {
    static const std::vector<std::pair<int, const char*>> texts = {
        {4, "Program"}, {5, "Program All"}, {6, "Verify"}, {7, "Verify All"}, {8, "Read"}, {9, "Read All"},
        {10, "Blank"}, {11, "Blank All"}, {12, "Erase"}, {13, "Erase All"}, {14, "Write User Specified Data"},
        {32, "Chip ID is Dismatched"}, {33, "Chip is not Blank"}, {34, "Program Error"}, {35, "Verify Error"},
        {36, "Lock Error"}, {37, "Read Error"}, {38, "Writer User Data Error(please open the file and download)"},
        {39, "No Auto Operation is set"}, {40, "Erase Error"}, {41, "Download to Writer Error"},
        {42, "Upload to PC Error"}, {43, "User Specified Data Exceeded"},
        {45, "Calibrate HIRC Failed (Error Code\xEF\xBC\x9A" "00)"}, {46, "Writer Flash Timeout"},
        {47, "Writer F/W is too old"}, {49, "Check Device Error"}, {50, "Chip is Locked"},
        {51, "The address where user specified data is about to be writen to in IC is not empty"},
        {52, "Enter Programming Mode Error(Maybe the IC package selected or wire connected error)"},
        {53, "Data Checksum Error"}, {54, "LIRC calibration fail"}, {55, "Writer System Data Error"},
        {56, "The selected IC package is not matched to the Sockra"},
        {57, "Sockra Life exceeds ! Please replace it by new one"},
        {60, "Overcurrent occurs ! Please re-power on writer & download file again"},
        {62, "LCM checksum is different with flash"}, {63, "More than limit number of burn"},
        {80, "Hardware(Flash) Error"}, {81, "Hardware(Power) Error"}, {82, "Power Error! Please Re-power on the Writer"},
        {83, "LDO calibration fail"}, {84, "Option CMP0 Fail"}, {85, "IC Parameter value error"},
        {86, "SW is too old!"}, {87, "Program SN error!"}, {88, "IC Parameter format error"},
        {89, "Please connect the specific Sockra to proceed."},
        {91, "This IC is restricted to use and cannot be operated."}, {92, "WRITER_ERROR_ TEMPERATUREFAIL"},
        {93, "WRITER_ERROR_ TEMPERATUREBOARD"}, {97, "Calibrate HIRC Failed (Error Code:01)"},
        {98, "Calibrate HIRC Failed (Error Code:02)"}, {99, "Calibrate HIRC Failed (Error Code:03)"},
        {100, "Option protection read error"}, {101, "WRITER_ERROR_VDD_NO_CONNECTION"},
        {102, "Calibrate HIRC Failed (Error Code:06)"}, {103, "WRITER_ERROR_SOCKRA_NO_CONNECTION"},
        {104, "WRITER_ERROR_CHECK_UID"}, {112, "WRITER_ERROR_NON_SUPPORT_TEMPERATURE"},
        {119, "ERR_0034: Not supported F/W version !"}, {253, "Initial Writer ......"}, {254, "Timeout"},
        {255, "Writer is Busy"}};
    for (const auto& [c, t] : texts)
        if (c == code) return t;
    return Format("Unexpected Error !! (ErrorCode:%4XH)", unsigned(code));
}

std::string FailureText(int code) { return WriterGone(code) ? kWriterDisconnected : ErrorText(code); }

std::string StatusErrorText(int code, const uint8_t status[8]) {
    std::string text = ErrorText(code);
    if (status && (status[0] == 0x21 || status[0] == 0x22 || status[0] == 0x23 || status[0] == 0x25)) {
        const uint32_t address = uint32_t(status[3] | status[4] << 8 | status[5] << 16);
        text = Format("%s@@@%X@@@%s", text.c_str(), address, status[2] == 3 ? "Voice" : "ROM");
    }
    return text;
}

uint32_t Percentage(const ProgrammerStateBlock& b, const uint8_t status[8]) {
    if (!b.icRecord) return 0;
    const uint32_t address = uint32_t(status[3] | status[4] << 8 | status[5] << 16);
    if (status[2] == 0 && b.programData.size > 0) return (address - 0x10000) * 100 / uint32_t(b.programData.size);
    if (status[2] == 3 && b.voiceSize > 0) return address * 100 / uint32_t(b.voiceSize);
    return 0;
}

int InitModule(ProgrammerStateBlock* block) {
    S().block = block;
    return 0;
}

ProgrammerStateBlock* Block() { return S().block; }

int SetMsgWnd(plat::Hwnd window) {
    S().window = window;
    return 0;
}

int SetStatusListener(StatusListenerFn listener, void* context) {
    std::lock_guard lock(S().listenerMutex);
    S().listener = listener;
    S().listenerContext = context;
    return 0;
}

void SetDebugMonitor(bool on) { S().debugMonitor = on; }

CommandLog& Log() { return S().log; }

int FunOperate(int op, int a, int b, int c, int d, int e) {
    // Without a state block there is nothing to read the modes and data from.
    if (!S().block) return kUnknownOperation;
    S().lastFailure = 0;
    static const AreaCommand erase{"Erase", burncmd::Erase, "Eraseall", burncmd::EraseAll};
    static const AreaCommand blank{"BlankCheck", burncmd::BlankCheck, "BlankCheckAll", burncmd::BlankCheckAll};
    static const AreaCommand write{"Write", burncmd::Write, "WriteAll", burncmd::WriteAll};
    static const AreaCommand verify{"Verify", burncmd::Verify, "VerifyAll", burncmd::VerifyAll};
    static const AreaCommand read{"Read", burncmd::Read, "ReadAll", burncmd::ReadAll};
    ProgrammerStateBlock& block = *S().block;
    switch (Op(op)) {
    case Op::Erase: return RunArea(erase, "Erasing ......", 1600, 12, a, b, c);
    case Op::BlankCheck: return RunArea(blank, "Blank Checking ......", 800, 10, a, b, c);
    case Op::Program: return RunArea(write, "Programming ......", 1600, 4, a, b, c);
    case Op::Verify: return RunArea(verify, "Verifying ......", 800, 6, a, b, c);
    case Op::Lock: return RunPlain("LockAll", burncmd::LockAll, "Locking ......", 400, 15);
    case Op::Read: return RunArea(read, "Reading Chip ......", 1600, 8, a, b, c);
    case Op::Download: return Download(a, d, e);
    case Op::Upload: return Upload(a, d, e);
    case Op::Auto: return RunPlain("Auto", burncmd::Auto, "Auto ......", 1600, 14);
    case Op::CheckDevice: {
        block.deviceType = 0x3FF;
        uint16_t type = 0;
        L().Before("CheckDevice");
        int r = burncmd::CheckDevice(&type);
        L().After("CheckDevice", uint32_t(r), Format("  Device Type: %XH\n", type));
        if (r == 0) block.deviceType = type;
        return r;
    }
    case Op::Connect: {
        SendText("Connecting to Writer ......");
        switch (Logged("ConnectToWriter", burncmd::ConnectToWriter)) {
        case 97: return 1;
        case 98: return 3;
        case 99: return 4;
        case 100: return 5;
        case 101: return 6;
        case 96: return 0;
        default: return 9;
        }
    }
    case Op::Disconnect: return Logged("DisConnectWriter", burncmd::DisConnectWriter);
    case Op::Version: return Version(false);
    case Op::VersionEx: return Version(true);
    case Op::ResetTarget: {
        L().Before("ZezeVeduReset");
        int r = burncmd::ZezeVeduReset(uint8_t(b), uint8_t(c), uint8_t(d));
        L().After("ZezeVeduReset", uint32_t(r));
        return r;
    }
    case Op::WriterStatus: return WriterStatusCheck();
    case Op::SelectWriter: {
        L().Before("SelectWriter", Format("  WriterNo: %d\n", b));
        int r = burncmd::SelectWriter(b);
        L().After("SelectWriter", uint32_t(r));
        return r;
    }
    case Op::WriterCount: return Logged("GetNumberOfWriter", burncmd::GetNumberOfWriter);
    case Op::CurrentWriter: return Logged("GetCurrentWriter", burncmd::GetCurrentWriter);
    case Op::WriteIc: {
        const char* text = d ? "Lock IC ......" : "Write IC ......";
        // The block sent is the program data's first 64 bytes; a shorter image is padded with 0.
        uint8_t chunk[64] = {};
        if (block.programData.data)
            std::memcpy(chunk, block.programData.data, size_t(std::clamp(block.programData.size, 0, 64)));
        return RunCall(text, 400, 20, [&] {
            L().Before("WriteIC", Format("  Data Type: %d\n  Offset: %d\n IsOrIcData: %d\n  Size:%d\n", a, b, d,
                                         block.programData.size) + "  Data: not logged\n");
            int r = burncmd::WriteIC(uint8_t(a), uint32_t(b), uint16_t(block.programData.size), uint8_t(d), chunk);
            L().After("WriteIC", uint32_t(r));
            return r;
        });
    }
    case Op::TestMachine: {
        L().Before("TestMachine", Format("  WriterNo: %d\n  IsStart: %d\n", d, e));
        int r = burncmd::TestMachine(uint8_t(d), uint8_t(e));
        L().After("TestMachine", uint32_t(r));
        return r;
    }
    case Op::RcCalibration: return RunPlain("RC_Calibration", burncmd::RC_Calibration, "Calibrating HIRC...", 800, 23);
    case Op::AdjustWriter: return burncmd::AdjustWriter();
    case Op::ResetWriter: burncmd::ResetWriter(); return kUnknownOperation;
    case Op::LdoCalibration: return RunPlain("LDO_Calibration", burncmd::LDO_Calibration, "Calibrating LDO...", 800, 22);
    case Op::SetPower: {
        L().Before("SetPower", Format("  WriteNo: %d\n  PowerType: %d\n PowerValue:%d\n", b, c, d));
        int r = burncmd::SetPower(uint8_t(b), uint8_t(c), uint8_t(d));
        L().After("SetPower", uint32_t(r));
        return r;
    }
    case Op::TemperatureCalibration:
        return RunPlain("Temperature_Calibration", burncmd::Temp_Calibration, "Calibrating Temperature...", 1600, 24);
    case Op::DeviceInfo: case Op::EraseFirmware: case Op::WriteFirmware: case Op::ReadFirmware:
    case Op::EraseSignaturePage: case Op::WriteSignature: return FirmwarePages(op);
    case Op::RubAway: return RunPlain("Rub away", burncmd::RubAway, "Rubbing away ......", 1600, 16);
    default: return kUnknownOperation;
    }
}

} // namespace burnseq
