// The "Live Update" window: the newer writer files in their rows, the server's update information,
// and Update, Skip and OK; the files are fetched on a worker thread with the progress shown.
#pragma once

#include <QDialog>
#include <thread>

#include "burnstation/liveupdate.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace burnstation {

class LiveUpdateWindow : public QDialog {
public:
    LiveUpdateWindow(CProgrammerApp& app, CLiveUpdateDlg& model, const std::string& info, QWidget* parent = nullptr);
    ~LiveUpdateWindow() override;
    // "Update": the worker starts unless it runs.
    void OnUpdate();

protected:
    // Escape and the window's close do nothing: "Skip" is the way to decline.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

private:
    void Finished(bool ok, const std::string& error);

    CProgrammerApp& app_;
    CLiveUpdateDlg& model_;
    QTreeWidget* list_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton *update_ = nullptr, *skip_ = nullptr, *ok_ = nullptr;
    std::thread worker_;
    uint64_t scale_ = 1;
};

}  // namespace burnstation
