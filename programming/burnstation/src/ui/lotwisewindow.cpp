#include "burnstation/lotwisewindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "burnstation/hovertip.h"
#include "burnstation/rangesetting.h"
#include "burnstation/rangesettingwindow.h"
#include "burnstation/smalldialogs.h"
#include "burnstation/uiservices.h"
#include "burnstation/userdatawindow.h"
#include "platform/msgbox.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The password marks: acceptable (green) or not (red).
QPixmap Mark(bool ok) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(ok ? QColor(0, 160, 0) : QColor(200, 0, 0));
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 12, 12);
    return p;
}

constexpr int kAreaBoxes[4] = {1041, 1044, 1047, 1050};
constexpr int kAllRadios[4] = {1042, 1045, 1048, 1051};
constexpr int kRangeRadios[4] = {1043, 1046, 1049, 1052};
constexpr int kSelects[4] = {1023, 1024, 1025, 1026};

}  // namespace

int RunSmartProgramming(SmartHost& host, QWidget* parent, std::function<void(int)> command) {
    SmartSession session(host, std::move(command));
    if (!session.model) return 0;
    LotwiseWindow window(*session.model, parent, &host);
    return window.Run();
}

template <class W>
W* LotwiseWindow::Keep(int id, W* w) {
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
    controls_[id] = w;
    return w;
}

QWidget* LotwiseWindow::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

