#include "debuggerfeature/adaptertools.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

#include "platform/fs.h"
#include "platform/tempfile.h"
#include "records/cfgcodec.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/devicemonitor.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

constexpr plat::StringRow kRows[] = {
    {18, "Error:Can not get FW information of QX8OCDS"},
    {19, "Firmware is the latest version ,Do you wish to continue?"},
    {34, "No Firmware file to update"},
    {70, "The product connected currently is %1!s!,change it to %2!s!?"},
    {107, "The hardwave firmware is %1!s!,please go to the \"Help\" menu, do the \"Update Firmware\" before use."},
    {120, "The current device is %1!s!,Benchline is not allowed to update its FW"},
    {166, "'Corvane for Tapbridge' is opened, turn it off before update Tapbridge firmware, please."},
    {173, "Failed to open Tapbridge"},
    {38032, "Cannot find '%1!s!'"},
};
constexpr plat::StringTable kStrings(kRows);

std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

std::string FirmwareFolder(QWidget* window) {
    DebugSession* s = DebugSession::Of(window);
    return s ? s->Connection().AdapterFirmwareFolder() : plat::SelfExeDir() + "/QX8OCDSFW";
}

// The update of Help > Update Firmware and of an adapter's firmware offer: the newest file of the
// family (and, from the command, of the adapter's own firmware line) written through the dialog.
int RunFirmwareUpdate(QWidget* window, int kind, int family, const std::string& prefix);

