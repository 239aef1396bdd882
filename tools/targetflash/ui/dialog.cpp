#include "dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "about.h"
#include "bodylist.h"
#include "bridgefw.h"
#include "files.h"
#include "iap.h"
#include "image.h"
#include "ispset.h"
#include "machine.h"
#include "hidwatch_qt.h"
#include "platform/msgbox.h"
#include "session.h"

namespace targetflash {

namespace {

QString T(const char* key) { return QString::fromStdString(Text(key)); }

// A failure by default; a success says so with its own icon, never with an error's.
void Box(QWidget* owner, const std::string& text, uint32_t icon = plat::MB_ICONERROR) {
    (void)owner;
    plat::MessageBox(text, Text("IDS_IDENTIFY_APPNAME"), plat::MB_OK | icon);
}

CMachine* TransportOf(int kind) {
    switch (kind) {
    case kUart: return &UartTransport();
    case kSpi: return &SpiTransport();
    case kIic: return &IicTransport();
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- the worker

CMachineThread::CMachineThread(Listener listener) : listener_(std::move(listener)) {
    thread_ = new QThread;
    home_ = new QObject;
    home_->moveToThread(thread_);
    thread_->start();
    QMetaObject::invokeMethod(
        home_, [this] {
            timer_ = new QTimer(home_);
            QObject::connect(timer_, &QTimer::timeout, home_, [this] { Poll(); });
        },
        Qt::BlockingQueuedConnection);
}

CMachineThread::~CMachineThread() {
    QMetaObject::invokeMethod(home_, [this] { delete home_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

void CMachineThread::StartPoll() {
    QMetaObject::invokeMethod(home_, [this] { timer_->start(periodMs); }, Qt::QueuedConnection);
}

// The worker does one thing at a time: once this returns, no poll runs.
void CMachineThread::StopPoll() {
    QMetaObject::invokeMethod(home_, [this] { timer_->stop(); }, Qt::BlockingQueuedConnection);
}

void CMachineThread::Poll() {
    CMachine* m = CurrentTransport();
    if (!m) return;
    const bool was = m->connected;
    bool ok = IapConnect(*m);
    if (!ok) {
        if (!m->IsBridgeReady()) {
            m->Open();
            if (m->IsBridgeReady()) m->SetTargetPower(m->powerMode, m->powerLevel);
        }
        if (m->Open()) ok = IapConnect(*m);
    }
    if (was && !ok && listener_.connection) listener_.connection(false);
    if (!was && ok && listener_.connection) listener_.connection(true);
    if (listener_.bridge) listener_.bridge(m->IsBridgeReady() != 0);
}

void CMachineThread::RunSession(uint16_t start) {
    QMetaObject::invokeMethod(
        home_, [this, start] {
            SessionEvents e;
            e.range = listener_.range;
            e.phase = listener_.phase;
            e.position = listener_.position;
            e.ended = [this](bool failed, const std::string& text) {
                if (listener_.ended) listener_.ended(failed, text);
            };
            CMachine* m = CurrentTransport();
            if (m)
                IapSession(*m, start, e);
            else if (listener_.ended)
                listener_.ended(true, "");
        },
        Qt::QueuedConnection);
}

void CMachineThread::SetPower(uint8_t mode, uint8_t level) {
    QMetaObject::invokeMethod(
        home_, [this, mode, level] {
            CMachine* m = CurrentTransport();
            const bool ok = m && m->SetTargetPower(mode, level);
            if (listener_.power) listener_.power(ok, ok || !m ? std::string() : m->lastError);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- the ports

bool IsSerialNode(const std::string& node) {
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
        if (node.rfind(prefix, 0) == 0 && node.size() > std::char_traits<char>::length(prefix)) return true;
    return false;
}

std::vector<std::string> SerialPortNames(const std::string& devDir) {
    std::vector<std::string> names;
    const QDir nodes(QString::fromStdString(devDir));
    for (const QString& n : nodes.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::string node = n.toStdString(), path = devDir + "/" + node;
        if (!IsSerialNode(node)) continue;
        // A port the kernel drives has a device behind its tty; a node the tty class does not
        // list (a link to a pseudo-terminal, say) counts when it is a terminal device.
        const QString sys = "/sys/class/tty/" + n;
        struct stat st {};
        if (QFile::exists(sys) ? QFile::exists(sys + "/device/driver") : ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            names.push_back(path);
    }
    if (const std::string pty = VirtualIapTerminal(); !pty.empty()) names.push_back(pty);
    return names;
}

// ---------------------------------------------------------------- the dialog

CTargetflashDlg::CTargetflashDlg(QWidget* parent, std::string portFolder)
    : QDialog(parent), portFolder_(std::move(portFolder)) {
    setObjectName("TargetflashDlg");
    setWindowTitle(T("IDS_IDENTIFY_APPNAME"));
    setAcceptDrops(true);
    auto* bar = new QMenuBar(this);
    QMenu* tool = bar->addMenu(T("IDS_MENU_TOOL"));
    tool->setObjectName("ToolMenu");
    QAction* updateFw = tool->addAction(T("IDS_MENU_UPDATEFW"));
    connect(updateFw, &QAction::triggered, this, [this] {
        UpdateFWDlg d(this);
        if (d.Ready()) d.exec();
    });
    // The window has no system menu of its own here: its about item follows the tool's.
    tool->addSeparator();
    about = tool->addAction(kAboutItem);
    connect(about, &QAction::triggered, this, [this] { CAboutDlg(this).exec(); });

    open = new QPushButton(T("IDC_BTN_OPEN"), this);
    open->setObjectName("Open");
    update = new QPushButton(T("IDC_BTN_UPDATE"), this);
    update->setObjectName("Update");
    address = new QLineEdit(this);
    address->setObjectName("AppAddress");
    address->setInputMask(">HHHH;_");
    checksum = new QLineEdit(this);
    checksum->setObjectName("Checksum");
    checksum->setReadOnly(true);
    mode = new QComboBox(this);
    mode->setObjectName("Mode");
    port = new QComboBox(this);
    port->setObjectName("Port");
    iicAddress = new QLineEdit(this);
    iicAddress->setObjectName("IicAddress");
    iicAddress->setInputMask(">HHHH;_");
    baud = new QComboBox(this);
    baud->setObjectName("Baud");
    power = new QComboBox(this);
    power->setObjectName("Power");
    portLabel = new QLabel(T("IDC_STATIC_PORT"), this);
    baudLabel = new QLabel(T("IDC_STATIC_BAUDRATE"), this);
    iicLabel = new QLabel(T("IDC_STATIC_IICAddress"), this);
    iicSuffix = new QLabel("H", this);
    status = new QLabel(T("IDS_PROMPT_READY"), this);
    status->setObjectName("Status");
    progress = new QProgressBar(this);
    progress->setObjectName("Progress");
    progress->setTextVisible(false);
    picture = new QLabel(this);
    picture->setObjectName("Picture");
    picture->setFixedSize(14, 14);

    auto* grid = new QGridLayout;
    int row = 0;
    auto label = [this](const char* key) {
        auto* l = new QLabel(T(key), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(label("IDC_STATIC_APPADDR"), row, 0);
    grid->addWidget(address, row, 1);
    grid->addWidget(new QLabel("H", this), row++, 2);
    grid->addWidget(label("IDC_STATIC_CHECKSUM"), row, 0);
    grid->addWidget(checksum, row, 1);
    grid->addWidget(new QLabel("H", this), row++, 2);
    grid->addWidget(label("IDC_STATIC_MODE"), row, 0);
    grid->addWidget(mode, row++, 1);
    for (QLabel* l : {portLabel, baudLabel, iicLabel}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(portLabel, row, 0);
    grid->addWidget(port, row, 1);
    grid->addWidget(iicLabel, row + 1, 0);
    grid->addWidget(iicAddress, row + 1, 1);
    grid->addWidget(iicSuffix, row + 1, 2);
    row += 2;
    grid->addWidget(baudLabel, row, 0);
    grid->addWidget(baud, row++, 1);
    grid->addWidget(label("IDC_STATIC_POWER"), row, 0);
    grid->addWidget(power, row++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(update);
    auto* statusBar = new QHBoxLayout;
    statusBar->addWidget(status, 6);
    statusBar->addWidget(progress, 3);
    statusBar->addWidget(picture, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(buttons);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(statusBar);
    resize(300, 360);

    update->setEnabled(false);
    SetPicture(false);
    // The transports whose description was read, UART, SPI, IIC.
    static const char* const kNames[] = {"UART", "SPI", "IIC"};
    for (int kind : {kUart, kSpi, kIic})
        if (SelectIspDescription(kind)) mode->addItem(kNames[kind], kind);
    if (mode->count()) SelectIspDescription(mode->itemData(0).toInt());
    std::vector<uint32_t> rates;
    CopyBaudRates(rates);
    for (uint32_t r : rates) baud->addItem(QString::number(r), r);
    const int nine = baud->findData(9600u);
    baud->setCurrentIndex(nine >= 0 ? nine : 0);
    if (baud->count()) UartTransport().SetBaudRate(baud->currentData().toUInt());
    for (int i = 0; i < 3; ++i) power->addItem(QString::fromStdString(Text("IDC_MODE_POWER" + std::to_string(i))), i);
    power->setEnabled(false);

    // The worker's findings, on this thread.
    QPointer<CTargetflashDlg> self(this);
    auto here = [self](std::function<void(CTargetflashDlg&)> f) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, f] {
                if (self) f(*self);
            },
            Qt::QueuedConnection);
    };
    CMachineThread::Listener l;
    l.connection = [here](bool answers) {
        here([answers](CTargetflashDlg& d) {
            d.answers_ = answers;
            d.UpdateEnable();
            d.SetPicture(answers);
        });
    };
    l.phase = [here](uint32_t code) {
        here([code](CTargetflashDlg& d) {
            const char* key = code == 102   ? "IDS_PROMPT_READY"
                              : code == kPhaseErase   ? "IDS_EARSE"
                              : code == kPhaseProgram ? "IDS_PROGRAM"
                              : code == kPhaseReboot  ? "IDS_REBOOT"
                                                      : "";
            d.status->setText(*key ? T(key) : QString());
        });
    };
    l.range = [here](uint32_t total) {
        here([total](CTargetflashDlg& d) {
            d.progress->setRange(0, int(std::min<uint32_t>(total, 0xFFFF)));
            d.progress->setValue(0);
        });
    };
    l.position = [here](uint32_t p) { here([p](CTargetflashDlg& d) { d.progress->setValue(int(std::min<uint32_t>(p, 0xFFFF))); }); };
    l.ended = [here](bool failed, std::string text) { here([failed, text](CTargetflashDlg& d) { d.Ended(failed, text); }); };
    l.power = [here](bool ok, std::string text) {
        here([ok, text](CTargetflashDlg& d) {
            if (!ok) Box(&d, text);
            d.worker_->StartPoll();
        });
    };
    l.bridge = [here](bool ready) {
        here([ready](CTargetflashDlg& d) {
            if (ready == d.powerAvailable_) return;
            d.powerAvailable_ = ready;
            d.power->setEnabled(ready && !d.updating_);
        });
    };
    worker_ = std::make_unique<CMachineThread>(std::move(l));

    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, T("IDC_BTN_OPEN"), {}, "*.mtp");
        if (!path.isEmpty()) LoadFile(path.toStdString());
    });
    connect(update, &QPushButton::clicked, this, [this] { StartUpdate(); });
    connect(mode, &QComboBox::activated, this, [this](int i) { SelectMode(mode->itemData(i).toInt()); });
    connect(port, &QComboBox::activated, this, [this](int) { ApplyPort(); });
    connect(baud, &QComboBox::activated, this, [this](int) {
        UartTransport().SetBaudRate(baud->currentData().toUInt());
        if (!current_) return;
        worker_->StopPoll();
        if (IapConnect(*current_) && current_ == &UartTransport()) UartTransport().ApplyBaudRate();
        worker_->StartPoll();
    });
    connect(power, &QComboBox::activated, this, [this](int) { ApplyPower(); });
    connect(iicAddress, &QLineEdit::editingFinished, this, [this] { ApplyIicAddress(); });

    // Serial and USB devices coming and going: the port list follows while UART is current.
    auto changed = [this](uint32_t, const std::string&) { DevicesChanged(); };
    serialWatch_ = std::make_unique<plat::DeviceNodeWatcher>(changed, portFolder_, [this](const std::string& node) {
        return IsSerialNode(node) ? portFolder_ + "/" + node : std::string();
    });
    hidWatch_ = std::make_unique<plat::HidDeviceWatcher>(changed);
    for (bool watching : {serialWatch_->Watching(), hidWatch_->Watching()})
        if (!watching) Box(this, "Failed to RegisterDeviceNotification");

    if (mode->count()) SelectMode(mode->itemData(0).toInt());
}

void CTargetflashDlg::DevicesChanged() {
    if (current_ != &UartTransport()) return;
    // The session holds the port: the list is rebuilt when it ends.
    if (updating_) {
        portsChanged_ = true;
        return;
    }
    RebuildPorts();
}

CTargetflashDlg::~CTargetflashDlg() {
    serialWatch_.reset();
    hidWatch_.reset();
    worker_.reset();
    if (current_) current_->Close();
    SetCurrentTransport(nullptr);
}

void CTargetflashDlg::SetPicture(bool answers) {
    picture->setStyleSheet(answers ? "background: #2a2; border-radius: 7px;" : "background: #c22; border-radius: 7px;");
    picture->setToolTip(answers ? "129" : "130");
}

void CTargetflashDlg::UpdateEnable() { update->setEnabled(!updating_ && answers_ && fileLoaded_); }

void CTargetflashDlg::SelectMode(int kind) {
    if (updating_) return;
    if (current_ && current_->GetMode() == kind) return;
    worker_->StopPoll();
    answers_ = false;
    UpdateEnable();
    SetPicture(false);
    if (current_) current_->Close();
    SelectIspDescription(kind);
    current_ = TransportOf(kind);
    SetCurrentTransport(current_);
    const bool uart = kind == kUart, iic = kind == kIic;
    for (QWidget* w : std::initializer_list<QWidget*>{portLabel, port, baudLabel, baud}) w->setVisible(uart);
    for (QWidget* w : std::initializer_list<QWidget*>{iicLabel, iicAddress, iicSuffix}) w->setVisible(iic);
    mode->setCurrentIndex(mode->findData(kind));
    if (uart) RebuildPorts();
    if (iic) {
        const ispdesc::IspModeRecord* r = CurrentIspDescription();
        iicAddress->setText(QString::asprintf("%04X", r ? unsigned(r->iic.address & 0xFFFF) : 0u));
        ApplyIicAddress();
    }
    worker_->StartPoll();
}

void CTargetflashDlg::RebuildPorts() {
    const QString shown = port->currentText();
    port->clear();
    std::vector<std::string> names = SerialPortNames(portFolder_);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) port->addItem(QString::fromStdString(n));
    const int again = port->findText(shown);
    if (!shown.isEmpty() && again >= 0) {
        port->setCurrentIndex(again);
        return;
    }
    if (port->count()) port->setCurrentIndex(0);
    ApplyPort();
}

void CTargetflashDlg::ApplyPort() {
    worker_->StopPoll();
    UartTransport().Close();
    UartTransport().SetPort(port->currentText().toStdString());
    worker_->StartPoll();
    answers_ = false;
    UpdateEnable();
    SetPicture(false);
}

void CTargetflashDlg::ApplyIicAddress() {
    if (updating_ || !current_ || current_->GetMode() != kIic) return;
    const QString text = iicAddress->text().trimmed();
    if (text.isEmpty()) {
        Box(this, Text("IDS_ERR38"));
        return;
    }
    worker_->StopPoll();
    IicTransport().iicAddress = uint16_t(text.toUInt(nullptr, 16));
    IicTransport().Close();
    worker_->StartPoll();
}

void CTargetflashDlg::ApplyPower() {
    worker_->StopPoll();
    const int item = power->currentData().toInt();
    const uint8_t m = item == 1 ? 0 : item == 2 ? 3 : 0, level = item == 1 ? 5 : item == 2 ? 3 : 0;
    if (current_) {
        current_->powerMode = m;
        current_->powerLevel = level;
    }
    worker_->SetPower(m, level);
}

bool CTargetflashDlg::LoadFile(const std::string& path) {
    if (updating_) return false;
    fileLoaded_ = LoadProgramImage(path);
    if (fileLoaded_) {
        checksum->setText(QString::asprintf("%04X", unsigned(LoadedImage().checksum)));
    } else {
        Box(this, TextWith("IDS_ERR3", path));
        checksum->clear();
    }
    worker_->StopPoll();
    answers_ = current_ && IapConnect(*current_);
    UpdateEnable();
    SetPicture(answers_);
    worker_->StartPoll();
    return fileLoaded_;
}

void CTargetflashDlg::StartUpdate() {
    if (updating_ || !fileLoaded_) return;
    if (!IspChipKnown(LoadedImage().chipName)) {
        Box(this, TextWith("IDS_ERR9", LoadedImage().chipName));
        return;
    }
    const QString text = address->text().trimmed();
    if (text.isEmpty()) {
        Box(this, Text("IDS_ERR38"));
        return;
    }
    const uint16_t start = uint16_t(text.toUInt(nullptr, 16));
    updating_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{open, update, port, power}) w->setEnabled(false);
    worker_->StopPoll();
    worker_->RunSession(start);
}

void CTargetflashDlg::Ended(bool failed, const std::string& text) {
    // A chip that the transport's description does not name ends the session without a text of its own.
    const std::string said = failed && text.empty() ? TextWith("IDS_CMD_NOTFORMODE", LoadedImage().chipName) : text;
    Box(this, said, failed ? plat::MB_ICONERROR : plat::MB_ICONINFORMATION);
    updating_ = false;
    open->setEnabled(true);
    port->setEnabled(true);
    power->setEnabled(powerAvailable_);
    UpdateEnable();
    update->setEnabled(fileLoaded_);
    status->setText(T("IDS_PROMPT_READY"));
    progress->setValue(0);
    worker_->StartPoll();
    if (portsChanged_) {
        portsChanged_ = false;
        DevicesChanged();
    }
    if (onEnded) onEnded(failed, text);
}

void CTargetflashDlg::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && !updating_) e->acceptProposedAction();
}

void CTargetflashDlg::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (updating_ || urls.isEmpty() || !urls.front().isLocalFile()) return;
    e->acceptProposedAction();
    LoadFile(urls.front().toLocalFile().toStdString());
}

void CTargetflashDlg::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    QDialog::mousePressEvent(e);
}

// No closing while an update runs (the window's close is what the system menu's Close gives).
void CTargetflashDlg::closeEvent(QCloseEvent* e) {
    if (updating_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void CTargetflashDlg::reject() {
    if (!updating_) QDialog::reject();
}

} // namespace targetflash
