// The converter's dialogs, in a module of their own (fuseportdlg) that fuseport loads only into a
// host that already holds widgets: the report of the options a conversion could not carry, and
// its message boxes.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

namespace fuseport {

// The report: its lines one per entry, none of them selectable, and OK.
class CReportDlg : public QDialog {
public:
    CReportDlg(const QString& title, const QStringList& lines, QWidget* parent = nullptr);
    QListWidget* reportList() const { return list_; }

private:
    QListWidget* list_ = nullptr;
};

} // namespace fuseport

// The module's export. It answers 0 when the process has no application with widgets.
extern "C" {
// Shows the report modally; 1 when it was shown.
int FuseportShowReport(const char* title, const char* const* lines, int count);
}
