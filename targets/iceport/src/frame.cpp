#include "frame.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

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

// The table is read and changed by every process without a lock: each place is claimed by one
// compare-and-swap on its process id, and only its owner writes its kind.
int32_t Load(const int32_t& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
void Store(int32_t& v, int32_t x) { __atomic_store_n(&v, x, __ATOMIC_RELEASE); }
bool Claim(int32_t& v, int32_t from, int32_t to) {
    return __atomic_compare_exchange_n(&v, &from, to, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool Ended(int32_t pid) { return kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// The parent of a process (field 4 of /proc/<pid>/stat); 0 when it cannot be read.
int32_t ParentOf(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int32_t parent = 0;
    return rest >> state >> parent ? parent : 0;
}

const std::vector<int32_t>& Starters() {
    Frame& f = ThisProcess();
    if (!f.startersKnown) {
        f.startersKnown = true;
        // A few generations: the IDE may start a tool through a shell of its own.
        for (int32_t pid = ParentOf(getpid()); pid > 1 && f.starters.size() < 8; pid = ParentOf(pid))
            f.starters.push_back(pid);
    }
    return f.starters;
}

ProcessKind* OwnPlace(bool claim) {
    Frame& f = ThisProcess();
    if (!f.kinds) return nullptr;
    const int32_t self = getpid();
    for (int i = 0; i < kMaxProcessKinds; ++i)
        if (Load(f.kinds[i].pid) == self) return &f.kinds[i];
    if (!claim) return nullptr;
    for (int i = 0; i < kMaxProcessKinds; ++i) {
        const int32_t holder = Load(f.kinds[i].pid);
        if ((holder == 0 || Ended(holder)) && Claim(f.kinds[i].pid, holder, self)) return &f.kinds[i];
    }
    return nullptr;
}

void ForgetOwnKind() {
    if (ProcessKind* place = OwnPlace(false)) {
        Store(place->kind, -1);
        Store(place->pid, 0);
    }
}

} // namespace

void PublishOwnKind(int32_t kind) {
    if (ProcessKind* place = OwnPlace(true)) Store(place->kind, kind);
}

int32_t CurrentKind() {
    Frame& f = ThisProcess();
    if (f.ownKind >= 0) return f.ownKind;
    if (f.kinds)
        for (int32_t starter : Starters())
            for (int i = 0; i < kMaxProcessKinds; ++i)
                if (Load(f.kinds[i].pid) == starter) {
                    const int32_t kind = Load(f.kinds[i].kind);
                    if (kind >= 0 && kind <= hw::kKindLast) return kind;
                }
    return f.shared->connectionKind;
}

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
    ForgetOwnKind();
    kinds = nullptr;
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
    f.kinds = static_cast<SharedBlock*>(f.section.data())->kinds;
    // A place left under this id by a process that ended without leaving it is not this one's.
    ForgetOwnKind();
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
