/*
 * Builds the editor's dialogs: find, replace, saving with a chosen encoding, going to a line, page
 * margins and the settings sheet. Find and replace copy their controls into a logic object bound
 * to the view and let it do the search, with Prepare and Finish carrying the replace state from
 * the view and back. The settings sheet works on two kinds of state: colours go straight into the
 * shared Categories() list as the user changes them, while the editor page values stay in the
 * controls until accept writes them. Font, size and the applied values go back to the owner
 * through optional callbacks in the host structure.
 */
#include "editorui/dialogs.h"

#include "controls/ownerdrawtext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/colors.h"
#include "editor/printlayout.h"
#include "editor/settingsstore.h"
#include "platform/msgbox.h"
#include "project/projecthost.h"

namespace editorui {

using namespace editor;

namespace {

// A label whose mnemonic moves the focus to its field (without a buddy Qt shows the "&").
QLabel* BuddyLabel(const char* text, QWidget* buddy) {
    // The label has no parent yet; it gets one when the caller adds it to a layout.
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// ---------------------------------------------------------------- find

CFindTextDlg::CFindTextDlg(CCrystalTextView& view, const std::u16string& initial, QWidget* parent)
    : QDialog(parent), view_(view), logic_(view) {
    setWindowTitle("Find");
    setObjectName("FindDialog");
    auto* grid = new QGridLayout(this);
    findWhat_ = new QComboBox;
    grid->addWidget(BuddyLabel("Fi&nd what:", findWhat_), 0, 0);
    findWhat_->setEditable(true);
    // The list is filled from history_ alone. If the box inserted entries by itself on Enter, its
    // rows would no longer match the history.
    findWhat_->setInsertPolicy(QComboBox::NoInsert);
    findWhat_->setMinimumWidth(220);
    grid->addWidget(findWhat_, 0, 1, 1, 2);
    wholeWord_ = new QCheckBox("Match &whole word only");
    matchCase_ = new QCheckBox("Match &case");
    grid->addWidget(wholeWord_, 1, 0, 1, 2);
    grid->addWidget(matchCase_, 2, 0, 1, 2);
    auto* dir = new QGroupBox("Direction");
    auto* dl = new QHBoxLayout(dir);
    up_ = new QRadioButton("&Up");
    down_ = new QRadioButton("&Down");
    dl->addWidget(up_);
    dl->addWidget(down_);
    grid->addWidget(dir, 1, 2, 2, 1);
    findNext_ = new QPushButton("&Find Next");
    findNext_->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    grid->addWidget(findNext_, 0, 3);
    grid->addWidget(cancel, 1, 3);
    connect(findNext_, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This covers later typing only; the state at the start is set at the end of the constructor.
    connect(findWhat_, &QComboBox::editTextChanged, this,
            [this](const QString& t) { findNext_->setEnabled(!t.isEmpty()); });

    FindOptions o = LoadFindOptions();
    matchCase_->setChecked(o.matchCase);
    wholeWord_->setChecked(o.wholeWord);
    (o.direction == 0 ? up_ : down_)->setChecked(true);
    // Load gives the row of `initial` in the history, or a negative number if it is not there. The
    // rows must be filled before that index can be selected.
    int match = history_.Load(initial);
    Refill();
    if (match >= 0)
        findWhat_->setCurrentIndex(match);
    else
        findWhat_->setEditText(QString::fromStdU16String(initial));
    // With no history and no initial text the edit text does not change, so no signal comes and
    // the button would stay enabled.
    findNext_->setEnabled(!findWhat_->currentText().isEmpty());
}

void CFindTextDlg::Refill() {
    // clear() empties the edit text too, which would signal a change and disable Find Next for a
    // moment. The text does not survive this call, so callers set it again afterwards.
    findWhat_->blockSignals(true);
    findWhat_->clear();
    for (const std::u16string& t : history_.Entries()) findWhat_->addItem(QString::fromStdU16String(t));
    findWhat_->blockSignals(false);
}

FindOptions CFindTextDlg::Options() const {
    FindOptions o;
    o.matchCase = matchCase_->isChecked();
    o.wholeWord = wholeWord_->isChecked();
    // Direction is 0 for up and 1 for down, the same coding the constructor reads back from the
    // stored options.
    o.direction = up_->isChecked() ? 0 : 1;
    return o;
}

void CFindTextDlg::OnFindNext() {
    // The text is copied out first because Refill clears the box it comes from.
    std::u16string text = findWhat_->currentText().toStdU16String();
    if (text.empty()) return;
    history_.Add(text);
    Refill();
    findWhat_->setEditText(QString::fromStdU16String(text));
    // The callback may be unset, and it runs only when the search has found something.
    if (logic_.FindNext(text, Options()) && onFound) onFound(text);
}

// Takes the controls as they stand, so text that was typed but not yet searched for is stored as
// well.
void CFindTextDlg::StoreLastSearch() {
    view_.SetLastSearch(findWhat_->currentText().toStdU16String(), Options().Flags());
    SaveFindOptions(Options());
}

// ---------------------------------------------------------------- replace

CEditReplaceDlg::CEditReplaceDlg(CCrystalEditView& view, QWidget* parent) : QDialog(parent), view_(view), logic_(view) {
    setWindowTitle("Replace");
    setObjectName("ReplaceDialog");
    auto* grid = new QGridLayout(this);
    find_ = new QLineEdit;
    grid->addWidget(BuddyLabel("Fi&nd what:", find_), 0, 0);
    grid->addWidget(find_, 0, 1);
    replace_ = new QLineEdit;
    grid->addWidget(BuddyLabel("Re&place with:", replace_), 1, 0);
    grid->addWidget(replace_, 1, 1);
    wholeWord_ = new QCheckBox("Match &whole word only");
    matchCase_ = new QCheckBox("Match &case");
    grid->addWidget(wholeWord_, 2, 0, 1, 2);
    grid->addWidget(matchCase_, 3, 0, 1, 2);
    auto* scope = new QGroupBox("Replace in");
    auto* sl = new QVBoxLayout(scope);
    selection_ = new QRadioButton("&Selection");
    wholeFile_ = new QRadioButton("Wh&ole file");
    sl->addWidget(selection_);
    sl->addWidget(wholeFile_);
    grid->addWidget(scope, 4, 0, 1, 2);
    findNext_ = new QPushButton("&Find Next");
    findNext_->setDefault(true);
    replaceBtn_ = new QPushButton("&Replace");
    replaceAll_ = new QPushButton("Replace &All");
    auto* cancel = new QPushButton("Cancel");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {findNext_, replaceBtn_, replaceAll_, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);
    // Nothing to find is nothing to replace either: the three buttons go with the find text.
    connect(find_, &QLineEdit::textChanged, this, [this](const QString& t) { EnableFindButtons(!t.isEmpty()); });
    // Each of the three actions calls Take first, since the logic object sees only its own fields
    // and would otherwise work with the text of the previous click.
    connect(findNext_, &QPushButton::clicked, this, [this] {
        Take();
        logic_.OnFindNext();
    });
    connect(replaceBtn_, &QPushButton::clicked, this, [this] {
        Take();
        logic_.OnReplace();
    });
    connect(replaceAll_, &QPushButton::clicked, this, [this] {
        Take();
        logic_.OnReplaceAll();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// BeginReplace fills logic_ from the view, and the controls are then set from it. When it returns
// false the controls are left alone and the caller gets false.
bool CEditReplaceDlg::Prepare() {
    if (!view_.BeginReplace(logic_)) return false;
    find_->setText(QString::fromStdU16String(logic_.findText));
    replace_->setText(QString::fromStdU16String(logic_.replaceText));
    wholeWord_->setChecked(logic_.wholeWord);
    matchCase_->setChecked(logic_.matchCase);
    selection_->setEnabled(logic_.scopeSelectionEnabled);
    (logic_.scope == 0 ? selection_ : wholeFile_)->setChecked(true);
    // Setting a text equal to the old one sends no signal, so an empty find text in a new dialog
    // would leave the buttons enabled without this call.
    EnableFindButtons(!find_->text().isEmpty());
    // A hit from an earlier round must not count for the new one.
    logic_.found = false;
    return true;
}

void CEditReplaceDlg::EnableFindButtons(bool on) {
    for (QPushButton* b : {findNext_, replaceBtn_, replaceAll_}) b->setEnabled(on);
}

// The counterpart of Prepare: copies the controls into logic_, with scope 0 for the selection and
// 1 for the whole file.
void CEditReplaceDlg::Take() {
    logic_.findText = find_->text().toStdU16String();
    logic_.replaceText = replace_->text().toStdU16String();
    logic_.wholeWord = wholeWord_->isChecked();
    logic_.matchCase = matchCase_->isChecked();
    logic_.scope = selection_->isChecked() ? 0 : 1;
}

void CEditReplaceDlg::Finish() {
    // Changes made since the last button press are still only in the controls and would be missing
    // from what EndReplace receives.
    Take();
    view_.EndReplace(logic_);
}

// ---------------------------------------------------------------- page setup

CEncodeFileDlg::CEncodeFileDlg(const QString& fileName, QWidget* parent) : QFileDialog(parent) {
    // The extra button below goes into the dialog's own grid layout, which a native system dialog
    // does not offer.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setNameFilter("All Files(*.*) (*)");
    setWindowTitle("Save As");
    selectFile(fileName);
    // The dialog's own Save keeps the encoding; the button beside it carries the menu.
    save_ = new QPushButton("Save", this);
    auto* menu = new QMenu(save_);
    menu->addAction("Save with UTF-8 encoding", this, [this] { SaveWithUtf8(); });
    save_->setMenu(menu);
    // The button takes the first free row and, with a column span of -1, reaches to the right
    // edge. The cast guards against a dialog whose layout is not a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(save_, grid->rowCount(), 0, 1, -1, Qt::AlignRight);
}

void CEncodeFileDlg::SaveWithUtf8() {
    // 3 is also the value of UTF-8 in the encoding list of the settings sheet. It is set before
    // accept so that it is in place when the dialog closes.
    encoding_ = 3;
    accept();
}

// Accepts plain decimal digits with blanks around them and writes `*value` only on success, so the
// caller's number survives a bad input.
bool ParseUnsigned(const QString& text, unsigned* value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // isDigit also accepts digits of other scripts, which the comparison with '9' turns away.
    // Signs fail as well: `+5` and `-5` are refused.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > '9') return false;
    bool ok = false;
    unsigned v = t.toUInt(&ok);
    // Digits alone do not prove that the number fits: 4294967296 is too large for a 32-bit
    // unsigned and ends here.
    if (!ok) return false;
    *value = v;
    return true;
}

CGotoLineDlg::CGotoLineDlg(unsigned line, QWidget* parent) : QDialog(parent), line_(line) {
    setWindowTitle("Go To");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter line number:"));
    edit_ = new QLineEdit(QString::number(line));
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("&Go To");
    layout->addWidget(buttons);
    // accept is virtual, so this connection reaches the checking version below and not the plain
    // one of QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edit_->setFocus();
    edit_->selectAll();
}

void CGotoLineDlg::accept() {
    unsigned v = 0;
    if (!ParseUnsigned(edit_->text(), &v)) {
        project::IdeMessageBox("Please enter a positive integer.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        edit_->setFocus();
        edit_->selectAll();
        // Leaving without QDialog::accept keeps the dialog open and line_ unchanged, with the bad
        // text selected for retyping.
        return;
    }
    line_ = v;
    QDialog::accept();
}

CPageSetupDlg::CPageSetupDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Page Setup");
    setObjectName("PageSetupDialog");
    auto* form = new QFormLayout(this);
    PageMargins m = LoadPageMargins();
    // The order left, right, top, bottom ties the values to their labels and is used again when
    // saving.
    const int values[4] = {m.left, m.right, m.top, m.bottom};
    const char* names[4] = {"&Left (mm):", "&Right (mm):", "&Top (mm):", "&Bottom (mm):"};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = new QDoubleSpinBox;
        margins_[i]->setDecimals(2);
        margins_[i]->setRange(0, 200);
        // Margins are stored as whole hundredths of a millimetre: 2540 shows as 25.40.
        margins_[i]->setValue(values[i] / 100.0);
        form->addRow(names[i], margins_[i]);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CPageSetupDlg::accept() {
    // The half rounds to the nearest hundredth. 1.15 * 100 comes out just below 115 in floating
    // point and would be cut to 114. Adding it is right only for values from 0 up, which the range
    // of the boxes ensures.
    auto h = [&](int i) { return static_cast<int>(margins_[i]->value() * 100 + 0.5); };
    SavePageMargins({h(0), h(1), h(2), h(3)});
    QDialog::accept();
}

// ---------------------------------------------------------------- editor settings

namespace {
// Row 3, size 12, is the one chosen by default and by ResetFormat, so inserting a size before it
// changes that default.
const int kSizes[] = {9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

QString ColourText(uint32_t c) {
    // The marker for no colour must be caught before the conversion, or it would be shown as if it
    // were a real colour.
    if (c == kNoColour) return "Automatic";
    return QColor::fromRgb(ColorRefToRgb(c)).name();
}
} // namespace

// First lays out both pages, then loads the values and only then connects most of the signals, so
// that filling the font and size boxes does not update the sample before a category is chosen.
CEditorSettingSheet::CEditorSettingSheet(EditorSettingsHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
    setWindowTitle("Editor settings");
    setObjectName("EditorSettingSheet");
    auto* top = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    top->addWidget(pages_);

    // Format page.
    auto* format = new QWidget;
    auto* fg = new QGridLayout(format);
    fg->addWidget(new QLabel("Font:"), 0, 0);
    fontName_ = new QComboBox;
    for (const std::string& f : CollectedFonts()) fontName_->addItem(QString::fromStdString(f));
    // ResetFormat goes back to this face by looking it up in the list, so it is added when the
    // collected fonts lack it. The match ignores case.
    if (fontName_->findText("Fixedsys", Qt::MatchFixedString) < 0) fontName_->addItem("Fixedsys");
    fg->addWidget(fontName_, 0, 1);
    fg->addWidget(new QLabel("Size:"), 0, 2);
    fontSize_ = new QComboBox;
    fontSize_->setEditable(true);
    for (int s : kSizes) fontSize_->addItem(QString::number(s), s);
    fontSize_->setCurrentIndex(3);
    fg->addWidget(fontSize_, 0, 3);
    categories_ = new QListWidget;
    const auto& cats = Categories();
    for (size_t i = 0; i < cats.size(); ++i) {
        if (!host_.ownBrand && cats[i].StringId() == 38005) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(cats[i].DisplayName()));
        // A category left out above shifts the rows after it, so a row number is no longer an
        // index into Categories(). The real index travels with the item.
        item->setData(Qt::UserRole, static_cast<int>(i));
        categories_->addItem(item);
    }
    fg->addWidget(categories_, 1, 0, 3, 2);
    foreground_ = new QPushButton("Automatic");
    background_ = new QPushButton("Automatic");
    fg->addWidget(new QLabel("Foreground:"), 1, 2);
    fg->addWidget(foreground_, 1, 3);
    fg->addWidget(new QLabel("Background:"), 2, 2);
    fg->addWidget(background_, 2, 3);
    sample_ = new controls::COwnerDrawText("AaBbYyZz 0123");
    sample_->setMinimumHeight(60);
    fg->addWidget(sample_, 4, 0, 1, 4);
    auto* resetFormat = new QPushButton("Reset &All");
    fg->addWidget(resetFormat, 5, 3);
    pages_->addTab(format, "Format");

    // Editor page.
    auto* editorPage = new QWidget;
    auto* ev = new QVBoxLayout(editorPage);
    auto* tabs = new QGroupBox("Tab options");
    auto* tl = new QGridLayout(tabs);
    tabSize_ = new QSpinBox;
    tl->addWidget(BuddyLabel("&Tab size:", tabSize_), 0, 0);
    tabSize_->setRange(kMinTabSize, kMaxTabSize);
    tl->addWidget(tabSize_, 0, 1);
    insertSpaces_ = new QRadioButton("Insert &spaces");
    keepTabs_ = new QRadioButton("&Keep tabs");
    tl->addWidget(insertSpaces_, 1, 0);
    tl->addWidget(keepTabs_, 1, 1);
    autoIndent_ = new QCheckBox("&Auto Indent");
    tl->addWidget(autoIndent_, 2, 0);
    ev->addWidget(tabs);
    auto* save = new QGroupBox("Save option");
    auto* svl = new QVBoxLayout(save);
    saveBefore_ = new QCheckBox("S&ave before running tools");
    autoReload_ = new QCheckBox("Automatic r&eload of externally modified files");
    svl->addWidget(saveBefore_);
    svl->addWidget(autoReload_);
    auto* encRow = new QHBoxLayout;
    encRow->addWidget(new QLabel("File Encoding"));
    encoding_ = new QComboBox;
    // The order of these items matters: the code below translates by row through EncodingItemIndex
    // and EncodingItemValue and does not read the item data.
    encoding_->addItem("ANSI", 1);
    encoding_->addItem("UTF-8", 3);
    encRow->addWidget(encoding_);
    svl->addLayout(encRow);
    ev->addWidget(save);
    auto* analysis = new QGroupBox("C/ASM Code Analysis");
    auto* al = new QVBoxLayout(analysis);
    disableClassView_ = new QCheckBox("Disable Classview");
    disableList_ = new QCheckBox("Disable Suggestions List");
    disableTip_ = new QCheckBox("Disable Suggestions Tip");
    al->addWidget(disableClassView_);
    al->addWidget(disableList_);
    al->addWidget(disableTip_);
    ev->addWidget(analysis);
    auto* program = new QGroupBox("C Program View");
    auto* pl = new QVBoxLayout(program);
    macroColour_ = new QCheckBox("Macor Change Colour");
    inactiveColour_ = new QCheckBox("Inactive Code Change Colour");
    disableUnderline_ = new QCheckBox("Disable Underline");
    // The box is hidden but still filled and read like the others, so its setting passes through
    // the dialog unchanged.
    disableUnderline_->setVisible(false);
    pl->addWidget(macroColour_);
    pl->addWidget(inactiveColour_);
    pl->addWidget(disableUnderline_);
    ev->addWidget(program);
    auto* resetEditor = new QPushButton("&Reset All");
    ev->addWidget(resetEditor, 0, Qt::AlignRight);
    pages_->addTab(editorPage, "Editors");

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    top->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Format page behaviour.
    for (CCATEGORY& c : Categories()) c.LoadColor();
    int face = SelectFace([&] {
        std::vector<std::string> items;
        for (int i = 0; i < fontName_->count(); ++i) items.push_back(fontName_->itemText(i).toStdString());
        return items;
    }(), host_.face.toStdString());
    fontName_->setCurrentIndex(face);
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    std::string sizeText;
    // A size that is in the list gives its row; otherwise the result is negative and the text is
    // put into the edit field.
    int sizeIndex = SelectSize(sizes, host_.size, &sizeText);
    if (sizeIndex >= 0)
        fontSize_->setCurrentIndex(sizeIndex);
    else
        fontSize_->setEditText(QString::fromStdString(sizeText));
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { SelectCategory(row); });
    connect(fontName_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    // A size picked from the list or typed shows in the sample at once.
    connect(fontSize_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(fontSize_, &QComboBox::editTextChanged, this, [this] { UpdateSample(); });
    connect(foreground_, &QPushButton::clicked, this, [this] { ChooseColour(true); });
    connect(background_, &QPushButton::clicked, this, [this] { ChooseColour(false); });
    connect(resetFormat, &QPushButton::clicked, this, [this] { ResetFormat(); });
    categories_->setCurrentRow(0);
    // Called directly as well, since no signal comes if row 0 is already the current one.
    SelectCategory(0);

    // Editor page behaviour.
    CIniFileStore file(host_.settingFilePath);
    // With no setting file only the profile is read; accept makes the same choice when writing.
    EditorPageValues v = ReadEditorPage(host_.settingFilePath.empty() ? nullptr : &file, EditorProfile());
    SetEditorValues(v);
    // The two suggestion boxes are greyed out but keep their ticks, so their values are still
    // saved and come back when the class view is enabled again.
    connect(disableClassView_, &QCheckBox::toggled, this, [this](bool on) {
        disableList_->setEnabled(!on);
        disableTip_->setEnabled(!on);
    });
    connect(resetEditor, &QPushButton::clicked, this, [this] { ResetEditorPage(); });
}

int CEditorSettingSheet::CategoryOfRow(int row) const {
    QListWidgetItem* item = categories_->item(row);
    // A row that does not exist gives category 0, so the result can still be used as an index.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void CEditorSettingSheet::SelectCategory(int row) {
    // The list reports row -1 when it has no current item; the last category then stays in use.
    if (row < 0) return;
    current_ = CategoryOfRow(row);
    // Setting the row sends the signal that calls this method again. In that nested call the rows
    // are equal, so it goes no deeper.
    if (categories_->currentRow() != row) categories_->setCurrentRow(row);
    UpdateButtons();
    UpdateSample();
}

void CEditorSettingSheet::UpdateButtons() {
    const CCATEGORY& c = Categories()[static_cast<size_t>(current_)];
    // In Kind, bit 0x2 stands for a foreground and bit 0x1 for a background that can be changed. A
    // category with Kind 1 has only its background button enabled.
    foreground_->setEnabled(c.Kind() & 0x2);
    background_->setEnabled(c.Kind() & 0x1);
    foreground_->setText((c.Kind() & 0x2) ? ColourText(c.GetForeground()) : "Automatic");
    background_->setText((c.Kind() & 0x1) ? ColourText(c.GetBackground()) : "Automatic");
}

void CEditorSettingSheet::SetCategoryColours(uint32_t foreground, uint32_t background) {
    CCATEGORY& c = Categories()[static_cast<size_t>(current_)];
    // A colour for a side the category does not have is ignored, so callers may pass both.
    if (c.Kind() & 0x2) c.SetForeground(foreground);
    if (c.Kind() & 0x1) c.SetBackground(background);
    UpdateButtons();
    UpdateSample();
}

void CEditorSettingSheet::ChooseColour(bool foreground) {
    CCATEGORY& c = Categories()[static_cast<size_t>(current_)];
    QMenu menu(this);
    QAction* automatic = menu.addAction("Automatic");
    QAction* other = menu.addAction("...");
    QPushButton* button = foreground ? foreground_ : background_;
    QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    uint32_t value = foreground ? c.GetForeground() : c.GetBackground();
    if (chosen == automatic) {
        value = kNoColour;
    } else if (chosen == other) {
        QColor start = value == kNoColour ? Qt::black : QColor::fromRgb(ColorRefToRgb(value));
        QColor picked = QColorDialog::getColor(start, this);
        // An invalid colour means the picker was cancelled, and the category keeps what it had.
        if (!picked.isValid()) return;
        // QColor puts the alpha value in the top byte; the mask leaves the three colour bytes.
        value = RgbToColorRef(picked.rgb() & 0xFFFFFF);
    } else {
        // exec returns null when the menu is closed without a choice.
        return;
    }
    SetCategoryColours(foreground ? value : c.GetForeground(), foreground ? c.GetBackground() : value);
}

// Keeps the size between 9 and 72: `8` gives 9, `13` stays 13 and `100` gives 72. Text that is no
// whole number converts to 0 and so ends up as 9 too.
int CEditorSettingSheet::SizeOfText(const QString& text) {
    if (text.trimmed().isEmpty()) return 9;
    int n = text.trimmed().toInt();
    if (n >= 72) return 72;
    if (n < 10) return 9;
    return n;
}

void CEditorSettingSheet::UpdateSample() {
    CCATEGORY& c = Categories()[static_cast<size_t>(current_)];
    uint32_t fore = c.GetForeground();
    if (fore == kNoColour) fore = c.DefaultForeground();
    uint32_t back = c.GetBackground();
    // Keyword, comment, number and string are shown over the text background.
    if (c.StringId() >= 38008 && c.StringId() <= 38012) back = Categories()[0].GetBackground();
    // The default is tried after the category's own colour or the borrowed text background, and it
    // may itself be unset.
    if (back == kNoColour) back = c.DefaultBackground();
    // What the sample shows is what the category keeps, and what OK saves.
    c.SetForeground(fore);
    c.SetBackground(back);
    // System colours are filled in only after the category has been written, so they serve the
    // sample alone and an unset colour stays unset in what is saved.
    if (fore == kNoColour) fore = SysColors().windowText;
    if (back == kNoColour) back = SysColors().window;
    sample_->SetSample(fontName_->currentText(), SizeOfText(fontSize_->currentText()), fore, back);
}

void CEditorSettingSheet::ResetFormat() {
    for (CCATEGORY& c : Categories()) c.ResetColor();
    int fixedsys = fontName_->findText("Fixedsys", Qt::MatchFixedString);
    if (fixedsys >= 0) fontName_->setCurrentIndex(fixedsys);
    fontSize_->setCurrentIndex(3);
    // Called directly because no signal comes when face and size were already at their defaults,
    // while the colours may have changed.
    UpdateButtons();
    UpdateSample();
    if (host_.resetMenuFont) host_.resetMenuFont();
}

void CEditorSettingSheet::SetEditorValues(const EditorPageValues& v) {
    // The whole structure is kept so that EditorValues can start from it; fields without a control
    // would otherwise fall back to their defaults on saving.
    hidden_ = v;
    tabSize_->setValue(v.tabSize);
    (v.tabMode == 1 ? keepTabs_ : insertSpaces_)->setChecked(true);
    autoIndent_->setChecked(v.autoIndent);
    saveBefore_->setChecked(v.saveBeforeRunning);
    autoReload_->setChecked(v.autoReload);
    encoding_->setCurrentIndex(EncodingItemIndex(v.fileEncoding));
    disableClassView_->setChecked(v.disableClassView);
    disableList_->setChecked(v.disableSuggestionList);
    disableTip_->setChecked(v.disableSuggestionTip);
    // The toggled signal cannot be relied on here: the constructor connects it after this call,
    // and later it comes only when the tick changes.
    disableList_->setEnabled(!v.disableClassView);
    disableTip_->setEnabled(!v.disableClassView);
    macroColour_->setChecked(v.macroColouring);
    inactiveColour_->setChecked(v.inactiveColouring);
    disableUnderline_->setChecked(v.disableUnderline);
}

EditorPageValues CEditorSettingSheet::EditorValues() const {
    EditorPageValues v = hidden_;
    v.tabSize = tabSize_->value();
    v.tabMode = keepTabs_->isChecked() ? 1 : 0;
    v.autoIndent = autoIndent_->isChecked();
    v.saveBeforeRunning = saveBefore_->isChecked();
    v.autoReload = autoReload_->isChecked();
    v.fileEncoding = EncodingItemValue(encoding_->currentIndex());
    v.disableClassView = disableClassView_->isChecked();
    v.disableSuggestionList = disableList_->isChecked();
    v.disableSuggestionTip = disableTip_->isChecked();
    v.macroColouring = macroColour_->isChecked();
    v.inactiveColouring = inactiveColour_->isChecked();
    v.disableUnderline = disableUnderline_->isChecked();
    return v;
}

// Puts the defaults into the controls only; the stored settings stay as they are until accept.
void CEditorSettingSheet::ResetEditorPage() { SetEditorValues(EditorPageValues{}); }

void CEditorSettingSheet::accept() {
    EditorPageValues v = EditorValues();
    CIniFileStore file(host_.settingFilePath);
    // The page is written first. If that fails, the dialog stays open and neither colours nor font
    // are saved.
    if (!WriteEditorPage(v, host_.settingFilePath.empty() ? nullptr : &file, EditorProfile())) return;
    for (const CCATEGORY& c : Categories()) c.SaveColor();
    // The active colours are loaded again only after the categories have been saved.
    LoadEditorColors();
    QString face = fontName_->currentText();
    int size = SizeOfText(fontSize_->currentText());
    if (host_.saveFont) host_.saveFont(face, size);
    // The owner hears of the new values last, when settings, colours and font have been dealt
    // with.
    if (host_.applied) host_.applied(v);
    QDialog::accept();
}

} // namespace editorui
