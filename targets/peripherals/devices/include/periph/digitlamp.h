// digitlamp's seven-segment digit with a point and one common pin, common cathode or anode: while
// the common pin is active it shows the segments at the other level, otherwise it keeps what it
// showed.
#pragma once

#include <cstdint>

#include <QDialog>

#include "simulator/peripheral_device.h"

class QLineEdit;
class QRadioButton;

namespace periph {

class CDigitlampDevice : public sim::CPeripheralDevice {
public:
    static constexpr int kSegments = 8;  // a to g and the point
    static constexpr int kCommon = 8;    // the pin "Com0"

    CDigitlampDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;

    int32_t polarity() const { return m_nPolarity; }
    void SetPolarity(int32_t anode) { m_nPolarity = anode ? 1 : 0; }
    bool shown(int segment) const { return m_abShown[segment] != 0; }

private:
    bool Lit(int segment) const { return m_pPins[segment].value != m_nPolarity; }

    int32_t m_bChangesOnly = 0;
    int32_t m_nReserved = 1;
    int32_t m_nPolarity = 1;
    uint8_t m_abShown[kSegments] = {};
    sim::PeripheralPin pins_[9] = {};
};

class DigitlampDialog : public QDialog {
public:
    DigitlampDialog(CDigitlampDevice& digit, QWidget* parent);
    QLineEdit* name() const { return name_; }
    QRadioButton* cathode() const { return cathode_; }
    QRadioButton* anode() const { return anode_; }
    void Exit();  // "EXIT": the name and the polarity are taken

private:
    CDigitlampDevice& digit_;
    QLineEdit* name_;
    QRadioButton* cathode_;
    QRadioButton* anode_;
};

} // namespace periph
