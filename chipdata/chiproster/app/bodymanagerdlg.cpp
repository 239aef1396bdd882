/*
 * Builds a dialog with two lists and turns clicks and key presses into edits of model_, which owns
 * the data. An edit reads the selection from a list widget, hands it to the model and then refills
 * the right box from userBox(). The left box is filled once, in the constructor. The user's list
 * is saved only in accept(), so cancelling drops the edits.
 */
#include "bodymanagerdlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace chiproster {

namespace {

// The id goes into the object name, so IDC_ADD gives "button29002".
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString("button%1").arg(id));
    return b;
}

} // namespace

CBodyManagerDlg::CBodyManagerDlg(const ChipRoster& roster, QWidget* parent) : QDialog(parent), model_(roster) {
    setWindowTitle("Body Manager");
    setObjectName(QString("dialog%1").arg(int(IDD_BODY_MANAGER)));
    QFont f("Arial");
    f.setPointSize(8);
    setFont(f);
    // 303 x 183 dialog units.
    resize(455, 300);

    available_ = new QListWidget(this);
    available_->setObjectName(QString("list%1").arg(int(IDC_AVAILABLE)));
    available_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    available_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    displayed_ = new QListWidget(this);
    displayed_->setObjectName(QString("list%1").arg(int(IDC_DISPLAYED)));
    displayed_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Key presses in the right list go to the list widget, not to the dialog, so the dialog has to
    // watch it to see Delete.
    displayed_->installEventFilter(this);

    QPushButton* add = Button(">>", IDC_ADD, this);
    QPushButton* remove = Button("<<", IDC_REMOVE, this);
    QPushButton* ok = Button("&OK", 1, this);
    QPushButton* cancel = Button("&Cancel", 2, this);
    ok->setDefault(true);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Available MCU:", this), 0, 0);
    grid->addWidget(new QLabel("Dislayed MCU:", this), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(displayed_, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(displayed_, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });

    // The model holds no names until Init() has read them, so this has to come before both boxes
    // are filled.
    model_.Init();
    for (const std::string& n : model_.available()) available_->addItem(QString::fromStdString(n));
    FillDisplayed();
}

// Rebuilds the box in the order of userBox(), so row i on screen is element i of the model.
// OnRemove() relies on that match. The refill also clears the selection.
void CBodyManagerDlg::FillDisplayed() {
    displayed_->clear();
    for (const std::string& n : model_.userBox()) displayed_->addItem(QString::fromStdString(n));
}

// Passes names, not rows, and leaves it to the model to skip those already shown. With nothing
// selected the model gets an empty list and stays as it is.
void CBodyManagerDlg::OnAdd() {
    std::vector<std::string> selected;
    for (int i = 0; i < available_->count(); ++i)
        if (available_->item(i)->isSelected()) selected.push_back(available_->item(i)->text().toStdString());
    model_.Add(selected);
    FillDisplayed();
}

// Shared by the "<<" button, a double click and the Delete key. Rows are passed instead of names,
// and they are valid only because the box mirrors userBox().
void CBodyManagerDlg::OnRemove() {
    std::vector<size_t> rows;
    for (int i = 0; i < displayed_->count(); ++i)
        if (displayed_->item(i)->isSelected()) rows.push_back(static_cast<size_t>(i));
    model_.Remove(rows);
    FillDisplayed();
}

// Commits before the base class closes the dialog, so the write has been tried by the time exec()
// returns. Override cursors stack in Qt, so the set and restore calls must stay paired.
void CBodyManagerDlg::accept() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.Commit();
    QApplication::restoreOverrideCursor();
    QDialog::accept();
}

bool CBodyManagerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == displayed_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        // Returning true keeps the list widget from handling the same key press as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace chiproster
