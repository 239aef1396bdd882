/*
 * Builds the breakpoint dialog and moves breaks between its controls and a working copy of the
 * list. The caller sets the current file, the line and the copied breaks, then calls Init before
 * showing the dialog. Add takes the edit fields through ExchangeToMembers into m_editBreak and
 * from there into the list, while choosing a row runs the other way through LoadRow. Row numbers
 * in the tree are positions in m_breakpoints.m_list, so a change to the list is followed by
 * RefreshList. The free functions hold the rules for row texts, line checks, limits and bit
 * patterns, and need no dialog.
 */
#include "debuggerfeature/breakdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "builddriver/buildenv.h"
#include "machine/icerecords.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

using debugger::CSymbolicBreak;
using debugger::QFORM;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Stores the numeric id as the Qt object name, so a control can be looked up by its number, and
// hands the pointer back so that creation and naming fit in one expression.
template <typename W>
W* Named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

std::string Trim(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

// Blanks at the end stay, unlike in Trim; text made only of blanks gives an empty string.
std::string TrimLeading(std::string s) {
    size_t at = s.find_first_not_of(" \t");
    return at == std::string::npos ? std::string() : s.substr(at);
}

// The event check boxes in the order of the dialog's array and the flag bits they stand for.
constexpr std::array<uint16_t, 6> kEventBits = {0x000C, 0x0080, 0x0020, 0x0100, 0x0040, 0x0400};
// Runs parallel to kEventBits and kEventTexts: index i must name the same event in all three, or a
// box would set another event's bits.
constexpr std::array<int, 6> kEventIds = {1236, 1237, 1240, 1238, 1241, 1239};
constexpr std::array<const char*, 6> kEventTexts = {"PC Overflow", "Cycle Count Overflow", "Stack Overflow",
                                                    "LVR",         "Stack Underflow",      "Wakeup"};

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

} // namespace

// One cell per column of the tree, in the order of its header labels. A space number of 3 or more
// leaves the first cell empty rather than reading past kSpaces.
std::array<std::string, 5> BreakRowTexts(const CSymbolicBreak& b, const std::string& workspaceFile) {
    std::array<std::string, 5> cells;
    static const char* const kSpaces[] = {"CODE", "DATA", "EEDATA"};
    cells[0] = b.m_space < 3 ? kSpaces[b.m_space] : "";
    const debugger::LOCATION& l = b.m_location;
    // Type 2 is shown by its name. The others show numbers, with -1 in m_wValue2 meaning that
    // there is no end: 10 and 20 give "10~20", 10 and -1 give "10".
    if (l.m_type == 2)
        cells[1] = l.m_sString2;
    else if (l.m_wValue2 != -1)
        cells[1] = plat::StrPrintf("%d~%d", l.m_wValue, l.m_wValue2);
    else
        cells[1] = plat::StrPrintf("%d", l.m_wValue);
    // The file column stays empty without a workspace file to be relative to, and also when no
    // relative path can be formed.
    if (!l.m_sString1.empty() && !workspaceFile.empty())
        cells[2] = plat::RelativePathTo(workspaceFile, false, l.m_sString1, false).value_or("");
    cells[3] = b.m_content.Format();
    cells[4] = b.m_bRead && b.m_bWrite ? "RW" : b.m_bRead ? "R" : b.m_bWrite ? "W" : "";
    return cells;
}

// The count from openLines goes before the file on disk, since an open text may hold lines not
// saved yet. Without the callback, or when it has no count for the path, the file is read instead;
// an unreadable file has no lines.
bool LineExists(const std::string& path, int line, const std::function<std::optional<int>(const std::string&)>& openLines) {
    if (openLines)
        if (std::optional<int> count = openLines(path)) return line <= *count;
    auto bytes = plat::ReadFileBytes(build::ExistingCase(path));
    if (!bytes) return false;
    return std::count(bytes->begin(), bytes->end(), '\n') >= line - 1;
}

// The number of breaks that may be enabled together, not the length of the list: OnAdd still
// appends beyond it, but disabled.
int BreakLimit(int32_t frameKind, int32_t execMode, int32_t targetKind) {
    if (frameKind == hw::kKindUsbIce && execMode == 1) return 65536;
    return targetKind == hw::kKindOnChipDebug ? 7 : 3;
}

