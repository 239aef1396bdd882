// The adapter chooser: the adapter models of the table with the selected one marked, and once a
// second whether an adapter is attached and whether it waits in its bootloader. Its window also
// shows an update's progress and status (0x54C, 0x54D) and texts (0x54E).
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace plat {
class ChannelQtBridge;
}

namespace probeflash {

class Manager;

inline constexpr uint32_t WM_FW_TEXT = 0x54E;

// The status line's text of a status index, "" for others.
std::string ChooserStatusText(uint32_t index);

class CTapbridgeboxDlg : public QDialog {
public:
    explicit CTapbridgeboxDlg(Manager& manager, QWidget* parent = nullptr);
    ~CTapbridgeboxDlg() override;

    QListWidget* List() const { return list_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Status() const { return status_; }
    QPushButton* CloseButton() const { return close_; }
    // The window that takes the update messages of other threads and programs; 0 without one.
    uint32_t Window() const { return window_; }

    void OnProgress(uint32_t position, uint32_t range);
    void OnStatus(uint32_t index);
    void OnText(const QString& text);
    bool Probing() const { return running_; }

    // The probe's period (a second); tests shorten it.
    static inline int periodMs = 1000;

protected:
    void done(int result) override;

private:
    void Tick();
    void StopProbing();

    Manager& manager_;
    QListWidget* list_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* close_;
    QTimer* timer_;
    std::thread worker_;
    std::atomic<bool> running_{false}, stop_{false};
    uint32_t window_ = 0;
    std::unique_ptr<plat::ChannelQtBridge> bridge_;
};

} // namespace probeflash
