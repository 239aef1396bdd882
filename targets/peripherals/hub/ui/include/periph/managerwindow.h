// The peripheral manager's window: the frame with its menus, toolbar and five status panes around
// the view on which every device paints itself, and the Add and Connect dialogs.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QMainWindow>

#include <functional>
#include <string>

#include "periph/document.h"
#include "periph/view.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QTimer;
class QToolBar;

namespace controls {
class RecentFileMenu;
}

namespace periph {

// Command ids of the manager's menus.
enum Command : int {
    kCmdNew = 57600,
    kCmdOpen = 57601,
    kCmdSave = 57603,
    kCmdSaveAs = 57604,
    kCmdExit = 57665,
    kCmdToolbar = 59392,
    kCmdAdd = 32771,
    kCmdConnect = 32772,
    kCmdDel = 32773,
    kCmdMode = 32774,
    kCmdConfig = 32775,
    kCmdManual = 32776,
    kCmdAbout = 57664,
};

class ManagerView : public QAbstractScrollArea {
public:
    ManagerView(Document& doc, ViewLogic& logic, QWidget* parent);
    std::function<void()> onConnect;            // a double click in Config mode
    std::function<void(const QPoint&)> onMenu;  // the right button in Config mode
    std::function<void()> onDelete;             // the Delete key

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void OnScroll(bool vertical, int action);

    Document& doc_;
    ViewLogic& logic_;
};

class ManagerWindow : public QMainWindow {
public:
    // `closed` runs once the window has closed and the layout was given up; the owner then
    // destroys the window and the document.
    ManagerWindow(Document& doc, std::function<void()> closed);
    ~ManagerWindow() override;

    QAction* action(int command) const;
    controls::RecentFileMenu* recentFiles() const { return recent_; }
    ManagerView* view() const { return view_; }
    ViewLogic& logic() { return logic_; }
    QString paneText(int pane) const;
    const std::string& layoutPath() const { return path_; }

    // Runs a command as its menu item does.
    void Run(int command);
    // What another thread changed (a rebind, a tick's status): shown on this window's thread.
    void ShowStatus(int pane, const QString& text);
    void Refresh();
    // Tools > Virtual Peripherals with the manager open: the window comes to the front, restored
    // to its size when it was minimized.
    void BringToFront();

    // Opens a layout by name (the Open command after its file dialog).
    bool OpenLayout(const std::string& path);
    bool SaveLayout(const std::string& path);
    // The document was opened on a layout before the window was made.
    void ShowLayoutName(const std::string& path);

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void Build();
    void UpdateCommands();
    // Running mode keeps the window above all others; Config, however it was entered, does not.
    void KeepOnTop(bool top);
    void UpdateTitle();
    bool AskToSave();  // false: the user cancelled
    void OnAdd();
    void OnConnect();
    void OnMode();
    void OnHelpManual();

    Document& doc_;
    ViewLogic logic_;
    ManagerView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* function_ = nullptr;
    QLabel* panes_[5] = {};
    QTimer* repaint_ = nullptr;
    QDialog* addDialog_ = nullptr;
    std::string path_;
    controls::RecentFileMenu* recent_ = nullptr;
    std::function<void()> closed_;
};

// The Connect dialog: links pins of the current device to pins of any device.
class ConnectDialog : public QDialog {
public:
    ConnectDialog(Document& doc, sim::CPeripheralDevice& current, QWidget* parent);

    QComboBox* devices() const { return devices_; }
    QListWidget* peerPins() const { return peerPins_; }
    QListWidget* freePins() const { return free_; }
    QListWidget* linkedPins() const { return linked_; }
    QRadioButton* bit(int k) const { return bits_[k]; }
    QLabel* bottomLine() const { return label_; }
    void LinkChosen();    // ">>"
    void UnlinkChosen();  // "<<"

private:
    void ChooseDevice(int index);
    void ChoosePeerPin(int row);
    void FillCurrent();

    Document& doc_;
    sim::CPeripheralDevice& current_;
    QComboBox* devices_;
    QListWidget* peerPins_;
    QListWidget* free_;
    QListWidget* linked_;
    QRadioButton* bits_[8];
    QLabel* label_;
};

// "%s <-> %s:%s.%d": a linked pin as the Connect dialog lists it.
QString LinkText(const sim::PeripheralPin& pin);

} // namespace periph
