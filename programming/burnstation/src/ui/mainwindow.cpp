#include "burnstation/mainwindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QShortcut>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "burnstation/about.h"
#include "burnstation/fwupdatewindow.h"
#include "burnstation/liveupdate.h"
#include "burnstation/liveupdatewindow.h"
#include "burnstation/progresswindow.h"
#include "burnstation/smallcommands.h"
#include "burnstation/codeeditwindow.h"
#include "burnstation/hovertip.h"
#include "burnstation/ptimerwindow.h"
#include "burnstation/rfidwindow.h"
#include "burnstation/settingswindows.h"
#include "burnstation/lotwise.h"
#include "burnstation/lotwisewindow.h"
#include "burnstation/smalldialogs.h"
#include "burnstation/uiservices.h"
#include "channel_qt.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

static std::string QtFilter(const std::string& filter);

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A column of controls that scrolls when the window is shorter than it; as tall as the column
// where there is room.
class ColumnScroll : public QScrollArea {
public:
    ColumnScroll(QWidget* column, QWidget* parent) : QScrollArea(parent) {
        setWidget(column);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override {
        return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
};

void Shape(const MenuNode& node, std::string& out) {
    for (const MenuNode& child : node.items) {
        if (child.removed) continue;
        out += std::to_string(child.id) + (child.popup ? "{" : ":") + child.text + ";";
        if (child.popup) {
            Shape(child, out);
            out += "}";
        }
    }
}

}  // namespace

template <class W>
W* WriterMainWindow::Add(int id, W* w) {
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
    controls_[id] = w;
    return w;
}

WriterMainWindow::WriterMainWindow(CWriterMainDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("WriterMainDlg"));
    auto* outer = new QVBoxLayout(this);
    menuBar_ = new QMenuBar(this);
    outer->setMenuBar(menuBar_);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    // Left: the operations, the IC, the checksum and the counters.
    auto* leftPane = new QWidget(this);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    auto* process = Add(1054, new QGroupBox(this));
    auto* pg = new QGridLayout(process);
    const int buttons[] = {kCtlBlankCheck, kCtlProgram, kCtlVerify, kCtlLock, kCtlErase, kCtlRead};
    for (int i = 0; i < 6; ++i) pg->addWidget(Add(buttons[i], new QPushButton(process)), i / 2, i % 2);
    pg->addWidget(Add(kCtlAutoUpload, new QCheckBox(process)), 3, 0, 1, 2);
    pg->addWidget(Add(kCtlAutoErase, new QCheckBox(process)), 4, 0, 1, 2);
    pg->addWidget(Add(kCtlCheckId, new QCheckBox(process)), 5, 0, 1, 2);
    pg->addWidget(Add(1317, new QCheckBox(process)), 6, 0, 1, 2);
    pg->addWidget(Add(kCtlSmart, new QPushButton(process)), 7, 0, 1, 2);
    left->addWidget(process);

    auto* icBox = Add(1011, new QGroupBox(this));
    auto* ig = new QVBoxLayout(icBox);
    auto* combo = Add(kCtlIcCombo, new QComboBox(icBox));
    ig->addWidget(combo);
    auto* icText = Add(kCtlIcText, new QLineEdit(icBox));
    icText->setReadOnly(true);
    ig->addWidget(icText);
    left->addWidget(icBox);

