/*
 * Runs the wizard's first page, where the user picks name, location, chip, package, language tool
 * and boot options. OnInitPage loads the settings, tools and chip names and then calls
 * OnChipChanged, which rebuilds the other controls for the chosen chip and stores its facts in
 * facts_. The click handlers keep the ISP bootloader, emulated ISP and Pinforge boxes from being
 * chosen together. Typing in the chip box goes through eventFilter and OnChipEdited, which may
 * empty the list, so chipNames_ holds the full set for refilling it. OnWizardNext gathers
 * everything into a ChipPageInput and leaves the decision to ChipPageNext.
 */
#include "step1.h"

#include <dirent.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/userdir.h"
#include "startwiz/ispinfo.h"
#include "startwiz/oem.h"
#include "startwiz/wizstrings.h"
#include "unbonded/unbondedpins.h"

namespace startwiz {

void ChipCombo::showPopup() {
    dropped_ = true;
    QComboBox::showPopup();
}

void ChipCombo::hidePopup() {
    // The flag is saved and cleared before the base call, so closedUp runs once for each opening,
    // after the list has closed, even if hidePopup is called again while the list is already shut.
    bool was = dropped_;
    dropped_ = false;
    QComboBox::hidePopup();
    if (was && closedUp) closedUp();
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The Pinforge installation's folder, as its set-up recorded it.
std::optional<std::string> PinforgeDir() {
    return plat::Settings::User().ReadString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir");
}

// Lets ChipPageNext show tips and ask questions through the sheet without knowing the widgets. It
// borrows the sheet pointer and lives only for one OnWizardNext call.
class SheetHost : public ChipPageHost {
public:
    explicit SheetHost(CWizTools* sheet) : sheet_(sheet) {}
    void ShowTip(int x, int y, const std::string& text) override { sheet_->ShowHelpTip(x, y, text); }
    void HideTip() override { sheet_->Tip().HideTip(); }
    bool AskYesNo(const std::string& text) override {
        return WizardMessage(text, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    void Message(const std::string& text) override { WizardMessage(text); }

private:
    CWizTools* sheet_;
};

} // namespace

bool GetPinforgeExePath(std::string& path) {
    auto dir = PinforgeDir();
    // False means that no installation folder is recorded, and path is then left untouched. True
    // says nothing about whether the program file exists, because only the path text is built.
    if (!dir) return false;
    path = plat::JoinPath(plat::ToSlashes(*dir), "BIN/Pinforge.exe");
    return true;
}

CStep1::CStep1() : CWizPage(20000, "Project Location - Step1") {
    setObjectName("CStep1");
    name_ = new QLineEdit(this);
    location_ = new QLineEdit(this);
    browse_ = new QPushButton("...", this);
    chip_ = new ChipCombo(this);
    package_ = new QComboBox(this);
    partialLock_ = new QComboBox(this);
    createDir_ = new QCheckBox("Create directory for project", this);
    ispBootloader_ = new QCheckBox("with ISP Bootloader", this);
    startMode_ = new QComboBox(this);
    emulatedIsp_ = new QCheckBox("Use Emulated ISP Code", this);
    ispInterface_ = new QComboBox(this);
    pinforge_ = new QCheckBox("Pinforge", this);
    tool_ = new QComboBox(this);
    moreSettings_ = new QCheckBox("More project settings", this);
    ramSize_ = new QLabel(this);
    romSize_ = new QLabel(this);
    stackSize_ = new QLabel(this);
    bootSize_ = new QLabel(this);
    const std::pair<QWidget*, const char*> names[] = {
        {name_, "projectName"},   {location_, "location"},        {browse_, "browse"},
        {chip_, "chip"},          {package_, "package"},          {partialLock_, "partialLock"},
        {createDir_, "createDir"}, {ispBootloader_, "ispBootloader"}, {startMode_, "startMode"},
        {emulatedIsp_, "emulatedIsp"}, {ispInterface_, "ispInterface"}, {pinforge_, "pinforge"},
        {tool_, "tool"},          {moreSettings_, "moreSettings"}, {ramSize_, "ramSize"},
        {romSize_, "romSize"},    {stackSize_, "stackSize"},      {bootSize_, "bootSize"}};
    // The object names let the widgets be looked up with findChild, so a change to one can break
    // code or style sheets that use it.
    for (auto [w, n] : names) w->setObjectName(n);
    name_->setMaxLength(260);
    location_->setMaxLength(260);
    chip_->setEditable(true);
    // Typed text must not become a list entry, and Qt's own completer must not compete with the
    // completion that OnChipEdited does.
    chip_->setInsertPolicy(QComboBox::NoInsert);
    chip_->setCompleter(nullptr);
    chip_->setMaxVisibleItems(12);
    emulatedIsp_->hide();
    ispInterface_->hide();

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel("Project Name :", this), row, 0);
    grid->addWidget(name_, row++, 1, 1, 2);
    grid->addWidget(new QLabel("Project Location :", this), row, 0);
    grid->addWidget(location_, row, 1);
    grid->addWidget(browse_, row++, 2);
    grid->addWidget(new QLabel("Project MCU :", this), row, 0);
    grid->addWidget(chip_, row, 1);
    grid->addWidget(package_, row++, 2);
    grid->addWidget(createDir_, row, 1);
    grid->addWidget(partialLock_, row++, 2);
    grid->addWidget(ispBootloader_, row, 1);
    grid->addWidget(startMode_, row++, 2);
    grid->addWidget(emulatedIsp_, row, 1);
    grid->addWidget(ispInterface_, row++, 2);
    grid->addWidget(pinforge_, row++, 1);
    grid->addWidget(new QLabel("Choose Language Tool :", this), row, 0);
    grid->addWidget(tool_, row++, 1, 1, 2);
    auto* info = new QGroupBox("MCU Information", this);
    auto* infoGrid = new QGridLayout(info);
    const std::pair<const char*, QLabel*> facts[] = {
        {"RAM Size:", ramSize_}, {"ROM Size:", romSize_}, {"Stack Size:", stackSize_}, {"BootLoader Size:", bootSize_}};
    int i = 0;
    for (auto [label, value] : facts) {
        // Two facts share a row, each as a label and a value: for i = 3 the row is 1, the label
        // column 2 and the value column 3.
        infoGrid->addWidget(new QLabel(label, info), i / 2, (i % 2) * 2);
        infoGrid->addWidget(value, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    grid->addWidget(info, row++, 0, 1, 3);
    grid->addWidget(moreSettings_, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    // clicked, activated and textEdited report user actions only. Code that calls setChecked,
    // setCurrentIndex or setText does not set off these handlers, so where their effect is needed
    // they are called by hand.
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowseLocation(); });
    connect(moreSettings_, &QCheckBox::clicked, this, [this] { OnMoreSettingsClicked(); });
    connect(chip_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { OnChipEdited(t); });
    connect(chip_, qOverload<int>(&QComboBox::activated), this, [this](int) { OnChipChanged(); });
    chip_->closedUp = [this] { OnChipListClosed(); };
    connect(tool_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The selection has to be stored first, because OnToolChanged reads the tool through
        // tools_.Selected().
        tools_.selection = index;
        OnToolChanged();
    });
    connect(ispBootloader_, &QCheckBox::clicked, this, [this] { OnIspBootloaderClicked(); });
    connect(emulatedIsp_, &QCheckBox::clicked, this, [this] { OnEmulatedIspChanged(); });
    connect(ispInterface_, qOverload<int>(&QComboBox::activated), this, [this](int) { OnIspInterfaceChanged(); });
    connect(pinforge_, &QCheckBox::clicked, this, [this] { OnPinforgeClicked(); });
    // Both widgets are watched because key presses go to the list view while the list is open and
    // to the edit field otherwise.
    chip_->lineEdit()->installEventFilter(this);
    chip_->view()->installEventFilter(this);
    partialLock_table_ = std::make_unique<chipinfo::CPartialLockMcuInfo>();
}

void CStep1::OnInitPage() {
    moreSettings_->setChecked(true);
    settingsFile_ = WizardAppDataDir() + "/" + GetIdeSettingsFileName();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    std::string defaultLocation = documents.toStdString() + GetProjectTemplateFolderName();
    std::string where = plat::ini::GetString(settingsFile_, "Wizard", "LocationPath", defaultLocation);
    if (where.size() > 260) where.resize(260);
    location_->setText(Q(where));
    createDir_->setChecked(plat::ini::GetInt(settingsFile_, "Wizard", "CreateDir", 1) != 0);

    // The tools have to be loaded before OnChipChanged runs at the end of this method, since that
    // call picks the tool for the chip.
    LoadLanguageTools(WizardToolFolder() + GetToolchainSettingsFileName(), settingsFile_, tools_);
    FillToolBox();

    plat::Module roster;
    // Without the chip library the page has nothing to offer, so a failure shows one message and
    // cancels the whole sheet.
    auto fail = [&] {
        WizardMessage(WizardString(IDS_CHIPROSTER_MISSING));
        if (Sheet()) Sheet()->EndCancel();
    };
    plat::LoadOptions options;
    options.ownDir = WizardToolFolder();
    if (!roster.Load("chiproster.dll", options)) return fail();
    auto list = roster.Symbol<int (*)(char**)>("CHIPROSTER_GetMCUSL7StringList");
    auto release = roster.Symbol<void (*)(void*)>("CHIPROSTER_FreeAPtr");
    if (!list || !release) return fail();
    char* block = nullptr;
    list(&block);
    // The first name is added whatever it holds; an empty list is a block of one zero byte.
    QStringList names;
    const char* p = block ? block : "";
    names << QString::fromUtf8(p);
    // The names stand one after another, each closed by a zero byte, and an empty name ends the
    // list: "A", zero, "B", zero, zero gives A and B. The test on the first name keeps the loop
    // from stepping past a block that is only one zero byte.
    if (*p)
        for (p += std::strlen(p) + 1; *p; p += std::strlen(p) + 1) names << QString::fromUtf8(p);
    // The names have been copied into QStrings by now, so the block can go back to the library
    // that allocated it.
    release(block);
    names.sort();
    chip_->addItems(names);
    chip_->setCurrentIndex(0);

    if (auto dir = PinforgeDir()) {
        std::string folder = plat::JoinPath(plat::ToSlashes(*dir), "MCU");
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string entry = e->d_name;
                // Only the stems of .xml files are collected, with the extension compared without
                // regard to case. OnChipChanged matches them against the chip name, so they have
                // to be read before it is called.
                if (entry == "." || entry == ".." || !plat::IEquals(plat::ExtensionOf(entry), ".xml")) continue;
                if (!plat::DirectoryExists(folder + "/" + entry)) pinforgeChips_.push_back(plat::StemOf(entry));
            }
            closedir(d);
        }
    }
    startMode_->hide();
    startMode_->setEnabled(false);
    ispBootloader_->hide();
    // Filling the box and setting its index from code does not emit activated, so the first chip's
    // facts are loaded by this direct call.
    OnChipChanged();
    // This copy has the same order as the box, so an index from FindTypedChip fits both once the
    // list is filled.
    for (int i = 0; i < chip_->count(); ++i) chipNames_.push_back(chip_->itemText(i).toStdString());
}

