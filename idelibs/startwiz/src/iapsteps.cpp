/*
 * Builds the two wizard pages for an emulated-ISP project and the masked hex field that the first
 * of them uses. When CStep2_IAP is activated it fills its fields from the sheet's state and from
 * the chip data in ispinfo.cpp; on Next it checks the address with the rules in isppages.cpp, then
 * writes address and signature back to the state. CStep3_IAP shows review lines made from the same
 * state and ends the wizard. The chip data comes from the currently selected ISP interface, so one
 * must be selected before CStep2_IAP is activated.
 */
#include "iapsteps.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QUrl>

#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "startwiz/chippage.h"
#include "startwiz/ispinfo.h"
#include "startwiz/wizstrings.h"

namespace startwiz {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Error(const std::string& text) { WizardMessage(text, plat::MB_OK, "Error"); }

} // namespace

// The mask is kept just as digit counts, so "DDDD" becomes four digits with no fraction part. The
// placeholder is display text and takes no part in the check.
void CTipMaskedEdit::SetMask(const std::string& mask, const std::string& placeholder) {
    limits_ = LimitsOfMask(mask);
    setPlaceholderText(Q(placeholder));
}

// A single printable ASCII character is tested against the mask before QLineEdit sees it, and is
// dropped without a message if it does not fit. Arrows, Backspace and other keys without such a
// character go straight to the base class, so editing and moving still work in a full field.
void CTipMaskedEdit::keyPressEvent(QKeyEvent* e) {
    QString typed = e->text();
    if (typed.size() == 1 && typed[0].unicode() < 0x80 && typed[0] != '\b' && typed[0].isPrint()) {
        std::string text = this->text().toStdString();
        // selectionStart() is -1 when nothing is selected, so the cursor position stands in for it
        // and the range to be replaced is then empty.
        size_t start = static_cast<size_t>(hasSelectedText() ? selectionStart() : cursorPosition());
        size_t end = hasSelectedText() ? start + static_cast<size_t>(selectedText().size()) : start;
        if (!MaskedEditAccepts(limits_, text, start, end, static_cast<char>(typed[0].unicode()))) return;
    }
    QLineEdit::keyPressEvent(e);
}

void CTipMaskedEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (gained) gained();
}

void CTipMaskedEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (lost) lost();
}

// ---------------------------------------------------------------- names, address and signature

