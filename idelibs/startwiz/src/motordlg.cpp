/*
 * Shows the motor settings as a modal dialog and, on Next, writes them to the project. The
 * constructor fills the controls from params_; ReadControls brings them back in one go, OnConfirm
 * checks the ranges and calls WriteMotorProject, and the dialog is accepted after that succeeds.
 * Clicks on the Hall and angle controls update params_ at once, because the enabled state of the
 * angle buttons and the displayed Hall table depend on them. The WizardState is borrowed from the
 * caller and must outlive the dialog.
 */
#include "motordlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

#include "startwiz/wizstrings.h"

namespace startwiz {

namespace {

// The object name lets the widget be found with findChild; the parent owns the field and deletes
// it.
QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// A label, the field and its unit on one row of the grid.
void Row(QGridLayout* grid, int row, const char* label, QWidget* field, const char* unit = nullptr) {
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(field, row, 1);
    if (unit) grid->addWidget(new QLabel(unit), row, 2);
}

} // namespace

CMotorDlg::CMotorDlg(QWidget* parent, WizardState* state) : QDialog(parent), state_(state) {
    setObjectName("CMotorDlg");
    setWindowTitle("Project Option (Motor) - Step3");
    setModal(true);
    if (parent) setFont(parent->font());

    auto* motor = new QGroupBox("Motor", this);
    auto* mg = new QGridLayout(motor);
    type_ = Edit(motor, "motorType");
    voltage_ = Edit(motor, "voltage");
    current_ = Edit(motor, "current");
    speed_ = Edit(motor, "speed");
    poles_ = new QComboBox(motor);
    poles_->setObjectName("poles");
    Row(mg, 0, "1) Motor Type", type_);
    Row(mg, 1, "2) Motor Voltage", voltage_, "DC V");
    Row(mg, 2, "3) Motor Current", current_, "mA");
    Row(mg, 3, "4) Motor Speed", speed_);
    Row(mg, 4, "5) Motor Poles", poles_);
    mg->addWidget(new QLabel("6) Feedback Device"), 5, 0);
    hall_ = new QCheckBox("Hall Sensor", motor);
    hall_->setObjectName("hall");
    mg->addWidget(hall_, 5, 1);
    mg->addWidget(new QLabel("7) Hall Sensor Phase Angle"), 6, 0);
    angle60_ = new QRadioButton("60", motor);
    angle120_ = new QRadioButton("120", motor);
    angle60_->setObjectName("angle60");
    angle120_->setObjectName("angle120");
    auto* angles = new QButtonGroup(this);
    angles->addButton(angle60_);
    angles->addButton(angle120_);
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(angle60_);
    angleRow->addWidget(angle120_);
    mg->addLayout(angleRow, 6, 1);

    auto* drive = new QGroupBox("Drive", this);
    auto* dg = new QGridLayout(drive);
    accRate_ = Edit(drive, "accRate");
    decRate_ = Edit(drive, "decRate");
    inputVoltage_ = Edit(drive, "inputVoltage");
    pwmFreq_ = Edit(drive, "pwmFreq");
    pwmDuty_ = Edit(drive, "pwmDuty");
    inputType_ = new QComboBox(drive);
    inputType_->setObjectName("inputType");
    inputType_->addItems({"DC", "AC"});
    Row(dg, 0, "1) Acceleration Rate", accRate_, "RPS/Sec");
    Row(dg, 1, "2) Decceleration Rate", decRate_, "RPS/Sec");
    Row(dg, 2, "3) Input Voltage", inputVoltage_, "Volts");
    dg->addWidget(inputType_, 2, 3);
    Row(dg, 3, "4) PWM Frequency", pwmFreq_, "Hz");
    Row(dg, 4, "5) PWM Duty", pwmDuty_, "%");

    auto* limits = new QGroupBox("Limits", this);
    auto* lg = new QGridLayout(limits);
    voltLimit_ = Edit(limits, "voltLimit");
    currentLimit_ = Edit(limits, "currentLimit");
    speedLimit_ = Edit(limits, "speedLimit");
    Row(lg, 0, "1) Voltage Limit", voltLimit_, "mV");
    Row(lg, 1, "2) Current Limit", currentLimit_, "mA");
    Row(lg, 2, "3) Speed Limit", speedLimit_, "RPM");

    auto* table = new QGroupBox("Motor Foward Table", this);
    auto* tg = new QGridLayout(table);
    auto* hallBox = new QGroupBox("Hall State", this);
    auto* hg = new QGridLayout(hallBox);
    hallLabel_ = new QLabel(hallBox);
    hallLabel_->setObjectName("hallLabel");
    hg->addWidget(hallLabel_, 0, 0, 1, 3);
    const char* phases[] = {"U", "V", "W"};
    const char* sensors[] = {"SA", "SB", "SC"};
    for (int c = 0; c < 3; ++c) {
        tg->addWidget(new QLabel(phases[c]), 0, c);
        hg->addWidget(new QLabel(sensors[c]), 1, c);
    }
    for (size_t r = 0; r < 6; ++r)
        for (size_t c = 0; c < 3; ++c) {
            auto* box = new QComboBox(table);
            // Rows are named from 1 and columns from 0, so the first box is "forward10".
            box->setObjectName(QString("forward%1%2").arg(r + 1).arg(c));
            // The item order is part of the data: ReadControls stores the index itself in the
            // forward table, and CommutationWords computes with that number. Reordering the items
            // would change the generated words.
            box->addItems({"X", "Bottom", "Top"});
            forward_[r][c] = box;
            tg->addWidget(box, static_cast<int>(r) + 1, static_cast<int>(c));
            auto* state = new QLineEdit(hallBox);
            state->setObjectName(QString("hallState%1%2").arg(r + 1).arg(c));
            state->setReadOnly(true);
            hallStates_[r][c] = state;
            // Two rows down, because the angle label and the sensor names take the first two rows
            // of this grid.
            hg->addWidget(state, static_cast<int>(r) + 2, static_cast<int>(c));
        }

    auto* back = new QPushButton("< Back (&B)", this);
    auto* next = new QPushButton("Next (&N) >", this);
    auto* cancel = new QPushButton("Cancel", this);
    back->setObjectName("motorBack");
    next->setObjectName("motorNext");
    cancel->setObjectName("motorCancel");
    // Makes Enter act as Next.
    next->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addSpacing(8);
    buttons->addWidget(cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(motor, 0, 0, 2, 1);
    grid->addWidget(drive, 0, 1);
    grid->addWidget(limits, 1, 1);
    grid->addWidget(table, 0, 2);
    grid->addWidget(hallBox, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // clicked is sent for user actions but not for setChecked, so filling the controls below does
    // not run these handlers. That is why the constructor calls OnHallClicked and OnAngleClicked
    // itself at the end.
    connect(hall_, &QCheckBox::clicked, this, [this] { OnHallClicked(); });
    connect(angle60_, &QRadioButton::clicked, this, [this] { OnAngleClicked(); });
    connect(angle120_, &QRadioButton::clicked, this, [this] { OnAngleClicked(); });
    // Closes with a result code of its own and without reading the controls, so what was typed is
    // not written to the project.
    connect(back, &QPushButton::clicked, this, [this] { done(kMotorBack); });
    connect(next, &QPushButton::clicked, this, [this] { OnConfirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The fields' initial values into the controls.
    type_->setText(QString::fromStdString(params_.type));
    for (auto [edit, value] : std::initializer_list<std::pair<QLineEdit*, uint32_t>>{
             {voltage_, params_.voltage}, {current_, params_.current}, {speed_, params_.speed},
             {accRate_, params_.accRate}, {decRate_, params_.decRate}, {pwmFreq_, params_.pwmFreq},
             {pwmDuty_, params_.pwmDuty}, {voltLimit_, params_.voltLimit}, {currentLimit_, params_.currentLimit},
             {speedLimit_, params_.speedLimit}, {inputVoltage_, params_.inputVoltage}})
        edit->setText(QString::number(value));
    hall_->setChecked(params_.hall);
    (params_.angle == 1 ? angle120_ : angle60_)->setChecked(true);
    inputType_->setCurrentIndex(params_.inputVoltageType);
    // Offers the even numbers from 2 to 50. ReadControls takes the number shown, not the index:
    // the second entry means 4 poles.
    for (int n = 2; n <= 50; n += 2) poles_->addItem(QString::number(n));
    poles_->setCurrentIndex(0);
    // Sets whether the angle buttons are enabled, and the next call fills the Hall state fields,
    // which have no text until then.
    OnHallClicked();
    OnAngleClicked();
}

// Works on a copy and assigns it at the end, so a field that cannot be read leaves params_ as it
// was. This step checks for whole numbers that fit 32 bits; the narrower limits of some settings
// are checked later in OnConfirm.
bool CMotorDlg::ReadControls() {
    MotorParams p = params_;
    p.type = type_->text().toStdString();
    struct Field {
        QLineEdit* edit;
        uint32_t* value;
    } fields[] = {{voltage_, &p.voltage},         {current_, &p.current},     {speed_, &p.speed},
                  {accRate_, &p.accRate},         {decRate_, &p.decRate},     {pwmFreq_, &p.pwmFreq},
                  {pwmDuty_, &p.pwmDuty},         {voltLimit_, &p.voltLimit}, {currentLimit_, &p.currentLimit},
                  {speedLimit_, &p.speedLimit},   {inputVoltage_, &p.inputVoltage}};
    for (const Field& f : fields) {
        bool ok = false;
        QString text = f.edit->text().trimmed();
        // Parsed as 64 bits so that a number too large for the 32-bit field is noticed instead of
        // cut: 4294967296 converts here and is then refused by the comparison with the maximum.
        qulonglong v = text.toULongLong(&ok, 10);
        // Empty text fails the conversion. A leading plus sign would pass it and is refused
        // separately; 0 is accepted in spite of the wording of the message.
        if (!ok || text.startsWith('+') || v > std::numeric_limits<uint32_t>::max()) {
            WizardMessage("Please enter a positive integer.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            f.edit->setFocus();
            f.edit->selectAll();
            return false;
        }
        *f.value = static_cast<uint32_t>(v);
    }
    p.hall = hall_->isChecked();
    // The angle is stored as a code, 1 for 120 degrees and 0 for 60, which is what HallStates and
    // the _ANGLE line of the header use.
    p.angle = angle120_->isChecked() ? 1 : 0;
    p.inputVoltageType = inputType_->currentIndex() < 0 ? 0 : inputType_->currentIndex();
    p.poles = poles_->currentText().toUInt();
    // currentIndex() is -1 when a box has no selection; that is stored as 0, the "X" entry.
    for (size_t r = 0; r < 6; ++r)
        for (size_t c = 0; c < 3; ++c) p.forward[r][c] = std::max(0, forward_[r][c]->currentIndex());
    params_ = p;
    return true;
}

// Turning the sensor off disables the angle buttons but does not clear the choice, so the angle
// still goes into the header and is there again when the sensor is turned back on.
void CMotorDlg::OnHallClicked() {
    params_.hall = hall_->isChecked();
    angle60_->setEnabled(params_.hall);
    angle120_->setEnabled(params_.hall);
}

void CMotorDlg::OnAngleClicked() {
    params_.angle = angle120_->isChecked() ? 1 : 0;
    ShowAngle();
}

// Display alone: the read-only fields are not read back, and the header records the angle rather
// than these states.
void CMotorDlg::ShowAngle() {
    hallLabel_->setText(params_.angle == 1 ? "120 Degree" : "60 Degree");
    const MotorTable& states = HallStates(params_.angle);
    for (size_t r = 0; r < 6; ++r)
        for (size_t c = 0; c < 3; ++c) hallStates_[r][c]->setText(QString::number(states[r][c]));
}

// Syntax comes first, then ranges, then the files. A failure at one of these steps returns with
// the dialog still open, so the user can correct the value and press Next again.
void CMotorDlg::OnConfirm() {
    if (!ReadControls()) return;
    MotorField which = nullptr;
    std::string range = MotorRangeError(params_, &which);
    if (!range.empty()) {
        WizardMessage(range, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        // Maps the reported setting back to its edit field. It has an entry for each setting in
        // the table of MotorRangeError; one added there needs an entry here too, or the message
        // appears without the focus moving to the field.
        const std::pair<MotorField, QLineEdit*> edits[] = {
            {&MotorParams::voltage, voltage_}, {&MotorParams::speed, speed_},     {&MotorParams::accRate, accRate_},
            {&MotorParams::decRate, decRate_}, {&MotorParams::pwmFreq, pwmFreq_}, {&MotorParams::pwmDuty, pwmDuty_},
            {&MotorParams::speedLimit, speedLimit_}};
        for (const auto& [field, edit] : edits)
            if (field == which) {
                edit->setFocus();
                edit->selectAll();
            }
        return;
    }
    // Without a state there is nowhere to write, so the dialog stays open. WriteMotorProject shows
    // its own message when the header cannot be created.
    if (!state_ || !WriteMotorProject(params_, *state_)) return;
    accept();
}

} // namespace startwiz
