// The "Body Manager" dialog: the available chips on the left, the user's list on the right, ">>"
// and "<<" between them. Its logic is BodyManagerModel; the widgets show and edit it.
#pragma once

#include <QDialog>

#include "chiproster/roster.h"

class QListWidget;
class QPushButton;

namespace chiproster {

class CBodyManagerDlg : public QDialog {
public:
    // Dialog and control ids of the template, kept as the names of the widgets.
    enum : int {
        IDD_BODY_MANAGER = 29000,
        IDC_AVAILABLE = 29000,
        IDC_ADD = 29002,
        IDC_REMOVE = 29003,
        IDC_DISPLAYED = 29004,
    };

    explicit CBodyManagerDlg(const ChipRoster& roster, QWidget* parent = nullptr);

    QListWidget* availableBox() const { return available_; }
    QListWidget* displayedBox() const { return displayed_; }
    const BodyManagerModel& model() const { return model_; }

    void OnAdd();
    void OnRemove();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDisplayed();

    BodyManagerModel model_;
    QListWidget* available_ = nullptr;
    QListWidget* displayed_ = nullptr;
};

} // namespace chiproster
