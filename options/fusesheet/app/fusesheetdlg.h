// The option table viewer's window: the path of the shown file, Browse and Print, the report with
// its Note lines in red, and the watch that offers a reload when the file changes.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

#include "fusesheet/viewer.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

namespace fusesheet {

class CMyEdit;

class CFusesheetDlg : public QDialog {
public:
    // `startPrinter` gets the printer's command text.
    CFusesheetDlg(SheetViewer& viewer, std::function<void(const std::string&)> startPrinter, QWidget* parent = nullptr);

    // The file of the command line, loaded as Browse loads a chosen one.
    void OpenCommandLineFile(const std::string& text);
    // A chosen, dropped or reloaded file: loaded, then shown.
    void LoadAndShow(bool merged);
    // Only the first of several dropped files is shown.
    void DropFiles(const QList<QUrl>& urls);
    void OnPrint();
    void OnWatchTick();

    QLineEdit* pathBox() const { return path_; }
    QTextEdit* reportPane() const;
    QPushButton* printButton() const { return print_; }
    QLabel* dragHint() const { return hint_; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void SetupControls();
    void ShowDragHint();
    void Refresh();
    void OnBrowse();

    SheetViewer& viewer_;
    std::function<void(const std::string&)> startPrinter_;
    QLineEdit* path_ = nullptr;
    CMyEdit* report_ = nullptr;
    QPushButton *browse_ = nullptr, *print_ = nullptr, *close_ = nullptr, *minimize_ = nullptr, *title_ = nullptr;
    QLabel* hint_ = nullptr;
    QTimer* watch_ = nullptr;
};

} // namespace fusesheet
