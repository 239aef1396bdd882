// Window > Windows...: the open document windows in a list, to activate, save or close.
#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QMdiSubWindow;
class QPushButton;

namespace shellapp {

class CMainFrame;

class WindowsDialog : public QDialog {
public:
    explicit WindowsDialog(CMainFrame* frame);

private:
    void Fill();
    void UpdateButtons();
    std::vector<QMdiSubWindow*> Selected() const;
    void Activate();
    void Save();
    void CloseSelected();

    CMainFrame* frame_;
    QListWidget* list_;
    QPushButton *activate_, *save_, *close_;
};

void RunWindowsDialog(CMainFrame* frame);

} // namespace shellapp
