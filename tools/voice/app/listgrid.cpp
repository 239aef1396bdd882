/*
 * Lays one shared edit box or drop-down list over the clicked cell and writes its text back when
 * the focus leaves it. Mouse events reach ClickCell, which records the current cell, lets
 * BeginCellEdit choose an editor and then calls the owner. Losing the focus is what commits:
 * Enter, scrolling and a pick from the list all just give the focus to the grid, and eventFilter
 * does the rest. The commit writes to whatever cell is current at that moment, so an open editor
 * must lose the focus before the current cell moves; with the mouse, the press does this ahead of
 * the release.
 */
#include "listgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <utility>

namespace voicebench {

namespace {

// The in-place list: knows whether its last choice came from its opened list.
class CellList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set when an open list closes, cleared when it opens. The activated handler relies on the
    // list closing before the signal comes.
    bool picked = false;
    void showPopup() override {
        picked = false;
        QComboBox::showPopup();
    }
    void hidePopup() override {
        // The list hides its popup also when it is hidden itself: only an open one counts.
        const bool open = view()->window()->isVisible();
        QComboBox::hidePopup();
        picked = open;
    }
};

} // namespace

CMyListControl::CMyListControl(QWidget* parent) : QTableWidget(parent) {
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    // Both editors are children of the viewport, so a cell's visualRect serves directly as their
    // geometry.
    m_edit = new QLineEdit(viewport());
    m_edit->setFrame(false);
    m_edit->setObjectName("cellEdit");
    m_edit->hide();
    m_combo = new CellList(viewport());
    m_combo->setObjectName("cellList");
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() + 1);
    m_combo->setFont(f);
    m_combo->hide();
    m_edit->installEventFilter(this);
    m_combo->installEventFilter(this);
    // An entry chosen from the opened list ends the list's edit; the arrow keys only move in it.
    connect(m_combo, &QComboBox::activated, this, [this](int) {
        if (std::exchange(static_cast<CellList*>(m_combo)->picked, false)) setFocus();
    });
    // A click on a cell does not scroll the grid under the editor it opens.
    setAutoScroll(false);
    // An open editor commits before the columns move under it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { setFocus(); });
    // A row inserted above the current one moves it down, so that it names the same row.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // With row 2 current, one row inserted at 1 or 2 makes it 3, and one inserted at 3 leaves
        // it. Removed rows are not followed here: the owner resets or clicks anew.
        if (m_nCurRow >= 0 && m_nCurRow >= first) m_nCurRow += last - first + 1;
    });
}

void CMyListControl::InsertColumn(int index, const QString& heading, int width, unsigned kind) {
    insertColumn(index);
    setHorizontalHeaderItem(index, new QTableWidgetItem(heading));
    horizontalHeaderItem(index)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(index, width);
    // Kinds are kept by index and do not shift when a column is inserted before them, so columns
    // are to be added from left to right.
    if (m_arrColumnKinds.size() <= size_t(index)) m_arrColumnKinds.resize(size_t(index) + 1, 0);
    m_arrColumnKinds[size_t(index)] = kind;
}

void CMyListControl::SetRowKinds(int keyColumn, std::vector<std::string> names, std::vector<std::vector<unsigned>> values) {
    m_nKeyColumn = keyColumn;
    m_rowKindNames = std::move(names);
    m_rowKinds = std::move(values);
    // Gives each name a list, empty if none was passed, so that BeginCellEdit can use one index
    // for both vectors.
    m_rowKinds.resize(m_rowKindNames.size());
}

void CMyListControl::ClearRowKinds() {
    m_nKeyColumn = 0;
    m_rowKindNames.clear();
    m_rowKinds.clear();
}

std::string CMyListControl::GetCellText(int row, int column) const {
    const QTableWidgetItem* i = item(row, column);
    return i ? i->text().toStdString() : std::string();
}

void CMyListControl::SetCellText(int row, int column, const std::string& text) {
    if (QTableWidgetItem* i = item(row, column)) i->setText(QString::fromStdString(text));
    else setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
}

// Works on the current cell and on the list ShowEditor has emptied, so the owner calls it from
// onClick or onDoubleClick, when both are ready. setCurrentIndex does not emit activated, so
// filling does not end the edit.
void CMyListControl::FillCombo(const std::vector<std::string>& texts) {
    m_combo->clear();
    for (const std::string& t : texts) m_combo->addItem(QString::fromStdString(t));
    const QString cell = QString::fromStdString(GetCellText(m_nCurRow, m_nCurCol));
    // The prefix search starts at the second entry and comes to the first last.
    int pick = 0;
    // With three entries the order is 1, 2, 0. An empty cell matches whatever comes first, here
    // entry 1; without a match entry 0 stays chosen. An empty list skips the loop, and with it the
    // division by zero.
    for (int k = 1; k <= m_combo->count(); ++k) {
        const int i = k % m_combo->count();
        if (m_combo->itemText(i).startsWith(cell, Qt::CaseInsensitive)) {
            pick = i;
            break;
        }
    }
    m_combo->setCurrentIndex(m_combo->count() ? pick : -1);
}

void CMyListControl::mousePressEvent(QMouseEvent* e) {
    m_doubleClicked = false;
    QTableWidget::mousePressEvent(e);
}

