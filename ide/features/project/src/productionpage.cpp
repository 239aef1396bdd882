// The identification-code page of the project settings.
#include "projectfeature/productionpage.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/msgbox.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_ID_EMPTY = 78;

// The English text stands in when the language module has no string for this id.
std::string IdEmptyText() { return LanguageModuleString(IDS_ID_EMPTY).value_or("ID can not be empty"); }

} // namespace

CProductionPage::CProductionPage(QWidget* parent) : QWidget(parent) {
    setObjectName("ProductionPage");
    checkBox_ = new QCheckBox("Enable identification code", this);
    checkBox_->setObjectName("IdCodeCheck");
    auto* hint = new QLabel("(Enter up to 3 characters)", this);
    codeBox_ = new QLineEdit(this);
    codeBox_->setObjectName("IdCode");
    codeBox_->setMaxLength(3);
    codeBox_->setPlaceholderText("***");
    codeBox_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sample_ = new QLabel(this);
    sample_->setObjectName("IdCodeSample");
    sample_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(checkBox_);
    layout->addWidget(hint);
    layout->addWidget(codeBox_);
    layout->addWidget(sample_);
    layout->addStretch(1);
    // ShowFields calls setChecked, which does not emit clicked, so this handler runs for user
    // clicks only. check_ holds the state and the box merely follows it.
    connect(checkBox_, &QCheckBox::clicked, this, [this] {
        check_ = !check_;
        if (!check_) code_.clear();
        ShowFields();
        // Comes after ShowFields because a disabled field cannot take the focus.
        if (check_) codeBox_->setFocus();
    });
    connect(codeBox_, &QLineEdit::textEdited, this, [this] { CodeEdited(); });
    ShowFields();
}

void CProductionPage::SetValues(int32_t idCodeCheck, const std::string& idCode) {
    check_ = idCodeCheck != 0;
    // Longer codes are cut, so "ABCD" is kept as "ABC", matching the length limit of the field.
    code_ = idCode.substr(0, 3);
    ShowFields();
}

void CProductionPage::ShowFields() {
    checkBox_->setChecked(check_ != 0);
    checkBox_->setEnabled(editingAllowed_ && idCodeAvailable_);
    codeBox_->setEnabled(editingAllowed_ && idCodeAvailable_ && check_);
    // The text is set only when it differs, since setText would move the cursor to the end.
    if (codeBox_->text().toStdString() != code_) codeBox_->setText(QString::fromStdString(code_));
    sample_->setText(code_.empty() ? QString() : "Sample:\n" + QString::fromStdString(code_));
}

// Runs on textEdited, which setText does not emit, so filling the field from code does not come
// back here.
void CProductionPage::CodeEdited() {
    code_ = codeBox_->text().toStdString();
    sample_->setText(code_.empty() ? QString() : "Sample:\n" + QString::fromStdString(code_));
}

// While editing is not allowed the check and the code are dropped, so OnKillActive has no reason
// to refuse.
void CProductionPage::OnSetActive() {
    if (!editingAllowed_) {
        check_ = 0;
        code_.clear();
    }
    ShowFields();
}

// An enabled but empty code is refused with a message, and the cursor goes to the field to be
// filled.
bool CProductionPage::OnKillActive() {
    if (check_ && code_.empty()) {
        IdeMessageBox(this, IdEmptyText(), plat::MB_OK);
        codeBox_->setFocus();
        codeBox_->setCursorPosition(0);
        return false;
    }
    return true;
}

} // namespace shellapp
