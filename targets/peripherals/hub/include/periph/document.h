// The peripheral manager's document: the layout (the device list headed by the chip device, bound
// to the simulator engine), whether it changed since it was saved, and the rebinding of the chip
// device when the IDE switches between simulation and emulation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "periph/hub.h"
#include "periph/layout.h"
#include "platform/module.h"

namespace periph {

// Message ids of the manager's string table.
inline constexpr unsigned kMsgNoExportFunction = 61204;
inline constexpr unsigned kMsgNotSimulation = 61205;
inline constexpr unsigned kMsgUndefinedPort = 61206;
inline constexpr unsigned kMsgNoPluginList = 61207;
inline constexpr unsigned kMsgBadPluginList = 61208;
inline constexpr unsigned kMsgNoPlugin = 61209;

// The text of a message in the UI language, each "%s" filled by the next argument in turn.
std::string MessageText(unsigned id, const std::vector<std::string>& args = {});
// Shows it in a message box with an OK button.
void ShowMessage(unsigned id, const std::vector<std::string>& args = {});

// The chip device bound to the engine library at `path`: a failure to load it or one of its
// entries is shown ("CPUDLL Load Fail!", ...) and leaves a chip device without pins.
std::unique_ptr<CpuDevice> BindChipDevice(const std::string& path);

// Re-makes links by name: for every pin of every device whose link is set (a resolved pointer
// or a marker a layout left), the first device named peerDeviceName and its first pin named
// peerPinName, both without regard to case. A link that finds neither is cleared and reported
// with 61206; returns how many were. `skipUnnamed` leaves links without a device name alone.
int ResolveLinks(const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices, bool skipUnnamed);

// The same for the pins of `owner` that hold a link by name only (the markers a layout leaves,
// or a device's pin taken out of use and into use again); links already made stay as they are.
int ResolveMarkedLinks(const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices,
                       sim::CPeripheralDevice& owner);

class Document {
public:
    struct Options {
        std::string engineDir;     // where the engine library "Simulator.dll" lies
        std::string settingsFile;  // iceport's settings: [Sim] Body says whether it simulates
    };
    explicit Document(Options options);
    ~Document();

    Hub& hub() { return hub_; }
    bool modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    const std::string& enginePath() const { return enginePath_; }
    const std::string& engineDir() const { return options_.engineDir; }

    // Starts an empty layout with a new chip device; 61205 and false when iceport is not in a
    // simulation mode, and then nothing changes.
    bool NewLayout();
    // Reads the plug-in list and loads its libraries; the layout goes first, since its devices
    // live in them.
    void LoadPlugins(const std::string& listPath);
    std::vector<PluginEntry>& plugins() { return plugins_; }
    Placement& placement() { return place_; }

    // Reads a layout file: a new chip device on the engine last bound (iceport's settings are not
    // asked), the devices of every listed kind, links re-made by name (61206 and the layout
    // marked for every one that is not). False, and nothing changes, when it cannot be read.
    bool OpenLayout(const std::string& path);
    // Writes the layout through a temporary file; false, and the old file intact, on failure.
    bool SaveLayout(const std::string& path, int scrollX, int scrollY);

    // The Mode command: Config and Running in turn, named in status pane 1; entering Running
    // settles the layout.
    void ToggleMode();

    // The Add command: a device of the plug-in entry at the next position, which then steps on by
    // the device's size (back to 10 where that passes the view's width or height). 61204 and null
    // when the entry's library has no factory; null when the factory makes nothing.
    sim::CPeripheralDevice* Add(size_t entry, int viewWidth, int viewHeight);
    // The Del command: every selected device goes (never the chip device), and every pin linked
    // to one of them is unlinked; the last device becomes the current one.
    void DeleteSelected();
    // The Config command: the current device's own settings dialog, after which a pin it took
    // into use again is linked anew by name (61206, and the layout marked, where that fails).
    void ConfigureCurrent();
    // Connect's ">>": the pin reads or drives bit `bit` of the peer's pin. "<<" undoes it.
    static void Link(sim::PeripheralPin& pin, sim::CPeripheralDevice& peer, sim::PeripheralPin& peerPin, int bit);
    static void Unlink(sim::PeripheralPin& pin);

    // The engine was switched: back to Config mode, a new chip device, every link re-made by name.
    // 61205 when iceport is not in a simulation mode: the old chip device and all links stay.
    void Rebind();

private:
    bool InSimulation() const;

    Options options_;
    std::string enginePath_;
    std::vector<PluginEntry> plugins_;  // outlives the devices, whose code is in the libraries
    Hub hub_;
    Placement place_;
    bool modified_ = false;
    bool rebindToldInPaneZero_ = false;  // the message pane says that a rebind left Running mode
};

} // namespace periph
