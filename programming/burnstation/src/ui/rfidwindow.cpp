/*
 * Runs the RFID panel: buttons, menu commands and status messages act on one model, and Sync
 * rewrites the window from it. The value of the shown option is edited in a control that
 * ShowValueControl makes to fit that option, and TakeValue copies it to the model before an action
 * that may use it. syncing_ marks changes made by Sync itself, while typing_ marks user input the
 * model does not have yet. Writer runs go to a second thread through a callback that the
 * constructor installs and the destructor removes.
 */
#include "burnstation/rfidwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


#include "burnstation/app.h"
#include "burnstation/mainmenu.h"
#include "burnstation/settingswindows.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The model belongs to the caller and must outlive the window, because the destructor still writes
// to it.
RfidWindow::RfidWindow(CRfidDlg& model, CProgrammerApp& app, QWidget* parent)
    : SubPanelWindow(app, model.host(), parent), model_(model) {
    setObjectName(QStringLiteral("CRfidDlg"));
    auto tr = [&](const char* text) { return Q(app.TranslateText(text)); };
    auto add = [this](int id, auto* w) { return Add(id, w); };
    auto* outer = new QVBoxLayout(this);
    BuildFileMenu(tr, true, app.hasPTimer);
    outer->setMenuBar(menuBar_);

    auto* body = new QHBoxLayout;
    outer->addLayout(body);
    auto* left = new QVBoxLayout;
    body->addLayout(left);
    auto* icBox = new QGroupBox(tr("RFID IC"), this);
    auto* il = new QVBoxLayout(icBox);
    auto* ic = add(CRfidDlg::kCtlIc, new QComboBox(icBox));
    il->addWidget(ic);
    left->addWidget(icBox);
    auto* optionsBox = new QGroupBox(tr("Options"), this);
    auto* ol = new QVBoxLayout(optionsBox);
    auto* options = add(CRfidDlg::kCtlOptions, new QListWidget(optionsBox));
    ol->addWidget(options);
    auto* fixed = add(CRfidDlg::kCtlFixed, new QLabel(optionsBox));
    ol->addWidget(fixed);
    left->addWidget(optionsBox);

    auto* middle = new QVBoxLayout;
    body->addLayout(middle);
    auto* setting = new QGroupBox(tr("Setting"), this);
    // Kept because ShowValueControl later puts the value control into this box's grid, in row 2
    // under the two rows filled here.
    setting_ = setting;
    auto* sl = new QGridLayout(setting);
    sl->addWidget(add(CRfidDlg::kCtlKey, new QLabel(setting)), 0, 0, 1, 2);
    sl->addWidget(add(CRfidDlg::kCtlBits, new QLabel(setting)), 1, 0);
    sl->addWidget(add(CRfidDlg::kCtlUnit, new QLabel(setting)), 1, 1);
    middle->addWidget(setting);
    auto* count = new QGroupBox(tr("Product ID"), this);
    auto* cl = new QVBoxLayout(count);
    auto* counts = new QButtonGroup(count);
    const std::pair<int, const char*> modes[] = {
        {CRfidDlg::kCtlNoCount, "No Count"}, {CRfidDlg::kCtlCountDown, "Count Down"}, {CRfidDlg::kCtlCountUp, "Count Up"}};
    for (const auto& [id, text] : modes) {
        auto* r = add(id, new QRadioButton(tr(text), count));
        counts->addButton(r, id);
        cl->addWidget(r);
    }
    middle->addWidget(count);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    auto* process = new QGroupBox(tr("Process"), this);
    auto* pl = new QGridLayout(process);
    const std::pair<int, const char*> boxes[] = {
        {CRfidDlg::kCtlBlankBox, "Blank Check"}, {CRfidDlg::kCtlProgramBox, "Program"}, {CRfidDlg::kCtlVerifyBox, "Verify"}};
    // Check boxes fill column 0 and the buttons below fill column 1, both from row 0, so each box
    // stands beside the button of the same step. Read comes last and has no box.
    int row = 0;
    for (const auto& [id, text] : boxes) pl->addWidget(add(id, new QCheckBox(tr(text), process)), row++, 0);
    const std::pair<int, const char*> buttons[] = {{CRfidDlg::kCtlBlankCheck, "Blank Check"},
                                                   {CRfidDlg::kCtlProgram, "Program"},
                                                   {CRfidDlg::kCtlVerify, "Verify"},
                                                   {CRfidDlg::kCtlRead, "Read"}};
    row = 0;
    for (const auto& [id, text] : buttons) {
        auto* b = add(id, new QPushButton(tr(text), process));
        pl->addWidget(b, row++, 1);
        // Before C++20 a structured binding cannot be captured by a lambda, so the id is copied
        // into a plain variable first.
        const int control = id;
        connect(b, &QPushButton::clicked, this, [this, control] {
            // The operation must see the value as it stands in the control now; Sync afterwards
            // shows what the run did to the status and the counters.
            TakeValue();
            model_.RunOperation(control);
            Sync();
        });
    }
    right->addWidget(process);
    auto* smart = new QGroupBox(tr("Smart Programming"), this);
    auto* ml = new QVBoxLayout(smart);
    auto* autoButton = add(CRfidDlg::kCtlAuto, new QPushButton(tr("Auto"), smart));
    ml->addWidget(autoButton);
    right->addWidget(smart);
    auto* counter = new QGroupBox(tr("Counter"), this);
    auto* kl = new QGridLayout(counter);
    const std::pair<int, const char*> counters[] = {{kControlOk, "Success"}, {kControlFail, "Fail"}, {kControlTotal, "Total"}};
    row = 0;
    for (const auto& [id, text] : counters) {
        kl->addWidget(new QLabel(tr(text), counter), row, 0);
        auto* e = add(id, new QLineEdit(counter));
        e->setReadOnly(true);
        kl->addWidget(e, row++, 1);
    }
    auto* reset = add(CRfidDlg::kCtlReset, new QPushButton(tr("Reset"), counter));
    kl->addWidget(reset, row, 0, 1, 2);
    right->addWidget(counter);
    auto* exit = add(2, new QPushButton(tr("Exit"), this));
    right->addWidget(exit);
    right->addStretch();
    outer->addWidget(add(CRfidDlg::kCtlStatus, new QLabel(this)));


    connect(ic, qOverload<int>(&QComboBox::activated), this, [this, ic](int) {
        // The control still holds the value of the old IC's option, so it is stored before the
        // switch changes what is shown.
        TakeValue();
        model_.SwitchIc(ic->currentText().toStdString());
        Sync();
    });
    connect(options, &QListWidget::currentRowChanged, this, [this](int row) {
        // Sync clears and refills this list, which raises the signal as well, and an emptied list
        // reports row -1. Neither is a choice by the user.
        if (syncing_ || row < 0) return;
        // Must come before ShowOption, or the text would be taken for the newly chosen option
        // instead of the one it was typed for.
        TakeValue();
        model_.ShowOption(row);
        Sync();
    });
    connect(counts, &QButtonGroup::idClicked, this, [this](int id) {
        // The mode is the id's distance from kCtlNoCount, 0 for No Count. Sync adds the same base
        // to find the button again, so the two sums must be changed together.
        model_.countMode = id - CRfidDlg::kCtlNoCount;
        Sync();
    });
    for (const auto& [id, text] : boxes) {
        auto* b = static_cast<QCheckBox*>(controls_[id]);
        const int control = id;
        // toggled also fires when Sync sets the box, hence the test of syncing_. The three flags
        // are plain settings, and nothing else in the window has to be redrawn for them.
        connect(b, &QCheckBox::toggled, this, [this, control](bool on) {
            if (syncing_) return;
            (control == CRfidDlg::kCtlBlankBox ? model_.blankCheck : control == CRfidDlg::kCtlProgramBox ? model_.program
                                                                                                     : model_.verify) = on;
        });
    }
    connect(autoButton, &QPushButton::clicked, this, [this] { model_.OnAuto(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.OnReset();
        Sync();
    });
    // Goes through the menu command, so the button checks the value and asks about saving just as
    // the menu does.
    connect(exit, &QPushButton::clicked, this, [this] { OnCommand(kCmdExit); });

    model_.askSavePath = [this] { return AskSavePath(QStringLiteral("RFID Option Files (*.rop)")); };

    // A writer run goes beside this thread, which meanwhile shows the sequencer's messages; the
    // window takes no input until the run ends.
    model_.runOnWriter = [this](const std::function<int()>& call) {
        // RunBesideWindow returns only when the call has ended, so the busy state covers the whole
        // run and the referenced call stays valid for the worker thread.
        host_.SetBusy(true);
        const int result = RunBesideWindow(this, call);
        host_.SetBusy(false);
        return result;
    };
    // The sequencer's status messages reach this window while it runs.
    TakeMessages("RfidWindow", "RFID", [this](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        // Other messages are answered with 0 and change nothing here.
        if (m.message != plat::WM_COPYDATA || m.dwData() != kMsgStatus) return 0;
        // The plain form carries a text still to be translated, the other one a text ready to
        // show. A status message of another kind leaves the text alone but still refreshes the
        // window, counters included.
        if (m.wParam == kStatusPlain || m.wParam == kStatusTranslated)
            model_.status = m.wParam == kStatusPlain ? app_.TranslateText(std::string(m.data)) : std::string(m.data);
        Sync();
        return 0;
    });
    Sync();
}

// Both callbacks hold a pointer to this window while the model lives on, so they are emptied here;
// a later call through them would reach a destroyed object.
RfidWindow::~RfidWindow() {
    ReleaseMessages();
    model_.askSavePath = nullptr;
    model_.runOnWriter = nullptr;
}

// Stores the value by the type of the control at hand: a line edit's text in typed, a list's row
// in chosen. A list without a current row gives -1, which becomes 0. With no control only the flag
// is cleared. Clearing typing_ states that the model now has the latest input.
void RfidWindow::TakeValue() {
    typing_ = false;
    if (auto* e = qobject_cast<QLineEdit*>(value_)) model_.typed = e->text().toStdString();
    else if (auto* l = qobject_cast<QListWidget*>(value_)) model_.chosen = std::max(0, l->currentRow());
}

// Makes the value control fit the shown option: a line edit for kind 1, a list for kind 0, none
// without an option. A control of the right type is reused, so focus and cursor survive a refresh.
// It must run while syncing_ is true, as in Sync, because refilling the list raises the signal
// that marks user input.
void RfidWindow::ShowValueControl() {
    const RfidOptionDef* o = model_.ShownOption();
    auto* layout = static_cast<QGridLayout*>(setting_->layout());
    const bool wantEdit = o && o->kind == 1, wantList = o && o->kind == 0;
    // qobject_cast gives null for a null pointer, so a control that does not exist yet also meets
    // these tests; deleting null then does nothing.
    if ((wantEdit && !qobject_cast<QLineEdit*>(value_)) || (wantList && !qobject_cast<QListWidget*>(value_)) ||
        (!o && value_)) {
        // Deleting a widget also takes it out of its layout, which frees the cell for the next
        // control.
        delete value_;
        value_ = nullptr;
    }
    if (!o) return;
    if (!value_) {
        value_ = wantEdit ? static_cast<QWidget*>(new QLineEdit(setting_)) : new QListWidget(setting_);
        value_->setObjectName(QStringLiteral("value"));
        // textEdited comes only from the user, not from setText, so it needs no test of syncing_.
        // The list's signal below comes from both and does.
        if (auto* e = qobject_cast<QLineEdit*>(value_))
            connect(e, &QLineEdit::textEdited, this, [this] { typing_ = true; });
        // A choice picked is the user's too, not only what the list shows.
        else if (auto* l = qobject_cast<QListWidget*>(value_))
            connect(l, &QListWidget::currentRowChanged, this, [this] {
                if (!syncing_) typing_ = true;
            });
        QFont font(QStringLiteral("Verdana"));
        font.setPixelSize(16);
        value_->setFont(font);
        layout->addWidget(value_, 2, 0, 1, 2);
    }
    if (auto* e = qobject_cast<QLineEdit*>(value_)) {
        // Unchanged text is left alone, so that the cursor stays where the user put it.
        if (e->text() != Q(model_.typed)) e->setText(Q(model_.typed));
    } else if (auto* l = qobject_cast<QListWidget*>(value_)) {
        l->clear();
        for (const auto& [v, text] : o->choices) l->addItem(Q(text));
        l->setCurrentRow(model_.chosen);
    }
}

// Rewrites the window from the model. It can run in the middle of typing, for instance on a status
// message, and would then put the model's older value over the user's without the step below.
void RfidWindow::Sync() {
    // A value being typed or picked stays whatever shows the window again meanwhile (the writer's
    // messages, the count mode, the counters).
    if (typing_) TakeValue();
    syncing_ = true;
    setWindowTitle(Q(model_.title));
    auto* ic = static_cast<QComboBox*>(Control(CRfidDlg::kCtlIc));
    // The names are filled in afresh each time, since opening a file or switching the IC may
    // change them, and the current one is then picked by its text.
    ic->clear();
    for (const std::string& n : model_.IcNames()) ic->addItem(Q(n));
    ic->setCurrentText(Q(model_.current));
    auto* options = static_cast<QListWidget*>(Control(CRfidDlg::kCtlOptions));
    options->clear();
    for (const std::string& k : model_.EditableKeys()) options->addItem(Q(k));
    options->setCurrentRow(model_.option);
    static_cast<QLabel*>(Control(CRfidDlg::kCtlFixed))->setText(Q(model_.FixedText()));
    // Null when no option is shown; the labels then become empty and ShowValueControl removes the
    // value control. For kind 1 the width replaces "%d" in the translated text, so a width of 32
    // reads "Bits: 32" when untranslated.
    const RfidOptionDef* o = model_.ShownOption();
    static_cast<QLabel*>(Control(CRfidDlg::kCtlKey))->setText(o ? Q(o->key) : QString());
    static_cast<QLabel*>(Control(CRfidDlg::kCtlBits))
        ->setText(o && o->kind == 1 ? Q(app_.TranslateText("Bits: %d")).replace(QStringLiteral("%d"), QString::number(o->width))
                                    : QString());
    static_cast<QLabel*>(Control(CRfidDlg::kCtlUnit))->setText(o && o->kind == 1 ? QStringLiteral("H") : QString());
    ShowValueControl();
    static_cast<QLabel*>(Control(CRfidDlg::kCtlStatus))->setText(Q(model_.status));
    // Checking one button of the exclusive group clears the other two, so only the one for the
    // current mode is set.
    static_cast<QRadioButton*>(Control(CRfidDlg::kCtlNoCount + model_.countMode))->setChecked(true);
    Control(CRfidDlg::kCtlAuto)->setEnabled(model_.autoEnabled());
    static_cast<QCheckBox*>(Control(CRfidDlg::kCtlBlankBox))->setChecked(model_.blankCheck);
    static_cast<QCheckBox*>(Control(CRfidDlg::kCtlProgramBox))->setChecked(model_.program);
    static_cast<QCheckBox*>(Control(CRfidDlg::kCtlVerifyBox))->setChecked(model_.verify);
    static_cast<QLineEdit*>(Control(kControlOk))->setText(QString::number(app_.okCount));
    static_cast<QLineEdit*>(Control(kControlFail))->setText(QString::number(app_.failCount));
    static_cast<QLineEdit*>(Control(kControlTotal))->setText(QString::number(app_.total));
    syncing_ = false;
}

// Ends the dialog as accepted once a command has set closing. The leaving modes differ here: a
// hand-over to another panel ends as accepted, while Exit ends as rejected.
void RfidWindow::CloseIfHandedOver() {
    if (model_.closing) accept();
}

// Carries out a menu command. The value on screen is stored first, because checking and saving
// work on the model. An unknown id, or a command broken off in a file or chip dialog, changes
// nothing more and just refreshes the window.
void RfidWindow::OnCommand(int id) {
    TakeValue();
    auto choose = [this] { return host_.ChooseProgrammingFile(); };
    switch (id) {
    case kCmdRfid: model_.NewSetting(); break;
    case kCmdPTimer:
        // The value is checked first, and the question about saving comes only if it passes. If
        // either step returns false, the window stays open and no hand-over is set.
        if (model_.CheckShownValue() && model_.AskToSave()) {
            model_.handMode = CRfidDlg::kModePTimer;
            model_.closing = true;
        }
        break;
    case kCmdOpen:
    case kCmdOpenAndDownload:
        // An empty path means that nothing was chosen, so the model is not touched. Both open
        // commands share this path and differ only in the flag for downloading afterwards.
        if (const std::string path = choose(); !path.empty()) model_.Open(path, id == kCmdOpenAndDownload);
        break;
    case kCmdSelectIc:
        if (const std::string chip = host_.ChooseChip(); !chip.empty()) model_.SelectIc(chip);
        break;
    case kCmdDownload: model_.Download(); break;
    case kCmdUpload: model_.Upload(); break;
    case kCmdSave:
        // Save writes straight to the current file only if that is an option file. With no file,
        // or with one such as data.bin current, it asks for a name, so options do not overwrite a
        // file of another type.
        if (app_.currentFile.empty() || !plat::IEquals(plat::ExtensionOf(app_.currentFile), ".rop")) model_.SaveAs();
        else model_.Save(app_.currentFile);
        break;
    case kCmdSaveAs: model_.SaveAs(); break;
    case kCmdExit:
        if (model_.CheckShownValue() && model_.AskToSave()) {
            model_.handMode = CRfidDlg::kModeNothing;
            model_.closing = model_.exitProgrammer = true;
            // Calls the base class and returns at once. Going on to CloseIfHandedOver would find
            // closing set and end the dialog as accepted.
            QDialog::reject();
            return;
        }
        break;
    default: break;
    }
    Sync();
    CloseIfHandedOver();
}

}  // namespace burnstation