LotwiseWindow::LotwiseWindow(CLotwiseDlg& model, QWidget* parent, SmartHost* main)
    : QDialog(parent), model_(model), main_(main) {
    setObjectName("CLotwiseDlg");
    // Which protected set-up each writer was given goes into InformationForSN.dat, in a folder the
    // user picks.
    if (!model_.runNote)
        model_.runNote = [this](const std::string& text) {
            const std::lock_guard<std::mutex> hold(noteLock_);
            note_ = text;
        };
    if (main_ && !model_.protectedSetUpSent)
        model_.protectedSetUpSent = [this](const std::string& times, const std::string& name) {
            main_->WriteProtectedSetUp(times, name);
        };
    auto tr = [this](const char* text) { return Q(model_.app.TranslateText(text)); };
    // The voice pseudo-IC's setting is saved where the user chooses.
    if (!model_.chooseSaveFile)
        model_.chooseSaveFile = [this]() -> std::string {
            QFileDialog dlg(this, Q(model_.app.TranslateText("Save Operation File")), QString(), "Operation File(*.spc)");
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix("spc");
            dlg.setOption(QFileDialog::DontUseNativeDialog);
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
            return dlg.selectedFiles().first().toStdString();
        };
    setWindowTitle(tr("Smart Programming Setting"));
    const bool host = model_.templateId == kTemplateHost;
    auto* layout = new QVBoxLayout(this);
    auto* icRow = new QHBoxLayout;
    icRow->addWidget(new QLabel(tr("IC"), this));
    ic_ = Keep(1006, new QLineEdit(Q(model_.icName), this));
    ic_->setReadOnly(true);
    icRow->addWidget(ic_);
    layout->addLayout(icRow);

    auto* middle = new QHBoxLayout;
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(tr("Available Operations"), this), 0, 0);
    lists->addWidget(new QLabel(tr("Selected Operations"), this), 0, 2);
    available_ = Keep(1027, new QListWidget(this));
    chosen_ = Keep(1031, new QListWidget(this));
    lists->addWidget(available_, 1, 0);
    lists->addWidget(chosen_, 1, 2);
    auto* buttons = new QVBoxLayout;
    auto* add = Keep(1028, new QPushButton("---->", this));
    auto* remove = Keep(1029, new QPushButton("<-----", this));
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    lists->addLayout(buttons, 1, 1);
    middle->addLayout(lists, 2);

    // The areas of the selected operation.
    auto* areas = new QGroupBox(tr("Area"), this);
    auto* ag = new QGridLayout(areas);
    const char* names[4] = {"Code", "Option", model_.emulatedData ? "Emulated" : "Data", "Voice"};
    for (int i = 0; i < 4; ++i) {
        areaBoxes_[size_t(i)] = Keep(kAreaBoxes[i], new QCheckBox(tr(names[i]), areas));
        auto* group = new QButtonGroup(areas);
        allRadios_[size_t(i)] = Keep(kAllRadios[i], new QRadioButton(tr("All"), areas));
        rangeRadios_[size_t(i)] = Keep(kRangeRadios[i], new QRadioButton(tr("Range"), areas));
        group->addButton(allRadios_[size_t(i)]);
        group->addButton(rangeRadios_[size_t(i)]);
        selects_[size_t(i)] = Keep(kSelects[i], new QPushButton(tr("Select..."), areas));
        selects_[size_t(i)]->setAutoDefault(false);
        ag->addWidget(areaBoxes_[size_t(i)], i, 0);
        ag->addWidget(allRadios_[size_t(i)], i, 1);
        ag->addWidget(rangeRadios_[size_t(i)], i, 2);
        ag->addWidget(selects_[size_t(i)], i, 3);
        connect(areaBoxes_[size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) {
            model_.OnAreaCheck(i, on);
            Sync();
        });
        connect(allRadios_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            model_.OnAreaMode(i, kModeAll);
            Sync();
        });
        // The confirmation it may ask opens once the click is over, so that it is drawn.
        connect(
            rangeRadios_[size_t(i)], &QRadioButton::clicked, this,
            [this, i] {
                model_.OnAreaMode(i, kModeRange);
                Sync();
            },
            Qt::QueuedConnection);
        connect(selects_[size_t(i)], &QPushButton::clicked, this, [this, i] {
            model_.OnSelectRanges(i);
            Sync();
        });
    }
    // The option area is taken whole only.
    rangeRadios_[1]->hide();
    selects_[1]->hide();
    auto* userData = Keep(1037, new QPushButton(tr("Setting"), areas));
    userData->setAutoDefault(false);
    ag->addWidget(userData, 4, 0);
    connect(userData, &QPushButton::clicked, this, [this] {
        CUserDataDlg data(model_.app, model_.userDataSettings, model_.UserDataIcInfo());
        data.debug = main_ && main_->debugSwitch();
        UserDataWindow window(model_.app, data, this);
        if (window.exec() == QDialog::Accepted) {
            model_.changed = true;
            model_.autoAllowed = false;
        }
        Sync();
    });
    middle->addWidget(areas, 1);
    layout->addLayout(middle);

    if (host) {
        auto* counterRow = new QHBoxLayout;
        counterBox_ = Keep(1517, new QCheckBox(tr("ProgrammingCounterSetting"), this));
        counter_ = Keep(1518, new QLineEdit(this));
        // Digits only, at most six.
        counter_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), counter_));
        counterRow->addWidget(counterBox_);
        counterRow->addWidget(counter_);
        layout->addLayout(counterRow);
        auto* box = new QDialogButtonBox(this);
        auto* ok = box->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName("ctl1");
        auto* cancel = box->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
        cancel->setObjectName("ctl2");
        layout->addWidget(box);
        connect(box, &QDialogButtonBox::accepted, this, &LotwiseWindow::accept);
        connect(box, &QDialogButtonBox::rejected, this, &LotwiseWindow::reject);
    } else {
        auto* checks = new QHBoxLayout;
        auto* plug = Keep(1038, new QCheckBox(tr("Plug and Burn"), this));
        auto* checkId = Keep(1039, new QCheckBox(tr("Check ID"), this));
        checks->addWidget(plug);
        checks->addWidget(checkId);
        checks->addStretch();
        layout->addLayout(checks);
        connect(plug, &QCheckBox::clicked, this, [this](bool on) {
            model_.plugAndBurn = on ? 1 : 0;
            model_.changed = true;
            model_.autoAllowed = false;
            Sync();
        });
        connect(checkId, &QCheckBox::clicked, this, [this](bool on) {
            model_.checkId = on ? 1 : 0;
            model_.changed = true;
            model_.autoAllowed = false;
            Sync();
        });
        if (model_.securityControls()) {
            auto* sec = new QGroupBox(tr("Security Programming"), this);
            auto* sg = new QGridLayout(sec);
            auto field = [&](int id, const char* label, int max, int row) {
                sg->addWidget(new QLabel(tr(label), sec), row, 0);
                auto* e = Keep(id, new QLineEdit(sec));
                e->setMaxLength(max);
                sg->addWidget(e, row, 1);
                return e;
            };
            auto* restrict = field(1463, "Restrict burn times:", 6, 0);
            restrict->setText(Q(model_.security.restrictText));
            field(1468, "Custom MCU Name:", 12, 1);
            auto* password = field(1464, "Password:", 6, 2);
            auto* confirm = field(1470, "Confirm:", 6, 3);
            auto* fileCode = field(1472, "FileCode:", 4, 4);
            password->setEchoMode(QLineEdit::Password);
            confirm->setEchoMode(QLineEdit::Password);
            tip_ = std::make_unique<CHoverTip>();
            tip_->Create(this);
            tip_->AddTool(password, Q(model_.app.TranslateText(LoadString(212))));
            tip_->AddTool(fileCode, Q(model_.app.TranslateText(LoadString(213))));
            passwordMark_ = Keep(1473, new QLabel(sec));
            confirmMark_ = Keep(1471, new QLabel(sec));
            sg->addWidget(passwordMark_, 2, 2);
            sg->addWidget(confirmMark_, 3, 2);
            layout->addWidget(sec);
            // The text takes effect when the field is left or Enter pressed, as a typed number is
            // only whole then.
            connect(restrict, &QLineEdit::editingFinished, this, [this, restrict] {
                const QString shown = Q(model_.OnRestrictTimesChanged(restrict->text().toStdString()));
                if (restrict->text() != shown) restrict->setText(shown);
            });
            connect(fileCode, &QLineEdit::textEdited, this, [this, fileCode](const QString& t) {
                const QString shown = Q(model_.OnFileCodeChanged(t.toStdString()));
                if (fileCode->text() != shown) fileCode->setText(shown);
            });
            auto passwords = [this, password, confirm] {
                model_.OnPasswordChanged(password->text().toStdString(), confirm->text().toStdString());
                Sync();
            };
            connect(password, &QLineEdit::textEdited, this, passwords);
            connect(confirm, &QLineEdit::textEdited, this, passwords);
            connect(qobject_cast<QLineEdit*>(controls_[1468]), &QLineEdit::textEdited, this,
                    [this](const QString& t) { model_.security.mcuName = t.toStdString(); });
        }
        status_ = Keep(1062, new QLabel(this));
        status_->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(status_);
        progress_ = Keep(1061, new QProgressBar(this));
        progress_->setRange(0, 100);
        progress_->setValue(0);
        layout->addWidget(progress_);
        time_ = Keep(1219, new QLabel(this));
        layout->addWidget(time_);
        // What the writer gives the next IC, read back after each run with user-specified data.
        auto* next = new QGroupBox(tr("Next User Specified Data"), this);
        next->setObjectName("nextUserData");
        auto* nextRow = new QHBoxLayout(next);
        const char* nextNames[3] = {"First", "Second", "Third"};
        for (size_t i = 0; i < nextValues_.size(); ++i) {
            nextRow->addWidget(new QLabel(tr(nextNames[i]), next));
            nextValues_[i] = new QLineEdit(next);
            nextValues_[i]->setObjectName(QStringLiteral("next%1").arg(nextNames[i]));
            nextValues_[i]->setReadOnly(true);
            nextRow->addWidget(nextValues_[i]);
        }
        layout->addWidget(next);
        auto* row = new QHBoxLayout;
        const std::pair<int, const char*> writerButtons[] = {{1059, "Load Config"}, {1060, "Save Config"},
                                                            {1195, "Reset All"},   {1198, "Reset"},
                                                            {1096, "Set Writer"},  {1013, "Auto"},
                                                            {1290, "Quit"}};
        for (const auto& [id, text] : writerButtons) {
            auto* b = Keep(id, new QPushButton(tr(text), this));
            b->setAutoDefault(false);
            row->addWidget(b);
        }
        layout->addLayout(row);
        connect(qobject_cast<QPushButton*>(controls_[1059]), &QPushButton::clicked, this, [this] {
            if (model_.changed &&
                HookedMessageBox(model_.app, model_.app.TranslateText(LoadString(45)),
                                 model_.app.TranslateText("Save Prompt"), plat::MB_YESNO) == plat::IDYES)
                model_.OnSaveConfig(false);
            QFileDialog dlg(this, Q(model_.app.TranslateText("Open Operation File")), QString(), "Operation File(*.spc)");
            dlg.setDefaultSuffix("spc");
            dlg.setFileMode(QFileDialog::ExistingFile);
            dlg.setOption(QFileDialog::DontUseNativeDialog);
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
                model_.LoadOperationFile(dlg.selectedFiles().first().toStdString(), false);
                model_.SelectOperation("");
            }
            Sync();
        });
        connect(qobject_cast<QPushButton*>(controls_[1060]), &QPushButton::clicked, this, [this] {
            model_.OnSaveConfig(true);
            Sync();
        });
        connect(qobject_cast<QPushButton*>(controls_[1195]), &QPushButton::clicked, this, [this] {
            model_.OnResetAll();
            Sync();
        });
        connect(qobject_cast<QPushButton*>(controls_[1198]), &QPushButton::clicked, this, [this] {
            if (main_) main_->ResetCounters();
        });
        connect(qobject_cast<QPushButton*>(controls_[1096]), &QPushButton::clicked, this, [this] { SetWriter(); });
        connect(qobject_cast<QPushButton*>(controls_[1013]), &QPushButton::clicked, this, [this] { Auto(); });
        connect(qobject_cast<QPushButton*>(controls_[1290]), &QPushButton::clicked, this, &LotwiseWindow::reject);
        poll_ = new QTimer(this);
        poll_->setInterval(50);
        connect(poll_, &QTimer::timeout, this, [this] {
            if (done_) {
                RunEnded();
            } else if (main_) {
                // The run's texts and progress as the main window hears them.
                const auto [range, position] = main_->progress();
                progress_->setRange(0, std::max(1, range));
                progress_->setValue(position);
                std::string note;
                {
                    const std::lock_guard<std::mutex> hold(noteLock_);
                    note = note_;
                }
                if (!note.empty()) status_->setText(Q(note));
                else if (!main_->messages().empty()) status_->setText(Q(main_->messages().back()));
            }
        });
        // Between runs the buttons follow the writer coming and going.
        if (main_) {
            auto* writerState = new QTimer(this);
            writerState->setInterval(500);
            connect(writerState, &QTimer::timeout, this, [this] {
                if (model_.runActive) return;
                model_.writerConnected = main_->writerInitialised();
                model_.writerBusy = main_->busy();
                controls_[1096]->setEnabled(model_.SetWriterEnabled());
                controls_[1013]->setEnabled(model_.AutoEnabled());
            });
            writerState->start();
        }
    }

    connect(add, &QPushButton::clicked, this, &LotwiseWindow::Add);
    connect(remove, &QPushButton::clicked, this, &LotwiseWindow::Remove);
    // A double-click acts once the click is over: a question it asks is then drawn.
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { Add(); }, Qt::QueuedConnection);
    connect(chosen_, &QListWidget::itemDoubleClicked, this, [this] { Remove(); }, Qt::QueuedConnection);
    connect(available_, &QListWidget::currentTextChanged, this, [this](const QString& t) { Select(t); });
    connect(chosen_, &QListWidget::currentTextChanged, this, [this](const QString& t) { Select(t); });

    // The model's questions and sub-dialogs open over this window.
    model_.confirmPartial = [this] { return PartialConfirmWindow(model_.app, this).exec() == QDialog::Accepted; };
    model_.runRangeSetting = [this](CRangeSettingDlg& r) {
        RangeSettingWindow w(r, this);
        return w.exec() == QDialog::Accepted;
    };
    model_.confirmLock = [this](const std::string& q) {
        return LockConfirmWindow(model_.app, q, this).exec() == QDialog::Accepted;
    };
}

