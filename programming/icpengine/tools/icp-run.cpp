// icp-run: programs a chip in circuit at a shell, as the IDE does: opens the adapter through
// iceport, loads the engine module (icpengine.so) from the tool folder and runs one job, printing
// every text and stage the engine reports.
//
//   icp-run [--build] [--voltage V] [--options N] [--fw K] [--ops HEX] [--kind N] <programming file>
//   icp-run --dialog [--options N] [--fw K] [--ops HEX] [--kind N] <programming file>
//   icp-run --eeprom-write <chip> <option file> <data file> [--voltage V] [--fw K] [--ops HEX]
//   icp-run --eeprom-read <chip> <option file> <length> <output file> [--voltage V] [--fw K]
//
// A file job runs operations 0BF (erase, program, data, verify, lock, option) and the adapter's
// supply afterwards (040) unless --ops says otherwise; --build runs it as a build's download;
// --dialog shows the engine's programming dialog for the file, which tells the outcome itself. The
// EEPROM jobs run 00A (erase and write the data) unless told otherwise. Exit 0 when the engine
// reports success, 1 when it fails, 2 for a wrong command line.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "icpapi/icpengine.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/usage.h"
#include "platform/window.h"

namespace {

namespace ex = icpengine::exports;

constexpr char kUsage[] =
    "usage: icp-run [--build] [--voltage V] [--options N] [--fw K] [--ops HEX] [--kind N] <file>\n"
    "       icp-run --dialog [--options N] [--fw K] [--ops HEX] [--kind N] <file>\n"
    "       icp-run --eeprom-write <chip> <option file> <data file> [--voltage V] [--fw K] [--ops HEX]\n"
    "       icp-run --eeprom-read <chip> <option file> <length> <output file> [--voltage V] [--fw K]\n"
    "Programs a chip in circuit through the debug adapter as the IDE does, printing every text the\n"
    "engine reports. Exit status: 0 when the engine reports success, 1 when it fails, 2 for a usage error.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool Number(const char* text, long* value, int base = 0) {
    char* end = nullptr;
    *value = std::strtol(text, &end, base);
    return end && end != text && *end == '\0';
}

