/*
 * Carries out the manager's commands on a layout: binds the chip device, fills the hub from
 * plug-ins or a file, and makes, re-finds and drops the links between pins. A pin holds raw
 * pointers to its peer beside the peer's names. DeleteSelected therefore clears pointers before
 * the devices go, while OpenLayout and Rebind find them again by name once the devices stand.
 * place_ holds the current device and where the next one goes, and modified_ tells whether the
 * layout differs from its file. Steps that touch devices the engine's thread may be ticking hold
 * the hub's recursive mutex, which the hub's own methods take again.
 */
#include "periph/document.h"

#include <cstring>
#include <utility>

#include "periph/layout.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace periph {

namespace {

// MessageText fills the %s places from left to right, so both languages must name the arguments in
// the same order: kMsgUndefinedPort takes the pin's own name, then the peer pin's.
constexpr plat::StringRow kRows[] = {
    {kMsgNoExportFunction, "Fail to get device export function!", nullptr, "无法获取器件的输出功能！"},
    {kMsgNotSimulation, "Benchline is not in simulation mode.", nullptr, "Benchline未处于软件仿真模式。"},
    {kMsgUndefinedPort, "%s connected with undefined port '%s'", nullptr, "%s 连接到未定义的端口 '%s'"},
    {kMsgNoPluginList, "Cannot find 'DAV.ini.'", nullptr, "找不到'DAV.ini'文档。"},
    {kMsgBadPluginList, "DAV.ini is invalid.", nullptr, "DAV.ini的内容无效"},
    {kMsgNoPlugin, "%s doesn't exist.", nullptr, "%s不存在。"},
};
constexpr plat::StringTable kStrings(kRows);

// A NUL-terminated 64-character field, never read past its end.
std::string_view Field(const char (&field)[64]) { return {field, strnlen(field, sizeof field)}; }

} // namespace

