// The in-circuit programming dialog's window: the controls of the model, refreshed from it while
// a run goes on its worker thread.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "icpengine/dialog.h"
#include "icptext/icptext.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace icpengine {

namespace {

QString T(const char* text) { return QString::fromStdString(icptext::IcpLocalizeText(text)); }

// Shows the model and passes the user's actions to it. The widgets are set from a fresh View in
// Refresh, which the timer calls every 50 ms, so changes made by the worker thread appear without
// that thread touching a widget.
class IcpDialogWindow : public QDialog {
public:
    explicit IcpDialogWindow(IcpDialogModel& model) : model_(model) {
        setObjectName("IcpDialog");
        // No close button: the dialog closes through Quit, which waits for a run to end.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        status_ = new QLabel(this);
        status_->setObjectName("icpStatus");
        status_->setAlignment(Qt::AlignCenter);
        status_->setWordWrap(true);
        status_->setMinimumWidth(380);
        progress_ = new QProgressBar(this);
        progress_->setObjectName("icpProgress");
        progress_->setTextVisible(false);

        voltage_ = new QGroupBox(T("Programming Voltage"), this);
        volt5_ = new QRadioButton("5V", voltage_);
        volt5_->setObjectName("icpVolt5");
        volt3_ = new QRadioButton("3V", voltage_);
        volt3_->setObjectName("icpVoltLow");
        powerOn_ = new QPushButton(T("Power On"), voltage_);
        powerOn_->setObjectName("icpPowerOn");
        powerOff_ = new QPushButton(T("Power Off"), voltage_);
        powerOff_->setObjectName("icpPowerOff");
        powerAfter_ = new QCheckBox(T("Power on after a good run"), voltage_);
        powerAfter_->setObjectName("icpPowerAfterRun");
        auto* vl = new QGridLayout(voltage_);
        vl->addWidget(volt5_, 0, 0);
        vl->addWidget(volt3_, 1, 0);
        vl->addWidget(powerAfter_, 0, 1);
        vl->addWidget(powerOn_, 0, 2);
        vl->addWidget(powerOff_, 1, 2);

        warning_ = new QLabel(this);
        warning_->setObjectName("icpWarning");
        warning_->setAlignment(Qt::AlignCenter);

        lock_ = new QGroupBox(T("Lock Chip"), this);
        lockProgram_ = new QCheckBox("Program", lock_);
        // This box only shows that the program is locked: it is ticked, disabled and connected to
        // nothing.
        lockProgram_->setChecked(true);
        lockProgram_->setEnabled(false);
        lockData_ = new QCheckBox("EEDATA", lock_);
        lockData_->setObjectName("icpLockData");
        auto* ll = new QHBoxLayout(lock_);
        ll->addWidget(lockProgram_);
        ll->addWidget(lockData_);

        startAtOnce_ = new QCheckBox(T("Start on opening"), this);
        startAtOnce_->setObjectName("icpStartAtOnce");
        start_ = new QPushButton(T("Start"), this);
        start_->setObjectName("icpStart");
        start_->setDefault(true);
        quit_ = new QPushButton(T("Quit"), this);
        quit_->setObjectName("icpQuit");
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(startAtOnce_);
        buttons->addWidget(start_);
        buttons->addWidget(quit_);

        auto* top = new QVBoxLayout(this);
        top->addWidget(status_);
        top->addWidget(progress_);
        top->addWidget(voltage_);
        top->addWidget(warning_);
        top->addWidget(lock_);
        top->addLayout(buttons);

        // The radio buttons use clicked, which setChecked does not emit, so Refresh can set them
        // without calling ChooseVoltage.
        connect(volt5_, &QRadioButton::clicked, this, [this] { model_.ChooseVoltage(0); });
        connect(volt3_, &QRadioButton::clicked, this, [this] { model_.ChooseVoltage(1); });
        // The check boxes use toggled, which also fires when code changes the box. Refresh
        // therefore sets them through Set, which blocks the signal.
        connect(lockData_, &QCheckBox::toggled, this, [this](bool on) { model_.SetDataLock(on); });
        connect(startAtOnce_, &QCheckBox::toggled, this, [this](bool on) { model_.SetStartAtOnce(on); });
        connect(powerAfter_, &QCheckBox::toggled, this, [this](bool on) { model_.SetPowerAfterRun(on); });
        connect(powerOn_, &QPushButton::clicked, this, [this] {
            model_.PowerOn();
            Refresh();
        });
        connect(powerOff_, &QPushButton::clicked, this, [this] {
            model_.PowerOff();
            Refresh();
        });
        connect(start_, &QPushButton::clicked, this, [this] { Start(); });
        connect(quit_, &QPushButton::clicked, this, [this] { Quit(); });
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
        timer_.start();
        setWindowTitle("ICP");
    }

    void Start() {
        // The callback arrives on the worker thread. The queued call moves it to the window's
        // thread, where Finish can join the worker and Refresh may touch the widgets.
        if (model_.Start([this] { QMetaObject::invokeMethod(this, [this] { model_.Finish(); Refresh(); }, Qt::QueuedConnection); }))
            Refresh();
    }