// Parses into a local form first, so out keeps its old value when the text is malformed or has
// more bits than width. Blank text stands for "don't care" in each bit: a width of 8 parses
// "xxxxxxxx".
bool ExchangeValueForm(const std::string& text, int width, QFORM& out) {
    std::string t = TrimLeading(text);
    if (t.empty()) t.assign(static_cast<size_t>(width), 'x');
    QFORM f;
    if (!f.Parse(t) || f.GetBitCount() > width) return false;
    out = f;
    return true;
}

// Only creates, names and connects the controls; the values come with Init, once the caller has
// filled the public members.
CBreakDialog::CBreakDialog(BreakDialogHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
    setObjectName("BreakDialog105");
    setWindowTitle("Breakpoint");
    auto* grid = new QGridLayout(this);

    auto* spaceRow = new QHBoxLayout;
    // Both sets of radio buttons share the dialog as parent, where Qt would make them exclude one
    // another. Separate groups keep the choice of space independent of the choice between address
    // and line.
    auto* spaces = new QButtonGroup(this);
    static const char* const kSpaceTexts[] = {"Co&de", "Da&ta", "EEData(&E)"};
    for (int i = 0; i < 3; ++i) {
        space[static_cast<size_t>(i)] = Named(new QRadioButton(kSpaceTexts[i], this), 1073 + i);
        spaces->addButton(space[static_cast<size_t>(i)], i);
        spaceRow->addWidget(space[static_cast<size_t>(i)]);
        // The clicked signal comes from the user and not from setChecked, so code that checks a
        // button must call OnSpace or OnAddressLine itself, as LoadRow does.
        connect(space[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { OnSpace(i); });
    }
    grid->addLayout(spaceRow, 0, 0, 1, 4);

    auto* locationLabel = new QLabel("L&ocation:", this);
    location = Named(new QLineEdit(this), 1066);
    locationLabel->setBuddy(location);
    browse = Named(new QPushButton("Browse...", this), 1205);
    grid->addWidget(locationLabel, 1, 0);
    grid->addWidget(location, 1, 1, 1, 2);
    grid->addWidget(browse, 1, 3);

    address = Named(new QRadioButton("Address", this), 1207);
    line = Named(new QRadioButton("Line", this), 1208);
    auto* forms = new QButtonGroup(this);
    forms->addButton(address, 0);
    forms->addButton(line, 1);
    from = Named(new QLineEdit(this), 1071);
    to = Named(new QLineEdit(this), 1076);
    auto* formRow = new QHBoxLayout;
    formRow->addWidget(address);
    formRow->addWidget(line);
    formRow->addWidget(from);
    formRow->addWidget(new QLabel("To", this));
    formRow->addWidget(to);
    grid->addLayout(formRow, 2, 0, 1, 4);
    connect(address, &QRadioButton::clicked, this, [this] { OnAddressLine(0); });
    connect(line, &QRadioButton::clicked, this, [this] { OnAddressLine(1); });

    contentLabel_ = Named(new QLabel("Co&ntent:", this), 1072);
    content = Named(new QLineEdit(this), 1063);
    contentLabel_->setBuddy(content);
    read = Named(new QCheckBox("&read", this), 1067);
    write = Named(new QCheckBox("&write", this), 1062);
    grid->addWidget(contentLabel_, 3, 0);
    grid->addWidget(content, 3, 1);
    grid->addWidget(read, 3, 2);
    grid->addWidget(write, 3, 3);
    grid->addWidget(new QLabel("x: means don't care", this), 4, 0, 1, 4);

    auto* listLabel = new QLabel("Break&points:", this);
    list = Named(new QTreeWidget(this), 1068);
    listLabel->setBuddy(list);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Space", "Location", "Source File", "Content", "RW"});
    const int widths[] = {70, 70, 150, 100, 100};
    for (int i = 0; i < 5; ++i) list->setColumnWidth(i, widths[i]);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFont(QApplication::font());
    grid->addWidget(listLabel, 5, 0);
    grid->addWidget(list, 6, 0, 1, 3);
    // The row drawn as chosen is the one Delete removes: a row made current (also by the focus
    // coming into the list) is selected with it, and Delete follows the selection.
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // During a refill the current row changes without the user choosing it; loading it then
        // would overwrite what is typed in the edit fields.
        if (!item || filling_) return;
        if (!item->isSelected()) list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        LoadRow(list->indexOfTopLevelItem(item));
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!filling_) UpdateControls();
    });
    connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Column 0 carries the check box. Setting texts and check states in RefreshList raises
        // this signal too, and without the filling_ test each new row would be toggled.
        if (column == 0 && !filling_) ToggleRow(list->indexOfTopLevelItem(item));
    });

    auto* buttons = new QVBoxLayout;
    add = Named(new QPushButton("&Add", this), 1069);
    del = Named(new QPushButton("De&lete", this), 1070);
    clearAll = Named(new QPushButton("&Clear All", this), 1065);
    auto* ok = Named(new QPushButton("OK", this), 1002);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    for (QPushButton* b : {add, del, clearAll, ok, cancel}) {
        // With auto default on, the button holding the focus would take over the Enter key. Turned
        // off, Enter stays with the default button, Add.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    add->setDefault(true);
    buttons->addStretch();
    grid->addLayout(buttons, 6, 3);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(this, QString(), location->text(),
                                                    "*.c;*.h;*.asm;*.inc (*.c *.h *.asm *.inc);;*.* (*)");
        // A cancelled file dialog returns an empty path, and the typed location stays.
        if (!path.isEmpty()) location->setText(path);
    });

    eventGroup_ = Named(new QGroupBox("Event", this), 1242);
    auto* eventGrid = new QGridLayout(eventGroup_);
    for (size_t i = 0; i < events.size(); ++i) {
        events[i] = Named(new QCheckBox(kEventTexts[i], eventGroup_), kEventIds[i]);
        // Two boxes to a row: index 3 lands in row 1, column 1.
        eventGrid->addWidget(events[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    grid->addWidget(eventGroup_, 7, 0, 1, 4);
}

int CBreakDialog::CheckedSpace() const {
    for (int i = 0; i < 3; ++i)
        if (space[static_cast<size_t>(i)]->isChecked()) return i;
    return 0;
}

void CBreakDialog::EventsToControls() {
    // A box is checked when at least one of its bits is set; this matters for the first mask,
    // 0x000C, which spans two bits.
    for (size_t i = 0; i < events.size(); ++i) events[i]->setChecked((m_breakpoints.m_nOCDSBreak & kEventBits[i]) != 0);
}

// Builds the word afresh with bit 0 always set, so bits outside kEventBits do not survive. Stack
// Overflow and Wakeup checked give 0x0001 | 0x0020 | 0x0400 = 0x0421.
uint16_t CBreakDialog::EventsFromControls() const {
    uint16_t v = 0x0001;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i]->isChecked()) v |= kEventBits[i];
    return v;
}

