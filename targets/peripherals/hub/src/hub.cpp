#include "periph/hub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace periph {

CpuDevice::CpuDevice(const EngineEntries& engine) : engine_(engine) {
    SetName("CPU");
    std::strcpy(m_szTypeName, "CPU");
    m_bSelected = 0;
    if (engine_.getPort && engine_.getPortNum) {
        m_pPins = engine_.getPort();
        m_nPinCount = m_pPins ? (engine_.getPortNum() & 0xFFFF) : 0;
    }
}

CpuDevice::CpuDevice(const EngineEntries& engine, plat::Module library) : CpuDevice(engine) {
    library_ = std::move(library);
}

void Hub::NewLayout(const EngineEntries& engine) { NewLayout(std::make_unique<CpuDevice>(engine)); }

void Hub::NewLayout(std::unique_ptr<CpuDevice> cpu) {
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    running_ = false;
    devices_.clear();
    devices_.push_back(std::move(cpu));
}

void Hub::Clear() {
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    running_ = false;
    devices_.clear();
}

void Hub::Remove(const std::vector<sim::CPeripheralDevice*>& going) {
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    for (size_t i = devices_.size(); i-- > 1;)
        if (std::find(going.begin(), going.end(), devices_[i].get()) != going.end()) devices_.erase(devices_.begin() + i);
}

void Hub::ReplaceCpu(std::unique_ptr<CpuDevice> cpu) {
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    if (devices_.empty())
        devices_.push_back(std::move(cpu));
    else
        devices_.front() = std::move(cpu);
}

void Hub::Add(std::unique_ptr<sim::CPeripheralDevice> device) {
    if (!device) return;
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    devices_.push_back(std::move(device));
}

CpuDevice* Hub::cpu() const {
    return devices_.empty() ? nullptr : static_cast<CpuDevice*>(devices_.front().get());
}

void Hub::SetRunning(bool running) {
    std::lock_guard<std::recursive_timed_mutex> lk(mu_);
    if (running == running_) return;
    running_ = running;
    if (!running_) return;
    for (size_t i = 0, n = devices_.size(); i < n; ++i) TickLocked(0);
}

void Hub::Tick(int time_us) {
    // The engine calls from its run thread with its core held. A step that found the view
    // painting and gave up would leave the devices a tick behind the program; but a command that
    // asks the engine for its cycle count while it holds the lock waits for this thread, so the
    // wait has an end, and past it the step is skipped.
    std::unique_lock<std::recursive_timed_mutex> lk(mu_, std::defer_lock);
    if (lk.try_lock_for(kTickWait) && running_) TickLocked(time_us);
}

void Hub::TickLocked(int time_us) {
    if (devices_.empty()) return;
    // Ticks come on the engine's thread, where no widget may be painted: the devices get no
    // context and keep what changed, and the window repaints the view while it runs.
    for (auto& d : devices_) d->Simulate(nullptr, time_us, 0);
    for (size_t i = 1; i < devices_.size(); ++i) devices_[i]->Simulate(nullptr, time_us, 1);
    unsigned cycle = cpu()->Cycle();
    if (cycle % 200 == 0 && status_) {
        char text[32];
        // Both counts are unsigned: shown as they run on past 2^31, not as negative numbers.
        std::snprintf(text, sizeof text, "Time=%08uuS", static_cast<unsigned>(time_us));
        status_(3, text);
        std::snprintf(text, sizeof text, "Cycle=%08u", cycle);
        status_(4, text);
    }
}

} // namespace periph
