// Window > Windows...: the open document windows in a list, to activate, save or close.
#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;

namespace shellapp {

class WindowsDialog : public QDialog {
public:
    WindowsDialog(QMdiArea* mdi, QWidget* parent);

private:
    void Fill();
    void UpdateButtons();
    std::vector<QMdiSubWindow*> Selected() const;
    void Activate();
    void Save();
    void CloseSelected();

    QMdiArea* mdi_;
    QListWidget* list_;
    QPushButton *activate_, *save_, *close_;
};

void RunWindowsDialog(QMdiArea* mdi, QWidget* parent);

} // namespace shellapp
