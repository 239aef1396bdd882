// The frame exports: connection kind, execution mode and debug-target object, and the ICE board
// identification against the chip file.
#include <algorithm>
#include <cstring>
#include <string>

#include "chipfile.h"
#include "classic.h"
#include "cocds.h"
#include "cuemulator.h"
#include "ocd.h"
#include "emulator.h"
#include "frame.h"
#include "machine/machine.h"
#include "platform/export.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "transport.h"
#include "uif.h"

using namespace iceport;

BL_MODULE_INIT(Attach)

namespace {

constexpr uint32_t kRebindTarget = 2000;  // dwData of the notice to the peripheral manager

void WriteSimBody(const std::string& body) {
    plat::ini::WriteString(SettingsFile(), "Sim", "Body", body.c_str());
}

// Tells the peripheral manager, when it runs, which simulator engine to bind (none: emulation).
// Only the manager of this process: it runs inside the program that binds the target, and the
// binding of another program (a build at a shell, panelsim) is not this one's.
void NotifyPeripheralManager(const std::string& simulatorPath) {
    plat::Hwnd vpm = plat::FindOwnChannelWindow("VPMCLASS");
    if (!vpm) return;
    std::string data;
    if (!simulatorPath.empty()) data = simulatorPath + '\0';
    plat::SendCopyData(vpm, 0, kRebindTarget, data);
}

} // namespace

BL_EXPORT int32_t isconnect() {
    if (!BlModuleReady()) return 0;
    return ProbeTarget(CurrentKind()) ? 1 : 0;
}

namespace iceport {

bool ProbeTarget(int32_t kind) {
    if (kind == hw::kKindFtdi) {
        hw::IceConnectStatus s{};
        return classic::ReadConnectStatus(&s) != 0;
    }
    if (kind == hw::kKindOnChipDebug) return ConnectOnChipDebug(false) != 0;
    if (kind == hw::kKindUsbIce) {
        if (!uif::Connect()) return false;
        uif::WriteSystemTime();
        return true;
    }
    if (kind >= hw::kKindUsbIce || !HaveDriver()) return false;
    Frame& f = ThisProcess();
    int found = 0;
    for (int speed = 1; speed <= 10 && !found; ++speed) {
        classic::SetConnectionSpeed(speed);
        if (classic::ReadSys8(classic::kSysCoreType) == hw::kLiveCoreType &&
            classic::ReadSys8(classic::kSysTraceType) == hw::kLiveTraceType)
            found = speed;
    }
    if (!found) return false;
    f.bestSpeed = std::max(f.bestSpeed, found);
    classic::SetConnectionSpeed(f.bestSpeed + 2);
    plat::ini::WriteString(SettingsFile(), "Connect", "Count", std::to_string(f.bestSpeed + 2).c_str());
    return true;
}

} // namespace iceport

BL_EXPORT int32_t xconnect(int32_t kind) {
    if (!BlModuleReady()) return 0;
    // Only the kinds there are: any other value would leave every process a kind no transport has.
    if (kind < 0 || kind > hw::kKindLast) return 0;
    FollowVirtualDevices();
    Shared().connectionKind = kind;
    ThisProcess().ownKind = kind;
    PublishOwnKind(kind);
    if (kind != hw::kKindFtdi && kind < hw::kKindUsbIce) {
        // Told once until the port connects: the status monitor tries the ports at every poll.
        uint32_t& told = ThisProcess().portFailsTold;
        const uint32_t bit = 1u << kind;
        if (DriverConnect(kind)) {
            told &= ~bit;
        } else if (!(told & bit)) {
            told |= bit;
            int platform = ThisProcess().platform;
            Trace(platform == 0 || platform == 1 ? "VxD connect error!" : "Unknown platform!");
        }
    }
    return isconnect();
}

BL_EXPORT int32_t getport() {
    if (!BlModuleReady()) return 0;
    return CurrentKind();
}

BL_EXPORT char* GetExecMode() {
    static char none[1] = {0};
    if (!BlModuleReady()) return none;
    char* mode = Shared().execMode;
    mode[sizeof Shared().execMode - 1] = 0;  // another process may have left it unterminated
    return mode;
}

BL_EXPORT hw::CMachine* GetMachine() {
    if (!BlModuleReady()) return nullptr;
    return ThisProcess().machine;
}

