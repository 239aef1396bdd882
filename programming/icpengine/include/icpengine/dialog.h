// The in-circuit programming dialog's logic, free of widgets: what its controls show and allow in
// each state, the settings of its two check boxes, the programming run on a worker thread with its
// texts and progress, and the target supply through iceport. The window (icpengine/dialogwidget)
// shows a model and hands it the user's clicks.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "icpengine/engine.h"

namespace icpengine {

// iceport's two supply entries as the dialog binds them; null when they could not be had.
struct DialogPower {
    std::function<int(double volts)> powerOn;
    std::function<int()> powerOff;
};

class IcpDialogModel {
public:
    // What the controls show. Indexes of the voltage choice: 0 the 5 V radio, 1 the other.
    struct View {
        std::string title = "ICP";
        std::string status = "Press \"Start\" key to program";
        bool startEnabled = false, quitEnabled = true, powerOnEnabled = false, powerOffEnabled = false;
        bool voltageEnabled = false;  // the group and both radios
        std::string lowVoltageText = "3V";
        int voltageChoice = 0;
        bool warningVisible = false;
        std::string warningText = "Ensure that the programming target is an IC not an EV";
        bool lockEnabled = false, dataLockEnabled = false, dataLock = false;
        bool startAtOnce = false, powerAfterRun = false;  // the two unlabelled check boxes
        int rangeEnd = 100, position = 0;
        bool running = false;
    };

    // `settingIni`: the IDE's setting.ini ("" when it cannot be had: the boxes keep their states).
    IcpDialogModel(Engine& engine, std::string imagePath, std::string settingIni, DialogPower power);
    ~IcpDialogModel();
    IcpDialogModel(const IcpDialogModel&) = delete;
    IcpDialogModel& operator=(const IcpDialogModel&) = delete;

    // Opening: the image loaded and the controls set; true when the run is to start at once.
    bool Open();
    // Start: the run on a worker thread; `finished` is called on that thread when it ends (the
    // window moves it to its own). False when a run is going or Start is not allowed.
    bool Start(std::function<void()> finished = {});
    // After `finished`: the worker joined, the controls back to idle; true when the run succeeded.
    bool Finish();
    // Quit: false while a run is going; else the settings are saved.
    bool Quit();
    void PowerOn();
    void PowerOff();
    void ChooseVoltage(int choice);
    void SetDataLock(bool on) { view_.dataLock = on; }
    void SetStartAtOnce(bool on) { view_.startAtOnce = on; }
    void SetPowerAfterRun(bool on) { view_.powerAfterRun = on; }

    // A message of the run (0x4C8): texts go to the status line, 272 and 273 to the progress bar.
    void OnMessage(uint32_t code, const std::string* text, int value);

    // A copy of what the controls show (the worker changes it through OnMessage).
    View view() const;
    bool loaded() const { return loaded_; }
    bool lastRunSucceeded() const { return succeeded_; }

private:
    void SaveSettings();

    Engine& engine_;
    std::string imagePath_, settingIni_;
    DialogPower power_;
    mutable std::mutex m_;
    View view_;
    bool loaded_ = false;
    std::atomic<bool> succeeded_{false};
    std::thread worker_;
};

// Shows the dialog for the image (a Qt window, modal) and runs it until the user quits.
void RunProgrammingDialog(Engine& engine, const std::string& imagePath);

} // namespace icpengine
