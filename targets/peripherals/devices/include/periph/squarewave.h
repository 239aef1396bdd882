// pulsesource's rectangular wave generator: one output that holds each level for a set number
// of ticks (1 to 3000), driven in phase 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>

#include "simulator/peripheral_device.h"

class QLineEdit;

namespace periph {

class CSquareWaveDevice : public sim::CPeripheralDevice {
public:
    static constexpr int32_t kMaxHalfPeriod = 3000;

    CSquareWaveDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;

    int32_t halfPeriod() const { return m_nHalfPeriod; }
    int32_t phase() const { return m_nPhase; }
    // The dialog's OK: the half period and the name, or the range message that refuses the
    // entry (and nothing changes).
    std::optional<std::string> Configure(const std::string& halfPeriod, const std::string& name);

private:
    int32_t m_nPhase = 1;
    int32_t m_nHalfPeriod = 1;
    int32_t m_nTickCount = 0;
    sim::PeripheralPin pin_ = {};
};

class SquareWaveDialog : public QDialog {
public:
    SquareWaveDialog(CSquareWaveDevice& wave, QWidget* parent);
    QLineEdit* halfPeriod() const { return cycle_; }
    QLineEdit* name() const { return name_; }
    void Ok();

private:
    CSquareWaveDevice& wave_;
    QLineEdit* cycle_;
    QLineEdit* name_;
};

} // namespace periph
