/*
 * Builds the dialogs for internal functions, IC timing, IC voltages, the checksum of a locked IC
 * and the connection method, with the helpers they share. A dialog fills its widgets from a model
 * passed by reference and hands choices or raw texts back; the model decides what is accepted, and
 * an accept override asks it before closing. RunBesideWindow serves long calls: it keeps events
 * flowing on the window's thread while a second thread works. Qt frees the widgets with their
 * dialog, but models, application and settings belong to the caller and must outlive it.
 */
#include "burnstation/settingswindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/msgbox.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Names a control after its id, 1 becoming "ctl1", and returns it with its own type, so that
// making, naming and storing fit in one expression. ConnectMethodWindow finds its OK button by
// such a name.
template <class W>
W* Named(int id, W* w) {
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
    return w;
}

// accept and reject are virtual, so a dialog that overrides accept gets the call although the
// connection names QDialog. That is how the timing, voltage and connection dialogs check their
// input before closing.
QDialogButtonBox* OkCancel(QDialog* d, const CProgrammerApp& app) {
    auto* box = new QDialogButtonBox(d);
    Named(1, box->addButton(Q(app.TranslateText("OK")), QDialogButtonBox::AcceptRole));
    Named(2, box->addButton(Q(app.TranslateText("Cancel")), QDialogButtonBox::RejectRole));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// The package or connector drawn as its outline with the pins its name counts.
class PackagePicture : public QWidget {
public:
    explicit PackagePicture(QWidget* parent) : QWidget(parent) { setMinimumSize(180, 150); }
    // link decides both the hand cursor and whether a click is passed on; without it the picture
    // is only looked at.
    void Show(const std::string& name, bool link) {
        name_ = name;
        link_ = link;
        setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const bool icp = name_.rfind("ICP", 0) == 0;
        // A name starting with "ICP" gets six pins. Otherwise the number at the start of the name
        // counts: "28SOP" gives 28, and a name without a leading number gives 0, which is raised
        // to 2.
        const int pins = icp ? 6 : std::max(2, std::atoi(name_.c_str()));
        // The connector has all its pins on the left. A package shares them between two sides,
        // rounded up, so 7 pins give 4 on each.
        const int perSide = icp ? pins : (pins + 1) / 2;
        const QRect body(40, 25, width() - 80, height() - 60);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(icp ? 0x30 : 0x40, icp ? 0x60 : 0x40, icp ? 0x30 : 0x40));
        p.drawRect(body);
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        // The distance between pins, at least one pixel. At the least widget height of 150 the
        // body is 90 high; 28 pins give 14 a side, a step of 90 / 14 = 6, and pins 3 pixels high
        // that start 1 pixel into their step.
        const int step = std::max(1, body.height() / std::max(perSide, 1));
        for (int i = 0; i < std::min(perSide, 32); ++i) {
            const int y = body.top() + i * step + step / 4;
            p.drawRect(body.left() - 12, y, 12, std::max(2, step / 2));
            if (!icp) p.drawRect(body.right(), y, 12, std::max(2, step / 2));
        }
        p.setPen(link_ ? Qt::blue : Qt::black);
        p.drawText(QRect(0, height() - 30, width(), 26), Qt::AlignCenter, Q(name_));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The handler is set from outside and may be empty, and calling an empty std::function
        // throws, so it is tested too.
        if (e->button() == Qt::LeftButton && link_ && clicked) clicked();
    }

private:
    std::string name_;
    bool link_ = false;
};

}  // namespace

