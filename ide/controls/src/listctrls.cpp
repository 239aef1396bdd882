/*
 * Implements three Qt widgets: a clickable link label, a list whose rows carry an image number and
 * a pointer, and a tree used as a table with in-place editing. The list keeps its pointers in
 * pointers_, row for row beside Qt's own items, and sorting rebuilds both through AddItemData. In
 * the table a double click leads to BeginEdit, which lays one shared line edit over the cell.
 * Return, loss of focus or a sideways scroll leads to CommitEdit, which hides the editor and emits
 * editEnded, while Escape hides it without a signal.
 */
#include "controls/listctrls.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace controls {

// CHyperLink

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void CHyperLink::SetUnderlineFont() {
    // Starting from the parent's font lets a later call pick up a changed parent font.
    QFont f = parentWidget() ? parentWidget()->font() : font();
    f.setUnderline(true);
    setFont(f);
    update();
}

QSize CHyperLink::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, text); }

// fromUserInput also accepts what a user would type, such as a host name without a scheme.
void CHyperLink::OpenTarget(const QString& t) { QDesktopServices::openUrl(QUrl::fromUserInput(t)); }

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(font());
    p.setPen(QColor(0, 0, 255));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void CHyperLink::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !target.isEmpty()) OpenTarget(target);
    QLabel::mousePressEvent(e);
}

// CIconListBox

CIconListBox::CIconListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
}

int CIconListBox::AddItem(const QString& text, void* pointer) { return AddItemData(text, -1, pointer); }

int CIconListBox::AddItemData(const QString& text, int image, void* pointer) {
    auto* item = new QListWidgetItem(text, this);
    // The number is stored even if no icon belongs to it, so ItemImage can return it and SortItems
    // can pass it on.
    item->setData(Qt::UserRole, image);
    // Rows of 16 pixels, the images' height; a larger font gets the rows it needs.
    item->setSizeHint(QSize(item->sizeHint().width(), std::max(16, fontMetrics().height())));
    if (images_ && image >= 0 && image < static_cast<int>(images_->size()))
        item->setIcon((*images_)[static_cast<size_t>(image)]);
    int index = count() - 1;
    // The item's constructor has already appended it, so count() includes the new row. Growing to
    // count() keeps one pointer slot per row, with null in any slot not yet filled.
    pointers_.resize(static_cast<size_t>(count()), nullptr);
    pointers_[static_cast<size_t>(index)] = pointer;
    return index;
}

void* CIconListBox::ItemPointer(int index) const {
    return index >= 0 && index < static_cast<int>(pointers_.size()) ? pointers_[static_cast<size_t>(index)] : nullptr;
}

int CIconListBox::ItemImage(int index) const {
    QListWidgetItem* it = item(index);
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

bool CIconListBox::SetItemFont(const QFont& f) {
    QFont cur = font();
    // A font sized in pixels reports -1 as its point size and the reverse, so both sizes are
    // compared.
    if (cur.family() == f.family() && cur.weight() == f.weight() && cur.pointSizeF() == f.pointSizeF() &&
        cur.pixelSize() == f.pixelSize() && cur.stretch() == f.stretch())
        return false;
    setFont(f);
    update();
    return true;
}

void CIconListBox::SortItems() {
    struct Entry {
        QString text;
        int image;
        void* pointer;
    };
    // Text, image and pointer are copied out before clear() deletes the items. Rows with equal
    // text keep their order, since the sort is stable.
    std::vector<Entry> entries;
    for (int i = 0; i < count(); ++i) entries.push_back({item(i)->text(), ItemImage(i), ItemPointer(i)});
    // QString orders by UTF-16 code units, case-sensitive.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
    clear();
    pointers_.clear();
    for (auto& e : entries) AddItemData(e.text, e.image, e.pointer);
}

// CListCtrl2

CListCtrl2::CListCtrl2(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As a child of the viewport the editor shares the coordinates of visualItemRect and
    // sectionViewportPosition.
    edit_ = new QLineEdit(viewport());
    edit_->setObjectName(QStringLiteral("CEdit2"));
    edit_->setProperty("controlId", kEditId);
    edit_->setGeometry(0, 0, 10, 10);
    edit_->hide();
    edit_->installEventFilter(this);
}

bool CListCtrl2::BeginEdit(int row, int column) {
    QTreeWidgetItem* it = topLevelItem(row);
    // Only columns 1 and 2 can be edited, and a row out of range yields a null item; both cases
    // leave the editor as it was.
    if (!it || (column != 1 && column != 2)) return false;
    QRect r = visualItemRect(it);
    // A section at 100 that is 80 wide gives left 102, right 180 and an editor 78 wide. The width
    // is held to at least 1 for very narrow sections.
    int left = header()->sectionViewportPosition(column) + 2;
    int right = header()->sectionViewportPosition(column) + header()->sectionSize(column);
    item_ = row;
    column_ = column;
    edit_->setFont(font());
    edit_->setGeometry(left, r.top(), std::max(right - left, 1), r.height());
    edit_->setText(it->text(column));
    edit_->selectAll();
    edit_->raise();
    edit_->show();
    edit_->setFocus();
    return true;
}

void CListCtrl2::CommitEdit() {
    if (!edit_->isVisible()) return;
    QString text = edit_->text();
    // Row and column are copied and the editor is hidden before the signal, so a slot that starts
    // another edit cannot change what is reported.
    int row = item_, column = column_;
    edit_->hide();
    emit editEnded(row, column, text);
    // The row is looked up after the signal, because a slot may have removed it.
    if (QTreeWidgetItem* it = topLevelItem(row)) update(visualItemRect(it));
}

void CListCtrl2::mouseDoubleClickEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    QModelIndex idx = indexAt(pos);
    if (idx.isValid()) BeginEdit(idx.row(), header()->logicalIndexAt(pos.x()));
}

void CListCtrl2::scrollContentsBy(int dx, int dy) {
    // The editor was placed for the old scroll offset, so the edit is finished before the columns
    // shift.
    if (dx) CommitEdit();
    QTreeWidget::scrollContentsBy(dx, dy);
}

bool CListCtrl2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                CommitEdit();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                // Hiding without CommitEdit drops the typed text, and the visibility test below
                // keeps a hidden editor from committing when it loses focus.
                edit_->hide();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && edit_->isVisible()) {
            CommitEdit();
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

}  // namespace controls
