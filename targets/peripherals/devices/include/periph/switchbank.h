// togglebank's row of 1 to 16 switches, flipped with the mouse in Running mode: a closed switch
// passes its input's level to its output, an open one drives the row's open level.
#pragma once

#include <cstdint>
#include <string>

#include "simulator/peripheral_device.h"

namespace periph {

class CSwitchBankDevice : public sim::CPeripheralDevice {
public:
    static constexpr int kMaxSwitches = 16;
    static constexpr int kSwitchWidth = 25;
    static constexpr int kSwitchHeight = 59;

    CSwitchBankDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;
    int OnMouseDown(sim::DeviceContext* dc, int x, int y) override;

    int32_t openLevel() const { return m_nOpenLevel; }
    int32_t switchCount() const { return m_nSwitchCount; }
    bool closed(int i) const { return m_anSwitchState[i] != 0; }
    // The dialog's OK: the open level, the number of switches (1 to 16), the pins in use anew.
    void Configure(int32_t openLevel, int32_t count);

private:
    void MarkPinsInUse();

    int32_t m_nOpenLevel = 1;
    int32_t m_nSwitchCount = 4;
    int32_t m_anSwitchState[kMaxSwitches] = {};
    int32_t m_ptLastPress[2] = {};
    sim::PeripheralPin pins_[2 * kMaxSwitches] = {};
};

} // namespace periph