// Runs the call on a second thread and handles this thread's events until it ends, so the window
// repaints and receives messages meanwhile. The window is disabled first, so the user cannot start
// a second run from it. The call runs off the window's thread and must not touch widgets directly.
int RunBesideWindow(QWidget* window, const std::function<int()>& call) {
    window->setEnabled(false);
    std::atomic<bool> done{false};
    int result = 0;
    std::thread worker([&] {
        // The result is written before the flag is raised, so once the loop sees done the result
        // is complete.
        result = call();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done only ends the loop. The thread still has to finish before result and done, which it
    // uses by reference, go out of scope.
    worker.join();
    window->setEnabled(true);
    return result;
}

// ---- Internal Functions ----

void CHexValueEdit::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    const bool paste = e->matches(QKeySequence::Paste);
    const bool backspace = e->key() == Qt::Key_Backspace;
    // Keys that type nothing (moves, selection) pass; a typed one only as the rule lets it.
    if (!backspace && !paste && (typed.isEmpty() || !typed.at(0).isPrint())) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The rule takes character codes, so the two editing keys get their control codes: 8 for
    // backspace and 22 for paste (Ctrl+V). Any other key passes its first typed character. The
    // length handed over is the one before the key takes effect.
    const char32_t ch = backspace ? 8 : paste ? 22 : typed.at(0).unicode();
    if (HexValueAccepts(int(text().size()), maxChars_, hexOnly_, ch)) QLineEdit::keyPressEvent(e);
}

// The model is read once here to set the buttons. Later choices go through Click, which writes the
// model's answer back to them, so the model has to outlive the dialog.
InternalFunctionsWindow::InternalFunctionsWindow(CInternalFunctionsDlg& model, CProgrammerApp& app, QWidget* parent)
    : QDialog(parent), model_(model), app_(app) {
    setObjectName(QStringLiteral("CInternalFunctionsDlg"));
    setWindowTitle(Q(app.TranslateText("Internal Functions")));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    using D = CInternalFunctionsDlg;
    for (size_t g = 0; g < D::kGroups.size(); ++g) {
        const D::GroupInfo& info = D::kGroups[g];
        // A box's caption shows "&&" as one ampersand.
        auto* box = new QGroupBox(Q(app.TranslateText(info.caption)), this);
        auto* row = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        // k is both the place in the pair and the value the model stores: 0 checks the first
        // button, 1 the second. A negative value checks neither.
        for (int k = 0; k < 2; ++k) {
            const int id = k ? info.second : info.first;
            auto* r = Named(id, new QRadioButton(Q(app.TranslateText(k ? info.secondText : info.firstText)), box));
            group->addButton(r, id);
            row->addWidget(r);
            r->setChecked(model.values[g] == k);
            r->setEnabled(model.Enabled(id));
            buttons_[id] = r;
        }
        // idClicked comes only from the user, so the checks that Click sets do not call it again.
        connect(group, &QButtonGroup::idClicked, this, [this](int id) { Click(id); });
        // Three boxes in a row: group 4 stands in row 1, column 1.
        grid->addWidget(box, int(g / 3), int(g % 3));
    }
    // The service switch and its code, and the actions.
    auto* service = new QGroupBox(this);
    auto* sl = new QHBoxLayout(service);
    auto* z500 = Named(D::kCtlZ500, new QCheckBox(QStringLiteral("Z500"), service));
    z500->setChecked(model.z500);
    buttons_[D::kCtlZ500] = z500;
    access_ = Named(D::kCtlAccessCode, new QLineEdit(service));
    access_->setMaxLength(6);
    // The masked form shows "?" for each character.
    access_->setStyleSheet(QStringLiteral("lineedit-password-character: 63"));
    sl->addWidget(access_);
    sl->addWidget(z500);
    // Masking begins when the model asks for it and then holds as long as more than one character
    // is left. With one or none left only the model's answer counts, so the field can become
    // readable again.
    connect(access_, &QLineEdit::textEdited, this, [this](const QString& t) {
        access_->setEchoMode(model_.MasksAccessText(t.toStdString()) || (t.size() > 1 && access_->echoMode() == QLineEdit::Password)
                                 ? QLineEdit::Password
                                 : QLineEdit::Normal);
    });
    connect(z500, &QCheckBox::clicked, this, [this, z500](bool on) {
        // The box is already checked when this runs. The model judges the code, and its answer
        // sets the check, so a refused code takes it off again. Switching off needs no code.
        if (on) z500->setChecked(model_.OnZ500(access_->text().toStdString()));
        else model_.z500 = false;
    });
    grid->addWidget(service, 5, 0);
    struct ActionButton {
        int id;
        const char* group;
        const char* text;
        D::Action action;
    };
    const ActionButton actions[] = {
        {D::kCtlExamine, "Examine PROGSPEC.INI", "Examine", D::kExamine},
        {D::kCtlStartUp, "Command Mode", "Start up", D::kStartUp},
        {D::kCtlModifyParams, "Modify Parameters of IC", "Modify", D::kModifyParams},
        {D::kCtlModifyVoltage, "Modify VDD/VPP", "Modify", D::kModifyVoltage},
    };
    auto* actionsBox = new QWidget(this);
    auto* al = new QHBoxLayout(actionsBox);
    for (const ActionButton& a : actions) {
        auto* box = new QGroupBox(Q(app.TranslateText(a.group)), actionsBox);
        auto* l = new QHBoxLayout(box);
        auto* b = Named(a.id, new QPushButton(Q(app.TranslateText(a.text)), box));
        l->addWidget(b);
        al->addWidget(box);
        buttons_[a.id] = b;
        b->setEnabled(model.Enabled(a.id));
        // Copied because the array and the loop variable are gone by the time the button is
        // clicked.
        const D::Action act = a.action;
        connect(b, &QPushButton::clicked, this, [this, act] {
            // The choice is only recorded and the dialog closed; carrying it out is left to the
            // code that reads the action from the model.
            model_.SetAction(act);
            accept();
        });
    }
    auto* dsp = new QGroupBox(Q(app.TranslateText("Import DSP Hex File")), actionsBox);
    auto* dl = new QHBoxLayout(dsp);
    auto* import = Named(D::kCtlImport, new QPushButton(Q(app.TranslateText("Import")), dsp));
    auto* saveBin = Named(D::kCtlSaveBin, new QPushButton(Q(app.TranslateText("SaveAs .BIN")), dsp));
    dl->addWidget(import);
    dl->addWidget(saveBin);
    al->addWidget(dsp);
    buttons_[D::kCtlImport] = import;
    buttons_[D::kCtlSaveBin] = saveBin;
    import->setEnabled(model.Enabled(D::kCtlImport));
    saveBin->setEnabled(model.Enabled(D::kCtlSaveBin));
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, Q(app_.TranslateText("Open Hex File")), QString(),
                                                          QStringLiteral("DSP Hex File (*.hex)"), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        // A cancelled file dialog gives an empty path; no action is set and this dialog stays
        // open.
        if (path.isEmpty()) return;
        model_.SetAction(D::kImportDsp, path.toStdString());
        accept();
    });
    connect(saveBin, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, Q(app_.TranslateText("Save Hex as Bin File")), QString(),
                                                    QStringLiteral("Binary File (*.bin)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
        if (path.isEmpty()) return;
        // Adds the extension only where it is missing, whatever its case: "dump" becomes
        // "dump.bin", while "dump.BIN" stays.
        if (!path.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive)) path += QStringLiteral(".bin");
        model_.SetAction(D::kSaveBin, path.toStdString());
        accept();
    });
    outer->addWidget(actionsBox);
    outer->addWidget(OkCancel(this, app));
}