IceLink* LinkOf(QWidget* window) {
    DebugSession* s = DebugSession::Of(window);
    return s ? s->Connection().Link() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the update dialog

CFWUpdateDlg::CFWUpdateDlg(QWidget* window, std::string path, int kind, bool autoStart)
    : QDialog(window), window_(window), path_(std::move(path)), kind_(kind), autoStart_(autoStart) {
    setObjectName("UpdateFirmware");
    setWindowTitle("Update Firmware");
    status_ = new QLabel("Press \"Start\" key to update F/W...", this);
    status_->setObjectName("Status");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    start_ = new QPushButton("Start", this);
    start_->setObjectName("Start");
    quit_ = new QPushButton("QUIT", this);
    quit_->setObjectName("Quit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(quit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    resize(380, 130);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(quit_, &QPushButton::clicked, this, [this] { reject(); });
}

CFWUpdateDlg::~CFWUpdateDlg() {
    if (worker_.joinable()) worker_.join();
}

void CFWUpdateDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (autoStart_ && !started_) QMetaObject::invokeMethod(this, [this] { Start(); }, Qt::QueuedConnection);
}

void CFWUpdateDlg::Start() {
    if (Running()) return;
    DebugSession* s = DebugSession::Of(window_);
    IceLink* link = LinkOf(window_);
    const uint16_t vendor = s ? s->Connection().AdapterVendorId() : 0,
                   product = s ? s->Connection().AdapterProductId() : 0;
    if (!link || !link->OpenAdapter(vendor, product, 6000)) {
        IdeMessageBox(this, Text(18), kInfo);
        return;
    }
    if (CProbeflash::The().TipUpdate(vendor, product)) {
        const uint16_t latest = FindLatestFirmwareHex(FirmwareFolder(window_), {}, kind_, nullptr);
        uint16_t present = 0;
        if (!link->AdapterFirmware(&present)) {
            IdeMessageBox(this, Text(18), kInfo);
            return;
        }
        if ((present >= 0xA000) == (latest >= 0xA000) && present >= latest &&
            IdeMessageBox(this, Text(19), plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return;
    }
    // The adapter manager's update when it has one, else iceport's.
    FirmwareWriter write = writer;
    if (!write && CProbeflash::The().UpdatesFirmware())
        write = [vendor, product](const std::string& path, std::function<void(int, int)> progress,
                                  std::function<void(int)> status) {
            return CProbeflash::The().UpdateFirmware(vendor, product, path, std::move(progress), std::move(status));
        };
    if (!write)
        write = [link](const std::string& path, std::function<void(int, int)> progress, std::function<void(int)> status) {
            return link->UpdateFirmware(path, std::move(progress), std::move(status));
        };
    start_->setEnabled(false);
    quit_->setEnabled(false);
    started_ = true;
    finished_ = false;
    if (worker_.joinable()) worker_.join();
    QPointer<CFWUpdateDlg> self(this);
    // The worker reaches the window only through queued calls, as the updater's messages would.
    auto post = [self](std::function<void()> f) {
        if (self) QMetaObject::invokeMethod(self.data(), std::move(f), Qt::QueuedConnection);
    };
    worker_ = std::thread([this, write, post, path = path_] {
        const int result = write(
            path,
            [this, post](int position, int end) {
                post([this, position, end] {
                    progress_->setRange(0, end);
                    progress_->setValue(position);
                });
            },
            [this, post](int code) { post([this, code] { status_->setText(QString::fromStdString(FirmwareStatusText(code))); }); });
        if (result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        post([this, result] { Finish(result); });
    });
}

void CFWUpdateDlg::Finish(int result) {
    finished_ = true;
    if (worker_.joinable()) worker_.join();
    start_->setEnabled(true);
    quit_->setEnabled(true);
    success_ = result == 0;
    if (onFinished) onFinished();
    if (autoStart_ && success_) QDialog::reject();
}

void CFWUpdateDlg::reject() {
    if (quit_->isEnabled()) QDialog::reject();
}

void CFWUpdateDlg::closeEvent(QCloseEvent* e) {
    if (!quit_->isEnabled()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------- the command

bool RefuseFirmwareUpdate(QWidget* window, uint16_t vendor, uint16_t product) {
    if (!CProbeflash::The().UpdateRefused(vendor, product)) return false;
    DebugSession* s = DebugSession::Of(window);
    const std::string name = s ? s->Connection().AdapterName(vendor, product) : std::string();
    IdeMessageBox(window, Text(120, {name}), kInfo);
    return true;
}

void OnUpdateFirmware(QWidget* window) {
    DebugSession* s = DebugSession::Of(window);
    IceLink* link = LinkOf(window);
    const uint16_t vendor = s ? s->Connection().AdapterVendorId() : 0,
                   product = s ? s->Connection().AdapterProductId() : 0;
    CProbeflash& manager = CProbeflash::The();
    if (RefuseFirmwareUpdate(window, vendor, product)) return;
    // The adapter's firmware version: its major byte picks the firmware of a special adapter.
    if (!link || !link->HasAdapterFirmware()) {
        IdeMessageBox(window, Text(38032, {"OCDI_GetFWVer"}), kInfo);
        return;
    }
    if (!link->OpenAdapter(vendor, product, 5000)) {
        IdeMessageBox(window, Text(173), kInfo);
        return;
    }
    uint16_t present = 0;
    if (!link->AdapterFirmware(&present)) {
        IdeMessageBox(window, Text(18), kInfo);
        return;
    }
    const int high = present >> 8;
    const int major = manager.SpecialFirmware(uint16_t(high), product) ? high : -1;
    std::string prefix;
    manager.GetAdapterName(vendor, product, &prefix);
    // The monitor must not poll the adapter while its firmware is written and it restarts.
    if (s) s->Monitor().SetMonitorBusy(true);
    const int result = RunFirmwareUpdate(window, 0, major, prefix);
    if (s) {
        idecore::FrameState& state = s->Host().Settings();
        if ((result & 0xFF) == 1 && state.m_nConnectState == 1) state.m_nConnectState = 2;
        s->Monitor().SetMonitorBusy(false);
    }
}

bool OfferAdapterFirmwareUpdate(QWidget* window, bool bootLoader, uint16_t product, uint16_t vendor) {
    if (bootLoader) {
        if (IdeMessageBox(window, Text(70, {"Bootloader", "QX8 OCDS FW"}), plat::MB_YESNO | plat::MB_ICONQUESTION) !=
            plat::IDYES)
            return false;
        return (UpdateAdapterFirmware(window, 1, -1) & 0xFF) == 1;
    }
    IdeMessageBox(window, AdapterFirmwareAdvice(window, vendor, product), plat::MB_OK);
    return false;
}

std::string AdapterFirmwareAdvice(QWidget* window, uint16_t vendor, uint16_t product) {
    DebugSession* s = DebugSession::Of(window);
    const std::string name = s && s->Connection().Link() ? s->Connection().AdapterName(vendor, product)
                                                         : CProbeflash::The().ProductName(vendor, product);
    return BrandText(Text(107, {name}));
}

int UpdateAdapterFirmware(QWidget* window, int kind, int family) { return RunFirmwareUpdate(window, kind, family, {}); }

namespace {

int RunFirmwareUpdate(QWidget* window, int kind, int family, const std::string& prefix) {
    // The maker's programmer program holds the adapter.
    if (NamedLockHeld("CORVANEFORTAPBRIDGE")) {
        IdeMessageBox(window, Text(166), kInfo);
        return 0;
    }
    std::string path;
    FindLatestFirmwareHex(FirmwareFolder(window), prefix, family, &path);
    if (path.empty()) {
        IdeMessageBox(window, Text(34), kInfo);
        return 0;
    }
    // A firmware file kept in the chip files' encoded form is written decoded, from a file of this
    // process's own that goes with the update; a plain file is written as it is.
    plat::TempFile decoded;
    std::string written = path;
    if (decoded.CreateGuid("hex", plat::ProcessTempDirectory())) {
        if (chipdata::DecodeCfgFile(path.c_str(), decoded.path().c_str()) == chipdata::CFG_OK)
            written = decoded.path();
        else
            decoded.Remove();
    }
    DebugSession* s = DebugSession::Of(window);
    if (s) s->Monitor().monitorSuspended = true;
    CFWUpdateDlg dialog(window, written, kind, false);
    dialog.exec();
    decoded.Remove();
    if (s && dialog.Succeeded()) s->Monitor().AfterFirmwareWritten();
    if (s) s->Monitor().monitorSuspended = false;
    return dialog.Succeeded() ? 1 : 0;
}

} // namespace

} // namespace shellapp
