#include "frame.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/utsname.h>

#include <cstring>

#include "adapter.h"
#include "classic.h"
#include "machine/machine.h"
#include "links.h"
#include "transport.h"
#include "platform/paths.h"
#include "platform/toolfolders.h"
#include "virtual/classicice.h"
#include "virtual/tapbridge.h"
#include "virtual/usbice.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace iceport {

namespace {

constexpr const char kCaption[] = "ICEPORT";

// The file of this library, for its folder and the name of its settings file.
std::string OwnModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnModulePath), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

void LayOut(void* data, size_t, bool fresh) {
    auto* block = static_cast<SharedBlock*>(data);
    if (!fresh && SharedBlockIsSound(*block)) return;
    if (!fresh) Trace("ICEPORT: the shared data was damaged and is laid out afresh\n");
    LayOutSharedBlock(block);
}

} // namespace

bool SharedBlockIsSound(const SharedBlock& block) {
    const hw::IceportShared& s = block.shared;
    return block.magic == kSharedMagic && block.layoutSize == sizeof(hw::IceportShared) &&
           s.connectionKind >= 0 && s.connectionKind <= hw::kKindLast &&
           std::memchr(s.execMode, 0, sizeof s.execMode) != nullptr && s.openerCount >= 0 &&
           s.openerCount <= hw::kMaxOpeners && s.usbIceOpeners >= 0;
}

void LayOutSharedBlock(SharedBlock* block) {
    std::memset(block, 0, sizeof *block);
    block->magic = kSharedMagic;
    block->layoutSize = sizeof(hw::IceportShared);
    std::strcpy(block->shared.execMode, hw::kInitialExecMode);
    block->shared.waitAck = 1;
}

Frame& ThisProcess() {
    static Frame frame;
    return frame;
}

// Process detach: the hook library, the device mutex and the driver go; the shared block goes with
// the last process that had it.
Frame::~Frame() {
    evboot.Unload();
    doEvPowerOnReset = nullptr;
    createEvPorTable = nullptr;
    if (machineIsOurs) delete machine;
    machine = nullptr;
    simulator.Unload();
    shared = nullptr;
    section.Close();
}

bool IsEmulation(const char* mode) { return mode && strcasecmp(mode, hw::kEmulationMode) == 0; }

void Trace(const std::string& text) { plat::DebugOutput(text); }

// The per-user folder as the suite's common library gives it now: iceport stays loaded for the
// life of the process, and the folder follows the environment of the moment (a test's own).
namespace {
std::string UserDir() {
    plat::Module common;
    using AppDataFn = int (*)(char*, int);
    AppDataFn appData = common.Load("QXCommon.dll", {ThisProcess().ownDir})
                            ? common.Symbol<AppDataFn>("GetAppDataPath_IDE")
                            : nullptr;
    char dir[260] = {};
    if (!appData || !appData(dir, 1)) return {};
    dir[sizeof dir - 1] = 0;
    return dir;
}
} // namespace

std::string SettingsFile() {
    std::string dir = UserDir();
    return dir.empty() ? std::string() : plat::JoinPath(dir, ThisProcess().settingsStem + ".ini");
}

void FollowVirtualDevices() {
    const std::string chips = plat::JoinPath(ThisProcess().ownDir, "chips");
    // The kernel driver of the parallel-port kinds exists only as a virtual device; without one
    // every driver request fails, as on a system without the driver. Its link is opened again
    // for another device.
    bool reopen = false;
    virt::AttachClassicIceFromEnvironment(chips, [&reopen] {
        SetDriver(nullptr);
        reopen = true;
    });
    if (reopen) SetDriver(plat::OpenDriver(kDriverName));
    virt::AttachUsbIceFromEnvironment(chips);
}

bool Attach() {
    Frame& f = ThisProcess();
    f.closeLcdSim = plat::RegisterWindowMessage("CLOSE_LCD_SIM");

    struct utsname os{};
    if (uname(&os) != 0) {
        plat::MessageBox("Get Window Version error!", kCaption);
        return false;
    }
    f.platform = 1;

    std::string own = OwnModulePath();
    f.ownDir = plat::DirOf(own);
    if (f.ownDir.empty()) f.ownDir = plat::SelfExeDir();

    f.settingsStem = plat::StemOf(own.empty() ? "iceport" : own);
    if (UserDir().empty()) {
        plat::MessageBox("Failed to get directory of AppData(ICEPORT.dll)", kCaption);
        return false;
    }

    SetDriver(plat::OpenDriver(kDriverName));
    FollowVirtualDevices();
    virt::AttachTapbridgeFromEnvironment(plat::JoinPath(f.ownDir, "chips"));

    if (!AdaptorMutex().is_open() || !f.shareMutex.Open("Mutex_For_ShareMemory")) {
        plat::MessageBox("Unable to create Mutex!", kCaption);
        return false;
    }
    if (!f.section.Open(hw::kIceportSection, sizeof(SharedBlock), LayOut)) {
        plat::MessageBox("Unable to create shared memory!", kCaption);
        return false;
    }
    f.shared = &static_cast<SharedBlock*>(f.section.data())->shared;
    BindAdapter(&f.shareMutex, f.shared);

    if (f.evboot.Load("evboot.dll", {f.ownDir})) {
        f.doEvPowerOnReset = f.evboot.Symbol<DoEvPowerOnResetFn>("DoEVPowerOnReset");
        f.createEvPorTable = f.evboot.Symbol<CreateEvPorTableFn>("CreateEVPORTable");
        if (f.createEvPorTable) {
            if (auto ini = plat::FindInToolFolders("iceport.INI")) f.createEvPorTable(ini->c_str());
        }
    }
    classic::Bindings& b = classic::Bound();
    b.kind = [] { return ThisProcess().shared ? CurrentKind() : 0; };
    b.settingsFile = SettingsFile;
    b.resetHook = f.doEvPowerOnReset;
    b.closeLcdSimulator = [] {
        Frame& p = ThisProcess();
        // The LCD simulator reads program memory while it runs; it lets go of the ICE on this.
        if (plat::Hwnd lcd = plat::FindChannelWindow("AfxWnd42s", "Varnel LCD Simulator"))
            plat::SendChannelMessage(lcd, p.closeLcdSim, 0, 0, nullptr, 5000);
        // Its main window then goes out of the way of the download, leaving the focus where it is.
        if (plat::Hwnd panel = plat::FindChannelWindow("panelsim", ""))
            plat::SendChannelMessage(panel, plat::WM_SYSCOMMAND, plat::SC_MINIMIZE, 0, nullptr, 5000);
    };
    // Once loaded, iceport stays until the process ends: the detach work (unloading evboot and the
    // engine, leaving the shared block) then runs from the exit handlers, where a module that
    // unloaded itself midway would pull the code out from under its own destructor.
    if (!own.empty()) dlopen(own.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return true;
}

} // namespace iceport