// Gives null for an id without a button, so callers must test the result.
QAbstractButton* InternalFunctionsWindow::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Qt has already moved the check when this is called, but the model may refuse the choice or
// change another group. So the buttons are set again from the model's values instead of trusting
// the click.
void InternalFunctionsWindow::Click(int id) {
    const int checked = model_.Choose(id);
    // A refused choice puts the check back; a guard may check a button of another group too.
    for (size_t g = 0; g < CInternalFunctionsDlg::kGroups.size(); ++g) {
        const auto& info = CInternalFunctionsDlg::kGroups[g];
        // A group without a value has no button to check, and a negative value must not be read as
        // the second button.
        if (model_.values[g] < 0) continue;
        if (QAbstractButton* b = Button(model_.values[g] == 0 ? info.first : info.second)) b->setChecked(true);
    }
    if (QAbstractButton* b = Button(checked)) {
        b->setChecked(true);
        // When the model settled on another button than the one clicked, the focus follows it.
        if (checked != id) b->setFocus();
    }
}

// ---- Modify IC Parameter ----

IcTimingWindow::IcTimingWindow(CIcTimingDlg& model, CProgrammerApp& app, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("CIcTimingDlg"));
    setWindowTitle(Q(app.TranslateText("Modify IC Parameter")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Named(1295, new QLabel(Q(app.TranslateText(model.MemoryKind())), this)), 0, 0, 1, 3);
    struct Row {
        int id;
        const char* label;
        bool unit;
    };
    // The order must match the indexes of the model's values, because accept sends the texts back
    // by the same index. The ids do not follow that order: 1294 comes before 1293. Rows with a
    // unit count steps of 50 microseconds, so 4 stands for 200.
    const Row rows[4] = {{1291, "WritePulse", true}, {1292, "WriteWaitCount", false}, {1294, "EraseWait", true},
                         {1293, "VoiceWriteWait", true}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(Q(app.TranslateText(rows[i].label)), this), i + 1, 0);
        auto* e = Named(rows[i].id, new QLineEdit(QString::number(model.values[size_t(i)]), this));
        edits_[size_t(i)] = e;
        grid->addWidget(e, i + 1, 1);
        if (rows[i].unit) grid->addWidget(new QLabel(QStringLiteral("X 50us"), this), i + 1, 2);
    }
    // A disabled field keeps the number shown at the start, and accept still sends it with the
    // others.
    edits_[CIcTimingDlg::kEraseWait]->setEnabled(model.eraseEnabled);
    edits_[CIcTimingDlg::kVoiceWriteWait]->setEnabled(model.voiceEnabled);
    grid->addWidget(OkCancel(this, app), 5, 0, 1, 3);
}

