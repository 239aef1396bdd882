// The peripheral manager's document core: the device list headed by the chip device, the mode,
// and the tick that steps every device in two phases on each call from the simulator engine.
#pragma once

#include <functional>
#include <memory>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/module.h"
#include "simulator/peripheral_device.h"

namespace periph {

// What the manager takes of the simulator engine.
struct EngineEntries {
    sim::PeripheralPin* (*getPort)() = nullptr;
    int (*getPortNum)() = nullptr;
    unsigned (*getCycle)() = nullptr;
};

// The device that stands for the simulated chip: its pins are the engine's port records, which
// the engine keeps current between ticks, so it draws, simulates, saves and loads nothing.
class CpuDevice : public sim::CPeripheralDevice {
public:
    explicit CpuDevice(const EngineEntries& engine);
    // Bound to a loaded engine library, which it keeps loaded for as long as it lives.
    CpuDevice(const EngineEntries& engine, plat::Module library);
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int, int) override { return 0; }
    void Save(sim::DeviceFile&) override {}
    void Load(sim::DeviceFile&) override {}
    void SetX(int) override {}
    void SetY(int) override {}
    unsigned Cycle() const { return engine_.getCycle ? engine_.getCycle() : 0; }

private:
    EngineEntries engine_;
    plat::Module library_;
};

// A 32-bit count of the engine's (cycles, microseconds) carried on past 2^32. A drop to just past
// the top is the count wrapping and adds 2^32; any other drop is the count starting again (a
// debugger Reset, a new engine) and is taken as it comes.
class WideCount {
public:
    uint64_t Follow(uint32_t now);
    void Restart() { seen_ = false; }
    // Far more than the engine counts between two ticks, far less than a run it may be reset in.
    static constexpr uint32_t kWrapReach = 1u << 24;

private:
    bool seen_ = false;
    uint32_t last_ = 0;
    uint64_t high_ = 0;
};

class Hub {
public:
    using StatusSink = std::function<void(int pane, const std::string& text)>;

    // A new layout: every device goes, the chip device bound to the engine heads the list.
    void NewLayout(const EngineEntries& engine);
    void NewLayout(std::unique_ptr<CpuDevice> cpu);
    // Destroys the devices named (never the chip device at the head).
    void Remove(const std::vector<sim::CPeripheralDevice*>& devices);
    // Writes a status pane through the sink.
    void Status(int pane, const std::string& text) {
        if (status_) status_(pane, text);
    }
    // Destroys every device, the chip device too.
    void Clear();
    // Puts a new chip device at the head of the list in place of the old one, which goes; links
    // into the old one's pins are left for the caller to re-make.
    void ReplaceCpu(std::unique_ptr<CpuDevice> cpu);
    // Appends a device; the hub owns it from now on.
    void Add(std::unique_ptr<sim::CPeripheralDevice> device);

    const std::vector<std::unique_ptr<sim::CPeripheralDevice>>& devices() const { return devices_; }
    CpuDevice* cpu() const;

    bool running() const { return running_; }
    // Entering Running mode settles the layout with one tick at time 0 per device.
    void SetRunning(bool running);
    // One step of the engine at time_us; nothing in Config mode. While another thread holds
    // mutex() (the view painting, a command) the step waits for it up to kTickWait, and is
    // skipped only past that.
    static constexpr std::chrono::milliseconds kTickWait{50};
    void Tick(int time_us);

    void SetStatusSink(StatusSink sink) { status_ = std::move(sink); }

    // Serialises ticks, which arrive on the engine's thread, with changes of the device list.
    std::recursive_timed_mutex& mutex() { return mu_; }

private:
    // Runs the devices at time_us; the status line shows the engine's counts carried past 2^32.
    void TickLocked(int time_us, uint64_t cycle, uint64_t shownTime);
    uint64_t FollowCycle();

    std::vector<std::unique_ptr<sim::CPeripheralDevice>> devices_;
    bool running_ = false;
    StatusSink status_;
    WideCount cycle_, time_;
    std::recursive_timed_mutex mu_;
};

} // namespace periph
