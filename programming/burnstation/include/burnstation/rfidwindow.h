// The RFID window on the screen (dialog 265 with menu 131): the IC, its options and the value of
// the chosen one, the Process boxes and buttons, the ProductID count and the counters. It shows
// what its CRfidDlg holds; every control carries its dialog id as the object name "ctl<id>".
#pragma once

#include <QDialog>

#include <map>

#include "burnstation/rfiddlg.h"

class QAction;
class QMenuBar;
class QWidget;

namespace burnstation {

class RfidWindow : public QDialog {
public:
    RfidWindow(CRfidDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    ~RfidWindow() override;
    void Sync();
    void OnCommand(int id);
    QWidget* Control(int id) const;
    QAction* Action(int id) const;
    QMenuBar* menuBar() const { return menuBar_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void ShowValueControl();
    void TakeValue();  // the value control's content into the model
    void CloseIfHandedOver();
    CRfidDlg& model_;
    CProgrammerApp& app_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* setting_ = nullptr;
    QWidget* value_ = nullptr;  // the hex edit or the list of the shown option
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> actions_;
    uint32_t channel_ = 0;
    uint32_t keptMessageWindow_ = 0;
    bool syncing_ = false;
};

}  // namespace burnstation
