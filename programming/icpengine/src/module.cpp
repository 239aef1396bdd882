// icpengine.so: the in-circuit engine's entries. Each job entry makes its job, runs it and lets it
// go; the setters keep their values for the life of the module.
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include "icpengine/dialog.h"
#include "icpengine/engine.h"
#include "icpapi/icpengine.h"
#include "icptext/icptext.h"
#include "links.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "programming/burncmdlink.h"

namespace {

using namespace icpengine;

const std::string& Folder() {
    static const std::string folder = plat::ModuleDirOf(reinterpret_cast<const void*>(&Folder));
    return folder;
}

// iceport's entries that carry this module's commands over the caller's connection.
struct Iceport {
    plat::Module module;
    int32_t (*transfer)(void*, int32_t, uint8_t*, int32_t) = nullptr;
    void* (*openBulk)(uint16_t, uint16_t) = nullptr;
    int32_t (*closeLink)(void*) = nullptr;
    int32_t (*linkPresent)(void*) = nullptr;
    bool Bind() {
        if (transfer) return true;
        plat::LoadOptions o;
        o.ownDir = Folder();
        if (!module.Load("iceport.dll", o)) return false;
        transfer = module.Symbol<decltype(transfer)>("Tapbridge_Transfer");
        openBulk = module.Symbol<decltype(openBulk)>("Tapbridge_OpenBulkLink");
        closeLink = module.Symbol<decltype(closeLink)>("Tapbridge_CloseLink");
        linkPresent = module.Symbol<decltype(linkPresent)>("Tapbridge_LinkPresent");
        if (!transfer) module.Unload();
        return transfer != nullptr;
    }
};
Iceport& Ice() {
    static Iceport ice;
    return ice;
}

// The caller's connection: every report goes through iceport, which holds the device.
class LentLink : public plat::HidLink {
public:
    explicit LentLink(void* handle) : handle_(handle) {}
    bool Command(const uint8_t* d, size_t n) override { return Op(4, const_cast<uint8_t*>(d), n); }
    bool Reply(uint8_t* d, size_t n) override { return Op(5, d, n); }
    bool ReadData(uint8_t* d, size_t n) override { return Op(3, d, n); }
    bool WriteData(const uint8_t* d, size_t n) override { return Op(2, const_cast<uint8_t*>(d), n); }
    bool Status(uint8_t* status) override { return Op(6, status, 1); }
    bool SetFeature(const uint8_t* d, size_t n) override { return Op(0, const_cast<uint8_t*>(d), n); }
    bool GetFeature(uint8_t* d, size_t n) override { return Op(1, d, n); }

private:
    bool Op(int32_t op, uint8_t* d, size_t n) { return Ice().transfer(handle_, op, d, int32_t(n)) != 0; }
    void* handle_;
};

// The adapter's bulk pipes, opened through iceport as well (its blocks keep iceport's time-out).
class LentBulk : public plat::BulkLink {
public:
    explicit LentBulk(void* token) : token_(token) {}
    ~LentBulk() override { Ice().closeLink(token_); }
    bool Write(const uint8_t* d, size_t n, int) override {
        return Ice().transfer(token_, 2, const_cast<uint8_t*>(d), int32_t(n)) != 0;
    }
    bool Read(uint8_t* d, size_t n, int) override { return Ice().transfer(token_, 3, d, int32_t(n)) != 0; }

private:
    void* token_;
};

// One job entry's frame: the messages routed to the window, the adapter handle lent to the
// command library for the call.
class Call {
public:
    Call(exports::Window window, void* adapter, int32_t codePage) {
        State().folder = Folder();
        // The brand module beside the engine is bound at its first call and kept from then on.
        Brand(Folder());
        icptext::IcpMessages& m = icptext::Messages();
        m.codePage = codePage;
        m.languageFile = plat::JoinPath(Folder(), "languages/icpengineDLL.lang");
        if (window)
            m.window = [window](uint32_t code, const std::string* text) {
                plat::SendCopyData(window, code, icptext::kMsgStatus, text ? *text : std::string());
            };
        else
            m.window = nullptr;
        engine.machine.progress = [window](uint32_t code, int value) {
            if (!window) return;
            if (code == kProgressRange) {
                const int32_t range[2] = {0, value};
                plat::SendCopyData(window, code, icptext::kMsgStatus,
                                   std::string_view(reinterpret_cast<const char*>(range), sizeof range));
            } else {
                const int32_t position = value;
                plat::SendCopyData(window, code, icptext::kMsgStatus,
                                   std::string_view(reinterpret_cast<const char*>(&position), sizeof position));
            }
        };
        if (adapter && Ice().Bind()) {
            std::function<bool()> present;
            if (Ice().linkPresent) present = [adapter] { return Ice().linkPresent(adapter) != 0; };
            handle_ = hidlink::AdoptLink(std::make_unique<LentLink>(adapter), std::move(present));
            const ModuleState& s = State();
            if (Ice().openBulk && Ice().closeLink && (s.vendorId || s.productId))
                plat::AttachVirtualBulk(s.vendorId, s.productId, []() -> std::unique_ptr<plat::BulkLink> {
                    void* token = Ice().openBulk(State().vendorId, State().productId);
                    return token ? std::make_unique<LentBulk>(token) : nullptr;
                });
        }
        engine.machine.SetHandle(handle_);
        // The calling thread's windows are served while the adapter works.
        engine.machine.pump = [] { plat::PumpMessages(0); };
    }
    ~Call() {
        engine.machine.FreeWinUsb();
        engine.machine.SetHandle(nullptr);
        if (handle_) hidlink::CloseHandle(handle_);
        const ModuleState& s = State();
        if (s.vendorId || s.productId) plat::AttachVirtualBulk(s.vendorId, s.productId, nullptr);
        icptext::Messages().window = nullptr;
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Outside outside{Folder()};
    Engine engine{outside};

private:
    hidlink::HidHandle handle_ = nullptr;
};

void Arguments(Engine& e, int32_t options, double voltage, int32_t firmwareKind, uint32_t operations,
               int32_t adapterKind, bool build) {
    e.args.options = options;
    e.args.voltage = voltage;
    e.args.firmwareKind = uint8_t(firmwareKind);
    e.args.operations = operations;
    e.args.adapterKind = adapterKind;
    e.args.buildRun = build;
    e.machine.SetFirmwareKind(uint8_t(firmwareKind));
}

int32_t FileJob(exports::Window window, const char* image, void* adapter, int32_t codePage, int32_t options,
                double voltage, int32_t firmwareKind, uint32_t operations, int32_t adapterKind, bool build) {
    Call call(window, adapter, codePage);
    Engine& e = call.engine;
    Arguments(e, options, voltage, firmwareKind, operations, adapterKind, build);
    if (!image || !e.Load(image)) return 0;
    e.ChooseVoltage();
    return e.Run();
}

} // namespace

extern "C" {

BL_EXPORT void SetEEDataNoVerifyFunc(exports::EeSkipFn skip) { State().eeSkip = skip; }
BL_EXPORT void SetRomExtEndAddr(uint32_t end) { State().romExtEnd = end; }
BL_EXPORT int32_t AddCopySec(int32_t kind, int32_t first, int32_t last, int32_t destination) {
    State().copySections.push_back({kind, first, last, destination});
    return 1;
}
BL_EXPORT int32_t ResetRomExt() {
    State().romExtEnd = 0;
    State().copySections.clear();
    return 1;
}
BL_EXPORT void SetJmpIns(uint16_t instruction) { State().jump = instruction; }
BL_EXPORT void SetDeviceID(uint16_t productId, uint16_t vendorId) {
    State().productId = productId;
    State().vendorId = vendorId;
}
BL_EXPORT void SetVoiceVolume(int32_t flag) { State().voiceVolume = flag; }
BL_EXPORT void SetErrMsgType(uintptr_t type) { icptext::SetErrMsgType(type); }

BL_EXPORT int32_t DownloadMTPFileNoUI(exports::Window window, const char* image, void* adapter, int32_t codePage,
                                      int32_t options, double voltage, int32_t firmwareKind, uint32_t operations,
                                      int32_t adapterKind) {
    return FileJob(window, image, adapter, codePage, options, voltage, firmwareKind, operations, adapterKind, false);
}

BL_EXPORT int32_t DownloadForBuildICP(exports::Window window, const char* image, void* adapter, int32_t codePage,
                                      int32_t options, double voltage, int32_t firmwareKind, uint32_t operations,
                                      int32_t adapterKind) {
    return FileJob(window, image, adapter, codePage, options, voltage, firmwareKind, operations, adapterKind, true);
}

BL_EXPORT int32_t DownloadForBuildICP_ExtVdd(exports::Window window, const char* image, void* adapter,
                                             int32_t codePage, int32_t options, int32_t externalSupply,
                                             uint16_t keepOffset, uint16_t keepMask, double voltage,
                                             int32_t firmwareKind, uint32_t operations, int32_t adapterKind,
                                             uint32_t readBackWords, uint16_t* readBack) {
    Call call(window, adapter, codePage);
    Engine& e = call.engine;
    Arguments(e, options, voltage, firmwareKind, operations, adapterKind, true);
    e.args.externalSupply = externalSupply != 0;
    e.args.keepOffset = keepOffset;
    e.args.keepMask = keepMask;
    if (!image || !e.Load(image)) return 0;
    e.ChooseVoltage();
    const int32_t result = e.Run();
    const uint64_t bytes = uint64_t(readBackWords) * 2;
    if (result && readBackWords && readBack && (operations & kOpProgram) && (operations & kOpVerify) && e.job.program &&
        bytes <= e.job.program->bytes.size() && bytes <= e.programReadBack.size())
        std::memcpy(readBack, e.programReadBack.data(), size_t(bytes));
    return result;
}

BL_EXPORT int32_t DownloaEEData(exports::Window window, const char* chip, const char* optionFile, const uint8_t* data,
                                int32_t length, void* adapter, int32_t codePage, int32_t options, double voltage,
                                int32_t firmwareKind, uint32_t operations) {
    Call call(window, adapter, codePage);
    Engine& e = call.engine;
    Arguments(e, options, voltage, firmwareKind, operations, 0, true);
    if (!chip || !optionFile || length < 0 || (!data && length) || !e.SetUpEeprom(chip, optionFile)) return 0;
    return e.DownloadEeprom(data, size_t(length));
}

BL_EXPORT int32_t UpLoadEEData(exports::Window window, const char* chip, const char* optionFile, uint8_t* buffer,
                               int32_t length, void* adapter, int32_t codePage, int32_t options, double voltage,
                               int32_t firmwareKind, uint32_t operations) {
    Call call(window, adapter, codePage);
    Engine& e = call.engine;
    Arguments(e, options, voltage, firmwareKind, operations, 0, true);
    if (!chip || !optionFile || length < 0 || (!buffer && length) || !e.SetUpEeprom(chip, optionFile)) return 0;
    return e.UploadEeprom(buffer, size_t(length));
}

// The dialog is the window of its own runs; the outcome is told only there.
BL_EXPORT int32_t DownloadMTPFile(const char* image, void* adapter, int32_t codePage, int32_t options,
                                  int32_t firmwareKind, uint32_t operations, int32_t adapterKind) {
    Call call(0, adapter, codePage);
    Engine& e = call.engine;
    Arguments(e, options, 0, firmwareKind, operations, adapterKind, false);
    RunProgrammingDialog(e, image ? image : "");
    return 1;
}

} // extern "C"

#define ICP_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&name), exports::name##Fn>, #name)
ICP_SAME_TYPE(SetEEDataNoVerifyFunc);
ICP_SAME_TYPE(SetRomExtEndAddr);
ICP_SAME_TYPE(AddCopySec);
ICP_SAME_TYPE(ResetRomExt);
ICP_SAME_TYPE(SetJmpIns);
ICP_SAME_TYPE(SetDeviceID);
ICP_SAME_TYPE(SetVoiceVolume);
ICP_SAME_TYPE(SetErrMsgType);
ICP_SAME_TYPE(DownloadMTPFileNoUI);
ICP_SAME_TYPE(DownloadForBuildICP);
ICP_SAME_TYPE(DownloadForBuildICP_ExtVdd);
ICP_SAME_TYPE(DownloaEEData);
ICP_SAME_TYPE(UpLoadEEData);
ICP_SAME_TYPE(DownloadMTPFile);