CStep2_IAP::CStep2_IAP() : CWizPage(20018, "Project Location - Step2") {
    setObjectName("CStep2_IAP");
    bootloaderName_ = new QLineEdit(this);
    applicationName_ = new QLineEdit(this);
    startAddress_ = new CTipMaskedEdit(this);
    signature_ = new CTipMaskedEdit(this);
    printf_ = new QCheckBox("Use printf", this);
    printfFloat_ = new QCheckBox("printf_float", this);
    bootloaderName_->setReadOnly(true);
    applicationName_->setReadOnly(true);
    bootloaderName_->setObjectName("bootloaderName");
    applicationName_->setObjectName("applicationName");
    startAddress_->setObjectName("startAddress");
    signature_->setObjectName("signature");
    printf_->setObjectName("printf");
    printfFloat_->setObjectName("printfFloat");
    for (CTipMaskedEdit* e : {startAddress_, signature_}) e->SetMask("DDDD", "____");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Bootloader project name", this), 0, 0);
    grid->addWidget(bootloaderName_, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Application project name", this), 1, 0);
    grid->addWidget(applicationName_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Application Start Address", this), 2, 0);
    grid->addWidget(startAddress_, 2, 1);
    grid->addWidget(new QLabel("H", this), 2, 2);
    grid->addWidget(new QLabel("Signature", this), 3, 0);
    grid->addWidget(signature_, 3, 1);
    grid->addWidget(new QLabel("H", this), 3, 2);
    grid->addWidget(printf_, 4, 0);
    grid->addWidget(printfFloat_, 4, 1);
    grid->setRowStretch(5, 1);
    // Leaving the field gives early feedback, so no result is needed and null is passed. The
    // guards keep the error box from appearing when the focus is lost because the page is no
    // longer the active or visible one.
    startAddress_->lost = [this] {
        if (Sheet() && Sheet()->ActivePage() == this && isVisible()) ValidateStartAddress(nullptr);
    };
    connect(printf_, &QCheckBox::clicked, this, [this] { OnPrintfClicked(); });
    // The box is hidden while printf_ is off, so a click can choose just between mode 1 and mode
    // 2; mode 0 is set in OnPrintfClicked.
    connect(printfFloat_, &QCheckBox::clicked, this,
            [this] { Sheet()->state.printfMode = printfFloat_->isChecked() ? 2 : 1; });
}

// The getters report an unknown chip by returning false, which is turned into an empty optional so
// that CheckStartAddress can pick the message. The address is written on success alone, and a null
// pointer asks for the check without the value.
bool CStep2_IAP::ValidateStartAddress(uint32_t* address) {
    const std::string& chip = Sheet()->state.chipText;
    int size = 0, page = 0;
    std::optional<int> s, p;
    if (GetBootloaderSize(chip, size)) s = size;
    if (GetErasePageSize(chip, page)) p = page;
    StartAddressCheck c = CheckStartAddress(s, p, startAddress_->text().toStdString());
    if (!c.ok) {
        Error(c.message);
        return false;
    }
    if (address) *address = c.address;
    return true;
}

// Runs on each activation and refills the address and signature with their defaults, so values
// typed earlier are replaced when the user comes back to this page.
void CStep2_IAP::OnSetActive() {
    CWizTools* sheet = Sheet();
    WizardState& st = sheet->state;
    sheet->SetBackEnabled(true);
    sheet->SetNextEnabled(true);
    sheet->SetNextText(" Next (&N) > ");
    bootloaderName_->setText(Q(st.projectName + "_BL"));
    applicationName_->setText(Q(st.projectName + "_AP"));
    int size = 0, page = 0;
    if (!GetBootloaderSize(st.chipText, size)) {
        Error("Failed to get bootloader size!");
        startAddress_->setText("0");
    } else if (!GetErasePageSize(st.chipText, page)) {
        Error("Failed to get erase page size!");
        startAddress_->setText(Q(plat::StrPrintf("%X", static_cast<unsigned>(size))));
    } else {
        // The default is the lowest address the check accepts: a 2304-word bootloader with
        // 512-word pages gives 2560, shown as A00.
        startAddress_->setText(Q(plat::StrPrintf("%X", static_cast<unsigned>(MinimumStartAddress(size, page)))));
    }
    signature_->setText(Q(plat::StrPrintf("%X", GetIspSignature())));
    // Brings the visibility of the printf_float box and the printf fields of the state in line
    // with the check boxes even if the user clicks neither.
    OnPrintfClicked();
}

void CStep2_IAP::OnPrintfClicked() {
    WizardState& st = Sheet()->state;
    printfFloat_->setVisible(printf_->isChecked());
    st.printfMode = printf_->isChecked() ? (printfFloat_->isChecked() ? 2 : 1) : 0;
    st.printfFromIap = 1;
}

// The address is checked again here because the check on leaving the field shows a message but
// does not hold the user back. The state is written after both fields pass, so a refused Next
// leaves address and signature in it unchanged.
int CStep2_IAP::OnWizardNext() {
    uint32_t address = 0;
    if (!ValidateStartAddress(&address)) return kStayOnPage;
    if (signature_->text().isEmpty()) {
        Error("Signature can not be empty");
        return kStayOnPage;
    }
    WizardState& st = Sheet()->state;
    st.apStartAddress = static_cast<int32_t>(address);
    // The mask limits typing to four hex digits, at most FFFF, which just fits the 16-bit value.
    st.signatureValue = static_cast<uint16_t>(plat::StrToU32(signature_->text().toStdString(), 16).value);
    st.signatureOutput = 1;
    return 0;
}

// ---------------------------------------------------------------- review

CStep3_IAP::CStep3_IAP() : CWizPage(20019, "Project Location - Step3") {
    setObjectName("CStep3_IAP");
    bootloaderLine_ = new QLabel(this);
    applicationLine_ = new QLabel(this);
    guide_ = new QLabel("<a href=\"guide\">Use Emulated ISP Code User\u2019s Guide</a>", this);
    bootloaderLine_->setObjectName("bootloaderLine");
    applicationLine_->setObjectName("applicationLine");
    guide_->setObjectName("guide");
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel("Please review following", this), row++, 0);
    grid->addWidget(new QLabel("1. MCU Configuration Option", this), row++, 0);
    grid->addWidget(new QLabel("2. for UART baud rate :", this), row++, 0);
    grid->addWidget(bootloaderLine_, row++, 0);
    grid->addWidget(applicationLine_, row++, 0);
    grid->addWidget(new QLabel("3. ISR", this), row++, 0);
    grid->addWidget(guide_, row++, 0);
    grid->setRowStretch(row, 1);
    connect(guide_, &QLabel::linkActivated, this, [this](const QString&) {
        if (!guidePath_.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(guidePath_)));
    });
}

void CStep3_IAP::OnInitPage() {
    std::string name = plat::StrPrintf("Varnel Emulated ISP Solution User Guide(%d).pdf", UiLanguageNumber());
    const char* docs = std::getenv("QXDOC");
    // The first folder in the QXDOC list that holds the guide wins, whatever the case of the file
    // name. If none does, guidePath_ stays empty and the link is hidden below.
    for (const std::string& dir : plat::SplitPathList(docs ? docs : ""))
        if (auto found = plat::FindNoCase(dir, name)) {
            guidePath_ = found->substr(0, 260);
            break;
        }
    guide_->setVisible(!guidePath_.empty());
}

void CStep3_IAP::OnSetActive() {
    WizardState& st = Sheet()->state;
    Sheet()->SetBackEnabled(true);
    auto [bootloader, application] = IapReviewLines(st.projectName, st.chipText);
    bootloaderLine_->setText(Q(bootloader));
    applicationLine_->setText(Q(application));
}

int CStep3_IAP::OnWizardNext() {
    // EndFinish does the closing work, so the return value asks for no further page.
    Sheet()->EndFinish();
    return kStayOnPage;
}

} // namespace startwiz
