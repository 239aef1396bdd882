// The smart-programming settings on the screen: the IC, the available and the chosen operations
// with "---->" and "<-----", the areas of the selected operation with their All/Range choice and
// "Select...", and by template: the host's variant (1017) with the programming counter, OK and
// Cancel; the programmer's (1004) with Plug and Burn, Check ID, Load and Save Config, Reset,
// Set Writer, Auto, Quit, the status line, the progress and the run time; and its security form
// (1007) with the restrict-burn-times, MCU name, password and file-code fields. It shows what its
// CLotwiseDlg holds and hands it the user's choices; every control carries its dialog id as the
// object name "ctl<id>".
#pragma once

#include <QDialog>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burnstation/lotwise.h"
#include "burnstation/smartsession.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace burnstation {

class CHoverTip;

// Opens the settings over the main window; the window's answer (0 without a chip).
int RunSmartProgramming(SmartHost& host, QWidget* parent, std::function<void(int)> command = {});

class LotwiseWindow : public QDialog {
public:
    // `main`: the programmer's main window the writer variants run with (null for the host's).
    explicit LotwiseWindow(CLotwiseDlg& model, QWidget* parent = nullptr, SmartHost* main = nullptr);
    ~LotwiseWindow() override;
    // The start, then the modal run: the model's answer (1 OK, 2 Cancel, 3 no IC record).
    int Run();
    // The start alone (tests show the window themselves); false when the window cannot open.
    bool Start();
    void Sync();
    QListWidget* availableList() const { return available_; }
    QListWidget* chosenList() const { return chosen_; }
    QCheckBox* counterBox() const { return counterBox_; }
    QLineEdit* counterField() const { return counter_; }
    QWidget* control(int id) const;
    void Add();
    void Remove();
    // Set Writer and Auto: the run on a thread of its own; true when one started.
    bool SetWriter();
    bool Auto();
    bool running() const { return worker_.joinable(); }

protected:
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Select(const QString& name);
    void KeepCounter();
    void SyncAreas();
    void StartRun(std::function<int()> run, std::function<void(int, double)> finish);
    void RunEnded();
    template <class W>
    W* Keep(int id, W* w);

    CLotwiseDlg& model_;
    SmartHost* main_;
    std::map<int, QWidget*> controls_;
    QLineEdit* ic_ = nullptr;
    QListWidget* available_ = nullptr;
    QListWidget* chosen_ = nullptr;
    QCheckBox* counterBox_ = nullptr;
    QLineEdit* counter_ = nullptr;
    std::array<QCheckBox*, 4> areaBoxes_{};
    std::array<QRadioButton*, 4> allRadios_{}, rangeRadios_{};
    std::array<QPushButton*, 4> selects_{};
    QLabel* status_ = nullptr;
    QLabel* time_ = nullptr;
    std::array<QLineEdit*, 3> nextValues_{};
    QProgressBar* progress_ = nullptr;
    QLabel* passwordMark_ = nullptr;
    QLabel* confirmMark_ = nullptr;
    QTimer* poll_ = nullptr;
    std::thread worker_;
    std::atomic<bool> done_{false};
    // The run's own text for the status line, set on its thread; it stands before the writer's.
    std::mutex noteLock_;
    std::string note_;
    int result_ = 0;
    std::chrono::steady_clock::time_point started_{};
    std::function<void(int, double)> finish_;
    bool syncing_ = false;
    std::unique_ptr<CHoverTip> tip_;
};

}  // namespace burnstation
