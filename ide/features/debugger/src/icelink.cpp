/*
 * Drives a debugging adapter through functions found by name in iceport.dll. Ready loads the
 * library on first use and keeps the pointers that several methods share; other exports are looked
 * up at the call that needs them. A missing library or export raises no error of its own: the
 * method concerned answers with false, null or another fixed value, or does nothing. ProbeAdapter
 * finds an adapter by trying ids in turn, BindAdapter tells iceport which one to use, and
 * UpdateFirmware turns the window messages of a running update into callbacks.
 */
#include "debuggerfeature/icelink.h"

#include "machine/iceport.h"
#include "platform/module.h"
#include "platform/window.h"
#include "debuggerfeature/adapters.h"

namespace shellapp {

namespace {

// There are two kinds of method. Those that call Ready can be the first call on the object.
// Others, such as Machine, Connect, OpenAdapter and AdapterFirmware, just test a pointer that
// Ready fills, so before a successful load they fail without trying to load anything.
class IceportLink : public IceLink {
public:
    // True needs SetExecMode and GetMachine alone. The other pointers may stay null with a library
    // that lacks them, which is why their users test them again.
    bool Ready() override {
        if (!module_.loaded() && !module_.Load("iceport.dll")) return false;
        // setMode_ doubles as the mark that the lookups are done: once it is found they are not
        // repeated.
        if (!setMode_) {
            setMode_ = module_.Symbol<hw::SetExecModeFn>("SetExecMode");
            getMachine_ = module_.Symbol<hw::GetMachineFn>("GetMachine");
            close_ = module_.Symbol<hw::CloseIOIFn>("CloseIOI");
            connect_ = module_.Symbol<hw::XconnectFn>("xconnect");
            open_ = module_.Symbol<OpenFn>("OpenTapbridge");
            closeAdapter_ = module_.Symbol<CloseFn>("CloseTapbridge");
            firmware_ = module_.Symbol<FirmwareFn>("OCDI_GetFWVer");
            getVolt_ = module_.Symbol<GetVoltFn>("UIF_GetSysVolt");
            setVolt_ = module_.Symbol<SetVoltFn>("UIF_SetSysVolt");
        }
        return setMode_ && getMachine_;
    }
    hw::CMachine* SetExecMode(const char* mode) override { return Ready() ? setMode_(mode) : nullptr; }
    hw::CMachine* Machine() override { return getMachine_ ? getMachine_() : nullptr; }
    void Close() override {
        if (close_) close_();
    }
    bool Connect(int32_t kind) override { return connect_ && connect_(kind) != 0; }
    // The adapters of the IDE's polling list are tried in order with iceport's polling stopped;
    // the first that opens becomes iceport's adapter, of the kind the adapter manager gives it.
    bool ProbeAdapter(uint16_t* vendorId, uint16_t* productId) override {
        *vendorId = *productId = 0;
        if (!Ready() || !open_) return false;
        BindAdapter(0, 0, 0);
        CProbeflash& manager = CProbeflash::The();
        for (const DeviceId& id : manager.table.polling) {
            void* handle = nullptr;
            // The time limit is given to each id by itself, so a list with several absent adapters
            // can take a multiple of it.
            if (!open_(id.vendor, id.product, &handle, kProbeTimeoutMs)) continue;
            BindAdapter(id.vendor, id.product, manager.AdapterKind(id.vendor, id.product));
            *vendorId = id.vendor;
            *productId = id.product;
            return true;
        }
        // Both ids are still 0 here, and iceport stays bound to the zeros set before the loop.
        return false;
    }
    void BindAdapter(uint16_t vendorId, uint16_t productId, int32_t kind) override {
        if (!Ready()) return;
        if (auto polling = module_.Symbol<PollingFn>("SetPollingDeviceID")) polling(vendorId, productId);
        if (auto type = module_.Symbol<TypeFn>("SetTapbridgeType")) type(kind);
    }
    // Unlike the probe, this asks for no handle. The timeout becomes a signed value, so it has to
    // stay below 2^31.
    bool OpenAdapter(uint16_t vendorId, uint16_t productId, uint32_t timeoutMs) override {
        return open_ && open_(vendorId, productId, nullptr, static_cast<int32_t>(timeoutMs)) != 0;
    }
    void CloseAdapter(uint32_t timeoutMs) override {
        if (closeAdapter_) closeAdapter_(static_cast<int32_t>(timeoutMs));
    }
    bool HasAdapterFirmware() override { return Ready() && firmware_ != nullptr; }
    // *version is written on success only. The library fills a signed 16-bit value and the cast
    // keeps its bits, so -32512 becomes 0x8100.
    bool AdapterFirmware(uint16_t* version) override {
        int16_t v = 0;
        if (!firmware_ || !firmware_(&v)) return false;
        *version = static_cast<uint16_t>(v);
        return true;
    }
    std::string AdapterName(uint16_t vendorId, uint16_t productId) override {
        return CProbeflash::The().ProductName(vendorId, productId);
    }
    // -1.0 tells the caller that there is no function to ask, or that Ready has not found it yet.
    double SystemVoltage() override { return getVolt_ ? getVolt_() : -1.0; }
    void SetSystemVoltage(double volts) override {
        if (setVolt_) setVolt_(volts, 1);
    }
    // The pointer type is spelled out at the lookup and must match the export's real signature,
    // since a lookup by name cannot check it.
    bool InitLcd(uint8_t area, uint8_t bank, uint8_t first, uint8_t last) override {
        auto init = Ready() ? module_.Symbol<int32_t (*)(uint8_t, uint8_t, uint8_t, uint8_t)>("InitLCD") : nullptr;
        return init && init(area, bank, first, last) != 0;
    }
    bool DeInitLcd() override {
        auto close = Ready() ? module_.Symbol<int32_t (*)()>("DeInitLCD") : nullptr;
        return close && close() != 0;
    }
    bool ReadRealChip(uint16_t* id, uint8_t* version) override {
        auto read = Ready() ? module_.Symbol<hw::UIF_ReadRealChipIdVerFn>("UIF_ReadRealChipIdVer") : nullptr;
        return read && read(id, version) != 0;
    }
    bool ReadCore(uint8_t* id, uint8_t* version) override {
        auto read = Ready() ? module_.Symbol<CoreIdFn>("UIF_Read_CoreIDVer") : nullptr;
        return read && read(id, version) != 0;
    }
    int32_t IceType(const std::string& chipFile) override {
        auto type = Ready() ? module_.Symbol<hw::GetICETypeFn>("GetICEType") : nullptr;
        return type ? type(chipFile.c_str()) : 0;
    }
    bool CircuitName(int32_t boardType, const std::string& chipFile, std::string* name, uint16_t* id) override {
        auto find = Ready() ? module_.Symbol<hw::GetCircuitNameFromFPGASectionFn>("GetCircuitNameFromFPGASection")
                            : nullptr;
        char buffer[hw::kFpgaNameSize] = {};
        uint16_t value = 0;
        // Here a result of exactly 1 means found, where the neighbouring calls take any nonzero
        // value. *name and *id keep their old values on failure.
        if (!find || find(boardType, chipFile.c_str(), buffer, &value) != 1) return false;
        // The forced end keeps the assignment below inside the buffer even if the library filled
        // all of it.
        buffer[sizeof buffer - 1] = 0;
        *name = buffer;
        *id = value;
        return true;
    }
    // The qualified name picks the free function; a plain BindConfigPort would find this member
    // instead.
    bool BindConfigPort(ConfigPort& port) override { return Ready() && shellapp::BindConfigPort(module_, port); }
    void SetFillByte(uint8_t value) override {
        if (auto set = Ready() ? module_.Symbol<void (*)(uint8_t)>("SetFillByte") : nullptr) set(value);
    }
    bool CopyCachedCode(int32_t words, char* buffer) override {
        auto copy = Ready() ? module_.Symbol<int32_t (*)(int32_t, char*)>("CopyCachedCode") : nullptr;
        return copy && copy(words, buffer) != 0;
    }
    // This tests for the export without calling it. Without the export, SetEmulatedRomPageSize
    // does nothing.
    bool HasEmulatedRomPageSize() override { return Ready() && module_.Symbol<PageSizeFn>("EmulatedRomPageSize"); }
    // Returns 1 when the export is missing, otherwise the updater's own result.
    int UpdateFirmware(const std::string& path, std::function<void(int, int)> progress,
                       std::function<void(int)> status) override {
        auto update = Ready() ? module_.Symbol<UpdateFn>("OCDI_UpdateFW") : nullptr;
        if (!update) return 1;
        // The updater tells a window of the calling thread, which it calls directly.
        plat::Hwnd window = plat::CreateChannelWindow("QXFirmwareUpdate", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
            // Progress takes both message parameters, status just lParam; an empty callback is
            // skipped.
            if (m.message == kProgressMessage && progress) progress(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
            if (m.message == kStatusMessage && status) status(static_cast<int>(m.lParam));
            return 0u;
        });
        int result = update(path.c_str(), window);
        // The window must last until the update has returned, and must go before this call ends,
        // because its handler refers to the call's parameters.
        if (window) plat::DestroyChannelWindow(window);
        return result;
    }
    int32_t CableVersion() override {
        auto read = Ready() ? module_.Symbol<int32_t (*)(char*)>("ReadUSBICECableVersion") : nullptr;
        char version = 0;
        // Through uint8_t a byte of 0x85 reads as 133 and not as -123 where char is signed. 0 also
        // stands for a failed read.
        return read && read(&version) ? static_cast<uint8_t>(version) : 0;
    }
    void SetProgramSize(int32_t words) override {
        // The export takes the address of the count, here that of the parameter, which is valid
        // just for the length of this call.
        if (auto set = Ready() ? module_.Symbol<void (*)(const int32_t*)>("UIF_SetPROMSize") : nullptr) set(&words);
    }
    void SetEmulatedRomPageSize(uint32_t size) override {
        if (auto set = Ready() ? module_.Symbol<PageSizeFn>("EmulatedRomPageSize") : nullptr) set(static_cast<int32_t>(size));
    }

private:
    using OpenFn = int32_t (*)(uint16_t, uint16_t, void**, int32_t);
    using PollingFn = void (*)(uint16_t, uint16_t);
    using TypeFn = void (*)(int32_t);
    static constexpr int32_t kProbeTimeoutMs = 6000;
    using CloseFn = int32_t (*)(int32_t);
    using FirmwareFn = int32_t (*)(int16_t*);
    using GetVoltFn = double (*)();
    using SetVoltFn = int32_t (*)(double, int32_t);
    using PageSizeFn = void (*)(int32_t);
    using CoreIdFn = int32_t (*)(uint8_t*, uint8_t*);
    using UpdateFn = int32_t (*)(const char*, plat::Hwnd);
    // UpdateFirmware compares incoming messages with these, so they have to agree with the numbers
    // the updater sends.
    static constexpr uint32_t kProgressMessage = 0x54C, kStatusMessage = 0x54D;

    plat::Module module_;
    // The pointers below are null until Ready finds them. They point into the library held by
    // module_, so they are of no use once it is unloaded.
    hw::SetExecModeFn setMode_ = nullptr;
    hw::GetMachineFn getMachine_ = nullptr;
    hw::CloseIOIFn close_ = nullptr;
    hw::XconnectFn connect_ = nullptr;
    OpenFn open_ = nullptr;
    CloseFn closeAdapter_ = nullptr;
    FirmwareFn firmware_ = nullptr;
    GetVoltFn getVolt_ = nullptr;
    SetVoltFn setVolt_ = nullptr;
};

} // namespace

// Nothing is loaded yet at this point; a missing iceport.dll shows at the first Ready.
std::unique_ptr<IceLink> MakeIceportLink() { return std::make_unique<IceportLink>(); }

} // namespace shellapp