void CStep1::OnSetActive() {
    if (Sheet()) {
        Sheet()->SetBackEnabled(false);
        // Called for the caption of the Next button, which has to fit the box each time the page
        // comes up.
        OnMoreSettingsClicked();
    }
}

void CStep1::FillToolBox() {
    tool_->clear();
    // The box holds indexes into entries, and the selection counts positions in the box: with box
    // {2, 5} and selection 1, the text of entry 5 is shown as chosen.
    for (int e : tools_.box) tool_->addItem(Q(tools_.entries[static_cast<size_t>(e)].text));
    tool_->setCurrentIndex(tools_.selection);
}

void CStep1::PostToolCheck() {
    // A zero timer delays the check until control is back in the event loop, so its message box
    // does not open in the middle of a combo box event. Passing this as context drops the call if
    // the page is destroyed first.
    QTimer::singleShot(0, this, [this] { OnCheckToolSupport(); });
}

void CStep1::OnChipChanged() {
    for (QLabel* l : {ramSize_, romSize_, stackSize_, bootSize_}) l->clear();
    if (chip_->currentIndex() < 0 && chip_->currentText().isEmpty()) return;
    std::string chipText = ChipText();
    std::string chipName = ChipNameOf(chipText);
    chipinfo::CChipInfo chip;
    // A nonzero result from LoadCfg counts as failure, and the size labels then stay blank.
    if (chipName.empty() || chip.LoadCfg(chipName) != 0) return;
    ChipFacts f = ReadChipFacts(chip);
    ramSize_->setText(Q(plat::StrPrintf("%d Bank(s)", f.ramBanks)));
    romSize_->setText(Q(plat::StrPrintf("%XH", static_cast<unsigned>(f.romSize))));
    stackSize_->setText(Q(plat::StrPrintf("%d", f.stackDepth)));
    // Unchecking from code does not run OnIspBootloaderClicked, so the start mode box and the boot
    // size are reset here by hand.
    ispBootloader_->setChecked(false);
    startMode_->setEnabled(false);
    bootSize_->setText("0");
    ispBootloader_->setVisible(f.bootloaderSize != 0);
    startMode_->setVisible(f.bootloaderSize != 0);

    partialLock_->clear();
    // The blank first entry stands for no partial lock library and is the default.
    partialLock_->addItem(QString());
    std::vector<std::string> libraries = PartialLockLibraries(*partialLock_table_, chipName);
    for (const std::string& l : libraries) partialLock_->addItem(Q(l));
    partialLock_->setCurrentIndex(0);
    partialLock_->setEnabled(!libraries.empty());
    partialLock_->setVisible(!libraries.empty());

    // The chip's width can change which tools are offered, so this has to come before
    // tools_.Selected() is read further down.
    tools_.FollowChip(f.mpWidth);
    FillToolBox();
    tool_->setEnabled(true);
    // The check is only queued here. It runs after this method has returned and so sees the new
    // chip in facts_, although that is assigned a few lines later.
    if (checkAfterChange_) PostToolCheck();
    if (IsVoiceTemplateChip(chipName)) moreSettings_->setChecked(true);

    facts_ = f;
    const CComboxData* tool = tools_.Selected();
    bool kind3 = tool && tool->kind == 3;
    bool emulated = kind3 && HasIspChipInAnyInterface(chipName);
    emulatedIsp_->setChecked(false);
    emulatedIsp_->setEnabled(true);
    emulatedIsp_->setVisible(emulated);
    ispInterface_->clear();
    // Only interfaces that know the chip are listed. The type number travels as item data, because
    // the position in the box no longer tells the type once one is left out.
    for (int type : {kIspUart, kIspSpi, kIspIic}) {
        if (!HasIspChip(type, chipName)) continue;
        std::string n;
        GetIspInterfaceTypeName(type, n);
        ispInterface_->addItem(Q(n), type);
    }
    if (ispInterface_->count() > 0) {
        ispInterface_->setCurrentIndex(0);
        SelectIspInterface(ispInterface_->itemData(0).toInt());
    }
    ispInterface_->setVisible(emulated);
    ispInterface_->setEnabled(false);
    int page = 0;
    if (GetErasePageSize(chipName, page)) FindIspBufferLocation(chip, page, ispBufferLocation_);

    bool pinforgeChip = std::any_of(pinforgeChips_.begin(), pinforgeChips_.end(),
                                    [&](const std::string& c) { return plat::IEquals(c, chipName); });
    pinforge_->setChecked(false);
    pinforge_->setEnabled(true);
    pinforge_->setVisible(Oem().defaultBrand && kind3 && pinforgeChip);
    moreSettings_->setEnabled(true);
    noSleepNoteShown_ = f.noSleepNote;
    // The packages have to be refilled first, since ArrangeOptionBoxes decides by their count
    // whether the box is shown.
    RefillPackages();
    ArrangeOptionBoxes();
}

