// probeflash's exports: the adapter table, errors and language, probing and identity, the chooser
// and the firmware update. The library starts by binding iceport from its own folder and reading
// Tapbridge.ini beside itself; when either fails it refuses to load.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QApplication>

#include <dlfcn.h>

#include <memory>

#include "chooser.h"
#include "machine/iceport.h"
#include "manager.h"
#include "platform/display.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/window.h"

using namespace probeflash;

namespace {

struct Library {
    plat::Module iceport;
    Manager manager;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// Keeps the library that holds `symbol` loaded for the life of the process.
void KeepLoaded(void* symbol) {
    Dl_info info{};
    if (dladdr(symbol, &info) && info.dli_fname) dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The window channel keeps state for the life of the process: once this library used it, the
// library stays loaded.
void KeepChannelLoaded() { KeepLoaded(reinterpret_cast<void*>(&KeepLoaded)); }

// Qt's libraries cannot be unloaded cleanly: once this module brought them in, they stay, as they
// would in a Qt host.
void KeepQtLoaded() { KeepLoaded(reinterpret_cast<void*>(&QApplication::exec)); }

bool Start() {
    KeepQtLoaded();
    Library& lib = Lib();
    const std::string ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&Start));
    if (!lib.iceport.Load("iceport.dll", {ownDir})) return false;
    plat::Module& m = lib.iceport;
    auto lock = m.Symbol<int32_t (*)(int32_t)>("LockTapbridge");
    auto unlock = m.Symbol<int32_t (*)()>("UnLockTapbridge");
    auto open = m.Symbol<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("OpenTapbridge");
    auto close = m.Symbol<int32_t (*)(int32_t)>("CloseTapbridge");
    auto readData = m.RawSymbol("Tapbridge_ReadData");
    auto writeData = m.RawSymbol("Tapbridge_WriteData");
    auto openLinks = m.Symbol<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("Tapbridge_OpenLinks");
    auto openBulk = m.Symbol<void* (*)(uint16_t, uint16_t)>("Tapbridge_OpenBulkLink");
    auto linkInfo = m.Symbol<int32_t (*)(void*, uint16_t*, uint16_t*, uint16_t*, uint16_t*)>("Tapbridge_LinkInfo");
    auto closeLink = m.Symbol<int32_t (*)(void*)>("Tapbridge_CloseLink");
    auto transfer = m.Symbol<int32_t (*)(void*, int32_t, uint8_t*, int32_t)>("Tapbridge_Transfer");
    auto control =
        m.Symbol<int32_t (*)(void*, uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, int32_t)>("Tapbridge_Control");
    if (!lock || !unlock || !open || !close || !readData || !writeData || !openLinks || !openBulk || !linkInfo ||
        !closeLink || !transfer || !control)
        return false;
    IcePort ice;
    ice.lock = lock;
    ice.unlock = unlock;
    ice.open = open;
    ice.close = close;
    ice.openLinks = [openLinks](uint16_t vendor, uint16_t product) {
        // More devices of one kind than anyone plugs in at once.
        void* links[32] = {};
        const int32_t n = openLinks(vendor, product, links, 32);
        return std::vector<void*>(links, links + std::max(n, 0));
    };
    ice.openBulk = openBulk;
    ice.linkInfo = [linkInfo](void* link, uint16_t* v, uint16_t* p, uint16_t* in, uint16_t* out) {
        return linkInfo(link, v, p, in, out) != 0;
    };
    ice.closeLink = closeLink;
    ice.transfer = transfer;
    ice.control = control;
    lib.manager.makerVendor = hw::kMakerVendorId;
    lib.manager.imageFolder = ownDir;
    return lib.manager.Start(plat::JoinPath(ownDir, "Tapbridge.ini"), std::move(ice));
}

Manager& M() { return Lib().manager; }

// Texts handed back stay valid until the same export is called again on the same thread.
const char* Hand(std::string& slot, std::string text) {
    slot = std::move(text);
    return slot.c_str();
}

uint16_t Id(int32_t v) { return uint16_t(v); }

} // namespace

BL_MODULE_INIT(Start)

// ---------------------------------------------------------------- the adapter table

BL_EXPORT int32_t AddDevice(int32_t pid, int32_t vid, int32_t kind, int32_t index) {
    if (!BlModuleReady()) return 0;
    return M().Table().AddDevice(Id(pid), Id(vid), kind, index) ? 1 : 0;
}

BL_EXPORT int32_t SetAPID(int32_t pid, int32_t vid) {
    if (!BlModuleReady()) return 0;
    return M().Table().SetAPID(Id(pid), Id(vid)) ? 1 : 0;
}

BL_EXPORT int32_t SetBLID(int32_t pid, int32_t vid, int32_t index) {
    if (!BlModuleReady()) return 0;
    return M().Table().SetBLID(Id(pid), Id(vid), index) ? 1 : 0;
}

BL_EXPORT int32_t GetTapbridgeIndex(int32_t pid, int32_t vid) {
    if (!BlModuleReady()) return -1;
    return M().Table().TapbridgeIndex(Id(pid), Id(vid));
}

BL_EXPORT int32_t GetTapbridgeTypeEx(int32_t pid, int32_t vid) {
    if (!BlModuleReady()) return -1;
    return M().Table().TapbridgeTypeEx(Id(pid), Id(vid));
}

BL_EXPORT int32_t GetCurrentPID_OID(int32_t n, uint16_t* pid, uint16_t* vid) {
    if (!BlModuleReady()) return 0;
    const auto& apps = M().Table().Applications();
    if (n < 0 || size_t(n) >= apps.size()) return 0;
    if (pid) *pid = apps[size_t(n)].product;
    if (vid) *vid = apps[size_t(n)].vendor;
    return 1;
}