const char* StageText(uint32_t code) {
    switch (code) {
    case 258: return "stage: option";
    case 259: return "stage: program";
    case 260: return "stage: data";
    case 261: return "stage: voice download";
    case 262: return "stage: voice erase";
    default: return nullptr;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    std::vector<std::string> files;
    bool build = false, eeWrite = false, eeRead = false, dialog = false;
    double voltage = 5.0;
    long options = 0, fw = 1, kind = 1, ops = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](long* v, int base) { return i + 1 < argc && Number(argv[++i], v, base); };
        if (a == "--build") build = true;
        else if (a == "--dialog") dialog = true;
        else if (a == "--eeprom-write") eeWrite = true;
        else if (a == "--eeprom-read") eeRead = true;
        else if (a == "--voltage") {
            char* end = nullptr;
            if (i + 1 >= argc) return Usage();
            voltage = std::strtod(argv[++i], &end);
            if (!end || *end) return Usage();
        } else if (a == "--options") {
            if (!value(&options, 0)) return Usage();
        } else if (a == "--fw") {
            if (!value(&fw, 10) || fw < 0 || fw > 2) return Usage();
        } else if (a == "--ops") {
            if (!value(&ops, 16) || ops < 0) return Usage();
        } else if (a == "--kind") {
            if (!value(&kind, 10)) return Usage();
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (int(eeWrite) + int(eeRead) + int(dialog) > 1 || files.size() != (eeWrite ? 3u : eeRead ? 4u : 1u)) return Usage();

    // The adapter as the IDE has it: iceport opens it (a virtual one too, when QXVTAP asks).
    plat::Module iceport, engine;
    if (!iceport.Load("iceport.dll") || !engine.Load(ex::kModuleName)) {
        std::fprintf(stderr, "icp-run: %s\n", (iceport.loaded() ? engine : iceport).errorText().c_str());
        return 1;
    }
    auto open = iceport.Symbol<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("OpenTapbridge");
    auto close = iceport.Symbol<int32_t (*)(int32_t)>("CloseTapbridge");
    auto setDevice = engine.Symbol<ex::SetDeviceIDFn>("SetDeviceID");
    auto fileJob = engine.Symbol<ex::DownloadMTPFileNoUIFn>(build ? "DownloadForBuildICP" : "DownloadMTPFileNoUI");
    auto eeDown = engine.Symbol<ex::DownloaEEDataFn>("DownloaEEData");
    auto eeUp = engine.Symbol<ex::UpLoadEEDataFn>("UpLoadEEData");
    auto noVerify = engine.Symbol<ex::SetEEDataNoVerifyFuncFn>("SetEEDataNoVerifyFunc");
    auto showDialog = engine.Symbol<ex::DownloadMTPFileFn>("DownloadMTPFile");
    if (!open || !close || !setDevice || !fileJob || !eeDown || !eeUp || !noVerify || !showDialog) {
        std::fprintf(stderr, "icp-run: %s\n", (open && close ? engine : iceport).errorText().c_str());
        return 1;
    }
    void* adapter = nullptr;
    if (!open(hw::kMakerVendorId, hw::kAdapterProductId, &adapter, 5000)) {
        std::fprintf(stderr, "icp-run: no adapter %04X:%04X\n", hw::kMakerVendorId, hw::kAdapterProductId);
        return 1;
    }
    setDevice(hw::kAdapterProductId, hw::kMakerVendorId);
    noVerify(nullptr);
    if (dialog) {
        showDialog(files[0].c_str(), adapter, 1252, int32_t(options), int32_t(fw), uint32_t(ops < 0 ? 0x0FF : ops),
                   int32_t(kind));
        close(5000);
        return 0;
    }

    const plat::Hwnd window = plat::CreateChannelWindow("QXIcpRun", "", [](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message != plat::WM_COPYDATA || m.lParam != 0x4C8) return 0;
        const std::string text(m.data);
        if (m.wParam == 256) std::printf("%s\n", text.c_str());
        else if (m.wParam == 257) std::printf("error: %s\n", text.c_str());
        else if (const char* stage = StageText(m.wParam)) std::printf("%s\n", stage);
        std::fflush(stdout);
        return 1;
    });

    std::vector<uint8_t> data;
    if (eeWrite) {
        std::optional<std::string> bytes = plat::ReadFileBytes(files[2]);
        if (!bytes) {
            std::fprintf(stderr, "icp-run: cannot read %s\n", files[2].c_str());
            return 1;
        }
        data.assign(bytes->begin(), bytes->end());
    }
    long length = 0;
    if (eeRead) {
        if (!Number(files[2].c_str(), &length, 0) || length <= 0 || length > 0x10000) return Usage();
        data.resize(size_t(length));
    }

    // The engine tells its texts on the thread that called it; this thread serves the window.
    std::atomic<bool> done{false};
    int32_t result = 0;
    std::thread job([&] {
        if (eeWrite)
            result = eeDown(window, files[0].c_str(), files[1].c_str(), data.data(), int32_t(data.size()), adapter,
                            1252, int32_t(options), voltage, int32_t(fw), uint32_t(ops < 0 ? 0x00A : ops));
        else if (eeRead)
            result = eeUp(window, files[0].c_str(), files[1].c_str(), data.data(), int32_t(data.size()), adapter, 1252,
                          int32_t(options), voltage, int32_t(fw), uint32_t(ops < 0 ? 0 : ops));
        else
            result = fileJob(window, files[0].c_str(), adapter, 1252, int32_t(options), voltage, int32_t(fw),
                             uint32_t(ops < 0 ? 0x0FF : ops), int32_t(kind));
        done = true;
    });
    while (!done) plat::PumpMessages(5);
    job.join();
    plat::PumpMessages(0);
    plat::DestroyChannelWindow(window);
    close(5000);
    if (result && eeRead) {
        if (!plat::WriteFileAtomic(files[3], std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
            std::fprintf(stderr, "icp-run: cannot write %s\n", files[3].c_str());
            return 1;
        }
    }
    return result ? 0 : 1;
}