void CStep1::RefillPackages() {
    package_->clear();
    if (chip_->currentText().isEmpty() && chip_->currentIndex() < 0) return;
    // On failure the box stays empty, which makes ArrangeOptionBoxes hide it.
    if (!unbonded::LoadUnbondedPinInfo(ChipNameOf(ChipText()), WizardToolFolder())) return;
    for (const std::string& p : SortedPackages(unbonded::GetUnbondedPinTables().pinNames)) package_->addItem(Q(p));
    if (package_->count() > 0) package_->setCurrentIndex(0);
}

void CStep1::ArrangeOptionBoxes() {
    // The package box counts only when pin data is loaded, it has at least one entry and Pinforge
    // is not switched on. The result is also kept in packageBoxInUse_, which OnWizardNext passes
    // on.
    bool inUse = unbonded::GetUnbondedPinTables().loaded && package_->count() > 0 &&
                 !(pinforge_->isVisible() && pinforge_->isChecked());
    package_->setVisible(inUse);
    packageBoxInUse_ = inUse ? 1 : 0;
}

void CStep1::RefillChipList() {
    if (chip_->count() != 0) return;
    // Adding the first item to an empty combo box selects it and overwrites the edit field, so the
    // typed text is saved and put back.
    QString text = chip_->currentText();
    for (const std::string& n : chipNames_) chip_->addItem(Q(n));
    chip_->setEditText(text);
}

