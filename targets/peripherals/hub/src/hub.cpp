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

uint64_t WideCount::Follow(uint32_t now) {
    if (seen_ && now < last_) high_ = static_cast<uint32_t>(now - last_) < kWrapReach ? high_ + (uint64_t{1} << 32) : 0;
    seen_ = true;
    last_ = now;
    return high_ + now;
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
    // The engine was loaded again: its counts start anew.
    cycle_.Restart();
    time_.Restart();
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
    for (size_t i = 0, n = devices_.size(); i < n; ++i) TickLocked(0, FollowCycle(), 0);
}

uint64_t Hub::FollowCycle() { return devices_.empty() ? 0 : cycle_.Follow(cpu()->Cycle()); }

void Hub::Tick(int time_us) {
    // The engine calls from its run thread with its core held. A step that found the view
    // painting and gave up would leave the devices a tick behind the program; but a command that
    // asks the engine for its cycle count while it holds the lock waits for this thread, so the
    // wait has an end, and past it the step is skipped.
    std::unique_lock<std::recursive_timed_mutex> lk(mu_, std::defer_lock);
    if (!lk.try_lock_for(kTickWait)) return;
    // The counts are followed in Config mode too, so that a wrap while the layout is edited is
    // still known for one when the devices run again.
    uint64_t cycle = FollowCycle();
    uint64_t shownTime = time_.Follow(static_cast<uint32_t>(time_us));
    if (running_) TickLocked(time_us, cycle, shownTime);
}

void Hub::TickLocked(int time_us, uint64_t cycle, uint64_t shownTime) {
    if (devices_.empty()) return;
    // Ticks come on the engine's thread, where no widget may be painted: the devices get no
    // context and keep what changed, and the window repaints the view while it runs.
    for (auto& d : devices_) d->Simulate(nullptr, time_us, 0);
    for (size_t i = 1; i < devices_.size(); ++i) devices_[i]->Simulate(nullptr, time_us, 1);
    // The wide count: the 32-bit one past its wrap would never fall on a multiple of 200 again.
    if (cycle % 200 == 0 && status_) {
        char text[40];
        std::snprintf(text, sizeof text, "Time=%08lluuS", static_cast<unsigned long long>(shownTime));
        status_(3, text);
        std::snprintf(text, sizeof text, "Cycle=%08llu", static_cast<unsigned long long>(cycle));
        status_(4, text);
    }
}

} // namespace periph