// Only "%s" is replaced; any other % is copied as it stands. A place without an argument becomes
// nothing, and inserted text is not searched again, so a %s inside a file name stays.
std::string MessageText(unsigned id, const std::vector<std::string>& args) {
    std::string_view pattern = kStrings.Find(id).text;
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void ShowMessage(unsigned id, const std::vector<std::string>& args) {
    plat::MessageBox(MessageText(id, args), "periphhub", plat::MB_OK);
}

// Gives a device even on failure, so the hub can put a chip device at index 0 in any case. Without
// the library, or without GetPort or GetPortNum, that device has no pins. The module moves into
// the device because the engine's functions are called through it later.
std::unique_ptr<CpuDevice> BindChipDevice(const std::string& path) {
    plat::Module library;
    if (!library.Load(path)) {
        plat::MessageBox("CPUDLL Load Fail!", "periphhub", plat::MB_OK);
        return std::make_unique<CpuDevice>(EngineEntries{});
    }
    EngineEntries engine;
    engine.getPort = library.Symbol<sim::PeripheralPin* (*)()>("GetPort");
    if (!engine.getPort) plat::MessageBox("CPU GetPort Export function load Fail!", "periphhub", plat::MB_OK);
    engine.getPortNum = library.Symbol<int (*)()>("GetPortNum");
    if (!engine.getPortNum) plat::MessageBox("CPU GetPortNum Export function load Fail!", "periphhub", plat::MB_OK);
    engine.getCycle = library.Symbol<unsigned (*)()>("GetCycle");
    if (!engine.getCycle) plat::MessageBox("CPU GetCycle Export function load fail!", "periphhub", plat::MB_OK);
    return std::make_unique<CpuDevice>(engine, std::move(library));
}

namespace {

// Re-makes the links of `owner`'s pins by name; `which` says which links are taken.
enum class Take { Every, Named, Marked };
// Returns how many links found no pin. Until the search, a non-null peerPin only says that the pin
// has a link; the target comes from the two stored names.
int ResolveOwnLinks(const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices,
                    sim::CPeripheralDevice& owner, Take which) {
    int failed = 0;
    sim::PeripheralPin* pins = owner.GetPins();
    int count = pins ? owner.GetPinCount() : 0;
    for (int i = 0; i < count; ++i) {
        sim::PeripheralPin& pin = pins[i];
        if (!pin.peerPin) {
            // A layout may mark a device without a pin; only a pin makes a link.
            pin.peerDevice = nullptr;
            continue;
        }
        if (which == Take::Named && !pin.peerDeviceName[0]) continue;
        if (which == Take::Marked && !sim::IsLinkMarker(pin.peerPin)) continue;
        std::string_view deviceName = Field(pin.peerDeviceName);
        std::string_view pinName = Field(pin.peerPinName);
        sim::CPeripheralDevice* peer = nullptr;
        // Names are compared without regard to case and the first match wins. Of two devices with
        // the same name, the one earlier in the hub is linked, and the chip device comes before
        // them all.
        for (const auto& d : devices) {
            const char* name = d->GetName();
            if (name && plat::IEquals(std::string_view(name, strnlen(name, 64)), deviceName)) {
                peer = d.get();
                break;
            }
        }
        // Both pointers go before the search, so a link that is not found ends as no link rather
        // than keeping an old address. The stored names stay.
        pin.peerDevice = nullptr;
        pin.peerPin = nullptr;
        if (peer) {
            sim::PeripheralPin* peerPins = peer->GetPins();
            int peerCount = peerPins ? peer->GetPinCount() : 0;
            for (int k = 0; k < peerCount; ++k) {
                if (plat::IEquals(Field(peerPins[k].name), pinName)) {
                    pin.peerPin = &peerPins[k];
                    break;
                }
            }
        }
        // A peer device that lacks the named pin counts as a failure too: peerDevice is set only
        // together with peerPin.
        if (pin.peerPin) {
            pin.peerDevice = peer;
            continue;
        }
        ++failed;
        ShowMessage(kMsgUndefinedPort, {std::string(Field(pin.name)), std::string(pinName)});
    }
    return failed;
}

} // namespace

int ResolveLinks(const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices, bool skipUnnamed) {
    int failed = 0;
    for (const auto& owner : devices) failed += ResolveOwnLinks(devices, *owner, skipUnnamed ? Take::Named : Take::Every);
    return failed;
}

// Links already resolved are left alone, so a call after a change of settings neither searches for
// them nor reports them again.
int ResolveMarkedLinks(const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices,
                       sim::CPeripheralDevice& owner) {
    return ResolveOwnLinks(devices, owner, Take::Marked);
}

Document::Document(Options options) : options_(std::move(options)) {}

Document::~Document() = default;

bool Document::InSimulation() const {
    return !plat::ini::GetString(options_.settingsFile, "Sim", "Body", "").empty();
}

// When it returns false the layout in the hub is untouched. Otherwise the old devices are
// destroyed, and place_ is reset because its current device was one of them.
bool Document::NewLayout() {
    if (!InSimulation()) {
        ShowMessage(kMsgNotSimulation);
        return false;
    }
    enginePath_ = plat::JoinPath(options_.engineDir, "Simulator.dll");
    hub_.NewLayout(BindChipDevice(enginePath_));
    modified_ = false;
    place_ = {};
    return true;
}

void Document::LoadPlugins(const std::string& listPath) {
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    // Devices made by plug-ins run code from the plug-ins' modules, so they must be destroyed
    // before the assignment below replaces those modules.
    hub_.Clear();
    plugins_ = LoadPluginList(listPath, options_.engineDir);
}

// The file is read before anything is changed, so one that cannot be read leaves the present
// layout as it was. Unlike NewLayout, this does not ask for simulation mode.
bool Document::OpenLayout(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    if (enginePath_.empty()) enginePath_ = plat::JoinPath(options_.engineDir, "Simulator.dll");
    hub_.NewLayout(BindChipDevice(enginePath_));
    MemoryFile file(std::move(*bytes));
    place_ = {};
    ReadLayoutRecords(file, plugins_, hub_, place_);
    // Links wait until all records are in, since a pin may name a device that comes later in the
    // file. A link that could not be made leaves the layout different from its file, hence
    // modified.
    modified_ = ResolveLinks(hub_.devices(), false) > 0;
    place_ = {};
    return true;
}

bool Document::SaveLayout(const std::string& path, int scrollX, int scrollY) {
    if (!plat::WriteFileAtomic(path, WriteLayout(hub_, scrollX, scrollY))) return false;
    modified_ = false;
    return true;
}

void Document::ToggleMode() {
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    bool running = !hub_.running();
    // Pane 0 is rewritten only if Rebind left its notice there; other text in it stays.
    if (rebindToldInPaneZero_) hub_.Status(0, "Ready");
    rebindToldInPaneZero_ = false;
    hub_.Status(1, running ? "Running" : "Config");
    hub_.SetRunning(running);
}

// Returns null for an entry out of range, a plug-in without a factory or a factory that makes
// nothing; the layout is then unchanged.
sim::CPeripheralDevice* Document::Add(size_t entry, int viewWidth, int viewHeight) {
    if (entry >= plugins_.size()) return nullptr;
    sim::PeripheralFactory make = plugins_[entry].Factory();
    if (!make) {
        ShowMessage(kMsgNoExportFunction);
        return nullptr;
    }
    std::unique_ptr<sim::CPeripheralDevice> device(make(place_.nextX, place_.nextY));
    if (!device) return nullptr;
    // Added in 64 bits so that a large size cannot overflow. Each axis goes back to 10 by itself:
    // at x 300, a width of 150 in a view of 400 gives 450, so the next x is 10, while y may go on
    // growing. A sum equal to the view's size is kept.
    int64_t x = static_cast<int64_t>(place_.nextX) + device->GetWidth();
    int64_t y = static_cast<int64_t>(place_.nextY) + device->GetHeight();
    place_.nextX = x > viewWidth ? 10 : static_cast<int>(x);
    place_.nextY = y > viewHeight ? 10 : static_cast<int>(y);
    place_.current = device.get();
    hub_.Add(std::move(device));
    modified_ = true;
    return place_.current;
}

void Document::DeleteSelected() {
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    const auto& devices = hub_.devices();
    std::vector<sim::CPeripheralDevice*> going;
    // Starts at 1 because the chip device at index 0 is not deleted, even when selected;
    // Hub::Remove spares it too.
    for (size_t i = 1; i < devices.size(); ++i)
        if (devices[i]->IsSelected()) going.push_back(devices[i].get());
    if (going.empty()) return;
    // The pointers to a device must be cleared in the pins of the others before Remove destroys
    // it, or they would point at freed memory.
    for (sim::CPeripheralDevice* gone : going) {
        for (const auto& d : devices) {
            sim::PeripheralPin* pins = d->GetPins();
            for (int k = 0; pins && k < d->GetPinCount(); ++k) {
                if (pins[k].peerDevice != gone) continue;
                Unlink(pins[k]);
                pins[k].peerPinName[0] = '\0';
            }
        }
    }
    hub_.Remove(going);
    place_.current = hub_.devices().empty() ? nullptr : hub_.devices().back().get();
    modified_ = true;
}

void Document::ConfigureCurrent() {
    sim::CPeripheralDevice* device = place_.current;
    if (!device) return;
    // Called without the hub's lock, so the engine's steps are not held up while it runs; the lock
    // is taken only for the links.
    device->Properties();
    // A device whose settings took pins into use again may offer a link it kept by name only.
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    if (ResolveMarkedLinks(hub_.devices(), *device) > 0) modified_ = true;
}

// Writes one direction only: peerPin itself is not changed. The names are stored beside the
// pointers because the pointers are found again from them. Only the low three bits of `bit` count,
// so 9 becomes 1.
void Document::Link(sim::PeripheralPin& pin, sim::CPeripheralDevice& peer, sim::PeripheralPin& peerPin, int bit) {
    pin.peerPin = &peerPin;
    std::memcpy(pin.peerPinName, peerPin.name, sizeof pin.peerPinName);
    // The source name may fill its whole field, so the end is forced.
    pin.peerPinName[sizeof pin.peerPinName - 1] = '\0';
    pin.bit = static_cast<uint8_t>(bit & 7);
    pin.peerDevice = &peer;
    std::memset(pin.peerDeviceName, 0, sizeof pin.peerDeviceName);
    if (const char* name = peer.GetName())
        std::memcpy(pin.peerDeviceName, name, strnlen(name, sizeof pin.peerDeviceName - 1));
}

void Document::Unlink(sim::PeripheralPin& pin) {
    pin.peerDevice = nullptr;
    pin.peerPin = nullptr;
    pin.bit = 0;
}

void Document::Rebind() {
    std::lock_guard<std::recursive_timed_mutex> lk(hub_.mutex());
    if (hub_.running()) {
        // The flag first: the window, told on its own thread, reads it to leave the topmost band.
        hub_.SetRunning(false);
        hub_.Status(1, "Config");
        // The user chose Running: the window says why the devices stopped and what starts them.
        hub_.Status(0, "The IDE bound the simulator anew: Function > Mode runs the devices again");
        rebindToldInPaneZero_ = true;
    }
    // The devices stay stopped on this way out too, and the old chip device remains bound.
    if (!InSimulation()) {
        ShowMessage(kMsgNotSimulation);
        return;
    }
    enginePath_ = plat::JoinPath(options_.engineDir, "Simulator.dll");
    // Kept for its address alone: ReplaceCpu destroys the device, so below it is compared and
    // never followed.
    CpuDevice* old = hub_.cpu();
    hub_.ReplaceCpu(BindChipDevice(enginePath_));
    // The chip device may be the current one (the last left after a Delete): the new one takes its place.
    if (place_.current == old) place_.current = hub_.cpu();
    // Links to the chip still point at the old engine's pins and are found again by name. Links
    // without a device name are passed over.
    if (ResolveLinks(hub_.devices(), true) > 0) modified_ = true;
}

} // namespace periph