BL_EXPORT const char* GetAPID(uint16_t* pid, uint16_t* vid) {
    thread_local std::string slot;
    if (!BlModuleReady()) return Hand(slot, {});
    const AdapterTable& t = M().Table();
    if (pid) *pid = t.SelectedProduct();
    if (vid) *vid = t.SelectedVendor();
    const TapbridgeId* e = t.Application(t.SelectedProduct(), t.SelectedVendor());
    return Hand(slot, e ? e->name : std::string());
}

// ---------------------------------------------------------------- errors and language

BL_EXPORT void SetLang(int32_t codePage) {
    if (BlModuleReady()) M().SetLang(codePage);
}

BL_EXPORT void ShowMsg(int32_t on) {
    if (BlModuleReady()) M().ShowMsg(on != 0);
}

BL_EXPORT void SetCloseTapbridgeFlag(int32_t on) {
    if (BlModuleReady()) M().SetCloseFlag(on != 0);
}

BL_EXPORT void GetErrorCodeID(uint32_t* code, uint32_t* category) {
    if (!BlModuleReady()) return;
    const LastError e = M().Error();
    if (code) *code = e.code;
    if (category) *category = e.category;
}

BL_EXPORT const char* GetErrorMsg() {
    thread_local std::string slot;
    return Hand(slot, BlModuleReady() ? M().Message() : std::string());
}

// ---------------------------------------------------------------- probing and identity

BL_EXPORT int32_t GetCurrentConnect(int32_t* index) {
    if (!BlModuleReady()) return 0;
    return M().GetCurrentConnect(index);
}

BL_EXPORT const char* GetCurrentConnectName() {
    thread_local std::string slot;
    return Hand(slot, BlModuleReady() ? M().GetCurrentConnectName() : std::string());
}

BL_EXPORT const char* GetCurrentConnectName2(int32_t pid, int32_t vid) {
    thread_local std::string slot;
    return Hand(slot, BlModuleReady() ? M().GetCurrentConnectName2(Id(pid), Id(vid)) : std::string());
}

BL_EXPORT int32_t ProductMatch(int32_t vid, int32_t pid, int32_t* present) {
    if (!BlModuleReady()) return 0;
    return M().ProductMatch(Id(vid), Id(pid), present);
}

// `list`: the product ids tried first with the maker's vendor id; null or empty for none.
BL_EXPORT int32_t ProductMatch2(uint16_t* vid, uint16_t* pid, const std::vector<uint16_t>* list) {
    if (!BlModuleReady()) return 0;
    return M().ProductMatch2(vid, pid, list ? list->data() : nullptr, list ? list->size() : 0);
}

BL_EXPORT int32_t ProductMatch3(uint16_t* vid, uint16_t* pid, const uint16_t* ids, int32_t count) {
    if (!BlModuleReady()) return 0;
    return M().ProductMatch2(vid, pid, ids, count > 0 ? size_t(count) : 0);
}

BL_EXPORT int32_t Is32Bit() {
    if (!BlModuleReady()) return 0;
    return M().Is32Bit();
}

BL_EXPORT int32_t GetTapbridgeType(uint16_t* state) {
    if (!BlModuleReady()) return 0;
    return M().GetTapbridgeType(state);
}

BL_EXPORT int32_t IsBootloader(int32_t pid, int32_t vid) {
    if (!BlModuleReady()) return 0;
    return M().IsBootloader(Id(pid), Id(vid));
}

BL_EXPORT int32_t IsInBootloader() {
    if (!BlModuleReady()) return 0;
    return M().IsInBootloader();
}

// ---------------------------------------------------------------- the adapter chooser

// Shows the chooser modally, without owner; a host without an application object of its own gets
// one for the call, and without a display nothing is shown.
BL_EXPORT void TapbridgeBox() {
    if (!BlModuleReady()) return;
    std::unique_ptr<QApplication> app;
    static int argc = 1;
    static char name[] = "probeflash";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (!plat::DisplayAvailable()) return;
        app = std::make_unique<QApplication>(argc, argv);
    }
    KeepChannelLoaded();
    CTapbridgeboxDlg dialog(M());
    dialog.exec();
}

// ---------------------------------------------------------------- entries this manager does not serve

// The writer identity, the user-interface registration and the adapter EEPROM update belong to
// programming services this library does not carry: each reports failure.
BL_EXPORT int32_t GetWriterID2() { return 0; }
BL_EXPORT int32_t RegisterUI() { return 0; }
BL_EXPORT int32_t UpdateEEProm() { return 0; }

// ---------------------------------------------------------------- firmware update

namespace {

// Progress goes to the window as WM_FW_PROGRESS (position, range); a status as copy data whose
// dwData is WM_FW_STATUS, wParam the status index and the bytes its text. No window: nothing.
UpdateSink SinkOf(plat::Hwnd window) {
    UpdateSink sink;
    if (!window) return sink;
    KeepChannelLoaded();
    sink.progress = [window](uint32_t position, uint32_t range) {
        plat::SendChannelMessage(window, WM_FW_PROGRESS, position, range);
    };
    sink.status = [window](uint32_t index, const std::string& text) {
        plat::SendCopyData(window, index, WM_FW_STATUS, text);
    };
    return sink;
}

} // namespace

BL_EXPORT int32_t UpdateFW2(int32_t pid, int32_t vid, const char* path, plat::Hwnd window) {
    if (!BlModuleReady()) return 1;
    return M().UpdateFW2(Id(pid), Id(vid), path ? path : "", SinkOf(window));
}

BL_EXPORT int32_t UpdateFW(const char* path, plat::Hwnd window) {
    if (!BlModuleReady()) return 1;
    return M().UpdateFW(path ? path : "", SinkOf(window));
}
