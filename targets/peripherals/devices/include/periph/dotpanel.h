// dotpanel's LED matrix: up to 128 columns (inputs X_%d) by 128 rows (inputs Y_%d) of round LEDs
// in red, green or yellow; an LED is lit while its column line is 1 and its row line 0.
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>

#include "simulator/peripheral_device.h"

class QLineEdit;
class QRadioButton;

namespace periph {

class CDotpanelDevice : public sim::CPeripheralDevice {
public:
    static constexpr int kMaxLines = 128;
    static constexpr int kLed = 13;  // pixels per LED

    CDotpanelDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;

    int32_t colour() const { return m_nColour; }
    int32_t columns() const { return m_nColumns; }
    int32_t rows() const { return m_nRows; }
    bool lit(int column, int row) const { return states_[column * kMaxLines + row] != 0; }
    // The dialog's OK: colour and size (each count limited to 0 to 128), the pins in use anew.
    void Configure(int32_t colour, int32_t columns, int32_t rows);

private:
    void MarkPinsInUse();

    int32_t m_bChangesOnly = 0;
    int32_t m_nColour = 0;
    int32_t m_nColumns = 8;
    int32_t m_nRows = 8;
    std::unique_ptr<uint8_t[]> states_;
    std::unique_ptr<uint8_t[]> previous_;
    std::unique_ptr<sim::PeripheralPin[]> pins_;
};

class DotpanelDialog : public QDialog {
public:
    DotpanelDialog(CDotpanelDevice& panel, QWidget* parent);
    QRadioButton* colour(int c) const { return colours_[c]; }
    QLineEdit* name() const { return name_; }
    QLineEdit* columns() const { return columns_; }
    QLineEdit* rows() const { return rows_; }
    void Ok();

private:
    CDotpanelDevice& panel_;
    QRadioButton* colours_[3];
    QLineEdit* name_;
    QLineEdit* columns_;
    QLineEdit* rows_;
};

} // namespace periph