    void Refresh() {
        const IcpDialogModel::View v = model_.view();
        setWindowTitle(QString::fromStdString(v.title));
        // Has to come before setText, since the label's old text is what tells a new status from
        // one already reported.
        if (status_->text().toStdString() != v.status) SayStatus(v.status);
        status_->setText(QString::fromStdString(v.status));
        // A range of 0 to 0 would turn the bar into a busy indicator, so the end is at least 1.
        // The position is clamped too: 300 in a range of 256 shows as 256.
        progress_->setRange(0, std::max(1, v.rangeEnd));
        progress_->setValue(std::clamp(v.position, 0, std::max(1, v.rangeEnd)));
        // Disabling the group would disable the power buttons inside it as well. It stays enabled,
        // and each control in it is switched by its own flag.
        voltage_->setEnabled(true);
        volt5_->setEnabled(v.voltageEnabled);
        volt3_->setEnabled(v.voltageEnabled);
        volt3_->setText(QString::fromStdString(v.lowVoltageText));
        (v.voltageChoice == 1 ? volt3_ : volt5_)->setChecked(true);
        powerOn_->setEnabled(v.powerOnEnabled);
        powerOff_->setEnabled(v.powerOffEnabled);
        warning_->setVisible(v.warningVisible);
        warning_->setText(QString::fromStdString(v.warningText));
        lock_->setEnabled(v.lockEnabled);
        // The engine took its copy of the data lock when the run started, so a change during the
        // run would have no effect on it.
        lockData_->setEnabled(v.dataLockEnabled && !v.running);
        Set(lockData_, v.dataLock);
        Set(startAtOnce_, v.startAtOnce);
        Set(powerAfter_, v.powerAfterRun);
        start_->setEnabled(v.startEnabled);
        quit_->setEnabled(v.quitEnabled);
    }

protected:
    // QDialog's own ways of closing end here, so they too go through the model, which refuses
    // while a run is going on.
    void reject() override { Quit(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            Quit();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    // Asked for as the message boxes' texts are (QXMSGBOX=show): each new status on the error output.
    static void SayStatus(const std::string& text) {
        // The environment is read once, at the first call, and the answer is kept for the life of
        // the process.
        static const bool said = [] {
            const char* mode = std::getenv("QXMSGBOX");
            return mode && plat::IEquals(mode, "show");
        }();
        if (!said) return;
        std::fprintf(stderr, "IcpStatus: %s\n", text.c_str());
        std::fflush(stderr);
    }
    static void Set(QCheckBox* box, bool on) {
        // Leaves an unchanged box alone. For a changed one the blocker keeps toggled from sending
        // the model's own value back to it.
        if (box->isChecked() == on) return;
        QSignalBlocker block(box);
        box->setChecked(on);
    }
    void Quit() {
        // The qualified name calls the base class. A plain reject() would come back to this method
        // through the override.
        if (model_.Quit()) QDialog::reject();
    }

    // Held by reference, so the model has to outlive the window. RunProgrammingDialog declares it
    // first for that reason to hold.
    IcpDialogModel& model_;
    QLabel *status_, *warning_;
    QProgressBar* progress_;
    QGroupBox *voltage_, *lock_;
    QRadioButton *volt5_, *volt3_;
    QPushButton *powerOn_, *powerOff_, *start_, *quit_;
    QCheckBox *powerAfter_, *lockProgram_, *lockData_, *startAtOnce_;
    QTimer timer_;
};

} // namespace

void RunProgrammingDialog(Engine& engine, const std::string& imagePath) {
    // A host without a window system of its own (a shell host) gets one for the dialog.
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must last as long as it does,
        // hence static. The object itself is held by own, declared first and so destroyed after
        // the window.
        static int argc = 1;
        static char name[] = "icpengine";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    }
    // iceport's supply entries for the power buttons.
    plat::Module iceport;
    plat::LoadOptions where;
    where.ownDir = State().folder;
    DialogPower power;
    auto box = [](const char* text) { plat::MessageBox(icptext::IcpLocalizeText(text), "ICP", plat::MB_OK); };
    if (!iceport.Load("iceport.dll", where)) {
        box("LoadLibrary iceport.dll failed");
    } else {
        auto on = iceport.Symbol<int32_t (*)(double)>("PowerOnForICP");
        auto off = iceport.Symbol<int32_t (*)()>("SetTargetPower");
        if (!on) box("Unable to get function 'PowerOnForICP' from 'iceport.dll'");
        else if (!off) box("Unable to get function 'SetTargetPower' from 'iceport.dll'");
        // Both functions are taken or neither. If one is missing, both members stay empty, and the
        // model's PowerOn and PowerOff answer with a message box instead of a call.
        if (on && off) {
            power.powerOn = [on](double volts) { return int(on(volts)); };
            power.powerOff = [off] { return int(off()); };
        } else {
            iceport.Unload();
        }
    }
    IcpDialogModel model(engine, imagePath, icptext::SettingIniPath(), power);
    // Both hooks hold the model by reference and may be called from the worker thread. They are
    // set before Open so that messages during loading already reach the model.
    icptext::Messages().window = [&model](uint32_t code, const std::string* text) { model.OnMessage(code, text, 0); };
    engine.machine.progress = [&model](uint32_t code, int value) { model.OnMessage(code, nullptr, value); };
    IcpDialogWindow window(model);
    const bool startAtOnce = model.Open();
    window.Refresh();
    // The zero timer fires once exec has its event loop running, so an automatic start happens
    // with the window up and able to refresh.
    if (startAtOnce) QTimer::singleShot(0, &window, [&window] { window.Start(); });
    window.exec();
    // Joins the worker before the hooks are cleared and the model goes out of scope, since a run
    // uses both.
    model.Finish();
    icptext::Messages().window = nullptr;
    engine.machine.progress = nullptr;
}

} // namespace icpengine
