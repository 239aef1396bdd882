/*
 * Shows the adapter models, polls for an attached adapter and displays the progress of an update.
 * A timer on the GUI thread starts a worker thread for each probe, and the worker posts its text
 * back to the GUI thread. Update messages come in through a separate channel window. Probe texts
 * and update texts share one status label, which shows whichever came last. Closing the dialog
 * ends the probing for good, and the worker is joined before the object goes away.
 */
#include "chooser.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "channel_qt.h"
#include "manager.h"
#include "platform/window.h"

namespace probeflash {

std::string ChooserStatusText(uint32_t index) {
    // The position in this table is the index that senders use, 5 for "Erasing..." and 12 for
    // success, so a text put in the middle would shift the later ones. Index 13 and above give an
    // empty string.
    static const char* const kTexts[] = {"",
                                         "Failed to open Hex file!",
                                         "Failed to connect to Tapbridge!",
                                         "Failed to Get Firmware Information!",
                                         "Failed to Erase FW Signature!",
                                         "Erasing...",
                                         "Failed to Erase!",
                                         "Downloading...",
                                         "Download Error!",
                                         "Upload Error!",
                                         "Verify Failed!",
                                         "Failed to Write FW Signature!",
                                         "Update Firmware Success!"};
    return index < std::size(kTexts) ? kTexts[index] : std::string();
}

CTapbridgeboxDlg::CTapbridgeboxDlg(Manager& manager, QWidget* parent) : QDialog(parent), manager_(manager) {
    setObjectName("TapbridgeBox");
    setWindowTitle("Tapbridge Box");
    auto* product = new QLabel("Product:", this);
    list_ = new QListWidget(this);
    list_->setObjectName("Products");
    close_ = new QPushButton("Close", this);
    close_->setObjectName("Close");
    close_->setDefault(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setTextVisible(false);
    progress_->hide();
    status_ = new QLabel(this);
    status_->setObjectName("Status");
    auto* grid = new QGridLayout(this);
    grid->addWidget(product, 0, 0);
    grid->addWidget(list_, 1, 0);
    grid->addWidget(close_, 1, 1, Qt::AlignBottom);
    grid->addWidget(progress_, 2, 0, 1, 2);
    grid->addWidget(status_, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    resize(290, 205);
    // reject ends in done, so the button stops the probing as any other way of closing does.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // The application entries in table order, the selected adapter's marked.
    const AdapterTable& table = manager_.Table();
    int selected = -1;
    for (const TapbridgeId& e : table.Applications()) {
        // The count before the item is added is the row it will get: a match on the third entry
        // gives 2. Only the first match counts, and without one no row is selected here.
        if (selected < 0 && e.Is(table.SelectedProduct(), table.SelectedVendor())) selected = list_->count();
        list_->addItem(QString::fromStdString(e.name));
    }
    if (selected >= 0) list_->setCurrentRow(selected);

    // Other threads and programs reach the dialog through its channel window, as an update's
    // window: progress, status by index (a message, or copy data as probeflash's updates send
    // it) and a text (copy data).
    bridge_ = std::make_unique<plat::ChannelQtBridge>();
    // The callback can outlive the dialog, so it holds a QPointer, which turns null when the
    // dialog is destroyed. It then answers 0, otherwise 1, even for messages it does not use.
    QPointer<CTapbridgeboxDlg> self(this);
    window_ = plat::CreateChannelWindow("TapbridgeBox", "Tapbridge Box", [self](plat::Hwnd, const plat::WindowMessage& m) {
        if (!self) return 0u;
        if (m.message == WM_FW_PROGRESS) self->OnProgress(m.wParam, m.lParam);
        if (m.message == WM_FW_STATUS) self->OnStatus(m.lParam);
        if (m.message == plat::WM_COPYDATA && m.dwData() == WM_FW_STATUS) self->OnStatus(m.wParam);
        if (m.message == plat::WM_COPYDATA && m.dwData() == WM_FW_TEXT)
            self->OnText(QString::fromUtf8(m.data.data(), qsizetype(m.data.size())));
        return 1u;
    });

    timer_ = new QTimer(this);
    // The period is read once, so a changed periodMs affects only dialogs made afterwards. The
    // first probe starts one period after construction.
    timer_->setInterval(periodMs);
    connect(timer_, &QTimer::timeout, this, &CTapbridgeboxDlg::Tick);
    timer_->start();
}

CTapbridgeboxDlg::~CTapbridgeboxDlg() {
    // Covers a dialog destroyed without done having run: destroying a std::thread that is still
    // joinable ends the program.
    StopProbing();
    if (window_) plat::DestroyChannelWindow(window_);
}

void CTapbridgeboxDlg::OnProgress(uint32_t position, uint32_t range) {
    // Qt takes int, so larger values are capped; 0xFFFFFFFF would otherwise turn into -1. The
    // range is set first because QProgressBar ignores a value outside its current range.
    progress_->setRange(0, int(std::min<uint32_t>(range, INT32_MAX)));
    progress_->setValue(int(std::min<uint32_t>(position, INT32_MAX)));
}

void CTapbridgeboxDlg::OnStatus(uint32_t index) { status_->setText(QString::fromStdString(ChooserStatusText(index))); }

void CTapbridgeboxDlg::OnText(const QString& text) { status_->setText(text); }

void CTapbridgeboxDlg::Tick() {
    if (running_) return;  // the last probe still waits
    // The previous worker has finished its probe, so this join hardly waits. It is still needed,
    // since assigning to a joinable std::thread terminates the program.
    if (worker_.joinable()) worker_.join();
    // Set before the thread starts, so that the worker's own reset to false cannot come first and
    // be overwritten.
    running_ = true;
    QPointer<CTapbridgeboxDlg> self(this);
    worker_ = std::thread([this, self] {
        int32_t index = -2;
        // The probe waits for the adapter lock as long as another program holds it, but gives up
        // as soon as the dialog closes.
        if (manager_.GetCurrentConnect(&index, [this] { return stop_.load(); })) {
            // The starting value -2 left unchanged means no adapter, -1 one in its bootloader, and
            // other values clear the line. When GetCurrentConnect returns false, the status stays
            // as it was.
            const char* text = index == -2 ? "No connection" : index == -1 ? "Bootloader" : "";
            // Widgets may only be touched on the GUI thread, so the text is queued there. The
            // application object receives the call because the dialog may be gone by then, which
            // self checks. Capturing the bare pointer works because the texts are literals.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, text] {
                    if (self) self->OnText(QString::fromLatin1(text));
                },
                Qt::QueuedConnection);
        }
        running_ = false;
    });
}

// The order matters: the timer stops first so that no new worker starts, and stop_ is set before
// the join, which might otherwise last as long as another program holds the adapter lock. Calling
// it twice is fine, as done and the destructor both do. stop_ is not reset.
void CTapbridgeboxDlg::StopProbing() {
    timer_->stop();
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
}

void CTapbridgeboxDlg::done(int result) {
    StopProbing();
    QDialog::done(result);
}

} // namespace probeflash