void CStep1::OnChipEdited(const QString& typed) {
    int found = FindTypedChip(chipNames_, typed.toStdString());
    if (found >= 0) {
        // An earlier mismatch may have emptied the list, and found is a valid index only after the
        // refill.
        RefillChipList();
        if (!chip_->Dropped()) chip_->showPopup();
        chip_->setCurrentIndex(found);
        // The list shows the name as chosen; Enter in the list takes it.
        chip_->view()->setCurrentIndex(chip_->model()->index(found, chip_->modelColumn()));
        int typedLength = static_cast<int>(typed.size());
        // The part of the name the user has not typed is selected, so the next key replaces it:
        // after "AB1" with "AB123" found, the selection starts at 3 and covers "23".
        chip_->lineEdit()->setSelection(typedLength, chip_->currentText().size() - typedLength);
        QApplication::restoreOverrideCursor();
        // While the user is still typing, a message about tool support would get in the way, so
        // the flag keeps OnChipChanged from queuing the check. It has to go back to 1 afterwards.
        checkAfterChange_ = 0;
        OnChipChanged();
        checkAfterChange_ = 1;
    } else {
        if (chip_->count() > 0) {
            // No chip fits, so the list is emptied. clear() wipes the edit field too, hence the
            // text and cursor position are saved and restored.
            QString text = chip_->currentText();
            int cursor = chip_->lineEdit()->cursorPosition();
            chip_->clear();
            chip_->setEditText(text);
            chip_->lineEdit()->setCursorPosition(cursor);
        }
        if (!chip_->Dropped()) chip_->showPopup();
    }
}