LotwiseWindow::~LotwiseWindow() {
    if (worker_.joinable()) worker_.join();
    // A field losing the focus while the window goes reports nothing to it any more.
    for (auto& [id, w] : controls_) w->blockSignals(true);
    model_.confirmPartial = nullptr;
    model_.runRangeSetting = nullptr;
    model_.confirmLock = nullptr;
    model_.runNote = nullptr;
}

bool LotwiseWindow::Start() {
    if (model_.OnInitDialog() == 3) return false;
    model_.hasWindow = true;
    Sync();
    return true;
}

int LotwiseWindow::Run() {
    if (!Start()) return model_.result;
    model_.result = exec() == QDialog::Accepted ? 1 : 2;
    model_.hasWindow = false;
    return model_.result;
}

void LotwiseWindow::SyncAreas() {
    for (size_t i = 0; i < 4; ++i) {
        const CLotwiseDlg::AreaControl& c = model_.areaControls[i];
        areaBoxes_[i]->setEnabled(c.enabled && !model_.runActive);
        areaBoxes_[i]->setChecked(c.checked);
        allRadios_[i]->setEnabled(c.allEnabled && !model_.runActive);
        rangeRadios_[i]->setEnabled(c.rangeEnabled && !model_.runActive);
        if (i != 1) rangeRadios_[i]->setVisible(c.rangeShown);
        if (i != 1) selects_[i]->setVisible(c.rangeShown);
        selects_[i]->setEnabled(c.selectEnabled && !model_.runActive);
        // Neither radio is set while the area is not chosen.
        auto* group = allRadios_[i]->group();
        group->setExclusive(false);
        allRadios_[i]->setChecked(c.mode == kModeAll);
        rangeRadios_[i]->setChecked(c.mode == kModeRange);
        group->setExclusive(true);
    }
}

