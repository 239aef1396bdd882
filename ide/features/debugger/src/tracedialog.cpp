/*
 * Builds two modal Qt dialogs for trace settings: one edits a single break condition, the other
 * gathers trigger mode, forward rate, conditions A and B and a list of qualifiers. In each, the
 * caller fills the public members, calls Init to copy them into the widgets, then runs the dialog;
 * accept copies the widgets back and keeps the dialog open when a value is refused. UpdateControls
 * is the central step of both: it derives from the current choices which widgets are enabled and
 * clears those that do not apply. The settings dialog opens the condition dialog from its Set
 * button and passes the condition across as text. Qualifiers sit in the list without their sign,
 * which the check box of the entry stands for.
 */
#include "debuggerfeature/tracedialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "debuggerfeature/breakdialog.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Stores the number as the object name, so a widget can be looked up by it, and returns the same
// pointer so the call can wrap a new expression.
template <typename W>
W* Named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

// The part of a break text from its first "{" to its last "}".
std::string Braced(const std::string& text) {
    // Searching from both ends drops the leading sign: "+ {C,main.c!.12,,}" gives
    // "{C,main.c!.12,,}". Text without a brace pair gives an empty string.
    size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return text.substr(open, close - open + 1);
}

// The first limit switches off the Add button; the second decides whether a newly added entry
// starts checked.
constexpr int kMaxQualify = 20, kMaxEnabledQualify = 6;

} // namespace

// Multiplies before dividing, so the percentage is not lost to integer division. Depth 1 at 50
// percent gives 2 * 50 * 2048 / 100 = 2048; depth 0 at 1 percent gives 20, the fraction being cut
// off.
uint32_t TraceFrames(int depth, int ratePercent) {
    return static_cast<uint32_t>(depth + 1) * static_cast<uint32_t>(ratePercent) * 2048u / 100u;
}

// ---------------------------------------------------------------- one condition