void CStep1::OnChipListClosed() {
    RefillChipList();
    // With the pointer outside the list, the list was closed without a mouse choice, and the check
    // is queued here. A choice by mouse arrives through activated, and OnChipChanged queues the
    // check itself.
    if (checkAfterChange_ && !chip_->view()->rect().contains(chip_->view()->mapFromGlobal(QCursor::pos())))
        PostToolCheck();
}

bool CStep1::eventFilter(QObject* watched, QEvent* event) {
    // While the list is dropped the keys reach the list; what is typed goes on in the edit field,
    // and so does Enter, which closes the list also when the typing matched no chip.
    if (watched == chip_->view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Arrow keys and Ctrl or Alt combinations are not counted as typing, so they stay with the
        // list and can move through it.
        bool typed = enter || key->key() == Qt::Key_Backspace || (!text.isEmpty() && text[0].isPrint() && !command);
        if (typed) {
            // The edit field has this filter too, so the event passes through the branch below
            // before the field itself sees it.
            QCoreApplication::sendEvent(chip_->lineEdit(), event);
            return true;
        }
    }
    if (watched == chip_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QLineEdit* edit = chip_->lineEdit();
        if (key->key() == Qt::Key_Backspace) {
            QString text = edit->text();
            // Backspace removes the selection and one more character before it. With "AB123" shown
            // and "23" selected, start is 3, end 5 and cut 2, which leaves "AB". Removing only the
            // selection would leave "AB1", and the same completion would come straight back.
            int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            int end = edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size()) : start;
            int cut = std::max(0, start - 1);
            QString result = text.left(cut) + text.mid(end);
            edit->setText(result);
            edit->setCursorPosition(cut);
            // setText does not emit textEdited, so the search for the shorter text is started by
            // hand.
            if (chip_->Dropped()) OnChipEdited(result);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && chip_->Dropped()) {
            // Closing the list calls OnChipListClosed, which could queue a check of its own. The
            // flag holds that back, so Enter queues exactly one.
            checkAfterChange_ = 0;
            chip_->hidePopup();
            checkAfterChange_ = 1;
            PostToolCheck();
            return true;
        }
    }
    return CWizPage::eventFilter(watched, event);
}

