/*
 * Holds two wizard pages: one chooses the source file's type and printf support, the other its
 * name, section names and an option file to import. Both read and write the sheet's WizardState,
 * which the chip page must have filled, since chip name, tool kind and project folder steer what
 * is enabled. On activation each page brings its widgets in line with that state, and Next then
 * checks the answers and moves on or ends the sheet. Both pages also respect or clear
 * folderMadeByWizard, which decides whether the project folder may be deleted.
 */
#include "filepages.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QTimer>
#include <QUrl>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "startwiz/chippage.h"
#include "startwiz/motor.h"
#include "startwiz/oem.h"
#include "startwiz/sourcepages.h"
#include "startwiz/wizstrings.h"
#include "motordlg.h"
#include "outsidepages.h"
#include "step1.h"

namespace startwiz {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Calls `left` when the watched field loses the focus.
class FocusOut : public QObject {
public:
    FocusOut(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) left_();
        // False passes the event on, so the field still does its own focus handling after the
        // callback.
        return false;
    }

private:
    std::function<void()> left_;
};

} // namespace

// ---------------------------------------------------------------- file-type page

CStep2::CStep2() : CWizPage(20001, "Project Option - Step2") {
    setObjectName("CStep2");
    createSource_ = new QCheckBox("Create a source file to add to your project", this);
    chooseType_ = new QLabel("Choose the file type to create", this);
    asm_ = new QRadioButton(".ASM", this);
    c_ = new QRadioButton(".C", this);
    voice_ = new QLabel("Use voice template", this);
    voiceNote_ = new QLabel("(Only supported by Varnel C Compiler / Assembler)", this);
    faq_ = new QLabel("( <a href=\"faq\">V3 C compiler FAQ</a> )", this);
    printf_ = new QCheckBox("Use printf", this);
    printfFloat_ = new QCheckBox("printf_float", this);
    createSource_->setObjectName("createSource");
    asm_->setObjectName("asm");
    c_->setObjectName("c");
    printf_->setObjectName("printf");
    printfFloat_->setObjectName("printfFloat");
    faq_->setObjectName("faq");
    // The group makes the two buttons exclude each other.
    auto* group = new QButtonGroup(this);
    group->addButton(asm_);
    group->addButton(c_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(createSource_, 0, 0, 1, 3);
    grid->addWidget(chooseType_, 1, 0, 1, 3);
    grid->addWidget(asm_, 2, 0);
    grid->addWidget(c_, 2, 1);
    grid->addWidget(voice_, 3, 0, 1, 3);
    grid->addWidget(voiceNote_, 4, 0, 1, 3);
    grid->addWidget(printf_, 5, 0);
    grid->addWidget(printfFloat_, 5, 1);
    grid->addWidget(faq_, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    // clicked fires for the user's clicks but not for setChecked. Code that sets a box or button
    // must therefore update the state itself or call the handler.
    connect(createSource_, &QCheckBox::clicked, this, [this] { OnCreateSourceClicked(); });
    connect(asm_, &QRadioButton::clicked, this, [this] { OnAsmClicked(); });
    connect(c_, &QRadioButton::clicked, this, [this] { OnCClicked(); });
    connect(printf_, &QCheckBox::clicked, this, [this] { OnPrintfClicked(); });
    connect(printfFloat_, &QCheckBox::clicked, this, [this] { OnPrintfFloatClicked(); });
    connect(faq_, &QLabel::linkActivated, this, [this](const QString&) {
        if (!faqPath_.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(faqPath_)));
    });
}

// Sets the starting answers, a C source file to be created, in both widgets and state, then looks
// for the FAQ document.
void CStep2::OnInitPage() {
    c_->setChecked(true);
    Sheet()->state.language = 1;
    createSource_->setChecked(true);
    OnCreateSourceClicked();
    // CBlocked reads this list, so OnSetActive sees the chips barred from C only after this line
    // has run.
    disabledC_ = LoadDisableCList(WizardToolFolder() + GetToolchainSettingsFileName());
    std::string name = plat::StrPrintf("Varnel C Compiler V3 FAQ(%d).pdf", UiLanguageNumber());
    const char* docs = std::getenv("QXDOC");
    // The first folder of the QXDOC path list that holds the document wins, whatever the letter
    // case of its name. Without the variable the list is empty and the link text is cleared below.
    for (const std::string& dir : plat::SplitPathList(docs ? docs : ""))
        if (auto found = plat::FindNoCase(dir, name)) {
            faqPath_ = found->substr(0, 260);
            break;
        }
    if (faqPath_.empty()) faq_->clear();
}

bool CStep2::CBlocked() const {
    const WizardState& s = Sheet()->state;
    return IsCLanguageBlocked(s.chipLongInstr, s.toolLongInstr, disabledC_, s.chipName, s.romWidth);
}

// Fits the page to the chip and tool now in the state. The language must be settled first, because
// the printf boxes further down depend on it.
void CStep2::OnSetActive() {
    CWizTools* sheet = Sheet();
    WizardState& s = sheet->state;
    sheet->SetBackEnabled(true);
    sheet->SetNextEnabled(true);
    sheet->SetNextText(" Next (&N) > ");
    // A voice chip leaves no choice here: a C source is always created and the controls are
    // locked.
    if (IsVoiceTemplateChip(s.chipName)) {
        for (QWidget* w : std::initializer_list<QWidget*>{asm_, c_, chooseType_, createSource_}) w->setEnabled(false);
        voice_->show();
        voiceNote_->show();
        createSource_->setChecked(true);
        s.createSource = 1;
        c_->setChecked(true);
        s.language = 1;
    } else {
        // Undoes the lock a voice chip may have left behind. With the box unticked, the file-type
        // controls stay disabled, as OnCreateSourceClicked left them.
        if (createSource_->isChecked())
            for (QWidget* w : std::initializer_list<QWidget*>{asm_, c_, chooseType_, createSource_}) w->setEnabled(true);
        voice_->hide();
        voiceNote_->hide();
        // Runs after the enabling above, which would otherwise switch C back on. The language is
        // set by hand because setChecked does not call OnAsmClicked.
        if (CBlocked()) {
            asm_->setChecked(true);
            s.language = 2;
            c_->setEnabled(false);
        }
    }
    faq_->setVisible(Oem().defaultBrand && s.toolKind == 3);
    // printf is offered only for C with a kind-3 tool. Otherwise both boxes are unticked too, so
    // that a hidden tick cannot reach printfMode.
    bool printf = s.toolKind == 3 && s.language == 1;
    printf_->setVisible(printf);
    if (!printf) {
        printf_->setChecked(false);
        printfFloat_->hide();
        printfFloat_->setChecked(false);
    }
    // Called directly to recompute printfMode and the float box from the ticks as they now stand.
    OnPrintfClicked();
}

void CStep2::OnCreateSourceClicked() {
    WizardState& s = Sheet()->state;
    bool on = createSource_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{asm_, c_, chooseType_}) w->setEnabled(on);
    // Ticking the box enables all three controls, so a blocked C has to be disabled again.
    if (on && CBlocked()) c_->setEnabled(false);
    s.createSource = on ? 1 : 0;
}

