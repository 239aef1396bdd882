// The smart-programming settings on the screen in the host's variant (dialog 1017): the IC, the
// available and the chosen operations with "---->" and "<-----", the programming counter, OK
// and Cancel. It shows what its CLotwiseDlg holds and hands it the user's choices; every control
// carries its dialog id as the object name "ctl<id>".
#pragma once

#include <QDialog>

#include "burnstation/lotwise.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace burnstation {

class LotwiseWindow : public QDialog {
public:
    explicit LotwiseWindow(CLotwiseDlg& model, QWidget* parent = nullptr);
    // The start, then the modal run: the model's answer (1 OK, 2 Cancel, 3 no IC record).
    int Run();
    // The start alone (tests show the window themselves); false when the window cannot open.
    bool Start();
    void Sync();
    QListWidget* availableList() const { return available_; }
    QListWidget* chosenList() const { return chosen_; }
    QCheckBox* counterBox() const { return counterBox_; }
    QLineEdit* counterField() const { return counter_; }
    void Add();
    void Remove();

protected:
    void accept() override;
    void reject() override;

private:
    void Select(const QString& name);
    void KeepCounter();

    CLotwiseDlg& model_;
    QLineEdit* ic_ = nullptr;
    QListWidget* available_ = nullptr;
    QListWidget* chosen_ = nullptr;
    QCheckBox* counterBox_ = nullptr;
    QLineEdit* counter_ = nullptr;
};

}  // namespace burnstation
