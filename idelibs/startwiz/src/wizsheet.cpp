/*
 * Drives the wizard from page to page through the return codes of the page hooks. Run initialises
 * the pages in the order they were added, activates the first and enters the modal loop. From then
 * on PressNext and PressBack ask the active page where to go, and Activate makes the switch. A
 * finish and a cancel both go through done, which records the end code and hides the tip.
 */
#include "wizsheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace startwiz {

CWizTools* CWizPage::Sheet() const {
    // AddPage hands the page to the stack, which becomes its parent, so the sheet is found further
    // up the chain; a page not yet added gets nullptr.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sheet = dynamic_cast<CWizTools*>(w)) return sheet;
    return nullptr;
}

CWizTools::CWizTools() : QDialog(nullptr) {
    setObjectName("CWizTools");
    setWindowTitle("My Wizard");
    setModal(true);
    stack_ = new QStackedWidget(this);
    back_ = new QPushButton(" < Back (&B) ", this);
    next_ = new QPushButton(" Next (&N) > ", this);
    cancel_ = new QPushButton(" Cancel ", this);
    back_->setObjectName("back");
    next_->setObjectName("next");
    cancel_->setObjectName("cancel");
    next_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addSpacing(8);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack_, 1);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] { PressBack(); });
    connect(next_, &QPushButton::clicked, this, [this] { PressNext(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    tooltip_ = new CToolTipDS(this);
    tooltip_->Create(true);
}

CWizTools::~CWizTools() = default;

void CWizTools::ShowHelpTip(int x, int y, const std::string& text) {
    QPoint at(x, y);
    // Where this sheet's layout leaves the point outside it, the tip points at the Next button
    // that asked for the check.
    if (!rect().contains(at)) at = QPoint(next_->geometry().center().x(), next_->geometry().top());
    tooltip_->ShowHelpTip(at, text);
}

void CWizTools::AddPage(CWizPage* page) {
    // One index addresses a page both here and in the stack, so the two must grow together.
    pages_.push_back(page);
    stack_->addWidget(page);
}

CWizPage* CWizTools::ActivePage() const { return dynamic_cast<CWizPage*>(stack_->currentWidget()); }

int CWizTools::IndexOfTemplate(int id) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->TemplateId() == id) return static_cast<int>(i);
    return -1;
}

void CWizTools::Activate(int index) {
    // Back from the first page asks for -1 and an unknown template id gives -1 too; both leave the
    // current page showing.
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    stack_->setCurrentIndex(index);
    setWindowTitle(pages_[static_cast<size_t>(index)]->windowTitle());
    pages_[static_cast<size_t>(index)]->OnSetActive();
}

int CWizTools::Run() {
    ended_ = false;
    for (CWizPage* p : pages_) {
        p->OnInitPage();
        // A page that ended the sheet must not be followed by exec, which would show the dialog
        // again.
        if (ended_) return endCode_;
    }
    Activate(0);
    if (ended_) return endCode_;
    return exec();
}

void CWizTools::done(int code) {
    ended_ = true;
    endCode_ = code;
    tooltip_->HideTip();
    QDialog::done(code);
}

void CWizTools::PressNext() {
    int current = stack_->currentIndex();
    CWizPage* page = ActivePage();
    if (!page) return;
    int to = page->OnWizardNext();
    // The page's hook may itself have ended the sheet, which hides it; going on would activate a
    // page or end it twice.
    if (to == -1 || !isVisible()) return;
    int index = to == 0 ? current + 1 : IndexOfTemplate(to);
    if (index < 0 || index >= static_cast<int>(pages_.size())) {
        // The chain ends with the pages this sheet holds.
        EndFinish();
        return;
    }
    Activate(index);
}

void CWizTools::PressBack() {
    CWizPage* page = ActivePage();
    if (!page) return;
    int to = page->OnWizardBack();
    if (to == -1) return;
    Activate(to == 0 ? stack_->currentIndex() - 1 : IndexOfTemplate(to));
}

void CWizTools::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    // The tip is a separate window placed on the screen, so it would stay behind.
    tooltip_->HideTip();
}

void CWizTools::reject() { done(QDialog::Rejected); }

} // namespace startwiz
