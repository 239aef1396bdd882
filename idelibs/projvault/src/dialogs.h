// The Backup project and Restore project dialogs.
#pragma once

#include <QDialog>

#include <string>

#include "vault.h"

class QCalendarWidget;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace projvault {

// Shows the archive's file name and asks for the description.
class CBackupDlg : public QDialog {
public:
    CBackupDlg(const std::string& archiveName, QWidget* parent);
    std::string Description() const;

private:
    QPlainTextEdit* description_;
};

// A month calendar with the days that have backups in bold, the backups of the chosen day and
// the description of the one selected.
class CRestoreDlg : public QDialog {
public:
    CRestoreDlg(VaultUi& ui, CBackupFileListCol& list, std::string backupFolder, QWidget* parent);
    const std::string& Chosen() const { return chosen_; }

private:
    void MarkMonth(int year, int month);
    void ShowDay(const QDate& day);
    void ShowSelected();
    void OnRestore();

    VaultUi& ui_;
    CBackupFileListCol& list_;
    std::string folder_;
    std::string chosen_;
    QCalendarWidget* calendar_;
    QListWidget* backups_;
    QPlainTextEdit* description_;
};

} // namespace projvault
