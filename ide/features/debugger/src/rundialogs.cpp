/*
 * Builds the stepping-speed, cycle-count and connection-port dialogs in code and keeps the
 * arithmetic behind them in free functions that need no window. The cycle-count dialog gathers a
 * reading from the target, hands it to FormatCycleCount and shows the texts that come back; its
 * buttons end in that same refresh. The typed frequency lives in one static string that outlasts
 * the dialog, so the next one starts with it. The speed dialog touches no target and reports
 * through two callbacks, while the port dialog is asked for its kind after it has run.
 */
#include "debuggerfeature/rundialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "machine/machine.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the pointer it was given, so a widget is created, named and assigned in one expression;
// id 1125 becomes the object name "1125".
template <typename W>
W* Named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

} // namespace

// ---------------------------------------------------------------- step speed

uint32_t StepSpeedPeriodMs(int entry) {
    static constexpr uint32_t kPeriods[] = {100, 500, 1000, 2000, 3000, 4000, 5000};
    // An index outside 0 to 6 gives 500 ms, the period the dialog preselects; entry 3 gives 2000.
    return entry >= 0 && entry < 7 ? kPeriods[entry] : 500;
}

// restart_ is called unchecked and must be set; stop_ may be empty.
CStepSpeedDialog::CStepSpeedDialog(QWidget* parent, std::function<void(uint32_t)> restartTimer,
                                   std::function<void()> stop)
    : QDialog(parent), restart_(std::move(restartTimer)), stop_(std::move(stop)) {
    setObjectName("StepSpeedDialog117");
    setWindowTitle("Stepping Speed");
    setModal(false);
    list_ = Named(new QComboBox(this), 1125);
    // Must keep the order of kPeriods, because only the index is passed on.
    list_->addItems({"FAST", ".5 second", "1 second", "2 second", "3 second", "4 second", "5 second"});
    // The timer already runs at 500 ms.
    list_->setCurrentIndex(1);
    // The activated signal comes from a user's choice only, so the preselection above does not
    // restart the timer.
    connect(list_, &QComboBox::activated, this, [this](int entry) { restart_(StepSpeedPeriodMs(entry)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
}

// Escape and the window's close button both arrive here. The dialog hides first because QDialog
// refuses a close that leaves it visible. The base reject is not called, so no finished signal is
// sent.
void CStepSpeedDialog::reject() {
    hide();
    if (stop_) stop_();
}

// ---------------------------------------------------------------- cycle count

std::string& CycleCountFrequencyText() {
    static std::string text;
    return text;
}

// Signs, blanks and exponents are refused, so "-4" and "1e3" give nullopt. A text of dots alone
// passes the test and yields 0, which callers treat as no frequency.
std::optional<double> ParseFrequencyText(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    // The decimal value of the text up to where it stops being a number ("4.000.0" is 4.0).
    return std::strtod(text.c_str(), nullptr);
}

// The order of the tests matters: a lost connection wins over an overflow, and an overflow
// reported now wins over one remembered from before.
CycleCountTexts FormatCycleCount(const CycleCountReading& r, bool overflowSeen) {
    CycleCountTexts t;
    // These two kinds show 32 bits in eight hex digits; the others are cut to 16 bits and four
    // digits.
    const bool wide = r.kind == hw::kKindUsbIce || r.kind == hw::kKindOnChipDebug;
    if (!r.connected) {
        t.count = wide ? "@@@@@@@@" : "@@@@";
        t.time = "@.@@@";
        return t;
    }
    if (r.status & 1) {
        t.count = "overflow";
        t.overflow = true;
        t.time = "@.@@@";
        return t;
    }
    // After an overflow the labels stay as they are, even if the status bit has cleared, until
    // Reset.
    if (overflowSeen) {
        t.keep = true;
        return t;
    }
    uint32_t value = r.value;
    // Unsigned subtraction stays right across a wrap: value 0x10 with base 0xFFFFFFF0 gives 0x20.
    if (r.kind == hw::kKindUsbIce) value -= r.base;
    else if (!wide) value &= 0xFFFF;
    if (r.hex)
        t.count = plat::StrPrintf(wide ? "%08X" : "%04X", value);
    else
        t.count = plat::StrPrintf("%lu", static_cast<unsigned long>(value));
    // Avoids a division by zero; the count is still shown.
    if (r.kHz == 0) {
        t.time = "@.@@@";
        return t;
    }
    // kHz is clocks per millisecond. 8000 cycles of 4 clocks are 32000 clocks, which at 4000 kHz
    // is 0.008 s, 8 ms or 8000 us.
    const double clocks = static_cast<double>(value) * r.clocksPerCycle;
    double time = 0;
    switch (r.unit) {
    case CycleUnit::Seconds: time = clocks / (r.kHz * 1000); break;
    case CycleUnit::Milliseconds: time = clocks / r.kHz; break;
    case CycleUnit::Microseconds: time = clocks * 1000 / r.kHz; break;
    }
    t.time = plat::StrPrintf("%.3f", time);
    return t;
}

CCycleCountDlg::CCycleCountDlg(CycleCountHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
    setObjectName("CycleCountDlg120");
    setWindowTitle("Accumulative Cycle Count");
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("SysFreq:", this), 0, 0);
    frequency = Named(new QLineEdit(this), 1279);
    grid->addWidget(frequency, 0, 1);
    grid->addWidget(new QLabel("KHz", this), 0, 2);
    set = Named(new QPushButton("Set", this), 1280);
    grid->addWidget(set, 0, 3);
    seconds = Named(new QRadioButton("s", this), 1264);
    milliseconds = Named(new QRadioButton("ms", this), 1206);
    microseconds = Named(new QRadioButton("us", this), 1278);
    // Units and formats need a group each: radio buttons sharing a parent exclude one another, so
    // choosing Hex would otherwise clear the unit.
    auto* units = new QButtonGroup(this);
    auto* unitRow = new QHBoxLayout;
    for (QRadioButton* b : {seconds, milliseconds, microseconds}) {
        units->addButton(b);
        unitRow->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    }
    grid->addLayout(unitRow, 1, 0, 1, 4);
    hex = Named(new QRadioButton("Hex", this), 1140);
    dec = Named(new QRadioButton("Dec", this), 1142);
    auto* formats = new QButtonGroup(this);
    auto* formatRow = new QHBoxLayout;
    for (QRadioButton* b : {hex, dec}) {
        formats->addButton(b);
        formatRow->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    }
    grid->addLayout(formatRow, 2, 0, 1, 4);
    grid->addWidget(new QLabel("Count:", this), 3, 0);
    count_ = Named(new QLabel(this), 1136);
    grid->addWidget(count_, 3, 1, 1, 2);
    grid->addWidget(new QLabel("Time:", this), 4, 0);
    time_ = Named(new QLabel(this), 1277);
    grid->addWidget(time_, 4, 1, 1, 2);
    reset = Named(new QPushButton("Reset", this), 1138);
    grid->addWidget(reset, 3, 3);
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });

    // Opening the dialog restarts the target's count.
    if (hw::CMachine* m = host_.target()) m->WriteCycleCount(0);
    dec->setChecked(true);
    milliseconds->setChecked(true);
    frequency->setText(Q(CycleCountFrequencyText()));
    ReadFrequency();
    UpdateControls();
}