void CStep2::OnAsmClicked() {
    WizardState& s = Sheet()->state;
    s.language = 2;
    printf_->hide();
    printf_->setChecked(false);
    printfFloat_->hide();
    printfFloat_->setChecked(false);
    // Unticking by code calls no handler, so the mode is cleared here.
    s.printfMode = 0;
}

void CStep2::OnCClicked() {
    WizardState& s = Sheet()->state;
    // OnAsmClicked unticked printf, so after a switch back to C the mode stays 0 until the user
    // ticks it again.
    s.language = 1;
    if (s.toolKind == 3) printf_->show();
}

void CStep2::OnPrintfClicked() {
    WizardState& s = Sheet()->state;
    printfFloat_->setVisible(printf_->isChecked());
    // The mode is 0 without printf, 1 with it and 2 with float as well. Unticking printf only
    // hides the float box: with both ticked, unticking printf gives 0 and ticking it again gives
    // 2.
    s.printfMode = printf_->isChecked() ? (printfFloat_->isChecked() ? 2 : 1) : 0;
    s.printfFromIap = 0;
}

// The float box is visible only while printf is ticked, so 0 is not a case here.
void CStep2::OnPrintfFloatClicked() { Sheet()->state.printfMode = printfFloat_->isChecked() ? 2 : 1; }

