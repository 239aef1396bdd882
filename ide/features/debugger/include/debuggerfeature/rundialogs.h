// The small dialogs of run control: the step speed beside auto step, the cycle count (a
// stopwatch over the target's cycle counter) and the choice of the ICE connection port.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace hw {
class CMachine;
}

namespace shellapp {

// The auto-step period of an entry of the step-speed list ("FAST" 100 ms ... "5 second").
uint32_t StepSpeedPeriodMs(int entry);

// Modeless, beside auto step: choosing an entry restarts the step timer with its period; Esc or
// closing asks the frame to stop.
class CStepSpeedDialog : public QDialog {
public:
    CStepSpeedDialog(QWidget* parent, std::function<void(uint32_t ms)> restartTimer, std::function<void()> stop);
    QComboBox* List() const { return list_; }
    void reject() override;

private:
    QComboBox* list_;
    std::function<void(uint32_t)> restart_;
    std::function<void()> stop_;
};

// The cycle count's time units and the texts it shows.
enum class CycleUnit { Seconds, Milliseconds, Microseconds };

struct CycleCountReading {
    bool connected = false;
    int32_t kind = 0;        // the target's connection kind
    int32_t status = 0;      // ReadCycleCountStatus
    uint32_t value = 0;      // ReadCycleCount
    uint32_t base = 0;       // the frame's base on the USB ICE
    bool hex = false;
    CycleUnit unit = CycleUnit::Milliseconds;
    double kHz = 0;          // 0: unset
    int clocksPerCycle = 4;  // the chip's CPU_SYS_CLK
};

struct CycleCountTexts {
    std::string count, time;
    bool overflow = false;  // set by this reading
    bool keep = false;      // an earlier overflow: the texts stay as they are
};

CycleCountTexts FormatCycleCount(const CycleCountReading& r, bool overflowSeen);

// The frequency text's value in kHz: digits and full stops only, else (or empty) nullopt.
std::optional<double> ParseFrequencyText(const std::string& text);

// What the cycle-count dialog reads beside the target.
struct CycleCountHost {
    std::function<hw::CMachine*()> target;
    std::function<bool()> connected;
    std::function<int32_t()> frameKind;      // the frame's connection kind
    std::function<int32_t()> execMode;
    std::function<int()> clocksPerCycle;
    uint32_t* base = nullptr;                // the frame's cycle-count base
    std::function<void()> toggleOff;         // the View command, to close the dialog
};

class CCycleCountDlg : public QDialog {
public:
    CCycleCountDlg(CycleCountHost host, QWidget* parent);

    void OnReset();
    void UpdateControls();
    void OnSet();
    QString CountText() const;
    QString TimeText() const;
    void reject() override;

    QLineEdit* frequency = nullptr;
    QRadioButton *seconds = nullptr, *milliseconds = nullptr, *microseconds = nullptr, *hex = nullptr, *dec = nullptr;
    QPushButton *set = nullptr, *reset = nullptr;

private:
    void ReadFrequency();
    CycleCountHost host_;
    QLabel *count_ = nullptr, *time_ = nullptr;
    double kHz_ = 0;
    bool overflow_ = false;
};

// The process-wide frequency text the cycle-count dialogs share.
std::string& CycleCountFrequencyText();

// The connection port: one line per answering kind; its result is the selected kind.
class CConnectIceDlg : public QDialog {
public:
    CConnectIceDlg(const std::vector<int32_t>& kinds, QWidget* parent);
    int32_t Kind() const;
    QListWidget* List() const { return list_; }
    void reject() override { accept(); }

private:
    QListWidget* list_;
    std::vector<int32_t> kinds_;
};

// The line of a kind in the connection list ("2:USB").
std::string ConnectionLine(int32_t kind);

} // namespace shellapp
