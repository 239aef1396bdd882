// The programmer's main window on the screen: dialog 1000 with its main menu, the operations
// panel, the counters, the message list, the progress bar and the area tabs over the hex view.
// It shows what its CWriterMainDlg holds and hands it the user's commands; every control carries
// its dialog id as the object name "ctl<id>".
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "burnstation/mainpanelhost.h"
#include "burnstation/mainwnd.h"
#include "burnstation/optionreport.h"

class QAction;
class QMenuBar;
class QTabBar;
class QTimer;

namespace controls {
class CHexEdit;
}
namespace plat {
class ChannelQtBridge;
}

class QSystemTrayIcon;

namespace burnstation {
class CHoverTip;
}

namespace burnstation {

class WriterMainWindow : public QDialog {
public:
    explicit WriterMainWindow(CWriterMainDlg& model, QWidget* parent = nullptr);
    ~WriterMainWindow() override;

    // The start-up, then the modal run; Cancel without showing the window when the start-up
    // failed.
    int Run();
    // The start-up alone (tests show the window themselves); false when it failed.
    bool Start();
    // Shows what the model holds.
    void Sync();
    // A menu command, as the menu's action would run it.
    void OnCommand(int id);
    // Commands 32830-32833: the recent file of that place.
    void OpenRecentFile(size_t index);
    QAction* Action(int id) const;
    QMenuBar* menuBar() const { return menuBar_; }
    controls::CHexEdit* hexView() const { return hex_; }
    QTabBar* tabBar() const { return tabs_; }
    // "IC Select": the chip map's names and the recent ICs; "" when cancelled.
    std::string ChooseChip();
    // The connection-method dialog of a download and of Select IC Package: false for Cancel.
    bool ChooseConnectMethod(ConnectMethod& m);
    // The window's settings dialogs: the service page (Shift+Ctrl+Alt+T), the IC parameters and
    // voltages (Ctrl+Alt+M), and the locked IC's checksum (Tool menu).
    void RunInternalFunctions();
    // Shift+Ctrl+Alt+B after a file with a sized boot-loader block: another .mtp or .otp file is
    // chosen, remembered as the second file and opened.
    void OpenSecondFile();
    // Setting > Convert to DIP: the package dialog.
    void RunConvertToDip();
    void RunTimingDialog();
    void RunVoltageDialog();
    void RunLockedChecksum();
    bool RunFirmwareUpdate();
    void RunAbout();
    // Help > Check Live Update: the newer files of the update server; a package is only saved
    // where the user says, the writer files are fetched in the Live Update window, after whose OK
    // the program starts again (restartHost) and this window closes.
    void RunLiveUpdate();
    std::function<void()> restartHost;
    // The check at start: a newer file is told in the notification area (or the status line
    // without one); its click runs RunLiveUpdate.
    void StartUpdateCheck();
    void ShowUpdateBalloon(const std::string& text);
    const std::string& updateNotice() const { return updateNotice_; }
    void OpenGuide(const std::string& path);
    // Tool > Option Report: the digest's text of the current file's options in "MCU Option".
    void RunOptionReport();
    // Tool > fusesheet: the option table viewer, or the folder question when none is found.
    void RunFusesheet();
    // Tool > F/W Update: the in-circuit programming module's updater while this window hides, or
    // the writer's firmware update.
    void RunFirmwareCommand();
    // The RFID window in place of this one, with the mode and file or IC name it starts with; what
    // it hands back afterwards is done here.
    void RunRfid(int mode, const std::string& text);
    // The P-Timer panel in place of this one, with the next action (CPTimerPanelDlg::Action) and the
    // file or IC name it starts with; what it hands back afterwards is done here.
    void RunPTimer(int action, const std::string& text);
    // A programming file chosen in the open dialog ("" for Cancel).
    std::string ChooseProgrammingFile();

protected:
    // Becoming active asks the model, once the activation is over, whether the file changed.
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

public:
    const CHoverTip* hoverTip() const { return tip_.get(); }

private:
    void BuildMenu();
    QWidget* Control(int id) const;
    template <class W>
    W* Add(int id, W* w);

    CWriterMainDlg& model_;
    MainPanelHost panels_{model_};  // what the panels take from this window
    QMenuBar* menuBar_ = nullptr;
    QTabBar* tabs_ = nullptr;
    controls::CHexEdit* hex_ = nullptr;
    QTimer* timer_ = nullptr;
    bool fitted_ = false;  // the first show has fitted the window into the screen
    QTimer* pickup_ = nullptr;
    QTimer* countdown_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> actions_;
    std::string menuShape_;
    uint32_t channel_ = 0;
    plat::ChannelQtBridge* bridge_ = nullptr;
    // While a remote command runs on this thread, the sequencer's texts go to a window of a thread
    // of its own that hands them here (the sequencer's own window layer cannot call this one).
    int RunRemote(uint32_t command, const std::string& text, plat::Hwnd sender);
    bool syncing_ = false;
    bool ending_ = false;
    QSystemTrayIcon* tray_ = nullptr;
    // The balloon of the controls' help texts.
    std::unique_ptr<CHoverTip> tip_;
    std::string updateNotice_;
    std::thread updateCheck_;
    std::atomic<bool> updateCheckStop_{false};
    std::atomic<bool> syncQueued_{false};
    COptionPrinter printer_{model_};
};

// The programmer's message box in a GUI process: a Qt box whose buttons carry the captions a
// HookedMessageBox put in force on the calling thread.
void InstallProgrammerMessageBox();

}  // namespace burnstation