// Hands the four texts over unparsed, so reading and checking the numbers is the model's part. If
// it refuses, the dialog stays open with the input in place.
void IcTimingWindow::accept() {
    std::array<std::string, 4> texts;
    for (size_t i = 0; i < 4; ++i) texts[i] = edits_[i]->text().toStdString();
    if (model_.OnOk(texts)) QDialog::accept();
}

// ---- Modify Voltage ----

IcVoltageWindow::IcVoltageWindow(CIcVoltageDlg& model, CProgrammerApp& app, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("CIcVoltageDlg"));
    setWindowTitle(Q(app.TranslateText("Modify Voltage (Valid for InkpressPro)")));
    auto* grid = new QGridLayout(this);
    struct Row {
        const char* label;
        int whole, tenths;
    };
    // The first four rows follow the indexes of read, enabled and the supplies in accept. The trim
    // row must stay last, since it is treated apart in both places.
    const Row rows[5] = {{"ProgramVDD", 1319, 1322}, {"ProgramVPP", 1323, 1324}, {"VerifyVDD", 1325, 1326},
                         {"VerifyVPP", 1327, 1328}, {"Trim VDD", 1329, 1330}};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(Q(app.TranslateText(rows[i].label)), this), i, 0);
        auto* whole = Named(rows[i].whole, new CHexValueEdit(this));
        auto* tenths = Named(rows[i].tenths, new CHexValueEdit(this));
        // There is no read value for the trim, so its two fields start empty and get neither a
        // length limit nor an enabled state here.
        if (i < 4) {
            whole->SetMaxChars(2);
            tenths->SetMaxChars(1);
            // The high byte holds whole volts and the low byte tenths: 0x0605 shows as 6 and 5,
            // that is 6.5 V.
            const uint16_t v = model.read[size_t(i)];
            whole->setText(QString::number(v >> 8));
            tenths->setText(QString::number(v & 0xFF));
            whole->setEnabled(model.enabled[size_t(i)]);
            tenths->setEnabled(model.enabled[size_t(i)]);
        }
        grid->addWidget(whole, i, 1);
        grid->addWidget(new QLabel(QStringLiteral("."), this), i, 2);
        grid->addWidget(tenths, i, 3);
        grid->addWidget(new QLabel(QStringLiteral("V"), this), i, 4);
        edits_[size_t(i)] = {whole, tenths};
    }
    grid->addWidget(new QLabel(Q(app.TranslateText(" 1.Keep Empty represents no change\n 2.Can't read current Trim VDD value")),
                               this),
                    5, 0, 1, 5);
    grid->addWidget(OkCancel(this, app), 6, 0, 1, 5);
}