// EndFinish and EndCancel end the sheet themselves, so those paths return kStayOnPage to prevent a
// page change on top.
int CStep2::OnWizardNext() {
    CWizTools* sheet = Sheet();
    WizardState& s = sheet->state;
    if (!s.createSource) {
        sheet->EndFinish();
        return kStayOnPage;
    }
    if (IsVoiceTemplateChip(s.chipName)) {
        // The voice page works with a kind-0 tool, so the kind chosen on the chip page is replaced
        // and its default id is fetched from that page's tool list.
        s.toolKind = 0;
        if (auto* chipPage = dynamic_cast<CStep1*>(sheet->PageAt(0))) chipPage->Tools().DefaultToolIdOfKind(0, s.toolId);
        return kVoicePage;
    }
    if (IsMotorChip(s.chipName, s.language == 2)) {
        // The dialog works on the same state through the pointer, so its answers are in place
        // before EndFinish. A result other than accepted, rejected or back goes on to the normal
        // next page.
        CMotorDlg motor(this, &s);
        int result = motor.exec();
        if (result == QDialog::Accepted) {
            sheet->EndFinish();
            return kStayOnPage;
        }
        if (result == QDialog::Rejected) {
            sheet->EndCancel();
            return kStayOnPage;
        }
        if (result == kMotorBack) return kStayOnPage;
    }
    return 0;
}

// Going back removes the project folder, which the chip page creates again on its Next. The name
// test limits this to a folder of the project's own: "/home/u/demo" goes for project "demo", but
// "/home/u/work" stays even if the wizard made it.
int CStep2::OnWizardBack() {
    WizardState& s = Sheet()->state;
    if (s.folderMadeByWizard && plat::FileNameOf(s.projectFolder) == s.projectName) DeleteFolderTree(s.projectFolder);
    return 0;
}

// ---------------------------------------------------------------- deployment page

CStep3::CStep3() : CWizPage(20006, "Project Deployment - Step3") {
    setObjectName("CStep3");
    fileName_ = new QLineEdit(this);
    programSection_ = new QLineEdit(this);
    header_ = new QLineEdit(this);
    dataSection_ = new QLineEdit(this);
    path_ = new QLineEdit(this);
    import_ = new QCheckBox("Import configuration options from other project", this);
    browse_ = new QPushButton("...", this);
    programLabel_ = new QLabel("program section :", this);
    dataLabel_ = new QLabel("data section :", this);
    pathLabel_ = new QLabel("path:", this);
    header_->setReadOnly(true);
    fileName_->setObjectName("fileName");
    programSection_->setObjectName("programSection");
    dataSection_->setObjectName("dataSection");
    header_->setObjectName("header");
    path_->setObjectName("optionPath");
    import_->setObjectName("import");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("startwiz creates the following items for you :", this), 0, 0, 1, 4);
    grid->addWidget(new QLabel("File name :", this), 1, 0);
    grid->addWidget(fileName_, 1, 1);
    grid->addWidget(programLabel_, 1, 2);
    grid->addWidget(programSection_, 1, 3);
    grid->addWidget(new QLabel("Header file :", this), 2, 0);
    grid->addWidget(header_, 2, 1);
    grid->addWidget(dataLabel_, 2, 2);
    grid->addWidget(dataSection_, 2, 3);
    grid->addWidget(import_, 3, 0, 1, 4);
    grid->addWidget(pathLabel_, 4, 0);
    grid->addWidget(path_, 4, 1, 1, 2);
    grid->addWidget(browse_, 4, 3);
    grid->setRowStretch(5, 1);
    // Unlike clicked, textChanged also fires for setText, so UpdateNext runs while OnSetActive is
    // still filling the fields.
    connect(fileName_, &QLineEdit::textChanged, this, [this] { UpdateNext(); });
    connect(programSection_, &QLineEdit::textChanged, this, [this] { UpdateNext(); });
    connect(dataSection_, &QLineEdit::textChanged, this, [this] { UpdateNext(); });
    // The page is the filter's parent and deletes it, so the captured pointer does not outlive the
    // page.
    fileName_->installEventFilter(new FocusOut(this, [this] { OnFileNameLeft(); }));
    connect(import_, &QCheckBox::clicked, this, [this] { OnImportClicked(); });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CStep3::OnInitPage() {
    fileName_->setMaxLength(260);
    programSection_->setMaxLength(150);
    dataSection_->setMaxLength(150);
    // Brings the path controls in line with the import box before the first click.
    OnImportClicked();
}