void CCycleCountDlg::ReadFrequency() {
    kHz_ = ParseFrequencyText(CycleCountFrequencyText()).value_or(0);
}

void CCycleCountDlg::OnSet() {
    const std::string text = frequency->text().toStdString();
    // Kept even when illegal; the time then shows its placeholder. Empty text drops the frequency
    // without a message.
    CycleCountFrequencyText() = text;
    const std::optional<double> kHz = ParseFrequencyText(text);
    kHz_ = kHz.value_or(0);
    if (!text.empty() && !kHz)
        IdeMessageBox(this, "Format illegal", plat::MB_OK | plat::MB_ICONINFORMATION);
    UpdateControls();
}

// The USB ICE in emulation is not written to: its present count becomes the base that later
// readings subtract. Reset at 5000, a reading of 5120 shows 120.
void CCycleCountDlg::OnReset() {
    hw::CMachine* m = host_.target();
    if (m && host_.frameKind() == hw::kKindUsbIce && host_.execMode() == 1) {
        if (host_.base) *host_.base = static_cast<uint32_t>(m->ReadCycleCount());
    } else if (m) {
        m->WriteCycleCount(0);
    }
    // Must precede the refresh, which would otherwise keep the old texts.
    overflow_ = false;
    UpdateControls();
}

void CCycleCountDlg::UpdateControls() {
    hw::CMachine* m = host_.target();
    CycleCountReading r;
    r.connected = m && host_.connected();
    r.kind = m ? m->GetConnectionKind() : host_.frameKind();
    if (r.connected) {
        r.status = m->ReadCycleCountStatus();
        // The count is read only when it will be shown.
        if (!(r.status & 1) && !overflow_) r.value = static_cast<uint32_t>(m->ReadCycleCount());
    }
    r.base = host_.base ? *host_.base : 0;
    r.hex = hex->isChecked();
    r.unit = seconds->isChecked() ? CycleUnit::Seconds
             : microseconds->isChecked() ? CycleUnit::Microseconds
                                         : CycleUnit::Milliseconds;
    // While no frequency is known, the shared text is parsed again at each refresh.
    if (kHz_ == 0) ReadFrequency();
    r.kHz = kHz_;
    r.clocksPerCycle = host_.clocksPerCycle();
    CycleCountTexts t = FormatCycleCount(r, overflow_);
    if (t.overflow) overflow_ = true;
    if (!t.keep) {
        count_->setText(Q(t.count));
        time_->setText(Q(t.time));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{reset, hex, dec, seconds, milliseconds, microseconds, frequency})
        w->setEnabled(r.connected);
    // Only the field is emptied; the stored text and kHz_ remain, so times return with the
    // connection.
    if (!r.connected) frequency->clear();
}