// Supplies go over as numbers, and strtoul makes 0 of an empty text, so an empty field and a typed
// 0 look the same to OnOk. The trim goes over as text, which keeps an empty field apart from a
// zero.
void IcVoltageWindow::accept() {
    std::array<std::pair<uint32_t, uint32_t>, 4> supplies;
    for (size_t i = 0; i < 4; ++i)
        supplies[i] = {uint32_t(std::strtoul(edits_[i].first->text().toStdString().c_str(), nullptr, 10)),
                       uint32_t(std::strtoul(edits_[i].second->text().toStdString().c_str(), nullptr, 10))};
    if (model_.OnOk(supplies, edits_[4].first->text().toStdString(), edits_[4].second->text().toStdString()))
        QDialog::accept();
}

// ---- Read locked IC's checksum ----

LockedChecksumWindow::LockedChecksumWindow(CLockedChecksumDlg& model, CProgrammerApp& app, QWidget* parent)
    : QDialog(parent), model_(model), app_(app) {
    setObjectName(QStringLiteral("CLockedChecksumDlg"));
    setWindowTitle(Q(app.TranslateText("Read locked IC's checksum")));
    auto* grid = new QGridLayout(this);
    // Makes one labelled row that shows a result; the field is read-only, so its text can be
    // selected and copied but not changed.
    auto edit = [&](int id, const char* label, int row) {
        grid->addWidget(new QLabel(Q(app.TranslateText(label)), this), row, 0);
        auto* e = Named(id, new QLineEdit(this));
        e->setReadOnly(true);
        grid->addWidget(e, row, 1);
        return e;
    };
    sum_ = edit(1444, "CheckSum", 0);
    verify_ = edit(1445, "Verify Code", 1);
    id_ = edit(1443, "Identification Code", 2);
    firmware_ = Named(1485, new QLabel(this));
    // Shown only when a result carries a firmware text, as ShowResult decides.
    firmware_->hide();
    grid->addWidget(firmware_, 3, 0, 1, 2);
    result_ = Named(1466, new QLabel(this));
    grid->addWidget(result_, 4, 0, 1, 2);
    auto* row = new QHBoxLayout;
    read_ = Named(1431, new QPushButton(Q(app.TranslateText("Read")), this));
    exit_ = Named(2, new QPushButton(Q(app.TranslateText("Exit")), this));
    row->addWidget(read_);
    row->addWidget(exit_);
    grid->addLayout(row, 5, 0, 1, 2);
    connect(read_, &QPushButton::clicked, this, &LockedChecksumWindow::OnRead);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

// Both buttons are off during the read, so that neither a second read nor Exit can be clicked
// while the first is going on. The firmware line is hidden at once, because it belongs to the
// previous result.
void LockedChecksumWindow::OnRead() {
    read_->setEnabled(false);
    exit_->setEnabled(false);
    firmware_->hide();
    model_.Read();
    ShowResult();
    read_->setEnabled(true);
    exit_->setEnabled(true);
}

// Copies the whole result, empty texts included, so nothing of an earlier read stays on screen.
void LockedChecksumWindow::ShowResult() {
    const LockedSumResult& r = model_.shown;
    sum_->setText(Q(r.checksum));
    verify_->setText(Q(r.verifyCode));
    id_->setText(Q(r.idCode));
    result_->setText(Q(r.result));
    firmware_->setText(Q(r.firmware));
    firmware_->setVisible(!r.firmware.empty());
}

// ---- Select IC Connection Method ----

ConnectMethodWindow::ConnectMethodWindow(CConnectMethodDlg& model, ConnectMethod& settings,
                                         CProgrammerApp& app, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), app_(app) {
    setObjectName(QStringLiteral("CConnectMethodDlg"));
    setWindowTitle(Q(app.TranslateText(settings.threeVolt ? "Select IC Connection Method (3V)"
                                                          : "Select IC Connection Method")));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    outer->addLayout(left);
    kind_ = Named(CConnectMethodDlg::kCtlKind, new QComboBox(this));
    left->addWidget(kind_, 0, 0, 1, 2);
    list_ = Named(CConnectMethodDlg::kCtlList, new QListWidget(this));
    left->addWidget(list_, 2, 0, 1, 2);
    dip_ = Named(CConnectMethodDlg::kCtlDip, new QCheckBox(Q(app.TranslateText("Convert to DIP")), this));
    left->addWidget(dip_, 3, 0, 1, 2);
    trimLabel_ = Named(CConnectMethodDlg::kCtlTrimLabel, new QLabel(Q(app.TranslateText("Trim VDD:")), this));
    trim_ = Named(CConnectMethodDlg::kCtlTrim, new QComboBox(this));
    left->addWidget(trimLabel_, 4, 0);
    left->addWidget(trim_, 4, 1);
    prompt_ = Named(CConnectMethodDlg::kCtlPrompt, new QCheckBox(Q(app.TranslateText("Prompt before Download")), this));
    prompt_->setChecked(settings.prompt != 0);
    left->addWidget(prompt_, 5, 0, 1, 2);
    left->addWidget(new QLabel(Q(app.TranslateText("Buzzer")), this), 6, 0);
    buzzer_ = new QComboBox(this);
    buzzer_->setObjectName(QStringLiteral("buzzer"));
    // The settings 3 to 0, as the Buzzer menu lists them.
    for (const char* text : {"Great volume", "Little volume ", "Mute", "Alert"}) buzzer_->addItem(Q(app.TranslateText(text)));
    // The list runs opposite to the setting: 3 is index 0 and 0 is index 3. The value is clamped
    // first, so a stored 7 counts as 3 and gives index 0 instead of one outside the list.
    buzzer_->setCurrentIndex(3 - std::clamp(settings.buzzer, 0, 3));
    left->addWidget(buzzer_, 6, 1);
    vdd_ = new QCheckBox(Q(app.TranslateText("VDD Detection")), this);
    vdd_->setObjectName(QStringLiteral("vdd"));
    vdd_->setChecked(settings.vddDetection != 0);
    left->addWidget(vdd_, 7, 0, 1, 2);
    auto* box = OkCancel(this, app);
    left->addWidget(box, 8, 0, 1, 2);
    auto* picture = new PackagePicture(this);
    picture->setObjectName(QStringLiteral("ctl%1").arg(CConnectMethodDlg::kCtlPicture));
    // The picture is a child of this dialog and goes with it, so the captured pointer stays valid
    // for as long as it can be clicked.
    picture->clicked = [this] { OpenGuide(); };
    picture_ = picture;
    outer->addWidget(picture_);

    for (const std::string& k : model.kinds) kind_->addItem(Q(k));
    // The explanation stands where the choice would: in the kinds without packages, in the list
    // for a writer without the function.
    if (!model.notice.empty() && model.kindEnabled) kind_->addItem(Q(model.notice));
    else if (!model.notice.empty()) list_->addItem(Q(model.notice));
    // A notice added above does not count as a kind: without real kinds the box shows it but stays
    // disabled.
    kind_->setEnabled(model.kindEnabled && !model.kinds.empty());
    list_->setEnabled(model.listEnabled);
    box->findChild<QPushButton*>(QStringLiteral("ctl1"))->setEnabled(model.okEnabled);
    // With a notice ShowKind is left out, because it clears the list and would remove a notice
    // placed there.
    if (model.notice.empty()) ShowKind();
    else ShowEntry();
    connect(kind_, qOverload<int>(&QComboBox::activated), this, [this](int k) {
        model_.OnKindChange(k);
        ShowKind();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // ShowKind clears and refills the list, which raises this signal too, and an emptied list
        // reports -1. Neither may reach the model as a choice.
        if (filling_ || row < 0) return;
        model_.OnPackageChange(row);
        ShowEntry();
    });
    // clicked here and activated below report only the user, so the values that ShowEntry sets are
    // not written back.
    connect(dip_, &QCheckBox::clicked, this, [this](bool on) { model_.dipChecked = on; });
    connect(trim_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_.trim = i; });
}

