// togglebank's settings dialog "togglebank Config.": open level, name and number of switches.
#pragma once

#include <QDialog>

#include "periph/switchbank.h"

// Names suffice while only pointers are used; code that calls through them includes the Qt headers
// itself.
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace periph {

class SwitchBankDialog : public QDialog {
public:
    SwitchBankDialog(CSwitchBankDevice& bank, QWidget* parent);
    QRadioButton* openLow() const { return low_; }
    QRadioButton* openHigh() const { return high_; }
    QLabel* openLowPicture() const { return lowPicture_; }
    QLabel* openHighPicture() const { return highPicture_; }
    QLineEdit* name() const { return name_; }
    QComboBox* number() const { return number_; }
    void Ok();

private:
    // Held by reference, so the bank has to outlive the dialog.
    CSwitchBankDevice& bank_;
    QRadioButton* low_;
    QRadioButton* high_;
    // The pictures start as null; the other widget pointers have no initial value and must be set
    // by the constructor.
    QLabel* lowPicture_ = nullptr;
    QLabel* highPicture_ = nullptr;
    QLineEdit* name_;
    QComboBox* number_;
};

} // namespace periph