void LotwiseWindow::Sync() {
    if (syncing_) return;
    syncing_ = true;
    // A list is filled again only when its operations changed: a click in it must find the items
    // it pressed.
    auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
        bool same = list->count() == int(names.size());
        for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == Q(names[size_t(i)]);
        if (same) return;
        const QString current = list->currentItem() ? list->currentItem()->text() : QString();
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& n : names) list->addItem(Q(n));
        const auto found = list->findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) list->setCurrentItem(found.front());
    };
    fill(available_, model_.available());
    fill(chosen_, model_.chosen());
    SyncAreas();
    const bool idle = !model_.runActive;
    for (int id : {1027, 1031, 1028, 1029}) controls_[id]->setEnabled(idle);
    controls_[1037]->setEnabled(model_.UserDataSettingEnabled());
    if (counterBox_) {
        const bool counter = model_.selected == model_.names.Name(kCounter);
        counterBox_->setChecked(counter);
        counterBox_->setEnabled(counter);
        counter_->setEnabled(counter);
        counter_->setText(QString::number(model_.programmingCounter));
    }
    if (status_) {
        const programming::IcInfoRecord* ic = model_.ic();
        auto* plug = qobject_cast<QCheckBox*>(controls_[1038]);
        auto* checkId = qobject_cast<QCheckBox*>(controls_[1039]);
        plug->setChecked(model_.plugAndBurn != 0);
        plug->setEnabled(idle && ic && !ic->alternateData);
        checkId->setChecked(model_.checkId != 0);
        checkId->setEnabled(idle && ic && ic->kind == 1 && !ic->alternateData);
        for (int id : {1059, 1060, 1195, 1198, 1290}) controls_[id]->setEnabled(idle);
        controls_[1096]->setEnabled(model_.SetWriterEnabled());
        controls_[1013]->setEnabled(model_.AutoEnabled());
        status_->setText(Q(model_.statusText));
        time_->setText(Q(model_.operationTime));
        for (size_t i = 0; i < nextValues_.size(); ++i) nextValues_[i]->setText(Q(model_.nextValueTexts[i]));
        nextValues_[0]->parentWidget()->setVisible(model_.userData != 0);
        time_->setVisible(!model_.securityControls());
        if (model_.securityControls()) {
            for (int id : {1463, 1468, 1464, 1470, 1472}) controls_[id]->setEnabled(idle);
            passwordMark_->setPixmap(Mark(model_.security.passwordOk));
            confirmMark_->setPixmap(Mark(model_.security.confirmOk));
        }
    }
    syncing_ = false;
}