void CMyListControl::mouseReleaseEvent(QMouseEvent* e) {
    QTableWidget::mouseReleaseEvent(e);
    // The release that ends a double click is no click of its own.
    if (std::exchange(m_doubleClicked, false) || e->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(e->position().toPoint());
    ClickCell(at.isValid() ? at.row() : -1, at.isValid() ? at.column() : -1, 0);
}

void CMyListControl::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableWidget::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // Qt sends press, release, double click, release: the first release has already counted as a
    // plain click, and this mark makes the last one pass unheard.
    m_doubleClicked = true;
    const QModelIndex at = indexAt(e->position().toPoint());
    ClickCell(at.isValid() ? at.row() : -1, at.isValid() ? at.column() : -1, kDoubleClick);
}

void CMyListControl::ClickCell(int row, int column, unsigned trigger) {
    m_nCurRow = row >= 0 && row < rowCount() ? row : -1;
    m_nCurCol = m_nCurRow >= 0 && column >= 0 && column < columnCount() ? column : -1;
    // The editor opens before the owner is called, so that the callback can fill the drop-down
    // list.
    if (m_nCurRow >= 0 && m_nCurCol >= 0) BeginCellEdit(trigger);
    const int r = m_nCurRow, c = m_nCurCol;
    if (trigger == 0 && onClick) onClick(r, c);
    if (trigger == kDoubleClick && onDoubleClick) onDoubleClick(r, c);
}

void CMyListControl::BeginCellEdit(unsigned trigger) {
    // Ends an edit still open. Its commit may call the owner, so the cell's place and text are
    // read only afterwards.
    setFocus();
    const QRect cell = visualRect(model()->index(m_nCurRow, m_nCurCol));
    const QString text = QString::fromStdString(GetCellText(m_nCurRow, m_nCurCol));
    const unsigned kind = size_t(m_nCurCol) < m_arrColumnKinds.size() ? m_arrColumnKinds[size_t(m_nCurCol)] : 0;
    // A kind of 0x12 splits into 0x10, a double click, and 2, the drop-down list; a plain click,
    // trigger 0, returns here.
    if ((kind & 0xF0) != trigger) return;
    const unsigned editor = kind & 0x0F;
    if (editor == kEdit || editor == kDropDown) {
        ShowEditor(editor, cell, text);
        return;
    }
    // With key column 1, column 3 has slot 1. The key column itself and those left of it come out
    // negative and have no row editor.
    const int slot = m_nCurCol - m_nKeyColumn - 1;
    if (slot < 0) return;
    const QString key = QString::fromStdString(GetCellText(m_nCurRow, m_nKeyColumn));
    for (size_t i = 0; i < m_rowKindNames.size(); ++i)
        if (key.compare(QString::fromStdString(m_rowKindNames[i]), Qt::CaseInsensitive) == 0 &&
            size_t(slot) < m_rowKinds[i].size())
            ShowEditor(m_rowKinds[i][size_t(slot)], cell, text);
}

void CMyListControl::ShowEditor(unsigned kind, const QRect& cell, const QString& text) {
    if (kind == kEdit) {
        m_edit->setGeometry(cell);
        m_edit->raise();
        m_edit->show();
        m_edit->setText(text);
        m_edit->selectAll();
        m_edit->setFocus();
    } else if (kind == kDropDown) {
        // The list opens empty; without a FillCombo its index stays -1, which CommitCombo treats
        // as no choice.
        m_combo->clear();
        m_combo->setGeometry(cell.left(), cell.top() - 2, cell.width(), std::max(cell.height(), m_combo->sizeHint().height()));
        m_combo->raise();
        m_combo->show();
        m_combo->setFocus();
    }
}

bool CMyListControl::eventFilter(QObject* watched, QEvent* e) {
    // Enter ends an edit as a click elsewhere would, and goes no further (a dialog would take it
    // for its default button).
    if ((watched == m_edit || watched == m_combo) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moving the focus sends the editor a FocusOut, so Enter commits through the same
            // branch below as a click elsewhere.
            setFocus();
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut) {
        // The list's own popup takes the focus while it is open: that is no leaving.
        if (watched == m_combo && static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason)
            return QTableWidget::eventFilter(watched, e);
        if (watched == m_edit && m_edit->isVisible()) CommitEdit();
        if (watched == m_combo && m_combo->isVisible()) CommitCombo();
    }
    return QTableWidget::eventFilter(watched, e);
}

void CMyListControl::CommitEdit() {
    // Hidden first: eventFilter commits only a visible editor, so another FocusOut during the
    // commit does not store the text twice.
    m_edit->hide();
    // The row may have been reset or removed while the editor was open; its text is then dropped.
    if (m_nCurRow < 0 || m_nCurCol < 0 || m_nCurRow >= rowCount()) return;
    const std::string text = m_edit->text().toStdString();
    if (text == GetCellText(m_nCurRow, m_nCurCol)) return;
    SetCellText(m_nCurRow, m_nCurCol, text);
    Changed();
}

void CMyListControl::CommitCombo() {
    m_combo->hide();
    if (m_nCurRow < 0 || m_nCurCol < 0 || m_nCurRow >= rowCount()) return;
    // Nothing was chosen, so the cell keeps its text, but the owner is still told.
    if (m_combo->currentIndex() < 0) {
        Changed();
        return;
    }
    const std::string text = m_combo->currentText().toStdString();
    if (text == GetCellText(m_nCurRow, m_nCurCol)) return;
    SetCellText(m_nCurRow, m_nCurCol, text);
    Changed();
}

void CMyListControl::Changed() {
    QWidget* focus = QApplication::focusWidget();
    // The focus has already moved when FocusOut arrives. If it went to one of the two editors, the
    // owner is not called, though the cell already holds the new text.
    if (onChange && focus != m_edit && focus != m_combo) onChange();
}

} // namespace voicebench