// Fills the fields anew at each activation, so names edited earlier are replaced. For project
// "demo" that gives "demo.c", or "demo.asm" with sections "cs" and "ds"; the header takes the
// chip's name.
void CStep3::OnSetActive() {
    WizardState& s = Sheet()->state;
    Sheet()->SetBackEnabled(true);
    Sheet()->SetNextText(" Next (&N) > ");
    bool c = s.language == 1;
    fileName_->setText(Q(s.projectName + (c ? ".c" : ".asm")));
    header_->setText(Q(s.chipName + (c ? ".h" : ".inc")));
    programSection_->setText(c ? QString() : QString("cs"));
    dataSection_->setText(c ? QString() : QString("ds"));
    for (QWidget* w : std::initializer_list<QWidget*>{programLabel_, programSection_, dataLabel_, dataSection_})
        w->setVisible(!c);
    // setText with an unchanged text sends no signal, so the button is set explicitly once more.
    UpdateNext();
}

void CStep3::UpdateNext() {
    // Text signals can come before the page has a sheet or while another page is active, whose
    // Next button must not be changed.
    if (!Sheet() || Sheet()->ActivePage() != this) return;
    bool ok = !fileName_->text().isEmpty();
    // In C the section fields are hidden and empty, so they are required only for assembler.
    if (Sheet()->state.language != 1) ok = ok && !programSection_->text().isEmpty() && !dataSection_->text().isEmpty();
    Sheet()->SetNextEnabled(ok);
}

void CStep3::OnFileNameLeft() {
    // An empty name is left empty, which keeps Next disabled, instead of being completed into a
    // bare extension.
    if (!Sheet() || fileName_->text().isEmpty()) return;
    fileName_->setText(Q(CompleteSourceName(fileName_->text().toStdString(), Sheet()->state.language)));
}

void CStep3::OnImportClicked() {
    bool on = import_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{pathLabel_, path_, browse_}) w->setEnabled(on);
}

void CStep3::OnBrowse() {
    QString chosen = QFileDialog::getOpenFileName(this, QString(), path_->text(), "*.opt (*.opt)");
    // A cancelled dialog gives an empty text, and the earlier path stays.
    if (!chosen.isEmpty()) path_->setText(chosen);
}

// Stores the names, asks before an existing source is overwritten and, if wanted, copies the
// option file. Each path returns kStayOnPage, because success ends the sheet through EndFinish.
int CStep3::OnWizardNext() {
    CWizTools* sheet = Sheet();
    WizardState& s = sheet->state;
    // The cut counts UTF-8 bytes, while the field's limit of 150 counts characters.
    s.programSection = programSection_->text().toStdString().substr(0, 149);
    s.dataSection = dataSection_->text().toStdString().substr(0, 149);
    s.sourceTitle = SourceTitleOf(fileName_->text().toStdString());
    const char* ext = s.language == 1 ? ".c" : ".asm";
    if (plat::FileExists(s.projectFolder + "/" + s.sourceTitle + ext)) {
        std::string question = plat::StrPrintf("The files as below already exist. \n\n%s\n\nDo you want to overwrite?",
                                               (s.sourceTitle + ext).c_str());
        if (WizardMessage(question, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return kStayOnPage;
        // The folder holds a file from before, so it no longer counts as the wizard's own and
        // neither Back nor DiscardProjectFolders deletes the whole tree.
        s.folderMadeByWizard = 0;
    }
    if (!import_->isChecked()) {
        sheet->EndFinish();
        return kStayOnPage;
    }
    std::string chip;
    if (ReadOptionFileChip(path_->text().toStdString(), chip) == kOptionFileMissing) {
        WizardMessage("Error: Option file doesn't exist!");
        s.folderMadeByWizard = 0;
        return kStayOnPage;
    }
    // Compares against the full chip text, which may hold a second name after "/", and not the
    // shortened chipName.
    if (!OptionFileMatches(s.chipText, chip)) {
        WizardMessage("Error: MCU Mismatched!");
        s.folderMadeByWizard = 0;
        return kStayOnPage;
    }
    auto bytes = plat::ReadFileBytes(path_->text().toStdString());
    // The copy is named after the project, not the source file. If the file cannot be read, no
    // copy is written and the wizard still finishes.
    if (bytes) plat::WriteFileAtomic(s.projectFolder + "/" + s.projectName + ".opt", *bytes);
    sheet->EndFinish();
    return kStayOnPage;
}

} // namespace startwiz
