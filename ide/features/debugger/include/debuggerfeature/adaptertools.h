// The debug adapter's firmware update: the dialog that writes a firmware file into the adapter,
// Help > Update Firmware and the offer made when an adapter without the debug firmware is plugged
// in.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "debuggerfeature/adapters.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace shellapp {

// "Update Firmware": writes one firmware file into the adapter on a worker thread.
class CFWUpdateDlg : public QDialog {
public:
    CFWUpdateDlg(QWidget* window, std::string path, int kind, bool autoStart);
    ~CFWUpdateDlg() override;
    bool Succeeded() const { return success_; }
    // Checks the adapter, asks when the firmware is not newer, then starts the worker.
    void Start();
    bool Running() const { return worker_.joinable() && !finished_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* QuitButton() const { return quit_; }
    QLabel* Status() const { return status_; }
    QProgressBar* Progress() const { return progress_; }
    // The writer the worker runs; the adapter link's when not set.
    FirmwareWriter writer;
    // Called when the worker has finished (the tests wait for it).
    std::function<void()> onFinished;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Finish(int result);
    QWidget* window_;
    std::string path_;
    int kind_;
    bool autoStart_, success_ = false, started_ = false;
    std::atomic<bool> finished_{false};
    std::thread worker_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton *start_, *quit_;
};

// Help > Update Firmware: the adapter's firmware version, the newest file for it, the dialog.
void OnUpdateFirmware(QWidget* window);
// A device whose firmware the IDE must not change (the adapter table's ICE list): said, and true.
bool RefuseFirmwareUpdate(QWidget* window, uint16_t vendor, uint16_t product);
// An adapter plugged in that waits in its boot loader (`bootLoader`) or is not one the IDE debugs
// with: the offer to put the debug firmware on it (boot loader), or the advice to do so from the
// Help menu. True when the firmware was put on.
bool OfferAdapterFirmwareUpdate(QWidget* window, bool bootLoader, uint16_t product, uint16_t vendor);
// The advice to put the debug firmware on the device from the Help menu, with its name.
std::string AdapterFirmwareAdvice(QWidget* window, uint16_t vendor, uint16_t product);
// The newest debug firmware of `family` (-1 any) written with the firmware dialog of `kind`, the
// device monitor not taking notice of the adapter restarting meanwhile; 1 when updated.
int UpdateAdapterFirmware(QWidget* window, int kind, int family);

} // namespace shellapp
