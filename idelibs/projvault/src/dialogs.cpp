/*
 * Shows the two dialogs of the backup library: one takes a description for a new backup, the other
 * lets the user pick an old one by day. In the restore dialog the calendar drives the list of
 * archives and the list drives the description, each looked up afresh in the CBackupFileListCol
 * the caller passed by reference. That collection has to outlive the dialog.
 */
#include "dialogs.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace projvault {

// The archive name is shown but cannot be edited; the caller reads Description() after the dialog
// is accepted. The widgets are children of the dialog and go with it.
CBackupDlg::CBackupDlg(const std::string& archiveName, QWidget* parent) : QDialog(parent) {
    setObjectName("BackupProjectDialog");
    setWindowTitle("Backup project");
    auto* name = new QLineEdit(QString::fromStdString(archiveName), this);
    name->setObjectName("FileName");
    name->setReadOnly(true);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName("Description");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("File name:", this), 0, 0);
    grid->addWidget(name, 1, 0);
    grid->addWidget(buttons, 0, 1, 3, 1, Qt::AlignTop);
    grid->addWidget(new QLabel("Description:", this), 2, 0);
    grid->addWidget(description_, 3, 0, 1, 2);
}

std::string CBackupDlg::Description() const { return description_->toPlainText().toStdString(); }

CRestoreDlg::CRestoreDlg(VaultUi& ui, CBackupFileListCol& list, std::string backupFolder, QWidget* parent)
    : QDialog(parent), ui_(ui), list_(list), folder_(std::move(backupFolder)) {
    setObjectName("RestoreProjectDialog");
    setWindowTitle("Restore project");
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName("Calendar");
    backups_ = new QListWidget(this);
    backups_->setObjectName("Backups");
    backups_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName("Description");
    description_->setReadOnly(true);
    auto* restore = new QPushButton("&Restore", this);
    restore->setObjectName("RestoreButton");
    auto* cancel = new QPushButton("Cancel", this);
    connect(restore, &QPushButton::clicked, this, &CRestoreDlg::OnRestore);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Turning the page only renews the bold days; the list of archives follows the selected date.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, &CRestoreDlg::MarkMonth);
    // selectionChanged also covers the keyboard but carries no date, hence the lambda; clicked
    // covers a click on the day already selected. A click on another day may run ShowDay twice,
    // which does no harm as it starts by clearing.
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { ShowDay(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::clicked, this, &CRestoreDlg::ShowDay);
    connect(backups_, &QListWidget::currentRowChanged, this, &CRestoreDlg::ShowSelected);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("The listing of old backup file(s):", this));
    right->addWidget(backups_);
    right->addWidget(new QLabel("The Description of backup file:", this));
    right->addWidget(description_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(restore);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(calendar_);
    layout->addLayout(right, 1);

    const QDate today = QDate::currentDate();
    calendar_->setSelectedDate(today);
    // A new calendar already has today selected, so setting it need not send any signal; the first
    // view is therefore filled by hand.
    MarkMonth(today.year(), today.month());
    ShowDay(today);
}

void CRestoreDlg::MarkMonth(int year, int month) {
    // A null date resets the format of every day, which removes the bold left by the last call.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    std::vector<int> days;
    if (!list_.DaysWithBackups(year, month, &days)) return;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The day numbers come from keys in the list file, so one may not exist in this month, such as
    // 0 or 31.
    for (int d : days)
        if (QDate date(year, month, d); date.isValid()) calendar_->setDateTextFormat(date, bold);
}

void CRestoreDlg::ShowDay(const QDate& day) {
    description_->clear();
    backups_->clear();
    // The key must be built exactly as it stands in the archive names, four digits for the year
    // and two each for month and day.
    const CBackupFileList* files =
        list_.Lookup(QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day()).toStdString());
    if (!files) return;
    for (const CBackupFile& f : files->Files()) backups_->addItem(QString::fromStdString(f.fileName));
    if (backups_->count() > 0) backups_->setCurrentRow(0);
    // Selecting row 0 has usually filled in the description through the signal already; running it
    // again gives the same result.
    ShowSelected();
}

void CRestoreDlg::ShowSelected() {
    description_->clear();
    QListWidgetItem* item = backups_->currentItem();
    if (!item) return;
    const std::string name = item->text().toStdString();
    // The day is taken from the archive name and not from the calendar, so the lookup does not
    // depend on the selected date.
    const CBackupFileList* files = list_.Lookup(BackupDateKey(name));
    if (!files) return;
    for (const CBackupFile& f : files->Files())
        if (f.fileName == name) description_->setPlainText(QString::fromStdString(f.description));
}

void CRestoreDlg::OnRestore() {
    QListWidgetItem* item = backups_->currentItem();
    if (!item) return;
    // Copied before anything else, because the item itself may be deleted below.
    chosen_ = item->text().toStdString();
    // On success the dialog closes with chosen_ as its result. Otherwise it stays open without
    // that row, so the user can pick another backup.
    if (TakeChosenBackup(ui_, list_, folder_, chosen_)) {
        accept();
        return;
    }
    // takeItem hands the item over to the caller, who has to delete it; item must not be used
    // after this.
    delete backups_->takeItem(backups_->row(item));
    // Uses the page on view, which may be another month than the selected day's. A day whose list
    // is now empty loses its bold.
    MarkMonth(calendar_->yearShown(), calendar_->monthShown());
    // The current row may have changed with the removal, and with no row left this clears the
    // description.
    ShowSelected();
}

} // namespace projvault