QString CCycleCountDlg::CountText() const { return count_->text(); }
QString CCycleCountDlg::TimeText() const { return time_->text(); }

// With toggleOff given, closing is left entirely to the host.
void CCycleCountDlg::reject() {
    if (host_.toggleOff) host_.toggleOff();
    else QDialog::reject();
}

// ---------------------------------------------------------------- connection port

std::string ConnectionLine(int32_t kind) {
    // A kind without a name, such as 3, gives "3:"; kind 2 gives "2:USB".
    const char* name = "";
    switch (kind) {
    case 0: name = "LPT1"; break;
    case 1: name = "LPT2"; break;
    case 2: name = "USB"; break;
    case 4: name = "Tracewell"; break;
    case 5: name = "Tapbridge"; break;
    default: break;
    }
    return plat::StrPrintf("%d:%s", kind, name);
}

CConnectIceDlg::CConnectIceDlg(const std::vector<int32_t>& kinds, QWidget* parent) : QDialog(parent), kinds_(kinds) {
    setObjectName("ConnectIceDlg227");
    setWindowTitle("Select Connection Port");
    list_ = Named(new QListWidget(this), 1224);
    // Rows follow kinds_ one to one, which Kind() relies on.
    for (int32_t kind : kinds_) list_->addItem(Q(ConnectionLine(kind)));
    if (!kinds_.empty()) list_->setCurrentRow(0);
    auto* connectButton = new QPushButton("Connect", this);
    connectButton->setDefault(true);
    connect(connectButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(connectButton);
}

// Reads the current row however the dialog was closed, so a cancelled dialog still answers with
// the selected kind; -1 means no row is current.
int32_t CConnectIceDlg::Kind() const {
    const int row = list_->currentRow();
    return row >= 0 && row < static_cast<int>(kinds_.size()) ? kinds_[static_cast<size_t>(row)] : -1;
}

} // namespace shellapp
