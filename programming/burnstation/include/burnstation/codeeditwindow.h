// "Code Edit" on the screen: the image's areas as tabs (1420) over the hex editor (1419) and the
// code-width warning (1484), OK and Cancel. It shows what its CCodeEditDlg holds.
#pragma once

#include <QDialog>

#include "burnstation/codeedit.h"

class QLabel;
class QTabBar;

namespace controls {
class CHexEdit;
}

namespace burnstation {

class CodeEditWindow : public QDialog {
public:
    explicit CodeEditWindow(CCodeEditDlg& model, QWidget* parent = nullptr);
    void ShowTab(int index);
    QTabBar* tabBar() const { return tabs_; }
    controls::CHexEdit* editor() const { return hex_; }
    QLabel* warning() const { return warning_; }

private:
    CCodeEditDlg& model_;
    QTabBar* tabs_ = nullptr;
    controls::CHexEdit* hex_ = nullptr;
    QLabel* warning_ = nullptr;
};

}  // namespace burnstation