// Shows the packages of the current kind. The model must have been told of the kind first, since
// its entries and the chosen entry are read here. filling_ covers the whole rebuild, as the rows
// selected in passing would otherwise change the entry before it is shown; ShowEntry then runs
// once at the end.
void ConnectMethodWindow::ShowKind() {
    filling_ = true;
    kind_->setCurrentIndex(model_.kind);
    list_->clear();
    for (const std::string& e : model_.entries) list_->addItem(Q(e));
    list_->setCurrentRow(model_.entry);
    filling_ = false;
    ShowEntry();
}

// Redraws what depends on the chosen package: the DIP box, the trim choices and the picture. The
// trim choices are built anew because they can differ between packages, and an empty list hides
// both the box and its label.
void ConnectMethodWindow::ShowEntry() {
    dip_->setVisible(model_.dipShown);
    dip_->setChecked(model_.dipChecked);
    trim_->clear();
    for (const std::string& t : model_.trimItems) trim_->addItem(Q(t));
    trim_->setCurrentIndex(model_.trim);
    trimLabel_->setVisible(!model_.trimItems.empty());
    trim_->setVisible(!model_.trimItems.empty());
    // The dialog is narrow without a picture.
    picture_->setVisible(model_.pictureShown);
    // The entry can be negative when nothing is chosen, and it must not be used as an index then;
    // the picture keeps its former content.
    if (model_.pictureShown && model_.entry >= 0)
        static_cast<PackagePicture*>(picture_)->Show(model_.entries[size_t(model_.entry)], model_.PictureIsLink());
    // Comes last, since the size to fit depends on which controls were shown or hidden above.
    adjustSize();
}