void LotwiseWindow::KeepCounter() {
    if (counterBox_ && counterBox_->isChecked() && model_.selected == model_.names.Name(kCounter))
        model_.programmingCounter = counter_->text().toUInt();
}

void LotwiseWindow::Select(const QString& name) {
    if (name.isEmpty() || syncing_) return;
    KeepCounter();
    model_.SelectOperation(name.toStdString());
    Sync();
}

void LotwiseWindow::Add() {
    if (!available_->currentItem() || model_.runActive) return;
    KeepCounter();
    if (model_.AddOperation(available_->currentItem()->text().toStdString())) {
        model_.SelectOperation(model_.selected);
        Sync();
    }
}

void LotwiseWindow::Remove() {
    if (!chosen_->currentItem() || model_.runActive) return;
    KeepCounter();
    const std::string name = chosen_->currentItem()->text().toStdString();
    if (model_.RemoveOperation(name)) {
        model_.SelectOperation(model_.selected == name ? std::string() : model_.selected);
        Sync();
    }
}

void LotwiseWindow::StartRun(std::function<int()> run, std::function<void(int, double)> finish) {
    if (worker_.joinable()) worker_.join();
    model_.runActive = true;
    if (main_) {
        main_->SetBusy(true);
        main_->StopPolls();
        main_->ShowBusy(true);
    }
    done_ = false;
    finish_ = std::move(finish);
    started_ = std::chrono::steady_clock::now();
    Sync();
    worker_ = std::thread([this, run = std::move(run)] {
        result_ = run();
        done_ = true;
    });
    poll_->start();
}