void CStep1::OnCheckToolSupport() {
    const CComboxData* tool = tools_.Selected();
    // Only chips with long instructions need the check; for the others any tool passes without a
    // message.
    if (!tool || !facts_.longInstr) return;
    int kind = tool->kind;
    // The kind is used as an index, so it must lie in 0 to 9; anything else counts as not
    // supported.
    bool supported = kind >= 0 && kind < 10 && tools_.longInstr[static_cast<size_t>(kind)] != 0;
    if (!supported) WizardMessage(plat::StrPrintf(WizardString(IDS_TOOL_NO_LONG_INSTR).c_str(), ChipText().c_str()));
}

void CStep1::OnToolChanged() {
    const CComboxData* tool = tools_.Selected();
    std::string chipText = ChipText();
    bool kind3 = tool && tool->kind == 3;
    bool emulated = kind3 && HasIspChipInAnyInterface(chipText);
    bool pinforgeChip = std::any_of(pinforgeChips_.begin(), pinforgeChips_.end(),
                                    [&](const std::string& c) { return plat::IEquals(c, chipText); });
    bool pinforge = kind3 && pinforgeChip;
    // Each option is enabled only while the other two boxes are unchecked, which keeps the three
    // choices exclusive after a change of tool as well.
    if (emulated) emulatedIsp_->setEnabled(!ispBootloader_->isChecked() && !pinforge_->isChecked());
    emulatedIsp_->setVisible(emulated);
    ispInterface_->setVisible(emulated);
    if (pinforge) pinforge_->setEnabled(!ispBootloader_->isChecked() && !emulatedIsp_->isChecked());
    pinforge_->setVisible(pinforge);
    PostToolCheck();
}

void CStep1::OnIspBootloaderClicked() {
    if (!ispBootloader_->isChecked()) {
        startMode_->setEnabled(false);
        startMode_->clear();
        bootSize_->setText("0");
        emulatedIsp_->setEnabled(true);
        pinforge_->setEnabled(true);
    } else {
        startMode_->setEnabled(true);
        startMode_->clear();
        startMode_->addItems({"Start at ISP mode", "Start at User mode"});
        // Index 0 is ISP mode and index 1 user mode. OnWizardNext passes on the index and not the
        // text, so the order of the two entries matters.
        startMode_->setCurrentIndex(0);
        bootSize_->setText(Q(plat::StrPrintf("%XH", facts_.bootloaderSize)));
        emulatedIsp_->setEnabled(false);
        pinforge_->setEnabled(false);
    }
}

void CStep1::OnIspInterfaceChanged() {
    if (ispInterface_->currentIndex() < 0) return;
    // The interface has to be selected before the second call, which asks for the bootloader size
    // again and updates the label.
    SelectIspInterface(ispInterface_->currentData().toInt());
    OnEmulatedIspChanged();
}

void CStep1::OnEmulatedIspChanged() {
    bool bootloader = facts_.bootloaderSize != 0;
    if (emulatedIsp_->isChecked()) {
        int size = 0;
        if (!GetBootloaderSize(ChipText(), size)) {
            WizardMessage("Failed to get bootloader size!", plat::MB_OK, "Error");
            // After a failed lookup the user can go on, and the label shows 0H.
            size = 0;
        }
        bootSize_->setText(Q(plat::StrPrintf("%XH", static_cast<unsigned>(size))));
        if (bootloader) ispBootloader_->setEnabled(false);
        if (pinforge_->isVisible()) pinforge_->setEnabled(false);
        // Emulated ISP needs the later pages, so the box is checked and locked. As setChecked
        // emits no clicked, the button caption is updated by a direct call.
        moreSettings_->setChecked(true);
        moreSettings_->setEnabled(false);
        OnMoreSettingsClicked();
        // The option is offered only for tools of kind 3, so the tool stays locked until the box
        // is unchecked.
        tool_->setEnabled(false);
        ispInterface_->setEnabled(true);
    } else {
        bootSize_->setText("0");
        if (bootloader) ispBootloader_->setEnabled(true);
        if (pinforge_->isVisible()) pinforge_->setEnabled(true);
        moreSettings_->setEnabled(true);
        tool_->setEnabled(true);
        ispInterface_->setEnabled(false);
    }
}