// Needs m_breakpoints, m_sCurrentFile and m_nCurrentLine set beforehand, as the list, the location
// and the line field are filled from them here.
void CBreakDialog::Init() {
    // The members toward the controls.
    (m_editBreak.m_space < 3 ? space[m_editBreak.m_space] : space[0])->setChecked(true);
    line->setChecked(true);
    EventsToControls();
    // The dialog opens on the code space, whatever space m_editBreak holds.
    space[0]->setChecked(true);
    RefreshList();
    m_editBreak.m_location.m_sContextFile = m_sCurrentFile;
    location->setText(Q(m_sCurrentFile));
    from->setText(QString::number(m_nCurrentLine));
    location->setFocus();
    clearAll->setEnabled(list->topLevelItemCount() > 0);
    // The event boxes and the third space are for on-chip debug targets only. Nothing enables them
    // again later: UpdateControls switches only the second space button.
    if (host_.targetKind != hw::kKindOnChipDebug) {
        to->setEnabled(false);
        for (QCheckBox* e : events) e->setEnabled(false);
        eventGroup_->setEnabled(false);
        space[2]->setEnabled(false);
    }
    UpdateControls();
}

// Rebuilds the rows in list order, which OnDelete, LoadRow and ToggleRow rely on when they use a
// row number as a list position. filling_ keeps the signal handlers quiet meanwhile.
void CBreakDialog::RefreshList() {
    filling_ = true;
    // The position is kept, not the item, because clear() destroys the items. After row 1 of four
    // is deleted, the former row 2 becomes current; after the last row is deleted, none is.
    const int current = list->indexOfTopLevelItem(list->currentItem());
    list->clear();
    for (const auto& b : m_breakpoints.m_list) {
        auto cells = BreakRowTexts(*b, host_.workspaceFile);
        auto* item = new QTreeWidgetItem(list);
        for (int i = 0; i < 5; ++i) item->setText(i, Q(cells[static_cast<size_t>(i)]));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, b->m_bEnable ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= 0 && current < list->topLevelItemCount()) list->setCurrentItem(list->topLevelItem(current));
    filling_ = false;
}

