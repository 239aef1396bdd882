/*
 * Gives a programming panel its own File menu and, while the panel holds the messages, makes it
 * the window that status texts go to. Menu items meet in OnCommand() under their ids, and closing
 * by the title bar or Escape becomes the Exit command until Closing() agrees. TakeMessages() puts
 * the panel's channel into app_.mainWindow and listens to the sequencer; ReleaseMessages(), run at
 * the latest by the destructor, puts the earlier window back.
 */
#include "burnstation/subpanelwindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMetaObject>
#include <QThread>

#include "burnstation/app.h"
#include "burnstation/mainmenu.h"
#include "burnstation/panelhost.h"
#include "burnstation/writerlink.h"
#include "platform/paths.h"

namespace burnstation {

SubPanelWindow::SubPanelWindow(CProgrammerApp& app, PanelHost& host, QWidget* parent)
    : QDialog(parent), app_(app), host_(host) {}

SubPanelWindow::~SubPanelWindow() { ReleaseMessages(); }

QWidget* SubPanelWindow::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QAction* SubPanelWindow::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void SubPanelWindow::Item(QMenu* menu, int id, const QString& text) {
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
}

void SubPanelWindow::BuildFileMenu(const std::function<QString(const char*)>& tr, bool rfid, bool ptimer) {
    menuBar_ = new QMenuBar(this);
    QMenu* file = fileMenu_ = menuBar_->addMenu(tr("&File"));
    QMenu* fresh = file->addMenu(tr("New"));
    if (rfid) Item(fresh, kCmdRfid, tr("RFID"));
    if (ptimer) Item(fresh, kCmdPTimer, tr("P-Timer"));
    Item(file, kCmdOpen, tr("Open"));
    Item(file, kCmdOpenAndDownload, tr("Open and Download"));
    file->addSeparator();
    Item(file, kCmdSelectIc, tr("Select IC and Process"));
    Item(file, kCmdDownload, tr("Download"));
    Item(file, kCmdUpload, tr("Upload"));
    file->addSeparator();
    Item(file, kCmdSave, tr("Save"));
    Item(file, kCmdSaveAs, tr("Save As"));
    file->addSeparator();
    Item(file, kCmdExit, tr("Exit"));
}

// There is room for one earlier main window, so a second call needs ReleaseMessages() before it:
// otherwise the panel's own channel would be kept as the window to restore.
void SubPanelWindow::TakeMessages(const char* className, const char* title, plat::WindowHandler handler) {
    channel_ = plat::CreateChannelWindow(className, title, handler);
    keptMessageWindow_ = app_.mainWindow;
    app_.mainWindow = channel_;
    // The sequencer's texts come by a call, on this window's thread as the channel's would.
    sequencerTexts_ = host_.link().Listen([this, handler](uint32_t code, const std::string& bytes) {
        // Holds copies of the code and the bytes, because a queued call runs after the listener's
        // arguments are gone.
        auto deliver = [this, handler, code, bytes] {
            handler(channel_, plat::WindowMessage{plat::WM_COPYDATA, code, kMsgStatus, bytes});
        };
        if (QThread::currentThread() == thread()) deliver();
        else QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
    });
}

void SubPanelWindow::ReleaseMessages() {
    // channel_ doubles as the sign that the messages are held, so a repeated call, as from the
    // destructor, changes nothing.
    if (!channel_) return;
    app_.mainWindow = keptMessageWindow_;
    sequencerTexts_.reset();
    plat::DestroyChannelWindow(channel_);
    channel_ = 0;
}

std::string SubPanelWindow::AskSavePath(const QString& filter) {
    QFileDialog dlg(this, QString::fromStdString(app_.TranslateText("Save File")),
                    QString::fromStdString(plat::DirOf(app_.currentFile)), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog gives an empty path, which the caller has to take as "do not save".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first().toStdString();
}

// Escape in a QDialog comes here and not through closeEvent(), so both need the same detour
// through Exit.
void SubPanelWindow::reject() {
    if (Closing()) QDialog::reject();
    else OnCommand(kCmdExit);
}

void SubPanelWindow::closeEvent(QCloseEvent* e) {
    if (Closing()) {
        e->accept();
        return;
    }
    e->ignore();
    OnCommand(kCmdExit);
}

}  // namespace burnstation
