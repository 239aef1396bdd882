// The project's document book on the settings sheet and its item dialog.
#include "projectfeature/documentbookpage.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/dirlistbox.h"

namespace shellapp {

// Turns a path into the form stored in the book. The folder itself, compared without regard to
// case, gives "."; a path that can't be expressed relative to the folder comes back unchanged.
std::string MakeProjectRelativePath(const std::string& path, const std::string& projectFolder) {
    // Trailing slashes are cut so that "/w/app/" matches "/w/app"; a lone "/" stays.
    std::string folder = projectFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (plat::IEquals(path, folder)) return ".";
    if (auto rel = plat::RelativePathTo(folder, true, path, false)) return *rel;
    return path;
}

// ---------------------------------------------------------------- the item dialog

CEditBookDlg::CEditBookDlg(const std::string& title, const std::string& path, QWidget* parent) : QDialog(parent) {
    setObjectName("EditBookDialog");
    setWindowTitle("Add / Change Book Item");
    title_ = new QLineEdit(QString::fromStdString(title), this);
    title_->setObjectName("BookTitle");
    path_ = new QLineEdit(QString::fromStdString(path), this);
    path_->setObjectName("BookPath");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("BrowseBookPath");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* form = new QFormLayout;
    form->addRow("Book Title:", title_);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    form->addRow("Book Path:", pathRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textChanged also fires when the browse button fills in the path, so the OK button follows
    // that as well.
    connect(title_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(path_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        QString chosen = QFileDialog::getOpenFileName(this, QString(), path_->text());
        if (!chosen.isEmpty()) path_->setText(chosen);
    });
    // Sets the first state: a new item opens with both lines empty and OK disabled.
    UpdateOk();
}

std::string CEditBookDlg::Title() const { return title_->text().toStdString(); }
std::string CEditBookDlg::Path() const { return path_->text().toStdString(); }

void CEditBookDlg::UpdateOk() { ok_->setEnabled(!title_->text().isEmpty() && !path_->text().isEmpty()); }

// ---------------------------------------------------------------- the page

CDocumentBookPage::CDocumentBookPage(const std::string& projectFolder, QWidget* parent)
    : QWidget(parent), projectFolder_(projectFolder) {
    setObjectName("DocumentBookPage");
    list_ = new QTreeWidget(this);
    list_->setObjectName("DocumentBook");
    list_->setRootIsDecorated(false);
    // Several rows can be selected for deletion, while moving acts on the current row alone.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({"Title", "Path"});
    list_->header()->resizeSection(0, 100);
    list_->header()->resizeSection(1, 350);
    // The folder lists' button bar, with no list of its own attached: the page acts on its rows.
    auto* bar = new CDirListBoxBuddy(this);
    bar->setObjectName("DocumentBookBar");
    bar->setMinimumSize(100, 22);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(list_, 1);
    connect(bar, &controls::CListBoxExBuddy::buttonClicked, this, [this](int button) {
        switch (button) {
        case CDirListBoxBuddy::kNew: NewItem(); break;
        case CDirListBoxBuddy::kDelete: DeleteItems(); break;
        case CDirListBoxBuddy::kMoveUp: Move(-1); break;
        case CDirListBoxBuddy::kMoveDown: Move(1); break;
        default: break;
        }
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { EditItem(item); });
}

// Rows are appended in book order and SaveToProject() reads them back from top to bottom, so the
// order that Move() leaves is the order that gets stored.
void CDocumentBookPage::FillFromProject(const std::list<project::DOCUMENTBOOK>& book) {
    list_->clear();
    for (const project::DOCUMENTBOOK& d : book)
        new QTreeWidgetItem(list_, {QString::fromStdString(d.Title), QString::fromStdString(d.Path)});
}

std::list<project::DOCUMENTBOOK> CDocumentBookPage::SaveToProject() const {
    std::list<project::DOCUMENTBOOK> book;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        book.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
    }
    return book;
}

// Leaves one row both current and selected. Move() works on the current row and DeleteItems() on
// the selected ones, so after this both act on the same row.
void CDocumentBookPage::SelectOnly(QTreeWidgetItem* item) {
    list_->clearSelection();
    list_->setCurrentItem(item);
    item->setSelected(true);
}

void CDocumentBookPage::NewItem() {
    CEditBookDlg dialog({}, {}, this);
    if (dialog.exec() != QDialog::Accepted || dialog.Title().empty() || dialog.Path().empty()) return;
    // The tree owns the item from here on and puts it at the end.
    auto* item = new QTreeWidgetItem(
        list_, {QString::fromStdString(dialog.Title()), QString::fromStdString(MakeProjectRelativePath(dialog.Path(), projectFolder_))});
    SelectOnly(item);
}

void CDocumentBookPage::DeleteItems() {
    // The position is kept as a number, because the current item may be among those deleted.
    int mark = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    // selectedItems() returns a list of its own, so items can be deleted while walking through it;
    // deleting an item also takes it out of the tree.
    for (QTreeWidgetItem* item : list_->selectedItems()) delete item;
    // The row now at the old position becomes current without being selected: if row 1 of four was
    // current and is deleted, the former row 2 takes its place.
    if (mark >= 0 && mark < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(mark), 0, QItemSelectionModel::NoUpdate);
}

void CDocumentBookPage::Move(int by) {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    int row = list_->indexOfTopLevelItem(item);
    // A step beyond either end does nothing: with three rows, row 2 moved by 1 would be 3, which
    // is out of range.
    if (row + by < 0 || row + by >= list_->topLevelItemCount()) return;
    // Taking the item out doesn't delete it. With A, B, C and row 0 moved by 1, B and C remain and
    // inserting at 1 gives B, A, C, so the same sum serves both directions.
    list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(row + by, item);
    SelectOnly(item);
}

// Cancel leaves the row as it was. The path is converted as for a new item, since the browse
// button may have put in a file's full path.
void CDocumentBookPage::EditItem(QTreeWidgetItem* item) {
    if (!item) return;
    CEditBookDlg dialog(item->text(0).toStdString(), item->text(1).toStdString(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    item->setText(0, QString::fromStdString(dialog.Title()));
    item->setText(1, QString::fromStdString(MakeProjectRelativePath(dialog.Path(), projectFolder_)));
}

} // namespace shellapp