// Derives the enabled states from the checked space, the host's kinds and the list selection, so
// it has to run after any of these changed.
void CBreakDialog::UpdateControls() {
    const int s = CheckedSpace();
    space[1]->setEnabled(!(host_.frameKind == hw::kKindUsbIce && host_.execMode == 1));
    const bool contentOn = s != 0 || host_.targetKind == hw::kKindOnChipDebug;
    content->setEnabled(contentOn);
    contentLabel_->setEnabled(contentOn);
    // ExchangeToMembers reads this field even while it is disabled, so text left from a data break
    // would otherwise end up in a code break.
    if (!contentOn) content->clear();
    read->setEnabled(s != 0);
    write->setEnabled(s != 0);
    // A row can be current without being selected; Delete is offered only when both hold.
    del->setEnabled(list->currentItem() != nullptr && list->currentItem()->isSelected());
    clearAll->setEnabled(list->topLevelItemCount() > 0);
}

void CBreakDialog::OnAddressLine(int addrLine) {
    if (addrLine == 0) {
        location->setEnabled(false);
        browse->setEnabled(false);
        to->setEnabled(true);
    } else {
        location->setEnabled(true);
        browse->setEnabled(true);
        to->setEnabled(!space[1]->isChecked());
    }
}

// Relabels the controls for the space: the same button means a source line for code and a variable
// for data.
void CBreakDialog::OnSpace(int s) {
    space[static_cast<size_t>(s)]->setChecked(true);
    if (s == 0) {
        line->setText("Line");
        contentLabel_->setText("Table Read Content");
        line->setEnabled(true);
    } else {
        line->setText("Variable");
        contentLabel_->setText("Content");
        line->setEnabled(s == 1);
        // The third space has no line or variable form. Address must be checked before
        // OnAddressLine below, which is given the form from the state of the line button.
        if (s == 2) address->setChecked(true);
    }
    add->setDefault(true);
    OnAddressLine(line->isChecked() ? 1 : 0);
    UpdateControls();
}

// Checks the controls while filling m_editBreak, so a false return can leave it partly changed;
// the list of breaks is not touched here. The event flags are taken last, once all checks have
// passed.
bool CBreakDialog::ExchangeToMembers() {
    const int addrLine = line->isChecked() ? 1 : 0;
    const std::string loc = Trim(S(location->text())), first = Trim(S(from->text())), last = S(to->text());
    m_editBreak.m_space = static_cast<uint16_t>(CheckedSpace());
    const bool code = m_editBreak.m_space == 0;
    // Code content is 16 bits wide, content of the other spaces 8.
    if (!ExchangeValueForm(S(content->text()), code ? 16 : 8, m_editBreak.m_content)) {
        QApplication::beep();
        content->setFocus();
        return false;
    }
    // Content left empty on a code break is stored as a default QFORM, not as the sixteen "x" the
    // call above made of it.
    if (code && content->text().isEmpty()) m_editBreak.m_content = QFORM{};
    // The externals box is hidden and empty: four "x".
    ExchangeValueForm("", 4, m_editBreak.m_external);
    // Access flags mean nothing on code; boxes left checked from a data break are not taken over.
    m_editBreak.m_bRead = !code && read->isChecked();
    m_editBreak.m_bWrite = !code && write->isChecked();

    // The text follows the syntax that LOCATION::Parse reads: "main.c", 12 and 20 become
    // "main.c!.12-20", while the address form passes the first field alone. With the line form the
    // text is never empty because of the "!.", so noAddress can only arise from the address form.
    std::string text = addrLine == 1 ? plat::StrPrintf("%s!.%s", loc.c_str(), first.c_str()) : first;
    if (!last.empty()) text += "-" + last;
    const bool noAddress = text.empty();
    if (noAddress) text = "x";
    debugger::LOCATION& l = m_editBreak.m_location;
    l.m_sContextFile = m_sCurrentFile;
    // Parse replaces the type, so it has to be saved before the call.
    const uint16_t formBefore = l.m_type;
    bool valid = l.Parse(text);
    // Nothing typed names no address: the break keeps the form it had (a new one has none, and is
    // not set), not a pattern of one free bit that would stop at addresses 0 and 1.
    if (valid && noAddress) l.m_type = formBefore;
    if (valid && l.m_type == 1 && !l.m_sString1.empty()) {
        // The file as the user wrote it: the parsed form is in lower case.
        const std::string file = addrLine == 1 && !loc.empty() ? loc : l.m_sString1;
        // For source lines both ends must exist in the file; an end of -1 means there is none to
        // check.
        valid = LineExists(file, l.m_wValue, host_.openLineCount) &&
                (l.m_wValue2 == -1 || LineExists(file, l.m_wValue2, host_.openLineCount));
    }
    if (!valid) {
        IdeMessageBox(this, "Invalid line number", kInfo);
        return false;
    }
    // A data break stops on an access, so at least one kind of access has to be chosen.
    if (m_editBreak.m_space == 1 && !m_editBreak.m_bRead && !m_editBreak.m_bWrite) {
        IdeMessageBox(this, "Set READ or WRITE", kInfo);
        read->setFocus();
        return false;
    }
    m_breakpoints.m_nOCDSBreak = EventsFromControls();
    return true;
}