CSetTraceConditionDialog::CSetTraceConditionDialog(const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName("SetTraceConditionDialog106");
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    code = Named(new QRadioButton("Co&de", this), 1099);
    data = Named(new QRadioButton("Da&ta", this), 1100);
    auto* spaces = new QButtonGroup(this);
    spaces->addButton(code, 0);
    spaces->addButton(data, 1);
    grid->addWidget(code, 0, 0);
    grid->addWidget(data, 0, 1);
    // The clicked signal comes from the user only, not from setChecked, which is why Init has to
    // call UpdateControls itself.
    connect(code, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(data, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    auto* locationLabel = new QLabel("L&ocation:", this);
    location = Named(new QLineEdit(this), 1092);
    locationLabel->setBuddy(location);
    grid->addWidget(locationLabel, 1, 0);
    grid->addWidget(location, 1, 1, 1, 2);
    contentLabel_ = Named(new QLabel("Co&ntent:", this), 1098);
    content = Named(new QLineEdit(this), 1093);
    contentLabel_->setBuddy(content);
    grid->addWidget(contentLabel_, 2, 0);
    grid->addWidget(content, 2, 1, 1, 2);
    read = Named(new QCheckBox("&read", this), 1094);
    write = Named(new QCheckBox("&write", this), 1096);
    grid->addWidget(read, 3, 1);
    grid->addWidget(write, 3, 2);
    // Never shown: the box only carries the externals value from Init through to
    // ExchangeToMembers, so editing a condition does not drop it.
    externals_ = Named(new QLineEdit(this), 1097);
    externals_->hide();
    auto* ok = Named(new QPushButton("OK", this), 1);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    ok->setDefault(true);
    grid->addWidget(ok, 4, 1);
    grid->addWidget(cancel, 4, 2);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// UpdateControls has to follow the filling of the boxes, because for a code condition it wipes the
// content and the read and write marks just set.
void CSetTraceConditionDialog::Init() {
    (m_editBreak.m_space == 1 ? data : code)->setChecked(true);
    content->setText(Q(m_editBreak.m_content.Format()));
    externals_->setText(Q(m_editBreak.m_external.Format()));
    read->setChecked(m_editBreak.m_bRead != 0);
    write->setChecked(m_editBreak.m_bWrite != 0);
    location->setText(Q(m_editBreak.m_location.Format()));
    UpdateControls();
    location->setFocus();
}

void CSetTraceConditionDialog::UpdateControls() {
    const bool isData = data->isChecked();
    content->setEnabled(isData);
    contentLabel_->setEnabled(isData);
    // Clearing, not just disabling, matters because ExchangeToMembers reads these widgets whatever
    // the space is. Switching to code and back to data therefore loses what was entered.
    if (!isData) content->clear();
    read->setEnabled(isData);
    write->setEnabled(isData);
    if (!isData) {
        read->setChecked(false);
        write->setChecked(false);
    }
}

// Writes straight into m_editBreak field by field, so a refusal can leave the earlier fields
// already changed. OnSet reads the result only after the dialog was accepted.
bool CSetTraceConditionDialog::ExchangeToMembers() {
    const bool isData = data->isChecked();
    m_editBreak.m_space = isData ? 1 : 0;
    auto fail = [](QWidget* focus) {
        QApplication::beep();
        focus->setFocus();
        return false;
    };
    if (!ExchangeValueForm(S(content->text()), 8, m_editBreak.m_content)) return fail(content);
    if (!ExchangeValueForm(S(externals_->text()), 4, m_editBreak.m_external)) return fail(externals_);
    m_editBreak.m_bRead = read->isChecked();
    m_editBreak.m_bWrite = write->isChecked();
    // A data condition needs at least one access kind. Code conditions pass, since UpdateControls
    // has unchecked both boxes for them.
    if (isData && !m_editBreak.m_bRead && !m_editBreak.m_bWrite) {
        // A plain box: no caption, OK only.
        plat::MessageBox("Set READ or WRITE", "", plat::MB_OK);
        read->setFocus();
        return false;
    }
    const int width = isData ? 13 : 16;
    std::string text = S(location->text());
    // For blank text find_first_not_of returns npos, and min turns that into the full length, so "
    // " becomes empty while "  12" becomes "12".
    text.erase(0, std::min(text.size(), text.find_first_not_of(" \t")));
    // An empty location is replaced by one 'x' per address bit, 13 for data or 16 for code, which
    // is also the widest location accepted below.
    if (text.empty()) text.assign(static_cast<size_t>(width), 'x');
    if (!m_editBreak.m_location.Parse(text) || m_editBreak.m_location.GetBitCount() > width) return fail(location);
    return true;
}

void CSetTraceConditionDialog::accept() {
    if (ExchangeToMembers()) QDialog::accept();
}

// ---------------------------------------------------------------- the trace settings

CTraceConditionDialog::CTraceConditionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TraceConditionDialog104");
    setWindowTitle("TRACE");
    auto* grid = new QGridLayout(this);
    auto* traceLabel = new QLabel("&Trace Mode:", this);
    traceMode = Named(new QComboBox(this), 1049);
    // The position of each entry indexes kTraceValues in ExchangeToMembers, and Init does the
    // reverse mapping, so all three must change together.
    traceMode->addItems({"Normal", "Trace Main", "Trace INT"});
    traceLabel->setBuddy(traceMode);
    grid->addWidget(traceLabel, 0, 0);
    grid->addWidget(traceMode, 0, 1, 1, 2);
    auto* triggerLabel = new QLabel("Tri&gger Mode:", this);
    triggerMode = Named(new QComboBox(this), 1047);
    // The entry positions 0 to 6 are the trigger mode numbers tested in UpdateControls,
    // OnTriggerMode and ExchangeToMembers; reordering the texts would change their meaning.
    triggerMode->addItems({"No Trigger", "Trigger at condition A", "Trigger at condition B",
                           "Trigger at condition A or B", "Trigger at condition B after A",
                           "Trigger when meets condition A k times", "Trigger at condition B after meet  A k times"});
    triggerLabel->setBuddy(triggerMode);
    grid->addWidget(triggerLabel, 1, 0);
    grid->addWidget(triggerMode, 1, 1, 1, 2);
    // Sent only when the user picks an entry. Setting the index from code does not come back here,
    // so Init can restore a mode without the rate being reset.
    connect(triggerMode, &QComboBox::activated, this, [this](int t) { OnTriggerMode(t); });
    loopLabel_ = Named(new QLabel("l&oop count:", this), 1056);
    loopCount = Named(new QLineEdit(this), 1048);
    loopLabel_->setBuddy(loopCount);
    grid->addWidget(loopLabel_, 1, 3);
    grid->addWidget(loopCount, 1, 4);

    rateLabel_ = Named(new QLabel("Forward Rate:", this), 1129);
    rate = Named(new QScrollBar(Qt::Horizontal, this), 1061);
    rate->setRange(0, 100);
    rate->setSingleStep(1);
    rate->setPageStep(0);
    rateText = Named(new QLabel("50%", this), 1060);
    rateText->setAlignment(Qt::AlignCenter);
    framesText = Named(new QLabel(this), 1131);
    framesText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(rateLabel_, 2, 0);
    grid->addWidget(rate, 2, 1, 1, 2);
    grid->addWidget(rateText, 2, 3);
    auto* framesRow = new QHBoxLayout;
    framesRow->addWidget(framesText);
    framesRow->addWidget(new QLabel("frames", this));
    grid->addLayout(framesRow, 2, 4);
    // UpdateControls also uses the list and buttons created further down, so the bar's value must
    // not change before the constructor has finished.
    connect(rate, &QScrollBar::valueChanged, this, [this] { UpdateControls(); });

    radioA = Named(new QRadioButton("Condition &A", this), 1057);
    radioB = Named(new QRadioButton("Condition &B", this), 1058);
    radioQualify = Named(new QRadioButton("&Qualify", this), 1059);
    auto* which = new QButtonGroup(this);
    condA = Named(new QLineEdit(this), 1052);
    condB = Named(new QLineEdit(this), 1044);
    qualify = Named(new QLineEdit(this), 1045);
    int row = 3;
    static const char* const kSetTexts[] = {"Set CondA", "Set CondB", "Set Qualify"};
    QRadioButton* radios[] = {radioA, radioB, radioQualify};
    QLineEdit* boxes[] = {condA, condB, qualify};
    for (int i = 0; i < 3; ++i, ++row) {
        which->addButton(radios[i], i);
        boxes[i]->setReadOnly(true);
        boxes[i]->installEventFilter(this);
        grid->addWidget(radios[i], row, 0);
        grid->addWidget(boxes[i], row, 1, 1, 3);
        // The index is captured by value, and the caption table is static, so both are still valid
        // when the click arrives after the constructor has returned.
        connect(radios[i], &QRadioButton::clicked, this, [this, i] { set->setText(kSetTexts[i]); });
    }
    auto* listLabel = new QLabel("Q&ualify List", this);
    list = Named(new QListWidget(this), 1050);
    listLabel->setBuddy(list);
    grid->addWidget(listLabel, row++, 0);
    grid->addWidget(list, row, 0, 1, 4);
    connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    // The Delete key takes the selected entry out of the list, as the Delete button does.
    list->installEventFilter(this);

    auto* buttons = new QVBoxLayout;
    set = Named(new QPushButton("&Set", this), 1046);
    add = Named(new QPushButton("A&dd", this), 1051);
    del = Named(new QPushButton("De&lete", this), 1053);
    clearAll = Named(new QPushButton("&Clear All", this), 1055);
    auto* ok = Named(new QPushButton("&OK", this), 1002);
    auto* cancel = Named(new QPushButton("Canc&el", this), 2);
    for (QPushButton* b : {set, add, del, clearAll, ok, cancel}) {
        // With auto default on, a focused button would take over the Enter key. Turning it off
        // leaves the default to the explicit setDefault calls, which move it between Set and Add.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    set->setDefault(true);
    // After the loop row is 6; the label takes row 6 and the list row 7, so the span is 7 - 2 = 5
    // and the buttons cover rows 3 to 7.
    grid->addLayout(buttons, 3, 4, row - 2, 1);
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Delete is consumed even when no entry is selected. Focus events only move the radio choice and
// are then passed on, so the boxes still receive them.
bool CTraceConditionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == condA) radioA->setChecked(true);
        if (watched == condB) radioB->setChecked(true);
        if (watched == qualify) radioQualify->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

void CTraceConditionDialog::AddEntry(const std::string& text, bool checked) {
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* item = new QListWidgetItem(Q(text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CTraceConditionDialog::Init() {
    condA->setText(Q(m_sCondA));
    condB->setText(Q(m_sCondB));
    // Must come before the rate is set: a changed rate runs UpdateControls at once, and with the
    // index still at 0 that would clear both condition boxes.
    triggerMode->setCurrentIndex(m_nTriggerMode);
    // Stored modes 0, 2 and 3 become entries 0, 1 and 2.
    traceMode->setCurrentIndex(m_nTraceMode > 1 ? m_nTraceMode - 1 : m_nTraceMode);
    loopCount->setText(QString::number(m_nLoopCount));
    radioQualify->setChecked(true);
    set->setText("Set Qualify");
    // The bar runs opposite to the stored rate: a forward rate of 30 puts it at 70.
    rate->setValue(100 - m_nForwardRate);
    for (const std::string& text : m_qualifyTexts) AddEntry(Braced(text), !text.empty() && text[0] == '+');
    // Needed even after setting the rate, since a bar that already stood at that value sends no
    // signal.
    UpdateControls();
}

void CTraceConditionDialog::UpdateControls() {
    const int t = triggerMode->currentIndex();
    // Condition A applies to modes 1, 3, 4, 5 and 6, condition B to 2, 3, 4 and 6, and the loop
    // count to 5 and 6.
    const bool aOn = t != 0 && t != 2, bOn = t != 0 && t != 1 && t != 5, loopOn = t == 5 || t == 6;
    condA->setEnabled(aOn);
    // An unused condition is emptied so that ExchangeToMembers stores it as empty text.
    if (!aOn) condA->clear();
    condB->setEnabled(bOn);
    if (!bOn) condB->clear();
    radioA->setEnabled(aOn);
    radioB->setEnabled(bOn);
    loopCount->setEnabled(loopOn);
    if (!loopOn) loopCount->clear();
    loopLabel_->setEnabled(loopOn);
    // The rate member follows the bar here; ExchangeToMembers does not set it.
    m_nForwardRate = 100 - rate->value();
    rateText->setText(Q(plat::StrPrintf("%d%%", m_nForwardRate)));
    for (QWidget* w : std::initializer_list<QWidget*>{rateText, rateLabel_, rate}) w->setEnabled(t != 0);
    framesText->setText(QString::number(TraceFrames(m_nDepth, m_nForwardRate)));
    add->setEnabled(list->count() < kMaxQualify && !qualify->text().isEmpty());
    del->setEnabled(list->currentRow() >= 0);
    clearAll->setEnabled(list->count() > 0);
}

// Picking a mode discards the previous rate: any trigger starts at 50, while no trigger puts the
// bar at 100, which is a forward rate of 0 and 0 frames.
void CTraceConditionDialog::OnTriggerMode(int t) {
    triggerMode->setCurrentIndex(t);
    if (t != 0) {
        rate->setValue(50);
        (t == 2 ? radioB : radioA)->setChecked(true);
        set->setText(t == 2 ? "Set CondB" : "Set CondA");
    } else {
        radioQualify->setChecked(true);
        set->setText("Set Qualify");
        rate->setValue(100);
    }
    UpdateControls();
}

bool CTraceConditionDialog::ExchangeToMembers() {
    m_sCondA = S(condA->text());
    m_sCondB = S(condB->text());
    m_nTriggerMode = triggerMode->currentIndex();
    static const int kTraceValues[] = {0, 2, 3};
    const int index = traceMode->currentIndex();
    // An index outside the table, such as -1 for no selection, falls back to mode 0.
    m_nTraceMode = index >= 0 && index < 3 ? kTraceValues[index] : 0;
    // The count is checked only in the modes that use it; in the others the box is blank and
    // m_nLoopCount keeps its earlier value. A blank box in mode 5 or 6 fails the conversion and is
    // refused.
    if (m_nTriggerMode == 5 || m_nTriggerMode == 6) {
        bool ok = false;
        const long value = loopCount->text().trimmed().toLong(&ok);
        if (!ok || value < 0 || value > 65535) {
            IdeMessageBox(this, "Please enter an integer between 0 and 65535.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            loopCount->setFocus();
            return false;
        }
        m_nLoopCount = static_cast<int>(value);
    }
    return true;
}

// Edits the condition whose radio button is checked. After a qualifier the default button becomes
// Add, so that Enter puts it in the list; after A or B it stays on Set.
void CTraceConditionDialog::OnSet() {
    ExchangeToMembers();
    QLineEdit* box = nullptr;
    QString caption;
    if (radioA->isChecked()) {
        box = condA;
        caption = "Set Condition A";
    } else if (radioB->isChecked()) {
        box = condB;
        caption = "Set Condition B";
    } else if (radioQualify->isChecked()) {
        box = qualify;
        caption = "Set Qualify";
    }
    if (!box) return;
    CSetTraceConditionDialog sub(caption, this);
    std::string text = S(box->text());
    // A code break at the caret's line, with its content and externals fields (empty) so that
    // the text parses as a whole.
    if (text.empty()) text = plat::StrPrintf("+ {C,%s!.%d,,}", m_sCurrentFile.c_str(), m_nCurrentLine);
    sub.m_editBreak.ParseText(text);
    sub.m_editBreak.m_location.m_sContextFile = m_sCurrentFile;
    sub.Init();
    // Called between Init and exec, when the widgets are filled but the modal loop has not yet
    // blocked this method.
    if (onSetDialog) onSetDialog(sub);
    // Cancelling leaves the box with its old text.
    if (sub.exec() == QDialog::Accepted) box->setText(Q(sub.m_editBreak.Format()));
    (box == qualify ? add : set)->setDefault(true);
    box->setFocus();
    UpdateControls();
}

void CTraceConditionDialog::OnAdd() {
    std::string text = S(qualify->text());
    if (text.empty()) return;
    int checked = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ++checked;
    // With five entries checked the new one is checked as the sixth; with six it is added
    // unchecked.
    const bool on = checked < kMaxEnabledQualify;
    text[0] = on ? '+' : '-';
    AddEntry(Braced(text), on);
    set->setDefault(true);
    UpdateControls();
}

void CTraceConditionDialog::OnDelete() {
    const int row = list->currentRow();
    if (row < 0) return;
    const int before = list->count();
    // takeItem removes the entry from the list and hands over ownership, so it has to be deleted
    // here.
    delete list->takeItem(row);
    // Keeps a selection so Delete can be repeated: removing row 2 of three entries selects row 1,
    // removing row 0 selects the new row 0.
    if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
    // The list held its last entry and is now empty. Focus moves to Set before UpdateControls
    // disables the Delete button.
    if (before < 2) {
        set->setDefault(true);
        set->setFocus();
    }
    UpdateControls();
}

void CTraceConditionDialog::OnClearAll() {
    list->clear();
    set->setFocus();
    UpdateControls();
}

// Nothing in the qualifier texts changes until the loop count has passed. Each entry gets its sign
// back from its check box, so a checked "{C,main.c!.12,,}" is stored as "+ {C,main.c!.12,,}", the
// form Init reads.
void CTraceConditionDialog::accept() {
    if (!ExchangeToMembers()) return;
    m_qualifyTexts.clear();
    for (int i = 0; i < list->count(); ++i)
        m_qualifyTexts.push_back((list->item(i)->checkState() == Qt::Checked ? "+ " : "- ") + S(list->item(i)->text()));
    QDialog::accept();
}

} // namespace shellapp
