// keygrid's key matrix: 2 to 16 rows (inputs IN%d) by 2 to 16 columns (outputs OUT%d); while a
// key is held its column's output follows its row's input, every other output sits at the idle
// level.
#pragma once

#include <cstdint>

#include <QDialog>

#include "simulator/peripheral_device.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace periph {

class CKeygridDevice : public sim::CPeripheralDevice {
public:
    static constexpr int kMaxLines = 16;
    static constexpr int kKey = 30;  // pixels per key

    CKeygridDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;
    int OnMouseDown(sim::DeviceContext* dc, int x, int y) override;
    int OnMouseUp(sim::DeviceContext* dc, int code) override;

    int32_t idleLevel() const { return m_nIdleLevel; }
    int32_t rows() const { return m_nRows; }
    int32_t columns() const { return m_nColumns; }
    int32_t debounce() const { return m_nDebounce; }
    bool held() const { return m_bPressed != 0; }
    // The dialog's OK: idle level, debounce time, size, and the pins in use anew.
    void Configure(int32_t idleLevel, int32_t debounce, int32_t rows, int32_t columns);

private:
    void MarkPinsInUse();

    int32_t m_nIdleLevel = 1;
    int32_t m_bPressed = 0;
    uint32_t m_nPressBase = 0;  // the tick time when the key went down
    int32_t m_nRows = 4;
    int32_t m_nColumns = 4;
    int32_t m_nPressedRow = 0;
    int32_t m_nPressedColumn = 0;
    int32_t m_ptPress[2] = {};
    uint32_t m_nThreshold = 0;
    int32_t m_nDebounce = 0;
    uint32_t lastTick_ = 0;
    sim::PeripheralPin pins_[2 * kMaxLines] = {};
};

class KeygridDialog : public QDialog {
public:
    KeygridDialog(CKeygridDevice& grid, QWidget* parent);
    QRadioButton* idleLow() const { return low_; }
    QRadioButton* idleHigh() const { return high_; }
    QLabel* idleLowPicture() const { return lowPicture_; }
    QLabel* idleHighPicture() const { return highPicture_; }
    QLineEdit* name() const { return name_; }
    QLineEdit* debounce() const { return debounce_; }
    QComboBox* rows() const { return rows_; }
    QComboBox* columns() const { return columns_; }
    void Ok();

private:
    CKeygridDevice& grid_;
    QRadioButton* low_;
    QRadioButton* high_;
    QLabel* lowPicture_ = nullptr;
    QLabel* highPicture_ = nullptr;
    QLineEdit* name_;
    QLineEdit* debounce_;
    QComboBox* rows_;
    QComboBox* columns_;
};

} // namespace periph
