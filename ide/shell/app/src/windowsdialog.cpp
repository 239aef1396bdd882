/*
 * Runs a modal dialog that lists an MDI area's sub-windows and activates, saves or closes the
 * chosen ones. Rows carry only window pointers, which Selected() checks against the area's open
 * windows before the other methods use them. Fill() rebuilds the rows after a save or close, and
 * UpdateButtons() follows the selection.
 */
#include "shellapp/windowsdialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "editorfeature/sourceview.h"

namespace shellapp {

namespace {

constexpr int kWindowRole = Qt::UserRole;

QString TitleOf(const QMdiSubWindow* w) {
    QString title = w->windowTitle();
    // Qt's placeholder for the modified mark comes back raw from windowTitle(): "demo.c[*]" is
    // listed as "demo.c".
    title.remove(QStringLiteral("[*]"));
    return title;
}

} // namespace

WindowsDialog::WindowsDialog(QMdiArea* mdi, QWidget* parent) : QDialog(parent), mdi_(mdi) {
    setObjectName("WindowsDialog");
    setWindowTitle("Windows");
    list_ = new QListWidget(this);
    list_->setObjectName("Windows");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    activate_ = new QPushButton("&Activate", this);
    activate_->setObjectName("Activate");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    save_ = new QPushButton("&Save", this);
    save_->setObjectName("Save");
    close_ = new QPushButton("&Close Window(s)", this);
    close_->setObjectName("CloseWindows");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {activate_, ok, save_, close_}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Activate(); });
    connect(activate_, &QPushButton::clicked, this, [this] { Activate(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The one window chosen comes to the front, as with Activate.
        if (Selected().size() == 1) Activate();
        else accept();
    });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(close_, &QPushButton::clicked, this, [this] { CloseSelected(); });
    // Must come last: Fill() selects a row and calls UpdateButtons(), which uses the list and
    // buttons made above.
    Fill();
}

void WindowsDialog::Fill() {
    list_->clear();
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        auto* item = new QListWidgetItem(TitleOf(w), list_);
        item->setData(kWindowRole, QVariant::fromValue(static_cast<void*>(w)));
        if (w == active) item->setSelected(true);
    }
    UpdateButtons();
}

void WindowsDialog::UpdateButtons() {
    const size_t n = Selected().size();
    activate_->setEnabled(n == 1);
    close_->setEnabled(n > 0);
    bool anySource = false;
    // One source view among the chosen windows is enough to enable Save, as Save() skips the
    // others.
    for (QMdiSubWindow* w : Selected()) anySource = anySource || dynamic_cast<SourceView*>(w->widget());
    save_->setEnabled(anySource);
}

std::vector<QMdiSubWindow*> WindowsDialog::Selected() const {
    std::vector<QMdiSubWindow*> out;
    const QList<QMdiSubWindow*> open = mdi_->subWindowList();
    for (QListWidgetItem* item : list_->selectedItems()) {
        auto* w = static_cast<QMdiSubWindow*>(item->data(kWindowRole).value<void*>());
        if (open.contains(w)) out.push_back(w);  // a window closed meanwhile is passed over
    }
    return out;
}

void WindowsDialog::Activate() {
    std::vector<QMdiSubWindow*> chosen = Selected();
    // A double click can arrive with several rows selected; the dialog then stays open and nothing
    // is activated.
    if (chosen.size() != 1) return;
    mdi_->setActiveSubWindow(chosen.front());
    accept();
}

void WindowsDialog::Save() {
    for (QMdiSubWindow* w : Selected())
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Save();
    // Rebuilding picks up titles changed by the save, and resets the selection to the active
    // window.
    Fill();
}

// Works through a copy of the selection and stops at the first refusal: if the second of three
// refuses, the first is closed and the third is never asked.
void WindowsDialog::CloseSelected() {
    // A window that refuses to close (its changes kept) stays in the list.
    for (QMdiSubWindow* w : Selected())
        if (!w->close()) break;
    // A sub-window set to delete on close is only queued for deletion. Delivering those events now
    // takes it out of subWindowList() before Fill() reads it; the null receiver means pending
    // deletions of other objects run too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fill();
}

void RunWindowsDialog(QMdiArea* mdi, QWidget* parent) {
    WindowsDialog dialog(mdi, parent);
    dialog.exec();
}

} // namespace shellapp
