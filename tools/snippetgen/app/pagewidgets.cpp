/*
 * Gives the generator pages their common widgets and the glue between the models' UTF-8 strings
 * and Qt. Controls are found by object name, the decimal text of a resource id, which is how a
 * language change can retitle them. Lists are refilled whole from an EntryList and report
 * double-clicks through a callback by row number. Pages and modify dialogs filter Escape and
 * Enter, so that a key press doesn't end a dialog by accident.
 */
#include "pagewidgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace snippetgen {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string S(const QString& s) {
    return s.toStdString();
}

// The child is searched for at any depth, and its type decides which setter gets the text. An id
// without a widget, or a widget of another type, changes nothing.
void SetLabelText(QWidget* owner, int controlId, uint32_t textId, const QString& suffix) {
    const QString text = Q(Text(textId)) + suffix;
    QWidget* w = owner->findChild<QWidget*>(QString::number(controlId));
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

// A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the font
// height. With a 7 by 16 pixel base, Dlu(50, 14) gives 87 by 28, as the division drops the
// remainder.
QSize Dlu(int x, int y) {
    const QFontMetrics m(QApplication::font());
    const int baseX = std::max(
        1, m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    const int baseY = std::max(1, m.height());
    return {x * baseX / 4, y * baseY / 8};
}

CHexEdit::CHexEdit(QWidget* parent, int maxLength) : QLineEdit(parent) {
    if (maxLength > 0) setMaxLength(maxLength);
}

void CHexEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    // Keys that type nothing (moves, deletes, shortcuts) pass; a typed character must be one the
    // field takes.
    if (!t.isEmpty() && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!HexEditAccepts(t[0].unicode())) return;
    }
    QLineEdit::keyPressEvent(e);
}

QComboBox* TypeCombo(QWidget* parent, int id, bool withVoid, bool withFloats) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::number(id));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // A typed type stays as typed: no item may complete it (`unsigned` is a type of its own).
    c->setCompleter(nullptr);
    c->lineEdit()->setMaxLength(255);
    if (withVoid) c->addItem("void");
    for (const std::string& t : VariableTypes()) {
        if (!withFloats && (t == "float" || t == "double")) continue;
        c->addItem(Q(t));
    }
    // The first item added to an empty combo box becomes current, so the field is emptied again
    // here.
    c->setCurrentIndex(-1);
    c->setEditText({});
    return c;
}

EntryListView::EntryListView(QWidget* parent, int id, int columns) : QTreeWidget(parent) {
    setObjectName(QString::number(id));
    setColumnCount(columns);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    // The callback is looked up at the double-click, so a page may set it after construction.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (onOpen) onOpen(indexOfTopLevelItem(item));
    });
}

void EntryListView::Show(const EntryList& list) {
    clear();
    QTreeWidgetItem* last = nullptr;
    for (const std::vector<std::string>& row : list.rows) {
        last = new QTreeWidgetItem(this);
        for (size_t c = 0; c < row.size(); ++c)
            last->setText(static_cast<int>(c), Q(row[c]));
    }
    if (last) scrollToItem(last);
}

std::vector<int> EntryListView::SelectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : selectedItems())
        rows.push_back(indexOfTopLevelItem(item));
    // Selection order is not row order; sorting gives callers ascending indexes.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void EntryListView::SetColumnTitle(int column, const QString& title) {
    headerItem()->setText(column, title);
}

// Call it before the list gets its first real width, since later calls don't resize the columns.
// Divisors below 1 become 1, which keeps the default of 0 from dividing by zero.
void EntryListView::SetWidths(int divisor, int narrow, int narrowDivisor) {
    divisor_ = std::max(1, divisor);
    narrow_ = narrow;
    narrowDivisor_ = std::max(1, narrowDivisor);
}

void EntryListView::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    const int w = viewport()->width();
    // Widths under 100 pixels are taken as not laid out yet. After the first real width the
    // columns stay as they are, so widths dragged by the user survive resizing.
    if (widthsSet_ || w < 100) return;
    widthsSet_ = true;
    // With W = 450, divisor 4 and a narrow divisor of 8, columns get 100 pixels and the narrow one
    // 50.
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, (w - 50) / (c == narrow_ ? narrowDivisor_ : divisor_));
}

void CMyDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the event stops it from travelling up to a parent dialog, which would close or
        // press its default button.
        e->accept();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void CMyDialog::FocusField(QWidget* w) {
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
}

void CMyDialog::FocusOn(Focus f, std::initializer_list<std::pair<Focus, QWidget*>> fields) {
    for (const auto& [focus, widget] : fields)
        if (focus == f) FocusField(widget);
}

ModifyDialog::ModifyDialog(QWidget* parent, const QString& caption)
    : QDialog(parent), grid_(new QGridLayout) {
    setWindowTitle(caption);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addWidget(buttons);
    // Without a validate function OK closes at once; a false result leaves the dialog open with
    // its fields intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!validate || validate()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ModifyDialog::keyPressEvent(QKeyEvent* e) {
    // QDialog would reject on Escape. Enter still reaches it and presses the default button, so
    // validation runs then too.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace snippetgen