void LotwiseWindow::RunEnded() {
    poll_->stop();
    if (worker_.joinable()) worker_.join();
    {
        const std::lock_guard<std::mutex> hold(noteLock_);
        note_.clear();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (finish_) finish_(result_, seconds);
    model_.runActive = false;
    if (main_) {
        main_->SetBusy(false);
        main_->ShowBusy(false);
        main_->StartPolls();
        if (!main_->messages().empty()) model_.statusText = main_->messages().back();
    }
    progress_->setValue(0);
    Sync();
}

bool LotwiseWindow::SetWriter() {
    if (model_.runActive || (main_ && main_->busy())) return false;
    const bool ok = model_.PrepareSend();
    if (ok) {
        // The run starts with nothing selected in the lists.
        const QSignalBlocker a(available_), c(chosen_);
        available_->setCurrentItem(nullptr);
        chosen_->setCurrentItem(nullptr);
    }
    Sync();
    if (!ok) return false;
    StartRun([this] { return model_.RunSend(); }, [this](int r, double s) { model_.FinishSend(r, s); });
    return true;
}

bool LotwiseWindow::Auto() {
    if (model_.runActive || (main_ && main_->busy()) || !model_.PrepareAuto()) return false;
    StartRun([this] { return model_.RunAuto(); }, [this](int r, double s) { model_.FinishAuto(r, s); });
    return true;
}

void LotwiseWindow::accept() {
    if (counterBox_) model_.OnOk(counterBox_->isChecked(), counter_->text().toStdString());
    QDialog::accept();
}

void LotwiseWindow::reject() {
    if (!model_.CanLeave()) return;
    model_.result = 2;
    QDialog::reject();
}

void LotwiseWindow::closeEvent(QCloseEvent* e) {
    if (!model_.CanLeave()) {
        e->ignore();
        return;
    }
    model_.result = 2;
    e->accept();
}

}  // namespace burnstation