// Opens the guide of the current package in the system's viewer. An empty path means there is none
// and nothing happens. A missing file gets its own message before the viewer is tried, so the
// message about installing a reader appears only for a file that exists.
void ConnectMethodWindow::OpenGuide() {
    const std::string path = model_.GuidePath();
    if (path.empty()) return;
    if (!plat::FileExists(path)) {
        HookedMessageBox(app_, app_.TranslateText("File does not exist."), app_.TranslateText("Warning"), plat::MB_OK);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)))) {
        // The path goes in as text, never as a format.
        std::string text = app_.TranslateText("Unable to open '%s'.\nPlease install Acrobat Reader.");
        // Only the first "%s" is replaced, and a translation without one is shown as it is,
        // without the path.
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
        HookedMessageBox(app_, text, app_.TranslateText("Warning"), plat::MB_OK);
    }
}

// Unlike the timing and voltage dialogs, a refusal by the model closes this one as rejected. The
// caller's settings are written only after the model has agreed, so they stay unchanged on refusal
// or Cancel.
void ConnectMethodWindow::accept() {
    if (!model_.OnOk()) {
        reject();
        return;
    }
    settings_.prompt = prompt_->isChecked() ? 1 : 0;
    // Reverses the mapping used when the list was filled: "Mute" at index 2 is stored as 1.
    settings_.buzzer = 3 - buzzer_->currentIndex();
    settings_.vddDetection = vdd_->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace burnstation