void CStep1::OnPinforgeClicked() {
    bootSize_->setText("0");
    bool on = pinforge_->isChecked();
    if (facts_.bootloaderSize != 0) ispBootloader_->setEnabled(!on);
    if (emulatedIsp_->isVisible()) emulatedIsp_->setEnabled(!on);
    if (on) {
        moreSettings_->setChecked(true);
        moreSettings_->setEnabled(false);
        OnMoreSettingsClicked();
    } else {
        moreSettings_->setEnabled(true);
    }
    tool_->setEnabled(!on);
    // Switching Pinforge on hides the package box, and switching it off brings the box back if
    // packages are loaded.
    ArrangeOptionBoxes();
}

void CStep1::OnMoreSettingsClicked() {
    // This changes only the caption. Whether the sheet really ends here is decided when
    // OnWizardNext passes the state of the box to ChipPageNext.
    if (Sheet()) Sheet()->SetNextText(moreSettings_->isChecked() ? " Next (&N) > " : " Finish ");
}

void CStep1::OnBrowseLocation() {
    QString chosen = QFileDialog::getExistingDirectory(this, QString(), location_->text());
    // A cancelled dialog returns an empty string, and the old location stays.
    if (!chosen.isEmpty()) location_->setText(chosen);
}

int CStep1::OnWizardNext() {
    CWizTools* sheet = Sheet();
    if (!sheet) return kStayOnPage;
    ChipPageInput in;
    in.name = name_->text().toStdString();
    in.location = location_->text().toStdString();
    in.createFolder = createDir_->isChecked() ? 1 : 0;
    in.moreSettings = moreSettings_->isChecked() ? 1 : 0;
    in.packageBoxInUse = packageBoxInUse_ != 0;
    in.packageSelection = package_->currentIndex();
    in.packageText = package_->currentText().toStdString();
    in.chipText = ChipText();
    // The full list is passed and not the box's items, because the box may be empty while a typed
    // name matches no chip.
    in.chipItems = chipNames_;
    in.ispBootloader = ispBootloader_->isChecked() ? 1 : 0;
    in.startModeIndex = startMode_->currentIndex();
    // Both tests are needed: OnToolChanged can hide a box without unchecking it, and a hidden
    // check mark must not count.
    in.emulatedIsp = emulatedIsp_->isVisible() && emulatedIsp_->isChecked();
    in.pinforge = pinforge_->isVisible() && pinforge_->isChecked();
    in.tool = tools_.Selected();
    if (!in.tool) {
        sheet->ShowHelpTip(kTipX, kTipY, "Please select the language tool!");
        return kStayOnPage;
    }
    int kind = in.tool->kind;
    // A kind outside 0 to 9 counts as a tool without long instructions, and the table is not read.
    in.toolLongInstr = kind >= 0 && kind < 10 ? tools_.longInstr[static_cast<size_t>(kind)] : 0;
    in.facts = facts_;
    in.ispBufferLocation = ispBufferLocation_;
    in.partialLockText = partialLock_->currentText().toStdString();
    in.settingsFile = settingsFile_;
    // These pointers are borrowed from the page and have to stay valid until ChipPageNext returns.
    // Through the two addresses it can keep its marks on the page from one press of Next to
    // another.
    in.partialLock = partialLock_table_.get();
    in.noSleepNoteShown = &noSleepNoteShown_;
    in.packageCheck = &packageCheck_;
    SheetHost host(sheet);
    int result = ChipPageNext(in, sheet->state, host);
    // EndFinish already closes the sheet, so the page answers kStayOnPage to prevent a page turn
    // on top of it.
    if (result == kFinishSheet) {
        sheet->EndFinish();
        return kStayOnPage;
    }
    return result;
}

} // namespace startwiz
