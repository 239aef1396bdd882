#include "debuggerfeature/adapters.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "shelllib/configimage.h"

namespace shellapp {

namespace {

constexpr plat::StringRow kRows[] = {
    {20, "Failed to open Hex file!"},
    {21, "Failed to connect to QX8OCDS!"},
    {22, "Failed to Get Firmware Information!"},
    {23, "Failed to Erase FW Signature!"},
    {24, "Erasing..."},
    {25, "Failed to Erase!"},
    {26, "Downloading..."},
    {27, "Download Error!"},
    {28, "Upload Error!"},
    {29, "Verify Failed!"},
    {30, "Failed to Write FW Signature!"},
    {31, "Update Firmware Success!"},
    {38032, "Cannot find '%1!s!'"},
};
constexpr plat::StringTable kStrings(kRows);

std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

std::optional<uint32_t> Hex(std::string_view s) {
    s = plat::TrimView(s);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                 : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------- Tapbridge.ini

std::vector<DeviceId> AdapterTable::Ids(const plat::IniFile& ini, std::string_view section) {
    std::vector<DeviceId> ids;
    for (int i = 0;; ++i) {
        std::optional<std::string> value = ini.Find(section, std::to_string(i));
        if (!value) break;
        std::string_view v = *value;
        const size_t comma = v.find(',');
        auto vendor = Hex(v.substr(0, comma));
        auto product = comma == std::string_view::npos ? std::nullopt : Hex(v.substr(comma + 1));
        // A pair that does not read stands as 0, 0 so that the indexes keep their places.
        ids.push_back({static_cast<uint16_t>(vendor.value_or(0)), static_cast<uint16_t>(product.value_or(0))});
    }
    return ids;
}

void AdapterTable::Read(const plat::IniFile& ini) {
    polling = Ids(ini, "IDE_POLLING");
    doNotUpdate = Ids(ini, "DO_NOT_UPDATEFW");
    tipUpdate = Ids(ini, "Tip_UpdateFW");
    supportIcp = Ids(ini, "SUPPORT_ICP");
    specialFw = Ids(ini, "SpecialFWForUpdate");
    fwPre.clear();
    for (int i = 0;; ++i) {
        std::optional<std::string> value = ini.Find("FWPre", std::to_string(i));
        if (!value) break;
        fwPre.push_back(ini.GetString("FWPre", std::to_string(i)));
    }
}

bool AdapterTable::Holds(const std::vector<DeviceId>& list, uint16_t vendor, uint16_t product) {
    return std::find(list.begin(), list.end(), DeviceId{vendor, product}) != list.end();
}

// ---------------------------------------------------------------- the adapter manager

CProbeflash& CProbeflash::The() {
    static CProbeflash binding;
    // The library's messages follow the UI language chosen from now on.
    [[maybe_unused]] static const bool followsLanguage = [] {
        Languages().onCodePage = [](int32_t codePage) { binding.SetLang(codePage); };
        return true;
    }();
    return binding;
}

int CProbeflash::Load(QWidget* owner) {
    if (Loaded()) return 1;
    // Beside the program first, then along QXBIN, as every module is found.
    const std::string path = plat::FindModule("probeflash.dll").value_or("");
    if (path.empty()) {
        IdeMessageBox(owner, Text(38032, {"probeflash.dll"}), kInfo);
        return 0;
    }
    if (!LoadModuleOrReport(module_, path)) return 0;
    static const char* const kRequired[] = {"ProductMatch", "GetCurrentConnectName2", "GetAPID", "GetWriterID2",
                                            "RegisterUI", "SetAPID", "SetLang", "ShowMsg", "GetErrorMsg",
                                            "UpdateEEProm", "GetErrorCodeID", "IsBootloader", "GetTapbridgeTypeEx",
                                            "GetCurrentConnect", "SetCloseTapbridgeFlag"};
    for (const char* name : kRequired)
        if (!module_.RawSymbol(name)) {
            module_.Unload();
            return 0;
        }
    typeEx_ = module_.Symbol<int (*)(int, int)>("GetTapbridgeTypeEx");
    index_ = module_.Symbol<int (*)(int, int)>("GetTapbridgeIndex");
    setLang_ = module_.Symbol<void (*)(int)>("SetLang");
    name2_ = module_.Symbol<const char* (*)(int, int)>("GetCurrentConnectName2");
    isBootloader_ = module_.Symbol<int (*)(int, int)>("IsBootloader");
    update2_ = module_.Symbol<int32_t (*)(int32_t, int32_t, const char*, uint32_t)>("UpdateFW2");  // optional
    // No message boxes of the manager's own; the adapter stays open after its calls.
    module_.Symbol<void (*)(int)>("ShowMsg")(0);
    plat::IniFile ini;
    const std::string tablePath = plat::DirOf(path) + "/Tapbridge.ini";
    const bool read = ini.Load(tablePath);
    table.Read(ini);
    tableProblem.clear();
    if (!read)
        tableProblem = plat::StrPrintf("The adapter table '%s' cannot be read!", tablePath.c_str());
    else if (table.polling.empty())
        tableProblem =
            plat::StrPrintf("The adapter table '%s' is damaged: it lists no adapter to look for ([IDE_POLLING])!",
                            tablePath.c_str());
    module_.Symbol<void (*)(int)>("SetCloseTapbridgeFlag")(0);
    bound_ = true;
    return 1;
}

void CProbeflash::Unload() {
    module_.Unload();
    bound_ = false;
    typeEx_ = index_ = nullptr;
    setLang_ = nullptr;
    name2_ = nullptr;
    isBootloader_ = nullptr;
    update2_ = nullptr;
    table = {};
    tableProblem.clear();
}

void CProbeflash::SetLang(int32_t codePage) const {
    if (bound_ && setLang_) setLang_(codePage);
}

std::string CProbeflash::ProductName(uint16_t vendor, uint16_t product) const {
    if (!bound_ || !name2_) return "Tapbridge";
    const char* name = name2_(product, vendor);
    return name ? name : "";
}

bool CProbeflash::IsBootloader(uint16_t vendor, uint16_t product) const {
    return bound_ && isBootloader_ && isBootloader_(product, vendor) == 1;
}

bool CProbeflash::UpdatesFirmware() const { return bound_ && update2_; }

int CProbeflash::UpdateFirmware(uint16_t vendor, uint16_t product, const std::string& path,
                                std::function<void(int, int)> progress, std::function<void(int)> status) const {
    if (!UpdatesFirmware()) return 1;
    constexpr uint32_t kProgress = 0x54C, kStatus = 0x54D;
    // The manager tells a window of the calling thread: progress as a message, the status as copy
    // data whose dwData is the status message and whose wParam is the code.
    plat::Hwnd window = plat::CreateChannelWindow("QXFirmwareUpdate", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == kProgress && progress) progress(int(m.wParam), int(m.lParam));
        if (m.message == kStatus && status) status(int(m.lParam));
        if (m.message == plat::WM_COPYDATA && m.dwData() == kStatus && status) status(int(m.wParam));
        return 0u;
    });
    // The manager's own window channel cannot serve this thread's window while this thread waits in
    // its call: the update runs on a thread of its own and this one serves the window meanwhile.
    std::atomic<bool> done{false};
    int result = 1;
    std::thread run([&] {
        result = update2_(product, vendor, path.c_str(), window);
        done = true;
    });
    while (!done) plat::PumpMessages(20);
    run.join();
    plat::PumpMessages(0);
    if (window) plat::DestroyChannelWindow(window);
    return result;
}

int CProbeflash::AdapterKind(uint16_t vendor, uint16_t product) const {
    return bound_ && typeEx_ ? typeEx_(product, vendor) : -1;
}

bool CProbeflash::GetAdapterName(uint16_t vendor, uint16_t product, std::string* name) const {
    if (!bound_ || !index_) return false;
    const int i = index_(product, vendor);
    if (i < 0) return false;
    if (static_cast<size_t>(i) < table.fwPre.size()) *name = table.fwPre[size_t(i)];
    return true;
}

bool CProbeflash::IsKnownAdapter(uint16_t vendor, uint16_t product) const {
    return bound_ && index_ && index_(product, vendor) >= 0;
}

std::string FormatAdapterName(std::string name, uint32_t adapterOptions) {
    if (adapterOptions & 0x08) {
        const std::string from = "TapbridgePro2", to = "Tapbridge8 Lite";
        for (size_t at = name.find(from); at != std::string::npos; at = name.find(from, at + to.size()))
            name.replace(at, from.size(), to);
    }
    return name;
}

// ---------------------------------------------------------------- firmware files

uint16_t FindLatestFirmwareHex(const std::string& folder, const std::string& prefix, int major, std::string* path) {
    if (path) path->clear();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (name.size() < prefix.size() + 4 || !plat::IEquals(name.substr(0, prefix.size()), prefix) ||
            !plat::IEquals(name.substr(name.size() - 4), ".hex"))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    uint32_t best = 0;
    std::string winner;
    for (const std::string& name : names) {
        const std::string title = name.substr(0, name.size() - 4);
        const size_t underscore = title.rfind('_');
        if (underscore == std::string::npos) continue;
        auto version = Hex(std::string_view(title).substr(underscore + 1));
        if (!version || *version > 0xFFFF) continue;
        const bool candidate = major == -1 ? *version < 0xA000 : (*version & 0xFF00) == uint32_t(major) * 256;
        if (candidate && *version > best) {
            best = *version;
            winner = folder + "/" + name;
        }
    }
    if (path) *path = winner;
    return static_cast<uint16_t>(best);
}

std::string FirmwareStatusText(int code) { return code >= 1 && code <= 12 ? Text(uint32_t(19 + code)) : std::string(); }

// ---------------------------------------------------------------- the configuration image

bool BindConfigPort(plat::Module& ice, ConfigPort& port) {
    auto begin = ice.Symbol<int32_t (*)()>("BEGIN_CONFIG");
    auto end = ice.Symbol<int32_t (*)()>("END_CONFIG");
    auto write = ice.Symbol<int32_t (*)(int32_t, int32_t)>("Write_data_space_resource");
    auto read = ice.Symbol<int32_t (*)(int32_t)>("Read_data_space_resource");
    auto serial = ice.Symbol<int32_t (*)(int32_t, int32_t, const char*)>("Write_serial_data");
    if (!begin || !end || !write || !read || !serial) return false;
    port.beginConfig = begin;
    port.endConfig = end;
    port.writeData = write;
    port.readData = read;
    port.writeSerial = serial;
    port.ticks = [] {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    port.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return true;
}

int IceLoadConfigImage(const std::string& path, const ConfigPort& port) {
    const std::string copy = plat::CreateGuidTempFile("QXF");
    if (copy.empty()) return 1;
    std::vector<uint8_t> image;
    int read = shell::DescrambleFileCopy(path, copy) == 1 ? shell::LoadIntelHexToBuffer(copy, image) : 1;
    std::remove(copy.c_str());
    if (read != 0) return read;
    constexpr int kCommand = 8066, kStatus = 8067, kData = 8065;
    // Waits until bit 0 of the status reads `level`; false after a second.
    auto waitFor = [&](int level) {
        const uint32_t start = port.ticks();
        while ((port.readData(kStatus) & 1) != level) {
            if (port.ticks() - start > 1000) return false;
            port.sleep(1);
        }
        return true;
    };
    port.beginConfig();
    port.writeData(kCommand, 6);
    if (!waitFor(0)) {
        port.endConfig();
        return 4;
    }
    port.writeData(kCommand, 7);
    if (!waitFor(1)) {
        port.endConfig();
        return 5;
    }
    port.writeData(kCommand, 5);
    port.writeData(kCommand, 1);
    port.writeSerial(kData, static_cast<int>(image.size()), reinterpret_cast<const char*>(image.data()));
    port.writeData(kCommand, 7);
    const int status = port.readData(kStatus);
    port.endConfig();
    return (status & 2) ? 0 : 6;
}

} // namespace shellapp