BL_EXPORT hw::CMachine* SetExecMode(const char* modeName) {
    if (!BlModuleReady() || !modeName) return nullptr;
    // The name may be the shared field itself (what GetExecMode gave): copy it out first.
    std::string mode(modeName, strnlen(modeName, sizeof Shared().execMode - 1));
    Frame& f = ThisProcess();
    f.simulator.Unload();
    // Only the objects iceport made are deleted here: the simulator's belongs to the engine,
    // whatever another process has made of the shared name meanwhile.
    if (f.machineIsOurs) delete f.machine;
    f.machine = nullptr;
    f.machineIsOurs = false;
    std::memcpy(Shared().execMode, mode.c_str(), mode.size() + 1);

    if (!IsEmulation(mode.c_str())) {
        WriteSimBody(mode);
        if (!f.simulator.Load("Simulator.dll", {f.ownDir})) {
            Trace("ICEPORT: " + f.simulator.errorText());
            return nullptr;
        }
        auto get = f.simulator.Symbol<hw::GetMachineFn>("GetMachine");
        if (!get) {
            Trace("ICEPORT: " + f.simulator.errorText());
            return nullptr;
        }
        f.machine = get();
        NotifyPeripheralManager(f.simulator.path());
        return f.machine;
    }
    WriteSimBody("");
    NotifyPeripheralManager("");
    int32_t kind = CurrentKind();
    if (kind == hw::kKindUsbIce)
        f.machine = new CUEmulator;
    else if (kind == hw::kKindOnChipDebug) {
        auto* ocd = new COCDSEmulator;
        // The chips whose option area is spread over pages are named by the user: nothing the
        // target or the chip files report tells that layout.
        ocd->SetOptionLayout(uint8_t(plat::ini::GetInt(SettingsFile(), "OCD", "OptionLayout", 0)));
        f.machine = ocd;
    }
    else
        f.machine = new CEmulator;
    f.machineIsOurs = true;
    return f.machine;
}

BL_EXPORT void CloseIOI() {
    if (!BlModuleReady()) return;
    Frame& f = ThisProcess();
    if (f.machineIsOurs && f.machine) {
        Trace("ICEPORT: delete CEmulator\n");
        delete f.machine;
        f.machine = nullptr;
        f.machineIsOurs = false;
    }
    if (f.simulator.loaded()) {
        Trace("ICEPORT: free simulator lib\n");
        f.simulator.Unload();
        // The engine's object went with it.
        if (!f.machineIsOurs) f.machine = nullptr;
    }
}

BL_EXPORT int32_t GetICEType(const char* chipFile) {
    if (!BlModuleReady()) return 0;
    if (!IsEmulation(Shared().execMode)) return 0;
    if (CurrentKind() == hw::kKindUsbIce) return 8;
    hw::IceIdVersion id{};
    classic::ReadIdVersion(&id);
    std::string path = chipFile ? chipFile : "";
    if (IsCBoardWithQx46(id, path)) return -1;
    auto text = ReadPlainChipFile(path);
    if (!text) return 0;
    IceTypeScan scan = ScanIceTypeSection(*text);
    if (!scan.found) return 0;
    if (scan.malformed) plat::MessageBox("Internal Error: Invaild [ICE_TYPE]", "ICEPORT");
    int32_t type = MatchIceType(scan.entries, id);
    if (type > 15)
        plat::MessageBox(plat::FormatMessageText("Internal error: GetICEType=%1!X!", {type}), "ICEPORT");
    return type;
}

BL_EXPORT int32_t GetCircuitNameFromFPGASection(int32_t id, const char* chipFile, char* name, uint16_t* value) {
    if (!BlModuleReady() || !chipFile) return -1;
    auto text = ReadPlainChipFile(chipFile);
    if (!text) return -1;
    std::string found;
    uint16_t v = 0;
    int32_t r = ScanFpgaSection(*text, id, &found, &v);
    if (r == 1) {
        if (name) {
            size_t n = std::min(found.size(), static_cast<size_t>(hw::kFpgaNameSize - 1));
            std::memcpy(name, found.data(), n);
            name[n] = 0;
        }
        if (value) *value = v;
    }
    return r;
}

BL_EXPORT int32_t GetUSBICEVersion(uint16_t* vendorId, uint16_t* productId, uint16_t* version) {
    if (!BlModuleReady()) return 0;
    int32_t handle = Shared().usbIceHandle;
    if (handle == 0 || handle == -1) return 0;
    uint16_t v = 0, p = 0, n = 0;
    if (!uif::Attributes(&v, &p, &n)) return 0;
    if (vendorId) *vendorId = v;
    if (productId) *productId = p;
    if (version) *version = n;
    return 1;
}