    auto* sumBox = Add(1200, new QGroupBox(this));
    auto* sg = new QGridLayout(sumBox);
    sg->addWidget(Add(1441, new QLabel(sumBox)), 0, 0);
    auto* sum = Add(kCtlChecksum, new QLineEdit(sumBox));
    sum->setReadOnly(true);
    sg->addWidget(sum, 0, 1);
    sg->addWidget(Add(1442, new QLabel(sumBox)), 1, 0);
    auto* verify = Add(kCtlVerifyCode, new QLineEdit(sumBox));
    verify->setReadOnly(true);
    sg->addWidget(verify, 1, 1);
    auto* scopes = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = Add(kCtlScopeCode + i, new QRadioButton(sumBox));
        scopes->addButton(r, kCtlScopeCode + i);
        sg->addWidget(r, 2 + i, 0, 1, 2);
    }
    sg->addWidget(Add(kCtlBootloader, new QCheckBox(sumBox)), 5, 0, 1, 2);
    sg->addWidget(Add(kCtlCheck, new QPushButton(sumBox)), 6, 0);
    auto* hiddenCode = Add(kCtlVerifyCodeHidden, new QLineEdit(sumBox));
    hiddenCode->setReadOnly(true);
    sg->addWidget(hiddenCode, 6, 1);
    left->addWidget(sumBox);

    auto* counter = Add(1210, new QGroupBox(this));
    auto* cg = new QGridLayout(counter);
    const int counterLabels[] = {1270, 1271, 1272};
    const int counterValues[] = {kControlOk, kControlFail, kControlTotal};
    for (int i = 0; i < 3; ++i) {
        cg->addWidget(Add(counterLabels[i], new QLabel(counter)), i, 0);
        auto* v = Add(counterValues[i], new QLineEdit(counter));
        v->setReadOnly(true);
        cg->addWidget(v, i, 1);
    }
    cg->addWidget(Add(kCtlReset, new QPushButton(counter)), 3, 0, 1, 2);
    left->addWidget(counter);
    auto* driver = Add(kCtlDriverGroup, new QGroupBox(this));
    auto* dg = new QVBoxLayout(driver);
    dg->addWidget(Add(kCtlDriverVersion, new QLabel(driver)));
    dg->addWidget(Add(kCtlFirmwareLabel, new QLabel(driver)));
    dg->addWidget(Add(kCtlSecurityMode, new QLabel(driver)));
    dg->addWidget(Add(1219, new QLabel(driver)));
    left->addWidget(driver);
    left->addStretch();
    // The column is taller than a laptop's screen: there it scrolls, and the window fits.
    auto* leftScroll = new ColumnScroll(leftPane, this);
    leftScroll->setMinimumWidth(leftScroll->sizeHint().width());
    body->addWidget(leftScroll);

    // Right: the areas over the hex view, the messages and the progress.
    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    tabs_ = Add(kCtlTabs, new QTabBar(this));
    right->addWidget(tabs_);
    hex_ = Add(kCtlHexView, new controls::CHexEdit(this));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(15);
    hex_->setFont(font);
    hex_->setMinimumSize(560, 300);
    right->addWidget(hex_, 1);
    right->addWidget(Add(kCtlLockLegend, new QLabel(this)));
    auto* list = Add(kCtlMessages, new QListWidget(this));
    list->setMinimumHeight(110);
    right->addWidget(list);
    right->addWidget(Add(kCtlProgress, new QProgressBar(this)));

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!syncing_ && index >= 0) model_.OnAreaTabChanged(index);
    });
    // Another chip of the list: the image stays and the chip's driver is loaded for it.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        model_.icSelected = index;
        model_.OnIcSelectionChanged();
        Sync();
    });
    // The chip operations run beside the window; their results come back through post.
    const std::pair<int, int> operations[] = {
        {kCtlErase, CWriterMainDlg::kOpErase},     {kCtlBlankCheck, CWriterMainDlg::kOpBlankCheck},
        {kCtlProgram, CWriterMainDlg::kOpProgram}, {kCtlVerify, CWriterMainDlg::kOpVerify},
        {kCtlLock, CWriterMainDlg::kOpLock},       {kCtlRead, CWriterMainDlg::kOpRead},
    };
    for (const auto& [control, operation] : operations)
        if (auto* button = qobject_cast<QPushButton*>(controls_[control]))
            connect(button, &QPushButton::clicked, this, [this, operation] {
                model_.runner.StartOperation(operation);
                Sync();
            });
    // The smart-programming settings of the chip, sent to the writer from there.
    connect(qobject_cast<QPushButton*>(controls_[kCtlSmart]), &QPushButton::clicked, this, [this] {
        RunSmartProgramming(panels_, this, [this](int id) { OnCommand(id); });
        Sync();
    });
    connect(qobject_cast<QPushButton*>(controls_[kCtlReset]), &QPushButton::clicked, this,
            [this] { model_.OnResetCounters(); Sync(); });
    connect(qobject_cast<QPushButton*>(controls_[kCtlCheck]), &QPushButton::clicked, this,
            [this] { model_.runner.StartCheck(); Sync(); });
    connect(scopes, &QButtonGroup::idClicked, this, [this](int id) {
        model_.OnChecksumScopeClicked(id == kCtlScopeCode         ? kScopeProgram
                                      : id == kCtlScopeCodeOption ? kScopeProgramOption
                                                                  : kScopeAll);
        Sync();
    });
    connect(qobject_cast<QCheckBox*>(controls_[kCtlBootloader]), &QCheckBox::clicked, this, [this](bool on) {
        model_.OnBootloader(on);
        Sync();
    });
    // The user's click is the model's value, which the next showing keeps.
    connect(qobject_cast<QCheckBox*>(controls_[kCtlAutoErase]), &QCheckBox::clicked, this,
            [this](bool on) { OnAutoEraseClicked(model_, on); });
    connect(qobject_cast<QCheckBox*>(controls_[kCtlAutoUpload]), &QCheckBox::clicked, this,
            [this](bool on) { model_.choices.autoUpload = on; });
    connect(qobject_cast<QCheckBox*>(controls_[kCtlCheckId]), &QCheckBox::clicked, this,
            [this](bool on) { model_.choices.checkId = on; });
    // Bytes typed into the image change its checksum and verify code.
    connect(hex_, &controls::CHexEdit::changed, this, [this](int, const QByteArray&) {
        model_.MarkModified();
        model_.RefreshChecksums();
        model_.UpdateMenuState();
    });

    // The hidden keys of the window.
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { model_.OnMovedFunctionKey(); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C), this), &QShortcut::activated, this,
            [this] { model_.OnPollKey(); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_T), this), &QShortcut::activated, this,
            [this] { RunInternalFunctions(); Sync(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), this), &QShortcut::activated, this,
            [this] { RunVoltageDialog(); Sync(); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_B), this), &QShortcut::activated, this,
            [this] { OpenSecondFile(); Sync(); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this,
            [this] { model_.StartCommandConsole(); });

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { model_.TryStartPoll(); });
    // The poll's thread never calls into the toolkit: its result is picked up here.
    pickup_ = new QTimer(this);
    pickup_->setInterval(50);
    connect(pickup_, &QTimer::timeout, this, [this] { model_.ApplyPoll(); });
    // Timer 2: the password period's countdown, a second a tick.
    countdown_ = new QTimer(this);
    countdown_->setInterval(1000);
    connect(countdown_, &QTimer::timeout, this, [this] {
        if (!model_.OnCountdownTick()) countdown_->stop();
    });

    // The programmer's own status messages (0x4C8) come by the window channel, on this thread; the
    // sequencer's come by a call the model hands to this thread.
    bridge_ = new plat::ChannelQtBridge(this);
    const std::string className = model_.app.swName().empty() ? "burnstation" : model_.app.swName();
    channel_ = plat::CreateChannelWindow(className, className, [this](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message == plat::WM_COPYDATA && m.dwData() == kMsgStatus)
            model_.OnStatusMessage(m.wParam, std::string(m.data));
        if (m.message == plat::WM_COPYDATA && m.dwData() >= 512 && m.dwData() <= 534)
            return uint32_t(RunRemote(m.dwData(), std::string(m.data.substr(0, m.data.find('\0'))), m.wParam));
        // Every other message, and a command this window does not know, is answered 1.
        return 1;
    });
    model_.app.mainWindow = channel_;
    // Many changes in a row (a poll, a load) ask for one showing.
    model_.changed = [this] {
        if (syncQueued_.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] {
            syncQueued_ = false;
            Sync();
        }, Qt::QueuedConnection);
    };
    // Work handed over by a writer run is shown at once: the hex view never paints an area the
    // work freed.
    model_.post = [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, [this, fn = std::move(fn)] {
            fn();
            Sync();
        }, Qt::QueuedConnection);
    };
    // An upload is saved under a name the user chooses, the writer's file name proposed.
    model_.askSavePath = [this](const std::string& proposed) -> std::string {
        const int kind = GetFileKind(proposed);
        const std::string ext = kind == kKindV58 ? std::string(".V58") : KindExtension(kind);
        QFileDialog dlg(this, QString(), Q(proposed),
                        ext.empty() ? QString() : Q(ext.substr(1) + " Files(*." + plat::ToLowerAscii(ext.substr(1)) + ")"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.selectFile(Q(proposed));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        std::string path = dlg.selectedFiles().first().toStdString();
        if (!ext.empty() && GetFileKind(path) != kind) path += plat::ToLowerAscii(ext);
        return path;
    };
    // An uploaded P-Timer goes to its panel once the upload's own work on this thread is over.
    model_.openSubPanel = [this](int kind) {
        if (kind == 7)
            QMetaObject::invokeMethod(this, [this] { RunPTimer(CPTimerPanelDlg::kActionTakeOver, {}); },
                                      Qt::QueuedConnection);
    };
    // The slave IC's file when the SIP driver leaves the choice to the user.
    model_.sip.chooseSlaveFile = [this]() -> std::string {
        QFileDialog dlg(this, Q(model_.app.TranslateText("Open File")), QString(), "MTP File(*.MTP)");
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix("MTP");
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().first().toStdString();
    };
    model_.connectMethodDialog = [this](ConnectMethod& m) { return ChooseConnectMethod(m); };
    model_.firmwareUpdateDialog = [this] { return RunFirmwareUpdate(); };
    // The program as it was started, by its argument vector.
    // (the host's own, not the arguments the module's application object was made with).
    restartHost = [] {
        std::vector<std::string> argv;
        const std::string line = plat::ReadFileBytes("/proc/self/cmdline").value_or(std::string());
        for (size_t at = 0; at < line.size();) {
            const size_t end = line.find('\0', at);
            argv.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        if (argv.empty()) return;
        argv[0] = plat::SelfExePath();
        plat::StartDetached(argv);
    };
    model_.chooseChip = [this] { return ChooseChip(); };
    model_.browseForFolder = [this](const std::string& title) -> std::optional<std::string> {
        QFileDialog dlg(this, Q(model_.app.TranslateText(title)), Q(plat::DirOf(model_.rememberedPath)));
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return dlg.selectedFiles().first().toStdString();
    };
    model_.chooseProgrammingFile = [this] { return ChooseProgrammingFile(); };
    model_.endDialog = [this](int answer) {
        ending_ = true;
        updateCheckStop_ = true;
        timer_->stop();
        pickup_->stop();
        done(answer == kDialogOk ? QDialog::Accepted : QDialog::Rejected);
    };
}

int WriterMainWindow::RunRemote(uint32_t command, const std::string& text, plat::Hwnd sender) {
    // The command runs here, on the window's thread: what it hands the window is done at once
    // (waiting for the queue would wait for itself), the sequencer's texts among it.
    auto queued = std::move(model_.post);
    model_.post = [this](std::function<void()> fn) {
        fn();
        Sync();
    };
    const int result = model_.remote.OnCopyData(command, text, sender);
    model_.post = std::move(queued);
    Sync();
    return result;
}

WriterMainWindow::~WriterMainWindow() {
    updateCheckStop_ = true;
    if (updateCheck_.joinable()) updateCheck_.join();
    timer_->stop();
    pickup_->stop();
    // A run on the writer ends before the window goes, the window taking what it hands over.
    while (model_.busy) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    model_.runner.WaitForWork();
    model_.post = nullptr;
    // A poll still running reports into the model, which outlives this window only as long as the
    // caller keeps it: wait for it as the timer's stop does, pumping this thread's messages, however
    // long the writer takes (the sequencer's calls end in their own time-outs).
    while (model_.pollRunning()) {
        plat::PumpMessages(0);
        QThread::msleep(1);
    }
    model_.changed = nullptr;
    model_.connectMethodDialog = nullptr;
    model_.firmwareUpdateDialog = nullptr;
    model_.chooseChip = model_.chooseProgrammingFile = nullptr;
    model_.sip.chooseSlaveFile = nullptr;
    model_.browseForFolder = nullptr;
    model_.pollDone = nullptr;
    model_.endDialog = nullptr;
    if (model_.app.mainWindow == channel_) model_.app.mainWindow = 0;
    // The bridge goes first: told of the window's end it would hand its notifier to a later
    // deletion that no event loop may run any more.
    delete bridge_;
    plat::DestroyChannelWindow(channel_);
}

bool WriterMainWindow::Start() {
    // The start-up picture while the drivers, libraries and languages load.
    ShowSplashProgress(kSplashStartBitmap, this);
    const bool started = model_.OnInitDialog();
    CloseSplashProgress();
    if (!started) return false;
    Sync();
    if (model_.StatusTimerWanted()) {
        timer_->start();
        pickup_->start();
    }
    return true;
}

int WriterMainWindow::Run() {
    if (!Start()) return kDialogCancel;
    QTimer::singleShot(0, this, [this] { StartUpdateCheck(); });
    return exec() == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

QWidget* WriterMainWindow::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QAction* WriterMainWindow::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void WriterMainWindow::BuildMenu() {
    std::string shape;
    Shape(model_.menu, shape);
    if (shape != menuShape_) {
        menuShape_ = shape;
        menuBar_->clear();
        actions_.clear();
        std::function<void(QMenu*, const MenuNode&)> fill = [&](QMenu* into, const MenuNode& node) {
            for (const MenuNode& child : node.items) {
                if (child.removed) continue;
                if (child.popup) {
                    QMenu* sub = into->addMenu(Q(child.text));
                    sub->setObjectName(Q("menu:" + child.key));
                    fill(sub, child);
                } else if (child.separator()) {
                    into->addSeparator();
                } else {
                    QAction* a = into->addAction(Q(child.text));
                    into->setToolTipsVisible(true);
                    const int id = child.id;
                    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
                    actions_[id] = a;
                }
            }
        };
        for (const MenuNode& top : model_.menu.items) {
            if (top.removed) continue;
            QMenu* m = menuBar_->addMenu(Q(top.text));
            m->setObjectName(Q("menu:" + top.key));
            fill(m, top);
        }
    }
    std::function<void(const MenuNode&)> marks = [&](const MenuNode& node) {
        for (const MenuNode& child : node.items) {
            if (child.removed) continue;
            if (child.popup) {
                for (QMenu* m : menuBar_->findChildren<QMenu*>(Q("menu:" + child.key)))
                    m->setEnabled(child.enabled);
                marks(child);
            } else if (QAction* a = Action(child.id)) {
                a->setEnabled(child.enabled);
                a->setToolTip(child.tip.empty() ? a->text() : Q(child.tip));
                a->setCheckable(child.checked || a->isCheckable());
                a->setChecked(child.checked);
            }
        }
    };
    marks(model_.menu);
}

void WriterMainWindow::Sync() {
    syncing_ = true;
    setWindowTitle(Q(model_.title));
    if (countdown_ && model_.countdownRunning != countdown_->isActive()) {
        if (model_.countdownRunning) countdown_->start();
        else countdown_->stop();
    }
    for (const auto& [id, text] : model_.texts) {
        QWidget* w = Control(id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(Q(text));
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(text));
        else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(text));
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(Q(text));
    }
    if (!model_.tips.empty() && !tip_) {
        tip_ = std::make_unique<CHoverTip>();
        tip_->Create(this);
    }
    for (const auto& [id, tip] : model_.tips)
        if (QWidget* w = Control(id)) tip_->AddTool(w, Q(tip));
    for (const auto& [id, on] : model_.enabled)
        if (QWidget* w = Control(id)) w->setEnabled(on);
    for (const auto& [id, on] : model_.shown)
        if (QWidget* w = Control(id)) w->setVisible(on);
    const PanelChoices& choices = model_.choices;
    const std::pair<int, bool> boxes[] = {
        {kCtlAutoUpload, choices.autoUpload},           {kCtlAutoErase, choices.autoErase},
        {kCtlCheckId, choices.checkId},                 {kCtlBootloader, choices.bootloader},
        {kCtlScopeCode, choices.scope == kScopeProgram}, {kCtlScopeCodeOption, choices.scope == kScopeProgramOption},
        {kCtlScopeAll, choices.scope == kScopeAll}};
    for (const auto& [id, on] : boxes)
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(on);

    bool sameTabs = tabs_->count() == int(model_.tabs.size());
    for (int i = 0; sameTabs && i < tabs_->count(); ++i) sameTabs = tabs_->tabText(i) == Q(model_.tabs[size_t(i)]);
    if (!sameTabs) {
        while (tabs_->count()) tabs_->removeTab(0);
        for (const std::string& t : model_.tabs) tabs_->addTab(Q(t));
    }
    if (model_.selectedTab >= 0 && model_.selectedTab < tabs_->count()) tabs_->setCurrentIndex(model_.selectedTab);

    const HexViewSetup& v = model_.hex;
    controls::HexEditModel& m = hex_->Model();
    m.bytesPerCell = v.unitSize;
    m.requestedCellsPerRow = v.unitsPerRow;
    m.autoCellsPerRow = false;
    m.addressDigits = v.addressDigits;
    m.showAddress = v.showAddress;
    m.showChars = v.showChars;
    m.specials.clear();
    for (const auto& [first, last] : v.highlights)
        m.specials.push_back({int(first / uint32_t(v.unitSize)), int(last / uint32_t(v.unitSize)), 0x0000FF, 0});
    hex_->SetReadOnly(v.readOnly, false);
    hex_->SetData(v.addressBase, v.data ? v.length : 0, const_cast<uint8_t*>(v.data), true);

    auto* combo = qobject_cast<QComboBox*>(Control(kCtlIcCombo));
    combo->clear();
    for (const std::string& name : model_.icList) combo->addItem(Q(name));
    combo->setCurrentIndex(model_.icSelected);

    auto* list = qobject_cast<QListWidget*>(Control(kCtlMessages));
    while (list->count() > int(model_.messages.size())) delete list->takeItem(list->count() - 1);
    for (size_t i = size_t(list->count()); i < model_.messages.size(); ++i) list->addItem(Q(model_.messages[i]));
    if (list->count()) list->scrollToBottom();
    auto* bar = qobject_cast<QProgressBar*>(Control(kCtlProgress));
    bar->setRange(0, model_.progressRange);
    bar->setValue(std::clamp(model_.progressPosition, 0, model_.progressRange));
    BuildMenu();
    syncing_ = false;
}

bool WriterMainWindow::ChooseConnectMethod(ConnectMethod& m) {
    drvtable::DriverBody* b = const_cast<drvtable::DriverBody*>(model_.body());
    CConnectMethodDlg dlg(model_.app, model_.connectChoice, model_.rcTrimState, m.voltageVariants);
    dlg.writerType = model_.block ? model_.block->writerModel : 0;
    dlg.filePackage = m.packageName;
    drvtable::CDriverTable& table = model_.app.driverTable();
    const bool ldo = b && b->ldoTrim;
    if (b) {
        for (uint32_t index : ldo ? b->ldoPackages : b->packages) dlg.packages.push_back(table.GetPinConfigName(index, ldo));
        dlg.selectedPosition = ldo ? &b->selectedLdoPackage : &b->selectedPackage;
        dlg.trimText = b->trimText;
        dlg.v1 = VoltageCodeText(b->powerFlags & 0x0F);
        model_.ReadDeviceVoltages();
        dlg.v2 = VoltageWordText(model_.programVdd ? model_.programVdd : 0x0500);
    }
    dlg.convertibleToDip = [&](const std::string& name) {
        const std::vector<uint32_t>& list = ldo ? b->ldoPackages : b->packages;
        for (size_t i = 0; i < dlg.packages.size() && i < list.size(); ++i)
            if (dlg.packages[i] == name) return table.GetPinConfigFlag(list[i], ldo);
        return false;
    };
    dlg.modifyInfo = [this](const std::string& text) {
        if (auto modify = model_.paramEntries().modifyInfo) modify(text.c_str(), 0);
    };
    // The window keeps the chosen package for the next load of the same chip.
    dlg.copyPackageState = [this, b] {
        model_.packageChosen = 1;
        model_.packagePosition = int32_t(model_.connectChoice.position);
        model_.voltagePackage = model_.connectChoice.voltage;
        if (b) model_.rememberedIc = b->name;
    };
    const int started = dlg.OnInitDialog();
    if (started == 1) {
        m.packageName = dlg.packageName;
        return true;
    }
    if (started < 0) return false;
    ConnectMethodWindow window(dlg, m, model_.app, this);
    if (window.exec() != QDialog::Accepted) return false;
    if (m.voltageVariants) m.lowVoltage = model_.connectChoice.voltage;
    return true;
}

std::string WriterMainWindow::ChooseProgrammingFile() {
    QFileDialog dlg(this, Q(model_.app.TranslateText("Open File")), Q(model_.rememberedPath),
                    Q(QtFilter(model_.app.OpenFileFilter())));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    const std::string path = dlg.selectedFiles().first().toStdString();
    return model_.app.TakeChosenFile(path) ? path : std::string();
}

void WriterMainWindow::RunInternalFunctions() {
    CInternalFunctionsDlg dlg(model_.app);
    model_.FillInternalFunctions(dlg);
    const CBurnData& image = model_.image;
    dlg.programWord = [&image](uint32_t word) -> uint16_t {
        const uint8_t* p = image.area(Area::Program);
        return p && 2 * word + 1 < image.areaSize(Area::Program) ? uint16_t(p[2 * word] | p[2 * word + 1] << 8) : 0;
    };
    dlg.actions.push_back(CInternalFunctionsDlg::kExamine);
    // Command Mode's Start up is offered where its console program is installed.
    if (model_.CommandConsoleInstalled()) dlg.actions.push_back(CInternalFunctionsDlg::kStartUp);
    InternalFunctionsWindow window(dlg, model_.app, this);
    if (window.exec() != QDialog::Accepted) return;
    model_.ApplyInternalFunctions(dlg);
    if (model_.StatusTimerWanted()) {
        timer_->start();
        pickup_->start();
    } else {
        timer_->stop();
    }
    switch (dlg.action) {
    case CInternalFunctionsDlg::kModifyParams: RunTimingDialog(); break;
    case CInternalFunctionsDlg::kModifyVoltage: RunVoltageDialog(); break;
    case CInternalFunctionsDlg::kExamine:
        model_.OnExamineDescriptions();
        Sync();
        break;
    case CInternalFunctionsDlg::kStartUp: model_.StartCommandConsole(); break;
    default: break;
    }
}

// The timing or the voltage dialog on the current IC; after OK the process is sent again.
template <class Model, class Window>
static void RunParameterDialog(CWriterMainDlg& model, QWidget* parent) {
    Model dlg(model.app, model.RefreshContext().icRecord, model.paramEntries());
    if (!dlg.OnInitDialog()) return;
    Window window(dlg, model.app, parent);
    if (window.exec() == QDialog::Accepted) model.AfterParameterChange();
}

void WriterMainWindow::RunTimingDialog() { RunParameterDialog<CIcTimingDlg, IcTimingWindow>(model_, this); }

void WriterMainWindow::RunVoltageDialog() { RunParameterDialog<CIcVoltageDlg, IcVoltageWindow>(model_, this); }

void WriterMainWindow::RunLockedChecksum() {
    if (!model_.block) return;
    LockedChecksumWindow* shown = nullptr;
    // The read goes beside the window's thread, which takes the sequencer's texts meanwhile.
    CLockedChecksumDlg dlg(model_.app, *model_.block, [this, &shown](const seq::Call& c) {
        if (!model_.link.funOperate) return 0xFFFF;
        auto call = [&] { return seq::Run(model_.link.funOperate, c); };
        return shown ? RunBesideWindow(shown, call) : call();
    });
    model_.FillLockedChecksum(dlg);
    // No poll of the status timer meets the read on the writer.
    model_.StopStatusTimer();
    LockedChecksumWindow window(dlg, model_.app, this);
    shown = &window;
    window.exec();
    model_.StartStatusTimer();
    // A read may have used the download image's place: the image is built again.
    if (dlg.readAttempted) model_.AfterLockedChecksum();
}

void WriterMainWindow::RunAbout() {
    const CAboutDlg about =
        CAboutDlg::Of(model_.app.driverTable(), model_.block, model_.WriterName(false), model_.writerSerial);
    CProgrammerApp& app = model_.app;
    QDialog box(this);
    box.setObjectName("dlg1016");
    box.setWindowTitle(Q(about.Title(app.swName())));
    auto* layout = new QGridLayout(&box);
    const std::pair<const char*, std::string> lines[] = {
        {"Driver Version", about.DriverText()}, {"F/W Version", about.FirmwareText()}, {"Writer ID", about.IdentityText()}};
    int row = 0;
    const int ids[] = {1299, 1428, 1429};
    for (const auto& [caption, text] : lines) {
        layout->addWidget(new QLabel(Q(app.TranslateText(caption)), &box), row, 0);
        auto* value = new QLabel(Q(text), &box);
        value->setObjectName(QStringLiteral("ctl%1").arg(ids[row]));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(value, row++, 1);
    }
    auto* ok = new QPushButton(Q(app.TranslateText("OK")), &box);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, row, 1, Qt::AlignRight);
    box.exec();
}

namespace {

// String 199 with the package's "V<version>build<build>".
std::string PackageQuestion(CProgrammerApp& app, const UpdateCategory& package) {
    std::string text = app.TranslateText(LoadString(199));
    if (const size_t at = text.find("%1!s!"); at != std::string::npos)
        text.replace(at, 5, plat::StrPrintf("V%xbuild%x", unsigned(package.version), unsigned(package.second)));
    return text;
}

}  // namespace

void WriterMainWindow::RunLiveUpdate() {
    CProgrammerApp& app = model_.app;
    CLiveUpdate update(app);
    std::string error;
    QWidget* self = this;
    // Each file goes into its place through the "Live Update" copy, which shows how far it came.
    // The downloads run beside the window: the copy's window is made on the window's thread, over
    // the window in front (the Live Update window while its worker runs).
    update.store = [this, &app](const std::string& bytes, const std::string& target, std::string* why) {
        bool stored = false;
        auto run = [&] {
            FileCopyTarget file;
            if (!file.Open(target)) {
                *why = "Cannot write " + target + ".";
                return;
            }
            CUpdateDlg copy = CUpdateDlg::OverBytes(bytes, &file);
            QWidget* over = QApplication::activeModalWidget();
            UpdateWindow window(copy, app.TranslateText("Live Update"), over ? over : this);
            const int r = window.Run();
            stored = r == CUpdateDlg::kOk;
            if (!stored) *why = r == CUpdateDlg::kCancel ? target + ": cancelled; nothing was kept." : copy.error;
        };
        if (QThread::currentThread() == thread()) run();
        else QMetaObject::invokeMethod(this, run, Qt::BlockingQueuedConnection);
        return stored;
    };
    const int listed = RunBesideWindow(self, [&] { return update.ListServerFiles(&error) ? 1 : 0; });
    if (!listed) {
        plat::MessageBox(app.TranslateText("Live update failed: ") + error, app.TranslateText("Error"),
                         plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    if (!update.AnyNewer()) {
        plat::MessageBox(app.TranslateText("No newer file was found."), app.swName(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    const UpdateCategory& package = update.categories[size_t(kPackageCategory)];
    if (package.found &&
        plat::MessageBox(PackageQuestion(app, package), app.swName(), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
        // The package is only kept where the user says; nothing here runs it.
        QFileDialog dlg(this, QString(), Q(package.fileName), "exe Files(*.exe)");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.selectFile(Q(package.fileName));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
        const std::string path = dlg.selectedFiles().first().toStdString();
        std::string why;
        const int ok = RunBesideWindow(self, [&] { return update.Download(kPackageCategory, &why, path) ? 1 : 0; });
        plat::MessageBox(ok ? app.TranslateText("The Update Pack is saved as") + " " + path +
                                  app.TranslateText(". Run it yourself to install it.")
                            : why,
                         app.swName(), ok ? plat::MB_OK | plat::MB_ICONINFORMATION : plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    bool files = false;
    for (int c = 0; c < kPackageCategory; ++c) files = files || update.categories[size_t(c)].found;
    if (!files) return;
    CLiveUpdateDlg dlg(app, update);
    std::string info;
    RunBesideWindow(self, [&] { return info = dlg.ReadInfo(), 1; });
    LiveUpdateWindow window(app, dlg, info, this);
    const bool accepted = window.exec() == QDialog::Accepted;
    // The new driver and firmware files are read as at start-up.
    model_.FindWriterFiles();
    if (!accepted) return;
    // OK: the program starts again with the new files, this window closes with its settings saved.
    if (restartHost) restartHost();
    model_.OnExit();
}

void WriterMainWindow::StartUpdateCheck() {
    if (model_.block && (model_.block->runMode == 2 || model_.block->runMode == 3)) return;
    if (updateCheck_.joinable()) return;
    // The check runs beside the window; closing the window cancels it and waits for it (a server
    // that is slow to answer is left at once). Only a newer file is told, in the notification area.
    auto update = std::make_shared<CLiveUpdate>(model_.app);
    update->account.stop = [this] { return updateCheckStop_.load(); };
    const std::string files = model_.app.TranslateText(LoadString(200));
    QPointer<WriterMainWindow> self(this);
    updateCheck_ = std::thread([update, self, files] {
        std::string error;
        if (!update->ListServerFiles(&error) || !update->AnyNewer()) return;
        const UpdateCategory& p = update->categories[size_t(kPackageCategory)];
        QMetaObject::invokeMethod(qApp, [self, files, p] {
            if (!self) return;
            self->ShowUpdateBalloon(p.found ? PackageQuestion(self->model_.app, p) : files);
        }, Qt::QueuedConnection);
    });
}

void WriterMainWindow::ShowUpdateBalloon(const std::string& text) {
    updateNotice_ = text;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // No notification area: the status line says where the files are shown (it takes no click).
        model_.messages.push_back(model_.app.TranslateText("Newer files are on the update server: Help > Check Live Update shows them."));
        Sync();
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation), this);
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { RunLiveUpdate(); });
        connect(tray_, &QSystemTrayIcon::activated, this, [this] { RunLiveUpdate(); });
    }
    tray_->setToolTip(Q(text));
    tray_->show();
    tray_->showMessage(Q(model_.app.swName()), Q(text), QSystemTrayIcon::Information, 1000);
}

void WriterMainWindow::OpenGuide(const std::string& path) {
    CProgrammerApp& app = model_.app;
    const plat::OpenResult r = plat::OpenDocument(path);
    if (r == plat::OpenResult::Started) return;
    // The translated text is no format: the path goes in where it says "%s".
    std::string text;
    if (r == plat::OpenResult::FailedToStart) {
        text = app.TranslateText("Unable to open '%s'.\nPlease install Acrobat Reader.");
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    } else {
        text = "Error Code:" + std::to_string(r == plat::OpenResult::NotFound ? 2 : 5) + " (" + path + ")";
    }
    plat::MessageBox(text, app.TranslateText("Warning"), plat::MB_OK | plat::MB_ICONWARNING);
}

void WriterMainWindow::RunOptionReport() {
    const std::optional<std::string> text = OptionReportText(model_);
    if (!text) return;
    OptionTextWindow box(model_.app, *text, this);
    box.resize(760, 480);
    box.exec();
}

void WriterMainWindow::RunFusesheet() {
    bool askFolder = false;
    if (OpenFusesheet(model_, &askFolder) || !askFolder) return;
    // Dialog 302: the viewer cannot be run from where it was looked for; the user names the suite.
    CProgrammerApp& app = model_.app;
    QDialog box(this);
    box.setObjectName("dlg302");
    box.setWindowTitle(Q(app.TranslateText("Warning")));
    auto* layout = new QGridLayout(&box);
    layout->addWidget(new QLabel(Q(app.TranslateText("The option table viewer cannot be run. Please select the tool suite's folder.")), &box), 0, 0, 1, 2);
    auto* folder = new QLineEdit(&box);
    folder->setObjectName("ctl1449");
    folder->setReadOnly(true);
    layout->addWidget(folder, 1, 0);
    auto* browse = new QPushButton("...", &box);
    browse->setObjectName("ctl1450");
    layout->addWidget(browse, 1, 1);
    connect(browse, &QPushButton::clicked, &box, [&] {
        QFileDialog dlg(&box, Q(app.TranslateText("Select project location...")), folder->text());
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) folder->setText(dlg.selectedFiles().first());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
    if (box.exec() == QDialog::Accepted) ApplyFusesheetFolder(model_, folder->text().toStdString());
}

void WriterMainWindow::OpenSecondFile() {
    // Only a file whose boot-loader block has a size asks for a second programming file.
    if (!model_.fileComments.bootBlock || !model_.fileComments.bootSize) return;
    QFileDialog dlg(this, Q(model_.app.TranslateText("Open File")), Q(plat::DirOf(model_.app.currentFile)),
                    "OTP/MTP Files (*.mtp *.otp *.MTP *.OTP)");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const std::string path = dlg.selectedFiles().first().toStdString();
    if (!model_.app.CheckFileExists(path, true)) return;
    model_.secondFile = path;
    model_.LoadProgrammingFile(path);
}

void WriterMainWindow::RunConvertToDip() {
    // The package dialog: the chip's packages, the current one chosen; the box offers the
    // conversion only where the chip and the chosen package allow it, and a change clears it.
    CProgrammerApp& app = model_.app;
    const std::vector<std::pair<std::string, bool>> packages = model_.ChipPackages();
    const bool allowed = model_.ConvertToDipAllowed();
    QDialog box(this);
    box.setObjectName("CConvertToDipDlg");
    box.setWindowTitle(Q(app.TranslateText("Convert to DIP")));
    auto* layout = new QGridLayout(&box);
    layout->addWidget(new QLabel(Q(app.TranslateText("Package")), &box), 0, 0);
    auto* list = new QComboBox(&box);
    list->setObjectName("ctlPackage");
    for (const auto& [name, convertible] : packages) list->addItem(Q(name));
    layout->addWidget(list, 0, 1);
    auto* convert = new QCheckBox(Q(app.TranslateText("Convert to DIP")), &box);
    convert->setObjectName("ctlConvertToDip");
    layout->addWidget(convert, 1, 0, 1, 2);
    auto offer = [&, convert, list](bool keep) {
        const int i = list->currentIndex();
        const bool may = allowed && i >= 0 && size_t(i) < packages.size() && packages[size_t(i)].second;
        convert->setEnabled(may);
        convert->setChecked(keep && may && model_.convertToDip);
    };
    const int current = list->findText(Q(model_.CurrentPackage()));
    list->setCurrentIndex(current >= 0 ? current : 0);
    offer(true);
    connect(list, &QComboBox::currentIndexChanged, &box, [offer] { offer(false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!packages.empty());
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
    if (box.exec() == QDialog::Accepted && list->currentIndex() >= 0)
        model_.OnConvertToDip(list->currentText().toStdString(), convert->isChecked());
}

void WriterMainWindow::RunFirmwareCommand() {
    // The writer's kind is asked beside the window, with no poll of the status timer meeting it.
    model_.StopStatusTimer();
    timer_->stop();
    auto restart = [this] {
        model_.StartStatusTimer();
        if (model_.StatusTimerWanted()) timer_->start();
    };
    const int kind = model_.link.funOperate
                         ? RunBesideWindow(this, [this] { return model_.link.Run(seq::Op::Connect); })
                         : 9;
    if (kind != 5 && kind != 6) {
        restart();
        RunFirmwareUpdate();
        return;
    }
    // The module's own updater runs while this window is put away (hiding the running dialog would
    // end it) and takes no command; the status timer waits for the updater's end.
    QPointer<WriterMainWindow> self(this);
    const bool started = StartFirmwareUpdater(
        model_,
        [this] {
            setEnabled(false);
            showMinimized();
        },
        [self] {
            QMetaObject::invokeMethod(self, [self] {
                if (!self) return;
                self->setEnabled(true);
                self->showNormal();
                self->model_.StartStatusTimer();
                if (self->model_.StatusTimerWanted()) self->timer_->start();
                self->raise();
                self->activateWindow();
            }, Qt::QueuedConnection);
        });
    if (!started) restart();
}

bool WriterMainWindow::RunFirmwareUpdate() {
    // No poll of the status timer meets the update on the writer.
    model_.StopStatusTimer();
    CFirmwareUpdateDlg dlg(panels_);
    bool updated = false;
    if (dlg.Open()) {
        FirmwareUpdateWindow window(dlg, this);
        dlg.runBeside = [&window](const std::function<int()>& call) { return RunBesideWindow(&window, call); };
        updated = window.exec() == QDialog::Accepted;
    }
    model_.StartStatusTimer();
    return updated;
}

void WriterMainWindow::RunRfid(int mode, const std::string& text) {
    CRfidDlg dlg(model_.app, panels_);
    // The hex view never paints an area the RFID window freed.
    dlg.imageChanged = [this] {
        if (model_.block) model_.image.ToStateBlock(*model_.block);
        model_.RebuildAreaTabs();
        Sync();
    };
    if (dlg.OnInitDialog(mode, text)) {
        // The RFID window works over this one, which takes no input meanwhile (hiding a dialog
        // that runs would end it).
        RfidWindow window(dlg, model_.app, this);
        window.exec();
    }
    // Its Exit leaves the programmer.
    if (dlg.exitProgrammer) {
        model_.OnExit();
        return;
    }
    switch (dlg.handMode) {
    case CRfidDlg::kModeOpen:
    case CRfidDlg::kModeOpenDownload:
        if (model_.LoadProgrammingFile(dlg.handText) && dlg.handMode == CRfidDlg::kModeOpenDownload)
            model_.runner.StartDownload();
        break;
    case CRfidDlg::kModeSelectIc:
        // The IC Select the RFID window opened has put it in front of the recent list.
        model_.LoadIc(dlg.handText, true);
        break;
    case CRfidDlg::kModeUpload: model_.runner.StartUpload(); break;
    case CRfidDlg::kModePTimer: RunPTimer(CPTimerPanelDlg::kActionNew, {}); return;
    default: break;
    }
    Sync();
}

void WriterMainWindow::RunPTimer(int action, const std::string& text) {
    using D = CPTimerPanelDlg;
    CPTimerPanelDlg dlg(model_.app, panels_);
    // The hex view shows the option image the panel composes.
    dlg.imageChanged = [this] {
        if (model_.block) model_.image.ToStateBlock(*model_.block);
        model_.RebuildAreaTabs();
        Sync();
    };
    std::unique_ptr<PTimerWindow> window;
    if (dlg.OnInitDialog(action, text)) {
        // The panel works over this one, which takes no input meanwhile.
        window = std::make_unique<PTimerWindow>(dlg, model_.app, this);
        PTimerWindow* shown = window.get();
        model_.remote.subPanelCommands = [shown](uint32_t command, const std::string& text) {
            return shown->HostCommand(command, text);
        };
        window->exec();
        model_.remote.subPanelCommands = nullptr;
    }
    window.reset();
    if (dlg.exitProgrammer) {
        model_.OnExit();
        return;
    }
    model_.processState = 0;
    model_.fileLoaded = 0;
    switch (dlg.handMode) {
    case D::kActionOpen:
    case D::kActionOpenDownload:
        if (model_.LoadProgrammingFile(dlg.handText) && dlg.handMode == D::kActionOpenDownload) model_.runner.StartDownload();
        break;
    case D::kActionSelectIc: {
        const int loaded = model_.LoadIc(dlg.handText, true);
        if (const drvtable::ChipEntry* e = model_.app.driverTable().FindEntry(dlg.handText); loaded == 2 && e && e->kind == 6)
            RunRfid(CRfidDlg::kModeSelectIc, dlg.handText);
        break;
    }
    case D::kActionRfid: RunRfid(CRfidDlg::kModeNew, {}); return;
    case D::kActionUpload:
        // The upload runs on its own thread, which hands this one its dialogs and messages: this
        // one keeps taking them until the run ends. A P-Timer read back opens in a panel again.
        if (model_.runner.StartUpload() && model_.block && model_.block->runMode == 0)
            while (model_.busy) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        model_.runner.WaitForWork();
        break;
    case D::kActionTakeOver:
        // A host's upload from the panel found another chip: the main window shows what it read.
        model_.processState = 3;
        model_.fileLoaded = 1;
        break;
    case D::kActionReset: model_.ResetView(); break;
    default: break;
    }
    Sync();
}

std::string WriterMainWindow::ChooseChip() {
    std::vector<CIcSelectDlg::Ic> table;
    for (const auto& [name, entry] : model_.app.driverTable().entries())
        table.push_back({entry.name.empty() ? name : entry.name, entry.propertyFlags});
    CIcSelectDlg select(model_.app, std::move(table), &model_.app.recentIc);
    IcSelectWindow window(model_.app, select, this);
    if (window.exec() != QDialog::Accepted) return {};
    return select.chosen;
}

// The open dialog's filter, with the P-Timer's option files where the chip map has the P-Timer.
static std::string OpenFilterWithOptionFiles(const CProgrammerApp& app) {
    std::string filter = app.OpenFileFilter();
    if (app.hasPTimer && !filter.empty()) filter.insert(filter.size() - 1, "P-Timer Option Files(*.opn)|*.opn|");
    return filter;
}

// A filter of the system's form ("Name(*.a;*.b)|*.a;*.b|...") in the form of the file dialog.
static std::string QtFilter(const std::string& filter) {
    std::string out;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t bar = filter.find('|', pos);
        if (bar == std::string::npos || bar == pos) break;
        std::string name = filter.substr(pos, bar - pos);
        const size_t next = filter.find('|', bar + 1);
        pos = next == std::string::npos ? filter.size() : next + 1;
        for (char& c : name)
            if (c == ';') c = ' ';
        out += (out.empty() ? "" : ";;") + name;
    }
    return out;
}

// A recent file opens as Open opens the file chosen; one that no longer opens leaves the list.
void WriterMainWindow::OpenRecentFile(size_t index) {
    const std::string path = model_.app.GetRecentFile(index);
    if (path.empty()) return;
    if (IsOpnFileName(path)) {
        RunPTimer(CPTimerPanelDlg::kActionOpen, path);
        return;
    }
    // Here No keeps the changed image as well: only Yes with a good save goes on.
    if (!model_.ConfirmModifiedFile(path, true)) return;
    if (!model_.app.TakeChosenFile(path) || !model_.LoadProgrammingFile(path)) {
        model_.app.RemoveRecentFile(index);
        return;
    }
    if (model_.securityMode)
        QMetaObject::invokeMethod(controls_[kCtlSmart], "click", Qt::QueuedConnection);
    if (model_.body()) ShowSpecialChipWarning(model_.app, model_.body()->name);
}

void WriterMainWindow::OnCommand(int id) {
    switch (id) {
    case kCmdExit:
        model_.OnExit();
        break;
    case kCmdSelectIc: {
        if (!model_.ConfirmModifiedFile({})) break;
        const std::string chip = ChooseChip();
        if (chip.empty()) break;
        const int loaded = model_.LoadIc(chip, true);
        // IC Select keeps the recent list itself.
        if (const drvtable::ChipEntry* e = model_.app.driverTable().FindEntry(chip); loaded == 2 && e && e->kind == 6)
            RunRfid(CRfidDlg::kModeSelectIc, chip);
        else if (loaded == 2 && e && e->kind == 7)
            RunPTimer(CPTimerPanelDlg::kActionSelectIc, chip);
        break;
    }
    case kCmdOpen: {
        QFileDialog dlg(this, Q(model_.app.TranslateText("Open File")), Q(model_.rememberedPath),
                        Q(QtFilter(OpenFilterWithOptionFiles(model_.app))));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            const std::string path = dlg.selectedFiles().first().toStdString();
            // A P-Timer option file opens in the P-Timer panel.
            if (IsOpnFileName(path)) {
                RunPTimer(CPTimerPanelDlg::kActionOpen, path);
            } else if (model_.ConfirmModifiedFile(path) && model_.app.TakeChosenFile(path) &&
                       model_.LoadProgrammingFile(path)) {
                // In Security Mode the file's setting is made next, as after a recent file.
                if (model_.securityMode)
                    QMetaObject::invokeMethod(controls_[kCtlSmart], "click", Qt::QueuedConnection);
                if (model_.body()) ShowSpecialChipWarning(model_.app, model_.body()->name);
            }
        }
        break;
    }
    case kCmdSave:
        model_.OnSave();
        break;
    case kCmdExportHex:
        model_.OnExportHex();
        break;
    case kCmdDownload:
        if (model_.body()) ShowSpecialChipWarning(model_.app, model_.body()->name);
        model_.runner.StartDownload();
        break;
    case kCmdOpenAndDownload: {
        // The file opened as Open does, its chip chosen, then downloaded.
        QFileDialog dlg(this, Q(model_.app.TranslateText("Open File")), Q(model_.rememberedPath),
                        Q(QtFilter(OpenFilterWithOptionFiles(model_.app))));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            const std::string path = dlg.selectedFiles().first().toStdString();
            if (IsOpnFileName(path)) {
                RunPTimer(CPTimerPanelDlg::kActionOpenDownload, path);
            } else if (model_.ConfirmModifiedFile(path) && model_.app.TakeChosenFile(path) &&
                       model_.LoadProgrammingFile(path)) {
                if (model_.body()) ShowSpecialChipWarning(model_.app, model_.body()->name);
                model_.runner.StartDownload();
            }
        }
        break;
    }
    case kCmdUpload:
        model_.runner.StartUpload();
        break;
    case kCmdSaveAs: {
        const int kind = model_.CurrentFileKind();
        const std::string ext = kind == kKindV58 ? std::string(".V58") : KindExtension(kind);
        if (ext.empty() || model_.fileComments.partialLock || model_.uploadedImage) {
            model_.OnSave();  // the refusal, or nothing for a kind Save As does not offer
            break;
        }
        const std::string current = model_.CurrentFileName();
        const std::string name = current.size() > 4 ? current.substr(0, current.size() - 4) + "-read" : "-read";
        QFileDialog dlg(this, QString(), Q(name),
                        Q(ext.substr(1) + " Files(*." + plat::ToLowerAscii(ext.substr(1)) + ")"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.selectFile(Q(name));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            model_.SaveFileAs(dlg.selectedFiles().first().toStdString(), true);
        break;
    }
    case kCmdLockUpload:
        model_.OnLockUpload();
        break;
    case kCmdRfid:
        RunRfid(CRfidDlg::kModeNew, {});
        break;
    case kCmdPTimer:
        RunPTimer(CPTimerPanelDlg::kActionNew, {});
        break;
    case kCmdSelectPackage:
        model_.runner.OnSelectIcPackage();
        break;
    case kCmdLockedChecksum:
        RunLockedChecksum();
        break;
    case kCmdFwUpdate:
        RunFirmwareCommand();
        break;
    case kCmdFusesheet:
        RunFusesheet();
        break;
    case kCmdOptionReport:
        RunOptionReport();
        break;
    case kCmdPrintOption:
        printer_.PrintOptions();
        break;
    case kCmdClearTimeTable:
        ClearTimeTableFlag(model_);
        break;
    case kCmdAbout:
        RunAbout();
        break;
    case kCmdLiveUpdate:
        RunLiveUpdate();
        break;
    case kCmdSupportedChips:
        // The list is a document like the guides, but its failures are not told.
        plat::OpenDocument(SupportedChipListPath(model_.app));
        break;
    case kCmdUserGuide:
    case kCmdUserGuide2:
        OpenGuide(GuidePath(model_.app, id == kCmdUserGuide ? "VarnelInkpressUsersGuide" : "Gangpress8-8_User's_Guide_V110"));
        break;
    case kCmdCodeEdit: {
        // The editor works on the context's buffers; OK makes them the image and the checksums
        // follow, Cancel leaves the image as it was before.
        const CWriterSession::KeptImage kept = model_.KeepImage();
        CCodeEditDlg edit(model_.app, model_.RefreshContext());
        edit.TakeWindowSettings(model_);
        CodeEditWindow window(edit, this);
        const bool ok = window.exec() == QDialog::Accepted;
        model_.EndContextEdit(ok, kept);
        if (ok) {
            model_.AfterCodeEdit();
            model_.OnAreaTabChanged(model_.selectedTab);
        }
        break;
    }
    case kCmdIdCode: {
        // The identification code the next download writes.
        CIdCodeDlg code(model_.app);
        code.code = model_.idCode;
        code.enabled = model_.idCodeEnabled != 0;
        code.kind = model_.passwordMode ? model_.passwordMode : CIdCodeDlg::kIdCode;
        // The password codes are offered for the chips whose option words take them.
        code.passwordAllowed = drvtable::IsBodyGroupA(model_.body());
        // The dialog counts the password period down itself while it is open.
        const bool running = model_.countdownRunning;
        code.countdown = model_.countdown;
        model_.countdownRunning = false;
        countdown_->stop();
        IdCodeWindow window(model_.app, code, this);
        if (window.exec() == QDialog::Accepted)
            model_.runner.ConfirmIdentificationCode(code.enabled, code.kind, code.code);
        else
            model_.countdownRunning = running;  // on where it was
        break;
    }
    case kCmdLcmDefault:
        model_.OnLcm(0x1F, model_.displayProductName);
        break;
    case kCmdLcmSimple: {
        WriterDisplayChoices choices = WriterDisplayChoices::FromFlags(model_.displayFlags, model_.displayProductName);
        WriterDisplayWindow window(model_.app, choices, this);
        if (window.exec() == QDialog::Accepted) model_.OnLcm(choices.Flags(), choices.productName);
        break;
    }
    case kCmdConvertToDip:
        RunConvertToDip();
        break;
    case kCmdBuzzerGreat:
    case kCmdBuzzerLittle:
    case kCmdBuzzerMute:
    case kCmdBuzzerAlert:
        model_.OnBuzzer(id);
        break;
    case kCmdVddOn:
    case kCmdVddOff:
        model_.OnVddDetection(id);
        break;
    case kCmdSecurityOn:
    case kCmdSecurityOff:
        if (model_.OnSecurityMode(id == kCmdSecurityOn)) RunFirmwareUpdate();
        break;
    default:
        if (id >= kFirstRecentCommand && id < kFirstRecentCommand + int(kMaxRecentFiles))
            OpenRecentFile(size_t(id - kFirstRecentCommand));
        else if (id >= kCmdFirstSpeed && id < kCmdFirstSpeed + 4) model_.OnProgrammingSpeed(id);
        else if (id >= kFirstLanguageCommand && id < kFirstLanguageCommand + kMaxLanguageCommands)
            model_.OnLanguage(id);
        break;
    }
    Sync();
}

bool WriterMainWindow::event(QEvent* e) {
    if (e->type() == QEvent::Show && !fitted_) {
        // Shown the first time: as tall as its column, but no taller than the screen leaves room
        // for with the title bar (the first size Qt gives a window is two thirds of the screen).
        fitted_ = true;
        if (QScreen* s = screen()) {
            const int room = s->availableGeometry().height() - 2 * fontMetrics().height();
            resize(width(), std::max(minimumSizeHint().height(), std::min(sizeHint().height(), room)));
        }
    }
    if (e->type() == QEvent::WindowActivate && !ending_)
        QMetaObject::invokeMethod(this, [this] {
            model_.CheckFileChanged();
            Sync();
        }, Qt::QueuedConnection);
    return QDialog::event(e);
}

void WriterMainWindow::closeEvent(QCloseEvent* e) {
    if (ending_) {
        e->accept();
        return;
    }
    e->ignore();
    model_.OnExit();
}

void WriterMainWindow::reject() {
    if (ending_) {
        QDialog::reject();
        return;
    }
    model_.OnExit();
}

void InstallProgrammerMessageBox() {
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf8(r.caption.data(), qsizetype(r.caption.size())));
        box.setText(QString::fromUtf8(r.text.data(), qsizetype(r.text.size())));
        const uint32_t icon = r.flags & plat::MB_ICONMASK;
        box.setIcon(icon == plat::MB_ICONERROR         ? QMessageBox::Critical
                    : icon == plat::MB_ICONWARNING     ? QMessageBox::Warning
                    : icon == plat::MB_ICONQUESTION    ? QMessageBox::Question
                    : icon == plat::MB_ICONINFORMATION ? QMessageBox::Information
                                                       : QMessageBox::NoIcon);
        const ButtonCaptions* captions = ActiveButtonCaptions();
        std::map<QAbstractButton*, int> answers;
        QAbstractButton* def = nullptr;
        const int wanted = plat::DefaultAnswer(r.flags);
        for (int answer : plat::ButtonsOf(r.flags)) {
            QString text;
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            switch (answer) {
            case plat::IDYES: text = captions ? Q(captions->yes) : QObject::tr("&Yes"); role = QMessageBox::YesRole; break;
            case plat::IDNO: text = captions ? Q(captions->no) : QObject::tr("&No"); role = QMessageBox::NoRole; break;
            case plat::IDCANCEL: text = captions ? Q(captions->cancel) : QObject::tr("Cancel"); role = QMessageBox::RejectRole; break;
            case plat::IDOK: text = captions ? Q(captions->ok) : QObject::tr("OK"); break;
            case plat::IDABORT: text = QObject::tr("&Abort"); break;
            case plat::IDRETRY: text = QObject::tr("&Retry"); break;
            case plat::IDIGNORE: text = QObject::tr("&Ignore"); break;
            case plat::IDTRYAGAIN: text = QObject::tr("&Try Again"); break;
            case plat::IDCONTINUE: text = QObject::tr("&Continue"); break;
            default: break;
            }
            QAbstractButton* b = box.addButton(text, role);
            answers[b] = answer;
            if (answer == wanted) def = b;
        }
        if (auto* push = qobject_cast<QPushButton*>(def)) box.setDefaultButton(push);
        box.exec();
        auto it = answers.find(box.clickedButton());
        return it == answers.end() ? wanted : it->second;
    });
}

}  // namespace burnstation
