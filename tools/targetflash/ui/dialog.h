// targetflash's window: the program file, the transport (UART with its port and baud rate, SPI, or
// I2C with its device address), the target power and the application's start address, and the
// update, which runs on the worker thread while the dialog shows its phases and progress. Every
// text is the text of its key in the language file (the key itself without one).
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace plat {
class DeviceNodeWatcher;
class HidDeviceWatcher;
} // namespace plat

namespace targetflash {

class CMachine;

// The worker: the poll of the current transport once a second and the update session, on a
// thread of its own; what it finds goes to the dialog through queued calls.
class CMachineThread : public QObject {
public:
    struct Listener {
        std::function<void(bool answers)> connection;
        std::function<void(uint32_t code)> phase;
        std::function<void(uint32_t total)> range;
        std::function<void(uint32_t position)> position;
        std::function<void(bool failed, std::string text)> ended;
        std::function<void(bool ok, std::string text)> power;
        std::function<void(bool ready)> bridge;
    };
    explicit CMachineThread(Listener listener);
    ~CMachineThread() override;
    void StartPoll();
    // Stops the poll; a poll under way ends first.
    void StopPoll();
    void RunSession(uint16_t start);
    void SetPower(uint8_t mode, uint8_t level);
    static inline int periodMs = 1000;

private:
    void Poll();
    QThread* thread_;
    QObject* home_;  // lives on the worker thread
    QTimer* timer_ = nullptr;
    Listener listener_;
};

class CTargetflashDlg : public QDialog {
public:
    // `portFolder` holds the serial device nodes the port list offers and watches.
    explicit CTargetflashDlg(QWidget* parent = nullptr, std::string portFolder = "/dev");
    ~CTargetflashDlg() override;

    // Reads a program file as Open does (the dialog's own file chooser gives the path).
    bool LoadFile(const std::string& path);
    void SelectMode(int kind);
    void StartUpdate();
    bool Updating() const { return updating_; }
    bool TargetAnswers() const { return answers_; }

    QPushButton *open, *update;
    QLineEdit *address, *checksum, *iicAddress;
    QComboBox *mode, *port, *baud, *power;
    QLabel *portLabel, *baudLabel, *iicLabel, *iicSuffix, *status, *picture;
    QProgressBar* progress;
    QAction* about = nullptr;
    // Tells the tests each session's end.
    std::function<void(bool failed, const std::string& text)> onEnded;

protected:
    void closeEvent(QCloseEvent* e) override;
    // A dropped file is loaded as the program file (the first of several); none while updating.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // A click on the window itself takes the focus, so that an address being typed is applied.
    void mousePressEvent(QMouseEvent* e) override;
    void reject() override;

private:
    void RebuildPorts();
    // A device arrived or left: the port list is rebuilt while UART is current.
    void DevicesChanged();
    void ApplyPort();
    void ApplyIicAddress();
    void ApplyPower();
    void UpdateEnable();
    void SetPicture(bool answers);
    void Ended(bool failed, const std::string& text);
    CMachine* current_ = nullptr;
    std::unique_ptr<CMachineThread> worker_;
    bool fileLoaded_ = false, powerAvailable_ = false, answers_ = false, updating_ = false;
    bool portsChanged_ = false;
    std::string portFolder_;
    std::unique_ptr<plat::DeviceNodeWatcher> serialWatch_;
    std::unique_ptr<plat::HidDeviceWatcher> hidWatch_;
};

// The serial ports in `devDir` as the port list shows them (with a virtual target's terminal).
std::vector<std::string> SerialPortNames(const std::string& devDir = "/dev");

} // namespace targetflash
