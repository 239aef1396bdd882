// The "Update F/W" window: the firmware and LCD-data rows with the writer's and the folder's
// versions, the revised list, a progress bar, Start and Quit.
#pragma once

#include <QDialog>

#include "burnstation/fwupdate.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace burnstation {

class FirmwareUpdateWindow : public QDialog {
public:
    FirmwareUpdateWindow(CFirmwareUpdateDlg& model, QWidget* parent = nullptr);
    // Runs the update; the window closes 3 s after a success and stays after a failure.
    void OnStart();

private:
    CFirmwareUpdateDlg& model_;
    QTreeWidget* list_ = nullptr;
    QPlainTextEdit* revised_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton *start_ = nullptr, *quit_ = nullptr;
};

}  // namespace burnstation
