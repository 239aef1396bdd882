// What the programmer's sub-panels on the screen share (the RFID window and the P-Timer panel,
// which work over the main window): controls named "ctl<id>" by their dialog ids, the File menu
// of their commands, the sequencer's status messages taken while they are open, and a close that
// goes through their own Exit.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/window.h"

class QAction;
class QMenu;
class QMenuBar;

namespace burnstation {

class CProgrammerApp;
class PanelHost;

class SubPanelWindow : public QDialog {
public:
    QWidget* Control(int id) const;
    QAction* Action(int id) const;
    QMenuBar* menuBar() const { return menuBar_; }
    // A menu command, as the menu's action runs it.
    virtual void OnCommand(int id) = 0;

protected:
    SubPanelWindow(CProgrammerApp& app, PanelHost& host, QWidget* parent);
    // Hands the status messages back as TakeMessages found them.
    ~SubPanelWindow() override;
    template <class W>
    W* Add(int id, W* w) {
        w->setObjectName(QStringLiteral("ctl%1").arg(id));
        controls_[id] = w;
        return w;
    }
    void Item(QMenu* menu, int id, const QString& text);
    // The menu bar with File: New (RFID and P-Timer as asked), Open, Open and Download, Select IC
    // and Process, Download, Upload, Save, Save As and Exit, each the command of its id.
    void BuildFileMenu(const std::function<QString(const char*)>& tr, bool rfid, bool ptimer);
    QMenu* fileMenu_ = nullptr;
    // The sequencer's and the application's status messages come to `handler` while the window
    // is open (the application's message owner and burnseq's message window are this one's).
    void TakeMessages(const char* className, const char* title, plat::WindowHandler handler);
    void ReleaseMessages();
    // "Save File" beside the current file with the filter ("Name (*.ext)"); "" for Cancel.
    std::string AskSavePath(const QString& filter);
    // Whether the window's model has asked to close (else closing runs Exit).
    virtual bool Closing() const = 0;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

    CProgrammerApp& app_;
    PanelHost& host_;  // the main window the panel works over
    QMenuBar* menuBar_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> actions_;

private:
    uint32_t channel_ = 0;
    uint32_t keptMessageWindow_ = 0;
    std::shared_ptr<void> sequencerTexts_;  // the sequencer's texts come here while it is held
};

}  // namespace burnstation
