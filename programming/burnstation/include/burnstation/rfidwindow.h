// The RFID window on the screen (dialog 265 with menu 131): the IC, its options and the value of
// the chosen one, the Process boxes and buttons, the ProductID count and the counters. It shows
// what its CRfidDlg holds; every control carries its dialog id as the object name "ctl<id>".
#pragma once

#include "burnstation/rfiddlg.h"
#include "burnstation/subpanelwindow.h"

namespace burnstation {

class RfidWindow : public SubPanelWindow {
public:
    RfidWindow(CRfidDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    ~RfidWindow() override;
    void Sync();
    void OnCommand(int id) override;

protected:
    bool Closing() const override { return model_.closing; }

private:
    void ShowValueControl();
    void TakeValue();  // the value control's content into the model
    void CloseIfHandedOver();
    CRfidDlg& model_;
    QWidget* setting_ = nullptr;
    QWidget* value_ = nullptr;  // the hex edit or the list of the shown option
    bool syncing_ = false;
    bool typing_ = false;  // the user changed the value control since the model last took it
};

}  // namespace burnstation