// False means that the input was refused; true is also returned when an equal break was already in
// the list and nothing was appended.
bool CBreakDialog::OnAdd() {
    if (!ExchangeToMembers()) return false;
    const int limit = BreakLimit(host_.frameKind, host_.execMode, host_.targetKind);
    const auto enabled = std::count_if(m_breakpoints.m_list.begin(), m_breakpoints.m_list.end(),
                                       [](const auto& b) { return b->m_bEnable != 0; });
    // With a limit of 3 and three breaks enabled, the new one enters the list unchecked instead of
    // being turned away.
    m_editBreak.m_bEnable = enabled < limit ? 1 : 0;
    if (m_breakpoints.FindBreak(m_editBreak) == m_breakpoints.m_list.end()) {
        m_breakpoints.Append(m_editBreak);
        RefreshList();
    }
    UpdateControls();
    return true;
}

void CBreakDialog::OnDelete() {
    const int row = list->indexOfTopLevelItem(list->currentItem());
    if (row < 0 || row >= static_cast<int>(m_breakpoints.m_list.size())) return;
    m_breakpoints.m_list.erase(std::next(m_breakpoints.m_list.begin(), row));
    RefreshList();
    UpdateControls();
}

// Empties only the dialog's own list; the caller decides after the dialog closes whether to take
// it over.
void CBreakDialog::OnClearAll() {
    m_breakpoints.DeleteAll();
    RefreshList();
    add->setDefault(true);
    location->setFocus();
    UpdateControls();
}

void CBreakDialog::LoadRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_breakpoints.m_list.size())) return;
    // The fields work on a copy, so editing them leaves the chosen row alone, and Add compares the
    // result with the list as a separate break.
    m_editBreak.CopyFrom(**std::next(m_breakpoints.m_list.begin(), row));
    const debugger::LOCATION& l = m_editBreak.m_location;
    if (l.m_type == 1 || l.m_type == 2) location->setText(Q(l.m_sString1));
    // Type 4 is written in hexadecimal with an "h", at least two digits wide: 5 gives "05h" and
    // 255 gives "FFh". Other types are decimal.
    auto number = [&](int32_t v) { return l.m_type == 4 ? plat::StrPrintf("%02Xh", v) : plat::StrPrintf("%d", v); };
    std::string first = number(l.m_wValue), last = l.m_wValue2 == -1 ? std::string() : number(l.m_wValue2);
    int addrLine = 0;
    if (l.m_type == 1) {
        first = plat::StrPrintf("%d", l.m_wValue);
        last = l.m_wValue2 == -1 ? std::string() : plat::StrPrintf("%d", l.m_wValue2);
        addrLine = 1;
    } else if (l.m_type == 2) {
        first = l.m_sString2;
        addrLine = 1;
    }
    from->setText(Q(first));
    to->setText(Q(last));
    (addrLine ? line : address)->setChecked(true);
    content->setText(Q(m_editBreak.m_content.Format()));
    read->setChecked(m_editBreak.m_bRead != 0);
    write->setChecked(m_editBreak.m_bWrite != 0);
    EventsToControls();
    // Comes last because it sets labels and enabled states from the buttons checked above, and
    // clears the content again where the space does not use it.
    OnSpace(m_editBreak.m_space < 3 ? m_editBreak.m_space : 0);
}

void CBreakDialog::ToggleRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_breakpoints.m_list.size())) return;
    auto& b = *std::next(m_breakpoints.m_list.begin(), row);
    b->m_bEnable = b->m_bEnable ? 0 : 1;
    RefreshList();
}

void CBreakDialog::accept() {
    // The edit fields are not taken over: only what Add put in the list.
    m_breakpoints.m_nOCDSBreak = EventsFromControls();
    QDialog::accept();
}

} // namespace shellapp
